// Crossings and booleans of point pools, the walk helpers and the layer
// booleans.
#include "core/arry.h"
#include "document/objbool.h"
#include "geometry/layerbool.h"
#include "geometry/loopinfo.h"
#include "geometry/poolcross.h"
#include "geometry/poolwalk.h"
#include "objfix.h"

#include <random>
#include <utility>
#include <vector>

using namespace objbool_test;

namespace {

int crossing_points(PointPool* p)
{
    int n = 0;
    for (int i = 0; i < pool_query(p, POOLQ_COUNT, nullptr); ++i) n += pool_points(p)[i].code == PT_CROSSING;
    return n;
}

GEOSGeometry* geos_op(const Geos& g, int op, const Rings& a, const Rings& b)
{
    GEOSGeometry* ga = g.region(a);
    GEOSGeometry* gb = g.region(b);
    GEOSGeometry* r = op == 0   ? GEOSUnion_r(g.h(), ga, gb)
                      : op == 1 ? GEOSDifference_r(g.h(), ga, gb)
                                : GEOSIntersection_r(g.h(), ga, gb);
    g.free(ga);
    g.free(gb);
    return r;
}

}  // namespace

TEST_F(BoolTest, CrossingPointsGoIntoBothPools)
{
    PointPool* a = make_pool(rect(0, 0, 2, 2));
    PointPool* b = make_pool(rect(1, 1, 3, 3));
    ArryHeader* list = nullptr;
    ASSERT_EQ(poly_pool_crossings(nullptr, a, 0, 0, nullptr, b, 0, 0, &list, 0, 0), 0);
    ASSERT_EQ(arry_count(list), 2);
    EXPECT_EQ(crossing_points(a), 2);
    EXPECT_EQ(crossing_points(b), 2);
    for (int i = 0; i < 2; ++i) {
        PoolCrossing r{};
        arry_get(list, i, &r);
        bool in_a = false, in_b = false;
        for (int k = 0; k < pool_query(a, POOLQ_COUNT, nullptr); ++k)
            in_a |= pool_points(a)[k].code == PT_CROSSING && pool_points(a)[k].x == r.x && pool_points(a)[k].y == r.y;
        for (int k = 0; k < pool_query(b, POOLQ_COUNT, nullptr); ++k)
            in_b |= pool_points(b)[k].code == PT_CROSSING && pool_points(b)[k].x == r.x && pool_points(b)[k].y == r.y;
        EXPECT_TRUE(in_a && in_b);
        // One outline passes into the other where the other leaves it.
        EXPECT_NE(r.a_before_in_b, r.a_after_in_b);
        EXPECT_NE(r.a_before_in_b, r.b_before_in_a);
    }
    arry_destroy(list);
    pool_free(a);
    pool_free(b);

    PointPool* e = pool_new(1);
    PointPool* f = make_pool(rect(0, 0, 1, 1));
    ArryHeader* l2 = nullptr;
    EXPECT_EQ(poly_pool_crossings(nullptr, e, 0, 0, nullptr, f, 0, 0, &l2, 0, 0), POOLX_EMPTY_A);
    EXPECT_EQ(poly_pool_crossings(nullptr, f, 0, 0, nullptr, e, 0, 0, &l2, 0, 0), POOLX_EMPTY_B);
    if (l2) arry_destroy(l2);
    pool_free(e);
    pool_free(f);
}

// One segment of A crosses two segments of B in the opposite order of B's
// points: both crossings are found and lie on A in their order.
TEST_F(BoolTest, CrossingsOfOneSegmentAreAllFound)
{
    PointPool* a = make_pool(rect(0, 0, 10, 2));
    PointPool* b = make_pool(closed({{8, -1}, {8, 5}, {2, 5}, {2, -1}}));
    ArryHeader* list = nullptr;
    ASSERT_EQ(poly_pool_crossings(nullptr, a, 0, 0, nullptr, b, 0, 0, &list, 0, 0), 0);
    EXPECT_EQ(arry_count(list), 4);
    EXPECT_EQ(crossing_points(a), 4);
    Pts pa = pool_pts(a);
    // Along the top edge from (0, 2) to (10, 2) the crossings come at x 2, then 8.
    std::vector<double> top;
    for (size_t i = 0; i < pa.size(); ++i)
        if (pool_points(a)[i].code == PT_CROSSING && pa[i].second == 2) top.push_back(pa[i].first);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_LT(top[0], top[1]);
    arry_destroy(list);
    pool_free(a);
    pool_free(b);
}

TEST_F(BoolTest, UnionOfTwoPools)
{
    PointPool* a = make_pool(rect(0, 0, 2, 2));
    PointPool* b = make_pool(rect(1, 1, 3, 3));
    PointPool* u = poly_bool_two_pools(a, b, 0);
    ASSERT_NE(u, nullptr);
    const int n = pool_query(u, POOLQ_COUNT, nullptr);
    ASSERT_GE(n, 8);
    EXPECT_EQ(pool_points(u)[0].code, PT_MOVE);
    EXPECT_EQ(pool_points(u)[n - 1].code, PT_CLOSE);
    EXPECT_EQ(pool_points(u)[0].x, pool_points(u)[n - 1].x);
    EXPECT_EQ(pool_points(u)[0].y, pool_points(u)[n - 1].y);
    Geos g;
    GEOSGeometry* e = geos_op(g, 0, {rect(0, 0, 2, 2)}, {rect(1, 1, 3, 3)});
    expect_region(g, {pool_pts(u)}, e);
    g.free(e);
    // Both pools keep their crossing points.
    EXPECT_EQ(crossing_points(a), 2);
    EXPECT_EQ(crossing_points(b), 2);
    pool_free(u);
    pool_free(a);
    pool_free(b);
}

TEST_F(BoolTest, UnionOfTwoPoolsWithManyCrossings)
{
    Pts sa = star(0, 0, 9, 10, 5), sb = ngon(1, 0.5, 7.5, 40);
    PointPool* a = make_pool(sa);
    PointPool* b = make_pool(sb);
    PointPool* u = poly_bool_two_pools(a, b, 0);
    ASSERT_NE(u, nullptr);
    Geos g;
    GEOSGeometry* e = geos_op(g, 0, {sa}, {sb});
    // The union's outline is one loop plus the pockets between the tips:
    // every loop of the walk together covers the union by parity.
    Pts all = pool_pts(u);
    Rings loops;
    for (int i = 0; i < pool_query(u, POOLQ_COUNT, nullptr); ++i) {
        if (pool_points(u)[i].code == PT_MOVE) loops.emplace_back();
        loops.back().push_back(all[size_t(i)]);
    }
    expect_region(g, loops, e);
    g.free(e);
    pool_free(u);
    pool_free(a);
    pool_free(b);
}

TEST_F(BoolTest, TwoPoolsThatDoNotCrossGiveNothing)
{
    struct C {
        const char* name;
        Pts a, b;
    };
    const C table[] = {{"touching along an edge", rect(0, 0, 1, 1), rect(1, 0, 2, 1)},
                       {"apart", rect(0, 0, 1, 1), rect(3, 0, 4, 1)},
                       {"nested", rect(0, 0, 10, 10), rect(2, 2, 4, 4)}};
    for (const C& c : table) {
        SCOPED_TRACE(c.name);
        PointPool* a = make_pool(c.a);
        PointPool* b = make_pool(c.b);
        EXPECT_EQ(poly_bool_two_pools(a, b, 0), nullptr);
        pool_free(a);
        pool_free(b);
    }
}

// Combines two pools in every mode and compares the result with GEOS. With
// strict, nothing may be set apart, A must come back without crossing
// points and B unchanged.
static void combine_like_geos(const char* name, const Pts& pa, const Pts& pb, bool strict)
{
    Geos g;
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(testing::Message() << name << " mode " << mode);
        PointPool* a = make_pool(pa);
        PointPool* b = make_pool(pb);
        PathLayer* sep = layr_new(1);
        int err = 1;
        PathLayer* r = poly_combine_pools(&a, &b, sep, nullptr, mode, 0, 0, 0, &err);
        EXPECT_NE(r, nullptr);
        EXPECT_EQ(err, 0);
        if (r) {
            if (strict) {
                EXPECT_EQ(layr_query(sep, LAYRQ_POOLS, nullptr), 0);
            }
            GEOSGeometry* e = geos_op(g, mode, {pa}, {pb});
            expect_region(g, layer_rings(r), e);
            g.free(e);
            if (strict) {
                EXPECT_EQ(crossing_points(a), 0);
                EXPECT_EQ(pool_pts(b), pb);
            }
            layr_free(r);
        }
        layr_free(sep);
        pool_free(a);
        pool_free(b);
    }
}

TEST_F(BoolTest, CombinePoolsMatchesGeos)
{
    struct C {
        const char* name;
        Pts a, b;
    };
    const C table[] = {{"overlap", rect(0, 0, 10, 10), rect(5, 5, 15, 15)},
                       {"bar", rect(0, 0, 10, 10), rect(-2, 4, 12, 6)},
                       {"star", star(0, 0, 6, 10, 4), ngon(2, 1, 6, 29)},
                       {"half overlap, top and bottom edges on one line", rect(0, 0, 20, 20), rect(10, 0, 30, 20)}};
    for (const C& c : table) combine_like_geos(c.name, c.a, c.b, true);
}

TEST_F(BoolTest, CombineNestedAndApartPools)
{
    Geos g;
    {
        // The inner square is kept as a hole beside the outer one.
        PointPool* a = make_pool(rect(0, 0, 10, 10));
        PointPool* b = make_pool(rect(3, 3, 6, 6));
        PathLayer* sep = layr_new(1);
        PathLayer* r = poly_combine_pools(&a, &b, sep, nullptr, POOLB_DIFFERENCE, 0, 0, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(layr_query(r, LAYRQ_POOLS, nullptr), 2);
        GEOSGeometry* e = geos_op(g, 1, {rect(0, 0, 10, 10)}, {rect(3, 3, 6, 6)});
        expect_region(g, layer_rings(r), e);
        g.free(e);
        layr_free(r);
        layr_free(sep);
        pool_free(a);
        pool_free(b);
    }
    {
        // Apart: A into the result, B into the separate pools, both as
        // open paths of the same shape.
        PointPool* a = make_pool(rect(0, 0, 1, 1));
        PointPool* b = make_pool(rect(5, 0, 6, 1));
        PathLayer* sep = layr_new(1);
        PathLayer* r = poly_combine_pools(&a, &b, sep, nullptr, POOLB_UNION, 0, 0, 0);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(layr_query(r, LAYRQ_POOLS, nullptr), 1);
        ASSERT_EQ(layr_query(sep, LAYRQ_POOLS, nullptr), 1);
        EXPECT_EQ(layer_rings(r)[0], rect(0, 0, 1, 1));
        EXPECT_EQ(layer_rings(sep)[0], rect(5, 0, 6, 1));
        PointPool* p = nullptr;
        layr_get_pool(r, 0, &p);
        EXPECT_EQ(pool_points(p)[0].code, PT_MOVE);
        for (int i = 1; i < pool_query(p, POOLQ_COUNT, nullptr); ++i) EXPECT_EQ(pool_points(p)[i].code, PT_LINE);
        layr_free(r);
        layr_free(sep);
        pool_free(a);
        pool_free(b);
    }
}

TEST_F(BoolTest, IndexCrossingsDropsRepeatedPoints)
{
    PointPool* p = make_pool(closed({{0, 0}, {0, 5}, {0, 10}, {10, 10}, {10, 0}}));
    PathPoint c{PT_CROSSING, 0, 5};
    pool_set_point(p, 1, &c);
    pool_insert_points(p, 2, &c, 1);  // the same crossing point twice
    ArryHeader* list = poly_pool_crossing_list();
    PoolCrossing r{};
    r.x = 0;
    r.y = 5;
    r.index_b = 77;
    arry_append(list, &r);
    EXPECT_EQ(poly_pool_index_crossings(list, p, 0, 1), 0);  // mode 1 keeps both
    EXPECT_EQ(pool_query(p, POOLQ_COUNT, nullptr), 7);
    EXPECT_EQ(poly_pool_index_crossings(list, p, 0, 0), 0);
    EXPECT_EQ(pool_query(p, POOLQ_COUNT, nullptr), 6);
    arry_get(list, 0, &r);
    EXPECT_EQ(r.index_a, 1);
    EXPECT_EQ(r.index_b, 77);
    PointPool* e = pool_new(1);
    EXPECT_EQ(poly_pool_index_crossings(list, e, 0, 0), -10);
    arry_clear(list);
    EXPECT_EQ(poly_pool_index_crossings(list, p, 0, 0), -10);
    arry_destroy(list);
    pool_free(p);
    pool_free(e);
}

TEST_F(BoolTest, KeepRules)
{
    struct C {
        int op, reverse, hole_a, hole_b;
        int aB, bA, aA, bAa;
        int side, dir;
    };
    const C table[] = {
        {0, 0, 0, 0, 1, 0, 0, 1, 0, 1},                                   // union: A leaves B, follow A
        {0, 0, 0, 0, 0, 1, 1, 0, 1, 1},                                   // union: follow B
        {0, 0, 1, 1, 1, 0, 0, 1, 1, 1},                                   // union of two holes: the other side
        {0, 0, 0, 0, 1, 1, 1, 0, 1, 1},                                   // union, equal before-probes: by aA
        {1, 0, 0, 0, 1, 0, 0, 1, 0, 1},                                   // difference: A forward
        {1, 0, 0, 0, 0, 1, 1, 0, 1, -1},                                  // difference: B backwards
        {1, 0, 1, 1, 0, 1, 1, 0, 0, 1},                                   // both holes: side and direction flip
        {1, 0, 1, 0, 1, 0, 0, 1, 0, -1},                                  // first a hole: direction flips
        {1, 1, 0, 0, 1, 1, 0, 0, 0, 1},                                   // difference, reverse set
        {1, 1, 0, 0, 1, 0, 0, 0, 1, 1},  {2, 0, 0, 0, 1, 0, 0, 1, 1, 1},  // intersection
        {2, 0, 1, 1, 1, 0, 0, 1, 0, 1},                                   // intersection of two holes
        {4, 0, 1, 1, 0, 1, 0, 0, 1, 1},                                   // plain rule: no flips
        {4, 0, 0, 0, 1, 1, 0, 0, 0, 1},                                   // plain rule: A before B
        {0, 0, 0, 0, 0, 0, 0, 1, 0, 1},                                   // union, equal before-probes: by bAa
        {1, 1, 0, 0, 0, 1, 0, 0, 0, 1},                                   // difference, reverse set, only bA
        {1, 1, 0, 0, 0, 0, 1, 1, 99, 1},                                  // difference, reverse set, no probe
        {1, 0, 1, 1, 0, 0, 1, 1, 99, 1},                                  // difference, no probe: nothing flips
        {2, 0, 1, 1, 0, 0, 1, 1, 99, 1},                                  // intersection, no probe: nothing flips
    };
    for (const C& c : table) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " aB " << c.aB << " bA " << c.bA << " holes " << c.hole_a
                                        << c.hole_b);
        PoolCrossing r{};
        r.a_before_in_b = c.aB;
        r.b_before_in_a = c.bA;
        r.a_after_in_b = c.aA;
        r.b_after_in_a = c.bAa;
        int32_t dir = 99, side = 99;
        poly_pool_keep_rule(&r, c.op, int16_t(c.reverse), int16_t(c.hole_a), int16_t(c.hole_b), &dir, &side);
        EXPECT_EQ(side, c.side);
        EXPECT_EQ(dir, c.dir);
    }
    // No rule applies: the side keeps its value.
    PoolCrossing none{};
    int32_t dir = 5, side = 7;
    poly_pool_keep_rule(&none, 2, 0, 0, 0, &dir, &side);
    EXPECT_EQ(side, 7);
    EXPECT_EQ(dir, 1);
}

TEST_F(BoolTest, WalkPieceWrapsAndEndsAtTheNextCrossing)
{
    // A closed pool whose piece runs over its end: the closing point is
    // written as a line point and the start is not repeated.
    PointPool* p = make_pool(closed({{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
    pool_points(p)[4].code = PT_CLOSE;
    PathPoint c1{PT_CROSSING, 10, 5}, c2{PT_CROSSING, 0, 5};
    pool_insert_points(p, 3, &c1, 1);  // between (10,10) and (10,0)
    pool_insert_points(p, 1, &c2, 1);  // between (0,0) and (0,10)
    ArryHeader* list = poly_pool_crossing_list();
    PoolCrossing r1{}, r2{};
    r1.x = 10, r1.y = 5, r1.seq = 0;
    r2.x = 0, r2.y = 5, r2.seq = 1;
    arry_append(list, &r1);
    arry_append(list, &r2);
    poly_pool_index_crossings(list, p, 0, 0);
    arry_get(list, 0, &r1);
    PointPool* out = pool_new(4);
    PoolCrossing next{};
    int32_t idx = -1;
    ASSERT_EQ(poly_pool_walk_piece(&next, p, out, list, &r1, &idx, 1, 0), 0);
    EXPECT_EQ(idx, 1);
    EXPECT_EQ(next.x, 0);
    EXPECT_EQ(next.y, 5);
    EXPECT_EQ(next.used, 1);
    Pts got = pool_pts(out);
    EXPECT_EQ(got, (Pts{{10, 0}, {0, 0}}));
    for (int i = 0; i < pool_query(out, POOLQ_COUNT, nullptr); ++i) EXPECT_EQ(pool_points(out)[i].code, PT_LINE);

    // Every record used: a whole round finds no continuation and ends.
    PoolCrossing* recs = static_cast<PoolCrossing*>(arry_data(list));
    recs[0].used = recs[1].used = 1;
    EXPECT_EQ(poly_pool_walk_piece(&next, p, out, list, &r1, &idx, -1, 0), POOLW_NO_CONTINUATION);
    arry_destroy(list);
    pool_free(out);
    pool_free(p);
}

TEST_F(BoolTest, ObjectAssemblerUnitesOverlappingPools)
{
    Geos g;
    for (int op = 0; op < 3; ++op) {
        SCOPED_TRACE(op);
        Rings ra{rect(0, 0, 10, 10), rect(30, 0, 40, 10)}, rb{rect(5, 5, 15, 15)};
        Obj a({ra});
        Obj b({rb});
        LoopInfo* la = nullptr;
        LoopInfo* lb = nullptr;
        ASSERT_EQ(geo_object_loopinfos(a.get()->outline, &la, 1.5), 1);
        ASSERT_EQ(geo_object_loopinfos(b.get()->outline, &lb, 1.5), 1);
        ArryHeader* list = nullptr;
        EXPECT_EQ(poly_objects_pool_crossings(a.get(), la, b.get(), lb, &list, 0), 2);
        EXPECT_EQ(la[0].crossings, 2);
        EXPECT_EQ(la[1].crossings, 0);
        EXPECT_EQ(poly_objects_pool_assemble(a.get(), la, b.get(), lb, list, op, 0), 0);
        GEOSGeometry* e = geos_op(g, op, ra, rb);
        expect_region(g, container_rings(a.get()->outline), e);
        g.free(e);
        arry_destroy(list);
        loopinfo_free(la);
        loopinfo_free(lb);
    }
}

TEST_F(BoolTest, ObjectAssemblerTreatsASingleCrossingAsNone)
{
    // Triangle tip poking through one edge and touching the other at a vertex.
    Obj a({{rect(0, 0, 10, 10)}});
    Obj b({{closed({{10, 5}, {12, 8}, {12, 2}})}});
    LoopInfo* la = nullptr;
    LoopInfo* lb = nullptr;
    geo_object_loopinfos(a.get()->outline, &la, 1.5);
    geo_object_loopinfos(b.get()->outline, &lb, 1.5);
    ArryHeader* list = nullptr;
    EXPECT_EQ(poly_objects_pool_crossings(a.get(), la, b.get(), lb, &list, 0), 0);
    EXPECT_EQ(la[0].crossings, 0);
    arry_destroy(list);
    loopinfo_free(la);
    loopinfo_free(lb);
}

TEST_F(BoolTest, UnitePoolsOfALayer)
{
    Geos g;
    // A chain of overlapping squares, one apart, one inside, and a hole of
    // the separate square that must stay a hole; and the same mirrored (its
    // outlines counter-clockwise, its hole clockwise), united by that rule,
    // whose loops mirrored back are the same region and run by its rule.
    Rings rings{rect(0, 0, 10, 10), rect(8, 2, 18, 12),  rect(16, -3, 24, 6),
                rect(2, 2, 4, 4),   rect(40, 0, 50, 10), rect(43, 3, 47, 7, true)};
    auto mirror = [](Rings rs) {
        for (Pts& r : rs)
            for (auto& q : r) q.first = -q.first;
        return rs;
    };
    GEOSGeometry* e = g.read("MULTIPOLYGON(((0 0,0 10,8 10,8 12,18 12,18 6,24 6,24 -3,16 -3,16 2,10 2,10 0,0 0)),"
                             "((40 0,40 10,50 10,50 0,40 0),(43 3,47 3,47 7,43 7,43 3)))");
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "plain");
        PathLayer* l = make_layer(mirrored ? mirror(rings) : rings);
        if (mirrored)
            layr_unite_pools_by_rule(&l, true);
        else
            layr_unite_pools(&l);
        Rings r = layer_rings(l);
        EXPECT_EQ(r.size(), 3u);
        expect_region(g, mirrored ? mirror(r) : r, e);
        // Outlines clockwise (a positive area here), holes the other way;
        // mirrored, each the other way round.
        double signed_area = 0;
        for (int i = 0; i < layr_pool_count(l); ++i) {
            double a = 0;
            pool_area(layr_pool(l, i), &a);
            signed_area += a;
        }
        EXPECT_NEAR(signed_area, mirrored ? -g.area(e) : g.area(e), 1e-6);
        layr_free(l);
    }
    g.free(e);
}

TEST_F(BoolTest, UniteOverlappingClockwisePools)
{
    Rings rings{rect(0, 0, 10, 10), rect(5, 5, 15, 15), rect(30, 0, 40, 10), rect(2, 2, 4, 4, true)};
    PathLayer* l = make_layer(rings);
    int count = 0;
    PathLayer* u = layr_unite_overlapping(l, &count, 0);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(layr_query(u, LAYRQ_POOLS, nullptr), 2);  // the union and the square apart; the hole left out
    Geos g;
    GEOSGeometry* e =
        g.read("MULTIPOLYGON(((0 0,0 10,5 10,5 15,15 15,15 5,10 5,10 0,0 0)),((30 0,30 10,40 10,40 0,30 0)))");
    expect_region(g, layer_rings(u), e);
    g.free(e);
    layr_free(u);
    layr_free(l);
}

TEST_F(BoolTest, InsertCrossingsOfLayers)
{
    PathLayer* a = make_layer({rect(0, 0, 10, 10), rect(20, 0, 30, 10)});
    PathLayer* b = make_layer({rect(5, 5, 25, 8)});
    EXPECT_EQ(layr_insert_crossings(&a, &b, 0), 4);
    PointPool* p = nullptr;
    layr_get_pool(b, 0, &p);
    EXPECT_EQ(crossing_points(p), 4);
    PathLayer* c = make_layer({rect(50, 50, 60, 60)});
    EXPECT_EQ(layr_insert_crossings(&a, &c, 0), 0);
    EXPECT_EQ(layr_bool_assemble(nullptr, &b, 1, 1), nullptr);
    layr_free(a);
    layr_free(b);
    layr_free(c);
}

// The overlap walk: A loses B, and B's part outside A is joined through
// guide points on the crossings' bisectors to B's offset inside A, so that
// the piece laid under A overlaps it by the distance.
TEST_F(BoolTest, CombineWithOffsetWalk)
{
    PointPool* a = make_pool(rect(0, 0, 10, 10));
    PointPool* b = make_pool(rect(5, 2, 15, 8));
    PathLayer* sep = layr_new(1);
    int err = 1;
    PathLayer* r = poly_combine_pools(&a, &b, sep, nullptr, POOLB_DIFFERENCE, 1, 1.0, 0, &err);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(err, 0);
    Geos g;
    GEOSGeometry* e = geos_op(g, 1, {rect(0, 0, 10, 10)}, {rect(5, 2, 15, 8)});
    expect_region(g, layer_rings(r), e);
    g.free(e);
    Rings s = layer_rings(sep);
    ASSERT_EQ(s.size(), 1u);
    expect_closed(s);
    GEOSGeometry* piece = g.read("POLYGON((10 8,15 8,15 2,10 2,9 1,4 1,4 9,9 9,10 8))");
    expect_region(g, s, piece);
    g.free(piece);
    layr_free(r);
    layr_free(sep);
    pool_free(a);
    pool_free(b);
}

// Pools on a coarse grid through the combination: where outlines cross at
// a shared vertex the crossing is found; where they run along each other
// the result may differ from the exact one only by what lies on such an
// edge.
TEST_F(BoolTest, GridPoolCombinationsMatchGeos)
{
    struct C {
        const char* name;
        Pts a, b;
    };
    const C table[] = {
        {"through a corner", rect(0, 0, 10, 10), closed({{4, 6}, {10, 10}, {12, 4}})},
        {"diamond on corners", rect(0, 0, 10, 10), closed({{5, 5}, {10, 10}, {15, 5}, {10, 0}})},
        {"crossing diamonds", closed({{0, 5}, {5, 10}, {10, 5}, {5, 0}}), closed({{5, 5}, {10, 10}, {15, 5}, {10, 0}})},
    };
    for (const C& c : table) combine_like_geos(c.name, c.a, c.b, false);
}

// Two holes (counter-clockwise pools) combine as the loops they are: the
// union of two holes is the hole both make together.
TEST_F(BoolTest, CombineTwoHoles)
{
    Geos g;
    const Pts ha = rect(0, 0, 10, 10, true), hb = rect(5, 5, 15, 15, true);
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        PointPool* a = make_pool(ha);
        PointPool* b = make_pool(hb);
        PathLayer* sep = layr_new(1);
        int err = 1;
        PathLayer* r = poly_combine_pools(&a, &b, sep, nullptr, mode, 0, 0, 0, &err);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(err, 0);
        GEOSGeometry* e = geos_op(g, mode, {ha}, {hb});
        expect_region(g, layer_rings(r), e);
        g.free(e);
        layr_free(r);
        layr_free(sep);
        pool_free(a);
        pool_free(b);
    }
}

// Random overlapping outlines in one layer united: the union of all.
TEST_F(BoolTest, UnitePoolsOfRandomLayersMatchesGeos)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> pos(-10, 10), rad(3, 7), ph(0, 1);
    Geos g;
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        Rings rings;
        for (int i = 0; i < 3 + k % 3; ++i)
            rings.push_back(i % 2 ? ngon(pos(rng), pos(rng), rad(rng), 7 + i, ph(rng))
                                  : star(pos(rng), pos(rng), 5, rad(rng), 2.5, ph(rng)));
        PathLayer* l = make_layer(rings);
        layr_unite_pools(&l);
        GEOSGeometry* e = g.read("POLYGON EMPTY");
        for (const Pts& r : rings) {
            GEOSGeometry* one = g.region({r});
            GEOSGeometry* u = GEOSUnion_r(g.h(), e, one);
            g.free(e);
            g.free(one);
            e = u;
        }
        expect_region(g, layer_rings(l), e);
        g.free(e);
        layr_free(l);
    }
}

// The runs of marked segments of a closed loop, one a run even over the
// loop's start; a loop marked everywhere or nowhere has none.
TEST(LoopRuns, MarkedRunsWrapOverTheLoopStart)
{
    const struct {
        const char* marks;
        std::vector<std::pair<int, int>> runs;  // first segment, count
    } cases[] = {
        {"", {}},
        {"0000", {}},
        {"1111", {}},
        {"0110", {{1, 2}}},
        {"1001", {{3, 2}}},
        {"1010", {{2, 1}, {0, 1}}},
        {"110111", {{3, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marks);
        std::vector<char> marks;
        for (const char* p = c.marks; *p; ++p) marks.push_back(*p == '1');
        std::vector<std::pair<int, int>> got;
        EXPECT_TRUE(loop_marked_runs(marks, [&](int first, int count) {
            got.emplace_back(first, count);
            return true;
        }));
        EXPECT_EQ(got, c.runs);
    }
    // A refusal ends the walk at once.
    int calls = 0;
    EXPECT_FALSE(loop_marked_runs(std::vector<char>{1, 0, 1, 0}, [&](int, int) { return ++calls > 5; }));
    EXPECT_EQ(calls, 1);
}
