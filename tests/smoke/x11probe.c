/* Two things a test does to a window of the X display: photograph it into
   a PNG file, and ask it to close as its close box would. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cairo-xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int shot(Display* d, Window w, const char* path)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return 2;
    cairo_surface_t* s = cairo_xlib_surface_create(d, w, a.visual, a.width, a.height);
    cairo_status_t st = cairo_surface_write_to_png(s, path);
    cairo_surface_destroy(s);
    return st == CAIRO_STATUS_SUCCESS ? 0 : 3;
}

static int close_window(Display* d, Window w)
{
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    if (!XSendEvent(d, w, False, NoEventMask, &ev)) return 2;
    XFlush(d);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: x11probe shot WINDOW|root FILE.png | close WINDOW\n");
        return 1;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "x11probe: no display\n");
        return 1;
    }
    Window w = strcmp(argv[2], "root") == 0 ? DefaultRootWindow(d) : (Window)strtoul(argv[2], NULL, 0);
    int r = 1;
    if (strcmp(argv[1], "shot") == 0 && argc == 4) r = shot(d, w, argv[3]);
    else if (strcmp(argv[1], "close") == 0) r = close_window(d, w);
    XCloseDisplay(d);
    return r;
}
