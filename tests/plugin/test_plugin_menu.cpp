// The "Modulinfo..." item of the task window: there only when a module was
// accepted (from the user's data directory), opening the module list.
#include "../support/ui_session.h"

#include "document/plugin.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class PluginMenu : public ui_test::UiSession {
  protected:
    // Read by before_menus during the session's set-up, so a derived fixture has to set it before
    // it calls SetUp.
    bool install = false;

    void before_menus() override
    {
        if (install) {
            std::string dir = std::string(app_get_data_dir()) + "/modules";
            fs::create_directories(dir);
            // create_directories leaves the mode to the umask; this restricts the directory to its
            // owner whatever the umask is.
            chmod(dir.c_str(), 0700);
            fs::copy_file(TESTMOD_good, dir + "/testmod_good.so");
        }
        ASSERT_EQ(plugin_init(0), 0);
    }

    void TearDown() override
    {
        plugin_exit();
        UiSession::TearDown();
    }
};

class PluginMenuInstalled : public PluginMenu {
  protected:
    void SetUp() override
    {
        install = true;
        PluginMenu::SetUp();
    }
};

TEST_F(PluginMenu, WithoutAModuleThereIsNoModuleItem)
{
    EXPECT_EQ(plugin_menu_id(), 0);
    EXPECT_EQ(plugin_find(0x12340001), nullptr);
}

TEST_F(PluginMenuInstalled, TheModuleItemOpensTheListOfModules)
{
    ASSERT_NE(plugin_find(0x12340001), nullptr);
    const MENU_TAG id = plugin_menu_id();
    ASSERT_GT(id, 0);
    const MENU_ITEM* item = menu_find_item(task, id);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->text, "Modulinfo...");
    EXPECT_TRUE(item->enabled);
    std::vector<std::string> lines;
    // Queued before the menu item is chosen, since the dialog is answered from this queue while it
    // is open. The step copies the entries of list control 4 into lines, which it holds by
    // reference, then clicks control 1.
    xvt_headless_push_step([&](WINDOW dlg) {
        WINDOW list = xvt_win_get_ctl(dlg, 4);
        for (int i = 0; list && i < xvt_list_count_all(list); ++i) {
            char buf[64] = "";
            xvt_list_get_elt(list, i, buf, sizeof buf);
            lines.push_back(buf);
        }
        xvt_headless_click_id(dlg, 1);
    });
    xvt_headless_menu(task, id);
    xvt_app_process_pending_events();
    // The module reports version 0x123 + 0x600 = 0x723, which the list shows digit by digit as
    // 7.2.3 after the module's name.
    EXPECT_EQ(lines, std::vector<std::string>{"Testmodul  7.2.3"});
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_EQ(xvt_headless_shown().back().rid, DLG_MODULE_INFO);
}

}  // namespace
