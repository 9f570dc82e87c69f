// The program's start: the toolkit on the desktop, then the program.
#include "app/app.h"
#include "platform/gtk/xvt_gtk.h"

#include <glib-unix.h>

#include <cstdio>

// Whatever a later start hands over arrives on the single-instance socket.
static gboolean on_instance(gint, GIOCondition, gpointer)
{
    app_instance_ready();
    return G_SOURCE_CONTINUE;
}

static void watch_instance(int fd)
{
    g_unix_fd_add(fd, G_IO_IN, on_instance, nullptr);
}

int main(int argc, char** argv)
{
    if (!xvt_gtk_open(&argc, &argv)) {
        std::fprintf(stderr,
                     "morvek7: needs a graphical display (none could be opened; is DISPLAY or WAYLAND_DISPLAY set?)\n");
        return 1;
    }
    app_set_instance_watch(watch_instance);
    int result = app_main(argc, argv);
    xvt_gtk_close();
    return result;
}
