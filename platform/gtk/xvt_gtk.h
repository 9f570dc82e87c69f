// The toolkit's desktop backend on GTK 3.
#pragma once

// Opens the display and starts the toolkit on it. False, with nothing
// started, when there is no display to open.
bool xvt_gtk_open(int* argc, char*** argv);
void xvt_gtk_close();
