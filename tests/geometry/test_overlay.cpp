// The overlay's walks over outlines whose points mostly only pass on: the
// loops and open runs it gives back hold every input point with its code,
// in order, from the places where the inputs meet, whichever way round
// they run; windings are told apart over many loops at once.
#include "geometry/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct P {
    double x, y;
    int32_t code;
    bool operator==(const P& o) const { return x == o.x && y == o.y && code == o.code; }
};

void PrintTo(const P& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << " #" << p.code << ")";
}

// Path points of (x, y) pairs, coded 100, 101, ... from `code`.
std::vector<PathPoint> path(std::initializer_list<std::pair<double, double>> xy, int32_t code)
{
    std::vector<PathPoint> v;
    for (const auto& [x, y] : xy) v.push_back(PathPoint{code++, x, y});
    return v;
}

std::vector<P> plain(const std::vector<OvlPoint>& pts)
{
    std::vector<P> v;
    for (const OvlPoint& q : pts) v.push_back(P{q.x, q.y, q.code});
    return v;
}

// A closed walk without its repeated end, turned to begin at `start`.
std::vector<P> cycle_from(std::vector<P> walk, const P& start)
{
    if (walk.size() < 2 || !(walk.front() == walk.back())) return {};
    walk.pop_back();
    const auto at = std::find(walk.begin(), walk.end(), start);
    if (at == walk.end()) return {};
    std::rotate(walk.begin(), at, walk.end());
    return walk;
}

int add(Overlay& ov, const std::vector<PathPoint>& pts, int set, bool closed)
{
    return ov.add(pts.data(), int(pts.size()), set, closed);
}

// Two squares overlapping at a corner, clockwise, with points along their
// sides; neither begins where they cross.
const std::vector<PathPoint> square_a =
    path({{0, 4}, {0, 10}, {3, 10}, {7, 10}, {10, 10}, {10, 7}, {10, 3}, {10, 0}, {3, 0}, {0, 0}}, 100);
const std::vector<PathPoint> square_b =
    path({{5, 9}, {5, 15}, {11, 15}, {15, 15}, {15, 8}, {15, 5}, {8, 5}, {5, 5}}, 200);

TEST(Overlay, LoopsOfTwoCrossingOutlinesKeepEveryPointAndStartWhereTheyMeet)
{
    Overlay ov;
    add(ov, square_a, 0, true);
    add(ov, square_b, 1, true);
    ASSERT_TRUE(ov.build());
    struct Case {
        const char* name;
        OvlInside inside;
        std::vector<P> cycle;
    };
    const Case cases[] = {
        {"union",
         [](const OvlWinding& w) { return w.odd(0) || w.odd(1); },
         {{0, 4, 100}, {0, 10, 101}, {3, 10, 102}, {5, 10, -1}, {5, 15, 201}, {11, 15, 202}, {15, 15, 203},
          {15, 8, 204}, {15, 5, 205}, {10, 5, -1}, {10, 3, 106}, {10, 0, 107}, {3, 0, 108}, {0, 0, 109}}},
        {"difference",
         [](const OvlWinding& w) { return w.odd(0) && !w.odd(1); },
         {{0, 4, 100}, {0, 10, 101}, {3, 10, 102}, {5, 10, -1}, {5, 9, 200}, {5, 5, 207}, {8, 5, 206},
          {10, 5, -1}, {10, 3, 106}, {10, 0, 107}, {3, 0, 108}, {0, 0, 109}}},
        {"intersection",
         [](const OvlWinding& w) { return w.odd(0) && w.odd(1); },
         {{5, 10, -1}, {7, 10, 103}, {10, 10, 104}, {10, 7, 105}, {10, 5, -1}, {8, 5, 206}, {5, 5, 207},
          {5, 9, 200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loops = ov.link(c.inside, false);
        ASSERT_EQ(loops.size(), 1u);
        const std::vector<P> walk = plain(ov.loop_points(loops[0]));
        ASSERT_FALSE(walk.empty());
        EXPECT_EQ(walk.front().code, -1) << "a loop starts at a crossing";
        EXPECT_EQ(cycle_from(walk, c.cycle.front()), c.cycle);
        std::vector<P> back = plain(ov.loop_points(loops[0], true));
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, walk) << "reversed, the same points the other way round";
        // The pool form writes the same places.
        std::vector<PathPoint> out(ov.loop_point_count(loops[0]));
        ASSERT_EQ(out.size(), walk.size());
        ov.loop_path(loops[0], out.data());
        for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ((P{out[i].x, out[i].y, out[i].code}), walk[i]) << i;
    }
}

TEST(Overlay, ALoopThatMeetsNothingBeginsWithItsFirstSideEitherWayRound)
{
    const std::vector<PathPoint> cw = path({{0, 0}, {0, 5}, {2, 8}, {6, 8}, {9, 4}, {7, 0}}, 10);
    // The same outline drawn the other way round, apart.
    std::vector<PathPoint> ccw(cw.rbegin(), cw.rend());
    for (PathPoint& p : ccw) p.x += 20;
    Overlay ov;
    add(ov, cw, 0, true);
    add(ov, ccw, 1, true);
    ASSERT_TRUE(ov.build());
    // Clockwise: region on the right as drawn; from its first point.
    const std::vector<P> from_cw = {{0, 0, 10}, {0, 5, 11}, {2, 8, 12}, {6, 8, 13},
                                    {9, 4, 14}, {7, 0, 15}, {0, 0, 10}};
    auto in0 = [](const OvlWinding& w) { return w.w[0] != 0; };
    auto loops = ov.link(in0, false);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(plain(ov.loop_points(loops[0])), from_cw);
    // Counter-clockwise input walked against its direction, beginning with
    // its first side (from its second point to its first).
    auto in1 = [](const OvlWinding& w) { return w.w[1] != 0; };
    loops = ov.link(in1, false);
    ASSERT_EQ(loops.size(), 1u);
    const std::vector<P> from_ccw = {{29, 4, 14}, {27, 0, 15}, {20, 0, 10}, {20, 5, 11},
                                     {22, 8, 12}, {26, 8, 13}, {29, 4, 14}};
    EXPECT_EQ(plain(ov.loop_points(loops[0])), from_ccw);
    EXPECT_EQ(ov.loop_point_count(loops[0]), from_ccw.size());
    EXPECT_TRUE(ov.isolated(0) && ov.isolated(1));
}

TEST(Overlay, AnOpenPathKeepsItsPointsInsideALoopCutAtTheCrossings)
{
    Overlay ov;
    add(ov, path({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 1), 0, true);
    add(ov, path({{-5, 5}, {-2, 6}, {2, 4}, {4, 6}, {6, 4}, {8, 6}, {12, 4}, {15, 5}}, 50), 1, false);
    ASSERT_TRUE(ov.build());
    const auto inside = ov.open_runs([](int set, const OvlWinding& l, const OvlWinding& r) {
        return l.odd(1 - set) || r.odd(1 - set);
    });
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(plain(inside[0]), (std::vector<P>{{0, 5, -1}, {2, 4, 52}, {4, 6, 53}, {6, 4, 54}, {8, 6, 55}, {10, 5, -1}}));
    const auto outside = ov.open_runs([](int set, const OvlWinding& l, const OvlWinding& r) {
        return !l.odd(1 - set) && !r.odd(1 - set);
    });
    ASSERT_EQ(outside.size(), 2u);
    EXPECT_EQ(plain(outside[0]), (std::vector<P>{{-5, 5, 50}, {-2, 6, 51}, {0, 5, -1}}));
    EXPECT_EQ(plain(outside[1]), (std::vector<P>{{10, 5, -1}, {12, 4, 56}, {15, 5, 57}}));
}

TEST(Overlay, ManyRingsApartAreToldTheirWindings)
{
    // Twelve rings (outline clockwise, hole counter-clockwise), each a part
    // with a side ray of its own, each side cut in many points.
    auto ring = [](double x0, double y0, double size, bool clockwise) {
        std::vector<PathPoint> v;
        const int n = 10;
        for (int side = 0; side < 4; ++side)
            for (int k = 0; k < n; ++k) {
                const double t = size * k / n;
                const double xs[] = {x0, x0 + t, x0 + size, x0 + size - t};
                const double ys[] = {y0 + t, y0 + size, y0 + size - t, y0};
                v.push_back(PathPoint{PT_LINE, xs[side], ys[side]});
            }
        if (!clockwise) std::reverse(v.begin(), v.end());
        return v;
    };
    Overlay ov;
    for (int i = 0; i < 12; ++i) {
        const double x = 30.0 * (i % 4), y = 30.0 * (i / 4);
        add(ov, ring(x, y, 20, true), 0, true);
        add(ov, ring(x + 5, y + 5, 10, false), 0, true);
    }
    ASSERT_TRUE(ov.build());
    for (int i = 0; i < 24; ++i) {
        EXPECT_TRUE(ov.isolated(i)) << i;
        OvlWinding l, r;
        ASSERT_TRUE(ov.sides_of(i, &l, &r)) << i;
        EXPECT_EQ(l.w[0], 0) << "outside an outline, inside a hole: nothing on the left, " << i;
        EXPECT_EQ(r.w[0], 1) << "the ring lies on the right, " << i;
    }
    for (int i = 0; i < 12; ++i) {
        const double x = 30.0 * (i % 4), y = 30.0 * (i / 4);
        EXPECT_EQ(ov.winding_at(x + 2, y + 2).w[0], 1) << i;
        EXPECT_EQ(ov.winding_at(x + 10, y + 10).w[0], 0) << i;
        EXPECT_EQ(ov.winding_at(x + 25, y + 2).w[0], 0) << i;
    }
    const auto loops = ov.link([](const OvlWinding& w) { return w.w[0] > 0; }, false);
    ASSERT_EQ(loops.size(), 24u);
    for (const auto& loop : loops) EXPECT_EQ(ov.loop_point_count(loop), 41u);
}

// Twice the area a loop of path points encloses, positive clockwise (y up).
double twice_area_cw(const std::vector<PathPoint>& v)
{
    double a = 0;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) a += (v[j].x + v[i].x) * (v[j].y - v[i].y);
    return a;
}

std::vector<PathPoint> rect_cw(double x0, double y0, double x1, double y1, bool steep_first)
{
    // Clockwise (y up); the first side vertical or horizontal.
    std::vector<PathPoint> v{{PT_LINE, x0, y0}, {PT_LINE, x0, y1}, {PT_LINE, x1, y1}, {PT_LINE, x1, y0}};
    if (!steep_first) std::rotate(v.begin(), v.begin() + 1, v.end());
    return v;
}

TEST(Overlay, AGridOfCrossedBarsInAFrameIsToldItsWindingsAndUnion)
{
    // n bars across and n along, crossing in 4 n^2 places on shared x and y
    // (the first bar along starts at x = -0 on the first bar across), inside a
    // frame, beside ten tall bars whose first side is steep (their rays run
    // to the right).
    const int n = 36;
    const double len = 10.0 * n;
    Overlay ov;
    add(ov, rect_cw(-50, -50, len + 200, len + 50, false), 0, true);
    for (int k = 0; k < n; ++k) {
        add(ov, rect_cw(-5, 10.0 * k, len, 10.0 * k + 2, false), 0, true);
        add(ov, k == 0 ? rect_cw(-0.0, 0, 2, len, false) : rect_cw(10.0 * k + 3, 0, 10.0 * k + 5, len, false), 0, true);
    }
    for (int k = 0; k < 10; ++k) add(ov, rect_cw(len + 20 + 10.0 * k, 10, len + 24 + 10.0 * k, 300, true), 0, true);
    ASSERT_TRUE(ov.build());
    struct Case {
        double x, y;
        int w;
    } cases[] = {{-20, -20, 1},
                 {6, 5, 1},
                 {-3, 1, 2},
                 {1, 5, 2},
                 {1, 1, 3},
                 {74, 5, 2},
                 {74, 91, 3},
                 {100, 201, 2},
                 {len + 22, 100, 2},
                 {len + 27, 100, 1},
                 {len - 1, 10.0 * (n - 1) + 1, 2}};
    for (const Case& c : cases) EXPECT_EQ(ov.winding_at(c.x, c.y).w[0], c.w) << c.x << ", " << c.y;
    // Where the bars lie: one outline round the grid with a hole in every
    // cell between the bars, and the ten tall bars; the area is the bars'
    // less their crossings.
    const auto bars = ov.link([](const OvlWinding& w) { return w.w[0] >= 2; }, false);
    EXPECT_EQ(bars.size(), size_t(1 + (n - 1) * (n - 1) + 10));
    double area2 = 0;
    for (const auto& loop : bars) {
        std::vector<PathPoint> pts(ov.loop_point_count(loop));
        ov.loop_path(loop, pts.data());
        pts.pop_back();
        area2 += twice_area_cw(pts);
    }
    EXPECT_NEAR(area2 / 2, 2.0 * n * (len + 5) + 2.0 * n * len - 4.0 * n * n + 10 * 4 * 290, 1e-6);
    // Where they cross: n^2 squares of 2 by 2.
    const auto crossings = ov.link([](const OvlWinding& w) { return w.w[0] >= 3; }, false);
    EXPECT_EQ(crossings.size(), size_t(n * n));
}

}  // namespace
