#include "platform/gtk/gtk_keyboard.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

bool gtk_keyboard_holder(GdkWindow** top)
{
#ifdef GDK_WINDOWING_X11
    GdkDisplay* d = gdk_display_get_default();
    if (!d || !GDK_IS_X11_DISPLAY(d)) return false;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(GDK_DISPLAY_XDISPLAY(d), &focus, &revert);
    // GDK knows the windows it made, the hidden one of a top-level window
    // that takes the keyboard for it among them.
    GdkWindow* w = focus != None && focus != PointerRoot ? gdk_x11_window_lookup_for_display(d, focus) : nullptr;
    *top = w ? gdk_window_get_toplevel(w) : nullptr;
    return true;
#else
    (void)top;
    return false;
#endif
}
