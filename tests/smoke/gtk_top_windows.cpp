// Top-level windows of the program on a real (virtual) display with the
// GTK backend, without a window manager:
// - a window the program moves stays where the program put it when the
//   desktop reports its old place after the move was asked for (a window
//   manager's report of the window's first place, arriving late on a busy
//   machine): the report does not send the window back, and the program's
//   record follows the display once the move is carried out;
// - a window that goes while it holds the keyboard hands it to the window
//   that had it before already as it leaves the display: a key typed at
//   that moment (a busy program may be held up between the two) finds a
//   window, not the bare desktop.
// Exit 0 when all holds, 1 with a message when not, 77 without a display.
#include "platform/gtk/xvt_gtk.h"
#include "platform/toolkit/xvt.h"

#include "../support/gtk_dialog.h"

#include <gdk/gdkx.h>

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

// The X window that holds the keyboard now, as the X server tells.
Window keyboard_holder()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(gdk_x11_get_default_xdisplay(), &focus, &revert);
    return focus;
}

Window xid(GtkWidget* top)
{
    GdkWindow* w = top ? gtk_widget_get_window(top) : nullptr;
    return w ? GDK_WINDOW_XID(w) : 0;
}

// Gives the window the keyboard as the program does and waits until the
// display says it has it and the window has heard so.
bool keyboard_to(WINDOW w, GtkWidget* top)
{
    xvt_scr_set_focus_vobj(w);
    return settle([&] { return keyboard_holder() == xid(top) && gtk_window_has_toplevel_focus(GTK_WINDOW(top)); },
                  20000);
}

// Where the keyboard is once the window has left the display (asked of the
// display the moment it has carried the window's going out).
Window keyboard_at_going = 0;

void on_gone(GtkWidget*, gpointer)
{
    gdk_display_sync(gdk_display_get_default());
    keyboard_at_going = keyboard_holder();
}

void keyboard_handed_on()
{
    RCT r1{100, 100, 300, 500}, r2{150, 150, 350, 550};
    WINDOW first = xvt_win_create(WD_MODELESS, &r1, "Erstes", 0, NULL_WIN, 0, EM_ALL, quiet, 0);
    GtkWidget* first_top = nullptr;
    check(settle([&] { return (first_top = shown_window("Erstes")) != nullptr; }, 20000), "the first window did not appear");
    check(first_top && keyboard_to(first, first_top), "the first window did not take the keyboard");
    WINDOW second = xvt_win_create(WD_MODELESS, &r2, "Zweites", 0, NULL_WIN, 0, EM_ALL, quiet, 0);
    GtkWidget* second_top = nullptr;
    check(settle([&] { return (second_top = shown_window("Zweites")) != nullptr; }, 20000),
          "the second window did not appear");
    check(second_top && keyboard_to(second, second_top), "the second window did not take the keyboard");
    if (first_top && second_top) {
        g_signal_connect_after(second_top, "unmap", G_CALLBACK(on_gone), nullptr);
        const Window first_x = xid(first_top);
        xvt_vobj_destroy(second);
        check(keyboard_at_going == first_x, "as the second window left the display the keyboard was in window " +
                                                std::to_string(keyboard_at_going) + ", not in the first (" +
                                                std::to_string(first_x) + ")");
        check(settle([&] { return keyboard_holder() == first_x && xvt_scr_get_keyboard_top() == first; }, 20000),
              "the first window did not have the keyboard back");
    }
    xvt_vobj_destroy(first);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!xvt_gtk_open(&argc, &argv)) return 77;
    keyboard_handed_on();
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
    if (!failures) std::printf("top-level windows on GTK: passed\n");
    return failures ? 1 : 0;
}
