// letterjudge PATHS DISTANCE ANGLE: GEOS's judgement of the outward
// contour of lettering, both read from plot jobs. PATHS holds one path a
// line, in millimetres: "o x y x y ..." for a loop of the letters (they
// fill by parity, counters and all), "c x y x y ..." for a path of the
// contour. DISTANCE is the contour's distance (> 0), ANGLE the corner limit
// it was made with in degrees (0: every corner mitred in full).
//
// The judgement of any outward contour (tests/support/contour_judge.h:
// loops against GEOS's buffers, area missing and beyond, stretches nearer
// than the distance), and for lettering, where a missed foot or a line
// across the sign is thin: the length of the letters' buffer's edge with
// no contour beside it ("gap"), the length of the contour beyond the larger
// buffer and the reach of its mitres' tips ("outside"), each sampled every
// tenth of a millimetre, and the paths against the letters' loops (one
// closed path a loop at most).
// Prints "letters N", "paths N", "closed N", "loops N", "buffer_loops A B",
// "missing TOTAL LARGEST X Y", "beyond TOTAL LARGEST X Y", "length L",
// "near L WORST X Y", "gap L WORST X Y", "outside L WORST X Y", then
// "fault TEXT" for each fault. Exit 1 when the file cannot be read.
#include "tests/support/contour_judge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using contour_judge::Ring;

// Stretches of a line set off where they should lie: their length and the
// worst place.
struct Off {
    double length = 0, worst = 0, x = 0, y = 0;
};

// The rings of a polygonal geometry's boundary.
std::vector<Ring> boundary_rings(const GeosOracle& geos, const GEOSGeometry* g)
{
    std::vector<Ring> out;
    const auto add = [&](const GEOSGeometry* ring) {
        const GEOSCoordSequence* cs = GEOSGeom_getCoordSeq_r(geos.h(), ring);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(geos.h(), cs, &n);
        Ring r;
        for (unsigned i = 0; i < n; ++i) {
            double x, y;
            GEOSCoordSeq_getXY_r(geos.h(), cs, i, &x, &y);
            r.push_back({x, y});
        }
        out.push_back(r);
    };
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.h(), g); ++i) {
        const GEOSGeometry* p = GEOSGetGeometryN_r(geos.h(), g, i);
        if (GEOSGeomTypeId_r(geos.h(), p) != GEOS_POLYGON || GEOSisEmpty_r(geos.h(), p)) continue;
        add(GEOSGetExteriorRing_r(geos.h(), p));
        for (int k = 0; k < GEOSGetNumInteriorRings_r(geos.h(), p); ++k) add(GEOSGetInteriorRingN_r(geos.h(), p, k));
    }
    return out;
}

// The stretches of the rings, sampled every tenth of a millimetre, that lie
// farther than `slack` from the geometry.
Off farther_than(const GeosOracle& geos, const std::vector<Ring>& rings, const GEOSGeometry* g, double slack)
{
    const GEOSPreparedGeometry* prep = GEOSPrepare_r(geos.h(), g);
    Off o;
    for (const Ring& r : rings)
        for (size_t i = 0; i + 1 < r.size(); ++i) {
            const double dx = r[i + 1].first - r[i].first, dy = r[i + 1].second - r[i].second;
            const int steps = std::max(1, int(std::ceil(std::hypot(dx, dy) / 0.1)));
            for (int k = 0; k < steps; ++k) {
                const double x = r[i].first + dx * (k + 0.5) / steps, y = r[i].second + dy * (k + 0.5) / steps;
                GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(geos.h(), x, y);
                double d = 0;
                GEOSPreparedDistance_r(geos.h(), prep, pt, &d);
                geos.free(pt);
                if (d <= slack) continue;
                o.length += std::hypot(dx, dy) / steps;
                if (d > o.worst) o.worst = d, o.x = x, o.y = y;
            }
        }
    GEOSPreparedGeom_destroy_r(geos.h(), prep);
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<Ring> letters, contour;
    if (argc != 4 || !contour_judge::read_paths(argv[1], &letters, &contour)) {
        std::fprintf(stderr, "usage: letterjudge PATHS DISTANCE ANGLE\n");
        return 1;
    }
    const double d = std::atof(argv[2]), angle = std::atof(argv[3]);
    GeosOracle geos;
    const contour_judge::Judgement j = contour_judge::judge(geos, letters, contour, d, angle);
    // The plotter's whole units (1/40 mm) and the chords of the letters'
    // and the contour's curves, as the shared judgement allows them.
    const double slack = 0.05 + 0.02 * d;
    const double mitre = angle > 0 ? std::max(1 / std::sin(angle * M_PI / 360), 1.5) : 1e3;
    GEOSGeometry* region = geos.parity_region(letters);
    // The gap is measured against the letters' buffer with round corners,
    // which every contour holds, whatever its corners: the whole plotter
    // units of the job turn the short chords of the letters' curves by up
    // to half a right angle, and a mitre grows each such step into a spike
    // that the letters do not have.
    GEOSGeometry* inner = GEOSBuffer_r(geos.h(), region, d, 16);
    GEOSGeometry* outer = geos.mitred_buffer(region, d, mitre);
    GEOSGeometry* ours = geos.nonzero_region(contour);
    const Off gap = farther_than(geos, boundary_rings(geos, inner), ours, slack);
    // A mitre's tip hangs on the direction of the first chord of the curve
    // at its corner, which whole plotter units turn by up to a tenth of a
    // radian on the job's short chords: the tip of GEOS's mitre of the
    // job's letters lies up to a tenth of the distance from the tip of the
    // letters' own. A line astray lies farther.
    const Off outside = farther_than(geos, contour, outer, slack + 0.15 * d);
    for (GEOSGeometry* g : {region, inner, outer, ours}) geos.free(g);
    int closed = 0;
    for (const Ring& r : contour)
        if (r.size() > 3 && std::hypot(r.front().first - r.back().first, r.front().second - r.back().second) < 0.05)
            ++closed;

    std::printf("letters %zu\npaths %zu\nclosed %d\nloops %d\nbuffer_loops %d %d\n", letters.size(), contour.size(),
                closed, j.loops, j.buffer_loops, j.outer_loops);
    for (const auto& [name, p] : {std::make_pair("missing", j.missing), std::make_pair("beyond", j.beyond)})
        std::printf("%s %.3f %.3f %.3f %.3f\n", name, p.total, p.largest, p.x, p.y);
    std::printf("length %.3f\nnear %.3f %.3f %.3f %.3f\n", j.length, j.near.length, j.near.worst, j.near.x, j.near.y);
    for (const auto& [name, o] : {std::make_pair("gap", gap), std::make_pair("outside", outside)})
        std::printf("%s %.3f %.3f %.3f %.3f\n", name, o.length, o.worst, o.x, o.y);

    std::vector<std::string> faults = j.faults();
    char text[200];
    if (contour.size() > letters.size() || closed != int(contour.size())) {
        std::snprintf(text, sizeof text, "%zu paths (%d of them closed) round %zu loops of letters", contour.size(),
                      closed, letters.size());
        faults.push_back(text);
    }
    for (const auto& [o, what] : {std::make_pair(gap, "of the letters' offset with no contour beside it"),
                                  std::make_pair(outside, "of the contour beyond GEOS's buffer")}) {
        if (o.length <= 0.5) continue;
        std::snprintf(text, sizeof text, "%.1f mm %s, %.2f mm off at %.2f, %.2f", o.length, what, o.worst, o.x, o.y);
        faults.push_back(text);
    }
    for (const std::string& f : faults) std::printf("fault %s\n", f.c_str());
    return 0;
}
