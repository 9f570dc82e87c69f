// The conversion loop run from the menu: Debian's Type 1 fonts converted
// into the main program's fonts directory and found by its font manager,
// clashes with existing targets, Cancel between items, and the one note
// that names every item that failed.
#include "core/settings.h"
#include "fconv_fixture.h"
#include "fontconv/fconvfonts.h"
#include "fontconv/t1int.h"
#include "t1_writer.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using namespace fconv_test;

// The notes and questions are compared in the converter's English, chosen
// in its own settings.
const std::string k_english = "[Morvek-FontConverter]\nLanguage=0\n";

class Loop : public ShellEnv {
  protected:
    void SetUp() override
    {
        ShellEnv::SetUp();
        spit(own_ini(), k_english);
    }
    void TearDown() override
    {
        fconv_set_converter(FCONV_TYPE_TYPE1, t1_convert);
        ShellEnv::TearDown();
    }
    std::string font_bytes() const
    {
        t1_test::Font f;
        f.glyph("H", t1_test::letter_h(700));
        return t1_test::raw_font(f);
    }
    // The fonts directory of the main program's settings.
    std::string use_fonts_dir()
    {
        const std::string dir = root + "/fonts";
        make_dir(dir);
        spit(main_ini(), "[Morvek]\nFONTDIR=" + dir + "\n");
        return dir;
    }
    void run_conversion() { xvt_headless_menu(task, FCONV_M_START); }
    // A Type 1 font of the start directory with its AFM file (no pairs):
    // converted without a note.
    void spit_font(const std::string& base)
    {
        spit(start_dir + "/" + base + ".t1", font_bytes());
        spit(start_dir + "/" + base + ".afm", "StartFontMetrics 2.0\nEndFontMetrics\n");
    }
    // The glyphs of a Type 1 font as FreeType reads them that no slot of
    // the converter's character set takes (".notdef" aside).
    static int glyphs_without_slot(const std::string& path)
    {
        FT_Library lib = nullptr;
        FT_Face face = nullptr;
        int n = -1;
        if (FT_Init_FreeType(&lib) == 0 && FT_New_Face(lib, path.c_str(), 0, &face) == 0) {
            n = 0;
            for (FT_Long g = 0; g < face->num_glyphs; ++g) {
                char name[128] = "";
                if (FT_Get_Glyph_Name(face, FT_UInt(g), name, sizeof name) != 0) continue;
                bool slot = std::strcmp(name, ".notdef") == 0;
                for (const T1Slot& s : t1_slots) slot = slot || (s.name && std::strcmp(name, s.name) == 0);
                n += slot ? 0 : 1;
            }
        }
        if (face) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
        return n;
    }
};

TEST_F(Loop, DebiansType1FontsEndUpInTheMainProgramsFontList)
{
    spit(own_ini(), k_english + "SourceDir=" + k_urw + "/\n");
    start();
    xvt_headless_click_id(dlg, FCONV_CTL_ADD_ALL);
    ASSERT_EQ(rows(FCONV_CTL_ITEM_LIST).size(), 35u);  // the .afm files are not listed
    run_conversion();
    EXPECT_TRUE(temp_files_left().empty());
    EXPECT_EQ(rows(FCONV_CTL_ITEM_LIST).size(), 35u);  // the items stay
    EXPECT_TRUE(xvt_menu_is_item_enabled(task, FCONV_M_START));

    // The dingbats have no glyph of the converter's character set; every
    // other font is converted with the glyphs it has beyond that set told,
    // as many as FreeType finds in the font that no slot takes.
    std::vector<XvtShown> warnings = shown_of(SHOWN_WARNING);
    ASSERT_EQ(warnings.size(), 1u);
    const std::string failed = "Conversion finished. Files written: 34\n\n"
                               "These items were not converted:\nD050000L.t1: none of the font's glyphs belongs to "
                               "the converter's character set\n\nThese items were converted with a note:\n";
    const std::string& told = warnings[0].text;
    ASSERT_EQ(told.substr(0, failed.size()), failed);
    int with_more = 0;
    for (const std::string& f : names_in(k_urw))
        if (f.size() > 3 && f.substr(f.size() - 3) == ".t1" && f != "D050000L.t1")
            with_more += glyphs_without_slot(k_urw + "/" + f) > 0 ? 1 : 0;
    EXPECT_EQ(std::count(told.begin() + long(failed.size()), told.end(), '\n'), with_more - 1)
        << "one line for each font with glyphs beyond the set\n" << told;
    const std::string nimbus = "\nNimbusSans-Regular.t1: left out, outside the converter's character set (" +
                               std::to_string(glyphs_without_slot(k_urw + "/NimbusSans-Regular.t1")) + " glyphs): ";
    EXPECT_NE(told.find(nimbus), std::string::npos) << told.substr(0, 600);
    const std::string fonts = root + "/data/morvek7/MorData/Fonts";
    std::vector<std::string> written = names_in(fonts);
    EXPECT_EQ(written.size(), 34u);
    xvt_app_destroy();

    // The main program starts with its own directories and finds them.
    ASSERT_TRUE(start_main_program());
    EXPECT_EQ(listed(FONT_LIST_FONTS, "Morvek-Fonts"), written);
    char name[] = "NimbusSans-Regular";
    FontHandle* h = font_open(FONT_LIST_FONTS, name, "", 0);
    ASSERT_NE(h, nullptr);
    GlyphInfo gi{};
    EXPECT_EQ(glyph_get_info(h, "A", &gi), 0);
    EXPECT_GT(gi.point_count, 5);
    double kern = 0;
    EXPECT_EQ(glyph_pair_spacing(h, "A", "V", &kern, 1), 0);
    EXPECT_LT(kern, 0);
    font_close(h);
}

TEST_F(Loop, ExistingTargetsAreSkippedOrRenamedFirst)
{
    const std::string fonts = use_fonts_dir();
    for (const char* n : {"F1", "F2", "F3"}) spit_font(n);
    spit(fonts + "/F1.FNT", "old one");
    spit(fonts + "/F2.FNT", "old two");
    start();
    xvt_headless_click_id(dlg, FCONV_CTL_ADD_ALL);
    xvt_headless_push_step([](WINDOW d) {
        char buf[256] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(d, FCONV_REN_SOURCE), buf, sizeof buf);
        EXPECT_STREQ(buf, "F1.t1");
        xvt_headless_click_id(d, FCONV_REN_BUTTON2);  // skip
    });
    xvt_headless_push_step([](WINDOW d) {
        char buf[256] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(d, FCONV_REN_PROMPT), buf, sizeof buf);
        EXPECT_STREQ(buf, "File already exists, enter new name:");
        xvt_vobj_get_title(xvt_win_get_ctl(d, FCONV_REN_BUTTON1), buf, sizeof buf);
        EXPECT_STREQ(buf, "OK");
        xvt_vobj_get_title(xvt_win_get_ctl(d, FCONV_REN_BUTTON2), buf, sizeof buf);
        EXPECT_STREQ(buf, "Skip");
        xvt_vobj_get_title(xvt_win_get_ctl(d, FCONV_REN_SOURCE), buf, sizeof buf);
        EXPECT_STREQ(buf, "F2.t1");  // examined although the row before it went
        xvt_headless_type_id(d, FCONV_REN_TARGET, "F2NEW");
        xvt_headless_click_id(d, FCONV_REN_BUTTON1);
    });
    run_conversion();
    EXPECT_EQ(xvt_headless_steps_left(), 0);
    EXPECT_EQ(shown_of(SHOWN_DIALOG).size(), 2u);
    EXPECT_EQ(rows(FCONV_CTL_ITEM_LIST), std::vector<std::string>({"F2.t1             F2NEW             Type 1 Font",
                                                                   "F3.t1             F3                Type 1 Font"}));
    EXPECT_EQ(names_in(fonts), std::vector<std::string>({"F1.FNT", "F2.FNT", "F2NEW.FNT", "F3.FNT"}));
    EXPECT_EQ(slurp(fonts + "/F1.FNT"), "old one");
    EXPECT_EQ(slurp(fonts + "/F2.FNT"), "old two");
    EXPECT_EQ(slurp(fonts + "/F2NEW.FNT").substr(0, 4), "ffQQ");
    EXPECT_TRUE(shown_of(SHOWN_WARNING).empty());
    // The end is said.
    std::vector<XvtShown> notes = shown_of(SHOWN_NOTE);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, "Conversion finished. Files written: 2");
}

// In German the end report gives its reasons and notes in German too: a
// damaged logo, a font without a glyph of the set, a font without its AFM
// file.
TEST_F(Loop, TheEndReportSpeaksTheConvertersLanguageThroughout)
{
    spit(own_ini(), "[Morvek-FontConverter]\nLanguage=1\n");
    const std::string fonts = use_fonts_dir();
    spit(start_dir + "/GOOD.t1", font_bytes());
    spit(start_dir + "/EMPTY.t1", "%!PS-AdobeFont-1.0: Empty\n");
    spit(start_dir + "/LOGO.GRF", std::string("\x01\x01\x00\x01\x00\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\x01", 16));
    start();
    xvt_headless_click_id(dlg, FCONV_CTL_ADD_ALL);
    run_conversion();
    std::vector<XvtShown> warnings = shown_of(SHOWN_WARNING);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, "Konvertierung beendet. Geschriebene Dateien: 1\n\n"
                                "Diese Einträge wurden nicht konvertiert:\n"
                                "EMPTY.t1: keines der Zeichen der Schrift gehört zum Zeichensatz des Konverters\n"
                                "LOGO.GRF: " + start_dir + "/LOGO.GRF ist beschädigt: ihre Objektanzahl ist unbrauchbar\n\n"
                                "Diese Einträge wurden mit einem Hinweis konvertiert:\n"
                                "GOOD.t1: ohne AFM-Datei: die Unterschneidungspaare der Schrift fehlen");
}

// What a modal dialog of the converter shows in a control.
std::string shown_text(WINDOW d, int id)
{
    char buf[512] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(d, id), buf, sizeof buf);
    return buf;
}

// Two items of one run whose targets get one name (in any case of its
// letters, as the main program lists fonts in capitals): the second is
// asked for another name, as for an existing target, and a name taken by
// an earlier item or by a file is asked about again; skipped, it goes;
// the files written are the files there. A table of answers.
TEST_F(Loop, TwoItemsOfOneNameAreAskedForAnotherName)
{
    struct Case {
        const char* what;
        std::vector<std::string> typed;  // the names given in the dialogs; "" skips
        std::vector<std::string> written;
        int told;  // the files the end report says were written
    } cases[] = {
        {"renamed", {"OTHER"}, {"Twin.FNT", "OTHER.FNT"}, 2},
        {"renamed onto the first's name, then onto a new one", {"TWIN", "THIRD"}, {"Twin.FNT", "THIRD.FNT"}, 2},
        {"skipped", {""}, {"Twin.FNT"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fonts = use_fonts_dir();
        for (const std::string& n : names_in(fonts)) std::remove((fonts + "/" + n).c_str());
        spit_font("twin");
        spit(start_dir + "/Twin.t1", font_bytes());
        spit(start_dir + "/Twin.afm", "StartFontMetrics 2.0\nEndFontMetrics\n");
        start();
        xvt_headless_click_id(dlg, FCONV_CTL_ADD_ALL);
        ASSERT_EQ(rows(FCONV_CTL_ITEM_LIST).size(), 2u);
        // Both targets are named as their sources, in capitals.
        for (const std::string& typed : c.typed)
            xvt_headless_push_step([typed](WINDOW d) {
                EXPECT_EQ(shown_text(d, FCONV_REN_PROMPT), "Another item of the list writes this file already, "
                                                           "enter new name:");
                if (typed.empty()) return xvt_headless_click_id(d, FCONV_REN_BUTTON2);
                xvt_headless_type_id(d, FCONV_REN_TARGET, typed.c_str());
                xvt_headless_click_id(d, FCONV_REN_BUTTON1);
            });
        run_conversion();
        EXPECT_EQ(xvt_headless_steps_left(), 0);
        std::vector<std::string> written = c.written;
        std::sort(written.begin(), written.end());
        EXPECT_EQ(names_in(fonts), written);
        for (const std::string& f : names_in(fonts)) EXPECT_EQ(slurp(fonts + "/" + f).substr(0, 4), "ffQQ") << f;
        std::vector<XvtShown> notes = shown_of(SHOWN_NOTE);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes.back().text, "Conversion finished. Files written: " + std::to_string(c.told));
        xvt_app_destroy();
        xvt_headless_clear_shown();
        for (const char* n : {"/twin.t1", "/twin.afm", "/Twin.t1", "/Twin.afm"}) std::remove((start_dir + n).c_str());
    }
}


// Clicks the button of the dialog that reads so.
void press(WINDOW d, const char* title)
{
    for (int id : {1, 2})
        if (shown_text(d, id) == title) return xvt_headless_click_id(d, id);
    ADD_FAILURE() << "no button " << title;
}

// An OK in the rename dialog on a name whose file exists asks before that
// file is replaced, "No" first, and every answer but "Yes" keeps it and
// brings the rename dialog back; the name as it was (the dialog proposes
// it) and a new name that exists too are asked about alike. The OK on the
// name as it was overwrote the existing font without a word, and a new
// name was not looked at again.
TEST_F(Loop, AnExistingTargetIsReplacedOnlyWhenTheUserSaysSo)
{
    const std::string fonts = use_fonts_dir();
    // How the question is answered: Return, "Yes".
    const struct {
        const char* name;
        std::function<void(WINDOW)> answer;
        bool replaced;
    } answers[] = {
        {"Return", [](WINDOW q) { xvt_headless_key(q, K_ENTER); }, false},
        {"Yes", [](WINDOW q) { press(q, "Yes"); }, true},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        for (const std::string& n : names_in(fonts)) std::remove((fonts + "/" + n).c_str());
        for (const std::string& n : names_in(start_dir)) std::remove((start_dir + "/" + n).c_str());
        spit(start_dir + "/F1.t1", font_bytes());
        spit(fonts + "/F1.FNT", "old one");
        spit(fonts + "/TAKEN.FNT", "old two");
        start();
        xvt_headless_click_id(dlg, FCONV_CTL_ADD_ALL);
        auto ok_on = [](const char* name) {
            return [name](WINDOW d) {
                EXPECT_EQ(shown_text(d, FCONV_REN_PROMPT), "File already exists, enter new name:");
                xvt_headless_type_id(d, FCONV_REN_TARGET, name);
                xvt_headless_click_id(d, FCONV_REN_BUTTON1);
            };
        };
        auto question = [&](const std::string& file, bool answered_yes) {
            return [&a, file, answered_yes](WINDOW q) {
                EXPECT_EQ(xvt_win_resource_id(q), 1142);
                EXPECT_EQ(shown_text(q, 4), "Replace the existing file?\n" + file);
                EXPECT_EQ(shown_text(q, 1), "No") << "the default keeps the file";
                if (answered_yes)
                    a.answer(q);
                else
                    xvt_headless_key(q, K_ENTER);
            };
        };
        // The name proposed, then a new name that is taken too, each asked
        // about and kept; then the proposed name again, answered as the case says.
        xvt_headless_push_step(ok_on("F1"));
        xvt_headless_push_step(question(fonts + "/F1.FNT", false));
        xvt_headless_push_step(ok_on("TAKEN"));
        xvt_headless_push_step(question(fonts + "/TAKEN.FNT", false));
        xvt_headless_push_step(ok_on("F1"));
        xvt_headless_push_step(question(fonts + "/F1.FNT", true));
        if (!a.replaced)
            xvt_headless_push_step([](WINDOW d) { xvt_headless_click_id(d, FCONV_REN_BUTTON2); });  // skip
        run_conversion();
        EXPECT_EQ(xvt_headless_steps_left(), 0);
        EXPECT_EQ(slurp(fonts + "/TAKEN.FNT"), "old two");
        if (a.replaced) {
            EXPECT_EQ(slurp(fonts + "/F1.FNT").substr(0, 4), "ffQQ");
            EXPECT_EQ(rows(FCONV_CTL_ITEM_LIST).size(), 1u);
        } else {
            EXPECT_EQ(slurp(fonts + "/F1.FNT"), "old one");
            EXPECT_TRUE(rows(FCONV_CTL_ITEM_LIST).empty());
        }
    }
}

// A target whose name differs from an existing font's only in the case of
// its letters is that font: the rename dialog asks about it, "Skip" keeps
// it, and a replacement leaves one file of that name. Once "nimbussans"
// was written beside "NIMBUSSANS.FNT" without a question, the main
// program listed the name twice and after a restart showed one font under
// the other's name.
TEST_F(Loop, ANameInOtherCaseIsTheSameFont)
{
    const std::string fonts = use_fonts_dir();
    const struct {
        const char* existing;
        bool replace;
    } cases[] = {
        {"NIMBUSSANS.FNT", false},
        {"NimbusSans.FNT", true},
        {"NIMBUSSANS.fnt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing);
        for (const std::string& n : names_in(fonts)) std::remove((fonts + "/" + n).c_str());
        for (const std::string& n : names_in(start_dir)) std::remove((start_dir + "/" + n).c_str());
        spit(start_dir + "/nimbussans.t1", font_bytes());
        spit(fonts + "/" + c.existing, "old one");
        start();
        xvt_headless_click_id(dlg, FCONV_CTL_ADD_ALL);
        // The rename dialog: "Skip", or OK on the name as proposed.
        xvt_headless_push_step([&c](WINDOW d) {
            EXPECT_EQ(shown_text(d, FCONV_REN_PROMPT), "File already exists, enter new name:");
            EXPECT_EQ(shown_text(d, FCONV_REN_SOURCE), "nimbussans.t1");
            xvt_headless_click_id(d, c.replace ? FCONV_REN_BUTTON1 : FCONV_REN_BUTTON2);
        });
        if (c.replace) {
            const std::string file = fonts + "/" + c.existing;
            xvt_headless_push_step([file](WINDOW q) {
                EXPECT_EQ(shown_text(q, 4), "Replace the existing file?\n" + file);
                press(q, "Yes");
            });
        }
        run_conversion();
        EXPECT_EQ(xvt_headless_steps_left(), 0);
        const std::vector<std::string> left = names_in(fonts);
        ASSERT_EQ(left.size(), 1u) << "one file of the name";
        if (c.replace)
            EXPECT_EQ(slurp(fonts + "/" + left[0]).substr(0, 4), "ffQQ");
        else
            EXPECT_EQ(slurp(fonts + "/" + c.existing), "old one");
    }
}

// A converter that only counts, and presses Cancel during the third item.
int g_calls = 0;
bool g_running_state_ok = true;
int counting_converter(const char*, const char*, std::string*)
{
    FconvState* s = fconv_state();
    WINDOW items = xvt_win_get_ctl(s->main_dlg, FCONV_CTL_ITEM_LIST);
    g_running_state_ok = g_running_state_ok && xvt_list_is_sel(items, g_calls) &&
                         !xvt_menu_is_item_enabled(s->task, FCONV_M_START) &&
                         xvt_vobj_is_visible(xvt_win_get_ctl(s->main_dlg, FCONV_CTL_CANCEL)) &&
                         !xvt_vobj_is_enabled(xvt_win_get_ctl(s->main_dlg, FCONV_CTL_ADD_ALL));
    if (++g_calls == 3) xvt_headless_click_id(s->main_dlg, FCONV_CTL_CANCEL);
    return 0;
}

TEST_F(Loop, CancelStopsAfterTheItemThatIsRunning)
{
    use_fonts_dir();
    for (int i = 0; i < 10; ++i) spit(start_dir + "/F" + std::to_string(i) + ".t1", "%!PS-AdobeFont-1.0: F\n");
    start();
    xvt_headless_click_id(dlg, FCONV_CTL_ADD_ALL);
    ASSERT_EQ(rows(FCONV_CTL_ITEM_LIST).size(), 10u);
    g_calls = 0;
    g_running_state_ok = true;
    fconv_set_converter(FCONV_TYPE_TYPE1, counting_converter);
    run_conversion();
    EXPECT_EQ(g_calls, 3);
    EXPECT_TRUE(g_running_state_ok);
    ASSERT_EQ(shown_of(SHOWN_NOTE).size(), 1u);
    EXPECT_EQ(shown_of(SHOWN_NOTE)[0].text, "Conversion stopped. Files written: 3");
    EXPECT_TRUE(xvt_menu_is_item_enabled(task, FCONV_M_START));
    EXPECT_FALSE(xvt_vobj_is_visible(ctl(FCONV_CTL_CANCEL)));
    EXPECT_TRUE(xvt_vobj_is_enabled(ctl(FCONV_CTL_ADD_ALL)));
    EXPECT_EQ(xvt_list_count_sel(ctl(FCONV_CTL_ITEM_LIST)), 0);
    // A new start converts everything again.
    g_calls = 0;
    run_conversion();
    EXPECT_EQ(g_calls, 3);
}

TEST_F(Loop, FailedItemsAreNamedTogetherAtTheEnd)
{
    const std::string fonts = use_fonts_dir();
    spit(start_dir + "/GOOD.t1", font_bytes());
    spit(start_dir + "/EMPTY.t1", "%!PS-AdobeFont-1.0: Empty\n");
    spit(start_dir + "/GONE.t1", font_bytes());
    spit(start_dir + "/LINKED.t1", font_bytes());
    spit(start_dir + "/LOGO.GRF", std::string("\x01\x01\x00\x01\x00\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\x01", 16));
    // A target that is there but cannot be read: it stays as it is.
    ASSERT_EQ(symlink((root + "/nowhere").c_str(), (fonts + "/LINKED.FNT").c_str()), 0);
    start();
    xvt_headless_click_id(dlg, FCONV_CTL_ADD_ALL);
    ASSERT_EQ(rows(FCONV_CTL_ITEM_LIST).size(), 5u);
    std::remove((start_dir + "/GONE.t1").c_str());
    run_conversion();
    EXPECT_TRUE(shown_of(SHOWN_DIALOG).empty());
    std::vector<XvtShown> warnings = shown_of(SHOWN_WARNING);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, "Conversion finished. Files written: 1\n\n"
                                "These items were not converted:\n"
                                "EMPTY.t1: none of the font's glyphs belongs to the converter's character set\n"
                                "GONE.t1: the source file is gone\n"
                                "LINKED.t1: the existing target cannot be read and was not replaced: " +
                                    fonts + "/LINKED.FNT\n" + "LOGO.GRF: " + start_dir +
                                    "/LOGO.GRF is damaged: its object count is not usable\n\n"
                                    "These items were converted with a note:\n"
                                    "GOOD.t1: no AFM file: the font's kerning pairs are left out");
    EXPECT_EQ(names_in(fonts), std::vector<std::string>({"GOOD.FNT", "LINKED.FNT"}));
    struct stat st;
    ASSERT_EQ(lstat((fonts + "/LINKED.FNT").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(names_in(root + "/data/morvek7/MorData/Logos").empty());  // nothing half written
    EXPECT_TRUE(temp_files_left().empty());
}

}  // namespace

namespace {

int noting_converter(const char*, const char* target, std::string* why)
{
    spit(target, "converted");
    *why = "some glyphs were left out: X Y";
    return FCONV_NOTED;
}

TEST_F(Loop, NotesOfConvertedItemsFollowTheFailures)
{
    use_fonts_dir();
    spit(start_dir + "/NOTED.t1", font_bytes());
    spit(start_dir + "/EMPTY.t1", "%!PS-AdobeFont-1.0: Empty\n");
    start();
    xvt_headless_click_id(dlg, FCONV_CTL_ADD_ALL);
    fconv_set_converter(FCONV_TYPE_TYPE1, [](const char* s, const char* t, std::string* why) {
        return std::string(s).find("NOTED") != std::string::npos ? noting_converter(s, t, why) : t1_convert(s, t, why);
    });
    run_conversion();
    std::vector<XvtShown> warnings = shown_of(SHOWN_WARNING);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, "Conversion finished. Files written: 1\n\n"
                                "These items were not converted:\n"
                                "EMPTY.t1: none of the font's glyphs belongs to the converter's character set\n\n"
                                "These items were converted with a note:\n"
                                "NOTED.t1: some glyphs were left out: X Y");
}

}  // namespace
