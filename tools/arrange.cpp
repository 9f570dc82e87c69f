/*
 * Lays the selected objects out beside each other within a page or given dimension, keeping a set
 * gap between them. The bus handler loads and saves one settings record, which the menu commands
 * and the dialog share, and passes menu commands on. A run turns each object's bounding box into a
 * rectangle, has the nesting find places for all of them, and notes corner and turned flag in the
 * rectangles; only then are the objects themselves moved, within one undo step. arrange_init must
 * have made the record first, and the commands respond once the menu bar has been built.
 */
#include "tools/arrange.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/busmodule.h"
#include "core/dlg.h"
#include "core/docrect.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "document/menuface.h"
#include "document/paintface.h"
#include "document/statusface.h"
#include "document/doccontext.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "document/waitcursor.h"
#include "tools/arrnest.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

constexpr uint32_t ARRANGE_CLASS_MASK = 0x38220000;
constexpr int32_t ARRANGE_PRIORITY = 8000;
constexpr const char* SECTION = "RectOptimizer";
// The panel: the layout dimension (plus one spacing) across, this along.
constexpr double PANEL_LENGTH = 200000.0;
constexpr double MAX_SECONDS = 30.0;
// The undo step: every selected object, common fields; "Verschieben".
constexpr UndoRecFlags UNDO_FLAGS = URF_ALL_OBJECTS | URF_COMMON;
constexpr intptr_t ACT_MOVE = 20;
constexpr UndoRecFlags AFTER_STATE = 0x3800004;

RectOptimizerSettings* g_settings = nullptr;

void* settings_record()
{
    return g_settings;
}

// The defaults repeat those arrange_init puts into the record, so a changed default belongs in
// both places.
const IniKey k_keys[] = {
    ini_int("Flags", INI_FIELD(RectOptimizerSettings, flags), ARR_PAGE_WIDTH, INI_RW | INI_KEEP),
    ini_double("Dist", INI_FIELD(RectOptimizerSettings, spacing), 10.0, INI_RW | INI_KEEP),
    ini_double("Height", INI_FIELD(RectOptimizerSettings, height), 500.0, INI_RW | INI_KEEP),
    ini_double("Width", INI_FIELD(RectOptimizerSettings, width), 500.0, INI_RW | INI_KEEP),
};
// The table is given a function instead of a pointer because the record is allocated only later,
// in arrange_init.
const IniTable k_table = ini_table(k_keys, settings_record);
const IniTable* const k_tables[] = {&k_table};

// The trace boxes of "OPTIMIZER_SHOWMESSAGES".
struct Trace {
    int16_t on = 0;
    // arrange_run_e2e makes a new Trace for each run, so the switch is read again every time.
    // Without application info or an ini file it stays 0.
    Trace()
    {
        if (app_info && ini_get_file()) ini_read_bool(app_get_ini_section(), "OPTIMIZER_SHOWMESSAGES", &on, 0);
    }
    void operator()(const char* text) const
    {
        if (on) dlg_message("%s", text);
    }
};

// The layout dimension and orientation the flags choose.
struct Layout {
    double dimension;
    bool vertical;
};

// The first flag found in this order wins, and with none set the page width counts. Vertical means
// that the dimension limits the objects along y while the layout grows along x.
Layout layout_of(const DocContext* doc, const RectOptimizerSettings* s)
{
    const int32_t f = s->flags;
    if (f & ARR_PAGE_HEIGHT) return {doc->page_height, true};
    if (f & ARR_PAGE_WIDTH) return {doc->page_width, false};
    if (f & ARR_GIVEN_HEIGHT) return {s->height, true};
    if (f & ARR_GIVEN_WIDTH) return {s->width, false};
    return {doc->page_width, false};
}

// One rectangle per selected object, in selection order; null when memory
// ran out.
bool collect(DocContext* doc, bool vertical, bool may_turn, CDocRectArray& array)
{
    for (DocObject* o = doc->current_object; o; o = o->chain_next) {
        auto* r = new (std::nothrow) CDocRect;
        if (!r) return false;
        // A rectangle's width runs across the panel, so a vertical layout swaps the axes: a box 30
        // wide and 80 high becomes a rectangle 80 wide and 30 high. place() swaps the corner back.
        const DRect& b = o->bbox;
        if (vertical)
            r->SetRect(b.bottom, b.top, b.left, b.right);
        else
            r->SetRect(b.left, b.right, b.bottom, b.top);
        r->SetDocObject(o);
        r->SetId(o->id);
        r->SetFlags(may_turn ? DOCRECT_MAY_TURN : 0);
        array.Add(r);
    }
    return true;
}

// The handles are computed from the frame, so the frame has to come first.
void recompute(DocContext* doc, DocObject* o)
{
    obj_calc_frame(o);
    obj_calc_handles(doc, o, o->frame, o->handles);
    obj_calc_bbox(doc, o);
}

// Turns and moves one object to its rectangle and writes its after-state.
void place(DocContext* doc, DocObject* o, const CDocRect& r, bool vertical)
{
    // Turning changes the box, so it is computed again before the shift below is measured from it.
    if (r.GetFlags() & DOCRECT_TURNED) {
        o->rotation = arrange_turn_angle(o->rotation);
        recompute(doc, o);
    }
    // The object's x and y need not be the corner of its box, so they are shifted by the distance
    // the box has to travel: with x = 12, box left 10 and target 0, x becomes 2.
    if (vertical) {
        o->x -= o->bbox.left - r.bottom;
        o->y -= o->bbox.bottom - r.left;
    } else {
        o->x -= o->bbox.left - r.left;
        o->y -= o->bbox.bottom - r.bottom;
    }
    // Frame, handles and box must match the new position before the after-state is written and the
    // move is broadcast.
    recompute(doc, o);
    if (o->type == OBJ_GROUP) undo_record_group(doc, o, undo_type_groups(o->type) | AFTER_STATE);
    if ((o->flags & OBJF_PAIR_MASTER) && o->partner)
        undo_write_objects(doc, o->partner, undo_type_groups(o->partner->type) | AFTER_STATE);
    undo_write_objects(doc, o, undo_type_groups(o->type) | AFTER_STATE);
    obj_broadcast(OBJ_MSG_MOVED, doc, o);
}

void tell_failure(int result, double layout)
{
    if (result == ARR_ERR_TOO_WIDE)
        dlg_message("Ein Objekt ist breiter als die Vorgabe von %.1f mm und kann nicht angeordnet werden.", layout);
    else
        dlg_message("%s", "Die Objekte konnten nicht angeordnet werden.");
}

// The placed part back into its rectangle (the turned rule of the
// optimiser's answer: a square part is never turned).
void take_placement(CDocRect& r, const NestPlacement& p, double s)
{
    // The placed sizes include the spacing, which is taken off before comparing. With spacing 10,
    // a part 30 wide and 80 high goes out as 40 by 90; if it comes back 90 wide and 40 long, W is
    // 80 and L is 30, so the sides are swapped and the part counts as turned.
    const double h = r.GetHeight(), w = r.GetWidth();
    const double L = p.placed_length - s, W = p.placed_width - s;
    const bool turned = (r.GetFlags() & DOCRECT_MAY_TURN) && std::fabs(W - h) < 0.01 && std::fabs(L - w) < 0.01 &&
                        std::fabs(h - w) > 0.01;
    r.SetFlags(turned ? (r.GetFlags() | DOCRECT_TURNED) : (r.GetFlags() & ~DOCRECT_TURNED));
    // The sides are not swapped for a turned part: place() reads only the corner and the flag, and
    // takes the size from the object itself.
    r.MoveTo(0, 0);
    r.Offset(p.width_at, p.length_at);
}

}  // namespace

// 0 gives 90, 30 gives 120 and so -60, and 90 gives 180 and so 0. At most one half turn is taken
// off, so the result keeps its range for angles above -180 and up to 180.
double arrange_turn_angle(double angle)
{
    const double a = angle + 90.0;
    return a > 90.0 ? a - 180.0 : a;
}

RectOptimizerSettings* arrange_settings()
{
    return g_settings;
}

// The answer is 0 even without memory; the record then stays null and the menu and settings
// functions do nothing. A second call keeps the record and its subscription.
int arrange_init()
{
    if (g_settings) return 0;
    g_settings = new (std::nothrow) RectOptimizerSettings{};
    if (!g_settings) return 0;
    g_settings->flags = ARR_PAGE_WIDTH;
    g_settings->width = 500.0;
    g_settings->height = 500.0;
    g_settings->spacing = 10.0;
    g_settings->subscription = bus_subscribe(arrange_on_message, ARRANGE_CLASS_MASK, ARRANGE_PRIORITY, 0);
    return 0;
}

int arrange_exit()
{
    bus_module_free(g_settings, &RectOptimizerSettings::subscription);
    return 0;
}

void arrange_load_settings()
{
    if (g_settings) ini_load_keys(SECTION, k_tables, 1, 0);
}

void arrange_save_settings()
{
    if (g_settings) ini_save_keys(SECTION, k_tables, 1, 0);
}

void arrange_menu_built()
{
    if (!g_settings) return;
    g_settings->settings_command = ARRANGE_CMD_SETTINGS;
    g_settings->arrange_command = ARRANGE_CMD_RUN;
}

// Until APP_MSG_STARTED arrives the record holds the defaults from arrange_init; saving happens on
// closing, while the record still exists.
int arrange_on_message(uint32_t code, void* data, intptr_t)
{
    switch (code) {
    case APP_MSG_STARTED:
        arrange_load_settings();
        break;
    case APP_MSG_CLOSING:
        arrange_save_settings();
        break;
    case MENU_MSG_BUILT:
        arrange_menu_built();
        break;
    case MENU_MSG_COMMAND:
        arrange_command(static_cast<MsgRecMenu*>(data));
        break;
    default:
        break;
    }
    return 0;
}

void arrange_update_menu(DocContext* doc)
{
    // The command id is known only after arrange_menu_built, so earlier refreshes leave the menu
    // alone.
    if (!doc || !g_settings || g_settings->arrange_command <= 0 || !doc->window) return;
    if (!doc_menu_has_id(g_settings->arrange_command)) return;
    const bool on = doc->kind == WINKIND_DOCUMENT && sel_count(doc, 0) >= 2;
    xvt_menu_set_item_enabled(doc->window, g_settings->arrange_command, on);
}

int arrange_command(MsgRecMenu* rec)
{
    if (!rec || !g_settings || !rec->doc || rec->doc->kind != WINKIND_DOCUMENT) return 0;
    if (rec->command <= 0) return 0;
    if (rec->command == g_settings->settings_command) {
        dlg_optimize_options(rec->doc, g_settings);
    } else if (rec->command == g_settings->arrange_command) {
        arrange_auto_run(rec->doc, g_settings);
        // The scroll bars reach where the objects went (beyond the page
        // when they do not fit on it), and the whole window is painted.
        doc_layout(rec->doc, 1);
    }
    return 0;
}

int arrange_auto_run(DocContext* doc, RectOptimizerSettings* settings)
{
    if (!doc) return -10;
    if (!settings) return -20;
    DocWaitCursor wait(doc);
    // A single object has nothing to be arranged against; this ends without a message.
    if (sel_count(doc, 0) < 2) return 0;
    const bool may_turn = (settings->flags & ARR_MAY_TURN) != 0;
    const Layout lay = layout_of(doc, settings);
    CDocRectArray array;
    if (!collect(doc, lay.vertical, may_turn, array)) {
        dlg_no_memory();
        return 0;
    }
    // The layout is found before anything moves: when it fails, nothing
    // changes and no undo step is made.
    const int placed = arrange_optimize(&array, lay.dimension, settings->spacing, 1);
    if (placed < 0) {
        tell_failure(placed, lay.dimension);
        return placed;
    }
    // place() writes the after-states, so all its calls must lie between the begin and the end of
    // the undo step.
    undo_begin_objects(doc, nullptr, UNDO_FLAGS, ACT_MOVE);
    for (int i = 0; i < array.GetSize(); ++i) {
        const CDocRect* r = array.GetAt(i);
        // The rectangle is matched to its object by id, and an id that finds no object is passed
        // over.
        DocObject* o = obj_find(doc, r->GetId());
        if (o) place(doc, o, *r, lay.vertical);
    }
    undo_end_objects(doc, nullptr);
    doc_set_modified(doc, 1);
    return 0;
}

// Method 0 and odd methods run the nesting; an even one such as 2 returns 0 and leaves the
// rectangles as they are.
int arrange_optimize(CDocRectArray* array, double layout, double spacing, int method)
{
    if (method == 0 || (method & 1)) return arrange_run_e2e(array, layout, spacing);
    return 0;
}

int arrange_run_e2e(CDocRectArray* array, double d, double s)
{
    if (!array) return 0;
    const Trace trace;
    trace("Menu Optimize");
    const int n = array->GetSize();
    std::vector<NestPart> parts;
    parts.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const CDocRect* r = array->GetAt(i);
        // Each part carries its spacing on one side per direction, and the panel is one spacing
        // wider to make up for the last part. With d = 100 and s = 10, two parts of 45 become 55
        // each and exactly fill 110, which is 45 + 10 + 45 on the real 100.
        parts.push_back({r->GetWidth() + s, r->GetHeight() + s, (r->GetFlags() & DOCRECT_MAY_TURN) != 0});
    }
    trace("Calling COM object with settings");
    NestRun run{d + s, PANEL_LENGTH, MAX_SECONDS};
    trace("Copying panel data to COM");
    trace("Copying part data to COM");
    std::vector<NestPlacement> placed;
    trace("Just before optimize");
    const int rc = nest_parts(parts, run, placed);
    trace("Just after optimize");
    if (rc == NEST_TOO_WIDE) return ARR_ERR_TOO_WIDE;
    // Placements belong to parts by index, so a differing count is a failure too. Both tests come
    // before the first rectangle is changed, which keeps them all untouched on error.
    if (rc != NEST_OK || placed.size() != size_t(n)) return ARR_ERR_NESTING;
    for (int i = 0; i < n; ++i) take_placement(*array->GetAt(i), placed[size_t(i)], s);
    trace("E2E completed");
    return n;
}
