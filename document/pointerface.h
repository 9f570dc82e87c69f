// The pointer face: how the editors and tools below the user interface
// that take a window's pointer events themselves (the in-place text
// editor, the point editor, the tools with a drag of their own) reach the
// window's pointer handling: the tracked position and the rulers, the keys
// held down, the press point, the rubber band, the guide lines, the
// property panels' share of the events and the moves of the selection. The
// pointer tracking of the window floor (ui/viewtrack.cpp) fills it when the
// document windows start and empties it when they end; without it (a batch
// run, a test of a lower floor alone) each call does only its document
// part, described at the call.
//
// All of it runs on the user-interface thread.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;

// The slots. Any slot may be empty.
struct DocPointerFace {
    // A pointer event of the document's window: the window keeps the
    // position, snaps it and moves the ruler markers.
    void (*track_pointer)(DocContext* doc, const EVENT* ep);
    // The keys held down now into the document's key-state fields.
    void (*read_modifiers)(DocContext* doc);
    // A pointer move to `where`: 0 when the window's last move stood there
    // already, else 1 with the position kept.
    int (*pointer_moved)(DocContext* doc, PNT where);
    // Where the button went down in the window, in window pixels.
    PNT (*press_point)(const DocContext* doc);
    void (*set_press_point)(DocContext* doc, PNT where);
    // The right button went down in a document window and has not come up.
    int (*right_button_down)();
    // The rubber band of ui/viewdrag.h: step 0 begin, 1 track, 2 end.
    void (*rubber_band)(DocContext* doc, int step);
    // Shifts the selection under one undo step (view_move_selection of
    // ui/viewdrag.h).
    int (*move_selection)(DocContext* doc, double dy, double dx, int16_t placing, int16_t keyboard_step);
    // The guide lines' pointer handling (guide_mouse of ui/guide.h).
    int (*guide_mouse)(WINDOW win, EVENT* ep);
    // Hands an event to the window's property panels (panel_event of
    // ui/panel.h): nonzero when a panel took it.
    int16_t (*panel_event)(WINDOW win, EVENT* ep);
};

// Installs the slots (copied); null empties them.
void pointerface_install(const DocPointerFace* face);

// Hands a pointer event to the window's tracking; nothing without a window.
void doc_track_pointer(DocContext* doc, const EVENT* ep);
// The Control and Shift keys held down now (1 or 0 each) into the
// document's key-state fields; the window keeps the Alt key.
void doc_read_modifiers(DocContext* doc);
// A pointer move to `where`: 0 when the window's last move stood there
// already, else 1 and the window keeps the position; 1 without the
// document windows.
int doc_pointer_moved(DocContext* doc, PNT where);
// The window pixel where the button went down ({0, 0} without the document
// windows) and setting it (nothing without them).
PNT doc_press_point(const DocContext* doc);
void doc_set_press_point(DocContext* doc, PNT where);
// The right button went down in a document window and has not come up;
// 0 without the document windows.
int doc_right_button_down();
// The rubber band of the window's pointer: begun at a press, tracked at
// every move, ended at the release; nothing without the document windows.
void doc_rubber_band_begin(DocContext* doc);
void doc_rubber_band_track(DocContext* doc);
void doc_rubber_band_end(DocContext* doc);
// Shifts every selected, unlocked object by (dy, dx) mm under one undo
// step (view_move_selection of ui/viewdrag.h); 0, and nothing without the
// document windows.
int doc_move_selection(DocContext* doc, double dy, double dx, int16_t placing, int16_t keyboard_step);
// The guide lines' pointer handling in a document window: nonzero when it
// took the event; 0 without the document windows.
int doc_guide_mouse(WINDOW win, EVENT* ep);
// The window's property panels see the event first: nonzero when one took
// it; 0 without the document windows.
int16_t doc_panel_event(WINDOW win, EVENT* ep);
