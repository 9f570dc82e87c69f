// Resource texts and controls as the GTK backend shows them, on a real
// (virtual) display: a mnemonic marked with '&' becomes GTK's underline in
// dialog texts, buttons and the file chooser's extra label (never a literal
// '&'); an unchecked checkable menu item (the recent files) shows no check
// box; a drop-down list keeps the height of its closed box and overlaps
// neither its label nor the controls below it (the import name dialog);
// the fields of a dialog keep to their rows (the point-data dialog).
// Exit 0 when all holds, 1 with a message when not, 77 without a display.
#include "core/appinfo.h"
#include "docfile/filedlg.h"
#include "platform/gtk/xvt_gtk.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const std::string& what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what.c_str());
        ++failures;
    }
}

void pump(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        xvt_app_process_pending_events();
        g_usleep(10000);
    }
}

void collect(GtkWidget* w, bool (*is)(GtkWidget*), std::vector<GtkWidget*>& out)
{
    if (is(w)) out.push_back(w);
    if (GTK_IS_MENU_ITEM(w))
        if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(w))) collect(sub, is, out);
    if (!GTK_IS_CONTAINER(w)) return;
    GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* k = kids; k; k = k->next) collect(GTK_WIDGET(k->data), is, out);
    g_list_free(kids);
}

std::vector<GtkWidget*> all(bool (*is)(GtkWidget*))
{
    std::vector<GtkWidget*> out;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t; t = t->next) collect(GTK_WIDGET(t->data), is, out);
    g_list_free(tops);
    return out;
}

bool is_label(GtkWidget* w)
{
    return GTK_IS_LABEL(w);
}
bool is_combo(GtkWidget* w)
{
    return GTK_IS_COMBO_BOX(w) && gtk_widget_get_mapped(w);
}
bool is_menu_item(GtkWidget* w)
{
    return GTK_IS_MENU_ITEM(w) && g_object_get_data(G_OBJECT(w), "xvt-tag");
}

bool is_chooser(GtkWidget* w)
{
    return GTK_IS_FILE_CHOOSER_DIALOG(w);
}

// The mapped label showing exactly this text (as GTK shows it).
GtkWidget* label_showing(const char* text)
{
    for (GtkWidget* l : all(is_label))
        if (gtk_widget_get_mapped(l) && std::strcmp(gtk_label_get_text(GTK_LABEL(l)), text) == 0) return l;
    return nullptr;
}

GdkRectangle box_in_window(GtkWidget* w)
{
    GdkRectangle r{};
    gtk_widget_get_allocation(w, &r);
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(w, gtk_widget_get_toplevel(w), 0, 0, &x, &y);
    r.x = x;
    r.y = y;
    return r;
}

bool overlap(const GdkRectangle& a, const GdkRectangle& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

long quiet(WINDOW, EVENT*)
{
    return 0;
}

// The dialog texts: the mnemonic is GTK's, the '&' is not shown.
void mnemonic_in_dialog_texts()
{
    WINDOW dlg = xvt_dlg_create_res(WD_MODELESS, 201, EM_ALL, quiet, 0);
    check(dlg != NULL_WIN, "dialog 201 was not made");
    pump(500);
    GtkWidget* radius = label_showing("Radius:");
    check(radius != nullptr, "the text \"&Radius:\" is not shown as \"Radius:\"");
    if (radius) check(gtk_label_get_mnemonic_keyval(GTK_LABEL(radius)) == GDK_KEY_r, "\"Radius:\" has no mnemonic R");
    check(label_showing("&Radius:") == nullptr, "a literal '&' is shown");
    xvt_vobj_destroy(dlg);
    pump(200);
}

// The import name dialog: the list beside its label, above the buttons.
void import_name_dialog_layout()
{
    WINDOW dlg = xvt_dlg_create_res(WD_MODELESS, 141, EM_ALL, quiet, 0);
    check(dlg != NULL_WIN, "dialog 141 was not made");
    pump(700);
    GtkWidget* label = label_showing("Verzeichnis:");
    std::vector<GtkWidget*> combos = all(is_combo);
    check(label != nullptr, "no label \"Verzeichnis:\"");
    check(combos.size() == 1, "the dialog should show one drop-down list");
    GtkWidget* ok = nullptr;
    for (GtkWidget* l : all(is_label))
        if (gtk_widget_get_mapped(l) && !std::strcmp(gtk_label_get_text(GTK_LABEL(l)), "OK"))
            ok = gtk_widget_get_parent(l);
    check(ok != nullptr, "no OK button");
    if (label && combos.size() == 1 && ok) {
        const GdkRectangle l = box_in_window(label), c = box_in_window(combos[0]), b = box_in_window(ok);
        std::fprintf(stderr, "label %d,%d %dx%d  list %d,%d %dx%d  OK %d,%d %dx%d\n", l.x, l.y, l.width, l.height, c.x,
                     c.y, c.width, c.height, b.x, b.y, b.width, b.height);
        check(!overlap(l, c), "the drop-down list overlaps its label");
        check(!overlap(c, b), "the drop-down list overlaps the OK button");
        check(c.height < 60, "the closed drop-down list is as tall as its open list");
        check(c.y < l.y + l.height && l.y < c.y + c.height, "the list does not stand beside its label");
    }
    xvt_vobj_destroy(dlg);
    pump(200);
}

bool is_entry(GtkWidget* w)
{
    return GTK_IS_ENTRY(w) && gtk_widget_get_mapped(w);
}

// The point-data dialog of the import: its fields, one row each 16 dialog
// units apart, do not cover one another.
void point_data_fields_apart()
{
    WINDOW dlg = xvt_dlg_create_res(WD_MODELESS, 143, EM_ALL, quiet, 0);
    check(dlg != NULL_WIN, "dialog 143 was not made");
    pump(700);
    const std::vector<GtkWidget*> entries = all(is_entry);
    check(entries.size() == 5, "the point-data dialog should show five fields");
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = i + 1; j < entries.size(); ++j)
            check(!overlap(box_in_window(entries[i]), box_in_window(entries[j])),
                  "two fields of the point-data dialog overlap");
    xvt_vobj_destroy(dlg);
    pump(200);
}

// A checkable item shows a check box only while it is checked.
void checkable_menu_items()
{
    RCT r{50, 50, 300, 400};
    WINDOW win = xvt_win_create(W_DOC, &r, "Menue", 0, NULL_WIN, WSF_NONE, EM_ALL, quiet, 0);
    char file[] = "&Datei", recent[] = "~1 /tmp/schild.mor", shown[] = "&Statuszeile";
    MENU_ITEM items[3] = {};
    items[0].tag = 342;
    items[0].text = recent;
    items[0].enabled = true;
    items[0].checkable = true;
    items[1].tag = 900;
    items[1].text = shown;
    items[1].enabled = true;
    items[1].checkable = true;
    items[1].checked = true;
    MENU_ITEM bar[2] = {};
    bar[0].tag = 256;
    bar[0].text = file;
    bar[0].enabled = true;
    bar[0].child = items;
    xvt_menu_set_tree(win, bar);
    xvt_menu_update(win);
    pump(500);
    int seen = 0;
    for (GtkWidget* item : all(is_menu_item)) {
        const intptr_t tag = intptr_t(g_object_get_data(G_OBJECT(item), "xvt-tag"));
        if (tag == 342) {
            ++seen;
            check(!GTK_IS_CHECK_MENU_ITEM(item), "the unchecked recent-file entry shows a check box");
        } else if (tag == 900) {
            ++seen;
            check(GTK_IS_CHECK_MENU_ITEM(item) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)),
                  "the checked item shows no check mark");
        }
    }
    // Each item is met twice: in the menu bar and in its menu's own window.
    check(seen >= 2, "the menu items were not found");
    xvt_vobj_destroy(win);
    pump(200);
}

// The file chooser's extra label ("Im&portieren:") with GTK's mnemonic.
struct ChooserSeen {
    bool found = false;
    bool literal = false;
    std::vector<std::string> missing;  // the program's words not shown
    int steps = 0;
};

gboolean look_at_chooser(gpointer data)
{
    auto* seen = static_cast<ChooserSeen*>(data);
    std::vector<GtkWidget*> choosers = all(is_chooser);
    if (choosers.empty()) return ++seen->steps < 200 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    if (++seen->steps < 5) return G_SOURCE_CONTINUE;
    seen->found = label_showing("Importieren:") != nullptr;
    seen->literal = label_showing("Im&portieren:") != nullptr;
    for (const char* word : {"Abbrechen",
                             "\xC3\x96"
                             "ffnen" /* UTF-8 */,
                             "Dateityp:", "Suchen in:", "Pfad:"})
        if (!label_showing(word)) seen->missing.push_back(word);
    gtk_dialog_response(GTK_DIALOG(choosers[0]), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

void chooser_extra_label()
{
    ChooserSeen seen;
    g_timeout_add(100, look_at_chooser, &seen);
    FILE_SPEC spec{};
    std::snprintf(spec.dir.path, sizeof spec.dir.path, "/tmp");
    FileDialogOptions options;
    options.flags = FDO_OPEN_TEXTS;
    options.extra_label = FdText("Im&portieren:");
    options.extra_items = FdText("Symbol|Punktdaten|");
    int index = 0;
    filedlg_open(&spec, FdText("Import"), FdText("Alle Dateien (*.*)|*.*|"), &index, &options, nullptr);
    check(seen.found, "the chooser's label does not read \"Importieren:\" with its mnemonic");
    check(!seen.literal, "the chooser shows the literal \"Im&portieren:\"");
    // The program's words for the chooser's own parts.
    for (const std::string& word : seen.missing) check(false, "the chooser does not show \"" + word + "\"");
}

// The delete-files dialog: OK reads "Löschen" and waits for a selection,
// Cancel reads "Beenden", the "Keine Warnung!" box is there.
struct DeleteSeen {
    bool ok_found = false, ok_waits = false, quit_found = false, box_found = false;
    int steps = 0;
};

gboolean look_at_delete(gpointer data)
{
    auto* seen = static_cast<DeleteSeen*>(data);
    std::vector<GtkWidget*> choosers = all(is_chooser);
    if (choosers.empty()) return ++seen->steps < 200 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    if (++seen->steps < 5) return G_SOURCE_CONTINUE;
    GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(choosers[0]), GTK_RESPONSE_ACCEPT);
    GtkWidget* quit = gtk_dialog_get_widget_for_response(GTK_DIALOG(choosers[0]), GTK_RESPONSE_CANCEL);
    seen->ok_found = ok && std::strcmp(gtk_button_get_label(GTK_BUTTON(ok)), "_L\xC3\xB6schen") == 0;
    seen->ok_waits = ok && !gtk_widget_get_sensitive(ok);
    seen->quit_found = quit && std::strcmp(gtk_button_get_label(GTK_BUTTON(quit)), "_Beenden") == 0;
    for (GtkWidget* b : all([](GtkWidget* w) -> bool { return GTK_IS_CHECK_BUTTON(w); }))
        if (gtk_widget_get_mapped(b) && std::strcmp(gtk_button_get_label(GTK_BUTTON(b)), "Keine Warnung!") == 0)
            seen->box_found = true;
    gtk_dialog_response(GTK_DIALOG(choosers[0]), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

void delete_files_dialog()
{
    DeleteSeen seen;
    g_timeout_add(100, look_at_delete, &seen);
    init_app_record();  // the document extension
    filedlg_delfiles_setup(0, 0);
    filedlg_delfiles_run(0);
    filedlg_delfiles_free(0, 0);
    app_free_record();
    check(seen.ok_found, "the delete dialog's OK does not read \"L\xC3\xB6schen\"");
    check(seen.ok_waits, "the delete dialog's OK can be pressed before anything is selected");
    check(seen.quit_found, "the delete dialog's Cancel does not read \"Beenden\"");
    check(seen.box_found, "the delete dialog has no \"Keine Warnung!\" box");
}

}  // namespace

int main(int argc, char** argv)
{
    if (!xvt_gtk_open(&argc, &argv)) return 77;
    mnemonic_in_dialog_texts();
    import_name_dialog_layout();
    point_data_fields_apart();
    checkable_menu_items();
    chooser_extra_label();
    delete_files_dialog();
    xvt_gtk_close();
    if (!failures) std::printf("labels, menus and lists on GTK: passed\n");
    return failures ? 1 : 0;
}
