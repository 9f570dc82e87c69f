// The state report of the real program for automated checks. When the
// program is started with MORVEK_PROBE naming a file, each SIGUSR1 makes
// it write, in place of that file, what its front document window shows:
// the document's name and object count, its modified mark and undo depth,
// the current tool, where the window's client area, its scroll bars (with
// their range and position), its tool-strip cells and the cells of the
// flyout palettes open ("flyout": level from 1, cell, tool id, place) lie
// on the screen,
// every object's box in millimetres and in screen
// pixels, every dialog's controls with the entries of its lists (and where
// the display shows a list box's entries, which are selected), what has
// the keyboard (its kind, its id and the title of the window that holds
// it), the texts of the last message boxes and how many are open now, the
// menu bars of the front document window, the task window and the plot
// window with the state of their items, and whether the program had caught
// up with its input and painting when it wrote it ("settled 1").
// Without the variable nothing is installed and the program behaves as
// always.
//
// The report is UTF-8 text, one record a line, its words separated by
// tabs; the first line is "seq N", N counting the reports written. It is
// written to a temporary file beside the target and renamed over it, so a
// reader never sees half a report. User-interface thread only.
//
// A test waits for the input it sent through the count of input events
// ("input N": key presses, pointer button presses, wheel turns) and of
// pointer moves ("moves N": a drag sends its next move once the program
// took the last one, or the display merges them), and sends keys once the
// window it means holds the keyboard ("focus TITLE").
#pragma once

// Installs the report when MORVEK_PROBE is set; 0.
int probe_init();
int probe_exit();
// Writes the report to the file now: 0, or -10 when it cannot be written.
int probe_write(const char* path);
