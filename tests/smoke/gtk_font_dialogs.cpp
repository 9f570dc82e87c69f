// The font dialogs on a real (virtual) display with the GTK backend: the
// directory list (145) shows its two directories, labels and buttons, and
// the choice of a font (161) its mode buttons; each is photographed and
// cancelled. Exit 0 when all holds, 1 with a message when not, 77 without
// a display.
#include "core/arry.h"
#include "fonts/fontdlg.h"
#include "platform/gtk/xvt_gtk.h"

#include "../support/gtk_dialog.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace gtk_dialog;

struct Run {
    const char* title;  // UTF-8
    std::vector<const char*> texts;
    std::string shot;
    int step = 0;
    bool seen = false;
};

gboolean drive(gpointer data)
{
    auto* run = static_cast<Run*>(data);
    GtkWidget* dialog = shown_window(run->title);
    if (!dialog) return ++run->step > 300 ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    if (++run->step < 10) return G_SOURCE_CONTINUE;  // let it draw
    run->seen = true;
    const std::set<std::string> texts = shown_texts(dialog);
    for (const char* want : run->texts) check(texts.count(want) == 1, want);
    photograph_and_press(dialog, run->shot, "Abbrechen");
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!xvt_gtk_open(&argc, &argv)) return 77;
    arry_init_module();
    const std::string out = argc > 1 ? argv[1] : ".";
    ArryHeader* dirs = arry_create(4, sizeof(FontDir), 0);
    FontDir a{}, b{};
    std::snprintf(a.name, sizeof a.name, "Schriften");
    std::snprintf(a.path, sizeof a.path, "/tmp");
    std::snprintf(b.name, sizeof b.name, "Logos");
    std::snprintf(b.path, sizeof b.path, "/tmp");
    arry_append(dirs, &a);
    arry_append(dirs, &b);

    Run paths{"Pfade einstellen",
              {"Pfad:", "Bezeichnung:", "Neu", "L\xc3\xb6schen", "Nach oben", "Nach unten", "Setzen",
               "Dateien auf Festplatte kopieren"},
              out + "/font-paths-145.png"};
    g_timeout_add(50, drive, &paths);
    check(font_paths_dlg(0, dirs) == 0, "cancel did not answer 0");
    check(paths.seen, "dialog 145 did not appear");
    check(arry_count(dirs) == 2, "cancel changed the directories");

    Run select{"Schrift ausw\xc3\xa4hlen",
               {"Spationierung:", "Paare bearbeiten", "Schrift rechnen", "Buchstabe rechnen"},
               out + "/font-select-161.png"};
    g_timeout_add(50, drive, &select);
    char dir[FONT_DIRNAME_MAX + 1] = "", name[FONT_NAME_MAX + 1] = "";
    int mode = 1;
    char letter = 'A';
    check(font_select_dlg(dir, name, nullptr, &mode, &letter) == 0, "cancel did not answer 0");
    check(select.seen, "dialog 161 did not appear");

    arry_destroy(dirs);
    arry_cleanup_module();
    xvt_gtk_close();
    if (!failures) std::printf("font dialogs 145 and 161 on GTK: passed\n");
    return failures ? 1 : 0;
}
