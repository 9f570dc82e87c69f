// The state report of the real program for automated checks. When the
// program is started with MORVEK_PROBE naming a file, each SIGUSR1 makes
// it write, in place of that file, what its front document window shows:
// the document's name and object count, its modified mark and undo depth,
// the current tool, where the window's client area and its tool-strip
// cells lie on the screen, every object's box in millimetres and in screen
// pixels, every dialog's controls with the entries of its lists (and where
// the display shows a list box's entries, which are selected), the
// texts of the last message boxes and how many are open now, and the
// menu bars of the front document window, the task window and the plot
// window with the state of their items.
// Without the variable nothing is installed and the program behaves as
// always.
//
// The report is UTF-8 text, one record a line, its words separated by
// tabs; the first line is "seq N", N counting the reports written. It is
// written to a temporary file beside the target and renamed over it, so a
// reader never sees half a report. User-interface thread only.
#pragma once

// Installs the report when MORVEK_PROBE is set; 0.
int probe_init();
int probe_exit();
// Writes the report to the file now: 0, or -10 when it cannot be written.
int probe_write(const char* path);
