/* What a test does to a window of the X display: photograph it into a PNG
   file (and tell whether it is drawn yet), ask it to close as its close
   box would, ask whether the pointer rests on it (on its top-level
   window, the child of the root that holds it: a window manager's frame
   counts) and whether it stands above another window. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cairo-xlib.h>
#include <stdint.h>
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

/* Like shot, but 5 when the picture holds 8 colours or fewer: the window
   is not drawn yet (only its empty background shows). */
static int shot_drawn(Display* d, Window w, const char* path)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return 2;
    cairo_surface_t* s = cairo_xlib_surface_create(d, w, a.visual, a.width, a.height);
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, a.width, a.height);
    cairo_t* cr = cairo_create(img);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(img);
    const unsigned char* data = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    uint32_t seen[9];
    int n = 0;
    for (int y = 0; y < a.height && n <= 8; ++y)
        for (int x = 0; x < a.width && n <= 8; ++x) {
            uint32_t c = ((const uint32_t*)(data + (size_t)y * stride))[x] & 0xFFFFFF;
            int k = 0;
            while (k < n && seen[k] != c) ++k;
            if (k == n) seen[n++] = c;
        }
    cairo_status_t st = cairo_surface_write_to_png(img, path);
    cairo_surface_destroy(img);
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) return 3;
    return n > 8 ? 0 : 5;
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

/* The child of the root window that holds w (w itself when it is one). */
static Window top_of(Display* d, Window w)
{
    Window root = DefaultRootWindow(d), parent = 0, *kids = NULL;
    unsigned int n = 0;
    while (w && w != root) {
        if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return 0;
        if (kids) XFree(kids);
        if (parent == root) return w;
        w = parent;
    }
    return 0;
}

/* 0 when the top-level window that holds a stands above the one that holds
   b (a window manager's frames count: the children of the root window are
   listed bottom to top), 4 when it stands below, 2 when either is not
   there. */
static int above(Display* d, Window a, Window b)
{
    Window root = DefaultRootWindow(d), parent = 0, *kids = NULL;
    unsigned int n = 0;
    Window ta = top_of(d, a), tb = top_of(d, b);
    if (!ta || !tb || !XQueryTree(d, root, &root, &parent, &kids, &n)) return 2;
    int ia = -1, ib = -1;
    for (unsigned int i = 0; i < n; ++i) {
        if (kids[i] == ta) ia = (int)i;
        if (kids[i] == tb) ib = (int)i;
    }
    if (kids) XFree(kids);
    if (ia < 0 || ib < 0) return 2;
    return ia > ib ? 0 : 4;
}

/* 0 when the top-level window under the pointer holds w, else 4. */
static int pointer_over(Display* d, Window w)
{
    Window root, child;
    int rx, ry, x, y;
    unsigned int mask;
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &x, &y, &mask)) return 2;
    return child && child == top_of(d, w) ? 0 : 4;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: x11probe shot|shot-drawn WINDOW|root FILE.png | close WINDOW | over WINDOW | "
                        "above WINDOW OTHER\n");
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
    else if (strcmp(argv[1], "shot-drawn") == 0 && argc == 4) r = shot_drawn(d, w, argv[3]);
    else if (strcmp(argv[1], "close") == 0) r = close_window(d, w);
    else if (strcmp(argv[1], "over") == 0) r = pointer_over(d, w);
    else if (strcmp(argv[1], "above") == 0 && argc == 4) r = above(d, w, (Window)strtoul(argv[3], NULL, 0));
    XCloseDisplay(d);
    return r;
}
