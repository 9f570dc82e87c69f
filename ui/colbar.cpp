/*
 * Shows the colours of one table as a strip of swatches in a panel of each document window and
 * gives a clicked colour to the selection. A single ColBar record, made by col_bar_init before any
 * panel, holds the table, the first colour shown and the window last used, so the windows share
 * them. The table is the head of the recent list: choosing another puts it there, and refresh
 * loads it and passes it to update, which fills the swatches. Bus messages bring table changes,
 * window activation and the menu item; col_bar_item_cb takes the panel's clicks.
 */
#include "ui/colbar.h"

#include "colour/colchoice.h"
#include "colour/ctab.h"
#include "core/bus.h"
#include "core/busmodule.h"
#include "core/colour.h"
#include "core/dlgcombo.h"
#include "core/log.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "document/object.h"
#include "tools/ctabfull.h"
#include "ui/doccontext.h"
#include "ui/panel.h"
#include "ui/docwin.h"
#include "ui/menu.h"
#include "ui/viewlayout.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Nonzero while the whole-table window opened by whole_table is running.
int16_t col_bar_paint_suppressed = 0;

namespace {

constexpr int STR_MENU_ITEM = 2201;
constexpr int MENU_ANCHOR = 15;
constexpr uint32_t BAR_FLAGS = PANEL_RIGHT_OF_ANCHOR | PANEL_DOCK_BOTTOM | PANEL_KEEP_LAYOUT;  // 0x124
constexpr uint32_t BUS_MASK = 0x38220000;
constexpr int32_t BUS_PRIORITY = 8000;
constexpr int TIP_SIZE = 64;
constexpr int PAGE_WITHOUT_BAR = 50;
// Far more than a page step needs; scroll's limits turn it into a jump to the first or last page.
constexpr int CTRL_STEP = 10000000;

// One row of the fixed controls that stand before the swatches; col_bar_create copies it into the
// panel item.
struct BarItem {
    int32_t id;
    int32_t type;
    uint32_t flags;
    int32_t image;
    int32_t gap;
};

const BarItem bar_items[] = {
    {COLBAR_TABLES, PANEL_COMBO, 0x40010, 0, 0},
    {COLBAR_OPEN, PANEL_ICON_BUTTON, 0x10, 58, 0},
    {COLBAR_WHOLE_TABLE, PANEL_ICON_BUTTON, 0x10, 106, 8},
    {COLBAR_BACK_PAGE, PANEL_ICON_BUTTON, 0x10, 89, 0},
    {COLBAR_BACK_ONE, PANEL_ICON_BUTTON, 0x110, 90, 0},
    {COLBAR_FORWARD_ONE, PANEL_ICON_BUTTON, 0x10, 88, 0},
    {COLBAR_FORWARD_PAGE, PANEL_ICON_BUTTON, 0x110, 87, 0},
};
constexpr int BAR_BUTTONS = int(sizeof bar_items / sizeof bar_items[0]);
// Swatch i sits at panel item BAR_BUTTONS + i, so a control added above needs the totals adjusted.
static_assert(BAR_BUTTONS + COLBAR_SWATCHES == COLBAR_ITEMS, "the bar holds 100 items");

struct Tip {
    char text[TIP_SIZE];
};

// The module's state, common to all windows. The entries of colours and tips match by index, and
// indexes below count are valid in both.
struct ColBar {
    BusSubscriber* sub = nullptr;
    MENU_TAG menu_id = 0;
    // Table index of the colour in the first swatch.
    int start = 0;
    int slots = COLBAR_SWATCHES;
    ColorTable table{};
    bool loaded = false;
    int count = 0;
    std::vector<ColorSpec> colours;
    std::vector<Tip> tips;
    // May outlive its window, so it is read through current(), which checks it.
    DocContext* current = nullptr;
};

// Null until col_bar_init, so the public functions test it before use.
ColBar* bar = nullptr;

bool shown()
{
    // Without options the bar counts as visible.
    return !app_options || app_options->colorbar_visible != 0;
}

// The document windows' drawing area ends above the bar while it is shown.
void sync_bottom()
{
    if (app_options) app_options->colorbar_bottom = shown() ? 1 : 0;
}

// The document's context when it still has a listed window.
bool alive(const DocContext* doc)
{
    // Compares addresses and never reads through doc, so it can be asked about a context that is
    // already gone.
    if (!doc) return false;
    for (WINDOW w = docwin_list_first(); w; w = docwin_list_next())
        if (docwin_context_of(w) == doc) return true;
    return false;
}

DocContext* current()
{
    if (bar && !alive(bar->current)) bar->current = nullptr;
    return bar ? bar->current : nullptr;
}

OwnerDrawList* list_of(DocContext* doc)
{
    // Null also tells update and refresh that the window has no usable bar.
    if (!doc || !docwin_of(doc)->colour_bar) return nullptr;
    int32_t i = panel_find_item(docwin_of(doc)->colour_bar, COLBAR_TABLES);
    return i < 0 ? nullptr : docwin_of(doc)->colour_bar->items[i].combo;
}

void unload()
{
    ctab_free(&bar->table);
    bar->loaded = false;
    bar->count = 0;
    bar->colours.clear();
    bar->tips.clear();
}

// The head of the recent list into the module's own table; the bar stays
// empty without one or when it cannot be read.
void load()
{
    // Emptying first means that every early return below leaves an empty bar, not the previous
    // table.
    unload();
    FILE_SPEC head{};
    if (ctab_recent_get(&head, 1) < 1) return;
    if (ctab_load(&bar->table, &head) != 0) return;
    bar->table.file = head;
    bar->loaded = true;
    const int n = ctab_count(&bar->table);
    // Both lists are sized or neither is kept: running out of memory drops the table again.
    try {
        bar->colours.resize(size_t(n));
        bar->tips.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        unload();
        return;
    }
    for (int i = 0; i < n; ++i) {
        ColorSpec& s = bar->colours[size_t(i)];
        ctab_get_color(&bar->table, i, &s, nullptr, nullptr);
        // One byte longer than the name field and zeroed, so the text ends even when the field is
        // filled completely.
        char name[COLORSPEC_NAME_SIZE + 1] = {};
        std::memcpy(name, s.name, COLORSPEC_NAME_SIZE);
        // Gives texts like "Name:CMYK"; a model other than CMYK is labelled RGB, and long names
        // are cut to the tip's size.
        std::snprintf(bar->tips[size_t(i)].text, TIP_SIZE, "%s:%s", name, s.model == COLOR_MODEL_CMYK ? "CMYK" : "RGB");
    }
    // Set last, so a table counts as usable just when its colours and tips are filled.
    bar->count = n;
}

void update(DocContext* doc)
{
    PropPanel* p = doc ? docwin_of(doc)->colour_bar : nullptr;
    if (!p || !list_of(doc)) return;
    // Runs over consecutive ids. The controls start disabled and stay so on the early return for
    // an empty table.
    for (int32_t id = COLBAR_FORWARD_PAGE; id <= COLBAR_WHOLE_TABLE; ++id) panel_enable_item(p, id, 0);
    if (!bar->loaded) load();
    if (bar->count <= 0) {
        for (int i = 0; i < COLBAR_SWATCHES; ++i) panel_hide_item(p, COLBAR_FIRST_SWATCH + i, 1);
        panel_redraw(p, 0);
        panel_redraw(p, 2);
        return;
    }
    // With 120 colours and start 100, 20 swatches are filled; with start 0 the number of slots is
    // the limit. The rest are hidden.
    int n = bar->count - bar->start;
    if (n > bar->slots) n = bar->slots;
    if (n < 0) n = 0;
    for (int i = 0; i < COLBAR_SWATCHES; ++i) {
        const int32_t id = COLBAR_FIRST_SWATCH + i;
        if (i < n) {
            const int k = bar->start + i;
            int32_t packed = 0;
            col_spec_to_rgb(&bar->colours[size_t(k)], &packed);
            panel_hide_item(p, id, 0);
            panel_set_item_value(p, id, packed);
            int32_t index = panel_find_item(p, id);
            if (index >= 0) p->items[index].tooltip_text = bar->tips[size_t(k)].text;
        } else {
            panel_hide_item(p, id, 1);
        }
    }
    panel_redraw(p, 0);
    int visible = 0;
    // Being filled does not mean being seen: swatches the panel could not place are left out, and
    // the arrows depend on the number that were.
    for (int i = 0; i < n; ++i) {
        int32_t index = panel_find_item(p, COLBAR_FIRST_SWATCH + i);
        if (index >= 0 && !(p->items[index].flags & PITEM_UNPLACED) && p->items[index].rect.left > 0) ++visible;
    }
    // With start 20, 30 visible and 60 colours, 50 is below 60, so there is more to the right.
    const bool right = bar->start + visible < bar->count;
    const bool left = bar->start > 0;
    panel_enable_item(p, COLBAR_FORWARD_PAGE, right);
    panel_enable_item(p, COLBAR_FORWARD_ONE, right);
    panel_enable_item(p, COLBAR_BACK_PAGE, left);
    panel_enable_item(p, COLBAR_BACK_ONE, left);
    panel_enable_item(p, COLBAR_WHOLE_TABLE, 1);
    log_trace("Start=%d, ColorCount=%d, nRectCountVisible=%d, bEnableLeft=%d, bEnableRight=%d\n", bar->start,
              bar->count, visible, left ? 1 : 0, right ? 1 : 0);
    panel_redraw(p, 2);
}

// The window's list of recent tables (file names), the table loaded anew
// and shown from its first colour.
void refresh(DocContext* doc)
{
    OwnerDrawList* list = list_of(doc);
    // Without the list nothing is loaded either, and the shared table and start stay as they are.
    if (!list) return;
    FILE_SPEC recent[CTAB_RECENT_MAX] = {};
    const int n = ctab_recent_get(recent, CTAB_RECENT_MAX);
    std::vector<OwnerDrawItem> items(size_t(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) {
        std::memset(&items[size_t(i)], 0, sizeof items[size_t(i)]);
        std::snprintf(items[size_t(i)].text, sizeof items[size_t(i)].text, "%s", recent[i].name);
    }
    dlg_combo_set_items(list, items.data(), n > 0 ? n : 0);
    // Row 0 is the head of the recent list, the very table that load reads next.
    dlg_combo_set_sel(list, n > 0 ? 0 : -1);
    load();
    // The old position means nothing in another table.
    bar->start = 0;
    update(doc);
}

int page_of(DocContext* doc)
{
    if (!doc || !docwin_of(doc)->colour_bar) return PAGE_WITHOUT_BAR;
    return panel_count_placed(docwin_of(doc)->colour_bar, 0) - 6;
}

void scroll(DocContext* doc, int32_t item, bool control)
{
    const int page = page_of(doc);
    int step = 1;
    if (item == COLBAR_FORWARD_PAGE || item == COLBAR_BACK_PAGE) {
        // A page of 50 moves by 40, so some of the old colours stay in sight; small pages still
        // move by 10.
        step = page * 8 / 10;
        if (step < 10) step = 10;
        // Control works on the page arrows alone; the single steps ignore it.
        if (control) step = CTRL_STEP;
    }
    const bool forward = item == COLBAR_FORWARD_PAGE || item == COLBAR_FORWARD_ONE;
    long long start = forward ? (long long)bar->start + step : (long long)bar->start - step;
    if (start < 0) start = 0;
    // Stops at the last full page. With 30 colours and a page of 50 this gives -20, which is why
    // the lower limit is applied once more.
    if (start > bar->count - page) start = bar->count - page;
    if (start < 0) start = 0;
    if (start == bar->start) return;
    bar->start = int(start);
    update(doc);
}

// Gives colour index to the selection of a document window, or tells the
// other windows (the point editor) of it.
void apply(DocContext* doc, int index)
{
    // The index counts in the table, not in the strip. The range test keeps a click from reading
    // past the colours.
    if (!doc || index < 0 || index >= bar->count) return;
    ColorSpec spec = bar->colours[size_t(index)];
    int32_t packed = 0;
    col_spec_to_rgb(&spec, &packed);
    if (doc->kind == WINKIND_DOCUMENT) {
        col_set_selection_color(doc, nullptr, 1, 1, &spec, &packed);
        return;
    }
    // The record and the colour it points to are locals, so receivers can use them just during the
    // broadcast.
    MsgColorRecord rec{};
    rec.tag = MSGREC_COLOR;
    rec.size = int32_t(sizeof rec);
    rec.doc = doc;
    rec.obj = nullptr;
    rec.colour = &spec;
    bus_broadcast(VIEW_MSG_COLOR_PICKED, &rec, 0);
}

void whole_table(DocContext* doc)
{
    PropPanel* p = docwin_of(doc)->colour_bar;
    OwnerDrawList* list = list_of(doc);
    if (!p || !bar->table.colors) return;
    RCT button{}, combo{};
    panel_get_item_rect(p, COLBAR_WHOLE_TABLE, &button);
    panel_get_item_rect(p, COLBAR_TABLES, &combo);
    PNT pts[3] = {{button.top, button.left}, {p->rect.top, p->rect.left}, {combo.top, combo.left}};
    // A list with a window of its own is measured by its own rectangle instead of the panel's.
    if (list && list->hwnd) pts[2] = PNT{list->rect.top, list->rect.left};
    xvt_vobj_translate_points(doc->window, NULL_WIN, pts, 3);
    // Taken from the panel's own rectangle; the translation moves the corners but not the size.
    const int height = p->rect.bottom - p->rect.top;
    const int width = p->rect.right - p->rect.left;
    col_bar_paint_suppressed = 1;
    int chosen = dlg_ctab_full(doc->window, bar->table.colors, pts[0].h, pts[1].v, pts[1].h + width, pts[1].v + height,
                               pts[2].h, 0, 0);
    col_bar_paint_suppressed = 0;
    // A negative answer means no choice. Otherwise it is a table index and needs no start added.
    if (chosen >= 0) apply(doc, chosen);
}

void open_table()
{
    FILE_SPEC file{};
    // Offers the current table's file as the starting point; the record stays empty if there is
    // none.
    ctab_recent_get(&file, 1);
    if (!ctab_choose_open_file(&file)) return;
    // Must precede refresh, which loads whatever heads the recent list.
    ctab_recent_add(&file);
    refresh(current());
}

void choose_recent(int index)
{
    FILE_SPEC recent[CTAB_RECENT_MAX] = {};
    const int n = ctab_recent_get(recent, CTAB_RECENT_MAX);
    // Row 0 is the table already shown, so picking it changes nothing.
    if (index <= 0 || index >= n) return;
    ctab_recent_add(&recent[index]);
    refresh(current());
}

DocContext* doc_of_panel(PropPanel* panel)
{
    for (WINDOW w = docwin_list_first(); w; w = docwin_list_next())
        if (DocContext* d = docwin_context_of(w); d && docwin_of(d)->colour_bar == panel) return d;
    return nullptr;
}

const ObjMsgRecord* object_record(void* data)
{
    // Bus data has no type, so the tag is checked before other fields are read.
    auto* r = static_cast<const ObjMsgRecord*>(data);
    return r && r->tag == OBJ_MSG_RECORD_TAG ? r : nullptr;
}

}  // namespace

int col_bar_init()
{
    // A second call keeps the existing state and subscription.
    if (bar) return 0;
    bar = new (std::nothrow) ColBar;
    if (!bar) return -10;
    bar->sub = bus_subscribe(col_bar_on_message, BUS_MASK, BUS_PRIORITY, 0);
    bar->slots = COLBAR_SWATCHES;
    return 0;
}

int col_bar_exit()
{
    if (!bar) return 0;
    // Comes first because it works on the record that the next call releases.
    unload();
    bus_module_free(bar, &ColBar::sub);
    return 0;
}

PropPanel* col_bar_create(DocContext* doc)
{
    if (!doc || !doc->window || !bar) return nullptr;
    PropPanel* p = panel_new(doc->window, COLBAR_ITEMS, BAR_FLAGS, col_bar_item_cb);
    if (!p) return nullptr;
    for (int i = 0; i < BAR_BUTTONS; ++i) {
        PropPanelItem& it = p->items[i];
        const BarItem& row = bar_items[i];
        it.id = row.id;
        it.gap = row.gap;
        it.drawn_type = -1;
        if (row.type == PANEL_COMBO) {
            panel_make_edit_item(p, &it, 160, 150, row.flags, 0);
            // The list's visibility is set separately from the panel's, here and in
            // col_bar_toggle.
            if (it.combo) dlg_combo_show(it.combo, shown() ? 0 : 1);
        } else {
            it.type = row.type;
            it.flags = row.flags;
            it.value.i = row.image;
        }
    }
    for (int i = 0; i < COLBAR_SWATCHES; ++i) {
        PropPanelItem& it = p->items[BAR_BUTTONS + i];
        it.id = COLBAR_FIRST_SWATCH + i;
        it.type = PANEL_SWATCH;
        it.flags = 0x80010;
        it.drawn_type = -1;
    }
    // Points into the document context, which therefore has to live as long as the panel.
    p->anchor = &doc->view.vruler_rect;
    panel_set_hidden(p, shown() ? 0 : 1);
    sync_bottom();
    // Must be set before refresh, which finds the panel and its list through the window.
    docwin_of(doc)->colour_bar = p;
    bar->current = doc;
    refresh(doc);
    return p;
}

int col_bar_on_message(uint32_t code, void* data, intptr_t)
{
    if (!bar) return 0;
    switch (code) {
    case VIEW_MSG_COLOR_TABLES: {
        load();
        const ObjMsgRecord* r = object_record(data);
        if (r && r->doc) refresh(current());
        break;
    }
    case WIN_MSG_ACTIVATED: {
        const ObjMsgRecord* r = object_record(data);
        // Activating a window of another kind leaves the last document window current.
        if (r && r->doc && r->doc->kind == WINKIND_DOCUMENT) bar->current = r->doc;
        break;
    }
    case MENU_MSG_BUILT: {
        char title[64] = "~Farbleiste";
        xvt_res_get_str(STR_MENU_ITEM, title, sizeof title);
        MENU_TAG id = menu_insert_item(NULL_WIN, MENU_ANCHOR, title, 0);
        if (id > 0) bar->menu_id = id;
        break;
    }
    case MENU_MSG_UPDATE: {
        auto* r = static_cast<const MsgRecMenu*>(data);
        if (!bar->menu_id || !r || !r->win) break;
        char title[8];
        // Used as a test whether this window's menu has the item at all; the text itself is not
        // needed.
        if (!xvt_menu_get_item_title(r->win, bar->menu_id, title, sizeof title)) break;
        xvt_menu_set_item_enabled(r->win, bar->menu_id, true);
        xvt_menu_set_item_checked(r->win, bar->menu_id, shown());
        break;
    }
    case MENU_MSG_COMMAND: {
        auto* r = static_cast<const MsgRecMenu*>(data);
        // The command is compared in 16 bits, so the id is narrowed the same way.
        if (r && bar->menu_id && r->command == int16_t(bar->menu_id)) col_bar_toggle();
        break;
    }
    default:
        break;
    }
    return 0;
}

void col_bar_toggle()
{
    if (!app_options) return;
    app_options->colorbar_visible = app_options->colorbar_visible ? 0 : 1;
    const int hide = shown() ? 0 : 1;
    // Precedes view_layout, so that the windows are laid out with the new lower edge.
    sync_bottom();
    for (WINDOW w = docwin_list_first(); w; w = docwin_list_next()) {
        DocContext* doc = docwin_context_of(w);
        if (!doc || !docwin_of(doc)->colour_bar) continue;
        panel_set_hidden(docwin_of(doc)->colour_bar, hide);
        if (OwnerDrawList* list = list_of(doc)) dlg_combo_show(list, hide);
        view_layout(doc, 1);
    }
    // A second pass, because the first skips windows without a bar and their menus need the check
    // mark too.
    for (WINDOW w = docwin_list_first(); w; w = docwin_list_next())
        if (bar && bar->menu_id) xvt_menu_set_item_checked(w, bar->menu_id, shown());
}

// Returns 1 when the event was used, else 0. The panel's window becomes current first, so that the
// table functions refresh the bar that was clicked.
int16_t col_bar_item_cb(PropPanel* panel, int32_t item, int32_t reason, int32_t state, int32_t modifiers)
{
    if (!bar) return 0;
    DocContext* doc = doc_of_panel(panel);
    if (!doc) return 0;
    bar->current = doc;
    if (reason == PANEL_REASON_SELECT && item == COLBAR_TABLES) {
        // For a selection, state is the row in the list of recent tables.
        choose_recent(state);
        return 1;
    }
    if (reason != PANEL_REASON_CLICK) return 0;
    if (item >= COLBAR_FIRST_SWATCH && item < COLBAR_FIRST_SWATCH + COLBAR_SWATCHES) {
        // With start 40, the third swatch stands for colour 42.
        apply(doc, bar->start + (item - COLBAR_FIRST_SWATCH));
        return 1;
    }
    switch (item) {
    case COLBAR_FORWARD_PAGE:
    case COLBAR_FORWARD_ONE:
    case COLBAR_BACK_PAGE:
    case COLBAR_BACK_ONE:
        scroll(doc, item, (modifiers & PANEL_MOD_CONTROL) != 0);
        return 1;
    case COLBAR_WHOLE_TABLE:
        whole_table(doc);
        return 1;
    case COLBAR_OPEN:
        open_table();
        return 1;
    default:
        return 0;
    }
}

int col_bar_start()
{
    return bar ? bar->start : 0;
}

int col_bar_count()
{
    return bar ? bar->count : 0;
}

long col_bar_menu_id()
{
    return bar ? bar->menu_id : 0;
}
