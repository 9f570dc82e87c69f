// Helpers of the contour and layer tests: outline shapes, and layers
// turned into GEOS geometry filled by parity (pools and layers come from
// tests/support).
#pragma once

#include "geometry/layer.h"
#include "geometry/pool.h"

#include "../../support/geos_oracle.h"
#include "../../support/pools.h"

#include <geos_c.h>

#include <cmath>
#include <utility>
#include <vector>

using testpools::closed;
using testpools::layer_pool;
using testpools::layer_rings;
using testpools::make_layer;
using testpools::make_pool;
using testpools::pool_pts;
using testpools::Pts;

// Square of side s with its lower left corner at (x, y); clockwise (y up)
// unless ccw.
inline Pts square(double s, double x = 0, double y = 0, bool ccw = false)
{
    Pts p = {{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}};
    if (ccw) p = {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
    return closed(p);
}

// Regular polygon of n corners round (cx, cy), clockwise unless ccw.
inline Pts circle(double r, int n, double cx = 0, double cy = 0, bool ccw = false)
{
    Pts p;
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n * (ccw ? 1 : -1);
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return closed(p);
}

// Star of k tips, outer radius ro and inner radius ri, clockwise.
inline Pts star(int k, double ro, double ri, double cx = 0, double cy = 0)
{
    Pts p;
    for (int i = 0; i < 2 * k; ++i) {
        double a = M_PI / 2 - M_PI * i / k;
        double r = i % 2 ? ri : ro;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return closed(p);
}

// Closed wavy outline: a circle of radius r whose radius swings by amp
// with waves full turns, in n points, clockwise.
inline Pts wavy(int n, double r, double amp, int waves)
{
    Pts p;
    for (int i = 0; i < n; ++i) {
        double t = -2 * M_PI * i / n;
        double rr = r + amp * std::sin(waves * t);
        p.push_back({rr * std::cos(t), rr * std::sin(t)});
    }
    return closed(p);
}

// GEOS with its own context for each test.
struct Geos : GeosOracle {
    GEOSGeometry* line(const Pts& pts) const
    {
        GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h_, static_cast<unsigned>(pts.size()), 2);
        for (size_t i = 0; i < pts.size(); ++i)
            GEOSCoordSeq_setXY_r(h_, cs, static_cast<unsigned>(i), pts[i].first, pts[i].second);
        return GEOSGeom_createLineString_r(h_, cs);
    }
    // True when the closed ring does not cross or touch itself.
    bool simple_ring(const Pts& pts) const
    {
        GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h_, static_cast<unsigned>(pts.size()), 2);
        for (size_t i = 0; i < pts.size(); ++i)
            GEOSCoordSeq_setXY_r(h_, cs, static_cast<unsigned>(i), pts[i].first, pts[i].second);
        GEOSGeometry* ring = GEOSGeom_createLinearRing_r(h_, cs);
        bool simple = GEOSisSimple_r(h_, ring) == 1;
        GEOSGeom_destroy_r(h_, ring);
        return simple;
    }
    // The area of a layer filled by parity.
    GEOSGeometry* parity(PathLayer* l) const { return parity_region(layer_rings(l)); }
    GEOSGeometry* buffer(const GEOSGeometry* g, double d, bool mitre) const
    {
        return GEOSBufferWithStyle_r(h_, g, d, 32, GEOSBUF_CAP_FLAT, mitre ? GEOSBUF_JOIN_MITRE : GEOSBUF_JOIN_ROUND,
                                     10.0);
    }
};
