// The .FNT file: layout, character map, byte orders and damaged files.
#include "../support/font_fixture.h"
#include "tests/support/files.h"

#include "fonts/fntfile.h"
#include "platform/os/bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace font_test;

// Writes the font into memory instead of a file, so that tests can compare or damage single bytes.
std::vector<uint8_t> bytes_of(const FntFile& f, FntByteOrder order = FNT_LITTLE_ENDIAN)
{
    ByteWriter w;
    fnt_write(f, order, w);
    return w.data();
}

// The byte order is the caller's to give: reading does not work it out, fnt_detect_order does that
// separately.
bool read_back(const std::vector<uint8_t>& bytes, FntByteOrder order, FntFile* out, std::string* why = nullptr)
{
    BufferReader r(bytes.data(), bytes.size());
    return fnt_read(r, order, out, why);
}

TEST(FntCharMap, MapsCodesToGlyphs)
{
    // Several codes may share a glyph: 21 and 245 both give 95, and 178, 223 and 225 all give 143.
    // Code 32 is glyph 0, so 65 lands on 65 - 32 = 33.
    struct Case {
        int code, glyph;
    } cases[] = {
        {32, 0},    {65, 33},   {173, 141}, {174, 255}, {175, 255}, {21, 95},   {176, 144}, {177, 142}, {178, 143},
        {196, 110}, {214, 121}, {220, 122}, {223, 143}, {225, 143}, {228, 100}, {231, 145}, {245, 95},  {246, 116},
        {248, 142}, {252, 97},  {254, 145}, {0, 255},   {31, 255},  {255, 255}, {179, 255}, {253, 255},
    };
    for (const Case& c : cases) EXPECT_EQ(FntCharMap[size_t(c.code)], c.glyph) << "code " << c.code;
    // The rows above are samples; counting the codes without a glyph over all 256 also catches an
    // entry lost or gained elsewhere in the table.
    int without = 0;
    for (int c = 0; c < 256; ++c) without += FntCharMap[size_t(c)] == FNT_NO_GLYPH;
    EXPECT_EQ(without, 98);
}

TEST(FntCharMap, EuroNeedsA146GlyphFont)
{
    // Two failures are kept apart: -10 when the map has no glyph for the code, -15 when it has one
    // but the font is too small. With a single glyph, code 32 is index 0 and fits, while 33 is
    // index 1 and does not.
    struct Case {
        uint8_t code;
        int chars, result;
    } cases[] = {
        {254, 146, 145}, {254, 145, -15}, {231, 145, -15}, {231, 146, 145},
        {174, 146, -10}, {173, 145, 141}, {32, 1, 0},      {33, 1, -15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fnt_glyph_index(c.code, c.chars), c.result) << int(c.code) << " in " << c.chars;
}

TEST(FntFile, EmptyFontHasTheCreatedLayout)
{
    std::vector<uint8_t> b = bytes_of(fnt_create_empty("A NAME LONGER THAN TWENTY-EIGHT CHARACTERS"));
    // An empty font is header, index and spacing table without points: 109 + 146 * 30 + 146 * 146
    // = 25805. The offsets checked below follow from this: the index at 109, spacing at 109 + 4380
    // = 4489, and points at 4489 + 21316 = 25805, which is also the end of the file.
    ASSERT_EQ(b.size(), 25805u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "FFQQ");
    EXPECT_EQ(get_le16(&b[4]), 256);
    EXPECT_EQ(get_le16(&b[6]), 146);
    EXPECT_EQ(get_le32(&b[8]), 109u);
    EXPECT_EQ(get_le32(&b[12]), 4489u);
    EXPECT_EQ(get_le32(&b[16]), 25805u);
    EXPECT_EQ(get_le32(&b[20]), 0u);
    // The name starts at byte 54 and is cut to 28 characters, which puts its closing zero at 54 +
    // 28 = 82.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[54])), "A NAME LONGER THAN TWENTY-EI");
    EXPECT_EQ(b[82], 0);
    for (int i = 0; i < 146; ++i) {
        // Each 30-byte record starts with its own glyph number; the other 29 bytes are zero.
        EXPECT_EQ(b[size_t(109 + 30 * i)], i);
        for (int k = 1; k < 30; ++k) ASSERT_EQ(b[size_t(109 + 30 * i + k)], 0) << i << "/" << k;
    }
}

TEST(FntFile, ReadBackAndWrittenAgainIsByteIdentical)
{
    // Both sizes are tried because the table offsets depend on the count: with 145 glyphs the
    // index is 30 bytes shorter and the spacing table is 145 * 145 bytes.
    for (int chars : {146, 145}) {
        FntFile f = sample_font(chars);
        f.header.long_name[0] = ' ';  // fields nothing reads survive too
        f.header.reserved83[3] = 7;
        f.index[5].reserved_tail[2] = 9;
        std::vector<uint8_t> first = bytes_of(f);
        FntFile back;
        std::string why;
        ASSERT_TRUE(read_back(first, FNT_LITTLE_ENDIAN, &back, &why)) << why;
        EXPECT_EQ(back.header.char_count, chars);
        EXPECT_EQ(bytes_of(back), first) << chars << " glyphs";
    }
}

TEST(FntFile, BigEndianVariantReadsToTheSameGlyphs)
{
    FntFile f = sample_font();
    f.header.magic = FNT_MAGIC_CONVERTED;
    std::vector<uint8_t> be = bytes_of(f, FNT_BIG_ENDIAN);
    EXPECT_EQ(std::string(be.begin(), be.begin() + 4), "QQff");
    // Index records take 32 bytes in this variant instead of 30, so the spacing table starts at
    // 109 + 4672 = 4781. For that reason the two files are compared field by field after reading,
    // not byte by byte.
    EXPECT_EQ(get_be32(&be[12]), 109u + 32u * 146u);
    EXPECT_EQ(fnt_detect_order(be.data()), FNT_BIG_ENDIAN);
    // The same struct, with the same magic, is written both times; only the order of the bytes
    // makes the results differ.
    EXPECT_EQ(fnt_detect_order(bytes_of(f).data()), FNT_LITTLE_ENDIAN);

    FntFile a, b;
    ASSERT_TRUE(read_back(bytes_of(f), FNT_LITTLE_ENDIAN, &a));
    ASSERT_TRUE(read_back(be, FNT_BIG_ENDIAN, &b));
    ASSERT_EQ(a.index.size(), b.index.size());
    for (size_t i = 0; i < a.index.size(); ++i) {
        const FntCharRecord &x = a.index[i], &y = b.index[i];
        EXPECT_EQ(std::vector<int>({x.left_space, x.right_space, x.advance, x.first_point, x.xmin, x.ymin, x.xmax,
                                    x.ymax, x.point_count}),
                  std::vector<int>({y.left_space, y.right_space, y.advance, y.first_point, y.xmin, y.ymin, y.xmax,
                                    y.ymax, y.point_count}))
            << "glyph " << i;
        EXPECT_EQ(x.scale, y.scale);
    }
    EXPECT_EQ(a.kerning, b.kerning);
    ASSERT_EQ(a.points.size(), b.points.size());
    for (size_t k = 0; k < a.points.size(); ++k)
        EXPECT_TRUE(a.points[k].code == b.points[k].code && a.points[k].x == b.points[k].x &&
                    a.points[k].y == b.points[k].y);
}

TEST(FntFile, FileWithoutEitherMagicReadsLikeAnyOther)
{
    FntFile f = sample_font();
    // Neither known magic: detection falls back to little-endian, and reading does not insist on a
    // magic.
    f.header.magic = 0x12345678;
    std::vector<uint8_t> b = bytes_of(f);
    EXPECT_EQ(fnt_detect_order(b.data()), FNT_LITTLE_ENDIAN);
    FntFile back;
    EXPECT_TRUE(read_back(b, FNT_LITTLE_ENDIAN, &back));
}

// Every damage a reader must refuse, with the reason it gives.
TEST(FntFile, DamagedFilesAreRefusedWithAReason)
{
    const std::vector<uint8_t> good = bytes_of(sample_font());
    // A is glyph 33, so its record starts at 109 + 30 * 33 = 1099. Within it the first point is at
    // +7, the scale at +9 and the point count at +21.
    const size_t a_record = 109 + 30 * size_t(FntCharMap['A']);
    // Some values test the arithmetic of the checks. The count is signed, so 0x9200 = 37376 reads
    // as 37376 - 65536 = -28160. A spacing offset of 0xFFFFFFF0 plus 21316 would wrap to 21300 in
    // 32 bits and seem to lie inside the file, so the sum must not be allowed to wrap.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    } cases[] = {
        {"short header", [](std::vector<uint8_t>& b) { b.resize(100); }, "Kopf"},
        {"no glyphs", [](std::vector<uint8_t>& b) { put_le16(&b[6], 0); }, "Zeichenzahl 0"},
        {"too many glyphs", [](std::vector<uint8_t>& b) { put_le16(&b[6], 257); }, "Zeichenzahl 257"},
        {"negative count", [](std::vector<uint8_t>& b) { put_le16(&b[6], 0x9200); }, "Zeichenzahl -28160"},
        {"index beyond the end", [](std::vector<uint8_t>& b) { put_le32(&b[8], uint32_t(b.size()) - 10); },
         "Zeichentabelle"},
        {"kerning beyond the end", [](std::vector<uint8_t>& b) { put_le32(&b[12], 0xFFFFFFF0u); }, "Abstandstabelle"},
        {"huge point total", [](std::vector<uint8_t>& b) { put_le32(&b[20], 0x7FFFFFFFu); }, "Punktbereich"},
        {"points beyond the total", [&](std::vector<uint8_t>& b) { put_le16(&b[a_record + 21], 500); },
         "liegen hinter"},
        {"first point 0", [&](std::vector<uint8_t>& b) { put_le16(&b[a_record + 7], 0); }, "erster Punkt 0"},
        {"negative point count", [&](std::vector<uint8_t>& b) { put_le16(&b[a_record + 21], 0xFFFF); }, "negative"},
        {"zero scale of a glyph", [&](std::vector<uint8_t>& b) { put_le_f32(&b[a_record + 9], 0.0f); }, "Maßstab"},
        {"file cut in the points", [](std::vector<uint8_t>& b) { b.resize(b.size() - 3); }, "Punktbereich"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy; otherwise an earlier damage could be the one that is
        // reported.
        std::vector<uint8_t> b = good;
        c.damage(b);
        FntFile out;
        std::string why;
        EXPECT_FALSE(read_back(b, FNT_LITTLE_ENDIAN, &out, &why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

TEST(FntFile, SpaceWithoutScaleAndAbsentGlyphsAreSound)
{
    // The created empty font: every scale 0, the space without points.
    FntFile back;
    // All records here have scale 0 and first point 0, values that are refused for A in the damage
    // table. They pass because these glyphs have no points, so there is nothing to scale or to
    // look up.
    std::string why;
    EXPECT_TRUE(read_back(bytes_of(fnt_create_empty("E")), FNT_LITTLE_ENDIAN, &back, &why)) << why;
    EXPECT_EQ(back.index[0].scale, 0.0f);  // kept as stored; the driver reads it as 1
}

TEST(FntFile, WriteFileReplacesOnlyWhenComplete)
{
    std::string tmpl = test_files::temp_root() + "/morvek-fnt-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    // mkdtemp fills in the XXXXXX inside tmpl, so the name may only be copied after that call.
    std::string dir = tmpl, path = dir + "/X.FNT";
    ASSERT_EQ(fnt_write_file(path.c_str(), sample_font()), 0);
    FntFile back;
    std::string why;
    EXPECT_TRUE(fnt_read_file(path.c_str(), &back, &why)) << why;
    EXPECT_EQ(back.points.size(), sample_font().points.size());
    // The directory does not exist, so writing must report -1, and reading the same path
    // afterwards must find nothing.
    EXPECT_EQ(fnt_write_file((dir + "/missing/Y.FNT").c_str(), sample_font()), -1);
    EXPECT_FALSE(fnt_read_file((dir + "/missing/Y.FNT").c_str(), &back, &why));
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
