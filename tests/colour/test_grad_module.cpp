// The gradient module in a running user interface: its menu item in
// "Manipulieren" and its button on the document window's panel, enabled
// for one selected object that can take a gradient; the command opening
// the editor; a reset of the distortions removing the
// gradient.
#include "colour/grad.h"
#include "document/objcmd.h"
#include "document/plugin.h"
#include "document/object.h"
#include "document/select.h"
#include "ui/doccontext.h"
#include "ui/panel.h"
#include "../support/ui_session.h"

#include <algorithm>
#include <string>

namespace {

class GradInWindow : public ui_test::UiSession {
  protected:
    void before_menus() override
    {
        ASSERT_EQ(grad_init(), 0);
        // What panel_init installs at the program's start.
        plugin_host_set_group(HOST_PANEL, panel_host_request);
    }
    void TearDown() override
    {
        // The module leaves before the session is taken down, while the panel handler stays
        // installed until that is finished.
        grad_exit();
        UiSession::TearDown();
        plugin_host_set_group(HOST_PANEL, nullptr);
    }
    DocObject* object(DocContext* d, int32_t type)
    {
        DocObject* o = obj_create(d, type);
        EXPECT_NE(o, nullptr);
        return o;
    }
    bool item_enabled(DocContext* d) { return xvt_menu_is_item_enabled(d->window, grad_state()->menu_command); }
    // Finds the button in two steps: the module's entry for this window's panel gives an item id,
    // and the panel turns that id into an index, negative if it is missing. A panel without the
    // button counts as disabled, so the positive check on a frame is what proves that the button
    // exists.
    bool button_enabled(DocContext* d)
    {
        PropPanel* p = docwin_of(d)->status_panel;
        const auto& v = grad_state()->panels;
        auto e = std::find_if(v.begin(), v.end(), [&](const GradPanelEntry& x) { return x.panel == p; });
        if (e == v.end()) return false;
        const int32_t at = panel_find_item(p, e->item);
        return at >= 0 && !(p->items[at].flags & PITEM_DISABLED);
    }
};

}  // namespace

TEST_F(GradInWindow, TheCommandFollowsTheSelection)
{
    DocContext* d = new_doc();
    ASSERT_NE(grad_state()->menu_command, 0);
    char title[64] = "";
    xvt_menu_get_item_title(d->window, grad_state()->menu_command, title, sizeof title);
    // The text starts at 0, or at 1 when the title begins with a mnemonic mark, '~' or '&'.
    EXPECT_EQ(std::string(title).find("Farbverlauf"), 0u + (title[0] == '~' || title[0] == '&')) << title;
    PropPanel* panel = docwin_of(d)->status_panel;
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(grad_state()->panels.size(), 1u) << "one button on the window's panel";
    EXPECT_STREQ(panel->items[panel_find_item(panel, grad_state()->panels[0].item)].value.text, "Farbverlauf");

    menu_update_state(d);
    EXPECT_FALSE(item_enabled(d)) << "nothing selected";
    EXPECT_FALSE(button_enabled(d));
    DocObject* frame = object(d, OBJ_FRAME);
    sel_add(d, frame, 1, 0);
    // The menu item and the button are refreshed here, not by sel_add, so the call has to follow a
    // change of selection before the state is read.
    menu_update_state(d);
    EXPECT_TRUE(item_enabled(d)) << "one frame";
    EXPECT_TRUE(button_enabled(d));
    DocObject* second = object(d, OBJ_FRAME);
    sel_add(d, second, 1, 0);
    menu_update_state(d);
    EXPECT_FALSE(item_enabled(d)) << "two objects";
    sel_clear(d, 0);
    for (int32_t type : {OBJ_BITMAP, OBJ_GROUP, OBJ_DOCREF, OBJ_PLUGIN}) {
        DocObject* o = object(d, type);
        // object() has already recorded the failure; skipping keeps a null pointer out of the
        // selection.
        if (!o) continue;
        sel_clear(d, 0);
        sel_add(d, o, 1, 0);
        menu_update_state(d);
        EXPECT_FALSE(item_enabled(d)) << "type " << type;
        EXPECT_FALSE(button_enabled(d)) << "type " << type;
    }
}

TEST_F(GradInWindow, TheCommandReachesTheEditorAndAResetRemovesTheGradient)
{
    DocContext* d = new_doc();
    DocObject* frame = object(d, OBJ_FRAME);
    sel_add(d, frame, 1, 0);
    menu_update_state(d);
    xvt_headless_clear_shown();
    // Queued before the command is sent, because menu_command runs the dialog and the step acts
    // inside it. The list of shown windows was emptied just before, so its last entry belongs to
    // this command.
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    menu_command(d->window, MENU_TAG(grad_state()->menu_command), false, false);
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_EQ(xvt_headless_shown().back().kind, SHOWN_DIALOG);
    EXPECT_EQ(xvt_headless_shown().back().rid, 205) << "the editor opened";

    GradWork w;
    grad_default(&w, 0x0000FF);
    ASSERT_EQ(grad_store(frame, w), 0);
    ASSERT_EQ(obj_reset_distortion(d, frame), 0);
    // grad_remove returns 1 when it took a block away and 0 when there was none, so 0 here means
    // the reset had already removed it.
    EXPECT_EQ(grad_remove(frame), 0) << "the reset removed the gradient";
}
