// contourjudge PATHS DISTANCE ANGLE: GEOS's judgement of an outward
// contour of outlines, for the real-window tests that read both from a
// plot job. PATHS holds one path a line, in millimetres: "o x y x y ..."
// for a path of the outlines (closed loops; they fill by parity, holes
// and all), "c x y x y ..." for a path of the contour. DISTANCE is the
// contour's distance (> 0), ANGLE the corner limit it was made with
// (degrees): corners sharper than it are cut 1.5 times the distance from
// the corner point, the others mitred in full. Prints, one a line:
//   loops N          loops of the region the contour encloses (non-zero
//                    winding, as the cutter follows it) above 0.001 mm^2
//   buffer_loops N   loops of GEOS's buffer of the outlines mitred at 1.5
//   outer_loops N    loops of the buffer mitred at the limit's mitre
//   missing A P X Y  mm^2 of the buffer mitred at 1.5 outside the contour,
//                    its largest piece P, a point X Y in that
//   beyond A P X Y   mm^2 of the contour outside the buffer mitred at the
//                    limit's mitre, its largest piece, a point in that
//   length L         the contour's length (mm)
//   near L D X Y     mm of the contour that come nearer the outlines than
//                    the distance less `slack` (0.05 mm and 2 % of the
//                    distance), the nearest D, at X Y
//   far L D X Y      mm of the contour farther than the limit's mitre
//                    (plus the slack), the farthest D, at X Y
// Exit 1 when the file cannot be read.
#include "tests/support/geos_oracle.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Ring = std::vector<std::pair<double, double>>;

struct Paths {
    std::vector<Ring> outlines, contour;
};

bool read_paths(const char* file, Paths& p)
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
        if (kind == "o")
            p.outlines.push_back(r);
        else if (kind == "c")
            p.contour.push_back(r);
    }
    return true;
}

// How much of the contour lies nearer the outlines than `lo` or farther
// than `hi`, sampled every tenth of a millimetre.
struct Band {
    double near_len = 0, nearest = 1e300, far_len = 0, farthest = 0;
    double near_x = 0, near_y = 0, far_x = 0, far_y = 0, length = 0;
};

Band band(GEOSContextHandle_t h, const GEOSGeometry* outlines, const std::vector<Ring>& contour, double lo, double hi)
{
    Band b;
    const GEOSPreparedGeometry* prep = GEOSPrepare_r(h, outlines);
    for (const Ring& r : contour)
        for (size_t i = 0; i + 1 < r.size(); ++i) {
            const double dx = r[i + 1].first - r[i].first, dy = r[i + 1].second - r[i].second;
            const double len = std::hypot(dx, dy);
            b.length += len;
            const int steps = std::max(1, int(std::ceil(len / 0.1)));
            for (int k = 0; k < steps; ++k) {
                const double x = r[i].first + dx * (k + 0.5) / steps, y = r[i].second + dy * (k + 0.5) / steps;
                GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(h, x, y);
                double d = 0;
                GEOSPreparedDistance_r(h, prep, pt, &d);
                GEOSGeom_destroy_r(h, pt);
                if (d < lo) b.near_len += len / steps;
                if (d > hi) b.far_len += len / steps;
                if (d < b.nearest) b.nearest = d, b.near_x = x, b.near_y = y;
                if (d > b.farthest) b.farthest = d, b.far_x = x, b.far_y = y;
            }
        }
    GEOSPreparedGeom_destroy_r(h, prep);
    return b;
}

// The largest piece of a polygonal geometry: its area and a point in it.
void largest_piece(GEOSContextHandle_t h, const GEOSGeometry* g, double* area, double* x, double* y)
{
    *area = 0, *x = 0, *y = 0;
    for (int i = 0; i < GEOSGetNumGeometries_r(h, g); ++i) {
        const GEOSGeometry* p = GEOSGetGeometryN_r(h, g, i);
        double a = 0;
        GEOSArea_r(h, p, &a);
        if (a <= *area) continue;
        *area = a;
        GEOSGeometry* at = GEOSPointOnSurface_r(h, p);
        GEOSGeomGetX_r(h, at, x);
        GEOSGeomGetY_r(h, at, y);
        GEOSGeom_destroy_r(h, at);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Paths p;
    if (argc != 4 || !read_paths(argv[1], p)) {
        std::fprintf(stderr, "usage: contourjudge PATHS DISTANCE ANGLE\n");
        return 1;
    }
    const double d = std::atof(argv[2]), angle = std::atof(argv[3]);
    const double mitre = 1 / std::sin(angle * M_PI / 360);
    const double slack = 0.05 + 0.02 * d;
    GeosOracle geos;
    GEOSGeometry* outlines = geos.parity_region(p.outlines);
    GEOSGeometry* inner = geos.mitred_buffer(outlines, d, 1.5);
    GEOSGeometry* outer = geos.mitred_buffer(outlines, d, mitre);
    GEOSGeometry* ours = geos.nonzero_region(p.contour);
    GEOSGeometry* missing = GEOSDifference_r(geos.h(), inner, ours);
    GEOSGeometry* beyond = GEOSDifference_r(geos.h(), ours, outer);
    const Band b = band(geos.h(), outlines, p.contour, d - slack, d * std::max(mitre, 1.5) + slack);
    std::printf("loops %d\nbuffer_loops %d\nouter_loops %d\n", geos.loops(ours, 1e-3), geos.loops(inner, 1e-3),
                geos.loops(outer, 1e-3));
    double ma, mx, my, ba, bx, by;
    largest_piece(geos.h(), missing, &ma, &mx, &my);
    largest_piece(geos.h(), beyond, &ba, &bx, &by);
    std::printf("missing %.4f %.4f %.3f %.3f\n", geos.area(missing), ma, mx, my);
    std::printf("beyond %.4f %.4f %.3f %.3f\nlength %.3f\n", geos.area(beyond), ba, bx, by, b.length);
    std::printf("near %.3f %.4f %.3f %.3f\n", b.near_len, b.nearest, b.near_x, b.near_y);
    std::printf("far %.3f %.4f %.3f %.3f\n", b.far_len, b.farthest, b.far_x, b.far_y);
    for (GEOSGeometry* g : {outlines, inner, outer, ours, missing, beyond}) geos.free(g);
    return 0;
}
