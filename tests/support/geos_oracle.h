// GEOS as an independent oracle for the geometry tests: a reentrant context
// of its own and the measures the suites compare with.
#pragma once

#include <geos_c.h>

#include <algorithm>
#include <cmath>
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

    // GEOS's buffer of a polygonal geometry, sides joined by mitres cut at
    // `mitre` times the distance. GEOS 3.11 takes the offset of a ring of
    // fewer than nine points for turned inside out when all its corners
    // lie at the distance from the ring (as every corner of an inward
    // mitred offset does) and drops it: a triangle 15 mm wide offset by
    // -1.5 mm comes back empty. Such rings are given to it with every side
    // in three.
    GEOSGeometry* mitred_buffer(const GEOSGeometry* g, double d, double mitre) const
    {
        GEOSGeometry* dense = with_small_rings_split(g);
        GEOSGeometry* b = by_rings(dense ? dense : g, d, mitre);
        if (dense) GEOSGeom_destroy_r(h_, dense);
        return b;
    }

    // The same polygons with every ring drawn from another point (the one
    // `share` of the way along it) and, with reversed, the other way
    // round. GEOS's buffer depends on both: before it offsets a ring it
    // drops shallow inward corners in a pass along the ring from its first
    // point, and which corners go decides where the sharp corners that
    // stay send their mitres.
    GEOSGeometry* redrawn(const GEOSGeometry* g, double share, bool reversed) const
    {
        const auto ring = [&](const GEOSGeometry* r) {
            const GEOSCoordSequence* cs = GEOSGeom_getCoordSeq_r(h_, r);
            unsigned n = 0;
            GEOSCoordSeq_getSize_r(h_, cs, &n);
            if (n < 4) return GEOSGeom_clone_r(h_, r);
            const unsigned m = n - 1, from = unsigned(share * m) % m;
            GEOSCoordSequence* out = GEOSCoordSeq_create_r(h_, n, 2);
            for (unsigned i = 0; i <= m; ++i) {
                const unsigned k = reversed ? (from + m - i % m) % m : (from + i) % m;
                double x, y;
                GEOSCoordSeq_getXY_r(h_, cs, k, &x, &y);
                GEOSCoordSeq_setXY_r(h_, out, i, x, y);
            }
            return GEOSGeom_createLinearRing_r(h_, out);
        };
        std::vector<GEOSGeometry*> polys;
        for (int i = 0; i < GEOSGetNumGeometries_r(h_, g); i++) {
            const GEOSGeometry* p = GEOSGetGeometryN_r(h_, g, i);
            if (GEOSGeomTypeId_r(h_, p) != GEOS_POLYGON || GEOSisEmpty_r(h_, p)) continue;
            std::vector<GEOSGeometry*> holes;
            for (int k = 0; k < GEOSGetNumInteriorRings_r(h_, p); k++)
                holes.push_back(ring(GEOSGetInteriorRingN_r(h_, p, k)));
            polys.push_back(GEOSGeom_createPolygon_r(h_, ring(GEOSGetExteriorRing_r(h_, p)), holes.data(),
                                                     unsigned(holes.size())));
        }
        return GEOSGeom_createCollection_r(h_, GEOS_MULTIPOLYGON, polys.data(), unsigned(polys.size()));
    }

    // GEOS's buffer of the polygons taken whole (not ring by ring), small
    // rings split as for mitred_buffer.
    GEOSGeometry* whole_buffer(const GEOSGeometry* g, double d, double mitre) const
    {
        GEOSGeometry* dense = with_small_rings_split(g);
        GEOSGeometry* b =
            GEOSBufferWithStyle_r(h_, dense ? dense : g, d, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, mitre);
        if (dense) GEOSGeom_destroy_r(h_, dense);
        return b;
    }

    // The offset of polygons by its definition, built from pieces: every
    // side of every ring sweeps a band of the distance to the side the
    // offset goes (outwards for d > 0), and every corner that turns away
    // from that side closes the gap between its two bands with its mitre,
    // (the crossing of the two offset lines), or, where the corner angle
    // (taken no smaller than 0.001) is below `cut_below` (radians; 0:
    // never), with the mitre cut square to the bisector 1.5 times the
    // distance from the corner point. The offset is the polygons with
    // the pieces added (d > 0) or taken away (d < 0). GEOS draws the
    // pieces' union; unlike its buffer, no point of the rings is dropped
    // first, so this is the offset of the rings exactly as given. Null
    // where GEOS fails on the pieces.
    GEOSGeometry* exact_offset(const GEOSGeometry* g, double d, double cut_below) const
    {
        const double D = d < 0 ? -d : d;
        std::vector<GEOSGeometry*> pieces;
        const auto polygon = [&](const std::vector<std::pair<double, double>>& pts) {
            GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h_, unsigned(pts.size() + 1), 2);
            for (unsigned i = 0; i <= pts.size(); ++i)
                GEOSCoordSeq_setXY_r(h_, cs, i, pts[i % pts.size()].first, pts[i % pts.size()].second);
            GEOSGeometry* poly = GEOSGeom_createPolygon_r(h_, GEOSGeom_createLinearRing_r(h_, cs), nullptr, 0);
            if (!GEOSisValid_r(h_, poly)) {
                GEOSGeometry* v = GEOSMakeValid_r(h_, poly);
                GEOSGeom_destroy_r(h_, poly);
                poly = v;
            }
            if (poly) pieces.push_back(poly);
        };
        // The ring's pieces, its points run so that the offset lies on
        // their right.
        const auto ring_pieces = [&](const GEOSGeometry* ring, bool hole) {
            const GEOSCoordSequence* cs = GEOSGeom_getCoordSeq_r(h_, ring);
            unsigned n = 0;
            GEOSCoordSeq_getSize_r(h_, cs, &n);
            if (n < 4) return;
            std::vector<std::pair<double, double>> p(n - 1);
            double area2 = 0;
            for (unsigned i = 0; i + 1 < n; ++i) GEOSCoordSeq_getXY_r(h_, cs, i, &p[i].first, &p[i].second);
            for (size_t i = 0; i < p.size(); ++i) {
                const auto& a = p[i];
                const auto& b = p[(i + 1) % p.size()];
                area2 += a.first * b.second - b.first * a.second;
            }
            // Outwards: shells counter-clockwise, holes clockwise.
            if ((area2 > 0) != ((d > 0) != hole)) std::reverse(p.begin(), p.end());
            const size_t m = p.size();
            std::vector<std::pair<double, double>> dir(m);
            for (size_t i = 0; i < m; ++i) {
                const auto& a = p[i];
                const auto& b = p[(i + 1) % m];
                const double l = std::hypot(b.first - a.first, b.second - a.second);
                dir[i] = l > 0 ? std::make_pair((b.first - a.first) / l, (b.second - a.second) / l)
                               : std::make_pair(0.0, 0.0);
                if (l > 0) {
                    const double nx = dir[i].second * D, ny = -dir[i].first * D;
                    polygon({a, b, {b.first + nx, b.second + ny}, {a.first + nx, a.second + ny}});
                }
            }
            for (size_t i = 0; i < m; ++i) {
                const auto& in = dir[(i + m - 1) % m];
                const auto& out = dir[i];
                if ((in.first == 0 && in.second == 0) || (out.first == 0 && out.second == 0)) continue;
                const double turn = std::atan2(in.first * out.second - in.second * out.first,
                                               in.first * out.first + in.second * out.second);
                if (turn <= 0) continue;  // turns towards the offset: the bands overlap
                const double corner = std::max(M_PI - turn, 0.001), half = turn / 2;
                // Sides that run right back: their offset lines are
                // parallel and meet nowhere.
                if (1 - std::cos(M_PI - turn) <= 1e-12) continue;
                const auto& c = p[i];
                const std::pair<double, double> q1{c.first + in.second * D, c.second - in.first * D};
                const std::pair<double, double> q2{c.first + out.second * D, c.second - out.first * D};
                double bx = in.second + out.second, by = -in.first - out.first;
                const double bl = std::hypot(bx, by);
                bx /= bl;
                by /= bl;
                if (cut_below > 0 && corner < cut_below) {
                    // Along each offset line from its band's end to the cut.
                    const double k = (1.5 * D - D * std::cos(half)) / std::sin(half);
                    polygon({c, q1, {q1.first + in.first * k, q1.second + in.second * k},
                             {q2.first - out.first * k, q2.second - out.second * k}, q2});
                } else {
                    const double ml = D / std::cos(half);
                    polygon({c, q1, {c.first + bx * ml, c.second + by * ml}, q2});
                }
            }
        };
        for (int i = 0; i < GEOSGetNumGeometries_r(h_, g); i++) {
            const GEOSGeometry* poly = GEOSGetGeometryN_r(h_, g, i);
            if (GEOSGeomTypeId_r(h_, poly) != GEOS_POLYGON || GEOSisEmpty_r(h_, poly)) continue;
            ring_pieces(GEOSGetExteriorRing_r(h_, poly), false);
            for (int k = 0; k < GEOSGetNumInteriorRings_r(h_, poly); k++)
                ring_pieces(GEOSGetInteriorRingN_r(h_, poly, k), true);
        }
        GEOSGeometry* all =
            GEOSGeom_createCollection_r(h_, GEOS_GEOMETRYCOLLECTION, pieces.data(), unsigned(pieces.size()));
        GEOSGeometry* swept = GEOSUnaryUnion_r(h_, all);
        GEOSGeom_destroy_r(h_, all);
        if (!swept) return nullptr;  // GEOS could not unite the pieces
        GEOSGeometry* out = d > 0 ? GEOSUnion_r(h_, g, swept) : GEOSDifference_r(h_, g, swept);
        GEOSGeom_destroy_r(h_, swept);
        return out;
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
    // The buffer ring by ring: each polygon's shell buffered less its holes
    // buffered the other way (as the mitres of a ring's corners are the
    // ring's own, this is the buffer of the polygon). GEOS 3.11 buffering a
    // polygon whole can leave a wedge beyond its shell's buffer where a
    // hole has a sharp corner (the counter of a script g's ear offset by
    // +1.5 mm).
    GEOSGeometry* by_rings(const GEOSGeometry* g, double d, double mitre) const
    {
        const auto buffered = [&](const GEOSGeometry* ring, double dist) {
            GEOSGeometry* poly = GEOSGeom_createPolygon_r(h_, GEOSGeom_clone_r(h_, ring), nullptr, 0);
            GEOSGeometry* b = GEOSBufferWithStyle_r(h_, poly, dist, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, mitre);
            GEOSGeom_destroy_r(h_, poly);
            return dist < 0 && mitre >= 1 ? without_near_pieces(b, ring, -dist) : b;
        };
        std::vector<GEOSGeometry*> parts;
        for (int i = 0; i < GEOSGetNumGeometries_r(h_, g); i++) {
            const GEOSGeometry* p = GEOSGetGeometryN_r(h_, g, i);
            if (GEOSGeomTypeId_r(h_, p) != GEOS_POLYGON || GEOSisEmpty_r(h_, p)) continue;
            GEOSGeometry* part = buffered(GEOSGetExteriorRing_r(h_, p), d);
            for (int k = 0; part && k < GEOSGetNumInteriorRings_r(h_, p); k++) {
                GEOSGeometry* hole = buffered(GEOSGetInteriorRingN_r(h_, p, k), -d);
                GEOSGeometry* rest = hole ? GEOSDifference_r(h_, part, hole) : nullptr;
                GEOSGeom_destroy_r(h_, part);
                if (hole) GEOSGeom_destroy_r(h_, hole);
                part = rest;
            }
            // Where GEOS fails on a ring (a topology error on a tracing's
            // touching rings), the polygon is buffered whole.
            if (!part) part = GEOSBufferWithStyle_r(h_, p, d, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, mitre);
            if (part) parts.push_back(part);
        }
        GEOSGeometry* all =
            GEOSGeom_createCollection_r(h_, GEOS_GEOMETRYCOLLECTION, parts.data(), unsigned(parts.size()));
        GEOSGeometry* out = GEOSUnaryUnion_r(h_, all);
        GEOSGeom_destroy_r(h_, all);
        // No buffer at all: an empty one, which the offset is then measured
        // against (and fails) instead of the test ending.
        return out ? out : GEOSGeom_createEmptyPolygon_r(h_);
    }

    // An inward buffer without the pieces that lie nearer the ring than
    // the distance: every point of a ring's inward buffer, mitred or cut
    // no nearer than the distance, lies at least that far from the ring,
    // but GEOS 3.11 keeps a speck of the offset turned inside out where a
    // ring of many corners (a 12-gon of 2.81 mm round at -2.804 mm, less
    // than its inradius of 2.71 mm) shrinks to nothing. b is handed over.
    GEOSGeometry* without_near_pieces(GEOSGeometry* b, const GEOSGeometry* ring, double dist) const
    {
        if (!b) return b;
        std::vector<GEOSGeometry*> kept;
        bool dropped = false;
        for (int i = 0; i < GEOSGetNumGeometries_r(h_, b); i++) {
            const GEOSGeometry* part = GEOSGetGeometryN_r(h_, b, i);
            if (GEOSisEmpty_r(h_, part)) continue;
            GEOSGeometry* at = GEOSPointOnSurface_r(h_, part);
            double near = dist;
            if (at) GEOSDistance_r(h_, at, ring, &near);
            if (at) GEOSGeom_destroy_r(h_, at);
            if (near < dist * (1 - 1e-6)) {
                dropped = true;
                continue;
            }
            kept.push_back(GEOSGeom_clone_r(h_, part));
        }
        if (!dropped) {
            for (GEOSGeometry* k : kept) GEOSGeom_destroy_r(h_, k);
            return b;
        }
        GEOSGeom_destroy_r(h_, b);
        return GEOSGeom_createCollection_r(h_, GEOS_MULTIPOLYGON, kept.data(), unsigned(kept.size()));
    }

    // The polygons with every ring of fewer than nine points given three
    // times its sides (the same ground); null where no ring is that small.
    GEOSGeometry* with_small_rings_split(const GEOSGeometry* g) const
    {
        bool small = false;
        const auto ring_size = [&](const GEOSGeometry* r) {
            unsigned n = 0;
            GEOSCoordSeq_getSize_r(h_, GEOSGeom_getCoordSeq_r(h_, r), &n);
            return n;
        };
        const auto split = [&](const GEOSGeometry* r) {
            const GEOSCoordSequence* cs = GEOSGeom_getCoordSeq_r(h_, r);
            const unsigned n = ring_size(r);
            if (n >= 9 || n < 4) return GEOSGeom_clone_r(h_, r);
            GEOSCoordSequence* out = GEOSCoordSeq_create_r(h_, 3 * (n - 1) + 1, 2);
            for (unsigned i = 0; i + 1 < n; ++i) {
                double ax, ay, bx, by;
                GEOSCoordSeq_getXY_r(h_, cs, i, &ax, &ay);
                GEOSCoordSeq_getXY_r(h_, cs, i + 1, &bx, &by);
                for (unsigned k = 0; k < 3; ++k)
                    GEOSCoordSeq_setXY_r(h_, out, 3 * i + k, ax + (bx - ax) * k / 3, ay + (by - ay) * k / 3);
            }
            double x, y;
            GEOSCoordSeq_getXY_r(h_, cs, n - 1, &x, &y);
            GEOSCoordSeq_setXY_r(h_, out, 3 * (n - 1), x, y);
            return GEOSGeom_createLinearRing_r(h_, out);
        };
        std::vector<GEOSGeometry*> polys;
        for (int i = 0; i < GEOSGetNumGeometries_r(h_, g); i++) {
            const GEOSGeometry* p = GEOSGetGeometryN_r(h_, g, i);
            if (GEOSGeomTypeId_r(h_, p) != GEOS_POLYGON || GEOSisEmpty_r(h_, p)) continue;
            const GEOSGeometry* shell = GEOSGetExteriorRing_r(h_, p);
            small = small || ring_size(shell) < 9;
            std::vector<GEOSGeometry*> holes;
            for (int k = 0; k < GEOSGetNumInteriorRings_r(h_, p); k++) {
                const GEOSGeometry* hole = GEOSGetInteriorRingN_r(h_, p, k);
                small = small || ring_size(hole) < 9;
                holes.push_back(split(hole));
            }
            polys.push_back(GEOSGeom_createPolygon_r(h_, split(shell), holes.data(), unsigned(holes.size())));
        }
        if (!small) {
            for (GEOSGeometry* p : polys) GEOSGeom_destroy_r(h_, p);
            return nullptr;
        }
        return GEOSGeom_createCollection_r(h_, GEOS_MULTIPOLYGON, polys.data(), unsigned(polys.size()));
    }

    GEOSContextHandle_t h_;
};
