#include "geometry/contour.h"
#include "geometry/layerbool.h"
#include "geometry/layerops.h"
#include "geometry/spline.h"
#include "geotest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

namespace {

class Contour : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(layr_init(), 0); }
    void TearDown() override { layr_exit(); }

    // Offsets the layer (which stays the caller's) and returns the result.
    static PathLayer* offset(PathLayer* src, double d, int flags = OFFS_CORNERS, double limit = 0)
    {
        OffsetParams req{flags, src, d, limit, 0, 0, 0};
        int rc = contour_offset_layer(&req);
        EXPECT_EQ(rc, 0);
        return req.layer;
    }
};

double layer_area(PathLayer* l)
{
    double a = 0;
    int n = layr_query(l, LAYRQ_POOLS, nullptr);
    for (int i = 0; i < n; ++i) {
        double pa = 0;
        pool_area(layer_pool(l, i), &pa);
        a += pa;
    }
    return a;
}

// Offsets of closed shapes against the mitred buffer of GEOS: corners not
// sharper than the limit meet at the crossing of the offset lines, which is
// what a mitre join gives.
struct ShapeCase {
    const char* name;
    std::vector<Pts> pools;
    double d;
};

TEST_F(Contour, ClosedShapesMatchGeosMitreBuffers)
{
    const std::vector<ShapeCase> cases = {
        {"square out", {square(20)}, 2},
        {"square in", {square(20)}, -2},
        {"star out", {star(5, 20, 9)}, 1},
        {"star in", {star(5, 20, 9)}, -1},
        {"polygon out", {circle(10, 64)}, 2},
        {"polygon in", {circle(10, 64)}, -2},
        {"square with hole out", {square(40), square(10, 15, 15, true)}, 2},
        {"square with hole in", {square(40), square(10, 15, 15, true)}, -2},
        {"star with round hole out", {star(6, 30, 18), circle(6, 48, 0, 0, true)}, 1.5},
        {"star with round hole in", {star(6, 30, 18), circle(6, 48, 0, 0, true)}, -1.5},
    };
    Geos geos;
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PathLayer* src = make_layer(c.pools);
        GEOSGeometry* before = geos.parity(src);
        PathLayer* res = offset(src, c.d);
        ASSERT_NE(res, nullptr);
        GEOSGeometry* ours = geos.parity(res);
        GEOSGeometry* want = geos.buffer(before, c.d, true);
        double err = geos.xor_area(ours, want);
        EXPECT_LT(err, 1e-6 * geos.area(want) + 1e-6) << "area " << geos.area(ours) << " want " << geos.area(want);
        // The signed areas of the kernel add up to the covered area.
        EXPECT_NEAR(layer_area(res), geos.area(want), 1e-6 * geos.area(want) + 1e-6);
        geos.free(before);
        geos.free(ours);
        geos.free(want);
        layr_free(res);
        layr_free(src);
    }
}

TEST_F(Contour, ExactAreasOfSquaresAndRegularPolygons)
{
    const double s = 20;
    for (double d : {3.0, -3.0, 0.5}) {
        PathLayer* src = make_layer({square(s)});
        PathLayer* res = offset(src, d);
        ASSERT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 1);
        EXPECT_NEAR(layer_area(res), (s + 2 * d) * (s + 2 * d), 1e-9) << d;
        layr_free(res);
        layr_free(src);
    }
    // A regular polygon keeps its shape: its apothem moves by d.
    const int n = 48;
    const double r = 10;
    for (double d : {2.0, -2.0}) {
        PathLayer* src = make_layer({circle(r, n)});
        PathLayer* res = offset(src, d);
        double apothem = r * std::cos(M_PI / n) + d;
        EXPECT_NEAR(layer_area(res), n * apothem * apothem * std::tan(M_PI / n), 1e-6) << d;
        layr_free(res);
        layr_free(src);
    }
}

TEST_F(Contour, WavyOutlinesMatchGeosBuffers)
{
    // Thousands of nearly straight corners: mitre and round joins differ
    // by a sliver only. With 40 waves the bends are tighter (radius about
    // 1 mm) than the distance: the offset line folds over itself at every
    // bend, and the folds are trimmed away.
    struct Case {
        int points;
        int waves;
        double d;
    };
    const Case cases[] = {
        {4000, 20, 2}, {4000, 20, -2}, {4000, 40, 2}, {4000, 40, -2}, {20000, 40, 3}, {20000, 40, -3},
    };
    Geos geos;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + " points, " + std::to_string(c.waves) + " waves, " +
                     std::to_string(c.d));
        PathLayer* src = make_layer({wavy(c.points, 100, c.waves == 20 ? 4 : 6, c.waves)});
        GEOSGeometry* before = geos.parity(src);
        PathLayer* res = offset(src, c.d);
        EXPECT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 1);
        GEOSGeometry* ours = geos.parity(res);
        GEOSGeometry* want = geos.buffer(before, c.d, false);
        EXPECT_LT(geos.xor_area(ours, want), 2e-4 * geos.area(want));
        geos.free(before);
        geos.free(ours);
        geos.free(want);
        layr_free(res);
        layr_free(src);
    }
}

TEST_F(Contour, SawEdgeMuchFinerThanTheDistance)
{
    // A circle whose edge is a saw of teeth 0.3 mm wide and 0.5 mm deep,
    // offset by 2 mm: every tooth's bevels cross dozens of others, and
    // the line stays exact (corners cut as GEOS does with mitre limit 1.5).
    Pts saw;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        double t = -2 * M_PI * i / n;
        double r = 100 - (i % 2) * 0.5;
        saw.push_back({r * std::cos(t), r * std::sin(t)});
    }
    saw = closed(saw);
    const double limit = 2 * std::asin(1 / 1.5) * 180 / M_PI;
    Geos geos;
    for (double d : {2.0, -2.0}) {
        PathLayer* src = make_layer({saw});
        GEOSGeometry* before = geos.parity(src);
        PathLayer* res = offset(src, d, OFFS_CORNERS, limit);
        EXPECT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 1);
        GEOSGeometry* ours = geos.parity(res);
        GEOSGeometry* want = GEOSBufferWithStyle_r(geos.h(), before, d, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 1.5);
        EXPECT_LT(geos.xor_area(ours, want), 1e-6) << d;
        geos.free(before);
        geos.free(ours);
        geos.free(want);
        layr_free(res);
        layr_free(src);
    }
}

TEST_F(Contour, InwardOffsetSplitsIntoLoopsOfTheSourceOrientation)
{
    // Two squares joined by a neck 2 wide (its sides slightly slanted): offset inwards by 2 the neck
    // vanishes and two loops are left, both clockwise like the source.
    Pts dumbbell = closed({{0, 0},
                           {0, 20},
                           {20, 20},
                           {22, 11},
                           {28, 11},
                           {30, 20},
                           {50, 20},
                           {50, 0},
                           {30, 0},
                           {28, 9},
                           {22, 9},
                           {20, 0}});
    PathLayer* src = make_layer({dumbbell});
    Geos geos;
    GEOSGeometry* before = geos.parity(src);
    PathLayer* res = offset(src, -2);
    ASSERT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 2);
    for (int i = 0; i < 2; ++i) {
        PointPool* p = layer_pool(res, i);
        double a = 0;
        pool_area(p, &a);
        EXPECT_GT(a, 200);  // clockwise: positive
    }
    GEOSGeometry* ours = geos.parity(res);
    GEOSGeometry* want = geos.buffer(before, -2, true);
    EXPECT_LT(geos.xor_area(ours, want), 1e-6);
    geos.free(before);
    geos.free(ours);
    geos.free(want);
    layr_free(res);
    layr_free(src);
}

TEST_F(Contour, OutwardOffsetClosingAGapLeavesAHole)
{
    // A square ring 30 wide around a void 10 wide, open at the top by a
    // slot 2 wide (the edges right of the slot one higher or lower than
    // those left of it). Offset outwards by 2 the slot closes and the void
    // is left as a counter-clockwise hole.
    Pts ring = closed({{0, 0},
                       {0, 30},
                       {14, 30},
                       {14, 20},
                       {10, 20},
                       {10, 10},
                       {20, 10},
                       {20, 21},
                       {16, 21},
                       {16, 29},
                       {30, 29},
                       {30, 0}});
    PathLayer* src = make_layer({ring});
    Geos geos;
    GEOSGeometry* before = geos.parity(src);
    PathLayer* res = offset(src, 2);
    GEOSGeometry* ours = geos.parity(res);
    GEOSGeometry* want = geos.buffer(before, 2, true);
    EXPECT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 2);
    double areas[2] = {0, 0};
    for (int i = 0; i < 2 && i < layr_query(res, LAYRQ_POOLS, nullptr); ++i) pool_area(layer_pool(res, i), &areas[i]);
    std::sort(areas, areas + 2);
    EXPECT_NEAR(areas[0], -(6 * 6 + 2), 1e-9);  // the hole, counter-clockwise
    EXPECT_NEAR(areas[1] + areas[0], geos.area(want), 1e-6);
    EXPECT_LT(geos.xor_area(ours, want), 1e-6);
    geos.free(before);
    geos.free(ours);
    geos.free(want);
    layr_free(res);
    layr_free(src);
}

// Outlines whose edges lie on one line (a neck with straight shoulders, a
// slot with its shoulders at one height): their offset lines overlap
// along that line, and the overlap must neither break nor double the
// result.
TEST_F(Contour, OverlappingOffsetLinesOfCollinearEdges)
{
    struct Case {
        const char* name;
        Pts ring;
        double d;
        int pools;
    };
    const std::vector<Case> cases = {
        {"neck vanishes",
         closed({{0, 0},
                 {0, 20},
                 {20, 20},
                 {20, 11},
                 {30, 11},
                 {30, 20},
                 {50, 20},
                 {50, 0},
                 {30, 0},
                 {30, 9},
                 {20, 9},
                 {20, 0}}),
         -2, 2},
        {"slot closes",
         closed({{0, 0},
                 {0, 30},
                 {14, 30},
                 {14, 20},
                 {10, 20},
                 {10, 10},
                 {20, 10},
                 {20, 20},
                 {16, 20},
                 {16, 30},
                 {30, 30},
                 {30, 0}}),
         2, 2},
        // An H whose crossbar is thinner than twice the distance.
        {"H crossbar vanishes",
         closed({{0, 0},
                 {0, 30},
                 {8, 30},
                 {8, 16},
                 {22, 16},
                 {22, 30},
                 {30, 30},
                 {30, 0},
                 {22, 0},
                 {22, 14},
                 {8, 14},
                 {8, 0}}),
         -1.5, 2},
    };
    Geos geos;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathLayer* src = make_layer({c.ring});
        GEOSGeometry* before = geos.parity(src);
        PathLayer* res = offset(src, c.d);
        EXPECT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), c.pools);
        GEOSGeometry* ours = geos.parity(res);
        GEOSGeometry* want = geos.buffer(before, c.d, true);
        EXPECT_LT(geos.xor_area(ours, want), 1e-6);
        EXPECT_NEAR(layer_area(res), geos.area(want), 1e-6);
        geos.free(before);
        geos.free(ours);
        geos.free(want);
        layr_free(res);
        layr_free(src);
    }
}

// Random outlines round a centre (the simple ones: short edges, deep
// notches, thin spikes, turns right back), oriented first and offset both
// ways. With the corner rule at the angle whose mitre reaches 1.5 times the
// distance, corners sharper than that are cut square at 1.5 times the
// distance and the others mitred, as GEOS does with the mitre limit 1.5.
TEST_F(Contour, RandomOutlinesMatchGeosMitreBuffers)
{
    std::mt19937 rng(1);
    Geos geos;
    for (int iter = 0; iter < 200; ++iter) {
        int n = 5 + static_cast<int>(rng() % 60);
        std::vector<double> angle(n);
        for (double& a : angle) a = std::uniform_real_distribution<double>(0, 2 * M_PI)(rng);
        std::sort(angle.begin(), angle.end(), std::greater<double>());
        Pts pts;
        for (double a : angle) {
            double r = std::uniform_real_distribution<double>(5, 30)(rng);
            pts.push_back({r * std::cos(a), r * std::sin(a)});
        }
        double d = std::uniform_real_distribution<double>(-4, 4)(rng);
        pts = closed(pts);
        PathLayer* src = make_layer({pts});
        GEOSGeometry* before = geos.parity(src);
        if (geos.simple_ring(pts)) {
            SCOPED_TRACE("case " + std::to_string(iter) + ", distance " + std::to_string(d));
            const double limit = 2 * std::asin(1 / 1.5) * 180 / M_PI;
            PathLayer* res = offset(src, d, OFFS_ORIENT | OFFS_CORNERS, limit);
            GEOSGeometry* ours = geos.parity(res);
            GEOSGeometry* want =
                GEOSBufferWithStyle_r(geos.h(), before, d, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 1.5);
            EXPECT_LT(geos.xor_area(ours, want), 1e-5 * geos.area(want) + 0.03);
            geos.free(ours);
            geos.free(want);
            layr_free(res);
        }
        geos.free(before);
        layr_free(src);
    }
}

TEST_F(Contour, InwardOffsetBeyondTheShapeLeavesNothing)
{
    PathLayer* src = make_layer({square(4)});
    PathLayer* res = offset(src, -3);
    EXPECT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 0);
    layr_free(res);
    layr_free(src);
}

// A regular loop whose every corner turns towards the offset side (a
// hole offset outwards, an outline inwards) by a distance between its
// inradius and twice that: the offset segments of every corner meet, and
// the place round the centre lies in every corner's kite between the
// corner point, the ends of its offset segments and their crossing. The
// hole fills up; of the outline nothing is left.
TEST_F(Contour, LoopsWhoseEveryCornerTurnsInwardsByTheirMitres)
{
    struct Case {
        int corners;
        double inradius, d;
    };
    for (const Case& c : {Case{4, 1, 1.5}, Case{6, 1, 1.3}, Case{8, 1, 1.5}, Case{8, 1, 1.9}, Case{12, 2, 2.5}}) {
        SCOPED_TRACE(std::to_string(c.corners) + " corners, distance " + std::to_string(c.d));
        const double r = c.inradius / std::cos(M_PI / c.corners);
        PathLayer* src = make_layer({square(20, -10, -10), circle(r, c.corners, 0, 0, true)});
        PathLayer* res = offset(src, c.d);
        ASSERT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 1);
        EXPECT_NEAR(layer_area(res), (20 + 2 * c.d) * (20 + 2 * c.d), 1e-9);
        layr_free(res);
        layr_free(src);
        for (double d : {1.02 * c.inradius, 1.5 * c.inradius}) {
            src = make_layer({circle(r, c.corners)});
            res = offset(src, -d);
            EXPECT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 0) << "inwards by " << d;
            layr_free(res);
            layr_free(src);
        }
    }
}

// Round notches and bumps drawn in fine segments, offset towards their
// inside by more than their radius (up to more than twice it): the offset
// segments of neighbouring corners meet, and the kites their mitres leave
// out lie over each other many deep beyond the centre, where fewer bands
// than kites wind; what the mitres leave out there must come back.
TEST_F(Contour, FineRoundNotchesNarrowerThanTheDistanceMatchGeos)
{
    Geos geos;
    for (double radius : {3.0, 6.0})
        for (double step : {0.05, 0.3})
            for (double factor : {1.2, 1.5, 1.9, 2.5})
                for (bool bump : {false, true}) {
                    // A square 40 wide whose top edge dips into a half
                    // circle round its middle (or, offset inwards, bulges
                    // out of it).
                    Pts p = {{-20, -40}, {-20, 0}};
                    const int n = int(std::ceil(M_PI * radius / step));
                    for (int i = 0; i <= n; ++i) {
                        const double a = M_PI - M_PI * i / n;
                        p.push_back({radius * std::cos(a), (bump ? 1 : -1) * radius * std::sin(a)});
                    }
                    p.push_back({20, 0});
                    p.push_back({20, -40});
                    const double d = (bump ? -1 : 1) * factor * radius;
                    SCOPED_TRACE(std::string(bump ? "bump" : "notch") + " of radius " + std::to_string(radius) +
                                 " in steps of " + std::to_string(step) + ", distance " + std::to_string(d));
                    PathLayer* src = make_layer({closed(p)});
                    GEOSGeometry* before = geos.parity(src);
                    PathLayer* res = offset(src, d);
                    ASSERT_NE(res, nullptr);
                    GEOSGeometry* ours = geos.parity(res);
                    GEOSGeometry* want = geos.buffer(before, d, true);
                    EXPECT_LT(geos.xor_area(ours, want), 1e-6 * geos.area(want));
                    EXPECT_NEAR(layer_area(res), geos.area(want), 1e-6 * geos.area(want));
                    EXPECT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 1);
                    geos.free(before);
                    geos.free(ours);
                    geos.free(want);
                    layr_free(res);
                    layr_free(src);
                }
}

TEST_F(Contour, OpenPathsAreOffsetToTheirLeftOrRight)
{
    struct Case {
        const char* name;
        Pts path;
        double d;
        int flags;
        Pts want;
    };
    const std::vector<Case> cases = {
        // The inner corner is bevelled and trimmed back to the crossing.
        {"left of an L, bevel", {{0, 0}, {10, 0}, {10, 10}}, 1, OFFS_CORNERS, {{0, 1}, {9, 1}, {9, 10}}},
        {"left of an L, mitre", {{0, 0}, {10, 0}, {10, 10}}, 1, 0, {{0, 1}, {9, 1}, {9, 10}}},
        {"right of an L", {{0, 0}, {10, 0}, {10, 10}}, -1, OFFS_CORNERS, {{0, -1}, {11, -1}, {11, 10}}},
        {"zigzag", {{0, 0}, {10, 0}, {10, 10}, {20, 10}}, 1, OFFS_CORNERS, {{0, 1}, {9, 1}, {9, 11}, {20, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathLayer* src = make_layer({c.path});
        PathLayer* res = offset(src, c.d, c.flags);
        ASSERT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 1);
        Pts got = pool_pts(layer_pool(res, 0));
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.want[i].first, 1e-9) << i;
            EXPECT_NEAR(got[i].second, c.want[i].second, 1e-9) << i;
        }
        EXPECT_FALSE(layer_pool(res, 0)->flags & POOLF_NOT_OFFSET);
        layr_free(res);
        layr_free(src);
    }
}

// Random open zigzags offset to either side against the offset curve of
// GEOS (mitre limit 1.5, with the matching corner rule): one line that
// stays within 0.01 mm of it.
TEST_F(Contour, RandomOpenPathsMatchGeosOffsetCurves)
{
    std::mt19937 rng(2);
    Geos geos;
    const double limit = 2 * std::asin(1 / 1.5) * 180 / M_PI;
    for (int iter = 0; iter < 200; ++iter) {
        int n = 3 + static_cast<int>(rng() % 12);
        Pts pts;
        double x = 0, y = 0;
        for (int i = 0; i < n; ++i) {
            pts.push_back({x, y});
            x += std::uniform_real_distribution<double>(2, 10)(rng);
            y += std::uniform_real_distribution<double>(-10, 10)(rng);
        }
        double d = std::uniform_real_distribution<double>(-3, 3)(rng);
        SCOPED_TRACE("case " + std::to_string(iter) + ", distance " + std::to_string(d));
        PathLayer* src = make_layer({pts});
        PathLayer* res = offset(src, d, OFFS_CORNERS, limit);
        GEOSGeometry* line = geos.line(pts);
        GEOSGeometry* want = GEOSOffsetCurve_r(geos.h(), line, d, 8, GEOSBUF_JOIN_MITRE, 1.5);
        ASSERT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 1);
        GEOSGeometry* ours = geos.line(pool_pts(layer_pool(res, 0)));
        double gap = 0;
        GEOSHausdorffDistance_r(geos.h(), ours, want, &gap);
        EXPECT_LT(gap, 0.01);
        geos.free(line);
        geos.free(want);
        geos.free(ours);
        layr_free(res);
        layr_free(src);
    }
}

TEST_F(Contour, SharpCornersAreCutAtOneAndAHalfTimesTheDistance)
{
    // An isosceles triangle with a 20 degree tip at (0, 50), clockwise.
    double half = 10 * M_PI / 180;
    double base = 50 * std::tan(half);
    Pts tri = closed({{0, 50}, {base, 0}, {-base, 0}});
    struct Case {
        int flags;
        double limit;
        double top;
    };
    const Case cases[] = {
        {OFFS_CORNERS, 0, 51.5},                      // 30 degrees: the tip is cut
        {OFFS_CORNERS, 15, 50 + 1 / std::sin(half)},  // 15 degrees: the tip is mitred
        {0, 0, 50 + 1 / std::sin(half)},              // no corner rule: mitred
    };
    for (const Case& c : cases) {
        PathLayer* src = make_layer({tri});
        PathLayer* res = offset(src, 1, c.flags, c.limit);
        ASSERT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 1);
        double top = -1e9;
        for (auto& p : pool_pts(layer_pool(res, 0))) top = std::max(top, p.second);
        EXPECT_NEAR(top, c.top, 1e-9) << c.flags << " " << c.limit;
        layr_free(res);
        layr_free(src);
    }
}

// Corners a hair either side of each join rule: a turn of 0.04 (below it
// one point, the miter, on either side; above it a miter outside or a
// bevel inside), and tips of the sharp limit (below it cut at 1.5 times
// the distance, above it mitred).
TEST_F(Contour, CornersEitherSideOfTheJoinRules)
{
    const double hair = 1e-6;
    struct TurnCase {
        double turn;  // radians, to the right at (0, 10)
        double d;
        size_t points;  // of the raw line
        double y;       // of its point at the corner
    };
    const TurnCase turns[] = {
        {0.04 - hair, 1, 5, 10 + std::tan((0.04 - hair) / 2)},
        {0.04 + hair, 1, 5, 10 + std::tan((0.04 + hair) / 2)},
        {0.04 - hair, -1, 8, 10 - std::tan((0.04 - hair) / 2)},  // every other corner bevelled inside
        {0.04 + hair, -1, 9, 10},
    };
    for (const TurnCase& c : turns) {
        SCOPED_TRACE(testing::Message() << "turn " << c.turn << " d " << c.d);
        // Clockwise: up the y axis, turning right at (0, 10), down to
        // (20, 0) and back.
        Pts poly = closed({{0, 0}, {0, 10}, {10 * std::sin(c.turn), 10 + 10 * std::cos(c.turn)}, {20, 0}});
        PathLayer* src = make_layer({poly});
        PathLayer* res = offset(src, c.d, OFFS_CORNERS | OFFS_RAW);
        ASSERT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 1);
        const Pts got = pool_pts(layer_pool(res, 0));
        EXPECT_EQ(got.size(), c.points);
        ASSERT_GE(got.size(), 2u);
        EXPECT_NEAR(got[1].first, -c.d, 1e-12);
        EXPECT_NEAR(got[1].second, c.y, 1e-9);
        layr_free(res);
        layr_free(src);
    }
    struct TipCase {
        double tip;    // degrees
        double limit;  // degrees, 0 for the default of 30
        bool cut;
    };
    const TipCase tips[] = {
        {30 - hair, 0, true},
        {30 + hair, 0, false},
        {15 - hair, 15, true},
        {15 + hair, 15, false},
    };
    for (const TipCase& c : tips) {
        SCOPED_TRACE(testing::Message() << "tip " << c.tip << " limit " << c.limit);
        const double half = c.tip / 2 * M_PI / 180;
        const double base = 50 * std::tan(half);
        PathLayer* src = make_layer({closed({{0, 50}, {base, 0}, {-base, 0}})});
        PathLayer* res = offset(src, 1, OFFS_CORNERS, c.limit);
        ASSERT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 1);
        double top = -1e9;
        for (auto& p : pool_pts(layer_pool(res, 0))) top = std::max(top, p.second);
        EXPECT_NEAR(top, c.cut ? 51.5 : 50 + 1 / std::sin(half), 1e-6);
        layr_free(res);
        layr_free(src);
    }
}

TEST_F(Contour, StraightContinuationsGiveOnePointEach)
{
    Pts sq = closed({{0, 0}, {0, 5}, {0, 10}, {5, 10}, {10, 10}, {10, 5}, {10, 0}, {5, 0}});
    PathLayer* src = make_layer({sq});
    PathLayer* res = offset(src, 1, OFFS_CORNERS | OFFS_RAW);
    ASSERT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 1);
    Pts got = pool_pts(layer_pool(res, 0));
    EXPECT_EQ(got.size(), sq.size());
    EXPECT_EQ(got.front(), got.back());
    EXPECT_NEAR(got[1].first, -1, 1e-12);
    EXPECT_NEAR(got[1].second, 5, 1e-12);
    layr_free(res);
    layr_free(src);
}

TEST_F(Contour, ClosedSplineCircleStaysACircle)
{
    // A closed spline run through 12 knots of a circle: its contour is the
    // curve flattened within a thousandth of the distance and offset, so
    // every point lies on the circle grown by the distance (within what
    // the spline strays from the circle between its knots), and straight
    // segments join them. On the small circle (a speck as the tracer fits
    // it) the spline a little way past a knot lies in another quadrant
    // than its tangent there, and the output's flattening takes chords of
    // at least 0.05 mm (within half a micrometre of so small a curve).
    const int n = 12;
    for (double r : {10.0, 0.1}) {
        PointPool* p = pool_new(n + 1);
        for (int i = 0; i <= n; ++i) {
            double a = -2 * M_PI * (i % n) / n + 0.3;
            int32_t code = i == 0 ? PT_MOVE : i == n ? PT_LINE : i == 1 ? PT_SPLINE_CLOSED : PT_SPLINE;
            PathPoint pp{code, r * std::cos(a), r * std::sin(a)};
            pool_append_point(p, &pp);
        }
        PathLayer* src = layr_new(1);
        layr_append_pool(src, &p);
        for (double d : {0.2 * r, -0.2 * r}) {
            SCOPED_TRACE("radius " + std::to_string(r) + ", distance " + std::to_string(d));
            PathLayer* res = offset(src, d);
            ASSERT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 1);
            PointPool* q = layer_pool(res, 0);
            const int m = pool_query(q, POOLQ_COUNT, nullptr);
            if (r > 1) {
                EXPECT_GT(m, 4 * n);
            }
            const PathPoint* pts = pool_points(q);
            for (int i = 0; i < m; ++i) {
                EXPECT_NEAR(std::hypot(pts[i].x, pts[i].y), r + d, 2e-3 * r + 5e-4) << i;
                EXPECT_FALSE(pts[i].code == PT_SPLINE || pts[i].code == PT_SPLINE_CLOSED) << i;
            }
            // The chords stay within the tolerance of the grown circle
            // (on the speck, chords of 0.05 mm stray 0.8 micrometres).
            for (int i = 1; i < m && r > 1; ++i)
                EXPECT_NEAR(std::hypot((pts[i].x + pts[i - 1].x) / 2, (pts[i].y + pts[i - 1].y) / 2), r + d,
                            2e-3 * r + 5e-4 + 1e-3 * std::fabs(d))
                    << i;
            layr_free(res);
        }
        layr_free(src);
    }
}

TEST_F(Contour, OpenSplineRunBetweenStraightSegments)
{
    // A straight lead-in, an open spline arc over the top of a circle of
    // radius 10, a straight lead-out; offset outwards (to the left of a
    // clockwise walk) the arc moves out by the distance, flattened.
    std::vector<PathPoint> src = {{PT_MOVE, -10, -5}, {PT_LINE, -10, 0}};
    for (int i = 1; i < 8; ++i) {
        double a = M_PI - M_PI * i / 8;
        src.push_back({PT_SPLINE, 10 * std::cos(a), 10 * std::sin(a)});
    }
    src.push_back({PT_LINE, 10, 0});
    src.push_back({PT_LINE, 10, -5});
    PointPool* p = pool_new(16);
    for (auto& pp : src) pool_append_point(p, &pp);
    PathLayer* l = layr_new(1);
    layr_append_pool(l, &p);
    PathLayer* res = offset(l, 1);
    ASSERT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 1);
    PointPool* q = layer_pool(res, 0);
    const int m = pool_query(q, POOLQ_COUNT, nullptr);
    EXPECT_GT(m, static_cast<int>(src.size()));
    const PathPoint* pts = pool_points(q);
    for (int i = 0; i < m; ++i)
        if (pts[i].y > 0.5) {
            // (The spline itself strays up to 0.08 mm inside the circle
            // between its first and last knots.)
            EXPECT_NEAR(std::hypot(pts[i].x, pts[i].y), 11, 0.1) << i;
        }
    EXPECT_NEAR(pts[0].x, -11, 1e-9);
    EXPECT_NEAR(pts[0].y, -5, 1e-9);
    EXPECT_NEAR(pts[m - 1].x, 11, 1e-9);
    EXPECT_NEAR(pts[m - 1].y, -5, 1e-9);
    layr_free(res);
    layr_free(l);
}

// Paths without a contour of their own come back unchanged, marked as not
// offset, so tool compensation keeps every cut line and dot.
TEST_F(Contour, PathsWithoutAContourComeBackUnchanged)
{
    const std::vector<std::pair<const char*, Pts>> cases = {
        {"single segment", {{0, 0}, {10, 3}}},
        {"tiny two-point path", {{5, 5}, {5.2, 5.1}}},
        {"dot", {{7, 7}}},
        {"dot of two equal points", {{7, 7}, {7, 7}}},
        {"dot of close points", {{7, 7}, {7.004, 7}, {7.004, 7.004}}},
    };
    for (const auto& [name, pts] : cases) {
        SCOPED_TRACE(name);
        for (int flags : {int(OFFS_CORNERS), OFFS_CORNERS | OFFS_PLOTTER_DOTS, 0}) {
            PathLayer* src = make_layer({pts});
            PathLayer* res = offset(src, 0.3, flags);
            ASSERT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 1);
            PointPool* q = layer_pool(res, 0);
            EXPECT_TRUE(q->flags & POOLF_NOT_OFFSET);
            EXPECT_EQ(pool_pts(q), pts);
            layr_free(res);
            layr_free(src);
        }
    }
}

// The result tells when it is one union of the layer's offset regions, so
// that the object offset need not unite its loops again (then uniting them
// again by the rule they run by changes no loop), and which rule its loops
// run by: outlines clockwise, or counter-clockwise in a mirrored layer.
TEST_F(Contour, TellsWhenTheResultIsOneUnion)
{
    struct Case {
        const char* name;
        std::vector<Pts> pools;
        double d;
        int flags;
        int32_t united;
        bool mirrored;  // its outlines run counter-clockwise
    };
    auto mirrored = [](Pts p) {
        for (auto& q : p) q.first = -q.first;
        return p;
    };
    const Pts open_path = {{0, -10}, {30, -12}, {40, -5}};
    const std::vector<Case> cases = {
        {"overlapping squares out", {square(20), square(20, 10, 10)}, 1, OFFS_CORNERS, 1, false},
        {"overlapping squares in", {square(20), square(20, 10, 10)}, -1, OFFS_CORNERS, 1, false},
        {"squares whose offsets meet", {square(10), square(10, 12, 0), square(10, 6, 11)}, 1, OFFS_CORNERS, 1, false},
        {"square with hole out", {square(40), square(10, 15, 15, true)}, 2, OFFS_CORNERS, 1, false},
        {"square with hole in", {square(40), square(10, 15, 15, true)}, -2, OFFS_CORNERS, 1, false},
        {"star with round hole", {star(6, 30, 18), circle(6, 48, 0, 0, true)}, 1.5, OFFS_CORNERS, 1, false},
        {"wavy outline", {wavy(2000, 50, 3, 40)}, 4, OFFS_CORNERS, 1, false},
        {"mirrored star with round hole",
         {mirrored(star(6, 30, 18)), mirrored(circle(6, 48, 0, 0, true))},
         -1.5,
         OFFS_CORNERS,
         1,
         true},
        {"mirrored squares whose offsets meet",
         {mirrored(square(10)), mirrored(square(10, 12, 0)), mirrored(square(10, 6, 11))},
         -1,
         OFFS_CORNERS,
         1,
         true},
        {"inverted rule",
         {square(20, 0, 0, true), square(20, 10, 10, true)},
         1,
         OFFS_CORNERS | OFFS_ORIENT | OFFS_ORIENT_INVERT,
         1,
         true},
        {"with an open path", {square(20), open_path}, 1, OFFS_CORNERS, 0, false},
        {"with a speck handed back", {square(20), {{70, 70}}}, 1, OFFS_CORNERS, 0, false},
        {"raw lines", {square(20), square(20, 10, 10)}, 1, OFFS_RAW, 0, false},
        {"distance zero", {square(20), square(20, 10, 10)}, 0, OFFS_CORNERS, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathLayer* src = make_layer(c.pools);
        OffsetParams req{c.flags, src, c.d, 0, 0, -1, -1};
        ASSERT_EQ(contour_offset_layer(&req), 0);
        EXPECT_EQ(req.united, c.united);
        EXPECT_EQ(req.inverted, c.mirrored);
        PathLayer* res = req.layer;
        ASSERT_NE(res, nullptr);
        const int n = layr_query(res, LAYRQ_POOLS, nullptr);
        if (req.united) {
            EXPECT_GT(n, 0);
            std::vector<Pts> before;
            for (int i = 0; i < n; ++i) before.push_back(pool_pts(layer_pool(res, i)));
            layr_unite_pools_by_rule(&res, c.mirrored);
            ASSERT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), n);
            for (int i = 0; i < n; ++i) EXPECT_EQ(pool_pts(layer_pool(res, i)), before[size_t(i)]) << "loop " << i;
        }
        layr_free(res);
        layr_free(src);
    }
}

TEST_F(Contour, RawOffsetKeepsASingleSegment)
{
    PathLayer* src = make_layer({{{0, 0}, {10, 0}}});
    PathLayer* res = offset(src, 2, OFFS_RAW);
    ASSERT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 1);
    EXPECT_EQ(pool_pts(layer_pool(res, 0)), (Pts{{0, 2}, {10, 2}}));
    layr_free(res);
    layr_free(src);
}

TEST_F(Contour, OrientationOfTheSourceDecidesTheSide)
{
    struct Case {
        int flags;
        double area;
    };
    // A counter-clockwise square: a positive distance moves it inwards
    // unless it is oriented first (outer loops clockwise); the inverted
    // rule keeps it counter-clockwise.
    const Case cases[] = {
        {OFFS_CORNERS, -16 * 16},
        {OFFS_CORNERS | OFFS_ORIENT, 24 * 24},
        {OFFS_CORNERS | OFFS_ORIENT | OFFS_ORIENT_INVERT, -16 * 16},
    };
    for (const Case& c : cases) {
        PathLayer* src = make_layer({square(20, 0, 0, true)});
        PathLayer* res = offset(src, 2, c.flags);
        EXPECT_NEAR(layer_area(res), c.area, 1e-9) << c.flags;
        layr_free(res);
        layr_free(src);
    }
}

// A traced letter O of pixels of side px, its outline of radius 20 px and
// its counter of radius 10 px both standing on the bottom row, so that the
// counter's bottom edge runs along the outline's (a stroke drawn to
// nothing there). The outline starts with its bottom edge.
std::vector<Pts> traced_o_touching_along_a_run(double px)
{
    const auto rows = [px](double r, bool ccw) {
        // Half the width of each row of pixels within the circle of radius
        // r pixels standing on y = 0.
        std::vector<double> half;
        for (int j = 0; j < int(2 * r); ++j)
            half.push_back(std::floor(std::sqrt(r * r - (r - j - 0.5) * (r - j - 0.5))));
        Pts p;
        for (size_t j = 0; j < half.size(); ++j) {  // up the right side
            p.push_back({half[j] * px, double(j) * px});
            p.push_back({half[j] * px, double(j + 1) * px});
        }
        for (size_t j = half.size(); j-- > 0;) {  // down the left side
            p.push_back({-half[j] * px, double(j + 1) * px});
            p.push_back({-half[j] * px, double(j) * px});
        }
        // Counter-clockwise so far (y up), the bottom edge closing it;
        // clockwise it starts with the bottom edge.
        p.erase(std::unique(p.begin(), p.end()), p.end());
        if (!ccw) {
            std::reverse(p.begin(), p.end());
            std::rotate(p.begin(), p.end() - 1, p.end());
        }
        return closed(p);
    };
    return {rows(20, false), rows(10, true)};
}

// Loops that touch without crossing still nest: a hole touching its
// outline at a corner or running along a stretch of its side, outlines
// meeting at a corner as a traced picture's loops do. Oriented by the
// inverted rule and offset by the negated distance, every loop is turned
// and the contour is the plain rule's, run the other way round; both are
// GEOS's.
TEST_F(Contour, TouchingLoopsAreOrientedAlikeByEitherRule)
{
    struct Case {
        const char* name;
        std::vector<Pts> loops;
        double d;
    };
    // A square with a notch-shaped hole along one side, the hole's edge
    // running along the middle of the side (the outline's first side, or a
    // later one).
    const Pts notched = closed({{0, 0}, {0, 40}, {40, 40}, {40, 0}});
    const Pts notch_bottom = closed({{10, 0}, {30, 0}, {30, 6}, {10, 6}});
    const Pts notch_left = closed({{0, 10}, {6, 10}, {6, 30}, {0, 30}});
    const std::vector<Pts> o = traced_o_touching_along_a_run(0.5);
    const std::vector<Case> cases = {
        {"hole touching its outline's corner, in", {square(40), square(10, 0, 0, true)}, -1},
        {"hole touching its outline's corner, out", {square(40), square(10, 0, 0, true)}, 1},
        {"outlines meeting at a corner, in", {square(20), square(20, 20, 20)}, -1},
        {"outlines meeting at a corner, out", {square(20), square(20, 20, 20)}, 1},
        {"outline with a hole beside one it touches",
         {square(20), square(6, 7, 7, true), square(20, 20, 20)},
         -1},
        {"hole along its outline's first side, in", {notched, notch_left}, -1},
        {"hole along its outline's first side, out", {notched, notch_left}, 1},
        {"hole along a later side of its outline, in", {notched, notch_bottom}, -1},
        {"hole along a later side of its outline, out", {notched, notch_bottom}, 1},
        {"traced letter whose counter runs along its outline, in", o, -0.5},
        {"traced letter whose counter runs along its outline, out", o, 1},
    };
    Geos geos;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathLayer* src = make_layer(c.loops);
        PathLayer* plain = offset(src, c.d, OFFS_CORNERS | OFFS_ORIENT);
        PathLayer* inverted = offset(src, -c.d, OFFS_CORNERS | OFFS_ORIENT | OFFS_ORIENT_INVERT);
        EXPECT_GT(layer_area(plain), 0);
        EXPECT_NEAR(layer_area(inverted), -layer_area(plain), 1e-9);
        // GEOS's union of each outline's own mitred buffer, less each
        // hole's own: a hole is offset as a loop of its own, so that
        // outwards one that meets its outline stays closed by a strip of
        // twice the distance (inwards this is GEOS's buffer of the region).
        GEOSGeometry* want = GEOSGeom_createEmptyPolygon_r(geos.h());
        for (bool holes : {false, true})
            for (const Pts& r : c.loops) {
                double a2 = 0;
                for (size_t k = 1; k < r.size(); ++k)
                    a2 += (r[k - 1].first - r[k].first) * (r[k - 1].second + r[k].second);
                if ((a2 > 0) != holes) continue;
                GEOSGeometry* g = geos.ring_polygon(r);
                GEOSGeometry* b = geos.buffer(g, holes ? -c.d : c.d, true);
                GEOSGeometry* next = holes ? GEOSDifference_r(geos.h(), want, b) : GEOSUnion_r(geos.h(), want, b);
                geos.free(g);
                geos.free(b);
                geos.free(want);
                want = next;
            }
        for (PathLayer* res : {plain, inverted}) {
            GEOSGeometry* ours = geos.parity(res);
            EXPECT_LT(geos.xor_area(ours, want), 1e-6) << "area " << geos.area(ours) << " want " << geos.area(want);
            geos.free(ours);
        }
        geos.free(want);
        EXPECT_EQ(layr_query(inverted, LAYRQ_POOLS, nullptr), layr_query(plain, LAYRQ_POOLS, nullptr));
        layr_free(inverted);
        layr_free(plain);
        layr_free(src);
    }
}

TEST_F(Contour, EmptySourceAndFreedSource)
{
    PathLayer* empty = layr_new(1);
    PathLayer* res = offset(empty, 2);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 0);
    layr_free(res);
    layr_free(empty);

    PathLayer* src = make_layer({square(10)});
    OffsetParams req{OFFS_CORNERS | OFFS_FREE_SOURCE, src, 1, 0, 0, 0, 0};
    ASSERT_EQ(contour_offset_layer(&req), 0);
    EXPECT_NE(req.layer, src);
    EXPECT_EQ(layr_query(req.layer, LAYRQ_POOLS, nullptr), 1);
    layr_free(req.layer);  // the source is gone; the sanitizer sees a double free
}

TEST_F(Contour, DistanceZeroStillTrims)
{
    // A figure eight is split at its crossing; with the side flag clear
    // only its clockwise lobe is kept.
    Pts eight = closed({{0, 0}, {0, 10}, {10, 0}, {10, 10}});
    PathLayer* src = make_layer({eight});
    PathLayer* res = offset(src, 0);
    ASSERT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), 1);
    EXPECT_NEAR(layer_area(res), 25, 1e-9);
    layr_free(res);
    layr_free(src);
}

// The trimming finds every crossing of a raw line with itself. The line
// is made of long stretches that go one way in x and in y, which the
// search pairs as wholes and halves, and of single steps that turn back;
// its crossings are counted over all pairs of its segments.
TEST_F(Contour, TrimmingFindsEveryCrossingOfALongLine)
{
    auto side = [](const PathPoint& a, const PathPoint& b, const PathPoint& c) {
        const double v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        return v > 0 ? 1 : v < 0 ? -1 : 0;
    };
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> step(0.05, 1.5);
        std::uniform_int_distribution<int> run(1, 80);
        std::vector<PathPoint> pts{{PT_MOVE, 0, 0}};
        while (pts.size() < 2500) {
            // Heads back towards the middle of a 60 mm square when outside it.
            const PathPoint& at = pts.back();
            const double sx = std::fabs(at.x) > 30 ? (at.x > 0 ? -1 : 1) : (rng() & 1 ? 1 : -1);
            const double sy = std::fabs(at.y) > 30 ? (at.y > 0 ? -1 : 1) : (rng() & 1 ? 1 : -1);
            for (int k = run(rng); k > 0; --k) {
                const PathPoint& last = pts.back();
                pts.push_back({PT_LINE, last.x + sx * step(rng), last.y + sy * step(rng)});
            }
        }
        pts.push_back({PT_LINE, 0, 0});
        const int n = static_cast<int>(pts.size());
        const int segs = n - 1;
        int crossings = 0;
        for (int i = 0; i < segs; ++i)
            for (int j = i + 2; j < segs; ++j) {
                if (i == 0 && j == segs - 1) continue;  // neighbours across the closing point
                const PathPoint &a = pts[size_t(i)], &b = pts[size_t(i) + 1];
                const PathPoint &c = pts[size_t(j)], &d = pts[size_t(j) + 1];
                if (side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0) ++crossings;
            }
        ASSERT_GT(crossings, 100) << seed;
        PointPool* raw = pool_new(n);
        ASSERT_EQ(pool_set_points(raw, 0, pts.data(), n), 0);
        PathLayer* kept = contour_trim_self_intersections(raw, 1, 0, 1);
        ASSERT_NE(kept, nullptr);
        // Each crossing is inserted into the raw line once for each of its
        // two segments.
        EXPECT_EQ(pool_query(raw, POOLQ_COUNT, nullptr) - n, 2 * crossings) << seed;
        layr_free(kept);
        pool_free(raw);
    }
}

TEST(ContourCrossings, CompareOrdersByPositionThenDistance)
{
    ContourCrossing a{0, 0, 1.0, 3, 0, 0, -1};
    ContourCrossing b{0, 0, 2.0, 3, 0, 0, -1};
    ContourCrossing c{0, 0, 0.5, 4, 0, 0, -1};
    EXPECT_EQ(contour_crossing_compare(&a, &b), -1);
    EXPECT_EQ(contour_crossing_compare(&b, &a), 1);
    EXPECT_EQ(contour_crossing_compare(&b, &c), -1);
    EXPECT_EQ(contour_crossing_compare(&a, &a), 1);
}

}  // namespace

// The first trimming stage alone: a line that crosses itself twice, the
// second loop inside the first. The sides of each crossing find each other
// in list order, and of the two entering crossings only the inner one (the
// count's highest level) stays entering.
TEST(ContourCrossings, PairAndCountKeepsTheInnermostEntry)
{
    // Out of order on purpose; partner holds the crossing's number.
    std::vector<ContourCrossing> list = {
        {0, 0, 0.5, 7, 0, 0, 0},  // crossing 0, leaving
        {0, 0, 0.5, 2, 1, 0, 1},  // crossing 1, entering
        {0, 0, 0.5, 1, 1, 0, 0},  // crossing 0, entering
        {0, 0, 0.5, 5, 0, 0, 1},  // crossing 1, leaving
    };
    contour_pair_and_count(list);
    const int32_t want_pos[] = {1, 2, 5, 7};
    const int32_t want_partner[] = {3, 2, 1, 0};
    const int16_t want_enter[] = {0, 1, 0, 0};
    const int32_t want_winding[] = {0, 1, 0, -1};
    for (size_t e = 0; e < list.size(); ++e) {
        EXPECT_EQ(list[e].pos, want_pos[e]) << e;
        EXPECT_EQ(list[e].partner, want_partner[e]) << e;
        EXPECT_EQ(list[e].enter, want_enter[e]) << e;
        EXPECT_EQ(list[e].winding, want_winding[e]) << e;
    }
    std::vector<ContourCrossing> none;
    contour_pair_and_count(none);
    EXPECT_TRUE(none.empty());
}

namespace {

// Outlines of one layer that overlap one another, offset inwards and
// outwards: the result is the union of each outline's own offset, GEOS's
// mitred buffers of the outlines one by one, united. A corner of one
// outline inside the other (whose offset line winds round it the wrong
// way) leaves no hole that neither outline's own offset has.
struct OverlapCase {
    const char* name;
    std::vector<Pts> outlines;
    double d;
    double area;  // the expected area, or 0 to take GEOS's alone
};

TEST_F(Contour, OverlappingOutlinesGiveTheUnionOfTheirOwnOffsets)
{
    const Pts tri_a = closed({{0, 0}, {0, 30}, {30, 0}});
    const Pts tri_b = closed({{5, 5}, {60, 10}, {60, 0}});
    auto reversed = [](Pts p) {
        std::reverse(p.begin(), p.end());
        return p;
    };
    const std::vector<OverlapCase> cases = {
        {"squares -1", {square(20), square(20, 10, 10)}, -1, 584},
        {"squares -2", {square(20), square(20, 10, 10)}, -2, 476},
        {"squares +1", {square(20), square(20, 10, 10)}, 1, 0},
        {"triangles -1", {tri_a, tri_b}, -1, 0},
        {"triangles +1", {tri_a, tri_b}, 1, 0},
        {"triangles -1, listed the other way", {tri_b, tri_a}, -1, 0},
        {"mirrored squares -1", {reversed(square(20)), reversed(square(20, 10, 10))}, 1, 584},
        {"chain of squares -1.5", {square(20), square(20, 10, 10), square(20, 20, 0), square(20, 30, 10)}, -1.5, 0},
        {"star over a square -1", {square(30), star(5, 20, 8, 30, 30)}, -1, 0},
        {"nested crossing squares -1", {square(40), square(10, 15, 15, true), square(20, 10, 30)}, -1, 0},
    };
    Geos geos;
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // GEOS's buffer of each outline alone (turned clockwise, the
        // distance as the layer's rule reads it), united.
        const bool mirrored = std::string(c.name).rfind("mirrored", 0) == 0;
        GEOSGeometry* expected = nullptr;
        for (const Pts& o : c.outlines) {
            const Pts cw = mirrored ? reversed(o) : o;
            PathLayer* one = make_layer({cw});
            GEOSGeometry* poly = geos.parity(one);
            GEOSGeometry* b = geos.mitred_buffer(poly, mirrored ? -c.d : c.d, 1e6);
            geos.free(poly);
            layr_free(one);
            if (!expected) {
                expected = b;
                continue;
            }
            GEOSGeometry* u = GEOSUnion_r(geos.h(), expected, b);
            geos.free(expected);
            geos.free(b);
            expected = u;
        }
        // A hole drawn counter-clockwise inside the first square is a hole
        // of that outline: its own offset is taken from the square's.
        if (std::string(c.name).rfind("nested", 0) == 0) {
            PathLayer* holed = make_layer({c.outlines[0], c.outlines[1]});
            GEOSGeometry* poly = geos.parity(holed);
            GEOSGeometry* b = geos.mitred_buffer(poly, c.d, 1e6);
            PathLayer* third = make_layer({c.outlines[2]});
            GEOSGeometry* p3 = geos.parity(third);
            GEOSGeometry* b3 = geos.mitred_buffer(p3, c.d, 1e6);
            geos.free(expected);
            expected = GEOSUnion_r(geos.h(), b, b3);
            for (GEOSGeometry* g : {poly, b, p3, b3}) geos.free(g);
            layr_free(holed);
            layr_free(third);
        }
        PathLayer* src = make_layer(c.outlines);
        // With the corner rule and a limit below the sharpest corner here
        // (the second triangle's tip of ten degrees), every corner is
        // mitred as without it.
        for (int flags : {int(OFFS_CORNERS), 0}) {
            PathLayer* res = offset(src, c.d, flags, 5);
            ASSERT_NE(res, nullptr);
            GEOSGeometry* ours = geos.nonzero_region(layer_rings(res));
            if (c.area > 0) {
                EXPECT_NEAR(geos.area(ours), c.area, 1e-6);
            }
            EXPECT_NEAR(geos.area(ours), geos.area(expected), 1e-6 * geos.area(expected));
            EXPECT_LT(geos.xor_area(ours, expected), 1e-6 * geos.area(expected));
            EXPECT_EQ(geos.loops(ours, 1e-4), geos.loops(expected, 1e-4));
            // Every loop of the result bounds the region: none lies inside
            // it as a hole of its own.
            EXPECT_EQ(layr_query(res, LAYRQ_POOLS, nullptr), geos.loops(expected, 1e-4));
            geos.free(ours);
            layr_free(res);
        }
        geos.free(expected);
        layr_free(src);
    }
}

}  // namespace

namespace {

// A random outline round (cx, cy): a star, a wavy ring, a polygon or a
// thin bar, clockwise, of up to r across.
Pts random_outline(std::mt19937& rng, double cx, double cy, double r)
{
    std::uniform_real_distribution<double> u(0, 1);
    switch (rng() % 4) {
    case 0:
        return star(3 + int(rng() % 6), r, r * (0.3 + 0.5 * u(rng)), cx, cy);
    case 1: {
        Pts p = wavy(60 + int(rng() % 200), r * 0.8, r * 0.15 * u(rng), 3 + int(rng() % 9));
        for (auto& q : p) q.first += cx, q.second += cy;
        return p;
    }
    case 2:
        return circle(r, 3 + int(rng() % 7), cx, cy);
    default: {
        const double a = M_PI * u(rng), w = r * (0.1 + 0.3 * u(rng));
        const double c = std::cos(a), s = std::sin(a);
        return closed({{cx - r * c - w * s, cy - r * s + w * c},
                       {cx + r * c - w * s, cy + r * s + w * c},
                       {cx + r * c + w * s, cy + r * s - w * c},
                       {cx - r * c + w * s, cy - r * s - w * c}});
    }
    }
}

// Pairs and chains of overlapping outlines, drawn from seeds: two to five
// outlines side by side at random overlaps (crossing, or apart; an outline
// wholly inside another would be that one's hole), sometimes with a hole
// in the first, both orientations (a mirrored layer's outlines run
// counter-clockwise), offset inwards and outwards with and without the
// corner rule. The region the result's loops enclose is GEOS's union of
// each outline's own mitred buffer (the first with its hole, unless
// another outline covers that). Seeds 0 to 59 in CI, and the seeds that
// showed faults: a hole's grown region taken from another outline that
// overlaps its own (76, 145, 167, 469, 481, 821), a corner of an outline
// reaching out of another between the points its nesting was judged at,
// so that it was turned into a hole (169, 238, 333), a hole that another
// outline covers whole (1354, 1474, 2027, 4965) and a hole that shrinks
// to nothing (365, where GEOS keeps a speck of it turned inside out);
// MORVEK_OVERLAP_SWEEP=first:end takes another range by hand, and
// MORVEK_OVERLAP_DUMP=1 prints a failing seed's outlines and both regions.
TEST_F(Contour, OverlappingOutlinesFromSeedsGiveTheUnionOfTheirOwnOffsets)
{
    std::vector<unsigned> seeds = {76, 145, 167, 469, 481, 821, 169, 238, 333, 1354, 1474, 2027, 4965, 365};
    for (unsigned s = 0; s < 60; ++s) seeds.push_back(s);
    if (const char* v = std::getenv("MORVEK_OVERLAP_SWEEP")) {
        unsigned first = 0, end = 0;
        std::sscanf(v, "%u:%u", &first, &end);
        seeds.clear();
        for (unsigned s = first; s < end; ++s) seeds.push_back(s);
    }
    Geos geos;
    auto reversed = [](Pts p) {
        std::reverse(p.begin(), p.end());
        return p;
    };
    for (unsigned seed : seeds) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0, 1);
        const int count = 2 + int(rng() % 4);
        std::vector<Pts> outlines;
        double first_x = 0, first_y = 0;
        // Drawn again while one outline lies wholly inside another.
        for (bool nested = true; nested;) {
            outlines.clear();
            double x = 0, y = 0;
            for (int k = 0; k < count; ++k) {
                const double r = 8 + 12 * u(rng);
                x += r * (0.6 + 0.8 * u(rng));
                y = 20 * u(rng);
                outlines.push_back(random_outline(rng, x, y, r));
                if (k == 0) first_x = x, first_y = y;
            }
            std::vector<GEOSGeometry*> polys;
            for (const Pts& o : outlines) {
                PathLayer* l = make_layer({o});
                polys.push_back(geos.parity(l));
                layr_free(l);
            }
            nested = false;
            for (size_t i = 0; i < polys.size(); ++i)
                for (size_t j = 0; j < polys.size(); ++j)
                    if (i != j && GEOSContains_r(geos.h(), polys[i], polys[j]) == 1) nested = true;
            for (GEOSGeometry* g : polys) geos.free(g);
        }
        const bool holed = rng() % 3 == 0;
        const Pts hole = reversed(circle(2 + 2 * u(rng), 5 + int(rng() % 20), first_x, first_y));
        const bool mirrored = rng() % 2 == 0;
        const double d = (rng() % 2 ? 1 : -1) * (0.3 + 3 * u(rng));
        const int flags = rng() % 2 ? int(OFFS_CORNERS) : 0;
        char what[120];
        std::snprintf(what, sizeof what, "seed %u: %d outlines%s%s, distance %.3f%s", seed, count,
                      holed ? ", a hole in the first" : "", mirrored ? ", mirrored" : "", d,
                      flags ? ", corner rule" : "");
        SCOPED_TRACE(what);
        // The hole lies inside the first outline only where that holds it.
        // Where another outline covers it whole too, the drawing fills its
        // ground (two outlines round it, one hole): it is no hole of the
        // drawing, and no outline's contour has it.
        std::vector<Pts> first_outline{outlines[0]};
        bool covered = false;
        {
            PathLayer* h = make_layer({hole});
            GEOSGeometry* c = geos.parity(h);
            for (size_t k = 0; holed && k < outlines.size(); ++k) {
                PathLayer* one = make_layer({outlines[k]});
                GEOSGeometry* p = geos.parity(one);
                const bool inside = GEOSContains_r(geos.h(), p, c) == 1;
                if (k == 0 && inside) first_outline.push_back(hole);
                if (k > 0 && inside) covered = true;
                geos.free(p);
                layr_free(one);
            }
            geos.free(c);
            layr_free(h);
        }
        covered = covered && first_outline.size() > 1;
        GEOSGeometry* expected = nullptr;
        std::vector<Pts> all;
        for (size_t k = 0; k < outlines.size(); ++k) {
            std::vector<Pts> own = k == 0 ? first_outline : std::vector<Pts>{outlines[k]};
            for (const Pts& p : own) all.push_back(mirrored ? reversed(p) : p);
            if (covered && k == 0) own.pop_back();
            PathLayer* l = make_layer(own);
            GEOSGeometry* poly = geos.parity(l);
            // With the corner rule at a limit below every corner here, the
            // corners are mitred as without it.
            GEOSGeometry* b = geos.mitred_buffer(poly, d, 1e6);
            geos.free(poly);
            layr_free(l);
            if (!expected) {
                expected = b;
                continue;
            }
            GEOSGeometry* un = GEOSUnion_r(geos.h(), expected, b);
            geos.free(expected);
            geos.free(b);
            expected = un;
        }
        PathLayer* src = make_layer(all);
        PathLayer* res = offset(src, mirrored ? -d : d, flags, 0.5);
        ASSERT_NE(res, nullptr);
        GEOSGeometry* ours = geos.nonzero_region(layer_rings(res));
        const double a = geos.area(expected);
        if (std::getenv("MORVEK_OVERLAP_DUMP") && geos.xor_area(ours, expected) > 1e-6 * a + 1e-3) {
            for (const Pts& p : all) {
                std::printf("SRC");
                for (auto& q : p) std::printf(" %.4f,%.4f", q.first, q.second);
                std::printf("\n");
            }
            for (const auto& [name, g] : {std::make_pair("OURS", ours), std::make_pair("EXP", expected)}) {
                char* w = GEOSGeomToWKT_r(geos.h(), g);
                std::printf("%s %s\n", name, w);
                GEOSFree_r(geos.h(), w);
            }
        }
        EXPECT_LT(geos.xor_area(ours, expected), 1e-6 * a + 1e-3);
        EXPECT_EQ(geos.loops(ours, 1e-3), geos.loops(expected, 1e-3));
        geos.free(ours);
        geos.free(expected);
        layr_free(res);
        layr_free(src);
    }
}

}  // namespace
