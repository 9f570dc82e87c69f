// PostScript imports checked against ghostscript: pstoedit's example files
// turned into the Illustrator-3 dialect by ghostscript's ps2ai.ps, a
// FreeHand-dialect file of real PostScript words, EPS files written by the
// eps2write device, and a binary EPS file around a ps2ai file. Ghostscript
// draws each file; the import must cover the same pixels (filled areas)
// or lie on drawn pixels (every point), after the drawing's lower left
// corner is put where ghostscript drew it.
#include "../support/ghostscript.h"
#include "../support/png_pixels.h"
#include "import_env.h"

#include "geometry/geom.h"
#include "platform/os/bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using import_test::drawn_lines;
using import_test::ImportEnv;
using import_test::Line;
using import_test::Path;
using import_test::Pt;
using import_test::text_of;

const char* const EXAMPLES = "/usr/share/doc/pstoedit/examples";
// Millimetres per point; at 72 dpi a point is a pixel.
constexpr double PT = 0.3527778;

// A small black square from (1, 1) to (4, 4) points in the Illustrator-3
// dialect: drawn by ghostscript and imported, it puts the drawing's lower
// left corner at (1, 1) points in both.
const char* const AI_MARKER = " 0 0 0 1.0 k\n 1 1 m\n 4 1 l\n 4 4 l\n 1 4 l\n 1 1 l\nF\n";
constexpr Pt MARKER_AT = {1.0, 1.0};

// Dark pixels of ghostscript's grey picture.
struct Mask {
    int w = 0, h = 0;
    std::vector<uint8_t> dark;
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && dark[size_t(y) * w + x]; }
};

Mask read_mask(const std::string& png)
{
    Mask m;
    PngPixels pixels;
    std::string error;
    EXPECT_TRUE(png_read_pixels(png, pixels, &error)) << error;
    m.w = pixels.width;
    m.h = pixels.height;
    m.dark.resize(size_t(m.w) * m.h);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) m.dark[size_t(y) * m.w + x] = (pixels.at(x, y) & 0xFF) < 250;
    return m;
}

// Imported millimetres to page points (y up): the import's lower left
// corner (0, 0) lies at origin on the page.
Pt to_page(const Pt& p, const Pt& origin)
{
    return {p.x / PT + origin.x, p.y / PT + origin.y};
}

// The imported paths filled by the even-odd rule, sampled at the pixel
// centres of a picture of the page.
std::vector<uint8_t> fill_even_odd(const std::vector<Line>& lines, const Pt& origin, int w, int h)
{
    std::vector<uint8_t> out(size_t(w) * h);
    for (int row = 0; row < h; ++row) {
        const double y = h - row - 0.5;
        std::vector<double> xs;
        for (const Line& l : lines)
            for (size_t i = 0; i < l.size(); ++i) {
                const Pt a = to_page(l[i], origin), b = to_page(l[(i + 1) % l.size()], origin);
                if ((a.y <= y) != (b.y <= y)) xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
            }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = std::max(0, int(std::ceil(xs[i] - 0.5))); x < w && x + 0.5 < xs[i + 1]; ++x)
                out[size_t(row) * w + x] = 1;
    }
    return out;
}

// Intersection over union of the filled pixels.
double overlap(const std::vector<uint8_t>& a, const Mask& b)
{
    long both = 0, either = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        both += a[i] && b.dark[i];
        either += a[i] || b.dark[i];
    }
    return either ? double(both) / double(either) : 1.0;
}

// The share of the imported points (corners and spline knots) that lie
// within one pixel of a pixel ghostscript drew, and the first that does not.
double points_on_drawing(OutlineContainer* c, const Pt& origin, const Mask& m, std::string* first_off)
{
    long all = 0, on = 0;
    for (const Path& p : import_test::all_paths(c))
        for (const import_test::P& q : p) {
            const Pt page = to_page({q.x, q.y}, origin);
            const int px = int(std::floor(page.x)), row = m.h - 1 - int(std::floor(page.y));
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) near = m.at(px + dx, row + dy);
            ++all;
            if (near) {
                ++on;
            } else if (first_off->empty()) {
                *first_off = "(" + std::to_string(page.x) + ", " + std::to_string(page.y) + ") pt";
            }
        }
    return all ? double(on) / double(all) : 0.0;
}

class ImportPsReal : public ImportEnv {
  protected:
    void SetUp() override
    {
        ImportEnv::SetUp();
        if (!ghostscript::available() || ghostscript::ps2ai_path().empty())
            FAIL() << "ghostscript and its ps2ai.ps are needed (.ci/packages.d/exchange.txt)";
    }

    // The file with the marker put in before its trailer, or at its end
    // when it has none (ps2ai writes none for a file without showpage).
    std::string with_marker(const std::string& ai)
    {
        std::string text = test_files::slurp(ai);
        const size_t at = text.find("%%Trailer");
        text.insert(at == std::string::npos ? text.size() : at, AI_MARKER);
        const std::string out = ai + ".marked";
        test_files::spit(out, text);
        return out;
    }

    // Detects and converts the file: the container (the test fails when
    // either fails); the job's creator in *row.
    OutlineContainer* import(const std::string& path, int32_t* row, std::string* name = nullptr)
    {
        ImportJob job = job_for(path);
        EXPECT_EQ(imp_detect_type(&job), 0) << path;
        EXPECT_EQ(job.type, IMP_TYPE_EPS) << path;
        *row = job.creator_index;
        if (name) *name = job.creator_name ? job.creator_name : "";
        OutlineContainer* c = nullptr;
        EXPECT_EQ(imp_convert(&job, nullptr, &c), 0) << path;
        expect_temp_empty();
        return c;
    }
};

// pstoedit's examples without pictures whose drawing is more than text,
// in ps2ai's dialect; all are compared point by point, the filled ones by
// area too. (spiral.ps is only text: its file imports to nothing.)
TEST_F(ImportPsReal, Ps2aiExamplesAgreeWithGhostscript)
{
    const struct {
        const char* name;
        bool area;
    } examples[] = {
        {"closepathtest", false}, {"pathtest", false}, {"eofill", true}, {"colrtest", false}, {"eschertr", false},
    };
    for (const auto& e : examples) {
        SCOPED_TRACE(e.name);
        const std::string ai = root + "/" + e.name + ".ai";
        ASSERT_TRUE(ghostscript::ps2ai(std::string(EXAMPLES) + "/" + e.name + ".ps", ai));
        const std::string marked = with_marker(ai);
        const std::string png = root + "/" + e.name + ".png";
        ASSERT_TRUE(ghostscript::render_gray(marked, png));
        const Mask mask = read_mask(png);
        ASSERT_GT(mask.w, 0);
        const std::string centres = root + "/" + e.name + "-centres.png";
        ASSERT_TRUE(ghostscript::render_gray(marked, centres, 72, true));
        const Mask filled = read_mask(centres);

        int32_t row = -1;
        std::string name;
        OutlineContainer* c = import(marked, &row, &name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(row, 8);
        EXPECT_EQ(name, "Adobe Illustrator");
        std::string off;
        EXPECT_EQ(points_on_drawing(c, MARKER_AT, mask, &off), 1.0) << "first point off the drawing: " << off;
        if (e.area) {
            EXPECT_GE(overlap(fill_even_odd(drawn_lines(c), MARKER_AT, filled.w, filled.h), filled), 0.97);
        }
        cnta_free(c);
    }
}

// spiral.ps draws only text, which the import leaves out: it converts to
// no path.
TEST_F(ImportPsReal, TextOnlyExampleImportsNothing)
{
    const std::string ai = root + "/spiral.ai";
    ASSERT_TRUE(ghostscript::ps2ai(std::string(EXAMPLES) + "/spiral.ps", ai));
    int32_t row = -1;
    OutlineContainer* c = import(ai, &row);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(row, 8);
    EXPECT_TRUE(import_test::all_paths(c).empty()) << text_of(import_test::all_paths(c));
    cnta_free(c);
}

// A FreeHand file is real PostScript in its words: curves, concat arrays,
// saved and restored transforms, all filled. The import's extent is the
// box ghostscript finds, its filled area the one ghostscript fills, and
// its points lie on what ghostscript draws.
TEST_F(ImportPsReal, FreeHandDialectAgreesWithGhostscript)
{
    const std::string ps = root + "/freehand.eps";
    test_files::spit(ps, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 400 400\n%%Creator: FreeHand\n"
                         "/layersave save def\n"
                         "gsave [1 0 0 1 100 80] concat\n"
                         "newpath 0 0 moveto 120 0 lineto 120 60 lineto 120 120 60 120 0 120 curveto 0 0 lineto "
                         "closepath fill\n"
                         "gsave [0.5 0 0 2 150 0] concat\n"
                         "newpath 0 0 moveto 80 0 lineto 80 40 0 80 0 40 curveto closepath fill\n"
                         "grestore\n"
                         "newpath 200 200 moveto 260 200 lineto 260 260 lineto closepath fill\n"
                         "grestore\n"
                         "newpath 20 300 moveto 20 340 60 340 60 300 curveto 60 260 20 260 20 300 curveto "
                         "closepath fill\n"
                         "layersave restore showpage\n");
    ghostscript::Box box;
    ASSERT_TRUE(ghostscript::bbox(ps, &box));
    const std::string png = root + "/freehand.png";
    ASSERT_TRUE(ghostscript::render_gray(ps, png));
    const Mask mask = read_mask(png);
    ASSERT_GT(mask.w, 0);
    const std::string centres = root + "/freehand-centres.png";
    ASSERT_TRUE(ghostscript::render_gray(ps, centres, 72, true));
    const Mask filled = read_mask(centres);

    int32_t row = -1;
    OutlineContainer* c = import(ps, &row);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(row, 13);
    const std::vector<Line> lines = drawn_lines(c);
    double w = 0, h = 0;
    for (const Line& l : lines)
        for (const Pt& p : l) w = std::max(w, p.x / PT), h = std::max(h, p.y / PT);
    EXPECT_NEAR(w, box.x1 - box.x0, 1.0);
    EXPECT_NEAR(h, box.y1 - box.y0, 1.0);
    const Pt origin = {box.x0, box.y0};
    std::string off;
    EXPECT_EQ(points_on_drawing(c, origin, mask, &off), 1.0) << "first point off the drawing: " << off;
    EXPECT_GE(overlap(fill_even_odd(lines, origin, filled.w, filled.h), filled), 0.97);
    cnta_free(c);
}

// EPS written by ghostscript's eps2write holds its drawing in the words
// of PDF (cm, re, rg, h), none of which a creator row knows: detection
// falls back on the plain header (row 5, "FreeHand 7.x", from the start)
// and the conversion reads the m, l and c paths with row 5's words. The
// drawing's transform (0.1 0 0 0.1 0 0 cm) is lost: the paths arrive in
// tenths of a point.
TEST_F(ImportPsReal, Eps2writeFilesConvertWithRowFive)
{
    const std::string ps = root + "/drawing.ps";
    test_files::spit(ps, "%!PS\nnewpath 100 100 moveto 200 100 lineto 200 150 lineto closepath 0 0 1 setrgbcolor fill\n"
                         "0 setgray 2 setlinewidth newpath 50 300 moveto 100 400 150 400 200 300 curveto stroke\n"
                         "newpath 300 300 40 0 360 arc closepath fill\nshowpage\n");
    const std::string eps = root + "/drawing.eps";
    ASSERT_TRUE(ghostscript::eps2write(ps, eps));

    ImportJob job = job_for(eps);
    ASSERT_EQ(imp_detect_type(&job), 0);
    EXPECT_EQ(job.type, IMP_TYPE_EPS);
    EXPECT_EQ(job.creator_index, 5);
    EXPECT_STREQ(job.creator_name, "FreeHand 7.x");
    EXPECT_EQ(job.detected.data_start, 0);
    OutlineContainer* c = nullptr;
    ASSERT_EQ(imp_convert(&job, nullptr, &c), 0);
    const std::vector<Path> paths = import_test::all_paths(c);
    cnta_free(c);
    expect_temp_empty();

    // The triangle: three straight points, 1000 by 500 tenths of a point.
    // The curve: from its move 1500 tenths to the right, through spline
    // points that rise 750 tenths at most.
    const double u = PT;
    bool triangle = false, curve = false;
    for (const Path& p : paths) {
        if (p.size() == 3 && p[1].code == PT_LINE && p[2].code == PT_LINE)
            triangle = triangle ||
                       (std::fabs(p[1].x - p[0].x - 1000 * u) < 1e-6 && std::fabs(p[1].y - p[0].y) < 1e-6 &&
                        std::fabs(p[2].x - p[0].x - 1000 * u) < 1e-6 && std::fabs(p[2].y - p[0].y - 500 * u) < 1e-6);
        if (p.size() > 3 && p[1].code == PT_SPLINE) {
            double top = 0;
            for (const import_test::P& q : p) top = std::max(top, q.y - p[0].y);
            curve = curve || (std::fabs(p.back().x - p[0].x - 1500 * u) < 1e-6 &&
                              std::fabs(p.back().y - p[0].y) < 1e-6 && std::fabs(top - 750 * u) < 1);
        }
    }
    EXPECT_TRUE(triangle) << text_of(paths);
    EXPECT_TRUE(curve) << text_of(paths);
}

// A binary EPS file around a ps2ai file, its preview behind the
// PostScript section: detection searches the section, and the conversion
// reads it alone, giving what the plain file gives.
TEST_F(ImportPsReal, BinaryEpsReadsItsPostScriptSection)
{
    const std::string ai = root + "/pathtest.ai";
    ASSERT_TRUE(ghostscript::ps2ai(std::string(EXAMPLES) + "/pathtest.ps", ai));
    const std::string section = test_files::slurp(ai);
    // A preview whose bytes would draw a long line if they were read.
    const std::string preview = "\n 0 0 m\n 5000 5000 l\n";
    std::string header(30, '\0');
    uint8_t v[4];
    const uint32_t fields[] = {30, uint32_t(section.size()),      0,
                               0,  uint32_t(30 + section.size()), uint32_t(preview.size())};
    header[0] = char(0xC5), header[1] = char(0xD0), header[2] = char(0xD3), header[3] = char(0xC6);
    for (int i = 0; i < 6; ++i) {
        put_le32(v, fields[i]);
        header.replace(size_t(4 + 4 * i), 4, reinterpret_cast<char*>(v), 4);
    }
    header[28] = header[29] = char(0xFF);
    const std::string eps = root + "/pathtest.eps";
    test_files::spit(eps, header + section + preview);

    ImportJob plain_job = job_for(ai);
    ASSERT_EQ(imp_detect_type(&plain_job), 0);
    ImportJob job = job_for(eps);
    ASSERT_EQ(imp_detect_type(&job), 0);
    EXPECT_EQ(job.creator_index, 8);
    EXPECT_EQ(job.detected.data_start, plain_job.detected.data_start + 30);
    EXPECT_EQ(job.detected.ps_length, int32_t(section.size()) - plain_job.detected.data_start);

    OutlineContainer* plain = nullptr;
    OutlineContainer* binary = nullptr;
    ASSERT_EQ(imp_convert(&plain_job, nullptr, &plain), 0);
    ASSERT_EQ(imp_convert(&job, nullptr, &binary), 0);
    const std::string want = text_of(import_test::all_paths(plain)), got = text_of(import_test::all_paths(binary));
    cnta_free(plain);
    cnta_free(binary);
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(got, want);
    expect_temp_empty();
}

}  // namespace
