// The X server's own pointer for the GTK smoke programs (XTest): moved to
// a place on the screen and its first button pressed and released, as a
// user's hand does it.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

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
