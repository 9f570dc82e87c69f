// The plotted-extent table of a long job: every object recorded once in
// the measuring pass and checked before it is rendered in each pass. The
// time per object must stay flat as the job grows (lookups by key, not by
// walking the table).
#include "document/object.h"
#include "plot/extent.h"
#include "plot/plot.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_ExtentAddAndCheck(benchmark::State& st)
{
    const int n = int(st.range(0));
    std::vector<DocObject> objects(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) objects[size_t(i)].id = i + 1;
    for (auto _ : st) {
        plot_job().params.extent_table = new PlotExtentTable{};
        for (int i = 0; i < n; ++i) {
            const float box[4] = {20.0f, float(i), 10.0f, float(i + 5)};
            plot_extent_add(nullptr, &objects[size_t(i)], box, 0, 0);
        }
        plot_extent_pass_begin(nullptr, 0, 0, 1);
        int plotted = 0;
        for (int i = 0; i < n; ++i) plotted += plot_extent_check(nullptr, &objects[size_t(i)], 0) == 0;
        benchmark::DoNotOptimize(plotted);
        plot_extent_end();
    }
    st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_ExtentAddAndCheck)->Arg(1000)->Arg(10000)->Arg(40000);
