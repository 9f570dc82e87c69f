// The fonts and logos of version 2.x: a font set (.INX, .SPT, .DAT) written
// from Nimbus Sans glyphs (through FreeType) by the format's tables, arcs
// that become spline runs, the MBF scale, and logos with their counts.
#include "source_writers.h"

#include "core/numfmt.h"
#include "fontconv/fconvfonts.h"
#include "fontconv/fconvlogos.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace fconv_test;
using namespace source_writers;
using namespace logo_sources;

constexpr double UNITS = 8.0;  // 2.x units per FreeType unit in these fixtures

// Gives each FreeType point the 2.x kind number: a start is 1, a curve point 5, an end 2 and the
// rest 3. Coordinates are scaled by UNITS and rounded to the nearest integer, so 100.3 becomes
// 802.4 and then 802.
std::vector<OldPt> old_points(const ft_source::Glyph& g)
{
    std::vector<OldPt> out;
    for (auto& c : g.contours)
        for (auto& p : c) {
            const int kind = p.kind == ft_source::START   ? 1
                             : p.kind == ft_source::CURVE ? 5
                             : p.kind == ft_source::END   ? 2
                                                          : 3;
            out.push_back({kind, int(std::lround(p.x * UNITS)), int(std::lround(p.y * UNITS))});
        }
    return out;
}

// A circle of radius r about (r, r) made of two three-point arcs.
std::vector<OldPt> arc_circle(int r)
{
    // Kind 7 is the middle point of an arc between its neighbours. With r = 2000 the path runs
    // (4000, 2000), (2000, 4000), (0, 2000), (2000, 0) and back to its start, each point 2000 from
    // the centre (2000, 2000).
    return {{1, 2 * r, r}, {7, r, 2 * r}, {3, 0, r}, {7, r, 0}, {2, 2 * r, r}};
}

class OldFormats : public ConvEnv {
  protected:
    void SetUp() override
    {
        ConvEnv::SetUp();
        make_dir(root + "/src");
    }
    // The path carries no extension, because the files of one set share it and differ in .INX,
    // .SPT and .DAT.
    std::string base(const std::string& n) const { return root + "/src/" + n; }
    int font(const std::string& n, std::string* why)
    {
        return fconv_old_font(base(n).c_str(), (out + "/" + n + ".FNT").c_str(), why);
    }
    // Uses EXPECT, since gtest's ASSERT macros need a function returning void. After a failed read
    // the caller still gets f, perhaps incomplete, and the test goes on.
    FntFile read(const std::string& n)
    {
        FntFile f;
        std::string why;
        EXPECT_TRUE(fnt_read_file((out + "/" + n + ".FNT").c_str(), &f, &why)) << why;
        return f;
    }
};

TEST_F(OldFormats, NimbusGlyphsMatchFreeType)
{
    ft_source::Face face(ft_source::k_nimbus);
    ASSERT_TRUE(face.ok()) << ft_source::k_nimbus << " (fonts-urw-base35)";
    std::map<int, std::vector<OldPt>> glyphs;
    std::map<char, ft_source::Glyph> ft;
    const std::string letters = "AOSBg&e8";
    for (char c : letters) {
        ft[c] = face.glyph(static_cast<unsigned char>(c), 8);
        // Glyphs are keyed by character code minus 32, so 'A' (65) is glyph 33, the number the
        // later tests use directly.
        glyphs[c - 32] = old_points(ft[c]);
    }
    write_font_set(base("NIMBUS"), glyphs, {{{'A' - 32, 'V' - 32}, -9}});
    ASSERT_EQ(fconv_detect_type((base("NIMBUS") + ".DAT").c_str()), FCONV_TYPE_OLD_FONT);
    std::string why;
    ASSERT_EQ(font("NIMBUS", &why), 0) << why;
    FontHandle* h = open_converted("NIMBUS");
    ASSERT_NE(h, nullptr);
    for (char c : letters) {
        SCOPED_TRACE(std::string(1, c));
        std::vector<GlyphPoint> pts = glyph_points(h, uint8_t(c));
        ASSERT_GT(pts.size(), 4u);
        // Compares areas, not point lists: the conversion may place other points on the same
        // outline. The FreeType outline is scaled by UNITS to bring both into the same units.
        EXPECT_LT(ft_source::area_difference(pts, ft_source::moved(ft[c].fine, 0, 0, UNITS)), 0.01);
    }
    font_close(h);
    FntFile f = read("NIMBUS");
    // The kerning table is a flat matrix with 145 entries to a row, the left glyph choosing the
    // row: for "AV" that is 33 * 145 + 54 = 4839.
    EXPECT_EQ(f.kerning[size_t('A' - 32) * 145 + size_t('V' - 32)], -9);
    EXPECT_FLOAT_EQ(f.index['A' - 32].scale, 1.0f);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.header.long_name), 9), "OLD FONT ");
}

TEST_F(OldFormats, ArcsBecomeSplineRuns)
{
    write_font_set(base("ARCS"), {{33, arc_circle(2000)}}, {}, false);
    std::string why;
    ASSERT_EQ(font("ARCS", &why), 0) << why;  // no .SPT: kerning zero
    FntFile f = read("ARCS");
    const FntCharRecord& r = f.index[33];
    // The source has five records, so a larger count shows that points were added along the arcs.
    EXPECT_GT(r.point_count, 5);
    int splines = 0;
    for (int i = 0; i < r.point_count; ++i) {
        // first_point counts from 1 while the vector counts from 0, hence the - 1.
        const FntPoint& p = f.points[size_t(r.first_point - 1 + i)];
        splines += p.code == 5;
        EXPECT_NEAR(std::hypot(p.x - 2000, p.y - 2000), 2000, 2) << i;
    }
    EXPECT_GT(splines, 4);
    for (int8_t k : f.kerning) ASSERT_EQ(k, 0);
}

TEST_F(OldFormats, ScaleAndNeighbours)
{
    EXPECT_EQ(sys_mbf_to_double(reinterpret_cast<const uint8_t*>(k_mbf_one.data())), 1.0);
    // In Microsoft's binary format the last byte is the exponent, and an exponent of 0 means zero
    // whatever the mantissa bytes hold.
    const uint8_t zero[4] = {0x12, 0x34, 0x56, 0x00};
    EXPECT_EQ(sys_mbf_to_double(zero), 0.0);
    // Two equal lines: one record; a curve point on its predecessor: dropped.
    write_font_set(base("DUP"),
                   {{33, {{1, 0, 0}, {3, 100, 0}, {2, 100, 100}, {2, 100, 100}, {5, 100, 100}, {2, 0, 0}}}});
    std::string why;
    ASSERT_EQ(font("DUP", &why), 0) << why;
    FntFile f = read("DUP");
    // Of six records four stay: (0, 0), (100, 0), (100, 100) and (0, 0). The point at (100, 100)
    // keeps code 2, not the 5 of the dropped curve point, and the last record moves up to index 3.
    ASSERT_EQ(f.index[33].point_count, 4);
    EXPECT_EQ(f.points[2].code, 2);
    EXPECT_EQ(f.points[2].y, 100);
    EXPECT_EQ(f.points[3].x, 0);
}

TEST_F(OldFormats, LogoCountsAndArcs)
{
    // start 0x0404, end 0x0410: 12 points; a square path and an arc circle.
    std::string s;
    // The header takes 15 bytes: a zero, the start and end words, a zero, then 400 twice, padded
    // with zeros. The point count is not stored but follows from the two words: 0x0410 - 0x0404 =
    // 12.
    s += '\0';
    le16(s, 0x0404);
    le16(s, 0x0410);
    s += '\0';
    le16(s, 400);
    le16(s, 400);
    s.resize(15, '\0');
    // Kind 1 opens a path, so there are three: a square of five points, a circle of five about
    // (2000, 2000) and a single line of two.
    const std::vector<OldPt> pts = {{1, 0, 0},       {3, 4000, 0},    {3, 4000, 4000}, {3, 0, 4000},
                                    {2, 0, 0},       {1, 3000, 2000}, {7, 2000, 3000}, {3, 1000, 2000},
                                    {7, 2000, 1000}, {2, 3000, 2000}, {1, 10, 10},     {2, 20, 20}};
    for (const OldPt& p : pts) {
        s += char(p.kind);
        le16(s, p.x);
        le16(s, p.y);
    }
    spit(root + "/src/OLD.LGO", s);
    ASSERT_EQ(fconv_detect_type((root + "/src/OLD.LGO").c_str()), FCONV_TYPE_OLD_LOGO);
    std::string why;
    ASSERT_EQ(fconv_old_logo((root + "/src/OLD.LGO").c_str(), (out + "/OLD.LGO").c_str(), &why), 0) << why;
    const std::string bytes = slurp(out + "/OLD.LGO");
    const LgoHeader h = header_of(bytes);
    EXPECT_GT(h.point_count, 12);  // the arcs became spline runs
    EXPECT_EQ(h.path_count, 3);
    EXPECT_FLOAT_EQ(h.width, 400.0f);
    EXPECT_FLOAT_EQ(h.max_x, 100.0f);  // 4000 x 0.025
    EXPECT_EQ(preview_of(bytes).substr(0, 2), "BM");
    // Loading the result through the driver checks that the header's count agrees with the points
    // that can be read back.
    std::vector<GlyphPoint> got = driver_points(out + "/OLD.LGO");
    EXPECT_EQ(int(got.size()), h.point_count);

    // Without arcs the 12 records stay 12 points.
    std::string plain = s;
    // Records are five bytes long with the kind first, so record r has its kind at 15 + r * 5. The
    // two arc points, records 6 and 8, lie at 45 and 55 and become plain points.
    for (size_t r = 0; r < 12; ++r)
        if (plain[15 + r * 5] == 7) plain[15 + r * 5] = 3;
    spit(root + "/src/PLAIN.LGO", plain);
    ASSERT_EQ(fconv_old_logo((root + "/src/PLAIN.LGO").c_str(), (out + "/PLAIN.LGO").c_str(), &why), 0) << why;
    EXPECT_EQ(header_of(slurp(out + "/PLAIN.LGO")).point_count, 12);

    // A count beyond the file: refused.
    spit(root + "/src/CUT.LGO", s.substr(0, 40));
    EXPECT_EQ(fconv_old_logo((root + "/src/CUT.LGO").c_str(), (out + "/CUT.LGO").c_str(), &why), FCONV_ERR_SOURCE);
    EXPECT_NE(why.find(root + "/src/CUT.LGO"), std::string::npos);
    EXPECT_FALSE(exists(out + "/CUT.LGO"));
}

TEST_F(OldFormats, MissingOrLyingFilesFailNamingTheFile)
{
    write_font_set(base("GOOD"), {{33, arc_circle(100)}});
    std::string why;
    std::remove((base("GOOD") + ".DAT").c_str());
    EXPECT_EQ(font("GOOD", &why), FCONV_ERR_SOURCE);
    EXPECT_NE(why.find(base("GOOD") + ".DAT"), std::string::npos) << why;
    EXPECT_FALSE(exists(out + "/GOOD.FNT"));

    write_font_set(base("FAR"), {{33, arc_circle(100)}});
    std::string inx = slurp(base("FAR") + ".INX");
    // The byte lies in the index record of glyph 33, at 90 + 33 * 30 + 22 = 1102, and is the high
    // byte of the count: 0x70 * 256 = 28672. The index itself stays readable, so the error has to
    // name the .DAT file, which is too short for that many points.
    inx[90 + 33 * 30 + 22] = char(0x70);  // about 28700 points
    spit(base("FAR") + ".INX", inx);
    EXPECT_EQ(font("FAR", &why), FCONV_ERR_SOURCE);
    EXPECT_NE(why.find(base("FAR") + ".DAT"), std::string::npos) << why;
    // Cut at 200 bytes, the index ends inside its fourth record, well before glyph 33 at 1080, so
    // this time the .INX file is to blame.
    spit(base("FAR") + ".INX", inx.substr(0, 200));
    EXPECT_EQ(font("FAR", &why), FCONV_ERR_SOURCE);
    EXPECT_NE(why.find(base("FAR") + ".INX"), std::string::npos) << why;
    EXPECT_FALSE(exists(out + "/FAR.FNT"));
}

}  // namespace
