// Dimension lines ("Vermassungen"): the module that keeps one set of
// dimension lines per document window (tools/measset.h), stores it in the
// document and in the undo stack, draws it on the window, in the plot
// preview and on plotters and printers, keeps bound dimensions on their
// objects, and runs measuring mode (tools 49 and 99).
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;
struct UndoEntry;

// The undo action of every change of the dimension lines.
constexpr intptr_t MEAS_UNDO_ACTION = 73;
// Menu commands of the "Vermassung" submenu.
constexpr int MENU_DIMENSIONS_SHOW = 539;
constexpr int MENU_DIMENSIONS_EDIT = 540;
// Bus classes the module listens to: object, window, menu and plot.
constexpr uint32_t MEAS_CLASS_MASK = 0xAC000000u;
constexpr int32_t MEAS_PRIORITY = 9000;

// Module start and end: subscribes meas_on_message to the bus; 0.
int meas_init();
int meas_exit();

// The window's set of dimension lines: made with the window (a set it had
// is deleted first) and freed with it. 0; -10 without a context, -20 when
// the set cannot be made.
int meas_doc_create(DocContext* doc);
void meas_doc_free(DocContext* doc);
// The document record: writes record `tag` (its byte count patched after
// the body) at the descriptor's position and leaves the descriptor behind
// it. The record is always written: a window without dimension lines (or
// without a set) writes the 32 bytes of an empty set. 0, -10 without a
// context, -20 when the write failed.
int meas_doc_write(int fd, DocContext* doc, uint32_t tag);
// Reads the record's body from the descriptor's position into a new set of
// the window. 0 with the descriptor behind the body; on a failure the
// descriptor is put back where the body began and the code is returned
// (-10 without a context, -20 for a set that cannot be made, a list of
// another version, a length that runs past the file or a damaged element
// record).
int meas_doc_read(int fd, DocContext* doc);

// Undo: begin pushes an entry of action 73 with the set as it is, end adds
// the set as it has become; restore (mode 1 undo, 2 redo) reads back the
// matching state and repaints the old and the new dimension lines.
int meas_undo_begin(DocContext* doc);
int meas_undo_end(DocContext* doc);
int16_t meas_undo_restore(DocContext* doc, UndoEntry* entry, int mode);

// The module's bus handler (object, window, menu and plot messages); 0,
// or the menu command handler's answer.
int meas_on_message(uint32_t code, void* data, intptr_t user);
// Menu command 540 edits the dimension under the last press. 0.
int meas_on_menu_command(void* record);
// The bus reactions that draw: the window's paint, the plotter output of
// a plot copy and the plot preview. 0 or a negative code.
int meas_paint(void* record);
int meas_plot(void* record);
int meas_plot_preview(void* record);

// Enters the window's measuring mode: 0 (also when it was active
// already), -10 without a context.
int meas_mode_enter(DocContext* doc);
// Leaves it: 0, also when it was not active; -10 without a context.
int meas_mode_leave(DocContext* doc);
// The closing callback of the dimension tools' palette (cells 1, 2, 49
// and 99).
void meas_palette_cb(DocContext* doc);
// The window's event hook while measuring mode is on: 1 when the event
// was handled.
int16_t meas_window_hook(DocContext* doc, EVENT* ep);
