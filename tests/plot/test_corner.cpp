// The corner-marking PU/PD writer: the corner classes and their limits,
// the marks in a path's points, the commands with their count, and a job
// of two paths that cuts the first and tells that the second was left.
#include "geometry/plane.h"
#include "plot/drivers/corner.h"
#include "writer_fixture.h"

namespace {

// Checks a writer that sends only a job's first path and follows marked points with a corner
// command. The class of a point comes from the two headings that meet there, is written into the
// path's own point codes when the path begins, and goes out as IE or AE after the draw or arc. The
// tests take these steps in turn, driving the shared plot job through its hooks.
const char* const LANG53 = "CMDLANGUAGE=53\nRESOLUTION=10\n";

class Corner : public WriterTest {};

TEST_F(Corner, TurnsAreClassedAgainstTheToleranceLimits)
{
    struct Limits {
        int32_t tolerance;
        double low, high;
    };
    // The limits lie the tolerance to each side of 180 degrees, so 30 gives 150 and 210; 0 and -10
    // both give 5 degrees to each side.
    for (const Limits& l : {Limits{0, 175, 185}, Limits{30, 150, 210}, Limits{-10, 175, 185}}) {
        double low = 0, high = 0;
        corner_limits(l.tolerance, &low, &high);
        EXPECT_EQ(low, l.low) << l.tolerance;
        EXPECT_EQ(high, l.high) << l.tolerance;
    }
    struct Turn {
        const char* name;
        double a, b;
        int32_t mark;
    };
    // t is b - a brought into 0 to 360: 0 - 90 = -90 becomes 270. Below the low limit the mark is
    // inside, above the high one outside.
    const Turn turns[] = {
        {"straight on (t = 0)", 0, 0, CORNER_MARK_INSIDE},
        {"a right turn of 90 degrees (t = 270)", 90, 0, CORNER_MARK_OUTSIDE},
        {"a reversal (t = 180)", 0, 180, 0},
        {"t = 184 is no corner", 0, 184, 0},
        {"t = -90 is 270", 0, -90, CORNER_MARK_OUTSIDE},
    };
    for (const Turn& t : turns) EXPECT_EQ(corner_mark(t.a, t.b, 175, 185), t.mark) << t.name;
}

TEST_F(Corner, ThePathIsMarkedBeforeItIsSent)
{
    plotter(LANG53);
    plot_job().settings.rint[0] = 0;
    PointPool* pool =
        path({{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}, {PT_LINE, 20, 0}, {PT_LINE, 20, -10}, {PT_LINE, 10, -10}});
    // The hook has no path argument and finds the pool here; the pointer is cleared before the
    // pool is freed.
    plot_job().params.current_path = pool;
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_PATH_BEGIN), 1);
    plot_job().params.current_path = nullptr;
    std::vector<int32_t> codes;
    for (int i = 0; i < pool_point_count(pool); ++i) {
        PathPoint p{};
        pool_get_point(pool, i, &p);
        codes.push_back(p.code);
    }
    // The headings are 0, 0, -90 and 180, so the inner points turn by 0, 270 and 180 + 90 = 270.
    EXPECT_EQ(codes, (std::vector<int32_t>{PT_MOVE, PT_LINE | CORNER_MARK_INSIDE, PT_LINE | CORNER_MARK_OUTSIDE,
                                           PT_LINE | CORNER_MARK_OUTSIDE, PT_LINE}))
        << "first and last points are never marked";
    pool_free(pool);
}

TEST_F(Corner, ATwoPathJobCutsTheFirstAndReportsTheSecond)
{
    plotter(LANG53);
    plot_job().settings.rint[0] = 0;
    ASSERT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
    take();
    messages();
    send({path({{PT_MOVE, 1, 1}, {PT_LINE, 2, 1}, {PT_LINE, 3, 1}}), path({{PT_MOVE, 5, 5}, {PT_LINE, 6, 5}}),
          path({{PT_MOVE, 7, 7}, {PT_LINE, 8, 7}})});
    // Millimetres times 10. The straight middle point brings IE after its draw, and the 5 matches
    // the five commands, the closing PU included.
    EXPECT_EQ(take(), "PU10,10;\r\nPD20,10;\r\nIE;\r\nPD30,10;\r\nPU5,0;\r\n")
        << "the count of commands closes the path; nothing of the other paths";
    EXPECT_TRUE(messages().empty());
    plot_job().hooks.drv_job_end(&ctx);
    EXPECT_EQ(take(), "") << "the end move is not sent either";
    const std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("2 weitere Wege"), std::string::npos) << shown[0];
}

TEST_F(Corner, ArcsGoOutAsAAWithTheirSweep)
{
    plotter(LANG53);
    ASSERT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
    plot_job().params.arc_min_angle = 5;
    move(20, 10);
    take();
    plot_job().output.position = DPoint{10, 20};
    PathPoint p[3] = {{PT_MOVE, 20, 10}, {PT_ARC_MID, 10, 20}, {PT_ARC_END, 0, 10}};
    ArcInfo a{};
    ASSERT_EQ(geo_arc_3points(p, &a), 0);
    plot_job().params.point_code = PT_ARC_END | CORNER_MARK_OUTSIDE;
    plot_job().hooks.drv_arc(&ctx, &a);
    // The centre 10,10 in device units; AE comes from the mark in point_code.
    EXPECT_EQ(take(), std::string("PD\r\nAA100,100,") + (a.direction ? "-180.000" : "180.000") + ";\r\nAE\r\n");
    // Two degrees are a draw.
    plot_job().params.point_code = PT_ARC_END;
    move(20, 10);
    take();
    plot_job().output.position = DPoint{10, 20};
    // The sweep is below arc_min_angle, so one draw goes to the end: 199.939 is sent as 199.
    PathPoint q[3] = {{PT_MOVE, 20, 10}, {PT_ARC_MID, 19.9985, 10.1745}, {PT_ARC_END, 19.9939, 10.3490}};
    ASSERT_EQ(geo_arc_3points(q, &a), 0);
    plot_job().hooks.drv_arc(&ctx, &a);
    EXPECT_EQ(take(), "PD\r\nPD199,103;\r\n");
    plot_job().params.point_code = 0;
}

}  // namespace
