// Shared setup of the geometry tests: the layer module (which holds the
// pool, array and list modules) lives for one test, pools are made from
// coordinate lists (tests/support), and stored forms are read back.
#pragma once

#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"

#include "../support/pools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <initializer_list>
#include <utility>
#include <vector>

class GeoTest : public testpools::LayerModuleTest {};

using testpools::make_pool;
using testpools::XY;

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
