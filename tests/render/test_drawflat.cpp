// The conversion of collected paths for each output: how many points the
// curves become on screen and on the plotter, which arcs a driver keeps,
// and what happens to the pools replaced.
#include "render_fixture.h"

#include "core/settings.h"
#include "geometry/plane.h"
#include "plot/driver.h"
#include "plot/plot.h"
#include "plot/plotdef.h"

using namespace render_test;

namespace {

// Does nothing: setting its address in drv_arc is enough to make the job count as one whose driver
// draws arcs.
void arc_hook(DocContext*, ArcInfo*) {}

// draw_curve_tolerance and plot_job() outlive a single test, so the fixture saves them before each
// test and puts them back afterwards. Tests may therefore set them freely, without cleaning up.
class FlattenTest : public RenderTest {
  protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        saved_tolerance = draw_curve_tolerance;
        saved_quality = plot_job().quality;
        saved_desc = plot_job().desc;
    }
    void TearDown() override
    {
        draw_curve_tolerance = saved_tolerance;
        plot_job().quality = saved_quality;
        plot_job().desc = saved_desc;
        // Hooks are cleared rather than restored, so the next test starts with a driver that draws
        // neither arcs nor splines.
        plot_job().hooks.drv_arc = nullptr;
        plot_job().hooks.drv_spline = nullptr;
        RenderTest::TearDown();
    }

    // A run of spline points: three segments through four knots.
    static PointPool* spline_path()
    {
        PointPool* p = pool_new(4);
        // The last knot is coded PT_LINE, but the segment leading to it is still curved: at 6
        // steps the path yields 1 + 3 * 6 = 19 points.
        const PathPoint pts[] = {{PT_MOVE, 0, 0}, {PT_SPLINE, 10, 10}, {PT_SPLINE, 20, 0}, {PT_LINE, 30, 10}};
        for (const PathPoint& q : pts) pool_append_point(p, &q);
        return p;
    }
    // A three-point arc of radius r (a half circle).
    static PointPool* arc_path(double r)
    {
        PointPool* p = pool_new(3);
        // All three points lie on the circle of radius r about the origin, so r is exactly the
        // radius that the plotter's window is compared with.
        const PathPoint pts[] = {{PT_MOVE, -r, 0}, {PT_ARC_MID, 0, r}, {PT_LINE, r, 0}};
        for (const PathPoint& q : pts) pool_append_point(p, &q);
        return p;
    }
    static PointPool* circle_path(double r)
    {
        PointPool* p = pool_new(4);
        // Runs from (-r, 0) over the origin and (r, 0) back to its first point, so the path is
        // closed before any conversion.
        const PathPoint pts[] = {{PT_MOVE, -r, 0}, {PT_CIRCLE, 0, 0}, {PT_CIRCLE, r, 0}, {PT_LINE, -r, 0}};
        for (const PathPoint& q : pts) pool_append_point(p, &q);
        return p;
    }
    static int count(PointPool* p) { return pool_query(p, POOLQ_COUNT, nullptr); }
    static int codes_of(PointPool* p, int32_t kind)
    {
        int n = 0;
        for (int i = 0; i < count(p); ++i) n += pt_kind(pool_points(p)[i].code) == kind;
        return n;
    }
    // Flattens a fresh path and returns its point count (the result freed).
    int flattened(PointPool* src, int16_t force = 0, const int32_t* caps = nullptr)
    {
        // The caller gives up src here. Freeing the result is all the freeing done, whether src
        // itself comes back or a new pool does.
        PointPool* out = draw_flatten_pool(&doc, src, force, caps);
        EXPECT_NE(out, nullptr);
        // A null result becomes -1, which no expected count matches. EXPECT is used above because
        // ASSERT cannot return from a function with a value.
        const int n = out ? count(out) : -1;
        pool_free(out);
        return n;
    }

    double saved_tolerance = 0;
    int saved_quality = 5;
    PlotterDesc saved_desc{};
};

// On screen the setting is a number of steps, not a distance: a larger value gives more points, 7
// for a setting of 2 and 19 for 6.
TEST_F(FlattenTest, OnScreenTheToleranceIsTheStepCountPerSegment)
{
    doc.output_kind = OUT_SCREEN;
    struct Case {
        double tolerance;
        int points;
    } cases[] = {
        {2, 1 + 3 * 2},  // the move, then per segment one sample and the knot
        {6, 1 + 3 * 6},
    };
    for (const Case& c : cases) {
        draw_curve_tolerance = c.tolerance;
        EXPECT_EQ(flattened(spline_path(), 1), c.points) << c.tolerance;
    }
}

TEST_F(FlattenTest, OnThePlotterTheToleranceIsQualfaktOverQuality)
{
    doc.output_kind = OUT_PLOTTER;
    // 0.9 / 9 gives a tolerance of 0.1, while quality 1 below gives 0.9. Here the value is a
    // distance, so the smaller one makes more points.
    plot_job().desc.quality_factor = 0.9;
    plot_job().quality = 9;
    const int fine = flattened(spline_path());
    plot_job().quality = 1;
    const int coarse = flattened(spline_path());
    EXPECT_GT(fine, coarse);
    plot_job().desc.quality_factor = 0.1;  // the same tolerance as 0.9 / 9
    EXPECT_EQ(flattened(spline_path()), fine);
}

TEST_F(FlattenTest, ADriverThatDrawsArcsKeepsThoseInsideTheRadiusWindow)
{
    doc.output_kind = OUT_PLOTTER;
    plot_job().desc.quality_factor = 1;
    draw_curve_tolerance = 0.2;
    // The arc tested has radius 10: a limit of 50 admits it, 5 does not, and 0 means no limit.
    // Force overrides a hook that would otherwise keep the arc.
    struct Case {
        const char* what;
        bool hook;
        int16_t force;
        double maxrad;
        bool arc_kept;
    } cases[] = {
        {"no arc hook: flattened", false, 0, 0, false},
        {"arc hook, no window: kept", true, 0, 0, true},
        {"radius inside the window: kept", true, 0, 50, true},
        {"radius beyond MAXRAD_ARC: flattened", true, 0, 5, false},
        {"forced: flattened", true, 1, 0, false},
    };
    for (const Case& c : cases) {
        plot_job().hooks.drv_arc = c.hook ? arc_hook : nullptr;
        plot_job().desc.max_arc_radius = c.maxrad;
        PointPool* out = draw_flatten_pool(&doc, arc_path(10), c.force, nullptr);
        ASSERT_NE(out, nullptr) << c.what;
        EXPECT_EQ(codes_of(out, PT_ARC_MID) > 0, c.arc_kept) << c.what;
        if (!c.arc_kept) {
            // The source has 3 points, so more than 10 shows that the arc was really divided, not
            // just recoded.
            EXPECT_GT(count(out), 10) << c.what;
        }
        pool_free(out);
    }
}

TEST_F(FlattenTest, CirclesAlwaysBecomeClosedRuns)
{
    for (uint32_t kind : {uint32_t(OUT_SCREEN), uint32_t(OUT_PLOTTER), uint32_t(OUT_EXPORT)}) {
        doc.output_kind = kind;
        PointPool* out = draw_flatten_pool(&doc, circle_path(10), 0, nullptr);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(codes_of(out, PT_CIRCLE), 0);
        // The new points have a kind of their own, PT_SPLINE_CLOSED. Counting them matters, since
        // the check above would also pass for an empty result.
        EXPECT_GT(codes_of(out, PT_SPLINE_CLOSED), 10) << kind;
        pool_free(out);
    }
}

TEST_F(FlattenTest, ACapabilityWordChoosesWhatIsFlattened)
{
    doc.output_kind = OUT_DEVICE;
    draw_curve_tolerance = 0.5;
    // A set bit asks for that kind of curve to be flattened. A word of zero therefore leaves even
    // splines alone.
    const int32_t none = 0;
    PointPool* src = spline_path();
    EXPECT_EQ(draw_flatten_pool(&doc, src, 0, &none), src) << "nothing to do: the pool itself";
    // Reading src after the call is valid only because the same pool came back.
    EXPECT_EQ(codes_of(src, PT_SPLINE), 2);
    pool_free(src);
    const int32_t splines = 0x4;
    EXPECT_GT(flattened(spline_path(), 0, &splines), 4);
    const int32_t arcs = 0x40;
    EXPECT_GT(flattened(arc_path(10), 0, &arcs), 3);
}

// A path without curves comes back as it is on every output; a spline
// path whose cached box and flags are stale is still found out and
// flattened.
TEST_F(FlattenTest, PlainPathsStayAndStaleCurvePathsAreStillFlattened)
{
    draw_curve_tolerance = 2;
    for (uint32_t kind : {OUT_SCREEN, OUT_PLOTTER, OUT_DEVICE}) {
        doc.output_kind = kind;
        PointPool* plain = pool_new(4);
        const PathPoint pts[] = {{PT_MOVE, 0, 0}, {PT_LINE, 10, 10}, {PT_LINE, 20, 0}};
        for (const PathPoint& q : pts) pool_append_point(plain, &q);
        // Even with force set, a path without curves is not copied, so the caller still holds the
        // same pool.
        EXPECT_EQ(draw_flatten_pool(&doc, plain, 1, nullptr), plain) << kind;
        EXPECT_EQ(count(plain), 3);
        pool_free(plain);

        PointPool* stale = spline_path();
        const PathPoint moved{PT_SPLINE, 10, 12};
        pool_set_point(stale, 1, &moved);
        // Makes sure that moving the knot really left the box stale; otherwise the check below
        // would not cover this case.
        ASSERT_TRUE(stale->flags & POOLF_BBOX_STALE);
        EXPECT_GT(flattened(stale, 1), 4) << kind;
    }
}

TEST_F(FlattenTest, ConvertedPathsReplaceTheCollectedOnesWhichAreFreed)
{
    doc.output_kind = OUT_SCREEN;
    draw_curve_tolerance = 2;
    PointPool* straight = make_pool({{0, 0}, {5, 5}});
    OutlineContainer* c = make_container({make_layer({spline_path(), straight, arc_path(3)}, 0)});
    // Counted once the container holds its three paths. The spline and the arc are each exchanged
    // for one new pool, so the number stays equal only if both old ones are freed.
    const int before = live_pools();
    ASSERT_EQ(draw_flatten_paths(&doc, nullptr, c, 1, nullptr), 0);
    EXPECT_EQ(live_pools(), before) << "every replaced pool was freed";
    PathLayer* layer = nullptr;
    cnta_get_layer(c, 0, &layer);
    PointPool* p = nullptr;
    layr_get_pool(layer, 1, &p);
    EXPECT_EQ(p, straight) << "a path without curves stays";
    layr_get_pool(layer, 0, &p);
    EXPECT_EQ(codes_of(p, PT_SPLINE), 0);
    cnta_free(c);
    EXPECT_EQ(draw_flatten_paths(&doc, nullptr, nullptr, 1, nullptr), -10);
}

}  // namespace
