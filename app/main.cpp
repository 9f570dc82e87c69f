// The program's start: the toolkit on the desktop, then the program.
#include "app/app.h"
#include "platform/gtk/xvt_gtk.h"

#include <glib-unix.h>

#include <cstdio>

// The documents of later starts open from a source of their own, never from
// the socket's: while one of them shows a box, GLib does not dispatch the
// source that opened it again, and the socket must go on being served.
static guint opener = 0;
// How often a waiting hand-over looks whether the modal box is closed.
constexpr guint OPEN_RETRY_MS = 100;

static gboolean open_pending(gpointer)
{
    // Inside the loop of a modal box (a nested main loop): the hand-over
    // waits until the box is closed.
    if (g_main_depth() > 1) return G_SOURCE_CONTINUE;
    app_instance_open_pending();
    opener = 0;
    return G_SOURCE_REMOVE;
}

// Whatever a later start hands over arrives on the single-instance socket;
// it is acknowledged at once, also while a modal box is open.
static gboolean on_instance(gint, GIOCondition, gpointer)
{
    if (app_instance_serve() && !opener) opener = g_timeout_add(OPEN_RETRY_MS, open_pending, nullptr);
    return G_SOURCE_CONTINUE;
}

static void watch_instance(int fd)
{
    g_unix_fd_add(fd, G_IO_IN, on_instance, nullptr);
}

int main(int argc, char** argv)
{
    if (!xvt_gtk_open(&argc, &argv)) {
        xvt_gtk_say_no_display("morvek7");
        return 1;
    }
    app_set_instance_watch(watch_instance);
    int result = app_main(argc, argv);
    xvt_gtk_close();
    return result;
}
