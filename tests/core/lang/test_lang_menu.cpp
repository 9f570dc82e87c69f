// A language pack chosen at start renames the menu bar: a new document
// window shows the pack's texts, also for the items a module adds, and
// names new documents in the pack's language.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "../../support/ui_session.h"
#include "colour/ctab.h"
#include "core/ini.h"
#include "core/lang.h"
#include "core/sysutil.h"
#include "ui/docopen.h"

namespace {

// The pack's texts beside its library, as the program looks for them.
const char* const k_english_res = R"(# English texts of the test pack.
menu 9001
  popup 256 "&File"
    item 257 "&New...\tCtrl+N"
    item 258 "&Open...\tCtrl+O"
    separator
    item 261 "&Close\tCtrl+F4"
    separator
    item 278 "E&xit\tAlt+F4"
  end
  popup 512 "&Edit"
    item 513 "&Undo\tCtrl+Z"
    item 514 "&Redo\tCtrl+Y"
  end
  popup 1024 "&View"
    item 1025 "&All objects\tF5"
    item 1028 "&Redraw\tCtrl+R"
    separator
    item 1034 "&Snap"
  end
end
string 2107 "untitled-"
string 7000 "Show &guides"
)";

int on_built(uint32_t code, void*, intptr_t)
{
    if (code == MENU_MSG_BUILT) {
        char title[64] = "";
        xvt_res_get_str(7000, title, sizeof title);
        menu_append_item(NULL_WIN, 1024, title, 1080);
    }
    return 0;
}

class LangMenus : public ui_test::UiSession {
  protected:
    virtual std::string pack_texts() const { return k_english_res; }
    void before_task() override
    {
        const std::string packs = root + "/data/morvek7";
        mkdir(packs.c_str(), 0755);
        mkdir((packs + "/language").c_str(), 0755);
        const std::string lib = packs + "/language/english.so";
        ASSERT_EQ(std::system(("cp '" + std::string(PACK_ENGLISH) + "' '" + lib + "'").c_str()), 0);
        FILE* f = std::fopen((packs + "/language/english.res").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(pack_texts().c_str(), f);
        std::fclose(f);
        ASSERT_EQ(ini_set_file((root + "/test.ini").c_str()), 0);
        ini_write_int(app_get_ini_section(), "LANGUAGESET", 2);

        // The start's choice and loading, as the program does it.
        lang_select_pack();
        ASSERT_EQ(lang_current, 2);
        const std::string path = app_get_lang_path();
        ASSERT_EQ(path, lib);
        EXPECT_EQ(lang_pack_resource(path), packs + "/language/english.res");
        module_ = lang_take_pack(path);
        ASSERT_NE(module_, nullptr);
    }
    void before_menus() override { sub_ = bus_subscribe(on_built, MSG_CLASS_MENU, 50, 0); }
    void TearDown() override
    {
        bus_unsubscribe(sub_);
        UiSession::TearDown();
        xvt_res_unload_lang();
        lang_unload_pack(module_);
        lang_current = LANG_BUILTIN;
        ini_free_file();
    }
    std::string item_title(WINDOW w, MENU_TAG tag)
    {
        char buf[128] = "";
        xvt_menu_get_item_title(w, tag, buf, sizeof buf);
        return buf;
    }
    void* module_ = nullptr;
    BusSubscriber* sub_ = nullptr;
};

// A pack whose texts serve as formats: one with a wrong "%" ("%s%n" would
// write through an argument that is not there), one translated well.
class LangPackFormats : public LangMenus {
  protected:
    std::string pack_texts() const override
    {
        return std::string(k_english_res) + "string 2103 \"%s%n\"\n" +
               "string 2227 \"The colour table '%s' was not saved!\"\n";
    }
};

// A pack that holds only the about box, under a title of its own.
class LangPackAbout : public LangMenus {
  protected:
    std::string pack_texts() const override
    {
        return "dialog 9050 modeless center center 300 216 \"About Morvek\"\n"
               "  picture 1 8 8 284 148 \"\"\n"
               "  text 3 8 170 284 12 \"\" center\n"
               "end\n";
    }
};

long no_events(WINDOW, EVENT*)
{
    return 0;
}

}  // namespace

// A pack's dialog takes the place of the program's whole: the about box
// shows the pack's title; the dialogs it does not hold stay the program's.
TEST_F(LangPackAbout, ThePacksDialogReplacesTheProgramsOwn)
{
    WINDOW about = xvt_dlg_create_res(WD_MODELESS, 9050, EM_ALL, no_events, 0);
    ASSERT_NE(about, NULL_WIN);
    char title[64] = "";
    xvt_vobj_get_title(about, title, sizeof title);
    EXPECT_STREQ(title, "About Morvek");
    EXPECT_NE(xvt_win_get_ctl(about, 3), NULL_WIN);
    EXPECT_EQ(xvt_win_get_ctl(about, 4), NULL_WIN) << "the pack's controls, not the program's";
    xvt_vobj_destroy(about);
    WINDOW box = xvt_dlg_create_res(WD_MODELESS, 8999, EM_ALL, no_events, 0);
    ASSERT_NE(box, NULL_WIN);
    xvt_vobj_get_title(box, title, sizeof title);
    EXPECT_STREQ(title, "Information");
    xvt_vobj_destroy(box);
}

// The pack's text that does not have the conversions of the program's own
// gives way to the program's own; a good one is used.
TEST_F(LangPackFormats, ATextWithOtherConversionsGivesWayToTheProgramsOwn)
{
    DocContext* d = new_doc();
    ASSERT_NE(d, nullptr);
    docwin_set_modified(d, 1);
    xvt_headless_clear_shown();
    xvt_headless_push_answer(3);  // cancel
    EXPECT_EQ(docwin_close(d), 0);
    ASSERT_EQ(xvt_headless_shown().size(), 1u);
    EXPECT_EQ(xvt_headless_shown()[0].text, "Soll die Datei 'untitled-1' erst gesichert werden ?");

    // A colour table: the same question, then a save that fails.
    ColorTable table{};
    const std::string text = "T\r\n1\r\nA,1,2,3,4\r\n";
    ASSERT_EQ(ctab_read_text(&table, text.data(), text.size(), "t.ctb", false), 0);
    const std::string missing = root + "/fehlt/t.ctb";
    FILE_SPEC fs{};
    ASSERT_EQ(sys_path_to_filespec(missing.c_str(), &fs), 0);
    xvt_headless_clear_shown();
    xvt_headless_push_answer(1);  // save
    EXPECT_EQ(ctab_save(&table, &fs, 1), -1);
    ASSERT_EQ(xvt_headless_shown().size(), 2u);
    EXPECT_EQ(xvt_headless_shown()[0].text, "Soll die Datei 't.ctb' erst gesichert werden ?");
    EXPECT_EQ(xvt_headless_shown()[1].text, "The colour table '" + missing + "' was not saved!");
    ctab_free(&table);
}

TEST_F(LangMenus, NewDocumentWindowShowsThePacksMenuTexts)
{
    DocContext* d = new_doc();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->file.name, "untitled-1");
    EXPECT_EQ(title(d->window), "untitled-1");
    EXPECT_EQ(item_title(d->window, 257), "&New...\tCtrl+N");
    EXPECT_EQ(item_title(d->window, 1034), "&Snap");
    EXPECT_EQ(item_title(d->window, 1080), "Show &guides") << "a module's item, not its placeholder";
    EXPECT_EQ(item_title(task, 258), "&Open...\tCtrl+O");
    // The ids are the pack's menu's.
    EXPECT_EQ(menu_has_id(1034), 1);
    EXPECT_EQ(menu_has_id(1027), 0);
}
