// The effects' geometry beside GEOS computing the same areas in the same
// run: the block and the outline shadow of a 200-loop letter outline (a
// line of 100 "O" letters, each an outer loop and its counter), and the
// knock-out of two 5,000-vertex outlines. Each run reports its time per
// operation and the ratio to GEOS (x_geos).
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "tools/effgeom.h"
#include "tools/shadow.h"
#include "ui/floorserve.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

// Times shadow_compute and effgeom_boolean against GEOS on the same rings of points. Rings are
// kept open, without a repeated first point; layer_of and ring_polygon add the closing point when
// they turn a ring into a layer or a GEOS polygon. In each pass our operation runs first under its
// own clock, then the GEOS counterpart, and only our time is handed to the benchmark library. Each
// case calls layr_init and floors_serve_document before it makes a layer, and layr_exit at the
// end.
struct XY {
    double x, y;
};
using Ring = std::vector<XY>;

// n points on an ellipse, clockwise unless ccw, wobbling by `wobble`.
Ring ellipse(double cx, double cy, double rx, double ry, int n, bool ccw, double wobble = 0)
{
    Ring r;
    for (int i = 0; i < n; ++i) {
        // The sign sets the direction: with n = 4 and ccw false the second point lies at -pi/2,
        // below the centre.
        const double a = (ccw ? 2 : -2) * M_PI * i / n;
        // A whole number of waves lets the outline meet itself after a full turn. A wobble of 0.03
        // with rx = 100 swings that radius between 97 and 103.
        const double k = 1 + wobble * std::sin(37 * a);
        r.push_back({cx + rx * k * std::cos(a), cy + ry * k * std::sin(a)});
    }
    return r;
}

// Pushes each outer loop directly before its counter, the order letters_region relies on when it
// takes the rings in pairs.
std::vector<Ring> letters()
{
    std::vector<Ring> rings;
    for (int i = 0; i < 100; ++i) {
        // Twenty letters a row: i = 45 gives column 5, row 2 and the centre (70, 40). Letters are
        // 12 wide and 16 high, so gaps of 2 and 4 remain.
        const double cx = (i % 20) * 14.0, cy = (i / 20) * 20.0;
        rings.push_back(ellipse(cx, cy, 6, 8, 48, false));
        rings.push_back(ellipse(cx, cy, 3.5, 5.5, 48, true));
    }
    return rings;
}

PathLayer* layer_of(const std::vector<Ring>& rings)
{
    PathLayer* l = layr_new(int(rings.size()));
    for (const Ring& r : rings) {
        PointPool* p = pool_new(int(r.size()) + 1);
        // Runs one step past the last point, where the modulo returns to the first: 48 points give
        // 49 records. An empty ring would divide by zero.
        for (size_t i = 0; i <= r.size(); ++i) {
            PathPoint q{i ? PT_LINE : PT_MOVE, r[i % r.size()].x, r[i % r.size()].y};
            pool_append_point(p, &q);
        }
        layr_append_pool(l, &p);
    }
    layr_update_bbox(l);
    return l;
}

// The caller destroys the returned polygon. GEOS hands the sequence to the ring and the ring to
// the polygon, so neither is freed here.
GEOSGeometry* ring_polygon(GEOSContextHandle_t h, const std::vector<XY>& r)
{
    // GEOS takes a linear ring only if its last point equals its first, hence the extra
    // coordinate.
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(r.size()) + 1, 2);
    for (size_t i = 0; i <= r.size(); ++i)
        GEOSCoordSeq_setXY_r(h, s, unsigned(i), r[i % r.size()].x, r[i % r.size()].y);
    return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
}

// The letters as GEOS polygons with holes (each outer loop followed by
// its counter).
GEOSGeometry* letters_region(GEOSContextHandle_t h, const std::vector<Ring>& rings, double dx, double dy)
{
    std::vector<GEOSGeometry*> polys;
    for (size_t i = 0; i + 1 < rings.size(); i += 2) {
        // Copies, because the shift must not move the caller's rings, which serve every pass.
        Ring o = rings[i], c = rings[i + 1];
        for (XY& q : o) q.x += dx, q.y += dy;
        for (XY& q : c) q.x += dx, q.y += dy;
        GEOSGeometry* outer = ring_polygon(h, o);
        GEOSGeometry* hole = ring_polygon(h, c);
        // The difference is a new geometry; both operands still have to be destroyed.
        polys.push_back(GEOSDifference_r(h, outer, hole));
        GEOSGeom_destroy_r(h, outer);
        GEOSGeom_destroy_r(h, hole);
    }
    // The collection takes over the polygons, so destroying it frees them too, while the union is
    // a geometry of its own.
    GEOSGeometry* coll = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, polys.data(), unsigned(polys.size()));
    GEOSGeometry* u = GEOSUnaryUnion_r(h, coll);
    GEOSGeom_destroy_r(h, coll);
    return u;
}

// GEOS's swept area: the shape, its moved copy and every edge's
// quadrilateral, united at once.
GEOSGeometry* geos_swept(GEOSContextHandle_t h, const std::vector<Ring>& rings, double dx, double dy)
{
    // For the 200 rings of 48 edges this grows to 9,602 parts: two letter regions and 9,600
    // quadrilaterals.
    std::vector<GEOSGeometry*> parts{letters_region(h, rings, 0, 0), letters_region(h, rings, dx, dy)};
    for (const Ring& r : rings)
        for (size_t i = 0; i < r.size(); ++i) {
            const XY a = r[i], b = r[(i + 1) % r.size()];
            GEOSGeometry* q = ring_polygon(h, {a, b, {b.x + dx, b.y + dy}, {a.x + dx, a.y + dy}});
            // An edge parallel to the shift, such as (0, 0) to (4, -3) under (2, -1.5), gives a
            // quadrilateral without area, which has to be made valid before the union.
            GEOSGeometry* v = GEOSMakeValid_r(h, q);
            GEOSGeom_destroy_r(h, q);
            parts.push_back(v);
        }
    GEOSGeometry* coll = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, parts.data(), unsigned(parts.size()));
    GEOSGeometry* u = GEOSUnaryUnion_r(h, coll);
    GEOSGeom_destroy_r(h, coll);
    return u;
}

using Clock = std::chrono::steady_clock;
// Gives seconds, the unit SetIterationTime expects.
double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

void shadow_bench(benchmark::State& state, int mode)
{
    layr_init();
    floors_serve_document();
    const std::vector<Ring> rings = letters();
    const double dx = 2, dy = -1.5, d = mode == SHADOW_BLOCK ? 0 : 0.5;
    GEOSContextHandle_t h = GEOS_init_r();
    double ours = 0, geos = 0;
    int64_t runs = 0;
    bool ok = true;
    for (auto _ : state) {
        // Building and orienting the source layer happens before the clock starts, so neither
        // counts as our time.
        PathLayer* src = layer_of(rings);
        effgeom_flatten_orient(src);
        Clock::time_point t = Clock::now();
        PathLayer* r = shadow_compute(src, dx, dy, d, mode);
        const double s = since(t);
        ours += s;
        state.SetIterationTime(s);
        // A single null result in any pass marks the whole case as failed after the loop.
        ok = ok && r;
        if (r) layr_free(r);
        layr_free(src);

        // The GEOS span starts from the bare rings, so it includes building the polygons.
        t = Clock::now();
        GEOSGeometry* sw = geos_swept(h, rings, dx, dy);
        GEOSGeometry* shape = letters_region(h, rings, 0, 0);
        // The block cuts away the shape itself; the outline cuts away the shape shrunk by d = 0.5,
        // which leaves a rim of that width inside the letters.
        GEOSGeometry* cut = mode == SHADOW_BLOCK ? shape : GEOSBuffer_r(h, shape, -d, 8);
        GEOSGeometry* res = GEOSDifference_r(h, sw, cut);
        geos += since(t);
        GEOSGeom_destroy_r(h, res);
        // For the block, cut and shape are the same geometry, which must be destroyed only once.
        if (cut != shape) GEOSGeom_destroy_r(h, cut);
        GEOSGeom_destroy_r(h, shape);
        GEOSGeom_destroy_r(h, sw);
        ++runs;
    }
    if (!ok) state.SkipWithError("the shadow failed");
    state.counters["geos_ms"] = geos / double(runs) * 1e3;
    // Our time over that of GEOS, so below 1 we are faster: 2 ms against 8 ms gives 0.25.
    state.counters["x_geos"] = ours / geos;
    GEOS_finish_r(h);
    layr_exit();
}

void BM_BlockShadow200Loops(benchmark::State& s)
{
    shadow_bench(s, SHADOW_BLOCK);
}
void BM_OutlineShadow200Loops(benchmark::State& s)
{
    shadow_bench(s, SHADOW_OUTLINE);
}

void BM_Overlap5000Vertices(benchmark::State& state)
{
    layr_init();
    floors_serve_document();
    const Ring a = ellipse(0, 0, 100, 80, 5000, false, 0.03), b = ellipse(40, 20, 90, 70, 5000, false, 0.04);
    GEOSContextHandle_t h = GEOS_init_r();
    // GEOS leaves its operands unchanged, so one pair of polygons serves all passes, whereas our
    // layers are made anew outside the timed span.
    GEOSGeometry* ga = ring_polygon(h, a);
    GEOSGeometry* gb = ring_polygon(h, b);
    double ours = 0, geos = 0;
    int64_t runs = 0;
    bool ok = true;
    for (auto _ : state) {
        PathLayer* la = layer_of({a});
        PathLayer* lb = layer_of({b});
        Clock::time_point t = Clock::now();
        PathLayer* r = effgeom_boolean(la, lb, BOOL_DIFFERENCE);
        const double s = since(t);
        ours += s;
        state.SetIterationTime(s);
        ok = ok && r;
        if (r) layr_free(r);

        t = Clock::now();
        GEOSGeometry* gr = GEOSDifference_r(h, ga, gb);
        geos += since(t);
        GEOSGeom_destroy_r(h, gr);
        ++runs;
    }
    if (!ok) state.SkipWithError("the overlap failed");
    state.counters["geos_ms"] = geos / double(runs) * 1e3;
    state.counters["x_geos"] = ours / geos;
    GEOSGeom_destroy_r(h, ga);
    GEOSGeom_destroy_r(h, gb);
    GEOS_finish_r(h);
    layr_exit();
}

}  // namespace

// Manual time makes the library use the value from SetIterationTime; otherwise the GEOS work in
// the loop would count as ours.
BENCHMARK(BM_BlockShadow200Loops)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineShadow200Loops)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Overlap5000Vertices)->UseManualTime()->Unit(benchmark::kMillisecond);
