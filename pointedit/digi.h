// The point editor: a mode of a document window in which the loops of one
// vector object are edited point by point. This header is what the rest
// of the program calls: the module's start and end, switching a window
// into and out of the mode, its event filter and tool selection, and the
// few queries the views and the selection make while a window is in it.
//
// While the mode is on, the window's event filter is digi_event, its kind
// carries WINKIND_POINT_EDIT, its tool strip shows the editor's list and
// the Edit menu (768) is replaced by "Digitalisieren" (1536). The editor
// works on the window's one selected vector object; leaving the mode
// writes the loops back into it.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;
struct DocObject;
struct DRect;
struct ColorSpec;

// The editor's bus class mask and priority.
constexpr uint32_t DIGI_BUS_MASK = 0x0C028000;
constexpr int32_t DIGI_BUS_PRIORITY = 100;
// Menus swapped while the mode is on: the Edit menu and the editor's.
constexpr MENU_TAG DIGI_MENU_EDIT = 768;
constexpr MENU_TAG DIGI_MENU_DIGITIZE = 1536;
// Undo actions of the editor's outer steps.
constexpr int32_t DIGI_ACT_POINTS = 28;    // "Punktdaten ändern"
constexpr int32_t DIGI_ACT_DIGITIZE = 40;  // "Digitalisieren"
// Titles of the dialogs opened while entering.
constexpr int DIGI_STR_NEW_OBJECT = 2152;   // "Neues Punkt-Objekt"
constexpr int DIGI_STR_EDIT_OBJECT = 2153;  // "Punkt-Objekt ändern"
// Tools of the editor with a role of their own here.
enum : int32_t {
    DIGI_TOOL_SELECT = 1,
    DIGI_TOOL_ZOOM = 2,
    DIGI_TOOL_LEAVE = 3,
    DIGI_TOOL_INPUT = 4,
    DIGI_TOOL_CAD = 5,
    DIGI_TOOL_MEASURE = 6,
    DIGI_TOOL_FRAME = 7,
    DIGI_TOOL_REFPOINT = 8,
    DIGI_TOOL_MIRROR_LINE = 9,
    DIGI_TOOL_PROJECTION = 10,
    DIGI_TOOL_CORNER = 11,
    DIGI_TOOL_SPLIT = 12,
    DIGI_TOOL_ALIGN_BOX = 46,
    DIGI_TOOL_PREPARE = 50,
    DIGI_TOOL_LOOP_ORDER = 58,
};
// The pointer record of the tablet's user events (ids 70 press, 71
// release, 72 move, 73 double press) to a window in the editor.
struct DigiPointerRecord {
    PNT where;  // window pixels
    bool shift;
    bool control;
};
constexpr long DIGI_TABLET_DOWN = 70;
constexpr long DIGI_TABLET_UP = 71;
constexpr long DIGI_TABLET_MOVE = 72;
constexpr long DIGI_TABLET_DOUBLE = 73;

// Start and end of the point editor: the editor's record and its bus
// listener. 0; -10 when out of memory (start) or never started (end).
int digi_init();
int digi_exit();
// The bus listener; always 0.
int digi_on_message(uint32_t code, void* data, intptr_t user);

// Enters the point editor for the window's current object, or leaves it
// when the window is in the point editor; 0.
int digi_toggle_mode(DocContext* doc);
// 0; -10 without the editor, -20 with more than one selected object.
int digi_enter(DocContext* doc);
int digi_leave(DocContext* doc);
// Leaves the mode as the window goes: the loops are written back into the
// object first, as leaving does, so that what follows (the question
// whether to save) sees the edits. 1.
int digi_leave_on_close(DocContext* doc, int closing);
// The window's event filter in the mode: 1 when the event was taken.
int16_t digi_event(DocContext* doc, EVENT* ep);
// Tool selection in the mode (a negative id: tool 11 without its
// palette); 1 when the tool changed.
int16_t digi_switch_tool(DocContext* doc, int32_t tool);
// Loads the window's selection anew (a selection change in the mode). 0,
// -20 without the editor.
int digi_reload(DocContext* doc);
// Gives the selected loops the colour; -10 without a colour.
int digi_colour_command(DocContext* doc, const ColorSpec* colour);

// The union of all loop bounds of the edited object into its box.
void digi_object_bounds(DocContext* doc);
// The extent of the edited object: 0 with the box (top, left, bottom,
// right); -10 without an object, -20 without loops.
int digi_get_extent_rect(DocContext* doc, DRect* out);
// Draws the editor's overlay into its window (the paint handler).
void digi_redraw(DocContext* doc);

// Built with the editor's other tools (not here yet):
// The point editor's own point history: position and end.
void digi_point_history(DocContext* doc, int32_t* pos, int32_t* end);
// A menu command in point-editor mode: 1 taken, 0 for the ordinary
// handling.
int16_t digi_menu_command(DocContext* doc, int16_t command);
// Selects (1) or deselects (0) all loops and points of the edited object.
void digi_select_all(DocContext* doc, int select);
// Gives every selected point of the edited object the point type.
void digi_set_point_type(DocContext* doc, int type);
// Removes the editor's rubber input line (when it is shown) before a
// repaint.
void digi_hide_input_line(DocContext* doc);
// Picks the point or loop under the pointer; the loop, -1 for none.
int digi_pick(DocContext* doc);
// Sets one loop's (or with -1 every loop's) selected flag to
// loop_selected (taken as set when points is set) and, when points is set
// or the loop has selected points, the selection of all its points to
// points. Called with both set on a double click: the whole loop.
void digi_select_loop(DocContext* doc, int loop, int points = 1, int loop_selected = 1);
// Deselects all points of the selected loops; the loops stay selected
// with keep_loops. 0 when Shift is held (nothing done), else 1.
int digi_clear_point_selection(DocContext* doc, int keep_loops = 0);
// Dragging selected points: begin (1 when a drag started), track, finish.
int digi_drag_begin(DocContext* doc);
void digi_drag_track(DocContext* doc);
void digi_drag_finish(DocContext* doc);
// The pending move of the filled display, applied to the loops.
void digi_apply_pending(DocContext* doc, DocObject* obj);
// The selected point becomes the start of its loop.
void digi_start_point(DocContext* doc);
