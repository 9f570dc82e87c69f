// An owner-drawn drop-down list on a real (virtual) display with the GTK
// backend: its field shows the chosen entry as the program draws it, a
// choice made in the GTK widget reaches the owner's callback, and the
// program opens its list. Exit 0 when all holds, 1 with a message when
// not, 77 without a display.
#include "core/dlgcombo.h"
#include "platform/gtk/xvt_gtk.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

int failures = 0;
int chosen = -1;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

void remember(OwnerDrawList*, int event, int selection)
{
    if (event == 1) chosen = selection;
}

long owner_proc(WINDOW win, EVENT* ep)
{
    dlg_combo_hook(win, ep);
    return 0;
}

// Lets GTK and the toolkit run for a while.
void pump(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        xvt_app_process_pending_events();
        g_usleep(10000);
    }
}

GtkWidget* find_combo(GtkWidget* w)
{
    if (GTK_IS_COMBO_BOX(w)) return w;
    if (!GTK_IS_CONTAINER(w)) return nullptr;
    GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
    GtkWidget* found = nullptr;
    for (GList* k = kids; k && !found; k = k->next) found = find_combo(GTK_WIDGET(k->data));
    g_list_free(kids);
    return found;
}

// The pixels of the widget in the given colour (0xRRGGBB).
int count_colour(GtkWidget* w, uint32_t rgb)
{
    const int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
    if (width < 2 || height < 2) return 0;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(s);
    gtk_widget_draw(w, cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t v;
            std::memcpy(&v, cairo_image_surface_get_data(s) + size_t(y) * cairo_image_surface_get_stride(s) + 4 * x, 4);
            n += (v & 0xFFFFFF) == rgb;
        }
    cairo_surface_destroy(s);
    return n;
}

OwnerDrawItem entry(const char* text, uint32_t colour)
{
    OwnerDrawItem o{};
    o.flags = ODI_SWATCH;
    o.color = int32_t(colour);
    std::snprintf(o.text, sizeof o.text, "%s", text);
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!xvt_gtk_open(&argc, &argv)) return 77;
    RCT r{100, 100, 300, 400};
    WINDOW win = xvt_win_create(W_DOC, &r, "Listen", 0, NULL_WIN, WSF_NONE, EM_ALL, owner_proc, 0);
    OwnerDrawList* c = dlg_combo_create(win, 10, 10, 220, 150, nullptr, ODL_SWATCH);
    check(c && c->hwnd, "no control");
    if (!c || !c->hwnd) return 1;
    c->on_select = remember;
    const OwnerDrawItem items[] = {entry("Rot", 0xFF0000), entry("Blau", 0x0000FF)};
    check(dlg_combo_set_items(c, items, 2) == 0, "entries refused");
    dlg_combo_set_sel(c, 0);
    pump(300);

    GtkWidget* combo = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t && !combo; t = t->next) combo = find_combo(GTK_WIDGET(t->data));
    g_list_free(tops);
    check(combo != nullptr, "no GtkComboBox on the display");
    if (!combo) return 1;
    check(gtk_combo_box_get_active(GTK_COMBO_BOX(combo)) == 0, "the chosen entry is not active");
    check(count_colour(combo, 0xFF0000) > 20, "the field shows no red swatch");
    check(count_colour(combo, 0x0000FF) == 0, "the field shows a blue swatch");

    // The user chooses the second entry in the widget.
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 1);
    pump(200);
    check(chosen == 1, "the choice did not reach the callback");
    check(dlg_combo_get_sel(c) == 1, "the control does not hold the choice");
    check(count_colour(combo, 0x0000FF) > 20, "the field shows no blue swatch after the choice");

    // The program opens the list.
    xvt_list_drop_down(c->hwnd, true);
    pump(300);
    gboolean shown = FALSE;
    g_object_get(combo, "popup-shown", &shown, nullptr);
    check(shown, "the list did not open");
    xvt_list_drop_down(c->hwnd, false);
    pump(200);

    dlg_combo_destroy(c);
    xvt_vobj_destroy(win);
    pump(100);
    xvt_gtk_close();
    if (!failures) std::printf("owner-drawn list on GTK: passed\n");
    return failures ? 1 : 0;
}
