// Booleans on vector temporary files beside GEOS and Clipper on the same
// input: random simple polygons of 10^3 and 10^4 edges and circles of 5000
// points, intersected and united. Each run reports the engine's time per
// operation (including its file work) and the ratios to GEOS and Clipper.
#include "geometry/polybool.h"
#include "geometry/polycross.h"
#include "geometry/vecfile.h"
#include "platform/os/osfile.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Times one polygon operation in three libraries on identical rings. A ring is generated once as
// plain corners, without repeating the first, and then converted to each library's own form: a
// vector file, a GEOS polygon, a Clipper integer path. The measuring routine rewrites the files in
// each round, times the three calls one after the other and turns the summed times into counters.
// The registered benchmarks only choose shape, size and operation.
struct XY {
    double x, y;
};
using Ring = std::vector<XY>;

// Sorting the angles makes the ring run once round its centre, so its edges do not cross however
// much the radii jump between 20 and 100. The fixed seed gives the same polygon in each run.
Ring random_star(unsigned seed, int n, double cx, double cy)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> ang(0, 2 * M_PI), rad(20, 100);
    std::vector<double> a((size_t)n);
    for (double& v : a) v = ang(rng);
    std::sort(a.begin(), a.end());
    Ring r;
    for (double v : a) {
        double q = rad(rng);
        r.push_back({cx + q * std::cos(v), cy + q * std::sin(v)});
    }
    return r;
}

Ring circle(int n, double cx, double cy, double radius)
{
    Ring r;
    for (int i = 0; i < n; ++i) {
        double a = -2 * M_PI * i / n;  // clockwise
        r.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return r;
}

// The loop goes one step past the last corner and the modulo brings it back to the first: 1000
// corners become 1001 points, one PT_MOVE and 1000 PT_LINE. The ring must not be empty, as the
// modulo would divide by zero.
void write_ring(const std::string& path, const Ring& r)
{
    std::vector<PathPoint> pts;
    for (size_t i = 0; i <= r.size(); ++i) pts.push_back({i ? PT_LINE : PT_MOVE, r[i % r.size()].x, r[i % r.size()].y});
    FILE* f = os_fopen(path.c_str(), "w+b");
    vecfile_write(f, pts.data(), (int)pts.size());
    geo_tempfile_mark_loops(f, -1, nullptr);
    std::fclose(f);
}

// GEOS wants the first point repeated at the end, hence size + 1. The linear ring takes over the
// sequence and the polygon the ring, so the caller destroys only the polygon.
GEOSGeometry* geos_ring(GEOSContextHandle_t h, const Ring& r)
{
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, (unsigned)r.size() + 1, 2);
    for (size_t i = 0; i <= r.size(); ++i)
        GEOSCoordSeq_setXY_r(h, s, (unsigned)i, r[i % r.size()].x, r[i % r.size()].y);
    return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
}

// Clipper computes in integers; the factor 1e6 keeps six decimals, so 20.5 becomes 20500000. The
// closing point is left out because AddPath is told that the path is closed.
ClipperLib::Path clipper_path(const Ring& r)
{
    ClipperLib::Path p;
    for (const XY& q : r)
        p.push_back({(ClipperLib::cInt)std::llround(q.x * 1e6), (ClipperLib::cInt)std::llround(q.y * 1e6)});
    return p;
}

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// kind 0: random polygons of n edges; 1: circles of n points. op 0 union,
// 1 intersection.
void run(benchmark::State& state, int kind, int n, int op)
{
    Ring a = kind == 0 ? random_star(11, n, 0, 0) : circle(n, 0, 0, 50);
    Ring b = kind == 0 ? random_star(29, n, 30, 20) : circle(n, 30, 20, 50);

    char tmpl[] = "/tmp/mvkbenchXXXXXX";
    std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    std::string pa = dir + "/a.tmp", pb = dir + "/b.tmp";

    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry* ga = geos_ring(h, a);
    GEOSGeometry* gb = geos_ring(h, b);
    ClipperLib::Path ca = clipper_path(a), cb = clipper_path(b);

    double ours = 0, geos = 0, clip = 0;
    int64_t runs = 0;
    int32_t rc = 0;
    for (auto _ : state) {
        // Written afresh before the clock starts, so each round begins with the same input
        // whatever the operation leaves in the files.
        write_ring(pa, a);
        write_ring(pb, b);
        Clock::time_point t = Clock::now();
        rc = poly_bool_files(pa.c_str(), pb.c_str(), (int16_t)op, (int16_t)op);
        double s = seconds_since(t);
        ours += s;
        // Only the engine's own time becomes the benchmark's time; the GEOS and Clipper work in
        // the same round shows up in the counters alone.
        state.SetIterationTime(s);

        t = Clock::now();
        GEOSGeometry* gr = op ? GEOSIntersection_r(h, ga, gb) : GEOSUnion_r(h, ga, gb);
        geos += seconds_since(t);
        GEOSGeom_destroy_r(h, gr);

        t = Clock::now();
        ClipperLib::Clipper c;
        c.AddPath(ca, ClipperLib::ptSubject, true);
        c.AddPath(cb, ClipperLib::ptClip, true);
        ClipperLib::Paths out;
        // With the non-zero rule the direction of a ring does not matter, so the clockwise circles
        // fill just as the counterclockwise polygons do.
        c.Execute(op ? ClipperLib::ctIntersection : ClipperLib::ctUnion, out, ClipperLib::pftNonZero,
                  ClipperLib::pftNonZero);
        clip += seconds_since(t);
        benchmark::DoNotOptimize(out.data());
        ++runs;
    }
    if (rc != POLY_OK) state.SkipWithError("the boolean on files failed");
    state.counters["geos_ms"] = geos / (double)runs * 1e3;
    state.counters["clipper_ms"] = clip / (double)runs * 1e3;
    // Both sums cover the same rounds, so their quotient needs no division by the count; 2 means
    // twice the time GEOS took.
    state.counters["x_geos"] = ours / geos;
    state.counters["x_clipper"] = ours / clip;

    GEOSGeom_destroy_r(h, ga);
    GEOSGeom_destroy_r(h, gb);
    // The context goes last, since destroying the geometries still needs it.
    GEOS_finish_r(h);
    os_remove(pa.c_str());
    os_remove(pb.c_str());
    // rmdir removes only an empty directory, so both files have to go first.
    rmdir(dir.c_str());
}

void BM_RandomPolygons_Unite(benchmark::State& s)
{
    run(s, 0, (int)s.range(0), 0);
}
void BM_RandomPolygons_Intersect(benchmark::State& s)
{
    run(s, 0, (int)s.range(0), 1);
}
void BM_Circles5000_Unite(benchmark::State& s)
{
    run(s, 1, 5000, 0);
}
void BM_Circles5000_Intersect(benchmark::State& s)
{
    run(s, 1, 5000, 1);
}

}  // namespace

// UseManualTime belongs with the SetIterationTime call in the loop; without it the reported time
// would include file writing and the other two libraries.
BENCHMARK(BM_RandomPolygons_Unite)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomPolygons_Intersect)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Circles5000_Unite)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Circles5000_Intersect)->UseManualTime()->Unit(benchmark::kMillisecond);
