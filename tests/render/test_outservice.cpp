// The render stage's slots to the floors above it: an empty slot answers
// as it declares (no plot job: scale 1, nothing aborted, nothing refused,
// plug-in requests passed on), and the program's start fills every slot
// that its exit empties.
#include "render/outservice.h"
#include "ui/floorserve.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class OutSlots : public ::testing::Test {
  protected:
    void TearDown() override { floors_serve_document(); }
};

TEST_F(OutSlots, EmptySlotsAnswerAsTheyDeclare)
{
    floors_serve_end();
    EXPECT_DOUBLE_EQ(out_plot_scale(), 1.0);
    EXPECT_EQ(out_plot_aborted(), 0);
    EXPECT_EQ(out_plot_caps(), 0u);
    EXPECT_EQ(out_plot_hatch_fill(), 0);
    const OutPlotCurves c = out_plot_curves();
    EXPECT_EQ(c.tolerance, 0.0);
    EXPECT_EQ(c.splines + c.arcs, 0);
    EXPECT_EQ(out_plot_extent_refuses(nullptr, nullptr, 0, nullptr), 0) << "everything is plotted";
    EXPECT_EQ(out_plot_send_text("gsave"), 0);
    DRect box{4, 1, 2, 3};
    EXPECT_EQ(out_plot_view_box(&box), 0);
    EXPECT_DOUBLE_EQ(box.top, 4);
    EXPECT_DOUBLE_EQ(box.left, 1);
    double cmyk[4] = {-1, -1, -1, -1};
    out_ps_cmyk(cmyk);
    EXPECT_EQ(cmyk[0] + cmyk[1] + cmyk[2], 0.0);
    EXPECT_EQ(cmyk[3], 1.0) << "black";
    double sx = 0, sy = 0;
    out_export_scale(&sx, &sy);
    EXPECT_EQ(sx, 1.0);
    EXPECT_EQ(sy, 1.0);
    // Calls that only act do nothing.
    out_plot_extent_add(nullptr, nullptr, nullptr, 0, 0);
    out_plot_object_done(nullptr);
    out_plot_curve_run(nullptr, OUT_RUN_BEGIN, nullptr);
    out_print_bitmap(-1, &box, nullptr, 0, nullptr);
    out_ps_bitmap(-1, &box, 0);
    out_draw_tempfile(nullptr, nullptr, 0);
    out_eps_page(nullptr, 0);
    EXPECT_EQ(out_ps_object_colour(nullptr, nullptr), 0);
}

TEST_F(OutSlots, TheStartFillsEverySlotAndTheExitEmptiesThem)
{
    // The record is a row of function pointers: compare it as such.
    constexpr size_t n = sizeof(OutServices) / sizeof(void*);
    static_assert(sizeof(OutServices) == n * sizeof(void*));
    auto slots = [] {
        void* v[n];
        std::memcpy(v, &out_services(), sizeof v);
        size_t filled = 0;
        for (void* p : v) filled += p != nullptr;
        return filled;
    };
    floors_serve_document();
    EXPECT_EQ(slots(), n);
    floors_serve_end();
    EXPECT_EQ(slots(), 0u);
}

}  // namespace
