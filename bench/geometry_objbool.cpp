// Booleans of two outline objects: two stars of 250, 1000 and 2000 tips
// (every edge of one crosses edges of the other) united, subtracted and
// intersected layer against layer.
#include "document/objbool.h"
#include "document/object.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "ui/floorserve.h"

#include <benchmark/benchmark.h>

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
    o->outline = cnta_new(1);
    PathLayer* l = layr_new(1);
    PointPool* p = pool_new(static_cast<int>(pts.size()));
    pool_set_points(p, 0, pts.data(), static_cast<int>(pts.size()));
    layr_append_pool(l, &p);
    cnta_append_layer(o->outline, &l);
    return o;
}

void free_object(DocObject* o)
{
    cnta_free(o->outline);
    delete o;
}

void BM_ObjectBoolean(benchmark::State& state)
{
    layr_init();
    floors_serve_document();
    const int tips = static_cast<int>(state.range(0));
    const int32_t op = static_cast<int32_t>(state.range(1));
    const std::vector<PathPoint> a = star(tips, 0.0), b = star(tips, M_PI / tips / 2);
    for (auto _ : state) {
        state.PauseTiming();
        DocObject* oa = make_object(a);
        DocObject* ob = make_object(b);
        state.ResumeTiming();
        BoolObjectParams req{};
        req.op = op;
        benchmark::DoNotOptimize(poly_bool_objects(oa, ob, &req));
        state.PauseTiming();
        free_object(oa);
        free_object(ob);
        state.ResumeTiming();
    }
    layr_exit();
}

}  // namespace

BENCHMARK(BM_ObjectBoolean)
    ->ArgsProduct({{250, 1000, 2000}, {BOOL_UNION, BOOL_DIFFERENCE, BOOL_INTERSECTION}})
    ->Unit(benchmark::kMillisecond);
