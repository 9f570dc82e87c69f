// The import point stream: records, curves, arcs and circles as the import
// readers produce them, read back from the point file.
#include "exchange/imppoint.h"
#include "exchange/impstate.h"
#include "geometry/geom.h"
#include "geometry/vecfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

TEST(ImpVectorAngle, DirectionsInDegrees)
{
    struct Case {
        double x1, y1, x2, y2, want;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 0},
        {0, 0, 1, 1, 45},
        {0, 0, -1, 0, -180},  // pi in degrees comes out a hair above 180 and is lowered
        {0, 0, -1, -1, -135},
        {2, 3, 2, 9, 90},
        {2, 3, 2, -9, -90},
        {0, 0, 0, 0, 90},             // no length: 90
        {0, 0, 0.0005, -5, -90},      // nearly vertical: -90
        {0, 0, 0.002, 1, 89.885409},  // not quite vertical
    };
    for (const Case& c : cases)
        EXPECT_NEAR(imp_vector_angle(c.x1, c.y1, c.x2, c.y2), c.want, 1e-6)
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
}

constexpr double PI = 3.14159265358979;

// A point stream on an anonymous point file, records from offset 0.
class Stream : public ::testing::Test {
  protected:
    void SetUp() override
    {
        st.reset(new ImportState{});
        st->point_file = std::tmpfile();
        ASSERT_NE(st->point_file, nullptr);
        st->type = IMP_TYPE_DXF;
        st->creator = -1;
        st->m0 = st->m3 = 1;
        st->absolute = 1;
        st->arc_res = st->circ_res = 1;
        st->min_x = st->min_y = IMP_BOUNDS_START;
        st->max_x = st->max_y = -IMP_BOUNDS_START;
    }
    void TearDown() override { std::fclose(st->point_file); }

    std::vector<PathPoint> records()
    {
        std::vector<PathPoint> out(size_t(st->count));
        std::fflush(st->point_file);
        const long here = std::ftell(st->point_file);
        std::rewind(st->point_file);
        for (PathPoint& p : out) {
            uint8_t b[VECFILE_RECORD_SIZE];
            EXPECT_EQ(std::fread(b, 1, sizeof b, st->point_file), sizeof b);
            vecfile_decode_record(b, &p);
        }
        std::fseek(st->point_file, here, SEEK_SET);
        return out;
    }

    void move(double x, double y) { imp_move_xy(st.get(), x, y); }

    std::unique_ptr<ImportState> st;
};

double angle_of(const PathPoint& p, double cx = 0, double cy = 0)
{
    return std::atan2(p.y - cy, p.x - cx) * 180 / PI;
}

TEST_F(Stream, LineToTheCurrentPointWritesNothing)
{
    move(1, 2);
    imp_line_xy(st.get(), 1, 2);
    imp_line_xy(st.get(), 3, 2);
    imp_line_xy(st.get(), 3, 2);
    const auto r = records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].code, PT_MOVE);
    EXPECT_EQ(r[1].code, PT_LINE);
    // The move point enters the bounds once drawing follows it.
    EXPECT_EQ(st->min_x, 1);
    EXPECT_EQ(st->max_x, 3);
}

TEST_F(Stream, ArcOfNinetyDegreesInThirtyDegreeSteps)
{
    move(10, 0);
    imp_arc_xy(st.get(), 0, 0, 90);
    const auto r = records();
    // The start, a point a fifth of a step in, the steps, the end.
    const double want[] = {0, 6, 30, 60, 90};
    ASSERT_EQ(r.size(), 5u);
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_NEAR(angle_of(r[i]), want[i], 1e-6) << i;
        EXPECT_NEAR(std::hypot(r[i].x, r[i].y), 10, 1e-9) << i;
        EXPECT_EQ(r[i].code, i == 0 ? PT_MOVE : PT_SPLINE) << i;
    }
    EXPECT_EQ(st->in_run, 1);
    // A clockwise arc runs the other way.
    SetUp();
    move(0, 10);
    imp_arc_xy(st.get(), 0, 0, -90);
    const auto back = records();
    const double want_back[] = {90, 84, 60, 30, 0};
    ASSERT_EQ(back.size(), 5u);
    for (size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(angle_of(back[i]), want_back[i], 1e-6) << i;
}

TEST_F(Stream, ArcOfNoLengthWritesNothing)
{
    // Neither a radius of 0 nor a sweep of 0 takes back the move point or
    // opens a run that a later corner would end on it.
    struct Case {
        const char* what;
        double cx, cy, sweep;
    };
    const Case cases[] = {{"no radius", 10, 0, 90}, {"no sweep", 0, 0, 0}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        move(10, 0);
        imp_arc_xy(st.get(), c.cx, c.cy, c.sweep);
        EXPECT_EQ(st->in_run, 0) << c.what;
        move(20, 20);
        const auto r = records();
        ASSERT_EQ(r.size(), 2u) << c.what;
        EXPECT_EQ(r[0].code, PT_MOVE) << c.what;
        EXPECT_EQ(r[1].code, PT_MOVE) << c.what;
    }
}

TEST_F(Stream, TinyArcWritesOnlyItsEnd)
{
    move(10, 0);
    imp_arc_xy(st.get(), 0, 0, 0.1);
    const auto r = records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(angle_of(r[1]), 0.1, 1e-6);
    // The next arc of the run goes on from the tiny arc's end.
    imp_arc_xy(st.get(), 0, 0, 30);
    const auto more = records();
    EXPECT_NEAR(angle_of(more.back()), 30.1, 1e-6);
}

TEST_F(Stream, DxfCircleHasTwentyOneSplinePoints)
{
    imp_circle_dxf(st.get(), 5, 5, 2);
    const auto r = records();
    ASSERT_EQ(r.size(), 23u);
    EXPECT_EQ(r.front().code, PT_MOVE);
    EXPECT_EQ(r[1].code, PT_SPLINE_CLOSED);
    for (size_t i = 2; i < 21; ++i) EXPECT_EQ(r[i].code, PT_SPLINE) << i;
    EXPECT_EQ(r[21].code, PT_SPLINE_CLOSED);
    EXPECT_EQ(r[22].code, PT_LINE);
    EXPECT_DOUBLE_EQ(r[22].x, 7);
    EXPECT_DOUBLE_EQ(r[22].y, 5);
    for (const PathPoint& p : r) EXPECT_NEAR(std::hypot(p.x - 5, p.y - 5), 2, 1e-9);
    // At the finest resolution 79 points lie between the closed ones.
    SetUp();
    st->circ_res = 4;
    imp_circle_dxf(st.get(), 0, 0, 1);
    EXPECT_EQ(records().size(), 83u);
}

TEST_F(Stream, StraightBezierIsSampledEvenly)
{
    move(0, 0);
    imp_curve_xy(st.get(), 10, 0, 20, 0, 30, 0);
    const auto r = records();
    // Density 10 everywhere: B(0.03), then the samples at t = 0.24, 0.44,
    // 0.64 and 0.80 (the last moved back to keep room before the end), and
    // the end point.
    const double want[] = {0, 0.03, 0.24, 0.44, 0.64, 0.80, 1.0};
    ASSERT_EQ(r.size(), 7u);
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_NEAR(r[i].x, want[i] * 30, 1e-9) << i;
        EXPECT_EQ(r[i].y, 0) << i;
    }
    EXPECT_NEAR(st->pre_end_x, 0.97 * 30, 1e-9);
}

TEST_F(Stream, BezierRunsEndAtCorners)
{
    struct Case {
        const char* what;
        double second[6];  // the second curve from (30, 0)
        bool corner;
    };
    const Case cases[] = {
        {"same tangent, similar leg", {40, 0, 50, 0, 60, 0}, false},
        {"turn of 20 degrees", {39.397, 3.420, 48.794, 6.840, 58.191, 10.261}, true},
        {"leg six times longer", {90, 0, 100, 0, 110, 0}, true},
        {"leg a sixth", {31.5, 0, 33, 0, 35, 0}, true},
    };
    for (const Case& c : cases) {
        SetUp();
        move(0, 0);
        imp_curve_xy(st.get(), 10, 0, 20, 0, 30, 0);
        const size_t first = records().size();
        const double pre_end = st->pre_end_x;
        imp_curve_xy(st.get(), c.second[0], c.second[1], c.second[2], c.second[3], c.second[4], c.second[5]);
        const auto r = records();
        if (!c.corner) {
            EXPECT_EQ(r[first - 1].code, PT_SPLINE) << c.what;
            EXPECT_EQ(r[first - 1].x, 30) << c.what;
            continue;
        }
        // The first run ends at its point at t = 0.97, then a straight
        // point at the joint starts the next run.
        EXPECT_EQ(r[first - 1].code, PT_SPLINE) << c.what;
        EXPECT_NEAR(r[first - 1].x, pre_end, 1e-9) << c.what;
        EXPECT_EQ(r[first].code, PT_LINE) << c.what;
        EXPECT_EQ(r[first].x, 30) << c.what;
        EXPECT_EQ(r[first].y, 0) << c.what;
    }
}

TEST_F(Stream, TransformAndMatrixStack)
{
    st->m0 = 2;
    st->m3 = 3;
    st->tx = 1;
    imp_matrix_push(st.get());
    st->m0 = st->m3 = 1;
    st->tx = 0;
    move(1, 1);
    imp_matrix_pop(st.get());
    imp_line_xy(st.get(), 2, 1);
    const auto r = records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].x, 1);
    EXPECT_EQ(r[1].x, 5);
    EXPECT_EQ(r[1].y, 3);
    // Untransformed current point.
    EXPECT_EQ(st->cur_x, 2);
    // A full stack takes nothing more; an empty one gives nothing back.
    for (int i = 0; i < IMP_MATRIX_STACK + 5; ++i) imp_matrix_push(st.get());
    EXPECT_EQ(st->matrix_depth, IMP_MATRIX_STACK);
    for (int i = 0; i < IMP_MATRIX_STACK + 5; ++i) imp_matrix_pop(st.get());
    EXPECT_EQ(st->matrix_depth, 0);
    EXPECT_EQ(st->m0, 2);
}

TEST_F(Stream, OperandsFromSlots)
{
    struct Case {
        std::vector<const char*> words;
        int pos, n, want;
    };
    const Case cases[] = {
        {{"", "1", "-2.5"}, 3, 2, 1},
        {{"", "1", "+.5"}, 3, 2, 1},
        {{"", "x1", "2"}, 3, 2, 0},
        {{"", "", "2"}, 3, 2, 0},
        {{"7"}, 1, 2, 0},  // fewer slots than operands
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.words.size(); ++i) std::snprintf(st->tokens[i], IMP_SLOT_SIZE, "%s", c.words[i]);
        EXPECT_EQ(imp_operands_numeric(st.get(), c.pos, c.n), c.want) << c.words[1];
    }
    std::snprintf(st->tokens[1], IMP_SLOT_SIZE, "4");
    std::snprintf(st->tokens[2], IMP_SLOT_SIZE, "5");
    imp_move_to(st.get(), 3);
    EXPECT_EQ(st->cur_x, 4);
    EXPECT_EQ(st->cur_y, 5);
}

TEST_F(Stream, UnwriteAndRewrite)
{
    move(0, 0);
    imp_line_xy(st.get(), 5, 0);
    move(9, 9);
    EXPECT_EQ(st->loops, 2);
    imp_unwrite_point(st.get());
    EXPECT_EQ(st->loops, 1);
    EXPECT_EQ(st->cur_x, 5);
    EXPECT_EQ(st->last_code, PT_LINE);
    st->last_code = PT_SPLINE;
    imp_rewrite_point(st.get());
    imp_line_xy(st.get(), 5, 5);
    const auto r = records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].code, PT_SPLINE);
    EXPECT_EQ(r[2].code, PT_LINE);
    EXPECT_EQ(r[2].y, 5);
}

}  // namespace
