// The arrangement's settings (dialog 158) and the lead-in tabs' dialog
// (9800) on a real (virtual) display with the GTK backend: each dialog
// shows its texts, is photographed, and "OK" hands its values back. Exit
// 0 when all holds, 1 with a message when not, 77 without a display.
#include "core/appinfo.h"
#include "tests/support/temp_dir.h"
#include "core/ini.h"
#include "document/doccontext.h"
#include "tools/leadin.h"
#include "platform/gtk/xvt_gtk.h"
#include "tools/arrange.h"
#include "tools/measdlg.h"
#include "tools/measset.h"

#include "../support/gtk_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace gtk_dialog;

// Shows three modal dialogs one after another, each operated by a timer while its call blocks in
// main. A Run holds what the timer callback should find and press, and reports back through seen
// whether the dialog ever came up. Each timer therefore has to be set before its dialog opens, and
// the Run must outlive the dialog call. The checks count into the shared failures, which decides
// the exit code.
struct Run {
    const char* title;
    std::vector<const char*> texts;
    std::string shot;
    const char* press = "OK";
    int step = 0;
    bool seen = false;
};

gboolean drive(gpointer data)
{
    auto* run = static_cast<Run*>(data);
    GtkWidget* dialog = shown_window(run->title);
    // A missing dialog is polled for 300 ticks, about 15 seconds at 50 ms; then the timer ends
    // with seen still false, which main reports.
    if (!dialog) return ++run->step > 300 ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    // With the dialog up at the first tick, steps 1 to 9 only wait and the tenth goes on, about
    // half a second in.
    if (++run->step < 10) return G_SOURCE_CONTINUE;  // let it draw
    run->seen = true;
    const std::set<std::string> texts = shown_texts(dialog);
    // A text must match as a whole, and the wanted text itself serves as the failure message.
    for (const char* want : run->texts) check(texts.count(want) == 1, want);
    photograph_and_press(dialog, run->shot, run->press);
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!xvt_gtk_open(&argc, &argv)) return 77;
    const std::string dir = argc > 1 ? argv[1] : ".";
    // The umlauts are written as UTF-8 bytes, such as \xc3\xb6. A hex escape swallows following
    // letters a to f, so a literal has to be split there, as in one text of the next Run.
    Run run{"Einstellungen",
            {"Die automatische Anordnung der Objekte wird an die jeweilige Vorgabe angepasst", "H\xc3\xb6he Layout",
             "Vorgegebene Breite", "Objekte d\xc3\xbcrfen um 90\xc2\xb0 gedreht werden",
             "Abstand zwischen den Objekten", "Abbrechen"},
            dir + "/arrange-dialog-158.png"};
    g_timeout_add(50, drive, &run);
    CDlg_OptimizeOptions dlg;
    dlg.SetOptions(ARR_GIVEN_WIDTH | ARR_MAY_TURN, 300, 700, 4);
    const int confirmed = dlg.DoModal();
    check(run.seen, "the dialog did not appear");
    check(confirmed == 1, "OK did not confirm");
    int32_t flags = 0;
    double width = 0;
    // Only the flags and the width are asked for; 700 was the third argument of SetOptions and
    // comes back through the third pointer here.
    dlg.GetOptions(&flags, nullptr, &width, nullptr);
    check(flags == (ARR_GIVEN_WIDTH | ARR_MAY_TURN), "the flags did not come back");
    check(width == 700, "the width did not come back");

    // The dimension line's properties (140), photographed and cancelled.
    Run meas{"Vermassungen...",
             {"Beschriftung", "Manuelle Eingabe", "Schrifth\xc3\xb6he:", "Nachkommastellen:", "Ankerpunkte",
              "Verschiebung", "Standard", "F\xc3\xbcr alle Vermassungen \xc3\xbc" "bernehmen", "Speichern", "Laden"},
             dir + "/measure-dialog-140.png", "Abbrechen"};
    g_timeout_add(50, drive, &meas);
    {
        CMeasurements set;
        CMeasurementElement* e = set.NewElement();
        e->startX = 10, e->endX = 60;
        set.list->items.push_back(e);
        check(meas_properties_dialog(nullptr, &set, e) == 0, "cancel did not answer 0");
        check(meas.seen, "dialog 140 did not appear");
    }

    // The lead-in tabs' dialog (9800): length 3 shown, 8 typed, OK.
    std::string tmpl = test_files::temp_root() + "/morvek-gtk-leadin-XXXXXX";
    const std::string ini = std::string(mkdtemp(tmpl.data())) + "/morvek.ini";
    std::FILE* f = std::fopen(ini.c_str(), "w");
    if (f) std::fputs("[Modules]\nExtra1=1\n", f), std::fclose(f);
    // The application record and the INI file with Extra1=1 have to be in place before
    // leadin_init; a non-null leadin_record() afterwards is the sign that the module started.
    init_app_record();
    ini_set_file(ini.c_str());
    leadin_init();
    check(leadin_record() != nullptr, "the lead-in module did not start");
    if (leadin_record()) {
        Run tabs{"Anschnittfahnen", {"Einstellung", "L\xc3\xa4nge", "Aussen", "Innen"}, dir + "/leadin-dialog-9800.png",
                 "_OK"};
        g_timeout_add(50, drive, &tabs);
        DocContext doc{};
        // The handle is just the number 1 and names no created window; it only makes doc.window
        // non-null.
        doc.window = reinterpret_cast<WINDOW>(uintptr_t(1));
        leadin_dialog(&doc);
        check(tabs.seen, "dialog 9800 did not appear");
        // The driver edits no field itself, so the length has to pass through the dialog's text
        // field and back as exactly 3.
        check(leadin_record()->length == 3.0, "OK changed the length");
        leadin_exit();
    }
    ini_free_file();
    std::remove(ini.c_str());
    app_free_record();
    xvt_gtk_close();
    if (!failures) std::printf("dialogs 158, 140 and 9800 on GTK: passed\n");
    return failures ? 1 : 0;
}
