// Booleans of two outline objects, united, subtracted and intersected
// layer against layer: two stars of 250, 1000 and 2000 tips (every edge of
// one crosses edges of the other), and the peers bench's two wavy outlines
// of 10^4 and 10^5 points that cross about 140 times (long runs of short
// segments that meet nothing, where the time goes by the points).
#include "document/objbool.h"
#include "document/object.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "tests/support/peer_shapes.h"
#include "ui/floorserve.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

std::vector<PathPoint> star(int tips, double phase)
{
    std::vector<PathPoint> pts;
    for (int i = 0; i < 2 * tips; ++i) {
        double a = phase - M_PI * i / tips;
        double r = i % 2 ? 90 : 100;
        pts.push_back({i == 0 ? PT_MOVE : PT_LINE, r * std::cos(a), r * std::sin(a)});
    }
    pts.push_back({PT_LINE, pts[0].x, pts[0].y});
    return pts;
}

DocObject* make_object(const std::vector<PathPoint>& pts)
{
    auto* o = new DocObject();
    o->type = OBJ_VECTOR;
    o->flags = OBJF_OUTLINE;
    o->outline = cnta_new(1);
    PathLayer* l = layr_new(1);
    PointPool* p = pool_new(static_cast<int>(pts.size()));
    pool_set_points(p, 0, pts.data(), static_cast<int>(pts.size()));
    layr_append_pool(l, &p);
    layr_update_bbox(l);
    cnta_append_layer(o->outline, &l);
    return o;
}

void free_object(DocObject* o)
{
    cnta_free(o->outline);
    delete o;
}

std::vector<PathPoint> path_of(const peer_shapes::Ring& r)
{
    std::vector<PathPoint> pts;
    pts.reserve(r.size() + 1);
    for (size_t i = 0; i <= r.size(); ++i) pts.push_back({i ? PT_LINE : PT_MOVE, r[i % r.size()].x, r[i % r.size()].y});
    return pts;
}

// The boolean `op` of two objects made afresh from a and b each iteration
// (only the boolean is timed). The counter "faults" gives the page faults
// of one boolean: memory it takes fresh from the system.
void time_boolean(benchmark::State& state, const std::vector<PathPoint>& a, const std::vector<PathPoint>& b,
                  int32_t op)
{
    layr_init();
    floors_serve_document();
    double faults = 0;
    auto minor_faults = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return double(u.ru_minflt);
    };
    for (auto _ : state) {
        state.PauseTiming();
        DocObject* oa = make_object(a);
        DocObject* ob = make_object(b);
        const double before = minor_faults();
        state.ResumeTiming();
        BoolObjectParams req{};
        req.op = op;
        benchmark::DoNotOptimize(poly_bool_objects(oa, ob, &req));
        state.PauseTiming();
        faults += minor_faults() - before;
        free_object(oa);
        free_object(ob);
        state.ResumeTiming();
    }
    state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
    layr_exit();
}

void BM_ObjectBoolean(benchmark::State& state)
{
    const int tips = static_cast<int>(state.range(0));
    time_boolean(state, star(tips, 0.0), star(tips, M_PI / tips / 2), static_cast<int32_t>(state.range(1)));
}

void BM_WavyObjectBoolean(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    time_boolean(state, path_of(peer_shapes::wavy(n)), path_of(peer_shapes::wavy_second(n)),
                 static_cast<int32_t>(state.range(1)));
}

}  // namespace

BENCHMARK(BM_ObjectBoolean)
    ->ArgsProduct({{250, 1000, 2000}, {BOOL_UNION, BOOL_DIFFERENCE, BOOL_INTERSECTION}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WavyObjectBoolean)
    ->ArgsProduct({{10000, 100000}, {BOOL_UNION, BOOL_DIFFERENCE, BOOL_INTERSECTION}})
    ->Unit(benchmark::kMillisecond);
