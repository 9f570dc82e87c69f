// Opening and saving a document of mixed objects beside a plain copy of the
// same bytes, in one process: the 10,000-object document (7.7 MB) and one
// of 31,000 objects (about 24 MB).
//
// The copy is what cp does without its in-kernel shortcut: read the file in
// pieces of 128 KiB and write them into the target, without waiting for the
// disk. The copy goes over the copy of the round before (cp truncates it:
// ext4 then allocates the new file's blocks when it is closed, as for a
// file replaced by truncating); the fresh copy goes into a new file, which
// leaves the allocation to the writeback later. Each round copies and opens
// in turns (copies first in even rounds, the open first in odd ones), so a
// change of the machine's load touches both.
// Counters (per document size):
//   open_ms, copy_ms, fresh_copy_ms, save_ms
//                                  median clock time of a round's step
//   open_vs_copy                   median of the rounds' own clock ratios (target <= 3)
//   open_vs_copy_cpu               the same of the thread's CPU time (user + system)
//   open_vs_copy_best              the best round's clock ratio
//   open_vs_fresh, open_vs_fresh_cpu  the same against the fresh copy
//   save_vs_copy                   median of the rounds' clock ratios of the save
//   open_faults                    median page faults of an open (fresh memory touched)
//   safe_save_ms                   the document windows' whole safe save (new file,
//                                  fsync, rename, folder fsync): waits for the disk
// The save is the writer on an open file, as the copy writes without
// waiting for the disk.
//
// BM_DocfileOpenOnce opens each document once; under callgrind only that
// open is counted (bench/docfile_callgrind.sh divides the count by the
// file's bytes).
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

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t PIECE = 128 * 1024;
constexpr int LARGE = 31000;

using Clock = std::chrono::steady_clock;

// Clock and CPU seconds and page faults of one step.
struct Spent {
    double clock = 0;
    double cpu = 0;
    long faults = 0;
};

long thread_faults()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt + u.ru_majflt;
}

double thread_cpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

template <class Step>
Spent spend(Step step)
{
    const long f0 = thread_faults();
    const double c0 = thread_cpu();
    const auto t0 = Clock::now();
    step();
    return {std::chrono::duration<double>(Clock::now() - t0).count(), thread_cpu() - c0, thread_faults() - f0};
}

// Copies the file as cp does, into the file `to`: over the copy there (cp
// truncates it first) or, with `fresh`, into a new file (removed before;
// not timed). The bytes copied.
size_t copy_file(const std::string& from, const std::string& to, bool fresh)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (fresh ? O_EXCL : O_TRUNC), 0644);
    std::vector<char> piece(PIECE);
    size_t total = 0;
    for (;;) {
        const ssize_t n = ::read(in, piece.data(), piece.size());
        if (n <= 0 || !os_write_full(out, piece.data(), size_t(n))) break;
        total += size_t(n);
    }
    ::close(in);
    ::close(out);
    return total;
}

// Opens the file into a document of its own, as a document window does;
// null when it was not read.
DocContext* open_document(const std::string& path)
{
    auto* back = static_cast<DocContext*>(calloc(1, sizeof(DocRecord)));
    back->stored_preview = -1;
    back->object_defaults.width_factor = 1.0;
    xform_init(&back->xform);
    FILE* f = os_fopen(path.c_str(), "rb");
    const int read = f ? doc_read(f, back, DOC_READ_SILENT) : 0;
    if (f) std::fclose(f);
    if (read == 1) return back;
    docsample_free(back);
    return nullptr;
}

bool save_document(DocContext* doc, const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int written = doc_write_fd(fd, doc, DOC_WRITE_SAVE, DOC_MODE_CURRENT);
    ::close(fd);
    return written == 1;
}

DocContext* mixed_document(int objects)
{
    bench_support::start_headless_once();
    DocContext* doc = docsample_new();
    if (doc && docsample_add_mixed(doc, objects, 1000) != 0) {
        docsample_free(doc);
        return nullptr;
    }
    return doc;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The rounds' times of each step.
struct Rounds {
    std::vector<double> open, copy, fresh, save, safe_save, open_faults;
    std::vector<double> open_ratio, open_cpu_ratio, fresh_ratio, fresh_cpu_ratio, save_ratio;
    void add(const Spent& o, const Spent& c, const Spent& f, const Spent& s, double safe)
    {
        open.push_back(o.clock);
        open_faults.push_back(double(o.faults));
        copy.push_back(c.clock);
        fresh.push_back(f.clock);
        save.push_back(s.clock);
        safe_save.push_back(safe);
        if (c.clock <= 0 || c.cpu <= 0 || f.clock <= 0 || f.cpu <= 0) return;
        open_ratio.push_back(o.clock / c.clock);
        open_cpu_ratio.push_back(o.cpu / c.cpu);
        fresh_ratio.push_back(o.clock / f.clock);
        fresh_cpu_ratio.push_back(o.cpu / f.cpu);
        save_ratio.push_back(s.clock / c.clock);
    }
    void report(benchmark::State& st) const
    {
        st.counters["open_ms"] = 1000 * median(open);
        st.counters["copy_ms"] = 1000 * median(copy);
        st.counters["fresh_copy_ms"] = 1000 * median(fresh);
        st.counters["save_ms"] = 1000 * median(save);
        st.counters["safe_save_ms"] = 1000 * median(safe_save);
        st.counters["open_vs_copy"] = median(open_ratio);
        st.counters["open_vs_copy_cpu"] = median(open_cpu_ratio);
        st.counters["open_vs_copy_best"] =
            open_ratio.empty() ? 0 : *std::min_element(open_ratio.begin(), open_ratio.end());
        st.counters["open_vs_fresh"] = median(fresh_ratio);
        st.counters["open_vs_fresh_cpu"] = median(fresh_cpu_ratio);
        st.counters["save_vs_copy"] = median(save_ratio);
        st.counters["open_faults"] = median(open_faults);
    }
};

void BM_DocfileOpenBesideACopy(benchmark::State& st)
{
    DocContext* doc = mixed_document(int(st.range(0)));
    if (!doc) {
        st.SkipWithError("no document");
        return;
    }
    const std::string dir = std::string(app_dir_table[DIR_TEMP]);
    const std::string saved = dir + "/bench_docfile.mor", copied = dir + "/bench_docfile_copy.mor";
    const std::string fresh = dir + "/bench_docfile_fresh.mor", safe = dir + "/bench_docfile_safe.mor";
    Rounds rounds;
    size_t bytes = 0;
    bool round_ok = true;
    for (auto _ : st) {
        bool written = false;
        const Spent s = spend([&] { written = save_document(doc, saved); });
        DocContext* back = nullptr;
        Spent o, c, f;
        ::unlink(fresh.c_str());
        const auto open = [&] { o = spend([&] { back = open_document(saved); }); };
        const auto copy = [&] {
            c = spend([&] { bytes = copy_file(saved, copied, false); });
            f = spend([&] { copy_file(saved, fresh, true); });
        };
        if (rounds.open.size() % 2 == 0) {
            copy();
            open();
        } else {
            open();
            copy();
        }
        docsample_free(back);
        int kept = 0;
        const Spent safe_save = spend([&] { kept = doc_save(doc, safe.c_str(), DOC_MODE_CURRENT); });
        round_ok = written && back && kept == 1;
        if (!round_ok) break;
        rounds.add(o, c, f, s, safe_save.clock);
    }
    if (!round_ok) st.SkipWithError("the document was not written or read");
    st.counters["bytes"] = double(bytes);
    rounds.report(st);
    for (const std::string* p : {&saved, &copied, &fresh, &safe}) std::remove(p->c_str());
    docsample_free(doc);
}
BENCHMARK(BM_DocfileOpenBesideACopy)->Arg(10000)->Arg(LARGE)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_DocfileOpenOnce(benchmark::State& st)
{
    DocContext* doc = mixed_document(int(st.range(0)));
    const std::string saved = std::string(app_dir_table[DIR_TEMP]) + "/bench_docfile_once.mor";
    if (!doc || !save_document(doc, saved)) {
        st.SkipWithError("no document");
        docsample_free(doc);
        return;
    }
    struct stat info {};
    ::stat(saved.c_str(), &info);
    for (auto _ : st) {
        CALLGRIND_TOGGLE_COLLECT;
        DocContext* back = open_document(saved);
        CALLGRIND_TOGGLE_COLLECT;
        if (!back) st.SkipWithError("the document was not read");
        docsample_free(back);
    }
    st.counters["bytes"] = double(info.st_size);
    std::remove(saved.c_str());
    docsample_free(doc);
}
BENCHMARK(BM_DocfileOpenOnce)->Arg(10000)->Arg(LARGE)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
