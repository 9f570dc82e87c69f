// The region of loops that neither touch nor cross, made without the
// overlay: wherever overlay_clear_region makes it, it is the overlay's own
// result point for point (the same loops in the same order, from the same
// first point the same way round, with the same codes); loops that touch
// or cross are left to the overlay.
#include "geometry/overlay.h"
#include "geometry/overlayclear.h"
#include "geometry/pool.h"

#include "../support/pools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// The pools live in the layer module.
class OverlayClear : public testpools::LayerModuleTest {};

using Loop = std::vector<PathPoint>;

// A closed loop of the points (x, y) as a pool gives it: a move first, a
// close repeating the first point last.
Loop loop_of(std::initializer_list<std::pair<double, double>> xy)
{
    Loop v;
    for (const auto& [x, y] : xy) v.push_back(PathPoint{v.empty() ? PT_MOVE : PT_LINE, x, y});
    v.push_back(PathPoint{PT_CLOSE, v[0].x, v[0].y});
    return v;
}

Loop reversed(Loop l)
{
    std::reverse(l.begin(), l.end());
    l.front().code = PT_MOVE;
    l.back().code = PT_CLOSE;
    return l;
}

std::vector<OvlLoopSpan> spans_of(const std::vector<Loop>& loops)
{
    std::vector<OvlLoopSpan> s;
    for (const Loop& l : loops) s.push_back(OvlLoopSpan{l.data(), int(l.size())});
    return s;
}

std::vector<Loop> taken(std::vector<PointPool*>& pools)
{
    std::vector<Loop> out;
    for (PointPool* p : pools) {
        out.emplace_back(pool_points(p), pool_points(p) + pool_point_count(p));
        pool_free(p);
    }
    pools.clear();
    return out;
}

// The overlay's region of the loops: built, linked and written as pools.
std::vector<Loop> by_overlay(const std::vector<Loop>& loops, int sign)
{
    Overlay ov;
    for (const Loop& l : loops) ov.add_view(l.data(), int(l.size()), 0, true);
    EXPECT_TRUE(ov.build());
    std::vector<PointPool*> pools;
    for (const auto& loop : ov.link([sign](const OvlWinding& w) { return sign * w.w[0] >= 1; }, false))
        pools.push_back(overlay_loop_pool(ov, loop));
    return taken(pools);
}

// Runs both ways; the outcome of overlay_clear_region, after checking
// that what it made is the overlay's result.
OvlClear compare(const std::vector<Loop>& loops, int sign, const std::string& what)
{
    std::vector<PointPool*> pools;
    const OvlClear c = overlay_clear_region(spans_of(loops), sign, pools);
    const std::vector<Loop> mine = taken(pools);
    if (c != OvlClear::MADE) {
        EXPECT_TRUE(mine.empty()) << what;
        return c;
    }
    const std::vector<Loop> ref = by_overlay(loops, sign);
    EXPECT_EQ(ref.size(), mine.size()) << what;
    for (size_t i = 0; i < std::min(ref.size(), mine.size()); ++i) {
        EXPECT_EQ(ref[i].size(), mine[i].size()) << what << " loop " << i;
        for (size_t k = 0; k < std::min(ref[i].size(), mine[i].size()); ++k) {
            const PathPoint &a = ref[i][k], &b = mine[i][k];
            EXPECT_TRUE(a.code == b.code && a.x == b.x && a.y == b.y)
                << what << " loop " << i << " point " << k << ": overlay (" << a.x << ", " << a.y << " #" << a.code
                << "), here (" << b.x << ", " << b.y << " #" << b.code << ")";
        }
    }
    return c;
}

const Loop square = loop_of({{0, 0}, {0, 10}, {10, 10}, {10, 0}});  // clockwise
const Loop inner = loop_of({{3, 3}, {7, 3}, {7, 7}, {3, 7}});       // counter-clockwise
const Loop apart_sq = loop_of({{20, 0}, {20, 5}, {25, 5}, {25, 0}});
const Loop touching = loop_of({{10, 10}, {10, 15}, {15, 15}, {15, 10}});  // a corner on the square's
const Loop crossing = loop_of({{5, 5}, {5, 15}, {15, 15}, {15, 5}});
const Loop on_edge = loop_of({{10, 4}, {13, 6}, {13, 2}});                   // a corner on the square's side
const Loop folded = loop_of({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {10, 5}});  // runs back along a side
const Loop figure8 = loop_of({{0, 0}, {10, 10}, {10, 0}, {0, 10}});

TEST_F(OverlayClear, LoopsApartOrNestedGiveTheOverlaysLoopsEitherWayRound)
{
    struct Case {
        const char* name;
        std::vector<Loop> loops;
    };
    const std::vector<Case> cases = {
        {"square", {square}},
        {"square turned", {reversed(square)}},
        {"ring", {square, inner}},
        {"ring, hole turned", {square, reversed(inner)}},
        {"ring, hole first", {inner, square}},
        {"two apart", {square, apart_sq}},
        {"two apart, one turned", {reversed(square), apart_sq}},
        {"nested three deep", {square, inner, loop_of({{4, 4}, {4, 6}, {6, 6}, {6, 4}})}},
    };
    for (const Case& c : cases)
        for (int sign : {1, -1})
            EXPECT_EQ(compare(c.loops, sign, std::string(c.name) + (sign > 0 ? " +" : " -")), OvlClear::MADE) << c.name;
}

TEST_F(OverlayClear, LoopsThatTouchOrCrossAreLeftToTheOverlay)
{
    const std::vector<std::pair<const char*, std::vector<Loop>>> cases = {
        {"corners meet", {square, touching}},
        {"outlines cross", {square, crossing}},
        {"corner on a side", {square, on_edge}},
        {"runs back along itself", {folded}},
        {"crosses itself", {figure8}},
        {"the same loop twice", {square, square}},
        {"too few points", {loop_of({{0, 0}, {1, 1}})}},
    };
    for (const auto& [name, loops] : cases)
        for (int sign : {1, -1}) EXPECT_EQ(compare(loops, sign, name), OvlClear::NOT_CLEAR) << name;
}

TEST_F(OverlayClear, ALoopKnownClearIsTestedOnlyAgainstTheOthers)
{
    // A gap known from an earlier call: the loops against each other
    // still decide.
    const std::vector<Loop> meeting = {square, touching}, ring = {square, inner};
    std::vector<OvlLoopSpan> s = spans_of(meeting);
    for (OvlLoopSpan& l : s) l.clear = 1;
    std::vector<PointPool*> pools;
    EXPECT_EQ(overlay_clear_region(s, 1, pools), OvlClear::NOT_CLEAR);
    EXPECT_TRUE(pools.empty());
    s = spans_of(ring);
    for (OvlLoopSpan& l : s) l.clear = 1;
    double gap = 0;
    EXPECT_EQ(overlay_clear_region(s, 1, pools, &gap), OvlClear::MADE);
    EXPECT_GT(gap, 0);
    EXPECT_EQ(pools.size(), 2u);
    taken(pools);
}

// A star-shaped loop of n points round (cx, cy), radii between r0 and r1.
Loop star(std::mt19937& rng, double cx, double cy, double r0, double r1, int n, bool cw)
{
    std::uniform_real_distribution<double> rad(r0, r1), jitter(-0.3, 0.3);
    Loop v;
    for (int k = 0; k < n; ++k) {
        const double a = (cw ? -1 : 1) * 6.283185307179586 * (k + 0.5 + jitter(rng)) / n;
        const double r = rad(rng);
        v.push_back(PathPoint{k == 0 ? PT_MOVE : PT_LINE, cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    v.push_back(PathPoint{PT_CLOSE, v[0].x, v[0].y});
    return v;
}

TEST_F(OverlayClear, GeneratedLoopsAgreeWithTheOverlayPointForPoint)
{
    // Seeds 0..399: stars apart, nested in rings, overlapping or touching
    // by chance; every region the overlay would make is made alike.
    int made = 0, left = 0;
    for (unsigned seed = 0; seed < 400; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> count(1, 5), points(3, 60), coin(0, 1);
        std::uniform_real_distribution<double> place(-40, 40), size(2, 30);
        std::vector<Loop> loops;
        const int k = count(rng);
        for (int i = 0; i < k; ++i) {
            const double cx = place(rng), cy = place(rng), r = size(rng);
            loops.push_back(star(rng, cx, cy, 0.6 * r, r, points(rng), coin(rng)));
            // Often a hole well inside it, either way round.
            if (coin(rng)) loops.push_back(star(rng, cx, cy, 0.1 * r, 0.5 * r, points(rng), coin(rng)));
        }
        for (int sign : {1, -1})
            (compare(loops, sign, "seed " + std::to_string(seed)) == OvlClear::MADE ? made : left)++;
    }
    // Both ways are taken many times.
    EXPECT_GT(made, 100);
    EXPECT_GT(left, 100);
}

}  // namespace
