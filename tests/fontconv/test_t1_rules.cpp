// The Type 1 converter on fonts made to order: points and corners as the
// converter places them, accented characters and flex against FreeType,
// the AFM's pairs, the AFM dialog, and the fonts it refuses with a reason,
// leaving no target and no temporary file behind.
#include "fconv_fixture.h"
#include "t1_writer.h"

#include <gtest/gtest.h>

#include <numbers>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace {

using namespace fconv_test;
using t1_test::Charstring;

// A font whose 'H' is 960 high: the scale is 10.
t1_test::Font base_font()
{
    // The converter scales 'H' to a height of 9600, and 9600 / 960 = 10. Expected coordinates
    // below are therefore ten times the font units, as long as a test keeps this 'H'.
    t1_test::Font f;
    f.glyph("H", t1_test::letter_h(960));
    return f;
}

class T1Rules : public ConvEnv {
  protected:
    // Writes the font as src/<name> and converts it into out/<name>.FNT.
    int convert_font(const std::string& bytes, const std::string& name, std::string* why = nullptr)
    {
        make_dir(root + "/src");
        spit(root + "/src/" + name, bytes);
        // Cuts at the first dot, so "RUN.t1" becomes RUN.FNT. The same name with another extension
        // would write the same target.
        std::string base = name.substr(0, name.find('.'));
        return convert(root + "/src/" + name, base + ".FNT", why);
    }
    FntFile read_out(const std::string& base)
    {
        FntFile f;
        std::string why;
        // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a failed
        // read the caller still gets a file object and goes on with it.
        EXPECT_TRUE(fnt_read_file((out + "/" + base + ".FNT").c_str(), &f, &why)) << why;
        return f;
    }
    // The stored points of a slot.
    static std::vector<FntPoint> points_of(const FntFile& f, int slot)
    {
        const FntCharRecord& r = f.index[size_t(slot)];
        // Returns before first_point is used, so nothing is assumed about its value for a glyph
        // without points.
        if (r.point_count == 0) return {};
        // first_point counts from one: a value of 1 means the first element of points, hence the -
        // 1 at both ends of the range.
        return std::vector<FntPoint>(f.points.begin() + r.first_point - 1,
                                     f.points.begin() + r.first_point - 1 + r.point_count);
    }
};

TEST_F(T1Rules, SingleRmovetoGivesNoPoints)
{
    t1_test::Font f = base_font();
    Charstring b;
    b.hsbw(20, 600).rmoveto(100, 100).endchar();
    f.glyph("B", b);
    ASSERT_TRUE(converted(convert_font(t1_test::raw_font(f), "MOVE.t1")));
    FntFile file = read_out("MOVE");
    // For the plain letters the slot is the character code less 32: 'B' is 66, so slot 34, and 'H'
    // is 72, so slot 40.
    const FntCharRecord& r = file.index[34];
    EXPECT_EQ(r.point_count, 0);
    EXPECT_EQ(r.advance, 6000);  // the width, scaled
    // The side bearing of 20 given to hsbw does not show up here: without an outline the whole
    // width goes into the advance and the left space stays 0.
    EXPECT_EQ(r.left_space, 0);
    EXPECT_EQ(r.code, 34 + 32);
    EXPECT_EQ(file.index[40].point_count, 5);  // the H: four corners and the end
}

TEST_F(T1Rules, TwoHundredFiftySplinePointsInARowTurnTheTwoHundredthIntoACorner)
{
    t1_test::Font f = base_font();
    Charstring c;
    c.hsbw(0, 2200).rmoveto(0, 0);
    // Each curve leaves and arrives horizontally, so neighbours share their tangent and no join
    // counts as a corner. One curve moves by (30, 10), so 70 of them end at (2100, 700), stored as
    // (21000, 7000).
    for (int i = 0; i < 70; ++i) c.rrcurveto(10, 0, 10, 10, 10, 0);  // smooth joins: one spline run
    c.closepath().endchar();
    f.glyph("C", c);
    std::string why;
    ASSERT_TRUE(converted(convert_font(t1_test::raw_font(f), "RUN.t1", &why))) << why;
    std::vector<FntPoint> p = points_of(read_out("RUN"), 35);
    // Written backwards: the closing line's end starts, the last curve's end
    // is a corner, then 281 spline points, the glyph's first point ends.
    ASSERT_EQ(p.size(), 284u);
    EXPECT_EQ(p[0].code, FNT_PT_MOVE);
    EXPECT_EQ(p[1].code, FNT_PT_CLOSE);
    // k counts from zero within the spline points, so 199 is the two hundredth, which is p[201] of
    // the whole glyph. The other 280 must stay curve points.
    for (int k = 0; k < 281; ++k) EXPECT_EQ(p[size_t(2 + k)].code, k == 199 ? FNT_PT_CORNER : FNT_PT_CURVE) << k;
    EXPECT_EQ(p.back().code, FNT_PT_GLYPH_END);
    EXPECT_EQ(p.back().x, 0);
    EXPECT_EQ(p[1].x, 21000);  // the run's end, ten times its font units
    EXPECT_EQ(p[1].y, 7000);
}

TEST_F(T1Rules, CurvesMeetingAtARightAngleGetTheirNearEndPointBeforeTheCorner)
{
    t1_test::Font f = base_font();
    Charstring d;
    // The first curve has its controls at (0, 50) and (50, 100) and reaches (100, 100)
    // horizontally; the second leaves that point straight down. That is the right angle the test
    // needs.
    d.hsbw(0, 300)
        .rmoveto(0, 0)
        .rrcurveto(0, 50, 50, 50, 50, 0)
        .rrcurveto(0, -50, 50, -50, 0, -50)
        .closepath()
        .endchar();
    f.glyph("D", d);
    ASSERT_TRUE(converted(convert_font(t1_test::raw_font(f), "KNEE.t1")));
    std::vector<FntPoint> p = points_of(read_out("KNEE"), 36);
    // B(0.97) of the first curve, scaled and truncated, stands right after the
    // corner at (100, 100) in the written (backward) order.
    const double t = 0.97, u = 1 - t;
    // The Bezier polynomial without its zero terms. It gives x = 95.501 and y = 99.866, which
    // times ten and truncated are 955 and 998.
    const double bx = 3 * u * t * t * 50 + t * t * t * 100,
                 by = 3 * u * u * t * 50 + 3 * u * t * t * 100 + t * t * t * 100;
    // The corner is looked up by its scaled position, so the test does not depend on how many
    // points come before it.
    auto corner = std::find_if(p.begin(), p.end(), [](const FntPoint& q) { return q.x == 1000 && q.y == 1000; });
    ASSERT_NE(corner, p.end());
    EXPECT_EQ(corner->code, FNT_PT_CLOSE);
    // Stops the test if the corner is the last point, since the lines after it read the next one.
    ASSERT_NE(corner + 1, p.end());
    EXPECT_EQ((corner + 1)->code, FNT_PT_CURVE);
    EXPECT_EQ((corner + 1)->x, int16_t(bx * 10));
    EXPECT_EQ((corner + 1)->y, int16_t(by * 10));
}

// Adds a FreeType reference to the converter's helpers. Library and face are opened by the first
// ft_glyph call and kept until TearDown, so a test that never asks for a reference opens neither.
class T1AgainstFreeType : public T1Rules {
  protected:
    void TearDown() override
    {
        // The face goes first: FT_Done_FreeType also releases the faces of its library, so the
        // other order would release this one twice.
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
        T1Rules::TearDown();
    }
    // FreeType's glyph, flattened, in the converted font's units.
    std::vector<Ring> ft_glyph(const std::string& path, const char* name, double scale, double shift)
    {
        if (!lib_) {
            EXPECT_EQ(FT_Init_FreeType(&lib_), 0);
        }
        // Only the first call opens a face. The path of later calls is ignored, so one test can
        // compare glyphs of a single font file only.
        if (!face_) {
            EXPECT_EQ(FT_New_Face(lib_, path.c_str(), 0, &face_), 0);
        }
        std::vector<Ring> rings;
        FT_UInt gi = FT_Get_Name_Index(face_, const_cast<char*>(name));
        EXPECT_NE(gi, 0u) << name;
        EXPECT_EQ(FT_Load_Glyph(face_, gi, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0) << name;
        const FT_Outline& o = face_->glyph->outline;
        int start = 0;
        for (int c = 0; c < o.n_contours; ++c) {
            Ring r;
            // FreeType stores for each contour the index of its last point, so a contour runs from
            // start to end inclusive.
            const int end = o.contours[c];
            for (int i = start; i <= end; ++i) {
                const FT_Vector& p = o.points[i];
                // Cubic control points come in pairs after an on-curve point. The ring must
                // already hold that point, because the curve's start is read from its back.
                if (FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_CUBIC) {
                    // The two controls and the following point: sample the curve.
                    const FT_Vector& q = o.points[i + 1];
                    // The last curve of a contour may end on the contour's first point, which is
                    // not stored again. With points 0 to 11 and the controls at 10 and 11, i + 2
                    // is 12, past the end, so the end point is point 0.
                    const FT_Vector& e = o.points[i + 2 > end ? start : i + 2];
                    // The ring holds converted units, but the controls are in font units. The
                    // start is therefore taken back by undoing the shift first and the scale
                    // second.
                    const double x0 = (r.back().first + shift) / scale, y0 = r.back().second / scale;
                    // Starts at 1 because the curve's start is already in the ring. At k = 64, t
                    // is 1 and the sample is the end point itself.
                    for (int k = 1; k <= 64; ++k) {
                        double t = k / 64.0, u = 1 - t;
                        r.emplace_back(
                            (u * u * u * x0 + 3 * u * u * t * p.x + 3 * u * t * t * q.x + t * t * t * e.x) * scale -
                                shift,
                            (u * u * u * y0 + 3 * u * u * t * p.y + 3 * u * t * t * q.y + t * t * t * e.y) * scale);
                    }
                    // Together with the loop's own step this moves on by three, past both controls
                    // and the end point, which the last sample has already added. With controls at
                    // 4 and 5, the next point looked at is 7.
                    i += 2;
                } else {
                    r.emplace_back(p.x * scale - shift, p.y * scale);
                }
            }
            rings.push_back(r);
            start = end + 1;
        }
        return rings;
    }
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

TEST_F(T1AgainstFreeType, AccentedCharactersFlexAndSubroutinesDrawAsFreeTypeDoes)
{
    t1_test::Font f = base_font();
    Charstring a, dieresis, adieresis, flex, sub;
    a.hsbw(20, 660)
        .rmoveto(0, 0)
        .rlineto(300, 700)
        .rlineto(300, -700)
        .rlineto(-100, 0)
        .rlineto(-200, 470)
        .rlineto(-200, -470)
        .closepath()
        .endchar();
    dieresis.hsbw(40, 300)
        .rmoveto(0, 800)
        .rlineto(80, 0)
        .rlineto(0, 80)
        .rlineto(-80, 0)
        .closepath()
        .rmoveto(140, 0)
        .rlineto(80, 0)
        .rlineto(0, 80)
        .rlineto(-80, 0)
        .closepath()
        .endchar();
    // The first number repeats the dieresis's own side bearing of 40, the next two place the
    // accent, and 65 and 200 are the StandardEncoding codes of "A" and "dieresis". Both glyphs
    // must be in the font under those names.
    adieresis.hsbw(20, 660).seac(40, 170, 20, 65, 200);
    // A bar whose top is a flex (two curves through subroutines 1, 2 and 0),
    // with a hint replacement and a drawing subroutine on the way.
    flex.hsbw(30, 900).rmoveto(0, 0).rlineto(800, 0).callsubr(4);
    // Pushes subroutine number 3, an argument count of 1 and OtherSubr 3; callothersubr and pop
    // then leave the number of the subroutine to call on the stack. Nothing is drawn here.
    flex.n(3).n(1).n(3).esc(16).esc(17).op(10);  // pop callsubr: subroutine 3 returns
    // A flex takes seven moves, each followed by subroutine 2: one to the reference point, then
    // six for the points of two curves. They add up to (-800, 0), so the bar's top runs back from
    // its right end to its left.
    flex.callsubr(1).rmoveto(-200, 20).callsubr(2).rmoveto(-100, 0).callsubr(2).rmoveto(-100, 20).callsubr(2);
    flex.rmoveto(-100, 0).callsubr(2).rmoveto(-100, -20).callsubr(2).rmoveto(-100, 0).callsubr(2);
    flex.rmoveto(-100, -20).callsubr(2).n(50).n(0).n(500).callsubr(0).closepath().endchar();
    sub.rlineto(0, 500).ret();
    // The new subroutine becomes number 4, after the font's own 0 to 3, and that is the number the
    // glyph "E" calls for its right side.
    f.subrs.push_back(sub);
    f.glyph("A", a).glyph("dieresis", dieresis).glyph("Adieresis", adieresis).glyph("E", flex);
    // The file convert_font writes, so FreeType reads the very bytes the converter was given.
    const std::string path = root + "/src/ACCENT.t1";
    std::string why;
    ASSERT_TRUE(converted(convert_font(t1_test::raw_font(f), "ACCENT.t1", &why))) << why;
    FontHandle* h = open_converted("ACCENT");
    ASSERT_NE(h, nullptr);
    FntFile file = read_out("ACCENT");
    GlyphArea geos;
    const struct {
        const char* name;
        uint8_t code;
        int slot;
    } cases[] = {{"A", 'A', 33}, {"Adieresis", 196, 110}, {"E", 'E', 37}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Converted points are measured from the left space, so the reference is shifted by the
        // same amount. Otherwise both outlines would stand side by side and their areas would
        // differ widely.
        std::vector<Ring> ref = ft_glyph(path, c.name, 10.0, file.index[size_t(c.slot)].left_space);
        std::vector<GlyphPoint> pts = glyph_points(h, c.code);
        ASSERT_FALSE(pts.empty());
        GEOSGeometry* mine = geos.area_of(rings_of(pts));
        GEOSGeometry* theirs = geos.area_of(ref);
        const double area = geos.area(theirs);
        // Makes sure the reference really encloses something before the one percent limit is
        // derived from it.
        ASSERT_GT(area, 1e5);
        // The area covered by just one of the two outlines: it catches a displaced or missing part
        // even when both total areas are equal.
        EXPECT_LT(geos.xor_area(mine, theirs), 0.01 * area);
        geos.free(mine);
        geos.free(theirs);
    }
    font_close(h);
}

TEST_F(T1Rules, RawBinaryRawHexAndPfbGiveTheSameFile)
{
    t1_test::Font f = base_font();
    Charstring o;
    o.hsbw(40, 700)
        .rmoveto(300, 0)
        .rrcurveto(160, 0, 300, 140, 300, 350)
        .rrcurveto(0, 210, -140, 350, -300, 350)
        .rrcurveto(-160, 0, -300, -140, -300, -350)
        .rrcurveto(0, -210, 140, -350, 300, -350)
        .closepath()
        .endchar();
    f.glyph("O", o);
    ASSERT_TRUE(converted(convert_font(t1_test::raw_font(f, false), "BIN.t1")));
    ASSERT_TRUE(converted(convert_font(t1_test::raw_font(f, true), "HEX.t1")));
    ASSERT_TRUE(converted(convert_font(t1_test::pfb_font(f), "SEG.pfb")));
    const std::string bin = slurp(out + "/BIN.FNT");
    // Three files with an empty glyph would also be equal, so first the 'O' in slot 47 must have
    // been drawn.
    EXPECT_EQ(read_out("BIN").index[47].point_count > 10, true);
    EXPECT_TRUE(bin == slurp(out + "/HEX.FNT"));
    EXPECT_TRUE(bin == slurp(out + "/SEG.FNT"));
}

TEST_F(T1Rules, ItalicAngleShearsOnlyWhenTheFontStatesItTwice)
{
    t1_test::Font f = base_font();
    f.italic_angle = -12;
    ASSERT_TRUE(converted(convert_font(t1_test::raw_font(f), "ONCE.t1")));
    // Adds the second statement, in the private part of the font. The first, from italic_angle,
    // stays as it was.
    f.private_extra = "/ItalicAngle -12 def\n";
    ASSERT_TRUE(converted(convert_font(t1_test::raw_font(f), "TWICE.t1")));
    // The H's top left corner: upright once, sheared by tan(12 degrees) twice.
    std::vector<FntPoint> once = points_of(read_out("ONCE"), 40), twice = points_of(read_out("TWICE"), 40);
    // The shear moves points but adds and removes none.
    ASSERT_EQ(once.size(), twice.size());
    auto top_left = [](const std::vector<FntPoint>& p) {
        // The ordering puts the greatest y first and, among equals, the smallest x, so the
        // "minimum" is the top left point.
        return *std::min_element(p.begin(), p.end(), [](const FntPoint& a, const FntPoint& b) {
            return a.y != b.y ? a.y > b.y : a.x < b.x;
        });
    };
    EXPECT_EQ(top_left(once).x, 0);
    // The corner is 9600 high, so it moves right by 9600 * tan(12 degrees), about 2040; a negative
    // angle leans to the right.
    EXPECT_NEAR(top_left(twice).x, 9600 * std::tan(12 * std::numbers::pi / 180), 2);
}

// --------------------------------------------------------------- kerning

class T1Kerning : public T1Rules {
  protected:
    t1_test::Font kerned_font()
    {
        t1_test::Font f = base_font();
        Charstring a, v, t, o;
        a.hsbw(10, 700).rmoveto(0, 0).rlineto(340, 700).rlineto(340, -700).closepath().endchar();
        v.hsbw(30, 650).rmoveto(0, 700).rlineto(300, -700).rlineto(300, 700).closepath().endchar();
        t.hsbw(20, 600).rmoveto(0, 600).rlineto(560, 0).rlineto(0, 100).rlineto(-560, 0).closepath().endchar();
        o.hsbw(40, 520).rmoveto(0, 0).rlineto(440, 0).rlineto(0, 480).rlineto(-440, 0).closepath().endchar();
        f.glyph("A", a).glyph("V", v).glyph("T", t).glyph("o", o);
        return f;
    }
    static int entry(const FntFile& f, int i, int j)
    {
        // The kerning table is square and stored row by row, the left character choosing the row.
        // With 146 slots, the pair 33, 54 is entry 33 * 146 + 54 = 4872.
        return f.kerning[size_t(i) * size_t(f.header.char_count) + size_t(j)];
    }
    static int spacing(const FntFile& f, int i, int j, double afm_value)
    {
        // Kerning counts in steps of 40 converted units, and the AFM value is scaled by 10 first.
        // Spaces of 100 and 300 give 10, a pair of -80 gives -20, so the entry is -10.
        double v = (f.index[size_t(i)].right_space + f.index[size_t(j)].left_space) / 40.0 + afm_value * 10 / 40.0;
        // Fractions are cut towards zero, then the result is held to the range of a signed byte.
        return int(std::clamp(std::trunc(v), -128.0, 127.0));
    }
};

TEST_F(T1Kerning, PairsOfTheAfmApplyToTheBaseLetterAndItsAccentedForms)
{
    for (const char* ext : {".AFM", ".afm"}) {
        SCOPED_TRACE(ext);
        // A name outside the table (Aacute), a name without a code
        // (Adieresis) and a pair with a wrong name come first: each is
        // skipped, the lines after them still count.
        make_dir(root + "/src");
        spit(root + "/src/KERN" + ext, "StartFontMetrics 2.0\nStartKernData\nStartKernPairs 5\n"
                                       "KPX Aacute V -50\nKPX Adieresis V -30\nKPX A zzz 10\nKPX A V -80\n"
                                       "KPX T o -60\nEndKernPairs\nEndKernData\nEndFontMetrics\n");
        std::string why;
        // Asks for T1_OK exactly: without an AFM the font is converted too, but with T1_NOTED.
        ASSERT_EQ(convert_font(t1_test::raw_font(kerned_font()), "KERN.t1", &why), T1_OK) << why;
        // Removed so that the second round can only find the file with the other extension.
        std::remove((root + "/src/KERN" + ext).c_str());
        FntFile f = read_out("KERN");
        const int V = 54, T = 52, o = 79;
        // The font has no accented glyphs at all, yet their slots get the pair of 'A'. The -30
        // given for Adieresis itself must not appear.
        for (int a_like : {33, 110, 111, 138}) EXPECT_EQ(entry(f, a_like, V), spacing(f, a_like, V, -80)) << a_like;
        // The same entry worked out without the helper, as a check on it: -80 * 10 / 40 = -20.
        EXPECT_EQ(entry(f, 33, V), (f.index[33].right_space + f.index[54].left_space) / 40 - 20);
        EXPECT_EQ(entry(f, T, o), spacing(f, T, o, -60));
        EXPECT_EQ(entry(f, 115, o), spacing(f, 115, o, 0));  // ocircumflex: no pair of its own
        // Pairs are ordered: "A V" says nothing about 'V' followed by 'A'.
        EXPECT_EQ(entry(f, V, 33), spacing(f, V, 33, 0));
    }
}

TEST_F(T1Kerning, AMissingAfmIsAskedForInTheConvertersLanguage)
{
    fconv_use_resources();
    make_dir(root + "/afm");
    // Another name in another directory, so the converter cannot find it by itself. The single KPX
    // line also shows that the usual AFM header is not required.
    spit(root + "/afm/Other.afm", "KPX A V -80\n");
    // The answer must be queued before the conversion, because the dialog opens inside it. Just
    // one is queued, so the second conversion below gets none and counts as cancelled.
    xvt_headless_push_file((root + "/afm/Other.afm").c_str());
    std::string why;
    ASSERT_EQ(convert_font(t1_test::raw_font(kerned_font()), "ASK.t1", &why), T1_OK) << why;
    const std::vector<XvtShown>& shown = xvt_headless_shown();
    ASSERT_FALSE(shown.empty());
    const XvtShown& d = shown.back();
    EXPECT_EQ(d.kind, SHOWN_FILE_OPEN);
    EXPECT_EQ(d.text, "Please locate AFM-File: ASK.t1");
    EXPECT_EQ(d.start, root + "/src/*.afm");
    EXPECT_EQ(d.filters, std::vector<std::string>({"AFM-Files (*.AFM)|*.afm", "All Files(*.*)|*.*"}));
    FntFile f = read_out("ASK");
    EXPECT_EQ(entry(f, 33, 54), spacing(f, 33, 54, -80));
    // The directory of the chosen file is remembered after the conversion.
    EXPECT_EQ(t1_afm_dir(), root + "/afm");

    // Cancelled: the spacing alone, and the end report says so.
    xvt_headless_clear_shown();
    ASSERT_EQ(convert_font(t1_test::raw_font(kerned_font()), "NONE.t1", &why), T1_NOTED) << why;
    EXPECT_EQ(why, "no AFM file: the font's kerning pairs are left out");
    ASSERT_EQ(xvt_headless_shown().size(), 1u);
    FntFile g = read_out("NONE");
    EXPECT_EQ(entry(g, 33, 54), spacing(g, 33, 54, 0));
}

// Glyphs of the font that the converter's character set has no place for
// are told in the note, by name, the ".notdef" aside; with many, the first
// eight and how many more; a font whose glyphs all have a place gets none.
TEST_F(T1Kerning, GlyphsOutsideTheCharacterSetAreNamedInTheNote)
{
    make_dir(root + "/src");
    struct Case {
        std::vector<std::string> extra;
        const char* told;
    } cases[] = {
        {{}, nullptr},
        {{"fi", "Euro", "ff"}, "left out, outside the converter's character set (2 glyphs): fi ff"},
        {{"g01", "g02", "g03", "g04", "g05", "g06", "g07", "g08", "g09", "g10", "g11", "g12", "g13", "g14", "g15",
          "g16", "g17", "g18", "g19", "g20", "g21", "g22"},
         "left out, outside the converter's character set (22 glyphs): g01 g02 g03 g04 g05 g06 g07 g08 and 14 more"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told ? c.told : "none");
        const std::string name = "OUT" + std::to_string(n++);
        // Each font gets its own AFM; otherwise the note about a missing one would come in and the
        // case without extra glyphs could not return T1_OK.
        spit(root + "/src/" + name + ".afm", "KPX A V -80\n");
        t1_test::Font f = kerned_font();
        Charstring box;
        box.hsbw(10, 500).rmoveto(0, 0).rlineto(400, 0).rlineto(0, 400).rlineto(-400, 0).closepath().endchar();
        for (const std::string& g : c.extra) f.glyph(g.c_str(), box);
        std::string why;
        const int r = convert_font(t1_test::raw_font(f), name + ".t1", &why);
        if (!c.told) {
            EXPECT_EQ(r, T1_OK) << why;
            continue;
        }
        EXPECT_EQ(r, T1_NOTED);
        EXPECT_EQ(why, c.told);
        // The slot count is fixed, however few of the characters the font has.
        EXPECT_EQ(read_out(name).header.char_count, T1_SLOTS) << "the glyphs with a place are converted";
    }
}

// --------------------------------------------------------------- refusals

struct Refusal {
    // Chooses the font that refused_font builds and also names the test, so it must be unique and
    // made of letters, digits or underscores.
    const char* what;
    int code;
    const char* reason;  // a part of the reason
};

class T1Refusals : public T1Rules, public ::testing::WithParamInterface<Refusal> {};

// Glyph and text faults are put into the font before it is written; "marker" and "segment" change
// the finished bytes. A name not listed here gives the plain, convertible font.
std::string refused_font(const std::string& what)
{
    t1_test::Font f = base_font();
    Charstring g;
    g.hsbw(0, 500).rmoveto(0, 0);
    if (what == "points") {
        // 1001 rounds of two lines make 2002 points, just over the limit of 2000.
        for (int i = 0; i < 1001; ++i) g.rlineto(1, 50).rlineto(1, -50);
        g.closepath().endchar();
        f.glyph("W", g);
    } else if (what == "subr") {
        g.callsubr(9).endchar();
        f.glyph("W", g);
    } else if (what == "nesting") {
        Charstring self;
        // This subroutine is number 4 and calls itself, so only the limit on nesting ends it.
        self.callsubr(4).ret();
        f.subrs.push_back(self);
        g.callsubr(4).endchar();
        f.glyph("W", g);
    } else if (what == "line") {
        f.private_extra = "/Junk (" + std::string(17000, 'x') + ") def\n";
    } else if (what == "charset") {
        // Even the 'H' goes, so that no glyph with a place in the character set is left.
        f.glyphs.clear();
        g.rlineto(100, 0).rlineto(0, 100).closepath().endchar();
        f.glyph("alpha", g);
    } else if (what == "range") {
        f.glyphs.clear();
        Charstring h;  // 96 high: the scale is 100
        h.hsbw(0, 120).rmoveto(0, 0).rlineto(100, 0).rlineto(0, 96).rlineto(-100, 0).closepath().endchar();
        f.glyph("H", h);
        // 400 units wide at a scale of 100 is 40000, more than the 32767 a signed 16-bit
        // coordinate can hold. The 'H' itself, 10000 wide, still fits.
        g.rlineto(400, 0).rlineto(0, 100).closepath().endchar();
        f.glyph("W", g);
    }
    std::string bytes = t1_test::raw_font(f);
    // Built from single characters because a string literal would end at the first zero. The bytes
    // form a PFB segment header with a type other than 1, 2 or 3 and a length of 0.
    if (what == "marker") bytes = std::string{char(0x80), char(7), 0, 0, 0, 0} + bytes;
    // The first segment's header still states its full length, which now reaches past the 500
    // bytes kept.
    if (what == "segment") bytes = t1_test::pfb_font(f).substr(0, 500);
    return bytes;
}

TEST_P(T1Refusals, FailWithAReasonAndLeaveTheOldTarget)
{
    const Refusal& r = GetParam();
    // A target from an earlier run: a refusal must leave its contents as they were.
    spit(out + "/BAD.FNT", "the old file");
    std::string why;
    const std::string source = std::string(r.what) == "missing" ? "/nonexistent/BAD.t1" : "";
    // The missing source goes to convert directly, since convert_font would create the file first.
    int got = source.empty() ? convert_font(refused_font(r.what), "BAD.t1", &why) : convert(source, "BAD.FNT", &why);
    EXPECT_EQ(got, r.code);
    EXPECT_NE(why.find(r.reason), std::string::npos) << why;
    EXPECT_EQ(slurp(out + "/BAD.FNT"), "the old file");
    EXPECT_EQ(names_in(out), std::vector<std::string>({"BAD.FNT"}));
    EXPECT_TRUE(temp_files_left().empty());
}

// T1_ERR_SOURCE stands for a file that is absent or ends too early, T1_ERR_FONT for one that was
// read but cannot be converted. The reasons are matched as parts of the message.
INSTANTIATE_TEST_SUITE_P(Fonts, T1Refusals,
                         ::testing::Values(Refusal{"points", T1_ERR_FONT, "glyph \"W\": more than 2000 points"},
                                           Refusal{"subr", T1_ERR_FONT, "glyph \"W\": subroutine 9 is not in the font"},
                                           Refusal{"nesting", T1_ERR_FONT, "glyph \"W\": subroutines nested too deep"},
                                           Refusal{"line", T1_ERR_FONT, "longer than 16000 characters"},
                                           Refusal{"charset", T1_ERR_FONT, "none of the font's glyphs"},
                                           Refusal{"range", T1_ERR_FONT, "glyph \"W\""},
                                           Refusal{"marker", T1_ERR_FONT, "none of the font's glyphs"},
                                           Refusal{"segment", T1_ERR_SOURCE, "beyond the end of the file"},
                                           Refusal{"missing", T1_ERR_SOURCE, "cannot be read"}),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.what); });

TEST_F(T1Rules, DetectorKnowsBothFormsAndNothingElse)
{
    t1_test::Font f = base_font();
    make_dir(root + "/src");
    // The signature counts at the start or after six bytes, the length of a PFB segment header,
    // whatever those bytes are. One leading space is therefore refused, and so is "%!PS-Adobe-",
    // which shares its beginning with "%!PS-AdobeFont".
    const struct {
        std::string bytes;
        bool type1;
    } cases[] = {{t1_test::raw_font(f), true},
                 {t1_test::pfb_font(f), true},
                 {std::string(6, 'x') + "%!FontType1-1.0: X", true},
                 {std::string(6, 'x') + "%!PS-AdobeFont :", true},
                 {"%!PS-Adobe-3.0 EPSF-3.0\n", false},
                 {" %!FontType1", false},
                 {"", false}};
    int k = 0;
    for (const auto& c : cases) {
        const std::string p = root + "/src/d" + std::to_string(k++);
        spit(p, c.bytes);
        // k has already moved on, so a failure at file d0 is reported as 1.
        EXPECT_EQ(t1_is_type1(p.c_str()), c.type1) << k;
    }
    // A file that does not exist gives a plain false.
    EXPECT_FALSE(t1_is_type1((root + "/src/none").c_str()));
}

}  // namespace
