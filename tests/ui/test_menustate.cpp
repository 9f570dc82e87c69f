// The menu state of a document window: what is enabled and checked for
// the selection, the view options and each window mode.
#include <gtest/gtest.h>

#include "../support/ui_session.h"
#include "core/bus.h"
#include "core/msgcodes.h"
#include "document/object.h"
#include "document/select.h"
#include "plot/plot.h"
#include "plot/plotwin.h"
#include "ui/panel.h"

using ui_test::UiSession;

namespace {

int updates = 0;
int count_updates(uint32_t code, void*, intptr_t)
{
    if (code == MENU_MSG_UPDATE) ++updates;
    return 0;
}

class MenuState : public UiSession {
  protected:
    void SetUp() override
    {
        UiSession::SetUp();
        ASSERT_EQ(panel_init(600), 0);
        d = new_doc();
        ASSERT_NE(docwin_of(d)->status_panel, nullptr);
        sub = bus_subscribe(count_updates, MSG_CLASS_MENU, 10, 0);
    }
    void TearDown() override
    {
        bus_unsubscribe(sub);
        plot_job().window_open = 0;
        plot_job().print_mode = 0;
        UiSession::TearDown();
        panel_exit();
    }
    DocObject* add()
    {
        DocObject* o = obj_create(d, OBJ_VECTOR);
        o->width = o->height = 10;
        return o;
    }
    bool on(MENU_TAG id) { return xvt_menu_is_item_enabled(d->window, id); }
    bool checked(MENU_TAG id) { return xvt_menu_is_item_checked(d->window, id); }
    // The enabled states of the ids, as a string of 0 and 1.
    std::string states(std::initializer_list<MENU_TAG> ids)
    {
        std::string s;
        for (MENU_TAG id : ids) s += on(id) ? '1' : '0';
        return s;
    }
    DocContext* d = nullptr;
    BusSubscriber* sub = nullptr;
};

}  // namespace

TEST_F(MenuState, TheOrderCommandsFollowTheSelection)
{
    DocObject* back = add();
    DocObject* front = add();
    const std::initializer_list<MENU_TAG> order = {783, 786, 784, 787};  // forward, to front, backward, to back
    const struct {
        std::vector<DocObject*> selected;
        const char* expected;
    } cases[] = {
        {{back, front}, "0000"},  // two objects: none
        {{front}, "0011"},        // already at the front: only backwards
        {{back}, "1100"},         // at the back: only forwards
        {{}, "0000"},
    };
    for (const auto& c : cases) {
        sel_clear(d, 0);
        for (DocObject* o : c.selected) sel_add(d, o, 0, 0);
        menu_update_state(d);
        EXPECT_EQ(states(order), c.expected) << c.selected.size();
        // The status buttons 15 to 18 follow the same rule.
        std::string buttons;
        for (int32_t b : {15, 17, 16, 18})
            buttons += (panel_get_item_flags(docwin_of(d)->status_panel, b) & PITEM_DISABLED) ? '0' : '1';
        EXPECT_EQ(buttons, c.expected) << c.selected.size();
    }
    // Two selected: group, overlap and reverse order; one: the single ones.
    sel_clear(d, 0);
    sel_add(d, back, 0, 0);
    sel_add(d, front, 0, 0);
    menu_update_state(d);
    EXPECT_EQ(states({789, 785, 779, 519, 775}), "11100");
    sel_clear(d, 0);
    sel_add(d, front, 0, 0);
    menu_update_state(d);
    EXPECT_EQ(states({789, 785, 779, 519, 775}), "00011");
}

TEST_F(MenuState, AnEmptyDocumentHasNothingToSelectButTheSpacingTable)
{
    menu_update_state(d);
    EXPECT_FALSE(on(516));
    EXPECT_TRUE(on(532));
    EXPECT_FALSE(on(517));
    EXPECT_FALSE(d->doc_flags & DOC_CAN_DELETE);
    add();
    menu_update_state(d);
    EXPECT_TRUE(on(516));
    // A selected object that is no text: no spacing table.
    sel_add(d, d->first_object, 0, 0);
    menu_update_state(d);
    EXPECT_FALSE(on(532));
    EXPECT_TRUE(on(517));
    EXPECT_TRUE(d->doc_flags & DOC_CAN_DELETE);
}

TEST_F(MenuState, LockAndUnlockFollowTheSelectedObjects)
{
    DocObject* a = add();
    DocObject* b = add();
    sel_add(d, a, 0, 0);
    sel_add(d, b, 0, 0);
    menu_update_state(d);
    EXPECT_EQ(states({541, 542, 773}), "101");
    a->flags |= OBJF_LOCKED;
    menu_update_state(d);
    EXPECT_EQ(states({541, 542, 773}), "110");
    b->flags |= OBJF_LOCKED;
    menu_update_state(d);
    EXPECT_EQ(states({541, 542, 773}), "010");
}

TEST_F(MenuState, HiddenGuidesDisableLockAndMagnet)
{
    d->view_flags |= VIEW_GUIDES | VIEW_GUIDES_LOCKED | VIEW_GUIDES_MAGNETIC;
    menu_update_state(d);
    EXPECT_TRUE(checked(534));
    EXPECT_TRUE(checked(535) && on(535));
    EXPECT_TRUE(checked(536) && on(536));
    d->view_flags &= ~VIEW_GUIDES;
    menu_update_state(d);
    EXPECT_FALSE(checked(534));
    EXPECT_FALSE(checked(535) || on(535));
    EXPECT_FALSE(checked(536) || on(536));

    // The view options' checks.
    d->view_flags = VIEW_GRID | VIEW_RULERS;
    menu_update_state(d);
    EXPECT_EQ(std::string() + (checked(1033) ? '1' : '0') + (checked(1035) ? '1' : '0') + (checked(1034) ? '1' : '0'),
              "110");
}

TEST_F(MenuState, EachWindowModeHasItsOwnState)
{
    // The document: page layout and plotting while no plot window is open.
    updates = 0;
    menu_update_state(d);
    EXPECT_EQ(states({262, 264, 266, 271}), "1111");
    EXPECT_EQ(updates, 1);
    plot_job().window_open = 1;
    menu_update_state(d);
    EXPECT_EQ(states({262, 264, 266, 271}), "1000");
    plot_job().window_open = 0;

    // The plot window: 268 by plotting or printing.
    d->kind = WINKIND_PLOT;
    menu_update_state(d);
    EXPECT_EQ(states({266, 267, 271, 268}), "0001");
    plot_job().print_mode = 1;
    menu_update_state(d);
    EXPECT_FALSE(on(268));
    plot_job().print_mode = 0;

    // The point editor: the document's commands go, the editor's stay.
    d->kind = WINKIND_POINT_EDIT;
    menu_update_state(d);
    EXPECT_EQ(states({262, 532, 541, 257, 258, 261}), "000111");

    // The spacing editor: its items, and neither a broadcast nor a button.
    d->kind = WINKIND_SPACING_EDITOR;
    d->view_flags |= VIEW_GRID;
    panel_check_item(docwin_of(d)->status_panel, 1005, 0);
    updates = 0;
    menu_update_state(d);
    EXPECT_EQ(states({262, 273, 264, 512}), "0000");
    EXPECT_EQ(updates, 0);
    EXPECT_FALSE(panel_get_item_flags(docwin_of(d)->status_panel, 1005) & PITEM_PRESSED);
    d->kind = WINKIND_DOCUMENT;
}

TEST_F(MenuState, TheWindowMenuChecksTheEntryOfTheWindow)
{
    // Entries as the toolkit's Window menu keeps them: number, blank, title.
    MENU_ITEM items[4] = {};
    char t1[] = "~1 Plan", t2[] = "~2 Plan B", t3[] = "~3 Ein Plan";
    items[0] = MENU_ITEM{32788, t1, 0, true, false, true, false, nullptr};
    items[1] = MENU_ITEM{32789, t2, 0, true, true, true, false, nullptr};
    items[2] = MENU_ITEM{32790, t3, 0, true, true, true, false, nullptr};
    ASSERT_EQ(menu_insert_items_at(task, 278, false, items, 3), 0);
    RCT r{10, 10, 100, 100};
    WINDOW w = xvt_win_create(
        W_DOC, &r, "Plan", 0, task, WSF_NONE, EM_ALL, [](WINDOW, EVENT*) -> long { return 0; }, 0);
    ASSERT_NE(w, NULL_WIN);
    EXPECT_EQ(menu_check_window_item(w), 0);
    // "Plan B" goes on after the title, "Ein Plan" starts too far in.
    EXPECT_TRUE(xvt_menu_is_item_checked(task, 32788));
    EXPECT_FALSE(xvt_menu_is_item_checked(task, 32789));
    EXPECT_FALSE(xvt_menu_is_item_checked(task, 32790));
    xvt_vobj_destroy(w);
}

// The task window's menu bar stands for the document window last active:
// an item that has nothing to act on in the document is off there too, and
// comes on with the document's selection.
TEST_F(MenuState, TheTaskWindowsMenuFollowsTheCurrentDocument)
{
    ASSERT_EQ(docwin_current(), d);
    DocObject* o = add();
    const std::initializer_list<MENU_TAG> area_copy = {527};
    for (bool selected : {false, true, false}) {
        SCOPED_TRACE(selected ? "one selected" : "none selected");
        sel_clear(d, 0);
        if (selected) sel_add(d, o, 0, 0);
        menu_update_state(d);
        EXPECT_EQ(states(area_copy), selected ? "1" : "0");
        EXPECT_EQ(xvt_menu_is_item_enabled(task, 527), selected);
    }
}
