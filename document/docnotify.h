// The window's notification face: how the floors below the user interface
// tell a document's window what changed, and ask it the few things only
// the window knows. The window code (ui/docwin.cpp) fills the hooks when
// the document windows start and empties them when they end; without them
// (a batch run, a test of a lower floor alone) each call does only its
// document part, described at the call.
//
// All of it runs on the user-interface thread.
#pragma once

#include <cstdint>

#include "core/bus.h"
#include "platform/toolkit/xvt.h"

struct DocContext;
struct PathPoint;
struct PropPanel;
struct ToolDescriptor;

// The status line's fields (item ids of the window's status panel,
// ui/docstatus.h).
enum : int32_t {
    STATUS_KIND = 0,     // image: the kind of the one selected object
    STATUS_TEXT = 1,     // description
    STATUS_LABEL_A = 2,  // image: label of fields 3 and 4
    STATUS_X = 3,        // first pair (position)
    STATUS_Y = 4,
    STATUS_LABEL_B = 5,  // image: label of fields 6 and 7
    STATUS_W = 6,        // second pair (size)
    STATUS_H = 7,
    STATUS_POINTER_X = 8,
    STATUS_POINTER_Y = 9,
    STATUS_COLOUR = 10,  // swatch; its tooltip is the colour text
};

// A tool's own status panel in the window's place while the tool runs (the
// point editor's, the text editor's, and every tool that brings one): the
// window's panel and its update wait here, hidden, and come back when the
// tool ends. One record per tool, kept by the tool.
struct StatusPanelSwap {
    DocContext* doc = nullptr;   // whose panel is swapped; null while none is
    PropPanel* panel = nullptr;  // the window's own panel and update
    void (*update)(DocContext* doc) = nullptr;
};

// The record of the panel messages (PANEL_MSG_ITEM_CHANGED,
// PANEL_MSG_DESTROY) and of the plot window's EV_PLOT_PANEL_BEGIN.
struct MsgWindowRec {
    int32_t tag;   // MSGREC_WINDOW
    int32_t size;  // sizeof
    void* data;    // the panel window's data: its DocContext for document windows
    int32_t zero;
    PropPanel* panel;
    int32_t item;
    int16_t value;  // the new state of a toggle, 1 for a click
    int16_t control;
    int16_t shift;
};

// The record of the menu messages: MsgRecMenu (core/bus.h).

// The hooks. Any slot may be empty.
struct DocNotifyHooks {
    // Sets or clears the modified mark with everything the window shows of
    // it (the title, an editor's own mark); the previous state.
    int (*set_modified)(DocContext* doc, int flag);
    // The menu bar's enabled and checked items follow the document.
    void (*menu_state)(DocContext* doc);
    // The status line shows the document's current values again.
    void (*status_changed)(DocContext* doc);
    // A pointer event of the document's window: the window keeps the
    // position, snaps it and moves the ruler markers.
    void (*track_pointer)(DocContext* doc, const EVENT* ep);
    // The window's cursor follows the current tool.
    void (*tool_cursor)(DocContext* doc);
    // The current document; null without one.
    DocContext* (*current)();
    // The document shown in a window; null for any other window.
    DocContext* (*context_of)(WINDOW win);
    // The menus, for the modules that add their own items when the menu
    // bar is built (MENU_MSG_BUILT) and for the panels whose buttons run
    // menu commands (ui/menu.h says what each does).
    MENU_TAG (*menu_append)(WINDOW win, MENU_TAG popup, const char* title, MENU_TAG id);
    MENU_TAG (*menu_insert)(WINDOW win, int anchor, const char* title, MENU_TAG id);
    void (*menu_delete)(WINDOW win, const MENU_TAG* ids, int count);
    const MENU_ITEM* (*menu_find)(WINDOW win, MENU_TAG id);
    int (*menu_has_id)(MENU_TAG id);
    void (*menu_command)(WINDOW win, MENU_TAG tag, bool shift, bool control);
    // The document windows' record of a context without a window (a
    // scratch document read from a file, the quick plot's document) and
    // its end.
    DocContext* (*create_hidden)(const FILE_SPEC* fs, int flags);
    void (*destroy)(DocContext* doc);
    // The document list in its order: the context after `after`, the first
    // with null; null at the end.
    DocContext* (*next_context)(DocContext* after);
    // The keys held down now into the document's key-state fields.
    void (*read_modifiers)(DocContext* doc);
    // The tool strip: choosing a tool (tool_select) and making one current
    // with the one-step memory (tool_push) of ui/tool.h.
    int16_t (*select_tool)(DocContext* doc, int32_t tool);
    void (*push_tool)(DocContext* doc, int32_t tool);
    // Shifts the selection under one undo step (view_move_selection of
    // ui/viewdrag.h).
    int (*move_selection)(DocContext* doc, double dy, double dx, int16_t placing, int16_t keyboard_step);
    // The tool of the strip cell under a press in the strip (the event's
    // Shift and Control kept in the context); 0 when no cell is hit.
    int (*strip_tool_at)(DocContext* doc, const EVENT* ep, int32_t* tool);
    // Closes the top tool palette (tool_palette_close): the chosen tool.
    int32_t (*close_palette)(DocContext* doc);
    // Draws the guide lines in exclusive or (guide_draw_all of ui/guide.h).
    void (*draw_guides)(DocContext* doc);
    // The preview of a document file for the file choosers
    // (docwin_open_preview_cb of ui/docopen.h).
    int32_t (*open_preview)(const char* path);
    // The window's layout, the way back and the scroll bars
    // (view_layout, view_back, view_scroll of ui/viewlayout.h).
    void (*layout)(DocContext* doc, int invalidate);
    void (*back)(DocContext* doc);
    void (*scroll)(DocContext* doc, const EVENT* ep);
    // Swaps two menu items' places with the master menu's
    // (menu_swap_from_master of ui/menu.h).
    void (*menu_swap)(WINDOW win, MENU_TAG a, MENU_TAG b);
    // Hands an event to the window's property panels (panel_event of
    // ui/panel.h): nonzero when a panel took it.
    int16_t (*panel_event)(WINDOW win, EVENT* ep);
    // The rubber band of ui/viewdrag.h: step 0 begin, 1 track, 2 end.
    void (*rubber_band)(DocContext* doc, int step);
    // The status line's object fields again (view_redraw_status).
    void (*redraw_status)(DocContext* doc);
    // The guide lines' pointer handling (guide_mouse of ui/guide.h).
    int (*guide_mouse)(WINDOW win, EVENT* ep);
    // Paints the document into its window (docwin_paint) and switches the
    // filled display (docwin_set_fill_display) of ui/docpaint.h.
    void (*paint)(DocContext* doc, int in_output_order);
    void (*fill_display)(DocContext* doc, int on);
    // The move-to and draw-to callbacks of contexts drawing straight into
    // a window (view_fill_moveto and view_fill_lineto of ui/viewfill.h).
    void (*fill_moveto)(DocContext* doc, const PathPoint* pt);
    void (*fill_lineto)(DocContext* doc, const PathPoint* pt);
    // A tool's own status panel in the window's place
    // (docwin_status_swap_in/out of ui/docstatus.h).
    void (*status_swap_in)(StatusPanelSwap* swap, DocContext* doc, PropPanel* panel, void (*update)(DocContext*));
    bool (*status_swap_out)(StatusPanelSwap* swap, DocContext* doc);
    // The list of open windows (docwin_list_first/next of ui/docwin.h).
    WINDOW (*first_window)();
    WINDOW (*next_window)();
    // The right button went down in a document window and has not come up.
    int (*right_button_down)();
    // The window's tool strip: the descriptor of the current tool
    // (tool_current_descriptor of ui/tool.h) and the tool's sub-mode.
    const ToolDescriptor* (*tool_descriptor)(const DocContext* doc);
    int32_t (*tool_submode)(const DocContext* doc);
    // Where the button went down in the window, in window pixels.
    PNT (*press_point)(const DocContext* doc);
    void (*set_press_point)(DocContext* doc, PNT where);
    // The panel the window's status line shows now (a tool's own after
    // doc_status_swap_in).
    PropPanel* (*status_panel)(const DocContext* doc);

    // ---- windows of their own beside the document windows (the plot window)
    // The open-window list of the Window menu (docwin_list_add, _remove and
    // _rename of ui/docwin.h) and the events offered to it
    // (docwin_event_hook).
    int (*window_list_add)(WINDOW win, const char* name);
    int (*window_list_remove)(WINDOW win);
    int (*window_list_rename)(WINDOW win, const char* name);
    int (*window_event)(WINDOW win, EVENT* ep);
    // The window's menu bar from the master tree (menu_apply_master of
    // ui/menu.h) and its check mark in the Window menu
    // (menu_check_window_item).
    void (*menu_apply_master)(WINDOW win);
    int (*menu_check_window)(WINDOW win);
    // The document open dialog for one file from the record's directory
    // (docwin_open_dialog of ui/docopen.h): 1 when a file was chosen.
    int (*open_document)(FILE_SPEC* spec);

    // ---- the editors that take a window's pointer events themselves (the
    // in-place text editor, the point editor).
    // The tool the window remembers as the one before the current one.
    int32_t (*previous_tool)(const DocContext* doc);
    // The window's cursor for the current tool, unless it was set since
    // the pointer last left the drawing area.
    void (*tool_cursor_once)(DocContext* doc);
    // The top tool palette's move callback (the pointer moved to `where`)
    // and its click callback (the button came up).
    void (*palette_move)(DocContext* doc, PNT where);
    void (*palette_click)(DocContext* doc);
    // Makes the previous tool current again (tool_pop of ui/tool.h).
    void (*pop_tool)(DocContext* doc);
    // The strip's list by the window's kind with the text editor's
    // descriptors (text_editor 1) or the program's (0), and drawing the
    // strip (tool_draw_strip).
    void (*text_editor_strip)(DocContext* doc, int text_editor);
    void (*draw_strip)(DocContext* doc);
    // Sets the tool remembered as the one before the current one, and the
    // current tool's sub-mode.
    void (*set_previous_tool)(DocContext* doc, int32_t tool);
    void (*set_tool_submode)(DocContext* doc, int32_t submode);
    // A pointer move to `where`: 0 when the window's last move stood there
    // already, else 1 with the position kept.
    int (*pointer_moved)(DocContext* doc, PNT where);
    // The strip of the point editor (on 1: its list and descriptors) or the
    // program's (0).
    void (*point_editor_strip)(DocContext* doc, int on);
    // Sets the tablet cell, the last one of the point editor's strip.
    void (*tablet_cell)(int32_t cell);
};

// Installs the hooks (copied); null empties them.
void docnotify_install(const DocNotifyHooks* hooks);

// Sets or clears the modified mark. Without a window: the DOC_MODIFIED flag
// alone. Returns the previous state.
int doc_set_modified(DocContext* doc, int flag);
// Invalidates a window rectangle {top, left, bottom, right} (either order)
// of the document's window; nothing without a window.
void doc_invalidate_rect(DocContext* doc, const int16_t rect[4]);
// Invalidates the whole drawing area of the document's window; nothing
// without a window.
void doc_invalidate(DocContext* doc);
// With flag set and a window: recomputes the handles and box of the
// current object and repaints its old and new screen rectangles. Returns
// flag; 0 without a document.
int doc_refresh_current_object(DocContext* doc, int flag);
// The menu state follows the document; nothing without a window.
void doc_menu_state(DocContext* doc);
// The status line follows the document; nothing without a window.
void doc_status_changed(DocContext* doc);
// Hands a pointer event to the window's tracking; nothing without a window.
void doc_track_pointer(DocContext* doc, const EVENT* ep);
// The window's cursor follows the current tool; nothing without a window.
void doc_tool_cursor(DocContext* doc);
// The current document; null without the document windows.
DocContext* doc_current_document();
// The document shown in the window; null for any other window and
// without the document windows.
DocContext* doc_of_window(WINDOW win);

// The menus (menu_append_item, menu_insert_item, menu_delete_items, menu_find_item,
// menu_has_id and menu_command of ui/menu.h). Without the document
// windows there is no menu: 0, null, nothing.
MENU_TAG doc_menu_append(WINDOW win, MENU_TAG popup, const char* title, MENU_TAG id);
MENU_TAG doc_menu_insert(WINDOW win, int anchor, const char* title, MENU_TAG id);
void doc_menu_delete(WINDOW win, const MENU_TAG* ids, int count);
const MENU_ITEM* doc_menu_find(WINDOW win, MENU_TAG id);
int doc_menu_has_id(MENU_TAG id);
void doc_menu_command(WINDOW win, MENU_TAG tag, bool shift, bool control);

// A context without a window as docwin_create makes it with DOC_HIDDEN
// among the flags (ui/docwin.h); null without the document windows.
DocContext* doc_create_hidden(const FILE_SPEC* fs, int flags);
// Ends a context made by doc_create_hidden.
void doc_destroy_hidden(DocContext* doc);
// Walks the document list, hidden linked contexts included: the first
// context with null, else the one after `after`; null at the end and
// without the document windows.
DocContext* doc_next_context(DocContext* after);
// The Control and Shift keys held down now (1 or 0 each) into the
// document's key-state fields; the window keeps the Alt key.
void doc_read_modifiers(DocContext* doc);
// Chooses the tool as its strip button does (tool_select of ui/tool.h);
// 0 and nothing without the document windows.
int16_t doc_select_tool(DocContext* doc, int32_t tool);
// Makes the tool current, remembering the one before (tool_push);
// nothing without the document windows.
void doc_push_tool(DocContext* doc, int32_t tool);
// Shifts every selected, unlocked object by (dy, dx) mm under one undo
// step (view_move_selection of ui/viewdrag.h); 0, and nothing without the
// document windows.
int doc_move_selection(DocContext* doc, double dy, double dx, int16_t placing, int16_t keyboard_step);
// For a press in the document window's tool strip: 1 and *tool the tool
// of the cell under it (the event's Shift and Control kept in the
// context), 0 when no cell is hit and without the document windows.
int doc_strip_tool_at(DocContext* doc, const EVENT* ep, int32_t* tool);
// Closes the top tool palette and answers the tool chosen in it, -1 for
// none and without the document windows.
int32_t doc_close_palette(DocContext* doc);
// Draws the document's guide lines into its window in exclusive or: a
// second draw erases them. Nothing without the document windows.
void doc_draw_guides(DocContext* doc);
// The preview image of a document file for a file chooser; -1 without
// one and without the document windows.
int32_t doc_open_preview(const char* path);
// The window's layout (invalidate: repaint it all), the way back to the
// previous view, a scroll bar event; nothing without the document windows.
void doc_layout(DocContext* doc, int invalidate);
void doc_back(DocContext* doc);
void doc_scroll(DocContext* doc, const EVENT* ep);
// Takes the two items' places from the master menu; nothing without the
// document windows.
void doc_menu_swap(WINDOW win, MENU_TAG a, MENU_TAG b);
// The window's property panels see the event first: nonzero when one took
// it; 0 without the document windows.
int16_t doc_panel_event(WINDOW win, EVENT* ep);
// The rubber band of the window's pointer: begun at a press, tracked at
// every move, ended at the release; nothing without the document windows.
void doc_rubber_band_begin(DocContext* doc);
void doc_rubber_band_track(DocContext* doc);
void doc_rubber_band_end(DocContext* doc);
// The status line's object fields drawn again; nothing without the
// document windows.
void doc_redraw_status(DocContext* doc);
// The guide lines' pointer handling in a document window: nonzero when it
// took the event; 0 without the document windows.
int doc_guide_mouse(WINDOW win, EVENT* ep);
// Paints the document into its window; nothing without the document
// windows.
void doc_paint(DocContext* doc, int in_output_order);
// The window shows the document's objects filled (on 1) or as outlines
// (0), repainted with its menu state. Without the document windows: the
// document's draw mode and view flag alone.
void doc_fill_display(DocContext* doc, int on);
// The move-to and draw-to callbacks of a context that draws straight into
// a window (the filled display's, ui/viewfill.h); nothing without the
// document windows.
void doc_fill_moveto(DocContext* doc, const PathPoint* pt);
void doc_fill_lineto(DocContext* doc, const PathPoint* pt);
// A tool's status panel in the window's place (docwin_status_swap_in) and
// the window's own back (docwin_status_swap_out: false when the swap does
// not hold doc). Without the document windows nothing is swapped: the
// tool's panel stays where it is and swap_out answers false.
void doc_status_swap_in(StatusPanelSwap* swap, DocContext* doc, PropPanel* panel, void (*update)(DocContext*));
bool doc_status_swap_out(StatusPanelSwap* swap, DocContext* doc);
// The open windows of the program in their list: the first, then each
// next; NULL_WIN at the end and without the document windows.
WINDOW doc_window_first();
WINDOW doc_window_next();
// The right button went down in a document window and has not come up;
// 0 without the document windows.
int doc_right_button_down();
// The descriptor of the window's current tool: null when the tool is not
// in the window's strip and without the document windows.
const ToolDescriptor* doc_tool_descriptor(const DocContext* doc);
// The sub-mode of the window's current tool; 0 without the document
// windows.
int32_t doc_tool_submode(const DocContext* doc);
// The window pixel where the button went down ({0, 0} without the document
// windows) and setting it (nothing without them).
PNT doc_press_point(const DocContext* doc);
void doc_set_press_point(DocContext* doc, PNT where);
// The panel the window's status line shows now: the window's own or the
// one a tool swapped in; null without the document windows.
PropPanel* doc_status_panel(const DocContext* doc);

// A window of its own in the open-window list under the name, which also
// becomes its title: 0; -1 without the list (and without the document
// windows), -2 when a listener objected.
int doc_window_list_add(WINDOW win, const char* name);
// Takes the window from the list: 0; -1 when it is not listed (and
// without the document windows), -2 when a listener objected.
int doc_window_list_remove(WINDOW win);
// Renames the window's entry and its title: 0, -2 when a listener
// objected; 0 and nothing when it is not listed or without the document
// windows.
int doc_window_list_rename(WINDOW win, const char* name);
// Offers an event of a window of its own to the document windows' hook:
// nonzero when it was taken; 0 without the document windows.
int doc_window_event(WINDOW win, EVENT* ep);
// Gives the window the master menu tree; nothing without the document
// windows.
void doc_menu_apply_master(WINDOW win);
// Checks the window's entry of the Window menu and unchecks the others;
// 0, and nothing without the document windows.
int doc_menu_check_window(WINDOW win);
// The document open dialog for one file, starting from the record's
// directory: 1 and the record filled when a file was chosen; 0 on cancel
// and without the document windows.
int doc_open_document_dialog(FILE_SPEC* spec);

// The editors that take a window's pointer events themselves.
// The tool the window remembers as the one before the current one; 0
// without the document windows.
int32_t doc_previous_tool(const DocContext* doc);
// Sets the window's cursor for the current tool unless it was set since the
// pointer last left the drawing area; nothing without the document windows.
void doc_tool_cursor_once(DocContext* doc);
// Hands the pointer's move to `where` and the button's release to the top
// tool palette's callbacks; nothing without an open palette and without
// the document windows.
void doc_palette_move(DocContext* doc, PNT where);
void doc_palette_click(DocContext* doc);
// Makes the previous tool current again (the previous one stays); nothing
// without the document windows.
void doc_pop_tool(DocContext* doc);
// The window's tool strip takes the list of the window's kind with the
// text editor's descriptors (text_editor 1) or the program's (0); nothing
// without the document windows.
void doc_text_editor_strip(DocContext* doc, int text_editor);
// Draws the window's tool strip with the current tool pressed; nothing
// without the document windows.
void doc_draw_strip(DocContext* doc);
// Sets the tool the window remembers as the one before the current one,
// and the current tool's sub-mode; nothing without the document windows.
void doc_set_previous_tool(DocContext* doc, int32_t tool);
void doc_set_tool_submode(DocContext* doc, int32_t submode);
// A pointer move to `where`: 0 when the window's last move stood there
// already, else 1 and the window keeps the position; 1 without the
// document windows.
int doc_pointer_moved(DocContext* doc, PNT where);
// The window's tool strip takes the point editor's list and descriptors
// (on 1) or the program's (0); nothing without the document windows.
void doc_point_editor_strip(DocContext* doc, int on);
// Shows `cell` in the tablet's place, the last one of the point editor's
// tool strip (TOOL_EMPTY: none); nothing without the document windows.
void doc_set_tablet_cell(int32_t cell);
