// The "Modulinfo..." item of the task window: there only when a module was
// accepted (from the user's data directory), opening the module list.
#include "../../support/ui_session.h"

#include "document/object.h"
#include "document/plugin.h"
#include "ui/menu.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Drives the host's module menu handling in a headless task window, with and without a test module
// in the data directory. The fixture prepares that directory and the log path in before_menus,
// then initialises and starts the plug-in system; the derived fixture only switches the copying
// on. Tests queue the user's dialog input first and then send the menu command, because the dialog
// consumes the queued step. Requests to plugin_host add, change and remove items, and the menu
// tree is read back to see the effect.
class PluginMenu : public ui_test::UiSession {
  protected:
    // Read in before_menus, so it has to be set before the base SetUp runs.
    bool install = false;

    void before_menus() override
    {
        if (install) {
            std::string dir = std::string(app_get_data_dir()) + "/modules";
            fs::create_directories(dir);
            // The umask shapes the mode create_directories gives, so owner-only access is set
            // explicitly.
            chmod(dir.c_str(), 0700);
            fs::copy_file(TESTMOD_good, dir + "/testmod_good.so");
        }
        setenv("TESTMOD_LOG", (root + "/entry.log").c_str(), 1);
        ASSERT_EQ(plugin_init(0), 0);
        ASSERT_EQ(plugin_start(0), 0);
    }

    void TearDown() override
    {
        // Documents close before the modules go, as in the program.
        while (DocContext* d = doc_list_head) {
            // Either branch has to take the document off the list: the loop rereads doc_list_head
            // and ends only when it is null.
            if (d->window)
                xvt_vobj_destroy(d->window);
            else
                docwin_destroy(d);
        }
        plugin_exit();
        unsetenv("TESTMOD_LOG");
        UiSession::TearDown();
    }
};

class PluginMenuInstalled : public PluginMenu {
  protected:
    // Gives the whole log for failure messages; a file that cannot be opened yields an empty
    // string.
    std::string test_log()
    {
        std::ifstream f(root + "/entry.log");
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    void SetUp() override
    {
        install = true;
        PluginMenu::SetUp();
    }
};

TEST_F(PluginMenu, WithoutAModuleThereIsNoModuleItem)
{
    // 0 stands for "no such item"; a real item has a tag above 0.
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
    xvt_headless_push_step([&](WINDOW dlg) {
        // If control 4 is missing, the loop is skipped and the comparison below fails on an empty
        // vector.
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
    EXPECT_EQ(lines, std::vector<std::string>{"Testmodul  7.2.3"});
    // back() on an empty list is undefined, so this has to stop the test first.
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_EQ(xvt_headless_shown().back().rid, DLG_MODULE_INFO);
}

// A module's own menu item (host request 0x301) creates its objects
// through the placement dialog (0x1201) in the real menu of a document.
TEST_F(PluginMenuInstalled, TheModulesMenuItemCreatesItsObject)
{
    DocContext* d = new_doc();
    ASSERT_NE(d->window, NULL_WIN);
    menu_update_state(d);
    MENU_ITEM* bar = xvt_menu_get_tree(d->window);
    ASSERT_NE(bar, nullptr);
    MENU_TAG id = 0;
    // A separator may have neither tag nor text, so the array ends only where all three fields are
    // empty. The item is found by its text because the host hands out its tag.
    for (int i = 0; bar[i].tag || bar[i].text || bar[i].separator; ++i)
        if (bar[i].tag == 768 && bar[i].child)
            for (int j = 0; bar[i].child[j].tag || bar[i].child[j].text || bar[i].child[j].separator; ++j)
                if (bar[i].child[j].text && std::string(bar[i].child[j].text) == "Testobjekt...")
                    id = bar[i].child[j].tag;
    // The tree belongs to the caller; only the copied tag is used after this.
    xvt_res_free_menu_tree(bar);
    ASSERT_GT(id, 0) << "the item stands in \"Manipulieren\": " << test_log();
    EXPECT_TRUE(menu_find_item(d->window, id)->enabled);
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 7, "12");
        xvt_headless_type_id(dlg, 8, "34");
        xvt_headless_click_id(dlg, 13);  // the width factor is computed
        xvt_headless_type_id(dlg, 4, "10");
        xvt_headless_type_id(dlg, 5, "20");
        xvt_headless_click_id(dlg, 1);
    });
    xvt_headless_menu(d->window, id);
    xvt_app_process_pending_events();
    DocObject* o = d->first_object;
    while (o && o->type != OBJ_PLUGIN) o = o->next;
    ASSERT_NE(o, nullptr) << test_log();
    EXPECT_EQ(o->tail.plug.module_id, 0x12340001);
    EXPECT_DOUBLE_EQ(o->x, 12);
    EXPECT_DOUBLE_EQ(o->y, 34);
    EXPECT_DOUBLE_EQ(o->height, 10);
    // The typed width 20 is the product of width and factor; neither alone has to be 20.
    EXPECT_DOUBLE_EQ(o->width * o->width_factor, 20);
}

// The places of host request 0x301: a popup's end, after an anchor's
// group, a new popup; an unknown place gives no item.
TEST_F(PluginMenu, ModuleMenuItemsGoToTheirPlaces)
{
    struct Case {
        int16_t place;
        MENU_TAG parent;  // 0: a top-level popup
        bool made;
    };
    // (The task window keeps only "Datei" and "Hilfe" while no document is open.)
    const Case cases[] = {{1, 256, true}, {8, 32450, true}, {9, 256, true},
                          {31, 0, true},  {38, 0, false},   {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        const std::string title = "Eintrag " + std::to_string(c.place);
        // The host writes the new item's tag into r.item; it stays 0 when the place is refused.
        HostMenuRec r{HOSTREC_MENU, sizeof r, c.place, 0, title.c_str(), 1, 0, nullptr, 0};
        EXPECT_EQ(plugin_host(0x301, nullptr, &r), c.made ? 0 : -1);
        EXPECT_EQ(r.item != 0, c.made);
        if (!c.made) continue;
        const MENU_ITEM* item = menu_find_item(task, r.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(title, item->text);
        EXPECT_TRUE(item->enabled);
        MENU_ITEM* bar = xvt_menu_get_tree(task);
        // Only the children of top-level popups are searched. For place 1 the item turns up under
        // 256; for place 31 it is a top-level popup itself, so parent stays 0 as expected.
        MENU_TAG parent = 0;
        for (int i = 0; bar[i].tag || bar[i].text || bar[i].separator; ++i)
            for (int j = 0; bar[i].child && (bar[i].child[j].tag || bar[i].child[j].text || bar[i].child[j].separator);
                 ++j)
                if (bar[i].child[j].tag == r.item) parent = bar[i].tag;
        xvt_res_free_menu_tree(bar);
        EXPECT_EQ(parent, c.parent);
        // The third field now carries the item's tag instead of a place, and the two flags are
        // reversed: enabled 0, checked 1.
        HostMenuRec off{HOSTREC_MENU, sizeof off, r.item, 0, nullptr, 0, 1, nullptr, 0};
        EXPECT_EQ(plugin_host(0x303, nullptr, &off), 0);
        EXPECT_FALSE(menu_find_item(task, r.item)->enabled);
        EXPECT_TRUE(menu_find_item(task, r.item)->checked);
        const uint16_t ids[] = {static_cast<uint16_t>(r.item)};
        // Removal takes an array of tags and its count, here one. It also clears the menu for the
        // next pass, as places 1 and 9 share popup 256.
        HostMenuRec gone{HOSTREC_MENU, sizeof gone, 0, 0, nullptr, 0, 0, ids, 1};
        EXPECT_EQ(plugin_host(0x302, nullptr, &gone), 0);
        EXPECT_EQ(menu_find_item(task, r.item), nullptr);
    }
}

}  // namespace
