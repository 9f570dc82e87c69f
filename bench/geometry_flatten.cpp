// Flattening of 10^5 curve points: spline runs, three-point arcs and cubic
// Bezier segments, each kind in one pool.
#include "geometry/flatten.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Each maker fills one pool with a single kind of curve, and run flattens that same pool in every
// pass, with a flag that selects the kind. The pool is built before the timed loop and released
// after it, between pool_init and pool_exit. The counters set the number of source records beside
// the number of records in the result.
constexpr int CURVE_POINTS = 100000;

// Closed wavy spline loops of 500 knots each.
PointPool* spline_pool()
{
    PointPool* p = pool_new(CURVE_POINTS + 400);
    const int per = 500;
    for (int loop = 0; loop * per < CURVE_POINTS; ++loop) {
        // Loops reach a radius of 53, so a pitch of 120 keeps them apart.
        const double ox = (loop % 20) * 120.0, oy = (loop / 20) * 120.0;
        for (int k = 0; k <= per; ++k) {
            // The modulo puts record 500 exactly on the start, so each loop has 501 records.
            const double a = 2 * M_PI * (k % per) / per;
            const double r = 50 + 3 * std::sin(12 * a);
            // Record 0 moves, record 1 opens the closed spline, records 2 to 499 continue it and
            // record 500 is the closing line.
            PathPoint q{k == 0 ? PT_MOVE : (k == per ? PT_LINE : (k == 1 ? PT_SPLINE_CLOSED : PT_SPLINE)),
                        ox + r * std::cos(a), oy + r * std::sin(a)};
            pool_append_point(p, &q);
        }
    }
    return p;
}

// A zigzag of half-circle arcs of radius 5: start, through, end.
PointPool* arc_pool()
{
    PointPool* p = pool_new(CURVE_POINTS + 2);
    PathPoint q{PT_MOVE, 0, 0};
    pool_append_point(p, &q);
    for (int i = 0; 2 * i < CURVE_POINTS; ++i) {
        const double x = 10.0 * i;
        // For i = 1 the arc runs from (10, 0) through (15, -5) to (20, 0).
        PathPoint mid{PT_ARC_MID, x + 5, (i % 2) ? -5.0 : 5.0};
        PathPoint end{PT_ARC_END, x + 10, 0};
        pool_append_point(p, &mid);
        pool_append_point(p, &end);
    }
    return p;
}

// Cubic Bezier segments, three records each.
PointPool* bezier_pool()
{
    PointPool* p = pool_new(CURVE_POINTS + 2);
    PathPoint q{PT_MOVE, 0, 0};
    pool_append_point(p, &q);
    for (int i = 0; 3 * i < CURVE_POINTS; ++i) {
        const double x = 20.0 * i;
        // The curve leaves and arrives in the direction (5, 10), so neighbouring segments join
        // without a corner.
        PathPoint c1{PT_BEZIER_CTRL, x + 5, 10}, c2{PT_BEZIER_CTRL, x + 15, -10}, e{PT_BEZIER_END, x + 20, 0};
        pool_append_point(p, &c1);
        pool_append_point(p, &c2);
        pool_append_point(p, &e);
    }
    return p;
}

void run(benchmark::State& state, PointPool* (*make)(), uint32_t flags)
{
    pool_init();
    PointPool* src = make();
    long long out_points = 0;
    for (auto _ : state) {
        FlattenParams req{};
        req.flags = flags;
        req.source = src;
        // All three kinds get the same settings, so one request serves every benchmark here.
        req.spline_code = req.arc_code = req.circle_code = PT_LINE;
        req.spline_res = req.arc_res = req.circle_res = 0.1;
        PointPool* out = pool_flatten(&req);
        out_points = pool_query(out, POOLQ_COUNT, nullptr);
        benchmark::DoNotOptimize(out);
        // Freeing the result lies inside the timed loop and counts in the reported time.
        pool_free(out);
    }
    state.counters["curve_points"] = pool_query(src, POOLQ_COUNT, nullptr);
    state.counters["result_points"] = double(out_points);
    // The rate counts source records, not the points produced.
    state.SetItemsProcessed(state.iterations() * pool_query(src, POOLQ_COUNT, nullptr));
    pool_free(src);
    pool_exit();
}

void BM_FlattenSplines(benchmark::State& s)
{
    run(s, spline_pool, FLAT_SPLINES);
}
void BM_FlattenArcs(benchmark::State& s)
{
    run(s, arc_pool, FLAT_ARCS);
}
void BM_FlattenBezier(benchmark::State& s)
{
    run(s, bezier_pool, FLAT_BEZIER_LINES);
}

}  // namespace

BENCHMARK(BM_FlattenSplines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlattenArcs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlattenBezier)->Unit(benchmark::kMillisecond);
