// A source folder with one file of each convertible type, converted from
// the main dialog's menu as the user does it: every item converts, the
// fonts and logos land in the main program's directories, and the main
// program's font manager lists them and draws texts and symbols with them.
//
// With MORVEK_FCONV_SEEDS set to a directory the sources are also written
// there as seeds of the fuzz target fconv_sources (selector byte first).
#include "../support/ik_fixture.h"
#include "core/settings.h"
#include "fontconv/fconvlogos.h"
#include "fconv_fixture.h"
#include "source_writers.h"
#include "t1_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace fconv_test;
using namespace source_writers;

// The selectors of the fuzz target.
enum { SEED_FDS, SEED_IK_FONT, SEED_IK_LOGO, SEED_GRAFI, SEED_OLD_FONT, SEED_OLD_LOGO, SEED_BE_FONT, SEED_BE_LOGO };

std::string length16(size_t n)
{
    std::string s;
    le16(s, int(n));
    return s;
}

void seed(int selector, const std::string& name, const std::string& data)
{
    const char* dir = std::getenv("MORVEK_FCONV_SEEDS");
    if (!dir || !*dir) return;
    spit(std::string(dir) + "/" + name, std::string(1, char(selector)) + data);
}

std::vector<OldPt> closed_square(int x0, int y0, int s)
{
    return {{1, x0, y0}, {3, x0 + s, y0}, {3, x0 + s, y0 + s}, {3, x0, y0 + s}, {2, x0, y0}};
}

class EachType : public ShellEnv {
  protected:
    // Writes one source of each type into the start directory (the source
    // directory of the converter's first start).
    void write_sources()
    {
        const std::string d = start_dir + "/";
        ft_source::Face face(ft_source::k_dejavu);
        ASSERT_TRUE(face.ok()) << ft_source::k_dejavu;
        const ft_source::Glyph o = face.glyph('O');
        const ft_source::Glyph a = face.glyph('A');

        t1_test::Font t1;
        t1.glyph("H", t1_test::letter_h(700));
        spit(d + "TYPEONE.t1", t1_test::raw_font(t1));
        spit(d + "TYPEONE.afm", "StartFontMetrics 2.0\nEndFontMetrics\n");  // no pairs, but no note either

        std::map<int, FdsGlyph> fds;
        FdsGlyph sq;
        sq.records = {{12, 0, 0}, {15, 4000, 0}, {15, 4000, 6000}, {15, 0, 6000}, {13, 0, 0}};
        sq.width = sq.xmax = 4000;
        sq.ymax = 6000;
        fds['H' - 32] = sq;
        spit(d + "VENDOR.FDS", fds_file(fds, {{{'H' - 32, 'H' - 32}, -200}}));
        seed(SEED_FDS, "fds", slurp(d + "VENDOR.FDS"));

        DkWriter w;
        dk_create(&w, (d + "ALLIED.IK").c_str());
        std::vector<ik_test::Pt> pts;
        for (auto& c : a.contours)
            for (auto& p : c)
                pts.push_back({int16_t(p.kind == ft_source::START   ? 12
                                       : p.kind == ft_source::CURVE ? 14
                                                                    : 15),
                               int16_t(std::lround(p.x)), int16_t(std::lround(p.y))});
        ik_test::put_glyph(w, "   101", pts, 0, int16_t(a.advance));  // 'A'
        ASSERT_TRUE(dk_save(&w));
        seed(SEED_IK_FONT, "ik_font", length16(slurp(d + "ALLIED.IK").size()) + slurp(d + "ALLIED.IK"));

        spit(d + "ALLIEDLOGO.LOG", logo_sources::ik_logo(logo_sources::ik_records(o)));
        seed(SEED_IK_LOGO, "ik_logo", slurp(d + "ALLIEDLOGO.LOG"));

        Segment line{4, {{0, 0}, {40, 0}, {40, 20}, {0, 20}, {0, 0}}, {}};
        spit(d + "GRAFI.GRF", grafitronic({{line}}));
        seed(SEED_GRAFI, "grafitronic", slurp(d + "GRAFI.GRF"));

        write_font_set(d + "OLDFONT", {{'H' - 32, closed_square(0, 0, 5000)}, {'I' - 32, closed_square(0, 0, 1000)}});
        const std::string inx = slurp(d + "OLDFONT.INX"), spt = slurp(d + "OLDFONT.SPT");
        seed(SEED_OLD_FONT, "old_font",
             length16(inx.size()) + inx + length16(spt.size()) + spt + slurp(d + "OLDFONT.DAT"));

        std::string old_logo;
        old_logo += '\0';
        le16(old_logo, 0x0404);
        le16(old_logo, 0x0409);
        old_logo.resize(15, '\0');
        for (const OldPt& p : closed_square(0, 0, 800)) {
            old_logo += char(p.kind);
            le16(old_logo, p.x);
            le16(old_logo, p.y);
        }
        spit(d + "OLDLOGO.LGO2", old_logo);
        seed(SEED_OLD_LOGO, "old_logo", old_logo);

        FntFile f = fconv_blank_font_for_test();
        ASSERT_EQ(fnt_write_file((d + "TREVIX.FNT").c_str(), f, FNT_BIG_ENDIAN), 0);
        seed(SEED_BE_FONT, "be_font", slurp(d + "TREVIX.FNT"));

        // A big-endian logo from a logo of this converter.
        std::string why;
        ASSERT_EQ(fconv_ik_logo((d + "ALLIEDLOGO.LOG").c_str(), (root + "/le.lgo").c_str(), &why), 0) << why;
        spit(d + "TREVIXLOGO.LGO", big_endian_logo(slurp(root + "/le.lgo")));
        seed(SEED_BE_LOGO, "be_logo", slurp(d + "TREVIXLOGO.LGO"));
    }

    // A small font of the program's own: an 'H' of two squares.
    static FntFile fconv_blank_font_for_test()
    {
        FntFile f = fnt_create_empty("TREVIX");
        f.index.resize(145);
        f.kerning.assign(145 * 145, 0);
        for (size_t i = 0; i < f.index.size(); ++i) f.index[i].code = 0;
        FntCharRecord& h = f.index['H' - 32];
        h.first_point = 1;
        h.point_count = 5;
        h.scale = 1.0f;
        h.advance = h.xmax = 3000;
        h.ymax = 4000;
        f.points = {{1, 0, 0}, {3, 3000, 0}, {3, 3000, 4000}, {3, 0, 4000}, {2, 0, 0}};
        return f;
    }
};

TEST_F(EachType, OneFileOfEachTypeEndsUpInTheMainProgramsLists)
{
    write_sources();
    if (HasFatalFailure()) return;
    start();
    xvt_headless_click_id(dlg, FCONV_CTL_ADD_ALL);
    const std::vector<std::string> items = rows(FCONV_CTL_ITEM_LIST);
    ASSERT_EQ(items.size(), 9u) << ::testing::PrintToString(items);  // .INX and .SPT are not listed
    std::vector<std::string> types;
    for (const std::string& r : items) types.push_back(r.substr(36));
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, std::vector<std::string>({"FDS Font", "Grafi. Logo", "Morvek 2.x Font", "Morvek 2.x Logo",
                                               "Qal Font", "Qal Logo", "Trevix Font", "Trevix Logo", "Type 1 Font"}));
    xvt_headless_menu(task, FCONV_M_START);
    EXPECT_TRUE(shown_of(SHOWN_WARNING).empty()) << shown_of(SHOWN_WARNING)[0].text;
    EXPECT_TRUE(temp_files_left().empty());
    const std::string fonts = root + "/data/morvek7/MorData/Fonts", logos = root + "/data/morvek7/MorData/Logos";
    EXPECT_EQ(names_in(fonts),
              std::vector<std::string>({"ALLIED.FNT", "OLDFONT.FNT", "TREVIX.FNT", "TYPEONE.FNT", "VENDOR.FNT"}));
    EXPECT_EQ(names_in(logos),
              std::vector<std::string>({"ALLIEDLOGO.LGO", "GRAFI.LGO", "OLDLOGO.LGO", "TREVIXLOGO.LGO"}));
    xvt_app_destroy();

    // The main program with its own directories: its lists show them, its
    // texts draw with the fonts and its symbols with the logos.
    ASSERT_TRUE(start_main_program());
    EXPECT_EQ(listed(FONT_LIST_FONTS, "Morvek-Fonts"), names_in(fonts));
    EXPECT_EQ(listed(FONT_LIST_LOGOS, "Morvek-Logos"), names_in(logos));
    for (const char* name : {"ALLIED", "OLDFONT", "TREVIX", "TYPEONE", "VENDOR"}) {
        SCOPED_TRACE(name);
        char n[32];
        std::snprintf(n, sizeof n, "%s", name);
        FontHandle* h = font_open(FONT_LIST_FONTS, n, "", 0);
        ASSERT_NE(h, nullptr);
        const char* ch = std::string(name) == "ALLIED" ? "A" : "H";
        GlyphInfo gi{};
        EXPECT_EQ(glyph_get_info(h, ch, &gi), 0);
        EXPECT_GE(gi.point_count, 4);
        EXPECT_GE(glyph_points(h, uint8_t(ch[0])).size(), 4u);
        font_close(h);
    }
    for (const char* name : {"ALLIEDLOGO", "GRAFI", "OLDLOGO", "TREVIXLOGO"}) {
        SCOPED_TRACE(name);
        char n[32];
        std::snprintf(n, sizeof n, "%s", name);
        FontHandle* h = font_open(FONT_LIST_LOGOS, n, "", 0);
        ASSERT_NE(h, nullptr);
        EXPECT_GE(glyph_points(h, 'A').size(), 4u);
        font_close(h);
    }
}

}  // namespace
