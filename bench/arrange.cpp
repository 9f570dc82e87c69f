// The automatic arrangement on the nesting library: 50 and 200 seeded
// random rectangles (5 to 300 mm) on a 1000 mm layout, with and without
// turning. Reported: the material length used against a simple shelf
// packing (next-fit by decreasing height, written here) and the time. Every
// layout is checked for overlaps and for leaving the width; a fault, or a
// layout longer than the shelf packing, ends the run with an error.
#include "../tests/tools/arrange/arrange_check.h"
#include "core/docrect.h"
#include "tools/arrange.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr double LAYOUT = 1000.0;
constexpr double SPACING = 5.0;

struct Size {
    double w, h;
};

std::vector<Size> sizes(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(5.0, 300.0);
    std::vector<Size> out;
    for (int i = 0; i < n; ++i) out.push_back({d(rng), d(rng)});
    return out;
}

// Next-fit decreasing height on the same panel (parts grown by the
// spacing, panel one spacing wider than the layout); with turning every
// part lies with its longer side across.
double shelf_length(std::vector<Size> parts, bool turn)
{
    const double panel = LAYOUT + SPACING;
    for (Size& p : parts) {
        p.w += SPACING;
        p.h += SPACING;
        if (turn && p.h > p.w && p.h <= panel) std::swap(p.w, p.h);
    }
    std::sort(parts.begin(), parts.end(), [](const Size& a, const Size& b) { return a.h > b.h; });
    double x = 0, y = 0, shelf = 0;
    for (const Size& p : parts) {
        if (x > 0 && x + p.w > panel) {
            y += shelf;
            x = 0;
        }
        if (x == 0) shelf = p.h;
        x += p.w;
    }
    return y + shelf;
}

void BM_Arrange(benchmark::State& st)
{
    const int n = int(st.range(0));
    const bool turn = st.range(1) != 0;
    const std::vector<Size> parts = sizes(n, 4711u + unsigned(n));
    double used = 0;
    for (auto _ : st) {
        CDocRectArray a;
        for (const Size& s : parts) {
            auto* r = new CDocRect;
            r->SetRect(0, s.w, 0, s.h);
            r->SetFlags(turn ? DOCRECT_MAY_TURN : 0);
            a.Add(r);
        }
        if (arrange_run_e2e(&a, LAYOUT, SPACING) != n) {
            st.SkipWithError("the arrangement failed");
            return;
        }
        st.PauseTiming();
        std::vector<arrange_check::Placed> p;
        for (int i = 0; i < n; ++i) {
            const CDocRect* r = a.GetAt(i);
            const bool t = r->GetFlags() & DOCRECT_TURNED;
            p.push_back({r->left, r->bottom, t ? r->GetHeight() : r->GetWidth(), t ? r->GetWidth() : r->GetHeight()});
        }
        const std::string fault = arrange_check::layout_fault(p, LAYOUT, SPACING);
        if (!fault.empty()) {
            st.SkipWithError(fault.c_str());
            return;
        }
        used = arrange_check::length_used(p, SPACING);
        st.ResumeTiming();
    }
    const double shelf = shelf_length(parts, turn);
    st.counters["length_mm"] = used;
    st.counters["shelf_mm"] = shelf;
    st.counters["ratio"] = used / shelf;
    if (used > shelf + 1e-6) st.SkipWithError("longer than the shelf packing");
}

}  // namespace

BENCHMARK(BM_Arrange)
    ->ArgsProduct({{50, 200}, {0, 1}})
    ->ArgNames({"parts", "turn"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
