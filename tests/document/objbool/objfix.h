// Shared pieces of the boolean tests: outline shapes, outline objects made
// from coordinate lists (pools and layers come from tests/support), and
// GEOS as the independent oracle. Outlines are compared as regions filled
// by parity, so the direction in which a result runs plays no part.
#pragma once

#include "document/object.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"

#include "../../support/geos_oracle.h"
#include "../../support/pools.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace objbool_test {

using namespace testpools;

class BoolTest : public LayerModuleTest {};

// Axis-parallel rectangle, clockwise (y up) unless ccw.
inline Pts rect(double x0, double y0, double x1, double y1, bool ccw = false)
{
    if (ccw) return closed({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    return closed({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
}

// Regular polygon of n corners, clockwise, starting at angle phase.
inline Pts ngon(double cx, double cy, double r, int n, double phase = 0.1)
{
    Pts p;
    for (int i = 0; i < n; ++i) {
        double a = phase - 2 * M_PI * i / n;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return closed(p);
}

// Star of k tips, clockwise.
inline Pts star(double cx, double cy, int k, double ro, double ri, double phase = 0.05)
{
    Pts p;
    for (int i = 0; i < 2 * k; ++i) {
        double a = phase + M_PI / 2 - M_PI * i / k;
        double r = i % 2 ? ri : ro;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return closed(p);
}

// A point-data object whose outline holds one layer per entry.
struct Obj {
    std::unique_ptr<DocObject> o{new DocObject()};
    explicit Obj(const std::vector<Rings>& layers)
    {
        o->type = OBJ_VECTOR;
        o->flags = OBJF_OUTLINE;
        o->outline = cnta_new(1);
        for (const Rings& r : layers) {
            PathLayer* l = make_layer(r);
            cnta_append_layer(o->outline, &l);
        }
    }
    ~Obj()
    {
        if (o->outline) cnta_free(o->outline);
    }
    DocObject* get() { return o.get(); }
};

// Point in the region filled by parity of the rings.
inline bool parity_inside(const Rings& rings, double x, double y)
{
    return rings_parity_inside(rings, x, y);
}

// GEOS, reentrant API.
class Geos : public GeosOracle {
  public:
    // The region filled by parity of the rings.
    GEOSGeometry* region(const Rings& rings) const { return parity_region(rings); }

    // Points tested against one region: whether it holds them and how far
    // they lie from its boundary (the boundary and the prepared region
    // made once for all points).
    class Probe {
      public:
        Probe(const Geos& g, const GEOSGeometry* region)
            : h_(g.h()), prepared_(GEOSPrepare_r(h_, region)), boundary_(GEOSBoundary_r(h_, region))
        {
        }
        ~Probe()
        {
            if (boundary_) GEOSGeom_destroy_r(h_, boundary_);
            if (prepared_) GEOSPreparedGeom_destroy_r(h_, prepared_);
        }
        Probe(const Probe&) = delete;
        Probe& operator=(const Probe&) = delete;

        bool contains(double x, double y) const
        {
            GEOSGeometry* p = GEOSGeom_createPointFromXY_r(h_, x, y);
            const bool in = GEOSPreparedContains_r(h_, prepared_, p) == 1;
            GEOSGeom_destroy_r(h_, p);
            return in;
        }

        double boundary_distance(double x, double y) const
        {
            GEOSGeometry* p = GEOSGeom_createPointFromXY_r(h_, x, y);
            double d = 1e9;
            if (boundary_) GEOSDistance_r(h_, boundary_, p, &d);
            GEOSGeom_destroy_r(h_, p);
            return d;
        }

      private:
        GEOSContextHandle_t h_;
        const GEOSPreparedGeometry* prepared_;
        GEOSGeometry* boundary_;
    };
};

// Every ring closes on itself.
inline void expect_closed(const Rings& rings, double tol = 1e-6)
{
    for (const Pts& r : rings) {
        ASSERT_GE(r.size(), 2u);
        EXPECT_NEAR(r.front().first, r.back().first, tol);
        EXPECT_NEAR(r.front().second, r.back().second, tol);
    }
}

// The result rings cover the expected region: equal area within tol, and
// the parity test of grid points away from the boundary agrees with GEOS.
inline void expect_region(const Geos& g, const Rings& result, const GEOSGeometry* expected, double tol = 1e-6)
{
    GEOSGeometry* r = g.region(result);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(g.area(r), g.area(expected), tol);
    EXPECT_LT(g.xor_area(r, expected), tol);
    g.free(r);
    double minx = 1e9, miny = 1e9, maxx = -1e9, maxy = -1e9;
    for (const Pts& ring : result)
        for (auto& p : ring) {
            minx = std::min(minx, p.first);
            maxx = std::max(maxx, p.first);
            miny = std::min(miny, p.second);
            maxy = std::max(maxy, p.second);
        }
    if (minx > maxx) return;
    const Geos::Probe probe(g, expected);
    int checked = 0;
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j) {
            const double x = minx - 1 + (maxx - minx + 2) * (i + 0.137) / 40.0;
            const double y = miny - 1 + (maxy - miny + 2) * (j + 0.291) / 40.0;
            if (probe.boundary_distance(x, y) < 1e-3) continue;
            EXPECT_EQ(parity_inside(result, x, y), probe.contains(x, y)) << "at " << x << ", " << y;
            ++checked;
        }
    EXPECT_GT(checked, 100);
}

}  // namespace objbool_test
