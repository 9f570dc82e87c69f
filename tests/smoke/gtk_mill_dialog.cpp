// The milling parameters (dialog 192 of the Z-axis milling machine) on a
// real (virtual) display with the GTK backend: the dialog shows its six
// values from the plotter settings, is photographed, and "OK" hands the
// values back in hundredths. Exit 0 when all holds, 1 with a message when
// not, 77 without a display.
#include "plot/drivers/milldlg.h"
#include "platform/gtk/xvt_gtk.h"

#include "../support/gtk_dialog.h"

#include <cstdio>
#include <set>
#include <string>

namespace {

using namespace gtk_dialog;

struct Run {
    std::string shot;
    int step = 0;
    bool seen = false;
};

gboolean drive(gpointer data)
{
    auto* run = static_cast<Run*>(data);
    GtkWidget* dialog = shown_window("Fr\xc3\xa4sparameter");
    if (!dialog) return ++run->step > 300 ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    if (++run->step < 10) return G_SOURCE_CONTINUE;  // let it draw
    run->seen = true;
    const std::set<std::string> texts = shown_texts(dialog);
    for (const char* want : {" 10.000", "  2.000", "  3.000", "  5.000", "  1.500", "  2.000", "Z-Init !",
                             "Fr\xc3\xa4stiefe:", "Materialdicke:", "Arbeitsgeschwindigkeit:"})
        check(texts.count(want) == 1, want);
    photograph_and_press(dialog, run->shot, "OK");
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
