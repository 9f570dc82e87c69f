// A whole print job from the plot job runner in print mode to the printer
// device's output file: a frame with a hole, printed filled, as PDF and as
// PostScript, read back by poppler and ghostscript.
#include "core/printset.h"
#include "plot/print/wprn.h"
#include "plotjob_fixture.h"
#include "plot/print/band.h"
#include "plot/print/print.h"
#include "core/settings.h"

#include "print/print_fixture.h"
#include "../support/ipp_printer.h"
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
        outline_painter::paint(rec->doc, rec->obj);
        return 1;
    }
    void TearDown() override
    {
        bus_unsubscribe(printer_);
        out_dc_exit();
        prn_end();
        wprn_set_output_file(nullptr);
        sys_printer_set_source(os_printer_list);
        PlotJobTest::TearDown();
    }
    void print_to(const std::string& file)
    {
        wprn_set_output_file((dir_ + "/" + file).c_str());
        prn_start();
        ASSERT_NE(prn_job().record, nullptr);
        ASSERT_EQ(prn_job().active, 1);
        prepare();
        ctx.output_kind = OUT_DEVICE;  // as the plot window has it in print mode
        plot_job_run(&ctx);
        EXPECT_EQ(printed_, int(doc.object_count));
        printed_ = 0;
        prn_end();
    }
    BusSubscriber* printer_ = nullptr;
    static inline int printed_ = 0;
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

}  // namespace
