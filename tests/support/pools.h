// Pools, layers and outline containers for the tests: built from
// coordinate lists or from path points and read back as either, and the
// layer module (which holds the pool, array and list modules) around each
// test.
#pragma once

#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace testpools {

using Pts = std::vector<std::pair<double, double>>;  // (x, y)
using Rings = std::vector<Pts>;
using Path = std::vector<PathPoint>;

struct XY {
    double x, y;
};

// The layer module for the length of one test.
class LayerModuleTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(layr_init(), 0); }
    void TearDown() override { EXPECT_EQ(layr_exit(), 0); }
};

// The ring closed: its first point repeated at its end.
inline Pts closed(Pts p)
{
    p.push_back(p.front());
    return p;
}

// A pool of the path points as they are, with room for `spare` more.
inline PointPool* pool_of(const Path& pts, int spare = 1)
{
    PointPool* p = pool_new(int(pts.size()) + spare);
    for (const PathPoint& q : pts) pool_append_point(p, &q);
    return p;
}

// A pool through the points: the first a move, the others of `code`, with
// room for `spare` more points.
inline PointPool* make_pool(const Pts& pts, int code = PT_LINE, int spare = 1)
{
    Path path;
    for (size_t i = 0; i < pts.size(); ++i) path.push_back({i == 0 ? PT_MOVE : code, pts[i].first, pts[i].second});
    return pool_of(path, spare);
}

// The same through XY points, the pool's points exactly full.
inline PointPool* make_pool(const std::vector<XY>& pts)
{
    Path path;
    for (size_t i = 0; i < pts.size(); ++i) path.push_back({i == 0 ? PT_MOVE : PT_LINE, pts[i].x, pts[i].y});
    return pool_of(path, 0);
}
inline PointPool* make_pool(std::initializer_list<XY> pts)
{
    return make_pool(std::vector<XY>(pts));
}

// A layer of one pool per ring, its box up to date.
inline PathLayer* make_layer(const Rings& rings)
{
    PathLayer* l = layr_new(1);
    for (const Pts& r : rings) {
        PointPool* p = make_pool(r);
        layr_append_pool(l, &p);
    }
    layr_update_bbox(l);
    return l;
}

// A layer of one pool per path, the points as they are, each pool exactly
// full.
inline PathLayer* layer_of_paths(const std::vector<Path>& paths)
{
    PathLayer* l = layr_new(4);
    for (const Path& path : paths) {
        PointPool* p = pool_of(path, 0);
        layr_append_pool(l, &p);
    }
    return l;
}

inline PointPool* layer_pool(PathLayer* l, int i)
{
    return layr_pool(l, i);
}

// The points of a pool, with their codes or as coordinates.
inline Path pool_path(PointPool* p)
{
    const int n = pool_point_count(p);
    return n > 0 ? Path(pool_points(p), pool_points(p) + n) : Path{};
}
inline Pts pool_pts(PointPool* p)
{
    Pts out;
    for (const PathPoint& q : pool_path(p)) out.push_back({q.x, q.y});
    return out;
}

inline Rings layer_rings(PathLayer* l)
{
    Rings out;
    for (int i = 0; i < layr_pool_count(l); ++i) out.push_back(pool_pts(layr_pool(l, i)));
    return out;
}

inline Rings container_rings(OutlineContainer* c)
{
    Rings out;
    for (int i = 0; i < cnta_layer_count(c); ++i)
        for (Pts& r : layer_rings(cnta_layer(c, i))) out.push_back(r);
    return out;
}

}  // namespace testpools
