// The rubber band and dragging the selection in a document window.
#include "ui/viewdrag.h"
#include "ui/guide.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "core/dlg.h"
#include "core/msgcodes.h"
#include "core/sysui.h"
#include "core/tooldesc.h"
#include "document/objcmd.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/objplace.h"
#include "tools/frame.h"
#include "document/select.h"
#include "document/statusface.h"
#include "document/undo.h"
#include "render/vcache.h"
#include "ui/doccontext.h"
#include "ui/docwin.h"
#include "ui/menu.h"
#include "ui/tool.h"
#include "document/view.h"
#include "ui/viewlayout.h"
#include "ui/viewtrack.h"

DragState drag_state{};

namespace {

// The undo action of a move by dragging or nudging.
constexpr intptr_t ACT_MOVE = 20;
// The keyboard grid of nudging, mm.
constexpr double KEYBOARD_STEP = 1.0;
// Tablet button codes that choose the rubber band's action.
constexpr int32_t TABLET_ZOOM = 11;
// A rubber band no larger than this in both directions is too small to
// zoom to or to frame.
constexpr int BAND_MIN = 5;

const ToolDescriptor* descriptor(const DocContext* doc)
{
    if (!docwin_of(doc)->tool_table) return nullptr;
    const int p = tool_index(doc, doc->tool);
    if (p < 1 || p > docwin_of(doc)->tool_count) return nullptr;
    return &docwin_of(doc)->tool_table[p - 1];
}

RCT band_rect()
{
    const int16_t* b = drag_state.band;
    return RCT{b[0], b[1], b[2], b[3]};
}

void store_band(RCT r)
{
    drag_state.band[0] = r.top;
    drag_state.band[1] = r.left;
    drag_state.band[2] = r.bottom;
    drag_state.band[3] = r.right;
}

// The rubber band in exclusive or, the window's drawing tools kept.
void draw_band(DocContext* doc)
{
    view_client_feedback(doc, [](WINDOW win) { view_draw_xor_rect(win, band_rect()); });
}

bool movable(const DocObject* o)
{
    return !(o->flags & OBJF_LOCKED);
}

// The frames of the unlocked selected objects displaced by the offset.
void draw_move_frames(DocContext* doc, int dh, int dv)
{
    for (DocObject* o = doc->current_object; o; o = o->chain_next)
        if (movable(o)) view_xor_frame(doc, o, dh, dv);
}

// The pixel offset of the drag from the current object, snapped when
// snapping is on; without snap (or with snap off) from the pointer.
void snapped_offset(DocContext* doc, int16_t* dh, int16_t* dv)
{
    const ViewTransform& v = doc->view;
    const DPoint press = DPoint{doc->rubber_band.top, doc->rubber_band.left};
    DocObject* o = doc->current_object;
    if ((doc->view_flags & VIEW_SNAP) && o) {
        double cx = o->x + (doc->pointer.x - press.x);
        view_snap(&cx, v.snap_step_x, v.grid_offset_x);
        *dh = int16_t((cx - o->x) * v.scale_x);
        double cy = o->y + (doc->pointer.y - press.y);
        view_snap(&cy, v.snap_step_y, v.grid_offset_y);
        *dv = int16_t((o->y - cy) * v.scale_y);
        return;
    }
    *dh = int16_t((doc->pointer.x - press.x) * v.scale_x);
    *dv = int16_t((press.y - doc->pointer.y) * v.scale_y);
}

void select_in_band(DocContext* doc, const DRect& band)
{
    for (DocObject* o = doc->first_object; o; o = o->next) {
        if (o->flags & (OBJF_MEMBER | OBJF_HIDDEN)) continue;
        if (sel_is_selected(doc, o) || !view_drects_overlap(o->bbox, band)) continue;
        sel_add(doc, o, 0, 1);
        sel_draw_handles(doc, o, o->handles);
        menu_update_state(doc);
    }
}

void zoom_to_band(DocContext* doc, const DRect& band, bool big_enough)
{
    if (!big_enough) {
        sys_beep();
        return;
    }
    view_history_push(doc);
    if (view_zoom_rect(doc, &band)) view_invalidate(doc, 1);
    tool_select(doc, -docwin_of(doc)->previous_tool);
    xvt_app_process_pending_events();
    view_update_scrollbars(doc);
}

}  // namespace

void view_xor_frame(DocContext* doc, DocObject* obj, int dh, int dv)
{
    if (!doc || !obj || !doc->window) return;
    // Straight into the window: the context's point sinks feed the
    // renderer's collectors, which paint only at an update.
    const DrawCallbacks saved = doc->draw;
    doc->draw.move_to = nullptr;
    doc->draw.draw_to = nullptr;
    DRAW_CTOOLS tools{};
    xvt_dwin_get_draw_ctools(doc->window, &tools);
    obj_draw_frame(doc, obj, dh, dv, 1, 0);
    xvt_dwin_set_draw_ctools(doc->window, &tools);
    doc->draw = saved;
}

void view_clip_client(DocContext* doc, int on)
{
    if (!doc || !doc->window) return;
    xvt_dwin_set_clip(doc->window, on ? &doc->view.client_rect : nullptr);
}

void view_client_feedback(DocContext* doc, const std::function<void(WINDOW)>& draw)
{
    WINDOW win = doc->window;
    if (!win) return;
    DRAW_CTOOLS saved{};
    xvt_dwin_get_draw_ctools(win, &saved);
    view_clip_client(doc, 1);
    draw(win);
    view_clip_client(doc, 0);
    xvt_dwin_set_draw_ctools(win, &saved);
}

// ---------------------------------------------------------------- rubber band

void view_rubberband_begin(DocContext* doc)
{
    if (!doc) return;
    const ToolDescriptor* d = descriptor(doc);
    if (doc->selected_count > 0 && d && d->click_select && !doc->shift_down && doc->kind == WINKIND_DOCUMENT) {
        sel_clear(doc, 1);
        menu_update_state(doc);
    }
    doc->rubber_band.bottom = doc->rubber_band.top;
    doc->rubber_band.right = doc->rubber_band.left;
    doc->rubber_active = 1;
    store_band(view_world_to_window_rect(doc, doc->rubber_band));
    draw_band(doc);
}

void view_rubberband_track(DocContext* doc)
{
    if (!doc || !doc->rubber_active) return;
    draw_band(doc);
    doc->rubber_band.bottom = doc->pointer.y;
    doc->rubber_band.right = doc->pointer.x;
    store_band(view_world_to_window_rect(doc, doc->rubber_band));
    draw_band(doc);
}

void view_rubberband_end(DocContext* doc)
{
    if (!doc || !doc->rubber_active) return;
    DRect& b = doc->rubber_band;
    if (b.right < b.left) std::swap(b.left, b.right);
    if (b.bottom > b.top) std::swap(b.top, b.bottom);
    // Erased where it was last drawn.
    draw_band(doc);
    doc->rubber_active = 0;
    if (doc->control_down) return;

    const RCT r = band_rect();
    const bool big_enough = doc->tablet_button == TABLET_ZOOM || std::abs(r.right - r.left) > BAND_MIN ||
                            std::abs(r.bottom - r.top) > BAND_MIN;
    const ToolDescriptor* d = descriptor(doc);
    const bool click_select = d && d->click_select;
    int32_t action = doc->tool;
    if (doc->tablet_button == TABLET_ZOOM)
        action = TOOL_ZOOM;
    else if ((doc->tablet_button == 1 || doc->tablet_button == 33) && click_select)
        action = TOOL_SELECT;
    if ((doc->kind & WINKIND_POINT_EDIT) && click_select) action = TOOL_SELECT;

    switch (action) {
    case TOOL_SELECT:
        // Points of the point editor are its own business (its window
        // filter sees the band first); here objects are picked.
        if (!(doc->kind & WINKIND_POINT_EDIT)) select_in_band(doc, b);
        break;
    case TOOL_ZOOM:
        zoom_to_band(doc, b, big_enough);
        break;
    case TOOL_FRAME:
        if (doc->kind != WINKIND_DOCUMENT) break;
        if (!big_enough)
            sys_beep();
        else
            frame_command(doc);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- moving

void view_move_begin(DocContext* doc)
{
    if (!doc) return;
    doc->interaction = IA_MOVE;
    PNT corr{};
    guide_snap_begin(doc, doc->current_object, &corr);
    snapped_offset(doc, &drag_state.move_h, &drag_state.move_v);
    // Clipped as every later drawing and erasing of the frames is: a frame
    // reaching past the canvas (new objects shown where they would land)
    // leaves nothing on the rulers or the status line.
    view_clip_client(doc, 1);
    draw_move_frames(doc, drag_state.move_h, drag_state.move_v);
    view_clip_client(doc, 0);
}

void view_move_track(DocContext* doc)
{
    if (!doc || doc->interaction != IA_MOVE) return;
    view_clip_client(doc, 1);
    const int16_t old_h = drag_state.move_h, old_v = drag_state.move_v;
    if (doc->view_flags & VIEW_SNAP) {
        snapped_offset(doc, &drag_state.move_h, &drag_state.move_v);
    } else {
        const double px = doc->rubber_band.left, py = doc->rubber_band.top;
        if (doc->shift_down) {
            if (std::fabs(py - doc->pointer.y) > std::fabs(doc->pointer.x - px))
                doc->pointer.x = px;
            else
                doc->pointer.y = py;
        }
        snapped_offset(doc, &drag_state.move_h, &drag_state.move_v);
    }
    // Guides near the moved frame attract it.
    PNT corr{};
    const int bits = guide_snap_track(doc, doc->current_object, &corr);
    if (bits > 0 && (bits & 1)) drag_state.move_h = corr.h;
    if (bits > 0 && (bits & 2)) drag_state.move_v = corr.v;
    for (DocObject* o = doc->current_object; o; o = o->chain_next) {
        if (!movable(o)) continue;
        view_xor_frame(doc, o, old_h, old_v);
        view_xor_frame(doc, o, drag_state.move_h, drag_state.move_v);
    }
    view_clip_client(doc, 0);
}

// The moved frames drawn last are erased.
static void erase_move_frames(DocContext* doc)
{
    view_clip_client(doc, 1);
    for (DocObject* o = doc->first_object; o; o = o->next)
        if (sel_is_selected(doc, o) && movable(o)) view_xor_frame(doc, o, drag_state.move_h, drag_state.move_v);
    view_clip_client(doc, 0);
    drag_state.move_h = drag_state.move_v = 0;
}

void view_move_end(DocContext* doc)
{
    if (!doc || doc->interaction != IA_MOVE) return;
    const int16_t placing = doc->placing;
    doc->placing = 0;
    doc->interaction = IA_NONE;
    PNT corr{};
    guide_snap_end(doc, doc->current_object, &corr);
    double dx = doc->pointer.x - doc->rubber_band.left;
    double dy = doc->pointer.y - doc->rubber_band.top;
    if (doc->shift_down) {
        if (std::fabs(dx) < std::fabs(dy))
            dx = 0;
        else
            dy = 0;
    }
    erase_move_frames(doc);
    if (doc->control_down && !placing)
        obj_copy_array(doc, nullptr, 1, 1, dx, dy, 0, OCL_MOVE);
    else
        view_move_selection(doc, dy, dx, placing, 0);
    // The placed objects landed: a selection they were added to comes back.
    if (placing) view_place_give_back_selection(doc);
}

// The pointer of a placement that no mouse event has placed yet: where the
// display has it over the drawing area, else the rubber band's corner (the
// objects stay where they lie).
static void place_pointer(DocContext* doc)
{
    PNT at{};
    const WINDOW win = static_cast<WINDOW>(doc->window);
    const RCT& client = doc->view.client_rect;
    if (win && xvt_win_get_pointer(win, &at) && xvt_rect_has_point(&client, at)) {
        EVENT ev{};
        ev.type = E_MOUSE_MOVE;
        ev.v.mouse.where = at;
        view_track_pointer(doc, &ev);
        docwin_of(doc)->last_h = at.h;
        docwin_of(doc)->last_v = at.v;
        return;
    }
    doc->pointer = DPoint{doc->rubber_band.top, doc->rubber_band.left};
}

void view_place_begin(DocContext* doc)
{
    if (!doc) return;
    view_follow_pointer(doc);
    if (!doc->current_object || doc->interaction != IA_NONE) return;
    place_pointer(doc);
    view_move_begin(doc);
}

void view_place_finish(DocContext* doc)
{
    if (!doc || !doc->placing || !doc->button_down || !doc->current_object) return;
    if (doc->interaction != IA_MOVE) {
        if (doc->interaction != IA_NONE) return;
        place_pointer(doc);
        view_move_begin(doc);
    }
    doc->button_down = 0;
    view_move_end(doc);
}

bool view_place_cancel(DocContext* doc)
{
    if (!doc || !doc->placing) return false;
    if (doc->interaction == IA_MOVE) {
        PNT corr{};
        guide_snap_end(doc, doc->current_object, &corr);
        erase_move_frames(doc);
        doc->interaction = IA_NONE;
    }
    doc->placing = 0;
    doc->button_down = 0;
    doc->hit_handle = -1;  // nothing hit
    xvt_win_release_pointer();
    // The new objects were never recorded: they go as if never made, and
    // the document keeps the mark it had before. (The selection holds
    // only them: one they were to be added to waits aside.)
    if (doc->current_object) obj_unlink_free(doc, nullptr, 1, 1);
    if (doc->unmarked_before) doc_set_modified(doc, 0);
    sel_clear(doc, 1);
    view_place_give_back_selection(doc);
    menu_update_state(doc);
    return true;
}

int view_move_selection(DocContext* doc, double dy, double dx, int16_t placing, int16_t keyboard_step)
{
    if (!doc) return 0;
    if (placing)
        undo_begin_list(doc, sel_count(doc, 1), view_placing_action);
    else
        undo_begin_objects(doc, nullptr, URF_ALL_OBJECTS | URF_COMMON, ACT_MOVE);
    const ViewTransform& v = doc->view;
    for (DocObject* o = doc->first_object; o; o = o->next) {
        if (sel_is_selected(doc, o) && movable(o)) {
            int16_t old_rect[4];
            for (int i = 0; i < 4; ++i) old_rect[i] = o->screen_rect[i];
            if (!placing) {
                sel_draw_handles(doc, o, o->handles);
                docwin_invalidate_rect(doc, old_rect);
            }
            o->x += dx;
            o->y += dy;
            if (keyboard_step) {
                if (dx != 0) view_snap(&o->x, KEYBOARD_STEP, 0);
                if (dy != 0) view_snap(&o->y, KEYBOARD_STEP, 0);
            } else if (doc->view_flags & VIEW_SNAP) {
                view_snap(&o->x, v.snap_step_x, v.grid_offset_x);
                view_snap(&o->y, v.snap_step_y, v.grid_offset_y);
            }
            obj_calc_frame(o);
            obj_calc_handles(doc, o, o->frame, o->handles);
            obj_calc_bbox(doc, o);
            if (placing) {
                obj_draw(doc, o, 1);
                sel_draw_handles(doc, o, o->handles);
                const UndoRecFlags created = 0x3800004;
                if (o->type == OBJ_GROUP) undo_record_group(doc, o, created);
                if ((o->flags & OBJF_PAIR_MASTER) && o->partner)
                    undo_write_objects(doc, o->partner, undo_type_groups(o->partner->type) | created);
                undo_write_objects(doc, o, undo_type_groups(o->type) | created);
            } else {
                // The object's cached pixels follow it; what the cache
                // cannot supply is painted again.
                vcache_scroll(doc, o, o->screen_rect[1] - old_rect[1], o->screen_rect[0] - old_rect[0]);
                obj_invalidate(doc, o, 0);
            }
        }
        obj_broadcast(OBJ_MSG_MOVED, doc, o);
    }
    if (placing)
        undo_end_list(doc);
    else
        undo_end_objects(doc, nullptr);
    view_clip_client(doc, 0);
    view_scroll_ranges(doc);
    docwin_set_modified(doc, 1);
    return 0;
}

void* drag_scratch_alloc(size_t size)
{
    void* p = ::operator new(size, std::nothrow);
    if (!p) dlg_no_memory();
    return p;
}

void drag_scratch_free()
{
    ::operator delete(drag_state.scratch);
    drag_state.scratch = nullptr;
}
