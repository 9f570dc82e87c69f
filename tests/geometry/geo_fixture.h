// Shared setup of the geometry tests: the layer module (which holds the
// pool, array and list modules) lives for one test, and small builders
// make pools from coordinate lists.
#pragma once

#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <initializer_list>
#include <utility>
#include <vector>

class GeoTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(layr_init(), 0); }
    void TearDown() override { EXPECT_EQ(layr_exit(), 0); }
};

struct XY {
    double x, y;
};

// A pool through the points given: the first is a move, the rest lines.
inline PointPool* make_pool(std::initializer_list<XY> pts)
{
    PointPool* p = pool_new(static_cast<int>(pts.size()));
    bool first = true;
    for (const XY& q : pts) {
        PathPoint pp{first ? PT_MOVE : PT_LINE, q.x, q.y};
        pool_append_point(p, &pp);
        first = false;
    }
    return p;
}

inline PointPool* make_pool(const std::vector<XY>& pts)
{
    PointPool* p = pool_new(static_cast<int>(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i) {
        PathPoint pp{i == 0 ? PT_MOVE : PT_LINE, pts[i].x, pts[i].y};
        pool_append_point(p, &pp);
    }
    return p;
}

// A regular polygon of n corners on a circle, closed (the first point
// repeated), running counter-clockwise from the angle 0.
inline std::vector<XY> circle_points(double cx, double cy, double r, int n)
{
    std::vector<XY> v;
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n;
        v.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    v.push_back(v.front());
    return v;
}

// Everything written to a descriptor by fn, read back as bytes.
template <class Fn>
std::vector<uint8_t> stored_bytes(Fn fn)
{
    FILE* f = std::tmpfile();
    fn(fileno(f));
    std::fflush(f);
    long size = std::ftell(f);
    std::vector<uint8_t> out(static_cast<size_t>(size));
    std::rewind(f);
    size_t got = std::fread(out.data(), 1, out.size(), f);
    out.resize(got);
    std::fclose(f);
    return out;
}

// A descriptor positioned at the start of the bytes given.
struct BytesFile {
    FILE* f;
    explicit BytesFile(const std::vector<uint8_t>& bytes)
    {
        f = std::tmpfile();
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fflush(f);
        std::rewind(f);
        lseek(fileno(f), 0, SEEK_SET);
    }
    ~BytesFile() { std::fclose(f); }
    int fd() const { return fileno(f); }
};
