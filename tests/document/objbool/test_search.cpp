// The crossing search that visits only segments whose boxes meet, checked
// against the search that tries every pair of segments (kept here as it
// was in the kernel): the same crossing points inserted at the same places
// of both pools, the same records in the same order, on random outlines
// with shared corners, edges along edges and crossing points already in
// place.
#include "core/arry.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "geometry/polycross.h"
#include "geometry/poolcross.h"

#include "../../support/pools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace testpools;

// ---------------------------------------------------------------------------
// The search over every pair of segments.

bool same_pos(const PathPoint& a, const PathPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

bool segments_apart(const PathPoint& a1, const PathPoint& a2, const PathPoint& b1, const PathPoint& b2)
{
    const double xl = std::min(a1.x, a2.x), xh = std::max(a1.x, a2.x);
    const double yl = std::min(a1.y, a2.y), yh = std::max(a1.y, a2.y);
    if (b1.x < xl && b2.x < xl) return true;
    if (b1.x > xh && b2.x > xh) return true;
    if (b1.y < yl && b2.y < yl) return true;
    if (b1.y > yh && b2.y > yh) return true;
    return false;
}

void snap_to_ends(PathPoint& x, const PathPoint* ends, int n)
{
    for (int i = 0; i < n; ++i)
        if (std::fabs(x.x - ends[i].x) <= 1e-9 && std::fabs(x.y - ends[i].y) <= 1e-9) {
            x.x = ends[i].x;
            x.y = ends[i].y;
            return;
        }
}

std::vector<PoolCrossing> pair_loop_insertion(PointPool* a, PointPool* b)
{
    std::vector<PoolCrossing> list;
    auto add = [&](double x, double y) {
        PoolCrossing rec{};
        rec.x = x;
        rec.y = y;
        list.push_back(rec);
    };
    const bool closed_a = pool_is_closed(a, 1.5) != 0, closed_b = pool_is_closed(b, 1.5) != 0;
    for (int i = 0; i < pool_point_count(a); ++i) {
        const int na = pool_point_count(a);
        const PathPoint ai = pool_points(a)[i];
        if (ai.code == PT_CROSSING) continue;
        if (closed_a && i == na - 1 && na > 1 && same_pos(ai, pool_points(a)[0])) continue;
        if (i + 1 < na && pool_points(a)[i + 1].code == PT_CROSSING && same_pos(pool_points(a)[i + 1], ai)) continue;
        for (int j = 0; j < pool_point_count(b); ++j) {
            const int nb = pool_point_count(b);
            const PathPoint bj = pool_points(b)[j];
            if (bj.code == PT_CROSSING || !same_pos(ai, bj)) continue;
            if (closed_b && j == nb - 1 && nb > 1 && same_pos(bj, pool_points(b)[0])) continue;
            if (j + 1 < nb && pool_points(b)[j + 1].code == PT_CROSSING && same_pos(pool_points(b)[j + 1], bj))
                continue;
            const PathPoint x{PT_CROSSING, ai.x, ai.y};
            pool_insert_points(a, i + 1, &x, 1);
            pool_insert_points(b, j + 1, &x, 1);
            add(x.x, x.y);
            break;
        }
    }
    for (int k = 1; k < pool_point_count(a); ++k) {
        bool restart = true;
        while (restart) {
            restart = false;
            for (int l = 1; l < pool_point_count(b); ++l) {
                const PathPoint a1 = pool_points(a)[k - 1], a2 = pool_points(a)[k];
                const PathPoint b1 = pool_points(b)[l - 1], b2 = pool_points(b)[l];
                if (segments_apart(a1, a2, b1, b2)) continue;
                PathPoint x{PT_CROSSING, 0, 0};
                const int r = poly_segment_intersect(a1, a2, b1, b2, &x);
                if (r != 1 && r != 4) continue;
                const PathPoint ends[4] = {a1, a2, b1, b2};
                snap_to_ends(x, ends, 4);
                x.code = PT_CROSSING;
                if ((a1.code == PT_CROSSING && same_pos(a1, x)) || (a2.code == PT_CROSSING && same_pos(a2, x)) ||
                    (b1.code == PT_CROSSING && same_pos(b1, x)) || (b2.code == PT_CROSSING && same_pos(b2, x)))
                    continue;
                pool_insert_points(a, k, &x, 1);
                pool_insert_points(b, l, &x, 1);
                add(x.x, x.y);
                restart = true;
                break;
            }
        }
    }
    return list;
}

// ---------------------------------------------------------------------------
// Random outlines.

// A random walk of n points: on a coarse lattice (shared corners, edges
// along edges, vertices on edges) or anywhere; closed by repeating the
// first point, or left open; with some crossing points (code 16) already
// on its vertices or between them.
Path random_path(std::mt19937& rng, int n, bool lattice, bool closed)
{
    std::uniform_int_distribution<int> cell(0, 8);
    std::uniform_real_distribution<double> any(0, 8), unit(0, 1);
    Path p;
    for (int i = 0; i < n; ++i) {
        const double x = lattice ? cell(rng) : any(rng), y = lattice ? cell(rng) : any(rng);
        p.push_back({i == 0 ? PT_MOVE : PT_LINE, x, y});
        if (i > 0 && unit(rng) < 0.1) p.push_back({PT_CROSSING, x, y});
        if (i > 0 && unit(rng) < 0.05) {
            const PathPoint& q = p[p.size() - 2];
            p.push_back({PT_CROSSING, (x + q.x) / 2, (y + q.y) / 2});
        }
    }
    if (closed) p.push_back({PT_LINE, p[0].x, p[0].y});
    return p;
}

void expect_same_points(PointPool* got, PointPool* want, const char* which, unsigned seed)
{
    ASSERT_EQ(pool_point_count(got), pool_point_count(want)) << which << ", seed " << seed;
    for (int i = 0; i < pool_point_count(got); ++i) {
        const PathPoint& g = pool_points(got)[i];
        const PathPoint& w = pool_points(want)[i];
        ASSERT_EQ(g.code, w.code) << which << " point " << i << ", seed " << seed;
        ASSERT_EQ(g.x, w.x) << which << " point " << i << ", seed " << seed;
        ASSERT_EQ(g.y, w.y) << which << " point " << i << ", seed " << seed;
    }
}

class CrossingSearch : public LayerModuleTest {};

TEST_F(CrossingSearch, InsertsWhatThePairLoopInserts)
{
    int crossed = 0;
    for (unsigned seed = 1; seed <= 600; ++seed) {
        std::mt19937 rng(seed);
        const bool lattice = seed % 3 != 0;
        const Path pa = random_path(rng, 3 + int(seed % 23), lattice, seed % 5 != 1);
        // The second outline sometimes shares points of the first.
        Path pb = random_path(rng, 3 + int(seed % 17), lattice, seed % 7 != 2);
        if (seed % 4 == 0)
            for (size_t i = 1; i < pb.size() && i < pa.size(); i += 3) pb[i] = {PT_LINE, pa[i].x, pa[i].y};
        PointPool* a = pool_of(pa, 0);
        PointPool* b = pool_of(pb, 0);
        PointPool* ra = pool_of(pa, 0);
        PointPool* rb = pool_of(pb, 0);
        ArryHeader* list = nullptr;
        ASSERT_EQ(pool_insert_crossings(a, b, &list), 0) << "seed " << seed;
        const std::vector<PoolCrossing> want = pair_loop_insertion(ra, rb);
        const int n = list ? arry_count(list) : 0;
        ASSERT_EQ(size_t(n), want.size()) << "seed " << seed;
        for (int i = 0; i < n; ++i) {
            PoolCrossing got{};
            arry_get(list, i, &got);
            EXPECT_EQ(got.x, want[size_t(i)].x) << "record " << i << ", seed " << seed;
            EXPECT_EQ(got.y, want[size_t(i)].y) << "record " << i << ", seed " << seed;
        }
        expect_same_points(a, ra, "A", seed);
        expect_same_points(b, rb, "B", seed);
        crossed += n > 0;
        if (list) arry_destroy(list);
        for (PointPool* p : {a, b, ra, rb}) pool_free(p);
    }
    EXPECT_GT(crossed, 400);
}

// A pool handed as both A and B is left as it is, with nothing recorded:
// crossing it with itself doubled every vertex and misplaced the points of
// a self-crossing, and some small self-crossing outlines were split
// without end.
TEST_F(CrossingSearch, APoolIsNotCrossedWithItself)
{
    const Path cases[] = {
        {{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}, {PT_LINE, 10, 10}, {PT_LINE, 0, 10}, {PT_LINE, 0, 0}},
        {{PT_MOVE, 0, 0}, {PT_LINE, 10, 10}, {PT_LINE, 10, 0}, {PT_LINE, 0, 10}, {PT_LINE, 0, 0}},
        {{PT_MOVE, 80, 60}, {PT_LINE, 0, 50}, {PT_LINE, 10, 80}, {PT_LINE, 80, 30}, {PT_LINE, 70, 0},
         {PT_LINE, 80, 10}, {PT_LINE, 0, 60}, {PT_LINE, 30, 50}, {PT_LINE, 60, 60}, {PT_LINE, 70, 50},
         {PT_LINE, 0, 90}, {PT_LINE, 10, 40}, {PT_LINE, 80, 60}},
    };
    unsigned k = 0;
    for (const Path& path : cases) {
        PointPool* p = pool_of(path, 0);
        PointPool* want = pool_of(path, 0);
        ArryHeader* list = nullptr;
        ASSERT_EQ(pool_insert_crossings(p, p, &list), 0) << "case " << k;
        EXPECT_EQ(list ? arry_count(list) : 0, 0) << "case " << k;
        if (list) arry_destroy(list);
        // The earlier cases fail fast where the last one would not end.
        expect_same_points(p, want, "pool", k);
        pool_free(p);
        pool_free(want);
        if (HasFatalFailure()) return;
        ++k;
    }
}

// A point without a position (not a number, or infinite, as a damaged file
// may hold) crosses nothing: the search placed a crossing without a
// position on such a segment, split it, and found the same crossing on
// the piece again without end.
TEST_F(CrossingSearch, SegmentsWithoutAPositionCrossNothing)
{
    const double nan = std::nan(""), inf = HUGE_VAL;
    const double bad[] = {nan, inf, -inf};
    const Path b = {{PT_MOVE, 5, 5}, {PT_LINE, 15, 5}, {PT_LINE, 15, 15}, {PT_LINE, 5, 15}, {PT_LINE, 5, 5}};
    unsigned k = 0;
    for (double v : bad) {
        const Path a = {{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}, {PT_LINE, v, 10}, {PT_LINE, 0, 10}, {PT_LINE, 0, 0}};
        PointPool* pa = pool_of(a, 0);
        PointPool* pb = pool_of(b, 0);
        ArryHeader* list = nullptr;
        EXPECT_EQ(pool_insert_crossings(pa, pb, &list), 0) << "case " << k;
        // A's corner at (10, 10) has no position: the two edges at it are
        // passed over, and A's sound edges do not reach B.
        EXPECT_EQ(list ? arry_count(list) : 0, 0) << "case " << k;
        EXPECT_EQ(pool_point_count(pa), 5) << "case " << k;
        EXPECT_EQ(pool_point_count(pb), 5) << "case " << k;
        if (list) arry_destroy(list);
        pool_free(pa);
        pool_free(pb);
        ++k;
    }
}

// Long outlines crossing many times, on points that are not on a lattice:
// the pieces of split segments are searched again in B's order.
TEST_F(CrossingSearch, ManyCrossingsOfLongOutlines)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> jitter(-0.3, 0.3);
        auto wave = [&](double phase, int n, int waves) {
            Path p;
            for (int i = 0; i <= n; ++i) {
                const double t = -2 * M_PI * (i % n) / n;
                const double r = 50 + 3 * std::sin(waves * t + phase) + (i % n ? jitter(rng) : 0);
                p.push_back({i == 0 ? PT_MOVE : PT_LINE, r * std::cos(t), r * std::sin(t)});
            }
            p.back() = {PT_LINE, p[0].x, p[0].y};
            return p;
        };
        const Path pa = wave(0, 300 + int(seed) * 7, 9), pb = wave(1.3, 280 + int(seed) * 5, 13);
        PointPool* a = pool_of(pa, 0);
        PointPool* b = pool_of(pb, 0);
        PointPool* ra = pool_of(pa, 0);
        PointPool* rb = pool_of(pb, 0);
        ArryHeader* list = nullptr;
        ASSERT_EQ(pool_insert_crossings(a, b, &list), 0);
        const std::vector<PoolCrossing> want = pair_loop_insertion(ra, rb);
        ASSERT_EQ(size_t(arry_count(list)), want.size()) << "seed " << seed;
        EXPECT_GT(want.size(), 20u);
        for (int i = 0; i < arry_count(list); ++i) {
            PoolCrossing got{};
            arry_get(list, i, &got);
            ASSERT_EQ(got.x, want[size_t(i)].x) << "record " << i << ", seed " << seed;
            ASSERT_EQ(got.y, want[size_t(i)].y) << "record " << i << ", seed " << seed;
        }
        expect_same_points(a, ra, "A", seed);
        expect_same_points(b, rb, "B", seed);
        arry_destroy(list);
        for (PointPool* p : {a, b, ra, rb}) pool_free(p);
    }
}

}  // namespace
