// Spline runs drawn through a document context: sampled for screen and
// plotter, or handed in device units to a driver that draws curves.
#include "plot/curverun.h"

#include "geometry/flatten.h"
#include "geometry/spline.h"
#include "plot/driver.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "ui/doccontext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Tests how a run of spline knots in a work array becomes points or a driver call. A test writes
// knots, calls curve_run_flattener or curve_run_passer, and reads what the callbacks noted: record
// for drawn points, hook for phase calls, driver for whole runs. Expected curve points come from a
// second work array solved separately with spline_coeffs. The callbacks keep their notes in
// globals, and the plot job is shared too, so both have to be reset between tests or cases.
struct Drawn {
    PathPoint p;
    int16_t in_run, last_segment;
};
std::vector<Drawn> g_drawn;
std::vector<std::pair<void*, int>> g_hook;
// The run the flattener announced at each phase.
std::vector<std::pair<int, int>> g_span;

// Copies the run flags along with the point, as they are lowered again once the run is over and
// could not be checked afterwards.
void record(DocContext*, const PathPoint* p)
{
    g_drawn.push_back(Drawn{*p, plot_job().params.in_curve_run, plot_job().params.last_segment});
}

// Asks for the span during the call. Outside a run curve_run_span does not return 1 and nothing is
// added, so a full g_span shows that each phase call fell within the run.
int16_t hook(void* first, int32_t code)
{
    g_hook.emplace_back(first, code);
    int a = 0, b = 0;
    if (curve_run_span(&a, &b) == 1) g_span.emplace_back(a, b);
    return 1;
}

class CurveRun : public ::testing::Test {
  protected:
    void SetUp() override
    {
        g_drawn.clear();
        g_hook.clear();
        g_span.clear();
        doc.draw.draw_to = record;
        work.assign(SPLINE_WORK_SIZE, 0.0);
    }
    // The plot job outlives the test; a hook left in it would be called by the next one.
    void TearDown() override
    {
        plot_job().hooks = PlotDriverHooks{};
        plot_init();
        plot_job().desc.resolution = 0;
    }
    // Knot i goes to index 2 + i, so four knots fill 2 to 5, the first and last index the tests
    // pass on.
    void knots(const std::vector<std::pair<double, double>>& k)
    {
        for (size_t i = 0; i < k.size(); ++i) {
            work[SPLINE_X + 2 + i] = k[i].first;
            work[SPLINE_Y + 2 + i] = k[i].second;
        }
    }
    // The knots of the run below: segments of 10, 0.2 and 10 mm.
    const std::vector<std::pair<double, double>> run{{0, 0}, {10, 0}, {10.2, 0}, {20, 1}};
    DocRecord doc{};
    std::vector<double> work;
};

TEST_F(CurveRun, OnScreenEachSegmentGetsTwoPointsUnlessItIsUnderThreePixels)
{
    struct Case {
        double pixels_per_mm;
        size_t points;  // drawn, knots included
    } cases[] = {
        {10, 3 + 1 + 3},   // the 0.2 mm segment is 2 pixels: one step
        {20, 3 + 3 + 3},   // now it is 4 pixels
        {0.2, 1 + 1 + 1},  // 10 mm are 2 pixels
    };
    for (const Case& c : cases) {
        g_drawn.clear();
        knots(run);
        doc.view.scale_x = c.pixels_per_mm;
        ASSERT_EQ(curve_run_flattener(&doc, 2, 5, 0, 0, work.data()), 0);
        ASSERT_EQ(g_drawn.size(), c.points) << c.pixels_per_mm;
        // Every point lies on the spline, ending on each knot.
        std::vector<double> ref(SPLINE_WORK_SIZE, 0.0);
        for (size_t i = 0; i < run.size(); ++i) {
            ref[SPLINE_X + 2 + i] = run[i].first;
            ref[SPLINE_Y + 2 + i] = run[i].second;
        }
        // Solved apart from the array the flattener works on, so the expected points do not depend
        // on what it leaves there.
        spline_coeffs(2, 5, 0, ref.data());
        size_t at = 0;
        for (int k = 2; k < 5; ++k) {
            double h = ref[SPLINE_H + k];
            // A segment is cut in three unless a third is shorter than a pixel: 0.2 mm at 10
            // pixels per millimetre gives 0.67 and one step, at 20 it gives 1.33 and three.
            double step = h / 3 * c.pixels_per_mm < 1 ? h : h / 3;
            // The bound stops short of the end knot despite rounding: thirds give inner points at
            // 0.33 h and 0.67 h, and the step at h is left to the knot check below.
            for (int i = 1; i * step < 0.96 * h; ++i, ++at) {
                EXPECT_NEAR(g_drawn[at].p.x, spline_x(ref.data(), k, i * step), 1e-12);
                EXPECT_NEAR(g_drawn[at].p.y, spline_y(ref.data(), k, i * step), 1e-12);
            }
            // Segment k ends on knot k + 1, which is run[k - 1]. The comparison is exact because
            // the knot itself is drawn, not a value computed from the spline.
            EXPECT_EQ(g_drawn[at].p.x, run[size_t(k - 1)].first);
            EXPECT_EQ(g_drawn[at].p.y, run[size_t(k - 1)].second);
            ++at;
        }
        for (const Drawn& d : g_drawn) EXPECT_EQ(d.p.code, PT_LINE);
        EXPECT_EQ(doc.spline_points_sampled, 0) << "only plot points are counted";
    }
    EXPECT_TRUE(g_hook.empty());
}

// Both functions draw just the last knot, still in the document's units even from the passer, and
// the installed phase hook is not called. The first knot is not drawn.
TEST_F(CurveRun, ARunOfTwoKnotsIsALineToTheLast)
{
    knots({{1, 2}, {3, 4}});
    plot_job().hooks.drv_phase = hook;
    doc.kind = WINKIND_PLOT;
    for (auto fn : {curve_run_flattener, curve_run_passer}) {
        g_drawn.clear();
        ASSERT_EQ(fn(&doc, 2, 3, 0, 0, work.data()), 0);
        ASSERT_EQ(g_drawn.size(), 1u);
        EXPECT_EQ(g_drawn[0].p.code, PT_LINE);
        EXPECT_EQ(g_drawn[0].p.x, 3);
        EXPECT_EQ(g_drawn[0].p.y, 4);
    }
    EXPECT_TRUE(g_hook.empty());
}

TEST_F(CurveRun, ForThePlotterTheStepsFollowTheCurvatureAndTheHookSeesTheRun)
{
    knots(run);
    work[SPLINE_RES] = 0.3;
    // Copied before the call but after SPLINE_RES is set, so both arrays start from the same
    // input.
    std::vector<double> ref = work;
    doc.kind = WINKIND_PLOT;
    plot_job().hooks.drv_phase = hook;
    ASSERT_EQ(curve_run_flattener(&doc, 2, 5, 0, 0, work.data()), 0);

    // The expected steps, in the same order of step calls.
    spline_coeffs(2, 5, 0, ref.data());
    size_t expected = 0;
    size_t at = 0;
    for (int k = 2; k < 5; ++k) {
        double h = ref[SPLINE_H + k];
        // One more than the whole steps that fit keeps each step below the computed length: h = 10
        // with a step of 3 gives 4 steps of 2.5. Short segments are raised to 2.
        double n = std::max(2.0, std::trunc(h / flatten_spline_step(k, 2, 0.3, ref.data())) + 1);
        int inner = 0;
        // Inner points in the last 4 percent of a segment are dropped: 4 steps leave 3 inner
        // points, but 30 leave 28, as 29/30 is above 0.96.
        for (int i = 1; i * (h / n) < 0.96 * h; ++i) ++inner;
        EXPECT_GE(inner, 1) << "at least two steps per segment";
        expected += size_t(inner) + 1;
        for (int i = 0; i < inner; ++i, ++at) ASSERT_LT(at, g_drawn.size());
        ASSERT_LT(at, g_drawn.size());
        EXPECT_EQ(g_drawn[at].p.x, run[size_t(k - 1)].first) << k;
        // The last-segment mark is up only for the run's end knot.
        EXPECT_EQ(g_drawn[at].last_segment, k == 4 ? 1 : 0) << k;
        ++at;
    }
    EXPECT_EQ(g_drawn.size(), expected);
    EXPECT_EQ(doc.spline_points_sampled, int32_t(expected));
    for (const Drawn& d : g_drawn) EXPECT_EQ(d.in_run, 1);
    EXPECT_EQ(plot_job().params.in_curve_run, 0);
    EXPECT_EQ(plot_job().params.last_segment, 0);
    ASSERT_EQ(g_hook.size(), 3u);
    // The first argument depends on the code: the work array comes with 8, the document with 6 and
    // 7, in this order.
    EXPECT_EQ(g_hook[0], std::make_pair(static_cast<void*>(work.data()), 8));
    EXPECT_EQ(g_hook[1], std::make_pair(static_cast<void*>(&doc), 6));
    EXPECT_EQ(g_hook[2], std::make_pair(static_cast<void*>(&doc), 7));
    // The phase hook knows the run's first and last knot while it lasts.
    EXPECT_EQ(g_span, (std::vector<std::pair<int, int>>(3, {2, 5})));
    // After the run the span is gone, and null is accepted for both results.
    EXPECT_EQ(curve_run_span(nullptr, nullptr), 0);
}

struct DriverCall {
    DocContext* doc;
    int first, last;
    int16_t closed;
    std::vector<std::pair<double, double>> knots;
    double bx2;
};
std::vector<DriverCall> g_calls;

// Copies the knots while the call lasts, since the next case writes the work array again. The 77
// is an arbitrary value that the passer must hand back unchanged.
int driver(DocContext* doc, int first, int last, int16_t closed, double* work)
{
    DriverCall c{doc, first, last, closed, {}, work[SPLINE_BX + first]};
    for (int i = first; i <= last; ++i) c.knots.emplace_back(work[SPLINE_X + i], work[SPLINE_Y + i]);
    g_calls.push_back(c);
    return 77;
}

TEST_F(CurveRun, TheDriverGetsTheRunInDeviceUnitsAsTheMovesAreTransformed)
{
    // 40 units per millimetre; job width 25 mm, mirror width 50 mm (used
    // while scaling); copy offset (1, 2), segment origin (3, 5), output
    // offset (0.5, 0.25): an unmirrored point lands at (x - 1.5, y - 2.75).
    struct Case {
        const char* what;
        int16_t mirror, swap;
        double scale;  // of a scaled plot, 0 for none
        // Expected device coordinates: mirror, swap and scale come first, then the offsets, then
        // times 40. Knot (10, 0) gives (340, -110) plain, (540, -110) mirrored, and (-60, 490)
        // swapped without the mirror flag, as 25 - 10 = 15 moves to y.
        double (*dx)(double x, double y);
        double (*dy)(double x, double y);
    } cases[] = {
        {"plain", 0, 0, 0, [](double x, double) { return (x - 1.5) * 40; },
         [](double, double y) { return (y - 2.75) * 40; }},
        {"mirrored about the job width", 1, 0, 0, [](double x, double) { return (25 - x - 1.5) * 40; },
         [](double, double y) { return (y - 2.75) * 40; }},
        {"swapped: the mirror flag turns over", 1, 1, 0, [](double, double y) { return (y - 1.5) * 40; },
         [](double x, double) { return (x - 2.75) * 40; }},
        {"swapped without mirror flag mirrors x before the swap", 0, 1, 0,
         [](double, double y) { return (y - 1.5) * 40; }, [](double x, double) { return (25 - x - 2.75) * 40; }},
        {"scaled plot: the scale divides", 0, 0, 2, [](double x, double) { return (x / 2 - 1.5) * 40; },
         [](double, double y) { return (y / 2 - 2.75) * 40; }},
        {"scaled and mirrored: about the mirror width, then divided", 1, 0, 2,
         [](double x, double) { return ((50 - x) / 2 - 1.5) * 40; },
         [](double, double y) { return (y / 2 - 2.75) * 40; }},
    };
    plot_job().hooks.drv_spline = driver;
    for (const Case& c : cases) {
        g_calls.clear();
        knots(run);
        plot_job().desc.resolution = 40;
        PlotOutputState& o = plot_job().output;
        o.mirror = c.mirror;
        o.axis_swap = c.swap;
        o.copy_offset_x = 1, o.copy_offset_y = 2;
        // The 3 and 5 are the origin that is subtracted: 1 - 3 + 0.5 = -1.5 and 2 - 5 + 0.25 =
        // -2.75. The 100 and 200 do not enter the result.
        o.segment_rect = DRect{100, 3, 5, 200};
        o.output_offset_x = 0.5, o.output_offset_y = 0.25;
        // The two widths differ so that mirroring about the wrong one shows.
        plot_job().params.job_width = 25;
        plot_job().params.mirror_width = 50;
        plot_job().params.flags = c.scale > 0 ? uint32_t(PPF_SCALED) : 0u;
        plot_job().params.scale = c.scale > 0 ? c.scale : 1.0;
        ASSERT_EQ(curve_run_passer(&doc, 2, 5, 0, 0, work.data()), 77) << c.what;
        ASSERT_EQ(g_calls.size(), 1u);
        const DriverCall& call = g_calls[0];
        EXPECT_EQ(call.doc, &doc);
        EXPECT_EQ(call.first, 2);
        EXPECT_EQ(call.last, 5);
        EXPECT_EQ(call.closed, 0);
        ASSERT_EQ(call.knots.size(), run.size());
        for (size_t i = 0; i < run.size(); ++i) {
            EXPECT_NEAR(call.knots[i].first, c.dx(run[i].first, run[i].second), 1e-9) << c.what << " " << i;
            EXPECT_NEAR(call.knots[i].second, c.dy(run[i].first, run[i].second), 1e-9) << c.what << " " << i;
            // The same point as the output transform gives a move.
            const DPoint p = plot_output_point(run[i].first, run[i].second);
            EXPECT_NEAR(call.knots[i].first, p.x * 40, 1e-9);
            EXPECT_NEAR(call.knots[i].second, p.y * 40, 1e-9);
        }
        EXPECT_NE(call.bx2, 0.0) << "the coefficients are computed";
    }
    EXPECT_TRUE(g_drawn.empty());
}

}  // namespace
