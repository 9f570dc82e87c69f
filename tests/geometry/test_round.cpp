// Round corners: the fillets of typical corners, the widening of a corner
// range, the limit angle, inner/outer selection and the points that are
// never corners; rounded outlines compared against GEOS's opening (outer
// corners) and closing (inner corners) by a round buffer.
#include "geo_fixture.h"

#include "geometry/flatten.h"
#include "geometry/round.h"

#include <geos_c.h>

#include <cmath>

namespace {

using testpools::Path;
using testpools::pool_of;
using testpools::Pts;

// A 5 mm fillet cuts 25 - 25π/4 from a right angle, so a 20 mm square loses (4 - π) * 25, about
// 21.46, over its four corners and keeps about 378.54.
const double ROUNDED_SQUARE = 400 - (4 - M_PI) * 25;

// The pool's arcs sampled very finely, as a list of points.
Pts fine_points(PointPool* p)
{
    FlattenParams req{};
    req.flags = FLAT_ARCS | FLAT_ARC_FIXED;
    req.source = p;
    req.arc_code = PT_LINE;
    req.arc_steps = 7200;
    // Flattening may hand back the source pool itself, so the result is freed below only when it
    // is a different pool; otherwise the caller's pool would be freed under it.
    PointPool* f = pool_flatten(&req);
    Pts out;
    for (int i = 0; i < pool_point_count(f); ++i) {
        PathPoint q;
        pool_get_point(f, i, &q);
        out.push_back({q.x, q.y});
    }
    if (f != p) pool_free(f);
    return out;
}

double fine_area(PointPool* p)
{
    // The sampled outline goes into a pool of its own because the area is wanted of a plain
    // polygon. Taking the absolute value at the end makes the result independent of the path's
    // direction.
    PointPool* f = make_pool(fine_points(p));
    double a = 0;
    pool_area(f, &a);
    pool_free(f);
    return std::fabs(a);
}

int count_kind(PointPool* p, int kind)
{
    int n = 0;
    for (int i = 0; i < pool_point_count(p); ++i) {
        PathPoint q;
        pool_get_point(p, i, &q);
        // Compares through pt_kind, not the raw code. The tests count PT_ARC_MID because each
        // fillet contributes one such point, which makes the count the number of rounded corners.
        if (pt_kind(q.code) == kind) ++n;
    }
    return n;
}

RoundParams params(int32_t flags, double r = 5, double limit = ROUND_DEFAULT_LIMIT)
{
    return RoundParams{flags, r, r, limit};
}

// A clockwise 20 mm square from the origin.
Pts cw_square()
{
    return {{0, 0}, {0, 20}, {20, 20}, {20, 0}, {0, 0}};
}

// Owns the GEOS context that all its calls go through. Geometries returned by the methods belong
// to the caller and must be destroyed while this object still lives.
struct Geos {
    GEOSContextHandle_t h = GEOS_init_r();
    ~Geos() { GEOS_finish_r(h); }
    GEOSGeometry* polygon(const Pts& r)
    {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(r.size()), 2);
        for (size_t i = 0; i < r.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), r[i].first, r[i].second);
        // The ring takes over the sequence and the polygon takes over the ring, so destroying the
        // polygon frees all three. GEOS wants a closed ring, which is why the shapes repeat their
        // first point at the end.
        return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
    }
    GEOSGeometry* buffer(const GEOSGeometry* g, double d)
    {
        GEOSBufferParams* bp = GEOSBufferParams_create_r(h);
        GEOSBufferParams_setJoinStyle_r(h, bp, GEOSBUF_JOIN_ROUND);
        // With 256 segments to a quarter circle the buffer's chords stray from the true arc by
        // about 5e-6 of the radius, far below the tolerance of the comparison.
        GEOSBufferParams_setQuadrantSegments_r(h, bp, 256);
        GEOSGeometry* out = GEOSBufferWithParams_r(h, g, bp, d);
        GEOSBufferParams_destroy_r(h, bp);
        return out;
    }
    double sym_diff_area(const GEOSGeometry* a, const GEOSGeometry* b)
    {
        // Area covered by exactly one of the two shapes. Unlike comparing two areas, this also
        // notices a fillet of the right size in the wrong place.
        GEOSGeometry* d = GEOSSymDifference_r(h, a, b);
        double area = 0;
        GEOSArea_r(h, d, &area);
        GEOSGeom_destroy_r(h, d);
        return area;
    }
};

class Round : public GeoTest {};

}  // namespace

TEST_F(Round, ClockwiseSquareGetsFourQuarterFilletsEndingAtItsFirstPoint)
{
    PointPool* p = make_pool(cw_square());
    // Null parameters select the defaults; the expected area holds only if these round with a
    // radius of 5.
    PointPool* r = round_path_corners(p, nullptr);
    ASSERT_NE(r, p);
    EXPECT_EQ(count_kind(r, PT_ARC_MID), 4);
    EXPECT_EQ(count_kind(r, PT_ARC_SAMPLE), 0);
    EXPECT_NEAR(fine_area(r), ROUNDED_SQUARE, 1e-3);
    PathPoint first, last;
    pool_get_ends(r, &first, &last);
    // The closing corner's fillet ends on the first side at (0, 5).
    EXPECT_EQ(first.code, PT_MOVE);
    EXPECT_NEAR(first.x, 0, 1e-9);
    EXPECT_NEAR(first.y, 5, 1e-9);
    EXPECT_NEAR(last.x, first.x, 1e-9);
    EXPECT_NEAR(last.y, first.y, 1e-9);
    // The source stays as it was.
    EXPECT_EQ(pool_point_count(p), 5);
    pool_free(r);
    pool_free(p);
}

TEST_F(Round, FilletThatDoesNotFitSpreadsOverTheNeighbours)
{
    // A 20 mm square with a 1 mm chamfer: a 5 mm fillet fits on neither
    // chamfer corner, so the range widens over the chamfer to the square's
    // corner and gives the same quarter fillet.
    PointPool* p = make_pool(Pts{{0, 0}, {0, 20}, {19, 20}, {20, 19}, {20, 0}, {0, 0}});
    PointPool* r = round_path_corners(p, nullptr);
    ASSERT_NE(r, p);
    // Four arcs for five corners: the two chamfer corners share one. Each turns by 45 degrees, so
    // a 5 mm fillet needs 5 * tan(22.5°), about 2.07 mm, of each side, but the chamfer is only
    // 1.41 mm long.
    EXPECT_EQ(count_kind(r, PT_ARC_MID), 4);
    EXPECT_NEAR(fine_area(r), ROUNDED_SQUARE, 1e-3);
    // The shared fillet leaves the top side at x = 15, so the chamfer's point (19, 20) must have
    // vanished from the outline.
    for (const auto& [x, y] : fine_points(r)) EXPECT_FALSE(std::fabs(x - 19) < 1e-9 && std::fabs(y - 20) < 1e-9);
    pool_free(r);
    pool_free(p);
}

TEST_F(Round, LimitAngleAndCornerSelection)
{
    // An open path bending at (10, 0) so that the inner angle is `deg`.
    auto bend = [](double deg) {
        double a = deg * M_PI / 180;
        // Straight on would be 180 degrees, giving (20, 0); 90 degrees gives (10, -10). The path
        // turns right, as a clockwise outline does at its outer corners.
        return Pts{{0, 0}, {10, 0}, {10 - 10 * std::cos(a), -10 * std::sin(a)}};
    };
    // The first two rows bracket the default limit: 171.5 degrees stays sharp, 170 is rounded. The
    // L runs clockwise with five right turns and one left turn, at (10, 10), hence five outer arcs
    // and one inner.
    struct Case {
        const char* name;
        Pts path;
        int32_t flags;
        int arcs;
    } cases[] = {
        {"171 degrees stays sharp", bend(171.5), ROUND_OUTER | ROUND_INNER, 0},
        {"170 degrees is rounded", bend(170), ROUND_OUTER | ROUND_INNER, 1},
        {"right angle is rounded", bend(90), ROUND_OUTER | ROUND_INNER, 1},
        {"inner only leaves a clockwise square sharp", cw_square(), ROUND_INNER, 0},
        {"outer only rounds it", cw_square(), ROUND_OUTER, 4},
        {"inner only rounds the L's notch",
         {{0, 0}, {0, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 0}, {0, 0}},
         ROUND_INNER,
         1},
        {"outer only leaves the notch",
         {{0, 0}, {0, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 0}, {0, 0}},
         ROUND_OUTER,
         5},
        {"reversed: a counter-clockwise square's corners count as inner",
         {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}},
         ROUND_INNER | ROUND_REVERSED,
         4},
        {"reversed: and not as outer", {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}, ROUND_OUTER | ROUND_REVERSED, 0},
    };
    for (const Case& c : cases) {
        PointPool* p = make_pool(c.path);
        // A radius of 2 leaves room on the 10 mm sides of the L, where two right-angle fillets use
        // 2 + 2 mm; a radius of 5 would use up the whole side.
        RoundParams rp = params(c.flags, 2);
        PointPool* r = round_path_corners(p, &rp);
        EXPECT_EQ(count_kind(r, PT_ARC_MID), c.arcs) << c.name;
        // Where nothing was rounded the result can be the source itself, which must not be freed
        // twice.
        if (r != p) pool_free(r);
        pool_free(p);
    }
}

TEST_F(Round, SplineAndArcPointsAreNeverCorners)
{
    // The geometry is the same right angle each time, so only the middle point's code decides
    // whether it is found (index 1) or not (-1).
    for (int32_t code : {PT_SPLINE_CLOSED, PT_SPLINE, PT_ARC_MID, PT_ARC_SAMPLE, PT_SPLINE_FILL, PT_LINE}) {
        PointPool* p = pool_of(Path{{PT_MOVE, 0, 0}, {code, 0, 10}, {PT_LINE, 10, 10}});
        RoundState st;
        EXPECT_EQ(round_find_corner(p, 0, &st), code == PT_LINE ? 1 : -1) << code;
        pool_free(p);
    }
    // Marked mode: only points carrying the editor's mark.
    PointPool* p = pool_of(Path{{PT_MOVE, 0, 0}, {PT_LINE, 0, 10}, {PT_LINE | PT_EDIT_MARK, 10, 10}, {PT_LINE, 10, 0}});
    RoundState st;
    // Added to the state's default flags, not put in their place.
    st.flags |= ROUND_MARKED;
    // Point 1 is just as sharp as point 2 but carries no mark, so the search passes over it.
    EXPECT_EQ(round_find_corner(p, 0, &st), 2);
    pool_free(p);
}

TEST_F(Round, ConsumeFreesTheSourceAndFailureKeepsIt)
{
    PointPool* p = make_pool(cw_square());
    RoundParams rp = params(ROUND_OUTER | ROUND_CONSUME);
    PointPool* r = round_path_corners(p, &rp);
    ASSERT_NE(r, p);
    EXPECT_EQ(count_kind(r, PT_ARC_MID), 4);
    pool_free(r);  // p is gone
    // Two points: nothing to round, the source comes back.
    PointPool* two = make_pool(Pts{{0, 0}, {5, 5}});
    // Getting the same pointer back tells the caller that it still owns the source and that there
    // is no second pool to free.
    EXPECT_EQ(round_path_corners(two, nullptr), two);
    pool_free(two);
}

TEST_F(Round, MatchesGeosOpeningAndClosing)
{
    Geos g;
    // The outlines all run clockwise, so that right turns are the outer corners and left turns the
    // inner ones, without ROUND_REVERSED.
    const Pts pentagon = {{0, 0}, {-10, 25}, {15, 45}, {40, 25}, {30, 0}, {0, 0}};
    const Pts ell = {{0, 0}, {0, 40}, {20, 40}, {20, 20}, {40, 20}, {40, 0}, {0, 0}};
    const Pts zig = {{0, 0}, {0, 40}, {15, 25}, {30, 40}, {45, 25}, {60, 40}, {60, 0}, {0, 0}};
    struct Case {
        const char* name;
        Pts shape;
        int32_t flags;
        double r;
    } cases[] = {
        {"convex pentagon, outer corners", pentagon, ROUND_OUTER, 4},
        {"L, inner corner", ell, ROUND_INNER, 6},
        {"L, both", ell, ROUND_OUTER | ROUND_INNER, 3},
        {"zig-zag, both", zig, ROUND_OUTER | ROUND_INNER, 2.5},
    };
    for (const Case& c : cases) {
        GEOSGeometry* poly = g.polygon(c.shape);
        GEOSGeometry* want = nullptr;
        if (c.flags & ROUND_OUTER) {
            // Opening: shrinking by r and growing again by r rounds the convex corners and leaves
            // the notches sharp.
            GEOSGeometry* in = g.buffer(poly, -c.r);
            want = g.buffer(in, c.r);
            GEOSGeom_destroy_r(g.h, in);
        } else {
            // A copy, because want and poly are destroyed separately at the end of the loop.
            want = GEOSGeom_clone_r(g.h, poly);
        }
        if (c.flags & ROUND_INNER) {
            // Closing, the reverse order, fills the notches with arcs. It works on the opened
            // shape, so for both flags the reference has both kinds of corners rounded.
            GEOSGeometry* out = g.buffer(want, c.r);
            GEOSGeometry* closed = g.buffer(out, -c.r);
            GEOSGeom_destroy_r(g.h, out);
            GEOSGeom_destroy_r(g.h, want);
            want = closed;
        }
        PointPool* p = make_pool(c.shape);
        RoundParams rp = params(c.flags, c.r);
        PointPool* r = round_path_corners(p, &rp);
        ASSERT_NE(r, p) << c.name;
        GEOSGeometry* got = g.polygon(fine_points(r));
        // The overlay below needs a valid polygon, so an outline whose fillets cross each other
        // fails here first.
        ASSERT_EQ(GEOSisValid_r(g.h, got), 1) << c.name;
        double area = 0;
        GEOSArea_r(g.h, want, &area);
        // For the L with radius 6 the bound is about 1.2, while a missing fillet would differ by
        // 36 * (1 - π/4), about 7.7.
        EXPECT_LT(g.sym_diff_area(got, want), 1e-3 * area) << c.name;
        GEOSGeom_destroy_r(g.h, got);
        GEOSGeom_destroy_r(g.h, want);
        GEOSGeom_destroy_r(g.h, poly);
        pool_free(r);
        pool_free(p);
    }
}

// Rounding a layer replaces each pool that has corners by its rounded pool,
// keeps the others as they are, and updates the layer's box.
TEST_F(Round, LayerCornersReplaceRoundedPoolsOnly)
{
    PathLayer* layer = layr_new(2);
    PointPool* square = make_pool(cw_square());
    PointPool* line = make_pool({{30, 0}, {40, 0}});
    layr_append_pool(layer, &square);
    layr_append_pool(layer, &line);
    // Starts from an empty box, so the values checked later can only come from an update during
    // rounding.
    layer->bbox = DRect{0, 0, 0, 0};
    const RoundParams rp = params(ROUND_OUTER | ROUND_INNER);
    round_layer_corners(layer, &rp);
    ASSERT_EQ(layr_pool_count(layer), 2);
    EXPECT_EQ(count_kind(layr_pool(layer, 0), PT_ARC_MID), 4);
    EXPECT_NEAR(fine_area(layr_pool(layer, 0)), ROUNDED_SQUARE, 1e-3);
    // The same pointer, not merely an equal path: a pool without corners is neither copied nor
    // replaced.
    EXPECT_EQ(layr_pool(layer, 1), line);
    // The right edge comes from the untouched line, the top from the rounded square, whose upper
    // side still reaches y = 20 between its fillets. The box therefore has to cover both pools.
    EXPECT_DOUBLE_EQ(layer->bbox.right, 40);
    EXPECT_DOUBLE_EQ(layer->bbox.top, 20);
    // A null layer must be accepted without a crash.
    round_layer_corners(nullptr, &rp);
    layr_free(layer);
}
