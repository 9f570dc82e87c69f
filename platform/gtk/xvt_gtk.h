// The toolkit's desktop backend on GTK 3.
#pragma once

// Opens the display and starts the toolkit on it. False, with nothing
// started, when there is no display to open.
bool xvt_gtk_open(int* argc, char*** argv);
// Says on standard error that PROGRAM found no display, naming the
// displays it was given (DISPLAY, WAYLAND_DISPLAY).
void xvt_gtk_say_no_display(const char* program);
void xvt_gtk_close();
