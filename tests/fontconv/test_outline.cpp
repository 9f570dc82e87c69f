// The outline passes of the converters: orientation, nesting and reversal
// of contours, long runs broken, tangents solved, spline points sampled,
// and the two writers.
#include "fontconv/outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct P {
    int32_t kind, x, y;
};

OutlineWork work_of(const std::vector<std::vector<P>>& contours)
{
    OutlineWork w;
    size_t total = 0;
    for (auto& c : contours) total += c.size();
    EXPECT_TRUE(w.reserve(int32_t(total)));
    for (auto& c : contours)
        for (size_t i = 0; i < c.size(); ++i) EXPECT_TRUE(w.add(i == 0 ? OUT_MOVE : c[i].kind, c[i].x, c[i].y));
    return w;
}

// A closed square (first point repeated) turning counter-clockwise or
// clockwise.
std::vector<P> square(int x0, int y0, int s, bool ccw)
{
    std::vector<P> r = {{1, x0, y0}, {3, x0 + s, y0}, {3, x0 + s, y0 + s}, {3, x0, y0 + s}, {2, x0, y0}};
    if (!ccw) std::swap(r[1], r[3]);
    return r;
}

double signed_area(const OutlineWork& w, const OutlineContour& c)
{
    double a = 0;
    for (int i = 0; i < c.count; ++i) {
        const OutlinePoint& p = w.points[size_t(c.first + i)];
        const OutlinePoint& q = w.points[size_t(c.first + (i + 1) % c.count)];
        a += double(p.x) * q.y - double(q.x) * p.y;
    }
    return a / 2;
}

TEST(Outline, OuterContoursTurnClockwiseAndHolesCounterClockwise)
{
    // An outer square counter-clockwise with a clockwise hole: both reversed.
    OutlineWork w = work_of({square(0, 0, 1000, true), square(300, 300, 400, false)});
    outline_font_passes(w);
    ASSERT_EQ(w.contours.size(), 2u);
    EXPECT_EQ(w.contours[0].orientation, 1);
    EXPECT_EQ(w.contours[0].nesting, 0);
    EXPECT_EQ(w.contours[1].orientation, -1);
    EXPECT_EQ(w.contours[1].nesting, 1);
    EXPECT_LT(signed_area(w, w.contours[0]), 0);
    EXPECT_GT(signed_area(w, w.contours[1]), 0);
    // First and last point stay where they were.
    EXPECT_EQ(w.points[0].kind, OUT_MOVE);
    EXPECT_EQ(w.points[4].kind, OUT_LINE);
    EXPECT_EQ(w.points[4].x, 0);

    // Already right: left alone.
    OutlineWork right = work_of({square(0, 0, 1000, false), square(300, 300, 400, true)});
    outline_font_passes(right);
    EXPECT_LT(signed_area(right, right.contours[0]), 0);
    EXPECT_GT(signed_area(right, right.contours[1]), 0);
    EXPECT_EQ(right.points[1].x, 0);  // not reversed
}

TEST(Outline, OpenContoursAndShortOnes)
{
    // First and last point 41 units apart: open, never reversed.
    OutlineWork w = work_of({{{1, 0, 0}, {3, 1000, 0}, {3, 1000, 1000}, {2, 0, 41}}, {{1, 5, 5}, {2, 50, 50}}});
    outline_font_passes(w);
    EXPECT_EQ(w.contours[0].orientation, 0);
    EXPECT_EQ(w.points[1].x, 1000);
    EXPECT_EQ(w.points[1].y, 0);
    EXPECT_EQ(w.contours[1].count, 0);  // fewer than 3 points
    // 40 apart is closed.
    OutlineWork c = work_of({{{1, 0, 0}, {3, 1000, 0}, {3, 1000, 1000}, {2, 0, 40}}});
    outline_orientation(c);
    EXPECT_EQ(c.contours[0].orientation, 1);
}

TEST(Outline, DuplicatesMergeIntoThePreviousPoint)
{
    OutlineWork w;
    ASSERT_TRUE(w.reserve(4));
    EXPECT_TRUE(w.add(OUT_MOVE, 0, 0));
    EXPECT_TRUE(w.add(OUT_SPLINE, 10, 0));
    EXPECT_TRUE(w.add(OUT_LINE, 10, 0));  // same place: the earlier one becomes a line
    EXPECT_TRUE(w.add(OUT_CORNER, 20, 0));
    EXPECT_TRUE(w.add(OUT_LINE, 20, 0));
    EXPECT_TRUE(w.add(OUT_CORNER, 20, 0));  // a line stays a line
    EXPECT_EQ(w.used, 3);
    EXPECT_EQ(w.points[1].kind, OUT_LINE);
    EXPECT_EQ(w.points[2].kind, OUT_LINE);
    // The room is count + 10, never more.
    for (int i = 0; i < 11; ++i) EXPECT_TRUE(w.add(OUT_CORNER, 100 + i, 0));
    EXPECT_FALSE(w.add(OUT_CORNER, 500, 0));
    EXPECT_EQ(w.used, 14);
    EXPECT_EQ(w.points.size(), 14u);
}

TEST(Outline, LongRunsAreBrokenIntoPieces)
{
    // A run of 400 spline points between two corners: j - a = 401.
    std::vector<P> c = {{1, 0, 0}, {3, 10, 0}};
    for (int i = 0; i < 400; ++i) c.push_back({5, 20 + i * 10, int(100 * std::sin(i * 0.05))});
    c.push_back({3, 4100, 0});
    c.push_back({2, 0, 0});
    OutlineWork w = work_of({c});
    outline_split_runs(w);
    const int a = 1;
    std::vector<int> corners;
    for (int i = a + 1; i < a + 401; ++i)
        if (w.points[size_t(i)].kind == OUT_CORNER) corners.push_back(i - a);
    EXPECT_EQ(corners, std::vector<int>({133, 266, 399}));
}

TEST(Outline, AllSplineContourBecomesAClosedSplineAndIsSampled)
{
    std::vector<P> c;
    for (int i = 0; i < 8; ++i) {
        const double a = i * 6.283185307179586 / 8;
        c.push_back({5, int(std::lround(2000 * std::cos(a))), int(std::lround(2000 * std::sin(a)))});
    }
    c.push_back({5, 2000, 0});
    OutlineWork w = work_of({c});
    outline_font_passes(w);
    EXPECT_EQ(w.points[1].kind, OUT_CLOSED);
    EXPECT_EQ(w.points[8].kind, OUT_LINE);
    FntFile f;
    f.index.resize(1);
    ASSERT_TRUE(fconv_ik_write_glyphs(&f, w, 0));
    EXPECT_GT(f.index[0].point_count, 9);
    EXPECT_EQ(f.index[0].first_point, 1);
    EXPECT_EQ(f.header.point_total, uint32_t(f.index[0].point_count));
    // Every sampled point lies near the circle.
    for (const FntPoint& p : f.points) EXPECT_NEAR(std::hypot(p.x, p.y), 2000, 40) << p.x << " " << p.y;
}

OutlinePoint at(int32_t x, int32_t y, double tx, double ty, double chord)
{
    OutlinePoint p{};
    p.kind = OUT_SPLINE;
    p.x = x;
    p.y = y;
    p.tan_x = float(tx);
    p.tan_y = float(ty);
    p.chord = float(chord);
    return p;
}

TEST(Outline, SplinePointIsAConicOrAHermiteCurve)
{
    // Tangents on opposite sides of the chord: a quarter circle as a conic.
    OutlinePoint p = at(1000, 0, 0, 1, 0), q = at(0, 1000, -1, 0, std::hypot(1000, 1000));
    OutlineXY m = spline_point_at(p, q, q.chord / 2);
    EXPECT_NEAR(std::hypot(m.x, m.y), 1000, 1.0);
    EXPECT_NEAR(m.x, m.y, 1e-6);
    // Parallel tangents: the Hermite cubic, here a straight line.
    OutlinePoint a = at(0, 0, 1, 0, 0), b = at(1000, 0, 1, 0, 1000);
    OutlineXY h = spline_point_at(a, b, 250);
    EXPECT_NEAR(h.x, 250, 1e-9);
    EXPECT_NEAR(h.y, 0, 1e-9);
    // The ends.
    EXPECT_EQ(spline_point_at(a, b, 0).x, 0);
    EXPECT_EQ(spline_point_at(a, b, 1000).x, 1000);
    OutlinePoint z = at(0, 0, 1, 0, 0);
    EXPECT_EQ(spline_point_at(a, z, 5).x, 0);  // no chord: the start
}

TEST(Outline, HalfTurnSegmentGetsFiveSamples)
{
    // A closed spline whose segment from point 1 to 2 turns by pi.
    OutlineWork w;
    ASSERT_TRUE(w.reserve(4));
    w.add(OUT_MOVE, 0, 0);
    w.add(OUT_CLOSED, 0, 1200);
    w.add(OUT_SPLINE, 0, 2400);
    w.add(OUT_LINE, 0, 0);
    w.points[1].chord = 1200;
    w.points[2].chord = 1200;
    w.points[1].tan_x = 1;
    w.points[2].tan_x = -1;
    w.points[0].chord = -1;
    w.points[3].chord = -1;
    FntFile f;
    f.index.resize(1);
    ASSERT_TRUE(fconv_ik_write_glyphs(&f, w, 0));
    ASSERT_EQ(f.points.size(), 4u + 5u);
    // Samples at h/6 steps between points 1 and 2.
    for (int k = 1; k <= 5; ++k) {
        const FntPoint& s = f.points[size_t(1 + k)];
        EXPECT_EQ(s.code, OUT_CLOSED);
        OutlineXY want = spline_point_at(w.points[1], w.points[2], k * 1200.0 / 6);
        EXPECT_EQ(s.y, int16_t(std::trunc(want.y)));
    }
}

TEST(Outline, LogoWriterRecordsReadBack)
{
    OutlineWork w = work_of({square(0, 0, 1000, true)});
    outline_logo_passes(w);
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    int32_t count = 0;
    ASSERT_TRUE(logo_write_points(w, f, &count));
    EXPECT_EQ(count, 5);
    OutlineRecord r{};
    ASSERT_TRUE(logo_read_record(f, 4, &r));
    EXPECT_EQ(r.kind, OUT_LINE);
    EXPECT_EQ(r.x, 0);
    ASSERT_TRUE(logo_read_record(f, 2, &r));
    EXPECT_EQ(r.kind, OUT_CORNER);
    EXPECT_EQ(r.x, 1000);
    EXPECT_EQ(r.y, 1000);
    EXPECT_FALSE(logo_read_record(f, 5, &r));
    std::fclose(f);
}

}  // namespace
