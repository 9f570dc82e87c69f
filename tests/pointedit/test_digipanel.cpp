// The point editor's property panel: it takes the status line's place
// while a window is in the editor, shows the counts and the loop colour,
// and its buttons run commands and switch display options.
#include "digi_fixture.h"

#include "core/settings.h"
#include "ui/digipanel.h"
#include "pointedit/digisel.h"
#include "pointedit/digiundo.h"
#include "ui/panel.h"
#include "ui/tool.h"

using namespace digi_test;

namespace {

// Follows the panel that replaces a window's status panel while the editor is open, and calls its
// button callback directly. edit() keeps the window's panel in own before entering the editor,
// because docwin_of(d)->status_panel changes at that moment. Results are read through item(), from
// the shared app_options settings and from digi_state(). SetUp() makes the settings only when none
// exist, and TearDown() frees them only in that case, after the base fixture has finished.
class DigiPanel : public DigiTest {
  protected:
    DocContext* d = nullptr;
    PropPanel* own = nullptr;
    bool made_options = false;

    void SetUp() override
    {
        DigiTest::SetUp();
        // The display options live in the program's settings.
        if (!app_options) {
            ASSERT_EQ(settings_init(), 0);
            made_options = true;
        }
    }
    void TearDown() override
    {
        DigiTest::TearDown();
        if (made_options) settings_exit();
    }

    void edit(const std::vector<LayerSpec>& layers)
    {
        d = doc_window();
        ASSERT_NE(d, nullptr);
        add_vector(d, layers, 0, 0);
        own = docwin_of(d)->status_panel;
        ASSERT_EQ(tool_select(d, TOOL_DIGITIZE), 0);
        ASSERT_TRUE(digi_state()->object);
    }
    const PropPanelItem& item(int32_t id)
    {
        PropPanel* p = docwin_of(d)->status_panel;
        const int32_t i = panel_find_item(p, id);
        // A fatal ASSERT cannot be used in a function that returns a value, so a missing item is
        // reported here and item 0 is returned instead of indexing the array with -1.
        EXPECT_GE(i, 0) << id;
        return p->items[std::max(i, 0)];
    }
};

TEST_F(DigiPanel, ThePanelStandsInForTheStatusLineWhileEditing)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    ASSERT_NE(docwin_of(d)->status_panel, own);
    EXPECT_EQ(docwin_of(d)->status_callback, digi_panel_update);
    EXPECT_EQ(docwin_of(d)->status_panel->count, DIGI_PANEL_ITEMS);
    digi_select_all(d, 1);
    digi_show_loop_colour(d, digi_state()->object);
    digi_panel_update(d);
    // The square is stored as five points, the last repeating the first.
    EXPECT_EQ(item(DIGI_PANEL_TOTAL).value.i, 5);
    EXPECT_EQ(item(DIGI_PANEL_SELECTED).value.i, 5);
    EXPECT_FALSE(item(DIGI_PANEL_COLOUR).flags & PITEM_HIDDEN) << "one loop selected: its colour";
    digi_select_all(d, 0);
    digi_clear_point_selection(d, 0);
    EXPECT_TRUE(item(DIGI_PANEL_COLOUR).flags & PITEM_HIDDEN);
    digi_toggle_mode(d);
    EXPECT_EQ(docwin_of(d)->status_panel, own);
    EXPECT_EQ(docwin_of(d)->status_callback, nullptr);
    EXPECT_TRUE(panel_is_valid(own));
}

TEST_F(DigiPanel, MarginButtons)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    PropPanel* p = docwin_of(d)->status_panel;
    digi_panel_cb(p, DIGI_PANEL_MARGINS, PANEL_REASON_TOGGLE, 1, 0);
    EXPECT_TRUE(d->view_flags & VIEW_MARGINS);
    EXPECT_FALSE(item(DIGI_PANEL_FIT_MARGINS).flags & PITEM_DISABLED);
    digi_panel_cb(p, DIGI_PANEL_MARGINS, PANEL_REASON_TOGGLE, 0, 0);
    EXPECT_FALSE(d->view_flags & VIEW_MARGINS) << "released: the margins go";
    EXPECT_TRUE(item(DIGI_PANEL_FIT_MARGINS).flags & PITEM_DISABLED);
    EXPECT_FALSE(app_options->global_flags & DIGI_OPT_MARGINS);

    // Fitting with loops stores their extent as the frame.
    digi_panel_cb(p, DIGI_PANEL_FIT_MARGINS, PANEL_REASON_TOGGLE, 1, 0);
    // The callback is called directly, so it acts although the button was left disabled with the
    // margins off.
    EXPECT_TRUE(app_options->global_flags & DIGI_OPT_FIT_MARGINS);
    EXPECT_EQ(digi_state()->frame.left, 20);
    // The y axis points up, so the top of a square from y 20 to 60 is 60.
    EXPECT_EQ(digi_state()->frame.top, 60);
    digi_panel_cb(p, DIGI_PANEL_FIT_MARGINS, PANEL_REASON_TOGGLE, 0, 0);
    // Without loops only the option changes.
    while (digi_state()->table.count > 0) digi_delete_loop(digi_state()->object, 0);
    // DRect lists top before left, so left is 2; finding it still 2 below shows that the frame was
    // not overwritten.
    digi_state()->frame = DRect{1, 2, 3, 4};
    digi_panel_cb(p, DIGI_PANEL_FIT_MARGINS, PANEL_REASON_TOGGLE, 1, 0);
    EXPECT_TRUE(app_options->global_flags & DIGI_OPT_FIT_MARGINS);
    EXPECT_EQ(digi_state()->frame.left, 2);
}

TEST_F(DigiPanel, ARefusedCommandReachesTheProgramsMenu)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    digi_select_all(d, 1);
    // A step on the editor's stack; the undo button takes it back through
    // the program's Edit command.
    digi_groups_build(d);
    const int steps = d->undo->count;
    // The push comes first, then the move record and the saved state are written for it; the
    // groups built above are kept until both are done.
    undo_push(d, DIGI_UNDO_MOVE, digi_undo_restore_move);
    digi_undo_write_move(d, 0, 0, 0, 0, 0);
    digi_undo_save_state(d);
    digi_groups_free();
    ASSERT_EQ(d->undo->count, steps + 1);
    digi_panel_cb(docwin_of(d)->status_panel, 1003, PANEL_REASON_CLICK, 0, 0);
    EXPECT_EQ(d->undo->count, steps);
}

}  // namespace
