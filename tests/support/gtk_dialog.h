// Helpers of the GTK smoke programs that drive a dialog on a virtual
// display: a failure count with its messages, a walk over a window's
// widgets, finding a shown top-level window by title, and a photograph of
// a widget as PNG.
#pragma once

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace gtk_dialog {

inline int failures = 0;

inline void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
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

// Saves the widget as drawn into a PNG file; a failure counts.
inline void photograph(GtkWidget* w, const std::string& path)
{
    const int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1));
    cairo_t* cr = cairo_create(s);
    gtk_widget_draw(w, cr);
    cairo_destroy(cr);
    check(cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS, "no photograph");
    cairo_surface_destroy(s);
    check(width > 100 && height > 100, "the dialog is too small");
}

}  // namespace gtk_dialog
