// The plot stream of whole jobs: plot_job_run on an HPGL cutter whose port
// an output module has taken over and throws away (a null sink), for a
// document of 10,000 lettering-sized objects (1.36 million segments) and
// for one of a million line segments in long paths.
// Reported: bytes of HPGL per second, their ratio to what a 100 Mbit/s
// network link (12.5 MB/s) drains, the peak memory of the process and how
// much it grew while the jobs ran (the stream is written as it is made,
// never held whole).
// With MORVEK_BENCH_HPGL=prefix set, the stream of each job's first run is
// also written to prefix-<case>.hpgl, for checking that a change leaves the
// bytes as they were.
#include "core/appinfo.h"
#include "core/bus.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "document/object.h"
#include "document/objframe.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/toolkit/headless.h"
#include "plot/driver.h"
#include "plot/override.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotjob.h"
#include "plot/port.h"
#include "plot/segments.h"
#include "render/draw.h"
#include "render/out.h"
#include "ui/doccontext.h"
#include "ui/floorserve.h"
#include "plot_document.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double LINK_BYTES_PER_SECOND = 12.5e6;  // 100 Mbit/s

long long g_bytes = 0;
FILE* g_copy = nullptr;  // where the stream is kept, when asked for

// The output module: takes the port over and counts what it is given.
int null_sink(uint32_t code, void* data, intptr_t)
{
    if (code != PORT_MSG_WRITE) return 0;
    auto* m = static_cast<PortWriteMsg*>(data);
    const long long n = m->length > 0 ? m->length : (long long)std::strlen(m->data);
    g_bytes += n;
    if (g_copy) std::fwrite(m->data, 1, size_t(n), g_copy);
    return int(n);
}


long peak_rss_kb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

using bench_plot::Document;
using bench_plot::many_objects;
using bench_plot::polyline;

// A million segments: 100 objects of 10 waves of 1000 segments.
void many_segments(Document& d)
{
    for (int o = 0; o < 100; ++o) {
        std::vector<PointPool*> waves;
        for (int w = 0; w < 10; ++w) {
            std::vector<std::pair<double, double>> pts;
            const double y0 = (o * 10 + w) * 1.0;
            for (int k = 0; k <= 1000; ++k) pts.push_back({k * 1.1, y0 + 0.4 * std::sin(k * 0.7)});
            waves.push_back(polyline(pts));
        }
        d.add(waves);
    }
}

// An HPGL plotter whose port is a sink that only counts the bytes.
class Setup : public bench_plot::PlotSetup {
  public:
    Setup()
        : PlotSetup("CMDLANGUAGE=1\nRESOLUTION=40\nQUALFAKT=0.2\nWIDTH=1300\nHEIGHT=1300\nXOFFSET=0\nYOFFSET=0\n"
                    "STRINIT=\"IN;\"\nSTREND=\"SP0;\"\nSTRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\n")
    {
        module_ = bus_subscribe(null_sink, MSG_CLASS_PORT, 100, 0);
        override_ = PortOverride{module_, PORT_OVR_OPEN | PORT_OVR_CLOSE | PORT_OVR_ABORT_CLOSE | PORT_OVR_WRITE};
        plot_job().port_override = &override_;
    }
    ~Setup()
    {
        plot_job().port_override = nullptr;
        bus_unsubscribe(module_);
    }

  private:
    BusSubscriber* module_ = nullptr;
    PortOverride override_{};
};

void run(benchmark::State& state, void (*build)(Document&), const char* name)
{
    Setup setup;
    Document d;
    build(d);
    DocRecord ctx{};
    setup.prepare(d, ctx);
    if (const char* prefix = std::getenv("MORVEK_BENCH_HPGL")) {
        g_copy = std::fopen((std::string(prefix) + "-" + name + ".hpgl").c_str(), "wb");
        plot_job_run(&ctx);
        if (g_copy) std::fclose(g_copy);
        g_copy = nullptr;
    }
    const long before = peak_rss_kb();
    long long bytes = 0;
    for (auto _ : state) {
        g_bytes = 0;
        plot_job_run(&ctx);
        bytes += g_bytes;
        benchmark::DoNotOptimize(g_bytes);
    }
    const long after = peak_rss_kb();
    state.SetBytesProcessed(bytes);
    state.counters["stream_bytes"] = double(g_bytes);
    state.counters["link_ratio"] =
        benchmark::Counter(double(bytes) / LINK_BYTES_PER_SECOND, benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = double(after) / 1024.0;
    state.counters["job_rss_growth_MB"] = double(after - before) / 1024.0;
}

void BM_TenThousandObjects(benchmark::State& state)
{
    run(state, many_objects, "objects");
}
BENCHMARK(BM_TenThousandObjects)->Unit(benchmark::kMillisecond);

void BM_MillionSegments(benchmark::State& state)
{
    run(state, many_segments, "segments");
}
BENCHMARK(BM_MillionSegments)->Unit(benchmark::kMillisecond);

}  // namespace
