// What the render stage learns of the plot job through its slots
// (render/outservice.h, filled by plot/plotserve.cpp): the current job's
// scale, curve set-up and abort switch, and the plot window's view of a
// box, answered from whichever job is current.
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "render/outservice.h"

#include <gtest/gtest.h>

namespace {

int no_spline(DocContext*, int32_t, int32_t, int16_t, double*)
{
    return 0;
}

TEST(PlotServe, TheCurrentJobAnswersTheRenderStage)
{
    PlotJob job = plot_job_fresh();
    PlotJobScope current(job);
    job.params.flags |= PPF_SCALED;
    job.params.scale = 2.5;
    job.quality = 4;
    job.desc.quality_factor = 0.8;
    job.desc.max_arc_radius = 50;
    job.hooks.drv_spline = no_spline;
    job.output.plot_abort = 1;
    EXPECT_DOUBLE_EQ(out_plot_scale(), 2.5);
    const OutPlotCurves c = out_plot_curves();
    EXPECT_DOUBLE_EQ(c.tolerance, 0.2);
    EXPECT_DOUBLE_EQ(c.max_arc_radius, 50);
    EXPECT_EQ(c.splines, 1);
    EXPECT_EQ(c.arcs, 0);
    EXPECT_EQ(out_plot_aborted(), 1);
    // Dimensioning draws are never held back by the extent table.
    job.params.flags |= PPF_DIMENSIONING;
    EXPECT_EQ(out_plot_extent_refuses(nullptr, nullptr, 0, nullptr), 0);
    {
        PlotJob other = plot_job_fresh();
        PlotJobScope preview(other);
        EXPECT_DOUBLE_EQ(out_plot_scale(), 1.0) << "the preview's own job answers";
        EXPECT_EQ(out_plot_aborted(), 0);
    }
    EXPECT_DOUBLE_EQ(out_plot_scale(), 2.5);
}

TEST(PlotServe, TheWindowShowsABoxMirroredAndTurnedAsTheJobMapsIt)
{
    struct Case {
        int16_t mirror, swap;
        DRect want;
        int turned;
    } cases[] = {
        {0, 0, {4, 1, 2, 3}, 0},
        {1, 0, {4, 99, 2, 97}, 0},  // mirrored about the job's width, whole units
        {0, 1, {97, 2, 99, 4}, 1},  // turned: mirrored once more by the turn
        {1, 1, {3, 2, 1, 4}, 1},
    };
    for (const Case& c : cases) {
        PlotJob job = plot_job_fresh();
        PlotJobScope current(job);
        job.params.mirror_width = 100.4;
        job.output.mirror = c.mirror;
        job.output.axis_swap = c.swap;
        DRect box{4, 1, 2, 3};
        EXPECT_EQ(out_plot_view_box(&box), c.turned);
        EXPECT_DOUBLE_EQ(box.top, c.want.top) << c.mirror << c.swap;
        EXPECT_DOUBLE_EQ(box.left, c.want.left) << c.mirror << c.swap;
        EXPECT_DOUBLE_EQ(box.bottom, c.want.bottom) << c.mirror << c.swap;
        EXPECT_DOUBLE_EQ(box.right, c.want.right) << c.mirror << c.swap;
    }
}

}  // namespace
