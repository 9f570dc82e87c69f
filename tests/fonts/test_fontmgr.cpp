// Font directories and lists: settings, scans, lookups, names, the font list
// file and list controls.
#include "../support/font_fixture.h"
#include "document/docservice.h"
#include "document/plugin.h"
#include "fonts/fontinfo.h"
#include "fonts/fontserve.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using namespace font_test;

class FontMgr : public FontEnv {
  protected:
    // Three stored directories of list 0.
    void store_three()
    {
        for (const char* d : {"/one", "/two", "/three"}) make_dir(root + d);
        set_setting("FONTPATH_CNT", "3");
        set_setting("FONTPATH_1", "0,Eins," + root + "/one");
        set_setting("FONTPATH_2", "0x1,Zwei," + root + "/two");
        set_setting("FONTPATH_3", "0,Drei," + root + "/three");
    }
    FontHandle* open_font(const char* name, const char* dir = "")
    {
        std::snprintf(name_, sizeof name_, "%s", name);
        return font_open(FONT_LIST_FONTS, name_, dir, 0);
    }
    char name_[64];
};

TEST_F(FontMgr, FirstStartHasTheProgramsDirectories)
{
    ASSERT_EQ(font_init(), 0);
    // The TrueType driver's directory follows the stored ones.
    EXPECT_EQ(dir_names(FONT_LIST_FONTS), std::vector<std::string>({"Morvek-Fonts", "TrueType"}));
    EXPECT_EQ(dir_names(FONT_LIST_LOGOS), std::vector<std::string>({"Morvek-Logos"}));
    FontDir d;
    ASSERT_EQ(font_dir_get(FONT_LIST_LOGOS, "morvek-logos", &d, 0), 0);
    EXPECT_EQ(std::string(d.path), logos);
    EXPECT_EQ(d.flags, 0);

    font_exit();
    EXPECT_EQ(setting("FONTPATH_CNT"), "1");
    EXPECT_EQ(setting("FONTPATH_1"), "0,Morvek-Fonts," + fonts);
    EXPECT_EQ(setting("FONTDIR"), fonts);
    EXPECT_EQ(setting("LOGOPATH_1"), "0,Morvek-Logos," + logos);
    EXPECT_EQ(setting("SYMBOLDIR"), logos);
}

// The fonts the program ships join the user's font directory at the first
// start, so that they can be edited there; a font of the user's of the same
// name stays, and a later start copies nothing again.
TEST_F(FontMgr, AFirstStartCopiesTheShippedFontsIntoTheUsersDirectory)
{
    const std::string shipped = root + "/share";
    make_dir(shipped + "/Fonts");
    std::snprintf(app_info->default_dir, sizeof app_info->default_dir, "%s", shipped.c_str());
    const std::string ships = write_font(shipped + "/Fonts", "SHIPPED.FNT", sample_font());
    write_font(shipped + "/Fonts", "PLOT.FNT", sample_font());
    const std::string users = write_font(fonts, "PLOT.FNT", sample_font(100));
    const std::string users_bytes = slurp(users);
    ASSERT_NE(users_bytes, slurp(shipped + "/Fonts/PLOT.FNT"));

    ASSERT_EQ(font_init(), 0);
    EXPECT_EQ(dir_names(FONT_LIST_FONTS), std::vector<std::string>({"Morvek-Fonts", "TrueType"}));
    EXPECT_EQ(dir_names(FONT_LIST_LOGOS), std::vector<std::string>({"Morvek-Logos"}));  // no Logos shipped
    EXPECT_EQ(slurp(fonts + "/SHIPPED.FNT"), slurp(ships));
    EXPECT_EQ(slurp(users), users_bytes) << "the user's own font of the same name stays";
    char dir[32] = "Morvek-Fonts";
    EXPECT_EQ(font_find(FONT_LIST_FONTS, "SHIPPED", dir, 0), 1);
    EXPECT_EQ(names_in(logos), std::vector<std::string>());

    font_exit();
    std::remove((fonts + "/SHIPPED.FNT").c_str());
    ASSERT_EQ(font_init(), 0);
    EXPECT_FALSE(exists(fonts + "/SHIPPED.FNT")) << "a font the user removed stays removed";
}

TEST_F(FontMgr, StoredDirectoriesAreReadAsTheSettingsSayAndWrittenBack)
{
    set_setting("FONTPATH_CNT", "6");
    set_setting("FONTPATH_1", "0x1,Hex," + root + "/a");
    set_setting("FONTPATH_2", "3,OnlyName");
    set_setting("FONTPATH_3", "0,," + root + "/b");
    set_setting("FONTPATH_4", "0,Comma," + root + "/c,d");
    // FONTPATH_5 missing
    set_setting("FONTPATH_6", "0," + std::string(40, 'N') + "," + root + "/e");
    ASSERT_EQ(font_init(), 0);
    EXPECT_EQ(dir_names(FONT_LIST_FONTS), std::vector<std::string>({"Hex", "Comma", "TrueType"}));
    FontDir d;
    ASSERT_EQ(font_dir_get(FONT_LIST_FONTS, "Hex", &d, 0), 0);
    EXPECT_EQ(d.flags, 1);
    ASSERT_EQ(font_dir_get(FONT_LIST_FONTS, "Comma", &d, 0), 0);
    EXPECT_EQ(std::string(d.path), root + "/c,d");

    font_exit();
    EXPECT_EQ(setting("FONTPATH_CNT"), "2");
    EXPECT_EQ(setting("FONTPATH_1"), "1,Hex," + root + "/a");
    EXPECT_EQ(setting("FONTPATH_2"), "0,Comma," + root + "/c,d");
    EXPECT_EQ(setting("FONTDIR"), root + "/a");
}

TEST_F(FontMgr, ScanListsPlainAndReadOnlyFilesOfTheFilter)
{
    FntFile f = sample_font();
    for (const char* n : {"TIMES.FNT", "times2.fnt", ".HIDDEN.FNT", "RO.FNT", "NOTE.TXT"}) write_font(fonts, n, f);
    chmod((fonts + "/RO.FNT").c_str(), 0444);
    make_dir(fonts + "/DIR.FNT");
    ASSERT_EQ(symlink((fonts + "/TIMES.FNT").c_str(), (fonts + "/LINK.FNT").c_str()), 0);
    ASSERT_EQ(symlink((root + "/nowhere").c_str(), (fonts + "/DANGLING.FNT").c_str()), 0);
    write_font(fonts, std::string(60, 'L') + ".FNT", f);  // 64 characters: too long for the list
    ASSERT_EQ(font_init(), 0);
    EXPECT_EQ(entries_of(FONT_LIST_FONTS, "Morvek-Fonts"),
              std::vector<std::string>({"LINK.FNT", "RO.FNT", "TIMES.FNT", "times2.fnt"}));
    FontDir d;
    FontEntry e;
    ASSERT_EQ(font_dir_get(FONT_LIST_FONTS, "", &d, 1), 0);
    ASSERT_EQ(font_dir_find_font(&d, "RO", &e), 0);
    EXPECT_EQ(e.kind, 0x000F);
    EXPECT_EQ(e.dir_index, 0);
    EXPECT_TRUE(entries_of(FONT_LIST_LOGOS, "Morvek-Logos").empty());  // no driver filters logos yet
}

TEST_F(FontMgr, FontsAreFoundByTheirExactBaseName)
{
    FntFile f = sample_font();
    write_font(fonts, "TIMESBOLD.FNT", f);
    write_font(fonts, "ARIAL.FNT", f);
    write_font(fonts, "ARIALBLACK.FNT", f);
    ASSERT_EQ(font_init(), 0);
    FontDir d;
    ASSERT_EQ(font_dir_get(FONT_LIST_FONTS, "", &d, 1), 0);
    struct Case {
        const char* name;
        int result;
        const char* found;
    } cases[] = {
        {"ARIAL", 0, "ARIAL.FNT"},
        {"arial", 0, "ARIAL.FNT"},
        {"ARIAL.FNT", 0, "ARIAL.FNT"},
        {"ARIALB", -40, ""},
        {"TIMES", -40, ""},
        {"TIMESBOLD", 0, "TIMESBOLD.FNT"},
        {"", -20, ""},
        {"ARIALBLACK", 0, "ARIALBLACK.FNT"},
    };
    for (const Case& c : cases) {
        FontEntry e;
        EXPECT_EQ(font_dir_find_font(&d, c.name, &e), c.result) << c.name;
        EXPECT_STREQ(e.name, c.found) << c.name;
    }
    EXPECT_EQ(font_dir_find_font(nullptr, "ARIAL", nullptr), -10);
    // "TIMES" opens nothing rather than TIMESBOLD.FNT.
    EXPECT_EQ(open_font("TIMES"), nullptr);
    FontHandle* h = open_font("TIMESBOLD");
    EXPECT_NE(h, nullptr);
    font_close(h);
}

// The lists hold names in capitals (a font or logo the program adds) and
// documents name fonts and logos in any case, while the files keep the
// case they were written in: every way to a font or logo by its listed
// name reaches the file in whatever case it stands on disk.
TEST_F(FontMgr, ListedNamesReachTheirFilesInAnyCase)
{
    write_font(fonts, "nimbus.fnt", sample_font());
    write_font(fonts, "Plot.FNT", sample_font());
    ASSERT_EQ(font_init(), 0);
    const struct {
        int list;
        const char* name;  // as a list or a document names it
        const char* file;  // the file on disk
    } cases[] = {
        {FONT_LIST_FONTS, "NIMBUS", "nimbus.fnt"},
        {FONT_LIST_FONTS, "NIMBUS.FNT", "nimbus.fnt"},
        {FONT_LIST_FONTS, "plot", "Plot.FNT"},
        {FONT_LIST_FONTS, "PLOT.fnt", "Plot.FNT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        ASSERT_TRUE(font_file_path(c.list, c.name, "", "FNT", &path));
        EXPECT_EQ(path, fonts + "/" + c.file);
        FontHandle* h = open_font(c.name);
        EXPECT_NE(h, nullptr) << "the driver opens the file";
        font_close(h);
        // The spacing editor and the letter writer read the font too.
        FntFile f;
        std::string written;
        EXPECT_EQ(fnt_open_file(c.name, "", &f, true, &written), 0);
        EXPECT_EQ(written, fonts + "/" + c.file) << "a change is written over the file, not beside it";
    }
    EXPECT_EQ(names_in(fonts), std::vector<std::string>({"Plot.FNT", "nimbus.fnt"}));
    EXPECT_TRUE(warnings().empty());
}

// Files whose names differ only in the case of their letters (one written
// by an older converter beside the other) are one font: it is listed once,
// under the file its name opens in capitals, as the list shows it, or in
// any spelling that names no file exactly. Once both were listed, the same
// name twice.
TEST_F(FontMgr, FilesWhoseNamesDifferOnlyInCaseAreListedOnce)
{
    for (const char* n : {"nimbussans.fnt", "NIMBUSSANS.FNT", "Plot.fnt", "PLOT.FNT", "Serif.FNT"})
        write_font(fonts, n, sample_font());
    ASSERT_EQ(font_init(), 0);
    EXPECT_EQ(entries_of(FONT_LIST_FONTS, "Morvek-Fonts"),
              std::vector<std::string>({"NIMBUSSANS.FNT", "PLOT.FNT", "Serif.FNT"}));
    const struct {
        const char* name;  // as a document or the list names it
        const char* file;  // the one listed
    } cases[] = {
        {"NIMBUSSANS", "NIMBUSSANS.FNT"}, {"nimbussans", "NIMBUSSANS.FNT"}, {"NimbusSans", "NIMBUSSANS.FNT"},
        {"NIMBUSSANS.FNT", "NIMBUSSANS.FNT"}, {"plot", "PLOT.FNT"}, {"Plot", "PLOT.FNT"},
        {"PLOT.FNT", "PLOT.FNT"}, {"serif", "Serif.FNT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        ASSERT_TRUE(font_file_path(FONT_LIST_FONTS, c.name, "", "FNT", &path));
        EXPECT_EQ(path, fonts + "/" + c.file);
    }
}

TEST_F(FontMgr, FindSearchesTheNamedDirectoryThenAll)
{
    store_three();
    write_font(root + "/three", "ONLY.FNT", sample_font());
    write_font(root + "/one", "FIRST.FNT", sample_font());
    ASSERT_EQ(font_init(), 0);
    char dir[32] = "Zwei";
    EXPECT_EQ(font_find(FONT_LIST_FONTS, "ONLY", dir, 0), 0);
    EXPECT_EQ(font_find(FONT_LIST_FONTS, "ONLY", dir, 1), 1);
    EXPECT_STREQ(dir, "Drei");
    std::snprintf(dir, sizeof dir, "Unbekannt");
    EXPECT_EQ(font_find(FONT_LIST_FONTS, "FIRST", dir, 0), 1);  // the first directory stands in
    EXPECT_EQ(font_find(FONT_LIST_FONTS, "NONE", dir, 1), 0);
    EXPECT_EQ(font_find(FONT_LIST_LOGOS + 5, "FIRST", dir, 1), 0);
    EXPECT_EQ(font_dir_find(FONT_LIST_FONTS, "drei"), 2);
    EXPECT_EQ(font_dir_find(FONT_LIST_FONTS, ""), -1);
    char first[32];
    EXPECT_EQ(font_default_dir(FONT_LIST_FONTS, first), 0);
    EXPECT_STREQ(first, "Eins");
    FontDir d;
    EXPECT_EQ(font_dir_get(FONT_LIST_FONTS, "Unbekannt", &d, 0), -10);
    EXPECT_EQ(font_dir_get(7, "Eins", &d, 1), -10);
}

TEST_F(FontMgr, AddStoresNewNamesInCapitals)
{
    store_three();
    write_font(root + "/two", "HAVE.FNT", sample_font());
    ASSERT_EQ(font_init(), 0);
    EXPECT_EQ(font_add(FONT_LIST_FONTS, "neu.fnt", "Zwei", 0xF), 0);
    EXPECT_EQ(font_add(FONT_LIST_FONTS, "HAVE", "Zwei", 0xF), 0);
    EXPECT_EQ(entries_of(FONT_LIST_FONTS, "Zwei"), std::vector<std::string>({"HAVE.FNT", "NEU.FNT"}));
    EXPECT_EQ(font_add(FONT_LIST_FONTS, "X", "zwei", 0xF), -50);  // the directory's exact name
    EXPECT_EQ(font_add(FONT_LIST_FONTS, "X", "", 0xF), -50);
    EXPECT_EQ(font_add(FONT_LIST_FONTS, "../X", "Zwei", 0xF), -20);
    EXPECT_EQ(font_add(FONT_LIST_FONTS, std::string(64, 'X').c_str(), "Zwei", 0xF), -20);
    EXPECT_EQ(font_add(3, "X", "Zwei", 0xF), -10);
}

TEST_F(FontMgr, NamesThatAreNoPlainFileNamesReachNoFile)
{
    // A font beside the font directory, which "../x" would name.
    write_font(fonts + "/..", "x.FNT", sample_font());
    write_font(fonts, "ok.FNT", sample_font());
    ASSERT_EQ(font_init(), 0);
    for (const char* bad : {"../x", "..", "a/b", "..\\x", "/etc/passwd", "x..y"}) {
        char* path = nullptr;
        EXPECT_EQ(font_resolve_path(FONT_LIST_FONTS, bad, "", &path), -15) << bad;
        EXPECT_EQ(path, nullptr);
        EXPECT_EQ(open_font(bad), nullptr) << bad;
    }
    char* path = nullptr;
    EXPECT_EQ(font_resolve_path(FONT_LIST_FONTS, "", "", &path), -5);
    ASSERT_EQ(font_resolve_path(FONT_LIST_FONTS, "ok", "", &path), 0);
    EXPECT_EQ(std::string(path), fonts + "/ok");
    std::free(path);
    FontHandle* h = open_font("ok");
    EXPECT_NE(h, nullptr);
    font_close(h);
}
TEST_F(FontMgr, ListFileHoldsOneLinePerFont)
{
    store_three();
    write_font(root + "/one", "A.FNT", sample_font());
    write_font(root + "/three", "B.X.FNT", sample_font());
    ASSERT_EQ(font_init(), 0);
    std::string out = root + "/fonts.lst";
    EXPECT_EQ(font_list_write(FONT_LIST_FONTS, out.c_str()), 0);
    // The fonts of the directories on disk, then the installed TrueType fonts.
    const std::string disk = "0,Eins," + root + "/one,A\r\n0,Drei," + root + "/three,B\r\n";
    const std::string text = slurp(out);
    ASSERT_EQ(text.substr(0, disk.size()), disk);
    std::istringstream rest(text.substr(disk.size()));
    for (std::string line; std::getline(rest, line);)
        EXPECT_EQ(line.rfind("2,TrueType,TrueType-Fonts,", 0), 0u) << line;
    EXPECT_EQ(font_list_write(FONT_LIST_FONTS, (root + "/no/dir/x").c_str()), -20);
    EXPECT_EQ(font_list_write(9, out.c_str()), -30);
}

TEST_F(FontMgr, ControlsShowDirectoriesAndFontsByKind)
{
    write_font(fonts, "ZED.FNT", sample_font());
    write_font(fonts, "ALPHA.FNT", sample_font());
    ASSERT_EQ(font_init(), 0);
    RCT r{0, 0, 200, 300};
    WINDOW win = xvt_win_create(
        W_PLAIN, &r, "w", 0, NULL_WIN, 0, EM_ALL, [](WINDOW, EVENT*) -> long { return 0; }, 0);
    ASSERT_NE(win, nullptr);
    WINDOW list = xvt_ctl_create(WC_LBOX, &r, "", win, 0, 0, 10);
    ASSERT_NE(list, nullptr);
    auto items = [&] {


        std::vector<std::string> out;
        char buf[128];
        for (int i = 0; i < xvt_list_count_all(list); ++i) out.push_back(xvt_list_get_elt(list, i, buf, sizeof buf));
        return out;
    };
    EXPECT_EQ(font_list_dirs(list, FONT_LIST_FONTS), 0);
    EXPECT_EQ(items(), std::vector<std::string>({"Morvek-Fonts", "TrueType"}));
    EXPECT_EQ(font_fill_list(list, FONT_LIST_FONTS, 0, FONT_KIND_TEXT), 0);
    EXPECT_EQ(items(), std::vector<std::string>({"ALPHA", "ZED"}));
    EXPECT_EQ(font_fill_combo(list, FONT_LIST_FONTS, 0, 0x10), 0);
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(font_fill_list(list, FONT_LIST_FONTS, 2, FONT_KIND_TEXT), -10);
    EXPECT_EQ(font_list_dirs(list, 4), -10);
    xvt_vobj_destroy(win);
}

// Fonts and logos that come into their directories while the program runs
// (the converter writes them there) are in the font lists when these are
// filled next, and a document's check of its fonts finds them; a font that
// went is no longer listed. A directory whose files stay as they are is
// not scanned again. The lists stayed as the start found them until the
// program started again, and a document using a new font found it missing.
TEST_F(FontMgr, FontsThatComeWhileTheProgramRunsAreListed)
{
    write_font(fonts, "ALPHA.FNT", sample_font());
    ASSERT_EQ(font_init(), 0);
    fonts_serve_document();
    RCT r{0, 0, 200, 300};
    WINDOW win = xvt_win_create(
        W_PLAIN, &r, "w", 0, NULL_WIN, 0, EM_ALL, [](WINDOW, EVENT*) -> long { return 0; }, 0);
    WINDOW list = xvt_ctl_create(WC_LBOX, &r, "", win, 0, 0, 10);
    auto listed = [&](int font_list) {
        EXPECT_EQ(font_fill_list(list, font_list, 0, FONT_KIND_TEXT), 0);
        std::vector<std::string> out;
        char buf[128];
        for (int i = 0; i < xvt_list_count_all(list); ++i) out.push_back(xvt_list_get_elt(list, i, buf, sizeof buf));
        return out;
    };
    auto present = [](bool logo, const char* name) {
        char dir[FONT_DIRNAME_MAX + 1] = "";
        return doc_services().font_present(logo, name, dir, sizeof dir);
    };
    EXPECT_EQ(listed(FONT_LIST_FONTS), std::vector<std::string>({"ALPHA"}));

    write_font(fonts, "BETA.FNT", sample_font());
    EXPECT_TRUE(present(false, "BETA"));
    write_font(fonts, "GAMMA.FNT", sample_font());
    std::remove((fonts + "/ALPHA.FNT").c_str());
    EXPECT_EQ(listed(FONT_LIST_FONTS), std::vector<std::string>({"BETA", "GAMMA"}));
    spit(logos + "/STERN.LGO", "ssQQ");  // listed by its name
    EXPECT_EQ(listed(FONT_LIST_LOGOS), std::vector<std::string>({"STERN"}));
    EXPECT_TRUE(present(true, "STERN"));
    EXPECT_FALSE(present(false, "DELTA"));
    // A logo the program wrote and listed itself (a symbol named "kreis"
    // in small letters, listed in capitals) keeps the name it was listed
    // with when its directory is scanned again for another one that came:
    // it was listed anew as "kreis".
    spit(logos + "/kreis.LGO", "ssQQ");
    ASSERT_EQ(font_add(FONT_LIST_LOGOS, "kreis", "Morvek-Logos", FONT_KIND_TEXT | FONT_KIND_LETTER), 0);
    spit(logos + "/MOND.LGO", "ssQQ");
    EXPECT_EQ(listed(FONT_LIST_LOGOS), std::vector<std::string>({"KREIS", "MOND", "STERN"}));

    // A directory whose files stay as they are is scanned once more only
    // while its change is recent.
    const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, fonts.c_str(), long_ago, 0), 0);
    EXPECT_EQ(font_dirs_refresh(FONT_LIST_FONTS), 1);
    EXPECT_EQ(font_dirs_refresh(FONT_LIST_FONTS), 0);
    xvt_vobj_destroy(win);
    fonts_serve_end();
}

TEST_F(FontMgr, ReplacedListIsStoredAndScannedAgain)
{
    store_three();
    write_font(root + "/two", "T.FNT", sample_font());
    ASSERT_EQ(font_init(), 0);
    ArryHeader* copy = font_dirs_copy(FONT_LIST_FONTS);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(arry_count(copy), 4);  // with the TrueType directory
    arry_delete(copy, 0, 1);
    FontDir d;
    arry_get(copy, 0, &d);
    d.flags = FONTDIR_CACHED;
    arry_set(copy, 0, &d);
    EXPECT_EQ(font_dirs_set(FONT_LIST_FONTS, copy), 0);
    arry_destroy(copy);
    EXPECT_EQ(dir_names(FONT_LIST_FONTS), std::vector<std::string>({"Zwei", "Drei", "TrueType"}));
    EXPECT_EQ(entries_of(FONT_LIST_FONTS, "Zwei"), std::vector<std::string>({"T.FNT"}));
    EXPECT_EQ(setting("FONTPATH_CNT"), "2");
    EXPECT_EQ(setting("FONTPATH_1"), "1,Zwei," + root + "/two");
    EXPECT_EQ(font_dirs_set(FONT_LIST_FONTS, nullptr), -10);
    EXPECT_EQ(font_dirs_set(6, font_dirs_get(FONT_LIST_FONTS)), -20);
}

// A module asks for the directory lists through the host.
TEST_F(FontMgr, ModulesReadTheDirectoryListsThroughTheHost)
{
    store_three();
    ASSERT_EQ(font_init(), 0);
    for (int list : {FONT_LIST_FONTS, FONT_LIST_LOGOS}) {
        ArryHeader* dirs = nullptr;
        EXPECT_EQ(plugin_host(0x61E, reinterpret_cast<void*>(intptr_t{list}), &dirs), 0) << list;
        EXPECT_EQ(dirs, font_dirs_get(list));
        ASSERT_NE(dirs, nullptr);
    }
    ArryHeader* dirs = nullptr;
    EXPECT_EQ(plugin_host(0x61E, nullptr, &dirs), 0);
    EXPECT_EQ(arry_count(dirs), 4) << "three stored and the TrueType directory";
    EXPECT_EQ(plugin_host(0x61E, reinterpret_cast<void*>(intptr_t{2}), &dirs), -1);
    EXPECT_EQ(plugin_host(0x61E, nullptr, nullptr), -1);
}

}  // namespace
