// The point editor as a mode of a document window: the module's start and
// end, its bus listener, entering and leaving, the event filter and the
// switching of its tools.
#include "pointedit/digikerf.h"
#include "pointedit/digi.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "colour/colchoice.h"
#include "core/appinfo.h"
#include "core/bus.h"
#include "core/colour.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "core/sysui.h"
#include "core/tooldesc.h"
#include "pointedit/digiclip.h"
#include "pointedit/digidir.h"
#include "pointedit/digidraw.h"
#include "pointedit/diginput.h"
#include "pointedit/digijoin.h"
#include "pointedit/digiorder.h"
#include "pointedit/digiroute.h"
#include "pointedit/digisel.h"
#include "document/view.h"
#include "pointedit/digistore.h"
#include "pointedit/digitools.h"
#include "pointedit/digiwin.h"
#include "tablet/tablet.h"
#include "document/clip.h"
#include "document/doccontext.h"
#include "document/menuface.h"
#include "document/paintface.h"
#include "document/pointerface.h"
#include "document/statusface.h"
#include "document/toolface.h"
#include "document/eventstate.h"
#include "document/guide.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "exchange/sym.h"
#include "geometry/container.h"
#include "geometry/layer.h"

namespace {

// The press of the pointer in the editor: where it went down and whether
// it is still a click (the pointer has not moved more than the slop).
struct PressState {
    bool click_pending = false;
    int picked_loop = -1;
    PNT at{};
    DPoint world{};
};
PressState press;
// The event being handled came from the digitizer tablet: the pointer is
// the tablet's, not the event's window point.
bool from_tablet = false;

bool in_rect(const RCT& r, PNT p)
{
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

WINDOW win_of(DocContext* doc)
{
    return static_cast<WINDOW>(doc->window);
}

void refresh_status(DocContext* doc)
{
    if (doc->view_flags & VIEW_STATUS) doc_status_changed(doc);
}

// Makes the tool current (the former one becomes the previous tool) and
// sets its cursor.
void make_current(DocContext* doc, int32_t tool)
{
    if (doc->tool == tool) return;
    doc_push_tool(doc, tool);
    if (doc->window) doc_tool_cursor(doc);
}

// The pointer from the event, or from the tablet for a tablet event.
void track(DocContext* doc, const EVENT* ep)
{
    doc_track_pointer(doc, from_tablet ? nullptr : ep);
}

bool is_mouse_kind(long kind)
{
    return kind == E_MOUSE_DOWN || kind == E_MOUSE_UP || kind == E_MOUSE_MOVE || kind == E_MOUSE_DBL;
}

// A press on a point or the outline of the edited loops takes them, not a
// margin guide that lies under the pointer there too.
bool press_on_loops(DocContext* doc, const EVENT* ep)
{
    if (ep->type != E_MOUSE_DOWN && ep->type != E_MOUSE_DBL) return false;
    return digi_loops_at(doc, view_window_to_world(doc, ep->v.mouse.where));
}

// ---------------------------------------------------------------- keys

int16_t key_event(DocContext* doc, EVENT* ep)
{
    const int ch = ep->v.chr.ch;
    int16_t taken = 0;
    if (doc->tool == DIGI_TOOL_INPUT && digi_input_key(doc, ep)) return 1;
    if (doc->tool == DIGI_TOOL_LOOP_ORDER && digi_order_key(doc, ch)) return 1;
    if (ch == K_F12) {
        doc->view_flags ^= VIEW_FILLED;
        doc->draw_mode = (doc->view_flags & VIEW_FILLED) ? DRAW_FILLED : DRAW_OUTLINE;
        if (doc->window) {
            xvt_dwin_invalidate_rect(win_of(doc), nullptr);
            xvt_dwin_update(win_of(doc));
        }
        doc_menu_state(doc);
        taken = 1;
    } else if (ch == K_DEL) {
        if ((doc->doc_flags & DOC_CAN_DELETE) && digi_state() && !digi_state()->drag_active)
            digi_menu_command(doc, 524);
        taken = 1;
    } else if (ch == ' ') {
        if (doc->tool == DIGI_TOOL_SELECT)
            digi_switch_tool(doc, -(doc_previous_tool(doc) > 0 ? doc_previous_tool(doc) : DIGI_TOOL_SELECT));
        else
            digi_switch_tool(doc, DIGI_TOOL_SELECT);
        return 1;
    } else if (ch == 's' || ch == 'S') {
        digi_start_point(doc);
        return 1;
    }
    if (digi_tool_key(doc, ch)) return 1;
    if (ch == K_TAB || ch == K_BTAB || ch == K_ENTER) taken = 1;
    return taken;
}

// ---------------------------------------------------------------- pointer

int16_t double_click(DocContext* doc, EVENT* ep)
{
    doc->button_down = 0;
    if (!in_rect(doc->view.client_rect, ep->v.mouse.where)) return 1;
    if (!from_tablet && tablet_in_use()) return 1;
    track(doc, ep);
    const ToolDescriptor* d = doc_tool_descriptor(doc);
    if (press.picked_loop >= 0 && d && d->click_select) {
        digi_select_loop(doc, press.picked_loop);
        press.picked_loop = -1;
    } else if (doc->tool == DIGI_TOOL_ZOOM) {
        doc_pop_tool(doc);
        doc_back(doc);
    }
    refresh_status(doc);
    return 1;
}

int16_t mouse_down(DocContext* doc, EVENT* ep)
{
    if (doc->button_down) return 1;
    if (ep->v.mouse.button == 1) doc_events().right_button_down = 1;
    press.picked_loop = -1;
    const PNT at = ep->v.mouse.where;
    if ((doc->view_flags & VIEW_TOOLS) && in_rect(doc->view.toolstrip_rect, at)) {
        int32_t id = TOOL_EMPTY;
        doc_strip_tool_at(doc, ep, &id);
        if (id == DIGI_CELL_TABLET_ON || id == DIGI_CELL_TABLET_OFF)
            tablet_switch(doc, id == DIGI_CELL_TABLET_ON);
        else if (id != TOOL_EMPTY)
            digi_switch_tool(doc, id);
        return 1;
    }
    if (!in_rect(doc->view.client_rect, at) && !from_tablet) return 0;
    if (!from_tablet && tablet_in_use()) return 1;
    doc->button_down = 1;
    track(doc, ep);
    if (doc_events().right_button_down) {
        digi_window_open_palette(doc);
    } else if (doc->interaction == IA_POINT_INPUT) {
        digi_input_add(doc, 1);
    } else if (doc->tool == DIGI_TOOL_SPLIT) {
        if (digi_hit_segment(doc) >= 0) digi_split_cmd(doc);
    } else if (doc->tool == DIGI_TOOL_LOOP_ORDER) {
        digi_order_press(doc);
    } else if (doc->tool == DIGI_TOOL_MIRROR_LINE) {
        // The mirror line's points are grabbed first; a click on a loop
        // elsewhere mirrors the loop about the line.
        if (!digi_tool_press(doc) && digi_hit_segment(doc) >= 0) {
            digi_state()->cur_loop = digi_state()->hit_loop;
            digi_mirror_loop(doc, 0);
        }
    } else if (doc->interaction == IA_NONE && !digi_tool_press(doc)) {
        press.at = at;
        press.world = doc->pointer;
        press.click_pending = true;
        doc_set_press_point(doc, at);
        doc->rubber_band = DRect{doc->pointer.y, doc->pointer.x, doc->pointer.y, doc->pointer.x};
        press.picked_loop = digi_pick(doc);
    }
    xvt_win_trap_pointer(win_of(doc));
    refresh_status(doc);
    return 1;
}

int16_t mouse_move(DocContext* doc, EVENT* ep);

// A drag ends where the button came up: when no move reported the pointer
// there, the drag follows it there first.
void follow_to_release(DocContext* doc, EVENT* ep)
{
    if (from_tablet || !doc->button_down || press.click_pending) return;
    EVENT move = *ep;
    move.type = E_MOUSE_MOVE;
    mouse_move(doc, &move);
}

int16_t mouse_up(DocContext* doc, EVENT* ep)
{
    follow_to_release(doc, ep);
    xvt_win_release_pointer();
    if (ep->v.mouse.button == 1) doc_events().right_button_down = 0;
    if (!doc->button_down) return 1;
    doc->button_down = 0;
    doc_tool_cursor(doc);
    if (doc->interaction == IA_NONE && digi_tool_release(doc)) {
        press.click_pending = false;
        refresh_status(doc);
        return 1;
    }
    const ToolDescriptor* d = doc_tool_descriptor(doc);
    if (doc->rubber_active) {
        doc_rubber_band_end(doc);
        if (d && d->click_select) digi_select_rect(doc);
    } else if (press.click_pending && d && d->click_select && press.picked_loop < 0 && doc->interaction == IA_NONE) {
        digi_clear_point_selection(doc);
    }
    if (doc->interaction != IA_NONE) {
        if (!from_tablet) doc_track_pointer(doc, ep);
        if (digi_tool_release(doc)) {
            // a tool's own drag ended
        } else if (doc->interaction == IA_PALETTE) {
            doc_palette_click(doc);
        } else if (digi_state() && digi_state()->drag_active) {
            digi_drag_finish(doc);
        }
    }
    press.click_pending = false;
    refresh_status(doc);
    return 1;
}

int16_t mouse_move(DocContext* doc, EVENT* ep)
{
    const PNT at = ep->v.mouse.where;
    // Mouse moves while a tablet event is handled, or while the tablet is
    // in use, do nothing.
    if (!from_tablet && (doc->tablet_button != 0 || tablet_in_use())) return 1;
    if (doc->interaction == IA_PALETTE) {
        track(doc, ep);
        doc_palette_move(doc, at);
        return 1;
    }
    if (!in_rect(doc->view.client_rect, at) && !doc->button_down) return 1;
    if (!doc_pointer_moved(doc, at)) return 1;
    doc_tool_cursor_once(doc);
    track(doc, ep);
    if (doc->interaction == IA_POINT_INPUT) {
        digi_input_move(doc);
        refresh_status(doc);
        return 1;
    }
    if (digi_tool_move(doc, at, press.at)) {
        refresh_status(doc);
        return 1;
    }
    if (press.click_pending &&
        (std::abs(at.v - press.at.v) > DOC_CLICK_SLOP || std::abs(at.h - press.at.h) > DOC_CLICK_SLOP))
        press.click_pending = false;
    if (doc->button_down && !press.click_pending) {
        const ToolDescriptor* d = doc_tool_descriptor(doc);
        if (digi_state() && digi_state()->drag_active) {
            digi_drag_track(doc);
        } else if (press.picked_loop >= 0 && d && d->drag_move) {
            digi_drag_begin(doc);
        } else if (doc->rubber_active) {
            doc_rubber_band_track(doc);
        } else if (press.picked_loop < 0 && d && d->drag_rubber_band) {
            doc_rubber_band_begin(doc);
        }
    }
    refresh_status(doc);
    return 1;
}

// The tool list and callback of the editor, or the program's again (its
// strip's cells choose their tools once the editor is left).
void install_tools(DocContext* doc, bool editor)
{
    doc_point_editor_strip(doc, editor ? 1 : 0);
    doc->tool_select_fn = editor ? digi_switch_tool : doc_select_tool;
}

void swap_menus(DocContext* doc, bool editor)
{
    if (!doc->window) return;
    if (editor)
        doc_menu_swap(win_of(doc), DIGI_MENU_EDIT, DIGI_MENU_DIGITIZE);
    else
        doc_menu_swap(win_of(doc), DIGI_MENU_DIGITIZE, DIGI_MENU_EDIT);
}

void redraw_chrome(DocContext* doc)
{
    if (!doc->window) return;
    doc_redraw_status(doc);
    doc_draw_strip(doc);
}

// The objects made while the editor was open: those after the one that
// was last on entry.
DocObject* first_created(DocContext* doc)
{
    DocObject* last = digi_state()->last_object;
    if (!last) return doc->first_object;
    for (DocObject* o = doc->first_object; o; o = o->next)
        if (o == last) return o->next;
    return nullptr;
}

// One undo list record of the objects from `first` on, each as created.
void record_created(DocContext* doc, DocObject* obj, DocObject* first, intptr_t action)
{
    int32_t n = obj ? 1 : 0;
    for (DocObject* o = first; o; o = o->next)
        if (o != obj) ++n;
    if (n == 0) return;
    undo_begin_list(doc, n, action);
    if (obj) undo_write_objects(doc, obj, URF_CREATED | undo_type_groups(obj->type));
    for (DocObject* o = first; o; o = o->next)
        if (o != obj) undo_write_objects(doc, o, URF_CREATED | undo_type_groups(o->type));
    undo_end_list(doc);
}

// The document's step of the editing: a new object with the objects made
// meanwhile as one "Digitalisieren" step, an existing one by ending the
// record opened on entry. An object that went with its loops has its
// "Löschen" step already (or, new, none at all).
void close_outer_step(DocContext* doc, DocObject* obj, bool made, DocObject* created, bool has_loops)
{
    if (!has_loops) return;
    obj_recompute(doc, obj);
    if (made)
        record_created(doc, obj, created, DIGI_ACT_DIGITIZE);
    else
        undo_end_objects(doc, created);
}

}  // namespace

// ---------------------------------------------------------------- module

int digi_init()
{
    if (digi_state()) return 0;
    if (!digi_state_open()) return DIGI_ERR_ARG1;
    digi_state()->current_loop = -1;
    digi_state()->input_loop = -1;
    digi_reset_cursors();
    digi_state()->subscription = bus_subscribe(digi_on_message, DIGI_BUS_MASK, DIGI_BUS_PRIORITY, 0);
    // The selection box and the Edit menu's Undo and Redo of a window in
    // the editor ask the editor through these slots.
    sel_set_point_edit_bounds(digi_object_bounds);
    undo_set_point_history(digi_point_history);
    static const ClipLoopHooks loop_hooks = {digi_clip_write, digi_clip_paste};
    clip_set_loop_hooks(&loop_hooks);
    kerf_init();
    return 0;
}

int digi_exit()
{
    if (!digi_state()) return DIGI_ERR_ARG1;
    kerf_exit();
    sel_set_point_edit_bounds(nullptr);
    undo_set_point_history(nullptr);
    clip_set_loop_hooks(nullptr);
    if (digi_state()->subscription) bus_unsubscribe(digi_state()->subscription);
    if (digi_state()->work) cnta_free(digi_state()->work);
    if (digi_state()->loaded) cnta_free(digi_state()->loaded);
    for (DigiLockEntry& e : digi_state()->table.cache) std::free(e.buffer);
    std::free(digi_state()->table.loops);
    std::free(digi_state()->screen);
    digi_state_close();
    return 0;
}

int digi_on_message(uint32_t code, void* data, intptr_t)
{
    DigiState* st = digi_state();
    if (!st || !data) return 0;
    if (code == DIGI_MSG_MODULE) {
        kerf_check_message(static_cast<DigiModuleRecord*>(data));
        return 0;
    }
    if (st->flags & DIGI_LOADING) return 0;
    switch (code) {
    case OBJ_MSG_PAINT_EDITED: {
        const auto* r = static_cast<const DrawEventRecord*>(data);
        if (r->tag == MSGREC_DRAW && r->doc && (r->doc->kind & WINKIND_POINT_EDIT)) digi_apply_pending(r->doc, r->obj);
        break;
    }
    case VIEW_MSG_COLOR_PICKED: {
        const auto* r = static_cast<const MsgColorRecord*>(data);
        if (r->tag == MSGREC_COLOR && r->doc && (r->doc->kind & WINKIND_POINT_EDIT))
            digi_colour_command(r->doc, r->colour);
        break;
    }
    case WIN_MSG_SELECTION: {
        const auto* r = static_cast<const ObjMsgRecord*>(data);
        if (r->tag == MSGREC_OBJECT && r->doc) digi_reload(r->doc);
        break;
    }
    default:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------- mode

int digi_toggle_mode(DocContext* doc)
{
    if (!doc) return DIGI_ERR_ARG1;
    if (doc->kind & WINKIND_POINT_EDIT)
        digi_leave(doc);
    else
        digi_enter(doc);
    return 0;
}

int digi_enter(DocContext* doc)
{
    DigiState* st = digi_state();
    if (!st || !doc) return DIGI_ERR_ARG1;
    if (doc->selected_count > 1 || sel_count(doc, 0) > 1) return DIGI_ERR_ARG2;
    // One editor for the program: another window in it leaves first, its
    // loops going back into its object.
    if (st->doc && st->doc != doc && (st->doc->kind & WINKIND_POINT_EDIT)) digi_leave(st->doc);
    doc->tool = DIGI_TOOL_PREPARE;
    tablet_record().mapping.nesting = 1;
    if (tablet_record().settings.configured) {
        // The template dialog's title line; nobody else may take it.
        sym_pending_title = doc->current_object ? DIGI_STR_EDIT_OBJECT : DIGI_STR_NEW_OBJECT;
        const int16_t ready = tablet_setup(doc);
        sym_pending_title = 0;
        if (!ready) {
            doc->tool = DIGI_TOOL_SELECT;
            tablet_record().mapping.nesting = 0;
            return 0;
        }
    }
    digi_tablet_cells();
    doc->event_filter = digi_event;
    doc->kind |= WINKIND_POINT_EDIT;
    st->doc = doc;
    install_tools(doc, true);
    doc_set_previous_tool(doc, DIGI_TOOL_SELECT);
    doc->tool = DIGI_TOOL_SELECT;
    swap_menus(doc, true);
    digi_window_panel_create(doc);
    if (doc->window) doc_layout(doc, 1);
    redraw_chrome(doc);
    DRect frame{};
    const bool has_frame = digi_object_frame(doc, &frame) == 0;
    if (app_options) app_options->global_flags &= ~DIGI_OPT_FIT_MARGINS;
    digi_load_object(doc);
    digi_refpoint_reset(doc);
    digi_guide_reset(doc, 0);
    digi_guide_reset(doc, 1);
    doc_menu_state(doc);
    if (has_frame) {
        guide_move_margin_guides(doc, frame.top, frame.left, frame.bottom, frame.right, 1);
        guide_set_object_frame(doc, frame.top, frame.left, frame.bottom, frame.right);
    }
    st->saved_margins = (doc->view_flags & VIEW_MARGINS) ? 1 : 0;
    if (digi_options() & DIGI_OPT_MARGINS)
        doc->view_flags |= VIEW_MARGINS;
    else
        doc->view_flags &= ~VIEW_MARGINS;
    install_tools(doc, true);
    tablet_record().mapping.nesting = 0;
    if (doc->window) xvt_dwin_invalidate_rect(win_of(doc), nullptr);
    return 0;
}

int digi_leave(DocContext* doc)
{
    DigiState* st = digi_state();
    if (!st || !doc) return DIGI_ERR_ARG1;
    // A loop being entered is ended open first, so that it is kept.
    if (st->input_flags & 0x2) digi_input_end(doc);
    DocObject* obj = st->object;
    if (obj) obj->flags |= OBJF_OUTLINE;
    const bool made = st->new_object != 0;
    DocObject* created = obj ? first_created(doc) : nullptr;
    if (created == obj) created = obj ? obj->next : nullptr;
    const bool has_loops = obj && st->table.count > 0;

    doc->event_filter = nullptr;
    if (obj) undo_pop_stack(doc);
    digi_unload(doc);
    doc->kind &= ~WINKIND_POINT_EDIT;
    install_tools(doc, false);
    doc->tool = DIGI_TOOL_SELECT;
    doc->interaction = IA_NONE;
    swap_menus(doc, false);
    digi_window_panel_free(doc);
    if (tablet_in_use()) {
        tablet_set_in_use(0);
    } else {
        tablet_close();
    }
    tablet_crosshair(doc, 1);

    close_outer_step(doc, obj, made, created, has_loops);
    redraw_chrome(doc);
    if (st->saved_margins)
        doc->view_flags |= VIEW_MARGINS;
    else
        doc->view_flags &= ~VIEW_MARGINS;
    doc_menu_state(doc);
    doc->draw_mode = (doc->view_flags & VIEW_FILLED) ? DRAW_FILLED : DRAW_OUTLINE;
    // An object left as it was leaves the mark as it was on entry.
    const bool unchanged = (st->flags & DIGI_UNCHANGED) && !created;
    doc_set_modified(doc, unchanged ? (st->flags & DIGI_WAS_MODIFIED) != 0 : 1);
    if (doc->window) {
        doc_layout(doc, 1);
        xvt_dwin_invalidate_rect(win_of(doc), nullptr);
    }
    press = PressState{};
    if (st->doc == doc) st->doc = nullptr;
    return 0;
}

int digi_leave_on_close(DocContext* doc, int)
{
    DigiState* st = digi_state();
    if (!st || !doc) return DIGI_ERR_ARG1;
    if (!(doc->kind & WINKIND_POINT_EDIT)) return 1;
    // The edits stay: the loops go back into the object as on leaving, so
    // the question whether to save sees them.
    digi_leave(doc);
    return 1;
}

int digi_reload(DocContext* doc)
{
    DigiState* st = digi_state();
    if (!st) return DIGI_ERR_ARG2;
    if (!doc || !(doc->kind & WINKIND_POINT_EDIT)) return 0;
    if (DocObject* obj = st->object) {
        // The step of the object edited so far ends as on leaving.
        const bool made = st->new_object != 0;
        DocObject* created = first_created(doc);
        if (created == obj) created = obj->next;
        const bool has_loops = st->table.count > 0;
        undo_pop_stack(doc);
        digi_unload(doc);
        close_outer_step(doc, obj, made, created, has_loops);
    }
    digi_load_object(doc);
    if (doc->window) xvt_dwin_invalidate_rect(win_of(doc), nullptr);
    return 0;
}

int digi_colour_command(DocContext* doc, const ColorSpec* colour)
{
    DigiState* st = digi_state();
    if (!st || !doc) return DIGI_ERR_ARG1;
    if (!colour) return DIGI_ERR_ARG1;
    DocObject* obj = st->object;
    DigiLoopTable* t = digi_table(obj);
    if (!t) return DIGI_ERR_ARG2;
    auto same = [&](PathLayer* l) {
        return l && std::strncmp(l->colour.name, colour->name, sizeof l->colour.name) == 0;
    };
    bool changed = false, any = false;
    for (uint32_t i = 0; i < t->count; ++i) {
        DigiLoop& l = t->loops[i];
        if (!(l.flags & DLF_SELECTED)) continue;
        any = true;
        PathLayer* before = i > 0 ? t->loops[i - 1].layer : nullptr;
        if (i == 0 && same(l.layer)) continue;
        if (i > 0 && same(before)) {
            l.layer = before;
            continue;
        }
        PathLayer* layer = layr_new(1);
        if (!layer) continue;
        layr_set_colour(layer, colour);
        PathLayer* old = l.layer;
        l.layer = layer;
        if (i > 0) changed = true;  // a second colour beside the loop before
        // A layer of the working container goes with the next flush; one
        // made here and left by its last loop goes now.
        bool used = false;
        for (uint32_t k = 0; k < t->count && !used; ++k) used = t->loops[k].layer == old;
        if (old && !used && cnta_find_layer(st->work, old) != 0) layr_free(old);
    }
    // Layers no loop uses any more leave with the next flush.
    bool several = changed;
    for (uint32_t i = 1; i < t->count; ++i)
        if (t->loops[i].layer != t->loops[0].layer) several = true;
    if (several) {
        obj->opmask |= OPM_COLOR;
    } else if (t->count > 0) {
        obj->opmask &= ~uint32_t(OPM_COLOR);
        obj->color_spec = *colour;
        int32_t packed = 0;
        col_spec_to_rgb(colour, &packed);
        obj->color = uint32_t(packed);
    }
    if (any && doc->window) xvt_dwin_invalidate_rect(win_of(doc), nullptr);
    return 0;
}

// ---------------------------------------------------------------- events

int16_t digi_event(DocContext* doc, EVENT* ep)
{
    if (!doc || !ep || !digi_state()) return 0;
    const WINDOW win = win_of(doc);
    const bool drag_move = ep->type == E_MOUSE_MOVE && doc->button_down;
    if (!drag_move && ep->type != E_UPDATE && win && doc_panel_event(win, ep)) return 1;
    // With the tablet in use, the first event outside a digitizing loop
    // starts one; it runs until the tablet is switched off.
    if (tablet_in_use() && tablet_record().mapping.nesting == 0 && doc_events().paint_nesting == 0) {
        tablet_digitize(doc);
        return 1;
    }
    if (!(digi_options() & DIGI_OPT_FIT_MARGINS) && doc->tool == DIGI_TOOL_SELECT && !drag_move && win &&
        is_mouse_kind(ep->type) && !press_on_loops(doc, ep) && doc_guide_mouse(win, ep))
        return 1;
    EVENT ev = *ep;
    if (ep->type == E_USER && ep->v.user.id >= DIGI_TABLET_DOWN && ep->v.user.id <= DIGI_TABLET_DOUBLE &&
        ep->v.user.ptr) {
        const auto* tp = static_cast<const DigiPointerRecord*>(ep->v.user.ptr);
        static const EVENT_TYPE kinds[] = {E_MOUSE_DOWN, E_MOUSE_UP, E_MOUSE_MOVE, E_MOUSE_DBL};
        ev.type = kinds[ep->v.user.id - DIGI_TABLET_DOWN];
        ev.v.mouse.where = tp->where;
        ev.v.mouse.button = 0;
        ev.v.mouse.shift = tp->shift;
        ev.v.mouse.control = tp->control;
        ev.v.mouse.alt = false;
        from_tablet = true;
    }
    struct TabletFlagReset {
        ~TabletFlagReset() { from_tablet = false; }
    } reset_after;
    if (is_mouse_kind(ev.type)) {
        doc->shift_down = ev.v.mouse.shift;
        doc->control_down = ev.v.mouse.control;
    }
    switch (ev.type) {
    case E_CHAR:
        return key_event(doc, &ev);
    case E_MOUSE_DBL:
        return double_click(doc, &ev);
    case E_MOUSE_DOWN:
        return mouse_down(doc, &ev);
    case E_MOUSE_UP:
        return mouse_up(doc, &ev);
    case E_MOUSE_MOVE:
        if (win && xvt_scr_get_focus_vobj() != win) return 1;
        return mouse_move(doc, &ev);
    case E_COMMAND:
        return digi_menu_command(doc, int16_t(ev.v.cmd.tag));
    case E_HSCROLL:
    case E_VSCROLL:
        doc_scroll(doc, &ev);
        return 1;
    default:
        return 0;
    }
}

int16_t digi_switch_tool(DocContext* doc, int32_t tool)
{
    if (!doc) return 0;
    const bool quiet = tool < 0;
    tool = std::abs(tool);
    const int32_t before = doc->tool;
    int32_t next = tool;
    if (tool != DIGI_TOOL_INPUT && tool != DIGI_TOOL_ZOOM && digi_state() && (digi_state()->input_flags & 0x2))
        digi_input_end(doc);
    if (before == DIGI_TOOL_LOOP_ORDER && tool != DIGI_TOOL_LOOP_ORDER) digi_order_end(doc);
    switch (tool) {
    case DIGI_TOOL_LOOP_ORDER:
        if (before != tool && !digi_order_begin(doc)) {
            xvt_scr_beep();
            return 0;
        }
        break;
    case DIGI_TOOL_LEAVE:
        make_current(doc, DIGI_TOOL_LEAVE);
        digi_toggle_mode(doc);
        doc->tool = DIGI_TOOL_SELECT;
        return 1;
    case DIGI_TOOL_SPLIT:
        digi_clear_point_selection(doc, 1);
        break;
    case DIGI_TOOL_INPUT:
        if (digi_state() && (digi_state()->input_flags & 0x4)) {
            digi_input_resume(doc);
        } else if (!digi_state() || !(digi_state()->input_flags & 0x2)) {
            // Refused (several selected runs): the tool before stays.
            if (!digi_input_begin(doc)) return 0;
        }
        break;
    case DIGI_TOOL_ZOOM:
        digi_hide_input_line(doc);
        break;
    case DIGI_TOOL_CORNER:
        if (!quiet) doc_set_tool_submode(doc, 53);
        break;
    default:
        break;
    }
    if (next != before) {
        make_current(doc, next);
        digi_tool_changed(doc, before, next);
        return 1;
    }
    return 0;
}
