// Helpers of the GTK smoke programs that drive a dialog on a virtual
// display: a failure count with its messages, a walk over a window's
// widgets, finding a shown top-level window by title, the texts a dialog
// shows, a key pressed on it, a photograph of a widget as PNG, the
// photograph-and-close step that ends each drive, and running GTK and the
// toolkit until something holds.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace gtk_dialog {

inline int failures = 0;

// Lets GTK and the toolkit run until the test holds (true) or the time is
// up (false).
template <class Test>
bool settle(Test done, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        xvt_app_process_pending_events();
        if (done()) return true;
        g_usleep(5000);
    }
    return false;
}

// Lets GTK and the toolkit run for a while.
inline void pump(int ms)
{
    settle([] { return false; }, ms);
}

inline void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}
inline void check(bool ok, const std::string& what)
{
    check(ok, what.c_str());
}

// Calls f on the widget and every widget inside it.
template <class F>
void walk(GtkWidget* w, F&& f)
{
    f(w);
    if (!GTK_IS_CONTAINER(w)) return;
    GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* k = kids; k; k = k->next) walk(GTK_WIDGET(k->data), f);
    g_list_free(kids);
}

// The visible top-level window titled `title` (UTF-8), or null.
inline GtkWidget* shown_window(const char* title)
{
    GtkWidget* found = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t && !found; t = t->next) {
        GtkWidget* w = GTK_WIDGET(t->data);
        const char* tt = GTK_IS_WINDOW(w) ? gtk_window_get_title(GTK_WINDOW(w)) : nullptr;
        if (tt && std::strcmp(tt, title) == 0 && gtk_widget_get_visible(w)) found = w;
    }
    g_list_free(tops);
    return found;
}

// The texts the dialog shows: its labels, the texts of its fields and the
// labels of its buttons (UTF-8).
inline std::set<std::string> shown_texts(GtkWidget* dialog)
{
    std::set<std::string> texts;
    walk(dialog, [&](GtkWidget* w) {
        if (GTK_IS_ENTRY(w)) texts.insert(gtk_entry_get_text(GTK_ENTRY(w)));
        if (GTK_IS_LABEL(w)) texts.insert(gtk_label_get_text(GTK_LABEL(w)));
        if (GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w))) texts.insert(gtk_button_get_label(GTK_BUTTON(w)));
    });
    return texts;
}

// The dialog's button labelled `label` (UTF-8), or null.
inline GtkWidget* button_labelled(GtkWidget* dialog, const char* label)
{
    GtkWidget* found = nullptr;
    walk(dialog, [&](GtkWidget* w) {
        if (!found && GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) &&
            std::strcmp(gtk_button_get_label(GTK_BUTTON(w)), label) == 0)
            found = w;
    });
    return found;
}

// Saves the widget as drawn into a PNG file; a failure counts, and so does
// a widget no larger than min_width x min_height.
inline void photograph(GtkWidget* w, const std::string& path, int min_width = 100, int min_height = 100)
{
    const int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1));
    cairo_t* cr = cairo_create(s);
    gtk_widget_draw(w, cr);
    cairo_destroy(cr);
    check(cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS, "no photograph");
    cairo_surface_destroy(s);
    check(width > min_width && height > min_height, "the dialog is too small");
}

// A key press as the display delivers it to the window that holds the
// widget: through the window's own key handling to the widget with the
// focus.
inline void send_key(GtkWidget* w, guint keyval)
{
    GtkWidget* top = gtk_widget_get_toplevel(w);
    GdkDisplay* display = gtk_widget_get_display(top);
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
    ev->key.send_event = TRUE;
    ev->key.time = GDK_CURRENT_TIME;
    ev->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n) && n > 0)
        ev->key.hardware_keycode = guint16(keys[0].keycode);
    g_free(keys);
    gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(ev);
    gdk_event_free(ev);
}

// The end of a drive: the dialog photographed into path, then its button
// `label` pressed (a missing button counts as a failure).
inline void photograph_and_press(GtkWidget* dialog, const std::string& path, const char* label)
{
    photograph(dialog, path);
    GtkWidget* b = button_labelled(dialog, label);
    check(b != nullptr, std::string("no button ") + label);
    if (b) gtk_button_clicked(GTK_BUTTON(b));
}

}  // namespace gtk_dialog
