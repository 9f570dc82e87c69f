// A language pack chosen at start renames the menu bar: a new document
// window shows the pack's texts, also for the items a module adds, and
// names new documents in the pack's language.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "../../support/ui_session.h"
#include "core/ini.h"
#include "core/lang.h"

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
    void before_task() override
    {
        const std::string packs = root + "/data/morvek7";
        mkdir(packs.c_str(), 0755);
        mkdir((packs + "/language").c_str(), 0755);
        const std::string lib = packs + "/language/english.so";
        ASSERT_EQ(std::system(("cp '" + std::string(PACK_ENGLISH) + "' '" + lib + "'").c_str()), 0);
        FILE* f = std::fopen((packs + "/language/english.res").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(k_english_res, f);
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

}  // namespace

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
