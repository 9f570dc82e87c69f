// The X server's own pointer for the GTK smoke programs (XTest): moved to
// a place on the screen and its first button pressed and released, as a
// user's hand does it.
#pragma once

#include "platform/gtk/xvt_gtk.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include <cstdio>
#include <cstdlib>

namespace xtest_pointer {

inline Display* x_display()
{
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

// Whether the display offers XTest.
inline bool available()
{
    int ev = 0, err = 0, major = 0, minor = 0;
    return XTestQueryExtension(x_display(), &ev, &err, &major, &minor);
}

// The toolkit opened on the X display (never Wayland: XTest moves the X
// pointer), which must offer XTest; false, with the toolkit closed again,
// when it cannot be had.
inline bool open_toolkit(int* argc, char*** argv)
{
    setenv("GDK_BACKEND", "x11", 1);
    if (!xvt_gtk_open(argc, argv)) return false;
    if (available()) return true;
    std::fprintf(stderr, "the display has no XTest\n");
    xvt_gtk_close();
    return false;
}

inline void pointer_to(int h, int v)
{
    XTestFakeMotionEvent(x_display(), -1, h, v, 0);
    XFlush(x_display());
}

inline void button(bool down)
{
    XTestFakeButtonEvent(x_display(), 1, down ? True : False, 0);
    XFlush(x_display());
}

}  // namespace xtest_pointer
