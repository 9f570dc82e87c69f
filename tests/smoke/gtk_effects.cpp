// The shadow and overlap dialogs (156, 154) on a real (virtual) display
// with the GTK backend: each shows its texts and pictures, is
// photographed, and "Abbrechen" closes it without a change. Exit 0 when
// all holds, 1 with a message when not, 77 without a display.
#include "document/object.h"
#include "platform/gtk/xvt_gtk.h"
#include "tools/shadow.h"
#include "tools/trap.h"
#include "ui/doccontext.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

int failures = 0;

void check(bool ok, const std::string& what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what.c_str());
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
    const char* title;  // UTF-8
    std::set<std::string> want;
    std::string shot;
    int step = 0;
    bool seen = false;
};

GtkWidget* dialog_window(const char* title)
{
    GtkWidget* found = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t && !found; t = t->next) {
        GtkWidget* w = GTK_WIDGET(t->data);
        const char* have = GTK_IS_WINDOW(w) ? gtk_window_get_title(GTK_WINDOW(w)) : nullptr;
        if (have && std::strcmp(have, title) == 0 && gtk_widget_get_visible(w)) found = w;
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
    GtkWidget* dialog = dialog_window(run->title);
    if (!dialog) return ++run->step > 300 ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    if (++run->step < 20) return G_SOURCE_CONTINUE;  // let it draw and its timer run
    run->seen = true;
    std::set<std::string> texts;
    GtkWidget* cancel = nullptr;
    walk(dialog, [&](GtkWidget* w) {
        if (GTK_IS_LABEL(w)) texts.insert(gtk_label_get_text(GTK_LABEL(w)));
        if (GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w))) {
            texts.insert(gtk_button_get_label(GTK_BUTTON(w)));
            if (std::strcmp(gtk_button_get_label(GTK_BUTTON(w)), "Abbrechen") == 0) cancel = w;
        }
    });
    for (const std::string& want : run->want) check(texts.count(want) == 1, want);
    photograph(dialog, run->shot);
    check(cancel != nullptr, "no cancel button");
    if (cancel) gtk_button_clicked(GTK_BUTTON(cancel));
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!xvt_gtk_open(&argc, &argv)) return 77;
    const std::string dir = argc > 1 ? argv[1] : ".";
    auto doc = std::make_unique<DocContext>();
    auto a = std::make_unique<DocObject>();
    auto b = std::make_unique<DocObject>();
    doc->first_object = a.get();
    a->next = b.get();
    b->prev = a.get();
    doc->last_object = b.get();
    doc->current_object = a.get();

    Run shadow{
        "Schatten", {"Block-Schatten", "Outline-Schatten", "Abstand:", "Schatten:", "OK"}, dir + "/effects-156.png"};
    g_timeout_add(50, drive, &shadow);
    check(shadow_command(doc.get(), a.get()) == SHADOW_ERR_CANCELLED, "the shadow dialog did not cancel");
    check(shadow.seen, "the shadow dialog did not appear");

    Run overlap{"\xc3\x9c"
                "berlappung",
                {"Silhouette",
                 "\xc3\x9c"
                 "berlappung",
                 "Innen", "Abstand:", "Unterf\xc3\xbcllen",
                 "\xc3\x9c"
                 "berf\xc3\xbcllen"},
                dir + "/effects-154.png"};
    g_timeout_add(50, drive, &overlap);
    check(trap_command(doc.get(), a.get(), b.get()) == TRAP_ERR_CANCELLED, "the overlap dialog did not cancel");
    check(overlap.seen, "the overlap dialog did not appear");
    xvt_gtk_close();
    if (!failures) std::printf("effect dialogs 156 and 154 on GTK: passed\n");
    return failures ? 1 : 0;
}
