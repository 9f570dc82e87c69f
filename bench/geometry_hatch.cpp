// The band hatch of a closed wavy outline of 5,000 vertices (radius about
// 50 mm) at a fill distance of 0.5 mm: time and the number of strokes.
#include "geometry/hatch.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "ui/floorserve.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Hatches one layer, built once before the loop, and counts the strokes in the first pool of each
// result.
constexpr int VERTICES = 5000;

PathLayer* wavy_layer()
{
    PointPool* p = pool_new(VERTICES + 1);
    // The extra step returns to the first vertex through the modulo and closes the outline.
    for (int k = 0; k <= VERTICES; ++k) {
        const double a = 2 * M_PI * (k % VERTICES) / VERTICES;
        // Forty waves swing the radius between 44 and 56.
        const double r = 50 + 6 * std::sin(40 * a);
        PathPoint q{k == 0 ? PT_MOVE : PT_LINE, r * std::cos(a), r * std::sin(a)};
        pool_append_point(p, &q);
    }
    PathLayer* l = layr_new(1);
    layr_append_pool(l, &p);
    layr_update_bbox(l);
    return l;
}

void BM_HatchWavyOutline(benchmark::State& state)
{
    layr_init();
    floors_serve_document();
    PathLayer* layer = wavy_layer();
    long long strokes = 0;
    for (auto _ : state) {
        PathLayer* h = hatch_layer(layer, 0.5, 50, 50);
        // Reset in each pass, so the counter reports one hatch and not a sum.
        strokes = 0;
        PointPool* p = layr_pool(h, 0);
        const PathPoint* q = pool_points(p);
        // Starts at 1 because a stroke is a line whose x equals that of the point before; lines
        // that change x are left out.
        for (int i = 1; i < pool_point_count(p); ++i)
            if (q[i].code == PT_LINE && q[i].x == q[i - 1].x) ++strokes;
        benchmark::DoNotOptimize(h);
        layr_free(h);
    }
    state.counters["vertices"] = VERTICES;
    state.counters["strokes"] = double(strokes);
    layr_free(layer);
    layr_exit();
}

}  // namespace

BENCHMARK(BM_HatchWavyOutline)->Unit(benchmark::kMillisecond);
