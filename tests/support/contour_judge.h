// GEOS's judgement of an outward contour of outlines, shared by the
// real-window tests (through tests/acceptance/contourjudge, on what a plot
// job cuts) and the headless ones. The contour was made with a corner
// limit: corners sharper than the angle cut 1.5 times the distance from
// the corner point, the others mitred in full, so that it lies between
// GEOS's buffers of the outlines mitred at 1.5 and at the angle's mitre.
// Measured: its loops (non-zero winding, as a cutter follows them) against
// both buffers' loops, the area of the smaller buffer outside it and of it
// outside the larger buffer (in all and the largest piece), and how much
// of its length comes nearer the outlines than the distance or farther
// than a corner's mitre reaches. Header-only; links GEOS.
#pragma once

#include "tests/support/geos_oracle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace contour_judge {

using Ring = std::vector<std::pair<double, double>>;

// A piece of area with a point in it.
struct Piece {
    double total = 0, largest = 0, x = 0, y = 0;
};

// Stretches of the contour off the band round the outlines: their length,
// the worst distance and where.
struct OffBand {
    double length = 0, worst = 0, x = 0, y = 0;
};

struct Judgement {
    double distance = 0;
    int loops = 0, buffer_loops = 0, outer_loops = 0;
    Piece missing, beyond;
    double length = 0;
    OffBand near, far;

    // What a cutter would show: loops the buffers do not have, pieces of
    // area beyond the slivers that whole plotter units and corners of
    // quantised outlines leave, stretches off the band. Empty when the
    // contour is right.
    std::vector<std::string> faults() const
    {
        std::vector<std::string> f;
        char line[200];
        const int low = std::min(buffer_loops, outer_loops), high = std::max(buffer_loops, outer_loops);
        if (loops < low || loops > high) {
            std::snprintf(line, sizeof line, "%d loops where GEOS's buffers have %d and %d", loops, low, high);
            f.push_back(line);
        }
        const double sliver = 0.04 * length + 1, piece = distance * distance + 1;
        for (const auto& [p, what] : {std::make_pair(missing, "of the buffer outside the contour"),
                                      std::make_pair(beyond, "of the contour beyond the buffer")}) {
            if (p.total <= sliver && p.largest <= piece) continue;
            std::snprintf(line, sizeof line, "%.2f mm^2 %s, %.2f mm^2 of it at %.2f, %.2f", p.total, what, p.largest,
                          p.x, p.y);
            f.push_back(line);
        }
        if (near.length > 0.5) {
            std::snprintf(line, sizeof line, "%.1f mm of it nearer the outlines than the distance, %.2f mm at %.2f, %.2f",
                          near.length, near.worst, near.x, near.y);
            f.push_back(line);
        }
        if (far.length > 0.5) {
            std::snprintf(line, sizeof line, "%.1f mm of it beyond the corners' reach, %.2f mm at %.2f, %.2f",
                          far.length, far.worst, far.x, far.y);
            f.push_back(line);
        }
        return f;
    }
};

namespace detail {

inline Piece piece_of(const GeosOracle& geos, GEOSGeometry* g)
{
    Piece p;
    p.total = geos.area(g);
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.h(), g); ++i) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(geos.h(), g, i);
        const double a = geos.area(part);
        if (a <= p.largest) continue;
        p.largest = a;
        GEOSGeometry* at = GEOSPointOnSurface_r(geos.h(), part);
        GEOSGeomGetX_r(geos.h(), at, &p.x);
        GEOSGeomGetY_r(geos.h(), at, &p.y);
        GEOSGeom_destroy_r(geos.h(), at);
    }
    geos.free(g);
    return p;
}

// The contour sampled every tenth of a millimetre: its length, and the
// stretches nearer the outlines than lo or farther than hi.
inline void band(const GeosOracle& geos, const GEOSGeometry* outlines, const std::vector<Ring>& contour, double lo,
                 double hi, Judgement& j)
{
    const GEOSPreparedGeometry* prep = GEOSPrepare_r(geos.h(), outlines);
    j.near.worst = 1e300;
    for (const Ring& r : contour)
        for (size_t i = 0; i + 1 < r.size(); ++i) {
            const double dx = r[i + 1].first - r[i].first, dy = r[i + 1].second - r[i].second;
            const double len = std::hypot(dx, dy);
            j.length += len;
            const int steps = std::max(1, int(std::ceil(len / 0.1)));
            for (int k = 0; k < steps; ++k) {
                const double x = r[i].first + dx * (k + 0.5) / steps, y = r[i].second + dy * (k + 0.5) / steps;
                GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(geos.h(), x, y);
                double d = 0;
                GEOSPreparedDistance_r(geos.h(), prep, pt, &d);
                geos.free(pt);
                if (d < lo) j.near.length += len / steps;
                if (d > hi) j.far.length += len / steps;
                if (d < j.near.worst) j.near = OffBand{j.near.length, d, x, y};
                if (d > j.far.worst) j.far = OffBand{j.far.length, d, x, y};
            }
        }
    GEOSPreparedGeom_destroy_r(geos.h(), prep);
}

}  // namespace detail

// The contour (its paths) of the outlines (closed loops, filling by
// parity) at distance d > 0, made with corners cut below `angle` degrees
// (0: none cut).
inline Judgement judge(const GeosOracle& geos, const std::vector<Ring>& outlines, const std::vector<Ring>& contour,
                       double d, double angle)
{
    Judgement j;
    j.distance = d;
    // Without a corner limit (angle 0) no corner is cut.
    const double mitre = angle > 0 ? std::max(1 / std::sin(angle * M_PI / 360), 1.5) : 1e3;
    const double slack = 0.05 + 0.02 * d;
    GEOSGeometry* region = geos.parity_region(outlines);
    GEOSGeometry* inner = geos.mitred_buffer(region, d, 1.5);
    GEOSGeometry* outer = geos.mitred_buffer(region, d, mitre);
    GEOSGeometry* ours = geos.nonzero_region(contour);
    j.loops = geos.loops(ours, 1e-3);
    j.buffer_loops = geos.loops(inner, 1e-3);
    j.outer_loops = geos.loops(outer, 1e-3);
    j.missing = detail::piece_of(geos, GEOSDifference_r(geos.h(), inner, ours));
    j.beyond = detail::piece_of(geos, GEOSDifference_r(geos.h(), ours, outer));
    detail::band(geos, region, contour, d - slack, d * mitre + slack, j);
    for (GEOSGeometry* g : {region, inner, outer, ours}) geos.free(g);
    return j;
}

// The paths file the real-window tests write for the judges: a line a
// path, "o" (an outline) or "c" (a contour path) and then its points, x y
// in millimetres. False when the file cannot be read.
inline bool read_paths(const char* file, std::vector<Ring>* outlines, std::vector<Ring>* contour)
{
    std::ifstream in(file);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        Ring r;
        double x, y;
        while (s >> x >> y) r.push_back({x, y});
        (kind == "o" ? outlines : contour)->push_back(r);
    }
    return true;
}

}  // namespace contour_judge
