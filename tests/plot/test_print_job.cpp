// A whole print job from the plot job runner in print mode to the printer
// device's output file: a frame with a hole, printed filled, as PDF and as
// PostScript, read back by poppler and ghostscript.
#include "core/printset.h"
#include "plot/print/wprn.h"
#include "plotjob_fixture.h"
#include "plot/print/band.h"
#include "plot/print/print.h"
#include "core/settings.h"
#include "platform/toolkit/headless.h"

#include <algorithm>
#include <functional>

#include "print/print_fixture.h"
#include "../support/ipp_printer.h"
#include "../support/print_server.h"
#include "../support/need_tool.h"

namespace {

using print_test::dark;
using print_test::white;

class PrintJob : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        ASSERT_EQ(out_dc_init(), 0);
        describe("CMDLANGUAGE=1\nRESOLUTION=40\nQUALFAKT=0.2\nPORTTYPE=5\n", 600, 1000);
        sys_printer_set_source([] { return std::vector<SysPrinter>(); });
        sys_printer_restore("");
        // A frame of 200 x 120 mm with a hole of 180 x 100 mm.
        add(outline({rect(20, 30, 220, 150), rect(30, 40, 210, 140)}), 0x000000);
        printer_ = bus_subscribe(print_painter, MSG_CLASS_OBJECT, 100, 0);
    }
    // The painter of the objects while printing (as a module painting its
    // own objects does).
    static int print_painter(uint32_t code, void* data, intptr_t)
    {
        if (code != EV_PRINT_OBJECT_BEGIN) return 0;
        auto* rec = static_cast<DrawEventRecord*>(data);
        if (!rec->obj || !rec->obj->outline) return 0;
        ++printed_;
        if (on_paint_) on_paint_();
        outline_painter::paint(rec->doc, rec->obj);
        return 1;
    }
    void TearDown() override
    {
        bus_unsubscribe(printer_);
        on_paint_ = nullptr;
        plot_job().pages = 0;
        xvt_headless_drop_answers();
        out_dc_exit();
        prn_end();
        wprn_set_output_file(nullptr);
        sys_printer_set_source(os_printer_list);
        PlotJobTest::TearDown();
    }
    // The job printed; with `tiles` it lies in tiles of the printer's page
    // (A4, as the plot window's media would be).
    void print_to(const std::string& file, bool tiles = false)
    {
        wprn_set_output_file((dir_ + "/" + file).c_str());
        prn_start();
        ASSERT_NE(prn_job().record, nullptr);
        ASSERT_EQ(prn_job().active, 1);
        if (tiles) plot_job().output.plot_area = DRect{wprn_page_height(), 0, 0, wprn_page_width()};
        prepare();
        ctx.output_kind = OUT_DEVICE;  // as the plot window has it in print mode
        plot_job_run(&ctx);
        if (plot_job().pages <= 1) EXPECT_EQ(printed_, int(doc.object_count));
        printed_ = 0;
        prn_end();
    }
    // The chosen printer is that one (its URI, as a queue's name).
    static void choose(const std::string& uri)
    {
        static std::string chosen;
        chosen = uri;
        sys_printer_set_source([] { return std::vector<SysPrinter>{SysPrinter{chosen, true, {}}}; });
        sys_printer_restore(uri);
    }
    BusSubscriber* printer_ = nullptr;
    static inline int printed_ = 0;
    // Called as each object starts to print.
    static inline std::function<void()> on_paint_;
};

TEST_F(PrintJob, FilledFrameOnThePage)
{
    for (const char* file : {"job.pdf", "job.ps"}) {
        SCOPED_TRACE(file);
        const bool ps = std::string(file).ends_with(".ps");
        NEED_TOOL(print_test::have(ps ? "gs" : "pdftoppm"), "ghostscript or poppler-utils missing");
        print_to(file);
        const std::string path = dir_ + "/" + file;
        ASSERT_TRUE(std::filesystem::exists(path));
        if (ps) {
            EXPECT_EQ(print_test::gs_errors(path), "");
        }
        PngPixels px;
        ASSERT_TRUE(ps ? print_test::raster_ps(path, 127, px) : print_test::raster_pdf(path, 127, px));
        // Find the frame: the page's dark pixels.
        int left = px.width, right = -1, top = px.height, bottom = -1, count = 0;
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x)
                if (dark(px.at(x, y))) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    ++count;
                }
        ASSERT_GT(count, 0);
        // 5 pixels a millimetre: 200 x 120 mm, the hole open.
        EXPECT_NEAR(right - left, 1000, 6);
        EXPECT_NEAR(bottom - top, 600, 6);
        EXPECT_TRUE(dark(px.at(left + 25, (top + bottom) / 2)));            // the frame's left bar
        EXPECT_TRUE(white(px.at((left + right) / 2, (top + bottom) / 2)));  // the hole
        EXPECT_TRUE(dark(px.at((left + right) / 2, bottom - 25)));          // its bottom bar
    }
}

// The same job to a printer queue: the chosen queue is a real IPP printer
// taking PostScript only, which keeps the job's document.
TEST_F(PrintJob, ToAPrinterQueue)
{
    NEED_TOOL(ipp_printer::available(), "ippeveprinter (cups-ipp-utils) or dbus-daemon missing");
    NEED_TOOL(print_test::have("gs"), "ghostscript missing");
    ipp_printer::Printer printer;
    ASSERT_TRUE(printer.start(dir_ + "/ipp", "application/postscript")) << printer.log();
    static std::string uri;
    uri = printer.uri();
    sys_printer_set_source([] { return std::vector<SysPrinter>{SysPrinter{uri, true, {}}}; });
    print_to("unused.pdf");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/unused.pdf"));
    const std::string kept = printer.kept_path();
    ASSERT_FALSE(kept.empty()) << printer.log();
    EXPECT_EQ(print_test::gs_errors(kept), "");
    PngPixels px;
    ASSERT_TRUE(print_test::raster_ps(kept, 127, px));
    int count = 0;
    for (uint32_t p : px.rgb) count += dark(p);
    // The frame's area: 200 x 120 mm less the hole, at 25 pixels a square
    // millimetre (ghostscript fills every pixel an edge touches: about a
    // pixel more along each edge).
    EXPECT_NEAR(count, (200 * 120 - 180 * 100) * 25, 4000);
}

// A letter O of more points than the device takes at once (PS_LIMIT):
// printed in bands on both devices, its ring filled and its hole open.
TEST_F(PrintJob, LargeLetterInBands)
{
    auto ring = [](double cx, double cy, double r, int n, bool reversed) {
        PointPool* p = pool_new(n + 1);
        for (int k = 0; k <= n; ++k) {
            const double a = 2 * M_PI * (k % n) / n * (reversed ? -1 : 1);
            const PathPoint q{k == 0 ? PT_MOVE : PT_LINE, cx + r * std::cos(a), cy + r * std::sin(a)};
            pool_append_point(p, &q);
        }
        return p;
    };
    // In the frame's hole: 40 mm about (120, 90), its hole 25 mm.
    add(outline({ring(120, 90, 40, 400, false), ring(120, 90, 25, 400, true)}), 0x000000);
    const int kept_limit = settings_ps_limit;
    settings_ps_limit = 300;  // 802 points: 2 rows of bands
    for (const char* file : {"o.pdf", "o.ps"}) {
        SCOPED_TRACE(file);
        const bool ps = std::string(file).ends_with(".ps");
        NEED_TOOL(print_test::have(ps ? "gs" : "pdftoppm"), "ghostscript or poppler-utils missing");
        print_to(file);
        EXPECT_TRUE(prn_band_stats().banded);
        EXPECT_EQ(prn_band_stats().rows, 2);
        EXPECT_GT(prn_band_stats().bands, 2);
        const std::string path = dir_ + "/" + file;
        if (ps) {
            EXPECT_EQ(print_test::gs_errors(path), "");
        }
        PngPixels px;
        ASSERT_TRUE(ps ? print_test::raster_ps(path, 127, px) : print_test::raster_pdf(path, 127, px));
        // The letter's part of the page (the job starts at the frame's
        // corner (20, 30)): 44 mm about its centre.
        const int x0 = (120 - 20) * 5, y0 = (297 - (90 - 30)) * 5;
        int left = px.width, right = -1, top = px.height, bottom = -1;
        for (int y = y0 - 220; y <= y0 + 220; ++y)
            for (int x = x0 - 220; x <= x0 + 220; ++x)
                if (dark(px.at(x, y))) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0);
        EXPECT_NEAR(right - left, 400, 6);  // 80 mm across
        EXPECT_NEAR(bottom - top, 400, 6);
        const int cx = (left + right) / 2, cy = (top + bottom) / 2;
        EXPECT_TRUE(white(px.at(cx, cy)));  // the hole
        for (int d : {-162, 162})           // the ring, 32.5 mm from the centre
            for (int e : {-3, 0, 3}) {
                EXPECT_TRUE(dark(px.at(cx + d, cy + e))) << d << "," << e;
                EXPECT_TRUE(dark(px.at(cx + e, cy + d))) << e << "," << d;
            }
    }
    settings_ps_limit = kept_limit;
}

// The jobs of a queue of the print server in use, in order, with their
// states (IPP's), once none waits for its printer (within half a minute,
// for a busy machine); a job still taking its document is held.
std::vector<std::pair<int, int>> queue_jobs(const char* queue)
{
    std::vector<std::pair<int, int>> out;
    for (int waited = 0; waited < 30000; waited += 20) {
        out.clear();
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
        for (int i = 0; i < n; ++i) out.emplace_back(jobs[i].id, int(jobs[i].state));
        cupsFreeJobs(n, jobs);
        std::sort(out.begin(), out.end());
        if (std::none_of(out.begin(), out.end(), [](const auto& j) {
                return j.second == IPP_JSTATE_PENDING || j.second == IPP_JSTATE_PROCESSING;
            }))
            break;
        ipp_printer::sleep_ms(20);
    }
    return out;
}

// Copies of a sign in two tiles to a queue of a print server, and
// "Abbrechen" pressed while the second copy draws its first page: the
// first copy arrives whole (two inked pages), the second ends at the page
// in flight and is cancelled at the server, never printed, and no third
// copy begins.
TEST_F(PrintJob, CancelEndsTheCopyInFlight)
{
    NEED_TOOL(print_server::available(), "cupsd (cups-daemon), lpadmin (cups-client) or ippeveprinter missing");
    NEED_TOOL(print_test::have("pdftoppm"), "poppler missing");
    // A second frame 300 mm to the right: the job is two pages wide on A4.
    // (Each page carries one of them.)
    add(outline({rect(320, 30, 400, 150), rect(330, 40, 390, 140)}), 0x000000);
    print_server::Server server;
    ASSERT_TRUE(server.start(dir_ + "/server", {"Buero"})) << server.log();
    print_server::Using using_it(server.named("127.0.0.1"));
    choose("Buero");
    plot_job().pages = 3;
    on_paint_ = [] {
        if (wprn_copies_printed() == 1 && wprn_abort_dialog() != NULL_WIN) xvt_headless_click_id(wprn_abort_dialog(), 2);
    };
    print_to("unused.pdf", true);
    on_paint_ = nullptr;
    EXPECT_EQ(wprn_copies_printed(), 1);
    const std::vector<std::pair<int, int>> want{{1, IPP_JSTATE_COMPLETED}, {2, IPP_JSTATE_CANCELED}};
    EXPECT_EQ(queue_jobs("Buero"), want);
    const std::vector<std::string> kept = server.wait_documents("Buero", 1);
    ASSERT_EQ(kept.size(), 1u) << server.log();
    EXPECT_NE(print_test::pdfinfo(kept[0]).find("Pages:           2"), std::string::npos)
        << print_test::pdfinfo(kept[0]);
    // Both pages of the copy that went out hold their frame.
    for (int page : {1, 2}) {
        PngPixels px;
        ASSERT_TRUE(print_test::raster_pdf(kept[0], 25, px, page)) << page;
        int count = 0;
        for (uint32_t p : px.rgb) count += dark(p);
        EXPECT_GT(count, 100) << "page " << page << " is blank";
    }
}

// The print server drops out after two of four copies: one question,
// which names the printer and says that 2 of 4 copies were printed.
// "Abbrechen" ends the job (no further question, nothing more sent);
// "Wiederholen", with the server back, prints the copy again and the
// rest: four copies, each once.
TEST_F(PrintJob, APrinterThatStopsAnsweringIsAskedAboutOnce)
{
    NEED_TOOL(print_server::available(), "cupsd (cups-daemon), lpadmin (cups-client) or ippeveprinter missing");
    // Two pages a copy, as above.
    add(outline({rect(320, 30, 400, 150), rect(330, 40, 390, 140)}), 0x000000);
    const struct {
        const char* what;
        int answer;  // the question's button: 1 "Wiederholen", 2 "Abbrechen"
        bool back;   // the server comes back before the question
        int printed;
    } cases[] = {{"Abbrechen", 2, false, 2}, {"Wiederholen", 1, true, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        static print_server::Server* server;
        static bool back, dropped;
        print_server::Server s;
        ASSERT_TRUE(s.start(dir_ + "/server-" + c.what, {"Buero"})) << s.log();
        print_server::Using using_it(s.named("127.0.0.1"));
        server = &s;
        back = c.back;
        dropped = false;
        choose("Buero");
        plot_job().pages = 4;
        on_paint_ = [] {
            if (wprn_copies_printed() != 2 || plot_job().params.cur_column != 1 || dropped) return;
            // On the third copy's second page (its job at the server
            // taking the document) the server goes (and comes back), once
            // it has printed the two copies it took whole: an outage that
            // also takes those is the server's loss, not the program's.
            queue_jobs("Buero");
            dropped = server->stop_scheduler();
            if (back) server->start_scheduler();
        };
        xvt_headless_clear_shown();
        xvt_headless_push_answer(c.answer);
        print_to("unused.pdf", true);
        on_paint_ = nullptr;
        EXPECT_TRUE(dropped);
        ASSERT_EQ(xvt_headless_shown().size(), 1u);
        const XvtShown& asked = xvt_headless_shown()[0];
        EXPECT_EQ(asked.kind, SHOWN_ASK);
        EXPECT_NE(asked.text.find("„Buero“ ist nicht erreichbar"), std::string::npos) << asked.text;
        EXPECT_NE(asked.text.find("2 von 4 Kopien wurden gedruckt."), std::string::npos) << asked.text;
        ASSERT_GE(asked.buttons.size(), 2u);
        EXPECT_EQ(asked.buttons[0], "Wiederholen");
        EXPECT_EQ(asked.buttons[1], "Abbrechen");
        EXPECT_EQ(wprn_copies_printed(), c.printed);
        if (!c.back) s.start_scheduler();
        // Whole at the server: the copies the question counted, and after
        // "Wiederholen" the other two, each once (the copy in flight at the
        // outage never got its whole document).
        int whole = 0;
        for (const auto& [id, state] : queue_jobs("Buero")) whole += state == IPP_JSTATE_COMPLETED;
        EXPECT_EQ(whole, c.printed);
    }
}

}  // namespace
