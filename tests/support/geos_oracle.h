// GEOS as an independent oracle for the geometry tests: a reentrant context
// of its own and the measures the suites compare with.
#pragma once

#include <geos_c.h>

#include <string>
#include <utility>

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

  protected:
    GEOSContextHandle_t h_;
};
