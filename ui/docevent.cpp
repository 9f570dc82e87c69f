// The event handler of the document windows.
#include "ui/docevent.h"

#include <cstdlib>
#include <vector>

#include "app/app.h"
#include "core/tooldesc.h"
#include "docfile/doclayout.h"
#include "document/eventstate.h"
#include "document/jobhold.h"
#include "document/objedit.h"
#include "document/objframe.h"
#include "document/select.h"
#include "render/vcache.h"
#include "text/tedit.h"
#include "ui/doccontext.h"
#include "ui/docopen.h"
#include "ui/docpaint.h"
#include "ui/docwin.h"
#include "ui/guide.h"
#include "ui/interact.h"
#include "ui/jobguard.h"
#include "ui/menu.h"
#include "ui/nudge.h"
#include "ui/panel.h"
#include "ui/tool.h"
#include "ui/viewdrag.h"
#include "ui/viewlayout.h"
#include "ui/viewmeasure.h"
#include "ui/viewtrack.h"

namespace {

// The cursor shown while the selection is about to be moved.
constexpr int CURSOR_MOVE_SELECTION = 129;
// The hit code of obj_hit_handle for no object (HIT_INSIDE: inside one).
constexpr int32_t HIT_NOTHING = -1;

// Menu commands the keys run.
constexpr MENU_TAG CMD_DELETE = 524;
// Alignment codes of F2: margins from the selection, or from nothing.
constexpr int32_t ALIGN_MARGINS_SELECTION = 93;
constexpr int32_t ALIGN_MARGINS_NONE = 95;

// Update areas that arrived while another update was painted: invalidated
// again once the outermost paint has ended.
struct DeferredUpdate {
    WINDOW win;
    RCT rect;
};
std::vector<DeferredUpdate> g_deferred;

bool is_down(EVENT_TYPE t)
{
    return t == E_MOUSE_DOWN || t == E_TABLET_DOWN;
}
bool is_up(EVENT_TYPE t)
{
    return t == E_MOUSE_UP || t == E_TABLET_UP;
}
bool is_double(EVENT_TYPE t)
{
    return t == E_MOUSE_DBL || t == E_TABLET_DBL;
}
bool is_mouse(EVENT_TYPE t)
{
    return is_down(t) || is_up(t) || is_double(t) || t == E_MOUSE_MOVE;
}

bool in_rect(const RCT& r, PNT p)
{
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

void refresh_status(DocContext* doc)
{
    if (doc->view_flags & VIEW_STATUS) view_update_status(doc);
}

// ---------------------------------------------------------------- filters

// Steps 2 to 8 of the pre-processing: true when a filter took the event.
bool filtered(WINDOW win, EVENT* ep, DocContext* doc)
{
    if (doc && doc->event_filter && doc->event_filter(doc, ep)) return true;
    // Escape takes back new objects that still follow the pointer.
    if (doc && ep->type == E_CHAR && ep->v.chr.ch == K_ESC && view_place_cancel(doc)) return true;
    if (ep->type == E_USER && ep->v.user.id == UEV_PANEL_EDIT_VALUE && doc && doc_layout_apply_field(doc, ep))
        return true;
    if (doc && (doc->interaction == IA_NUDGE || ep->type == E_CHAR) && view_nudge_event(doc, ep)) return true;
    const bool drag_move = ep->type == E_MOUSE_MOVE && doc && doc->button_down;
    if (!drag_move && panel_event(win, ep)) return true;
    docwin_event_hook(win, ep);
    if (!drag_move && doc && doc->window == win && !(doc->kind & WINKIND_POINT_EDIT) && is_mouse(ep->type)) {
        int count = 0;
        const int32_t* list = tool_active_list(doc, &count);
        if (list && count > 0 && doc->tool == list[0] && guide_mouse(win, ep)) return true;
    }
    return false;
}

// ---------------------------------------------------------------- button down

void press_in_client(WINDOW win, EVENT* ep, DocContext* doc)
{
    doc->button_down = 1;
    view_track_pointer(doc, ep);
    if (doc_events().right_button_down) {
        tool_context_palette(doc);
    } else if (doc->tool == TOOL_MEASURE && view_measure_begin(doc)) {
        // The measurement runs.
    } else if (doc->tool == TOOL_TEXT) {
        tedit_start(doc);
        doc->button_down = 0;
        return;
    } else if (doc->interaction == IA_NONE) {
        docwin_of(doc)->press_v = doc->pointer_v;
        docwin_of(doc)->press_h = doc->pointer_h;
        doc->rubber_band = DRect{doc->pointer.y, doc->pointer.x, doc->pointer.y, doc->pointer.x};
        doc_events().press_pending = 1;
        doc->hit_handle = obj_hit_handle(doc, 1);
        const ToolDescriptor* d = tool_current_descriptor(doc);
        if (doc->hit_handle == HIT_INSIDE && d && d->drag_move) {
            xvt_win_release_pointer();
            xvt_win_set_cursor(win, CURSOR_MOVE_SELECTION);
            docwin_of(doc)->cursor_set = 1;
        }
    }
    xvt_win_trap_pointer(win);
}

void button_down(WINDOW win, EVENT* ep, DocContext* doc, bool busy)
{
    if (busy || doc->button_down) return;
    if (ep->v.mouse.button == 1) doc_events().right_button_down = 1;
    doc_events().double_click_pending = 0;
    const PNT at = ep->v.mouse.where;
    const ViewTransform& v = doc->view;
    if ((doc->view_flags & VIEW_TOOLS) && in_rect(v.toolstrip_rect, at)) {
        const int index = tool_hit_index(doc, ep);
        int count = 0;
        const int32_t* list = tool_active_list(doc, &count);
        if (list && index >= 1 && index <= count && doc->tool_select_fn) doc->tool_select_fn(doc, list[index - 1]);
        return;
    }
    if (doc->view_flags & VIEW_RULERS) {
        const int orientation = in_rect(v.hruler_rect, at) ? 0 : in_rect(v.vruler_rect, at) ? 1 : -1;
        if (orientation >= 0) {
            view_track_pointer(doc, ep);
            if (view_margin_grab(doc, orientation)) doc->button_down = 1;
            return;
        }
    }
    if (in_rect(v.client_rect, at)) press_in_client(win, ep, doc);
}

// ---------------------------------------------------------------- pointer move

// A move of the running interaction.
void track_interaction(DocContext* doc)
{
    DocObject* o = doc->current_object;
    switch (doc->interaction) {
    case IA_ROTATE:
        view_rotate_track(doc, o);
        break;
    case IA_SLANT:
        view_slant_track(doc, o);
        break;
    case IA_ARC:
        view_arc_track(doc, o);
        break;
    case IA_MEASURE:
        view_measure_track(doc);
        break;
    case IA_MOVE:
        view_move_track(doc);
        break;
    case IA_SCALE:
        view_scale_track(doc, o);
        break;
    case IA_CORNERS:
        view_corners_track(doc, o);
        break;
    case IA_PERSPECTIVE:
        view_perspective_track(doc, o);
        break;
    default:
        break;
    }
}

// The first move of a drag: the current tool's descriptor decides.
void begin_drag(DocContext* doc)
{
    const ToolDescriptor* d = tool_current_descriptor(doc);
    DocObject* o = doc->current_object;
    bool rubber = false;
    if (doc->hit_handle == HIT_INSIDE) {
        if (d && d->drag_move)
            view_move_begin(doc);
        else
            rubber = true;
    } else if (doc->hit_handle != HIT_NOTHING && o) {
        if (d && d->handle_scale)
            view_scale_begin(doc, o);
        else if (doc->tool == TOOL_ROTATE)
            view_rotate_begin(doc, o);
        else if (doc->tool == TOOL_SLANT)
            view_slant_begin(doc, o);
        else if (doc->tool == TOOL_DISTORT) {
            if (docwin_of(doc)->tool_submode == 0) view_arc_begin(doc, o);
            if (docwin_of(doc)->tool_submode == 1) view_corners_begin(doc, o);
            if (docwin_of(doc)->tool_submode == 2) view_perspective_begin(doc, o);
        } else {
            rubber = true;
        }
    } else {
        rubber = true;
    }
    if (rubber && d && d->drag_rubber_band) view_rubberband_begin(doc);
}

// A move of the pointer with the button down: a press becomes a drag once
// the pointer leaves the click's slop, and the move that leaves it begins
// the drag, which follows it at once. (A quick hand's moves, or those of a
// busy moment, come merged: the move past the slop may be the only one
// before the button rests or comes up.)
void drag_follows(DocContext* doc, const EVENT* ep)
{
    if (doc_events().press_pending) {
        const PNT at = ep->v.mouse.where;
        if (std::abs(at.v - docwin_of(doc)->press_v) <= DOC_CLICK_SLOP &&
            std::abs(at.h - docwin_of(doc)->press_h) <= DOC_CLICK_SLOP)
            return;
        doc_events().press_pending = 0;
    }
    if (doc->interaction == IA_NONE && doc->button_down && !doc->rubber_active) {
        begin_drag(doc);
        // The pointer as the drag reads it (an interaction's snap), and
        // a band from the press point to it.
        if (doc->interaction != IA_NONE) view_track_pointer(doc, ep);
        view_rubberband_track(doc);
    }
    if (doc->interaction != IA_NONE) track_interaction(doc);
}

void pointer_move(WINDOW win, EVENT* ep, DocContext* doc, bool busy)
{
    if (busy || xvt_scr_get_focus_vobj() != win) return;
    const PNT at = ep->v.mouse.where;
    if (!doc->button_down && (doc->kind & WINKIND_DOCUMENT) && !(doc->kind & WINKIND_POINT_EDIT))
        obj_hit_handle(doc, 0);
    if (doc->interaction == IA_PALETTE) {
        view_track_pointer(doc, ep);
        if (PaletteSlot* top = tool_palette_top())
            if (top->move) top->move(doc, at);
        return;
    }
    if (doc->interaction == IA_MARGIN) {
        view_track_pointer(doc, ep);
        view_margin_drag_track(doc);
        refresh_status(doc);
        return;
    }
    // The band follows this move, not the one before it.
    if (doc->rubber_active) {
        view_track_pointer(doc, ep);
        view_rubberband_track(doc);
    }
    if (!in_rect(doc->view.client_rect, at) && !doc->placing) {
        if (!doc->button_down) {
            xvt_win_set_cursor(win, CURSOR_ARROW);
            docwin_of(doc)->cursor_set = 0;
        }
        return;
    }
    if (at.h == docwin_of(doc)->last_h && at.v == docwin_of(doc)->last_v && !doc->placing) return;
    docwin_of(doc)->last_h = at.h;
    docwin_of(doc)->last_v = at.v;
    if (!docwin_of(doc)->cursor_set) {
        tool_set_cursor(doc);
        docwin_of(doc)->cursor_set = 1;
    }
    view_track_pointer(doc, ep);
    drag_follows(doc, ep);
    refresh_status(doc);
}

// ---------------------------------------------------------------- button up

void end_interaction(DocContext* doc)
{
    DocObject* o = doc->current_object;
    switch (doc->interaction) {
    case IA_MARGIN:
        view_margin_drag_end(doc);
        break;
    case IA_ROTATE:
        view_rotate_end(doc, o);
        break;
    case IA_SLANT:
        view_slant_end(doc, o);
        break;
    case IA_ARC:
        view_arc_end(doc, o);
        break;
    case IA_MEASURE:
        view_measure_end(doc);
        break;
    case IA_MOVE:
        view_move_end(doc);
        break;
    case IA_SCALE:
        view_scale_end(doc, o);
        break;
    case IA_CORNERS:
        view_corners_end(doc, o);
        break;
    case IA_PERSPECTIVE:
        view_perspective_end(doc, o);
        break;
    case IA_PALETTE:
        if (PaletteSlot* top = tool_palette_top())
            if (top->click) top->click(doc);
        break;
    default:
        break;
    }
}

// A drag ends where the button came up: when the release lies where no
// move reported the pointer, the drag follows it there first.
void follow_to_release(WINDOW win, EVENT* ep, DocContext* doc)
{
    if (!doc->button_down || doc_events().press_pending) return;
    if (!doc->rubber_active && doc->interaction == IA_NONE) return;
    EVENT move = *ep;
    move.type = E_MOUSE_MOVE;
    pointer_move(win, &move, doc, false);
}

void button_up(WINDOW win, EVENT* ep, DocContext* doc, bool busy)
{
    if (busy) return;
    follow_to_release(win, ep, doc);
    if (ep->v.mouse.button == 1) doc_events().right_button_down = 0;
    if (doc_events().double_click_pending) {
        doc_events().double_click_pending = 0;
        return;
    }
    if (!doc->button_down) return;
    // New objects land only on the drawing area: a click on the tool
    // strip, a ruler or a scroll bar leaves them following the pointer.
    if (doc->placing && !in_rect(doc->view.client_rect, ep->v.mouse.where)) return;
    xvt_win_release_pointer();
    tool_set_cursor(doc);
    doc->button_down = 0;
    const ToolDescriptor* d = tool_current_descriptor(doc);
    if ((doc->kind & WINKIND_DOCUMENT) && doc_events().press_pending && d && d->click_select) {
        // Shift is the selection tool's modifier: the click adds the object
        // under the pointer to the selection, or takes a selected one out.
        doc->select_extend = ep->v.mouse.shift ? 1 : 0;
        if (sel_pick(doc)) sel_draw_handles(doc, doc->current_object, nullptr);
        doc->select_extend = 0;
        menu_update_state(doc);
    } else if (doc->rubber_active) {
        view_rubberband_end(doc);
    } else if (doc->interaction != IA_NONE) {
        view_track_pointer(doc, ep);
        end_interaction(doc);
    } else if (doc->placing && doc->current_object) {
        // A new object whose following moves never came (the window had
        // not the focus back from its dialog) lands where the button came
        // up.
        view_track_pointer(doc, ep);
        view_move_begin(doc);
        view_move_end(doc);
    }
    // The press is over: a click or not, the next one starts afresh.
    doc_events().press_pending = 0;
    refresh_status(doc);
}

// ---------------------------------------------------------------- double click

void double_click(EVENT* ep, DocContext* doc, bool busy)
{
    if (busy) return;
    doc->button_down = 0;
    if (!in_rect(doc->view.client_rect, ep->v.mouse.where)) return;
    if (doc->tool == TOOL_ZOOM) {
        tool_select(doc, docwin_of(doc)->previous_tool);
        view_back(doc);
        xvt_app_process_pending_events();
        return;
    }
    DocObject* o = doc->current_object;
    if (!(doc->kind & WINKIND_DOCUMENT) || !o) return;
    doc->picked_object = o;
    doc_events().double_click_pending = 1;
    sel_clear(doc, 1);
    sel_add(doc, o, 1, 1);
    sel_draw_handles(doc, o, nullptr);
    doc->hit_handle = obj_hit_handle(doc, 1);
    if (doc->hit_handle == HIT_INSIDE) obj_edit_dialog(doc, o);
}

// ---------------------------------------------------------------- keys

void key(EVENT* ep, DocContext* doc, bool busy)
{
    DocContext* cur = doc_current;
    const int ch = ep->v.chr.ch;
    if (ch == K_F1 && ep->v.chr.shift) app_about_command();
    if (!cur) return;
    switch (ch) {
    case ' ':
        if (doc->tool == TOOL_SELECT)
            tool_select(cur, -docwin_of(cur)->previous_tool);
        else
            tool_select(cur, TOOL_SELECT);
        break;
    case K_F12:
        docwin_set_fill_display(cur, cur->draw_mode == DRAW_FILLED ? 0 : 1);
        break;
    case K_F11:
        cur->view_flags ^= VIEW_SMOOTH;
        vcache_invalidate(cur, nullptr);
        view_invalidate(cur, 0);
        break;
    case K_DEL:
        if (doc->doc_flags & DOC_CAN_DELETE) menu_command(cur->window, CMD_DELETE, false, false);
        break;
    case K_TAB:
    case K_BTAB:
        if (!busy) sel_step(cur, ep->v.chr.shift ? 0 : 1);
        break;
    case K_F2:
        if (!busy) view_align_selection(cur, cur->selected_count > 0 ? ALIGN_MARGINS_SELECTION : ALIGN_MARGINS_NONE);
        break;
    case K_ENTER:
        if (!busy && cur->current_object) obj_edit_dialog(cur, cur->current_object);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- routing

void route(WINDOW win, EVENT* ep, DocContext* doc, bool busy)
{
    switch (ep->type) {
    case E_DESTROY:
        docwin_destroy(doc);
        return;
    case E_FOCUS:
        if (ep->v.active) {
            docwin_activate(win);
            menu_update_state(doc);
        } else {
            doc->rubber_active = 0;
        }
        return;
    case E_SIZE:
        // What the redraw command (1028) does, after the view cache of
        // every object is dropped.
        xvt_scr_set_focus_vobj(win);
        xvt_vobj_raise(win);
        vcache_invalidate(doc, nullptr);
        view_layout(doc, 0);
        view_update_scrollbars(doc);
        xvt_dwin_invalidate_rect(win, nullptr);
        return;
    case E_UPDATE:
        view_update_event(win, &ep->v.update.rct);
        docwin_of(doc)->painted = 1;
        ++docwin_of(doc)->paint_count;
        return;
    case E_CLOSE:
        if (!busy) docwin_close(doc);
        return;
    case E_HSCROLL:
    case E_VSCROLL:
        view_scroll(doc, ep);
        return;
    case E_CHAR:
        key(ep, doc, busy);
        return;
    default:
        break;
    }
    if (is_down(ep->type))
        button_down(win, ep, doc, busy);
    else if (is_up(ep->type))
        button_up(win, ep, doc, busy);
    else if (ep->type == E_MOUSE_MOVE)
        pointer_move(win, ep, doc, busy);
    else if (is_double(ep->type))
        double_click(ep, doc, busy);
}

void handle(WINDOW win, EVENT* ep)
{
    DocContext* doc = docwin_context_of(win);
    // The document a job holds takes no input that would change it.
    if (doc && !jobguard_doc_event(doc, ep)) return;
    if (filtered(win, ep, doc)) return;
    if (ep->type == E_COMMAND) {
        menu_command(win, ep->v.cmd.tag, ep->v.cmd.shift, ep->v.cmd.control);
        return;
    }
    if (!doc || doc->window != win) return;
    const bool busy = job_holding(doc) != nullptr;
    route(win, ep, doc, busy);
}

// The updates that waited for the paint: their windows repaint them.
void flush_deferred()
{
    std::vector<DeferredUpdate> waiting;
    waiting.swap(g_deferred);
    for (const DeferredUpdate& d : waiting)
        if (xvt_vobj_is_valid(d.win)) xvt_dwin_invalidate_rect(d.win, &d.rect);
}

}  // namespace

long app_doc_event_handler(WINDOW win, EVENT* ep)
{
    if (!ep) return 0;
    if (ep->type == E_UPDATE) {
        if (doc_events().paint_nesting > 0) {
            g_deferred.push_back({win, ep->v.update.rct});
            return 0;
        }
        ++doc_events().paint_nesting;
    }
    handle(win, ep);
    if (ep->type == E_UPDATE) {
        --doc_events().paint_nesting;
        if (doc_events().paint_nesting == 0) flush_deferred();
    }
    return 0;
}
