/*
 * Builds small layers of point pools by hand and checks what the layer operations make of them:
 * nesting levels, orientation and order, area, splitting off and joining open pools, removing
 * crossings, and cutting along a line. Points go into a pool, the pool into a layer, and results
 * are read back by queries and by pool index. Both fixtures call layr_init before a test and
 * layr_exit after it. The editing operations work on the given layer in place; a split or a cut
 * also hands back a second layer, which the test frees separately.
 */
#include "geometry/layerops.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Pts = std::vector<std::pair<double, double>>;

class LayerOps : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(layr_init(), 0); }
    void TearDown() override { layr_exit(); }

    static PathLayer* layer(const std::vector<Pts>& pools)
    {
        PathLayer* l = layr_new(1);
        for (const Pts& pts : pools) {
            // The 4 is no upper limit: a closed square puts five points into such a pool.
            PointPool* p = pool_new(4);
            for (size_t i = 0; i < pts.size(); ++i) {
                // No code marks a pool as closed here; a square is closed because its last point
                // repeats its first.
                PathPoint pp{i == 0 ? PT_MOVE : PT_LINE, pts[i].first, pts[i].second};
                pool_append_point(p, &pp);
            }
            layr_append_pool(l, &p);
        }
        return l;
    }
    static PointPool* at(PathLayer* l, int i)
    {
        PointPool* p = nullptr;
        layr_get_pool(l, i, &p);
        return p;
    }
    // Drops the point codes, so that a result can be compared whole with a list of coordinate
    // pairs.
    static Pts points(PointPool* p)
    {
        Pts out;
        for (int i = 0; i < pool_query(p, POOLQ_COUNT, nullptr); ++i) {
            PathPoint pp;
            pool_get_point(p, i, &pp);
            out.push_back({pp.x, pp.y});
        }
        return out;
    }
};

// Counter-clockwise squares (y up), closed.
Pts ccw_square(double x, double y, double s)
{
    return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}, {x, y}};
}

TEST_F(LayerOps, NestingOrientationAndOrder)
{
    struct Case {
        uint32_t flags;
        int outer_orient;
        int hole_orient;
    };
    const Case cases[] = {
        {LAYRO_SORT | LAYRO_ORIENT, ORIENT_CW, ORIENT_CCW},
        {LAYRO_SORT | LAYRO_ORIENT | LAYRO_INVERT, ORIENT_CCW, ORIENT_CW},
    };
    for (const Case& c : cases) {
        // A square of side 10 with a hole of side 4, and a square beside.
        PathLayer* l = layer({ccw_square(0, 0, 10), ccw_square(3, 3, 4), ccw_square(20, 0, 10)});
        // Orienting relies on the levels set here. The square from 3 to 7 lies inside the one from
        // 0 to 10 and gets level 1; the one starting at x = 20 lies in neither and gets 0.
        EXPECT_EQ(layr_set_nesting(l, 0.01), 1);
        EXPECT_EQ(pool_query(at(l, 0), POOLQ_LEVEL, nullptr), 0);
        EXPECT_EQ(pool_query(at(l, 1), POOLQ_LEVEL, nullptr), 1);
        EXPECT_EQ(pool_query(at(l, 2), POOLQ_LEVEL, nullptr), 0);
        LayerRequest req{c.flags, l};
        // The same layer comes back, so l stays the one pointer to free. Its pools are now in
        // another order, and indices from before the call no longer name the same squares.
        EXPECT_EQ(layr_orient(&req, 0.01), l);
        // The hole first, then the outer squares from right to left.
        EXPECT_EQ(pool_query(at(l, 0), POOLQ_LEVEL, nullptr), 1);
        PathPoint f1, f2;
        pool_get_ends(at(l, 1), &f1, nullptr);
        pool_get_ends(at(l, 2), &f2, nullptr);
        // This holds whichever corner a pool starts at: the right square has no x below 20, the
        // left one none above 10.
        EXPECT_GT(f1.x, f2.x);
        EXPECT_EQ(pool_orientation(at(l, 0), nullptr), c.hole_orient);
        EXPECT_EQ(pool_orientation(at(l, 1), nullptr), c.outer_orient);
        EXPECT_EQ(pool_orientation(at(l, 2), nullptr), c.outer_orient);
        layr_free(l);
    }
}

TEST_F(LayerOps, AreaOfALayerWithAHole)
{
    PathLayer* l = layer({ccw_square(0, 0, 10), ccw_square(3, 3, 4)});
    double a = 0;
    EXPECT_EQ(layr_area(l, &a), 0);
    // Both squares are drawn counter-clockwise and no levels were set beforehand, so the hole is
    // subtracted without opposite directions in the input.
    EXPECT_DOUBLE_EQ(a, 100 - 16);
    layr_free(l);
}

TEST_F(LayerOps, OpenPoolsGetLevelMinusOneBesideClosedOnes)
{
    // The open path lies inside the square, yet it must not be given level 1 as a closed pool
    // there would.
    PathLayer* l = layer({ccw_square(0, 0, 10), {{1, 1}, {5, 5}}});
    layr_set_nesting(l, 0.01);
    EXPECT_EQ(pool_query(at(l, 1), POOLQ_LEVEL, nullptr), -1);
    layr_free(l);
    // With no closed pool in the layer there is nothing to nest in, and the level reads as unknown
    // instead of -1.
    PathLayer* open = layer({{{1, 1}, {5, 5}}});
    layr_set_nesting(open, 0.01);
    EXPECT_EQ(pool_query(at(open, 0), POOLQ_LEVEL, nullptr), POOL_LEVEL_UNKNOWN);
    layr_free(open);
}

TEST_F(LayerOps, SplitOpenKeepsBothOrders)
{
    PathLayer* closed_only = layer({ccw_square(0, 0, 10)});
    EXPECT_EQ(layr_split_open(closed_only, nullptr), nullptr);
    layr_free(closed_only);

    // Open and closed pools alternate, so each group has to be gathered across the other. The
    // starting x values tell them apart: 0 and 5 for the open ones, 0 and 20 for the closed ones.
    PathLayer* l = layer({{{0, 0}, {1, 0}}, ccw_square(0, 0, 10), {{5, 0}, {6, 0}}, ccw_square(20, 0, 10)});
    PathLayer* open = layr_split_open(l, nullptr);
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(layr_query(open, LAYRQ_POOLS, nullptr), 2);
    EXPECT_EQ(points(at(open, 0)).front().first, 0);
    EXPECT_EQ(points(at(open, 1)).front().first, 5);
    ASSERT_EQ(layr_query(l, LAYRQ_POOLS, nullptr), 2);
    EXPECT_EQ(points(at(l, 1)).front().first, 20);
    layr_free(open);
    layr_free(l);
}

TEST_F(LayerOps, JoinOpenPoolsWhoseEndsMeet)
{
    struct Case {
        const char* name;
        Pts a, b, want;
    };
    // The wanted points are those of pool 0 after the call. For "start to start" the first path is
    // turned round to 10, 0 then 0, 0, and the second goes on from its second point, so the shared
    // point appears once.
    const std::vector<Case> cases = {
        {"end to start", {{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}}},
        // Taken backwards the meeting point is kept twice.
        {"end to end", {{0, 0}, {10, 0}}, {{10, 10}, {10, 0}}, {{0, 0}, {10, 0}, {10, 0}, {10, 10}}},
        {"start to start", {{0, 0}, {10, 0}}, {{0, 0}, {0, 10}}, {{10, 0}, {0, 0}, {0, 10}}},
        {"apart", {{0, 0}, {10, 0}}, {{20, 0}, {30, 0}}, {{0, 0}, {10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathLayer* l = layer({c.a, c.b});
        LayerRequest req{0, l};
        // Ends meet when they lie within 0.005. The layer is returned even when nothing was
        // joined, as in the "apart" case, whose ends are 10 away from each other.
        EXPECT_EQ(layr_join_open_pools(&req, 0.005), l);
        EXPECT_EQ(points(at(l, 0)), c.want);
        layr_free(l);
    }
}

TEST_F(LayerOps, RemoveCrossings)
{
    PathLayer* l = layer({{{0, 0}, {5, 0}, {10, 0}}});
    PointPool* p = at(l, 0);
    // The coordinates equal those of the point being replaced; the code alone makes it go.
    PathPoint mark{PT_CROSSING, 5, 0};
    pool_set_point(p, 1, &mark);
    EXPECT_EQ(layr_remove_crossings(l), 0);
    EXPECT_EQ(points(at(l, 0)), (Pts{{0, 0}, {10, 0}}));
    layr_free(l);
}

}  // namespace

namespace {

class LayerCut : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(layr_init(), 0); }
    void TearDown() override { layr_exit(); }

    static PathLayer* square_layer()
    {
        PathLayer* l = layr_new(1);
        PointPool* p = pool_new(5);
        // Clockwise with y up, the opposite direction to ccw_square.
        const double pts[][2] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
        for (int i = 0; i < 5; ++i) {
            PathPoint pp{i == 0 ? PT_MOVE : PT_LINE, pts[i][0], pts[i][1]};
            pool_append_point(p, &pp);
        }
        layr_append_pool(l, &p);
        return l;
    }
    static double area(PathLayer* l)
    {
        double a = 0;
        layr_area(l, &a);
        return a;
    }
    static int closed_pools(PathLayer* l)
    {
        return layr_query(l, LAYRQ_POOLS, nullptr) - layr_query(l, LAYRQ_OPEN_POOLS, nullptr);
    }
    // Every point of the layer with its code, to see a layer unchanged.
    static std::vector<PathPoint> dump(PathLayer* l)
    {
        // A copy and not a pointer into the pools, so it still shows the old points after the
        // layer has been worked on. Pools follow one another without a mark between them.
        std::vector<PathPoint> out;
        for (int i = 0; i < layr_query(l, LAYRQ_POOLS, nullptr); ++i) {
            PointPool* p = nullptr;
            layr_get_pool(l, i, &p);
            const PathPoint* pts = pool_points(p);
            out.insert(out.end(), pts, pts + pool_query(p, POOLQ_COUNT, nullptr));
        }
        return out;
    }
};

TEST_F(LayerCut, CutsAlongHorizontalVerticalAndSlopedLines)
{
    struct Case {
        const char* name;
        PathPoint a, b;
        double below, above;
    };
    // The two points give a direction and not the ends of the cut: the horizontal case runs from x
    // = 2 to 8 but still divides the whole square. For the vertical line, "below" is the left
    // part, 3 * 10 = 30. Under the sloped line lie 10 * (2 + 7) / 2 = 45, and swapping its points
    // must not swap the sides.
    const Case cases[] = {
        {"horizontal", {PT_MOVE, 2, 5}, {PT_LINE, 8, 5}, 50, 50},
        {"vertical", {PT_MOVE, 3, 1}, {PT_LINE, 3, 9}, 30, 70},
        // y = 0.5 x + 2: below it 45, above 55; the old horizontal cut
        // through (0, 2) would have given 20 and 80.
        {"sloped", {PT_MOVE, 0, 2}, {PT_LINE, 10, 7}, 45, 55},
        {"sloped, given backwards", {PT_MOVE, 10, 7}, {PT_LINE, 0, 2}, 45, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathLayer* l = square_layer();
        PathLayer* up = layr_cut_at_line(l, c.a, c.b);
        ASSERT_NE(up, nullptr);
        // The lower part stays in the original layer and the upper one is returned; each must be a
        // closed pool again.
        EXPECT_EQ(closed_pools(l), 1);
        EXPECT_EQ(closed_pools(up), 1);
        EXPECT_NEAR(area(l), c.below, 1e-6);
        EXPECT_NEAR(area(up), c.above, 1e-6);
        layr_free(up);
        layr_free(l);
    }
}

TEST_F(LayerCut, HorizontalCutClosesBothHalvesAlongTheCut)
{
    PathLayer* l = square_layer();
    PathLayer* up = layr_cut_at_line(l, PathPoint{PT_MOVE, 0, 5}, PathPoint{PT_LINE, 10, 5});
    ASSERT_NE(up, nullptr);
    DRect lo, hi;
    layr_query(l, LAYRQ_BBOX, &lo);
    layr_query(up, LAYRQ_BBOX, &hi);
    // The top is the larger y. Both boxes reach exactly 5, so the halves share the cut line with
    // no gap between them.
    EXPECT_DOUBLE_EQ(lo.top, 5);
    EXPECT_DOUBLE_EQ(lo.bottom, 0);
    EXPECT_DOUBLE_EQ(hi.top, 10);
    EXPECT_DOUBLE_EQ(hi.bottom, 5);
    layr_free(up);
    layr_free(l);
}

TEST_F(LayerCut, FailedCutsLeaveTheLayerAsItWas)
{
    // A line beside the box; and an open path crossing the line once (an
    // odd number of cut points).
    PathLayer* sq = square_layer();
    std::vector<PathPoint> before = dump(sq);
    EXPECT_EQ(layr_cut_at_line(sq, PathPoint{PT_MOVE, 0, 20}, PathPoint{PT_LINE, 10, 20}), nullptr);
    EXPECT_EQ(dump(sq).size(), before.size());

    PathLayer* l = layr_new(1);
    PointPool* p = pool_new(3);
    // The path climbs from y = 0 to y = 10 and passes y = 5 once, which leaves a cut point without
    // a partner.
    const PathPoint pts[] = {{PT_MOVE, 0, 0}, {PT_SPLINE, 4, 6}, {PT_LINE, 10, 10}};
    for (const PathPoint& q : pts) pool_append_point(p, &q);
    layr_append_pool(l, &p);
    before = dump(l);
    EXPECT_EQ(layr_cut_at_line(l, PathPoint{PT_MOVE, 0, 5}, PathPoint{PT_LINE, 10, 5}), nullptr);
    std::vector<PathPoint> after = dump(l);
    // Must stop the test on a mismatch, since the loop below indexes both lists by the length of
    // one.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].code, before[i].code);
        EXPECT_EQ(after[i].x, before[i].x);
        EXPECT_EQ(after[i].y, before[i].y);
    }
    layr_free(l);
    layr_free(sq);
}

}  // namespace
