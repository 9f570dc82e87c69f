/*
 * Puts a short straight tab in front of the first point of paths about to be plotted, and lets the
 * user switch it on, set its length and choose its side. One heap record, g_rec, holds the
 * settings, the panel and menu ids and the suppression flag; leadin_init creates it only if the
 * ini file enables the module, and without it the other calls do nothing. Bus messages drive the
 * rest through leadin_on_message: window and panel messages add the controls, path messages lead
 * to leadin_build_tab. The dialog edits the record directly, and leadin_exit writes it back to the
 * ini file.
 */
#include "tools/leadin.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/busmodule.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "document/panelmsg.h"
#include "document/doccontext.h"
#include "document/plugin.h"
#include "document/plugin_api.h"
#include "geometry/geom.h"
#include "geometry/layer.h"
#include "geometry/plane.h"
#include "geometry/pool.h"
#include "render/out.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t LEADIN_CLASS_MASK = 0xB0000000;
constexpr int32_t LEADIN_PRIORITY = 100;
constexpr double PI = 3.14159265359;
constexpr double TWO_PI = 6.28318530718;
constexpr double HALF_PI = 1.5707963268;
// Largest gap between the first and last point at which leadin_build_tab still takes a path as
// closed.
constexpr double CLOSED_TOLERANCE = 1.0;
// The plot window's menu: behind the group of "&Werkzeug-Tabelle...".
constexpr int16_t MENU_PLACE_TOOLS = 25;
// The side panel's item: a text button that toggles, 107 pixels wide.
constexpr int32_t PANEL_ITEM_TYPE = 7;
constexpr uint32_t PANEL_ITEM_FLAGS = 0x310;
constexpr int32_t PANEL_ITEM_WIDTH = 107;
enum : int { ID_LENGTH = 10, ID_OUTSIDE = 11, ID_INSIDE = 12 };

LeadinRecord* g_rec = nullptr;

// The result stays 0 if the host leaves the variable untouched; the callers add their menu or
// panel item only for mode 0.
int32_t output_mode()
{
    int32_t mode = 0;
    plugin_host(0xA01, nullptr, &mode);
    return mode;
}

void window_open(LeadinRecord* r, const OutputEventRecord* rec)
{
    if (output_mode() != 0) return;
    char text[256] = "";
    sys_load_string_n(LEADIN_STR_MENU, text, sizeof text);
    HostMenuRec m{};
    m.tag = HOSTREC_MENU;
    m.size = int32_t(sizeof m);
    m.item = MENU_PLACE_TOOLS;
    m.title = text;
    m.enabled = 1;
    m.checked = 0;
    void* win = rec && rec->doc ? static_cast<void*>(rec->doc->window) : nullptr;
    // Zero stands for no item, so the command handler tests for it before it compares numbers.
    r->menu_command = plugin_host(0x301, win, &m) == 0 ? m.item : 0;
}

// The panel item's pressed state follows the active flag.
void show_active(LeadinRecord* r, bool redraw)
{
    HostPanelRec p{HOSTREC_PANEL, int32_t(sizeof(HostPanelRec)), r->panel, r->panel_item, nullptr, 0, int16_t(r->active)};
    int32_t dummy = 0;
    plugin_host(0x405, &p, redraw ? &dummy : nullptr);
}

void panel_begin(LeadinRecord* r, const MsgWindowRec* rec)
{
    if (!rec || !rec->panel || output_mode() != 0) return;
    auto* doc = static_cast<DocContext*>(rec->data);
    HostUnitRec u{};
    u.factor = 1.0;
    // A factor that is not positive is ignored, because dlg_ok divides by it. The item text built
    // next is scaled by it, so this comes first.
    if (doc && plugin_host(0xC09, doc, &u) == 0 && u.factor > 0) r->unit_factor = u.factor;
    leadin_menu_text(doc);
    HostPanelItem want{PANEL_ITEM_TYPE, PANEL_ITEM_FLAGS, PANEL_ITEM_WIDTH, r->item_text};
    HostPanelRec p{HOSTREC_PANEL, int32_t(sizeof(HostPanelRec)), rec->panel, -1, nullptr, 0, 0};
    // A refused item and one left at -1 are treated alike: the record keeps its former panel and
    // item.
    if (plugin_host(0x401, &p, &want) != 0) p.item = -1;
    if (p.item == -1) return;
    r->panel = rec->panel;
    r->panel_item = p.item;
    show_active(r, false);
}

// The item was clicked: without Control it switches the tabs (consumed);
// with Control the dialog opens and the switch stays as it was.
int panel_changed(LeadinRecord* r, const MsgWindowRec* rec)
{
    if (!rec || !r->panel || rec->panel != r->panel || rec->item != r->panel_item) return 0;
    if (!rec->control) {
        r->active = rec->value ? 1 : 0;
        return 1;
    }
    auto* doc = static_cast<DocContext*>(rec->data);
    leadin_dialog(doc);
    leadin_menu_text(doc);
    // The branch has not touched the active flag, so this puts the button back to its state before
    // the click.
    show_active(r, true);
    return 0;
}

// Every path of the layer gets its tab.
void path_begin(LeadinRecord* r, const OutputEventRecord* rec)
{
    if (!r->active || r->suppressed || !rec || !rec->layer) return;
    const int n = layr_pool_count(rec->layer);
    for (int i = 0; i < n; ++i) leadin_build_tab(layr_pool(rec->layer, i));
}

// Angle of the ray from a to b in radians, as cos and sin in leadin_build_tab expect; y goes into
// the first field of DPoint.
double direction(const PathPoint& a, const PathPoint& b)
{
    const DPoint pa{a.y, a.x}, pb{b.y, b.x};
    double angle = 0;
    geo_vh_angle(&pa, &pb, &angle);
    return angle;
}

// ------------------------------------------------------------------ dialog

int g_dlg_nesting = 0;

void dlg_init(WINDOW dlg, const LeadinRecord* r)
{
    dlg_set_item_double(dlg, ID_LENGTH, r->length * r->unit_factor);
    WINDOW group[2] = {xvt_win_get_ctl(dlg, ID_OUTSIDE), xvt_win_get_ctl(dlg, ID_INSIDE)};
    xvt_ctl_check_radio_button(group[r->inside ? 1 : 0], group, 2);
}

// The field shows length times unit_factor, so the input is divided by it again: with a factor of
// 0.1, a typed 0.5 is stored as 5.
void dlg_ok(WINDOW dlg, LeadinRecord* r)
{
    const double factor = r->unit_factor > 0 ? r->unit_factor : 1.0;
    double len = dlg_get_item_double(dlg, ID_LENGTH) / factor;
    // The negated comparison also catches a value that is not a number and turns it into 0.
    if (!(len > 0)) len = 0;
    if (!(len < LEADIN_MAX_LENGTH)) len = LEADIN_MAX_LENGTH;
    r->length = len;
    dlg_end_ok(dlg);
}

long leadin_dlg_proc(WINDOW dlg, EVENT* ev)
{
    LeadinRecord* r = g_rec;
    // Events raised while another one is being handled, for example by setting the controls, are
    // dropped.
    if (!r || g_dlg_nesting) return 0;
    ++g_dlg_nesting;
    if (ev->type == E_CREATE) {
        dlg_init(dlg, r);
    } else if (ev->type == E_CONTROL) {
        const int id = ev->v.ctl.id;
        if (id == ID_OUTSIDE || id == ID_INSIDE) {
            // Gives 0 or 1, which also serves as the index into the button group.
            r->inside = id - ID_OUTSIDE;
            WINDOW group[2] = {xvt_win_get_ctl(dlg, ID_OUTSIDE), xvt_win_get_ctl(dlg, ID_INSIDE)};
            xvt_ctl_check_radio_button(group[r->inside], group, 2);
        } else if (id == 1) {
            dlg_ok(dlg, r);
        } else if (id == 2) {
            dlg_end_cancel(dlg);
        }
    }
    --g_dlg_nesting;
    return 0;
}

void load_settings(LeadinRecord* r)
{
    const char* main = app_get_ini_section();
    ini_read_bool(main, "Extra1_Active", &r->active, 0);
    r->length = 3.0;
    ini_read_double(main, "Extra1_Length", &r->length, 3.0);
    int inside = 0;
    ini_read_int(main, "Extra1_Inside", &inside, 0);
    // Reduced to 0 or 1, because the dialog uses it as an array index.
    r->inside = inside > 0 ? 1 : 0;
}

void save_settings(const LeadinRecord* r)
{
    const char* main = app_get_ini_section();
    ini_write_bool(main, "Extra1_Active", r->active);
    ini_write_double(main, "Extra1_Length", r->length);
    ini_write_int(main, "Extra1_Inside", r->inside);
}

}  // namespace

LeadinRecord* leadin_record()
{
    return g_rec;
}

int leadin_init()
{
    if (g_rec) return 0;
    int modules = 0;
    ini_read_int("Modules", "Extra1", &modules, 0);
    if (modules <= 0) return 0;
    g_rec = new (std::nothrow) LeadinRecord{};
    if (!g_rec) return 0;
    // Lengths are shown unscaled until a panel supplies the document's factor.
    g_rec->unit_factor = 1.0;
    g_rec->subscription = bus_subscribe(leadin_on_message, LEADIN_CLASS_MASK, LEADIN_PRIORITY, 0);
    load_settings(g_rec);
    return 0;
}

int leadin_exit()
{
    if (!g_rec) return 0;
    // The settings must be written while the record still exists.
    save_settings(g_rec);
    bus_module_free(g_rec, &LeadinRecord::subscription);
    return 0;
}

int leadin_on_message(uint32_t code, void* record, intptr_t)
{
    LeadinRecord* r = g_rec;
    if (!r) return 0;
    switch (code) {
    case EV_PLOT_WINDOW_OPEN:
        window_open(r, static_cast<OutputEventRecord*>(record));
        return 0;
    case EV_PLOT_WINDOW_CLOSE:
        r->menu_command = 0;
        return 0;
    case EV_PLOT_JOB_BEGIN:
    case EV_PLOT_DIMENSION_END:
        // The start of a job clears the flag too, so a dimension section that never ended cannot
        // suppress the tabs of the next job.
        r->suppressed = 0;
        return 0;
    case EV_PLOT_DIMENSION_BEGIN:
        r->suppressed = 1;
        return 0;
    case EV_PLOT_PATH_BEGIN:
        path_begin(r, static_cast<OutputEventRecord*>(record));
        return 0;
    case EV_PLOT_PANEL_BEGIN:
        panel_begin(r, static_cast<MsgWindowRec*>(record));
        return 0;
    case PANEL_MSG_ITEM_CHANGED:
        return panel_changed(r, static_cast<MsgWindowRec*>(record));
    case MENU_MSG_COMMAND: {
        auto* m = static_cast<MsgRecMenu*>(record);
        if (!m || !r->menu_command || m->command != r->menu_command) return 0;
        leadin_dialog(m->doc);
        leadin_menu_text(m->doc);
        return 1;
    }
    default:
        return 0;
    }
}

int leadin_dialog(DocContext* doc)
{
    if (!doc || !doc->window || !g_rec) return 0;
    dlg_run_modal(LEADIN_DIALOG, leadin_dlg_proc, 0);
    return 0;
}

int leadin_menu_text(DocContext*)
{
    LeadinRecord* r = g_rec;
    if (!r) return 0;
    char label[256] = "";
    sys_load_string_n(LEADIN_STR_PANEL, label, sizeof label);
    char value[64];
    std::snprintf(value, sizeof value, ": %.3f", r->length * r->unit_factor);
    const std::string text = std::string(label) + value;
    // A text too long for the buffer is cut, leaving room for the final zero.
    const size_t n = std::min(text.size(), sizeof r->item_text - 1);
    std::memcpy(r->item_text, text.data(), n);
    r->item_text[n] = '\0';
    return 0;
}

PointPool* leadin_build_tab(PointPool* path)
{
    if (!path || !g_rec) return path;
    const int n = pool_point_count(path);
    if (n < 2) return path;
    PathPoint* pts = pool_points(path);
    // A copy, because the pool's points are changed and shifted below while the start is still
    // needed.
    const PathPoint p0 = pts[0];
    double dir;
    // In a closed path the last point repeats the first, so the neighbour before the start is at n
    // - 2.
    if (n >= 4 && pool_is_closed(path, CLOSED_TOLERANCE)) {
        double a1 = direction(p0, pts[1]);
        // Raising a1 to at least a2 makes the difference a sweep in one direction. With a1 = 90
        // and a2 = 0 degrees the tab points to 90 - 45 + 180 = 225, away from the corner's
        // bisector. With the two swapped, a1 becomes 360 and the result is 405, that is 45, so the
        // side follows the order of the points.
        const double a2 = direction(p0, pts[n - 2]);
        while (a1 < a2) a1 += TWO_PI;
        dir = a1 - (a1 - a2) * 0.5 + PI;
    } else {
        // An open path has no corner at its start, so the tab stands at a right angle to the first
        // segment.
        dir = direction(p0, pts[1]) + HALF_PI;
    }
    if (g_rec->inside) dir += PI;
    PathPoint start = p0;
    start.code = PT_LINE;
    // The old start becomes a line target, since the inserted tab point now carries the move.
    pool_set_point(path, 0, &start);
    const PathPoint tab{PT_MOVE, p0.x + g_rec->length * std::cos(dir), p0.y + g_rec->length * std::sin(dir)};
    pool_insert_points(path, 0, &tab, 1);
    return path;
}
