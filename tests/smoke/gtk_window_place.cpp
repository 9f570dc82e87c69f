// A window the program moves on a real (virtual) display with the GTK
// backend stays where the program put it when the desktop reports its old
// place after the move was asked for (a window manager's report of the
// window's first place, arriving late on a busy machine): the report
// does not send the window back, and the program's record follows the
// display once the move is carried out. Exit 0 when all holds, 1 with a
// message when not, 77 without a display.
#include "platform/gtk/xvt_gtk.h"
#include "platform/toolkit/xvt.h"

#include "../support/gtk_dialog.h"

#include <cstdio>
#include <string>

namespace {

using namespace gtk_dialog;

long quiet(WINDOW, EVENT*)
{
    return 0;
}

// Where the display shows the window's top left corner.
bool shown_at(GtkWidget* top, int x, int y)
{
    GdkWindow* w = gtk_widget_get_window(top);
    int rx = 0, ry = 0;
    if (w) gdk_window_get_root_origin(w, &rx, &ry);
    return w && rx == x && ry == y;
}

// The desktop tells the window's place, as a window manager's
// ConfigureNotify does.
void desktop_reports(GtkWidget* top, int x, int y)
{
    GdkEvent* e = gdk_event_new(GDK_CONFIGURE);
    e->configure.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
    e->configure.send_event = TRUE;
    e->configure.x = x, e->configure.y = y;
    e->configure.width = gtk_widget_get_allocated_width(top);
    e->configure.height = gtk_widget_get_allocated_height(top);
    gtk_widget_event(top, e);
    gdk_event_free(e);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!xvt_gtk_open(&argc, &argv)) return 77;
    RCT first{100, 100, 300, 400};
    WINDOW d = xvt_win_create(WD_MODELESS, &first, "Platz", 0, NULL_WIN, 0, EM_ALL, quiet, 0);
    GtkWidget* top = nullptr;
    check(settle([&] { return (top = shown_window("Platz")) && shown_at(top, 100, 100); }, 20000),
          "the window did not appear at 100, 100");
    if (top) {
        RCT to{200, 500, 400, 800};
        xvt_vobj_move(d, &to);
        desktop_reports(top, 100, 100);
        xvt_vobj_set_title(d, "Platz 2");  // the program changes the window again
        check(settle([&] { return shown_at(top, 500, 200); }, 20000),
              "the window did not stay at 500, 200 where the program put it");
        RCT r{};
        xvt_vobj_get_outer_rect(d, &r);
        check(settle([&] {
                  xvt_vobj_get_outer_rect(d, &r);
                  return r.left == 500 && r.top == 200;
              }, 20000),
              "the program's record says " + std::to_string(r.left) + ", " + std::to_string(r.top) +
                  ", not 500, 200");
    }
    xvt_vobj_destroy(d);
    xvt_gtk_close();
    if (!failures) std::printf("window places on GTK: passed\n");
    return failures ? 1 : 0;
}
