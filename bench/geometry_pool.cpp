// Cost of the whole-pool walks: box, orientation, translation, rotation and
// dropping close points, on pools of 10^5 and 10^6 points. Each should grow
// linearly with the number of points (see the fitted complexity).
#include "geometry/layer.h"
#include "geometry/pool.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

struct Modules {
    Modules() { layr_init(); }
    ~Modules() { layr_exit(); }
};

// A closed ring of n points; every fourth point repeats its predecessor,
// so that dropping close points has work to do.
PointPool* ring(int n)
{
    PointPool* p = pool_new(n);
    for (int i = 0; i < n - 1; ++i) {
        int k = (i % 4 == 3) ? i - 1 : i;
        double a = 2 * M_PI * k / n;
        PathPoint q{i == 0 ? PT_MOVE : PT_LINE, 100 * std::cos(a), 100 * std::sin(a)};
        pool_append_point(p, &q);
    }
    PathPoint first = pool_points(p)[0];
    first.code = PT_LINE;
    pool_append_point(p, &first);
    return p;
}

void BM_Box(benchmark::State& state)
{
    Modules m;
    PointPool* p = ring(int(state.range(0)));
    for (auto _ : state) {
        pool_update_bbox(p);
        benchmark::DoNotOptimize(p->bbox);
    }
    state.SetComplexityN(state.range(0));
    pool_free(p);
}

void BM_Orientation(benchmark::State& state)
{
    Modules m;
    PointPool* p = ring(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(pool_orientation(p, nullptr));
    state.SetComplexityN(state.range(0));
    pool_free(p);
}

void BM_Translate(benchmark::State& state)
{
    Modules m;
    PointPool* p = ring(int(state.range(0)));
    double d = 1;
    for (auto _ : state) {
        pool_translate(p, d, -d);
        d = -d;
    }
    state.SetComplexityN(state.range(0));
    pool_free(p);
}

void BM_Rotate(benchmark::State& state)
{
    Modules m;
    PointPool* p = ring(int(state.range(0)));
    for (auto _ : state) pool_rotate(p, PathPoint{0, 0, 0}, 33.3);
    state.SetComplexityN(state.range(0));
    pool_free(p);
}

void BM_DropClosePoints(benchmark::State& state)
{
    Modules m;
    PointPool* src = ring(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        PointPool* p = pool_clone(src);
        state.ResumeTiming();
        pool_drop_close_points(p, 0);
        state.PauseTiming();
        pool_free(p);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    pool_free(src);
}

}  // namespace

BENCHMARK(BM_Box)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oN);
BENCHMARK(BM_Orientation)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oN);
BENCHMARK(BM_Translate)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oN);
BENCHMARK(BM_Rotate)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oN);
BENCHMARK(BM_DropClosePoints)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oN);
