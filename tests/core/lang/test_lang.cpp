// Language packs: real shared libraries loaded from real directories.
#include "core/lang.h"
#include "tests/support/files.h"

#include "core/appinfo.h"
#include "core/ini.h"
#include "core/bus.h"
#include "platform/toolkit/headless.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "../../support/env_var.h"

namespace {

// A private directory tree with the test packs copied into it.
class LangDirs : public ::testing::Test {
  protected:
    // Every level gets mode 0755, without write access for group or others, because the scan looks
    // at the directories above a pack too. Tests that loosen one level therefore change exactly
    // one condition.
    void SetUp() override
    {
        std::string tmpl = test_files::temp_root() + "/morvek-lang-XXXXXX";
        // mkdtemp replaces the X's inside the string itself, so it needs a writable buffer and not
        // a literal.
        root_ = mkdtemp(tmpl.data());
        program_ = root_ + "/prog";
        data_ = root_ + "/data";
        // Parents stand before their children, as mkdir makes one level only.
        for (const std::string& d : {program_, program_ + "/language", data_, data_ + "/language"})
            mkdir(d.c_str(), 0755);
    }
    void TearDown() override
    {
        // The single quotes keep a path with blanks one word for the shell.
        std::string cmd = "rm -rf '" + root_ + "'";
        // The empty branch uses up the result: a failed removal does not fail the test.
        if (std::system(cmd.c_str()) != 0) {}
    }
    // Copies a built pack under a name, with a mode.
    std::string put(const char* built, const std::string& dir, const std::string& name, mode_t mode = 0644)
    {
        std::string to = dir + "/" + name;
        std::string cmd = "cp '" + std::string(built) + "' '" + to + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        // The mode cp leaves depends on the source and the umask; chmod sets exactly the one asked
        // for, which the permission tests rely on.
        chmod(to.c_str(), mode);
        return to;
    }
    // Comes first in the list that lang_pack_dirs answers by default; user() follows it.
    std::string own() const { return program_ + "/language"; }
    // Writes a text file with a mode.
    static void write_text(const std::string& path, const std::string& text, mode_t mode)
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        // A failed assertion leaves only this helper, which is why it returns void; the calling
        // test runs on.
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
        // Set last, since fopen creates the file under the umask.
        chmod(path.c_str(), mode);
    }
    std::string user() const { return data_ + "/language"; }

    std::string root_, program_, data_;
};

}  // namespace

TEST_F(LangDirs, PacksAnswerNameAndIdAndOthersAreSkipped)
{
    put(PACK_ENGLISH, own(), "english.so");
    put(PACK_DUTCH, user(), "dutch.so");
    // Its name sorts before the others, so the index checks below would shift if it took an entry.
    put(PACK_NONE, own(), "aaa-nopack.so");
    put(PACK_ENGLISH, own(), "english.so.txt");  // not a pack's name

    std::vector<std::string> dirs = lang_pack_dirs(program_, data_, "");
    // The comparison includes the order: the program's directory before the user's.
    ASSERT_EQ(dirs, (std::vector<std::string>{own(), user()}));

    // A pack is asked for its name in the given language. For the built-in one it answers in
    // German, hence "Englisch" and not "English".
    std::vector<LanguageEntry> packs = lang_scan(dirs, LANG_BUILTIN);
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[0].id, 2);
    EXPECT_STREQ(packs[0].name, "Englisch");
    EXPECT_EQ(packs[0].path, own() + "/english.so");
    EXPECT_EQ(packs[1].id, 5);
    // The name is cut at 31 bytes, not 31 letters: with "ä" as two bytes in UTF-8 the expected
    // text ends in "Sprache de".
    EXPECT_STREQ(packs[1].name, std::string("Niederländisch, die Sprache des schönen Holland").substr(0, 31).c_str());

    // Asked in language 2, the pack no longer gives its German name but its own.
    packs = lang_scan(dirs, 2);
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_STREQ(packs[0].name, "English");

    EXPECT_EQ(lang_find_pack(dirs, 5), user() + "/dutch.so");
    // No pack has id 4; the answer is an empty path.
    EXPECT_EQ(lang_find_pack(dirs, 4), "");

    // The handle belongs to the caller, who gives it back with lang_unload_pack.
    void* lib = lang_load_pack(own() + "/english.so");
    ASSERT_NE(lib, nullptr);
    lang_unload_pack(lib);
}

TEST_F(LangDirs, FilesAndDirectoriesOthersCanChangeAreNotLoaded)
{
    // 0664 lets the group write and 0646 everybody else; either bit alone is enough to refuse the
    // file.
    std::string group_w = put(PACK_ENGLISH, own(), "a.so", 0664);
    std::string world_w = put(PACK_ENGLISH, own(), "b.so", 0646);
    put(PACK_DUTCH, own(), "c.so", 0644);
    std::vector<std::string> dirs{own()};

    // The second argument is false for a file and true for a directory.
    EXPECT_FALSE(lang_path_trusted(group_w, false));
    EXPECT_FALSE(lang_path_trusted(world_w, false));
    // Loading checks the path itself and does not count on a scan having sorted it out before.
    EXPECT_EQ(lang_load_pack(world_w), nullptr);
    std::vector<LanguageEntry> packs = lang_scan(dirs, 1);
    // Only c.so is left of the three, so id 2 is not found although two English packs lie there.
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_EQ(packs[0].id, 5);
    EXPECT_EQ(lang_find_pack(dirs, 2), "");

    // A directory open to others: nothing in it is loaded.
    chmod(own().c_str(), 0777);
    EXPECT_FALSE(lang_path_trusted(own(), true));
    EXPECT_TRUE(lang_scan(dirs, 1).empty());
    // c.so still has mode 0644; it is the directory's mode that hides it.
    EXPECT_EQ(lang_find_pack(dirs, 5), "");

    // Nor when a directory above it is open to others.
    chmod(own().c_str(), 0755);
    // The pack is back once the mode is restored, so a refusal is not remembered, and the next one
    // can only come from the parent directory.
    EXPECT_EQ(lang_scan(dirs, 1).size(), 1u);
    chmod(program_.c_str(), 0777);
    EXPECT_TRUE(lang_scan(dirs, 1).empty());
    chmod(program_.c_str(), 0755);

    // A link inside the directory to a pack outside trusted places.
    std::string open_dir = root_ + "/open";
    mkdir(open_dir.c_str(), 0777);
    // mkdir's mode is reduced by the umask, for example 0777 to 0755 under 022; chmod makes the
    // directory really open.
    chmod(open_dir.c_str(), 0777);
    std::string outside = put(PACK_ENGLISH, open_dir, "evil.so");
    // The link sits in a directory that passes the checks and its target has mode 0644. What
    // refuses it is the open directory the target lies in.
    ASSERT_EQ(symlink(outside.c_str(), (own() + "/linked.so").c_str()), 0);
    EXPECT_FALSE(lang_path_trusted(own() + "/linked.so", false));
    // The one entry is c.so again; the link adds none.
    EXPECT_EQ(lang_scan(dirs, 1).size(), 1u);
}

TEST_F(LangDirs, PackOfAnotherUserIsNotLoaded)
{
    // Only a privileged process can give a file away, so the test is skipped for other users.
    if (getuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    std::string f = put(PACK_ENGLISH, own(), "english.so");
    ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
    // The mode is still 0644, so the owner alone decides here.
    EXPECT_FALSE(lang_path_trusted(f, false));
    EXPECT_TRUE(lang_scan({own()}, 1).empty());
    // The same rule holds for a directory: its owner counts as well as its mode.
    ASSERT_EQ(chown(own().c_str(), 65534, 65534), 0);
    EXPECT_FALSE(lang_path_trusted(own(), true));
}

// A configured directory inside the data or program directory takes the first place in the list,
// and user() stays second. Any other value in the table falls back to own(). The row with
// "/../elsewhere" starts with the data directory's text but leads out of it, so comparing the
// beginning of the path would not be enough. An accepted path comes back as written, with its
// trailing slash.
TEST_F(LangDirs, ConfiguredDirectoryOnlyWithinTheAllowedPlaces)
{
    std::string mine = data_ + "/meine-sprachen";
    std::string elsewhere = root_ + "/elsewhere";
    mkdir(mine.c_str(), 0755);
    // Created for real, so that its refusal comes from its place and not from its absence.
    mkdir(elsewhere.c_str(), 0755);
    struct Case {
        std::string configured;
        std::vector<std::string> dirs;
    } cases[] = {
        {"", {own(), user()}},
        {mine, {mine, user()}},
        {mine + "/", {mine + "/", user()}},
        {own(), {own(), user()}},
        {elsewhere, {own(), user()}},
        {data_ + "/../elsewhere", {own(), user()}},
        {root_ + "/missing", {own(), user()}},
    };
    for (const Case& c : cases) EXPECT_EQ(lang_pack_dirs(program_, data_, c.configured), c.dirs) << c.configured;

    std::string cmd = "rm -rf '" + user() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(lang_pack_dirs(program_, data_, ""), std::vector<std::string>{own()})
        << "missing directories are left out";
}

// The start's choice: "LANGUAGESET" of the settings file and the packs of
// the user's data directory.
TEST_F(LangDirs, StartChoosesThePackOfTheStoredLanguage)
{
    // Set before init_app_record, which derives the data directory from it: root_ plus "/morvek7".
    // The packs must lie in "language" below that.
    EnvVar data_home("XDG_DATA_HOME", root_.c_str());
    std::string packs = root_ + "/morvek7/language";
    mkdir((root_ + "/morvek7").c_str(), 0755);
    mkdir(packs.c_str(), 0755);
    std::string dutch = put(PACK_DUTCH, packs, "dutch.so");
    put(PACK_ENGLISH, packs, "english.so");
    ASSERT_EQ(init_app_record(), 0);
    std::string ini = root_ + "/test.ini";
    // Points the settings at a file in the private tree, so writing LANGUAGESET touches no other
    // settings.
    ASSERT_EQ(ini_set_file(ini.c_str()), 0);

    // Only 5 has a pack to load. Language 1 is built in and needs none, and 4 has no pack, so the
    // choice falls back to 1 with an empty path.
    struct Case {
        int stored;  // 0: no key
        int current;
        std::string path;
    } cases[] = {
        {0, 1, ""},
        {1, 1, ""},
        {5, 5, dutch},
        {4, 1, ""},
    };
    for (const Case& c : cases) {
        // Both results are reset before each row; otherwise the Dutch path of the third row could
        // still stand in the fourth.
        lang_current = LANG_BUILTIN;
        app_set_lang_path("");
        if (c.stored)
            ini_write_int(app_get_ini_section(), "LANGUAGESET", c.stored);
        else
            ini_write_string(app_get_ini_section(), "LANGUAGESET", "");
        lang_select_pack();
        EXPECT_EQ(lang_current, c.current) << c.stored;
        EXPECT_EQ(std::string(app_get_lang_path()), c.path) << c.stored;
    }

    // A configured directory elsewhere is not searched.
    std::string elsewhere = root_ + "/elsewhere";
    mkdir(elsewhere.c_str(), 0755);
    put(PACK_ENGLISH, elsewhere, "english.so");
    // With this copy gone, the only English pack lies in the configured directory, so finding
    // language 2 would prove that it was searched.
    std::string cmd = "rm -f '" + packs + "/english.so'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ini_write_string(app_get_ini_section(), "languagedir", elsewhere.c_str());
    ini_write_int(app_get_ini_section(), "LANGUAGESET", 2);
    lang_select_pack();
    EXPECT_EQ(lang_current, 1);
    EXPECT_STREQ(app_get_lang_path(), "");

    // lang_current is global and would carry over into the next test of the same process.
    lang_current = LANG_BUILTIN;
    ini_free_file();
    app_free_record();
}

// The Language submenu on the task window's menu bar.
TEST_F(LangDirs, LanguageMenuListsPacksAndStoresTheChoice)
{
    EnvVar data_home("XDG_DATA_HOME", root_.c_str());
    mkdir((root_ + "/morvek7").c_str(), 0755);
    mkdir((root_ + "/morvek7/language").c_str(), 0755);
    put(PACK_ENGLISH, root_ + "/morvek7/language", "english.so");
    ASSERT_EQ(init_app_record(), 0);
    std::string ini = root_ + "/test.ini";
    ASSERT_EQ(ini_set_file(ini.c_str()), 0);
    // The toolkit and the message module are started before the menu bar and lang_init; the end of
    // the test takes everything down in reverse order.
    xvt_headless_open();
    message_initModule();
    WINDOW task = (WINDOW)xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW);
    MENU_ITEM* bar = xvt_res_get_menu(9001);
    ASSERT_NE(bar, nullptr);
    xvt_menu_set_tree(task, bar);
    // The window keeps working with its menu after the tree is freed, so the tree stays the
    // caller's to free.
    xvt_res_free_menu_tree(bar);

    lang_current = LANG_BUILTIN;
    ASSERT_EQ(lang_init(), 0);
    // The built-in German and the one English pack.
    ASSERT_EQ(lang_entries().size(), 2u);
    lang_menu_build(task);
    char title[64];
    // Item tags count up from 600 in the order of the entries: 600 is the built-in language, 601
    // the first pack.
    ASSERT_NE(xvt_menu_get_item_title(task, 600, title, sizeof title), nullptr);
    EXPECT_STREQ(title, "Deutsch");
    ASSERT_NE(xvt_menu_get_item_title(task, 601, title, sizeof title), nullptr);
    EXPECT_STREQ(title, "Englisch");
    EXPECT_TRUE(xvt_menu_is_item_checked(task, 600));
    EXPECT_FALSE(xvt_menu_is_item_checked(task, 601));

    // The current language: nothing asked, nothing written.
    lang_menu_command(task, 600);
    EXPECT_TRUE(xvt_headless_shown().empty());
    // -1 is also the default passed to the read, so it comes back only while the key is unwritten.
    int stored = -1;
    ini_read_int(app_get_ini_section(), "LANGUAGESET", &stored, -1);
    EXPECT_EQ(stored, -1);

    // Another language: asked once, stored for the next start.
    xvt_headless_push_answer(1);
    lang_menu_command(task, 601);
    ASSERT_EQ(xvt_headless_shown().size(), 1u);
    EXPECT_NE(xvt_headless_shown()[0].text.find("Neustart"), std::string::npos);
    ini_read_int(app_get_ini_section(), "LANGUAGESET", &stored, -1);
    // The pack's id is stored, not its place in the menu: tag 601 is entry 1 but language 2.
    EXPECT_EQ(stored, 2);
    // The check mark follows the stored choice at once, although lang_current does not change.
    EXPECT_TRUE(xvt_menu_is_item_checked(task, 601));
    EXPECT_FALSE(xvt_menu_is_item_checked(task, 600));
    EXPECT_EQ(lang_current, LANG_BUILTIN) << "the running program keeps its language";

    EXPECT_EQ(lang_exit(), 0);
    // The second call finds nothing started and answers -10.
    EXPECT_EQ(lang_exit(), -10);
    message_cleanupModule();
    xvt_headless_close();
    ini_free_file();
    app_free_record();
}

// A stored language number far outside the text table (a hand-edited or
// damaged settings file) must neither crash nor upset the menu.
TEST_F(LangDirs, StoredLanguageOutsideTheTextTableIsHarmless)
{
    EnvVar data_home("XDG_DATA_HOME", root_.c_str());
    ASSERT_EQ(init_app_record(), 0);
    std::string ini = root_ + "/test.ini";
    ASSERT_EQ(ini_set_file(ini.c_str()), 0);
    xvt_headless_open();
    message_initModule();
    WINDOW task = (WINDOW)xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW);
    MENU_ITEM* bar = xvt_res_get_menu(9001);
    ASSERT_NE(bar, nullptr);
    xvt_menu_set_tree(task, bar);
    xvt_res_free_menu_tree(bar);

    // Two values exceed 32 bits, one in each direction; the other two fit but lie at the top of
    // the range, where further arithmetic could overflow.
    for (const char* stored : {"99999999999", "2147483647", "2147483600", "-99999999999"}) {
        ini_write_string(app_get_ini_section(), "LANGUAGESET", stored);
        lang_current = LANG_BUILTIN;
        lang_select_help();  // takes the stored language number
        ASSERT_EQ(lang_init(), 0) << stored;
        // No pack was copied for this test, so the built-in entry is the one to count on; it is
        // item 600.
        ASSERT_GE(lang_entries().size(), 1u);
        lang_menu_build(task);
        char title[64];
        EXPECT_NE(xvt_menu_get_item_title(task, 600, title, sizeof title), nullptr) << stored;
        // Ends the round's state so that the next lang_init starts afresh with the next value.
        EXPECT_EQ(lang_exit(), 0);
        // A fresh menu bar for the next round.
        bar = xvt_res_get_menu(9001);
        ASSERT_NE(bar, nullptr);
        xvt_menu_set_tree(task, bar);
        xvt_res_free_menu_tree(bar);
    }

    lang_current = LANG_BUILTIN;
    message_cleanupModule();
    xvt_headless_close();
    ini_free_file();
    app_free_record();
}

// The resource text beside the chosen pack: taken under the pack's own
// trust rules, and only the text is read as resource text.
namespace {
// The handler is a plain function without a context argument, so what it collects has to live
// outside the test.
std::vector<std::string> toolkit_errors;
long record_error(int, long, const char* text)
{
    // A std::string must not be built from a null pointer, hence the empty text.
    toolkit_errors.push_back(text ? text : "");
    return 0;
}
}  // namespace

// Text 2106 tells whose texts are in use: "Annuleren" comes from the pack, "Abbrechen" from the
// program. The library is accepted in every row; only the .res file beside it varies. A refused
// text must leave the program's own in place without a toolkit error.
TEST_F(LangDirs, PackTextsOnlyFromATrustedResourceText)
{
    xvt_headless_open();
    // The toolkit passes attributes as long, so the function pointer is cast.
    xvt_vobj_set_attr(NULL_WIN, ATTR_ERRMSG_HANDLER, (long)record_error);
    std::string open_dir = root_ + "/open";
    mkdir(open_dir.c_str(), 0777);
    chmod(open_dir.c_str(), 0777);  // writable by everybody, not sticky
    const std::string texts = "string 2106 \"Annuleren\"\n";

    struct Case {
        const char* what;
        // std::function rather than a function pointer, because some of the steps capture locals
        // of the test.
        std::function<void(const std::string& res)> place;
        const char* cancel;
    } cases[] = {
        {"trusted", [&](const std::string& res) { write_text(res, texts, 0644); }, "Annuleren"},
        {"none beside the pack", [](const std::string&) {}, "Abbrechen"},
        {"writable by others", [&](const std::string& res) { write_text(res, texts, 0666); }, "Abbrechen"},
        {"a link into a directory others can change",
         [&](const std::string& res) {
             // The target itself has mode 0644, so only the directory it lies in speaks against
             // it.
             write_text(open_dir + "/dutch.res", texts, 0644);
             ASSERT_EQ(symlink((open_dir + "/dutch.res").c_str(), res.c_str()), 0);
         },
         "Abbrechen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        toolkit_errors.clear();
        std::string pack = put(PACK_DUTCH, own(), "dutch.so");
        std::string res = own() + "/dutch.res";
        // Removes the file or link of the row before; a link left here would make the next write
        // go to its target. On the first row there is nothing to remove, and the result is
        // ignored.
        unlink(res.c_str());
        c.place(res);
        void* module = lang_take_pack(pack);
        // The module comes back even when the resource text is refused.
        ASSERT_NE(module, nullptr) << "the library itself is trusted";
        char buf[32];
        EXPECT_STREQ(xvt_res_get_str(2106, buf, sizeof buf), c.cancel);
        // The streamed text is evaluated only on failure, so front() is not called on an empty
        // vector.
        EXPECT_TRUE(toolkit_errors.empty()) << toolkit_errors.front();
        // Takes the pack's resource file out of use, so the next row begins with the program's own
        // texts.
        xvt_vobj_set_attr(NULL_WIN, ATTR_RESOURCE_FILENAME, 0);
        lang_unload_pack(module);
    }
    xvt_headless_close();
}
