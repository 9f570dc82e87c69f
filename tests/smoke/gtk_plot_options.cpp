// The plot options (dialog 157) on a real (virtual) display with the GTK
// backend: the dialog shows the copy distance, a new one is typed, the
// dialog is photographed and "Abbrechen" puts the old one back. Exit 0
// when all holds, 1 with a message when not, 77 without a display.
#include "platform/gtk/xvt_gtk.h"
#include "plot/plot.h"
#include "plot/plotopts.h"

#include "../support/gtk_dialog.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

using namespace gtk_dialog;

struct Run {
    std::string shot;
    int step = 0;
    bool seen = false;
    double typed_copy = 0;
};

gboolean drive(gpointer data)
{
    auto* run = static_cast<Run*>(data);
    GtkWidget* dialog = shown_window("Optionen");
    if (!dialog) return ++run->step > 300 ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    if (++run->step < 10) return G_SOURCE_CONTINUE;  // let it draw; the first timer draws the pictures
    run->seen = true;
    const std::set<std::string> texts = shown_texts(dialog);
    GtkWidget* first_entry = nullptr;
    walk(dialog, [&](GtkWidget* w) {
        if (!first_entry && GTK_IS_ENTRY(w) && std::strcmp(gtk_entry_get_text(GTK_ENTRY(w)), "  5.000") == 0)
            first_entry = w;
    });
    for (const char* want : {"  5.000", "Kopien Abstand:", "Plotterposition am Jobende:", "Einstellungen"})
        check(texts.count(want) == 1, want);
    check(first_entry != nullptr, "no copy distance field");
    if (first_entry) gtk_entry_set_text(GTK_ENTRY(first_entry), "12");
    run->typed_copy = plot_job().copydist_x;
    GtkWidget* inner = GTK_IS_BIN(dialog) ? gtk_bin_get_child(GTK_BIN(dialog)) : nullptr;
    photograph(inner ? inner : dialog, run->shot, 200, 150);
    GtkWidget* cancel = button_labelled(dialog, "Abbrechen");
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
