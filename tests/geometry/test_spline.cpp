/*
 * Checks the parametric cubics that spline_coeffs fits through a row of knots, and the step that
 * flatten_spline_step chooses along them. Knots, chord lengths and coefficients share one flat
 * array of doubles, in which the SPLINE_ constants say where each part begins. The fit has to run
 * before a segment is evaluated or a step is asked for, since both read what it left in that
 * array. It returns the index of the last knot, which is lower when coincident knots were dropped,
 * or a negative code for refused input.
 */
#include "geometry/spline.h"

#include "geometry/flatten.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

struct Work {
    std::vector<double> a = std::vector<double>(SPLINE_WORK_SIZE, 0.0);
    double* p() { return a.data(); }
    double& x(int i) { return a[SPLINE_X + i]; }
    double& y(int i) { return a[SPLINE_Y + i]; }
    double at(int base, int i) const { return a[base + i]; }
    // Writes consecutive knots from index first on; the rest of the work area keeps its contents.
    void knots(int first, std::initializer_list<std::pair<double, double>> pts)
    {
        int i = first;
        for (auto [px, py] : pts) {
            x(i) = px;
            y(i) = py;
            ++i;
        }
    }
};

}  // namespace

TEST(Spline, TwoKnotsGiveOneStraightSegment)
{
    Work w;
    w.knots(2, {{1, 1}, {4, 5}});
    ASSERT_EQ(spline_coeffs(2, 3, 0, w.p()), 3);
    EXPECT_DOUBLE_EQ(w.at(SPLINE_H, 2), 5.0);
    // The slopes are per unit of chord length: 3/5 and 4/5. With no bend, the square and cubic
    // terms vanish.
    EXPECT_DOUBLE_EQ(w.at(SPLINE_BX, 2), 0.6);
    EXPECT_DOUBLE_EQ(w.at(SPLINE_BY, 2), 0.8);
    for (int base : {SPLINE_CX, SPLINE_CY})
        for (int i : {2, 3}) EXPECT_EQ(w.at(base, i), 0.0);
    EXPECT_EQ(w.at(SPLINE_DX, 2), 0.0);
    EXPECT_EQ(w.at(SPLINE_DY, 2), 0.0);
}

// Knots (0,0) (3,4) (6,0) (6,5): every chord is 5. The values below were
// worked out by hand from the elimination: w = 1/20 and 2/35, mu = 1/4 and
// 2/7.
TEST(Spline, FourKnotsMatchHandComputedCoefficients)
{
    Work w;
    w.knots(2, {{0, 0}, {3, 4}, {6, 0}, {6, 5}});
    ASSERT_EQ(spline_coeffs(2, 5, 0, w.p()), 5);

    // The values build on one another: c at 3 is minus mu at 3 times c at 4, 1/4 * 18/175 = 9/350,
    // and d at 2 is the rise in c over three chords, (9/350) / 15 = 9/5250.
    struct Case {
        int base, i;
        double want;
    } cases[] = {
        {SPLINE_H, 2, 5.0},
        {SPLINE_H, 3, 5.0},
        {SPLINE_H, 4, 5.0},
        {SPLINE_W, 3, 1.0 / 20},
        {SPLINE_W, 4, 2.0 / 35},
        {SPLINE_MU, 3, 0.25},
        {SPLINE_MU, 4, 2.0 / 7},
        {SPLINE_CX, 2, 0.0},
        {SPLINE_CX, 3, 9.0 / 350},
        {SPLINE_CX, 4, -18.0 / 175},
        {SPLINE_CX, 5, 0.0},
        {SPLINE_BX, 2, 0.6 - 3.0 / 70},
        {SPLINE_BX, 3, 0.6 + 3.0 / 35},
        {SPLINE_BX, 4, 12.0 / 35},
        {SPLINE_DX, 2, 9.0 / 5250},
        {SPLINE_DX, 3, -0.0085714285714285714},
        {SPLINE_DX, 4, 18.0 / 2625},
        {SPLINE_CY, 3, -0.33428571428571428},
        {SPLINE_CY, 4, 13.2 / 35},
        {SPLINE_BY, 2, 1.3571428571428571},
        {SPLINE_BY, 3, -0.31428571428571428},
        {SPLINE_BY, 4, -0.25714285714285714},
        {SPLINE_DY, 2, -0.022285714285714285},
        {SPLINE_DY, 3, 0.047428571428571428},
        {SPLINE_DY, 4, -0.025142857142857144},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(w.at(c.base, c.i), c.want, 1e-12) << "array at " << c.base << " index " << c.i;

    // Each segment ends on the next knot.
    for (int i = 2; i <= 4; ++i) {
        // For segment 2 in x: 5 * (0.6 - 3/70) + 125 * 9/5250 = 2.786 + 0.214 = 3, the next knot.
        EXPECT_NEAR(spline_x(w.p(), i, 5.0), w.x(i + 1), 1e-12);
        EXPECT_NEAR(spline_y(w.p(), i, 5.0), w.y(i + 1), 1e-12);
    }
}

TEST(Spline, CoincidentKnotIsDropped)
{
    Work w;
    w.knots(2, {{0, 0}, {1, 0}, {1, 0}, {2, 1}});
    // Knot 4 repeats knot 3 and would give a chord of length zero to divide by. Knot 5 moves down
    // into its place, so the last index is 4.
    ASSERT_EQ(spline_coeffs(2, 5, 0, w.p()), 4);
    EXPECT_EQ(w.x(4), 2.0);
    EXPECT_EQ(w.y(4), 1.0);
    EXPECT_EQ(w.x(3), 1.0);
    EXPECT_DOUBLE_EQ(w.at(SPLINE_H, 3), std::sqrt(2.0));
}

TEST(Spline, AllKnotsCoincidentEndsAtFirst)
{
    Work w;
    w.knots(2, {{3, 3}, {3, 3}, {3, 3}});
    // Only the first knot is left, so there is no segment to draw.
    EXPECT_EQ(spline_coeffs(2, 4, 0, w.p()), 2);
}

TEST(Spline, ClosedCirclePassesThroughEveryKnot)
{
    Work w;
    const double pi = std::acos(-1.0);
    for (int k = 0; k <= 8; ++k) {
        // The ninth knot must repeat the first exactly; the sine of a computed 2π would miss zero
        // by a rounding error.
        const double a = k == 8 ? 0.0 : 2 * pi * k / 8;
        w.x(2 + k) = 10 * std::cos(a);
        w.y(2 + k) = 10 * std::sin(a);
    }
    ASSERT_EQ(spline_coeffs(2, 10, 1, w.p()), 10);
    for (int i = 2; i < 10; ++i) {
        const double h = w.at(SPLINE_H, i);
        EXPECT_NEAR(spline_x(w.p(), i, h), w.x(i + 1), 1e-9);
        EXPECT_NEAR(spline_y(w.p(), i, h), w.y(i + 1), 1e-9);
        // Half way the curve stays near the circle.
        const double mx = spline_x(w.p(), i, h / 2), my = spline_y(w.p(), i, h / 2);
        // A straight chord would pass at 10 * cos(22.5°), about 9.24, so this fails unless the
        // segments really curve.
        EXPECT_NEAR(std::hypot(mx, my), 10.0, 0.1);
    }
}

TEST(Spline, RangesOutsideTheWorkAreaAreRefused)
{
    Work w;
    EXPECT_EQ(spline_coeffs(2, 4, 0, nullptr), -1);
    // A closed range starting at 1 is refused, whereas the circle above starts at 2 and is
    // accepted.
    EXPECT_EQ(spline_coeffs(1, 5, 1, w.p()), -2);
    EXPECT_EQ(spline_coeffs(2, SPLINE_LAST_KNOT + 1, 1, w.p()), -2);
    EXPECT_EQ(spline_coeffs(2, SPLINE_MAX_KNOTS, 0, w.p()), -2);
    EXPECT_EQ(spline_coeffs(-1, 4, 0, w.p()), -2);
}

TEST(Spline, StepFollowsCurvatureAndHasAFloor)
{
    Work w;
    w.knots(2, {{0, 0}, {3, 4}, {6, 0}, {6, 5}});
    ASSERT_EQ(spline_coeffs(2, 5, 0, w.p()), 5);
    const double bx = w.at(SPLINE_BX, 3), by = w.at(SPLINE_BY, 3);
    const double cx = w.at(SPLINE_CX, 3), cy = w.at(SPLINE_CY, 3);
    const double f = std::pow(bx * bx + by * by, 1.5);
    const double s = bx * cy - by * cx;
    // The cross product s is negative where the curve bends right, hence the absolute value. Here
    // f / s is about -1.94, which gives a step of about 0.70.
    const double first = 0.5 * std::sqrt(std::fabs(f / s));
    EXPECT_NEAR(flatten_spline_step(2, 2, 0.5, w.p()), first, 1e-12);
    // A later segment takes the smaller of its own candidate and the one
    // before.
    const double s3 = flatten_spline_step(3, 2, 0.5, w.p());
    EXPECT_LE(s3, first + 1e-12);
    EXPECT_GE(s3, 0.05);

    // So small a factor would give a tiny step; the floor replaces it exactly, so the comparison
    // needs no tolerance.
    EXPECT_EQ(flatten_spline_step(2, 2, 1e-9, w.p()), 0.05);
}
