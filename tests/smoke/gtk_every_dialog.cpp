// Every dialog of the program's resources on a real (virtual) display with
// the GTK backend, one after the other: each is opened, the program's own
// state report (ui/probe.cpp) is written for it as OUT/dialog-ID.txt and
// the dialog photographed as OUT/dialog-ID.png; dialog_fit.py then judges
// the reports. Exit 0 when every dialog was shown and reported, 1 with a
// message when not, 77 without a display.
#include "platform/gtk/xvt_gtk.h"
#include "platform/toolkit/res.h"
#include "ui/probe.h"

#include "../support/gtk_dialog.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using namespace gtk_dialog;

long quiet(WINDOW, EVENT*)
{
    return 0;
}

// The one top-level GTK window that is shown and drawn, null while there is
// none.
GtkWidget* shown_dialog()
{
    GtkWidget* found = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t; t = t->next) {
        GtkWidget* w = GTK_WIDGET(t->data);
        if (gtk_widget_get_mapped(w) && gtk_widget_get_window(w) && gtk_window_get_window_type(GTK_WINDOW(w)) ==
                                                                          GTK_WINDOW_TOPLEVEL)
            found = w;
    }
    g_list_free(tops);
    return found;
}

void show_one(int id, const std::string& out)
{
    const std::string name = out + "/dialog-" + std::to_string(id);
    WINDOW dlg = xvt_dlg_create_res(WD_MODELESS, id, EM_ALL, quiet, 0);
    check(dlg != NULL_WIN, "dialog " + std::to_string(id) + " could not be made");
    if (!dlg) return;
    GtkWidget* shown = nullptr;
    check(settle([&] { return (shown = shown_dialog()) != nullptr; }, 5000),
          "dialog " + std::to_string(id) + " was not shown");
    // Let it lay out and draw.
    settle([] { return false; }, 150);
    check(probe_write((name + ".txt").c_str()) == 0, "no state report of dialog " + std::to_string(id));
    if (shown) photograph(shown, name + ".png", 10, 10);
    xvt_vobj_destroy(dlg);
    settle([] { return shown_dialog() == nullptr; }, 5000);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!xvt_gtk_open(&argc, &argv)) return 77;
    const std::string out = argc > 1 ? argv[1] : ".";
    int count = 0;
    for (int id : res_dialog_ids()) {
        show_one(id, out);
        ++count;
    }
    check(count > 50, "the resources hold only " + std::to_string(count) + " dialogs");
    xvt_gtk_close();
    if (!failures) std::printf("%d dialogs shown and reported in %s\n", count, out.c_str());
    return failures ? 1 : 0;
}
