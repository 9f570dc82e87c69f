/*
 * Connects corner rounding to the plot window through one bus handler. Opening the window adds a
 * menu item and building its side panel adds a switch; both lead to the same modal dialog, while
 * the switch itself turns rounding on or off. When a path is about to be plotted, the handler
 * rounds the corners of its layer if the option is on and not suspended. Settings live in the
 * shared RoundState, with the document and menu window kept beside it for units and menu commands.
 * The state must be created by loading the settings first; without it the handler ignores every
 * event.
 */
#include "plot/roundmod.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "document/menuface.h"
#include "document/panelmsg.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "plot/plot.h"
#include "plot/plotwin.h"
#include "render/out.h"
#include "document/doccontext.h"
#include "document/view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t ROUND_CLASSES = 0xB0000000;
constexpr int32_t ROUND_PRIORITY = 8000;
constexpr const char* KEY_ROUNDDATA = "ROUNDDATA";
constexpr double DEG_PER_RAD = 57.2957795131;
constexpr double RAD_PER_DEG = 0.017453292519;

enum : int {
    STR_ROUND_COMMAND = 2333,  // "Ecken runden..."
    STR_ROUND_LABEL = 5537,    // "Ecken runden"
};

// Indexed by the document's unit, 0 to 2.
const char* const unit_names[] = {"mm", "inch", "pt"};

DocContext* g_doc = nullptr;      // the plot window's document
WINDOW g_menu_window = NULL_WIN;  // the window whose menu holds the item

// Stored radii are multiplied by this factor for display and typed ones divided by it, so both
// directions must use the same document unit. Without a document, unit 0 applies.
double unit_factor()
{
    return view_unit_factor(g_doc ? g_doc->unit : 0);
}

bool panel_live(const RoundState* s)
{
    return plot_panel_live(s->panel) != 0;
}

// Does nothing while the panel is not live, so a dialog opened from the menu can call it
// regardless of the panel.
void show_option(RoundState* s)
{
    if (!panel_live(s)) return;
    plot_panel_switch_text(s->panel, s->panel_item, s->label);
    plot_panel_check(s->panel, s->panel_item, s->option);
    plot_panel_redraw(s->panel, 2);
}

// In print mode no item is added and the document is not remembered. A menu_item of 0 means there
// is no item, and the command handler then ignores menu messages.
void window_open(RoundState* s, DocContext* doc)
{
    if (plot_job().print_mode || !doc || !doc->window) return;
    g_doc = doc;
    g_menu_window = doc->window;
    s->menu_item = doc_menu_append(doc->window, ROUND_OUTPUT_MENU, sys_load_text(STR_ROUND_COMMAND).c_str(), 0);
    if (s->menu_item) {
        xvt_menu_set_item_enabled(doc->window, MENU_TAG(s->menu_item), true);
        xvt_menu_update(doc->window);
    }
}

void panel_begin(RoundState* s, const MsgWindowRec* rec)
{
    if (plot_job().print_mode || !rec->panel) return;
    s->panel = rec->panel;
    if (rec->data) g_doc = static_cast<DocContext*>(rec->data);
    // The label is built before the switch is appended, since the switch takes its text from it.
    round_update_label(g_doc);
    plot_panel_append_switch(s->panel, ROUND_PANEL_ITEM, s->label, s->option != 0);
    s->panel_item = ROUND_PANEL_ITEM;
}

// Answers 1 for messages about this module's own switch and 0 for others. Control 0 is the switch
// and carries the new state in value; any other control of the item opens the dialog, after which
// the label shows the new radius.
int panel_changed(RoundState* s, const MsgWindowRec* rec)
{
    if (!panel_live(s) || rec->panel != s->panel || rec->item != s->panel_item) return 0;
    if (rec->control == 0) {
        s->option = rec->value ? 1 : 0;
        return 1;
    }
    round_corner_dlg(g_menu_window, nullptr);
    round_update_label(g_doc);
    show_option(s);
    return 1;
}

// ------------------------------------------------------------------ dialog 201

struct RoundDialog {
    RoundParams values;
};

RoundDialog* dialog_of(WINDOW dlg)
{
    return reinterpret_cast<RoundDialog*>(xvt_vobj_get_data(dlg));
}

void enable(WINDOW dlg, int ctl, bool on)
{
    WINDOW w = xvt_win_get_ctl(dlg, ctl);
    if (w) xvt_vobj_set_enabled(w, on);
}

// The fields other than the one being edited, the check boxes and the
// enabled states from the values.
void refresh(WINDOW dlg, const RoundDialog* d, int editing)
{
    const RoundParams& v = d->values;
    const double f = unit_factor();
    // The field being typed in is skipped, because rewriting it with the formatted value would
    // disturb the input.
    if (editing != ROUND_CTL_RADIUS) dlg_set_double(dlg, ROUND_CTL_RADIUS, v.inner_radius * f);
    if (editing != ROUND_CTL_OUTER_RADIUS) dlg_set_double(dlg, ROUND_CTL_OUTER_RADIUS, v.outer_radius * f);
    if (editing != ROUND_CTL_LIMIT) dlg_set_double(dlg, ROUND_CTL_LIMIT, v.limit * DEG_PER_RAD);
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, ROUND_CTL_INNER), (v.flags & ROUND_INNER) != 0);
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, ROUND_CTL_OUTER), (v.flags & ROUND_OUTER) != 0);
    // Without ROUND_SEPARATE the outer field is disabled, and the inner field and OK keep the
    // state they have. With it, each radius field follows its own check box and OK needs at least
    // one of them.
    const bool separate = v.flags & ROUND_SEPARATE;
    enable(dlg, ROUND_CTL_OUTER_RADIUS, separate && (v.flags & ROUND_OUTER));
    if (separate) {
        enable(dlg, ROUND_CTL_RADIUS, (v.flags & ROUND_INNER) != 0);
        enable(dlg, ROUND_CTL_OK, (v.flags & (ROUND_INNER | ROUND_OUTER)) != 0);
    }
}

bool is_edit(int id)
{
    return id == ROUND_CTL_RADIUS || id == ROUND_CTL_OUTER_RADIUS || id == ROUND_CTL_LIMIT;
}

// Flips one flag and sets the other if that switched the first off, so the two are never both off
// afterwards. With only ROUND_INNER set, toggling it leaves only ROUND_OUTER.
void toggle(RoundParams& v, int32_t flag, int32_t other)
{
    v.flags ^= flag;
    if (!(v.flags & flag)) v.flags |= other;
}

}  // namespace

long round_dlg_cb(WINDOW dlg, EVENT* ev)
{
    RoundDialog* d = dialog_of(dlg);
    // A dialog created without its data cannot show anything, so it destroys itself. Other events
    // without data are ignored.
    if (!ev || !d) {
        if (ev && ev->type == E_CREATE) xvt_vobj_destroy(dlg);
        return 0;
    }
    RoundParams& v = d->values;
    int editing = 0;
    switch (ev->type) {
    case E_CREATE:
        // With one common radius the outer value mirrors the inner one, here at the start and
        // again at each edit of the radius below.
        if (!(v.flags & ROUND_SEPARATE)) v.outer_radius = v.inner_radius;
        dlg_restore_pos(dlg, DLG_ROUND);
        break;
    case E_DESTROY:
        dlg_save_pos(dlg, DLG_ROUND);
        return 0;
    case E_CLOSE:
        xvt_vobj_destroy(dlg);
        return 0;
    case E_CONTROL:
        if (is_edit(ev->v.ctl.id) && ev->v.ctl.ci.v.edit.focus_change) return 0;  // focus moves, nothing typed
        switch (ev->v.ctl.id) {
        case ROUND_CTL_RADIUS:
            editing = ROUND_CTL_RADIUS;
            v.inner_radius = dlg_get_double(dlg, ROUND_CTL_RADIUS) / unit_factor();
            if (!(v.flags & ROUND_SEPARATE)) v.outer_radius = v.inner_radius;
            break;
        case ROUND_CTL_OUTER_RADIUS:
            editing = ROUND_CTL_OUTER_RADIUS;
            v.outer_radius = dlg_get_double(dlg, ROUND_CTL_OUTER_RADIUS) / unit_factor();
            break;
        case ROUND_CTL_LIMIT:
            editing = ROUND_CTL_LIMIT;
            // Shown in degrees but kept in radians: 90 typed becomes about 1.5708.
            v.limit = dlg_get_double(dlg, ROUND_CTL_LIMIT) * RAD_PER_DEG;
            break;
        case ROUND_CTL_INNER:
            toggle(v, ROUND_INNER, ROUND_OUTER);
            break;
        case ROUND_CTL_OUTER:
            toggle(v, ROUND_OUTER, ROUND_INNER);
            break;
        case ROUND_CTL_OK:
            // The edited values are already in the caller's RoundDialog, so ending the dialog is
            // enough. Returning here skips the refresh of a dialog that has ended.
            dlg_end_ok(dlg);
            return 0;
        case ROUND_CTL_CANCEL:
            dlg_end_cancel(dlg);
            return 0;
        default:
            break;
        }
        break;
    default:
        return 0;
    }
    refresh(dlg, d, editing);
    return 0;
}

// The dialog edits a local copy, so a cancel leaves both params and the module's values as they
// were. The copy can live on the stack because the call is modal. Without params and without a
// state, it starts from the defaults and the result is dropped.
int round_corner_dlg(WINDOW parent, RoundParams* params)
{
    (void)parent;
    RoundState* s = round_state();
    RoundDialog d{};
    if (params)
        d.values = *params;
    else if (s)
        d.values = {s->flags, s->inner_radius, s->outer_radius, s->limit};
    else
        d.values = {ROUND_OUTER | ROUND_INNER, ROUND_DEFAULT_RADIUS, ROUND_DEFAULT_RADIUS, ROUND_DEFAULT_LIMIT};
    if (!dlg_run_modal(DLG_ROUND, round_dlg_cb, reinterpret_cast<long>(&d))) return -1;
    if (params) {
        *params = d.values;
    } else if (s) {
        s->flags = d.values.flags;
        s->inner_radius = d.values.inner_radius;
        s->outer_radius = d.values.outer_radius;
        s->limit = d.values.limit;
    }
    return 0;
}

// Rewrites the label held in the state; showing it on the panel is left to the caller. The inner
// radius is the one displayed, and a unit outside 0 to 2 is named like unit 0.
void round_update_label(DocContext* doc)
{
    RoundState* s = round_state();
    if (!s) return;
    const int unit = doc ? doc->unit : 0;
    const char* name = unit >= 0 && unit < 3 ? unit_names[unit] : unit_names[0];
    std::snprintf(s->label, sizeof s->label, "%s: %.3f %s", sys_load_text(STR_ROUND_LABEL).c_str(),
                  s->inner_radius * view_unit_factor(unit), name);
}

int round_module_handler(uint32_t code, void* record, intptr_t)
{
    RoundState* s = round_state();
    if (!s) return 0;
    switch (code) {
    case EV_PLOT_WINDOW_OPEN:
        if (record) window_open(s, static_cast<OutputEventRecord*>(record)->doc);
        return 0;
    case EV_PLOT_WINDOW_CLOSE:
        // With the item number and panel cleared, later menu commands and panel messages are
        // ignored until a window sets them again.
        s->menu_item = 0;
        s->panel = nullptr;
        g_menu_window = NULL_WIN;
        return 0;
    case EV_PLOT_JOB_BEGIN:
        // A new job starts unsuspended, even if an earlier one ended between the begin and end of
        // its dimension lines.
        s->suspended = 0;
        return 0;
    case EV_PLOT_DIMENSION_BEGIN:
        s->suspended = 1;
        return 0;
    case EV_PLOT_DIMENSION_END:
        s->suspended = 0;
        return 0;
    case EV_PLOT_PATH_BEGIN:
        if (s->option && !s->suspended && record)
            round_layer_corners(static_cast<OutputEventRecord*>(record)->layer, nullptr);
        return 0;
    case EV_PLOT_PANEL_BEGIN:
        if (record) panel_begin(s, static_cast<MsgWindowRec*>(record));
        return 0;
    case PANEL_MSG_ITEM_CHANGED:
        return record ? panel_changed(s, static_cast<MsgWindowRec*>(record)) : 0;
    case MENU_MSG_COMMAND: {
        if (!record || !s->menu_item) return 0;
        // The command is cut to 16 bits before it is compared with the item's tag.
        const MENU_TAG cmd = MENU_TAG(uint16_t(static_cast<MsgRecMenu*>(record)->command));
        if (cmd != MENU_TAG(s->menu_item)) return 0;
        round_corner_dlg(g_menu_window, nullptr);
        round_update_label(g_doc);
        show_option(s);
        return 1;
    }
    default:
        return 0;
    }
}

int round_load_settings()
{
    RoundState* s = round_state_create();
    if (!s) return -2;
    s->sub = bus_subscribe(round_module_handler, ROUND_CLASSES, ROUND_PRIORITY, 0);
    char buf[128] = "";
    ini_read_string(app_get_ini_section(), KEY_ROUNDDATA, buf, sizeof buf, "");
    double radius = 0, limit = 0;
    int flags = 0;
    // The three values are taken together or not at all, so a missing or malformed entry leaves
    // the defaults. A radius of 0 is accepted, a limit of 0 is not, and infinities and NaN, which
    // %lf can read, are refused. The text "2.5 0.785 3" sets both radii to 2.5, the limit to 0.785
    // radians and the flags to 3.
    if (std::sscanf(buf, "%lf %lf %i", &radius, &limit, &flags) == 3 && std::isfinite(radius) && radius >= 0 &&
        std::isfinite(limit) && limit > 0) {
        s->inner_radius = s->outer_radius = radius;
        s->limit = limit;
        s->flags = flags;
    }
    return 0;
}

int round_save_settings()
{
    RoundState* s = round_state();
    if (!s) return 0;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%lf %lf %i", s->inner_radius, s->limit, s->flags);
    ini_write_string(app_get_ini_section(), KEY_ROUNDDATA, buf);
    // The handler leaves the bus before the state it works on is freed; the subscription itself is
    // stored in that state.
    if (s->sub) bus_unsubscribe(s->sub);
    g_doc = nullptr;
    g_menu_window = NULL_WIN;
    round_state_free();
    return 0;
}
