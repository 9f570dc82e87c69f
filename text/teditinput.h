// The in-place text editor's input: the window's events while editing,
// keys, typing and deleting within the buffer limit, mouse selection, case
// changes, the editor's menu commands and its status panel.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;
struct DocObject;

// Mode bits of tedit_edit_range.
enum : int {
    TEDIT_RANGE_TYPING = 0x1,  // the range of typed text (the range is the same without it)
    TEDIT_RANGE_AFTER = 0x10,
    TEDIT_RANGE_BEFORE = 0x20,
    TEDIT_RANGE_LINE_ENDS = 0x100,
    TEDIT_RANGE_NO_TABS = 0x200,
    TEDIT_RANGE_WHOLE_LINE = 0x400,
};

// The editor's part of the window's mouse, character and command events
// (the rest of tedit_event_filter): nonzero when it took the event.
int tedit_input_event(DocContext* doc, EVENT* ep);
// One character event (key code, Shift, Control): 1 when it acted.
int tedit_key(DocContext* doc, EVENT* ep);
// Inserts one byte `ch` (text null) or a zero-terminated Windows-1252
// string in place of the selection: 1, -1 refused control character, -2
// empty string, -30 beyond the buffer limit, -40 without memory.
int tedit_insert_text(DocContext* doc, int ch, const char* text);
// Deletes the selection; without one key 127 the character after the
// caret, key 8 the one before; key 0 inside another edit (no undo record
// of its own). 1 when something was deleted.
int tedit_delete(DocContext* doc, int key);
// The characters an edit around the caret lays out and redraws.
void tedit_edit_range(DocContext* doc, int mode, int* first, int* last);
// The caret one line up (1) or down (0).
void tedit_line_step(DocContext* doc, int up);
// Pointer actions of plain editing.
void tedit_click(DocContext* doc);
void tedit_press(DocContext* doc);
void tedit_drag_select(DocContext* doc);
void tedit_release(DocContext* doc);
void tedit_select_word(DocContext* doc);
// Commands 2054 upper, 2055 lower, 2056 capital word starts: 0, -10
// without editor, -20 without a selection, -30 without memory.
int tedit_change_case(DocContext* doc, int command);
// Lays out and redraws after the tab stops of the edited text changed.
void tedit_tabs_changed(DocContext* doc, DocObject* text);

// What the editor asks of its window: its status panel in place of the
// window's, its palettes and its strip's tool memory. That is window code
// (ui/teditpanel.h, ui/teditpalette.h): the window floor fills these slots
// at its start (floors_serve_document) and empties them at its end; empty,
// the editor runs without a panel, palettes and strip.
struct TeditWindowSlots {
    int (*panel_create)(DocContext* doc);  // 0, or -1 without a window or memory
    void (*panel_free)(DocContext* doc);   // gives the window its own panel back
    // The context palette of the current sub-mode at the pointer (the
    // right button in the client area).
    void (*context_palette)(DocContext* doc);
    // The alignment palette beside the strip's alignment tool.
    void (*align_palette)(DocContext* doc);
    // Makes the tool current with the strip's one-step memory.
    void (*take_tool)(DocContext* doc, int32_t tool);
};
TeditWindowSlots& tedit_window();

// The slots as calls: an empty panel or palette slot does nothing; without
// the strip the tool only becomes the current one.
void tedit_window_panel_create(DocContext* doc);
void tedit_window_panel_free(DocContext* doc);
void tedit_window_context_palette(DocContext* doc);
void tedit_window_align_palette(DocContext* doc);
void tedit_window_take_tool(DocContext* doc, int32_t tool);
