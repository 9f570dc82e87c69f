// Contour offsets of closed wavy outlines of 10^3, 10^4 and 10^5 points by
// +2 and -2 mm, beside the buffer of GEOS on the same outline (round joins,
// 8 segments a quarter circle). BM_ContourVsGeos runs both and reports the
// time of each and the ratio GEOS / ours. BM_ContourTempfile contours a
// point file (an outline with a hole drawn the wrong way round) as the
// overlap command of the point editor does.
#include "core/tempfile.h"
#include "document/contfile.h"
#include "geometry/contour.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "geometry/vecfile.h"
#include "platform/os/osfile.h"
#include "ui/floorserve.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A circle of radius 100 whose radius swings by 4 mm twenty times round:
// its tightest bend has a radius above 6 mm, so neither distance folds it.
std::vector<PathPoint> wavy(int n)
{
    std::vector<PathPoint> pts;
    pts.reserve(n + 1);
    for (int i = 0; i < n; ++i) {
        double t = -2 * M_PI * i / n;
        double r = 100 + 4 * std::sin(20 * t);
        pts.push_back({i == 0 ? PT_MOVE : PT_LINE, r * std::cos(t), r * std::sin(t)});
    }
    pts.push_back({PT_LINE, pts[0].x, pts[0].y});
    return pts;
}

PathLayer* make_layer(const std::vector<PathPoint>& pts)
{
    PathLayer* l = layr_new(1);
    PointPool* p = pool_new(static_cast<int>(pts.size()));
    pool_set_points(p, 0, pts.data(), static_cast<int>(pts.size()));
    layr_append_pool(l, &p);
    return l;
}

struct Geos {
    GEOSContextHandle_t h = GEOS_init_r();
    ~Geos() { GEOS_finish_r(h); }
    GEOSGeometry* polygon(const std::vector<PathPoint>& pts)
    {
        GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h, static_cast<unsigned>(pts.size()), 2);
        for (size_t i = 0; i < pts.size(); ++i)
            GEOSCoordSeq_setXY_r(h, cs, static_cast<unsigned>(i), pts[i].x, pts[i].y);
        return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, cs), nullptr, 0);
    }
};

double ours_once(const std::vector<PathPoint>& pts, double d)
{
    PathLayer* src = make_layer(pts);
    OffsetParams req{OFFS_CORNERS, src, d, 0, 0, 0, 0};
    auto t0 = std::chrono::steady_clock::now();
    int rc = contour_offset_layer(&req);
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(rc);
    if (req.layer) layr_free(req.layer);
    layr_free(src);
    return std::chrono::duration<double>(t1 - t0).count();
}

double geos_once(Geos& g, const GEOSGeometry* poly, double d)
{
    auto t0 = std::chrono::steady_clock::now();
    GEOSGeometry* b = GEOSBufferWithStyle_r(g.h, poly, d, 8, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5.0);
    auto t1 = std::chrono::steady_clock::now();
    GEOSGeom_destroy_r(g.h, b);
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_Contour(benchmark::State& state)
{
    layr_init();
    floors_serve_document();
    auto pts = wavy(static_cast<int>(state.range(0)));
    double d = state.range(1) / 1000.0;
    for (auto _ : state) {
        PathLayer* src = make_layer(pts);
        OffsetParams req{OFFS_CORNERS, src, d, 0, 0, 0, 0};
        benchmark::DoNotOptimize(contour_offset_layer(&req));
        state.PauseTiming();
        if (req.layer) layr_free(req.layer);
        layr_free(src);
        state.ResumeTiming();
    }
    layr_exit();
}

void BM_GeosBuffer(benchmark::State& state)
{
    Geos g;
    auto pts = wavy(static_cast<int>(state.range(0)));
    GEOSGeometry* poly = g.polygon(pts);
    double d = state.range(1) / 1000.0;
    for (auto _ : state) {
        GEOSGeometry* b = GEOSBufferWithStyle_r(g.h, poly, d, 8, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5.0);
        benchmark::DoNotOptimize(b);
        GEOSGeom_destroy_r(g.h, b);
    }
    GEOSGeom_destroy_r(g.h, poly);
}

void BM_ContourVsGeos(benchmark::State& state)
{
    layr_init();
    floors_serve_document();
    Geos g;
    auto pts = wavy(static_cast<int>(state.range(0)));
    GEOSGeometry* poly = g.polygon(pts);
    double d = state.range(1) / 1000.0;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += ours_once(pts, d);
        theirs += geos_once(g, poly, d);
    }
    GEOSGeom_destroy_r(g.h, poly);
    layr_exit();
    double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["geos_ms"] = theirs / n * 1e3;
    state.counters["geos_per_ours"] = ours > 0 ? theirs / ours : 0;
}

// A point file of the wavy outline and, inside it, a smaller copy drawn
// the same way round (a hole the contour first turns round).
void write_source(const std::string& path, const std::vector<PathPoint>& outer)
{
    std::vector<PathPoint> pts = outer;
    for (const PathPoint& p : outer) pts.push_back({p.code, p.x / 2, p.y / 2});
    FILE* f = os_fopen(path.c_str(), "w+b");
    vecfile_write(f, pts.data(), static_cast<int>(pts.size()));
    std::fclose(f);
}

void BM_ContourTempfile(benchmark::State& state)
{
    layr_init();
    floors_serve_document();
    // The program's temporary directory inside a directory of our own.
    char tmpl[] = "/tmp/mvkcontXXXXXX";
    if (!mkdtemp(tmpl)) return;
    const std::string dir = tmpl;
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    sys_init_temp_dir();
    const std::string source = dir + "/source.tmp";
    auto outer = wavy(static_cast<int>(state.range(0)));
    double d = state.range(1) / 1000.0;
    for (auto _ : state) {
        state.PauseTiming();
        write_source(source, outer);
        state.ResumeTiming();
        char contour[256] = "";
        benchmark::DoNotOptimize(contour_tempfile(source.c_str(), contour, d, 0, nullptr));
        state.PauseTiming();
        os_remove(contour);
        state.ResumeTiming();
    }
    os_remove(source.c_str());
    rmdir((dir + "/morvek7").c_str());
    rmdir(dir.c_str());
    layr_exit();
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {1000, 10000, 100000})
        for (int d : {2000, -2000}) b->Args({n, d});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Contour)->Apply(sizes);
BENCHMARK(BM_GeosBuffer)->Apply(sizes);
BENCHMARK(BM_ContourVsGeos)->Apply(sizes);
BENCHMARK(BM_ContourTempfile)->Apply(sizes);
