// Freeing the objects of a large mixed document (framed signs, texts with
// runs, point data with outlines, groups of a plate and a label) as a
// closing document window frees them, at several sizes: the time per
// object should stay about flat (the complexity fit reports the order; the
// larger documents outgrow the caches, so the time per object grows a
// little while the work per object does not).
#include "core/bus.h"
#include "core/tempfile.h"
#include "geometry/layer.h"
#include "platform/toolkit/headless.h"
#include "samplegen/docsample.h"
#include "ui/doccontext.h"

#include "headless_setup.h"

#include <benchmark/benchmark.h>

namespace {

void BM_DocCloseFreesMixedObjects(benchmark::State& st)
{
    bench_support::start_headless_once();
    const int count = int(st.range(0));
    int64_t freed = 0;
    for (auto _ : st) {
        st.PauseTiming();
        DocContext* doc = docsample_new();
        if (!doc || docsample_add_mixed(doc, count, 1000) != 0) {
            st.SkipWithError("no document");
            return;
        }
        freed += doc->object_count;
        st.ResumeTiming();
        docsample_free(doc);
    }
    st.SetComplexityN(count);
    st.counters["objects_per_s"] = benchmark::Counter(double(freed), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DocCloseFreesMixedObjects)
    ->RangeMultiplier(2)
    ->Range(2500, 20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8)  // building the document is not timed and takes far longer
    ->Complexity();

}  // namespace
