// The logo-library glyph driver on logo files of every layout, made here
// byte by byte (and the point file by the program's own writer), through
// the font API of the logo list.
#include "../support/font_fixture.h"

#include "../support/logo_bytes.h"

#include "core/msgcodes.h"
#include "exchange/logo.h"
#include "fonts/drivers/lgo.h"
#include "geometry/container.h"
#include "geometry/pool.h"
#include "platform/os/bytes.h"
#include "render/bitmaps/bmpimage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace font_test;
using logo_bytes::short_head;
using Bytes = std::vector<uint8_t>;

// The drawing's box and size as the 0x400 and 0x500 headers store them: six floats in this order.
// Width and height are fields of their own, so a case can give a size that doesn't follow from the
// corners.
struct Box {
    float min_x, min_y, max_x, max_y, width, height;
};

// The 128-byte header of layouts 0x400 and 0x500.
ByteWriter large_head(int16_t version, uint32_t count, Box b, uint32_t objects = 0, uint32_t preview_size = 0,
                      uint32_t preview_at = 0)
{
    // Offsets as written here: version at 4, count at 8, start of the points at 12, objects at 18,
    // preview size at 28 and its offset at 32, the six box floats from 36. Those end at 60, and
    // the last 68 zeros fill the header to 128, where the points begin.
    ByteWriter w;
    w.bytes("ssQQ", 4);
    w.le16(uint16_t(version));
    w.zeros(2);
    w.le32(count);
    w.le32(version == LOGO_VERSION_POINTS ? 128 : 0);
    w.le16(1);
    // A point file has its points from 128 on at 10 bytes each, so this field gets their end: 4
    // points give 168. For the object layout it is the offset the caller passes.
    w.le32(version == LOGO_VERSION_POINTS ? 128 + 10 * count : objects);
    w.zeros(6);
    w.le32(preview_size);
    w.le32(preview_at);
    for (float v : {b.min_x, b.min_y, b.max_x, b.max_y, b.width, b.height}) w.le_f32(v);
    w.zeros(68);
    return w;
}

// Appends records of the 0x400 layout: a 16-bit code and two floats, 10 bytes each. The sizes in
// the headers and in the truncation test depend on that length.
void glyph_points(ByteWriter& w, const std::vector<GlyphPoint>& pts)
{
    for (const GlyphPoint& p : pts) {
        w.le16(uint16_t(p.code));
        w.le_f32(p.x);
        w.le_f32(p.y);
    }
}

// Appends the 6-byte records of the older layouts: code, x and y in 16 bits each. The coordinates
// pass through int16_t first because converting a negative float straight to an unsigned type is
// undefined; fractions are dropped.
void short_points(ByteWriter& w, const std::vector<GlyphPoint>& pts)
{
    for (const GlyphPoint& p : pts) {
        w.le16(uint16_t(p.code));
        w.le16(uint16_t(int16_t(p.x)));
        w.le16(uint16_t(int16_t(p.y)));
    }
}

// The oldest layout: no magic, the records from record number `first`.
ByteWriter oldest_head(uint16_t first, uint16_t end, int16_t width, int16_t height)
{
    ByteWriter w;
    w.u8(0);
    w.le16(first);
    w.le16(end);
    w.u8(0);
    w.le16(uint16_t(width));
    w.le16(uint16_t(height));
    // Ten bytes are written so far, and records count from 1 in steps of 6 bytes, so record
    // `first` starts at (first - 1) * 6. For first = 3 that is offset 12, two zeros more. Below 3
    // the record would start inside these ten bytes and the unsigned subtraction would wrap, so
    // nothing is padded.
    if (first >= 3) w.zeros(size_t(first - 1) * 6 - 10);
    return w;
}

// A closed square of side 200 whose lower left corner is away from the origin, so that a layout
// moved to 0, 0 can be told from one delivered as stored. The last point repeats the first, which
// makes five records.
const std::vector<GlyphPoint> k_square = {{1, 100, 50}, {2, 300, 50}, {2, 300, 250}, {2, 100, 250}, {2, 100, 50}};

// Takes its points by value, so the shared k_square stays as it is.
std::vector<GlyphPoint> shifted(std::vector<GlyphPoint> pts, float dx, float dy)
{
    for (GlyphPoint& p : pts) p.x -= dx, p.y -= dy;
    return pts;
}

// One logo file with the metrics and points expected from it. In the initialisers of `want` the
// point count comes first, then units (the logo's height) and advance (its width).
struct LayoutCase {
    const char* name;
    Bytes file;
    GlyphInfo want;  // units, advance, xmin, xmax, ymin, ymax and the point count
    std::vector<GlyphPoint> points;
};

// Puts made-up logo files into the logo directory and opens them through the font API, so that a
// test goes through the same lookup and driver calls as other users of the logo list.
class LgoDriver : public LayerFontEnv {
  protected:
    std::string put(const std::string& name, const Bytes& bytes)
    {
        std::string path = logos + "/" + name;
        // Built from the iterator pair because the files contain zero bytes, at which a C string
        // would end.
        spit(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }
    FontHandle* open(const char* name)
    {
        // font_open gets this member as a writable buffer; a name longer than 63 characters would
        // be cut here.
        std::snprintf(name_, sizeof name_, "%s", name);
        return font_open(FONT_LIST_LOGOS, name_, "", 0);
    }
    static std::vector<GlyphPoint> points(FontHandle* h, const char* ch)
    {
        std::vector<GlyphPoint> out;
        Glyph* g = glyph_new(h, ch, -1);
        // A glyph that can't be made gives the same empty result as one without points, so tests
        // that expect points must check the count.
        if (!g) return out;
        GlyphPoint* p = nullptr;
        // Each call hands out the next run of points through p; they are copied before the next
        // call, and a count of 0 or less ends the loop.
        for (int n; (n = glyph_read_points(g, &p)) > 0;) out.insert(out.end(), p, p + n);
        glyph_free(g);
        return out;
    }
    // A point file of version 0x200 as the program's writer makes it.
    Bytes vector_file(const std::vector<PathPoint>& path)
    {
        PathLayer* l = layr_new(1);
        PointPool* p = pool_new(int(path.size()));
        for (const PathPoint& q : path) pool_append_point(p, &q);
        layr_append_pool(l, &p);
        // The scratch file goes to the root and not to the logo directory, so it doesn't turn up
        // among the logos under test.
        std::string tmp = root + "/vector.tmp";
        EXPECT_EQ(logo_write(tmp.c_str(), nullptr, l, 1 | 8), 0);
        std::string s = slurp(tmp);
        return Bytes(s.begin(), s.end());
    }
    char name_[64];
};

// The cases for the metrics test. The 0x200 file is passed in because making it takes the
// fixture's root directory.
std::vector<LayoutCase> layout_cases(const Bytes& vector_file)
{
    std::vector<LayoutCase> out;
    const std::vector<GlyphPoint> glyph = {{1, 1.5f, 2}, {5, 11, 2.25f}, {2, 11, 22}, {2, 1.5f, 2}};
    // The box starts at (1.5, 2), yet the expected points are the stored ones: unlike the short
    // layouts, 0x400 is not moved to 0, 0. The code 5 has to come through unchanged as well.
    ByteWriter w = large_head(LOGO_VERSION_POINTS, 4, {1.5f, 2, 11, 22, 9.5f, 20});
    glyph_points(w, glyph);
    out.push_back({"0x400: glyph points as stored, box and size from the header", w.data(),
                   GlyphInfo{4, 20, 9.5f, 1.5f, 11, 2, 22, 0, 0}, glyph});

    // A single point has no extent. The small substitute keeps units and advance above zero, while
    // the box itself stays 0.
    w = large_head(LOGO_VERSION_POINTS, 1, {0, 0, 0, 0, 0, 0});
    glyph_points(w, {{1, 0, 0}});
    out.push_back(
        {"0x400: a size of 0 reads as 0.001", w.data(), GlyphInfo{1, 0.001f, 0.001f, 0, 0, 0, 0, 0, 0}, {{1, 0, 0}}});

    // The size comes from the box corners: 300 - 100 = 200 wide and 250 - 50 = 200 high. The point
    // (300, 250) is therefore expected at (200, 200).
    w = short_head(LOGO_VERSION_OLD16, 5, 100, 50, 300, 250);
    short_points(w, k_square);
    out.push_back({"0x300: a logo with its origin at (100, 50) is moved to 0, 0", w.data(),
                   GlyphInfo{5, 200, 200, 0, 200, 0, 200, 0, 0}, shifted(k_square, 100, 50)});

    w = short_head(0x123, 5, 100, 50, 300, 250);
    short_points(w, k_square);
    out.push_back({"old layout: the fields of 0x300, records from offset 18", w.data(),
                   GlyphInfo{5, 200, 200, 0, 200, 0, 200, 0, 0}, shifted(k_square, 100, 50)});

    // `end` is one past the last record, so 3 to 6 means three points. They start at offset 12.
    w = oldest_head(3, 6, 40, 80);
    short_points(w, {{1, 0, 0}, {2, 40, 0}, {2, 40, 80}});
    out.push_back({"no magic: records from their first number, width and height as they stand",
                   w.data(),
                   GlyphInfo{3, 80, 40, 0, 40, 0, 80, 0, 0},
                   {{1, 0, 0}, {2, 40, 0}, {2, 40, 80}}});

    // The writer marks the loop's start 1 or 129 by its direction; the
    // glyph gets plain codes, moved to 0, 0.
    out.push_back({"0x200: the point file's 20-byte records",
                   vector_file,
                   GlyphInfo{5, 30, 20, 0, 20, 0, 30, 0, 0},
                   {{1, 0, 0}, {2, 20, 0}, {2, 20, 30}, {2, 0, 30}, {2, 0, 0}}});
    return out;
}

TEST_F(LgoDriver, EveryLayoutGivesItsPointsAndMetricsForAnyCharacter)
{
    const Bytes vec = vector_file({{1, 10, 20}, {2, 30, 20}, {2, 30, 50}, {2, 10, 50}, {2, 10, 20}});
    const std::vector<LayoutCase> cases = layout_cases(vec);
    for (size_t n = 0; n < cases.size(); ++n) put("L" + std::to_string(n) + ".LGO", cases[n].file);
    // The files are written before the scan so that the list can take them in.
    font_scan_dirs(FONT_LIST_LOGOS);
    for (size_t n = 0; n < cases.size(); ++n) {
        const LayoutCase& c = cases[n];
        SCOPED_TRACE(c.name);
        const std::string name = "L" + std::to_string(n);
        FontHandle* h = open(name.c_str());
        ASSERT_NE(h, nullptr);
        float units = 0;
        EXPECT_EQ(font_get_info(FONT_INFO_UNITS, h, &units), 0);
        EXPECT_EQ(units, 9600.0f);  // the font units, not the logo's own
        EXPECT_EQ(font_has_preview(h), 0);
        // A logo is the same drawing whatever character is asked for, even a control character.
        for (const char* ch : {"A", "z", "\r"}) {
            GlyphInfo info{};
            ASSERT_EQ(glyph_get_info(h, ch, &info), 0);
            EXPECT_EQ(info.point_count, c.want.point_count);
            EXPECT_FLOAT_EQ(info.units, c.want.units);
            EXPECT_FLOAT_EQ(info.advance, c.want.advance);
            EXPECT_FLOAT_EQ(info.xmin, c.want.xmin);
            EXPECT_FLOAT_EQ(info.xmax, c.want.xmax);
            EXPECT_FLOAT_EQ(info.ymin, c.want.ymin);
            EXPECT_FLOAT_EQ(info.ymax, c.want.ymax);
            EXPECT_EQ(info.left_space, 0);
            EXPECT_EQ(info.right_space, 0);
            std::vector<GlyphPoint> got = points(h, ch);
            ASSERT_EQ(got.size(), c.points.size());
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].code, c.points[i].code) << i;
                EXPECT_FLOAT_EQ(got[i].x, c.points[i].x) << i;
                EXPECT_FLOAT_EQ(got[i].y, c.points[i].y) << i;
            }
        }
        // Starts at 1 so that the 0 checked below shows the call wrote it.
        double spacing = 1;
        EXPECT_EQ(glyph_pair_spacing(h, "A", "B", &spacing, 0), 0);  // logos have none
        EXPECT_EQ(spacing, 0);
        EXPECT_EQ(font_get_objects(h), nullptr);
        EXPECT_EQ(font_probe(FONT_LIST_LOGOS, (name + ".LGO").c_str(), ""), LGO_KIND);
        font_close(h);
    }
    EXPECT_TRUE(warnings().empty());
}

TEST_F(LgoDriver, ObjectLayoutGivesObjectsAndAPreviewInsteadOfPoints)
{
    // A container of one square, stored behind the header.
    OutlineContainer* c = cnta_new(1);
    PathLayer* l = layr_new(1);
    PointPool* p = pool_new(5);
    for (PathPoint q : std::vector<PathPoint>{{1, 0, 0}, {2, 8, 0}, {2, 8, 6}, {2, 0, 6}, {2, 0, 0}})
        pool_append_point(p, &q);
    layr_append_pool(l, &p);
    cnta_append_layer(c, &l);
    // With -1 in place of a file descriptor the call writes no file and returns the stored size,
    // which is needed before the header can name the preview's offset.
    const int64_t stored = cnta_write(c, -1);
    ASSERT_GT(stored, 0);
    // The preview picture behind the objects, as the image services write
    // one: 150 x 100 pixels of 24 bits.
    const ImageHandle picture = bmp_create_blank(150, 100, 24);
    ASSERT_GE(picture, 0);
    const uint32_t preview_at = uint32_t(128 + stored);
    ByteWriter head =
        large_head(LOGO_VERSION_OBJECTS, 5, {0, 0, 8, 6, 8, 6}, 128, uint32_t(bmp_dib_size(picture)), preview_at);
    std::string path = logos + "/OBJ.LGO";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(head.write_to(f));
    // cnta_write goes through the descriptor, past the stream's buffer. Without the flush the
    // header could still be in memory and the objects would land at offset 0.
    std::fflush(f);
    ASSERT_EQ(cnta_write(c, fileno(f)), 0);
    // Brings the stream back in step with what the descriptor wrote, so the picture starts at 128
    // + stored, as the header says.
    std::fseek(f, 0, SEEK_END);
    ASSERT_EQ(bmp_write_dib(f, picture), 0);
    std::fclose(f);
    cnta_free(c);
    bmp_free(picture);

    FontHandle* h = open("OBJ");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(font_has_preview(h), 1);
    GlyphInfo info{};
    ASSERT_EQ(glyph_get_info(h, "A", &info), 0);
    EXPECT_EQ(info.point_count, 5);
    EXPECT_FLOAT_EQ(info.units, 6);
    EXPECT_FLOAT_EQ(info.advance, 8);
    EXPECT_TRUE(points(h, "A").empty());  // drawn from the objects, not from points

    // The container belongs to the caller, so each one is released with cnta_free.
    OutlineContainer* got = font_get_objects(h);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(cnta_query(got, CNTAQ_LAYERS, nullptr), 1);
    EXPECT_EQ(cnta_query(got, CNTAQ_POINTS, nullptr), 5);
    cnta_free(got);
    // Asked again: read again from the file.
    got = font_get_objects(h);
    ASSERT_NE(got, nullptr);
    cnta_free(got);

    // The image services read the picture; again after the objects were
    // read through the same file.
    LgoGlyphFile* file = static_cast<LgoGlyphFile*>(h->driver_font);
    EXPECT_EQ(file->layout.preview_offset, int64_t(preview_at));
    for (int round = 0; round < 2; ++round) {
        FontDriverMsg m;
        font_msg_init(&m);
        m.p1 = reinterpret_cast<intptr_t>(h->driver_font);
        // Sent straight to the driver: p1 carries its open file, and the image handle comes back
        // in p3, negative when there is none.
        bus_send(h->driver, FONT_MSG_GET_PREVIEW, &m);
        const ImageHandle back = ImageHandle(m.p3);
        ASSERT_GE(back, 0);
        BmpInfoHeader info{};
        ASSERT_EQ(bmp_get_info(back, &info), 0);
        EXPECT_EQ(info.biWidth, 150);
        // A bitmap's height is negative when its rows run from the top down, so the sign is left
        // out of the check.
        EXPECT_EQ(std::abs(info.biHeight), 100);
        EXPECT_EQ(bmp_bits(back), 24);
        bmp_free(back);
        // Reading the objects moves the position in the shared file, so the second round shows
        // that the preview doesn't rely on where the last read stopped.
        cnta_free(font_get_objects(h));
    }
    font_close(h);

    // A logo without a picture has none to give.
    ByteWriter w = large_head(LOGO_VERSION_POINTS, 1, {0, 0, 1, 1, 1, 1});
    glyph_points(w, {{1, 0, 0}});
    put("NOPIC.LGO", w.data());
    h = open("NOPIC");
    ASSERT_NE(h, nullptr);
    EXPECT_LT(font_lgo_preview(static_cast<LgoGlyphFile*>(h->driver_font)), 0);
    font_close(h);
}

struct BadCase {
    const char* name;
    Bytes file;
};

// Files that must be refused, each for a header that is cut short or that doesn't fit the data
// behind it.
std::vector<BadCase> bad_cases()
{
    std::vector<BadCase> out;
    out.push_back({"shorter than any header", Bytes{'s', 's', 'Q', 'Q', 0}});
    // Claims 1000 * 10 bytes behind the header, but 50 follow.
    ByteWriter w = large_head(LOGO_VERSION_POINTS, 1000, {0, 0, 1, 1, 1, 1});
    glyph_points(w, k_square);
    out.push_back({"0x400 with fewer points than its header claims", w.data()});
    Bytes cut = w.data();
    cut.resize(100);
    out.push_back({"0x400 header cut short", cut});
    w = large_head(LOGO_VERSION_POINTS, 0, {0, 0, 1, 1, 1, 1}, 0, 5000, 128);
    out.push_back({"preview beyond the end", w.data()});
    w = large_head(LOGO_VERSION_OBJECTS, 0, {0, 0, 1, 1, 1, 1}, 4096);
    out.push_back({"0x500 objects beyond the end", w.data()});
    w = large_head(LOGO_VERSION_OBJECTS, 100000, {0, 0, 1, 1, 1, 1}, 128);
    w.zeros(CNTA_STORED_HEAD);
    out.push_back({"0x500 claiming more points than its objects can hold", w.data()});
    // In 32 bits 10 * 0x80000000 wraps to 0, so the header's end of points reads 128, exactly the
    // file's length. A size check done in 32 bits would accept it.
    w = large_head(LOGO_VERSION_POINTS, 0x80000000u, {0, 0, 1, 1, 1, 1});
    out.push_back({"a count no file can hold", w.data()});
    w = ByteWriter();
    w.bytes("ssQQ", 4);
    w.le16(0x200);
    w.le32(50);
    w.zeros(80);
    out.push_back({"0x200 with fewer records than its header claims", w.data()});
    w = short_head(LOGO_VERSION_OLD16, 9, 0, 0, 1, 1);
    short_points(w, k_square);
    out.push_back({"0x300 with fewer points than its header claims", w.data()});
    // A count of 0 leaves no missing points to complain about, so the cut header itself must be
    // the reason.
    cut = short_head(LOGO_VERSION_OLD16, 0, 0, 0, 1, 1).data();
    cut.resize(30);
    out.push_back({"0x300 header cut short", cut});
    // Records from 6 up to 3 make a count of -3.
    w = oldest_head(6, 3, 10, 10);
    short_points(w, k_square);
    out.push_back({"no magic, a negative point count", w.data()});
    // 37 records from offset 12 would end at 234; the file has 42 bytes.
    w = oldest_head(3, 40, 10, 10);
    short_points(w, k_square);
    out.push_back({"no magic, points beyond the end", w.data()});
    // Record 0 would lie at offset -6.
    w = oldest_head(0, 2, 10, 10);
    out.push_back({"no magic, records before the start of the file", w.data()});
    return out;
}

TEST_F(LgoDriver, TruncatedOrLyingFilesAreRefusedNamingTheFile)
{
    int n = 0;
    for (const BadCase& c : bad_cases()) {
        SCOPED_TRACE(c.name);
        const std::string name = "BAD" + std::to_string(n++);
        const std::string path = put(name + ".LGO", c.file);
        // Warnings pile up over the cases, so each is checked to add exactly one.
        const size_t before = warnings().size();
        EXPECT_EQ(open(name.c_str()), nullptr);
        ASSERT_EQ(warnings().size(), before + 1);
        EXPECT_NE(warnings().back().find(path), std::string::npos) << warnings().back();
        // The header reader gives the reason on its own too.
        LgoLayout l;
        std::string why;
        EXPECT_EQ(logo_parse_layout(c.file.data(), c.file.size(), c.file.size(), &l, &why), -1);
        EXPECT_FALSE(why.empty());
    }
}

TEST_F(LgoDriver, ManyPointsComeInOneRequestThroughTheReadBuffer)
{
    std::vector<GlyphPoint> pts;
    // x runs 0 to 299 and y steps up by one per row, ending at (99, 8) for point 2499. Whole
    // numbers survive the 16-bit records exactly, and the box starts at 0, 0, so nothing is
    // shifted.
    for (int i = 0; i < 2500; ++i) pts.push_back({int16_t(i == 0 ? 1 : 2), float(i % 300), float(i / 300)});
    ByteWriter w = short_head(LOGO_VERSION_OLD16, uint32_t(pts.size()), 0, 0, 299, 8);
    short_points(w, pts);
    put("MANY.LGO", w.data());
    FontHandle* h = open("MANY");
    ASSERT_NE(h, nullptr);
    std::vector<GlyphPoint> got = points(h, "x");
    ASSERT_EQ(got.size(), pts.size());
    // A stride of 97 shares no factor with the row length of 300, so the samples fall in different
    // columns.
    for (size_t i = 0; i < got.size(); i += 97) {
        EXPECT_EQ(got[i].x, pts[i].x) << i;
        EXPECT_EQ(got[i].y, pts[i].y) << i;
    }
    // Asked beyond the end: nothing.
    GlyphPoint buf[4];
    // Goes in as the number of points wanted and comes back as the number delivered. Index 2500 is
    // one past the last point.
    int count = 4;
    EXPECT_EQ(font_lgo_points(static_cast<LgoGlyphFile*>(h->driver_font), "x", buf, 2500, &count), 0);
    EXPECT_EQ(count, 0);
    font_close(h);
}

TEST_F(LgoDriver, FileCutWhileOpenDeliversWhatItStillHolds)
{
    ByteWriter w = large_head(LOGO_VERSION_POINTS, uint32_t(k_square.size()), {100, 50, 300, 250, 200, 200});
    glyph_points(w, k_square);
    const std::string path = put("CUT.LGO", w.data());
    FontHandle* h = open("CUT");
    ASSERT_NE(h, nullptr);
    // Cut after opening, since a file this short would be refused at open. It leaves two whole
    // records and half of the third, which must not be delivered.
    ASSERT_EQ(truncate(path.c_str(), 128 + 2 * 10 + 5), 0);
    GlyphPoint buf[8];
    int count = 5;
    EXPECT_EQ(font_lgo_points(static_cast<LgoGlyphFile*>(h->driver_font), "A", buf, 0, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(buf[1].x, 300);
    font_close(h);
}

// A logo the program lists under its name in capitals (as an import or the
// vectoriser adds it) is opened under that name whatever the case of its
// file; so is a logo a document names in small letters.
TEST_F(LgoDriver, ListedNamesOpenTheirLogosInAnyCase)
{
    ByteWriter w = large_head(LOGO_VERSION_POINTS, 5, {100, 50, 300, 250, 200, 200});
    glyph_points(w, k_square);
    put("kitten.LGO", w.data());
    put("Tatze.lgo", w.data());
    font_scan_dirs(FONT_LIST_LOGOS);
    ASSERT_EQ(font_add(FONT_LIST_LOGOS, "kitten", "Morvek-Logos", LGO_KIND), 0);
    // The names differ from the files on disk in case, and some carry the extension.
    for (const char* name : {"KITTEN", "kitten", "KITTEN.LGO", "TATZE", "tatze.LGO"}) {
        SCOPED_TRACE(name);
        FontHandle* h = open(name);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(points(h, "A").size(), k_square.size());
        font_close(h);
        EXPECT_EQ(font_probe(FONT_LIST_LOGOS, name, ""), LGO_KIND);
    }
    EXPECT_TRUE(warnings().empty());
}

TEST_F(LgoDriver, FilesThatAreNotThereAreAnotherDriversAndProbeAsNothing)
{
    EXPECT_EQ(open("NOWHERE"), nullptr);
    // A missing file is refused silently, unlike a damaged one, which brings a warning.
    EXPECT_TRUE(warnings().empty());
    EXPECT_EQ(font_lgo_open((logos + "/NOWHERE").c_str()), nullptr);
    EXPECT_EQ(font_lgo_probe((logos + "/NOWHERE").c_str()), 0);
    // A directory with the right name and extension must not pass for a logo.
    make_dir(logos + "/DIR.LGO");
    EXPECT_EQ(font_lgo_probe((logos + "/DIR").c_str()), 0);
    EXPECT_EQ(font_lgo_open((logos + "/DIR").c_str()), nullptr);
    // Any content counts for the probe.
    put("ANY.LGO", Bytes{1, 2, 3});
    EXPECT_EQ(font_lgo_probe((logos + "/ANY").c_str()), LGO_KIND);
    // The logo list's filter.
    char text[256] = "";
    EXPECT_EQ(font_list_filters(FONT_LIST_LOGOS, text, sizeof text), 0);
    EXPECT_NE(std::string(text).find(LGO_FILTER), std::string::npos);
    EXPECT_EQ(entries_of(FONT_LIST_LOGOS, "Morvek-Logos").size(), 0u);  // scanned at start, before the files
    font_scan_dirs(FONT_LIST_LOGOS);
    // The rescan picks up the new file and leaves out the directory DIR.LGO.
    EXPECT_EQ(entries_of(FONT_LIST_LOGOS, "Morvek-Logos"), std::vector<std::string>({"ANY.LGO"}));
}

}  // namespace
