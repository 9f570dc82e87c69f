// The gradient fill module: its settings, its command in the menu and on
// the property panels, and the drawing events it hands to grad_render. It
// talks to the program through the bus and the plug-in host only.
#include "colour/grad.h"

#include "colour/gradedit.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "document/panelmsg.h"
#include "document/doccontext.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/plugin.h"
#include "document/plugin_api.h"

#include <algorithm>
#include <cstdio>
#include <new>

// No module library may declare the id of this built-in module.
static_assert(plugin_builtin_id(GRAD_DATA_ID));

namespace {

GradState* g_state = nullptr;
// Fetched on each grad_init and kept by grad_exit. Requests go through host(), which copes with a
// null entry.
PluginHostFn g_host = nullptr;

// The mask given to bus_subscribe. A message newly handled in grad_on_message must belong to one
// of these classes.
constexpr uint32_t GRAD_CLASSES =
    MSG_CLASS_PLOT | MSG_CLASS_MENU | MSG_CLASS_PANEL | MSG_CLASS_WINDOW | MSG_CLASS_OBJECT;
constexpr int32_t MODE_POSTSCRIPT = 0x2;
constexpr int32_t MODE_FINE_BITMAP = 0x8;

// Without a host entry the answer is -1 and the output arguments stay untouched, so callers preset
// them and treat a negative result as failure.
int32_t host(int32_t request, void* p, void* q)
{
    return g_host ? g_host(request, p, q) : -1;
}

// ------------------------------------------------------------ settings

// Below 5 the count is 64, from 128 on it is 128.
IniAnswer clamp_steps(IniStage stage, const IniKey&, IniWalk& walk)
{
    // The value is corrected only once it has been loaded; at other stages it passes unchanged.
    if (stage != INI_LOADED) return INI_GO_ON;
    auto* v = static_cast<int32_t*>(walk.value);
    // A count too low falls back to the default, not to the minimum: 4 becomes 64, 5 stays 5 and
    // 200 becomes 128.
    if (*v < GRAD_STEPS_MIN) *v = GRAD_STEPS_DEFAULT;
    if (*v >= GRAD_STEPS_MAX) *v = GRAD_STEPS_MAX;
    return INI_GO_ON;
}

const IniKey grad_keys[] = {
    ini_int("CFX_LastMode", INI_FIELD(GradState, last_mode), 0),
    ini_int("CFX_StepsNormal", INI_FIELD(GradState, screen_steps), 0, INI_RW, clamp_steps),
    ini_int("CFX_StepsPrinter", INI_FIELD(GradState, print_steps), 0, INI_RW, clamp_steps),
};

// The key table asks for the record through this function because the state is allocated in
// grad_init, long after these static tables are set up.
void* state_record()
{
    return g_state;
}

const IniTable grad_table = ini_table(grad_keys, state_record);
const IniTable* const grad_tables[] = {&grad_table};

// ------------------------------------------------------------ panels

GradPanelEntry* entry_of(const void* panel)
{
    // The result points into the panels vector, so it must not be kept across an insertion or
    // removal.
    if (!g_state || !panel) return nullptr;
    for (GradPanelEntry& e : g_state->panels)
        if (grad_match_panel(&e, panel) == 0) return &e;
    return nullptr;
}

void panel_built(const MsgWindowRec* rec)
{
    // A panel already listed is skipped, so a repeated message adds no second button.
    if (!rec || !rec->panel || entry_of(rec->panel)) return;
    GradPanelEntry e{rec->panel, 0, static_cast<DocContext*>(rec->data)};
    // grad_add_panel_button returns 0 even when the host refuses the button; an item id above 0 is
    // what proves success. Only such panels enter the list.
    if (grad_add_panel_button(&e) == 0 && e.item > 0) g_state->panels.push_back(e);
}

void panel_destroyed(const MsgWindowRec* rec)
{
    // The entry must go with its panel: grad_update_state would otherwise keep sending requests
    // for it, and a new panel at the same address would count as already built.
    if (!rec) return;
    auto& v = g_state->panels;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const GradPanelEntry& e) { return e.panel == rec->panel; }),
            v.end());
}

HostPanelRec panel_rec(void* panel, int32_t item)
{
    return HostPanelRec{HOSTREC_PANEL, int32_t(sizeof(HostPanelRec)), panel, item, nullptr, 0, 0};
}

void set_panel_enabled(const GradPanelEntry& e, bool enable)
{
    HostPanelRec r = panel_rec(e.panel, e.item);
    r.enabled = enable ? 1 : 0;
    host(0x402, &r, nullptr);
}

// ------------------------------------------------------------ menu

void menu_built(const MsgRecMenu* rec)
{
    char title[128] = "";
    sys_load_string_n(GRAD_STR_MENU, title, sizeof title);
    HostMenuRec r{HOSTREC_MENU, int32_t(sizeof(HostMenuRec)), GRAD_MENU_PLACE, 0, title, 0, 0, nullptr, 0};
    host(0x301, rec ? rec->win : nullptr, &r);
    // The host reports the new item's id in the record. A menu_command of 0 means there is no
    // item, which the command handler relies on.
    if (r.item > 0) g_state->menu_command = r.item;
}

void object_loaded(const ObjMsgRecord* rec)
{
    if (!rec || !rec->obj) return;
    uint32_t mask = 0;
    // The mask is read, extended and written back to keep its other bits: 0x3 becomes 0x40003. If
    // reading fails nothing is written, since that would wipe them.
    if (host(0xD11, rec->obj, &mask) < 0) return;
    mask |= GRAD_OPMASK_LOADED;
    host(0xD12, rec->obj, &mask);
}

bool draws_here(uint32_t code, const void* record)
{
    const auto* rec = static_cast<const DrawEventRecord*>(record);
    if (!rec) return false;
    // The two kinds of event exclude each other: with mode 0x2 only the print-object begin and end
    // events pass, with mode 0x8 only the others. An object is thus not drawn by both routes.
    const bool ps = (rec->mode & MODE_POSTSCRIPT) != 0;
    if (code == EV_PRINT_OBJECT_BEGIN || code == EV_PRINT_OBJECT_END) return ps;
    return !ps;
}

}  // namespace

GradState* grad_state()
{
    return g_state;
}

int grad_init()
{
    // Comes before the check for an existing state, so a repeated call still renews the host
    // entry.
    g_host = plugin_host_entry();
    if (g_state) return 0;
    g_state = new (std::nothrow) GradState{};
    if (!g_state) return -10;
    g_state->subscription = bus_subscribe(grad_on_message, GRAD_CLASSES, BUS_PRIO_NORMAL, 0);
    // Needs g_state already set, because the settings are loaded straight into its fields.
    grad_load_settings();
    sys_load_string_n(GRAD_STR_BUTTON, g_state->button_text, sizeof g_state->button_text);
    g_state->panels.reserve(5);
    // Copied so that the editor can change them without touching grad_modes. They are not among
    // the saved keys and last until grad_exit.
    for (int m = 0; m < GRAD_MODE_COUNT; ++m)
        for (int i = 0; i < 3; ++i) g_state->mode_defaults[m][i] = grad_modes[m].defaults[i];
    return 0;
}

int grad_exit()
{
    if (!g_state) return 0;
    // Must come before the delete, as the values are read from the state.
    grad_save_settings();
    if (g_state->subscription) bus_unsubscribe(static_cast<BusSubscriber*>(g_state->subscription));
    grad_table_exit();
    delete g_state;
    g_state = nullptr;
    return 0;
}

void grad_load_settings()
{
    if (g_state) ini_load_keys(app_get_ini_section(), grad_tables, 1, 0);
}

void grad_save_settings()
{
    if (g_state && ini_get_file()) ini_save_keys(app_get_ini_section(), grad_tables, 1, 0);
}

int grad_steps(int flags)
{
    const GradState* s = g_state;
    // Either flag selects the printer count, so GRADF_SCREEN with GRADF_FINE (0x24) uses
    // print_steps.
    const int n = !s ? GRAD_STEPS_DEFAULT : (flags & (GRADF_PRINT | GRADF_FINE)) ? s->print_steps : s->screen_steps;
    // Guards against counts changed after loading. Here 3 becomes 5, whereas clamp_steps turns a
    // loaded 3 into 64.
    return std::clamp(n, GRAD_STEPS_MIN, GRAD_STEPS_MAX);
}

int grad_on_message(uint32_t code, void* record, intptr_t)
{
    if (!g_state) return 0;
    // Only drawing events can return something other than 0; they are settled before the switch.
    if (ev_fill_drawing(code)) return draws_here(code, record) ? grad_render(code, record) : 0;
    switch (code) {
    case OBJ_MSG_RESET:
        if (auto* rec = static_cast<ObjMsgRecord*>(record); rec && rec->obj) grad_remove(rec->obj);
        return 0;
    case OBJ_MSG_LOADED:
        object_loaded(static_cast<ObjMsgRecord*>(record));
        return 0;
    case WIN_MSG_PANEL_BUILT:
        panel_built(static_cast<MsgWindowRec*>(record));
        return 0;
    case WIN_MSG_DIB_PAINT_BEGIN: {
        const auto* rec = static_cast<DrawEventRecord*>(record);
        // The flag is set or cleared on every begin, so a missing end event cannot leave it
        // standing for the next paint.
        if (rec && (rec->mode & MODE_FINE_BITMAP))
            g_state->flags |= GRAD_STATE_DIB_PAINT;
        else
            g_state->flags &= ~GRAD_STATE_DIB_PAINT;
        return 0;
    }
    case WIN_MSG_DIB_PAINT_END:
        g_state->flags &= ~GRAD_STATE_DIB_PAINT;
        return 0;
    case PANEL_MSG_ITEM_CHANGED: {
        const auto* rec = static_cast<MsgWindowRec*>(record);
        const GradPanelEntry* e = rec ? entry_of(rec->panel) : nullptr;
        // Other items of the same panel report changes too; only the module's own button opens the
        // editor.
        if (e && rec->item == e->item) grad_edit(record);
        return 0;
    }
    case PANEL_MSG_DESTROY:
        panel_destroyed(static_cast<MsgWindowRec*>(record));
        return 0;
    case MENU_MSG_BUILT:
        menu_built(static_cast<MsgRecMenu*>(record));
        return 0;
    case MENU_MSG_UPDATE:
        grad_update_state(record);
        return 0;
    case MENU_MSG_COMMAND: {
        const auto* rec = static_cast<MsgRecMenu*>(record);
        // The test for nonzero keeps a command of 0 from matching when no menu item was made.
        if (rec && g_state->menu_command && rec->command == g_state->menu_command) grad_edit(record);
        return 0;
    }
    default:
        return 0;
    }
}

void grad_update_state(void* record)
{
    const auto* rec = static_cast<MsgRecMenu*>(record);
    if (!g_state || !rec || !rec->doc) return;
    int32_t kind = 0;
    if (host(0xC08, rec->doc, &kind) < 0 || kind != 1) return;
    DocObject* first = nullptr;
    int32_t type = -1;
    if (host(0xC05, rec->doc, &first) == 0 && first) host(0xD03, first, &type);
    WINDOW win = nullptr;
    host(0xC07, rec->doc, &win);
    int32_t selected = 0;
    host(0xC02, rec->doc, &selected);
    // Exactly one object must be selected, and it must not be of the four excluded types. The same
    // answer serves the menu item and the panel buttons.
    const bool enable =
        selected == 1 && first && type != OBJ_PLUGIN && type != OBJ_BITMAP && type != OBJ_GROUP && type != OBJ_DOCREF;
    HostMenuRec m{HOSTREC_MENU, int32_t(sizeof(HostMenuRec)), g_state->menu_command, 0, nullptr, 0, 0, nullptr, 0};
    m.enabled = enable ? 1 : 0;
    host(0x303, win, &m);
    // The bar was brought up to date before the modules were asked.
    host(0x304, win, nullptr);
    for (const GradPanelEntry& e : g_state->panels)
        if (e.doc == rec->doc && e.item > 0) set_panel_enabled(e, enable);
}

int grad_add_panel_button(GradPanelEntry* entry)
{
    if (!g_state || !entry) return 0;
    HostPanelRec r = panel_rec(entry->panel, -1);
    host(0x406, &r, nullptr);
    r.text = g_state->button_text;
    const int32_t id = host(0x401, &r, nullptr);
    // A refusal leaves the entry's item as the caller set it, which is how panel_built notices.
    if (id < 0) return 0;
    entry->item = id;
    // The button starts disabled and is enabled by grad_update_state once a suitable object is
    // selected in its document.
    set_panel_enabled(*entry, false);
    return 0;
}

int grad_match_panel(const GradPanelEntry* entry, const void* key)
{
    return entry && entry->panel == key ? 0 : -1;
}
