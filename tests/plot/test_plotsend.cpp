// The output transform and path sending: clipping of lines and arcs
// against the segment, what reaches the driver's hooks, relative device
// steps, the curve runs of a path and the INIT file.
#include "geometry/plane.h"
#include "geometry/spline.h"
#include "plot/drivers/drvclass.h"
#include "plot/plotsend.h"
#include "plot/port.h"
#include "../support/files.h"
#include "plotout_fixture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace {

constexpr double DEG = GEO_PI / 180.0;

// What the driver's hooks were given.
struct Call {
    char what;  // 'm' move, 'd' draw, 'u' pen up, 'c' circle
    double x, y;
    int16_t clipped;  // the clipped-draw flag during the call
};
std::vector<Call> g_calls;

void rec_move(DocContext*, DPoint* p)
{
    g_calls.push_back({'m', p->x, p->y, plot_job().params.clipped_draw});
}
void rec_draw(DocContext*, DPoint* p)
{
    g_calls.push_back({'d', p->x, p->y, plot_job().params.clipped_draw});
}
int16_t rec_pen(int16_t up)
{
    if (up) g_calls.push_back({'u', 0, 0, 0});
    return 1;
}
double g_radius = 0;
void rec_circle(DocContext*, ArcInfo* a)
{
    g_calls.push_back({'c', a->centre_x, a->centre_y, 0});
    g_radius = a->radius;
}

std::string calls_text()
{
    std::string s;
    char buf[64];
    for (const Call& c : g_calls) {
        std::snprintf(buf, sizeof buf, "%c%g,%g%s ", c.what, c.x, c.y, c.clipped ? "!" : "");
        s += buf;
    }
    return s;
}

class PlotSend : public PlotOutTest {
  protected:
    void SetUp() override
    {
        PlotOutTest::SetUp();
        g_calls.clear();
        plotter("CMDLANGUAGE=1\nRESOLUTION=40\nFLAGS=0");
        recording();
    }
    static void recording()
    {
        plot_job().hooks.drv_move = rec_move;
        plot_job().hooks.drv_draw = rec_draw;
        plot_job().hooks.drv_pen_state = rec_pen;
    }
    // The clip rectangle {top 100, left 0, bottom 0, right 100}.
    static void square_segment() { one_segment(DRect{100, 0, 0, 100}); }
    static void at(double x, double y)
    {
        plot_job().output.position = DPoint{y, x};
        plot_job().output.last_outcode = plot_clip_outcode(&plot_job().output.position);
    }
};

// ---------------------------------------------------------------- lines

struct ClipCase {
    const char* name;
    double x0, y0, x, y;
    int result;
    DPoint entry, exit;  // {y, x}
};

TEST_F(PlotSend, ClippingALineAgainstTheSegment)
{
    square_segment();
    const ClipCase cases[] = {
        {"inside", 10, 10, 90, 90, CLIP_INSIDE, {}, {90, 90}},
        {"leaving on the right", 50, 50, 150, 50, CLIP_END_OUT, {}, {50, 100}},
        {"leaving at the top", 50, 50, 70, 150, CLIP_END_OUT, {}, {100, 60}},
        {"entering from the left", -50, 50, 50, 50, CLIP_START_OUT, {50, 0}, {50, 50}},
        {"entering from below", 30, -50, 30, 50, CLIP_START_OUT, {0, 30}, {50, 30}},
        {"passing through", -50, 50, 150, 50, CLIP_BOTH_OUT, {50, 0}, {50, 100}},
        {"through left and bottom", -10, 50, 50, -10, CLIP_BOTH_OUT, {40, 0}, {0, 40}},
        {"beside the corner", -20, 10, 10, -20, CLIP_NONE, {}, {}},
        {"both on one side", 150, 10, 150, 90, CLIP_NONE, {}, {}},
        {"from the upper-left region through the left edge", -20, 110, 40, 50, CLIP_START_OUT, {90, 0}, {50, 40}},
        {"from the upper-left region through the top", -10, 130, 50, 10, CLIP_START_OUT, {100, 5}, {10, 50}},
        {"into the lower-right region through the right edge", 50, 50, 150, -10, CLIP_END_OUT, {}, {20, 100}},
        {"into the lower-right region through the bottom", 50, 50, 110, -50, CLIP_END_OUT, {}, {0, 80}},
        {"within 0.05 mm outside counts as inside", 50, 50, 100.04, 50, CLIP_INSIDE, {}, {50, 100.04}},
        {"just beyond the tolerance is clipped", 50, 50, 100.06, 50, CLIP_END_OUT, {}, {50, 100}},
        {"vertical, entering from above", 50, 150, 50, 50, CLIP_START_OUT, {100, 50}, {50, 50}},
        {"vertical, passing through", 50, -20, 50, 120, CLIP_BOTH_OUT, {0, 50}, {100, 50}},
        {"vertical in the left region", -10, -50, -10, 150, CLIP_NONE, {}, {}},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        at(c.x0, c.y0);
        DPoint entry{-1, -1}, exit{-1, -1};
        const DPoint p{c.y, c.x};
        EXPECT_EQ(plot_clip_line(&p, &entry, &exit), c.result);
        EXPECT_EQ(plot_job().output.last_outcode, plot_clip_outcode(&p)) << "the last outcode is the point's";
        if (c.result == CLIP_START_OUT || c.result == CLIP_BOTH_OUT) {
            EXPECT_NEAR(entry.x, c.entry.x, 1e-9);
            EXPECT_NEAR(entry.y, c.entry.y, 1e-9);
        }
        if (c.result != CLIP_NONE) {
            EXPECT_NEAR(exit.x, c.exit.x, 1e-9);
            EXPECT_NEAR(exit.y, c.exit.y, 1e-9);
        }
    }
}

TEST_F(PlotSend, TheOuterSegmentsAreWidenedByTheBorderMargin)
{
    plot_seg_alloc(4);
    plot_job().params.seg_columns = plot_job().params.seg_rows = 2;
    plot_job().params.border_margin = 2;
    plot_job().output.clip_rect = DRect{100, 0, 0, 100};
    const struct {
        int column, row;
        DRect want;
    } cases[] = {
        {0, 0, {100, -2, -2, 100}},
        {1, 0, {100, 0, -2, 102}},
        {0, 1, {102, -2, 0, 100}},
        {1, 1, {102, 0, 0, 102}},
    };
    for (const auto& c : cases) {
        plot_job().params.cur_column = c.column;
        plot_job().params.cur_row = c.row;
        const DRect r = plot_clip_rect();
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.bottom, c.want.bottom);
        EXPECT_EQ(r.right, c.want.right);
    }
    plot_job().params.no_segmentation = 1;
    EXPECT_EQ(plot_clip_rect().left, 0) << "not widened without segmentation";
}

// The hooks a draw from (x0, y0) to (x, y) reaches under the FLAGS.
struct DrawCase {
    const char* name;
    int32_t flags;
    double x0, y0, x, y;
    const char* calls;
};

TEST_F(PlotSend, WhatADrawSendsToTheHooks)
{
    square_segment();
    const DrawCase cases[] = {
        {"inside", 0, 10, 10, 20, 30, "d20,30 "},
        {"leaving: a clipped draw to the exit", 0, 50, 50, 150, 50, "d100,50! "},
        {"leaving with FLAGS 0x8 lifts the pen", PDF_PEN_UP_CLIPPED, 50, 50, 150, 50, "d100,50! u0,0 "},
        {"entering: a move to the entry first", 0, -50, 50, 50, 50, "m0,50 d50,50 "},
        {"passing through", PDF_PEN_UP_CLIPPED, -50, 50, 150, 50, "m0,50 d100,50! u0,0 "},
        {"outside", 0, 150, 10, 150, 90, ""},
        {"FLAGS 0x20: nothing is clipped", PDF_NO_CLIPPING, 150, 10, 150, 90, "d150,90 "},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        plot_job().desc.flags = c.flags;
        at(c.x0, c.y0);
        g_calls.clear();
        const PathPoint p{PT_LINE, c.x, c.y};
        plot_draw_to(&ctx, &p);
        EXPECT_EQ(calls_text(), c.calls);
        EXPECT_EQ(plot_job().params.clipped_draw, 0) << "only during the draw";
        EXPECT_EQ(plot_job().output.position.x, c.x);
    }
}

TEST_F(PlotSend, AMoveOutsideIsNotSentButTheNextDrawEntersFromThere)
{
    square_segment();
    const PathPoint out{PT_MOVE, -50, 50}, in{PT_LINE, 50, 50};
    plot_move_to(&ctx, &out);
    EXPECT_TRUE(g_calls.empty());
    plot_draw_to(&ctx, &in);
    EXPECT_EQ(calls_text(), "m0,50 d50,50 ");
}

TEST_F(PlotSend, TheTransformMirrorsScalesSwapsAndOffsets)
{
    // A segment from (100, 200) in job coordinates; output offset (5, 7).
    one_segment(DRect{1000, 100, 200, 1000});
    plot_job().output.output_offset_x = 5;
    plot_job().output.output_offset_y = 7;
    plot_job().output.copy_offset_x = 150;
    plot_job().output.copy_offset_y = 250;
    plot_job().params.job_width = 80;
    plot_job().params.mirror_width = 160;
    struct {
        const char* name;
        int16_t mirror, swap;
        double scale;
        double want_x, want_y;
    } cases[] = {
        {"plain", 0, 0, 0, 10 + 150 - 100 + 5, 20 + 250 - 200 + 7},
        {"mirrored about the job width", 1, 0, 0, (80 - 10) + 150 - 100 + 5, 20 + 250 - 200 + 7},
        {"swapped (x mirrored first)", 0, 1, 0, 20 + 150 - 100 + 5, (80 - 10) + 250 - 200 + 7},
        {"mirrored and swapped", 1, 1, 0, 20 + 150 - 100 + 5, 10 + 250 - 200 + 7},
        {"scaled: mirrored about the mirror width", 1, 0, 2, (160 - 10) / 2.0 + 150 - 100 + 5,
         20 / 2.0 + 250 - 200 + 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plot_job().output.mirror = c.mirror;
        plot_job().output.axis_swap = c.swap;
        plot_job().params.flags = c.scale ? uint32_t(PPF_SCALED) : 0u;
        plot_job().params.scale = c.scale ? c.scale : 1;
        const DPoint p = plot_output_point(10, 20);
        EXPECT_DOUBLE_EQ(p.x, c.want_x);
        EXPECT_DOUBLE_EQ(p.y, c.want_y);
    }
}

// ---------------------------------------------------------------- arcs

ArcInfo arc_of(double cx, double cy, double r, double from_deg, double to_deg, int16_t cw)
{
    ArcInfo a{};
    a.centre_x = cx, a.centre_y = cy, a.radius = r;
    a.start_angle = from_deg * DEG, a.end_angle = to_deg * DEG;
    a.start_x = cx + r * std::cos(a.start_angle), a.start_y = cy + r * std::sin(a.start_angle);
    a.end_x = cx + r * std::cos(a.end_angle), a.end_y = cy + r * std::sin(a.end_angle);
    a.direction = cw;
    return a;
}

struct SplitCase {
    const char* name;
    DRect clip;
    double from, to;  // degrees
    int16_t cw;
    std::vector<std::pair<double, double>> pieces;  // degrees
    int16_t needs_move;
};

TEST_F(PlotSend, AnArcSplitsIntoThePiecesInsideTheSegment)
{
    // The circle about (50, 50) with radius 30; the right edge at 70 cuts it
    // at 48.19 and 311.81 degrees, the top edge at 70 at 138.19 degrees.
    const double a = std::acos(20.0 / 30.0) / DEG, t = 180 - std::asin(20.0 / 30.0) / DEG;
    const SplitCase cases[] = {
        {"inside", {100, 0, 0, 100}, 30, 120, 0, {{30, 120}}, 0},
        {"out over one edge, counter-clockwise", {100, 0, 0, 70}, 180, 170, 0, {{180, 360 - a}, {a, 170}}, 0},
        {"the same clockwise", {100, 0, 0, 70}, 170, 180, 1, {{170, a}, {360 - a, 180}}, 0},
        {"starting outside", {100, 0, 0, 70}, 0, 90, 0, {{a, 90}}, 1},
        {"over two edges", {70, 0, 0, 70}, 180, 170, 0, {{180, 360 - a}, {t, 170}}, 0},
        {"wholly outside", {100, 0, 0, 15}, 300, 60, 0, {}, 1},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        one_segment(c.clip);
        const ArcInfo arc = arc_of(50, 50, 30, c.from, c.to, c.cw);
        at(arc.start_x, arc.start_y);
        ArcInfo pieces[PLOT_ARC_MAX_PIECES];
        int16_t needs_move = -1;
        const int n = plot_arc_split(&arc, pieces, &needs_move);
        ASSERT_EQ(n, int(c.pieces.size()));
        EXPECT_EQ(needs_move, c.needs_move);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(pieces[i].start_angle / DEG, c.pieces[size_t(i)].first, 1e-6);
            EXPECT_NEAR(pieces[i].end_angle / DEG, c.pieces[size_t(i)].second, 1e-6);
            // The points lie on the circle at their angles.
            EXPECT_NEAR(pieces[i].end_x, 50 + 30 * std::cos(pieces[i].end_angle), 1e-6);
            EXPECT_NEAR(pieces[i].end_y, 50 + 30 * std::sin(pieces[i].end_angle), 1e-6);
        }
        if (n > 0) {
            EXPECT_NEAR(plot_job().output.position.x, pieces[n - 1].end_x, 1e-9)
                << "the position follows the last piece";
            EXPECT_EQ(plot_job().output.last_outcode, plot_clip_outcode(&plot_job().output.position));
        } else {
            EXPECT_NE(plot_job().output.last_outcode, 0) << "the next draw must not start from the arc's end";
        }
    }
}

// ---------------------------------------------------------------- relative steps and the area

TEST_F(PlotSend, RelativeStepsAreCutToTheQuantumAndAddUp)
{
    plot_job().desc.resolution = 40;
    plot_job().desc.plot_offset_x = 1;
    const struct {
        double quantum, x_mm;
        double want;
    } cases[] = {
        {1.0, 0.01, 40},       // (0.01 + 1) x 40 = 40.4
        {1.0, 0.1, 44},        // 43.99999999999999 counts as 44
        {0.01, 0.0101, 40.4},  // 40.404
        {1.0, -2.0101, -40},   // -40.404, towards zero
    };
    for (const auto& c : cases) {
        plot_job().output.rel_quantum = c.quantum;
        plot_job().output.rel_base_x = plot_job().output.rel_base_y = 0;
        const DPoint p{0, c.x_mm};
        DPoint step{};
        EXPECT_EQ(plot_rel_delta(&p, &step), 1);
        EXPECT_NEAR(step.x, c.want, 1e-9);
    }
    // Steps below the quantum send nothing until they add up to one.
    plot_job().output.rel_quantum = 1.0;
    plot_job().output.rel_base_x = 40, plot_job().output.rel_base_y = 0;
    double sent = 0;
    for (int i = 1; i <= 10; ++i) {
        const DPoint p{0, 0.01 * i};  // 0.4 units further each time
        DPoint step{};
        if (plot_rel_delta(&p, &step)) plot_rel_advance(&step);
        sent += step.x;
    }
    EXPECT_EQ(sent, 4) << "4 whole units of the 4.0 asked, never more";
    EXPECT_EQ(plot_job().output.rel_base_x, 44);
}

TEST_F(PlotSend, ADeviceAreaWithAShortSideTakesTheSettings)
{
    plot_job().settings.width = 600, plot_job().settings.height = 900;
    DRect ok{500, -10, 20, 300};
    EXPECT_EQ(plot_area_sanitize(&ok), 1);
    EXPECT_EQ(ok.left, -10);
    DRect narrow{500, 10, 20, 15};
    EXPECT_EQ(plot_area_sanitize(&narrow), 0);
    EXPECT_EQ(narrow.left, 0);
    EXPECT_EQ(narrow.right, 600);
    EXPECT_EQ(narrow.top, 500);
    DRect flat{25, 10, 20, 300};
    EXPECT_EQ(plot_area_sanitize(&flat), 0);
    EXPECT_EQ(flat.bottom, 0);
    EXPECT_EQ(flat.top, 900);
}

// ---------------------------------------------------------------- paths

TEST_F(PlotSend, APathOutsideTheSegmentIsNotSentAndStaysInItsLayer)
{
    square_segment();
    PathLayer* layer = layr_new(2);
    PointPool* outside = path({{PT_MOVE, 200, 10}, {PT_LINE, 300, 10}});
    PointPool* inside = path({{PT_MOVE, 10, 10}, {PT_LINE, 20, 10}});
    layr_append_pool(layer, &outside);
    layr_append_pool(layer, &inside);
    pool_set_level(outside, 3);
    EXPECT_EQ(plot_send_layer(layer, 0), 0);
    EXPECT_EQ(calls_text(), "m10,10 d20,10 u0,0 ") << "the pen is lifted after the path";
    PointPool* kept = nullptr;
    layr_get_pool(layer, 0, &kept);
    EXPECT_EQ(kept, outside) << "the path not sent is the collected one";
    PointPool* sent_path = nullptr;
    layr_get_pool(layer, 1, &sent_path);
    ASSERT_NE(sent_path, nullptr);
    EXPECT_EQ(pool_query(sent_path, POOLQ_COUNT, nullptr), 2);
    layr_free(layer);
}

// Paths with lines only go out as they stand; a path lying wholly inside
// the segment is not clipped point by point, which must not change what
// reaches the driver where the pen comes from outside or a point lies
// just beyond the edge.
struct LayerCase {
    const char* name;
    double from_x, from_y;  // where the pen is before the layer
    std::vector<PathPoint> points;
    const char* calls;
};

TEST_F(PlotSend, LinePathsAreSentInPlaceAndClippedWhereTheyLeaveTheSegment)
{
    const LayerCase cases[] = {
        {"inside", 50, 50, {{PT_MOVE, 10, 10}, {PT_LINE, 20, 10}, {PT_LINE, 20, 30}}, "m10,10 d20,10 d20,30 u0,0 "},
        {"inside, no move, the pen outside",
         -50,
         10,
         {{PT_LINE, 10, 10}, {PT_LINE, 20, 10}},
         "m0,10 d10,10 d20,10 u0,0 "},
        {"within the tolerance", 50, 50, {{PT_MOVE, 10, 10}, {PT_LINE, 100.04, 10}}, "m10,10 d100.04,10 u0,0 "},
        {"leaving and coming back",
         50,
         50,
         {{PT_MOVE, 10, 10}, {PT_LINE, 150, 10}, {PT_LINE, 150, 20}, {PT_LINE, 10, 20}},
         "m10,10 d100,10! m100,20 d10,20 u0,0 "},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        square_segment();
        at(c.from_x, c.from_y);
        g_calls.clear();
        PathLayer* layer = layr_new(1);
        PointPool* p = pool_new(int(c.points.size()));
        for (const PathPoint& q : c.points) pool_append_point(p, &q);
        PointPool* q = p;
        layr_append_pool(layer, &q);
        EXPECT_EQ(plot_send_layer(layer, 0), 0);
        EXPECT_EQ(calls_text(), c.calls);
        PointPool* kept = nullptr;
        layr_get_pool(layer, 0, &kept);
        EXPECT_EQ(kept, p) << "a path of lines is sent as it stands";
        EXPECT_EQ(pool_query(kept, POOLQ_COUNT, nullptr), int(c.points.size()));
        layr_free(layer);
    }
}

// A writer's run hook: the runs' sizes, and their points as draws.
std::vector<int> g_draw_runs;
void rec_run(DocContext*, const DrvDrawRun* run)
{
    g_draw_runs.push_back(run->count);
    for (int k = 0; k < run->count; ++k) {
        EXPECT_EQ(pt_kind(run->codes[k]), PT_LINE);
        EXPECT_EQ(run->job[k].x, run->points[k].x) << "the segment is at the origin";
        g_calls.push_back({'d', run->points[k].x, run->points[k].y, plot_job().params.clipped_draw});
    }
}

// A draw that sets the abort at its third call, and the point code each saw.
std::vector<int32_t> g_codes;
void aborting_draw(DocContext* ctx, DPoint* p)
{
    g_codes.push_back(plot_job().params.point_code);
    rec_draw(ctx, p);
    if (g_codes.size() == 3) plot_job().output.plot_abort = 1;
}

TEST_F(PlotSend, TheLinesOfAPathInsideReachTheWriterInRunsAsTheyWouldOneByOne)
{
    // 600 lines inside the square, then a path that leaves it.
    std::vector<PathPoint> inside{{PT_MOVE, 10, 10}};
    for (int i = 1; i <= 600; ++i) inside.push_back({PT_LINE | (i % 2 ? 0 : 0x100), 10 + i % 50, 10 + i % 7});
    const std::vector<PathPoint> leaving{{PT_MOVE, 10, 10}, {PT_LINE, 150, 10}, {PT_LINE, 10, 20}};
    std::string by_runs, one_by_one;
    for (const bool runs : {true, false}) {
        square_segment();
        at(50, 50);
        g_calls.clear();
        g_draw_runs.clear();
        plot_job().hooks.drv_draw_run = runs ? rec_run : nullptr;
        send({testpools::pool_of(inside, 0), testpools::pool_of(leaving, 0)});
        (runs ? by_runs : one_by_one) = calls_text();
        EXPECT_EQ(plot_job().output.position.x, 10) << "the position is the last point's";
        EXPECT_EQ(plot_job().output.position.y, 20);
    }
    EXPECT_EQ(g_draw_runs, std::vector<int>()) << "the last pass had no run hook";
    EXPECT_EQ(by_runs, one_by_one);
    EXPECT_NE(by_runs.find("m10,10 d100,10! m100,13.5714 d10,20 u0,0 "), std::string::npos)
        << "the path that leaves goes point by point, clipped";

    // The runs of the first pass: 256 points at most, in order.
    square_segment();
    at(50, 50);
    g_draw_runs.clear();
    plot_job().hooks.drv_draw_run = rec_run;
    send({testpools::pool_of(inside, 0)});
    EXPECT_EQ(g_draw_runs, (std::vector<int>{256, 256, 88}));

    // Without a run hook each draw sees its own point code, and an abort
    // set by a draw stops the run there.
    square_segment();
    at(50, 50);
    g_calls.clear();
    g_codes.clear();
    plot_job().hooks.drv_draw_run = nullptr;
    plot_job().hooks.drv_draw = aborting_draw;
    send({testpools::pool_of(inside, 0)});
    plot_job().output.plot_abort = 0;
    EXPECT_EQ(g_codes, (std::vector<int32_t>{PT_LINE, PT_LINE | 0x100, PT_LINE}));
    EXPECT_EQ(calls_text(), "m10,10 d11,11 d12,12 d13,13 u0,0 ");

    // The writers with a run hook of their own write exactly the bytes of
    // their draws one by one: steps of a fraction of a unit whose rest is
    // carried into the next, zero steps (the first line of each path is
    // one), steps back, the pen going down before the first line of each
    // path, runs of 256 lines.
    struct Language {
        int language;
        const char* keys;
        // It keeps its last device position from job to job: a move to the
        // origin first makes it the same for both passes.
        bool keeps_position = false;
        // It sends through its own sender to a file (a port that cannot
        // answer), not through the capture.
        bool own_sender = false;
        // The relative steps' quantum, where it is not a whole unit.
        double quantum = 1.0;
    };
    const Language languages[] = {
        {9, ""},
        {10, "STRPENUP=\"P1\"\nSTRPENDOWN=\"P0\"\n", false, true},
        {16, ""},
        {24, "STRPENUP=\"U;\"\nSTRPENDOWN=\"N;\"\n"},
        {44, ""},
        {44, "FLAGS=134217728\n"},
        {12, "STRPENUP=\"U;\"\nSTRPENDOWN=\"D;\"\n"},
        {15, ""},
        {27, ""},
        {28, ""},
        {29, ""},
        {30, "STRPENUP=\"PU\"\nSTRPENDOWN=\"PD\"\n"},
        {12, "STRPENUP=\"U;\"\nSTRPENDOWN=\"D;\"\n", false, false, 1.4},
        {30, "STRPENUP=\"PU\"\nSTRPENDOWN=\"PD\"\n", false, false, 1.4},
        {45, ""},
        {25, "RINT1=50\nRINT2=50\nRINT3=10\nRINT4=20\nRINT5=40\nRINT6=10\n", true},
        {8, ""},
    };
    std::vector<PathPoint> fine{{PT_MOVE, 10, 10}, {PT_LINE, 10.001, 10}};
    for (int i = 1; i <= 700; ++i)
        fine.push_back({PT_LINE, 10 + 0.0071 * i + 0.013 * (i % 97), 10 + 0.011 * ((i * 7) % 31) + 0.3 * (i % 5)});
    // Steps back and forth from 92 to 104 units on both axes: around the
    // largest a writer puts in a digit or two, and their fractions a hair
    // short of a unit now and then.
    for (int i = 0; i <= 120; ++i) {
        const double d = (i % 2 ? 2.3 + 0.0025 * i : 0) + 0.00000125 * (i % 3);
        fine.push_back({PT_LINE, 20 + d, 30 + 0.9999999 * d});
    }
    // Steps of 63 units: in quanta of 1.4 units a hair short of a whole
    // unit (45 x 1.4), where the writers cut each in their own way.
    for (int i = 1; i <= 40; ++i) fine.push_back({PT_LINE, 20 + 1.575 * i, 40 + 1.575 * (i % 3)});
    // A circle turning by 1.8 degrees a point and a polygon turning by 10.
    for (int i = 0; i <= 200; ++i)
        fine.push_back({PT_LINE, 60 + 20 * std::cos(i * GEO_PI / 100), 60 + 20 * std::sin(i * GEO_PI / 100)});
    for (int i = 0; i <= 72; ++i)
        fine.push_back({PT_LINE, 60 + 5 * std::cos(i * GEO_PI / 18), 60 + 5 * std::sin(i * GEO_PI / 18)});
    // The writer's own sender on a file port, and what reached the file.
    const std::string file = dir_ + "/run.out";
    const auto to_file = [&](int language) {
        ASSERT_EQ(port_module_init(), 0);
        PortChannel& port = plot_job().settings.port;
        port = PortChannel{};
        port.kind = PORT_KIND_FILE;
        port.handle = port.answer_handle = -1;
        port.flags = PORT_FLAG_NEVER_ASK;
        std::snprintf(port.path, sizeof port.path, "%s", file.c_str());
        ASSERT_EQ(port_open(&port, 20, 20), 0);
        plot_job().hooks.drv_send = drv_find_language(language, nullptr)->hooks.drv_send;
    };
    const auto from_file = [&] {
        port_close(&plot_job().settings.port);
        port_module_exit();
        EXPECT_EQ(take(), "") << "nothing went through the capture";
        std::ifstream f(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    std::vector<PathPoint> shifted = fine;
    for (PathPoint& p : shifted) p.x += 100.00123, p.y += 200.0049;
    for (const Language& l : languages) {
        SCOPED_TRACE(l.language);
        std::string bytes[2];
        DPoint base[2]{};
        for (const bool runs : {false, true}) {
            plotter("CMDLANGUAGE=" + std::to_string(l.language) + "\nRESOLUTION=40\n" + l.keys);
            ASSERT_NE(plot_job().hooks.drv_draw_run, nullptr) << "the writer has a run hook";
            if (!runs) plot_job().hooks.drv_draw_run = nullptr;
            plot_job().output.rel_quantum = l.quantum;
            // Both passes start from the same relative base.
            plot_job().output.rel_base_x = plot_job().output.rel_base_y = 0;
            if (l.keeps_position) {
                DPoint origin{0, 0};
                plot_job().hooks.drv_move(&ctx, &origin);
            }
            if (l.own_sender) to_file(l.language);
            at(50, 50);
            take();
            send({testpools::pool_of(fine, 0), testpools::pool_of(shifted, 0)});
            bytes[runs] = l.own_sender ? from_file() : take();
            base[runs] = DPoint{plot_job().output.rel_base_y, plot_job().output.rel_base_x};
            EXPECT_EQ(plot_job().output.plot_abort, 0);
        }
        EXPECT_GT(bytes[0].size(), 2 * 700u * 4) << "every line or nearly";
        const auto apart = std::mismatch(bytes[0].begin(), bytes[0].end(), bytes[1].begin(), bytes[1].end());
        EXPECT_TRUE(bytes[1] == bytes[0]) << "apart from byte " << apart.first - bytes[0].begin();
        EXPECT_EQ(base[1].x, base[0].x);
        EXPECT_EQ(base[1].y, base[0].y);
    }

    // A point beyond what the device takes stops the job after the lines
    // before it, in a run as one by one (language 9's 16-bit packets,
    // language 10's 24-bit y).
    std::vector<PathPoint> distant{{PT_MOVE, 10, 10}}, tall{{PT_MOVE, 10, 10}};
    for (int i = 1; i <= 40; ++i) {
        distant.push_back({PT_LINE, 10 + 45.5 * i, 10 + 0.5 * i});
        tall.push_back({PT_LINE, 10 + 0.5 * i, 10 + 6000.25 * i});
    }
    const struct {
        int language;
        const char* keys;
        double width, height;
        const std::vector<PathPoint>& points;
        bool own_sender;
    } stops[] = {
        {9, "RINT5=5000\n", 2000, 1000, distant, false},
        {10, "", 1000, 300000, tall, true},
    };
    for (const auto& l : stops) {
        SCOPED_TRACE(l.language);
        std::string bytes[2];
        for (const bool runs : {false, true}) {
            plotter("CMDLANGUAGE=" + std::to_string(l.language) + "\nRESOLUTION=40\n" + l.keys, l.width, l.height);
            if (!runs) plot_job().hooks.drv_draw_run = nullptr;
            if (l.own_sender) to_file(l.language);
            at(50, 50);
            take();
            send({testpools::pool_of(l.points, 0)});
            bytes[runs] = l.own_sender ? from_file() : take();
            EXPECT_EQ(plot_job().output.plot_abort, 1);
            plot_job().output.plot_abort = 0;
        }
        EXPECT_GT(bytes[0].size(), 100u);
        const auto apart = std::mismatch(bytes[0].begin(), bytes[0].end(), bytes[1].begin(), bytes[1].end());
        EXPECT_TRUE(bytes[1] == bytes[0]) << "apart from byte " << apart.first - bytes[0].begin() << " of "
                                          << bytes[0].size() << " and " << bytes[1].size();
    }
}

TEST_F(PlotSend, TheBoxTestSeesThePathWhereItIsPlotted)
{
    // Scaled to half, a path at x 1000 mm lands at 500, inside the segment.
    one_segment(DRect{1000, 0, 0, 600});
    plot_job().params.flags = PPF_SCALED;
    plot_job().params.scale = 2;
    send({path({{PT_MOVE, 1000, 100}, {PT_LINE, 1100, 100}})});
    EXPECT_EQ(calls_text(), "m500,50 d550,50 u0,0 ");
}

TEST_F(PlotSend, ASetAbortStopsTheWalkAndStillLiftsThePen)
{
    square_segment();
    plot_job().output.plot_abort = 1;
    PointPool* p = path({{PT_MOVE, 10, 10}, {PT_LINE, 20, 10}});
    PointPool* sent_path = plot_send_path(p);
    EXPECT_EQ(calls_text(), "u0,0 ");
    pool_free(sent_path);
    plot_job().output.plot_abort = 0;
}

TEST_F(PlotSend, ThePumpLetsEventsRunEveryEleventhCallAndAnAbortDropsOutput)
{
    square_segment();
    plot_job().output.pump_countdown = 0;
    int pumped = 0;
    for (int i = 0; i < 33; ++i) {
        const int before = plot_job().output.pump_countdown;
        plot_pump();
        if (before < 1) ++pumped;
    }
    EXPECT_EQ(pumped, 3);
    // An abort set while events run drops the point.
    plot_job().output.plot_abort = 1;
    const PathPoint p{PT_LINE, 20, 20};
    at(10, 10);
    plot_draw_to(&ctx, &p);
    EXPECT_TRUE(g_calls.empty());
    plot_job().output.plot_abort = 0;
}

// The curve runs spline_out was handed: first, last, closed, ends path,
// and the run's points.
struct CurveRun {
    int first, last, closed, ends;
    std::vector<std::pair<double, double>> pts;
};
std::vector<CurveRun> g_runs;

int rec_spline(DocContext*, int first, int last, int closed, int ends_path, double* work)
{
    CurveRun r{first, last, closed, ends_path, {}};
    for (int i = first; i <= last; ++i) r.pts.emplace_back(work[SPLINE_X + i], work[SPLINE_Y + i]);
    g_runs.push_back(r);
    return 0;
}

TEST_F(PlotSend, CurveRunsReachSplineOutAndALongRunIsSplitWithoutLosingAPoint)
{
    one_segment(DRect{1000, -1000, -1000, 1000});
    plot_job().params.caps = DRV_CAPS_NONE;
    ctx.draw.spline_out = rec_spline;
    g_runs.clear();
    // A line, then a run of 2500 points that ends the path.
    PointPool* p = pool_new(2600);
    const PathPoint start{PT_MOVE, 0, 0}, line{PT_LINE, 1, 0};
    pool_append_point(p, &start);
    pool_append_point(p, &line);
    constexpr int N = 2500;
    for (int i = 0; i < N; ++i) {
        const PathPoint q{i == 0 ? PT_SPLINE_CLOSED : PT_SPLINE, 1 + 0.1 * (i + 1), std::sin(i * 0.01)};
        pool_append_point(p, &q);
    }
    send({p});

    // 1006 entries (the point before the run and 1005 run points), 1008 and
    // 489, each piece starting with the last point of the one before.
    ASSERT_EQ(g_runs.size(), 3u);
    std::vector<std::pair<double, double>> all;
    for (size_t k = 0; k < g_runs.size(); ++k) {
        const CurveRun& r = g_runs[k];
        EXPECT_EQ(r.first, SPLINE_FIRST_KNOT);
        EXPECT_LE(r.last, SPLINE_MAX_KNOTS - 1) << "nothing past the array";
        EXPECT_EQ(r.closed, 0) << "a split run is no longer periodic";
        EXPECT_EQ(r.ends, k + 1 == g_runs.size() ? 1 : 0) << "only the last piece ends the path";
        if (k > 0) {
            EXPECT_EQ(r.pts.front(), g_runs[k - 1].pts.back()) << "each piece starts at the last point";
        }
        all.insert(all.end(), r.pts.begin() + (k > 0 ? 1 : 0), r.pts.end());
    }
    ASSERT_EQ(all.size(), size_t(N + 1)) << "the point before the run, then every run point";
    EXPECT_EQ(all.front(), std::make_pair(1.0, 0.0));
    for (int i = 0; i < N; ++i) ASSERT_DOUBLE_EQ(all[size_t(i) + 1].first, 1 + 0.1 * (i + 1));

    // A short closed run keeps its mark and gets the last-point flag.
    g_runs.clear();
    send({path({{PT_MOVE, 0, 0}, {PT_SPLINE_CLOSED, 1, 1}, {PT_SPLINE, 2, 0}, {PT_SPLINE, 0, 0}})});
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].closed, 1);
    EXPECT_EQ(g_runs[0].ends, 1);
    EXPECT_EQ(g_runs[0].pts.size(), 4u);
}

// Counts, for the first curve run of each path, the work entries that are
// not its knots and not zero, then leaves the whole block dirty as a
// flattener may (a step resolution included).
std::vector<int> g_dirty_entries;
bool g_first_run_of_path = true;

int dirtying_spline(DocContext*, int first, int last, int, int ends_path, double* work)
{
    if (g_first_run_of_path) {
        int dirty = 0;
        for (int i = 0; i < SPLINE_WORK_SIZE; ++i) {
            const bool knot =
                (i >= SPLINE_X + first && i <= SPLINE_X + last) || (i >= SPLINE_Y + first && i <= SPLINE_Y + last);
            if (!knot && work[i] != 0) ++dirty;
        }
        g_dirty_entries.push_back(dirty);
    }
    for (int i = 0; i < SPLINE_WORK_SIZE; ++i) work[i] = 7.5;
    g_first_run_of_path = ends_path != 0;
    return 0;
}

TEST_F(PlotSend, EveryPathsFirstCurveRunFindsAClearedWorkBlock)
{
    one_segment(DRect{1000, -1000, -1000, 1000});
    plot_job().params.caps = DRV_CAPS_NONE;
    ctx.draw.spline_out = dirtying_spline;
    g_dirty_entries.clear();
    g_first_run_of_path = true;
    // Paths with lines before their runs, one without a run in between;
    // each run ends its path.
    auto curved = [](double y) {
        return path(
            {{PT_MOVE, 0, y}, {PT_LINE, 1, y}, {PT_SPLINE, 2, y + 1}, {PT_SPLINE, 3, y}, {PT_SPLINE, 4, y + 1}});
    };
    send({curved(0), curved(1), path({{PT_MOVE, 0, 0}, {PT_LINE, 5, 0}, {PT_LINE, 5, 5}}), curved(3)});
    EXPECT_EQ(g_dirty_entries, (std::vector<int>{0, 0, 0})) << "nothing left over from the path before";
}

TEST_F(PlotSend, ThreePointArcsReachTheArcCallbackAndCirclesTheCircleHook)
{
    square_segment();
    plot_job().params.caps = DRV_CAPS_CIRCLES;
    plot_job().hooks.drv_circle = rec_circle;
    // Collinear points are no arc: a line to the end.
    send({path({{PT_MOVE, 0, 0}, {PT_ARC_MID, 10, 0}, {PT_LINE, 20, 0}})});
    EXPECT_EQ(calls_text(), "m0,0 d20,0 u0,0 ");
    // A circle on eight spline points arrives as one circle.
    g_calls.clear();
    PointPool* c = pool_new(10);
    for (int i = 0; i <= 8; ++i) {
        const PathPoint q{i == 0 ? PT_MOVE : PT_SPLINE, 5 + 3 * std::cos(i * 45 * DEG), 7 + 3 * std::sin(i * 45 * DEG)};
        pool_append_point(c, &q);
    }
    send({c});
    EXPECT_EQ(calls_text(), "m2,7 c5,7 u0,0 ") << "the circle in job coordinates";
    EXPECT_DOUBLE_EQ(g_radius, 3);
}

// A writer that draws no arcs itself receives an arc as lines along it,
// flattened at the job's curve tolerance, whatever its capability word
// lets through the path conversion: every language of the class table.
TEST_F(PlotSend, EveryWriterWithoutArcsGetsArcsAsLinesAlongThem)
{
    constexpr double CX = 40, CY = 50, R = 30, TOL = 0.05;
    int checked = 0;
    for (int c = 0; c < drv_class_count; ++c) {
        const PlotDriverClass* cls = drv_classes[c];
        for (int32_t i = 0; i < cls->language_count; ++i) {
            const int language = cls->languages[i].language;
            if (language == 5) continue;  // printing binds its own
            SCOPED_TRACE(language);
            plotter("CMDLANGUAGE=" + std::to_string(language) + "\nRESOLUTION=40\nFLAGS=0");
            if (plot_job().hooks.drv_arc) continue;
            ++checked;
            recording();
            plot_job().output.curve_tolerance = TOL;
            g_calls.clear();
            // A half circle over the top, counter-clockwise.
            send({path({{PT_MOVE, CX + R, CY}, {PT_ARC_MID, CX, CY + R}, {PT_ARC_END, CX - R, CY}})});
            double top = 0;
            int draws = 0;
            for (const Call& c : g_calls) {
                if (c.what != 'd') continue;
                ++draws;
                top = std::max(top, c.y);
                EXPECT_NEAR(std::hypot(c.x - CX, c.y - CY), R, 1e-6) << "every point on the arc";
            }
            EXPECT_GT(draws, 8) << calls_text();
            EXPECT_NEAR(top, CY + R, TOL) << "the arc's top is cut: " << calls_text();
            ASSERT_FALSE(g_calls.empty());
            const Call& last = g_calls.back().what == 'u' ? g_calls[g_calls.size() - 2] : g_calls.back();
            EXPECT_NEAR(last.x, CX - R, 1e-9);
            EXPECT_NEAR(last.y, CY, 1e-9);
        }
    }
    EXPECT_GE(checked, 30) << "the languages without native arcs";
}

TEST_F(PlotSend, TheInitFileGoesOutByteByByte)
{
    const std::string file = dir_ + "/plot.ini";
    test_files::spit(file, std::string("IN;\0VS5;", 8));
    FILE_SPEC spec{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(dir_.c_str(), &spec.dir));
    std::snprintf(spec.name, sizeof spec.name, "%s", "plot.ini");
    take();
    EXPECT_EQ(plot_send_initfile(&plot_job().settings.port, &spec), 1);
    EXPECT_EQ(take(), std::string("IN;\0VS5;", 8));
    std::snprintf(spec.name, sizeof spec.name, "%s", "missing.ini");
    EXPECT_EQ(plot_send_initfile(&plot_job().settings.port, &spec), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"Kann Init-Datei nicht senden !"});
}

}  // namespace
