// The PostScript writer: the lines it writes for paths, clip rectangles,
// images and EPS brackets, and what ghostscript makes of them.
#include "ps_fixture.h"

#include "core/bus.h"
#include "core/msgcodes.h"
#include "document/object.h"
#include "platform/draw/dc.h"
#include "platform/imaging/image.h"
#include "render/bitmaps/bmpimage.h"
#include "../../support/need_tool.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>

using namespace ps_test;

namespace {

// A closed ring of n points around (cx, cy), counter-clockwise.
std::vector<PathPoint> ring(double cx, double cy, double r, int n)
{
    // Gives n + 1 points, the last repeating the first, so the outline is closed by its own
    // coordinates.
    std::vector<PathPoint> v;
    for (int i = 0; i <= n; ++i) {
        // The index is taken modulo n so that the last point has angle 0 again and matches the
        // first to the bit; cos and sin of a rounded 2 pi could differ from it slightly.
        const double a = 2 * M_PI * (i % n) / n;
        v.push_back(pt(i == 0 ? PT_MOVE : PT_LINE, cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    return v;
}

// The letter O: an outer ring and a hole.
std::vector<PathPoint> letter_o()
{
    // The hole keeps its own PT_MOVE and so stays a second subpath. Both rings run
    // counter-clockwise, so a nonzero winding fill would cover the hole; it shows as open only
    // under the even-odd rule.
    std::vector<PathPoint> o = ring(50, 50, 30, 48);
    const std::vector<PathPoint> hole = ring(50, 50, 12, 24);
    o.insert(o.end(), hole.begin(), hole.end());
    return o;
}

// A "C": the outer arc over 300 degrees and the inner arc back, one
// subpath whose chords would cover the opening if it were closed early.
std::vector<PathPoint> letter_c(int n)
{
    // The arcs run from 30 to 330 degrees, which leaves the opening on the right. The outer radius
    // is 30 mm, the inner one 15 mm, and the result has 2 * (n + 1) + 1 points.
    std::vector<PathPoint> v;
    for (int i = 0; i <= n; ++i) {
        const double a = (30 + 300.0 * i / n) * M_PI / 180;
        v.push_back(pt(i == 0 ? PT_MOVE : PT_LINE, 50 + 30 * std::cos(a), 50 + 30 * std::sin(a)));
    }
    // Going back from i = n makes the first inner point follow the last outer one at the same
    // angle, so the line between them is the straight end of the C at 330 degrees.
    for (int i = n; i >= 0; --i) {
        const double a = (30 + 300.0 * i / n) * M_PI / 180;
        v.push_back(pt(PT_LINE, 50 + 15 * std::cos(a), 50 + 15 * std::sin(a)));
    }
    v.push_back(v.front());
    // The copied first point still carries PT_MOVE, which would start a new subpath instead of
    // drawing the closing edge.
    v.back().code = PT_LINE;
    return v;
}

int count(const std::vector<std::string>& lines, const std::string& s)
{
    // Whole lines are compared, so the trailing blank of an operator line such as "f " has to be
    // part of the argument.
    return int(std::count(lines.begin(), lines.end(), s));
}

bool ends_with(const std::string& s, const std::string& tail)
{
    // The length is tested first because the unsigned subtraction would wrap round for a line
    // shorter than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Full black ink as ghostscript's colour management renders it (a very
// dark brown-black).
bool black(uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) < 0x50 && ((rgb >> 8) & 0xFF) < 0x50 && (rgb & 0xFF) < 0x50;
}
bool white(uint32_t rgb)
{
    return (rgb & 0xFFFFFF) == 0xFFFFFF;
}

using PsWriter = PsDevice;

// The captured lines are checked first, then the picture ghostscript makes of them. The colour
// line comes from ps_object_begin, so that call has to precede the path. The expected coordinates
// are millimetres turned into points: the outer ring starts at x = 50 + 30 = 80 mm, which is
// 226.77, the hole at 62 mm, which is 175.75, and both at y = 50 mm, which is 141.73.
TEST_F(PsWriter, AFilledLetterOIsOnePathOfTwoSubpathsFilledEvenOddWithItsHoleOpen)
{
    DocObject obj{};
    ps_object_begin(0, &obj);
    print_path(letter_o(), &obj);
    const std::vector<std::string>& l = sent().lines;
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[0], "0.00 0.00 0.00 1.00 k");
    EXPECT_EQ(l[1], "*u ");
    EXPECT_EQ(l[2], "226.77 141.73 m");
    // The second subpath begins after a closepath; the path ends with
    // closepath and the even-odd fill.
    const auto hole = std::find(l.begin(), l.end(), "175.75 141.73 m");
    ASSERT_NE(hole, l.end());
    EXPECT_EQ(*(hole - 1), "f ");
    EXPECT_EQ(l[l.size() - 2], "f ");
    EXPECT_EQ(l.back(), "*U ");
    // One fill operator per subpath, both inside a single *u ... *U pair: the pair is what joins
    // the two rings into one even-odd area.
    EXPECT_EQ(count(l, "f "), 2);
    EXPECT_EQ(count(l, "*u "), 1);

    NEED_TOOL(ghostscript::available(), "ghostscript is not installed");
    const std::string file = page_file("o.ps");
    std::string messages;
    ASSERT_TRUE(gs_reads(file, &messages)) << messages;
    const int H = 300;
    const PngPixels px = raster(file, 300, H);
    // Page millimetres count from the bottom left, raster rows from the top, with one pixel to a
    // point. For 50 mm the column is int(141.73) = 141 and the row 299 - 141 = 158.
    auto at_mm = [&](double x, double y) { return px.at(int(x * PT_PER_MM), H - 1 - int(y * PT_PER_MM)); };
    EXPECT_TRUE(white(at_mm(50, 50))) << "the hole stays open";
    // The samples lie well away from the edges: the centre is inside the hole of radius 12, 20 and
    // 25 mm fall between the radii 12 and 30, and 35 mm is beyond the outer ring.
    EXPECT_TRUE(black(at_mm(50 + 20, 50))) << "the ring is filled";
    EXPECT_TRUE(black(at_mm(50, 50 - 25)));
    EXPECT_TRUE(white(at_mm(50 + 35, 50))) << "outside";
}

TEST_F(PsWriter, AnUnfilledObjectStrokesEachContour)
{
    DocObject obj{};
    obj.flags = OBJF_NOFILL;
    print_path(letter_o(), &obj);
    const std::vector<std::string>& l = sent().lines;
    EXPECT_EQ(count(l, "stroke "), 2);
    EXPECT_EQ(count(l, "f "), 0);
    EXPECT_EQ(count(l, "*U "), 0);
    // Without an object the outlines are stroked as well.
    sent() = Sent{};
    // A second path in the same test needs first_path set to 1 by hand as well as emptied output,
    // or the counts would mix both runs.
    record.first_path = 1;
    print_path(letter_o(), nullptr);
    EXPECT_EQ(count(sent().lines, "stroke "), 2);
}

// A subpath split by a full buffer goes on in the next flush: its kept
// point is not written again and nothing closes it early, so the fill is
// that of the whole subpath.
TEST_F(PsWriter, ASubpathSplitByAFullBufferIsContinuedNotClosed)
{
    DocObject obj{};
    const std::vector<PathPoint> c = letter_c(150);
    print_path(c, &obj);
    // The unsplit path is saved here, before the captured lines are cleared for the second run.
    const std::string whole = page_file("whole.ps");

    sent() = Sent{};
    record.first_path = 1;
    // The path has 2 * 151 + 1 = 303 points. With at most 40 in a buffer, seven flushes take no
    // more than 280, so at least seven must happen before the final one.
    set_limit(40);
    int flushes = 0;
    for (const PathPoint& p : c)
        if (ps_path_point(&p)) {
            // The second argument 0 says that the path goes on; the call after the loop passes 1
            // to end it.
            ps_path_flush(&obj, 0);
            ++flushes;
        }
    ps_path_flush(&obj, 1);
    EXPECT_GE(flushes, 7);
    const std::vector<std::string>& l = sent().lines;
    int moves = 0, draws = 0;
    for (const std::string& s : l) {
        moves += ends_with(s, " m");
        draws += ends_with(s, " L");
    }
    EXPECT_EQ(moves, 1);
    // The first point is the one move and the other 302 are lines. A carried point written twice
    // would raise the count, a lost one would lower it.
    EXPECT_EQ(draws, int(c.size()) - 1) << "every point once";
    EXPECT_EQ(count(l, "f "), 1);
    // The fill is the last line but one, so no earlier flush has filled a part of the shape.
    EXPECT_EQ(l[l.size() - 2], "f ");

    NEED_TOOL(ghostscript::available(), "ghostscript is not installed");
    const std::string split = page_file("split.ps");
    ASSERT_TRUE(gs_reads(split));
    const PngPixels a = raster(whole, 300, 300), b = raster(split, 300, 300);
    ASSERT_EQ(a.rgb.size(), b.rgb.size());
    EXPECT_TRUE(a.rgb == b.rgb) << "the split path fills as the whole one";
    EXPECT_TRUE(white(a.at(int(80 * PT_PER_MM), 300 - int(50 * PT_PER_MM)))) << "the opening of the C";
}

TEST_F(PsWriter, ABezierSegmentIsNeverSplitByAFlush)
{
    // A limit of 12 falls inside a curve: after the move, the points come in threes, so the 12th
    // is the second control point of the fourth segment. A buffer that went by the count alone
    // would report full there and tear the curve.
    set_limit(12);
    DocObject obj{};
    std::vector<PathPoint> path{pt(PT_MOVE, 0, 0)};
    for (int i = 0; i < 30; ++i) {
        const double x = 3.0 * i;
        path.push_back(pt(PT_BEZIER_CTRL, x + 1, 2));
        path.push_back(pt(PT_BEZIER_CTRL, x + 2, 2));
        path.push_back(pt(PT_BEZIER_END, x + 3, 0));
    }
    for (const PathPoint& p : path) {
        const int full = ps_path_point(&p);
        if (p.code == PT_BEZIER_CTRL) {
            // Full may be reported on the move or on an end point, where the curve so far is
            // complete, but not between control points.
            EXPECT_EQ(full, 0);
        }
        if (full) ps_path_flush(&obj, 0);
    }
    ps_path_flush(&obj, 1);
    int curves = 0, lines = 0;
    for (const std::string& s : sent().lines) {
        curves += ends_with(s, " c");
        lines += ends_with(s, " L");
    }
    // All 30 segments must come out as whole curves. A segment broken by a flush would be missing
    // here or turn up as a line below.
    EXPECT_EQ(curves, 30);
    EXPECT_EQ(lines, 0);
    NEED_TOOL(ghostscript::available(), "ghostscript is not installed");
    EXPECT_TRUE(gs_reads(page_file("bezier.ps")));
}

TEST_F(PsWriter, AFilledRectangleLandsWhereItMust)
{
    NEED_TOOL(ghostscript::available(), "ghostscript is not installed");
    DocObject obj{};
    ps_object_begin(0, &obj);
    print_path(
        {pt(PT_MOVE, 10, 20), pt(PT_LINE, 60, 20), pt(PT_LINE, 60, 50), pt(PT_LINE, 10, 50), pt(PT_LINE, 10, 20)},
        &obj);
    ghostscript::Box box;
    ASSERT_TRUE(ghostscript::bbox(page_file("rect.ps"), &box));
    // The box is in points, measured from the bottom left: 10 and 60 mm are 28.35 and 170.08, 20
    // and 50 mm are 56.69 and 141.73. One point of tolerance allows for rounding to the device
    // grid.
    EXPECT_NEAR(box.x0, 10 * PT_PER_MM, 1.0);
    EXPECT_NEAR(box.y0, 20 * PT_PER_MM, 1.0);
    EXPECT_NEAR(box.x1, 60 * PT_PER_MM, 1.0);
    EXPECT_NEAR(box.y1, 50 * PT_PER_MM, 1.0);
}

int answer_object(uint32_t code, void*, intptr_t)
{
    // Answering 1 takes the event over; other codes get 0, so this subscriber claims nothing else.
    return code == EV_PS_OBJECT_BEGIN ? 1 : 0;
}

TEST_F(PsWriter, ASubscriberThatAnswersTheObjectEventSetsTheColourItself)
{
    DocObject obj{};
    BusSubscriber* sub = bus_subscribe(answer_object, MSG_CLASS_PLOT, 10, 0);
    // The subscriber's answer comes back as the result, and the writer then leaves out its own
    // colour line.
    EXPECT_EQ(ps_object_begin(0, &obj), 1);
    // The subscriber has to go before the second call, which is meant to reach the writer's own
    // colour output.
    bus_unsubscribe(sub);
    EXPECT_TRUE(sent().lines.empty());
    eps_colour.c = 0.25;
    ps_object_begin(0, &obj);
    ASSERT_EQ(sent().lines.size(), 1u);
    EXPECT_EQ(sent().lines[0], "0.25 0.00 0.00 1.00 k");
}

TEST_F(PsWriter, ClipRectanglesSnapToTheGridAndWidenAtThePageEdges)
{
    // Rectangles are top, left, bottom, right in millimetres. In the first case left 10 mm is
    // 28.35 points and becomes 28, and top 100 mm is 283.46 and becomes 283. On a page side the
    // truncated value moves one point outwards: left 0 gives -1, top 150 mm is 425.20 and gives
    // 425 + 1 = 426, right 200 mm is 566.93 and gives 566 + 1 = 567.
    const struct {
        DRect rect;
        const char* lines[4];
    } cases[] = {
        // Inside the page: snapped and truncated only.
        {{100, 10, 20, 50}, {"28.00 56.00 m", "28.00 283.00 L", "141.00 283.00 L", "141.00 56.00 m"}},
        // Left and top on the page's sides (200 x 150 mm): one point out.
        {{150, 0, 20, 50}, {"-1.00 56.00 m", "-1.00 426.00 L", "141.00 426.00 L", "141.00 56.00 m"}},
        // Bottom and right on the page's sides.
        {{100, 10, 0, 200}, {"28.00 -1.00 m", "28.00 283.00 L", "567.00 283.00 L", "567.00 -1.00 m"}},
    };
    for (const auto& c : cases) {
        sent() = Sent{};
        ps_clip_rect(&c.rect);
        const std::vector<std::string>& l = sent().lines;
        // The size is asserted before the fixed indices below are used.
        ASSERT_EQ(l.size(), 8u);
        EXPECT_EQ(l[0], "newpath");
        EXPECT_EQ(l[1], c.lines[0]);
        EXPECT_EQ(l[2], c.lines[1]);
        EXPECT_EQ(l[3], c.lines[2]);
        // The table holds the fourth corner with an m at its end, while the line sent ends in L,
        // so the last letter is exchanged: "141.00 56.00 m" is compared as "141.00 56.00 L".
        EXPECT_EQ(l[4], std::string(c.lines[3]).replace(std::string(c.lines[3]).size() - 1, 1, "L"));
        EXPECT_EQ(l[5], "closepath");
        // PostScript's clip intersects with the clip in force. Without initclip before it,
        // successive rectangles would narrow each other down; initclip leaves the current path
        // alone, so the rectangle just built is still there for clip.
        EXPECT_EQ(l[6], "initclip");
        EXPECT_EQ(l[7], "clip");
    }
    // The object asked for no clipping.
    sent() = Sent{};
    record.flags |= PRF_NO_CLIP;
    ps_clip_rect(&cases[0].rect);
    // With the flag set, a null rectangle is accepted too and writes nothing.
    ps_clip_rect(nullptr);
    EXPECT_TRUE(sent().lines.empty());
}

TEST_F(PsWriter, TheEpsBracketsAreWrittenOnlyForAPostScriptDevice)
{
    EXPECT_EQ(ps_begin_epsf(nullptr), 0);
    EXPECT_EQ(ps_end_epsf(nullptr), 0);
    EXPECT_EQ(sent().lines, (std::vector<std::string>{"BeginEPSF", "EndEPSF"}));
    record.postscript = 0;
    // -19 is the answer both for a device that is not PostScript and for a job without a record.
    EXPECT_EQ(ps_begin_epsf(nullptr), -19);
    EXPECT_EQ(ps_end_epsf(nullptr), -19);
    prn_job().record = nullptr;
    EXPECT_EQ(ps_begin_epsf(nullptr), -19);
    // Still the two lines from the start: the refused calls wrote nothing.
    EXPECT_EQ(sent().lines.size(), 2u);
}

// ----------------------------------------------------------------- images

class PsImages : public PsDevice {
  protected:
    // The helpers below enter their images here, so that TearDown frees them even when a failed
    // ASSERT leaves a test early.
    std::vector<ImageHandle> images;
    void TearDown() override
    {
        for (ImageHandle h : images) bmp_free(h);
        PsDevice::TearDown();
    }
    // An 8-bit grey image of w x h pixels, all of the grey level.
    ImageHandle grey8(int w, int h, uint8_t level)
    {
        BmpInfoHeader hd{};
        hd.biSize = 40;
        hd.biWidth = w;
        hd.biHeight = h;
        hd.biPlanes = 1;
        hd.biBitCount = 8;
        // The palette maps index i to the grey (i, i, i), so the pixel index passed as level is
        // also the grey value that must appear in the output.
        uint8_t table[256 * 4];
        for (int i = 0; i < 256; ++i)
            table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = uint8_t(i), table[4 * i + 3] = 0;
        const ImageHandle img = IMG_create_image(hd, table, 256, level);
        images.push_back(img);
        return img;
    }
    // A CMYK TIFF of one row: the pixels' four bytes each.
    ImageHandle cmyk_tiff(const std::vector<std::array<uint8_t, 4>>& row)
    {
        const std::string path = dir + "/cmyk.tif";
        TIFF* t = TIFFOpen(path.c_str(), "w");
        EXPECT_NE(t, nullptr);
        // ASSERT macros return void and cannot be used in a function with a result, so a failure
        // is handed on as -1, which the caller's ASSERT_GE stops.
        if (!t) return -1;
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(row.size()));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1u);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // One strip of one row with interleaved samples matches the single TIFFWriteScanline call,
        // which expects the four inks of a pixel side by side.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1u);
        std::vector<uint8_t> bytes;
        for (const auto& p : row) bytes.insert(bytes.end(), p.begin(), p.end());
        TIFFWriteScanline(t, bytes.data(), 0, 0);
        // Closing writes the directory and the remaining data to disk; the load below needs the
        // finished file.
        TIFFClose(t);
        FILE_SPEC fs{};
        xvt_fsys_convert_str_to_fspec(path.c_str(), &fs);
        const ImageHandle img = bmp_load(&fs, BMP_LOAD_KEEP_CMYK);
        images.push_back(img);
        return img;
    }
    static size_t index_of(const std::vector<std::string>& l, const std::string& s)
    {
        // A missing line gives l.size(), so comparing the result with EXPECT_LT against the size
        // is a test for presence.
        return size_t(std::find(l.begin(), l.end(), s) - l.begin());
    }
};

TEST_F(PsImages, AnEightBitGreyImageIsWrittenAsRgbHexRows)
{
    const ImageHandle img = grey8(3, 2, 0x80);
    ASSERT_GE(img, 0);
    const DRect box{40, 10, 20, 40};  // top, left, bottom, right (mm)
    ASSERT_EQ(ps_bitmap(img, &box, PSB_NO_CLIP), 0);
    const std::vector<std::string>& l = sent().lines;
    // The numbers follow from 3 x 2 pixels in a box of 30 x 20 mm. The row strings hold 3 * 3 = 9
    // and 3 * 4 = 12 bytes, the origin (10, 20) mm is 28.35 56.69, and the scale is 85.04 56.69. A
    // row is 9 bytes or 18 hex digits. BeginData counts 3 lines: two rows and the line with a
    // blank that ends them.
    const std::vector<std::string> head{"% START of BITMAP",
                                        "/rgbstr 9 string def",
                                        "/cmykstr 12 string def",
                                        "/read24{currentfile rgbstr readhexstring pop}bind def",
                                        "/read32{currentfile cmykstr readhexstring pop}bind def",
                                        "gsave",
                                        "save",
                                        "28.35 56.69 translate",
                                        "85.04 56.69 scale",
                                        "level2{",
                                        "/DeviceRGB setcolorspace",
                                        "<< /ImageType 1 /Width 3 /Height 2 /BitsPerComponent 8 ",
                                        "/Decode [0 1 0 1 0 1]",
                                        "/ImageMatrix [3 0 0 2 0 0]",
                                        "/DataSource  {read24} >> image}",
                                        "{3 2 8",
                                        "[3 0 0 2 0 0]",
                                        "%%BeginData: 3 ASCII Lines",
                                        "{read24} false 3 colorimage}",
                                        "ifelse",
                                        "808080808080808080",
                                        "808080808080808080",
                                        " ",
                                        "%%EndData",
                                        "restore",
                                        "grestore",
                                        "% END of BITMAP"};
    EXPECT_EQ(l, head);
    NEED_TOOL(ghostscript::available(), "ghostscript is not installed");
    const std::string file = page_file("grey.ps");
    ASSERT_TRUE(gs_reads(file));
    const PngPixels px = raster(file, 200, 200);
    // (25, 30) mm is the centre of the box; the next sample at 45 mm lies right of its edge at 40
    // mm.
    EXPECT_EQ(px.at(int(25 * PT_PER_MM), 199 - int(30 * PT_PER_MM)) & 0xFFFFFF, 0x808080u) << "the image's grey";
    EXPECT_TRUE(white(px.at(int(45 * PT_PER_MM), 199 - int(30 * PT_PER_MM))));
}

TEST_F(PsImages, ACmykTiffIsWrittenAsDeviceCmykWithEightHexDigitsPerPixel)
{
    const ImageHandle img = cmyk_tiff({{0, 0, 0, 255}, {255, 0, 0, 0}});
    ASSERT_GE(img, 0);
    // 32 bits show that the load kept the four inks; the checks on the CMYK operators below depend
    // on it.
    ASSERT_EQ(bmp_bits(img), 32);
    // Two pixels over 20 x 10 mm make squares of 10 mm, whose centres are the points (5, 15) and
    // (15, 15) mm sampled below.
    const DRect box{20, 0, 10, 20};
    ASSERT_EQ(ps_bitmap(img, &box, PSB_NO_CLIP), 0);
    const std::vector<std::string>& l = sent().lines;
    EXPECT_LT(index_of(l, "/DeviceCMYK setcolorspace"), l.size());
    EXPECT_LT(index_of(l, "/Decode [0 1 0 1 0 1 0 1]"), l.size());
    EXPECT_LT(index_of(l, "/DataSource {read32} >> image}"), l.size());
    EXPECT_LT(index_of(l, "{read32} false 4 colorimage}"), l.size());
    EXPECT_LT(index_of(l, "000000FFFF000000"), l.size());
    NEED_TOOL(ghostscript::available(), "ghostscript is not installed");
    const std::string file = page_file("cmyk.ps");
    ASSERT_TRUE(gs_reads(file));
    const PngPixels px = raster(file, 100, 100);
    EXPECT_TRUE(black(px.at(int(5 * PT_PER_MM), 99 - int(15 * PT_PER_MM)))) << "full black ink";
    const uint32_t cyan = px.at(int(15 * PT_PER_MM), 99 - int(15 * PT_PER_MM));
    EXPECT_LT((cyan >> 16) & 0xFF, 0x40u) << "cyan takes out red";
    EXPECT_GT(cyan & 0xFF, 0xC0u);
}

TEST_F(PsImages, BinaryDataExportModeAndSwappedAxesAsTheSwitchesAsk)
{
    // Level 0x41 is a printable byte, so a row can be compared as text in both forms: 4 pixels of
    // 3 bytes are 12 characters in binary and 24 digits in hex.
    const ImageHandle img = grey8(4, 3, 0x41);
    ASSERT_GE(img, 0);
    // The box is 20 mm wide and 10 mm high. Its origin (10, 20) mm gives 28.35 56.69 in points,
    // while export mode writes the millimetres themselves as 10.00 20.00. With swapped axes the
    // origin is the top left corner, 30 mm or 85.04 points up, since the picture is then turned
    // downwards from there.
    const DRect box{30, 10, 20, 30};
    const struct {
        const char* name;
        uint32_t record_flags;
        int flags;
        int16_t swap;
        bool binary;
        const char* placement;
    } cases[] = {
        {"hex", 0, PSB_NO_CLIP, 0, false, "28.35 56.69 translate"},
        {"PSBINARY", PRF_PS_BINARY, PSB_NO_CLIP, 0, true, "28.35 56.69 translate"},
        {"export mode keeps hex", PRF_PS_BINARY, PSB_NO_CLIP | PSB_EXPORT, 0, false, "10.00 20.00 translate"},
        {"swapped axes", 0, PSB_NO_CLIP, 1, false, "28.35 85.04 translate"},
    };
    for (const auto& c : cases) {
        sent() = Sent{};
        record.flags = c.record_flags;
        plot_job().output.axis_swap = c.swap;
        ASSERT_EQ(ps_bitmap(img, &box, c.flags), 0) << c.name;
        // The switch belongs to the shared plot job, so it is put back before the checks, which
        // may leave the test.
        plot_job().output.axis_swap = 0;
        const std::vector<std::string>& l = sent().lines;
        const size_t at = index_of(l, c.placement);
        ASSERT_LT(at, l.size()) << c.name;
        // Both sides are truth values: the rotation must stand directly after the translate when
        // the axes are swapped, and must not stand there otherwise.
        EXPECT_EQ(index_of(l, "-90 rotate") == at + 1, c.swap != 0) << c.name;
        const std::string read24 =
            std::string("/read24{currentfile rgbstr ") + (c.binary ? "readstring" : "readhexstring") + " pop}bind def";
        EXPECT_LT(index_of(l, read24), l.size()) << c.name;
        // The pixel rows begin right after the ifelse that closes the choice between the two image
        // operators.
        const size_t data = index_of(l, "ifelse") + 1;
        ASSERT_LT(data + 3, l.size());
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(l[data + row], c.binary ? std::string(12, '\x41') : "414141414141414141414141") << c.name;
        EXPECT_EQ(l[data + 3], " ");
        if (c.swap) {
            // After the turn by -90 degrees the x axis points down the page, so the first factor
            // is the height of 10 mm and the second the width of 20 mm.
            EXPECT_EQ(l[at + 2], "28.35 56.69 scale") << "height by width";
        }
    }
    // The last case of the table wrote hex, so a binary image is sent once more for ghostscript to
    // read.
    record.flags = PRF_PS_BINARY;
    sent() = Sent{};
    ASSERT_EQ(ps_bitmap(img, &box, PSB_NO_CLIP), 0);
    NEED_TOOL(ghostscript::available(), "ghostscript is not installed");
    const std::string file = page_file("binary.ps");
    ASSERT_TRUE(gs_reads(file));
    const PngPixels px = raster(file, 120, 120);
    EXPECT_EQ(px.at(int(20 * PT_PER_MM), 119 - int(25 * PT_PER_MM)) & 0xFFFFFF, 0x414141u);
}

TEST_F(PsImages, ThePrintJobPlacesABitmapOnThePageOfItsSegment)
{
    const ImageHandle img = grey8(2, 2, 0x10);
    ASSERT_GE(img, 0);
    // The output state is shared by the plot job; it is saved here and put back before the checks
    // on the lines.
    const PlotOutputState kept = plot_job().output;
    plot_job().output.segment_rect = DRect{200, 100, 50, 300};
    plot_job().output.output_offset_x = plot_job().output.output_offset_y = 5;
    record.flags = PRF_PS_BITMAPS;
    DRect box{80, 110, 60, 130};  // document millimetres
    EXPECT_EQ(prn_draw_bitmap(img, &box, nullptr, PSB_NO_CLIP), 0);
    // The print job has its own code for a missing image, -20, where ps_bitmap called directly
    // answers -10.
    EXPECT_EQ(prn_draw_bitmap(-1, &box, nullptr, PSB_NO_CLIP), -20);
    plot_job().output = kept;
    const std::vector<std::string>& l = sent().lines;
    // (110 - 100 + 5, 60 - 50 + 5) mm on the page, 20 x 20 mm.
    EXPECT_LT(index_of(l, "42.52 42.52 translate"), l.size());
    EXPECT_LT(index_of(l, "56.69 56.69 scale"), l.size());
}

TEST_F(PsImages, OnAPdfPrinterTheBitmapIsDrawnIntoTheDeviceInPixels)
{
    const ImageHandle img = grey8(2, 2, 0x10);
    ASSERT_GE(img, 0);
    DrawDC* dc = dc_create_memory(200, 200);
    ASSERT_NE(dc, nullptr);
    const PlotOutputState kept = plot_job().output;
    plot_job().output.segment_rect = DRect{100, 0, 0, 100};
    plot_job().output.output_offset_x = plot_job().output.output_offset_y = 0;
    plot_job().settings.height = 100;
    record.postscript = 0;
    record.flags = PRF_PS_BINARY;  // no PostScript bitmaps
    // At 2 pixels a millimetre the 100 mm page fills the 200 x 200 memory device exactly.
    record.px_per_mm_x = record.px_per_mm_y = 2;
    record.device = dc;
    DRect box{80, 10, 60, 30};
    // The call converts the caller's box in place, from millimetres counted upwards to pixels
    // counted downwards, so afterwards top is smaller than bottom: bottom 60 mm becomes (100 - 60)
    // * 2 = 80.
    EXPECT_EQ(prn_draw_bitmap(img, &box, nullptr, 0), 0);
    plot_job().output = kept;
    EXPECT_TRUE(sent().lines.empty()) << "no PostScript";
    // x = 10 mm x 2, y = (100 - 80) mm x 2 from the top.
    EXPECT_DOUBLE_EQ(box.left, 20);
    EXPECT_DOUBLE_EQ(box.top, 40);
    EXPECT_DOUBLE_EQ(box.right, 60);
    EXPECT_DOUBLE_EQ(box.bottom, 80);
    cairo_surface_t* s = dc_surface(dc);
    // Cairo requires a flush before the surface's memory is read directly, as drawing may still be
    // pending.
    cairo_surface_flush(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // The stride counts bytes and a pixel has four of them; the mask drops the top byte, which is
    // not part of the colour.
    auto pixel = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x) & 0xFFFFFF; };
    EXPECT_EQ(pixel(40, 60), 0x101010u) << "inside the image";
    EXPECT_EQ(pixel(10, 60), 0xFFFFFFu) << "left of it";
    // The surface and its data pointer were taken from the device, so it is freed after the last
    // pixel has been read.
    dc_free(dc);
}

TEST_F(PsImages, NoImageIsRefused)
{
    const DRect box{30, 10, 20, 30};
    // The refusal comes before the first line is written, so no half-open bitmap block is left in
    // the output.
    EXPECT_EQ(ps_bitmap(-1, &box, 0), -10);
    EXPECT_TRUE(sent().lines.empty());
}

}  // namespace
