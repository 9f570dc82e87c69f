/*
 * Checks the loop records taken from a layer or from a whole container, and the reorienting of
 * pools that is driven by them. A test builds squares and an open path of known direction, fetches
 * an array of records, compares level, hole and closed flags, then passes the same array to the
 * orient call and reads the directions back from the pools. The records must be fetched before
 * orienting and are released with loopinfo_free, apart from the layer or container.
 */
#include "geometry/loopinfo.h"

#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/layerops.h"
#include "geometry/pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Pts = std::vector<PathPoint>;

// A square with its lower left corner at (x0, y0), clockwise (y up) unless
// ccw; `gap` leaves the last point short of the first.
PointPool* square(double x0, double y0, double s, bool ccw, double gap = 0)
{
    // Both directions start at the lower left corner and have five points. The gap shortens the
    // last side along its own line, so the sides stay straight: with a gap of 1 the clockwise
    // square ends at x0 + 1, y0.
    Pts p;
    if (ccw)
        p = {{1, x0, y0}, {2, x0 + s, y0}, {2, x0 + s, y0 + s}, {2, x0, y0 + s}, {2, x0, y0 + gap}};
    else
        p = {{1, x0, y0}, {2, x0, y0 + s}, {2, x0 + s, y0 + s}, {2, x0 + s, y0}, {2, x0 + gap, y0}};
    PointPool* pool = pool_new(8);
    for (const PathPoint& q : p) pool_append_point(pool, &q);
    return pool;
}

PointPool* open_path()
{
    PointPool* pool = pool_new(4);
    // The ends are 10 apart in x and in y, far beyond the 1.5 used for closing. The first point
    // therefore tells the direction: 50, 0 as drawn, 60, 10 when reversed.
    const Pts p = {{1, 50, 0}, {2, 60, 0}, {2, 60, 10}};
    for (const PathPoint& q : p) pool_append_point(pool, &q);
    return pool;
}

PathLayer* layer_of(std::initializer_list<PointPool*> pools)
{
    PathLayer* l = layr_new(4);
    for (PointPool* p : pools) layr_append_pool(l, &p);
    return l;
}

int orientation(PathLayer* l, int i)
{
    PointPool* p = nullptr;
    layr_get_pool(l, i, &p);
    return pool_orientation(p, nullptr);
}

class Loops : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(layr_init(), 0); }
    void TearDown() override { layr_exit(); }
};

}  // namespace

TEST_F(Loops, RingInEitherDirectionEndsOuterClockwiseInnerCounterClockwise)
{
    for (bool outer_ccw : {false, true})
        for (bool inner_ccw : {false, true}) {
            // The number gives the pair of directions: 2 means the outer square is
            // counter-clockwise and the inner one clockwise.
            SCOPED_TRACE(outer_ccw * 2 + inner_ccw);
            PathLayer* l = layer_of({square(0, 0, 10, outer_ccw), square(3, 3, 4, inner_ccw)});
            LoopInfo* li = nullptr;
            ASSERT_EQ(layr_loopinfos(l, &li, 0, 1.5), 0);
            EXPECT_EQ(li[0].level, 0);
            EXPECT_EQ(li[0].hole, 0);
            EXPECT_EQ(li[1].level, 1);
            EXPECT_EQ(li[1].hole, 1);
            // The closing point is counted too, so a square has five.
            EXPECT_EQ(li[1].count, 5);
            EXPECT_EQ(li[1].min_x, 3.0);
            EXPECT_EQ(li[1].max_y, 7.0);
            EXPECT_EQ(li[1].closed, 1);
            EXPECT_EQ(li[1].pool, 1);
            EXPECT_EQ(li[1].first, 1);
            // With both flags 0, a pool that already has the right direction is left alone and the
            // others are reversed, so the four starting pairs end alike.
            ASSERT_EQ(layr_orient_loops(l, li, 0, 0), 0);
            EXPECT_EQ(orientation(l, 0), ORIENT_CW);
            EXPECT_EQ(orientation(l, 1), ORIENT_CCW);
            // The record follows the reversed pool's first point.
            PointPool* inner = nullptr;
            layr_get_pool(l, 1, &inner);
            PathPoint first{};
            pool_get_point(inner, 0, &first);
            EXPECT_EQ(li[1].first_x, first.x);
            EXPECT_EQ(li[1].first_y, first.y);
            loopinfo_free(li);
            layr_free(l);
        }
}

TEST_F(Loops, ThreeNestedSquaresInAContainer)
{
    // Two layers: three nested squares all counter-clockwise, and a square
    // whose end stops 1.0 short of its start (closed within 1.5) with an
    // open path beside it.
    OutlineContainer* c = cnta_new(2);
    PathLayer* a = layer_of({square(0, 0, 30, true), square(5, 5, 20, true), square(10, 10, 10, true)});
    PathLayer* b = layer_of({square(100, 0, 10, true, 1.0), square(102, 2, 4, true), open_path()});
    cnta_append_layer(c, &a);
    cnta_append_layer(c, &b);
    LoopInfo* li = nullptr;
    // One array covers both layers, with the pools of the first layer before those of the second.
    // Success is 1 here, while layr_loopinfos reports it with 0.
    ASSERT_EQ(geo_object_loopinfos(c, &li, 1.5), 1);
    // In these rows hole is 1 for level 1 and 0 for levels 0 and 2. The open path has level -1 and
    // is still flagged as a hole, so hole has to be read together with closed.
    struct Want {
        int layer, pool, level, hole, closed;
    } want[] = {{0, 0, 0, 0, 1}, {0, 1, 1, 1, 1}, {0, 2, 2, 0, 1}, {1, 0, 0, 0, 1}, {1, 1, 1, 1, 1}, {1, 2, -1, 1, 0}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(li[i].layer, want[i].layer);
        EXPECT_EQ(li[i].pool, want[i].pool);
        EXPECT_EQ(li[i].level, want[i].level);
        EXPECT_EQ(li[i].hole, want[i].hole);
        EXPECT_EQ(li[i].closed, want[i].closed);
    }
    ASSERT_EQ(geo_object_orient(c, li, 0, 0), 0);
    EXPECT_EQ(orientation(a, 0), ORIENT_CW);
    EXPECT_EQ(orientation(a, 1), ORIENT_CCW);
    EXPECT_EQ(orientation(a, 2), ORIENT_CW);  // the innermost is an outer loop again
    // The open path keeps its direction.
    PointPool* open = nullptr;
    layr_get_pool(b, 2, &open);
    PathPoint first{};
    pool_get_point(open, 0, &first);
    EXPECT_EQ(first.x, 50.0);
    loopinfo_free(li);
    // Frees the layers along with the container; a and b must not be used after this.
    cnta_free(c);
}

TEST_F(Loops, KeepAndInvertFlags)
{
    // Without flags, pools that disagree are reversed. Keep takes that away, and invert adds the
    // pools that agree. The open path is treated like an agreeing one: it turns whenever invert is
    // set.
    struct Case {
        int invert, keep;
        bool outer_reversed, inner_reversed, open_reversed;
    } cases[] = {
        {0, 1, false, false, false},  // keep alone changes nothing
        {1, 0, true, false, true},    // invert alone reverses those that already agree
        {1, 1, true, true, true},     // both reverse every pool
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invert * 2 + c.keep);
        // The outer square agrees (clockwise), the inner does not (clockwise).
        PathLayer* l = layer_of({square(0, 0, 10, false), square(3, 3, 4, false), open_path()});
        LoopInfo* li = nullptr;
        ASSERT_EQ(layr_loopinfos(l, &li, 7, 1.5), 0);
        // The layer number passed in is copied into the records; 7 is arbitrary and differs from
        // the pool index.
        EXPECT_EQ(li[2].layer, 7);
        ASSERT_EQ(layr_orient_loops(l, li, c.invert, c.keep), 0);
        // Both squares start clockwise, so counter-clockwise means reversed for either of them.
        EXPECT_EQ(orientation(l, 0), c.outer_reversed ? ORIENT_CCW : ORIENT_CW);
        EXPECT_EQ(orientation(l, 1), c.inner_reversed ? ORIENT_CCW : ORIENT_CW);
        PointPool* open = nullptr;
        layr_get_pool(l, 2, &open);
        PathPoint first{};
        pool_get_point(open, 0, &first);
        EXPECT_EQ(first.y, c.open_reversed ? 10.0 : 0.0);
        loopinfo_free(li);
        layr_free(l);
    }
}

TEST_F(Loops, NestingLevelsOfALayer)
{
    PathLayer* l = layer_of({square(0, 0, 10, false), square(2, 2, 4, true), square(20, 0, 10, false), open_path()});
    EXPECT_EQ(layr_set_nesting(l, 0.001), 1);
    // The open path gets -1 as in the loop records, and the third square is back at 0 because it
    // lies beside the first.
    const int want[] = {0, 1, 0, -1};
    for (int i = 0; i < 4; ++i) {
        PointPool* p = nullptr;
        layr_get_pool(l, i, &p);
        EXPECT_EQ(pool_query(p, POOLQ_LEVEL, nullptr), want[i]) << i;
    }
    EXPECT_EQ(layr_set_nesting(nullptr, 0.001), -10);
    layr_free(l);

    // Failures: no layer, no pools.
    LoopInfo* li = reinterpret_cast<LoopInfo*>(1);
    EXPECT_EQ(layr_loopinfos(nullptr, &li, 0, 1.5), -10);
    PathLayer* empty = layr_new(1);
    EXPECT_EQ(layr_loopinfos(empty, &li, 0, 1.5), -20);
    EXPECT_EQ(li, nullptr);
    layr_free(empty);
}
