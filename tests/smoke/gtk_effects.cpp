// The shadow and overlap dialogs (156, 154) on a real (virtual) display
// with the GTK backend: each shows its texts and pictures, is
// photographed, and "Abbrechen" closes it without a change. Exit 0 when
// all holds, 1 with a message when not, 77 without a display.
#include "document/object.h"
#include "platform/gtk/xvt_gtk.h"
#include "tools/shadow.h"
#include "tools/trap.h"
#include "ui/doccontext.h"

#include "../support/gtk_dialog.h"

#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace gtk_dialog;

struct Run {
    const char* title;  // UTF-8
    std::set<std::string> want;
    std::string shot;
    int step = 0;
    bool seen = false;
};

gboolean drive(gpointer data)
{
    auto* run = static_cast<Run*>(data);
    GtkWidget* dialog = shown_window(run->title);
    if (!dialog) return ++run->step > 300 ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    if (++run->step < 20) return G_SOURCE_CONTINUE;  // let it draw and its timer run
    run->seen = true;
    const std::set<std::string> texts = shown_texts(dialog);
    for (const std::string& want : run->want) check(texts.count(want) == 1, want);
    photograph_and_press(dialog, run->shot, "Abbrechen");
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
