// Saving and opening a document of 10,000 mixed objects, each beside a
// plain copy of the written file in 64 KB pieces through platform/os in the
// same run; the counters save_vs_copy and open_vs_copy are the ratios
// (target: each at most 3). The save is the writer on an open file, as the
// copy writes without waiting for the disk; safe_save_ms is the whole safe
// save of the document windows (new file beside the old, fsync, rename,
// folder fsync), which waits for the disk twice. The machine may be shared:
// save_vs_copy_median, open_vs_copy_median and their _best are the middle
// and the best of the runs' own ratios (each save and open beside the copy
// of the same run).
#include "core/bus.h"
#include "core/tempfile.h"
#include "docfile/docfile.h"
#include "geometry/layer.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/headless.h"
#include "samplegen/docsample.h"
#include "ui/doccontext.h"

#include "headless_setup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int OBJECTS = 10000;
constexpr size_t PIECE = 64 * 1024;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Copies the file in pieces; the bytes copied.
size_t copy_file(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<char> piece(PIECE);
    size_t total = 0;
    for (;;) {
        const size_t n = os_read_at(in, piece.data(), piece.size(), (long long)total);
        if (n == 0 || !os_write_full(out, piece.data(), n)) break;
        total += n;
    }
    ::close(in);
    ::close(out);
    return total;
}

void BM_DocfileSaveAndOpenBesideACopy(benchmark::State& st)
{
    bench_support::start_headless_once();
    DocContext* doc = docsample_new();
    if (!doc || docsample_add_mixed(doc, OBJECTS, 1000) != 0) {
        st.SkipWithError("no document");
        return;
    }
    const std::string dir = std::string(app_dir_table[DIR_TEMP]);
    const std::string saved = dir + "/bench_docfile.mor", copied = dir + "/bench_docfile_copy.mor";
    const std::string safe = dir + "/bench_docfile_safe.mor";
    double save = 0, open = 0, copy = 0, safe_save = 0;
    std::vector<double> save_ratios, open_ratios;
    size_t bytes = 0;
    for (auto _ : st) {
        auto t0 = Clock::now();
        const int fd = ::open(saved.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int written = doc_write_fd(fd, doc, DOC_WRITE_SAVE, DOC_MODE_CURRENT);
        ::close(fd);
        const double saved_in = seconds_since(t0);
        save += saved_in;

        t0 = Clock::now();
        bytes = copy_file(saved, copied);
        const double copied_in = seconds_since(t0);
        copy += copied_in;
        if (copied_in > 0) save_ratios.push_back(saved_in / copied_in);

        t0 = Clock::now();
        auto* back = static_cast<DocContext*>(calloc(1, sizeof(DocRecord)));
        back->stored_preview = -1;
        back->object_defaults.width_factor = 1.0;
        xform_init(&back->xform);
        FILE* f = os_fopen(saved.c_str(), "rb");
        const int read = f ? doc_read(f, back, DOC_READ_SILENT) : 0;
        if (f) std::fclose(f);
        const double opened_in = seconds_since(t0);
        open += opened_in;
        if (copied_in > 0) open_ratios.push_back(opened_in / copied_in);
        docsample_free(back);

        t0 = Clock::now();
        const int kept = doc_save(doc, safe.c_str(), DOC_MODE_CURRENT);
        safe_save += seconds_since(t0);
        if (written != 1 || read != 1 || kept != 1) {
            st.SkipWithError("the document was not written or read");
            break;
        }
    }
    const double runs = double(st.iterations());
    st.counters["bytes"] = double(bytes);
    st.counters["copy_ms"] = runs > 0 ? 1000 * copy / runs : 0;
    st.counters["save_ms"] = runs > 0 ? 1000 * save / runs : 0;
    st.counters["open_ms"] = runs > 0 ? 1000 * open / runs : 0;
    st.counters["save_vs_copy"] = copy > 0 ? save / copy : 0;
    st.counters["open_vs_copy"] = copy > 0 ? open / copy : 0;
    for (auto& [name, ratios] : {std::pair{"save_vs_copy", &save_ratios}, std::pair{"open_vs_copy", &open_ratios}}) {
        if (ratios->empty()) continue;
        std::sort(ratios->begin(), ratios->end());
        st.counters[std::string(name) + "_median"] = (*ratios)[ratios->size() / 2];
        st.counters[std::string(name) + "_best"] = ratios->front();
    }
    st.counters["safe_save_ms"] = runs > 0 ? 1000 * safe_save / runs : 0;
    st.counters["safe_save_vs_copy"] = copy > 0 ? safe_save / copy : 0;
    std::remove(saved.c_str());
    std::remove(copied.c_str());
    std::remove(safe.c_str());
    docsample_free(doc);
}
BENCHMARK(BM_DocfileSaveAndOpenBesideACopy)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace
