// Where the desktop has the keyboard, asked of the display server itself:
// its answer holds at once, before the focus events it sent have reached
// the program. (Kept apart from the backend: Xlib's header defines names
// such as None and Status as macros.)
#pragma once

#include <gtk/gtk.h>

// The program's top-level GdkWindow that holds the keyboard now, null when
// another program's window or none does. False when the display cannot
// tell (no X display).
bool gtk_keyboard_holder(GdkWindow** top);
