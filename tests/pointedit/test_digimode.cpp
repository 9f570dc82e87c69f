// The point editor as a mode of a document window: entering from the tool
// strip, leaving with its own tool, and events sent through the headless
// toolkit into the window.
#include "digi_fixture.h"

#include "colour/colchoice.h"
#include "document/paintface.h"
#include "ui/menu.h"
#include "ui/tool.h"

using namespace digi_test;

namespace {

class DigiMode : public DigiTest {
  protected:
    // The window in the editor on a square, the window focused.
    DocContext* editing()
    {
        // Entering goes through tool_select(), as a choice from the tool strip does, and not
        // straight through digi_enter().
        DocContext* d = doc_window();
        add_vector(d, {{0x000000, {square(20, 20, 40)}}}, 0, 0);
        EXPECT_EQ(tool_select(d, TOOL_DIGITIZE), 0);
        xvt_headless_focus(d->window);
        return d;
    }
    static PNT centre(DocContext* d)
    {
        // PNT holds v before h, so the middle between top and bottom comes first. The drag tests
        // rely on no point or segment lying there.
        const RCT& c = d->view.client_rect;
        return PNT{short((c.top + c.bottom) / 2), short((c.left + c.right) / 2)};
    }
};

// The tool reads DIGI_TOOL_SELECT both before and after leaving, so it can't tell the two modes
// apart; the event filter, tool list and menus do.
TEST_F(DigiMode, TheToolStripEntersAndTheLeaveToolLeaves)
{
    DocContext* d = editing();
    EXPECT_TRUE(d->kind & WINKIND_POINT_EDIT);
    EXPECT_EQ(d->event_filter, digi_event);
    EXPECT_EQ(d->tool, DIGI_TOOL_SELECT);
    EXPECT_EQ(docwin_of(d)->tool_list, tool_list_digitize);
    EXPECT_EQ(docwin_of(d)->tool_table, tool_descriptors_digitize);
    EXPECT_NE(menu_find_item(d->window, DIGI_MENU_DIGITIZE), nullptr);
    EXPECT_EQ(menu_find_item(d->window, DIGI_MENU_EDIT), nullptr);
    ASSERT_NE(digi_state()->object, nullptr);

    EXPECT_EQ(digi_switch_tool(d, DIGI_TOOL_LEAVE), 1);
    EXPECT_FALSE(d->kind & WINKIND_POINT_EDIT);
    EXPECT_EQ(d->event_filter, nullptr);
    EXPECT_EQ(d->tool, DIGI_TOOL_SELECT);
    EXPECT_NE(docwin_of(d)->tool_list, tool_list_digitize);
    EXPECT_NE(menu_find_item(d->window, DIGI_MENU_EDIT), nullptr);
    EXPECT_EQ(menu_find_item(d->window, DIGI_MENU_DIGITIZE), nullptr);
    EXPECT_EQ(digi_state()->object, nullptr);
}

// Clicks on the strip's cells: the point editor entered and left by its
// cells, and the main strip's cells choose their tools again afterwards,
// the point editor's too, with and without an object to edit.
TEST_F(DigiMode, TheStripsCellsChooseTheirToolsAfterTheEditorIsLeft)
{
    DocContext* d = doc_window();
    // The strip has to be switched on and laid out before toolstrip_rect can be used to aim the
    // clicks.
    d->view_flags |= VIEW_TOOLS;
    doc_layout(d, 1);
    xvt_headless_focus(d->window);
    const auto click_cell = [d](int32_t tool) {
        // The index is looked up for each click, because entering and leaving change the tool
        // list. It counts from 1, so tool 3 is clicked 2.5 cells below the top. A failed ASSERT
        // here ends only the lambda, not the test.
        const int p = tool_index(d, tool);
        ASSERT_GE(p, 1) << "tool " << tool;
        const RCT& s = d->view.toolstrip_rect;
        const short h = short(s.left + TOOL_CELL / 2), v = short(s.top + TOOL_CELL * (p - 1) + TOOL_CELL / 2);
        xvt_headless_mouse(d->window, E_MOUSE_DOWN, h, v);
        xvt_headless_mouse(d->window, E_MOUSE_UP, h, v);
        // Events still waiting are handled here, before the caller looks at the mode or the tool.
        xvt_app_process_pending_events();
    };
    DocObject* o = add_vector(d, {{0x000000, {square(20, 20, 40)}}}, 0, 0);
    // The object is used twice in a row, so the last pass enters the editor again after it was
    // already left with that object.
    for (bool with_object : {false, true, true}) {
        SCOPED_TRACE(with_object ? "an object" : "nothing selected");
        sel_clear(d, 0);
        if (with_object) sel_add(d, o, 1, 0);
        click_cell(TOOL_DIGITIZE);
        ASSERT_TRUE(d->kind & WINKIND_POINT_EDIT) << "the point editor entered";
        click_cell(DIGI_TOOL_LEAVE);
        ASSERT_FALSE(d->kind & WINKIND_POINT_EDIT) << "the point editor left";
        click_cell(TOOL_ZOOM);
        EXPECT_EQ(d->tool, TOOL_ZOOM);
        click_cell(TOOL_SELECT);
        EXPECT_EQ(d->tool, TOOL_SELECT);
    }
}

// The refusal must come before anything is switched over: neither the window kind nor the event
// filter may have changed.
TEST_F(DigiMode, MoreThanOneSelectedObjectIsRefused)
{
    DocContext* d = doc_window();
    DocObject* a = add_vector(d, {{0x000000, {square(0, 0, 5)}}});
    DocObject* b = obj_create(d, OBJ_VECTOR);
    sel_clear(d, 0);
    sel_add(d, a, 0, 0);
    sel_add(d, b, 0, 0);
    EXPECT_EQ(digi_enter(d), -20);
    EXPECT_FALSE(d->kind & WINKIND_POINT_EDIT);
    EXPECT_EQ(d->event_filter, nullptr);
}

// The limit lies between 3 and 4 pixels in either direction. A press alone sets button_down; the
// rubber band opens only with a move beyond the limit.
TEST_F(DigiMode, AMoveOfThreePixelsIsAClickAndFourADrag)
{
    DocContext* d = editing();
    const PNT c = centre(d);
    struct Case {
        int move;
        bool drag;
    } cases[] = {{3, false}, {4, true}, {-3, false}, {-4, true}};
    for (const Case& k : cases) {
        // Selected anew for each case, because a click on nothing clears the loops and the next
        // case needs them selected to show a difference.
        digi_select_all(d, 1);
        xvt_headless_mouse(d->window, E_MOUSE_DOWN, c.h, c.v);
        EXPECT_TRUE(d->button_down) << k.move;
        xvt_headless_mouse(d->window, E_MOUSE_MOVE, short(c.h + k.move), c.v);
        EXPECT_EQ(d->rubber_active != 0, k.drag) << k.move << ": a drag on nothing opens a rubber band";
        xvt_headless_mouse(d->window, E_MOUSE_UP, short(c.h + k.move), c.v);
        EXPECT_FALSE(d->button_down) << k.move;
        EXPECT_FALSE(d->rubber_active) << k.move;
        EXPECT_EQ(digi_state()->total_selected, 0) << k.move << ": no point stays selected";
        EXPECT_EQ((digi_state()->table.loops[0].flags & DLF_SELECTED) != 0, k.drag)
            << k.move << ": a click on nothing deselects the loops, a band beside them keeps them";
        EXPECT_TRUE(d->kind & WINKIND_POINT_EDIT) << "the editor's filter took the events";
    }
    // Vertically the same.
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, c.h, c.v);
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, c.h, short(c.v + 4));
    EXPECT_TRUE(d->rubber_active);
    xvt_headless_mouse(d->window, E_MOUSE_UP, c.h, short(c.v + 4));
}

// Space goes from the reference point tool to selection, and a second space goes back, so the tool
// used before has to be remembered across the switch.
TEST_F(DigiMode, SpaceSwapsBetweenTheSelectionToolAndTheOneBefore)
{
    DocContext* d = editing();
    EXPECT_EQ(digi_switch_tool(d, DIGI_TOOL_REFPOINT), 1);
    EXPECT_EQ(d->tool, DIGI_TOOL_REFPOINT);
    xvt_headless_key(d->window, ' ');
    EXPECT_EQ(d->tool, DIGI_TOOL_SELECT);
    xvt_headless_key(d->window, ' ');
    EXPECT_EQ(d->tool, DIGI_TOOL_REFPOINT);
    EXPECT_EQ(digi_switch_tool(d, DIGI_TOOL_REFPOINT), 0) << "no change";
}

// Two conditions block the key, and each is tried alone: first the missing DOC_CAN_DELETE, then a
// running drag with the flag set. Only when both are out of the way does the loop go.
TEST_F(DigiMode, DeleteActsOnlyOnSelectedPoints)
{
    DocContext* d = editing();
    digi_select_all(d, 1);
    d->doc_flags &= ~DOC_CAN_DELETE;
    xvt_headless_key(d->window, K_DEL);
    EXPECT_EQ(digi_state()->table.count, 1u);
    EXPECT_NE(d->first_object, nullptr);
    // Not while points are dragged.
    d->doc_flags |= DOC_CAN_DELETE;
    digi_state()->drag_active = 1;
    xvt_headless_key(d->window, K_DEL);
    EXPECT_EQ(digi_state()->table.count, 1u);
    digi_state()->drag_active = 0;
    xvt_headless_key(d->window, K_DEL);
    EXPECT_EQ(digi_state()->table.count, 0u) << "the whole selected loop goes";
    EXPECT_NE(d->first_object, nullptr) << "the object stays";
}

TEST_F(DigiMode, F12TogglesTheFilledDisplay)
{
    DocContext* d = editing();
    // The starting state is read, not assumed. The conversion to bool matters because the masked
    // flag is a bit value that need not be 1.
    const bool filled = d->view_flags & VIEW_FILLED;
    xvt_headless_key(d->window, K_F12);
    EXPECT_NE(bool(d->view_flags & VIEW_FILLED), filled);
    xvt_headless_key(d->window, K_F12);
    EXPECT_EQ(bool(d->view_flags & VIEW_FILLED), filled);
}

// A selection message is enough to swap the edited object: the first gets its loops back into its
// outline and the second is loaded, without leaving the editor in between.
TEST_F(DigiMode, ASelectionChangeReloadsTheEditor)
{
    DocContext* d = editing();
    DocObject* first = digi_state()->object;
    DocObject* other = obj_create(d, OBJ_VECTOR);
    logo_obj_set_container(d, other, container_of({{0x00FF00, {square(100, 100, 5), square(120, 100, 5)}}}));
    obj_recompute(d, other);
    sel_clear(d, 0);
    sel_add(d, other, 0, 0);
    ObjMsgRecord rec{MSGREC_OBJECT, int32_t(sizeof rec), d, other};
    bus_broadcast(WIN_MSG_SELECTION, &rec, 0);
    EXPECT_EQ(digi_state()->object, other);
    EXPECT_EQ(digi_state()->table.count, 2u);
    EXPECT_EQ(pools_of(first->outline).size(), 1u) << "the first object got its loops back";
    // Its editing is one step; the second object's step is open, and a
    // point moved there closes with it.
    ASSERT_EQ(d->undo->outer->count, 2);
    EXPECT_EQ(d->undo->outer->entries[0].action, DIGI_ACT_POINTS);
    EXPECT_EQ(d->undo->outer->entries[1].action, DIGI_ACT_POINTS);
    PathPoint* buf = nullptr;
    const int idx = dc_lockLoop(other, 0, &buf);
    // Changed directly in the locked buffer, from 105 to 108; releasing with DCE_CHANGED reports
    // the edit.
    buf[1].x += 3;
    digi_release_loop(other, idx, DCE_CHANGED);
    ASSERT_EQ(digi_leave(d), 0);
    EXPECT_EQ(d->undo->count, 2);
}
}  // namespace

namespace {

class DigiColour : public DigiTest {};

// Loop 0 stays unselected and keeps its layer, while loops 1 and 2 share a new one. After leaving,
// the outline therefore has two layers, the second with two loops.
TEST_F(DigiColour, AColourFromTheColourBarGoesToTheSelectedLoops)
{
    DocContext* d = doc_window();
    DocObject* o = add_vector(d, {{0x000000, {square(0, 0, 5), square(10, 0, 5), square(20, 0, 5)}}});
    ASSERT_EQ(digi_enter(d), 0);
    digi_state()->table.loops[1].flags |= DLF_SELECTED;
    digi_state()->table.loops[2].flags |= DLF_SELECTED;
    ColorSpec red{};
    col_rgb_to_spec(0xFF0000, &red);
    // The record carries only a pointer to the colour, so red has to live until the broadcast
    // returns.
    MsgColorRecord rec{MSGREC_COLOR, int32_t(sizeof rec), d, nullptr, 0, 0, &red, 0, 0};
    bus_broadcast(VIEW_MSG_COLOR_PICKED, &rec, 0);
    const DigiLoop* l = digi_state()->table.loops;
    EXPECT_NE(l[1].layer, l[0].layer);
    EXPECT_EQ(l[2].layer, l[1].layer) << "the next loop joins the layer of the colour before it";
    EXPECT_TRUE(o->opmask & OPM_COLOR);
    ASSERT_EQ(digi_leave(d), 0);
    ASSERT_EQ(cnta_layer_count(o->outline), 2);
    ColorSpec c{};
    layr_get_colour(cnta_layer(o->outline, 1), &c);
    EXPECT_STREQ(c.name, red.name);
    EXPECT_EQ(layr_pool_count(cnta_layer(o->outline, 1)), 2);
    // All loops one colour again: the object takes it.
    ASSERT_EQ(digi_enter(d), 0);
    for (uint32_t i = 0; i < digi_state()->table.count; ++i) digi_state()->table.loops[i].flags |= DLF_SELECTED;
    EXPECT_EQ(digi_colour_command(d, &red), 0);
    EXPECT_FALSE(o->opmask & OPM_COLOR);
    EXPECT_STREQ(o->color_spec.name, red.name);
    EXPECT_EQ(digi_colour_command(d, nullptr), -10);
}
}  // namespace

namespace {

class DigiTablet : public DigiTest {};

// The same press, drag and release as with the mouse, but sent as user events whose id gives the
// kind and whose pointer gives the place.
TEST_F(DigiTablet, TabletEventsActAsPointerEvents)
{
    DocContext* d = doc_window();
    add_vector(d, {{0x000000, {square(20, 20, 40)}}}, 0, 0);
    ASSERT_EQ(digi_enter(d), 0);
    xvt_headless_focus(d->window);
    const RCT& c = d->view.client_rect;
    DigiPointerRecord at{PNT{short((c.top + c.bottom) / 2), short((c.left + c.right) / 2)}, false, false};
    EVENT ev{};
    ev.type = E_USER;
    ev.v.user.id = DIGI_TABLET_DOWN;
    ev.v.user.ptr = &at;
    xvt_win_dispatch_event(d->window, &ev);
    EXPECT_TRUE(d->button_down);
    // The event still points to this record, so the new place is seen without setting the pointer
    // again. The record must outlive each dispatch.
    at.where.h = short(at.where.h + 10);
    ev.v.user.id = DIGI_TABLET_MOVE;
    xvt_win_dispatch_event(d->window, &ev);
    EXPECT_TRUE(d->rubber_active) << "moved 10 pixels from the press: a drag";
    ev.v.user.id = DIGI_TABLET_UP;
    xvt_win_dispatch_event(d->window, &ev);
    EXPECT_FALSE(d->button_down);
    EXPECT_FALSE(d->rubber_active);
}
}  // namespace

namespace {

class DigiTwoWindows : public DigiTest {};

// The editor state is shared by the windows, so entering b has to finish a first. Nothing here
// calls digi_leave() for a, yet its edit must survive.
TEST_F(DigiTwoWindows, EnteringASecondWindowLeavesTheFirstWithItsEdits)
{
    DocContext* a = doc_window();
    DocObject* oa = add_vector(a, {{0x000000, {square(10, 10, 10)}}});
    DocContext* b = doc_window();
    add_vector(b, {{0x000000, {square(50, 50, 10), square(70, 50, 10)}}});
    ASSERT_EQ(digi_enter(a), 0);
    PathPoint* buf = nullptr;
    const int idx = dc_lockLoop(oa, 0, &buf);
    // Moves the corner from 20 to 24 in document coordinates. The outline holds points relative to
    // the object, which is why the check below adds oa->x.
    buf[1].x = 24;
    digi_release_loop(oa, idx, DCE_CHANGED);
    ASSERT_EQ(digi_enter(b), 0);
    EXPECT_FALSE(a->kind & WINKIND_POINT_EDIT);
    EXPECT_TRUE(b->kind & WINKIND_POINT_EDIT);
    EXPECT_EQ(digi_state()->table.count, 2u);
    EXPECT_NEAR(pools_of(oa->outline)[0][1].x + oa->x, 24, 1e-9);
}
}  // namespace
