/*
 * Gives document code one set of calls for reaching its window, menus, tools and status display,
 * through a table of function pointers. A call goes to its slot if that is filled; otherwise it
 * does nothing or returns a fixed answer, so callers need not know whether a user interface is
 * installed. Three calls do the work on the context themselves when their slot is empty:
 * doc_set_modified, doc_read_modifiers and doc_fill_display. The invalidate calls and
 * doc_refresh_current_object bypass the table and talk to the toolkit directly, which needs a
 * context with a window.
 */
#include "document/docnotify.h"

#include <algorithm>
#include <cstring>

#include "document/doccontext.h"
#include "document/object.h"
#include "document/objframe.h"

namespace {
// Starts with null slots, so a call made before docnotify_install takes the empty-slot path
// instead of jumping through a stray pointer.
DocNotifyHooks hooks{};
}

void docnotify_install(const DocNotifyHooks* h)
{
    // Copies the whole table. Slots are not merged with the earlier ones, so an installer must
    // fill all it wants in one go.
    hooks = h ? *h : DocNotifyHooks{};
}

int doc_set_modified(DocContext* doc, int flag)
{
    // The slot takes over completely: the flag bit is not touched here, and the slot's result is
    // passed on as the old state.
    if (hooks.set_modified) return hooks.set_modified(doc, flag);
    if (!doc) return 0;
    // Read before the bit changes, so a caller can restore the mark later. With doc_flags 0x30 and
    // flag 0, the flags become 0x20 and the answer is 1.
    const int old = (doc->doc_flags & DOC_MODIFIED) ? 1 : 0;
    if (flag)
        doc->doc_flags |= DOC_MODIFIED;
    else
        doc->doc_flags &= ~static_cast<uint32_t>(DOC_MODIFIED);
    return old;
}

void doc_invalidate_rect(DocContext* doc, const int16_t rect[4])
{
    if (!doc || !rect || !doc->window) return;
    // The array holds two opposite corners as vertical, horizontal, vertical, horizontal, in
    // either order. {50, 80, 10, 20} gives top 10, bottom 50, left 20 and right 80; without the
    // sorting the rectangle would be inverted.
    RCT r;
    r.top = std::min(rect[0], rect[2]);
    r.bottom = std::max(rect[0], rect[2]);
    r.left = std::min(rect[1], rect[3]);
    r.right = std::max(rect[1], rect[3]);
    xvt_dwin_invalidate_rect(doc->window, &r);
}

void doc_invalidate(DocContext* doc)
{
    if (doc && doc->window) xvt_dwin_invalidate_rect(doc->window, &doc->view.client_rect);
}

// Works on the head of the selection chain alone; other selected objects are not recalculated. The
// flag comes back unchanged, except that a null document gives 0, so a caller can return this
// call's result directly.
int doc_refresh_current_object(DocContext* doc, int flag)
{
    if (!doc) return 0;
    if (!flag || !doc->window) return flag;
    DocObject* obj = doc->current_object;
    if (!obj) return flag;
    int16_t old_rect[4];
    // Saved before the handles and the box are recalculated, because the area the object covered
    // until now must be repainted too; otherwise its old picture could stay on the screen.
    std::memcpy(old_rect, obj->screen_rect, sizeof old_rect);
    obj_calc_handles(doc, obj, obj->frame, obj->handles);
    obj_calc_bbox(doc, obj);
    doc_invalidate_rect(doc, old_rect);
    doc_invalidate_rect(doc, obj->screen_rect);
    // Has the pending repaint carried out now rather than when the event loop next gets to it.
    xvt_dwin_update(doc->window);
    return flag;
}

void doc_menu_state(DocContext* doc)
{
    if (hooks.menu_state) hooks.menu_state(doc);
}

void doc_status_changed(DocContext* doc)
{
    if (hooks.status_changed) hooks.status_changed(doc);
}

void doc_track_pointer(DocContext* doc, const EVENT* ep)
{
    if (hooks.track_pointer) hooks.track_pointer(doc, ep);
}

void doc_tool_cursor(DocContext* doc)
{
    if (hooks.tool_cursor) hooks.tool_cursor(doc);
}

DocContext* doc_current_document()
{
    return hooks.current ? hooks.current() : nullptr;
}

DocContext* doc_of_window(WINDOW win)
{
    return hooks.context_of ? hooks.context_of(win) : nullptr;
}

MENU_TAG doc_menu_append(WINDOW win, MENU_TAG popup, const char* title, MENU_TAG id)
{
    return hooks.menu_append ? hooks.menu_append(win, popup, title, id) : 0;
}

MENU_TAG doc_menu_insert(WINDOW win, int anchor, const char* title, MENU_TAG id)
{
    return hooks.menu_insert ? hooks.menu_insert(win, anchor, title, id) : 0;
}

void doc_menu_delete(WINDOW win, const MENU_TAG* ids, int count)
{
    if (hooks.menu_delete) hooks.menu_delete(win, ids, count);
}

const MENU_ITEM* doc_menu_find(WINDOW win, MENU_TAG id)
{
    return hooks.menu_find ? hooks.menu_find(win, id) : nullptr;
}

int doc_menu_has_id(MENU_TAG id)
{
    return hooks.menu_has_id ? hooks.menu_has_id(id) : 0;
}

void doc_menu_command(WINDOW win, MENU_TAG tag, bool shift, bool control)
{
    if (hooks.menu_command) hooks.menu_command(win, tag, shift, control);
}

DocContext* doc_create_hidden(const FILE_SPEC* fs, int flags)
{
    // DOC_HIDDEN is added here, so the flag is set whatever the caller passes. The result can be
    // null and must be tested.
    return hooks.create_hidden ? hooks.create_hidden(fs, flags | DOC_HIDDEN) : nullptr;
}

void doc_destroy_hidden(DocContext* doc)
{
    if (hooks.destroy && doc) hooks.destroy(doc);
}

DocContext* doc_next_context(DocContext* after)
{
    // Null ends a walk over the contexts, so without the slot a loop simply finds none.
    return hooks.next_context ? hooks.next_context(after) : nullptr;
}

void doc_read_modifiers(DocContext* doc)
{
    if (hooks.read_modifiers) {
        hooks.read_modifiers(doc);
        return;
    }
    if (!doc) return;
    // The fallback samples the keyboard at the moment of the call and stores plain 0 or 1, not the
    // toolkit's mask bits.
    const unsigned m = xvt_kbd_get_modifiers();
    doc->control_down = (m & XVT_MOD_CONTROL) ? 1 : 0;
    doc->shift_down = (m & XVT_MOD_SHIFT) ? 1 : 0;
}

int16_t doc_select_tool(DocContext* doc, int32_t tool)
{
    return hooks.select_tool ? hooks.select_tool(doc, tool) : 0;
}

void doc_push_tool(DocContext* doc, int32_t tool)
{
    if (hooks.push_tool) hooks.push_tool(doc, tool);
}

int doc_move_selection(DocContext* doc, double dy, double dx, int16_t placing, int16_t keyboard_step)
{
    return hooks.move_selection ? hooks.move_selection(doc, dy, dx, placing, keyboard_step) : 0;
}

int doc_strip_tool_at(DocContext* doc, const EVENT* ep, int32_t* tool)
{
    // Without the slot *tool is not written, so the result must be tested before the tool is read.
    return hooks.strip_tool_at ? hooks.strip_tool_at(doc, ep, tool) : 0;
}

int32_t doc_close_palette(DocContext* doc)
{
    // The empty answer is -1, not 0, so a plain test for nonzero would take it for a result.
    return hooks.close_palette ? hooks.close_palette(doc) : -1;
}

void doc_draw_guides(DocContext* doc)
{
    if (hooks.draw_guides) hooks.draw_guides(doc);
}

int32_t doc_open_preview(const char* path)
{
    // -1 is also what stored_preview uses for no picture, so the answer can be stored there as it
    // is.
    return hooks.open_preview ? hooks.open_preview(path) : -1;
}

void doc_layout(DocContext* doc, int invalidate)
{
    if (hooks.layout) hooks.layout(doc, invalidate);
}

void doc_back(DocContext* doc)
{
    if (hooks.back) hooks.back(doc);
}

void doc_scroll(DocContext* doc, const EVENT* ep)
{
    if (hooks.scroll) hooks.scroll(doc, ep);
}

void doc_menu_swap(WINDOW win, MENU_TAG a, MENU_TAG b)
{
    if (hooks.menu_swap) hooks.menu_swap(win, a, b);
}

int16_t doc_panel_event(WINDOW win, EVENT* ep)
{
    return hooks.panel_event ? hooks.panel_event(win, ep) : 0;
}

void doc_rubber_band_begin(DocContext* doc)
{
    // One slot serves the whole drag; the number tells it the phase: 0 begins, 1 tracks, 2 ends.
    if (hooks.rubber_band) hooks.rubber_band(doc, 0);
}

void doc_rubber_band_track(DocContext* doc)
{
    if (hooks.rubber_band) hooks.rubber_band(doc, 1);
}

void doc_rubber_band_end(DocContext* doc)
{
    if (hooks.rubber_band) hooks.rubber_band(doc, 2);
}

void doc_redraw_status(DocContext* doc)
{
    if (hooks.redraw_status) hooks.redraw_status(doc);
}

int doc_guide_mouse(WINDOW win, EVENT* ep)
{
    return hooks.guide_mouse ? hooks.guide_mouse(win, ep) : 0;
}

void doc_paint(DocContext* doc, int in_output_order)
{
    if (hooks.paint) hooks.paint(doc, in_output_order);
}

void doc_fill_display(DocContext* doc, int on)
{
    if (hooks.fill_display) {
        hooks.fill_display(doc, on);
        return;
    }
    if (!doc) return;
    // The draw mode and VIEW_FILLED are changed together so that they agree. Switching off sets
    // DRAW_OUTLINE whatever the mode was before, a measuring one included, and no repaint is
    // requested here.
    doc->draw_mode = on ? DRAW_FILLED : DRAW_OUTLINE;
    if (on)
        doc->view_flags |= VIEW_FILLED;
    else
        doc->view_flags &= ~uint32_t(VIEW_FILLED);
}

void doc_fill_moveto(DocContext* doc, const PathPoint* pt)
{
    if (hooks.fill_moveto) hooks.fill_moveto(doc, pt);
}

void doc_fill_lineto(DocContext* doc, const PathPoint* pt)
{
    if (hooks.fill_lineto) hooks.fill_lineto(doc, pt);
}

void doc_status_swap_in(StatusPanelSwap* swap, DocContext* doc, PropPanel* panel, void (*update)(DocContext*))
{
    if (hooks.status_swap_in) hooks.status_swap_in(swap, doc, panel, update);
}

bool doc_status_swap_out(StatusPanelSwap* swap, DocContext* doc)
{
    return hooks.status_swap_out ? hooks.status_swap_out(swap, doc) : false;
}

WINDOW doc_window_first()
{
    // This and doc_window_next carry no position, unlike doc_next_context, which is given the
    // context to go on from. NULL_WIN is the answer when the slot is empty.
    return hooks.first_window ? hooks.first_window() : NULL_WIN;
}

WINDOW doc_window_next()
{
    return hooks.next_window ? hooks.next_window() : NULL_WIN;
}

int doc_right_button_down()
{
    return hooks.right_button_down ? hooks.right_button_down() : 0;
}

const ToolDescriptor* doc_tool_descriptor(const DocContext* doc)
{
    return hooks.tool_descriptor ? hooks.tool_descriptor(doc) : nullptr;
}

int32_t doc_tool_submode(const DocContext* doc)
{
    return hooks.tool_submode ? hooks.tool_submode(doc) : 0;
}

PNT doc_press_point(const DocContext* doc)
{
    // The fallback point 0, 0 cannot be told from a real press in the corner of the window.
    return hooks.press_point ? hooks.press_point(doc) : PNT{0, 0};
}

void doc_set_press_point(DocContext* doc, PNT where)
{
    if (hooks.set_press_point) hooks.set_press_point(doc, where);
}

PropPanel* doc_status_panel(const DocContext* doc)
{
    return hooks.status_panel ? hooks.status_panel(doc) : nullptr;
}

int doc_window_list_add(WINDOW win, const char* name)
{
    // Adding and removing answer -1 without a slot, while doc_window_list_rename answers 0, so the
    // three results cannot share one test.
    return hooks.window_list_add ? hooks.window_list_add(win, name) : -1;
}

int doc_window_list_remove(WINDOW win)
{
    return hooks.window_list_remove ? hooks.window_list_remove(win) : -1;
}

int doc_window_list_rename(WINDOW win, const char* name)
{
    return hooks.window_list_rename ? hooks.window_list_rename(win, name) : 0;
}

int doc_window_event(WINDOW win, EVENT* ep)
{
    return hooks.window_event ? hooks.window_event(win, ep) : 0;
}

void doc_menu_apply_master(WINDOW win)
{
    if (hooks.menu_apply_master) hooks.menu_apply_master(win);
}

int doc_menu_check_window(WINDOW win)
{
    return hooks.menu_check_window ? hooks.menu_check_window(win) : 0;
}

int doc_open_document_dialog(FILE_SPEC* spec)
{
    // With an empty slot the file specification stays as the caller filled it, and 0 says that
    // nothing was chosen.
    return hooks.open_document ? hooks.open_document(spec) : 0;
}

int32_t doc_previous_tool(const DocContext* doc)
{
    return hooks.previous_tool ? hooks.previous_tool(doc) : 0;
}

void doc_tool_cursor_once(DocContext* doc)
{
    if (hooks.tool_cursor_once) hooks.tool_cursor_once(doc);
}

void doc_palette_move(DocContext* doc, PNT where)
{
    if (hooks.palette_move) hooks.palette_move(doc, where);
}

void doc_palette_click(DocContext* doc)
{
    if (hooks.palette_click) hooks.palette_click(doc);
}

void doc_pop_tool(DocContext* doc)
{
    if (hooks.pop_tool) hooks.pop_tool(doc);
}

void doc_text_editor_strip(DocContext* doc, int text_editor)
{
    if (hooks.text_editor_strip) hooks.text_editor_strip(doc, text_editor);
}

void doc_draw_strip(DocContext* doc)
{
    if (hooks.draw_strip) hooks.draw_strip(doc);
}

void doc_set_previous_tool(DocContext* doc, int32_t tool)
{
    if (hooks.set_previous_tool) hooks.set_previous_tool(doc, tool);
}

void doc_set_tool_submode(DocContext* doc, int32_t submode)
{
    if (hooks.set_tool_submode) hooks.set_tool_submode(doc, submode);
}

int doc_pointer_moved(DocContext* doc, PNT where)
{
    // Answers 1 without a slot, where the other int calls here give 0 or -1, so callers go on as
    // for a pointer that has moved.
    return hooks.pointer_moved ? hooks.pointer_moved(doc, where) : 1;
}

void doc_point_editor_strip(DocContext* doc, int on)
{
    if (hooks.point_editor_strip) hooks.point_editor_strip(doc, on);
}

void doc_set_tablet_cell(int32_t cell)
{
    // Takes no document, so the cell is not tied to one context.
    if (hooks.tablet_cell) hooks.tablet_cell(cell);
}
