// Helpers of the contour and layer tests: building pools and layers, and
// turning layers into GEOS geometry filled by parity.
#pragma once

#include "geometry/layer.h"
#include "geometry/pool.h"

#include "../support/geos_oracle.h"

#include <geos_c.h>

#include <cmath>
#include <utility>
#include <vector>

using Pts = std::vector<std::pair<double, double>>;

// A pool from (x, y) pairs; codes 1 then 2.
inline PointPool* make_pool(const Pts& pts, int code = PT_LINE)
{
    PointPool* p = pool_new(static_cast<int>(pts.size()) + 1);
    for (size_t i = 0; i < pts.size(); ++i) {
        PathPoint pp{i == 0 ? PT_MOVE : code, pts[i].first, pts[i].second};
        pool_append_point(p, &pp);
    }
    return p;
}

inline Pts closed_ring(Pts pts)
{
    pts.push_back(pts.front());
    return pts;
}

// Square of side s with its lower left corner at (x, y); clockwise (y up)
// unless ccw.
inline Pts square(double s, double x = 0, double y = 0, bool ccw = false)
{
    Pts p = {{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}};
    if (ccw) p = {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
    return closed_ring(p);
}

// Regular polygon of n corners round (cx, cy), clockwise unless ccw.
inline Pts circle(double r, int n, double cx = 0, double cy = 0, bool ccw = false)
{
    Pts p;
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n * (ccw ? 1 : -1);
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return closed_ring(p);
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
    return closed_ring(p);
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
    return closed_ring(p);
}

inline PathLayer* make_layer(const std::vector<Pts>& pools)
{
    PathLayer* l = layr_new(1);
    for (const Pts& pts : pools) {
        PointPool* p = make_pool(pts);
        layr_append_pool(l, &p);
    }
    return l;
}

inline Pts pool_pts(PointPool* p)
{
    Pts out;
    int n = pool_query(p, POOLQ_COUNT, nullptr);
    for (int i = 0; i < n; ++i) {
        PathPoint pp;
        pool_get_point(p, i, &pp);
        out.push_back({pp.x, pp.y});
    }
    return out;
}

inline PointPool* layer_pool(PathLayer* l, int i)
{
    PointPool* p = nullptr;
    layr_get_pool(l, i, &p);
    return p;
}

// GEOS with its own context for each test.
struct Geos : GeosOracle {
    GEOSGeometry* ring_polygon(const Pts& pts) const
    {
        Pts q = pts;
        if (q.front() != q.back()) q.push_back(q.front());
        GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h_, static_cast<unsigned>(q.size()), 2);
        for (size_t i = 0; i < q.size(); ++i)
            GEOSCoordSeq_setXY_r(h_, cs, static_cast<unsigned>(i), q[i].first, q[i].second);
        GEOSGeometry* ring = GEOSGeom_createLinearRing_r(h_, cs);
        GEOSGeometry* poly = GEOSGeom_createPolygon_r(h_, ring, nullptr, 0);
        // Self-touching results are repaired so that the areas are sound.
        if (!GEOSisValid_r(h_, poly)) {
            GEOSGeometry* v = GEOSMakeValid_r(h_, poly);
            GEOSGeom_destroy_r(h_, poly);
            poly = v;
        }
        return poly;
    }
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
    GEOSGeometry* parity(PathLayer* l) const
    {
        GEOSGeometry* acc = nullptr;
        int n = layr_query(l, LAYRQ_POOLS, nullptr);
        for (int i = 0; i < n; ++i) {
            Pts pts = pool_pts(layer_pool(l, i));
            if (pts.size() < 3) continue;
            GEOSGeometry* g = ring_polygon(pts);
            if (!acc) {
                acc = g;
                continue;
            }
            GEOSGeometry* x = GEOSSymDifference_r(h_, acc, g);
            GEOSGeom_destroy_r(h_, acc);
            GEOSGeom_destroy_r(h_, g);
            acc = x;
        }
        if (!acc) acc = GEOSGeom_createEmptyPolygon_r(h_);
        return acc;
    }
    GEOSGeometry* buffer(const GEOSGeometry* g, double d, bool mitre) const
    {
        return GEOSBufferWithStyle_r(h_, g, d, 32, GEOSBUF_CAP_FLAT, mitre ? GEOSBUF_JOIN_MITRE : GEOSBUF_JOIN_ROUND,
                                     10.0);
    }
};
