// The band index of segments against a look at every segment: a query
// lists every segment whose extent holds the value, each once, and the
// parity of a point by the banded ray is the parity by the ray over every
// segment; on random outlines with vertical and horizontal edges, vertices
// on band borders, long edges across many bands, and points outside.
#include "geometry/bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct Seg {
    double ax, ay, bx, by;
};

// A closed random walk of n points; on a coarse lattice with `grid`, with
// a few long jumps across the whole range.
std::vector<Seg> random_outline(std::mt19937& rng, int n, bool grid)
{
    std::uniform_real_distribution<double> u(0, 100);
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < n; ++i) {
        double x = u(rng), y = u(rng);
        if (grid) {
            x = std::floor(x / 10) * 10;
            y = std::floor(y / 10) * 10;
        }
        if (i > 0 && rng() % 3 == 0) x = p.back().first;   // vertical edge
        if (i > 0 && rng() % 5 == 0) y = p.back().second;  // horizontal edge
        p.push_back({x, y});
    }
    std::vector<Seg> s;
    for (int i = 0; i < n; ++i)
        s.push_back({p[size_t(i)].first, p[size_t(i)].second, p[size_t(i + 1) % p.size()].first,
                     p[size_t(i + 1) % p.size()].second});
    return s;
}

// Parity of (x, y) by the upward ray over the given segments.
template <class Visit>
bool inside(const std::vector<Seg>& s, double x, double y, Visit visit)
{
    bool in = false;
    visit([&](size_t i) {
        const Seg& g = s[i];
        if ((g.ax > x) == (g.bx > x)) return;
        const double at = g.ay + (x - g.ax) * (g.by - g.ay) / (g.bx - g.ax);
        if (at > y) in = !in;
    });
    return in;
}

TEST(SegmentBands, QueriesAndParityMatchEverySegment)
{
    std::mt19937 rng(53);
    std::uniform_real_distribution<double> u(-10, 110);
    int inside_points = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const bool grid = round % 2 == 0;
        const std::vector<Seg> s = random_outline(rng, 3 + int(rng() % 400), grid);
        SegmentBands bands;
        // Every seventh segment is left out of the index (and so of the
        // expected lists).
        auto extent = [&](size_t i, double& lo, double& hi) {
            lo = std::min(s[i].ax, s[i].bx);
            hi = std::max(s[i].ax, s[i].bx);
            return i % 7 != 3;
        };
        bands.build(s.size(), extent, round % 3 == 0 ? 4.0 : 0.5);
        for (int q = 0; q < 200; ++q) {
            double v = u(rng);
            if (grid && q % 2) v = std::floor(v / 10) * 10;  // on vertices and band borders
            std::vector<int32_t> got, want;
            bands.query(v, [&](int32_t i) {
                double lo, hi;
                extent(size_t(i), lo, hi);
                if (lo <= v && v <= hi) got.push_back(i);
            });
            for (size_t i = 0; i < s.size(); ++i) {
                double lo, hi;
                if (extent(i, lo, hi) && lo <= v && v <= hi) want.push_back(int32_t(i));
            }
            std::sort(got.begin(), got.end());
            ASSERT_TRUE(std::adjacent_find(got.begin(), got.end()) == got.end()) << "listed twice at " << v;
            ASSERT_EQ(got, want) << "at " << v;
        }
        // The parity of points by the index of every segment.
        SegmentBands all;
        all.build(s.size(), [&](size_t i, double& lo, double& hi) {
            lo = std::min(s[i].ax, s[i].bx);
            hi = std::max(s[i].ax, s[i].bx);
            return true;
        });
        for (int q = 0; q < 300; ++q) {
            double x = u(rng), y = u(rng);
            if (grid && q % 3 == 0) x = std::floor(x / 10) * 10 + (q % 2 ? 0 : 5);
            const bool by_bands = inside(s, x, y, [&](auto f) { all.query(x, [&](int32_t i) { f(size_t(i)); }); });
            const bool by_all = inside(s, x, y, [&](auto f) {
                for (size_t i = 0; i < s.size(); ++i) f(i);
            });
            ASSERT_EQ(by_bands, by_all) << x << " " << y;
            inside_points += by_all;
        }
    }
    EXPECT_GT(inside_points, 1000) << "the points fall inside and outside";
}

// No segments, or segments all left out: queries list nothing.
TEST(SegmentBands, EmptyIndexListsNothing)
{
    SegmentBands b;
    b.build(0, [](size_t, double&, double&) { return true; });
    int calls = 0;
    b.query(1.0, [&](int32_t) { ++calls; });
    SegmentBands c;
    c.build(5, [](size_t, double&, double&) { return false; });
    c.query(0.0, [&](int32_t) { ++calls; });
    EXPECT_EQ(calls, 0);
}

}  // namespace
