// "Doku~ment Info..." in the File menu of a document window, opening
// dialog 203 on the window's document; the "~Kalkulation" popup before
// "Hilfe" only when the costing program's settings rows are there.
#include "../support/ui_session.h"

#include "core/ini.h"
#include "docfile/docinfo.h"
#include "document/object.h"
#include "document/plugin.h"
#include "ui/menu.h"

#include <fstream>

namespace {

// Runs a UI session whose window menus carry the docinfo entries. The settings rows are written
// first, then plugin and docinfo start, and the tests read the item ids from docinfo_state().
// TearDown undoes this in reverse and drops the ini file last, after the session itself has ended.
class DocInfoMenu : public ui_test::UiSession {
  protected:
    bool costing = false;

    void before_menus() override
    {
        ini_set_file((root + "/MORVEK7.INI").c_str());
        if (costing) {
            const std::string dir = root + "/kalkyra";
            mkdir(dir.c_str(), 0700);
            // The temporary stream closes at the end of this statement, so the one-byte file is on
            // disk before docinfo_init runs.
            std::ofstream(dir + "/kalkyra.mde").put('\n');
            ini_write_string("Kalkyra", "1.3", dir.c_str());
            ini_write_string("Kalkyra", "Launcher", "/bin/true");
        }
        ASSERT_EQ(plugin_init(0), 0);
        ASSERT_EQ(docinfo_init(), 0);
    }
    void TearDown() override
    {
        docinfo_exit();
        plugin_exit();
        UiSession::TearDown();
        ini_free_file();
    }
};

class DocInfoMenuCosting : public DocInfoMenu {
  protected:
    void SetUp() override
    {
        // The flag has to be set before the base SetUp, because before_menus reads it to decide
        // whether the rows are written.
        costing = true;
        DocInfoMenu::SetUp();
    }
};

TEST_F(DocInfoMenu, TheFileMenuItemOpensTheDialogOnTheWindowsDocument)
{
    DocContext* d = new_doc();
    ASSERT_NE(d->window, NULL_WIN);
    obj_create(d, OBJ_FRAME);
    const MENU_TAG id = docinfo_state()->menu_info;
    ASSERT_GT(id, 0);
    const MENU_ITEM* item = menu_find_item(d->window, id);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->text, "Doku~ment Info...");
    menu_update_state(d);
    item = menu_find_item(d->window, id);
    EXPECT_TRUE(item->enabled);
    // Starting at -1 keeps "the step never ran" apart from 0, "the dialog had no entries".
    int entries = -1;
    // The step is queued before the menu command, since it acts on the dialog that command opens
    // and can count the entries only there.
    xvt_headless_push_step([&](WINDOW dlg) {
        entries = docinfo_state()->entries ? int(docinfo_state()->entries->size()) : 0;
        xvt_headless_click_id(dlg, 2);
    });
    xvt_headless_menu(d->window, id);
    xvt_app_process_pending_events();
    EXPECT_EQ(entries, 1);
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_EQ(xvt_headless_shown().back().rid, DLG_DOCINFO);
    EXPECT_EQ(docinfo_state()->menu_costing, 0) << "no costing popup without its settings";
}

TEST_F(DocInfoMenuCosting, TheCostingPopupStandsBeforeHelpWithItsFourItems)
{
    DocContext* d = new_doc();
    const DocInfoState* s = docinfo_state();
    ASSERT_EQ(s->costing_found, 1);
    ASSERT_GT(s->menu_costing, 0);
    menu_update_state(d);
    for (int16_t id : {s->menu_invoice, s->menu_protocol, s->menu_fonts, s->menu_start}) {
        const MENU_ITEM* item = menu_find_item(d->window, id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_TRUE(item->enabled) << item->text;
    }
    EXPECT_STREQ(menu_find_item(d->window, s->menu_invoice)->text, "Rechnung");
    EXPECT_STREQ(menu_find_item(d->window, s->menu_costing)->text, "~Kalkulation");
    // The popup stands before "Hilfe" in the window's menu bar.
    MENU_ITEM* bar = xvt_menu_get_tree(d->window);
    ASSERT_NE(bar, nullptr);
    int costing_at = -1, help_at = -1;
    // The bar ends at the entry with neither tag nor text, so an entry with only one of them does
    // not end the loop.
    for (int i = 0; bar[i].tag || bar[i].text; ++i) {
        if (bar[i].tag == s->menu_costing) costing_at = i;
        if (bar[i].tag == 32450) help_at = i;
    }
    EXPECT_GE(costing_at, 0);
    // A missing "Hilfe" fails here too: help_at stays -1, and no costing_at of 0 or more is below
    // that.
    EXPECT_LT(costing_at, help_at);
    xvt_res_free_menu_tree(bar);
}

}  // namespace
