// GEOS as an independent oracle for the geometry tests: a reentrant context
// of its own and the measures the suites compare with.
#pragma once

#include <geos_c.h>

#include <string>
#include <utility>
#include <vector>

namespace geos_oracle_detail {
// Coordinates of the points the tests use: (x, y) pairs or records with x
// and y.
inline double px(const std::pair<double, double>& p)
{
    return p.first;
}
inline double py(const std::pair<double, double>& p)
{
    return p.second;
}
template <class P>
double px(const P& p)
{
    return p.x;
}
template <class P>
double py(const P& p)
{
    return p.y;
}
}  // namespace geos_oracle_detail

// Whether the point lies in the region that the rings fill by parity (a
// ray to the right crosses them an odd number of times); a ring may repeat
// its first point at its end or not.
template <class Rings>
bool rings_parity_inside(const Rings& rings, double x, double y)
{
    using geos_oracle_detail::px;
    using geos_oracle_detail::py;
    bool in = false;
    for (const auto& r : rings)
        for (size_t i = 0; i < r.size(); ++i) {
            const auto& a = r[i];
            const auto& b = r[(i + 1) % r.size()];
            if ((py(a) > y) != (py(b) > y) && x < px(a) + (y - py(a)) * (px(b) - px(a)) / (py(b) - py(a))) in = !in;
        }
    return in;
}

// The winding number of the rings round the point (counter-clockwise
// positive); a ring may repeat its first point at its end or not.
template <class Rings>
int rings_winding(const Rings& rings, double x, double y)
{
    using geos_oracle_detail::px;
    using geos_oracle_detail::py;
    int w = 0;
    for (const auto& r : rings)
        for (size_t i = 0; i < r.size(); ++i) {
            const auto& a = r[i];
            const auto& b = r[(i + 1) % r.size()];
            const double side = (px(b) - px(a)) * (y - py(a)) - (x - px(a)) * (py(b) - py(a));
            if (py(a) <= y && py(b) > y && side > 0) ++w;
            if (py(a) > y && py(b) <= y && side < 0) --w;
        }
    return w;
}

class GeosOracle {
  public:
    GeosOracle() : h_(GEOS_init_r()) {}
    ~GeosOracle() { GEOS_finish_r(h_); }
    GeosOracle(const GeosOracle&) = delete;
    GeosOracle& operator=(const GeosOracle&) = delete;

    GEOSContextHandle_t h() const { return h_; }

    double area(const GEOSGeometry* g) const
    {
        double a = 0;
        GEOSArea_r(h_, g, &a);
        return a;
    }

    // Area of the symmetric difference of two geometries.
    double xor_area(const GEOSGeometry* a, const GEOSGeometry* b) const
    {
        GEOSGeometry* x = GEOSSymDifference_r(h_, a, b);
        double r = area(x);
        GEOSGeom_destroy_r(h_, x);
        return r;
    }

    GEOSGeometry* read(const std::string& wkt) const
    {
        GEOSWKTReader* rd = GEOSWKTReader_create_r(h_);
        GEOSGeometry* g = GEOSWKTReader_read_r(h_, rd, wkt.c_str());
        GEOSWKTReader_destroy_r(h_, rd);
        return g;
    }

    void free(GEOSGeometry* g) const
    {
        if (g) GEOSGeom_destroy_r(h_, g);
    }

    // The polygon of one ring (closed here when its last point is not its
    // first); a ring that touches or crosses itself is made valid.
    template <class Ring>
    GEOSGeometry* ring_polygon(const Ring& r) const
    {
        using geos_oracle_detail::px;
        using geos_oracle_detail::py;
        const bool open = !r.empty() && (px(r.front()) != px(r.back()) || py(r.front()) != py(r.back()));
        const unsigned n = unsigned(r.size()) + (open ? 1 : 0);
        GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h_, n, 2);
        for (unsigned i = 0; i < n; ++i) {
            const auto& p = r[i % r.size()];
            GEOSCoordSeq_setXY_r(h_, cs, i, px(p), py(p));
        }
        GEOSGeometry* poly = GEOSGeom_createPolygon_r(h_, GEOSGeom_createLinearRing_r(h_, cs), nullptr, 0);
        if (!GEOSisValid_r(h_, poly)) {
            GEOSGeometry* v = GEOSMakeValid_r(h_, poly);
            GEOSGeom_destroy_r(h_, poly);
            poly = v;
        }
        return poly;
    }

    // The region that rings fill by parity (their direction plays no
    // part); rings of fewer than three corners are passed over.
    template <class Rings>
    GEOSGeometry* parity_region(const Rings& rings) const
    {
        using geos_oracle_detail::px;
        using geos_oracle_detail::py;
        GEOSGeometry* acc = GEOSGeom_createEmptyPolygon_r(h_);
        for (const auto& r : rings) {
            const bool open = !r.empty() && (px(r.front()) != px(r.back()) || py(r.front()) != py(r.back()));
            if (r.size() + (open ? 1 : 0) < 4) continue;
            GEOSGeometry* g = ring_polygon(r);
            GEOSGeometry* x = GEOSSymDifference_r(h_, acc, g);
            GEOSGeom_destroy_r(h_, acc);
            GEOSGeom_destroy_r(h_, g);
            acc = x;
        }
        return acc;
    }

    // The region that rings fill by non-zero winding (the region their
    // directions enclose, as a cutter or a renderer reads them): the faces
    // of their noded lines round which they wind at least once either way.
    template <class Rings>
    GEOSGeometry* nonzero_region(const Rings& rings) const
    {
        using geos_oracle_detail::px;
        using geos_oracle_detail::py;
        std::vector<GEOSGeometry*> lines;
        for (const auto& r : rings) {
            if (r.size() < 3) continue;
            const bool open = px(r.front()) != px(r.back()) || py(r.front()) != py(r.back());
            const unsigned n = unsigned(r.size()) + (open ? 1 : 0);
            GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h_, n, 2);
            for (unsigned i = 0; i < n; ++i) GEOSCoordSeq_setXY_r(h_, cs, i, px(r[i % r.size()]), py(r[i % r.size()]));
            lines.push_back(GEOSGeom_createLineString_r(h_, cs));
        }
        if (lines.empty()) return GEOSGeom_createEmptyPolygon_r(h_);
        GEOSGeometry* all = GEOSGeom_createCollection_r(h_, GEOS_MULTILINESTRING, lines.data(), unsigned(lines.size()));
        GEOSGeometry* noded = GEOSUnaryUnion_r(h_, all);
        GEOSGeom_destroy_r(h_, all);
        const GEOSGeometry* parts[1] = {noded};
        GEOSGeometry* faces = GEOSPolygonize_r(h_, parts, 1);
        GEOSGeom_destroy_r(h_, noded);
        std::vector<GEOSGeometry*> kept;
        for (int i = 0; i < GEOSGetNumGeometries_r(h_, faces); ++i) {
            const GEOSGeometry* f = GEOSGetGeometryN_r(h_, faces, i);
            GEOSGeometry* at = GEOSPointOnSurface_r(h_, f);
            double x = 0, y = 0;
            GEOSGeomGetX_r(h_, at, &x);
            GEOSGeomGetY_r(h_, at, &y);
            GEOSGeom_destroy_r(h_, at);
            if (rings_winding(rings, x, y) != 0) kept.push_back(GEOSGeom_clone_r(h_, f));
        }
        GEOSGeom_destroy_r(h_, faces);
        GEOSGeometry* set = GEOSGeom_createCollection_r(h_, GEOS_MULTIPOLYGON, kept.data(), unsigned(kept.size()));
        GEOSGeometry* region = GEOSUnaryUnion_r(h_, set);
        GEOSGeom_destroy_r(h_, set);
        return region;
    }

    // The loops (shells and holes) of a polygonal geometry of at least the
    // area, once the geometry has grown by a hundred-thousandth of a
    // millimetre: a channel narrower than that (where two offset lines run
    // along each other) is closed, and a shell that touches itself round a
    // hole is a shell and a hole.
    int loops(const GEOSGeometry* given, double min_area) const
    {
        GEOSGeometry* g = GEOSBuffer_r(h_, given, 1e-5, 2);
        int n = 0;
        auto count = [&](const GEOSGeometry* ring) {
            GEOSGeometry* poly = GEOSGeom_createPolygon_r(h_, GEOSGeom_clone_r(h_, ring), nullptr, 0);
            n += area(poly) >= min_area;
            GEOSGeom_destroy_r(h_, poly);
        };
        for (int i = 0; i < GEOSGetNumGeometries_r(h_, g); i++) {
            const GEOSGeometry* p = GEOSGetGeometryN_r(h_, g, i);
            if (GEOSGeomTypeId_r(h_, p) != GEOS_POLYGON || GEOSisEmpty_r(h_, p)) continue;
            count(GEOSGetExteriorRing_r(h_, p));
            for (int k = 0; k < GEOSGetNumInteriorRings_r(h_, p); k++) count(GEOSGetInteriorRingN_r(h_, p, k));
        }
        GEOSGeom_destroy_r(h_, g);
        return n;
    }

  protected:
    GEOSContextHandle_t h_;
};
