// Property panel input: press tracking of buttons and toggles, the text
// focus with Tab and the keys a text item takes, the inline number edit
// with its value handed to the window, combo selections and the tooltip.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "core/dlgcombo.h"
#include "panel_fixture.h"

using panel_test::PanelWindow;

namespace {

class PanelInput : public PanelWindow {
  protected:
    // A panel along the window's top: a push button (id 0), a toggle (1), a
    // clickable swatch (2) and a label (3).
    PropPanel* buttons()
    {
        PropPanel* p = panel_new(win, 4, PANEL_DOCK_TOP, callback);
        p->items[0] = item(PANEL_TEXT_BUTTON, 60);
        p->items[1] = item(PANEL_ICON_BUTTON, 0, PITEM_TOGGLE);
        p->items[2] = item(PANEL_SWATCH, 0, PITEM_CLICKABLE);
        p->items[3] = item(PANEL_LABEL, 6);
        // The ids 10 to 13 differ from the indexes 0 to 3, so a test notices when one is taken for
        // the other.
        for (int i = 0; i < 4; ++i) p->items[i].id = 10 + i;
        panel_set_item_text(p, 10, "OK");
        panel_set_item_image(p, 11, 72);
        // The layout has to come before the drawing and before any use of centre(), which needs
        // the item rectangles.
        panel_redraw(p, 0);
        panel_redraw(p, 1);
        return p;
    }
    // A panel of two text items (ids 20, 21) between a label.
    PropPanel* texts()
    {
        PropPanel* p = panel_new(win, 3, PANEL_DOCK_BOTTOM, callback);
        panel_make_text_item(p, &p->items[0], 8, 0);
        p->items[1] = item(PANEL_LABEL, 4);
        panel_make_text_item(p, &p->items[2], 8, 0);
        // The ids are given after the text items are built and do not follow the order of the
        // slots: id 21 is at index 2. Tests that look at p->active compare the index, not the id.
        p->items[0].id = 20, p->items[1].id = 30, p->items[2].id = 21;
        panel_redraw(p, 0);
        panel_redraw(p, 1);
        return p;
    }
    void key(int k) { xvt_headless_key(win, k); }
    std::string text_of(PropPanel* p, int32_t id)
    {
        // The buffer starts empty, so an item that gives no text yields an empty string instead of
        // unset memory.
        char buf[64] = "";
        panel_get_text(p, id, buf, sizeof buf);
        return buf;
    }
};

TEST_F(PanelInput, ButtonsReactOnlyWhenReleasedOverThemselves)
{
    PropPanel* p = buttons();
    // The label serves as a place inside the panel that does not react to the mouse.
    const PNT ok = centre(p, 10), label = centre(p, 13);
    struct Case {
        const char* what;
        std::vector<PNT> moves;  // while the button is held
        PNT release;
        size_t calls;
    } cases[] = {
        {"a click", {}, ok, 1},
        {"dragged off", {label}, label, 0},
        {"dragged off and back", {label, ok}, ok, 1},
    };
    for (const Case& c : cases) {
        // The cases share one panel and its records, so both lists are emptied to count the
        // reports of this case alone.
        calls().clear();
        changes().clear();
        xvt_headless_mouse(win, E_MOUSE_DOWN, ok.h, ok.v);
        // The press traps the pointer, so that moves and the release reach the window wherever
        // they happen. The release has to undo the trap, the tracking flag and both pressed flags,
        // even when the pointer ended up elsewhere.
        EXPECT_TRUE(p->flags & PANEL_TRACKING) << c.what;
        EXPECT_EQ(xvt_win_get_trapped(), win) << c.what;
        EXPECT_TRUE(panel_get_item_flags(p, 10) & PITEM_PRESSED) << c.what;
        for (PNT m : c.moves) xvt_headless_mouse(win, E_MOUSE_MOVE, m.h, m.v);
        xvt_headless_mouse(win, E_MOUSE_UP, c.release.h, c.release.v);
        EXPECT_FALSE(p->flags & PANEL_TRACKING) << c.what;
        EXPECT_EQ(xvt_win_get_trapped(), NULL_WIN) << c.what;
        EXPECT_FALSE(panel_get_item_flags(p, 10) & (PITEM_PRESSED | PITEM_SHOWN_PRESSED)) << c.what;
        // The counts are asserted, not just expected, because the entries are indexed right after.
        // One click gives one report to the callback and one to the window.
        ASSERT_EQ(calls().size(), c.calls) << c.what;
        ASSERT_EQ(changes().size(), c.calls) << c.what;
        if (c.calls) {
            EXPECT_EQ(calls()[0].item, 10);
            EXPECT_EQ(calls()[0].reason, PANEL_REASON_CLICK);
            EXPECT_EQ(changes()[0].item, 10);
            EXPECT_EQ(changes()[0].value, 1);
        }
    }
    // Dragged off, the button shows released; back over it, pressed again.
    xvt_headless_mouse(win, E_MOUSE_DOWN, ok.h, ok.v);
    xvt_headless_mouse(win, E_MOUSE_MOVE, label.h, label.v);
    EXPECT_FALSE(panel_get_item_flags(p, 10) & PITEM_PRESSED);
    xvt_headless_mouse(win, E_MOUSE_MOVE, ok.h, ok.v);
    EXPECT_TRUE(panel_get_item_flags(p, 10) & PITEM_SHOWN_PRESSED);
    // Releasing over the label ends the tracking without a click, so the test leaves no trapped
    // pointer behind.
    xvt_headless_mouse(win, E_MOUSE_UP, label.h, label.v);
}

TEST_F(PanelInput, AToggleClickedTwiceComesBackWithTwoReports)
{
    PropPanel* p = buttons();
    const PNT t = centre(p, 11);
    // The first click is made with the control key held. It must appear in the callback's
    // modifiers and in the window's report, and must be gone again with the second click.
    click(t, true);
    click(t);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].reason, PANEL_REASON_TOGGLE);
    EXPECT_EQ(calls()[0].state, 1);
    EXPECT_EQ(calls()[0].modifiers, PANEL_MOD_CONTROL);
    EXPECT_EQ(calls()[1].state, 0);
    EXPECT_EQ(calls()[1].modifiers, 0);
    ASSERT_EQ(changes().size(), 2u);
    EXPECT_EQ(changes()[0].value, 1);
    EXPECT_EQ(changes()[0].control, 1);
    EXPECT_EQ(changes()[1].value, 0);
    // After two clicks the toggle is back where it started: the release keeps the new state
    // instead of clearing it as for a push button.
    EXPECT_FALSE(panel_get_item_flags(p, 11) & PITEM_PRESSED);
    // A disabled button does not react; a clickable swatch does.
    panel_enable_item(p, 11, 0);
    click(t);
    EXPECT_EQ(calls().size(), 2u);
    click(centre(p, 12));
    ASSERT_EQ(calls().size(), 3u);
    EXPECT_EQ(calls()[2].item, 12);
    EXPECT_EQ(calls()[2].reason, PANEL_REASON_CLICK);
}

TEST_F(PanelInput, TextItemsTakeDigitsAndTabMovesTheFocus)
{
    PropPanel* p = texts();
    click(centre(p, 20));
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].item, 20);
    EXPECT_EQ(calls()[0].reason, PANEL_REASON_ENTER);
    EXPECT_EQ(p->active, 0);
    key('7');
    // A letter is neither entered nor reported, which is why the four keys add three reports to
    // the one for entering.
    key('a');  // swallowed
    key(',');
    key('5');
    // The comma typed is read back as a point: 7, comma, 5 gives 7.5, and after the backspace 7
    // with the point remains.
    EXPECT_EQ(text_of(p, 20), "7.5");
    ASSERT_EQ(calls().size(), 4u);
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(calls()[i].reason, PANEL_REASON_KEY);
    key(K_BS);
    EXPECT_EQ(text_of(p, 20), "7.");
    key(K_ENTER);
    EXPECT_EQ(calls().back().reason, PANEL_REASON_RETURN);
    calls().clear();
    key(K_TAB);
    // The old item is left before the new one is entered. The order matters because the callback
    // can refuse the leave, and then no enter may follow. The label between the two items is
    // passed over.
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].item, 20);
    EXPECT_EQ(calls()[0].reason, PANEL_REASON_LEAVE);
    EXPECT_EQ(calls()[1].item, 21);
    EXPECT_EQ(calls()[1].reason, PANEL_REASON_ENTER);
    EXPECT_EQ(xvt_tx_get_active(win), p->items[2].text_edit);
    // The whole text of the new item is selected: typing replaces it.
    panel_set_text(p, 21, "123");
    // A selection from 0 to -1 covers the whole text, here set by hand because panel_set_text has
    // just replaced the content.
    xvt_tx_set_sel(p->items[2].text_edit, 0, -1);
    key('9');
    EXPECT_EQ(text_of(p, 21), "9");
    // Tab goes round to the first again.
    key(K_TAB);
    EXPECT_EQ(p->active, 0);
}

TEST_F(PanelInput, ARefusedLeaveKeepsTheFocus)
{
    PropPanel* p = texts();
    click(centre(p, 20));
    // The callback now answers 0 to a leave, which refuses it. The first click had to come before,
    // so that there is a focus to keep.
    answer_leave() = 0;
    calls().clear();
    click(centre(p, 21));
    EXPECT_EQ(p->active, 0);
    EXPECT_EQ(xvt_tx_get_active(win), p->items[0].text_edit);
    // A single report, the leave that was refused: item 21 is never entered. Activating it from
    // the program asks the same question and fails with -1.
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].reason, PANEL_REASON_LEAVE);
    EXPECT_EQ(panel_activate_text_item(p, 21), -1);
    answer_leave() = 1;
    EXPECT_EQ(panel_activate_text_item(p, 21), 0);
    EXPECT_EQ(p->active, 2);
    // Losing the window's focus takes it from the text item.
    EVENT ev{};
    // The focus event is handed straight to panel_event, so the platform's real focus stays out of
    // this check.
    ev.type = E_FOCUS;
    ev.v.active = false;
    panel_event(win, &ev);
    EXPECT_EQ(p->active, -1);
    EXPECT_EQ(calls().back().reason, PANEL_REASON_LEAVE);
}

TEST_F(PanelInput, ADisabledTextItemSwallowsItsEvents)
{
    PropPanel* p = texts();
    panel_enable_item(p, 20, 0);
    click(centre(p, 20));
    EXPECT_TRUE(calls().empty());
    // The click neither reports anything nor makes the edit active, so no key can reach the
    // disabled item.
    EXPECT_EQ(xvt_tx_get_active(win), BAD_TXEDIT);
}

class InlineEdit : public PanelWindow {
  protected:
    // Three editable number fields (ids 40, 41, 42), the second disabled.
    PropPanel* numbers()
    {
        PropPanel* p = panel_new(win, 3, PANEL_DOCK_TOP, callback);
        for (int i = 0; i < 3; ++i) {
            p->items[i] = item(PANEL_NUMBER, 8, PITEM_EDITABLE);
            p->items[i].id = 40 + i;
            // The edit state chooses the colours of the inline edit; the test later compares its
            // background with calc_edit_color for the same value.
            p->items[i].edit_state = 0x1;
            panel_set_item_double(p, 40 + i, 10.0 * (i + 1));
        }
        panel_enable_item(p, 41, 0);
        panel_redraw(p, 0);
        panel_redraw(p, 1);
        return p;
    }
    // Asks the panel afresh each time, because moving to another field makes a new control.
    // Without an open edit it returns NULL_WIN.
    WINDOW edit_ctl(PropPanel* p) { return p->edit ? calc_edit_get_ctl(p->edit) : NULL_WIN; }
    // Keys are sent to the panel's window and not to the control, so Tab, Enter and Esc pass
    // through the panel's own handling.
    void key_to(int k) { xvt_headless_key(win, k); }
    std::string ctl_text(WINDOW ctl)
    {
        char buf[64] = "";
        xvt_vobj_get_title(ctl, buf, sizeof buf);
        return buf;
    }
};

TEST_F(InlineEdit, OpenedTypedIntoAndClosedWithTheValueTaken)
{
    PropPanel* p = numbers();
    click(centre(p, 40));
    WINDOW ctl = edit_ctl(p);
    ASSERT_NE(ctl, NULL_WIN);
    EXPECT_EQ(p->edit_open, 1);
    EXPECT_EQ(p->edit_owner, win);
    // The value 10.0 is shown with three decimals, six characters, and that is why the full
    // selection ends at 6. Typing then replaces the old value instead of adding to it.
    EXPECT_EQ(ctl_text(ctl), "10.000");
    EXPECT_EQ(xvt_scr_get_focus_vobj(), ctl);
    int first = -1, last = -1;
    xvt_ctl_get_text_sel(ctl, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 6) << "the whole text selected";
    RCT at, item_rect;
    xvt_vobj_get_outer_rect(ctl, &at);
    panel_get_item_rect(p, 40, &item_rect);
    EXPECT_EQ(at.left, item_rect.left);
    EXPECT_EQ(at.top, item_rect.top);
    XvtCtlView view;
    ASSERT_TRUE(xvt_ctl_view(ctl, &view));
    EXPECT_EQ(view.back, calc_edit_color(0x1));

    xvt_headless_type(ctl, "12.5");
    key_to(K_TAB);
    // Tab hands the value over once, as id and number, and then opens the next field that can be
    // edited. Field 41 is disabled, so 42 follows.
    ASSERT_EQ(values().size(), 1u);
    EXPECT_EQ(values()[0], "40=12.5");
    // Tab skips the disabled field.
    EXPECT_EQ(calc_edit_get_item(p->edit), 42);
    EXPECT_FALSE(xvt_vobj_is_valid(ctl)) << "the first edit is gone";
    key_to(K_BTAB);
    EXPECT_EQ(calc_edit_get_item(p->edit), 40);
    // Going back hands over field 42 as well, although nothing was typed there: leaving by key
    // reports the field whether it changed or not.
    ASSERT_EQ(values().size(), 2u);
    // Any other key stays in the edit.
    key_to('x');
    EXPECT_NE(p->edit, nullptr);
    key_to(K_ENTER);
    EXPECT_EQ(values().size(), 3u);
    EXPECT_EQ(p->edit, nullptr);
    EXPECT_EQ(p->edit_open, 0);
    // Esc closes without handing a value over.
    click(centre(p, 42));
    ASSERT_NE(p->edit, nullptr);
    key_to(K_ESC);
    EXPECT_EQ(p->edit, nullptr);
    EXPECT_EQ(values().size(), 3u);
}

TEST_F(InlineEdit, NotForDisabledHiddenOrCollapsedFields)
{
    PropPanel* p = numbers();
    click(centre(p, 41));
    EXPECT_EQ(p->edit, nullptr);
    // The result 1 means that the item exists but cannot be edited now. An unknown item gives -20,
    // as does closing when no edit is open, and 0 means opened.
    EXPECT_EQ(panel_edit_open(p, 41), 1);
    panel_hide_item(p, 42, 1);
    EXPECT_EQ(panel_edit_open(p, 42), 1);
    // Field 42 is shown again before it is collapsed, so that each state is refused on its own
    // account.
    panel_hide_item(p, 42, 0);
    panel_collapse_item(p, 42, 1);
    EXPECT_EQ(panel_edit_open(p, 42), 1);
    EXPECT_EQ(panel_edit_open(p, 77), -20);
    EXPECT_EQ(panel_edit_close(p), -20);
    // The edit goes with its panel.
    EXPECT_EQ(panel_edit_open(p, 40), 0);
    // The control's handle is fetched before the panel is freed, since p->edit cannot be read
    // afterwards.
    WINDOW ctl = edit_ctl(p);
    panel_free(p);
    EXPECT_FALSE(xvt_vobj_is_valid(ctl));
}

TEST_F(InlineEdit, LosingTheFocusClosesIt)
{
    PropPanel* p = numbers();
    click(centre(p, 40));
    ASSERT_NE(p->edit, nullptr);
    RCT r{0, 0, 20, 80};
    WINDOW other = xvt_ctl_create(WC_EDIT, &r, "", win, 0, 0, 77);
    xvt_headless_focus(other);
    // Losing the focus drops the edit like Esc: the value is not handed over, so the list of
    // values stays empty.
    EXPECT_EQ(p->edit, nullptr);
    EXPECT_TRUE(values().empty());
}

TEST_F(PanelInput, ComboSelectionsReachTheCallback)
{
    PropPanel* p = panel_new(win, 2, PANEL_DOCK_TOP, callback);
    // Owner-drawn lists stand in for themselves here: the selection
    // callback finds the item by its control.
    OwnerDrawList a{}, b{};
    p->items[0].type = PANEL_COMBO;
    p->items[0].combo = &a;
    p->items[0].id = 0;
    p->items[0].flags = PITEM_OWN_COMBO;
    p->items[1].type = PANEL_COMBO;
    p->items[1].combo = &b;
    p->items[1].id = 1999;
    p->items[1].flags = PITEM_OWN_COMBO;
    // The second argument says whether the selection changed and the third is the entry chosen.
    // The later item is called first, so a lookup that stops at the first combo would report the
    // wrong id.
    panel_combo_cb(&b, 1, 4);
    panel_combo_cb(&a, 1, 2);
    panel_combo_cb(&a, 0, 3);  // not a selection change
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].item, 1999);
    EXPECT_EQ(calls()[0].reason, PANEL_REASON_SELECT);
    EXPECT_EQ(calls()[0].state, 4);
    EXPECT_EQ(calls()[1].item, 0) << "id 0: the item's index";
    EXPECT_EQ(calls()[1].state, 2);
}

// The panels of a window that are reached from the keyboard (the plot
// window's): Tab goes through their buttons, lists and text items in
// order and round; Space and Enter press a button, a toggle changes; the
// arrows go from button to button in a panel and choose in a list; Alt
// with an access key presses its button, in a window that takes such keys.
TEST_F(PanelInput, KeyboardPanelsReachEveryItem)
{
    // PANEL_KEYS on both panels makes them one ring for the keyboard, so Tab leaves the last item
    // of one panel for the first of the other.
    PropPanel* top = panel_new(win, 3, PANEL_DOCK_TOP | PANEL_KEYS, callback);
    top->items[0] = item(PANEL_TEXT_BUTTON, 60);
    top->items[1] = item(PANEL_ICON_BUTTON, 0, PITEM_TOGGLE);
    top->items[2] = item(PANEL_LABEL, 6);
    for (int i = 0; i < 3; ++i) top->items[i].id = 10 + i;
    panel_set_item_text(top, 10, "OK");
    top->items[0].access = 'o';
    PropPanel* bottom = panel_new(win, 3, PANEL_DOCK_BOTTOM | PANEL_KEYS, callback);
    panel_make_text_item(bottom, &bottom->items[0], 8, 0);
    panel_make_text_item(bottom, &bottom->items[1], 8, 0);
    OwnerDrawList* list = panel_make_edit_item(bottom, &bottom->items[2], 120, 100, 0, 0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(dlg_combo_set_list(list, "eins;zwei;drei", ';'), 0);
    bottom->items[0].id = 20, bottom->items[1].id = 21, bottom->items[2].id = 22;
    for (PropPanel* p : {top, bottom}) panel_redraw(p, 0);
    xvt_win_set_access_keys(win, true);
    // Gives the id of the item with the keyboard focus in any panel of the window, or -1 when
    // there is none.
    const auto focus = [&] {
        PropPanel* p = nullptr;
        int32_t id = -1;
        return panel_key_focus(win, &p, &id) ? id : -1;
    };
    ASSERT_EQ(panel_focus_item(bottom, 20), 0);
    std::vector<int32_t> order;
    for (int i = 0; i < 5; ++i) {
        key(K_TAB);
        order.push_back(focus());
    }
    // Starting from 20, Tab visits 21 and the list 22, goes on to 10 and 11 in the top panel,
    // passes the label 12 and returns to 20. The two steps back then lead over 11 to 10.
    EXPECT_EQ(order, (std::vector<int32_t>{21, 22, 10, 11, 20})) << "the label is passed";
    key(K_BTAB);
    key(K_BTAB);
    ASSERT_EQ(focus(), 10);
    EXPECT_TRUE(panel_get_item_flags(top, 10) & PITEM_KEY_FOCUS);
    calls().clear();
    key(' ');
    key(K_ENTER);
    key(K_RIGHT);
    ASSERT_EQ(focus(), 11);
    key(' ');
    key(' ');
    // Space and Enter each click the button, the arrow moves the focus without a report, and two
    // spaces switch the toggle on and off: four calls.
    ASSERT_EQ(calls().size(), 4u);
    EXPECT_EQ(calls()[0].item, 10);
    EXPECT_EQ(calls()[0].reason, PANEL_REASON_CLICK);
    EXPECT_EQ(calls()[1].reason, PANEL_REASON_CLICK);
    EXPECT_EQ(calls()[2].item, 11);
    EXPECT_EQ(calls()[2].reason, PANEL_REASON_TOGGLE);
    EXPECT_EQ(calls()[2].state, 1);
    EXPECT_EQ(calls()[3].state, 0);
    key(K_LEFT);
    EXPECT_EQ(focus(), 10);
    // The list chooses with the arrows: from no choice Down takes the
    // first entry; Up at the first entry stays there.
    ASSERT_EQ(panel_focus_item(bottom, 22), 0);
    // The list must start without a choice, or the first Down would not land on entry 0.
    ASSERT_EQ(dlg_combo_get_sel(list), -1);
    calls().clear();
    std::vector<int> chosen;
    for (int k : {K_DOWN, K_DOWN, K_UP, K_UP, K_END}) {
        key(k);
        chosen.push_back(dlg_combo_get_sel(list));
    }
    EXPECT_EQ(chosen, (std::vector<int>{0, 1, 0, 0, 2}));
    // Five keys give the choices 0, 1, 0, 0, 2. The second Up finds the first entry already chosen
    // and changes nothing, so four calls remain and the last one carries state 2.
    ASSERT_EQ(calls().size(), 4u) << "no call when the choice stays";
    EXPECT_EQ(calls()[3].reason, PANEL_REASON_SELECT);
    EXPECT_EQ(calls()[3].state, 2);
    // The access key presses its button from anywhere in the window.
    calls().clear();
    xvt_input_key(win, 'o', false, false, true);
    // The key is put in as input and delivered when the pending events are processed, so the
    // result can be checked only after this call.
    xvt_app_process_pending_events();
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].item, 10);
    EXPECT_EQ(focus(), 10);
    xvt_win_set_access_keys(win, false);
    xvt_input_key(win, 'o', false, false, true);
    xvt_app_process_pending_events();
    EXPECT_EQ(calls().size(), 1u) << "a window without access keys of its own does not get them";
}

class Tooltips : public PanelWindow {
  protected:
    void SetUp() override
    {
        PanelWindow::SetUp();
        // A tooltip needs the window to have the focus; without this the timer would bring up
        // nothing in the tests.
        xvt_headless_focus(win);
    }
    // A panel with tooltip buttons: 50 plain, 51 disabled, 52 a toggle,
    // along the bottom right corner when at_corner.
    PropPanel* tipped(bool at_corner = false)
    {
        PropPanel* p = panel_new(win, 3, PANEL_DOCK_BOTTOM, callback);
        for (int i = 0; i < 3; ++i) {
            p->items[i] = item(PANEL_TEXT_BUTTON, 50, at_corner ? (uint32_t)PITEM_RIGHT : 0u);
            p->items[i].id = 50 + i;
            p->items[i].tooltip_text = i == 0 ? "Neues Dokument" : i == 1 ? "Gesperrt" : "Raster";
        }
        // These flags are added to the ones set in the loop. A plain assignment would lose
        // PITEM_RIGHT for the panel in the corner.
        p->items[2].flags |= PITEM_TOGGLE;
        p->items[1].flags |= PITEM_DISABLED;
        panel_redraw(p, 0);
        panel_redraw(p, 1);
        return p;
    }
    void move(PNT at) { xvt_headless_mouse(win, E_MOUSE_MOVE, at.h, at.v); }
};

TEST_F(Tooltips, ShowAfterASecondOfRestAndNotForDisabledItems)
{
    PropPanel* p = tipped();
    const PNT b = centre(p, 50);
    move(b);
    // The pointer has to rest for 1000 ms. 900 and then 100 check both sides of the limit.
    xvt_headless_advance(900);
    EXPECT_FALSE(tip_state().drawn);
    xvt_headless_advance(100);
    ASSERT_TRUE(tip_state().drawn);
    const RCT box = tip_state().box;
    RCT item_rect;
    panel_get_item_rect(p, 50, &item_rect);
    EXPECT_EQ(box.left, item_rect.left - 4);
    // The box ends 12 pixels above the item: with the item's top at 570 and a box 18 high, it
    // starts at 570 - 12 - 18 = 540.
    EXPECT_EQ(box.top, item_rect.top - 12 - (box.bottom - box.top)) << "no room below: above the item";
    PngPixels px = shot();
    EXPECT_EQ(px.at(box.left + 2, box.top + 2), 0xFFFF7Fu) << "light yellow";
    EXPECT_EQ(px.at(box.left, box.top + 2), 0u) << "black outline";
    // Another item: the tooltip goes and the rest starts again.
    move(centre(p, 51));
    EXPECT_FALSE(tip_state().drawn);
    PngPixels gone = shot();
    EXPECT_NE(gone.at(box.left + 2, box.top + 2), 0xFFFF7Fu);
    // Twice the normal delay, so a tooltip that was merely late would still be noticed.
    xvt_headless_advance(2000);
    EXPECT_FALSE(tip_state().drawn) << "disabled";
    // A toggle's tooltip is light green.
    move(centre(p, 52));
    xvt_headless_advance(1000);
    ASSERT_TRUE(tip_state().drawn);
    px = shot();
    EXPECT_EQ(px.at(tip_state().box.left + 2, tip_state().box.top + 2), 0x7FFF7Fu);
    // A press hides it.
    xvt_headless_mouse(win, E_MOUSE_DOWN, centre(p, 52).h, centre(p, 52).v);
    EXPECT_FALSE(tip_state().drawn);
    xvt_headless_mouse(win, E_MOUSE_UP, centre(p, 52).h, centre(p, 52).v);
}

TEST_F(Tooltips, NearTheLowerRightCornerTheTooltipStaysInside)
{
    PropPanel* p = tipped(true);
    // The longer text makes a box that would run past the right edge if it started at the item. It
    // must be set before the pointer comes to rest.
    p->items[2].tooltip_text = "Raster ein- und ausschalten";
    RCT item_rect, client;
    panel_get_item_rect(p, 52, &item_rect);
    xvt_vobj_get_client_rect(win, &client);
    move(centre(p, 52));
    xvt_headless_advance(1000);
    ASSERT_TRUE(tip_state().drawn);
    const RCT box = tip_state().box;
    // Near the edge the box is placed by its right side, 5 pixels inside the window, and no longer
    // by the item's left side.
    EXPECT_EQ(box.right, client.right - 5);
    EXPECT_EQ(box.bottom, item_rect.top - 12);
    EXPECT_GE(box.left, 0);
    EXPECT_GE(box.top, 0);
}

TEST_F(Tooltips, APanelFreedWhileItsTooltipShowsTakesItAway)
{
    PropPanel* p = tipped();
    move(centre(p, 50));
    xvt_headless_advance(1000);
    ASSERT_TRUE(tip_state().drawn);
    // The box is copied while the tooltip is up, because its place is needed after the panel has
    // gone. The assertion on its colour makes sure that there was something to take away.
    const RCT box = tip_state().box;
    PngPixels px = shot();
    ASSERT_EQ(px.at(box.left + 2, box.top + 2), 0xFFFF7Fu);
    panel_free(p);
    EXPECT_FALSE(tip_state().drawn);
    // Freeing the panel must also give up the timer and the trapped pointer, or a later event
    // would refer to an item that no longer exists.
    EXPECT_EQ(tip_state().timer_win, NULL_WIN);
    EXPECT_EQ(xvt_win_get_trapped(), NULL_WIN);
    px = shot();
    EXPECT_NE(px.at(box.left + 2, box.top + 2), 0xFFFF7Fu);
}

TEST_F(Tooltips, NoTooltipWithoutTheFocusOrOutsideThePanels)
{
    PropPanel* p = tipped();
    RCT r{0, 0, 50, 50};
    WINDOW other = xvt_win_create(W_DOC, &r, "other", 0, NULL_WIN, WSF_NONE, EM_ALL, handler, 0);
    xvt_headless_focus(other);
    move(centre(p, 50));
    // 1500 ms is longer than the normal rest, so it is the missing focus that keeps the tooltip
    // away.
    xvt_headless_advance(1500);
    EXPECT_FALSE(tip_state().drawn);
    xvt_headless_focus(win);
    move(centre(p, 50));
    // Half of the rest passes over the button before the pointer leaves. The time already counted
    // must not bring the tooltip up later, and the timer has to be released as well.
    xvt_headless_advance(500);
    move(PNT{5, 5});  // the window, outside the panel
    xvt_headless_advance(1500);
    EXPECT_FALSE(tip_state().drawn);
    EXPECT_EQ(tip_state().timer_win, NULL_WIN);
}

}  // namespace
