// The colour dialog and the colour mixer on a real (virtual) display with
// the GTK backend: the dialog shows the most recent colour table, the
// mixer's GTK colour chooser hands a colour the user picks, or types into
// its field with Return, to the RGB and CMYK fields, and OK brings the
// colour back through both dialogs. The
// mixer is photographed into the given directory. Exit 0 when all holds, 1
// with a message when not, 77 without a display.
#include "colour/colchoice.h"
#include "tests/support/temp_dir.h"
#include "colour/colcmyk.h"
#include "colour/ctab.h"
#include "core/arry.h"
#include "core/colour.h"
#include "core/mru.h"
#include "platform/gtk/xvt_gtk.h"
#include "platform/toolkit/backend.h"

#include "../support/gtk_dialog.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Runs a colour dialog with a mixer nested inside it, both operated by timer callbacks while main
// blocks in col_dialog. in_dialog checks the table, arms in_mixer and presses the button that
// opens the mixer; in_mixer picks and types colours and closes it, after which in_dialog resumes
// and confirms. The callbacks share the failure count, the output directory and the two seen flags
// with main. Each timer must be armed before the call that blocks, or nobody would be there to
// close the dialog.
int failures = 0;
std::string out_dir = ".";
bool mixer_seen = false, dialog_seen = false;

// A failed check does not stop the run, so the dialogs are still closed and later checks still
// report.
void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

WINDOW dialog(int rid)
{
    for (int i = xvt_count_top_windows() - 1; i >= 0; --i) {
        WINDOW w = xvt_get_top_window(i);
        if (xvt_win_resource_id(w) == rid) return w;
    }
    // The null window tells the timer callbacks to try again at their next tick.
    return NULL_WIN;
}

std::string text(WINDOW dlg, int id)
{
    // The buffer starts empty, so a title that is not delivered compares as an empty text and
    // fails the check.
    char buf[128] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
    return buf;
}

GtkWidget* find_chooser(GtkWidget* w)
{
    if (GTK_IS_COLOR_CHOOSER_WIDGET(w)) return w;
    if (!GTK_IS_CONTAINER(w)) return nullptr;
    GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
    GtkWidget* found = nullptr;
    for (GList* k = kids; k && !found; k = k->next) found = find_chooser(GTK_WIDGET(k->data));
    // GTK hands over the list but not the widgets in it, so only the list is freed.
    g_list_free(kids);
    return found;
}

GtkWidget* find_entry(GtkWidget* w)
{
    if (GTK_IS_ENTRY(w)) return w;
    if (!GTK_IS_CONTAINER(w)) return nullptr;
    GtkWidget* found = nullptr;
    // Unlike gtk_container_get_children, forall also visits a container's internal children. It
    // cannot be stopped early, so the callback keeps the first entry found and skips the rest. It
    // captures nothing because GTK takes a plain function pointer; the result travels through
    // data.
    gtk_container_forall(
        GTK_CONTAINER(w),
        [](GtkWidget* k, gpointer data) {
            auto* f = static_cast<GtkWidget**>(data);
            if (!*f) *f = find_entry(k);
        },
        &found);
    return found;
}

void wait(int ms)
{
    // The monotonic clock counts microseconds, so 300 ms become 300000. Both GTK's events and the
    // toolkit's are served in each round, since a change in a widget may need both to reach the
    // fields. The wait can overrun if a handler takes long.
    gint64 end = g_get_monotonic_time() + gint64(ms) * 1000;
    while (g_get_monotonic_time() < end) {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        xvt_app_process_pending_events();
        g_usleep(10000);
    }
}

void press(WINDOW dlg, int id)
{
    // Events are handled before returning, so the effect of the click can be checked at once. For
    // the button that opens the mixer, this means coming back only after the mixer has closed.
    xvt_input_click(xvt_win_get_ctl(dlg, id));
    xvt_app_process_pending_events();
}

// In the mixer: the user picks blue in the GTK chooser.
gboolean in_mixer(gpointer)
{
    WINDOW dlg = dialog(DLG_COLOR_MIXER);
    if (!dlg) return G_SOURCE_CONTINUE;
    mixer_seen = true;
    wait(300);
    GtkWidget* chooser = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t && !chooser; t = t->next) chooser = find_chooser(GTK_WIDGET(t->data));
    check(chooser != nullptr, "the mixer shows no GTK colour chooser");
    if (chooser) {
        GdkRGBA blue{0, 0, 1, 1};
        gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(chooser), &blue);
        wait(200);
        GtkWidget* top = gtk_widget_get_toplevel(chooser);
        const int w = gtk_widget_get_allocated_width(top), h = gtk_widget_get_allocated_height(top);
        // GTK reports a size of 1 by 1 for a widget that has not been laid out, and there would be
        // nothing to photograph.
        if (w > 1 && h > 1) {
            cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
            cairo_t* cr = cairo_create(s);
            gtk_widget_draw(top, cr);
            cairo_destroy(cr);
            check(cairo_surface_write_to_png(s, (out_dir + "/colour-mixer.png").c_str()) == CAIRO_STATUS_SUCCESS,
                  "no photograph of the mixer");
            cairo_surface_destroy(s);
        }
    }
    // Pure blue is 0 red and 255 blue; in CMYK it is full cyan and magenta without black, hence
    // 100, 100 and 0.
    check(text(dlg, 1002) == "0" && text(dlg, 1004) == "255", "the pick did not reach the RGB fields");
    check(text(dlg, 1005) == "100" && text(dlg, 1006) == "100" && text(dlg, 1008) == "0",
          "the pick did not reach the CMYK fields");
    check(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 1098)), "a pick does not switch to RGB");
    // A colour typed into the chooser's own field is taken at Return, which
    // presses no button of the mixer.
    GtkWidget* entry = chooser ? find_entry(chooser) : nullptr;
    check(entry != nullptr, "the chooser has no field for a typed colour");
    if (entry) {
        gtk_widget_grab_focus(entry);
        gtk_entry_set_text(GTK_ENTRY(entry), "#3366CC");
        gtk_dialog::send_key(entry, GDK_KEY_Return);
        wait(300);
        // Return commonly triggers a dialog's default button, so the mixer must still be the same
        // open window before its fields are read.
        check(dialog(DLG_COLOR_MIXER) == dlg, "Return in the chooser's field closed the mixer");
        // The hex pairs 33, 66 and CC are 51, 102 and 204, which also form the colour's name later
        // on.
        check(text(dlg, 1002) == "51" && text(dlg, 1003) == "102" && text(dlg, 1004) == "204",
              "the typed colour did not reach the RGB fields");
    }
    // This ends the mixer with the typed colour, not the blue picked first, and lets the waiting
    // press in in_dialog return.
    press(dlg, 1);
    return G_SOURCE_REMOVE;
}

// In the colour dialog: the table is shown; the mixer makes the new colour.
gboolean in_dialog(gpointer)
{
    WINDOW dlg = dialog(DLG_COLOR);
    if (!dlg) return G_SOURCE_CONTINUE;
    dialog_seen = true;
    wait(300);
    check(text(dlg, 10) == "Folien", "the table name is not shown");
    check(xvt_list_count_all(xvt_win_get_ctl(dlg, 4)) == 2, "the colour list does not hold the table");
    check(text(dlg, 8) == "Rot", "the caller's colour is not the new colour");
    // Armed before the press below, which does not return until in_mixer has closed the mixer.
    g_timeout_add(100, in_mixer, nullptr);
    press(dlg, 7);
    check(text(dlg, 8) == "(51/102/204)", "the mixer's colour did not come back with its name");
    press(dlg, 1);
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1) out_dir = argv[1];
    if (!xvt_gtk_open(&argc, &argv)) return 77;
    arry_init_module();
    list_mru_init();
    ctab_init();
    std::string tmpl = test_files::temp_root() + "/morvek-gtkcolour-XXXXXX";
    if (!mkdtemp(tmpl.data())) return 1;
    const std::string table = std::string(tmpl) + "/folien.ctb";
    FILE* f = std::fopen(table.c_str(), "wb");
    if (!f) return 1;
    // The table's name, the number of colours, then one row per colour with its name and four CMYK
    // percentages. Rot with 0,100,100,0 is the same colour that is passed to the dialog below.
    std::fputs("Folien\r\n2\r\nRot,0,100,100,0\r\nBlau,100,100,0,0\r\n", f);
    std::fclose(f);
    FILE_SPEC fs{};
    xvt_fsys_convert_str_to_fspec(table.c_str(), &fs);
    // Being the latest entry in the recent list is what makes the dialog show this table, so it is
    // added before the dialog opens.
    ctab_recent_add(&fs);

    ColorSpec colour{};
    std::strcpy(colour.name, "Rot");
    colour.model = COLOR_MODEL_CMYK;
    colour.m = colour.y = 100;
    int32_t packed = 0xFF0000;
    g_timeout_add(100, in_dialog, nullptr);
    int r = col_dialog(&packed, &colour);
    check(dialog_seen && mixer_seen, "the dialogs did not open");
    check(r == 0, "the colour dialog did not end with OK");
    // Both the packed value and the record went in as red, so each has to be rewritten; the record
    // also changes its model from CMYK to RGB.
    check(packed == 0x3366CC, "the packed colour is not the typed one");
    check(colour.model == COLOR_MODEL_RGB && std::strcmp(colour.name, "(51/102/204)") == 0,
          "the record is not the typed colour");

    ctab_exit();
    list_mru_exit();
    // rmdir only removes an empty directory, so the table file goes first.
    std::remove(table.c_str());
    rmdir(tmpl.c_str());
    wait(100);
    xvt_gtk_close();
    if (!failures) std::printf("colour dialog and mixer on GTK: passed\n");
    return failures ? 1 : 0;
}
