// The bitmap tracer against potrace on the same pictures, in the same run:
// a scanned-logo-like picture (shapes and lettering drawn by cairo,
// blurred, with grey noise) and an A4 page at 300 dpi with lettering. Each
// iteration traces the picture with both (ours with the threshold, the
// tracing and the curve fit at level 2; potrace with its defaults on the
// picture thresholded at our threshold, the bitmap made beforehand) and
// reports:
//   ratio          our time over potrace's
//   ours_ms, potrace_ms
//   ours_err, potrace_err   pixels where the filled outlines differ from
//                           the thresholded picture, over its dark pixels
// Targets: ratio at most 1.5, ours_err at most potrace_err.
#include "tests/support/vec_judge.h"
#include "ui/floorserve.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

using namespace vec_judge;
using Clock = std::chrono::steady_clock;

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

Picture a4_page()
{
    return draw(2480, 3508, [](cairo_t* cr) {
        lettering(cr, 160, 180, 400, "Angebot 2026");
        for (int line = 0; line < 60; line++)
            lettering(cr, 42, 180, 600 + line * 48, "Schilder, Beschriftungen und Folien nach Mass - Zeile");
    });
}

void trace_both(benchmark::State& state, const Picture& p)
{
    VecTrace probe;
    const int threshold = vec_histogram_threshold(&probe, p.grey());
    const std::vector<uint8_t> mask = dark_mask(p, threshold);
    double ours_s = 0, theirs_s = 0, ours_err = 0, theirs_err = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto ours = trace_ours(p, 20, VEC_LEVEL_DEFAULT);
        auto t1 = Clock::now();
        auto theirs = trace_potrace(mask, p.width, p.height, 2, POTRACE_TURNPOLICY_MINORITY);
        auto t2 = Clock::now();
        ours_s += std::chrono::duration<double>(t1 - t0).count();
        theirs_s += std::chrono::duration<double>(t2 - t1).count();
        state.PauseTiming();
        ours_err = pixel_error(mask, p.width, p.height, [&](cairo_t* cr) { path_ours(cr, ours->layer); });
        theirs_err = pixel_error(mask, p.width, p.height, [&](cairo_t* cr) { path_potrace(cr, theirs->st->plist); });
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = 1000 * ours_s / n;
    state.counters["potrace_ms"] = 1000 * theirs_s / n;
    state.counters["ratio"] = ours_s / theirs_s;
    state.counters["ours_err"] = ours_err;
    state.counters["potrace_err"] = theirs_err;
}

void BM_ScannedLogo(benchmark::State& state)
{
    layr_init();
    floors_serve_document();
    static const Picture p = scanned_logo();
    trace_both(state, p);
    layr_exit();
}

void BM_A4Page300dpi(benchmark::State& state)
{
    layr_init();
    floors_serve_document();
    static const Picture p = a4_page();
    trace_both(state, p);
    layr_exit();
}

BENCHMARK(BM_ScannedLogo)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_A4Page300dpi)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
