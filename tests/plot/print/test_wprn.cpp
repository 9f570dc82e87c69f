// The printer device of print mode: the hooks of a job on the output file,
// the polygon output of the point buffer, band clips, the PostScript
// passthrough and the abort dialog, read back by poppler and ghostscript.
#include "platform/print/prndev.h"
#include "document/object.h"
#include "platform/draw/dc.h"
#include "platform/imaging/image.h"
#include "render/bitmaps/bmpimage.h"
#include "plot/driver.h"

#include "../../support/files.h"
#include "core/sysutil.h"
#include "../../support/ghostscript.h"
#include "print_fixture.h"
#include "ui/doccontext.h"
#include "../../support/need_tool.h"

#include <cmath>
#include <cstring>

namespace {

using print_test::dark;
using print_test::white;

class Wprn : public print_test::PrintTest {
  protected:
    // A job with one copy and its first page open on the output file.
    void start(const std::string& file = "out.pdf")
    {
        wprn_set_output_file((dir + "/" + file).c_str());
        ASSERT_EQ(wprn_begin_job(nullptr), 1);
        device_units();
        ASSERT_EQ(wprn_begin_copy(nullptr), 1);
        ASSERT_EQ(wprn_begin_page(nullptr), 1);
    }
    void finish()
    {
        wprn_end_page(nullptr);
        wprn_end_copy(nullptr);
        wprn_end_job(nullptr);
    }
    // A point in millimetres from the page's bottom left.
    static int add(int32_t kind, double x, double y)
    {
        const PathPoint p{kind, x, y};
        return wprn_add_point(&p);
    }
    // A closed square path.
    static void square(double left, double bottom, double size)
    {
        add(PT_MOVE, left, bottom);
        add(PT_LINE, left + size, bottom);
        add(PT_LINE, left + size, bottom + size);
        add(PT_LINE, left, bottom + size);
        add(PT_LINE, left, bottom);
    }
    // The page at 10 pixels a millimetre (254 dpi), y from the page's top.
    PngPixels page(const std::string& file = "out.pdf")
    {
        PngPixels px;
        EXPECT_TRUE(print_test::raster_pdf(dir + "/" + file, 254, px));
        return px;
    }
    // The pixel of a page point in millimetres from the bottom left.
    static uint32_t at(const PngPixels& px, double x, double y)
    {
        return px.at(int(std::lround(x * 10)), int(std::lround((297 - y) * 10)));
    }
    DocObject obj{};
};

// A filled object of two contours: one area filled even-odd (the hole open)
// whether the device takes several polygons at once or one polygon through
// the path starts; an unfilled object gets its outline only.
TEST_F(Wprn, FilledContoursKeepTheirHole)
{
    NEED_TOOL(print_test::have("pdftoppm"), "poppler-utils missing");
    struct {
        int16_t polygons_ok;
        uint32_t obj_flags;
        bool filled;
    } cases[] = {{1, 0, true}, {0, 0, true}, {1, OBJF_NOFILL, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "polygons " << c.polygons_ok << " flags " << c.obj_flags);
        start();
        record.polygons_ok = c.polygons_ok;
        obj.flags = c.obj_flags;
        obj.color = 0x000000;
        wprn_select_colour(nullptr, &obj, 1);
        square(20, 20, 60);
        square(40, 40, 20);
        EXPECT_EQ(wprn_points_held(), 10);
        EXPECT_EQ(record.point_count, 10);
        EXPECT_EQ(wprn_flush(nullptr, &obj, 1), 1);
        EXPECT_EQ(wprn_points_held(), 0);
        finish();
        PngPixels px = page();
        EXPECT_EQ(dark(at(px, 30, 30)), c.filled);
        EXPECT_TRUE(white(at(px, 50, 50)));  // the hole
        EXPECT_EQ(dark(at(px, 70, 50)), c.filled);
        EXPECT_TRUE(dark(at(px, 20, 50)));  // the outline
        EXPECT_TRUE(dark(at(px, 40, 50)));
        EXPECT_TRUE(white(at(px, 90, 50)));
    }
}

// Many paths in one buffer (more than the 2048 of a fixed path-size list,
// and more than the 101 path starts a fixed single-polygon buffer has room
// for): every square is filled, nothing is written past a buffer.
TEST_F(Wprn, ManyPathsInOneBuffer)
{
    NEED_TOOL(print_test::have("pdftoppm"), "poppler-utils missing");
    for (int16_t polygons_ok : {1, 0}) {
        SCOPED_TRACE(polygons_ok);
        start();
        record.polygons_ok = polygons_ok;
        obj.color = 0x000000;
        for (int i = 0; i < 3000; ++i) square(10 + (i % 60) * 3, 10 + (i / 60) * 3, 2);
        EXPECT_EQ(wprn_points_held(), 15000);
        EXPECT_EQ(wprn_flush(nullptr, &obj, 1), 1);
        finish();
        PngPixels px = page();
        for (int i : {0, 59, 1234, 2999}) {
            const double x = 10 + (i % 60) * 3, y = 10 + (i / 60) * 3;
            EXPECT_TRUE(dark(at(px, x + 1, y + 1))) << i;
            EXPECT_TRUE(white(at(px, x + 2.5, y + 1))) << i;
        }
    }
}

// The buffer answers full at the point limit; a flush without `last` keeps
// the last point, and the next buffer continues the path from it. A path
// of one point is dropped; a move after a carried point starts afresh.
TEST_F(Wprn, FullBufferAndContinuedPath)
{
    NEED_TOOL(print_test::have("pdftoppm"), "poppler-utils missing");
    start();
    record.point_limit = 3;
    record.fill = 0;
    EXPECT_EQ(add(PT_MOVE, 20, 100), 0);
    EXPECT_EQ(add(PT_LINE, 60, 100), 0);
    EXPECT_EQ(add(PT_LINE, 100, 100), 1);
    EXPECT_EQ(wprn_flush(nullptr, &obj, 0), 1);
    EXPECT_EQ(wprn_points_held(), 1);
    EXPECT_EQ(add(PT_LINE, 100, 140), 0);
    EXPECT_EQ(wprn_flush(nullptr, &obj, 0), 1);
    // A move after the carried point: no line from it.
    EXPECT_EQ(add(PT_MOVE, 150, 20), 0);
    EXPECT_EQ(add(PT_LINE, 150, 60), 0);
    // A path of one point is no path.
    EXPECT_EQ(add(PT_MOVE, 10, 10), 1);
    EXPECT_EQ(wprn_flush(nullptr, &obj, 1), 1);
    EXPECT_EQ(wprn_points_held(), 0);
    finish();
    PngPixels px = page();
    EXPECT_TRUE(dark(at(px, 80, 100)));
    EXPECT_TRUE(dark(at(px, 100, 120)));  // continued in the next buffer
    EXPECT_TRUE(dark(at(px, 150, 40)));
    EXPECT_TRUE(white(at(px, 125, 90)));  // no line from (100, 140) to (150, 20)
}

// A band clip keeps the drawing inside the band (widened by two pixels
// where it reaches the layer's box), and removing it restores the page.
TEST_F(Wprn, BandClip)
{
    NEED_TOOL(print_test::have("pdftoppm"), "poppler-utils missing");
    start();
    const DRect box{150, 20, 50, 120};
    const DRect band{150, 20, 100, 70};
    wprn_clip_band(&band, &box, 0, nullptr);
    square(20, 50, 100);
    wprn_flush(nullptr, &obj, 1);
    wprn_clip_band(nullptr, &box, 0, nullptr);
    square(150, 150, 20);
    wprn_flush(nullptr, &obj, 1);
    finish();
    PngPixels px = page();
    EXPECT_TRUE(dark(at(px, 40, 120)));
    EXPECT_TRUE(white(at(px, 90, 120)));  // right of the band
    EXPECT_TRUE(white(at(px, 40, 80)));   // below it
    EXPECT_TRUE(dark(at(px, 160, 160)));  // after the clip was removed
}

// On a PostScript device the writer's text goes into the page under the
// page transform pushed at the first write; the page's prolog and trailer
// come from the EPS template; ghostscript reads the file and finds the
// rectangle within a point of where it must be.
TEST_F(Wprn, PostScriptPassthrough)
{
    NEED_TOOL(print_test::have("gs"), "ghostscript missing");
    PlotDriverHooks saved = plot_job().hooks;
    plot_job().hooks.drv_send = [](PortChannel* ch, const char* text, int32_t n) { return wprn_ps_send(ch, text, n); };
    start("out.ps");
    EXPECT_EQ(record.postscript, 1);
    EXPECT_EQ(record.ps_pushed, 1);  // the prolog was written
    // A rectangle of 1 x 2 inches at (1, 1) inch from the bottom left, in
    // device pixels (600 dpi).
    EXPECT_EQ(wprn_ps_send(nullptr, "newpath 600 600 moveto 1200 600 lineto 1200 1800 lineto 600 1800 lineto", 0), 73);
    const char fill[] = "closepath fill\r\n";
    EXPECT_EQ(wprn_ps_send(nullptr, fill, int32_t(sizeof fill - 1)), int(sizeof fill - 1));
    wprn_end_page(nullptr);
    EXPECT_EQ(record.ps_pushed, 0);
    wprn_end_copy(nullptr);
    wprn_end_job(nullptr);
    plot_job().hooks = saved;
    const std::string path = dir + "/out.ps";
    EXPECT_EQ(print_test::gs_errors(path), "");
    const std::string text = test_files::slurp(path);
    EXPECT_NE(text.find("%!PS-Adobe-2.0 EPSF-1.2"), std::string::npos);
    EXPECT_NE(text.find("%%Trailer"), std::string::npos);
    ghostscript::Box box;
    ASSERT_TRUE(ghostscript::bbox(path, &box)) << "no box from gs";
    EXPECT_NEAR(box.x0, 72, 1.0);
    EXPECT_NEAR(box.y0, 72, 1.0);
    EXPECT_NEAR(box.x1, 144, 1.0);
    EXPECT_NEAR(box.y1, 216, 1.0);
}

// Images go on the PDF device's page through the record's drawing target,
// in device pixels; a PostScript device has none (its images are
// PostScript).
TEST_F(Wprn, ImagesOnThePage)
{
    NEED_TOOL(print_test::have("pdftoppm"), "poppler-utils missing");
    start();
    auto* dc = static_cast<DrawDC*>(record.device);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc_width(dc), 4960);  // 210 mm at 600 dpi
    // Two pixels side by side, red and blue (rows bottom up, BGR).
    ImageHandle image = bmp_create_blank(2, 1, 24);
    ASSERT_GE(image, 0);
    auto* bits = const_cast<uint8_t*>(IMG_bitmap_info(image, nullptr, nullptr, nullptr)) + 40;
    const uint8_t pixels[6] = {0, 0, 255, 255, 0, 0};
    std::memcpy(bits, pixels, sizeof pixels);
    RCT rect{};
    rect.left = 600, rect.top = 600, rect.right = 1800, rect.bottom = 1200;
    EXPECT_EQ(bmp_display(dc, &rect, image, 0), 1);
    bmp_free(image);
    // Polygons still draw after the image.
    square(20, 150, 20);
    wprn_flush(nullptr, &obj, 1);
    finish();
    EXPECT_EQ(record.device, nullptr);
    PngPixels px = page();
    auto near = [](uint32_t got, uint32_t want) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 8) return false;
        return true;
    };
    EXPECT_TRUE(near(px.at(int(25.4 * 10 * 1.2), int(25.4 * 10 * 1.5)), 0xFF0000u));
    EXPECT_TRUE(near(px.at(int(25.4 * 10 * 2.8), int(25.4 * 10 * 1.5)), 0x0000FFu));
    EXPECT_TRUE(white(px.at(int(25.4 * 10 * 3.2), int(25.4 * 10 * 1.5))));
    EXPECT_TRUE(dark(at(px, 30, 160)));

    start("out.ps");
    EXPECT_EQ(record.device, nullptr);
    finish();
}

// Cancelling in the abort dialog: the dialog goes, the job's abort switch
// is set and the page end reports it; no further page starts, and the
// copy's document is dropped: an older file of the name stays as it was.
TEST_F(Wprn, CancelInTheAbortDialog)
{
    test_files::spit(dir + "/out.pdf", "old");
    start();
    WINDOW dlg = wprn_abort_dialog();
    ASSERT_NE(dlg, NULL_WIN);
    char title[128] = "";
    xvt_vobj_get_title(dlg, title, sizeof title);
    EXPECT_NE(std::string(title).find(" - "), std::string::npos);
    wprn_progress("Band# 1/2");
    char text[64] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, WPRN_CTL_PROGRESS), text, sizeof text);
    EXPECT_STREQ(text, "Band# 1/2");
    square(20, 20, 60);
    wprn_flush(nullptr, &obj, 1);
    EXPECT_EQ(wprn_end_page(nullptr), 0);
    ASSERT_EQ(wprn_begin_page(nullptr), 1);
    // The close box does nothing; the button cancels.
    xvt_headless_close_box(dlg);
    EXPECT_EQ(wprn_abort_dialog(), dlg);
    xvt_headless_click_id(dlg, 2);
    EXPECT_EQ(wprn_abort_dialog(), NULL_WIN);
    EXPECT_EQ(plot_job().output.plot_abort, 1);
    EXPECT_EQ(wprn_abort_proc(), 0);
    EXPECT_EQ(wprn_end_page(nullptr), 1);
    EXPECT_EQ(wprn_begin_page(nullptr), 0) << "no page starts after the cancel";
    wprn_end_copy(nullptr);
    EXPECT_EQ(wprn_copies_printed(), 0);
    // The next copy's run is skipped.
    EXPECT_EQ(wprn_begin_copy(nullptr), 0);
    EXPECT_EQ(wprn_abort_dialog(), NULL_WIN);
    wprn_end_job(nullptr);
    EXPECT_EQ(test_files::slurp(dir + "/out.pdf"), "old");
}

// The abort dialog stays from the first copy to the job's end: a click on
// its button between two copies still cancels.
TEST_F(Wprn, TheAbortDialogStaysBetweenCopies)
{
    wprn_set_output_file((dir + "/out.pdf").c_str());
    plot_job().pages = 3;
    ASSERT_EQ(wprn_begin_job(nullptr), 1);
    device_units();
    ASSERT_EQ(wprn_begin_copy(nullptr), 1);
    WINDOW dlg = wprn_abort_dialog();
    ASSERT_NE(dlg, NULL_WIN);
    ASSERT_EQ(wprn_begin_page(nullptr), 1);
    square(20, 20, 60);
    wprn_flush(nullptr, &obj, 1);
    wprn_end_page(nullptr);
    wprn_end_copy(nullptr);
    EXPECT_EQ(wprn_copies_printed(), 1);
    EXPECT_EQ(wprn_abort_dialog(), dlg);
    xvt_headless_click_id(dlg, 2);
    EXPECT_EQ(wprn_begin_copy(nullptr), 0);
    wprn_end_job(nullptr);
    plot_job().pages = 0;
    EXPECT_EQ(wprn_abort_dialog(), NULL_WIN);
    EXPECT_NE(print_test::pdfinfo(dir + "/out.pdf").find("Pages:           1"), std::string::npos);
}

// Without a chosen queue the job prints only into the output file that was
// set; without that there is no device: the job does not begin, and the
// user learns that the printer cannot be reached and nothing was printed.
TEST_F(Wprn, NoPrinterAtAll)
{
    DocRecord doc{};
    ASSERT_EQ(sys_path_to_filespec((dir + "/Schild.v1.mor").c_str(), &doc.file), 0);
    ASSERT_EQ(wprn_begin_job(&doc), 1);
    ASSERT_NE(wprn_device(), nullptr);
    EXPECT_EQ(prndev_info(wprn_device())->name, dir + "/out.pdf");
    EXPECT_STREQ(record.doc_name, (std::string(app_get_product_name()) + " - Schild.v1.mor").c_str());
    wprn_end_job(&doc);
    wprn_set_output_file(nullptr);
    for (DocContext* ctx : {static_cast<DocContext*>(&doc), static_cast<DocContext*>(nullptr)}) {
        SCOPED_TRACE(ctx ? "a document with a file" : "no document");
        xvt_headless_clear_shown();
        EXPECT_EQ(wprn_begin_job(ctx), 0);
        ASSERT_EQ(xvt_headless_shown().size(), 1u);
        const std::string said = xvt_headless_shown().back().text;
        EXPECT_NE(said.find("Zugriff auf Drucker nicht m"), std::string::npos) << said;
        EXPECT_NE(said.find("nichts gedruckt"), std::string::npos) << said;
        EXPECT_EQ(wprn_device(), nullptr);
        wprn_end_job(ctx);
    }
}

// Without a printer "Drucken" writes nothing anywhere, however often it is
// pressed: no file beside the document, and a file of the name a print
// beside it would take (the user's own PDF export of the sign) stays as it
// was, byte for byte. Each press says that nothing was printed.
TEST_F(Wprn, WithoutAPrinterNothingIsWrittenBesideTheDocument)
{
    wprn_set_output_file(nullptr);
    struct Case {
        const char* what;
        const char* doc_file;  // the document's file in the folder, "" none
        const char* kept;      // a file of the user's there before, "" none
    } cases[] = {
        {"a saved document", "Schild.mor", ""},
        {"a saved document beside its PDF export", "Schild.mor", "Schild.pdf"},
        {"a document of a dotted name", "Schild.v2.mor", "Schild.v2.pdf"},
        {"a document never saved", "", ""},
    };
    namespace fs = std::filesystem;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir + "/" + std::to_string(&c - cases);
        fs::create_directory(folder);
        const std::string export_bytes = "%PDF-1.5\n% the user's own export\n%%EOF\n";
        if (c.kept[0]) test_files::spit(folder + "/" + c.kept, export_bytes);
        DocRecord doc{};
        if (c.doc_file[0]) ASSERT_EQ(sys_path_to_filespec((folder + "/" + c.doc_file).c_str(), &doc.file), 0);
        for (int press = 1; press <= 3; ++press) {
            SCOPED_TRACE(press);
            xvt_headless_clear_shown();
            EXPECT_EQ(wprn_begin_job(&doc), 0);
            EXPECT_EQ(wprn_begin_copy(&doc), 0);
            EXPECT_EQ(wprn_abort_dialog(), NULL_WIN);
            wprn_end_job(&doc);
            bool told = false;
            for (const XvtShown& m : xvt_headless_shown()) told |= m.text.find("nichts gedruckt") != std::string::npos;
            EXPECT_TRUE(told);
        }
        std::vector<std::string> there;
        for (const fs::directory_entry& e : fs::directory_iterator(folder)) there.push_back(e.path().filename());
        EXPECT_EQ(there, c.kept[0] ? std::vector<std::string>{c.kept} : std::vector<std::string>{});
        if (c.kept[0]) EXPECT_EQ(test_files::slurp(folder + "/" + c.kept), export_bytes);
    }
}

// An output file that cannot be written: the user is asked, naming it.
// "Wiederholen" tries the copy again (and, the file still not writable,
// asks again); "Abbrechen" ends the job: no copy runs its pages into
// nothing, no further copy asks.
TEST_F(Wprn, UnwritableFile)
{
    const std::string path = dir + "/missing/out.pdf";
    wprn_set_output_file(path.c_str());
    plot_job().pages = 2;
    ASSERT_EQ(wprn_begin_job(nullptr), 1);
    xvt_headless_clear_shown();
    xvt_headless_push_answer(1);
    xvt_headless_push_answer(2);
    EXPECT_EQ(wprn_begin_copy(nullptr), 0);
    ASSERT_EQ(xvt_headless_shown().size(), 2u);
    for (const XvtShown& asked : xvt_headless_shown()) {
        EXPECT_EQ(asked.kind, SHOWN_ASK);
        EXPECT_NE(asked.text.find(path), std::string::npos) << asked.text;
        EXPECT_NE(asked.text.find("nichts gedruckt"), std::string::npos) << asked.text;
    }
    EXPECT_EQ(record.device, nullptr);
    EXPECT_EQ(plot_job().output.plot_abort, 1);
    EXPECT_EQ(wprn_begin_copy(nullptr), 0);
    EXPECT_EQ(xvt_headless_shown().size(), 2u);
    wprn_end_job(nullptr);
    plot_job().pages = 0;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(wprn_copies_printed(), 0);
}

// The printer chosen earlier is no longer set up while others are: it is
// named, when the print window opens and when a job begins, and nothing
// goes to another printer (nor to the output file) in its stead. A print
// system that answers with no queue at all is the printer's message.
TEST_F(Wprn, AMissingChosenPrinterIsNamed)
{
    static std::vector<SysPrinter> queues;
    sys_printer_set_source([] { return queues; });
    struct Case {
        const char* what;
        std::vector<SysPrinter> queues;
        const char* says;
    } cases[] = {
        {"the chosen queue deleted", {SysPrinter{"Buero", true, {}}}, "Der gewählte Drucker „Grafik“ ist nicht mehr"},
        {"no queue at all", {}, "Zugriff auf Drucker nicht m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        queues = c.queues;
        sys_printer_restore("Grafik");
        xvt_headless_clear_shown();
        EXPECT_FALSE(wprn_setup());
        EXPECT_EQ(wprn_begin_job(nullptr), 0);
        EXPECT_EQ(wprn_device(), nullptr);
        ASSERT_EQ(xvt_headless_shown().size(), 2u);
        EXPECT_NE(xvt_headless_shown()[0].text.find(c.says), std::string::npos) << xvt_headless_shown()[0].text;
        EXPECT_NE(xvt_headless_shown()[1].text.find(c.says), std::string::npos) << xvt_headless_shown()[1].text;
        EXPECT_NE(xvt_headless_shown()[1].text.find("nichts gedruckt"), std::string::npos);
        EXPECT_EQ(sys_printer_choice(), "Grafik");
        wprn_end_job(nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.pdf"));
}

}  // namespace
