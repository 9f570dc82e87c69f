// The progress window of long operations: a bold title, a second line, a
// bar with the percentage and, on request, a cancel button. A module on the
// message bus may take the display over.
#pragma once

#include "platform/toolkit/xvt.h"

#include <climits>
#include <cstdint>

// Percent value of an unknown total: the bar becomes an animated pattern.
constexpr int32_t PROGRESS_UNKNOWN = INT_MAX;

struct ProgressState;

// Owned by the caller, usually a static record.
struct ProgressWindow {
    WINDOW window;         // null when none is open
    int32_t percent;       // 0 .. 100, or PROGRESS_UNKNOWN
    char title[254];       // first line, bold
    char text[254];        // second line
    int16_t cancelled;     // the user pressed the cancel button
    int16_t redraw_all;    // draw everything at the next update
    int16_t with_cancel;   // the window has a cancel button
    int16_t taken_over;    // a module shows the progress instead
    ProgressState* state;  // drawing state, from open to close
};

// Opens the display: 1 when a module took it over (it puts its own window
// into the record), else 0 (window stays null when it cannot be created).
int dlg_progress_open(ProgressWindow* rec, int with_cancel);
// Shows the record's values: 1 to go on, 0 when cancelled or without window.
int dlg_progress_update(ProgressWindow* rec);
void dlg_progress_set_text(ProgressWindow* rec, const char* text);
void dlg_progress_close(ProgressWindow* rec);

// What the progress window's close box does (a window manager's close,
// Alt+F4 while the window has the keyboard): the work goes on, and the slot
// answers the user (the job that owns the window tells that it runs,
// document/jobhold.h). An empty slot (null): the window beeps.
void dlg_progress_set_close_slot(void (*closed)(ProgressWindow* rec));

// The progress record that a command opens around the long operations it
// calls (booleans and contours on files); those operations show their
// steps in it while it has a window. Closed when no command holds it.
ProgressWindow* dlg_progress_shared();
// The second line that the command prepares for those operations (room for
// sizeof ProgressWindow::text characters).
char* dlg_progress_shared_text();
// Shows the percentage in the shared record when it has a window. The
// operations go on whatever the answer: 1, or 0 without window or when the
// user pressed cancel.
int dlg_progress_shared_show(int32_t percent);
