// The plot stream of every writer family: plot_job_run of a document of
// 10,000 lettering-sized objects (1.36 million segments) on a plotter of a
// representative language of each family, written to a file port (a file
// under the temporary directory, emptied for every run), as a user's job
// to a file or a spool file goes.
// Reported: bytes per second and their ratio to what a 100 Mbit/s network
// link (12.5 MB/s) drains.
//
// Not here: language 14 waits for the device's acknowledgement of every
// line and language 53 writes the first path of a job only; both are
// bound by their device, not by the stream.
#include "core/appinfo.h"
#include "core/bus.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "document/object.h"
#include "document/objframe.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/toolkit/headless.h"
#include "plot/driver.h"
#include "plot/drivers/drvutil.h"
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

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double LINK_BYTES_PER_SECOND = 12.5e6;  // 100 Mbit/s

// What a job of the language asks before it runs.
enum class Ask { NOTHING, TEXT, DIALOG };

struct Family {
    const char* name;
    int language;
    const char* keys;  // beyond CMDLANGUAGE, RESOLUTION and the media
    Ask ask = Ask::NOTHING;
    int resolution = 40;
};

const Family families[] = {
    {"hpgl", 1, "STRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\n"},
    {"hpgl_mill", 3, ""},
    {"hpgl_feed", 21, ""},
    {"hpgl_dial", 8, ""},
    {"points", 30, ""},
    {"packet6", 9, ""},
    {"base95", 28, ""},
    {"gcode_cut", 27, "", Ask::TEXT},
    {"zaxis", 25, "RINT1=50\nRINT2=50\nRINT3=10\nRINT4=20\nRINT5=40\nRINT6=10\n", Ask::DIALOG},
    {"letter", 24, ""},
    {"regmark", 45, ""},
    {"dcode", 16, ""},
    {"relstep", 12, ""},
    {"packet8", 10, "STRPENUP=\"P1\"\nSTRPENDOWN=\"P0\"\n"},
    {"recwriter", 26, ""},
    {"gcode_line", 33, ""},
    {"gcode_tpl", 44, ""},
    {"gcode_feed", 48, "DBLCNT=4\nDBLVAL[1]=500\n", Ask::TEXT},
    {"increment", 29, "", Ask::TEXT},
    {"punch", 31, "RINT1=125\nRINT2=1\n", Ask::DIALOG, 10},
};

using bench_plot::Document;
using bench_plot::many_objects;

// The family's plotter, writing its job into a file of the setup's folder.
class Setup : public bench_plot::PlotSetup {
  public:
    explicit Setup(const Family& f) : PlotSetup(plotter_def(f)), family_(f)
    {
        PortChannel& p = plot_job().settings.port;
        p.kind = PORT_KIND_FILE;
        std::snprintf(p.path, sizeof p.path, "%s", (dir() / "job.out").c_str());
    }
    ~Setup()
    {
        if (plot_job().hooks.drv_phase) plot_job().hooks.drv_phase(ctx_, DRV_PHASE_CLOSE);
        drv_record_free();
    }
    // The plot context and tiling, then the plot window's phase 1.
    void prepare(Document& d, DocContext& ctx)
    {
        PlotSetup::prepare(d, ctx);
        ctx_ = &ctx;
        drv_bind_plotter(&ctx);
        if (plot_job().hooks.drv_phase) plot_job().hooks.drv_phase(&ctx, DRV_PHASE_OPEN);
    }
    // The answers of the job's prompt or dialog.
    void answer() const
    {
        if (family_.ask == Ask::TEXT) xvt_headless_push_text("10");
        if (family_.ask == Ask::DIALOG) xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    }
    // With MORVEK_BENCH_KEEP set to a folder, the last stream is kept there
    // as <family>_<language>.out, to compare streams before and after a change.
    void keep() const
    {
        const char* to = std::getenv("MORVEK_BENCH_KEEP");
        if (!to || !*to) return;
        const std::string name = std::string(family_.name) + "_" + std::to_string(family_.language) + ".out";
        std::filesystem::copy_file(dir() / "job.out", std::filesystem::path(to) / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    long long written() const
    {
        struct stat st {};
        return ::stat((dir() / "job.out").c_str(), &st) == 0 ? (long long)st.st_size : 0;
    }

  private:
    static std::string plotter_def(const Family& f)
    {
        return "CMDLANGUAGE=" + std::to_string(f.language) + "\nRESOLUTION=" + std::to_string(f.resolution) +
               "\nQUALFAKT=0.2\nWIDTH=1300\nHEIGHT=1300\nXOFFSET=0\nYOFFSET=0\nTIMEOUT=20\n" + f.keys;
    }
    const Family& family_;
    DocContext* ctx_ = nullptr;
};

void run(benchmark::State& state, const Family& f)
{
    Setup setup(f);
    Document d;
    many_objects(d);
    DocRecord ctx{};
    setup.prepare(d, ctx);
    long long bytes = 0, last = 0;
    for (auto _ : state) {
        setup.answer();
        plot_job_run(&ctx);
        last = setup.written();
        bytes += last;
    }
    setup.keep();
    state.SetBytesProcessed(bytes);
    state.counters["stream_bytes"] = double(last);
    state.counters["link_ratio"] =
        benchmark::Counter(double(bytes) / LINK_BYTES_PER_SECOND, benchmark::Counter::kIsRate);
}

const bool registered = [] {
    for (const Family& f : families)
        benchmark::RegisterBenchmark((std::string("BM_Family/") + f.name + "/" + std::to_string(f.language)).c_str(),
                                     [&f](benchmark::State& s) { run(s, f); })
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
