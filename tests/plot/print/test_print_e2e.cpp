// A whole print job from the plot job runner to the printer device: a
// document of a filled letter O and an outlined frame printed in print mode
// to a PostScript file and to a PDF file, read back by ghostscript and
// poppler.
#include "printer_job.h"
#include "print_fixture.h"

#include "core/appinfo.h"
#include "core/printset.h"
#include "plot/print/wprn.h"
#include "platform/toolkit/headless.h"
#include "render/out.h"
#include "../../support/need_tool.h"
#include "../../support/eps_files.h"
#include "../../support/run_tool.h"
#include "document/moddata.h"
#include "exchange/epsobj.h"

#include <cmath>
#include <cstdio>
#include <png.h>

#include "document/moddata.h"
#include "document/select.h"
#include "render/bmp.h"
#include "render/bmpfill.h"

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

class PrintEndToEnd : public PrinterJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        start_printer(print_painter, 100);
        // The letter O (filled, its hole open) and a frame around it
        // (outlined only).
        add(outline({ring(60, 60, 30, 64), ring(60, 60, 12, 32)}), 0x000000);
        DocObject* frame = add(outline({rect(20, 20, 100, 100)}), 0x000000);
        frame->flags |= OBJF_NOFILL;
    }
    void TearDown() override
    {
        stop_printer();
        restore_job();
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

// A bitmap object printed to a PostScript printer lands where the document
// has it, in its colours; a letter filled with it shows the picture inside
// its outline only.
class PrintBitmap : public PrintEndToEnd {
  protected:
    void SetUp() override
    {
        PrintEndToEnd::SetUp();
        bmp_cache_init();
        ASSERT_EQ(bmp_fill_init(), 0);
        // The fill module opens the clip before the print module paints the
        // letter's path (the program's print modules come later).
        bus_set_priority(painter_sub_, 50);
        png_ = dir_ + "/rot.png";
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = image.height = 60;
        image.format = PNG_FORMAT_RGB;
        std::vector<png_byte> px(60 * 60 * 3);
        for (size_t i = 0; i < px.size(); i += 3) px[i] = 255;
        ASSERT_TRUE(png_image_write_to_file(&image, png_.c_str(), 0, px.data(), 0, nullptr));
    }
    // A bitmap object of the red picture, `size` mm square, with its lower
    // left at (x, y).
    DocObject* add_bitmap(double x, double y, double size = 60)
    {
        auto* o = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
        o->type = OBJ_BITMAP;
        o->width_factor = 1.0;
        o->x = x, o->y = y, o->width = o->height = size;
        std::snprintf(o->name, sizeof o->name, "%s", "rot.png");
        std::snprintf(o->tail.bmp.dir, sizeof o->tail.bmp.dir, "%s", dir_.c_str());
        o->doc = &doc;
        o->id = 1000 + doc.object_count;
        obj_calc_frame(o);
        obj_calc_handles(&doc, o, o->frame, o->handles);
        obj_calc_bbox(&doc, o);
        o->prev = doc.last_object;
        doc.last_object->next = o;
        doc.last_object = o;
        ++doc.object_count;
        return o;
    }
    // Fills the fixture's O with a red picture covering it wholly and
    // prints the document to the file.
    void print_filled_letter(const std::string& file)
    {
        letter_ = doc.first_object;
        DocObject* pic = add_bitmap(25, 25, 70);
        sel_clear(&doc, 0);
        sel_add(&doc, letter_, 0, 0);
        sel_add(&doc, pic, 0, 0);
        ASSERT_EQ(bmp_fill_make(&doc), 1);
        print_to(file);
    }
    // The red pixels fill the O's ring: as wide as the O, not the picture,
    // with the ring's area; none in its hole, none in the picture's corner
    // outside the ring, and nothing dark (the letter's own fill) anywhere
    // inside the ring.
    void expect_picture_in_letter(const PngPixels& px, double mm)
    {
        int reds = 0, x0 = px.width, x1 = -1, y0 = px.height, y1 = -1;
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x)
                if (red(px.at(x, y))) ++reds, x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        ASSERT_GT(reds, 0) << "the picture shows inside the letter";
        EXPECT_NEAR((x1 - x0 + 1) / mm, 60, 3) << "as wide as the O, not the whole picture";
        EXPECT_NEAR((y1 - y0 + 1) / mm, 60, 3) << "as high as the O";
        // the ring's area (pi (30^2 - 12^2) mm^2), not the picture's 4900 mm^2
        EXPECT_NEAR(reds / (mm * mm), M_PI * (30 * 30 - 12 * 12), 250);
        const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        EXPECT_TRUE(white(px.at(cx, cy))) << "the hole stays open";
        const int corner = int(33 * mm);
        EXPECT_TRUE(white(px.at(cx - corner, cy + corner))) << "the picture's corner outside the ring";
        EXPECT_TRUE(red(px.at(cx + int(21 * mm), cy))) << "the ring shows the picture";
        EXPECT_TRUE(red(px.at(cx, cy - int(21 * mm))));
    }
    void TearDown() override
    {
        if (letter_) module_data_free_all(&letter_->module_data);
        for (DocObject* o = doc.first_object; o; o = o->next)
            if (o->type == OBJ_GROUP) {  // freed by the fixture as a plain record
                o->type = OBJ_VECTOR;
                std::free(o->screen_cache);
                o->screen_cache = nullptr;
            }
        bmp_fill_exit();
        bmp_cache_exit();
        PrintEndToEnd::TearDown();
    }
    DocObject* letter_ = nullptr;
    static bool red(uint32_t c)
    {
        return ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) < 60 && (c & 0xFF) < 60;
    }
    std::string png_;
};

TEST_F(PrintBitmap, ABitmapObjectIsPrintedWhereItLies)
{
    NEED_TOOL(print_test::have("gs"), "ghostscript is not installed");
    add_bitmap(140, 30);
    const std::string file = dir_ + "/bild.ps";
    print_to(file);
    EXPECT_EQ(print_test::gs_errors(file), "");
    PngPixels px;
    ASSERT_TRUE(print_test::raster_ps(file, 72, px));
    // the red square's extent: 60 mm wide, right of the letter O
    int x0 = px.width, x1 = -1, y0 = px.height, y1 = -1;
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x)
            if (red(px.at(x, y))) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    ASSERT_GT(x1, x0) << "the bitmap was printed";
    const double mm = 72 / 25.4;
    EXPECT_NEAR((x1 - x0 + 1) / mm, 60, 2);
    EXPECT_NEAR((y1 - y0 + 1) / mm, 60, 2);
    EXPECT_NEAR(x0 / mm, 140, 3) << "its left edge";
}

TEST_F(PrintBitmap, AFilledLetterShowsThePictureInsideItsOutlineOnly)
{
    NEED_TOOL(print_test::have("gs"), "ghostscript is not installed");
    const std::string file = dir_ + "/fuellung.ps";
    print_filled_letter(file);
    const std::string ps = test_files::slurp(file);
    const size_t save = ps.find("gsave"), clip = ps.find("eoclip"), image = ps.find("image", clip);
    ASSERT_NE(save, std::string::npos);
    ASSERT_NE(clip, std::string::npos);
    EXPECT_LT(save, clip);
    EXPECT_NE(image, std::string::npos) << "the picture after the clip";
    EXPECT_NE(ps.find("/*S {eofill stroke} bind def"), std::string::npos);
    EXPECT_EQ(print_test::gs_errors(file), "");
    PngPixels px;
    ASSERT_TRUE(print_test::raster_ps(file, 72, px));
    expect_picture_in_letter(px, 72 / 25.4);
}

// A PDF page cannot combine bits as the screen does: the output clips the
// picture to the letter's outline instead, and the letter paints nothing
// over it.
TEST_F(PrintBitmap, AFilledLetterOnAPdfPrinterShowsThePictureInsideItsOutlineOnly)
{
    NEED_TOOL(print_test::have("pdftoppm"), "poppler-utils is not installed");
    const std::string file = dir_ + "/fuellung.pdf";
    print_filled_letter(file);
    PngPixels px;
    ASSERT_TRUE(print_test::raster_pdf(file, 72, px));
    expect_picture_in_letter(px, 72 / 25.4);
}

}  // namespace

// ------------------------------------------------------------ placed EPS

namespace {

// The document of PrintEndToEnd without its letter: a filled square as the
// reference and a placed EPS object of the EPS module 50 mm to its right.
class PrintEps : public PrintEndToEnd {
  protected:
    void SetUp() override
    {
        PrintEndToEnd::SetUp();
        for (DocObject* o = doc.first_object; o;) {
            DocObject* next = o->next;
            if (o->outline) cnta_free(o->outline);
            std::free(o);
            o = next;
        }
        doc.first_object = doc.last_object = nullptr;
        doc.object_count = 0;
        ASSERT_EQ(eps_obj_init(), 0);
        add(outline({rect(100, 50, 110, 60)}), 0x000000);
    }
    void TearDown() override
    {
        for (DocObject* o = doc.first_object; o; o = o->next) module_data_free_all(&o->module_data);
        eps_obj_exit();
        PrintEndToEnd::TearDown();
    }
    // A placed EPS object of the file in the box (mm).
    DocObject* place(const std::string& path, double x, double y, double w, double h)
    {
        DocObject* o = add(outline({rect(x, y, x + w, y + h)}), 0x000000);
        cnta_free(o->outline);
        o->outline = nullptr;
        o->type = OBJ_PLUGIN;
        o->flags = 0;
        o->x = x, o->y = y, o->width = w, o->height = h;
        o->tail.plug.module_id = EPS_DATA_ID;
        o->opmask |= 0x8000;  // as the module marks its objects: printed, never plotted
        o->tail.plug.subscription = eps_obj_state()->subscription;
        const int i = module_data_add(&o->module_data, EPS_DATA_ID);
        EXPECT_EQ(module_data_alloc(&o->module_data->items[i], EPS_DATA_SIZE), 0);
        EpsObjData d{};
        d.version = 1;
        std::snprintf(d.path, sizeof d.path, "%s", path.c_str());
        eps_data_write(d, o->module_data->items[i].data);
        obj_calc_frame(o);
        obj_calc_handles(&doc, o, o->frame, o->handles);
        obj_calc_bbox(&doc, o);
        return o;
    }
    // The box of the dark pixels of the first run of dark columns at or
    // after x0 (pixels); r is -1 when there is none.
    static void dark_box(const PngPixels& px, int x0, int* l, int* t, int* r, int* b)
    {
        auto column_dark = [&](int x) {
            for (int y = 0; y < px.height; ++y)
                if (dark(px.at(x, y))) return true;
            return false;
        };
        *l = px.width, *t = px.height, *r = -1, *b = -1;
        int x = x0;
        while (x < px.width && !column_dark(x)) ++x;
        for (; x < px.width && column_dark(x); ++x)
            for (int y = 0; y < px.height; ++y)
                if (dark(px.at(x, y))) *l = std::min(*l, x), *r = std::max(*r, x), *t = std::min(*t, y), *b = std::max(*b, y);
    }
    // The text between the file's "%%BeginDocument: " line and "%%EndDocument"
    // (the page itself is a document of the print job too).
    static std::string embedded(const std::string& ps, const std::string& path)
    {
        const size_t begin = ps.find("%%BeginDocument: " + path + "\r\n");
        if (begin == std::string::npos) return "(no document)";
        const size_t body = ps.find('\n', begin) + 1;
        const size_t end = ps.find("%%EndDocument", body);
        return end == std::string::npos ? "(no end)" : ps.substr(body, end - body);
    }
    // The pages ghostscript counts.
    static int pages(const std::string& ps)
    {
        int status = 0;
        const std::string out = run_tool::run_output(
            "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + run_tool::shell_quoted(ps) + " 2>&1", &status);
        int n = 0;
        for (size_t at = out.find("%%BoundingBox:"); at != std::string::npos; at = out.find("%%BoundingBox:", at + 1)) ++n;
        return n;
    }
};

TEST_F(PrintEps, ThePostScriptOfTheFileIsPrintedScaledIntoTheObjectsBox)
{
    NEED_TOOL(print_test::have("gs"), "ghostscript is not installed");
    // A file that sets its own page size and shows its page: neither leaks.
    const std::string part = eps_files::filled_box(10, 20, 154, 92, true);
    const std::string eps = dir_ + "/logo.eps";
    test_files::spit(eps, part);
    place(eps, 160, 50, 50.8, 25.4);
    const std::string file = dir_ + "/eps.ps";
    print_to(file);
    const std::string ps = test_files::slurp(file);
    EXPECT_EQ(embedded(ps, eps), part) << "the file byte for byte";
    EXPECT_EQ(print_test::gs_errors(file), "");
    EXPECT_EQ(pages(file), 1);
    PngPixels px;
    const int dpi = 288;
    ASSERT_TRUE(print_test::raster_ps(file, dpi, px));
    const double px_per_mm = dpi / 25.4, pt = dpi / 72.0;
    int sl, st, sr, sb, el, et, er, eb;
    dark_box(px, 0, &sl, &st, &sr, &sb);
    ASSERT_GT(sr, sl) << "the reference square";
    dark_box(px, sr + 1, &el, &et, &er, &eb);
    ASSERT_GT(er, el) << "the EPS artwork";
    EXPECT_NEAR(er - el + 1, 50.8 * px_per_mm, pt);
    EXPECT_NEAR(eb - et + 1, 25.4 * px_per_mm, pt);
    EXPECT_NEAR(el - sl, 60 * px_per_mm, pt) << "60 mm right of the square";
    EXPECT_NEAR(eb, sb, pt) << "on the square's baseline";
}

TEST_F(PrintEps, BinaryAndOutsideFilesAndFilesThatCannotBePlaced)
{
    NEED_TOOL(print_test::have("gs"), "ghostscript is not installed");
    // A binary EPS: only its PostScript part is embedded.
    const std::string part = eps_files::filled_box(0, 0, 72, 72);
    const std::string binary = dir_ + "/bin.eps";
    test_files::spit(binary, eps_files::binary_eps(part, std::string(300, 'T')));
    place(binary, 130, 50, 20, 20);
    // An empty box and a PDF are left out, nothing of them written.
    const std::string flat = dir_ + "/flat.eps";
    test_files::spit(flat, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 0 0\nshowpage\n");
    place(flat, 200, 50, 20, 20);
    const std::string pdf = dir_ + "/x.eps";
    test_files::spit(pdf, "%PDF-1.4\n");
    place(pdf, 230, 50, 20, 20);
    // EPS written by potrace from a bitmap (in CI it must be there).
    const bool potrace = print_test::have("potrace");
    if (!potrace && need_tool::in_ci()) ADD_FAILURE() << "potrace is not installed";
    if (potrace) {
        test_files::spit(dir_ + "/b.pbm", "P1\n4 4\n1 1 0 0\n1 1 0 0\n0 0 1 1\n0 0 1 1\n");
        int status = 0;
        run_tool::run_output("potrace -b eps -o " + run_tool::shell_quoted(dir_ + "/p.eps") + " " +
                                 run_tool::shell_quoted(dir_ + "/b.pbm") + " 2>&1",
                             &status);
        ASSERT_EQ(status, 0);
        place(dir_ + "/p.eps", 260, 50, 20, 20);
    }
    const std::string file = dir_ + "/mixed.ps";
    print_to(file);
    const std::string ps = test_files::slurp(file);
    EXPECT_EQ(embedded(ps, binary), part);
    size_t docs = 0;
    for (size_t at = ps.find("%%BeginDocument: " + dir_); at != std::string::npos;
         at = ps.find("%%BeginDocument: " + dir_, at + 1))
        ++docs;
    EXPECT_EQ(docs, potrace ? 2u : 1u);
    EXPECT_EQ(ps.find("flat.eps"), std::string::npos);
    EXPECT_EQ(ps.find("x.eps"), std::string::npos);
    EXPECT_EQ(print_test::gs_errors(file), "");
    EXPECT_EQ(pages(file), 1);
}

}  // namespace

namespace {

// A printer without PostScript gets the file's TIFF preview in the
// object's box (left half red, right half blue); a file without preview
// prints nothing there.
TEST_F(PrintEps, APdfPrinterGetsThePreviewInTheBox)
{
    NEED_TOOL(print_test::have("pdftoppm"), "poppler-utils is not installed");
    const std::string tiff = eps_files::tiff_bytes(dir_ + "/p.tif", 40, 20);
    ASSERT_FALSE(tiff.empty());
    const std::string with = dir_ + "/mit.eps";
    test_files::spit(with, eps_files::binary_eps(eps_files::filled_box(0, 0, 144, 72), tiff));
    place(with, 160, 50, 50.8, 25.4);
    const std::string without = dir_ + "/ohne.eps";
    test_files::spit(without, eps_files::filled_box(0, 0, 144, 72));
    place(without, 230, 50, 50.8, 25.4);
    const std::string file = dir_ + "/eps.pdf";
    print_to(file);
    PngPixels px;
    const int dpi = 72;
    ASSERT_TRUE(print_test::raster_pdf(file, dpi, px));
    const double px_per_mm = dpi / 25.4;
    int sl, st, sr, sb;
    dark_box(px, 0, &sl, &st, &sr, &sb);
    ASSERT_GT(sr, sl) << "the reference square";
    auto at = [&](double mm_right_of_square, double mm_above_base) {
        return px.at(sl + int(mm_right_of_square * px_per_mm), sb - int(mm_above_base * px_per_mm));
    };
    auto red = [](uint32_t c) { return ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80; };
    auto blue = [](uint32_t c) { return ((c >> 16) & 0xFF) < 80 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) > 200; };
    EXPECT_TRUE(red(at(60 + 12, 12))) << std::hex << at(72, 12);
    EXPECT_TRUE(blue(at(60 + 38, 12))) << std::hex << at(98, 12);
    EXPECT_TRUE(white(at(130 + 25, 12))) << "no preview, nothing printed";
}

}  // namespace
