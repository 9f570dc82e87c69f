// A real font through the whole road: FreeType reads DejaVu Sans, the
// glyphs are written into a .FNT with the program's writer, and the .FNT
// glyph driver must give back every point FreeType read, with the metrics
// and the kerning.
#include "../support/font_fixture.h"

#include "platform/os/charset.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace font_test;

const char* const k_dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The character a code of the font's map stands for: Windows-1252, and the
// euro sign at 254 as letter writing stores it.
uint32_t unicode_of(int code)
{
    return code == 254 ? 0x20AC : cp1252_to_unicode(uint8_t(code));
}

// The outline of a glyph as .FNT points: a move at each contour's start, a
// close at its end, corners for points on the curve, curve points for the
// control points.
std::vector<FntPoint> fnt_points(const FT_Outline& o)
{
    std::vector<FntPoint> out;
    int start = 0;
    for (int c = 0; c < o.n_contours; ++c) {
        int end = o.contours[c];
        for (int i = start; i <= end; ++i) {
            bool on = FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON;
            int16_t code = i == start ? FNT_PT_MOVE : i == end ? FNT_PT_CLOSE : on ? FNT_PT_CORNER : FNT_PT_CURVE;
            out.push_back({code, int16_t(o.points[i].x), int16_t(o.points[i].y)});
        }
        start = end + 1;
    }
    return out;
}

class FreeTypeRoad : public FontEnv {
  protected:
    void SetUp() override
    {
        FontEnv::SetUp();
        ASSERT_EQ(FT_Init_FreeType(&lib_), 0);
        ASSERT_EQ(FT_New_Face(lib_, k_dejavu, 0, &face_), 0) << k_dejavu << " (fonts-dejavu-core)";
    }
    void TearDown() override
    {
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
        FontEnv::TearDown();
    }
    bool load(int code)
    {
        FT_UInt index = FT_Get_Char_Index(face_, unicode_of(code));
        return index && FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0 &&
               face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
    }
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

TEST_F(FreeTypeRoad, GlyphsOfDejaVuSansComeBackPointForPoint)
{
    const int em = face_->units_per_EM;
    const float scale = FNT_FONT_UNITS / float(em);
    FntFile font = fnt_create_empty("DejaVu Sans");
    std::map<int, int> code_of_glyph;  // glyph index -> the code it was made from
    for (int code = 32; code < 256; ++code) {
        int g = fnt_glyph_index(uint8_t(code), FNT_CHARS_CREATED);
        if (g < 0 || code_of_glyph.count(g) || !load(code)) continue;
        const FT_GlyphSlot s = face_->glyph;
        std::vector<FntPoint> pts = fnt_points(s->outline);
        int16_t left = int16_t(s->metrics.horiBearingX);
        int16_t right = int16_t(s->metrics.horiAdvance - s->metrics.horiBearingX - s->metrics.width);
        add_glyph(font, uint8_t(code), pts, int16_t(s->metrics.horiAdvance), scale, left, right);
        code_of_glyph[g] = code;
    }
    ASSERT_GT(code_of_glyph.size(), 140u);
    ASSERT_TRUE(code_of_glyph.count(145));  // the euro sign

    // Kerning of a few pairs, in steps of 40 font units.
    const char* pairs[] = {"AV", "To", "LT", "Ay", "VA"};
    std::map<std::string, int> steps;
    for (const char* p : pairs) {
        FT_Vector k{0, 0};
        FT_Get_Kerning(face_, FT_Get_Char_Index(face_, uint8_t(p[0])), FT_Get_Char_Index(face_, uint8_t(p[1])),
                       FT_KERNING_UNSCALED, &k);
        int step = int(std::lround(double(k.x) * scale / FNT_KERN_STEP));
        steps[p] = step;
        font.kerning[size_t(FntCharMap[uint8_t(p[0])]) * FNT_CHARS_CREATED + FntCharMap[uint8_t(p[1])]] = int8_t(step);
    }
    EXPECT_LT(steps["To"], 0);  // the font has kerning for it
    write_font(fonts, "DEJAVU.FNT", font);
    ASSERT_EQ(font_init(), 0);
    char name[] = "DEJAVU";
    FontHandle* h = font_open(FONT_LIST_FONTS, name, "", 0);
    ASSERT_NE(h, nullptr);

    size_t compared = 0;
    for (const auto& [g, code] : code_of_glyph) {
        ASSERT_TRUE(load(code));
        const FT_GlyphSlot s = face_->glyph;
        const FT_Outline& o = s->outline;
        char ch[2] = {char(code), 0};
        GlyphInfo gi{};
        if (o.n_points == 0 && code != ' ') {
            EXPECT_EQ(glyph_get_info(h, ch, &gi), -20) << code;  // no points: no glyph
            continue;
        }
        ASSERT_EQ(glyph_get_info(h, ch, &gi), 0) << code;
        EXPECT_EQ(gi.point_count, o.n_points) << code;
        EXPECT_FLOAT_EQ(gi.units, float(em)) << code;
        EXPECT_EQ(gi.advance, float(s->metrics.horiAdvance)) << code;
        if (o.n_points > 0) {
            FT_BBox box;
            FT_Outline_Get_CBox(&o, &box);
            EXPECT_EQ(gi.xmin, float(box.xMin)) << code;
            EXPECT_EQ(gi.xmax, float(box.xMax)) << code;
            EXPECT_EQ(gi.ymin, float(box.yMin)) << code;
            EXPECT_EQ(gi.ymax, float(box.yMax)) << code;
        }
        Glyph* glyph = glyph_new(h, ch, -1);
        ASSERT_NE(glyph, nullptr) << code;
        std::vector<GlyphPoint> got;
        GlyphPoint* p = nullptr;
        for (int n; (n = glyph_read_points(glyph, &p)) > 0;) got.insert(got.end(), p, p + n);
        glyph_free(glyph);
        ASSERT_EQ(got.size(), size_t(o.n_points)) << code;
        int start = 0;
        for (int c = 0; c < o.n_contours; ++c) {
            for (int i = start; i <= o.contours[c]; ++i) {
                EXPECT_EQ(got[size_t(i)].x, float(o.points[i].x)) << code << " point " << i;
                EXPECT_EQ(got[size_t(i)].y, float(o.points[i].y)) << code << " point " << i;
                bool on = FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON;
                int want = i == start ? 1 : i == o.contours[c] ? 2 : on ? 3 : 5;
                EXPECT_EQ(got[size_t(i)].code, want) << code << " point " << i;
            }
            start = o.contours[c] + 1;
        }
        compared += got.size();
    }
    EXPECT_GT(compared, 3000u);

    for (const char* p : pairs) {
        double d = 1;
        char l[2] = {p[0], 0}, r[2] = {p[1], 0};
        EXPECT_EQ(glyph_pair_spacing(h, l, r, &d, 1), 0) << p;
        EXPECT_EQ(d, steps[p] * 40.0) << p;
    }
    font_close(h);
}

}  // namespace
