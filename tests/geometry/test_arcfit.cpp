/*
 * Checks how arc through-points (code 7) in a glyph point array are rewritten in place as spline
 * points (code 5), and how a circle is fitted through three points. The rewriting cases build a
 * padded array with room(), pass the used count and the capacity, and judge the returned count
 * together with the points left in the array.
 */
#include "geometry/arcfit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<GlyphPoint> room(std::initializer_list<GlyphPoint> pts, int capacity)
{
    std::vector<GlyphPoint> v(pts);
    // The rewrite grows the outline inside the caller's array, so the zero points must really
    // exist up to the capacity passed on.
    v.resize(size_t(capacity), GlyphPoint{0, 0, 0});
    return v;
}

}  // namespace

TEST(ArcFit, HalfCircleBecomesSplinePoints)
{
    auto v = room({{2, 10, 0}, {7, 0, 10}, {3, -10, 0}, {2, -10, -5}}, 100);
    const int n = arc_points_to_spline(v.data(), 4, 100);
    ASSERT_EQ(n, 14);  // (10,0), ten points, one more, (-10,0), (-10,-5)
    EXPECT_EQ(v[0].x, 10.0f);
    const double step = 0.314159265359;
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        // The first point lies a tenth of a step past the start: k = 0 gives 0.0314 rad, so x is
        // about 9.995.
        const double a = 0.1 * step + k * step;
        EXPECT_EQ(v[size_t(1 + k)].code, 5);
        EXPECT_NEAR(v[size_t(1 + k)].x, 10 * std::cos(a), 1e-4);
        EXPECT_NEAR(v[size_t(1 + k)].y, 10 * std::sin(a), 1e-4);
    }
    EXPECT_NEAR(std::atan2(v[11].y, v[11].x), 3.14159265359 - 0.0909 * step, 1e-5);
    EXPECT_EQ(v[11].code, 5);
    EXPECT_EQ(v[12].code, 3);
    EXPECT_EQ(v[12].x, -10.0f);
    EXPECT_EQ(v[13].y, -5.0f);
}

TEST(ArcFit, ClockwiseArcRunsTheOtherWay)
{
    auto v = room({{2, 10, 0}, {7, 0, -10}, {3, -10, 0}}, 100);
    const int n = arc_points_to_spline(v.data(), 3, 100);
    ASSERT_EQ(n, 13);
    // v[0] and v[12] are the arc's ends at y = 0, so just the generated points are tested.
    for (int k = 1; k <= 11; ++k) EXPECT_LT(v[size_t(k)].y, 0.0f) << k;
}

TEST(ArcFit, NoRoomOrNoCircle)
{
    // Not enough room: unchanged.
    auto v = room({{2, 10, 0}, {7, 0, 10}, {3, -10, 0}}, 53);
    EXPECT_EQ(arc_points_to_spline(v.data(), 3, 53), 3);
    EXPECT_EQ(v[1].code, 7);

    // Collinear points around a lone through-point: a line point.
    v = room({{2, 0, 0}, {7, 5, 0}, {3, 10, 0}}, 100);
    EXPECT_EQ(arc_points_to_spline(v.data(), 3, 100), 3);
    EXPECT_EQ(v[1].code, 2);

    // A through-point with nothing before it cannot be fitted.
    v = room({{7, 5, 0}, {3, 10, 0}}, 100);
    EXPECT_EQ(arc_points_to_spline(v.data(), 2, 100), 2);
    EXPECT_EQ(v[0].code, 2);
}

TEST(ArcFit, CircleThroughThreePoints)
{
    ArcInfo a{};
    EXPECT_EQ(arc_fit_circle({1, 10, 0}, {7, 0, 10}, {3, -10, 0}, &a), 1);
    EXPECT_NEAR(a.radius, 10.0, 1e-9);
    EXPECT_EQ(arc_fit_circle({1, 10, 0}, {7, 0, 10}, {3, -10, 0}, nullptr), 0);
    EXPECT_EQ(arc_fit_circle({1, 0, 0}, {7, 1, 1}, {3, 2, 2}, &a), 0);
    const GlyphPoint g[3] = {{2, 0, 5}, {7, 5, 0}, {3, 0, -5}};
    EXPECT_EQ(arc_fit_circle_at(g, 0, 3, &a), 1);
    // From (0, 5) over (5, 0) to (0, -5) the arc runs clockwise with y up, which is direction 1.
    EXPECT_EQ(a.direction, 1);
}
