// The document window's event handler, played through the headless
// toolkit: the click slop, double clicks, the text tool's press, the keys,
// the busy window of a plot job, the order of the filters, the tablet's
// event kinds and an update that arrives while another is painted.
#include "docwin_fixture.h"

#include "core/bus.h"
#include "core/msgcodes.h"
#include "document/eventstate.h"
#include "document/jobhold.h"
#include "document/select.h"
#include "document/undo.h"
#include "plot/plot.h"
#include "plot/plotwin.h"
#include "core/arry.h"
#include "ui/docevent.h"
#include "ui/guide.h"
#include "ui/panel.h"
#include "ui/tool.h"
#include "ui/viewdrag.h"
#include "ui/viewtrack.h"

using namespace docwin_test;

namespace {

// The event filter's turns, in order.
std::vector<std::string>& calls()
{
    static std::vector<std::string> c;
    return c;
}
// The point-data dialog (the edit dialog of the fixture's vector objects)
// was shown since the last clear.
bool edit_dialog_shown()
{
    for (const XvtShown& s : xvt_headless_shown())
        if (s.kind == SHOWN_DIALOG && s.rid == 143) return true;
    return false;
}
int16_t recording_filter(DocContext*, EVENT*)
{
    calls().push_back("filter");
    return 0;
}

class DocEvents : public DocWinTest {
  protected:
    DocContext* d = nullptr;
    DocObject* obj = nullptr;

    void SetUp() override
    {
        DocWinTest::SetUp();
        d = window_doc(900, 600);
        ASSERT_NE(d, nullptr);
        d->page_width = 297;
        d->page_height = 210;
        set_view(d, 0, 0, 1.0);
        obj = add_object(d, {box(20, 20, 80, 80)}, 0xFF0000);
        ASSERT_NE(obj, nullptr);
        xvt_headless_focus(d->window);
        calls().clear();
    }
    void TearDown() override
    {
        plot_job().job_context = nullptr;
        xvt_win_release_pointer();
        DocWinTest::TearDown();
    }

    void mouse(EVENT_TYPE type, PNT p) { xvt_headless_mouse(d->window, type, p.h, p.v); }
    void key(int ch, bool shift = false) { xvt_headless_key(d->window, ch, shift); }
    static PNT shifted(PNT p, int dh, int dv) { return PNT{short(p.v + dv), short(p.h + dh)}; }
    // Clicks at the point: press and release.
    void click(PNT p)
    {
        mouse(E_MOUSE_DOWN, p);
        mouse(E_MOUSE_UP, p);
    }
};

// A release after moving at most 3 pixels either way picks the object; a
// move of 4 pixels one way starts a drag at once instead (a rubber band,
// since the selection tool draws one on empty space).
TEST_F(DocEvents, ThreePixelsStillClickFourStartADrag)
{
    struct Case {
        const char* what;
        int dh1, dv1, dh2, dv2;
        bool click;
    };
    const Case cases[] = {
        {"3 right and down", 3, 3, 2, 3, true},
        {"3 left and up", -3, -3, -3, -2, true},
        {"4 right", 4, 0, 5, 0, false},
        {"4 up", 0, -4, 0, -5, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sel_clear(d, 0);
        calls().clear();
        // A fresh point each time: a move to where the last one ended is
        // no move.
        const PNT p = at(d, 30 + 8 * n, 40 + 5 * n);
        ++n;
        mouse(E_MOUSE_DOWN, p);
        EXPECT_EQ(doc_events().press_pending, 1);
        EXPECT_EQ(xvt_win_get_trapped(), d->window);
        mouse(E_MOUSE_MOVE, shifted(p, c.dh1, c.dv1));
        EXPECT_EQ(doc_events().press_pending, c.click ? 1 : 0);
        EXPECT_EQ(d->rubber_active != 0, !c.click);
        mouse(E_MOUSE_MOVE, shifted(p, c.dh2, c.dv2));
        EXPECT_EQ(d->rubber_active != 0, !c.click);
        mouse(E_MOUSE_UP, shifted(p, c.dh2, c.dv2));
        // The click picks the object; the band drawn across it too.
        EXPECT_EQ(d->selected_count, 1);
        EXPECT_EQ(d->button_down, 0);
        EXPECT_EQ(doc_events().press_pending, 0);
        EXPECT_EQ(xvt_win_get_trapped(), NULL_WIN);
    }
}

// A drag that starts inside a selected object moves it; one on a handle
// scales it; with the rotation tool a handle rotates.
TEST_F(DocEvents, DragStartsByTheHitAndTheToolsFlags)
{
    click(at(d, 50, 50));
    ASSERT_EQ(d->selected_count, 1);
    struct Case {
        const char* what;
        int32_t tool;
        DPoint from;  // y, x
        const char* begin;
    };
    const Case cases[] = {
        {"inside, selection tool", TOOL_SELECT, {50, 50}, "move"},
        {"top-left handle, selection tool", TOOL_SELECT, {80, 20}, "scale"},
        {"top-left handle, rotation tool", TOOL_ROTATE, {80, 20}, "rotate"},
        {"inside, rotation tool", TOOL_ROTATE, {50, 50}, "move"},
        {"empty space, rotation tool: no rubber band", TOOL_ROTATE, {60, 150}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d->tool = c.tool;
        calls().clear();
        const PNT p = view_world_to_window(d, &c.from);
        const int32_t steps = d->undo ? d->undo->count : 0;
        mouse(E_MOUSE_DOWN, p);
        mouse(E_MOUSE_MOVE, shifted(p, 10, 0));
        mouse(E_MOUSE_MOVE, shifted(p, 12, 0));
        // What runs while the button is down.
        std::vector<std::string> running;
        if (d->rubber_active) running.push_back("rubber band");
        if (d->interaction == IA_MOVE) running.push_back("move");
        if (d->interaction == IA_SCALE) running.push_back("scale");
        if (d->interaction == IA_ROTATE) running.push_back("rotate");
        mouse(E_MOUSE_UP, shifted(p, 12, 0));
        EXPECT_EQ(running, c.begin ? std::vector<std::string>{c.begin} : std::vector<std::string>{});
        EXPECT_EQ(d->interaction, IA_NONE);
        EXPECT_EQ(d->selected_count, 1);
        // The next case starts from the object as it was.
        if (d->undo && d->undo->count > steps) undo_undo(d);
    }
}

// The pointer's moves come merged when the program lags behind or a quick
// hand is faster than its frames: a drag whose only move past the click's
// slop jumps to where the button then rests and comes up. That move begins
// the drag, and the drag follows it at once: while the button rests there
// the band spans it and the status line shows its size, the moved frames
// or the handle's new frame stand there; the release ends the drag there.
// The band reaches the object and selects it; a press inside the selected
// object moves it; a press on its right-middle handle widens it.
TEST_F(DocEvents, ADragWhoseMovesCameMergedFollowsItsOneMove)
{
    struct Case {
        const char* what;
        double x0, y0, x1, y1;  // mm
        bool selected_first;
        int running;  // what runs while the button rests: IA_NONE for the band
        double grow;  // mm the object's right edge moves beyond its move
    };
    const Case cases[] = {
        {"band from empty space into the object", 10, 10, 30, 30, false, IA_NONE, 0},
        {"inside the selected object", 50, 50, 60, 45, true, IA_MOVE, 0},
        {"the selected object's right-middle handle", 80, 50, 104, 50, true, IA_SCALE, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sel_clear(d, 0);
        if (c.selected_first) click(at(d, 50, 50));
        ASSERT_EQ(d->selected_count, c.selected_first ? 1 : 0);
        const DRect before = obj->bbox;
        const PNT from = at(d, c.x0, c.y0), to = at(d, c.x1, c.y1);
        mouse(E_MOUSE_DOWN, from);
        mouse(E_MOUSE_MOVE, to);
        EXPECT_EQ(doc_events().press_pending, 0);
        EXPECT_EQ(d->interaction, c.running);
        if (c.running == IA_NONE) {
            EXPECT_EQ(d->rubber_active, 1);
            EXPECT_NEAR(d->rubber_band.right, c.x1, 0.6);
            EXPECT_NEAR(d->rubber_band.bottom, c.y1, 0.6);
            PropPanel* p = docwin_of(d)->status_panel;
            ASSERT_NE(p, nullptr);
            EXPECT_NEAR(p->items[panel_find_item(p, STATUS_W)].value.d, c.x1 - c.x0, 0.6);
            EXPECT_NEAR(p->items[panel_find_item(p, STATUS_H)].value.d, c.y1 - c.y0, 0.6);
        } else if (c.running == IA_MOVE) {
            EXPECT_EQ(drag_state.move_h, to.h - from.h);
            EXPECT_EQ(drag_state.move_v, to.v - from.v);
        } else {
            EXPECT_NEAR(obj->frame.right, before.right + c.grow, 0.6);
        }
        mouse(E_MOUSE_UP, to);
        EXPECT_EQ(d->rubber_active, 0);
        EXPECT_EQ(d->interaction, IA_NONE);
        EXPECT_EQ(d->selected_count, 1);
        EXPECT_EQ(d->current_object, obj);
        const double dx = c.running == IA_MOVE ? c.x1 - c.x0 : 0, dy = c.running == IA_MOVE ? c.y1 - c.y0 : 0;
        EXPECT_NEAR(obj->bbox.left, before.left + dx, 0.6);
        EXPECT_NEAR(obj->bbox.bottom, before.bottom + dy, 0.6);
        EXPECT_NEAR(obj->bbox.right, before.right + dx + c.grow, 0.6);
        if (d->undo && d->undo->count) undo_undo(d);
    }
}

// Shift is the selection tool's modifier: a click with it adds the object
// under the pointer to the selection and takes a selected one out again; a
// click on empty space with it keeps the selection; a plain click selects
// one object alone.
TEST_F(DocEvents, ShiftClickAddsAndRemoves)
{
    DocObject* second = add_object(d, {box(100, 20, 150, 80)}, 0x0000FF);
    DocObject* third = add_object(d, {box(170, 20, 220, 80)}, 0x00FF00);
    auto shift_click = [&](PNT p) {
        xvt_headless_mouse(d->window, E_MOUSE_DOWN, p.h, p.v, true);
        xvt_headless_mouse(d->window, E_MOUSE_UP, p.h, p.v, true);
    };
    click(at(d, 50, 50));
    ASSERT_EQ(d->selected_count, 1);
    shift_click(at(d, 125, 50));
    EXPECT_EQ(d->selected_count, 2);
    EXPECT_TRUE(sel_is_selected(d, obj) && sel_is_selected(d, second));
    EXPECT_EQ(d->current_object, second) << "the object added is the current one";
    shift_click(at(d, 195, 50));
    EXPECT_EQ(d->selected_count, 3);
    shift_click(at(d, 125, 50));
    EXPECT_EQ(d->selected_count, 2);
    EXPECT_FALSE(sel_is_selected(d, second)) << "a Shift+click on a selected object takes it out";
    EXPECT_TRUE(sel_is_selected(d, obj) && sel_is_selected(d, third));
    shift_click(at(d, 260, 150));
    EXPECT_EQ(d->selected_count, 2) << "a Shift+click on nothing keeps the selection";
    EXPECT_EQ(d->select_extend, 0) << "the switch holds only for the click";
    click(at(d, 125, 50));
    EXPECT_EQ(d->selected_count, 1);
    EXPECT_TRUE(sel_is_selected(d, second));
}

// The double click selects the object alone and opens its dialog; the
// release that follows it picks nothing (with Shift-style extending on, a
// pick would have dropped the object from the selection again).
TEST_F(DocEvents, ReleaseAfterADoubleClickDoesNothing)
{
    DocObject* other = add_object(d, {box(100, 20, 150, 80)}, 0x0000FF);
    click(at(d, 125, 50));
    ASSERT_EQ(d->current_object, other);
    const PNT p = at(d, 50, 50);
    click(p);
    calls().clear();
    xvt_headless_clear_shown();
    mouse(E_MOUSE_DBL, p);
    EXPECT_EQ(doc_events().double_click_pending, 1);
    EXPECT_EQ(d->selected_count, 1);
    EXPECT_EQ(d->current_object, obj);
    EXPECT_TRUE(edit_dialog_shown());
    d->select_extend = 1;
    calls().clear();
    mouse(E_MOUSE_UP, p);
    EXPECT_EQ(doc_events().double_click_pending, 0);
    EXPECT_EQ(d->selected_count, 1);
    EXPECT_EQ(d->current_object, obj);
    d->select_extend = 0;
}

// The text tool starts editing on the press and leaves the pointer free;
// the selection tool captures it until the release.
TEST_F(DocEvents, TextToolEditsAtOnceWithoutCapture)
{
    const PNT p = at(d, 150, 60);
    d->tool = TOOL_TEXT;
    DocObject* const last = d->last_object;
    xvt_headless_clear_shown();
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 26 /* Cancel */); });
    mouse(E_MOUSE_DOWN, p);
    // A new text asks for its attributes; cancelled, it leaves no object.
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_EQ(xvt_headless_shown().back().rid, 153);
    EXPECT_EQ(d->last_object, last);
    EXPECT_EQ(xvt_win_get_trapped(), NULL_WIN);
    EXPECT_EQ(d->button_down, 0);
    mouse(E_MOUSE_UP, p);

    d->tool = TOOL_SELECT;
    calls().clear();
    xvt_headless_clear_shown();
    mouse(E_MOUSE_DOWN, p);
    EXPECT_TRUE(xvt_headless_shown().empty());
    EXPECT_EQ(xvt_win_get_trapped(), d->window);
    EXPECT_EQ(d->button_down, 1);
    mouse(E_MOUSE_UP, p);
    EXPECT_EQ(xvt_win_get_trapped(), NULL_WIN);
}

// Space goes from the selection tool to the tool used before it and back.
TEST_F(DocEvents, SpaceTogglesSelectionAndThePreviousTool)
{
    tool_select(d, TOOL_MEASURE);
    tool_select(d, TOOL_SELECT);
    ASSERT_EQ(d->tool, TOOL_SELECT);
    ASSERT_EQ(docwin_of(d)->previous_tool, TOOL_MEASURE);
    for (int32_t want : {TOOL_MEASURE, TOOL_SELECT, TOOL_MEASURE}) {
        key(' ');
        EXPECT_EQ(d->tool, want);
    }
}

// F12 switches the filled display, F11 smooth curves, Delete runs the
// delete command when the document allows it.
TEST_F(DocEvents, FunctionKeysAndDelete)
{
    const int32_t mode = d->draw_mode;
    key(K_F12);
    EXPECT_NE(d->draw_mode, mode);
    key(K_F12);
    EXPECT_EQ(d->draw_mode, mode);
    const uint32_t smooth = d->view_flags & VIEW_SMOOTH;
    key(K_F11);
    EXPECT_NE(d->view_flags & VIEW_SMOOTH, smooth);

    static std::vector<MENU_TAG> commands;
    commands.clear();
    BusSubscriber* sub = bus_subscribe(
        [](uint32_t code, void* data, intptr_t) {
            if (code == MENU_MSG_COMMAND) commands.push_back(static_cast<MsgRecMenu*>(data)->command);
            return code == MENU_MSG_COMMAND ? 1 : 0;
        },
        MSG_CLASS_MENU, 100, 0);
    d->doc_flags &= ~DOC_CAN_DELETE;
    key(K_DEL);
    EXPECT_TRUE(std::find(commands.begin(), commands.end(), 524) == commands.end());
    d->doc_flags |= DOC_CAN_DELETE;
    key(K_DEL);
    EXPECT_TRUE(std::find(commands.begin(), commands.end(), 524) != commands.end());
    bus_unsubscribe(sub);
}

// While the plot job works on the document, its window takes no clicks,
// drags, double clicks, close box, Tab, F2 or Enter; it still paints and
// runs the menu commands that only show. The same steps act once the job
// is over.
TEST_F(DocEvents, BusyWindowIgnoresInputButPaintsAndRunsCommands)
{
    DocObject* second = add_object(d, {box(100, 20, 150, 80)}, 0x0000FF);
    for (bool busy : {true, false}) {
        SCOPED_TRACE(busy ? "busy" : "idle");
        // The job holds the document; the headless input comes in through
        // its waits.
        JobHold job;
        job.kind = JOB_PLOT;
        job.doc = d;
        std::unique_ptr<JobHoldScope> hold(busy ? new JobHoldScope(job) : nullptr);
        sel_clear(d, 0);
        d->current_object = nullptr;
        calls().clear();
        xvt_headless_clear_shown();

        click(at(d, 50, 50));
        EXPECT_EQ(d->selected_count, busy ? 0 : 1);
        const PNT p = at(d, 200, 60);
        mouse(E_MOUSE_DOWN, p);
        mouse(E_MOUSE_MOVE, shifted(p, 10, 0));
        mouse(E_MOUSE_MOVE, shifted(p, 20, 0));
        EXPECT_EQ(d->rubber_active != 0, !busy);
        mouse(E_MOUSE_UP, shifted(p, 20, 0));

        // The double click follows a click at its place.
        click(at(d, 50, 50));
        d->current_object = obj;
        mouse(E_MOUSE_DBL, at(d, 50, 50));
        EXPECT_EQ(edit_dialog_shown(), !busy);
        mouse(E_MOUSE_UP, at(d, 50, 50));

        calls().clear();
        xvt_headless_clear_shown();
        sel_clear(d, 0);
        d->current_object = obj;
        key(K_TAB);
        EXPECT_EQ(d->current_object == obj, busy);
        // F2 takes the margins from the selection (Tab selected one).
        d->margin_left = 7;
        key(K_F2);
        EXPECT_EQ(d->margin_left != 7, !busy);
        d->current_object = second;
        key(K_ENTER);
        EXPECT_EQ(edit_dialog_shown(), !busy);

        if (busy) {
            xvt_headless_close_box(d->window);
            EXPECT_TRUE(xvt_vobj_is_valid(d->window));
        }

        painted().clear();
        repaint(d);
        EXPECT_FALSE(painted().empty());
        const uint32_t margins = d->view_flags & VIEW_MARGINS;
        xvt_headless_menu(d->window, 1038);
        EXPECT_NE(d->view_flags & VIEW_MARGINS, margins);
    }
}

// The window's own filter sees every event first, then keyboard nudging:
// every key, and every event while nudging runs, which ends the nudging
// and passes the event on; the guide lines only after both.
TEST_F(DocEvents, NudgingSeesKeysFirst)
{
    ASSERT_EQ(guide_init(), 0);
    ASSERT_EQ(guide_list_new(d), 0);
    d->event_filter = recording_filter;
    sel_clear(d, 0);
    sel_add(d, obj, 1, 0);
    key(K_UP);
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ(calls()[0], "filter");
    EXPECT_EQ(d->interaction, IA_NUDGE);
    // A press on the top ruler while nudging: the preview goes, and the
    // guide lines still take the press and pull a guide out.
    calls().clear();
    const RCT& top = d->view.hruler_rect;
    const PNT ruler{short((top.top + top.bottom) / 2), short(top.left + 200)};
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, ruler.h, ruler.v);
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ(calls()[0], "filter");
    EXPECT_EQ(d->interaction, IA_NONE);
    const PNT inside = at(d, 150, 100);
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, inside.h, inside.v);
    xvt_headless_mouse(d->window, E_MOUSE_UP, inside.h, inside.v);
    EXPECT_EQ(arry_count(d->guides), 1);
    EXPECT_EQ(obj->y, 0.0);  // nothing moved: Enter never came
    d->event_filter = nullptr;
    guide_exit();
}

// The tablet's kinds 70, 71 and 73 act as the mouse's press, release and
// double click.
TEST_F(DocEvents, TabletKindsActAsMouseEvents)
{
    xvt_headless_clear_shown();
    EVENT ev{};
    ev.v.mouse.where = at(d, 50, 50);
    ev.type = E_TABLET_DOWN;
    xvt_win_dispatch_event(d->window, &ev);
    EXPECT_EQ(d->button_down, 1);
    ev.type = E_TABLET_UP;
    xvt_win_dispatch_event(d->window, &ev);
    EXPECT_EQ(d->button_down, 0);
    EXPECT_EQ(d->selected_count, 1);
    ev.type = E_TABLET_DBL;
    xvt_win_dispatch_event(d->window, &ev);
    EXPECT_EQ(doc_events().double_click_pending, 1);
    EXPECT_TRUE(edit_dialog_shown());
    ev.type = E_TABLET_UP;
    xvt_win_dispatch_event(d->window, &ev);
    EXPECT_EQ(doc_events().double_click_pending, 0);
}

// The right button opens the tool's context palette; its release picks
// from it and closes it.
TEST_F(DocEvents, RightButtonOpensTheContextPalette)
{
    EVENT ev{};
    ev.type = E_MOUSE_DOWN;
    ev.v.mouse.where = at(d, 200, 60);
    ev.v.mouse.button = 1;
    xvt_win_dispatch_event(d->window, &ev);
    EXPECT_EQ(doc_events().right_button_down, 1);
    EXPECT_EQ(d->interaction, IA_PALETTE);
    EXPECT_NE(tool_palette_top(), nullptr);
    ev.type = E_MOUSE_UP;
    xvt_win_dispatch_event(d->window, &ev);
    EXPECT_EQ(doc_events().right_button_down, 0);
    EXPECT_EQ(tool_palette_top(), nullptr);
    EXPECT_EQ(d->interaction, IA_NONE);
}

// A move in the drawing area sets the tool's cursor and shows the pointer
// in the status line; outside it the arrow comes back.
TEST_F(DocEvents, MovesShowThePointerAndTheCursor)
{
    d->tool = TOOL_ZOOM;  // the zoom tool's own cursor (128)
    mouse(E_MOUSE_MOVE, at(d, 100, 50));
    EXPECT_EQ(xvt_win_get_cursor(d->window), 128);
    EXPECT_EQ(docwin_of(d)->cursor_set, 1);
    PropPanel* p = docwin_of(d)->status_panel;
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->items[panel_find_item(p, STATUS_POINTER_X)].value.d, 100, 0.5);
    EXPECT_NEAR(p->items[panel_find_item(p, STATUS_POINTER_Y)].value.d, 50, 0.5);
    EXPECT_NEAR(d->pointer.x, 100, 0.5);
    mouse(E_MOUSE_MOVE, PNT{short(d->view.client_rect.top + 10), short(d->view.client_rect.left - 5)});
    EXPECT_EQ(xvt_win_get_cursor(d->window), CURSOR_ARROW);
    EXPECT_EQ(docwin_of(d)->cursor_set, 0);
}

// An update that arrives while another is painted is not lost: the window
// paints its area once the running paint is over, and the nesting count
// is back where it was.
DocContext* g_nested_doc = nullptr;
DocObject* g_nested_obj = nullptr;
int g_nested_sent = 0;
int nest_on_paint_end(uint32_t code, void*, intptr_t)
{
    if (code != WIN_MSG_DIB_PAINT_END || !g_nested_doc || g_nested_sent) return 0;
    g_nested_sent = 1;
    EXPECT_EQ(doc_events().paint_nesting, 1);
    // The object goes while the window paints: the update for its place
    // comes in the middle of the paint.
    g_nested_obj->flags |= OBJF_HIDDEN;
    EVENT ev{};
    ev.type = E_UPDATE;
    ev.v.update.rct = g_nested_doc->view.client_rect;
    xvt_win_dispatch_event(g_nested_doc->window, &ev);
    EXPECT_EQ(doc_events().paint_nesting, 1);
    return 0;
}

TEST_F(DocEvents, NestedUpdateIsPaintedAfterwards)
{
    const PNT centre = at(d, 50, 50);
    docwin_set_fill_display(d, 1);
    repaint(d);
    ASSERT_EQ(pixels(d->window).at(centre.h, centre.v), 0xFF0000u);
    g_nested_doc = d;
    g_nested_obj = obj;
    g_nested_sent = 0;
    BusSubscriber* sub = bus_subscribe(nest_on_paint_end, MSG_CLASS_WINDOW, 0, 0);
    const int16_t before = doc_events().paint_nesting;
    xvt_dwin_invalidate_rect(d->window, nullptr);
    xvt_dwin_update(d->window);
    bus_unsubscribe(sub);
    g_nested_doc = nullptr;
    ASSERT_EQ(g_nested_sent, 1);
    EXPECT_EQ(doc_events().paint_nesting, before);
    // The outer paint drew the object before it went.
    EXPECT_EQ(pixels(d->window).at(centre.h, centre.v), 0xFF0000u);
    // The waiting update is painted by the event loop.
    xvt_app_process_pending_events();
    EXPECT_EQ(pixels(d->window).at(centre.h, centre.v), 0xFFFFFFu);
}

}  // namespace
