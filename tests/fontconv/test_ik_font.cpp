// The allied system's fonts converted: containers written with the
// program's own container writer (one file serves the IK glyph driver and
// the converter), DejaVu Sans glyphs through FreeType as the reference,
// slots by name or in symbol order, .DK kerning, and damaged files.
#include "fconv_fixture.h"
#include "ft_source.h"
#include "fontconv/fconvfonts.h"
#include "fontconv/fconvio.h"

#include "../support/ik_fixture.h"
#include "fonts/drivers/ik.h"
#include "fonts/iklib.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace fconv_test;

// An IK point from a FreeType point (12 start, 14 curve, 15 corner, the
// repeated first point 13).
ik_test::Pt ik_point(const ft_source::Pt& p)
{
    const int16_t code = p.kind == ft_source::START   ? IK_PT_FIRST
                         : p.kind == ft_source::CURVE ? IK_PT_CURVE
                         : p.kind == ft_source::END   ? IK_PT_LAST
                                                      : IK_PT_CORNER;
    return {code, int16_t(std::lround(p.x)), int16_t(std::lround(p.y))};
}

std::vector<ik_test::Pt> ik_points(const ft_source::Glyph& g)
{
    std::vector<ik_test::Pt> out;
    for (auto& c : g.contours)
        for (auto& p : c) out.push_back(ik_point(p));
    return out;
}

// A closed square (its first point repeated) from (x0, y0) with side s.
std::vector<ik_test::Pt> square(int16_t x0, int16_t y0, int16_t s)
{
    std::vector<ik_test::Pt> p = ik_test::square(x0, y0, s);
    p.back().code = IK_PT_CORNER;
    p.push_back({IK_PT_LAST, x0, y0});
    return p;
}

// The name of the slot of a character code below 127.
std::string name_of_char(char c)
{
    return fconv_ik_slots[c - 32].name;
}

class IkFont : public ConvEnv {
  protected:
    void TearDown() override
    {
        ik_lib_exit();
        ConvEnv::TearDown();
    }
    std::string src() const { return root + "/src"; }
    void SetUp() override
    {
        ConvEnv::SetUp();
        make_dir(src());
    }
    // Writes a glyph made of the points under the six-character name.
    static void glyph(DkWriter& w, const std::string& name, const std::vector<ik_test::Pt>& pts, int16_t left = 0,
                      int16_t right = 100)
    {
        ik_test::put_glyph(w, ik_test::six(name), pts, left, right);
    }
    int convert_ik(const std::string& name, std::string* why)
    {
        return fconv_ik_font((src() + "/" + name + ".IK").c_str(), (out + "/" + name + ".FNT").c_str(), why);
    }
    FntFile read(const std::string& name)
    {
        FntFile f;
        std::string why;
        EXPECT_TRUE(fnt_read_file((out + "/" + name + ".FNT").c_str(), &f, &why)) << why;
        return f;
    }
    // A font of `count` square glyphs under the first names of the table
    // from slot 33 on (capitals, then lower case).
    void squares(const std::string& name, int count)
    {
        DkWriter w;
        dk_create(&w, (src() + "/" + name + ".IK").c_str());
        for (int s = 33, n = 0; n < count; ++s)
            if (fconv_ik_slots[s].name) {
                const int16_t side = int16_t(500 + 10 * n);
                glyph(w, fconv_ik_slots[s].name, square(0, 0, side), 0, side);
                ++n;
            }
        ASSERT_TRUE(dk_save(&w));
    }
};

TEST_F(IkFont, DejaVuGlyphsMatchFreeType)
{
    ft_source::Face face(ft_source::k_dejavu);
    ASSERT_TRUE(face.ok()) << ft_source::k_dejavu << " (fonts-dejavu-core)";
    DkWriter w;
    dk_create(&w, (src() + "/DEJAVU.IK").c_str());
    std::map<char, ft_source::Glyph> glyphs;
    for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789aegos&")) {
        ft_source::Glyph g = face.glyph(static_cast<unsigned char>(c));
        if (g.points() > IK_MAX_PART_POINTS) continue;  // one part per glyph
        glyphs[c] = g;
        glyph(w, name_of_char(c), ik_points(g), 0, int16_t(g.advance));
    }
    ASSERT_GT(glyphs.size(), 30u);
    ASSERT_TRUE(dk_save(&w));
    std::string why;
    ASSERT_EQ(convert_ik("DEJAVU", &why), 0) << why;
    EXPECT_TRUE(temp_files_left().empty());
    FontHandle* h = open_converted("DEJAVU");
    ASSERT_NE(h, nullptr);
    int compared = 0;
    for (char c : std::string("AOSBg8&e")) {
        if (!glyphs.count(c)) continue;
        SCOPED_TRACE(std::string(1, c));
        const ft_source::Glyph& g = glyphs[c];
        std::vector<GlyphPoint> pts = glyph_points(h, uint8_t(c));
        ASSERT_GT(pts.size(), 4u);
        const double ymin = std::round(g.ymin);  // the glyph head's y minimum
        auto ref = ft_source::moved(g.fine, std::round(g.xmin), ymin, 24.0 / 25.0);
        EXPECT_LT(ft_source::area_difference(pts, ref), 0.01);
        ++compared;
    }
    EXPECT_GE(compared, 5);
    font_close(h);
}

TEST_F(IkFont, SameFileServesTheGlyphDriver)
{
    ft_source::Face face(ft_source::k_dejavu);
    ASSERT_TRUE(face.ok()) << ft_source::k_dejavu << " (fonts-dejavu-core)";
    DkWriter w;
    dk_create(&w, (src() + "/SAME.IK").c_str());
    std::map<char, ft_source::Glyph> glyphs;
    // More than 25 names of the slot table: a font, not a symbol font.
    for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
        ft_source::Glyph g = face.glyph(static_cast<unsigned char>(c), 8);
        if (g.points() > IK_MAX_PART_POINTS) continue;
        glyphs[c] = g;
        glyph(w, name_of_char(c), ik_points(g), 0, int16_t(g.advance));
    }
    ASSERT_TRUE(dk_save(&w));
    std::string why;
    ASSERT_EQ(convert_ik("SAME", &why), 0) << why;
    FontHandle* h = open_converted("SAME");
    ASSERT_NE(h, nullptr);
    // Without companion and character set the driver takes the text as
    // the glyph's name.
    ik_lib_init(src().c_str());
    IkFontHandle* ik = ik_font_handle_open((src() + "/SAME.IK").c_str(), true);
    ASSERT_NE(ik, nullptr);
    int compared = 0;
    for (char c : std::string("AOSV")) {
        if (!glyphs.count(c)) continue;
        SCOPED_TRACE(std::string(1, c));
        const std::string name = name_of_char(c);
        GlyphInfo gi{};
        ASSERT_EQ(ik_driver_glyph(ik, name.c_str(), &gi), 0);
        std::vector<GlyphPoint> drv(size_t(gi.point_count));
        int count = gi.point_count;
        ASSERT_EQ(ik_driver_points(ik, name.c_str(), drv.data(), 0, &count), 0);
        drv.resize(size_t(count));
        // The driver's outline (from x = 0), scaled as the converter stores it.
        std::vector<Ring> rings;
        for (const GlyphPoint& p : drv) {
            if (p.code == 1 || rings.empty()) rings.emplace_back();
            rings.back().emplace_back(p.x * 24.0 / 25.0, (p.y - std::round(glyphs[c].ymin)) * 24.0 / 25.0);
        }
        EXPECT_LT(ft_source::area_difference(glyph_points(h, uint8_t(c)), rings), 0.01);
        ++compared;
    }
    EXPECT_GE(compared, 3);
    ik_font_handle_close(ik);
    font_close(h);
}

TEST_F(IkFont, ThirtyNamesMakeAFontTwentyASymbolFont)
{
    squares("NORMAL", 30);
    squares("SYMBOL", 20);
    std::string why;
    ASSERT_EQ(convert_ik("NORMAL", &why), 0) << why;
    ASSERT_EQ(convert_ik("SYMBOL", &why), 0) << why;
    FntFile n = read("NORMAL"), s = read("SYMBOL");
    // By name: 'A' (101) on slot 33, 'a' (301) on slot 65.
    EXPECT_EQ(n.index[33].point_count, 5);
    EXPECT_FLOAT_EQ(n.index[33].scale, 1.0f);
    EXPECT_EQ(n.index[33].code, 33);
    EXPECT_EQ(n.index[33].xmax, 480);  // 500 x 24/25
    // Symbol font: in directory order from slot 33, normalised.
    EXPECT_EQ(s.index[33].point_count, 5);
    EXPECT_EQ(s.index[52].point_count, 5);
    EXPECT_EQ(s.index[53].point_count, 0);
    EXPECT_FLOAT_EQ(s.index[33].scale, 9600.0f / 480.0f);
    EXPECT_EQ(s.index[33].xmax, 480);
    EXPECT_EQ(s.index[33].ymax, 480);
    EXPECT_EQ(s.index[33].left_space, 0);
    EXPECT_EQ(s.index[33].advance, 480);
}

TEST_F(IkFont, SymbolGlyphOfTwoEntriesAndTheNamesBeyondTheSlots)
{
    DkWriter w;
    dk_create(&w, (src() + "/TWO.IK").c_str());
    ik_test::put_glyph(w, "   ZZ1", square(0, 0, 1000), 0, 100);
    DkEntryName second = ik_test::entry("   ZZ1", 100);
    auto d = ik_test::glyph_part(square(300, 300, 200), 0, 100);
    dk_write_entry(&w, &second, d.data(), int(d.size()));
    ASSERT_TRUE(dk_save(&w));
    std::string why;
    ASSERT_EQ(convert_ik("TWO", &why), 0) << why;
    FntFile f = read("TWO");
    EXPECT_EQ(f.index[33].point_count, 10);
    int moves = 0;
    for (int i = 0; i < f.index[33].point_count; ++i)
        moves += f.points[size_t(f.index[33].first_point - 1 + i)].code == 1;
    EXPECT_EQ(moves, 2);

    // 120 distinct names: slots 33..144 take the first 112, the note names the rest.
    DkWriter big;
    dk_create(&big, (src() + "/MANY.IK").c_str());
    for (int i = 0; i < 120; ++i) {
        const std::string name = {char('A' + i / 26), char('A' + i % 26), 'Z'};
        ik_test::put_glyph(big, ik_test::six(name), square(0, 0, 100), 0, 100);
    }
    ASSERT_TRUE(dk_save(&big));
    ASSERT_EQ(convert_ik("MANY", &why), FCONV_NOTED);
    EXPECT_EQ(why, "a symbol font holds at most 112 glyphs; left out: EIZ EJZ EKZ ELZ EMZ ENZ EOZ EPZ");
    FntFile m = read("MANY");
    EXPECT_EQ(m.index[144].point_count, 5);
}

TEST_F(IkFont, HalfSizeGlyphsAndTheFirstOfTwoSlots)
{
    DkWriter w;
    dk_create(&w, (src() + "/HALF.IK").c_str());
    for (int s = 33; s < 33 + 26; ++s) glyph(w, fconv_ik_slots[s].name, square(0, 0, 1000));
    glyph(w, "624", square(0, 0, 500));                 // hyphen
    glyph(w, name_of_char('a'), square(0, 250, 1000));  // y minimum above 0
    ASSERT_TRUE(dk_save(&w));
    std::string why;
    ASSERT_EQ(convert_ik("HALF", &why), 0) << why;
    FntFile f = read("HALF");
    EXPECT_EQ(f.index[13].point_count, 5);
    EXPECT_EQ(f.index[95].point_count, 0);
    EXPECT_FLOAT_EQ(f.index[65].scale, 2.0f);
    EXPECT_EQ(f.index[65].xmax, 480);  // 1000 / 2 x 24/25
    EXPECT_EQ(f.index[65].ymax, 480);
}

TEST_F(IkFont, KerningFromTheDkFileWithRowShift)
{
    squares("KERN", 30);
    // The .DK: three entries, then the spacing blocks of codes 0..94 in
    // five rows each.
    DkWriter dk;
    dk_create(&dk, (src() + "/KERN.DK").c_str());
    for (int e = 0; e < 3; ++e) ik_test::put_record(dk, "HEAD0" + std::to_string(e), 0, std::vector<int16_t>(4, 0));
    for (int p = 0; p < 19; ++p) {
        std::vector<int16_t> block(2 + 5 * 95, 0);
        if (p == ('A' - 32) / 5) block[size_t(2 + 95 * (('A' - 32) % 5) + ('V' - 32))] = -500;
        if (p == ('T' - 32) / 5) block[size_t(2 + 95 * (('T' - 32) % 5) + ('o' - 32))] = 6000;
        ik_test::put_record(dk, "PSI" + std::to_string(100 + p), 0, block);
    }
    ASSERT_TRUE(dk_save(&dk));
    std::string why;
    ASSERT_EQ(convert_ik("KERN", &why), 0) << why;
    FntFile f = read("KERN");
    auto kern = [&](int a, int b) { return int(f.kerning[size_t(a) * 145 + size_t(b)]); };
    // Squares have no bearings: the pair value alone, x 24/25, in steps of 40.
    EXPECT_EQ(kern('A' - 32, 'V' - 32), (-500 * 24 / 25 + 20) / 40);
    EXPECT_EQ(kern('A' - 32, 'B' - 32), 0);
    // 6000 x 24/25 = 5760 -> 144 steps: the row is shifted by -17 and the
    // width of 'T' grows by 680.
    EXPECT_EQ(kern('T' - 32, 'o' - 32), 127);
    EXPECT_EQ(kern('T' - 32, 'A' - 32), -17);
    const int t = 'T' - 32;
    const int side = 500 + 10 * (t - 33);
    EXPECT_EQ(f.index[size_t(t)].advance, (side + 680) * 24 / 25);  // compensated before the scaling
}

TEST_F(IkFont, DamagedFilesFailNamingTheFile)
{
    squares("GOOD", 30);
    const std::string good = slurp(src() + "/GOOD.IK");
    struct Case {
        const char* what;
        std::string data;
    };
    std::string far_block = good;
    far_block[288 + 6] = char(0xFF);  // the first entry's block beyond the end
    far_block[288 + 7] = char(0x7F);
    std::string many_points = good;
    const size_t glyph_at = size_t(uint8_t(good[288 + 6]) | (uint8_t(good[288 + 7]) << 8)) * 32;
    many_points[glyph_at] = char(0xFF);
    many_points[glyph_at + 1] = char(0x30);
    const Case cases[] = {{"cut", good.substr(0, 1000)}, {"block", far_block}, {"points", many_points}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spit(src() + "/BAD.IK", c.data);
        std::string why;
        EXPECT_EQ(convert_ik("BAD", &why), FCONV_ERR_SOURCE);
        EXPECT_NE(why.find(src() + "/BAD.IK"), std::string::npos) << why;
        EXPECT_FALSE(exists(out + "/BAD.FNT"));
    }
}

}  // namespace
