// The bitmap and PDF export: every type written from the page's picture
// and read back by independent tools (netpbm, PIL, tiffinfo, poppler,
// qpdf), the picture's size by quality, and a failed save that keeps the
// old file and says so.
#include "docwin_fixture.h"

#include "../support/files.h"
#include "../support/need_tool.h"
#include "../support/run_tool.h"

#include "exchange/expbitmap.h"
#include "exchange/expclass.h"
#include "platform/toolkit/headless.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

using namespace docwin_test;
using run_tool::run_output;
using run_tool::shell_quoted;

namespace {

bool have_python_pil()
{
    int st = 0;
    run_output("/usr/bin/python3 -c 'import PIL' 2>/dev/null", &st);
    return st == 0;
}

// "W H r,g,b r,g,b ..." of the picture at the sampled points (fractions of
// the width and height), read by PIL.
std::string pil_probe(const std::string& path)
{
    const std::string script =
        "import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1]);fmt=im.format;mode=im.mode;im=im.convert('RGB')\n"
        "w,h=im.size\nprint(fmt,mode,w,h,' '.join('%d,%d,%d'%im.getpixel((int(w*fx),int(h*fy))) for fx,fy in "
        "((0.2,0.75),(0.8,0.25),(0.5,0.5))))\n";
    int st = 0;
    return run_output("/usr/bin/python3 -c " + shell_quoted(script) + " " + shell_quoted(path) + " 2>&1", &st);
}

class ExpBitmap : public DocWinTest {
  protected:
    void SetUp() override
    {
        DocWinTest::SetUp();
        dir = test_files::make_scratch_dir("expbmp");
    }
    void TearDown() override
    {
        test_files::remove_scratch_dir(dir);
        DocWinTest::TearDown();
    }
    // A 300 x 200 mm page with a red box at the lower left and a blue one
    // at the upper right.
    DocContext* page()
    {
        DocContext* d = window_doc(400, 300);
        if (!d) return nullptr;
        d->page_width = 300;
        d->page_height = 200;
        view_layout(d, 0);
        add_object(d, {box(30, 20, 90, 80)}, 0xFF0000);
        add_object(d, {box(210, 120, 270, 180)}, 0x0000FF);
        return d;
    }
    std::string dir;
};

}  // namespace

TEST_F(ExpBitmap, EveryTypeIsReadBackWithThePagesPixels)
{
    NEED_TOOL(have_python_pil(), "python3-pil");
    DocContext* d = page();
    ASSERT_NE(d, nullptr);
    struct Case {
        int id;
        const char* file;
        const char* format;
        const char* mode;
    } cases[] = {{9, "a.jpg", "JPEG", "RGB"},       {11, "a.tif", "TIFF", "RGB"}, {12, "b.tif", "TIFF", "RGB"},
                 {13, "a.gif", "GIF", "P"},         {14, "a.psd", "PSD", "RGB"},  {15, "a.png", "PNG", "RGB"}};
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.file;
        int result = 0;
        EXPECT_EQ(exp_bitmap(d, c.id, path.c_str(), 0, &result), 0);
        ASSERT_EQ(result, 1) << c.file;
        const std::string probe = pil_probe(path);
        // quality 0: 500 x 333 pixels; red, blue, white where the page has them
        EXPECT_EQ(probe.substr(0, probe.find(' ', probe.find(' ', probe.find(' ') + 1) + 1)),
                  std::string(c.format) + " " + c.mode + " 500")
            << probe;
        int w, h, r1, g1, b1, r2, g2, b2, r3, g3, b3;
        char f[16], m[16];
        ASSERT_EQ(std::sscanf(probe.c_str(), "%15s %15s %d %d %d,%d,%d %d,%d,%d %d,%d,%d", f, m, &w, &h, &r1, &g1, &b1,
                              &r2, &g2, &b2, &r3, &g3, &b3),
                  13)
            << probe;
        EXPECT_EQ(h, 333);
        const int tol = c.id == 9 ? 24 : 0;  // JPEG within a small difference
        EXPECT_NEAR(r1, 255, tol) << c.file;
        EXPECT_NEAR(g1 + b1, 0, 2 * tol) << c.file;
        EXPECT_NEAR(b2, 255, tol) << c.file;
        EXPECT_NEAR(r2 + g2, 0, 2 * tol) << c.file;
        EXPECT_NEAR(r3 + g3 + b3, 765, 3 * tol) << c.file;
    }
    // the LZW one is compressed as LZW, the plain one not
    if (run_tool::on_path("tiffinfo")) {
        int st = 0;
        EXPECT_NE(run_output("tiffinfo " + shell_quoted(dir + "/b.tif") + " 2>&1", &st).find("LZW"), std::string::npos);
        EXPECT_EQ(run_output("tiffinfo " + shell_quoted(dir + "/a.tif") + " 2>&1", &st).find("LZW"), std::string::npos);
    } else {
        NEED_TOOL(false, "tiffinfo (libtiff-tools)");
    }
    // netpbm decodes them independently of PIL
    NEED_TOOL(run_tool::on_path("pngtopnm"), "netpbm");
    for (const char* cmd : {"pngtopnm a.png", "jpegtopnm a.jpg", "tifftopnm a.tif", "tifftopnm b.tif", "giftopnm a.gif"}) {
        int st = 0;
        const std::string out = run_output("cd " + shell_quoted(dir) + " && " + cmd + " 2>/dev/null", &st);
        EXPECT_EQ(out.substr(0, 12), "P6\n500 333\n2") << cmd;
    }
}

// The picture of the 300 x 200 mm page is 500 x 333 pixels: 42.333 by
// 42.291 pixels an inch. Each format that carries a resolution carries
// that one, as closely as its numbers allow, read back by PIL (and by
// tiffinfo): a reader sizes the picture as the page.
TEST_F(ExpBitmap, EveryTypeCarriesThePicturesResolution)
{
    NEED_TOOL(have_python_pil(), "python3-pil");
    DocContext* d = page();
    ASSERT_NE(d, nullptr);
    const double x_dpi = 500 * 25.4 / 300, y_dpi = 333 * 25.4 / 200;
    // What PIL reads of each: "unit x y" (the TIFF's, PSD's or JFIF's unit;
    // "dpi" for PIL's inches of a PNG's pixels a metre).
    const std::string script =
        "import sys, struct\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
        "if im.format == 'TIFF':\n"
        "    t = im.tag_v2\n    print('inch' if t.get(296) == 2 else t.get(296), float(t[282]), float(t[283]))\n"
        "elif im.format == 'PNG':\n"
        "    print('dpi', *im.info.get('dpi', (0, 0)))\n"
        "elif im.format == 'JPEG':\n"
        "    print({0: 'none', 1: 'inch', 2: 'cm'}[im.info['jfif_unit']], *im.info['jfif_density'])\n"
        "elif im.format == 'PSD':\n"
        "    r = [data for rid, name, data in im.resources if rid == 1005]\n"
        "    h, hu, wu, v, vu, hgu = struct.unpack('>IHHIHH', r[0]) if r else (0, 0, 0, 0, 0, 0)\n"
        "    print('inch' if hu == 1 and vu == 1 else hu, h / 65536, v / 65536)\n";
    struct Case {
        int id;
        const char* file;
        const char* unit;
        double x, y, tolerance;  // as the format holds them
    } cases[] = {
        {11, "a.tif", "inch", x_dpi, y_dpi, 1e-4},
        {12, "b.tif", "inch", x_dpi, y_dpi, 1e-4},
        {14, "a.psd", "inch", x_dpi, y_dpi, 1.0 / 65536},
        // JFIF: whole dots an inch
        {9, "a.jpg", "inch", 42, 42, 0},
        // pHYs: whole pixels a metre (1667 and 1665), as PIL gives them in inches
        {15, "a.png", "dpi", 1667 * 0.0254, 1665 * 0.0254, 1e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir + "/" + c.file;
        int result = 0;
        exp_bitmap(d, c.id, path.c_str(), 0, &result);
        ASSERT_EQ(result, 1);
        int st = 0;
        const std::string got =
            run_output("/usr/bin/python3 -c " + shell_quoted(script) + " " + shell_quoted(path) + " 2>&1", &st);
        char unit[16] = "";
        double x = 0, y = 0;
        ASSERT_EQ(std::sscanf(got.c_str(), "%15s %lf %lf", unit, &x, &y), 3) << got;
        EXPECT_STREQ(unit, c.unit) << got;
        EXPECT_NEAR(x, c.x, c.tolerance) << got;
        EXPECT_NEAR(y, c.y, c.tolerance) << got;
        // the picture's size as a reader takes it from that
        EXPECT_NEAR(500 / x * 25.4, 300, 300 * 0.5 / 42) << got;
        EXPECT_NEAR(333 / y * 25.4, 200, 200 * 0.5 / 42) << got;
    }
    NEED_TOOL(run_tool::on_path("tiffinfo"), "tiffinfo (libtiff-tools)");
    int st = 0;
    const std::string info = run_output("tiffinfo " + shell_quoted(dir + "/a.tif") + " 2>&1", &st);
    EXPECT_NE(info.find("Resolution: 42.3333, 42.291 pixels/inch"), std::string::npos) << info;
}

TEST_F(ExpBitmap, ThePdfHasThePagesSizeAndItsPicture)
{
    NEED_TOOL(run_tool::on_path("pdfinfo") && run_tool::on_path("pdftoppm"), "poppler-utils");
    DocContext* d = page();
    ASSERT_NE(d, nullptr);
    const std::string pdf = dir + "/a.pdf", png = dir + "/a.png";
    int result = 0;
    exp_bitmap(d, 10, pdf.c_str(), 0, &result);
    ASSERT_EQ(result, 1);
    exp_bitmap(d, 15, png.c_str(), 0, &result);
    int st = 0;
    const std::string info = run_output("pdfinfo " + shell_quoted(pdf) + " 2>&1", &st);
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    // 300 x 200 mm = 850.394 x 566.929 points
    EXPECT_NE(info.find("850.394 x 566.929 pts"), std::string::npos) << info;
    if (run_tool::on_path("qpdf")) {
        run_output("qpdf --check " + shell_quoted(pdf) + " >/dev/null 2>&1", &st);
        EXPECT_EQ(st, 0);
    }
    // rastered at 500 pixels across it matches the PNG export at sampled points
    run_output("pdftoppm -png -singlefile -scale-to-x 500 -scale-to-y 333 " + shell_quoted(pdf) + " " +
                   shell_quoted(dir + "/r"),
               &st);
    ASSERT_EQ(st, 0);
    PngPixels a, b;
    ASSERT_TRUE(png_read_pixels(dir + "/r.png", a));
    ASSERT_TRUE(png_read_pixels(png, b));
    for (auto [x, y] : {std::pair{100, 83}, {400, 258}, {250, 166}, {60, 300}}) {
        const uint32_t pa = a.at(x, y), pb = b.at(x, y);
        for (int s : {0, 8, 16}) EXPECT_NEAR(int((pa >> s) & 0xFF), int((pb >> s) & 0xFF), 16) << x << "," << y;
    }
}

TEST_F(ExpBitmap, QualityGivesTheEdgeAndGifHasEightBits)
{
    struct Case {
        int32_t flags;
        int edge;
    } cases[] = {{0x000, 500}, {0x090, 5000}, {0x040, 2500}};
    for (const Case& c : cases) EXPECT_EQ(exp_bitmap_edge(c.flags), c.edge) << c.flags;
    EXPECT_EQ(exp_class_lookup(13)->bitmap->bits, 8);
    for (int id : {9, 10, 11, 12, 14, 15}) EXPECT_EQ(exp_class_lookup(id)->bitmap->bits, 24) << id;
    for (int id : {0, 1, 2, 8}) EXPECT_EQ(exp_class_lookup(id)->bitmap, nullptr) << id;
    EXPECT_EQ(exp_class_lookup(9)->bitmap->quality, 80);
    DocContext* d = page();
    ASSERT_NE(d, nullptr);
    const std::string path = dir + "/big.png";
    int result = 0;
    exp_bitmap(d, 15, path.c_str(), 0x090, &result);
    ASSERT_EQ(result, 1);
    PngPixels p;
    ASSERT_TRUE(png_read_pixels(path, p));
    EXPECT_EQ(p.width, 5000);
    EXPECT_EQ(p.height, 3333);
}

TEST_F(ExpBitmap, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    DocContext* d = page();
    ASSERT_NE(d, nullptr);
    // a vector type or an unknown one writes nothing
    int result = 7;
    const std::string path = dir + "/old.png";
    test_files::spit(path, "old contents");
    EXPECT_EQ(exp_bitmap(d, 0, path.c_str(), 0, &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(test_files::slurp(path), "old contents");
    // a page that cannot be rendered leaves the file
    d->page_width = 0;
    exp_bitmap(d, 15, path.c_str(), 0, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(test_files::slurp(path), "old contents");
    d->page_width = 300;
    // a directory the new file cannot be made in: the old file stays, the
    // user is told with the path
    if (geteuid() != 0) {
        chmod(dir.c_str(), 0500);
        xvt_headless_clear_shown();
        exp_bitmap(d, 15, path.c_str(), 0, &result);
        chmod(dir.c_str(), 0700);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(test_files::slurp(path), "old contents");
        ASSERT_FALSE(xvt_headless_shown().empty());
        EXPECT_NE(xvt_headless_shown().back().text.find("kann nicht gesichert werden"), std::string::npos);
        EXPECT_NE(xvt_headless_shown().back().text.find(path), std::string::npos);
    }
    // a file that cannot be made at all is reported with its path too
    xvt_headless_clear_shown();
    const std::string lost = dir + "/no/such/dir/x.png";
    exp_bitmap(d, 15, lost.c_str(), 0, &result);
    EXPECT_EQ(result, -1);
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_NE(xvt_headless_shown().back().text.find(lost), std::string::npos);
    // a good save replaces it and leaves no other file
    exp_bitmap(d, 15, path.c_str(), 0, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(test_files::slurp(path).substr(1, 3), "PNG");
    int st = 0;
    EXPECT_EQ(run_output("ls " + shell_quoted(dir), &st), "old.png\n");
}
