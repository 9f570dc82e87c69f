// The converter's program on the headless toolkit: its settings, the four
// languages, the target directories read from the main program, the two
// lists, adding, removing and renaming items, the directory and file
// dialogs, the progress bar, and the end.
#include "fconv_fixture.h"
#include "fontconv/fconvdlg.h"
#include "t1_writer.h"

#include <gtest/gtest.h>

namespace {

using namespace fconv_test;

class Shell : public ShellEnv {
  protected:
    // A Type 1 font in the start directory.
    void put_font(const std::string& name)
    {
        t1_test::Font f;
        f.glyph("H", t1_test::letter_h(700));
        spit(start_dir + "/" + name, t1_test::raw_font(f));
    }
    std::string menu_title(MENU_TAG tag) const
    {
        char buf[256] = "";
        xvt_menu_get_item_title(task, tag, buf, sizeof buf);
        return buf;
    }
};

// The language the user chose in the converter stands and is written
// back; without one the converter speaks the main program's language
// ("LANGUAGESET", its built-in German when unset) and writes none, so that
// it follows the program's setting from then on.
TEST_F(Shell, LanguageComesFromTheOwnChoiceElseFromTheProgram)
{
    // Two numberings meet here. The converter's own is 0 English, 1 German, 2 French, 3 Dutch; the
    // main program's 1, 2, 4 and 5 stand for German, English, French and Dutch. An unknown number
    // ends differently in each: the program's 9 gives German, a stored 7 or -1 gives English.
    const struct {
        const char* stored;   // "" for no settings file
        const char* program;  // the main program's LANGUAGESET, "" for none
        int language;
        const char* caption;
        const char* start_item;
    } cases[] = {
        {"", "", 1, "Font-Konverter", "~Konvertierung starten"},
        {"", "1", 1, "Font-Konverter", "~Konvertierung starten"},
        {"", "2", 0, "Font Converter", "~Start Conversion"},
        {"", "4", 2, "Convertisseur de polices", "~Lancer la conversion"},
        {"", "5", 3, "Font-converter", "~Start konvertering"},
        {"", "9", 1, "Font-Konverter", "~Konvertierung starten"},
        {"0", "", 0, "Font Converter", "~Start Conversion"},
        {"1", "2", 1, "Font-Konverter", "~Konvertierung starten"},
        {"2", "", 2, "Convertisseur de polices", "~Lancer la conversion"},
        {"3", "", 3, "Font-converter", "~Start konvertering"},
        {"7", "", 0, "Font Converter", "~Start Conversion"},
        {"-1", "", 0, "Font Converter", "~Start Conversion"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.program);
        // Both files go before each case, because a Language entry left by an earlier one would
        // win over the program's setting.
        std::remove(own_ini().c_str());
        std::remove(main_ini().c_str());
        if (*c.stored) spit(own_ini(), std::string("[Morvek-FontConverter]\nLanguage=") + c.stored + "\n");
        if (*c.program) spit(main_ini(), std::string("[Morvek]\nLANGUAGESET=") + c.program + "\n");
        start();
        // Each language has its own block of 1000 resource numbers, so the main dialog is 1130 in
        // English and 2130 in German.
        EXPECT_EQ(xvt_win_resource_id(dlg), 1000 * (c.language + 1) + 130);
        char title[128] = "";
        xvt_vobj_get_title(dlg, title, sizeof title);
        EXPECT_STREQ(title, c.caption);
        EXPECT_EQ(menu_title(FCONV_M_START), c.start_item);
        // The four language items have consecutive tags in the order of the language numbers, and
        // exactly one may carry the check mark.
        for (int l = 0; l < 4; ++l) EXPECT_EQ(xvt_menu_is_item_checked(task, FCONV_M_ENGLISH + l), l == c.language);
        // The language in use is written, not the stored text: a stored 7 comes back as 0. Without
        // a stored choice the key must stay absent, or the converter would stop following the main
        // program.
        EXPECT_EQ(setting(own_ini(), "Morvek-FontConverter", "Language"),
                  *c.stored ? std::to_string(c.language) : "<none>");
        EXPECT_EQ(setting(own_ini(), "Morvek-FontConverter", "SourceDir"), start_dir + "/");
        // The application has to end before the next case, since the settings files are read at
        // the start.
        xvt_app_destroy();
        EXPECT_FALSE(xvt_app_running());
    }
}

TEST_F(Shell, SourceDirectoryIsKeptWhileItExists)
{
    make_dir(root + "/fonts in here");
    spit(root + "/fonts in here/X.t1", "%!PS-AdobeFont-1.0: X\n");
    spit(own_ini(), "[Morvek-FontConverter]\nSourceDir=" + root + "/fonts in here/\n");
    start();
    EXPECT_EQ(fconv_state()->source_dir, root + "/fonts in here/");
    EXPECT_EQ(rows(FCONV_CTL_SOURCE_LIST), std::vector<std::string>({"X.t1"}));
    xvt_app_destroy();

    // A directory that no longer exists gives way to the start directory, and the setting is
    // overwritten with it, so the dead path does not come back at the next start.
    spit(own_ini(), "[Morvek-FontConverter]\nSourceDir=" + root + "/gone/\n");
    start();
    EXPECT_EQ(fconv_state()->source_dir, start_dir + "/");
    EXPECT_EQ(setting(own_ini(), "Morvek-FontConverter", "SourceDir"), start_dir + "/");
}

TEST_F(Shell, TargetDirectoriesAreTheMainProgramsOwn)
{
    // Keys in the converter's own file or in another section are not the
    // main program's: they do not count.
    // (The converter speaks English, chosen in its own section.)
    spit(own_ini(), "[Morvek/Windows]\nFONTDIR=/wrong\nSYMBOLDIR=/wrong\n[Morvek-FontConverter]\nLanguage=0\n");
    spit(main_ini(), "[Plotter]\nFONTDIR=/wrong\n");
    start();
    // Neither file so far holds a FONTDIR or SYMBOLDIR in the section [Morvek], so the built-in
    // places below the data directory apply.
    EXPECT_EQ(fconv_state()->fonts_dir, root + "/data/morvek7/MorData/Fonts/");
    EXPECT_EQ(fconv_state()->logos_dir, root + "/data/morvek7/MorData/Logos/");
    EXPECT_EQ(text_of(FCONV_CTL_FONTS_DIR), fconv_shown_path(root + "/data/morvek7/MorData/Fonts/"));
    xvt_app_destroy();

    // One path is given without a final slash and one with it; both must end in exactly one, as
    // file names are appended directly.
    spit(main_ini(), "[Morvek]\nFONTDIR=" + root + "/my fonts\nSYMBOLDIR=" + root + "/my logos/\n");
    start();
    EXPECT_EQ(fconv_state()->fonts_dir, root + "/my fonts/");
    EXPECT_EQ(fconv_state()->logos_dir, root + "/my logos/");
    // The fonts directory chosen by hand, then back to the main program's.
    xvt_headless_push_file((root + "/elsewhere").c_str());
    xvt_headless_click_id(dlg, FCONV_CTL_SET_FONTS);
    EXPECT_EQ(fconv_state()->fonts_dir, root + "/elsewhere/");
    std::vector<XvtShown> dirs = shown_of(SHOWN_DIR);
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(dirs[0].text, "Please select a directory:");
    // The chooser starts in the directory in force at that moment, passed without its final slash.
    EXPECT_EQ(dirs[0].start, root + "/my fonts");
    xvt_headless_click_id(dlg, FCONV_CTL_DEFAULT_FONTS);
    EXPECT_EQ(fconv_state()->fonts_dir, root + "/my fonts/");
    // A cancelled chooser keeps the directory.
    xvt_headless_click_id(dlg, FCONV_CTL_SET_LOGOS);
    EXPECT_EQ(fconv_state()->logos_dir, root + "/my logos/");
    // The main program's file is only read.
    EXPECT_EQ(slurp(main_ini()), "[Morvek]\nFONTDIR=" + root + "/my fonts\nSYMBOLDIR=" + root + "/my logos/\n");
}

TEST_F(Shell, SourceListLeavesOutIndexSpacingAndMetricFiles)
{
    // The extensions are compared without regard to case, so arial.spt is left out like ARIAL.INX.
    // NOTE.TXT stays: the list goes by name and does not ask whether the file is a font.
    for (const char* n : {"b.t1", "A.t1", "ARIAL.INX", "arial.spt", "X.AFM", "y.afm", "NOTE.TXT"})
        spit(start_dir + "/" + n, "x");
    // A directory is left out even if its name ends like a font's.
    make_dir(start_dir + "/DIR.t1");
    const std::string long_name(300, 'L');  // longer than any name the original could list
    spit(start_dir + "/" + long_name.substr(0, 250) + ".t1", "x");
    start();
    // Names are sorted by character code, capitals before small letters, which puts b.t1 last.
    EXPECT_EQ(rows(FCONV_CTL_SOURCE_LIST),
              std::vector<std::string>({"A.t1", long_name.substr(0, 250) + ".t1", "NOTE.TXT", "b.t1"}));
    EXPECT_EQ(text_of(FCONV_CTL_SOURCE_COUNT), "4");
    EXPECT_EQ(text_of(FCONV_CTL_ITEM_COUNT), "0");
    // Nothing is selected yet, so there is nothing to add and the button is disabled.
    EXPECT_FALSE(xvt_vobj_is_enabled(ctl(FCONV_CTL_ADD_SELECTED)));
    EXPECT_FALSE(xvt_vobj_is_visible(ctl(FCONV_CTL_CANCEL)));
}

TEST_F(Shell, AddingRemovingAndRenamingItems)
{
    put_font("Nimbus.t1");
    put_font("A name of twenty ch.t1");
    spit(start_dir + "/README", "not a font");
    spit(own_ini(), "[Morvek-FontConverter]\nLanguage=0\n");  // the notes in English
    start();
    // An unknown file added by hand is named in a note; "add all" skips it.
    select_sources({"README"});
    xvt_headless_click_id(dlg, FCONV_CTL_ADD_SELECTED);
    std::vector<XvtShown> notes = shown_of(SHOWN_NOTE);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, "Unknown file-type: README");
    EXPECT_TRUE(rows(FCONV_CTL_ITEM_LIST).empty());
    // A double click adds the file as "add selected" does.
    xvt_list_clear_sel(ctl(FCONV_CTL_SOURCE_LIST));
    xvt_headless_select(ctl(FCONV_CTL_SOURCE_LIST), 1, true);
    EXPECT_EQ(rows(FCONV_CTL_ITEM_LIST), std::vector<std::string>({"Nimbus.t1         Nimbus            Type 1 Font"}));
    xvt_headless_click_id(dlg, FCONV_CTL_ADD_ALL);
    xvt_headless_click_id(dlg, FCONV_CTL_ADD_ALL);  // again: each file once
    // Still the one note from before: adding all passes over README without another.
    EXPECT_EQ(shown_of(SHOWN_NOTE).size(), 1u);
    // Items stand in the order they were added, not sorted: Nimbus.t1 came first by the double
    // click.
    EXPECT_EQ(rows(FCONV_CTL_ITEM_LIST),
              std::vector<std::string>({"Nimbus.t1         Nimbus            Type 1 Font",
                                        "A name of twen...  A name of twen...  Type 1 Font"}));
    EXPECT_EQ(text_of(FCONV_CTL_ITEM_COUNT), "2");
    EXPECT_EQ(fconv_state()->item_count, 2);

    // Renaming: an empty name is refused, then a new name is taken.
    xvt_headless_select(ctl(FCONV_CTL_ITEM_LIST), 0);
    // The step is queued before Rename is clicked, as it runs inside the rename dialog, which has
    // to be finished before the click returns.
    xvt_headless_push_step([](WINDOW d) {
        EXPECT_EQ(xvt_win_resource_id(d), 1131);
        char buf[256] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(d, FCONV_REN_TYPE), buf, sizeof buf);
        EXPECT_STREQ(buf, "PostScript Type 1");
        xvt_vobj_get_title(xvt_win_get_ctl(d, FCONV_REN_BUTTON1), buf, sizeof buf);
        EXPECT_STREQ(buf, "Rename");
        xvt_headless_type_id(d, FCONV_REN_TARGET, "");
        xvt_headless_click_id(d, FCONV_REN_BUTTON1);
        // A refused name leaves the dialog open and beeps. The empty name and the one with a slash
        // account for the two beeps counted below; a slash would lead out of the target directory.
        EXPECT_TRUE(xvt_vobj_is_valid(d));
        xvt_headless_type_id(d, FCONV_REN_TARGET, "sub/dir");
        xvt_headless_click_id(d, FCONV_REN_BUTTON1);
        EXPECT_TRUE(xvt_vobj_is_valid(d));
        xvt_headless_type_id(d, FCONV_REN_TARGET, "NIMBUSSANS");
        xvt_headless_click_id(d, FCONV_REN_BUTTON1);
    });
    xvt_headless_click_id(dlg, FCONV_CTL_RENAME);
    EXPECT_EQ(xvt_headless_beeps(), 2);
    EXPECT_EQ(rows(FCONV_CTL_ITEM_LIST)[0], "Nimbus.t1         NIMBUSSANS        Type 1 Font");
    // The comma expression sets the order: the READ event for item 0 fills the shared exchange
    // record, and only then is the record copied.
    FconvExchange rec = (fconv_send(FCONV_EV_READ, 0), fconv_state()->record);
    EXPECT_STREQ(rec.target, "NIMBUSSANS");
    EXPECT_EQ(rec.type, FCONV_TYPE_TYPE1);

    // Item 0 is still selected from the renaming and would be removed along with item 1.
    xvt_list_clear_sel(ctl(FCONV_CTL_ITEM_LIST));
    xvt_headless_select(ctl(FCONV_CTL_ITEM_LIST), 1);
    xvt_headless_click_id(dlg, FCONV_CTL_REMOVE_SELECTED);
    EXPECT_EQ(rows(FCONV_CTL_ITEM_LIST), std::vector<std::string>({"Nimbus.t1         NIMBUSSANS        Type 1 Font"}));
    xvt_headless_click_id(dlg, FCONV_CTL_REMOVE_ALL);
    EXPECT_TRUE(rows(FCONV_CTL_ITEM_LIST).empty());
    EXPECT_EQ(fconv_state()->item_count, 0);
    EXPECT_EQ(text_of(FCONV_CTL_ITEM_COUNT), "0");
}

TEST_F(Shell, SwitchingTheLanguageRebuildsTheDialogEmpty)
{
    put_font("F.t1");
    start();
    xvt_headless_click_id(dlg, FCONV_CTL_ADD_ALL);
    ASSERT_EQ(rows(FCONV_CTL_ITEM_LIST).size(), 1u);
    xvt_headless_menu(task, FCONV_M_ENGLISH + int(FCONV_LANG_GERMAN));
    ASSERT_TRUE(xvt_app_running());
    // Changing the language replaces the dialog window, so the handle kept in dlg is out of date
    // and the new one is taken from the state.
    WINDOW d = fconv_state()->main_dlg;
    ASSERT_NE(d, NULL_WIN);
    EXPECT_EQ(xvt_win_resource_id(d), 2130);
    EXPECT_TRUE(rows(FCONV_CTL_ITEM_LIST).empty());
    EXPECT_EQ(rows(FCONV_CTL_SOURCE_LIST), std::vector<std::string>({"F.t1"}));
    EXPECT_EQ(menu_title(FCONV_M_FILE), "~Datei");
    EXPECT_TRUE(xvt_menu_is_item_checked(task, FCONV_M_ENGLISH + int(FCONV_LANG_GERMAN)));
    // A language picked in the menu is the user's own choice and is therefore stored, unlike one
    // taken over from the main program.
    EXPECT_EQ(setting(own_ini(), "Morvek-FontConverter", "Language"), "1");
    // The directory chooser speaks German now.
    xvt_headless_click_id(d, FCONV_CTL_SET_SOURCE);
    std::vector<XvtShown> dirs = shown_of(SHOWN_DIR);
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(dirs[0].text, "Bitte ein Verzeichniss auswählen: ");
}

TEST_F(Shell, ChoosingTheSourceDirectoryRefillsTheListsAndRemembersIt)
{
    put_font("F.t1");
    make_dir(root + "/other");
    spit(root + "/other/G.t1", "%!PS-AdobeFont-1.0: G\n");
    start();
    xvt_headless_click_id(dlg, FCONV_CTL_ADD_ALL);
    xvt_headless_push_file((root + "/other").c_str());
    xvt_headless_click_id(dlg, FCONV_CTL_SET_SOURCE);
    EXPECT_EQ(fconv_state()->source_dir, root + "/other/");
    EXPECT_EQ(rows(FCONV_CTL_SOURCE_LIST), std::vector<std::string>({"G.t1"}));
    // The items came from the former directory and are dropped together with its file list.
    EXPECT_TRUE(rows(FCONV_CTL_ITEM_LIST).empty());
    EXPECT_EQ(setting(own_ini(), "Morvek-FontConverter", "SourceDir"), root + "/other/");
}

TEST_F(Shell, ProgressBarFillsFromTheLeftAndHides)
{
    start();
    WINDOW bar = ctl(FCONV_CTL_BAR);
    EXPECT_FALSE(xvt_vobj_is_visible(bar));
    fconv_progress(50);
    EXPECT_TRUE(xvt_vobj_is_visible(bar));
    RCT r;
    xvt_vobj_get_outer_rect(bar, &r);
    // The width leaves out a border of one pixel on each side. If it is 200, half progress should
    // fill about 100 pixels: the probe at 99 must be grey and the one at 103 must not, which
    // leaves some room for rounding at the edge.
    const int mid = (r.top + r.bottom) / 2, width = r.right - r.left - 2;
    const COLOR grey = XVT_MAKE_COLOR(128, 128, 128);
    EXPECT_EQ(xvt_headless_pixel(dlg, r.left + 2, mid), grey);
    EXPECT_EQ(xvt_headless_pixel(dlg, r.left + width / 2 - 1, mid), grey);
    EXPECT_NE(xvt_headless_pixel(dlg, r.left + width / 2 + 3, mid), grey);
    fconv_progress(100);
    EXPECT_EQ(xvt_headless_pixel(dlg, r.right - 3, mid), grey);
    // A value of -1 means that no work is going on. The last pixel check shows that the bar's
    // place is painted over with the dialog's background, not merely marked as hidden.
    fconv_progress(-1);
    EXPECT_FALSE(xvt_vobj_is_visible(bar));
    EXPECT_EQ(fconv_state()->progress, -1);
    EXPECT_EQ(xvt_headless_pixel(dlg, r.left + 2, mid), COLOR_BTNFACE);
}

TEST_F(Shell, QuitEndsTheProgramAndTheMainDialogsCloseBoxToo)
{
    start();
    xvt_headless_menu(task, FCONV_M_QUIT);
    EXPECT_FALSE(xvt_app_running());
    // The handle must be reset, since the state outlives the application and the next start in the
    // same process uses it again.
    EXPECT_EQ(fconv_state()->main_dlg, NULL_WIN);
    start();
    xvt_headless_close_box(dlg);
    EXPECT_FALSE(xvt_app_running());
}

TEST(ShellTexts, RowsAndPathsAsShown)
{
    // Names are padded to 18 characters. One of exactly 18 fills its column with no gap before the
    // next; one of 20 is cut to 14 characters, followed by three dots and two spaces.
    EXPECT_EQ(fconv_row_text("a.t1", "a", "Type 1 Font"), "a.t1              a                 Type 1 Font");
    EXPECT_EQ(fconv_row_text("exactly18chars.t1x", "b", "Qal Font"), "exactly18chars.t1xb                 Qal Font");
    EXPECT_EQ(fconv_row_text("twenty characters.t1", "c", "nothing"), "twenty charact...  c                 ---");
    // The final slash is dropped for display, except for the root, which would otherwise be empty.
    EXPECT_EQ(fconv_shown_path("/usr/share/fonts/"), "/usr/share/fonts");
    EXPECT_EQ(fconv_shown_path("/"), "/");
    // Too long a path loses directories from its middle, here "Kunden" and "Bäckerei Müller", and
    // keeps its beginning and its last directory. The result is 40 characters long.
    const std::string longer = "/home/schildermacher/Schriften/Kunden/Bäckerei Müller/Type1/";
    EXPECT_EQ(fconv_shown_path(longer), "/home/schildermacher/Schriften/.../Type1");
    EXPECT_EQ(fconv_shown_path(longer).size(), 40u);
}

TEST(ShellTexts, FilterTextsBecomeDescriptionAndPatternPairs)
{
    typedef std::vector<std::pair<std::string, std::string>> Pairs;
    EXPECT_EQ(fconv_build_filter("AFM-Files (*.AFM)|*.afm|All Files(*.*)|*.*|", nullptr),
              Pairs({{"AFM-Files (*.AFM)", "*.afm"}, {"All Files(*.*)", "*.*"}}));
    // A semicolon separates the fields as well as a bar does, and the closing separator does not
    // produce an empty pair.
    EXPECT_EQ(fconv_build_filter("A;*.a;B;*.b;", nullptr), Pairs({{"A", "*.a"}, {"B", "*.b"}}));
    // Without a filter text one pair is built from the file type, and an empty type stands for all
    // files.
    FILE_SPEC fs{};
    std::snprintf(fs.type, sizeof fs.type, "afm");
    EXPECT_EQ(fconv_build_filter(nullptr, &fs), Pairs({{"(*.afm)", "*.afm"}}));
    fs.type[0] = 0;
    EXPECT_EQ(fconv_build_filter(nullptr, &fs), Pairs({{"(*.*)", "*.*"}}));
}

TEST_F(Shell, AfmDialogOffersTheLanguagesFilter)
{
    const char* want[] = {"AFM-Files (*.AFM)|*.afm", "AFM-Dateien (*.AFM)|*.afm", "Fichiers AFM (*.AFM)|*.afm",
                          "AFM Bestanden (*.AFM)|*.afm"};
    const char* title[] = {
        "Please locate AFM-File:", "Bitte AFM-Datei suchen:", "Selectionner Fichier AFM:", "AFM bestand selecteren"};
    for (int l = 0; l < 4; ++l) {
        SCOPED_TRACE(l);
        spit(own_ini(), "[Morvek-FontConverter]\nLanguage=" + std::to_string(l) + "\n");
        start();
        // Forgets what earlier rounds showed, so that exactly one open dialog is expected in each
        // round.
        xvt_headless_clear_shown();
        FILE_SPEC fs{};
        xvt_fsys_convert_str_to_dir(start_dir.c_str(), &fs.dir);
        std::snprintf(fs.name, sizeof fs.name, "*.afm");
        xvt_headless_push_file((start_dir + "/X.afm").c_str());
        int index = 0;
        ASSERT_EQ(fconv_file_dialog(&fs, fconv_string(FCONV_STR_LOCATE_AFM).c_str(),
                                    fconv_string(FCONV_STR_AFM_FILTER).c_str(), &index),
                  FCONV_DLG_OK);
        // The pattern put into name is replaced by the chosen file's name, and type receives its
        // extension without the dot.
        EXPECT_STREQ(fs.name, "X.afm");
        EXPECT_STREQ(fs.type, "afm");
        std::vector<XvtShown> opened = shown_of(SHOWN_FILE_OPEN);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].text, title[l]);
        // Two filters are offered, but just the first, the one for AFM files, is compared with the
        // table.
        ASSERT_EQ(opened[0].filters.size(), 2u);
        EXPECT_EQ(opened[0].filters[0], want[l]);
        xvt_app_destroy();
    }
}

}  // namespace
