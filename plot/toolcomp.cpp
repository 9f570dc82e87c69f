/*
 * Offsets the paths of a plot job by a tool distance and, if wanted, sorts and orients the loops
 * of a grouped object before they are sent. One state record, made by comp_init, is shared by
 * everything here, and comp_listener drives it from bus events: window and panel events build the
 * controls, path events swap in the offset layer, group events bracket the loop handling. Between
 * group begin and end the paths are only gathered; at group end each layer is sent with path
 * events of its own, which come back to this listener for the offset. A separate native hook
 * passes typed characters on to a parent window.
 */
#include "plot/toolcomp.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "document/menuface.h"
#include "document/panelmsg.h"
#include "document/docdialog.h"
#include "geometry/container.h"
#include "geometry/contour.h"
#include "geometry/layer.h"
#include "geometry/layerops.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotgroup.h"
#include "plot/plotsend.h"
#include "plot/plotwin.h"
#include "render/out.h"
#include "document/doccontext.h"
#include "document/view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t COMP_CLASSES = MSG_CLASS_PLOT | MSG_CLASS_MENU | MSG_CLASS_PANEL;
constexpr int32_t COMP_PRIORITY = 8500;
constexpr const char* KEY_DISTANCE = "PLOTKONTDIST";
constexpr double DEFAULT_DISTANCE = 2.0;
constexpr double DISTANCE_LIMIT = 20.0;
constexpr double LOOP_TOLERANCE = 0.05;

// Strings of the module.
enum : int {
    STR_COMP_COMMAND = 2335,  // "Werkzeugkompensation..."
    STR_COMP_PROMPT = 2336,   // "Korrekturabstand:"
    STR_REVERSE = 2369,       // "Looprichtung umkehren"
    STR_COMP_LABEL = 5536,    // "Werkzeugkompensation"
    STR_LOOPS = 5543,         // "Reihenfolge/Drehsinn kontrollieren"
};

ToolCompState* g_comp = nullptr;
XVT_NATIVE_HOOK g_previous_hook = nullptr;
// Kept apart from g_previous_hook because that pointer may be null although our hook is installed.
bool g_hook_installed = false;

const char* const unit_names[] = {"mm", "inch", "pt"};

// ------------------------------------------------------------------ menu and panel

void menu_item_state(WINDOW win, MENU_TAG id, bool enabled, bool checked)
{
    if (!win || !id) return;
    // An id that doc_menu_has_id does not know is disabled even when the caller asks for enabled.
    xvt_menu_set_item_enabled(win, id, enabled && doc_menu_has_id(id));
    xvt_menu_set_item_checked(win, id, checked);
}

void mirror_menu(ToolCompState* s)
{
    if (!s->menu_window) return;
    menu_item_state(s->menu_window, s->comp_menu, true, s->comp_on != 0);
    menu_item_state(s->menu_window, s->loops_menu, true, s->loops_on != 0);
    // Reversing acts only through the loop control, so the item is greyed while that is off; its
    // check mark is kept.
    menu_item_state(s->menu_window, s->reverse_menu, s->loops_on != 0, s->reverse != 0);
    xvt_menu_update(s->menu_window);
}

void window_open(ToolCompState* s, DocContext* doc)
{
    if (plot_job().print_mode || !doc || !doc->window) return;
    WINDOW win = doc->window;
    s->menu_window = win;
    s->comp_menu = doc_menu_append(win, COMP_OUTPUT_MENU, sys_load_text(STR_COMP_COMMAND).c_str(), 0);
    s->loops_menu = doc_menu_append(win, COMP_OUTPUT_MENU, sys_load_text(STR_LOOPS).c_str(), 0);
    s->reverse_menu = doc_menu_append(win, COMP_OUTPUT_MENU, sys_load_text(STR_REVERSE).c_str(), 0);
    mirror_menu(s);
}

// The ids go back to 0, which doc_menu_command rejects, so no later command can match an item of
// the closed window.
void window_close(ToolCompState* s)
{
    s->comp_menu = s->loops_menu = s->reverse_menu = 0;
    s->menu_window = NULL_WIN;
    s->panel = nullptr;
}

void panel_begin(ToolCompState* s, const MsgWindowRec* rec)
{
    if (plot_job().print_mode || !rec->panel) return;
    s->panel = rec->panel;
    s->doc = static_cast<DocContext*>(rec->data);
    // The label must be built first: its text is handed to the switch below.
    comp_update_label(s->doc);
    // Static, so the text outlives this call.
    static char loops_label[128];
    std::snprintf(loops_label, sizeof loops_label, "%s", sys_load_text(STR_LOOPS).c_str());
    plot_panel_append_switch(s->panel, COMP_PANEL_COMP, s->comp_label, s->comp_on != 0);
    plot_panel_append_switch(s->panel, COMP_PANEL_LOOPS, loops_label, s->loops_on != 0);
    mirror_menu(s);
}

// Panel messages arrive for other panels too; the stored pointer counts only if it matches the
// message's and the panel is still live.
bool our_panel(const ToolCompState* s, const MsgWindowRec* rec)
{
    return s->panel && rec->panel == s->panel && plot_panel_live(s->panel);
}

void redraw_panel(ToolCompState* s)
{
    if (plot_panel_live(s->panel)) plot_panel_redraw(s->panel, 2);
}

// The distance dialog: -20 to 20 mm in the document's unit.
int ask_distance(ToolCompState* s)
{
    // The dialog works on a copy, so a cancelled or out-of-range entry leaves the distance as it
    // was. The label is refreshed either way, and 1 is returned even after a cancel because the
    // message was handled.
    double d = s->distance;
    if (doc_input_value(s->doc, STR_COMP_PROMPT, -1, &d, -DISTANCE_LIMIT, DISTANCE_LIMIT, IV_LENGTH | IV_LIMITS) == 1 &&
        d >= -DISTANCE_LIMIT && d <= DISTANCE_LIMIT)
        s->distance = d;
    comp_update_label(s->doc);
    if (plot_panel_live(s->panel)) plot_panel_switch_text(s->panel, COMP_PANEL_COMP, s->comp_label);
    redraw_panel(s);
    return 1;
}

int panel_changed(ToolCompState* s, const MsgWindowRec* rec)
{
    if (!our_panel(s, rec)) return 0;
    if (rec->item == COMP_PANEL_COMP) {
        // Control 0 brings the new switch value in the record. Any other control of the item
        // brings none, so the code below flips the state itself, sets the panel's check to match
        // and then asks for the distance.
        if (rec->control == 0) {
            s->comp_on = rec->value ? 1 : 0;
            mirror_menu(s);
            return 1;
        }
        s->comp_on = s->comp_on ? 0 : 1;
        plot_panel_check(s->panel, COMP_PANEL_COMP, s->comp_on);
        mirror_menu(s);
        return ask_distance(s);
    }
    if (rec->item == COMP_PANEL_LOOPS) {
        s->loops_on = rec->value ? 1 : 0;
        mirror_menu(s);
        return 1;
    }
    return 0;
}

int doc_menu_command(ToolCompState* s, const MsgRecMenu* rec)
{
    // Only the low 16 bits are the menu tag: 0x10005 is compared as 5.
    const MENU_TAG cmd = MENU_TAG(uint16_t(rec->command));
    if (!cmd) return 0;
    // The menu command opens the distance dialog; it does not switch the compensation on or off.
    if (cmd == s->comp_menu) return ask_distance(s);
    if (cmd == s->loops_menu) {
        s->loops_on = s->loops_on ? 0 : 1;
        if (plot_panel_live(s->panel)) plot_panel_check(s->panel, COMP_PANEL_LOOPS, s->loops_on);
        redraw_panel(s);
        mirror_menu(s);
        return 1;
    }
    if (cmd == s->reverse_menu) {
        s->reverse = s->reverse ? 0 : 1;
        mirror_menu(s);
        return 1;
    }
    return 0;
}

// ------------------------------------------------------------------ the paths

bool collecting_loops(const ToolCompState* s)
{
    // While send_oriented broadcasts its own path events, sending is set and this is false, so
    // those layers reach the compensation instead of being gathered a second time.
    return s->loops_on && !s->suspended && !s->sending && s->collecting;
}

// The layer offset by the distance: open paths and dots come back as they
// are. Null when the routine failed (the layer is then sent unchanged).
PathLayer* compensated(const ToolCompState* s, PathLayer* layer)
{
    if (!layer || layr_pool_count(layer) == 0) return nullptr;
    OffsetParams req{};
    req.flags = OFFS_CORNERS | OFFS_PLOTTER_DOTS;
    req.layer = layer;
    // The offset is a length on the media: the output transform divides
    // the job's coordinates by the scale.
    req.distance = s->distance * plot_scale_factor();
    req.plotter_resolution = plot_plotter_resolution(&plot_job().desc);
    // The routine hands its result back in req.layer, so the request no longer names the source;
    // the colour is therefore read from the layer parameter.
    if (contour_offset_layer(&req) != 0 || !req.layer) return nullptr;
    ColorSpec colour{};
    layr_get_colour(layer, &colour);
    layr_set_colour(req.layer, &colour);
    return req.layer;
}

// Does one of two things with the layer about to be sent. Inside a group with loop control on, its
// paths are gathered in pending. Otherwise, with compensation on and not suspended, the offset
// layer replaces the one in the record, where the broadcaster picks it up. If the offset fails the
// record stays as it was.
void path_begin(ToolCompState* s, OutputEventRecord* rec)
{
    if (!rec->layer) return;
    if (collecting_loops(s)) {
        if (!s->pending) s->pending = layr_new(1);
        if (s->pending) layr_append_layer(s->pending, rec->layer, 1);
        return;
    }
    if (!s->comp_on || s->suspended) return;
    if (PathLayer* offset = compensated(s, rec->layer)) rec->layer = offset;
}

// Counterpart of the gathering in path_begin: the gathered paths go back to the record's layer,
// and pending is freed and cleared so that the next path starts with an empty one.
void path_end(ToolCompState* s, OutputEventRecord* rec)
{
    if (!collecting_loops(s)) return;
    if (s->pending && rec->layer) layr_append_layer(rec->layer, s->pending, 1);
    if (s->pending) layr_free(s->pending);
    s->pending = nullptr;
}

// One layer of a grouped object: its loops ordered and oriented, sent
// between the path events; what the compensation made of it takes its
// place in the container, so that further copies send the same cut.
void send_oriented(ToolCompState* s, DocContext* ctx, OutlineContainer* c, int i)
{
    PathLayer* layer = cnta_layer(c, i);
    // Hatch layers and empty layers are left out of the loop handling.
    if (!layer || layr_get_user(layer) == GROUP_HATCH_LAYER || layr_pool_count(layer) == 0) return;
    LayerRequest req{LAYRO_SORT | LAYRO_ORIENT | (s->reverse ? LAYRO_INVERT : 0u), layer};
    layr_orient(&req, LOOP_TOLERANCE);
    OutputEventRecord rec{MSGREC_OUTPUT, int32_t(sizeof(OutputEventRecord)), ctx, 0, layer, 0};
    // Our own path_begin runs within this broadcast and may exchange rec.layer, so from here on
    // rec.layer is what gets sent, and layer is the original.
    bus_broadcast(EV_PLOT_PATH_BEGIN, &rec, 0);
    // The compensated loops come in the offset's own order: they are cut
    // in the order and direction chosen for the loops they were made from
    // (holes before the outlines round them).
    if (rec.layer && rec.layer != layer) {
        LayerRequest again{req.flags, rec.layer};
        layr_orient(&again, LOOP_TOLERANCE);
    }
    if (rec.layer) plot_send_layer(rec.layer, 0);
    bus_broadcast(EV_PLOT_PATH_END, &rec, 0);
    if (rec.layer && rec.layer != layer) {
        PathLayer* replacement = rec.layer;
        // The container gets the replacement before the old layer is freed, so slot i does not
        // keep a freed pointer.
        cnta_set_layer(c, i, &replacement);
        layr_free(layer);
    }
}

void group_end(ToolCompState* s, const GroupEventRecord* rec)
{
    if (s->loops_on && !s->suspended && s->collecting && rec->container) {
        // Must be set before the first layer is sent and cleared after the last; without it
        // path_begin would gather the layers again instead of offsetting them.
        s->sending = 1;
        const int n = cnta_query(rec->container, CNTAQ_LAYERS, nullptr);
        // The abort flag is tested before each layer, so an abandoned job stops at the next one.
        for (int i = 0; i < n && !plot_job().output.plot_abort; ++i) send_oriented(s, rec->doc, rec->container, i);
        s->sending = 0;
    }
    // Cleared even when nothing was sent here, so paths after the group are not gathered.
    s->collecting = 0;
}

}  // namespace

// ---------------------------------------------------------------- module

int comp_init()
{
    // A second call keeps the existing record and does not subscribe again.
    if (g_comp) return 0;
    g_comp = new (std::nothrow) ToolCompState{};
    if (!g_comp) return -1;
    double d = DEFAULT_DISTANCE;
    ini_read_double(app_get_ini_section(), KEY_DISTANCE, &d, DEFAULT_DISTANCE);
    g_comp->distance = d;
    g_comp->subscription = bus_subscribe(comp_listener, COMP_CLASSES, COMP_PRIORITY, 0);
    return 0;
}

int comp_exit()
{
    if (!g_comp) return 0;
    // Unsubscribed before the record is deleted, so that no event is delivered to a module being
    // taken down. Of the settings, only the distance is written back.
    if (g_comp->subscription) bus_unsubscribe(g_comp->subscription);
    ini_write_double(app_get_ini_section(), KEY_DISTANCE, g_comp->distance);
    if (g_comp->pending) layr_free(g_comp->pending);
    delete g_comp;
    g_comp = nullptr;
    return 0;
}

ToolCompState* comp_state()
{
    return g_comp;
}

void comp_update_label(DocContext* ctx)
{
    ToolCompState* s = g_comp;
    if (!s) return;
    // Without a document the label uses unit 0, mm. A distance of 2.0 with a unit factor of 1
    // gives "2.000 mm" after the text.
    const int unit = ctx ? ctx->unit : 0;
    const char* name = unit >= 0 && unit < 3 ? unit_names[unit] : unit_names[0];
    std::snprintf(s->comp_label, sizeof s->comp_label, "%s: %.3f %s", sys_load_text(STR_COMP_LABEL).c_str(),
                  s->distance * view_unit_factor(unit), name);
}

// Returns the previous flag so that a caller can put it back afterwards: if it was already 1,
// restoring 1 keeps the outer suspension. Without a state the result is 0.
int16_t comp_suspend(int16_t flag)
{
    if (!g_comp) return 0;
    const int16_t was = g_comp->suspended;
    g_comp->suspended = flag;
    return was;
}

// The event code decides which record type the pointer is cast to, so a new case must use the type
// its sender passes. Only panel and menu messages can return 1, meaning handled; the plot events
// answer 0 and report through their record.
int comp_listener(uint32_t code, void* record, intptr_t)
{
    ToolCompState* s = g_comp;
    if (!s || !record) return 0;
    switch (code) {
    case EV_PLOT_WINDOW_OPEN:
        window_open(s, static_cast<OutputEventRecord*>(record)->doc);
        return 0;
    case EV_PLOT_WINDOW_CLOSE:
        window_close(s);
        return 0;
    case EV_PLOT_PANEL_BEGIN:
        panel_begin(s, static_cast<MsgWindowRec*>(record));
        return 0;
    case PANEL_MSG_ITEM_CHANGED:
        return panel_changed(s, static_cast<MsgWindowRec*>(record));
    case MENU_MSG_COMMAND:
        return doc_menu_command(s, static_cast<MsgRecMenu*>(record));
    case EV_PLOT_JOB_BEGIN:
    case EV_PLOT_DIMENSION_END:
    case EV_PLOT_HATCH_END:
        // The flag is a plain switch, not a counter: one end event lifts the suspension however
        // often it was set. The job's begin clears what an earlier job may have left.
        s->suspended = 0;
        return 0;
    case EV_PLOT_DIMENSION_BEGIN:
    case EV_PLOT_HATCH_BEGIN:
        s->suspended = 1;
        return 0;
    case EV_PLOT_PATHS_READY:
        // The answer goes back to the broadcaster in the record's value, not in the return code.
        if (s->loops_on) static_cast<OutputEventRecord*>(record)->value = 1;
        return 0;
    case EV_PLOT_GROUP_BEGIN:
        s->collecting = 1;
        return 0;
    case EV_PLOT_PATH_BEGIN:
        path_begin(s, static_cast<OutputEventRecord*>(record));
        return 0;
    case EV_PLOT_PATH_END:
        path_end(s, static_cast<OutputEventRecord*>(record));
        return 0;
    case EV_PLOT_GROUP_END:
        group_end(s, static_cast<GroupEventRecord*>(record));
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- key hook

long plot_key_hook(WINDOW win, long msg, intptr_t p1, intptr_t p2, long* result)
{
    // The earlier hook runs first and its answer is returned on every path; without one the answer
    // is 1.
    const long answer = g_previous_hook ? g_previous_hook(win, msg, p1, p2, result) : 1;
    // For other messages p2 is not an event pointer and must not be read as one.
    const EVENT* ep = msg == NM_EVENT ? reinterpret_cast<const EVENT*>(p2) : nullptr;
    if (!win || !ep || ep->type != E_CHAR || xvt_vobj_get_type(win) != WC_TEXTEDIT) return answer;
    WINDOW parent = xvt_vobj_get_parent(win);
    if (!parent) return answer;
    // A character typed in an edit field is also dispatched to the field's parent, as a new event
    // carrying just the character.
    EVENT ev{};
    ev.type = E_CHAR;
    ev.v.chr = ep->v.chr;
    xvt_win_dispatch_event(parent, &ev);
    return answer;
}

void plot_key_hook_install()
{
    // A second installation would read our own hook as the previous one, and plot_key_hook would
    // then call itself without end.
    if (g_hook_installed) return;
    g_previous_hook = reinterpret_cast<XVT_NATIVE_HOOK>(xvt_vobj_get_attr(NULL_WIN, ATTR_NATIVE_HOOK));
    xvt_vobj_set_attr(NULL_WIN, ATTR_NATIVE_HOOK, reinterpret_cast<long>(plot_key_hook));
    g_hook_installed = true;
}

void plot_key_hook_remove()
{
    if (!g_hook_installed) return;
    // Puts back the hook found at installation, so a hook set after ours must be removed before
    // this runs. The attribute is restored before the pointer is cleared, so our hook is no longer
    // the registered one when it loses its predecessor.
    xvt_vobj_set_attr(NULL_WIN, ATTR_NATIVE_HOOK, reinterpret_cast<long>(g_previous_hook));
    g_previous_hook = nullptr;
    g_hook_installed = false;
}
