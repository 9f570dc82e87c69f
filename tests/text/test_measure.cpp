// The line layout of texts: widths, extents and frames worked out by hand
// for the test font, and the widths of lines of real TrueType fonts checked
// against FreeType read directly.
#include "text_fixture.h"

#include "platform/os/charset.h"
#include "platform/toolkit/headless.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace text_test;

class Measure : public TextEnv {};

std::vector<double> widths(const DocObject* o)
{
    const ObjTextTail& t = o->tail.text;
    if (!t.line_widths) return {};
    return std::vector<double>(t.line_widths, t.line_widths + t.line_count);
}

TEST_F(Measure, LineWidthRunsFromTheFirstGlyphsOriginToTheLastGlyphsRightEdge)
{
    DocObject* o = make_text("AB\r\nH\r\nxA");
    o->x = 100;
    o->y = 50;
    text_measure(o);
    // AB: advance of A, kerning A-B, right edge of B; H: its right edge;
    // xA: x in its own units (4800), then A.
    const std::vector<double> want = {mm(7200 - 120 + 6000), mm(4800), mm(3000 * 2 + 6000)};
    ASSERT_EQ(widths(o).size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(widths(o)[i], want[i], 1e-9) << i;
    const ObjTextTail& t = o->tail.text;
    EXPECT_DOUBLE_EQ(t.top_factor, 1.0);     // A and H reach one height above the first baseline
    EXPECT_DOUBLE_EQ(t.bottom_factor, 0.0);  // xA stands on its baseline
    EXPECT_DOUBLE_EQ(t.left_factor, 0.0);
    EXPECT_NEAR(o->frame.left, 100, 1e-9);
    EXPECT_NEAR(o->frame.right, 100 + mm(13080), 1e-9);
}

TEST_F(Measure, VerticalAnchorsPlaceTheFrame)
{
    // Three lines 10 mm apart; A reaches one height up, B a quarter down.
    const struct {
        int32_t anchor;
        double bottom;  // relative to the anchor's y
    } cases[] = {
        {TEXT_VANCHOR_BOTTOM, 0.0},
        {TEXT_VANCHOR_LAST_BASE, -2.5},
        {TEXT_VANCHOR_FIRST_BASE, -20 - 2.5},  // two line steps below, plus the descent
        {TEXT_VANCHOR_TOP, -20 - 2.5 - 10},    // the frame's top on the anchor
        {7, 0.0},                              // anything else: as the bottom
    };
    for (const auto& c : cases) {
        DocObject* o = make_text("A\r\nA\r\nB");
        o->y = 200;
        o->vref = c.anchor;
        o->tail.text.line_spacing = 10;
        text_measure(o);
        EXPECT_NEAR(o->frame.bottom, 200 + c.bottom, 1e-9) << c.anchor;
        EXPECT_NEAR(o->frame.top - o->frame.bottom, 20 + 10 + 2.5, 1e-9) << c.anchor;
        EXPECT_DOUBLE_EQ(o->tail.text.bottom_factor, -0.25) << c.anchor;
    }
}

TEST_F(Measure, AFontThatCannotBeOpenedGivesTheFallbackFrame)
{
    const NoFontReplacement none;
    DocObject* o = make_text("AB", "NOSUCHFONT", 12);
    o->x = 10;
    o->y = 20;
    text_measure(o);
    EXPECT_DOUBLE_EQ(o->frame.left, 10);
    EXPECT_DOUBLE_EQ(o->frame.right, 110);
    EXPECT_DOUBLE_EQ(o->frame.bottom, 20);
    EXPECT_DOUBLE_EQ(o->frame.top, 32);
}

TEST_F(Measure, FineSpacingMovesByAHeightFractionTimesTheWidthFactor)
{
    const struct {
        const char* text;
        double change;  // character heights
    } cases[] = {{"A\xAF"
                  "B",
                  0.05},
                 {"A\xAE"
                  "B",
                  -0.05},
                 {"A\xAF\xAF\xAE"
                  "B",
                  0.05}};
    for (const auto& c : cases) {
        for (double wf : {1.0, 2.0}) {
            DocObject* plain = make_text("AB");
            DocObject* fine = make_text(c.text);
            plain->width_factor = fine->width_factor = wf;
            text_measure(plain);
            text_measure(fine);
            EXPECT_NEAR(widths(fine)[0] - widths(plain)[0], c.change * H * wf, 1e-9) << c.text << " " << wf;
        }
    }
}

TEST_F(Measure, SpacingModesAndWidthFactor)
{
    // AB: advances 7200, kerning -120, right edge 6000.
    const struct {
        int32_t mode;
        double value;
        double wf;
        bool unscaled;
        double want;
    } cases[] = {
        {0, 0, 1, false, mm(13080)},
        {0, 2, 1, false, mm(13080) + 2},          // one gap of 2 mm between the two glyphs
        {0, 2, 0.5, false, mm(13080) * 0.5 + 2},  // the gap stays in mm
        {1, 100, 1, false, mm(13080)},
        {1, 50, 1, false, mm(13200 - 60)},  // half the kerning
        {1, 100, 0.5, false, mm(13080) * 0.5},
        {1, 100, 0.5, true, mm(13200) * 0.5 - mm(120)},  // kerning not narrowed
    };
    for (const auto& c : cases) {
        DocObject* o = make_text("AB");
        o->tail.text.spacing_mode = c.mode;
        o->tail.text.letter_spacing = c.value;
        o->width_factor = c.wf;
        if (c.unscaled) o->flags |= OBJF_KERN_UNSCALED;
        text_measure(o);
        EXPECT_NEAR(widths(o)[0], c.want, 1e-9) << c.mode << " " << c.value << " " << c.wf;
    }
}

TEST_F(Measure, LinesWithoutGlyphsTakeABaselineStep)
{
    // An empty line between two lines keeps the extents of the previous
    // line's first glyph: B's descent in the middle line goes below A's
    // baseline when the lines are close.
    DocObject* o = make_text("B\r\n\r\nA");
    o->tail.text.line_spacing = 1;  // 0.1 heights
    text_measure(o);
    EXPECT_EQ(widths(o), (std::vector<double>{mm(6000), 0, mm(6000)}));
    EXPECT_NEAR(o->tail.text.bottom_factor, 0.2 - (0.1 + 0.25), 1e-12);

    // A line of tabs only has a width of 0 and a baseline step of its own.
    DocObject* tabs = make_text("A\r\n\t\t\r\nA");
    tabs->vref = TEXT_VANCHOR_LAST_BASE;
    tabs->tail.text.line_spacing = 10;
    text_measure(tabs);
    EXPECT_EQ(widths(tabs), (std::vector<double>{mm(6000), 0, mm(6000)}));
    EXPECT_NEAR(tabs->frame.top - tabs->frame.bottom, 20 + 10, 1e-9);

    // An empty first line takes the blank's extents: no ascent.
    DocObject* first = make_text("\r\nA");
    first->y = 40;
    text_measure(first);
    EXPECT_DOUBLE_EQ(first->tail.text.top_factor, 0.0);
    EXPECT_NEAR(first->frame.top, 40, 1e-9);
    EXPECT_NEAR(first->frame.bottom, 40 - 15, 1e-9);
}

TEST_F(Measure, ALeftExtentFromTheFirstGlyphs)
{
    DocObject* o = make_text("BA\r\nBH");
    o->x = 5;
    text_measure(o);
    EXPECT_DOUBLE_EQ(o->tail.text.left_factor, 1200 / U);
    EXPECT_NEAR(o->frame.left, 5 + mm(1200), 1e-9);
}

TEST_F(Measure, EmptyTextsAndStaleCounts)
{
    // A text of only line ends: nothing to measure, the frame stays.
    DocObject* empty = make_text("\r\n\r\n");
    EXPECT_STREQ(empty->tail.text.text, "");
    empty->frame = DRect{1, 2, 3, 4};
    text_measure(empty);
    EXPECT_EQ(empty->frame.left, 2);
    EXPECT_EQ(empty->tail.text.line_widths, nullptr);

    // A line count of 0 for a text that has lines is counted again.
    DocObject* o = make_text("A\r\nB");
    o->tail.text.line_count = 0;
    text_measure(o);
    EXPECT_EQ(o->tail.text.line_count, 2);
    EXPECT_EQ(widths(o).size(), 2u);
}

TEST_F(Measure, WidestLineAndCalculatedWidth)
{
    DocObject* o = make_text("H\r\nA\xAF"
                             "B\r\nA");
    char name[] = "TESTFONT";
    FontHandle* f = font_open(FONT_LIST_FONTS, name, "", 0);
    ASSERT_NE(f, nullptr);
    double advance = 0, kerning = 0;
    int32_t glyphs = 0, fine = 0;
    ASSERT_EQ(text_widest_line(o, f, &advance, &kerning, &glyphs, &fine), 0);
    EXPECT_DOUBLE_EQ(advance, 14400 / U);
    EXPECT_DOUBLE_EQ(kerning, -120 / U);
    EXPECT_EQ(glyphs, 2);
    EXPECT_EQ(fine, 1);
    EXPECT_EQ(o->stat_points, 20);  // every glyph of the text: five points each
    EXPECT_EQ(text_widest_line(o, nullptr, &advance, nullptr, nullptr, nullptr), -10);
    font_close(f);

    const struct {
        int32_t mode;
        double value;
        double want;
    } cases[] = {
        {1, 100, 15 - mm(120) + 0.5},  // advances, kerning, one fine step
        {1, 0, 15 + 0.5},
        {0, 2, 15 - mm(120) + 0.5 + 2},  // one gap of 2 mm
    };
    for (const auto& c : cases) {
        o->tail.text.spacing_mode = c.mode;
        o->tail.text.letter_spacing = c.value;
        text_calc_width(o);
        EXPECT_NEAR(o->width, c.want, 1e-9) << c.mode << " " << c.value;
    }
    const NoFontReplacement none;
    DocObject* lost = make_text("AB", "NOSUCHFONT");
    lost->width = 33;
    text_calc_width(lost);
    EXPECT_EQ(lost->width, 33);
}

// ------------------------------------------------------ against FreeType

struct FtFont {
    const char* name;  // the full name fontconfig knows
    const char* file;
};
const FtFont kFtFonts[] = {
    {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"Liberation Sans", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
};

class MeasureFreeType : public Measure {
  protected:
    void SetUp() override
    {
        Measure::SetUp();
        ASSERT_EQ(FT_Init_FreeType(&lib_), 0);
    }
    void TearDown() override
    {
        if (face_) FT_Done_Face(face_);
        FT_Done_FreeType(lib_);
        Measure::TearDown();
    }
    void open(const FtFont& f)
    {
        if (face_) FT_Done_Face(face_);
        face_ = nullptr;
        ASSERT_EQ(FT_New_Face(lib_, f.file, 0, &face_), 0) << f.file;
    }
    FT_UInt index(char c) const { return FT_Get_Char_Index(face_, cp1252_to_unicode(uint8_t(c))); }
    FT_Glyph_Metrics metrics(char c) const
    {
        EXPECT_EQ(FT_Load_Glyph(face_, index(c), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
        return face_->glyph->metrics;
    }
    // Font units of the letter height: the height of H, or the ascent when
    // that is smaller.
    double letter_height() const
    {
        double h = double(metrics('H').horiBearingY);
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
        const double ascent = os2 && os2->sTypoAscender > 0 ? os2->sTypoAscender : face_->ascender;
        return std::min(h, ascent);
    }
    FT_Pos kerning(char l, char r) const
    {
        FT_Vector k{0, 0};
        FT_Get_Kerning(face_, index(l), index(r), FT_KERNING_UNSCALED, &k);
        return k.x;
    }
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

// The line's width from FreeType: from the first glyph's left ink edge to
// the last glyph's right ink edge, every advance between them and every
// kerning pair; the space between two glyphs' inks (their side bearings
// and kerning) scales with the kerning factor, the glyphs' ink with the
// width factor (and the space too unless kerning stays unscaled); a gap in
// mm after every glyph but the last.
TEST_F(MeasureFreeType, LineWidthsAreFreeTypesAdvancesAndKerning)
{
    const struct {
        const char* text;
        int32_t mode;
        double value;
        double wf;
        bool unscaled;
    } cases[] = {
        {"AVATAR Wave", 1, 100, 1, false},    {"Typography, To.", 1, 100, 1, false},
        {"AVATAR Wave", 0, 0, 1, false},      {"AVATAR Wave", 0, 1.5, 1, false},
        {"AVATAR Wave", 1, 60, 1, false},     {"Kerning LTAV", 1, 100, 0.75, false},
        {"Kerning LTAV", 1, 100, 0.75, true}, {"Kerning LTAV", 1, 130, 1.4, true},
    };
    for (const FtFont& f : kFtFonts) {
        open(f);
        const double per_unit = H / letter_height();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(f.name) + ": " + c.text);
            DocObject* o = make_text(c.text, f.name, H, TT_DIR_NAME);
            o->tail.text.spacing_mode = c.mode;
            o->tail.text.letter_spacing = c.value;
            o->width_factor = c.wf;
            if (c.unscaled) o->flags |= OBJF_KERN_UNSCALED;
            text_measure(o);
            ASSERT_NE(o->tail.text.line_widths, nullptr);

            const std::string s = c.text;
            double ink = 0, between = 0;  // font units
            for (size_t i = 0; i < s.size(); ++i) {
                const FT_Glyph_Metrics m = metrics(s[i]);
                ink += double(m.width);
                if (i + 1 == s.size()) break;
                const FT_Glyph_Metrics next = metrics(s[i + 1]);
                between += double(m.horiAdvance - m.horiBearingX - m.width + next.horiBearingX) +
                           double(kerning(s[i], s[i + 1]));
            }
            const double k = c.mode == 0 ? 1.0 : c.value / 100.0;
            const double gaps = c.mode == 0 ? c.value * double(s.size() - 1) : 0.0;
            const double want = ink * per_unit * c.wf + between * k * per_unit * (c.unscaled ? 1.0 : c.wf) + gaps;
            EXPECT_NEAR(o->tail.text.line_widths[0], want, 1e-6);

            // The same width read the other way round: the advances of all
            // glyphs but the last and the kerning, with the ink edges of the
            // two ends.
            if (c.mode == 1 && c.value == 100 && c.wf == 1) {
                double sum = 0;
                for (size_t i = 0; i + 1 < s.size(); ++i) sum += metrics(s[i]).horiAdvance + kerning(s[i], s[i + 1]);
                const FT_Glyph_Metrics first = metrics(s.front()), last = metrics(s.back());
                sum += -first.horiBearingX + last.horiBearingX + last.width;
                EXPECT_NEAR(o->tail.text.line_widths[0], sum * per_unit, 1e-6);
            }
        }
    }
}

// The outlines of a TrueType line: every glyph's points sit at the pen
// position FreeType gives, its origin being the left ink edge.
TEST_F(MeasureFreeType, GlyphsOfALineSitAtFreeTypesPenPositions)
{
    for (const FtFont& f : kFtFonts) {
        SCOPED_TRACE(f.name);
        open(f);
        const double per_unit = H / letter_height();
        const std::string s = "Wave To";
        DocObject* o = make_text(s, f.name, H, TT_DIR_NAME);
        o->tail.text.spacing_mode = 1;
        o->tail.text.letter_spacing = 100;
        o->x = 12;
        o->y = 34;
        text_measure(o);
        captured.paths.clear();
        text_outline(&doc, o);
        std::vector<PathPoint> got;
        for (const auto& path : captured.paths) got.insert(got.end(), path.begin(), path.end());

        char name[64];
        std::snprintf(name, sizeof name, "%s", f.name);
        FontHandle* h = font_open(FONT_LIST_FONTS, name, TT_DIR_NAME, 0);
        ASSERT_NE(h, nullptr);
        float units = 0;
        ASSERT_EQ(font_get_info(FONT_INFO_UNITS, h, &units), 0);
        std::vector<PathPoint> want;
        double origin = -double(metrics(s[0]).horiBearingX);  // FreeType's pen, font units
        for (size_t i = 0; i < s.size(); ++i) {
            const double pen = (origin + metrics(s[i]).horiBearingX) * per_unit;
            const char ch[2] = {s[i], 0};
            Glyph* g = glyph_new(h, ch, -1);
            GlyphPoint* p = nullptr;
            for (int n; g && (n = glyph_read_points(g, &p)) > 0;)
                for (int k = 0; k < n; ++k)
                    want.push_back(PathPoint{0, 12 + pen + p[k].x * H / units, 34 + p[k].y * H / units});
            glyph_free(g);
            if (i + 1 < s.size()) origin += double(metrics(s[i]).horiAdvance + kerning(s[i], s[i + 1]));
        }
        font_close(h);
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_NEAR(got[k].x, want[k].x, 1e-6) << k;
            EXPECT_NEAR(got[k].y, want[k].y, 1e-6) << k;
        }
    }
}

}  // namespace
