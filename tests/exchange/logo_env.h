// Surroundings of the logo-file and symbol tests: the font tests' scratch
// home with the font manager started (its logo list has the one directory
// "Morvek-Logos"), a temporary directory of its own, the layer module, and
// helpers that build files byte by byte and layers point by point.
#pragma once

#include "../support/font_fixture.h"
#include "../support/files.h"

#include "core/colour.h"
#include "exchange/logo.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/os/bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace logo_test {

using Bytes = std::vector<uint8_t>;

struct P {
    int32_t code;
    double x, y;
};
using Path = std::vector<P>;

inline PointPool* pool_of(const Path& path)
{
    PointPool* p = pool_new(int(path.size()) + 1);
    for (const P& q : path) {
        const PathPoint pp{q.code, q.x, q.y};
        pool_append_point(p, &pp);
    }
    return p;
}

inline PathLayer* layer_of(const std::vector<Path>& paths, uint32_t rgb = 0)
{
    PathLayer* l = layr_new(int(paths.size()) + 1);
    for (const Path& path : paths) {
        PointPool* p = pool_of(path);
        layr_append_pool(l, &p);
    }
    ColorSpec c{};
    col_rgb_to_spec(int32_t(rgb), &c);
    layr_set_colour(l, &c);
    return l;
}

inline OutlineContainer* container_of(std::vector<PathLayer*> layers)
{
    OutlineContainer* c = cnta_new(int(layers.size()) + 1);
    for (PathLayer* l : layers) cnta_append_layer(c, &l);
    return c;
}

// The paths of a layer as point lists.
inline std::vector<Path> paths_of(PathLayer* l)
{
    std::vector<Path> out;
    const int n = layr_query(l, LAYRQ_POOLS, nullptr);
    for (int i = 0; i < n; ++i) {
        PointPool* p = nullptr;
        layr_get_pool(l, i, &p);
        Path path;
        const int k = pool_query(p, POOLQ_COUNT, nullptr);
        for (int j = 0; j < k; ++j) path.push_back({pool_points(p)[j].code, pool_points(p)[j].x, pool_points(p)[j].y});
        out.push_back(path);
    }
    return out;
}

inline Bytes read_bytes(const std::string& path)
{
    const std::string s = test_files::slurp(path);
    return Bytes(s.begin(), s.end());
}

inline void write_bytes(const std::string& path, const Bytes& b)
{
    test_files::spit(path, std::string(b.begin(), b.end()));
}

class LogoEnv : public font_test::FontEnv {
  protected:
    void SetUp() override
    {
        FontEnv::SetUp();
        ASSERT_EQ(layr_init(), 0);
        temp = root + "/tmp/";
        test_files::make_dir(temp);
        std::snprintf(app_dir_table[DIR_TEMP], sizeof app_dir_table[DIR_TEMP], "%s", temp.c_str());
        ASSERT_EQ(font_init(), 0);
    }
    void TearDown() override
    {
        font_exit();
        EXPECT_EQ(layr_exit(), 0);
        FontEnv::TearDown();
    }

    std::string temp;  // the temporary directory, with its '/'
};

}  // namespace logo_test
