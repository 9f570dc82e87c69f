// Property panels: input, the text focus, the inline number edit and the
// combo selections.
#include "core/bus.h"
#include "core/calcedit.h"
#include "core/dlgcombo.h"
#include "ui/doccontext.h"
#include "ui/docwin.h"
#include "ui/panel.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

// The control number of the inline edit in its window.
constexpr int INLINE_EDIT_ID = 0x7E01;

// The point and modifier fields of ep->v hold mouse data for these three types alone, so
// panel_mouse asks this before it reads them.
bool mouse_event(const EVENT* ep)
{
    return ep->type == E_MOUSE_DOWN || ep->type == E_MOUSE_UP || ep->type == E_MOUSE_MOVE;
}

bool is_text_item(const PropPanelItem& it)
{
    return it.type == PANEL_TEXT_EDIT;
}

// A swatch counts as a button only with PITEM_CLICKABLE, and a disabled item never does. press,
// use and reachable share this test, so mouse and keyboard agree on what can be pressed.
bool is_clickable(const PropPanelItem& it)
{
    if (it.flags & PITEM_DISABLED) return false;
    return it.type == PANEL_ICON_BUTTON || it.type == PANEL_TEXT_BUTTON ||
           (it.type == PANEL_SWATCH && (it.flags & PITEM_CLICKABLE));
}

// Gives an index, not an id. Where item rectangles overlap the lowest index wins, and a point
// outside the panel's own rectangle hits nothing even if an item reaches out there.
int32_t item_at(const PropPanel* p, PNT where)
{
    if (!xvt_rect_has_point(&p->rect, where)) return -1;
    for (int32_t i = 0; i < p->count; ++i)
        if (xvt_rect_has_point(&p->items[i].rect, where)) return i;
    return -1;
}

// Calls the item callback: its answer, 1 when the panel has none.
int16_t tell(PropPanel* p, int32_t index, int32_t reason, int32_t state)
{
    // The callback may free the panel, so a caller that goes on using p afterwards checks
    // panel_is_valid first.
    if (!p->callback) return 1;
    return p->callback(p, p->items[index].id, reason, state, p->modifiers);
}

// The window whose data is a document context: that document's window
// takes an inline edit's value.
WINDOW value_target(const PropPanel* p)
{
    DocContext* doc = docwin_context_of(p->window);
    return doc && doc->window ? doc->window : p->window;
}

// The text item with the focus gives it up: false when it refused.
bool leave_text_item(PropPanel* p)
{
    if (p->active < 0 || p->active >= p->count || !is_text_item(p->items[p->active])) return true;
    int32_t index = p->active;
    // An answer of 0 is the refusal. A panel without a callback gets 1 from tell and so lets the
    // focus go.
    if (tell(p, index, PANEL_REASON_LEAVE, 0) == 0) return false;
    // The callback may have freed the panel. False then stops the callers just as a refusal does,
    // before they touch p again.
    if (!panel_is_valid(p)) return false;
    TXEDIT tx = p->items[index].text_edit;
    xvt_tx_set_sel(tx, 0, 0);
    xvt_tx_reset(tx);
    // The callback may have activated another field meanwhile; that one keeps the focus.
    if (xvt_tx_get_active(p->window) == tx) xvt_tx_set_active(p->window, BAD_TXEDIT);
    p->active = -1;
    return true;
}

// The item becomes the one with the text focus, its whole text selected.
int16_t enter_text_item(PropPanel* p, int32_t index)
{
    // Set before the callback runs, so PANEL_REASON_ENTER finds this item already active. The
    // callback's answer is passed back but does not undo the focus.
    p->active = index;
    TXEDIT tx = p->items[index].text_edit;
    xvt_tx_set_active(p->window, tx);
    xvt_tx_set_sel(tx, 0, -1);
    return tell(p, index, PANEL_REASON_ENTER, 0);
}

// The next (step 1) or previous (-1) item after from that passes the test,
// cyclically; -1 when none.
template <typename Test>
int32_t next_item(const PropPanel* p, int32_t from, int step, Test test)
{
    for (int32_t n = 1; n <= p->count; ++n) {
        // The second addition of count keeps a backward step in range: with 5 items, from 1, step
        // -1 and n 3, -2 % 5 is -2, plus 5 gives 3. The last round reaches from itself, so a sole
        // match is returned and callers compare the result with where they started.
        int32_t i = ((from + step * n) % p->count + p->count) % p->count;
        if (test(p->items[i])) return i;
    }
    return -1;
}

// Reads the item's id and the panel's window, so the panel must still be valid. Control and Shift
// come from p->modifiers, which panel_mouse and panel_keys fill in beforehand.
void broadcast_change(PropPanel* p, int32_t index, int16_t value)
{
    MsgWindowRec rec{MSGREC_WINDOW,
                     (int32_t)sizeof(MsgWindowRec),
                     (void*)xvt_vobj_get_data(p->window),
                     0,
                     p,
                     p->items[index].id,
                     value,
                     (int16_t)((p->modifiers & PANEL_MOD_CONTROL) ? 1 : 0),
                     (int16_t)((p->modifiers & PANEL_MOD_SHIFT) ? 1 : 0)};
    bus_broadcast(PANEL_MSG_ITEM_CHANGED, &rec, 0);
}

// Changes the lasting state bit only; PITEM_SHOWN_PRESSED and the redraw are left to the caller.
void show_pressed(PropPanelItem& it, bool pressed)
{
    it.flags = pressed ? it.flags | PITEM_PRESSED : it.flags & ~PITEM_PRESSED;
}

// A button was pressed (a toggle to state): the callback and the bus hear.
void pressed(PropPanel* p, int32_t index, int32_t reason, int32_t state)
{
    tell(p, index, reason, state);
    // The callback goes first and may close the panel; then there is no item left to announce.
    // Otherwise a toggle broadcasts its new state, 0 or 1, and a plain click broadcasts 1.
    if (!panel_is_valid(p)) return;
    broadcast_change(p, index, (int16_t)(reason == PANEL_REASON_TOGGLE ? state : 1));
}

// Keys for the text item with the focus.
int16_t text_key(PropPanel* p, EVENT* ep)
{
    int32_t index = p->active;
    int key = ep->v.chr.ch;
    // In a PANEL_KEYS panel Tab belongs to panel_keys, which moves over buttons and lists too;
    // here it goes round the text items of one panel.
    if (key == K_TAB && !(p->flags & PANEL_KEYS)) {
        int32_t next = next_item(
            p, index, 1, [](const PropPanelItem& it) { return is_text_item(it) && !(it.flags & PITEM_HIDDEN); });
        // A panel with one visible text item gets its own index back. Tab is then swallowed
        // without a leave and enter round through the callback.
        if (next < 0 || next == index) return 1;
        if (!leave_text_item(p)) return 1;
        enter_text_item(p, next);
        return 1;
    }
    // Control with A selects the field's text.
    if (ep->v.chr.control && (key == 'A' || key == 'a')) {
        xvt_tx_process_event(p->window, ep);
        return 1;
    }
    // Digits, point, comma, backspace and Enter reach the field. Other keys are answered with 1,
    // so they neither change the text nor travel on to another panel.
    int32_t reason = 0;
    if (key == K_ENTER)
        reason = PANEL_REASON_RETURN;
    else if ((key >= '0' && key <= '9') || key == '.' || key == ',' || key == K_BS)
        reason = PANEL_REASON_KEY;
    else
        return 1;  // swallowed
    // The field takes the key before the callback hears of it, so the callback can read the text
    // with the change in it.
    xvt_tx_process_event(p->window, ep);
    tell(p, index, reason, 0);
    return 1;
}

// A press on an item.
void press(PropPanel* p, EVENT* ep, int32_t hit)
{
    PropPanelItem& it = p->items[hit];
    // A press on another item first asks the text item with the focus to leave; a refusal cancels
    // the whole press. Pressing the active item again asks nothing.
    if (hit != p->active && !leave_text_item(p)) return;
    if (!panel_is_valid(p)) return;
    if (is_clickable(it)) {
        // For a button p->active means the one being tracked, not the text focus; PANEL_TRACKING
        // tells the two uses apart. The trapped pointer lets the release arrive even outside the
        // window, and pressed_before keeps the state to restore if the release misses.
        p->active = hit;
        p->flags |= PANEL_TRACKING;
        xvt_win_trap_pointer(p->window);
        p->pressed_before = (it.flags & PITEM_PRESSED) ? 1 : 0;
        it.flags |= PITEM_PRESSED | PITEM_SHOWN_PRESSED;
        panel_redraw(p, 2);
    } else if (is_text_item(it)) {
        TXEDIT before = xvt_tx_get_active(p->window);
        xvt_tx_process_event(p->window, ep);
        // The enter step selects the whole text, so it runs only when the click brings the focus
        // here. A further click in the same field leaves the caret where the click put it.
        if (xvt_tx_get_active(p->window) != before || p->active != hit) enter_text_item(p, hit);
    }
}

// The release of a tracked button.
void release(PropPanel* p, int32_t hit)
{
    // Kept in a local because p->active is cleared below, before the callback is told.
    int32_t index = p->active;
    PropPanelItem& it = p->items[index];
    xvt_win_release_pointer();
    p->flags &= ~PANEL_TRACKING;
    it.flags &= ~PITEM_SHOWN_PRESSED;
    int32_t reason = 0, state = 0;
    if (hit == index) {
        if (it.flags & PITEM_TOGGLE) {
            // press has already set PITEM_PRESSED, so the new state must come from pressed_before:
            // a toggle that was down (1) goes to 0, one that was up goes to 1.
            state = p->pressed_before ? 0 : 1;
            show_pressed(it, state != 0);
            reason = PANEL_REASON_TOGGLE;
        } else {
            show_pressed(it, false);
            reason = PANEL_REASON_CLICK;
        }
    } else {
        show_pressed(it, p->pressed_before != 0);
    }
    // Tracking is fully wound up and drawn before pressed runs, since the callback may free the
    // panel or start something new in it.
    p->active = -1;
    panel_redraw(p, 2);
    if (reason) pressed(p, index, reason, state);
}

// A pointer move while a button is tracked.
void track(PropPanel* p, int32_t hit)
{
    PropPanelItem& it = p->items[p->active];
    // Back on the button it looks pressed again; off it, it shows the state from before the press.
    // PITEM_SHOWN_PRESSED records which look is current, so a redraw happens only when the pointer
    // crosses the edge.
    if (hit == p->active) {
        if (!(it.flags & PITEM_SHOWN_PRESSED)) {
            it.flags |= PITEM_PRESSED | PITEM_SHOWN_PRESSED;
            panel_redraw(p, 2);
        }
    } else if (it.flags & PITEM_SHOWN_PRESSED) {
        show_pressed(it, p->pressed_before != 0);
        it.flags &= ~PITEM_SHOWN_PRESSED;
        panel_redraw(p, 2);
    }
}

// Handles mouse, focus and key events for one panel and answers nonzero when no other panel should
// see the event. hit is the item under the pointer; current is the item the event concerns.
int16_t panel_mouse(PropPanel* p, EVENT* ep)
{
    const bool tracking = p->flags & PANEL_TRACKING;
    const bool inside = mouse_event(ep) && xvt_rect_has_point(&p->rect, ep->v.mouse.where);
    int32_t hit = -1;
    if (mouse_event(ep)) {
        hit = item_at(p, ep->v.mouse.where);
        if (hit >= 0)
            p->modifiers =
                (int16_t)((ep->v.mouse.control ? PANEL_MOD_CONTROL : 0) | (ep->v.mouse.shift ? PANEL_MOD_SHIFT : 0));
    }
    // A key, or any event during tracking, concerns the active item wherever the pointer is;
    // otherwise the item under the pointer counts.
    int32_t current = tracking || ep->type == E_CHAR ? p->active : hit;
    if (current >= p->count) current = -1;
    if (current >= 0 && is_text_item(p->items[current]) && (p->items[current].flags & PITEM_DISABLED)) return 1;

    switch (ep->type) {
    case E_FOCUS:
        // The answer is ignored: the window loses the focus whether or not the item agrees.
        // Returning 0 lets the window's other panels hear of it too.
        if (!ep->v.active) leave_text_item(p);
        return 0;
    case E_MOUSE_DOWN:
        if (current >= 0) press(p, ep, current);
        return inside;
    case E_MOUSE_UP:
        if (tracking && p->active >= 0) release(p, hit);
        if (!panel_is_valid(p)) return 1;
        // An editable item opens its inline edit on release. This comes after the validity check
        // because release runs the callback. tracking was read at the top, so the answer below
        // still holds although release cleared the flag.
        if (hit >= 0 && (p->items[hit].flags & PITEM_EDITABLE)) panel_edit_open(p, p->items[hit].id);
        return tracking || inside;
    case E_MOUSE_MOVE:
        if (tracking && p->active >= 0) track(p, hit);
        return tracking || inside;
    case E_CHAR:
        if (current >= 0 && is_text_item(p->items[current])) return text_key(p, ep);
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- keyboard

// One place the keyboard can be in a PANEL_KEYS panel.
struct Stop {
    // Borrowed, not owned. Each key or query builds a new list with stops_of, because a stop goes
    // stale once a panel is freed or its items change.
    PropPanel* p;
    int32_t index;
};

bool reachable(const PropPanelItem& it)
{
    if (it.flags & (PITEM_DISABLED | PITEM_HIDDEN | PITEM_COLLAPSED | PITEM_UNPLACED)) return false;
    return is_clickable(it) || is_text_item(it) || (it.type == PANEL_COMBO && it.combo);
}

// The keyboard's stops of the window: its PANEL_KEYS panels in creation
// order, their items in order.
std::vector<Stop> stops_of(WINDOW win)
{
    std::vector<Stop> out;
    for (PropPanel* p = panel_list_first(); p; p = p->next)
        if (p->window == win && (p->flags & PANEL_KEYS) && !(p->flags & PANEL_HIDDEN))
            for (int32_t i = 0; i < p->count; ++i)
                if (reachable(p->items[i])) out.push_back({p, i});
    return out;
}

// Where the keyboard is: the text item with the focus or the item with the
// key focus; -1 when none of the stops.
int current_stop(const std::vector<Stop>& stops)
{
    for (size_t k = 0; k < stops.size(); ++k) {
        const Stop& s = stops[k];
        // A button tracked by the mouse is also p->active, hence the test for a text item.
        if (s.p->active == s.index && is_text_item(s.p->items[s.index])) return int(k);
        if (s.p->key == s.index) return int(k);
    }
    return -1;
}

void drop_key_focus(PropPanel* p)
{
    if (p->key >= 0 && p->key < p->count) p->items[p->key].flags &= ~PITEM_KEY_FOCUS;
    p->key = -1;
    panel_redraw(p, 2);
}

// Moves the keyboard to the stop: false when the text item that has the
// focus refused to leave.
bool go_to(WINDOW win, const Stop& to)
{
    // Clears the old place in all PANEL_KEYS panels of the window before marking the new one, so
    // the keyboard is in one place at a time. A refusal returns before the destination is touched.
    for (PropPanel* p = panel_list_first(); p; p = p->next) {
        if (p->window != win || !(p->flags & PANEL_KEYS)) continue;
        if (p->active >= 0 && !(p == to.p && p->active == to.index) && !leave_text_item(p)) return false;
        if (p->key >= 0 && !(p == to.p && p->key == to.index)) drop_key_focus(p);
    }
    // Leaving a text item ran its callback, which may have freed the destination.
    if (!panel_is_valid(to.p)) return false;
    PropPanelItem& it = to.p->items[to.index];
    // Text items have no key focus of their own; p->active stands for it. Going to the one already
    // active does not select its text again.
    if (is_text_item(it)) {
        if (to.p->active != to.index) enter_text_item(to.p, to.index);
        return true;
    }
    to.p->key = to.index;
    it.flags |= PITEM_KEY_FOCUS;
    // A list takes the keys the desktop gives its control; a button leaves
    // them with the window.
    xvt_scr_set_focus_vobj(it.type == PANEL_COMBO ? it.combo->hwnd : win);
    panel_redraw(to.p, 2);
    return true;
}

// A list chooses the entry step away (first or last for a step of
// -1000 or 1000) and tells its callback.
void step_list(PropPanel* p, PropPanelItem& it, int step)
{
    const int n = it.combo->count;
    const int at = dlg_combo_get_sel(it.combo);
    // With 5 entries and entry 3 chosen, a step of 1000 gives 1003, held to 4. With nothing
    // chosen, any step takes entry 0.
    const int to = std::clamp(at < 0 ? 0 : at + step, 0, n - 1);
    if (n <= 0 || to == at) return;
    dlg_combo_set_sel(it.combo, to);
    if (p->callback) p->callback(p, it.id, PANEL_REASON_SELECT, to, 0);
}

// Space, Enter or the access key on a button presses it; on a list opens
// it.
void use(PropPanel* p, int32_t index)
{
    PropPanelItem& it = p->items[index];
    if (it.type == PANEL_COMBO) {
        xvt_list_drop_down(it.combo->hwnd, true);
        return;
    }
    if (!is_clickable(it)) return;
    int32_t state = 0, reason = PANEL_REASON_CLICK;
    if (it.flags & PITEM_TOGGLE) {
        // No press and release pair runs for the keyboard, so the toggle is flipped here from its
        // present bit. A plain button keeps its flags and just reports the click.
        state = (it.flags & PITEM_PRESSED) ? 0 : 1;
        show_pressed(it, state != 0);
        reason = PANEL_REASON_TOGGLE;
        panel_redraw(p, 2);
    }
    pressed(p, index, reason, state);
}

// The next stop after (step 1) or before (-1) the current one; among the
// stops of the current one's panel only when `same_panel`.
int next_stop(const std::vector<Stop>& stops, int at, int step, bool same_panel)
{
    const int n = int(stops.size());
    for (int k = 1; k <= n; ++k) {
        // With no current stop the start is -1 going forward and 0 going back, so of 4 stops Tab
        // reaches 0 and back-Tab reaches 3. Adding n * k keeps the sum from going negative.
        const int i = ((at < 0 ? (step > 0 ? -1 : 0) : at) + step * k + n * k) % n;
        if (!same_panel || at < 0 || stops[i].p == stops[at].p) return i;
    }
    return at;
}

// The keys of the window's PANEL_KEYS panels: 1 when taken.
int16_t panel_keys(WINDOW win, EVENT* ep)
{
    const std::vector<Stop> stops = stops_of(win);
    if (stops.empty()) return 0;
    const int key = ep->v.chr.ch;
    const int at = current_stop(stops);
    if (ep->v.chr.alt) {
        // The item's access is compared as stored, so it must hold the lower-case letter. Keys
        // from 256 up become 0 and match nothing.
        const int letter = key < 256 ? std::tolower(key) : 0;
        for (const Stop& s : stops)
            if (letter && s.p->items[s.index].access == letter) {
                // A text item that refuses to leave blocks the press, yet the key still counts as
                // taken.
                if (go_to(win, s)) use(s.p, s.index);
                return 1;
            }
        return 0;
    }
    if (ep->v.chr.control) return 0;
    if (key == K_TAB || key == K_BTAB) {
        go_to(win, stops[size_t(next_stop(stops, at, key == K_TAB ? 1 : -1, false))]);
        return 1;
    }
    if (at < 0) return 0;
    PropPanel* p = stops[size_t(at)].p;
    PropPanelItem& it = p->items[stops[size_t(at)].index];
    // Keys for a text item are declined here; panel_event then passes them through panel_mouse to
    // text_key.
    if (is_text_item(it)) return 0;
    // Control has already been turned away above, so a button used from the keyboard reports Shift
    // at most.
    p->modifiers = int16_t(ep->v.chr.shift ? PANEL_MOD_SHIFT : 0);
    if (key == ' ' || key == K_ENTER) {
        use(p, stops[size_t(at)].index);
        return 1;
    }
    const bool list = it.type == PANEL_COMBO;
    if (list && (key == K_UP || key == K_DOWN || key == K_HOME || key == K_END || key == K_LHOME || key == K_LEND)) {
        step_list(p, it, key == K_UP ? -1 : key == K_DOWN ? 1 : key == K_HOME || key == K_LHOME ? -1000 : 1000);
        return 1;
    }
    // A list has used Up and Down above for its entries, so only Left and Right lead away from it.
    // Arrows stay within the current panel, while Tab crosses to the next.
    if (key == K_LEFT || key == K_RIGHT || key == K_UP || key == K_DOWN) {
        go_to(win, stops[size_t(next_stop(stops, at, key == K_LEFT || key == K_UP ? -1 : 1, true))]);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- inline edit

int16_t panel_edit_notify(PropPanel* p, EVENT* ep)
{
    if (!p->edit) return 0;
    WINDOW ctl = calc_edit_get_ctl(p->edit);
    // A notice from another control is declined, so that the next panel can compare it with its
    // own edit.
    if (!ctl || ep->v.ctl.ci.win != ctl) return 0;
    if (ep->v.ctl.ci.v.edit.focus_change) {
        if (ep->v.ctl.ci.v.edit.active) {
            p->edit_owner = p->window;
            // The edit counts as open from the moment its control reports the focus, not from its
            // creation. open_inline_edit and the key handling in panel_event go by this flag.
            p->edit_open = 1;
        } else {
            panel_edit_close(p);
        }
        return 1;
    }
    char text[256] = "";
    xvt_vobj_get_title(ctl, text, sizeof text);
    DocContext* doc = docwin_context_of(p->window);
    // A positive answer means the text is to be written back; the caret then goes behind its last
    // character.
    if (calc_edit_evaluate(doc, p->edit, text, sizeof text) > 0) {
        xvt_vobj_set_title(ctl, text);
        int end = (int)std::strlen(text);
        xvt_ctl_set_text_sel(ctl, end, end);
    }
    return 1;
}

// Whether an inline edit of the window's panels is open: it takes the keys.
bool open_inline_edit(WINDOW win)
{
    for (PropPanel* p = panel_list_first(); p; p = p->next)
        if (p->window == win && p->edit && p->edit_open) return true;
    return false;
}

// Escape drops the edit without sending its value. The other keys send the value first; then Enter
// closes, Tab moves to the next editable item and back-Tab to the previous one.
int16_t panel_edit_key(PropPanel* p, int key)
{
    if (key == K_ESC) {
        panel_edit_close(p);
        return 1;
    }
    EVENT ev{};
    ev.type = E_USER;
    ev.v.user.id = UEV_PANEL_EDIT_VALUE;
    ev.v.user.ptr = p->edit;
    // The event carries the edit itself, so it must be sent before anything closes the edit. Its
    // handler may close the edit or the panel, hence the check that follows.
    xvt_win_dispatch_event(value_target(p), &ev);
    if (!panel_is_valid(p) || !p->edit) return 1;
    if (key == K_ENTER) {
        panel_edit_close(p);
        return 1;
    }
    int32_t current = panel_find_item(p, calc_edit_get_item(p->edit));
    int step = key == K_TAB ? 1 : -1;
    int32_t next = next_item(p, current < 0 ? 0 : current, step, [](const PropPanelItem& it) {
        return (it.flags & PITEM_EDITABLE) && !(it.flags & (PITEM_DISABLED | PITEM_HIDDEN | PITEM_COLLAPSED));
    });
    // panel_edit_open closes the present edit before making the new one. With a single editable
    // item, next equals current and the edit simply stays.
    if (next >= 0 && next != current) panel_edit_open(p, p->items[next].id);
    return 1;
}

}  // namespace

// Answers -10 for a panel that is not valid, -20 for an unknown id and 1 for an item that is
// disabled, hidden or collapsed. These tests come before an edit already open is closed, so it
// survives them.
int panel_edit_open(PropPanel* panel, int32_t id)
{
    if (!panel_is_valid(panel)) return -10;
    int32_t index = panel_find_item(panel, id);
    if (index < 0) return -20;
    PropPanelItem& it = panel->items[index];
    if (it.flags & (PITEM_DISABLED | PITEM_HIDDEN | PITEM_COLLAPSED)) return 1;
    if (panel->edit) panel_edit_close(panel);
    WINDOW ctl = xvt_ctl_create(WC_EDIT, &it.rect, "", panel->window, 0, 0, INLINE_EDIT_ID);
    if (!ctl) return 0;
    // Stored before the control gets the focus below, because panel_edit_notify recognises the
    // control through panel->edit.
    panel->edit = calc_edit_create(it.id, ctl, it.edit_state);
    if (!panel->edit) {
        xvt_vobj_destroy(ctl);
        return 0;
    }
    calc_edit_set_font(panel->edit, panel->font);
    char text[64];
    panel_item_format(&it, text, sizeof text);
    xvt_vobj_set_title(ctl, text);
    xvt_scr_set_focus_vobj(ctl);
    xvt_ctl_set_text_sel(ctl, 0, -1);
    return 0;
}

int panel_edit_close(PropPanel* panel)
{
    if (!panel_is_valid(panel)) return -10;
    if (!panel->edit) return -20;
    CCalcEditMorvek* edit = panel->edit;
    // Detached before anything is destroyed: should the dying control report a lost focus,
    // panel_edit_notify finds no edit and does not close it a second time.
    panel->edit = nullptr;
    panel->edit_open = 0;
    panel->edit_owner = NULL_WIN;
    // The control must be asked for while the edit still exists; the validity test below covers a
    // control that has already gone.
    WINDOW ctl = calc_edit_get_ctl(edit);
    calc_edit_destroy(edit);
    if (xvt_vobj_is_valid(ctl)) xvt_vobj_destroy(ctl);
    return 0;
}

// Finds the item by its list pointer across the panels of all windows, passing over panels without
// a callback.
void panel_combo_cb(OwnerDrawList* combo, int event, int selection)
{
    if (event != 1 || !combo) return;
    for (PropPanel* p = panel_list_first(); p; p = p->next) {
        if (!p->callback) continue;
        for (int32_t i = 0; i < p->count; ++i) {
            const PropPanelItem& it = p->items[i];
            if (it.type != PANEL_COMBO || it.combo != combo) continue;
            // An item with id 0 is named by its index instead. The search ends right after the
            // call, since the callback may have freed p.
            p->callback(p, it.id ? it.id : i, PANEL_REASON_SELECT, selection, 0);
            return;
        }
    }
}

// Works for PANEL_KEYS panels alone. It answers -1 also when the text item with the focus refuses
// to leave.
int panel_focus_item(PropPanel* panel, int32_t id)
{
    if (!panel_is_valid(panel) || !(panel->flags & PANEL_KEYS)) return -1;
    const int32_t index = panel_find_item(panel, id);
    if (index < 0 || !reachable(panel->items[index])) return -1;
    return go_to(panel->window, {panel, index}) ? 0 : -1;
}

// Either output may be null; both stay untouched when the answer is false.
bool panel_key_focus(WINDOW win, PropPanel** panel, int32_t* id)
{
    const std::vector<Stop> stops = stops_of(win);
    const int at = current_stop(stops);
    if (at < 0) return false;
    if (panel) *panel = stops[size_t(at)].p;
    if (id) *id = stops[size_t(at)].p->items[stops[size_t(at)].index].id;
    return true;
}

// Needs no PANEL_KEYS. -1 means the focus did not reach the item; -2 means it did, but the
// callback answered 0 on entry.
int panel_activate_text_item(PropPanel* panel, int32_t id)
{
    if (!panel_is_valid(panel)) return -1;
    int32_t index = panel_find_item(panel, id);
    if (index < 0 || !is_text_item(panel->items[index])) return -1;
    if (!leave_text_item(panel)) return -1;
    if (!panel_is_valid(panel)) return -1;
    return enter_text_item(panel, index) == 0 ? -2 : 0;
}

PropPanel* panel_at_point(WINDOW win, PNT where)
{
    for (PropPanel* p = panel_list_first(); p; p = p->next)
        if (p->window == win && !(p->flags & PANEL_HIDDEN) && xvt_rect_has_point(&p->rect, where)) return p;
    return nullptr;
}

// Unlike item_at it skips PITEM_NO_VALUE items, so one lying behind them can be found, and it does
// not test the panel's own rectangle.
int32_t panel_item_at_point(const PropPanel* panel, PNT where)
{
    if (!panel) return -1;
    for (int32_t i = 0; i < panel->count; ++i)
        if (!(panel->items[i].flags & PITEM_NO_VALUE) && xvt_rect_has_point(&panel->items[i].rect, where)) return i;
    return -1;
}

// Offers a window's event first to the lists and the keyboard stops, then to each visible panel of
// the window in list order until one takes it, and at last to the window's text fields.
int16_t panel_event(WINDOW win, EVENT* ep)
{
    if (!ep) return 0;
    tip_event(win, ep);
    // A choice in one of the panels' drop-down lists goes to its item.
    if (ep->type == E_CONTROL && dlg_combo_hook(win, ep)) return 1;
    if (ep->type == E_CHAR && !open_inline_edit(win) && panel_keys(win, ep)) return 1;
    for (PropPanel* p = panel_list_first(); p;) {
        // Read before the panel handles the event, since its callback may free p.
        PropPanel* next = p->next;
        if (p->window != win || (p->flags & PANEL_HIDDEN)) {
            p = next;
            continue;
        }
        int16_t taken = 0;
        switch (ep->type) {
        case E_SIZE:
            if (!(p->flags & PANEL_KEEP_LAYOUT)) panel_redraw(p, 0);
            break;
        case E_UPDATE: {
            RCT meet;
            if (xvt_rect_intersect(&meet, &p->rect, &ep->v.update.rct)) panel_redraw(p, 1);
            break;
        }
        case E_CHAR:
            // An open inline edit claims every key that gets here: four are acted on, the rest are
            // just reported as taken, so no other panel reacts to them.
            if (p->edit && p->edit_open) {
                int key = ep->v.chr.ch;
                if (key == K_TAB || key == K_BTAB || key == K_ESC || key == K_ENTER) panel_edit_key(p, key);
                taken = 1;
            } else {
                taken = panel_mouse(p, ep);
            }
            break;
        case E_FOCUS:
        case E_MOUSE_DOWN:
        case E_MOUSE_UP:
        case E_MOUSE_MOVE:
            taken = panel_mouse(p, ep);
            break;
        case E_CONTROL:
            taken = panel_edit_notify(p, ep);
            break;
        default:
            break;
        }
        if (taken) return taken;
        // The callback may have freed panels: start again from a live one.
        p = panel_is_valid(next) ? next : nullptr;
    }
    // Reached only by a press that no panel took.
    if (ep->type == E_MOUSE_DOWN) dlg_combo_mouse_down(win, ep);
    return panel_tx_event(win, ep);
}

int16_t panel_tx_event(WINDOW win, EVENT* ep)
{
    panel_set_font(win);
    // The answer is held back so that the panel font is unset again before returning.
    const bool taken = xvt_tx_process_event(win, ep);
    panel_unset_font(win);
    return taken ? 1 : 0;
}
