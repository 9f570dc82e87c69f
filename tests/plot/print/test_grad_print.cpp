// Gradient-filled objects in a whole print job: a rectangle with a linear
// gradient, a turned one, a letter O with a concentric gradient and a thin
// frame around them, printed to PostScript (read back by ghostscript) and
// to PDF (read back by poppler). The gradient lies inside the outlines, the
// O's hole and the page around the objects stay white, and both prints
// show the colours the bands have.
#include "printer_job.h"
#include "print_fixture.h"

#include "colour/grad.h"
#include "core/appinfo.h"
#include "core/printset.h"
#include "document/moddata.h"
#include "plot/print/wprn.h"
#include "platform/toolkit/headless.h"
#include "render/out.h"
#include "../../support/need_tool.h"

#include <cmath>

namespace {

using print_test::white;

constexpr uint32_t RED = 0x0000FF, BLUE = 0xFF0000;  // COLORREFs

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

PointPool* turned_rect(double cx, double cy, double w, double h, double deg)
{
    const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const double xs[] = {-w / 2, w / 2, w / 2, -w / 2, -w / 2}, ys[] = {-h / 2, -h / 2, h / 2, h / 2, -h / 2};
    PointPool* p = pool_new(5);
    for (int i = 0; i < 5; ++i) {
        const PathPoint q{i == 0 ? PT_MOVE : PT_LINE, cx + c * xs[i] - s * ys[i], cy + s * xs[i] + c * ys[i]};
        pool_append_point(p, &q);
    }
    return p;
}

GradientStop stop(int32_t id, int32_t pos, uint32_t colorref, int16_t marker)
{
    GradientStop s;
    s.id = id, s.position = pos, s.colour = colorref, s.marker = marker, s.balance = 50;
    grad_spec_of(colorref, &s.spec);
    return s;
}

// Red at 0, the purple marker at 50, blue at 100.
GradWork red_to_blue(int32_t mode, int32_t p1, int32_t p2)
{
    GradWork w;
    grad_default(&w, RED);
    w.head.mode = mode;
    w.head.param[0] = p1, w.head.param[1] = p2;
    w.head.stop_count = 2, w.head.marker_count = 1, w.head.last_id = 3;
    w.stops = {GradientStop{}, stop(1, 0, RED, 0), stop(2, 50, grad_average_colour(RED, BLUE), 1),
               stop(3, 100, BLUE, 0)};
    return w;
}

// The colour of the red-purple-blue gradient at a position (0..1), as
// 0xRRGGBB.
uint32_t expected(double p)
{
    const double t = p < 0.5 ? p / 0.5 : (p - 0.5) / 0.5;
    const double r = p < 0.5 ? 255 + (127 - 255) * t : 127 - 127 * t;
    const double b = p < 0.5 ? 127 * t : 127 + (255 - 127) * t;
    return (uint32_t(r) << 16) | uint32_t(b);
}

bool near(uint32_t a, uint32_t b, int tol)
{
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tol) return false;
    return true;
}

std::string hex(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", v);
    return buf;
}

class GradPrint : public PrinterJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        // Below the gradient module: the program paints an object after
        // the begin event went round.
        start_printer(print_painter, 50);
        ASSERT_EQ(grad_init(), 0);
        // The frame gives the job its box: 0..200 x 0..120.
        DocObject* frame = add(outline({rect(0, 0, 200, 120)}), 0x000000);
        frame->flags |= OBJF_NOFILL;
        linear_ = add(outline({rect(20, 20, 80, 50)}), 0x00FF00);
        ASSERT_EQ(grad_store(linear_, red_to_blue(GRAD_LINEAR, 90, 0)), 0);
        turned_ = add(outline({turned_rect(150, 35, 50, 20, 30)}), 0x00FF00);
        ASSERT_EQ(grad_store(turned_, red_to_blue(GRAD_LINEAR, 120, 0)), 0);
        o_ = add(outline({ring(60, 90, 25, 64), ring(60, 90, 10, 32)}), 0x00FF00);
        ASSERT_EQ(grad_store(o_, red_to_blue(GRAD_CONCENTRIC, 50, 50)), 0);
    }
    void TearDown() override
    {
        stop_printer();
        for (DocObject* o = doc.first_object; o; o = o->next) module_data_free_all(&o->module_data);
        grad_exit();
        restore_job();
        PlotJobTest::TearDown();
    }
    static int print_painter(uint32_t code, void* data, intptr_t)
    {
        if (code != EV_PRINT_OBJECT_BEGIN) return 0;
        auto* rec = static_cast<DrawEventRecord*>(data);
        if (!rec->obj || !rec->obj->outline) return 0;
        // What the object's drawing does once the begin event went round:
        // an open PostScript clip takes the place of the clip rectangle.
        if (prn_job().record && (rec->mode & 0x4)) prn_job().record->flags |= PRF_NO_CLIP;
        outline_painter::paint(rec->doc, rec->obj);
        return 1;
    }
    // The page's pixel of a document point: the frame's outline marks the
    // job's box on the page.
    struct Page {
        const PngPixels* px;
        double ppm;
        int left = 0, bottom = 0;
        uint32_t at(double x, double y) const
        {
            return px->at(int(left + x * ppm), int(bottom - y * ppm)) & 0xFFFFFF;
        }
    };
    static Page locate(const PngPixels& px, double ppm)
    {
        Page p{&px, ppm};
        p.left = px.width, p.bottom = 0;
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x)
                if (print_test::dark(px.at(x, y))) p.left = std::min(p.left, x), p.bottom = std::max(p.bottom, y);
        return p;
    }
    // What both prints must show.
    void expect_picture(const Page& pg, const char* what)
    {
        ASSERT_LT(pg.left, pg.px->width) << what << ": the frame was printed";
        // Linear, angle 90 on 60 mm: the axis is 60.6 mm wide, red on the left.
        for (double x : {25.0, 40.0, 50.0, 60.0, 75.0}) {
            const uint32_t got = pg.at(x, 35), want = expected((x - (50 - 30.3)) / 60.6);
            EXPECT_TRUE(near(got, want, 24)) << what << " linear at x " << x << ": " << hex(got) << " for " << hex(want);
        }
        EXPECT_TRUE(white(pg.at(15, 35))) << what << ": left of the rectangle";
        EXPECT_TRUE(white(pg.at(85, 35))) << what << ": right of the rectangle";
        EXPECT_TRUE(white(pg.at(50, 56))) << what << ": above the rectangle";
        // The O: red at its centre, the hole white, the ring purple-ish.
        EXPECT_TRUE(white(pg.at(60, 90))) << what << ": the O's hole";
        const double R = std::sqrt(2.0) * 25 * 1.01;
        for (double r : {13.0, 18.0, 23.0}) {
            const uint32_t got = pg.at(60 + r, 90), want = expected(r / R);
            EXPECT_TRUE(near(got, want, 24)) << what << " ring at " << r << ": " << hex(got) << " for " << hex(want);
        }
        EXPECT_TRUE(white(pg.at(60 + 27, 90))) << what << ": outside the O";
        EXPECT_TRUE(white(pg.at(60 + 20, 90 + 20))) << what << ": in the O's box, outside its ring";
        // The turned rectangle: inside coloured, the corners of its box white.
        EXPECT_FALSE(white(pg.at(150, 35))) << what << ": the turned rectangle";
        EXPECT_TRUE(white(pg.at(127, 20))) << what << ": a corner of the turned rectangle's box";
        EXPECT_TRUE(white(pg.at(173, 50))) << what << ": another corner";
    }
    DocObject* linear_ = nullptr;
    DocObject* turned_ = nullptr;
    DocObject* o_ = nullptr;
};

size_t find_after(const std::string& text, const char* what, size_t from)
{
    const size_t at = text.find(what, from);
    return at == std::string::npos ? at : at + std::strlen(what);
}

}  // namespace

TEST_F(GradPrint, PostScriptClipsTheBandsToTheOutline)
{
    NEED_TOOL(print_test::have("gs"), "ghostscript is not installed");
    const std::string file = dir_ + "/verlauf.ps";
    print_to(file);
    const std::string ps = test_files::slurp(file);
    // One object's lines: the five opening lines, its paths, the four clip
    // lines, the band paths, grestore.
    size_t at = ps.find("gsave\r\n\r\n/*U {} def\r\n/*u {} def\r\n/*S {} def\r\ninitclip newpath\r\n");
    ASSERT_NE(at, std::string::npos);
    for (const char* next : {" m", "*U", "eoclip\r\n\r\n/*U /eofill ldef\r\n/*u /newpath ldef\r\n/*S {eofill stroke} bind def",
                             " k", " m", "grestore"}) {
        at = find_after(ps, next, at);
        ASSERT_NE(at, std::string::npos) << "missing in order: " << next;
    }
    EXPECT_EQ(ps.find("{/eofill stroke}"), std::string::npos);
    EXPECT_EQ(print_test::gs_errors(file), "");
    PngPixels px;
    // The colours as the print states them: CMYK turned to RGB plainly,
    // without ghostscript's colour management.
    int status = 0;
    run_tool::run_output("gs -q -dSAFER -dBATCH -dNOPAUSE -dUseFastColor=true -sDEVICE=png16m -r100 -sOutputFile=" +
                             run_tool::shell_quoted(file + ".png") + " " + run_tool::shell_quoted(file) + " 2>&1",
                         &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(png_read_pixels(file + ".png", px));
    expect_picture(locate(px, 100 / 25.4), "PostScript");
}

TEST_F(GradPrint, PdfClipsTheBandsToTheOutline)
{
    NEED_TOOL(print_test::have("pdftoppm"), "poppler-utils is not installed");
    const std::string file = dir_ + "/verlauf.pdf";
    print_to(file);
    // Without smoothing: the seams between smoothed bands let the page
    // through.
    int status = 0;
    run_tool::run_output("pdftoppm -png -singlefile -aa no -aaVector no -r 100 " + run_tool::shell_quoted(file) + " " +
                             run_tool::shell_quoted(file + ".r") + " 2>&1",
                         &status);
    ASSERT_EQ(status, 0);
    PngPixels px;
    ASSERT_TRUE(png_read_pixels(file + ".r.png", px));
    expect_picture(locate(px, 100 / 25.4), "PDF");
}

TEST_F(GradPrint, ABrokenGradientPrintsTheObjectInItsOwnColour)
{
    NEED_TOOL(print_test::have("pdftoppm"), "poppler-utils is not installed");
    GradWork bad = red_to_blue(GRAD_LINEAR, 181, 0);
    ASSERT_EQ(grad_store(linear_, bad), 0);
    const std::vector<uint8_t> before(linear_->module_data->items[0].data,
                                      linear_->module_data->items[0].data + linear_->module_data->items[0].size);
    const std::string file = dir_ + "/kaputt.pdf";
    print_to(file);
    PngPixels px;
    ASSERT_TRUE(print_test::raster_pdf(file, 100, px));
    const Page pg = locate(px, 100 / 25.4);
    EXPECT_TRUE(near(pg.at(50, 35), 0x00FF00, 24)) << hex(pg.at(50, 35));
    const int at = module_data_find(linear_->module_data, GRAD_DATA_ID);
    ASSERT_GE(at, 0);
    EXPECT_EQ(std::vector<uint8_t>(linear_->module_data->items[at].data,
                                   linear_->module_data->items[at].data + linear_->module_data->items[at].size),
              before);
}
