// The milling parameters (dialog 192 of the Z-axis milling machine) on a
// real (virtual) display with the GTK backend: the dialog shows its six
// values from the plotter settings, is photographed, and "OK" hands the
// values back in hundredths. Exit 0 when all holds, 1 with a message when
// not, 77 without a display.
#include "plot/drivers/milldlg.h"
#include "platform/gtk/xvt_gtk.h"

#include <cairo.h>
#include <gtk/gtk.h>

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
};

GtkWidget* dialog_window()
{
    GtkWidget* found = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t && !found; t = t->next) {
        GtkWidget* w = GTK_WIDGET(t->data);
        const char* title = GTK_IS_WINDOW(w) ? gtk_window_get_title(GTK_WINDOW(w)) : nullptr;
        if (title && std::strcmp(title, "Fr\xc3\xa4sparameter") == 0 && gtk_widget_get_visible(w)) found = w;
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
    check(width > 100 && height > 100, "the dialog is too small");
}

gboolean drive(gpointer data)
{
    auto* run = static_cast<Run*>(data);
    GtkWidget* dialog = dialog_window();
    if (!dialog) return ++run->step > 300 ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    if (++run->step < 10) return G_SOURCE_CONTINUE;  // let it draw
    run->seen = true;
    std::set<std::string> texts;
    GtkWidget* ok = nullptr;
    walk(dialog, [&](GtkWidget* w) {
        if (GTK_IS_ENTRY(w)) texts.insert(gtk_entry_get_text(GTK_ENTRY(w)));
        if (GTK_IS_LABEL(w)) texts.insert(gtk_label_get_text(GTK_LABEL(w)));
        if (GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) &&
            std::strcmp(gtk_button_get_label(GTK_BUTTON(w)), "OK") == 0)
            ok = w;
    });
    for (const char* want : {" 10.000", "  2.000", "  3.000", "  5.000", "  1.500", "  2.000", "Z-Init !",
                             "Fr\xc3\xa4stiefe:", "Materialdicke:", "Arbeitsgeschwindigkeit:"})
        check(texts.count(want) == 1, want);
    photograph(dialog, run->shot);
    check(ok != nullptr, "no OK button");
    if (ok) gtk_button_clicked(GTK_BUTTON(ok));
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!xvt_gtk_open(&argc, &argv)) return 77;
    Run run;
    run.shot = std::string(argc > 1 ? argv[1] : ".") + "/mill-dialog-192.png";
    g_timeout_add(50, drive, &run);
    MillDepthRecord rec{{1000, 200, 300, 500, 150, 200}};
    const int confirmed = mill_depth_dialog(&rec);
    check(run.seen, "the dialog did not appear");
    check(confirmed == 1, "OK did not confirm");
    check(rec.rint[4] == 150 && rec.rint[0] == 1000, "the values did not come back");
    xvt_gtk_close();
    if (!failures) std::printf("milling dialog 192 on GTK: passed\n");
    return failures ? 1 : 0;
}
