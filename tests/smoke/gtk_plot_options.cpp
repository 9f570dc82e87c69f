// The plot options (dialog 157) on a real (virtual) display with the GTK
// backend: the dialog shows the copy distance, a new one is typed, the
// dialog is photographed and "Abbrechen" puts the old one back. Exit 0
// when all holds, 1 with a message when not, 77 without a display.
#include "platform/gtk/xvt_gtk.h"
#include "plot/plot.h"
#include "plot/plotopts.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

int failures = 0;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

template <class F>
void walk(GtkWidget* w, F&& f)
{
    f(w);
    if (!GTK_IS_CONTAINER(w)) return;
    GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* k = kids; k; k = k->next) walk(GTK_WIDGET(k->data), f);
    g_list_free(kids);
}

struct Run {
    std::string shot;
    int step = 0;
    bool seen = false;
    double typed_copy = 0;
};

GtkWidget* dialog_window()
{
    GtkWidget* found = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t && !found; t = t->next) {
        GtkWidget* w = GTK_WIDGET(t->data);
        const char* title = GTK_IS_WINDOW(w) ? gtk_window_get_title(GTK_WINDOW(w)) : nullptr;
        if (title && std::strcmp(title, "Optionen") == 0 && gtk_widget_get_visible(w)) found = w;
    }
    g_list_free(tops);
    return found;
}

void photograph(GtkWidget* w, const std::string& path)
{
    const int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1));
    cairo_t* cr = cairo_create(s);
    gtk_widget_draw(w, cr);
    cairo_destroy(cr);
    check(cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS, "no photograph");
    cairo_surface_destroy(s);
    check(width > 200 && height > 150, "the dialog is too small");
}

gboolean drive(gpointer data)
{
    auto* run = static_cast<Run*>(data);
    GtkWidget* dialog = dialog_window();
    if (!dialog) return ++run->step > 300 ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    if (++run->step < 10) return G_SOURCE_CONTINUE;  // let it draw; the first timer draws the pictures
    run->seen = true;
    std::set<std::string> texts;
    GtkWidget* cancel = nullptr;
    GtkWidget* first_entry = nullptr;
    walk(dialog, [&](GtkWidget* w) {
        if (GTK_IS_ENTRY(w)) {
            texts.insert(gtk_entry_get_text(GTK_ENTRY(w)));
            if (!first_entry && std::strcmp(gtk_entry_get_text(GTK_ENTRY(w)), "  5.000") == 0) first_entry = w;
        }
        if (GTK_IS_LABEL(w)) texts.insert(gtk_label_get_text(GTK_LABEL(w)));
        if (GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) &&
            std::strcmp(gtk_button_get_label(GTK_BUTTON(w)), "Abbrechen") == 0)
            cancel = w;
    });
    for (const char* want : {"  5.000", "Kopien Abstand:", "Plotterposition am Jobende:", "Einstellungen"})
        check(texts.count(want) == 1, want);
    check(first_entry != nullptr, "no copy distance field");
    if (first_entry) gtk_entry_set_text(GTK_ENTRY(first_entry), "12");
    run->typed_copy = plot_job().copydist_x;
    GtkWidget* inner = GTK_IS_BIN(dialog) ? gtk_bin_get_child(GTK_BIN(dialog)) : nullptr;
    photograph(inner ? inner : dialog, run->shot);
    check(cancel != nullptr, "no Abbrechen button");
    if (cancel) gtk_button_clicked(GTK_BUTTON(cancel));
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!xvt_gtk_open(&argc, &argv)) return 77;
    Run run;
    run.shot = std::string(argc > 1 ? argv[1] : ".") + "/plot-options-157.png";
    plot_job().copydist_x = 5;
    g_timeout_add(50, drive, &run);
    const int confirmed = plotwin_options(nullptr);
    check(run.seen, "the dialog did not appear");
    check(confirmed == 0, "Abbrechen confirmed");
    check(run.typed_copy == 12, "the typed copy distance was not taken at once");
    check(plot_job().copydist_x == 5, "Abbrechen did not put the copy distance back");
    xvt_gtk_close();
    if (!failures) std::printf("plot options dialog 157 on GTK: passed\n");
    return failures ? 1 : 0;
}
