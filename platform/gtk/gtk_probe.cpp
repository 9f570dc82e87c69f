#include "platform/gtk/gtk_probe.h"
#include "platform/gtk/gtk_widgets.h"

#include "platform/os/charset.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/backend.h"

#include <glib-unix.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

// A state report asked for by SIGUSR1: served from GLib's main context,
// so that it is answered inside message boxes and dialogs too. It is
// written once the program has caught up: from a source below GTK's layout
// and painting, after a round trip to the display has brought in every
// event the display made before the ask (the keys and clicks a test sent
// before signalling), with none of them left to handle, no event of the
// program's own queued and no part of a window left to paint; until then
// it looks again every PROBE_RETRY_MS. A program that keeps busy in its
// loop for PROBE_SETTLE_US answers all the same, not settled.
constexpr guint PROBE_RETRY_MS = 5;
constexpr gint64 PROBE_SETTLE_US = 3 * G_USEC_PER_SEC;
guint probe_idle = 0;
gint64 probe_first_look = 0;
guint probe_source = 0;
bool (*probe_queue_waiting)() = nullptr;

// Key presses, pointer button presses and wheel turns that reached the
// program. Releases are not counted: one may go to no window (its press
// closed the window).
unsigned long input_events = 0;
unsigned long input_moves = 0;

std::string prog(const char* utf8_text)
{
    return utf8_to_cp1252(utf8_text ? utf8_text : "");
}

// Whether a shown window still has a part to paint: GTK paints on its
// frame clock, which may hold a paint back until the next frame is due.
// (The update area is taken to look at it, so it is given back.)
bool paint_pending()
{
    bool pending = false;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
        GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(l->data));
        if (!w || !gtk_widget_get_mapped(GTK_WIDGET(l->data))) continue;
        if (cairo_region_t* area = gdk_window_get_update_area(w)) {
            gdk_window_invalidate_region(w, area, TRUE);
            cairo_region_destroy(area);
            pending = true;
        }
    }
    g_list_free(tops);
    return pending;
}

gboolean write_probe(gpointer)
{
    if (!probe_first_look) probe_first_look = g_get_monotonic_time();
    if (GdkDisplay* d = gdk_display_get_default()) gdk_display_sync(d);
    const bool queued = probe_queue_waiting && probe_queue_waiting();
    const bool settled = !gdk_events_pending() && !paint_pending() && !queued;
    if (!settled && g_get_monotonic_time() - probe_first_look < PROBE_SETTLE_US) {
        probe_idle = g_timeout_add_full(G_PRIORITY_LOW, PROBE_RETRY_MS, write_probe, nullptr, nullptr);
        return G_SOURCE_REMOVE;
    }
    probe_idle = 0;
    probe_first_look = 0;
    xvt_app_set_probe_settled(settled);
    xvt_app_probe();
    xvt_app_set_probe_settled(true);
    return G_SOURCE_REMOVE;
}

gboolean on_probe_signal(gpointer)
{
    if (!probe_idle) probe_idle = g_idle_add_full(G_PRIORITY_LOW, write_probe, nullptr, nullptr);
    return G_SOURCE_CONTINUE;
}

// Every event of the display passes here while the report is on: its
// input events and pointer moves are counted before GTK hands them on (an
// event that opens a modal dialog is counted while the dialog runs).
void count_input(GdkEvent* e, gpointer)
{
    switch (e->type) {
    case GDK_KEY_PRESS:
    case GDK_BUTTON_PRESS:
    case GDK_SCROLL:
        ++input_events;
        break;
    case GDK_MOTION_NOTIFY:
        ++input_moves;
        break;
    default:
        break;
    }
    gtk_main_do_event(e);
}

// The text of a dialog's button for a response, without its mnemonic mark.
std::string response_text(GtkWidget* dialog, gint response)
{
    GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    const char* label = b && GTK_IS_BUTTON(b) ? gtk_button_get_label(GTK_BUTTON(b)) : nullptr;
    std::string text;
    for (const char* c = label ? label : ""; *c; ++c) {
        if (*c == '_' && c[1]) ++c;  // "_x" marks x; "__" is a plain '_'
        text += *c;
    }
    return prog(text.c_str());
}

}  // namespace

void gtk_probe_open(bool (*own_queue_waiting)())
{
    const char* probe = std::getenv("MORVEK_PROBE");
    if (!probe || !*probe || probe_source) return;
    probe_queue_waiting = own_queue_waiting;
    probe_source = g_unix_signal_add(SIGUSR1, on_probe_signal, nullptr);
    gdk_event_handler_set(count_input, nullptr, nullptr);
}

void gtk_probe_close()
{
    if (probe_source) g_source_remove(probe_source);
    probe_source = 0;
    if (probe_idle) g_source_remove(probe_idle);
    probe_idle = 0;
    probe_queue_waiting = nullptr;
}

bool gtk_probe_input_view(XvtInputView& v)
{
    if (!probe_source) return false;
    v.events = input_events;
    v.moves = input_moves;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t && !v.focused; t = t->next) {
        GtkWindow* w = GTK_WINDOW(t->data);
        if (!gtk_widget_get_visible(GTK_WIDGET(w)) || !gtk_window_has_toplevel_focus(w)) continue;
        v.focused = true;
        if (const gchar* title = gtk_window_get_title(w)) v.focus = prog(title);
    }
    g_list_free(tops);
    return true;
}

// The chooser's list of files: its first tree view.
static GtkTreeView* file_list(GtkWidget* chooser)
{
    GtkTreeView* found = nullptr;
    gtk_each_widget(chooser, [&](GtkWidget* w) {
        if (!found && GTK_IS_TREE_VIEW(w)) found = GTK_TREE_VIEW(w);
    });
    return found;
}

// The chooser's location field, where a path is typed, while it shows.
static GtkWidget* location_field(GtkWidget* chooser)
{
    GtkWidget* found = nullptr;
    gtk_each_widget(chooser, [&](GtkWidget* w) {
        if (!found && GTK_IS_ENTRY(w) && gtk_widget_is_visible(w) &&
            std::string(G_OBJECT_TYPE_NAME(w)) == "GtkFileChooserEntry")
            found = w;
    });
    return found;
}

// Whether the list of completions of the entry is shown: a popup window
// attached to it. While it is, a Return may take one of its rows instead
// of the typed path.
static bool completions_shown(GtkWidget* entry)
{
    bool shown = false;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t; t = t->next) {
        GtkWindow* w = GTK_WINDOW(t->data);
        if (gtk_window_get_window_type(w) == GTK_WINDOW_POPUP && gtk_widget_get_mapped(GTK_WIDGET(w)) &&
            gtk_window_get_attached_to(w) == entry)
            shown = true;
    }
    g_list_free(tops);
    return shown;
}

bool gtk_probe_chooser_view(GtkWidget* chooser, XvtChooserView& v)
{
    if (!chooser) return false;
    GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
    v.title = prog(gtk_window_get_title(GTK_WINDOW(chooser)));
    if (gchar* folder = gtk_file_chooser_get_current_folder(fc)) {
        v.folder = os_path_from_native(folder);
        g_free(folder);
    }
    GtkFileFilter* in_use = gtk_file_chooser_get_filter(fc);
    GSList* filters = gtk_file_chooser_list_filters(fc);
    for (GSList* f = filters; f; f = f->next) {
        if (f->data == in_use) v.filter = int(v.filters.size());
        v.filters.push_back(prog(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data))));
    }
    g_slist_free(filters);
    v.accept = response_text(chooser, GTK_RESPONSE_ACCEPT);
    v.cancel = response_text(chooser, GTK_RESPONSE_CANCEL);
    // GTK's dialog enables its accept button only once the chooser has
    // taken a file: for a path typed into the location field that is a
    // moment after the last key, and a Return before it goes nowhere.
    GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    v.accept_enabled = accept && gtk_widget_is_sensitive(accept);
    if (GtkTreeView* list = file_list(chooser)) {
        GtkTreeModel* m = gtk_tree_view_get_model(list);
        v.listed = m ? gtk_tree_model_iter_n_children(m, nullptr) : -1;
        v.selected = gtk_tree_selection_count_selected_rows(gtk_tree_view_get_selection(list));
    }
    if (GtkWidget* entry = location_field(chooser)) {
        v.location = prog(gtk_entry_get_text(GTK_ENTRY(entry)));
        v.completing = completions_shown(entry);
    }
    // The file a press of its accept button takes now: for a typed path,
    // once the location field has taken the whole of it.
    if (gchar* file = gtk_file_chooser_get_filename(fc)) {
        v.file = os_path_from_native(file);
        g_free(file);
    }
    return true;
}
