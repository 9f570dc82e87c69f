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
            PointPool* p = pool_new(4);
            for (size_t i = 0; i < pts.size(); ++i) {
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
        EXPECT_EQ(layr_set_nesting(l, 0.01), 1);
        EXPECT_EQ(pool_query(at(l, 0), POOLQ_LEVEL, nullptr), 0);
        EXPECT_EQ(pool_query(at(l, 1), POOLQ_LEVEL, nullptr), 1);
        EXPECT_EQ(pool_query(at(l, 2), POOLQ_LEVEL, nullptr), 0);
        LayerRequest req{c.flags, l};
        EXPECT_EQ(layr_orient(&req, 0.01), l);
        // The hole first, then the outer squares from right to left.
        EXPECT_EQ(pool_query(at(l, 0), POOLQ_LEVEL, nullptr), 1);
        PathPoint f1, f2;
        pool_get_ends(at(l, 1), &f1, nullptr);
        pool_get_ends(at(l, 2), &f2, nullptr);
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
    EXPECT_DOUBLE_EQ(a, 100 - 16);
    layr_free(l);
}

TEST_F(LayerOps, OpenPoolsGetLevelMinusOneBesideClosedOnes)
{
    PathLayer* l = layer({ccw_square(0, 0, 10), {{1, 1}, {5, 5}}});
    layr_set_nesting(l, 0.01);
    EXPECT_EQ(pool_query(at(l, 1), POOLQ_LEVEL, nullptr), -1);
    layr_free(l);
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
        EXPECT_EQ(layr_join_open_pools(&req, 0.005), l);
        EXPECT_EQ(points(at(l, 0)), c.want);
        layr_free(l);
    }
}

TEST_F(LayerOps, RemoveCrossings)
{
    PathLayer* l = layer({{{0, 0}, {5, 0}, {10, 0}}});
    PointPool* p = at(l, 0);
    PathPoint mark{PT_CROSSING, 5, 0};
    pool_set_point(p, 1, &mark);
    EXPECT_EQ(layr_remove_crossings(l), 0);
    EXPECT_EQ(points(at(l, 0)), (Pts{{0, 0}, {10, 0}}));
    layr_free(l);
}

}  // namespace
