// A whole print job from the plot job runner to the printer device: a
// document of a filled letter O and an outlined frame printed in print mode
// to a PostScript file and to a PDF file, read back by ghostscript and
// poppler.
#include "../../plot/plotjob_fixture.h"
#include "print_fixture.h"

#include "core/appinfo.h"
#include "core/printset.h"
#include "render/print/wprn.h"
#include "platform/toolkit/headless.h"
#include "render/out.h"
#include "../../support/need_tool.h"

#include <cmath>

namespace {

using print_test::dark;
using print_test::white;

PointPool* ring(double cx, double cy, double r, int n)
{
    PointPool* p = pool_new(n + 1);
    for (int k = 0; k <= n; ++k) {
        const double a = 2 * M_PI * (k % n) / n;
        const PathPoint q{k == 0 ? PT_MOVE : PT_LINE, cx + r * std::cos(a), cy + r * std::sin(a)};
        pool_append_point(p, &q);
    }
    return p;
}

class PrintEndToEnd : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        ASSERT_EQ(out_dc_init(), 0);
        sys_printer_set_source([] { return std::vector<SysPrinter>(); });
        sys_printer_restore("");
        printer_sub_ = bus_subscribe(print_painter, MSG_CLASS_OBJECT, 100, 0);
        describe("CMDLANGUAGE=1\nRESOLUTION=40\nQUALFAKT=0.2\n");
        kept_desc_ = plot_job().desc;
        kept_settings_ = plot_job().settings;
        // The letter O (filled, its hole open) and a frame around it
        // (outlined only).
        add(outline({ring(60, 60, 30, 64), ring(60, 60, 12, 32)}), 0x000000);
        DocObject* frame = add(outline({rect(20, 20, 100, 100)}), 0x000000);
        frame->flags |= OBJF_NOFILL;
    }
    void TearDown() override
    {
        prn_end();
        wprn_set_output_file(nullptr);
        bus_unsubscribe(printer_sub_);
        sys_printer_set_source(os_printer_list);
        sys_printer_restore("");
        out_dc_exit();
        plot_job().desc = kept_desc_;
        plot_job().settings = kept_settings_;
        PlotJobTest::TearDown();
    }
    // A print module painting its own objects: the outline through the
    // render stage into the printer's collector.
    static int print_painter(uint32_t code, void* data, intptr_t)
    {
        if (code != EV_PRINT_OBJECT_BEGIN) return 0;
        auto* rec = static_cast<DrawEventRecord*>(data);
        if (!rec->obj || !rec->obj->outline) return 0;
        outline_painter::paint(rec->doc, rec->obj);
        return 1;
    }
    // Prints the document to the file in print mode.
    void print_to(const std::string& file)
    {
        wprn_set_output_file(file.c_str());
        prn_start();
        ASSERT_NE(prn_job().record, nullptr);
        prepare();
        ctx.output_kind = OUT_DEVICE;
        plot_job_run(&ctx);
        prn_end();
    }
    // The O in the picture: the box of its dark pixels is about 60 mm
    // wide, its centre is white and its ring dark.
    static void expect_letter_o(const PngPixels& px, double px_per_mm)
    {
        int x0 = px.width, x1 = -1, y0 = px.height, y1 = -1;
        // The frame is a thin outline; the ring is filled: dark 5 x 5 blocks.
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x)
                if (dark(px.at(x, y)) && dark(px.at(x + 4, y)) && dark(px.at(x, y + 4)) && dark(px.at(x + 4, y + 4))) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x + 4);
                    y0 = std::min(y0, y), y1 = std::max(y1, y + 4);
                }
        ASSERT_GT(x1, x0) << "something was filled";
        EXPECT_NEAR((x1 - x0) / px_per_mm, 60, 2);
        EXPECT_NEAR((y1 - y0) / px_per_mm, 60, 2);
        const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        EXPECT_TRUE(white(px.at(cx, cy))) << "the hole is open";
        const int ring = int(21 * px_per_mm);
        EXPECT_TRUE(dark(px.at(cx + ring, cy)));
        EXPECT_TRUE(dark(px.at(cx - ring, cy)));
        EXPECT_TRUE(dark(px.at(cx, cy + ring)));
        EXPECT_TRUE(white(px.at(cx + int(35 * px_per_mm), cy))) << "between the O and its frame";
        bool frame = false;
        for (int d = -3; d <= 3; ++d) frame = frame || dark(px.at(cx + int(40 * px_per_mm) + d, cy));
        EXPECT_TRUE(frame) << "the frame's outline";
    }
    PlotterDesc kept_desc_{};
    PlotterSettings kept_settings_{};
    BusSubscriber* printer_sub_ = nullptr;
};

TEST_F(PrintEndToEnd, APostScriptPrinterGetsThePageAsTheDocumentShowsIt)
{
    NEED_TOOL(print_test::have("gs"), "ghostscript is not installed");
    // A text whose contour is open is printed (its open path stroked), not
    // refused.
    DocObject* text = add(outline({path({{PT_MOVE, 22, 22}, {PT_LINE, 25, 35}, {PT_LINE, 28, 22}})}), 0x000000);
    text->type = OBJ_TEXT;
    const std::string file = dir_ + "/druck.ps";
    print_to(file);
    const std::string ps = test_files::slurp(file);
    size_t strokes = 0;
    for (size_t at = ps.find("stroke "); at != std::string::npos; at = ps.find("stroke ", at + 1)) ++strokes;
    EXPECT_EQ(strokes, 2u) << "the frame and the open contour";
    EXPECT_NE(ps.find("*U "), std::string::npos) << "the O filled even-odd";
    ASSERT_TRUE(test_files::exists(file));
    EXPECT_EQ(print_test::gs_errors(file), "");
    PngPixels px;
    ASSERT_TRUE(print_test::raster_ps(file, 72, px));
    expect_letter_o(px, 72 / 25.4);
}

TEST_F(PrintEndToEnd, APdfPrinterGetsThePageAsTheDocumentShowsIt)
{
    NEED_TOOL(print_test::have("pdftoppm"), "poppler-utils is not installed");
    const std::string file = dir_ + "/druck.pdf";
    print_to(file);
    ASSERT_TRUE(test_files::exists(file));
    EXPECT_NE(print_test::pdfinfo(file).find("595.2"), std::string::npos) << print_test::pdfinfo(file);
    PngPixels px;
    ASSERT_TRUE(print_test::raster_pdf(file, 72, px));
    expect_letter_o(px, 72 / 25.4);
}

}  // namespace
