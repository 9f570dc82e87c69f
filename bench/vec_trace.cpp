// The bitmap tracer against potrace on the same pictures, in the same run:
// a scanned-logo-like picture (shapes and lettering drawn by cairo,
// blurred, with grey noise), a photo-like picture (grey gradients, shapes
// and lettering, blurred and noisy, so that much of it lies near the
// threshold), an A4 page at 300 dpi with lettering, and the photo at 24
// megapixels with every loop kept. Each iteration traces the picture with
// both (ours with the threshold, the tracing and the curve fit at level 2;
// potrace with its defaults on the picture thresholded at our threshold,
// the bitmap made beforehand) and reports:
//   ratio          our time over potrace's (CPU time of the thread)
//   ours_ms, potrace_ms
//   ours_err, potrace_err   pixels where the filled outlines differ from
//                           the thresholded picture, over its dark pixels
//   seg_ratio      our outline points (the move and the closing point left
//                  out) over potrace's curve segments
//   pt_ratio       the same over potrace's outline points (a corner
//                  segment has two: the corner and its end)
//   corners        the share of our points that are corners
//   ours_mb, potrace_mb     peak resident memory above the picture's,
//                           one trace each
// With VEC_TRACE_DIGEST set in the environment, each family also prints a
// digest of our traced paths (every point's code and coordinates, bit for
// bit), so that a change meant to keep the output can be checked for it.
// Targets: ratio at most 1, ours_err at most potrace_err, seg_ratio at
// most 1.2, ours_mb under 400 for 24 megapixels.
#include "tests/support/vec_judge.h"
#include "ui/floorserve.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

using namespace vec_judge;

void lettering(cairo_t* cr, double size, double x, double y, const char* text)
{
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text);
}

Picture scanned_logo()
{
    Picture p = draw(1200, 800, [](cairo_t* cr) {
        cairo_arc(cr, 220, 250, 170, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_arc(cr, 220, 250, 90, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, 450, 80);
        cairo_line_to(cr, 1120, 120);
        cairo_line_to(cr, 980, 400);
        cairo_close_path(cr);
        cairo_fill(cr);
        lettering(cr, 130, 60, 600, "Morvek Schilder");
        lettering(cr, 60, 80, 730, "Folienschnitt & Beschriftung");
    });
    blur_and_noise(p, 2, 14, 7);
    return p;
}

// A photo of a sign: a lit wall (a radial gradient from light grey to
// mid grey), a plate in a linear gradient, a disc, lettering; softened
// and noisy.
Picture photo(double scale)
{
    Picture p = draw(int(1200 * scale), int(800 * scale), [scale](cairo_t* cr) {
        cairo_scale(cr, scale, scale);
        cairo_pattern_t* wall = cairo_pattern_create_radial(500, 300, 50, 600, 400, 800);
        cairo_pattern_add_color_stop_rgb(wall, 0, 0.95, 0.95, 0.95);
        cairo_pattern_add_color_stop_rgb(wall, 1, 0.35, 0.35, 0.35);
        cairo_set_source(cr, wall);
        cairo_paint(cr);
        cairo_pattern_destroy(wall);
        cairo_pattern_t* plate = cairo_pattern_create_linear(150, 0, 1050, 0);
        cairo_pattern_add_color_stop_rgb(plate, 0, 0.1, 0.1, 0.1);
        cairo_pattern_add_color_stop_rgb(plate, 1, 0.6, 0.6, 0.6);
        cairo_set_source(cr, plate);
        cairo_rectangle(cr, 150, 420, 900, 260);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
        cairo_arc(cr, 1000, 200, 120, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
        lettering(cr, 110, 190, 590, "Metzgerei");
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        lettering(cr, 70, 100, 170, "Seit 1926");
    });
    blur_and_noise(p, 2, 12, 11);
    return p;
}

Picture a4_page()
{
    return draw(2480, 3508, [](cairo_t* cr) {
        lettering(cr, 160, 180, 400, "Angebot 2026");
        for (int line = 0; line < 60; line++)
            lettering(cr, 42, 180, 600 + line * 48, "Schilder, Beschriftungen und Folien nach Mass - Zeile");
    });
}

// The CPU time of this thread: both tracers run on it, and a machine busy
// with other work skews their ratio less than with the wall clock.
double thread_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

// Our outline points and potrace's curve segments.
long count_ours_points(PathLayer* layer)
{
    long n = 0;
    for (int i = 0; i < layr_pool_count(layer); i++) n += std::max(0, pool_point_count(layr_pool(layer, i)) - 2);
    return n;
}

// The share of our outline points that are corners.
double corner_share(PathLayer* layer)
{
    long corners = 0, all = 0;
    for (int i = 0; i < layr_pool_count(layer); i++) {
        PointPool* pool = layr_pool(layer, i);
        for (int k = 1; k + 1 < pool_point_count(pool); k++, all++) corners += pool_points(pool)[k].code == PT_LINE;
    }
    return all ? double(corners) / double(all) : 0;
}

// A 64-bit FNV-1a digest of every point of our paths, bit for bit.
uint64_t paths_digest(PathLayer* layer)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t size) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; i++) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (int i = 0; i < layr_pool_count(layer); i++) {
        PointPool* pool = layr_pool(layer, i);
        const int n = pool_point_count(pool);
        mix(&n, sizeof n);
        for (int k = 0; k < n; k++) {
            const PathPoint& q = pool_points(pool)[k];
            mix(&q.code, sizeof q.code);
            mix(&q.x, sizeof q.x);
            mix(&q.y, sizeof q.y);
        }
    }
    return h;
}

// Potrace's curve segments; with `vertices` its outline points instead: a
// corner segment has two (the corner and its end), a curve one.
long count_potrace_segments(const Theirs& t, bool vertices = false)
{
    long n = 0;
    if (t.st && t.st->status == POTRACE_STATUS_OK)
        for (const potrace_path_t* p = t.st->plist; p; p = p->next) {
            n += p->curve.n;
            if (vertices)
                for (int i = 0; i < p->curve.n; i++) n += p->curve.tag[i] == POTRACE_CORNER;
        }
    return n;
}

// Peak resident memory of `run` above what the process holds before it,
// in MB: the freed heap is given back and the peak mark reset first.
double peak_mb(const std::function<void()>& run)
{
    auto status = [](const char* key) {
        FILE* f = std::fopen("/proc/self/status", "r");
        double kb = 0;
        char line[256];
        while (f && std::fgets(line, sizeof line, f))
            if (std::strncmp(line, key, std::strlen(key)) == 0) std::sscanf(line + std::strlen(key), "%lf", &kb);
        if (f) std::fclose(f);
        return kb;
    };
    malloc_trim(0);
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    const double before = status("VmRSS:");
    run();
    return (status("VmHWM:") - before) / 1024.0;
}

// Our tracer alone, as trace_ours runs it (the same loop size and level)
// but without its second threshold pass, which only reports the
// threshold: the time is the tracer's own.
std::unique_ptr<Ours> trace_timed(const Picture& p, int min_points, int threshold)
{
    auto out = std::make_unique<Ours>();
    VecTrace t;
    t.min_points = min_points;
    t.level = VEC_LEVEL_DEFAULT;
    t.scale = 1.0;
    out->threshold = threshold;
    if (vec_trace(&t, p.grey())) out->layer = t.layer;
    return out;
}

void trace_both(benchmark::State& state, const char* name, const Picture& p, int min_points = 20, int turdsize = 2)
{
    layr_init();
    floors_serve_document();
    VecTrace probe;
    const int threshold = vec_histogram_threshold(&probe, p.grey());
    const std::vector<uint8_t> mask = dark_mask(p, threshold);
    double ours_s = 0, theirs_s = 0, ours_err = 0, theirs_err = 0;
    for (auto _ : state) {
        const double t0 = thread_seconds();
        auto ours = trace_timed(p, min_points, threshold);
        const double t1 = thread_seconds();
        auto theirs = trace_potrace(mask, p.width, p.height, turdsize, POTRACE_TURNPOLICY_MINORITY);
        const double t2 = thread_seconds();
        ours_s += t1 - t0;
        theirs_s += t2 - t1;
        state.PauseTiming();
        ours_err = pixel_error(mask, p.width, p.height, [&](cairo_t* cr) { path_ours(cr, ours->layer); });
        theirs_err = pixel_error(mask, p.width, p.height, [&](cairo_t* cr) { path_potrace(cr, theirs->st->plist); });
        const double points = double(count_ours_points(ours->layer));
        state.counters["seg_ratio"] = points / double(count_potrace_segments(*theirs));
        state.counters["pt_ratio"] = points / double(count_potrace_segments(*theirs, true));
        state.counters["corners"] = corner_share(ours->layer);
        if (std::getenv("VEC_TRACE_DIGEST"))
            std::fprintf(stderr, "digest %s %016llx\n", name,
                         static_cast<unsigned long long>(paths_digest(ours->layer)));
        state.ResumeTiming();
    }
    state.counters["ours_mb"] = peak_mb([&] { trace_timed(p, min_points, threshold); });
    state.counters["potrace_mb"] =
        peak_mb([&] { trace_potrace(mask, p.width, p.height, turdsize, POTRACE_TURNPOLICY_MINORITY); });
    const double n = double(state.iterations());
    state.counters["ours_ms"] = 1000 * ours_s / n;
    state.counters["potrace_ms"] = 1000 * theirs_s / n;
    state.counters["ratio"] = ours_s / theirs_s;
    state.counters["ours_err"] = ours_err;
    state.counters["potrace_err"] = theirs_err;
    layr_exit();
}

void BM_ScannedLogo(benchmark::State& state)
{
    static const Picture p = scanned_logo();
    trace_both(state, "ScannedLogo", p);
}

void BM_A4Page300dpi(benchmark::State& state)
{
    static const Picture p = a4_page();
    trace_both(state, "A4Page300dpi", p);
}

void BM_Photo(benchmark::State& state)
{
    static const Picture p = photo(1);
    trace_both(state, "Photo", p);
}

// The same photo with every loop kept by both.
void BM_PhotoEveryLoop(benchmark::State& state)
{
    static const Picture p = photo(1);
    trace_both(state, "PhotoEveryLoop", p, 0, 0);
}

// 6000 x 4000 pixels, every loop kept by both.
void BM_Photo24Megapixels(benchmark::State& state)
{
    static const Picture p = photo(5);
    trace_both(state, "Photo24Megapixels", p, 0, 0);
}

BENCHMARK(BM_ScannedLogo)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_A4Page300dpi)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Photo)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PhotoEveryLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Photo24Megapixels)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
