// The printer devices of the platform layer: PDF and PostScript documents
// in device pixels, written to files and to a real IPP printer, read back
// by poppler and ghostscript.
#include "platform/print/prndev.h"
#include "tests/support/files.h"

#include "../../support/ipp_printer.h"
#include "../../support/print_server.h"
#include "platform/print/rawjob.h"
#include "../../support/ghostscript.h"
#include "print_fixture.h"
#include "../../support/need_tool.h"

#include <regex>

namespace {

using print_test::dark;
using print_test::white;

// A4 at 600 dpi: one device pixel is 0.12 pt. A square of 2 x 2 inches
// from (1, 1) inch with a hole of 0.5 x 0.5 inch in its middle.
const DcPoint SQUARE_WITH_HOLE[] = {{600, 600},   {1800, 600},  {1800, 1800}, {600, 1800},
                                    {1050, 1050}, {1350, 1050}, {1350, 1350}, {1050, 1350}};
const int FIGURES[] = {4, 4};

class PrnDev : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string tmpl = test_files::temp_root() + "/morvek-prndev-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    PrintDevice* open_file(const std::string& name)
    {
        PrnDevInfo info;
        EXPECT_EQ(prndev_query((dir + "/" + name).c_str(), &info), 1);
        return prndev_open(info);
    }
    // One page: the square with its hole filled, a line below it.
    static void draw_page(PrintDevice* dev)
    {
        ASSERT_EQ(prndev_start_page(dev), 1);
        EXPECT_EQ(prndev_poly_polygon(dev, SQUARE_WITH_HOLE, FIGURES, 2, 0x000000), 1);
        const DcPoint line[] = {{600, 2400}, {1800, 2400}};
        EXPECT_EQ(prndev_polyline(dev, line, 2, 0x000000), 1);
        EXPECT_EQ(prndev_end_page(dev), 1);
    }
    std::string dir;
};

// The device's page as a raster of the outside reader, at 60 dpi: one
// raster pixel is ten device pixels.
bool raster(const std::string& path, bool postscript, PngPixels& px)
{
    return postscript ? print_test::raster_ps(path, 60, px) : print_test::raster_pdf(path, 60, px);
}

TEST_F(PrnDev, TechnologyOfFilesAndURIs)
{
    struct {
        const char* name;
        bool file;
        bool postscript;
    } cases[] = {
        {"/tmp/a/out.ps", true, true},           {"/tmp/a/OUT.PS", true, true},
        {"/tmp/a/out.pdf", true, false},         {"/tmp/a/out", true, false},
        {"/tmp/a.ps/out.eps", true, false},      {"ipp://127.0.0.1:1/ipp/print", false, false},
        {"ipps://host/ipp/print", false, false}, {"Buero", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(prndev_is_file(c.name), c.file);
        if (!c.file) continue;
        PrnDevInfo info;
        ASSERT_EQ(prndev_query(c.name, &info), 1);
        EXPECT_TRUE(info.to_file);
        EXPECT_EQ(info.postscript, c.postscript);
        EXPECT_EQ(info.page_width_mm, PRNDEV_DEFAULT_WIDTH_MM);
        EXPECT_EQ(info.dpi_x, PRNDEV_DEFAULT_DPI);
    }
    PrnDevInfo info;
    EXPECT_EQ(prndev_query("", &info), 0);
    EXPECT_EQ(prndev_open(info), nullptr);
}

// Both kinds of file: the page size as the reader sees it, the fill
// even-odd (the hole open), the line, and a second page.
TEST_F(PrnDev, FilesReadBackAsDrawn)
{
    for (const char* name : {"page.pdf", "page.ps"}) {
        SCOPED_TRACE(name);
        const bool ps = std::string(name).ends_with(".ps");
        NEED_TOOL(print_test::have(ps ? "gs" : "pdftoppm"), (ps ? "ghostscript" : "poppler-utils"));
        PrintDevice* dev = open_file(name);
        ASSERT_NE(dev, nullptr);
        ASSERT_EQ(prndev_start_doc(dev, "Test (1) \x01"), 1);
        draw_page(dev);
        draw_page(dev);
        EXPECT_EQ(prndev_page_count(dev), 2);
        ASSERT_EQ(prndev_end_doc(dev), 1);
        prndev_close(dev);
        const std::string path = dir + "/" + name;
        if (ps) {
            EXPECT_EQ(print_test::gs_errors(path), "");
        } else {
            const std::string info = print_test::pdfinfo(path);
            EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
            EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +595\\.2[0-9]* x 841\\.8[0-9]* pts"))) << info;
        }
        PngPixels px;
        ASSERT_TRUE(raster(path, ps, px));
        EXPECT_NEAR(px.width, 496, 1);        // 210 mm at 60 dpi
        EXPECT_TRUE(dark(px.at(80, 80)));     // in the square
        EXPECT_TRUE(white(px.at(120, 120)));  // in the hole
        EXPECT_TRUE(dark(px.at(170, 110)));
        EXPECT_TRUE(white(px.at(200, 200)));  // outside
        EXPECT_TRUE(dark(px.at(120, 240)));   // the line
        EXPECT_TRUE(white(px.at(120, 236)));
    }
}

// A clip keeps the fill inside it until it is reset; the pages' clips do
// not leak into the next page.
TEST_F(PrnDev, ClipRectAndReset)
{
    NEED_TOOL(print_test::have("pdftoppm"), "poppler-utils missing");
    PrintDevice* dev = open_file("clip.pdf");
    ASSERT_EQ(prndev_start_doc(dev, "clip"), 1);
    ASSERT_EQ(prndev_start_page(dev), 1);
    EXPECT_EQ(prndev_clip_reset(dev), 0);  // nothing to reset
    ASSERT_EQ(prndev_clip_rect(dev, 600, 600, 1200, 1800), 1);
    const int four = 4;
    EXPECT_EQ(prndev_poly_polygon(dev, SQUARE_WITH_HOLE, &four, 1, 0xFF0000), 1);
    ASSERT_EQ(prndev_clip_reset(dev), 1);
    const DcPoint low[] = {{600, 2000}, {1800, 2000}, {1800, 2200}, {600, 2200}};
    EXPECT_EQ(prndev_poly_polygon(dev, low, &four, 1, 0x0000FF), 1);
    ASSERT_EQ(prndev_end_doc(dev), 1);
    prndev_close(dev);
    PngPixels px;
    ASSERT_TRUE(print_test::raster_pdf(dir + "/clip.pdf", 60, px));
    EXPECT_EQ(px.at(90, 120) & 0xFF0000, 0xFF0000u);
    EXPECT_TRUE(white(px.at(150, 120)));             // clipped away
    EXPECT_EQ(px.at(150, 210) & 0xFF, 0xFFu);        // drawn after the reset
    EXPECT_LT((px.at(150, 210) >> 16) & 0xFF, 50u);  // blue, not red
}

// A file that cannot be made fails the document; a cancelled one leaves
// the older file as it was.
TEST_F(PrnDev, FailedAndCancelledFilesLeaveTheOldOne)
{
    PrnDevInfo info;
    ASSERT_EQ(prndev_query((dir + "/missing/out.pdf").c_str(), &info), 1);
    PrintDevice* dev = prndev_open(info);
    EXPECT_EQ(prndev_start_doc(dev, "x"), 0);
    EXPECT_EQ(prndev_start_page(dev), 0);
    EXPECT_EQ(prndev_end_doc(dev), 0);
    prndev_close(dev);

    const std::string path = dir + "/old.ps";
    std::ofstream(path) << "old";
    dev = open_file("old.ps");
    ASSERT_EQ(prndev_start_doc(dev, "x"), 1);
    draw_page(dev);
    prndev_abort_doc(dev);
    prndev_close(dev);
    EXPECT_EQ(ipp_printer::read_file(path), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

// The page set-up of a PostScript device gives device pixels with the
// origin at the top left: the writer's own "0 H translate" and
// "1 -1 scale" turn them into pixels from the bottom left, and a
// rectangle drawn there lands within a point of where it must.
TEST_F(PrnDev, PostScriptPageSetupHoldsTheWritersTransform)
{
    NEED_TOOL(print_test::have("gs"), "ghostscript missing");
    PrintDevice* dev = open_file("setup.ps");
    ASSERT_EQ(prndev_start_doc(dev, "setup"), 1);
    ASSERT_EQ(prndev_start_page(dev), 1);
    const int h = int(297.0 / 25.4 * 600);
    const std::string text =
        "gsave\n0 " + std::to_string(h) +
        " translate\n1 -1 scale\n"
        "newpath 600 1200 moveto 1800 1200 lineto 1800 2400 lineto 600 2400 lineto closepath fill\n"
        "grestore\n";
    EXPECT_EQ(prndev_passthrough(dev, text.data(), text.size()), text.size());
    ASSERT_EQ(prndev_end_doc(dev), 1);
    prndev_close(dev);
    const std::string path = dir + "/setup.ps";
    ghostscript::Box box;
    ASSERT_TRUE(ghostscript::bbox(path, &box)) << "no box from gs";
    // 0.12 pt a pixel; the page is 841.89 pt high, H whole pixels.
    const double lift = 841.8898 - h * 0.12;
    EXPECT_NEAR(box.x0, 72, 1.0);
    EXPECT_NEAR(box.y0, 144 + lift, 1.0);
    EXPECT_NEAR(box.x1, 216, 1.0);
    EXPECT_NEAR(box.y1, 288 + lift, 1.0);
}

// A real IPP printer: the technology test reads its document formats, and
// the job reaches it as a document the reader takes.
TEST_F(PrnDev, QueuesOfARealPrinter)
{
    NEED_TOOL(ipp_printer::available(), "ippeveprinter (cups-ipp-utils) or dbus-daemon missing");
    NEED_TOOL(print_test::have("gs") && print_test::have("pdfinfo"), "ghostscript or poppler missing");
    struct {
        const char* formats;
        bool postscript;
    } cases[] = {
        {"application/postscript", true},
        {"application/pdf,application/postscript", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formats);
        const std::string sub = dir + "/p" + std::to_string(n++);
        ipp_printer::Printer printer;
        ASSERT_TRUE(printer.start(sub, c.formats)) << printer.log();
        PrnDevInfo info;
        ASSERT_EQ(prndev_query(printer.uri().c_str(), &info), 1) << printer.log();
        EXPECT_FALSE(info.to_file);
        EXPECT_EQ(info.postscript, c.postscript);
        EXPECT_GT(info.page_width_mm, 100);
        PrintDevice* dev = prndev_open(info);
        ASSERT_EQ(prndev_start_doc(dev, "Queue"), 1);
        draw_page(dev);
        ASSERT_EQ(prndev_end_doc(dev), 1) << printer.log();
        prndev_close(dev);
        const std::string kept = printer.kept_path();
        ASSERT_FALSE(kept.empty()) << printer.log();
        if (c.postscript) {
            EXPECT_EQ(print_test::gs_errors(kept), "");
            EXPECT_EQ(ipp_printer::read_file(kept).rfind("%!PS-Adobe-3.0", 0), 0u);
        } else {
            EXPECT_NE(print_test::pdfinfo(kept).find("Pages:           1"), std::string::npos);
        }
        PngPixels px;
        ASSERT_TRUE(raster(kept, c.postscript, px));
        EXPECT_TRUE(dark(px.at(80, 80)));
        EXPECT_TRUE(white(px.at(120, 120)));
    }
}

// Queues of a print server (a CUPS scheduler of the test's own whose queues
// send to IPP printers): the server named by its address takes a job as
// when named by its name or by its socket, for a printer's document and
// for a plotter's raw bytes alike. The queue's own address on the server
// answers; the printer's device address (which the server does not serve)
// is never asked for.
TEST_F(PrnDev, AServerByItsAddressByItsNameAndByItsSocket)
{
    NEED_TOOL(print_server::available(), "cupsd (cups-daemon), lpadmin (cups-client) or ippeveprinter missing");
    NEED_TOOL(print_test::have("pdfinfo"), "poppler missing");
    print_server::Server server;
    ASSERT_TRUE(server.start(dir + "/server", {"Buero", "Plotter"})) << server.log();
    size_t n = 0;
    for (const char* by : {"127.0.0.1", "localhost", "socket"}) {
        SCOPED_TRACE(by);
        print_server::Using using_it(server.named(by));
        PrnDevInfo info;
        ASSERT_EQ(prndev_query("Buero", &info), 1);
        EXPECT_FALSE(info.postscript);
        PrintDevice* dev = prndev_open(info);
        ASSERT_EQ(prndev_start_doc(dev, by), 1);
        draw_page(dev);
        EXPECT_EQ(prndev_end_doc(dev), 1);
        prndev_close(dev);
        const std::vector<std::string> kept = server.wait_documents("Buero", ++n);
        ASSERT_EQ(kept.size(), n) << server.log();
        // A plotter's job to a raw queue: the server takes it as the job
        // of that queue.
        RawPrintJob* job = prn_raw_open("Plotter", "Plot");
        ASSERT_NE(job, nullptr);
        const std::string hpgl = std::string("IN;PU0,0;PD4000,0;PU;SP0;") + by;
        EXPECT_EQ(prn_raw_write(job, hpgl.data(), hpgl.size()), 0);
        EXPECT_EQ(prn_raw_close(job), 0);
        cups_job_t* jobs = nullptr;
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Plotter", 0, CUPS_WHICHJOBS_ALL);
        EXPECT_EQ(count, int(n)) << cupsLastErrorString();
        cupsFreeJobs(count, jobs);
    }
    for (const std::string& f : server.documents("Buero"))
        EXPECT_NE(print_test::pdfinfo(f).find("Pages:           1"), std::string::npos) << f;
}

// A document dropped at a print server while it is being sent (a cancel
// in the print's dialog): the server's job is cancelled before it holds the
// whole document, and its printer never gets it.
TEST_F(PrnDev, ADroppedDocumentIsCancelledAtTheServer)
{
    NEED_TOOL(print_server::available(), "cupsd (cups-daemon), lpadmin (cups-client) or ippeveprinter missing");
    print_server::Server server;
    ASSERT_TRUE(server.start(dir + "/server", {"Buero"})) << server.log();
    print_server::Using using_it(server.named("127.0.0.1"));
    PrnDevInfo info;
    ASSERT_EQ(prndev_query("Buero", &info), 1);
    PrintDevice* dev = prndev_open(info);
    ASSERT_EQ(prndev_start_doc(dev, "dropped"), 1);
    draw_page(dev);
    ASSERT_EQ(prndev_start_page(dev), 1);
    prndev_abort_doc(dev);
    prndev_close(dev);
    cups_job_t* jobs = nullptr;
    int count = 0;
    for (int waited = 0; waited < 10000; waited += 20) {
        cupsFreeJobs(count, jobs);
        count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Buero", 0, CUPS_WHICHJOBS_ALL);
        if (count == 1 && jobs[0].state >= IPP_JSTATE_CANCELED) break;
        ipp_printer::sleep_ms(20);
    }
    ASSERT_EQ(count, 1) << cupsLastErrorString();
    EXPECT_EQ(jobs[0].state, IPP_JSTATE_CANCELED);
    cupsFreeJobs(count, jobs);
    EXPECT_TRUE(server.documents("Buero").empty());
}

}  // namespace
