/*
 * Checks pool_flatten, which turns the circles, arcs, Bezier curves and splines of a point pool
 * into short steps, and pool_copy_reduced, which collapses sampled arcs again. A case builds a
 * pool from literal points, fills a request whose flags choose what is converted, and measures the
 * returned path against exact geometry. In the literals 1 starts a path, 2 is a line, 5 a spline
 * knot, 7 and 3 an arc's through-point and end, 9 and 8 a Bezier control point and end, and 10 a
 * circle. Source and result are separate pools to free, except where the call consumes the source.
 */
#include "geometry/flatten.h"

#include "geometry/spline.h"

#include "../support/pools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Pts = testpools::Path;
const double PI = std::acos(-1.0);

using testpools::pool_of;
using testpools::pool_path;

// Generated points get line code 2 by default. Resolutions, step counts and radius limits stay
// zero until the test sets them.
FlattenParams request(uint32_t flags, PointPool* src)
{
    FlattenParams r{};
    r.flags = flags;
    r.source = src;
    r.spline_code = 2;
    r.arc_code = 2;
    r.circle_code = 2;
    return r;
}

// Distance from q to the segment a-b.
double seg_dist(const PathPoint& a, const PathPoint& b, double x, double y)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    // t is the foot of the perpendicular from the point, as a fraction of the segment. A segment
    // of no length would divide by zero, so its start is taken.
    double t = l2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / l2 : 0;
    // Beyond either end the nearest point is the end itself.
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(a.x + t * dx - x, a.y + t * dy - y);
}

double dist_to_polyline(const Pts& poly, double x, double y)
{
    // A path of fewer than two points keeps this huge distance and so fails whatever tolerance it
    // is held to.
    double best = 1e300;
    for (size_t i = 1; i < poly.size(); ++i) best = std::fmin(best, seg_dist(poly[i - 1], poly[i], x, y));
    return best;
}

class Flatten : public ::testing::Test {
  protected:
    // The pool module must be running before a test builds its first pool, and it is shut down
    // after the test has freed its own.
    void SetUp() override { ASSERT_EQ(pool_init(), 0); }
    void TearDown() override { pool_exit(); }
};

}  // namespace

// The flattened circle's chords stay within res^2 / 8 of the circle, and
// every point lies on it.
TEST_F(Flatten, CirclesStayWithinTolerance)
{
    struct Case {
        double cx, cy, r, sign, res;
    } cases[] = {{5, 5, 20, 1, 0.1}, {-3, 7, 2.5, -1, 0.05}, {0, 0, 300, 0, 0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        // The record holds the start on the rim, the centre, the radius with the direction sign in
        // y, and the start again.
        PointPool* src = pool_of({{1, c.cx + c.r, c.cy}, {10, c.cx, c.cy}, {10, c.r, c.sign}, {2, c.cx + c.r, c.cy}});
        FlattenParams req = request(FLAT_CIRCLES, src);
        req.circle_res = c.res;
        PointPool* out = pool_flatten(&req);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(req.result, out);
        Pts p = pool_path(out);
        ASSERT_GT(p.size(), 8u);
        EXPECT_EQ(p.front().code, 1);
        EXPECT_EQ(p.back().code, 2);
        EXPECT_EQ(p.back().x, c.cx + c.r);
        // A step of angle w leaves a gap of about r * w^2 / 8 between chord and circle. With w =
        // res / sqrt(r) the radius cancels out: res 0.1 allows 0.00125 for a circle of whatever
        // size.
        const double tol = c.res * c.res / 8;
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_NEAR(std::hypot(p[i].x - c.cx, p[i].y - c.cy), c.r, 1e-9);
            if (i == 0) continue;
            const double mx = (p[i].x + p[i - 1].x) / 2, my = (p[i].y + p[i - 1].y) / 2;
            // The middle of a chord is its point farthest from the circle, so testing it covers
            // the whole chord.
            EXPECT_LE(c.r - std::hypot(mx - c.cx, my - c.cy), tol) << i;
        }
        // The direction: sign 0 or more runs clockwise (y up).
        const double cross = (p[1].x - c.cx) * (p[2].y - c.cy) - (p[1].y - c.cy) * (p[2].x - c.cx);
        EXPECT_EQ(cross < 0, c.sign >= 0);
        // Every part of the circle is reached.
        for (int k = 0; k < 360; k += 7) {
            const double a = k * PI / 180;
            EXPECT_LE(dist_to_polyline(p, c.cx + c.r * std::cos(a), c.cy + c.r * std::sin(a)), tol * 1.0001);
        }
        pool_free(out);
        pool_free(src);
    }
}

TEST_F(Flatten, ArcsStayWithinToleranceAndOnTheirSide)
{
    // (start, through, end) of arcs in both directions, small and large.
    struct Case {
        PathPoint a, m, b;
    } cases[] = {
        {{1, 10, 0}, {7, 0, 10}, {3, -10, 0}},                                  // half circle, counter-clockwise
        {{1, 10, 0}, {7, 0, -10}, {3, -10, 0}},                                 // the other half, clockwise
        {{1, 50, 0}, {7, -35.35533905932738, -35.35533905932738}, {3, 0, 50}},  // three quarters, clockwise
        {{1, 1, 0}, {7, 0.70710678, 0.70710678}, {3, 0, 1}},                    // quarter of a small circle
    };
    const double res = 0.1, tol = res * res / 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m.y);
        PointPool* src = pool_of({c.a, c.m, c.b});
        FlattenParams req = request(FLAT_ARCS, src);
        req.arc_res = res;
        PointPool* out = pool_flatten(&req);
        ASSERT_NE(out, nullptr);
        Pts p = pool_path(out);
        EXPECT_EQ(p.front().x, c.a.x);
        EXPECT_EQ(p.back().x, c.b.x);
        EXPECT_EQ(p.back().code, 2);
        const PathPoint three[3] = {c.a, c.m, c.b};
        ArcInfo arc{};
        // Here 0 means success. The exact circle comes from the three source points and not from
        // the flattened path.
        ASSERT_EQ(geo_arc_3points(three, &arc), 0);
        // The through-point is passed, and no chord strays from the circle
        // by more than the tolerance. The steps per turn are rounded down
        // (n = trunc(2 pi sqrt(r) / res), at least 62 here), so a step may be
        // up to 1/n wider than res / sqrt(r): the bound grows by (1 + 1/n)^2.
        EXPECT_LE(dist_to_polyline(p, c.m.x, c.m.y), tol * 1.04);
        for (size_t i = 1; i < p.size(); ++i) {
            const double mx = (p[i].x + p[i - 1].x) / 2, my = (p[i].y + p[i - 1].y) / 2;
            // For the arc of radius 1 the step count is 62, and (1 + 1/62)^2 is 1.033, just inside
            // the factor 1.04.
            EXPECT_LE(arc.radius - std::hypot(mx - arc.centre_x, my - arc.centre_y), tol * 1.04) << i;
            EXPECT_NEAR(std::hypot(p[i].x - arc.centre_x, p[i].y - arc.centre_y), arc.radius, 1e-6);
        }
        pool_free(out);
        pool_free(src);
    }
}

// A cubic Bezier segment is sampled on the curve itself, not on its control
// polygon: every point of the exact curve lies within the tolerance of the
// result.
TEST_F(Flatten, BezierCurvesFollowTheCubic)
{
    struct Case {
        PathPoint p0, c1, c2, p3;
        double res;
    } cases[] = {
        {{1, 0, 0}, {9, 0, 40}, {9, 60, 40}, {8, 60, 0}, 0.1},
        {{1, 0, 0}, {9, 30, 30}, {9, -10, 30}, {8, 20, 0}, 0.2},  // a loop-like S
        {{1, 5, 5}, {9, 6, 5}, {9, 7, 5}, {8, 8, 5}, 0.1},        // straight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c1.x);
        // A line of length 10 follows the curve, so the end of the curve is not also the end of
        // the path.
        PointPool* src = pool_of({c.p0, c.c1, c.c2, c.p3, {2, c.p3.x, c.p3.y - 10}});
        FlattenParams req = request(FLAT_BEZIER_LINES, src);
        req.spline_res = c.res;
        PointPool* out = pool_flatten(&req);
        ASSERT_NE(out, nullptr);
        Pts p = pool_path(out);
        ASSERT_GE(p.size(), 3u);
        EXPECT_EQ(p.back().code, 2);
        // The last point belongs to the added line. Left in, that line could stand in for a
        // missing piece of the curve when distances are measured.
        Pts curve(p.begin(), p.end() - 1);
        EXPECT_EQ(curve.back().x, c.p3.x);
        const double tol = c.res * c.res / 8;
        // The curve is evaluated from its four control points at 2001 parameters. Measuring from
        // curve to path also finds stretches that were skipped, which a test of the path's own
        // points would miss.
        for (int k = 0; k <= 2000; ++k) {
            const double t = k / 2000.0, u = 1 - t;
            const double x = u * u * u * c.p0.x + 3 * u * u * t * c.c1.x + 3 * u * t * t * c.c2.x + t * t * t * c.p3.x;
            const double y = u * u * u * c.p0.y + 3 * u * u * t * c.c1.y + 3 * u * t * t * c.c2.y + t * t * t * c.p3.y;
            ASSERT_LE(dist_to_polyline(curve, x, y), tol) << "t " << t;
        }
        // No control point survives as a path point of a bent curve.
        for (const PathPoint& q : curve) EXPECT_NE(q.code, PT_BEZIER_CTRL);
        pool_free(out);
        pool_free(src);
    }
}

TEST_F(Flatten, BezierCopyKeepsTheControlPoints)
{
    PointPool* src = pool_of({{1, 0, 0}, {9, 0, 4}, {9, 6, 4}, {8, 6, 0}, {2, 6, -1}});
    // FLAT_SPLINES without FLAT_BEZIER_LINES leaves a Bezier segment as it is, so both control
    // points come through.
    FlattenParams req = request(FLAT_SPLINES, src);
    PointPool* out = pool_flatten(&req);
    Pts p = pool_path(out);
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[1].code, 9);
    EXPECT_EQ(p[2].code, 9);
    EXPECT_EQ(p[3].code, 8);
    pool_free(out);
    pool_free(src);
}

TEST_F(Flatten, FixedSplineStepsAndKnotCodes)
{
    // Open run of two segments: (0,0) move, (10,5) spline, (20,0) ends it.
    const Pts src_pts = {{1, 0, 0}, {5, 10, 5}, {2, 20, 0}};
    struct Case {
        uint32_t flags;
        int steps;
        std::vector<int32_t> codes;  // codes after the first point
    } cases[] = {
        {FLAT_SPLINES | FLAT_SPLINE_FIXED, 5, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7}},
        {FLAT_SPLINES | FLAT_SPLINE_FIXED | FLAT_KNOT_CODES, 5, {7, 7, 7, 7, 5, 7, 7, 7, 7, 2}},
        {FLAT_SPLINES | FLAT_SPLINE_ARCS, 2, {7, 3, 7, 7, 7, 3, 7, 2}},
        {0, 0, {5, 2}},  // knots written back with the run's knot code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        PointPool* src = pool_of(src_pts);
        FlattenParams req = request(c.flags, src);
        // Code 7 tells generated points from knots of code 5. Five steps give four points and the
        // closing knot per segment, ten codes for two segments; without FLAT_KNOT_CODES the inner
        // knot takes the generated code too.
        req.spline_code = 7;
        req.spline_steps = c.steps;
        PointPool* out = pool_flatten(&req);
        Pts p = pool_path(out);
        std::vector<int32_t> got;
        for (size_t i = 1; i < p.size(); ++i) got.push_back(p[i].code);
        std::vector<int32_t> want = c.codes;
        // The last knot carries the code of the point that ended the run.
        want.back() = 2;
        EXPECT_EQ(got, want);
        EXPECT_EQ(p.back().x, 20.0);
        pool_free(out);
        pool_free(src);
    }

    // With N 5 the generated points sit at h/5 .. 4h/5 of each segment.
    PointPool* src = pool_of(src_pts);
    FlattenParams req = request(FLAT_SPLINES | FLAT_SPLINE_FIXED, src);
    req.spline_steps = 5;
    PointPool* out = pool_flatten(&req);
    std::vector<double> work(SPLINE_WORK_SIZE, 0.0);
    for (int i = 0; i < 3; ++i) {
        // The work area keeps x and y in separate blocks, and the run's knots start at index 2 of
        // each, so three knots fill 2 to 4.
        work[SPLINE_X + 2 + i] = src_pts[size_t(i)].x;
        work[SPLINE_Y + 2 + i] = src_pts[size_t(i)].y;
    }
    // The arguments 2 and 4 are the first and last knot, and the expected answer equals the last.
    ASSERT_EQ(spline_coeffs(2, 4, 0, work.data()), 4);
    Pts p = pool_path(out);
    ASSERT_EQ(p.size(), 11u);
    for (int seg = 0; seg < 2; ++seg)
        for (int k = 1; k <= 4; ++k) {
            const double t = work[SPLINE_H + 2 + seg] * k / 5;
            // Each segment takes five places after the start point. For seg 1 and k 1 the index is
            // 6, since 5 is the inner knot (10, 5).
            const PathPoint& q = p[size_t(1 + seg * 5 + k - 1)];
            EXPECT_NEAR(q.x, spline_x(work.data(), 2 + seg, t), 1e-12);
            EXPECT_NEAR(q.y, spline_y(work.data(), 2 + seg, t), 1e-12);
        }
    pool_free(out);
    pool_free(src);
}

TEST_F(Flatten, QuarterArcWithFixedSteps)
{
    PointPool* src = pool_of({{1, 10, 0}, {7, 7.0710678118654755, 7.0710678118654755}, {3, 0, 10}});
    FlattenParams req = request(FLAT_ARCS | FLAT_ARC_FIXED, src);
    req.arc_steps = 24;
    PointPool* out = pool_flatten(&req);
    Pts p = pool_path(out);
    // Start, 6 points at 0.1, 1.1 .. 5.1 steps of 15 degrees, one at 5.9091
    // steps, the end.
    ASSERT_EQ(p.size(), 9u);
    const double step = 6.28318530718 / 24;
    for (int k = 0; k < 6; ++k) {
        // The samples are shifted by a tenth of a step: with 15 degrees a step the first is at 1.5
        // degrees and the sixth at 76.5.
        const double a = (0.1 + k) * step;
        EXPECT_NEAR(p[size_t(1 + k)].x, 10 * std::cos(a), 1e-6);
        EXPECT_NEAR(p[size_t(1 + k)].y, 10 * std::sin(a), 1e-6);
    }
    // The extra point lies 0.0909 of a step before the end, at about 88.64 degrees, and the exact
    // end point follows it.
    EXPECT_NEAR(std::atan2(p[7].y, p[7].x), PI / 2 - 0.0909 * step, 1e-6);
    EXPECT_EQ(p[8].code, 2);
    pool_free(out);
    pool_free(src);
}

TEST_F(Flatten, ArcRangeKeepsArcsInsideTheRange)
{
    auto arc = [](double r) { return Pts{{1, r, 0}, {7, 0, r}, {3, -r, 0}}; };
    struct Case {
        double r, max_r, min_r;
        bool kept;
    } cases[] = {{50, 100, 1, true}, {0.5, 100, 1, false}, {200, 100, 1, false}, {200, 0, 0, true}, {0.5, 0, 0, true}};
    // Radius 50 lies between 1 and 100, so the arc is copied as its three points; 0.5 and 200 lie
    // outside and are sampled. A limit of zero is no limit, which is why the same two radii are
    // kept in the last two cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        PointPool* src = pool_of(arc(c.r));
        FlattenParams req = request(FLAT_ARCS | FLAT_ARC_RANGE, src);
        req.arc_res = 0.1;
        req.max_arc_radius = c.max_r;
        req.min_arc_radius = c.min_r;
        PointPool* out = pool_flatten(&req);
        Pts p = pool_path(out);
        if (c.kept) {
            ASSERT_EQ(p.size(), 3u);
            EXPECT_EQ(p[1].code, 7);
        } else {
            EXPECT_GT(p.size(), 3u);
        }
        pool_free(out);
        pool_free(src);
    }

    // Arcs made from a spline and outside the range are flattened by the
    // second pass.
    PointPool* src = pool_of({{1, 0, 0}, {5, 100, 100}, {5, 200, 0}, {2, 300, 100}});
    // FLAT_ARCS is not set: the range alone has to cause the flattening of arcs that the spline
    // conversion produced.
    FlattenParams req = request(FLAT_SPLINES | FLAT_SPLINE_ARCS | FLAT_ARC_RANGE, src);
    req.spline_steps = 2;
    req.arc_res = 0.5;
    // The knots are more than 100 apart, so arcs through them are far above a radius of 1 and none
    // may remain.
    req.max_arc_radius = 1;
    PointPool* out = pool_flatten(&req);
    EXPECT_EQ(pool_query(out, POOLQ_ARC, nullptr), 0);
    EXPECT_GT(pool_query(out, POOLQ_COUNT, nullptr), 20);
    // The request must name the pool left after the second pass, the same one that is returned.
    EXPECT_EQ(req.result, out);
    pool_free(out);
    pool_free(src);
}

TEST_F(Flatten, FixedCircleOfSixteenPoints)
{
    PointPool* src = pool_of({{1, 10, 0}, {10, 0, 0}, {10, 10, -1}, {2, 10, 0}});
    FlattenParams req = request(FLAT_CIRCLES | FLAT_CIRCLE_FIXED, src);
    PointPool* out = pool_flatten(&req);
    Pts p = pool_path(out);
    // circle_points was left at zero and the result has 16 steps of 22.5 degrees, with the start
    // repeated as point 17. Point 4 is therefore at 90 degrees.
    ASSERT_EQ(p.size(), 17u);
    EXPECT_EQ(p.back().code, 2);
    EXPECT_EQ(p.back().x, 10.0);
    EXPECT_EQ(p.back().y, 0.0);
    EXPECT_NEAR(p[4].x, 0.0, 1e-9);  // a quarter turn, counter-clockwise
    EXPECT_NEAR(p[4].y, 10.0, 1e-9);
    pool_free(out);
    pool_free(src);

    // Copied: centre, radius, then the start again.
    src = pool_of({{1, 10, 0}, {10, 0, 0}, {10, 10, -1}, {2, 10, 0}});
    // No circle flag is set, so the record is copied and not sampled.
    req = request(FLAT_SPLINES, src);
    out = pool_flatten(&req);
    p = pool_path(out);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[1].code, 10);
    EXPECT_EQ(p[2].code, 10);
    // The copied record ends with the start point under its own code 1, although the source ends
    // with code 2.
    EXPECT_EQ(p[3].code, 1);
    pool_free(out);
    pool_free(src);
}

TEST_F(Flatten, ClosedSplineCircleIsFound)
{
    auto ring = [](double bump) {
        Pts p;
        for (int k = 0; k <= 8; ++k) {
            // Eight knots 45 degrees apart, turned by 0.3 rad. The k % 8 makes the ninth equal to
            // the first bit for bit, so the ring closes exactly; bump moves knot 3 off the circle.
            const double a = (k % 8) * PI / 4 + 0.3;
            const double r = 20 + (k == 3 ? bump : 0);
            p.push_back({k == 0 ? 1 : (k == 8 ? 2 : 5), 7 + r * std::cos(a), -4 + r * std::sin(a)});
        }
        return p;
    };
    PointPool* src = pool_of(ring(0));
    FlattenParams req = request(FLAT_SPLINES | FLAT_FIND_CIRCLES, src);
    req.spline_res = 0.1;
    PointPool* out = pool_flatten(&req);
    Pts p = pool_path(out);
    ASSERT_EQ(p.size(), 4u);
    // The record starts at the leftmost point, 7 - 20 = -13, and not at the ring's first knot near
    // x = 26.1. Centre and radius follow, with direction 1.
    const Pts want = {{1, -13, -4}, {10, 7, -4}, {10, 20, 1}, {2, -13, -4}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i].code, want[i].code);
        EXPECT_NEAR(p[i].x, want[i].x, 1e-9);
        EXPECT_NEAR(p[i].y, want[i].y, 1e-9);
    }
    pool_free(out);
    pool_free(src);

    src = pool_of(ring(0.5));
    req = request(FLAT_SPLINES | FLAT_FIND_CIRCLES, src);
    req.spline_res = 0.1;
    out = pool_flatten(&req);
    // With one knot 0.5 off, the ring is no circle. It is sampled as a spline and has more points
    // than the nine knots.
    EXPECT_GT(pool_query(out, POOLQ_COUNT, nullptr), 9);
    pool_free(out);
    pool_free(src);
}

TEST_F(Flatten, ConsumeHandsTheSourceOver)
{
    PointPool* src = pool_of({{1, 0, 0}, {2, 1, 0}, {7, 2, 1}, {3, 3, 0}});
    FlattenParams req = request(FLAT_CONSUME | FLAT_SPLINES, src);
    // The path holds an arc but no spline, so there is nothing to convert. The same pool comes
    // back, stays valid and is used again by the next request.
    EXPECT_EQ(pool_flatten(&req), src);  // no spline: the source itself
    EXPECT_EQ(req.source, src);

    req = request(FLAT_CONSUME | FLAT_ARCS, src);
    req.arc_res = 0.1;
    PointPool* out = pool_flatten(&req);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, src);
    EXPECT_EQ(req.source, nullptr);  // freed
    // Just the result is freed here, because the call has already released the source; freeing src
    // as well would release it twice.
    pool_free(out);
}

// A spline run longer than the work area is flattened in pieces: nothing is
// written past the work area and the curve still passes every knot.
TEST_F(Flatten, LongSplineRunInPieces)
{
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        Pts pts;
        const int n = 2600;
        for (int k = 0; k < n; ++k) {
            const double a = 2 * PI * k / (n - 1);
            // Code 4 on the second point makes the run a closed spline; with 5 there the same
            // points form an open one.
            pts.push_back(
                {k == 0 ? 1 : (k == 1 && closed ? 4 : 5), 500 * std::cos(a), 500 * std::sin(a) + (k % 2) * 0.01});
        }
        pts.back().code = 2;
        PointPool* src = pool_of(pts);
        FlattenParams req = request(FLAT_SPLINES | FLAT_SPLINE_FIXED | FLAT_KNOT_CODES, src);
        // Generated points get code 15 while FLAT_KNOT_CODES lets the knots keep theirs, so the
        // filter below can pick the knots out of the result.
        req.spline_code = 15;
        req.spline_steps = 3;
        PointPool* out = pool_flatten(&req);
        ASSERT_NE(out, nullptr);
        Pts p = pool_path(out);
        Pts knots;
        for (const PathPoint& q : p)
            if (q.code != 15) knots.push_back(q);
        ASSERT_EQ(knots.size(), pts.size());
        for (size_t i = 0; i < pts.size(); ++i) {
            // Exact equality is meant: knots must be passed on as they are and not evaluated from
            // the spline, also where two pieces meet.
            ASSERT_EQ(knots[i].x, pts[i].x) << i;
            ASSERT_EQ(knots[i].y, pts[i].y) << i;
        }
        // Three steps put two new points into each of the 2599 segments: 2600 + 5198 = 7798
        // points.
        EXPECT_EQ(p.size(), pts.size() + 2 * (pts.size() - 1));
        EXPECT_EQ(p.back().code, 2);
        pool_free(out);
        pool_free(src);
    }
}

TEST_F(Flatten, AdaptiveSplineStepsFollowTheCurve)
{
    // A smooth closed spline through 12 points of a circle: the sampled
    // points stay near the circle and more points come with a finer
    // resolution.
    Pts pts;
    for (int k = 0; k <= 12; ++k) {
        const double a = (k % 12) * PI / 6;
        pts.push_back({k == 0 ? 1 : (k == 12 ? 2 : (k == 1 ? 4 : 5)), 30 * std::cos(a), 30 * std::sin(a)});
    }
    size_t last = 0;
    for (double res : {0.5, 0.2, 0.05}) {
        PointPool* src = pool_of(pts);
        FlattenParams req = request(FLAT_SPLINES, src);
        req.spline_res = res;
        PointPool* out = pool_flatten(&req);
        Pts p = pool_path(out);
        // The resolutions run from coarse to fine, so each result must have more points than the
        // one before.
        EXPECT_GT(p.size(), last);
        last = p.size();
        for (const PathPoint& q : p) EXPECT_NEAR(std::hypot(q.x, q.y), 30.0, 0.1);
        pool_free(out);
        pool_free(src);
    }
}

TEST_F(Flatten, StepRules)
{
    ArcInfo arc{};
    arc.radius = 100;
    // 2 pi * sqrt(100) / 0.1 is 628.3, which is cut to 628 steps per turn.
    EXPECT_DOUBLE_EQ(flatten_arc_step(&arc, 0.1), 6.28318530718 / 628);
    // This resolution would give less than one step per turn; at least 2 are used.
    EXPECT_DOUBLE_EQ(flatten_arc_step(&arc, 100), 6.28318530718 / 2);       // clamped below
    EXPECT_DOUBLE_EQ(flatten_arc_step(&arc, 1e-9), 6.28318530718 / 10000);  // clamped above
    // A resolution of zero counts as the finest one and gives the upper limit of 10000 steps, with
    // no division by zero.
    EXPECT_DOUBLE_EQ(flatten_arc_step(&arc, 0), 6.28318530718 / 10000);
}

TEST_F(Flatten, CopyReducedCollapsesSampledArcs)
{
    PointPool* src = pool_of(
        {{1, 0, 0}, {14, 1, 1}, {14, 2, 1.5}, {14, 3, 1}, {2, 4, 0}, {15, 5, 0}, {2, 6, 0}, {14, 7, 1}, {14, 8, 0.5}});
    PointPool* out = pool_copy_reduced(src, 0);
    Pts p = pool_path(out);
    // Of the first run of code 14 just the middle point (2, 1.5) stays, as through-point 7, and
    // the line point (4, 0) ends it. The code 15 point at (5, 0) is dropped. The second run
    // reaches the end of the pool, so its last point becomes the arc end, code 3.
    const Pts want = {{1, 0, 0}, {7, 2, 1.5}, {2, 4, 0}, {2, 6, 0}, {7, 7, 1}, {3, 8, 0.5}};
    ASSERT_EQ(p.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(p[i].code, want[i].code) << i;
        EXPECT_EQ(p[i].x, want[i].x) << i;
    }
    pool_free(out);

    // Flag 0x10: one open path; flag 0x1 frees the source.
    PointPool* src2 = pool_of({{6, 0, 0}, {1, 1, 0}, {6, 2, 0}, {4, 3, 0}});
    // Both flags are set, so src2 is freed inside the call and must not be freed below. The inner
    // code 1 turns into a line point, since one path has a single start.
    out = pool_copy_reduced(src2, 0x11);
    p = pool_path(out);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].code, 1);
    EXPECT_EQ(p[1].code, 2);
    EXPECT_EQ(p[2].code, 2);
    EXPECT_EQ(p[3].code, 2);
    pool_free(out);
    pool_free(src);
}
