// Shapes on a small lattice for the boolean tests: random sets of unit
// cells, and the loops that outline such a set in several ways (every cell
// a loop of its own, every run of cells in a row one loop, or the outline
// of their union with its holes). The loops of one set touch at corners
// and share edges; the loops of two sets meet at shared corners, at
// corners lying on edges and along edges. GEOS gives a set's region, the
// union of its cells.
#pragma once

#include "geos_oracle.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace lattice {

struct XY {
    double x, y;
};
using Ring = std::vector<XY>;  // without the closing point
using Rings = std::vector<Ring>;

// Cells of an n x n lattice of side `size` whose lower left corner is
// (x0, y0).
struct Cells {
    int n = 0;
    double size = 1, x0 = 0, y0 = 0;
    std::vector<char> on;  // row by row, from the bottom

    bool at(int col, int row) const { return col >= 0 && row >= 0 && col < n && row < n && on[size_t(row * n + col)]; }
    int count() const { return int(std::count(on.begin(), on.end(), 1)); }
};

inline Cells random_cells(std::mt19937& rng, int n, double p, double size = 1, double x0 = 0, double y0 = 0)
{
    Cells c{n, size, x0, y0, std::vector<char>(size_t(n * n), 0)};
    std::bernoulli_distribution on(p);
    for (char& v : c.on) v = on(rng) ? 1 : 0;
    return c;
}

// A clockwise rectangle (y up).
inline Ring rectangle(double x0, double y0, double x1, double y1)
{
    return Ring{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

// Twice the signed area; positive for a clockwise ring (y up).
inline double clockwise_area2(const Ring& r)
{
    double s = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        const XY& a = r[i];
        const XY& b = r[(i + 1) % r.size()];
        s += (a.x - b.x) * (a.y + b.y);
    }
    return -s;
}

inline std::string wkt_polygon(const Rings& rings)
{
    std::ostringstream w;
    w.precision(17);
    w << "POLYGON(";
    for (size_t i = 0; i < rings.size(); ++i) {
        w << (i ? ",(" : "(");
        const Ring& r = rings[i];
        for (size_t k = 0; k <= r.size(); ++k) w << (k ? "," : "") << r[k % r.size()].x << " " << r[k % r.size()].y;
        w << ")";
    }
    w << ")";
    return w.str();
}

// The region of the cells: the union of their squares (empty when no cell
// is on).
inline GEOSGeometry* region_of(const Cells& c, const GeosOracle& g)
{
    std::vector<GEOSGeometry*> parts;
    for (int row = 0; row < c.n; ++row)
        for (int col = 0; col < c.n; ++col)
            if (c.at(col, row)) {
                const double x = c.x0 + col * c.size, y = c.y0 + row * c.size;
                parts.push_back(g.read(wkt_polygon({rectangle(x, y, x + c.size, y + c.size)})));
            }
    if (parts.empty()) return g.read("POLYGON EMPTY");
    GEOSGeometry* all = GEOSGeom_createCollection_r(g.h(), GEOS_MULTIPOLYGON, parts.data(), unsigned(parts.size()));
    GEOSGeometry* u = GEOSUnaryUnion_r(g.h(), all);
    GEOSGeom_destroy_r(g.h(), all);
    return u;
}

// The rings of a polygonal geometry: every exterior clockwise, every hole
// counter-clockwise.
inline Rings rings_of(const GEOSGeometry* geom, const GeosOracle& g)
{
    Rings out;
    auto take = [&](const GEOSGeometry* ring, bool hole) {
        const GEOSCoordSequence* s = GEOSGeom_getCoordSeq_r(g.h(), ring);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(g.h(), s, &n);
        Ring r;
        for (unsigned k = 0; k + 1 < n; ++k) {
            XY p{};
            GEOSCoordSeq_getXY_r(g.h(), s, k, &p.x, &p.y);
            r.push_back(p);
        }
        if (r.size() < 3) return;
        if ((clockwise_area2(r) > 0) == hole) std::reverse(r.begin(), r.end());
        out.push_back(r);
    };
    const int parts = GEOSGetNumGeometries_r(g.h(), geom);
    for (int i = 0; i < parts; ++i) {
        const GEOSGeometry* p = GEOSGetGeometryN_r(g.h(), geom, i);
        if (GEOSGeomTypeId_r(g.h(), p) != GEOS_POLYGON || GEOSisEmpty_r(g.h(), p)) continue;
        take(GEOSGetExteriorRing_r(g.h(), p), false);
        for (int k = 0; k < GEOSGetNumInteriorRings_r(g.h(), p); ++k) take(GEOSGetInteriorRingN_r(g.h(), p, k), true);
    }
    return out;
}

// How the loops of a set of cells are drawn.
enum class Style {
    EachCell,  // one square per cell
    RowRuns,   // one rectangle per run of cells in a row
    Outline,   // the outline of the union: exteriors and holes
};

// The loops of the cells in the given style; with `shuffle`, in random
// order, each with a random start point and direction.
inline Rings loops_of(const Cells& c, Style style, const GeosOracle& g, std::mt19937* shuffle = nullptr)
{
    Rings out;
    if (style == Style::Outline) {
        GEOSGeometry* u = region_of(c, g);
        out = rings_of(u, g);
        GEOSGeom_destroy_r(g.h(), u);
    } else {
        for (int row = 0; row < c.n; ++row)
            for (int col = 0; col < c.n; ++col) {
                if (!c.at(col, row)) continue;
                int end = col + 1;
                if (style == Style::RowRuns)
                    while (c.at(end, row)) ++end;
                out.push_back(rectangle(c.x0 + col * c.size, c.y0 + row * c.size, c.x0 + end * c.size,
                                        c.y0 + (row + 1) * c.size));
                col = end - 1;
            }
    }
    if (shuffle) {
        std::shuffle(out.begin(), out.end(), *shuffle);
        for (Ring& r : out) {
            std::rotate(r.begin(), r.begin() + long((*shuffle)() % r.size()), r.end());
            if ((*shuffle)() % 2) std::reverse(r.begin(), r.end());
        }
    }
    return out;
}

inline Style random_style(std::mt19937& rng)
{
    return Style(rng() % 3);
}

// A clockwise wedge from a base of half-width `half` centred at (bx, by)
// to a thin end `width` wide centred at (tx, ty), both ends square to the
// line between their centres.
inline Ring wedge(double bx, double by, double half, double tx, double ty, double width)
{
    const double dx = tx - bx, dy = ty - by, l = std::hypot(dx, dy);
    const double nx = -dy / l, ny = dx / l;
    Ring r{{bx - nx * half, by - ny * half},
           {bx + nx * half, by + ny * half},
           {tx + nx * width / 2, ty + ny * width / 2},
           {tx - nx * width / 2, ty - ny * width / 2}};
    if (clockwise_area2(r) < 0) std::reverse(r.begin(), r.end());
    return r;
}

// The thin wedges of the boolean tests against the square (0, 0, 50, 50):
// 0.003 and 0.0005 mm wide at their thin end, straight or slanted, the
// thin end inside the square, on its edge or a corner, just beyond it.
inline Rings thin_wedges()
{
    Rings out;
    for (double width : {0.003, 0.0005})
        for (double by : {25.0, 32.0})
            for (XY tip : {XY{45, 25}, XY{49.9985, 25}, XY{50, 25}, XY{50.0015, 25}, XY{55, 25}, XY{50, 50}})
                out.push_back(wedge(-10, by, 10, tip.x, tip.y, width));
    return out;
}

// The region the rings fill by parity (their direction plays no part).
inline GEOSGeometry* parity_region(const Rings& rings, const GeosOracle& g)
{
    return g.parity_region(rings);
}

// Whether rings filled by parity cover the expected region: the same area,
// no area in their symmetric difference, and the same answer at the centre
// of every cell of the lattice box (x0, y0, n cells of `size`) and one cell
// around it.
inline ::testing::AssertionResult covers(const Rings& got, const GEOSGeometry* want, const GeosOracle& g, double x0,
                                         double y0, int n, double size, double tol = 1e-9)
{
    GEOSGeometry* r = parity_region(got, g);
    const double a = g.area(r), b = g.area(want), x = g.xor_area(r, want);
    GEOSGeometry* b_copy = GEOSGeom_clone_r(g.h(), want);
    const GEOSPreparedGeometry* pr = GEOSPrepare_r(g.h(), b_copy);
    std::ostringstream wrong;
    for (int i = -1; i <= n; ++i)
        for (int j = -1; j <= n; ++j) {
            const double px = x0 + (i + 0.5) * size, py = y0 + (j + 0.5) * size;
            const bool in = rings_parity_inside(got, px, py);
            GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(g.h(), px, py);
            const bool want_in = GEOSPreparedContains_r(g.h(), pr, pt) == 1;
            GEOSGeom_destroy_r(g.h(), pt);
            if (in != want_in) wrong << " (" << px << ", " << py << ")";
        }
    GEOSPreparedGeom_destroy_r(g.h(), pr);
    GEOSGeom_destroy_r(g.h(), b_copy);
    GEOSGeom_destroy_r(g.h(), r);
    if (std::fabs(a - b) > tol * std::max(1.0, b) || x > tol * std::max(1.0, b) || !wrong.str().empty())
        return ::testing::AssertionFailure() << "area " << a << " instead of " << b << ", symmetric difference " << x
                                             << (wrong.str().empty() ? "" : ", wrong at") << wrong.str();
    return ::testing::AssertionSuccess();
}

// Every ring closes on itself (its last point repeats its first) and holds
// a triangle at least.
template <class Loop>
::testing::AssertionResult all_closed(const std::vector<Loop>& loops)
{
    for (size_t i = 0; i < loops.size(); ++i) {
        const Loop& l = loops[i];
        if (l.size() < 4 || l.front().x != l.back().x || l.front().y != l.back().y)
            return ::testing::AssertionFailure() << "loop " << i << " of " << l.size() << " points is open";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace lattice
