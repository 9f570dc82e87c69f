// Real Type 1 fonts of Debian (fonts-urw-base35) converted and read back
// through the program's glyph API, against FreeType reading the same font:
// the outlines' areas with GEOS, the metrics, and the kerning with the AFM
// attached. The PFB copy of a font gives the same bytes as its raw form.
// The fonts the program ships are checked against their sources the same
// way.
#include "fconv_fixture.h"
#include "fontconv/t1int.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <map>

namespace {

using namespace fconv_test;

// FreeType's outline of a glyph, curves flattened finely, in the units of
// the converted font: x and y times the scale, x less the left bearing.
struct FtRings {
    std::vector<Ring> rings;
    double scale;
    double shift;
};

int ft_move(const FT_Vector* to, void* user)
{
    auto* r = static_cast<FtRings*>(user);
    r->rings.emplace_back();
    r->rings.back().emplace_back(to->x * r->scale - r->shift, to->y * r->scale);
    return 0;
}
int ft_line(const FT_Vector* to, void* user)
{
    auto* r = static_cast<FtRings*>(user);
    r->rings.back().emplace_back(to->x * r->scale - r->shift, to->y * r->scale);
    return 0;
}
int ft_conic(const FT_Vector*, const FT_Vector* to, void* user)
{
    return ft_line(to, user);
}
int ft_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* r = static_cast<FtRings*>(user);
    Ring& ring = r->rings.back();
    const double x0 = (ring.back().first + r->shift) / r->scale, y0 = ring.back().second / r->scale;
    for (int k = 1; k <= 64; ++k) {
        double t = k / 64.0, u = 1 - t;
        double x = u * u * u * x0 + 3 * u * u * t * c1->x + 3 * u * t * t * c2->x + t * t * t * to->x;
        double y = u * u * u * y0 + 3 * u * u * t * c1->y + 3 * u * t * t * c2->y + t * t * t * to->y;
        ring.emplace_back(x * r->scale - r->shift, y * r->scale);
    }
    return 0;
}

class T1FreeType : public ConvEnv {
  protected:
    void SetUp() override
    {
        ConvEnv::SetUp();
        ASSERT_EQ(FT_Init_FreeType(&lib_), 0);
    }
    void TearDown() override
    {
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
        ConvEnv::TearDown();
    }
    void open_face(const std::string& path)
    {
        if (face_) FT_Done_Face(face_);
        face_ = nullptr;
        ASSERT_EQ(FT_New_Face(lib_, path.c_str(), 0, &face_), 0) << path << " (fonts-urw-base35)";
    }
    bool load(const char* glyph_name)
    {
        FT_UInt index = FT_Get_Name_Index(face_, const_cast<char*>(glyph_name));
        return index && FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0;
    }
    // The scale of the converter, from FreeType: 9600 / height of 'H'.
    double reference_scale()
    {
        EXPECT_TRUE(load("H"));
        FT_BBox box;
        FT_Outline_Get_CBox(&face_->glyph->outline, &box);
        return 9600.0 / double(box.yMax - box.yMin);
    }
    // The rings of the glyph FreeType loaded last.
    FtRings ft_rings(double scale, double shift)
    {
        FtRings r{{}, scale, shift};
        FT_Outline_Funcs f{ft_move, ft_line, ft_conic, ft_cubic, 0, 0};
        FT_Outline_Decompose(&face_->glyph->outline, &f, &r);
        return r;
    }
    // The converted glyph of `code` against the one FreeType loaded last:
    // the record's measures against FreeType's metrics (left bearing plus
    // the box's left edge is where the outline starts, the three spaces
    // add up to the advance), and the outline's area, of which less than
    // one percent may differ.
    void expect_same_glyph(FontHandle* h, const FntFile& file, double scale, uint8_t code)
    {
        GlyphInfo gi{};
        std::vector<GlyphPoint> pts = glyph_points(h, code, &gi);
        ASSERT_GT(pts.size(), 3u);
        EXPECT_FLOAT_EQ(gi.units, 9600.0f);
        const int slot = fnt_glyph_index(code, int(file.index.size()));
        ASSERT_GE(slot, 0);
        const FntCharRecord r = record(file, slot);
        FtRings ref = ft_rings(scale, r.left_space);
        const FT_Glyph_Metrics& m = face_->glyph->metrics;
        EXPECT_NEAR(r.left_space + r.xmin, m.horiBearingX * scale, 2.0);
        EXPECT_NEAR(r.left_space + r.advance + r.right_space, m.horiAdvance * scale, 3.0);
        EXPECT_NEAR(r.ymax, m.horiBearingY * scale, 1.0);
        GEOSGeometry* mine = geos_.area_of(rings_of(pts));
        GEOSGeometry* theirs = geos_.area_of(ref.rings);
        const double area = geos_.area(theirs);
        ASSERT_GT(area, 1e5);
        EXPECT_LT(geos_.xor_area(mine, theirs), 0.01 * area) << "area " << area;
        geos_.free(mine);
        geos_.free(theirs);
    }

    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    GlyphArea geos_;
};

struct GlyphCase {
    const char* name;
    uint8_t code;  // the character the program draws it for
    int slot;
};
const GlyphCase k_glyphs[] = {
    {"A", 'A', 33},         {"O", 'O', 47},        {"S", 'S', 51},          {"a", 'a', 65},
    {"g", 'g', 71},         {"ampersand", '&', 6}, {"Adieresis", 196, 110}, {"germandbls", 223, 143},
    {"Euro", 254, 145},  // a text stores the euro sign (Windows-1252 0x80) as 254
};

// A Windows-1252 character of a sign maker's text as FreeType finds it
// (Unicode) and as the text stores it for the font: the euro sign 0x80 is
// U+20AC stored as 254; the other characters used here are Latin-1 and
// stored as they are.
struct Typed {
    FT_ULong unicode;
    uint8_t code;
};
Typed typed(uint8_t c)
{
    return c == 0x80 ? Typed{0x20AC, 254} : Typed{c, c};
}

TEST_F(T1FreeType, OutlinesMatchFreeTypeWithinOnePercentOfTheArea)
{
    for (const char* font : {"NimbusSans-Regular", "NimbusRoman-Regular", "URWGothic-Book"}) {
        SCOPED_TRACE(font);
        const std::string src = k_urw + "/" + font + ".t1";
        std::string why;
        ASSERT_TRUE(converted(convert(src, std::string(font) + ".FNT", &why))) << why;
        EXPECT_TRUE(temp_files_left().empty());
        open_face(src);
        const double scale = reference_scale();
        FontHandle* h = open_converted(font);
        ASSERT_NE(h, nullptr);
        FntFile file;
        ASSERT_TRUE(fnt_read_file((out + "/" + font + ".FNT").c_str(), &file, &why)) << why;
        for (const GlyphCase& c : k_glyphs) {
            SCOPED_TRACE(c.name);
            ASSERT_EQ(fnt_glyph_index(c.code, file.header.char_count), c.slot);
            ASSERT_TRUE(load(c.name));
            expect_same_glyph(h, file, scale, c.code);
        }
        font_close(h);
    }
}

// The fonts the program ships, converted by the build from Debian's fonts
// with the program's own converter: a first start puts them into the
// user's font directory unchanged, they open through the .FNT glyph
// driver, the spacing editor may take them, and their glyphs are the
// sources' outlines. "PLOT", the plot dimensioning's font, gives every
// character of its numbers and part list the same advance, so the list's
// columns stay in line.
TEST_F(T1FreeType, TheShippedFontsAreTheirSourcesOutlines)
{
    struct Shipped {
        const char* name;
        const char* source;
        const char* glyphs;  // Windows-1252 characters compared with FreeType's
    };
    const Shipped shipped[] = {
        {"PLOT", "NimbusMonoPS-Regular", "0123456789.:ABHLR\xe4\xf6\x80"},
        {"NIMBUSSANS", "NimbusSans-Regular", "AOSagW&\xc4\xdf\x80"},
        {"NIMBUSSANSB", "NimbusSans-Bold", "AOSagW&\xc4\xdf\x80"},
    };
    const std::string data = MORVEK_DATA_BUILD_DIR;
    std::snprintf(app_info->default_dir, sizeof app_info->default_dir, "%s", data.c_str());
    for (const Shipped& f : shipped) {
        SCOPED_TRACE(f.name);
        const std::string file_name = std::string(f.name) + ".FNT";
        FontHandle* h = open_converted(f.name);
        ASSERT_NE(h, nullptr) << "no " << file_name << " among the shipped fonts in " << data;
        EXPECT_EQ(slurp(out + "/" + file_name), slurp(data + "/Fonts/" + file_name));
        char dir[FONT_DIRNAME_MAX + 1] = "";
        ASSERT_EQ(font_default_dir(FONT_LIST_FONTS, dir), 0);
        EXPECT_EQ(font_find(FONT_LIST_FONTS, f.name, dir, 0), 1) << "not in the default font directory " << dir;
        EXPECT_NE(font_get_kind(FONT_LIST_FONTS, dir, f.name) & FONT_KIND_EDIT, 0);
        std::string why;
        FntFile file;
        ASSERT_TRUE(fnt_read_file((out + "/" + file_name).c_str(), &file, &why)) << why;
        EXPECT_EQ(file.header.char_count, 146);
        open_face(k_urw + "/" + f.source + ".t1");
        const double scale = reference_scale();
        for (const char* c = f.glyphs; *c; ++c) {
            const Typed t = typed(uint8_t(*c));
            SCOPED_TRACE(int(uint8_t(*c)));
            ASSERT_EQ(FT_Load_Char(face_, t.unicode, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
            expect_same_glyph(h, file, scale, t.code);
        }
        font_close(h);
    }
    FntFile plot;
    std::string why;
    ASSERT_TRUE(fnt_read_file((out + "/PLOT.FNT").c_str(), &plot, &why)) << why;
    const auto advance = [&](uint8_t code) {
        const FntCharRecord& r = plot.index[size_t(fnt_glyph_index(code, plot.header.char_count))];
        return r.left_space + r.advance + r.right_space;
    };
    for (const char* c = "0123456789.:- ABHLR"; *c; ++c) EXPECT_NEAR(advance(uint8_t(*c)), advance('0'), 2) << *c;
}

TEST_F(T1FreeType, KerningIsTheSpacingPlusTheAfmPairs)
{
    const std::string src = k_urw + "/NimbusSans-Regular.t1";
    std::string why;
    ASSERT_TRUE(converted(convert(src, "NSANS.FNT", &why))) << why;
    open_face(src);
    const double scale = reference_scale();
    ASSERT_EQ(FT_Attach_File(face_, (k_urw + "/NimbusSans-Regular.afm").c_str()), 0);
    FntFile f;
    ASSERT_TRUE(fnt_read_file((out + "/NSANS.FNT").c_str(), &f, &why)) << why;
    const int n = f.header.char_count;
    ASSERT_EQ(n, 146);

    auto kern = [&](const char* a, const char* b) {
        FT_Vector k{0, 0};
        FT_Get_Kerning(face_, FT_Get_Name_Index(face_, const_cast<char*>(a)),
                       FT_Get_Name_Index(face_, const_cast<char*>(b)), FT_KERNING_UNSCALED, &k);
        return double(k.x);
    };
    EXPECT_EQ(kern("A", "V"), -71);
    EXPECT_EQ(kern("T", "o"), -91);
    EXPECT_EQ(kern("A", "y"), -35);

    // Every pair of slots: its kerning codes name the StandardEncoding
    // glyphs whose AFM pair counts (accented letters share their base's).
    std::map<int, const char*> standard;
    for (int i = 0; i < T1_STANDARD_NAMES; ++i) standard[t1_names[i].code] = t1_names[i].name;
    int with_pairs = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const int ci = t1_slots[i].kern_code, cj = t1_slots[j].kern_code;
            const double value = ci > 0 && cj > 0 ? kern(standard[ci], standard[cj]) : 0.0;
            if (value != 0) ++with_pairs;
            double want =
                double(f.index[size_t(i)].right_space + f.index[size_t(j)].left_space) / 40.0 + value * scale / 40.0;
            want = std::clamp(std::trunc(want), -128.0, 127.0);
            ASSERT_EQ(f.kerning[size_t(i) * size_t(n) + size_t(j)], int(want)) << t1_slots[i].name << " " << t1_slots[j].name;
        }
    }
    EXPECT_GT(with_pairs, 1000);  // the whole AFM was read, not its first lines
}

TEST_F(T1FreeType, PfbAndRawFormGiveTheSameFile)
{
    for (const char* font : {"NimbusSans-Regular", "URWGothic-Book"}) {
        std::string why;
        ASSERT_TRUE(converted(convert(k_urw + "/" + font + ".t1", "RAW.FNT", &why))) << why;
        // The AFM directory is the raw font's: the PFB's directory has none.
        ASSERT_TRUE(converted(convert(k_pfb + "/" + font + ".pfb", "PFB.FNT", &why))) << why;
        const std::string a = slurp(out + "/RAW.FNT"), b = slurp(out + "/PFB.FNT");
        EXPECT_GT(a.size(), 20000u);
        EXPECT_TRUE(a == b) << font;
        EXPECT_EQ(a.substr(0, 4), "ffQQ");
    }
}

}  // namespace
