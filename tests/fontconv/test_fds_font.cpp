// FDS fonts written from Liberation Sans glyphs (through FreeType) by the
// format's tables, converted and read back through the program's glyph
// API; the blank, the kerning rows and damaged files.
#include "fconv_fixture.h"
#include "ft_source.h"
#include "source_writers.h"
#include "fontconv/fconvfonts.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace fconv_test;
using namespace source_writers;

constexpr double UNITS = 4.0;  // FDS units per FreeType unit in these fixtures

// Turns each contour point into one record and rounds after scaling, so coordinates must stay
// within about 8191 FreeType units to fit 16 bits. left and right stay 0.
FdsGlyph fds_glyph(const ft_source::Glyph& g)
{
    FdsGlyph f;
    for (auto& c : g.contours)
        for (auto& p : c) {
            // Records carry 12 for a contour's start, 14 for a curve point, 13 for its end and 15
            // for the other points.
            const int16_t code = p.kind == ft_source::START   ? 12
                                 : p.kind == ft_source::CURVE ? 14
                                 : p.kind == ft_source::END   ? 13
                                                              : 15;
            f.records.push_back({code, int16_t(std::lround(p.x * UNITS)), int16_t(std::lround(p.y * UNITS))});
        }
    f.xmin = int16_t(std::lround(g.xmin * UNITS));
    f.xmax = int16_t(std::lround(g.xmax * UNITS));
    f.ymin = int16_t(std::lround(g.ymin * UNITS));
    f.ymax = int16_t(std::lround(g.ymax * UNITS));
    f.width = int16_t(std::lround(g.advance * UNITS));
    return f;
}

// Four corners and a closing record back on the start, so five records; the box starts at 0 and
// the width equals the side.
FdsGlyph square(int side)
{
    FdsGlyph f;
    f.records = {
        {12, 0, 0}, {15, int16_t(side), 0}, {15, int16_t(side), int16_t(side)}, {15, 0, int16_t(side)}, {13, 0, 0}};
    f.width = f.xmax = f.ymax = int16_t(side);
    return f;
}

class FdsFont : public ConvEnv {
  protected:
    // The source gets the name as given and the result the same name with .FNT, so a test reads it
    // back with read(name).
    int run(const std::string& name, const std::string& data, std::string* why)
    {
        make_dir(root + "/src");
        spit(root + "/src/" + name, data);
        return fconv_fds_font((root + "/src/" + name).c_str(), (out + "/" + name + ".FNT").c_str(), why);
    }
    FntFile read(const std::string& name)
    {
        FntFile f;
        std::string why;
        EXPECT_TRUE(fnt_read_file((out + "/" + name + ".FNT").c_str(), &f, &why)) << why;
        return f;
    }
};

// Compares outlines by area rather than point by point, since the converter may place its points
// differently from FreeType.
TEST_F(FdsFont, LiberationGlyphsMatchFreeType)
{
    ft_source::Face face(ft_source::k_liberation);
    ASSERT_TRUE(face.ok()) << ft_source::k_liberation << " (fonts-liberation2)";
    const std::string letters = "ABOSgae8&%";
    std::map<int, FdsGlyph> glyphs;
    std::map<char, ft_source::Glyph> ft;
    for (char c : letters) {
        ft[c] = face.glyph(static_cast<unsigned char>(c), 8);
        // The directory starts at character code 32, so 'A' goes to entry 33.
        glyphs[c - 32] = fds_glyph(ft[c]);
    }
    std::string why;
    ASSERT_EQ(run("LIBER", fds_file(glyphs), &why), 0) << why;
    ASSERT_EQ(fconv_detect_type((root + "/src/LIBER").c_str()), FCONV_TYPE_FDS_FONT);
    FontHandle* h = open_converted("LIBER");
    ASSERT_NE(h, nullptr);
    for (char c : letters) {
        SCOPED_TRACE(std::string(1, c));
        std::vector<GlyphPoint> pts = glyph_points(h, uint8_t(c));
        ASSERT_GT(pts.size(), 4u);
        // The expected outline is 24/25 of the source size: 1000 FreeType units become 4000 in the
        // file and 3840 in the font.
        auto ref = ft_source::moved(ft[c].fine, 0, 0, UNITS * 24 / 25);
        EXPECT_LT(ft_source::area_difference(pts, ref), 0.01);
    }
    font_close(h);
    FntFile f = read("LIBER");
    EXPECT_EQ(f.header.magic, FNT_MAGIC);
    EXPECT_EQ(f.index[0].advance, 5472);  // the blank without glyph
    EXPECT_EQ(f.index['A' - 32].advance, int(std::lround(ft['A'].advance * UNITS)) * 24 / 25);
}

// Kerning is kept in steps of 40 units in a signed byte. A row whose largest value is over 127 is
// lowered as a whole, and the advance of its left character grows by the same amount.
TEST_F(FdsFont, KerningRowsAreShiftedIntoTheirByte)
{
    std::map<int, FdsGlyph> glyphs = {{33, square(1000)}, {34, square(1000)}, {35, square(1000)}};
    // 5400 x 24/25 = 5184 -> 130 steps: the row of A is shifted by -3.
    std::string why;
    ASSERT_EQ(run("KERN", fds_file(glyphs, {{{33, 34}, 5400}, {{34, 35}, -400}}), &why), 0) << why;
    FntFile f = read("KERN");
    auto kern = [&](int a, int b) { return int(f.kerning[size_t(a) * 145 + size_t(b)]); };
    EXPECT_EQ(kern(33, 34), 127);
    // A pair the file leaves at 0 shares the row's shift; with the 120 units added to the advance
    // it still comes out at 0.
    EXPECT_EQ(kern(33, 35), -3);
    EXPECT_EQ(f.index[33].advance, 960 + 120);
    // -400 becomes -384, and the division cuts towards zero, so the result is -9 and not -10.
    EXPECT_EQ(kern(34, 35), (-384 + 20) / 40);
    EXPECT_EQ(f.index[34].advance, 960);
    EXPECT_EQ(kern(35, 33), 0);
}

TEST_F(FdsFont, RecordsAsTheyCome)
{
    FdsGlyph dup = square(1000);
    dup.records.insert(dup.records.begin() + 2, {13, 1000, 0});  // on the corner before: one point, a line
    FdsGlyph none = square(500);
    none.no_offset = true;
    std::string why;
    // The first glyph has six records and must give five points. The second has a count of 5 and a
    // width of 500, yet its zero offset makes it empty, advance included.
    ASSERT_EQ(run("REC", fds_file({{33, dup}, {34, none}}), &why), 0) << why;
    FntFile f = read("REC");
    EXPECT_EQ(f.index[34].point_count, 0);
    EXPECT_EQ(f.index[34].advance, 0);
    ASSERT_EQ(f.index[33].point_count, 5);
    int lines_at_corner = 0;
    for (int i = 0; i < 5; ++i) {
        // first_point counts from 1.
        const FntPoint& p = f.points[size_t(f.index[33].first_point - 1 + i)];
        lines_at_corner += p.x == 960 && p.y == 0 && p.code == 2;
    }
    EXPECT_EQ(lines_at_corner, 1);
}

// Each file has one wrong thing: a directory cut off after 1000 of its 2600 bytes, an offset far
// past the end, more points than the file holds, or a negative count.
TEST_F(FdsFont, LyingFilesFailNamingTheFile)
{
    const std::string good = fds_file({{33, square(1000)}});
    std::string far = good, many = good, negative = good;
    // The offset counts from byte 20000, and adding that to this value no longer fits a signed
    // 32-bit number.
    put32(far, 20000 + 33 * 26 + 18, 0x7FFFFF00);
    put16(many, 20000 + 33 * 26 + 2, 30000);
    put16(negative, 20000 + 33 * 26 + 2, -5);
    for (const std::string& data : {good.substr(0, 21000), far, many, negative}) {
        std::string why;
        EXPECT_EQ(run("BAD", data, &why), FCONV_ERR_SOURCE);
        EXPECT_NE(why.find(root + "/src/BAD"), std::string::npos) << why;
        // A failed conversion must not leave a font behind.
        EXPECT_FALSE(exists(out + "/BAD.FNT"));
    }
}

}  // namespace
