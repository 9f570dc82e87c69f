/*
 * Replaces colours used in a document with similar ones from a colour table, through a modal
 * dialog and a menu entry served over the bus. On opening, collect gathers the distinct colours of
 * the objects; load_table fetches a table, and search or take gives a document colour its
 * replacement. Assignments are kept in DocColour and touch no object until OK, when apply
 * recolours the matching objects in one undo step. The lists can be filtered, so row numbers pass
 * through doc_rows and table_rows before they index a colour. col_match_init must run first,
 * because the shared state holds the menu id, undo name and last table file.
 */
#include "colour/colmatch.h"

#include "colour/ctab.h"
#include "core/arry.h"
#include "core/bus.h"
#include "core/busmodule.h"
#include "core/colour.h"
#include "core/dlg.h"
#include "core/dlgcombo.h"
#include "core/msgcodes.h"
#include "core/sysui.h"
#include "core/sysutil.h"
#include "document/menuface.h"
#include "document/statusface.h"
#include "document/windowface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "document/doccontext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int STR_MENU_ITEM = 1040;
constexpr int STR_UNDO_NAME = 1041;
constexpr MENU_TAG MENU_MANIPULATE = 768;
constexpr uint32_t BUS_MASK = 0x20000000;
constexpr int32_t BUS_PRIORITY = 100;

// The colour-table requests of the plug-in host.
enum : int32_t {
    HOST_CTAB_LOAD = 0xE01,
    HOST_CTAB_FREE = 0xE03,
    HOST_CTAB_NAME = 0xE04,
    HOST_CTAB_COLOURS = 0xE05,
    HOST_CTAB_OPEN_DIALOG = 0xE07,
    HOST_CTAB_RECENT_ADD = 0xE09,
    HOST_CTAB_RECENT_GET = 0xE0A,
};

enum : int {
    CTL_SEARCH = 4,
    CTL_DOC_LIST = 5,
    CTL_FORGET = 6,
    CTL_ALL_OBJECTS = 7,
    CTL_SELECTED_OBJECTS = 8,
    CTL_TABLE_NAME = 9,
    CTL_RECENT = 10,
    CTL_OPEN = 11,
    CTL_TABLE_LIST = 12,
    CTL_TAKE = 13,
    CTL_ALL_COLOURS = 14,
    CTL_FOUND_COLOURS = 15,
    CTL_DOC_STRIP = 16,
    CTL_TABLE_STRIP = 17,
    CTL_STRIP_FRAME = 18,
};

// Entry flags of the document colours and marks of the lists.
enum : int32_t {
    DC_SELECTED = 0x1,
    DC_ASSIGNED = 0x2,
    MARK_ASSIGNED = 0x3E,
    MARK_CANDIDATE = 0x2A,
};

struct MatchState {
    BusSubscriber* sub = nullptr;
    MENU_TAG menu_id = 0;
    // Loaded again when the dialog next opens; an empty name means that no table has been chosen
    // yet.
    FILE_SPEC table_file{};
    char undo_name[CTAB_NAME_SIZE] = "Colormatch";
};

MatchState* state = nullptr;

struct Candidate {
    int32_t index;
    uint32_t distance;
};

// One distinct colour of the document with what was found for it. The replacement is a copy, so it
// outlasts the table it came from.
struct DocColour {
    int32_t flags = 0;
    ColorSpec colour{};
    int32_t packed = 0;
    std::vector<Candidate> candidates;
    int32_t assigned_index = 0;  // index + 1, 0 for none
    ColorSpec assigned{};
};

struct MatchDialog {
    DocContext* doc = nullptr;
    std::vector<DocColour> colours;
    OwnerDrawList* doc_list = nullptr;
    std::vector<int> doc_rows;  // list 5 row -> colour
    int doc_selected = -1;      // the one selected colour, -1 none
    OwnerDrawList* table_list = nullptr;
    std::vector<int> table_rows;  // list 12 row -> table colour
    int table_selected = -1;
    FILE_SPEC file{};
    ColorTable* table = nullptr;
    ArryHeader* table_colours = nullptr;
    int scope = CTL_ALL_OBJECTS;
    int view = CTL_ALL_COLOURS;
};

// Brings a record to red, green and blue on the 0 to 255 scale. An RGB record keeps them in c, m
// and y; for CMYK, c 20 with k 30 leaves 50, and 50 x 2.55 truncates to 127.
void rgb_of(const ColorSpec& s, int rgb[3])
{
    if (s.model == COLOR_MODEL_RGB) {
        rgb[0] = s.c, rgb[1] = s.m, rgb[2] = s.y;
        return;
    }
    const int32_t parts[3] = {s.c, s.m, s.y};
    for (int i = 0; i < 3; ++i) {
        long long v = 100LL - parts[i] - s.k;
        if (v < 0) v = 0;
        rgb[i] = int(double(v) * 2.55);
    }
}

int table_count(const MatchDialog* d)
{
    return d->table_colours ? arry_count(d->table_colours) : 0;
}

// Does no checking: the caller makes sure that a table is loaded and that i is below table_count.
const ColorSpec* table_colour(const MatchDialog* d, int i)
{
    return reinterpret_cast<const ColorSpec*>(d->table_colours->data) + i;
}

// Walks the objects in document order and adds an entry when a colour is met for the first time.
// The same numbers under another name make a separate entry. Objects that lock their colour are
// left out, as apply does not recolour them.
void collect(MatchDialog* d)
{
    for (DocObject* o = d->doc->first_object; o; o = o->next) {
        if (o->opmask & OPM_COLOR) continue;
        bool known = false;
        for (const DocColour& c : d->colours)
            if (col_match_same(c.colour, o->color_spec)) known = true;
        if (known) continue;
        DocColour c;
        c.colour = o->color_spec;
        c.packed = int32_t(o->color);
        if (sel_is_selected(d->doc, o)) c.flags |= DC_SELECTED;
        d->colours.push_back(c);
    }
}

OwnerDrawItem item_of(const ColorSpec& s, int32_t packed, int mark)
{
    OwnerDrawItem it{};
    it.flags = ODI_SWATCH | (mark ? ODI_CHECK | (mark << 8) : 0);
    it.color = packed & 0xFFFFFF;
    std::memcpy(it.text, s.name, COLORSPEC_NAME_SIZE);
    // Set by hand, because a name that fills its field brings no terminator.
    it.text[COLORSPEC_NAME_SIZE] = 0;
    return it;
}

// Reads the selection from the control and turns rows into indexes of colours. It relies on
// doc_rows still describing what the list shows.
std::vector<int> selected_colours(WINDOW dlg, const MatchDialog* d)
{
    std::vector<int> v;
    WINDOW list = xvt_win_get_ctl(dlg, CTL_DOC_LIST);
    for (size_t row = 0; row < d->doc_rows.size(); ++row)
        if (xvt_list_is_sel(list, int(row))) v.push_back(d->doc_rows[row]);
    return v;
}

void fill_doc_list(WINDOW dlg, MatchDialog* d)
{
    // Must be read before doc_rows is cleared. It holds colour indexes, since the filter can move
    // rows: when just colours 1 and 3 are shown, colour 3 sits in row 1.
    const std::vector<int> keep = selected_colours(dlg, d);
    d->doc_rows.clear();
    std::vector<OwnerDrawItem> items;
    for (size_t i = 0; i < d->colours.size(); ++i) {
        const DocColour& c = d->colours[i];
        if (d->scope == CTL_SELECTED_OBJECTS && !(c.flags & DC_SELECTED)) continue;
        d->doc_rows.push_back(int(i));
        items.push_back(item_of(c.colour, c.packed, (c.flags & DC_ASSIGNED) ? MARK_ASSIGNED : 0));
    }
    dlg_combo_set_items(d->doc_list, items.data(), int(items.size()));
    WINDOW list = xvt_win_get_ctl(dlg, CTL_DOC_LIST);
    for (size_t row = 0; row < d->doc_rows.size(); ++row)
        if (std::find(keep.begin(), keep.end(), d->doc_rows[row]) != keep.end()) xvt_list_set_sel(list, int(row), true);
}

// Refills the table list for the current view: the whole table, or the candidates of the single
// selected document colour. The latter is empty when none or several are selected.
void fill_table_list(WINDOW dlg, MatchDialog* d)
{
    const int keep = d->table_selected;
    d->table_rows.clear();
    const DocColour* sel = d->doc_selected >= 0 ? &d->colours[size_t(d->doc_selected)] : nullptr;
    if (d->view == CTL_FOUND_COLOURS) {
        if (sel)
            for (const Candidate& c : sel->candidates) d->table_rows.push_back(c.index);
    } else {
        for (int i = 0; i < table_count(d); ++i) d->table_rows.push_back(i);
    }
    std::vector<OwnerDrawItem> items;
    for (int index : d->table_rows) {
        if (index < 0 || index >= table_count(d)) continue;
        const ColorSpec& s = *table_colour(d, index);
        int mark = 0;
        if (sel) {
            for (const Candidate& c : sel->candidates)
                if (c.index == index) mark = MARK_CANDIDATE;
            // Checked after the candidates so that the assigned mark wins. An assigned_index of 5
            // belongs to table colour 4.
            if (sel->assigned_index == index + 1) mark = MARK_ASSIGNED;
        }
        int32_t packed = 0;
        col_spec_to_rgb(&s, &packed);
        items.push_back(item_of(s, packed, mark));
    }
    dlg_combo_set_items(d->table_list, items.data(), int(items.size()));
    // The selection survives if its colour is still listed; otherwise it stays at -1 and
    // show_state disables taking.
    d->table_selected = -1;
    for (size_t row = 0; row < d->table_rows.size(); ++row)
        if (d->table_rows[row] == keep) {
            xvt_list_set_sel(xvt_win_get_ctl(dlg, CTL_TABLE_LIST), int(row), true);
            d->table_selected = keep;
        }
}

void show_state(WINDOW dlg, MatchDialog* d)
{
    const std::vector<int> sel = selected_colours(dlg, d);
    dlg_enable_item(dlg, CTL_SEARCH, !sel.empty() && d->table_colours);
    dlg_enable_item(dlg, CTL_TAKE, d->doc_selected >= 0 && d->table_selected >= 0);
    const bool both = d->doc_selected >= 0 && d->table_selected >= 0 && d->table_selected < table_count(d);
    for (int id : {CTL_STRIP_FRAME, CTL_DOC_STRIP, CTL_TABLE_STRIP}) dlg_show_item(dlg, id, both);
    if (both) {
        auto paint = [&](int id, int32_t packed) {
            uint32_t v = uint32_t(packed);
            xvt_ctl_set_color_component(xvt_win_get_ctl(dlg, id), XVT_COLOR_BACKGROUND,
                                        XVT_MAKE_COLOR((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
        };
        paint(CTL_DOC_STRIP, d->colours[size_t(d->doc_selected)].packed);
        int32_t packed = 0;
        col_spec_to_rgb(table_colour(d, d->table_selected), &packed);
        paint(CTL_TABLE_STRIP, packed);
    }
}

void fill_recent(WINDOW dlg, bool select_first)
{
    WINDOW combo = xvt_win_get_ctl(dlg, CTL_RECENT);
    xvt_list_clear(combo);
    FILE_SPEC recent[CTAB_RECENT_MAX] = {};
    int n = CTAB_RECENT_MAX;
    // n goes in as the room in the array and is replaced by the returned count.
    n = ctab_host_request(HOST_CTAB_RECENT_GET, recent, &n);
    for (int i = 0; i < n; ++i) {
        char path[1300] = "";
        if (sys_filespec_to_path(&recent[i], path, 1) != 0) std::snprintf(path, sizeof path, "%s", recent[i].name);
        // Rows are added in the order of the recent list, because the selection handler uses the
        // row as an index into it.
        xvt_list_add(combo, -1, path);
    }
    if (select_first && n > 0) xvt_list_set_sel(combo, 0, true);
}

// Clears both pointers, so it can run again on the same dialog, as it does when finish, the
// destroy event and col_match_dialog follow one another.
void free_table(MatchDialog* d)
{
    if (d->table) ctab_host_request(HOST_CTAB_FREE, d->table, nullptr);
    d->table = nullptr;
    d->table_colours = nullptr;
}

// The file into the dialog's table: recent list, name, remembered file;
// the candidates found so far are forgotten, the assignments stay.
void load_table(WINDOW dlg, MatchDialog* d, const FILE_SPEC& file)
{
    FILE_SPEC f = file;
    ctab_host_request(HOST_CTAB_RECENT_ADD, &f, nullptr);
    free_table(d);
    ColorTable* table = nullptr;
    if (ctab_host_request(HOST_CTAB_LOAD, &f, &table) == 0 && table) {
        d->table = table;
        ctab_host_request(HOST_CTAB_COLOURS, table, &d->table_colours);
        char name[CTAB_NAME_SIZE] = "";
        ctab_host_request(HOST_CTAB_NAME, table, name);
        xvt_vobj_set_title(xvt_win_get_ctl(dlg, CTL_TABLE_NAME), name);
    } else {
        sys_beep();
        xvt_vobj_set_title(xvt_win_get_ctl(dlg, CTL_TABLE_NAME), "");
    }
    d->file = f;
    state->table_file = f;
    // Candidates and the table selection are indexes into the old table; kept, they would point at
    // unrelated colours of the new one.
    for (DocColour& c : d->colours) c.candidates.clear();
    d->table_selected = -1;
    fill_recent(dlg, true);
    fill_doc_list(dlg, d);
    fill_table_list(dlg, d);
}

// Finds the nearest table colours for each selected document colour and assigns the best at once,
// replacing an earlier choice. Ties go to the colour that stands first in the table, since an
// equal distance displaces nothing and the sort is stable.
void search(WINDOW dlg, MatchDialog* d)
{
    const int n = table_count(d);
    if (!n) return;
    auto nearer = [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; };
    for (int index : selected_colours(dlg, d)) {
        DocColour& c = d->colours[size_t(index)];
        c.candidates.clear();
        for (int i = 0; i < n; ++i) {
            const uint32_t dist = col_match_distance(c.colour, *table_colour(d, i));
            if (int(c.candidates.size()) < COLMATCH_CANDIDATES) {
                c.candidates.push_back({i, dist});
                // Sorted as soon as it is full, because from here on back() has to be the
                // farthest: with 90 there, a colour at 90 is passed over and one at 89 takes its
                // place.
                if (int(c.candidates.size()) == COLMATCH_CANDIDATES)
                    std::stable_sort(c.candidates.begin(), c.candidates.end(), nearer);
            } else if (dist < c.candidates.back().distance) {
                c.candidates.back() = {i, dist};
                std::stable_sort(c.candidates.begin(), c.candidates.end(), nearer);
            }
        }
        // Needed for a table with fewer colours than the limit, whose candidates are still in
        // table order.
        std::stable_sort(c.candidates.begin(), c.candidates.end(), nearer);
        if (!c.candidates.empty()) {
            c.flags |= DC_ASSIGNED;
            c.assigned_index = c.candidates.front().index + 1;
            c.assigned = *table_colour(d, c.candidates.front().index);
        }
    }
    fill_doc_list(dlg, d);
    fill_table_list(dlg, d);
}

void take(WINDOW dlg, MatchDialog* d)
{
    if (d->doc_selected < 0 || d->table_selected < 0 || d->table_selected >= table_count(d)) return;
    DocColour& c = d->colours[size_t(d->doc_selected)];
    c.flags |= DC_ASSIGNED;
    c.assigned_index = d->table_selected + 1;
    c.assigned = *table_colour(d, d->table_selected);
    fill_doc_list(dlg, d);
    fill_table_list(dlg, d);
}

// Withdraws the assignments of the selected colours. Their candidates stay, so the found view
// still offers them.
void forget(WINDOW dlg, MatchDialog* d)
{
    for (int index : selected_colours(dlg, d)) {
        DocColour& c = d->colours[size_t(index)];
        c.flags &= ~DC_ASSIGNED;
        c.assigned_index = 0;
        std::memset(c.assigned.name, 0, sizeof c.assigned.name);
    }
    fill_doc_list(dlg, d);
    fill_table_list(dlg, d);
}

// Uses the same comparison as collect, so an object finds the entry it was gathered under. The
// pointer leads into d->colours and holds while that vector is unchanged.
const DocColour* assignment_of(const MatchDialog* d, const DocObject* o)
{
    for (const DocColour& c : d->colours)
        if ((c.flags & DC_ASSIGNED) && col_match_same(c.colour, o->color_spec)) return &c;
    return nullptr;
}

// Recolours every object whose colour has a table colour assigned, as one
// undo step; nothing to recolour leaves the document as it was.
void apply(MatchDialog* d)
{
    DocContext* doc = d->doc;
    // The targets are gathered before anything is changed, because the undo step needs their
    // number when it begins and must not begin at all for an empty list.
    std::vector<std::pair<DocObject*, const DocColour*>> targets;
    for (DocObject* o = doc->first_object; o; o = o->next) {
        if (d->scope == CTL_SELECTED_OBJECTS && !sel_is_selected(doc, o)) continue;
        // Asked again per object: a locked object can share its colour with one that is free to
        // change.
        if (o->opmask & OPM_COLOR) continue;
        if (const DocColour* c = assignment_of(d, o)) targets.emplace_back(o, c);
    }
    if (targets.empty()) return;
    const UndoRecFlags flags = URF_COMMON;
    undo_begin_objects_raw(doc, int32_t(targets.size()), flags, reinterpret_cast<intptr_t>(state->undo_name));
    // The undo step takes the old state of the targets, then the mark, then each new state after
    // its change. Recolouring before this loop would lose the old colours.
    for (auto& t : targets) undo_write_objects(doc, t.first, flags);
    undo_mark_after(doc);
    for (auto& t : targets) {
        DocObject* o = t.first;
        const ColorSpec& s = t.second->assigned;
        if (s.name[0]) o->color_spec = s;
        int32_t packed = 0;
        col_spec_to_rgb(&s, &packed);
        o->color = uint32_t(packed);
        if (doc->window) obj_invalidate(doc, o, 1);
        undo_write_objects(doc, o, flags);
    }
    doc_set_modified(doc, 1);
    if (doc->window) xvt_dwin_update(static_cast<WINDOW>(doc->window));
}

void finish(WINDOW dlg, MatchDialog* d, bool ok)
{
    if (ok) {
        // Has to come before the colours are cleared, since apply reads the assignments from them.
        apply(d);
        dlg_mark_ok();
    }
    dlg_combo_destroy(d->doc_list);
    dlg_combo_destroy(d->table_list);
    // Destroying the window brings the destroy event, which frees lists that are still set; null
    // keeps it from freeing these twice.
    d->doc_list = d->table_list = nullptr;
    free_table(d);
    d->colours.clear();
    xvt_vobj_destroy(dlg);
}

void check_radio(WINDOW dlg, int on, int off)
{
    WINDOW group[2] = {xvt_win_get_ctl(dlg, on), xvt_win_get_ctl(dlg, off)};
    xvt_ctl_check_radio_button(group[0], group, 2);
}

long col_match_dlg_proc(WINDOW dlg, EVENT* ev)
{
    auto* d = reinterpret_cast<MatchDialog*>(xvt_vobj_get_data(dlg));
    if (!d) return 0;
    switch (ev->type) {
    case E_CREATE:
        d->doc_list = dlg_combo_create(dlg, CTL_DOC_LIST, 0, 0, 0, nullptr, ODL_DIALOG_LIST | ODL_SWATCH | ODL_CHECK);
        d->table_list =
            dlg_combo_create(dlg, CTL_TABLE_LIST, 0, 0, 0, nullptr, ODL_DIALOG_LIST | ODL_SWATCH | ODL_CHECK);
        collect(d);
        check_radio(dlg, CTL_ALL_OBJECTS, CTL_SELECTED_OBJECTS);
        check_radio(dlg, CTL_ALL_COLOURS, CTL_FOUND_COLOURS);
        fill_recent(dlg, state->table_file.name[0] != 0);
        if (state->table_file.name[0])
            load_table(dlg, d, state->table_file);
        else {
            fill_doc_list(dlg, d);
            fill_table_list(dlg, d);
        }
        show_state(dlg, d);
        break;
    case E_DESTROY:
        if (d->doc_list) dlg_combo_destroy(d->doc_list);
        if (d->table_list) dlg_combo_destroy(d->table_list);
        d->doc_list = d->table_list = nullptr;
        free_table(d);
        break;
    case E_CLOSE:
        finish(dlg, d, false);
        break;
    case E_CONTROL: {
        const int id = ev->v.ctl.id;
        const bool dbl = ev->v.ctl.ci.v.lbox.dbl_click;
        switch (id) {
        case 1:
        case 2:
            finish(dlg, d, id == 1);
            // finish has destroyed the window, so show_state below must not be reached.
            return 0;
        case CTL_DOC_LIST: {
            const std::vector<int> sel = selected_colours(dlg, d);
            // Table marks, taking and the preview need one definite colour, so several selected
            // rows count as none here; search and forget still work on all of them.
            d->doc_selected = sel.size() == 1 ? sel.front() : -1;
            if (dbl)
                forget(dlg, d);
            else
                fill_table_list(dlg, d);
            break;
        }
        case CTL_TABLE_LIST: {
            const int row = xvt_list_get_sel_index(xvt_win_get_ctl(dlg, CTL_TABLE_LIST));
            d->table_selected = row >= 0 && row < int(d->table_rows.size()) ? d->table_rows[size_t(row)] : -1;
            if (dbl) take(dlg, d);
            break;
        }
        case CTL_SEARCH:
            search(dlg, d);
            break;
        case CTL_FORGET:
            forget(dlg, d);
            break;
        case CTL_TAKE:
            take(dlg, d);
            break;
        case CTL_ALL_OBJECTS:
        case CTL_SELECTED_OBJECTS:
            d->scope = id;
            check_radio(dlg, id, id == CTL_ALL_OBJECTS ? CTL_SELECTED_OBJECTS : CTL_ALL_OBJECTS);
            // Cleared first, or fill_doc_list would carry the old selection over into the new
            // filter.
            xvt_list_clear_sel(xvt_win_get_ctl(dlg, CTL_DOC_LIST));
            d->doc_selected = -1;
            fill_doc_list(dlg, d);
            fill_table_list(dlg, d);
            break;
        case CTL_ALL_COLOURS:
        case CTL_FOUND_COLOURS:
            d->view = id;
            check_radio(dlg, id, id == CTL_ALL_COLOURS ? CTL_FOUND_COLOURS : CTL_ALL_COLOURS);
            fill_table_list(dlg, d);
            break;
        case CTL_RECENT: {
            FILE_SPEC recent[CTAB_RECENT_MAX] = {};
            int n = CTAB_RECENT_MAX;
            n = ctab_host_request(HOST_CTAB_RECENT_GET, recent, &n);
            const int i = xvt_list_get_sel_index(xvt_win_get_ctl(dlg, CTL_RECENT));
            if (i >= 0 && i < n) load_table(dlg, d, recent[i]);
            break;
        }
        case CTL_OPEN: {
            FILE_SPEC f = state->table_file;
            if (ctab_host_request(HOST_CTAB_OPEN_DIALOG, &f, nullptr)) load_table(dlg, d, f);
            break;
        }
        default:
            break;
        }
        if (xvt_vobj_is_valid(dlg)) show_state(dlg, d);
        break;
    }
    default:
        break;
    }
    return 0;
}

}  // namespace

// A quarter of the squared distance in RGB, truncated; no root is needed for comparing. (200, 100,
// 50) and (190, 100, 70) give 100 + 400 = 500 and so 125. A difference of 1 in a single channel
// gives 0, so 0 does not prove equality.
uint32_t col_match_distance(const ColorSpec& a, const ColorSpec& b)
{
    int x[3], y[3];
    rgb_of(a, x);
    rgb_of(b, y);
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        const double dv = double(x[i]) - double(y[i]);
        sum += dv * dv;
    }
    const double d = sum * 0.25;
    // Record numbers far outside the scale could exceed 32 bits, where the cast would be
    // undefined.
    return d >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(d);
}

bool col_match_same(const ColorSpec& a, const ColorSpec& b)
{
    return a.c == b.c && a.m == b.m && a.y == b.y && a.k == b.k && std::strncmp(a.name, b.name, sizeof a.name) == 0;
}

// Creates the shared state and subscribes to the bus; a call while the state exists changes
// nothing. Returns 0, or -10 without memory.
int col_match_init()
{
    if (state) return 0;
    state = new (std::nothrow) MatchState;
    if (!state) return -10;
    state->sub = bus_subscribe(col_match_on_message, BUS_MASK, BUS_PRIORITY, 0);
    char name[CTAB_NAME_SIZE] = "";
    if (xvt_res_get_str(STR_UNDO_NAME, name, sizeof name) && name[0])
        std::snprintf(state->undo_name, sizeof state->undo_name, "%s", name);
    return 0;
}

int col_match_exit()
{
    bus_module_free(state, &MatchState::sub);
    return 0;
}

int col_match_on_message(uint32_t code, void* data, intptr_t)
{
    if (!state) return 0;
    auto* r = static_cast<const MsgRecMenu*>(data);
    switch (code) {
    case MENU_MSG_BUILT: {
        char title[64] = "Colormatch";
        xvt_res_get_str(STR_MENU_ITEM, title, sizeof title);
        MENU_TAG id = doc_menu_append(NULL_WIN, MENU_MANIPULATE, title, 0);
        // An id that is not positive is not stored, and a menu_id of 0 turns the update and
        // command branches off.
        if (id > 0) state->menu_id = id;
        break;
    }
    case MENU_MSG_UPDATE: {
        if (!state->menu_id || !r || !r->win) break;
        // The title is fetched just to learn whether this window's menu has the entry, so a short
        // buffer will do.
        char title[8];
        if (!xvt_menu_get_item_title(r->win, state->menu_id, title, sizeof title)) break;
        DocContext* doc = doc_of_window(r->win);
        const bool on = doc && doc->kind == WINKIND_DOCUMENT && doc->first_object;
        xvt_menu_set_item_enabled(r->win, state->menu_id, on);
        break;
    }
    case MENU_MSG_COMMAND:
        // The id is narrowed to 16 bits before it is compared with the command.
        if (r && state->menu_id && r->command == int16_t(state->menu_id) && r->doc) col_match_dialog(r->doc);
        break;
    default:
        break;
    }
    return 0;
}

int col_match_dialog(DocContext* doc)
{
    if (!doc || !state) return 0;
    MatchDialog* d = new (std::nothrow) MatchDialog;
    if (!d) return 0;
    d->doc = doc;
    const int result = dlg_run_modal(DLG_COLOR_MATCH, col_match_dlg_proc, reinterpret_cast<long>(d));
    // Does nothing if the dialog has freed the table already; otherwise the table would outlive d.
    free_table(d);
    delete d;
    return result;
}

// 0 until the menu has been built with the entry.
long col_match_menu_id()
{
    return state ? state->menu_id : 0;
}
