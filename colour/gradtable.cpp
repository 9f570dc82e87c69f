// The colour-table view of the gradient editor: the recent colour tables,
// a button to choose another table file and the colours of the current
// table, one of which a click puts into the mixer's fields. The view's
// table and lists stay in the gradient module's state between runs of the
// editor; the tables are reached through the host's colour-table requests.
#include "colour/gradedit.h"

#include "colour/ctab.h"
#include "core/appinfo.h"
#include "core/arry.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/sysutil.h"
#include "core/tempfile.h"
#include "document/plugin.h"
#include "platform/os/charset.h"

#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <new>

// The view's part of the module state.
struct GradTableView {
    FILE_SPEC file{};  // the current table file
    // Copies of the table's colours in the order of the list's rows, so a row index is also an
    // index here. They stay usable for drawing after the table itself is freed.
    std::vector<GradTableItem> items;
    int32_t selected = -1;
    ColorTable* table = nullptr;
    // Obtained from the host for the loaded table and dropped together with it, never freed
    // separately.
    ArryHeader* colours = nullptr;  // of ColorSpec, the table's
    FILE_SPEC recent[CTAB_RECENT_MAX]{};
    // Writing a list can raise its own selection events; grad_table_command ignores them while
    // this is set.
    bool filling = false;  // while the view writes its lists
};

namespace {

enum : int32_t {
    CT_LOAD = 0xE01,
    CT_FREE = 0xE03,
    CT_COLOURS = 0xE05,
    CT_CHOOSE = 0xE07,
    CT_RECENT_ADD = 0xE09,
    CT_RECENT_GET = 0xE0A,
    SPEC_TO_RGB = 0x60E,
};
constexpr const char* KEY_COLTABDIR = "COLTABDIR";
constexpr int ITEM_HEIGHT = 18;

// Creates the view on first use. The result is null without a module state or when memory runs
// out, so callers must check it.
GradTableView* view()
{
    GradState* s = grad_state();
    if (!s) return nullptr;
    if (!s->table_view) s->table_view = new (std::nothrow) GradTableView;
    return s->table_view;
}

WINDOW ctl(GradEditorState* st, int id)
{
    return xvt_win_get_ctl(st->dlg, id);
}

void free_table(GradTableView* v)
{
    if (v->table) plugin_host(CT_FREE, v->table, nullptr);
    v->table = nullptr;
    v->colours = nullptr;
}

// Expects red in the high byte, the reverse of the order used for gradient stops.
void set_source(cairo_t* cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// One item of list 26: its background, its swatch and its name.
bool draw_item(WINDOW, cairo_t* cr, int index, const RCT* r, unsigned state, void*)
{
    const GradTableView* v = grad_state() ? grad_state()->table_view : nullptr;
    // Items are looked up by row index, and an index beyond them is refused, since the list and
    // the items are filled one after the other.
    if (!v || index < 0 || index >= int(v->items.size())) return false;
    const GradTableItem& it = v->items[size_t(index)];
    const bool sel = (state & XVT_ODS_SELECTED) != 0;
    cairo_save(cr);
    cairo_rectangle(cr, r->left, r->top, r->right - r->left, r->bottom - r->top);
    cairo_clip(cr);
    set_source(cr, sel ? 0x3399FF : 0xFFFFFF);
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    const double th = fe.height;
    set_source(cr, uint32_t(it.colour));
    cairo_rectangle(cr, r->left + 5, r->bottom - th - 1, 30, th);
    cairo_fill(cr);
    set_source(cr, sel ? 0xFFFFFF : 0x000000);
    cairo_move_to(cr, r->left + 40, r->bottom - th + fe.ascent);
    // The names are in code page 1252, while cairo expects UTF-8.
    cairo_show_text(cr, cp1252_to_utf8(it.name).c_str());
    cairo_restore(cr);
    return true;
}

// Step 2: the recent tables into list 32, the first one loaded.
bool read_recent(GradEditorState* st, GradTableView* v)
{
    int n = CTAB_RECENT_MAX;
    std::memset(v->recent, 0, sizeof v->recent);
    // The variable passes the room in the array to the host and then takes the number of entries
    // returned. With none, the current table and list stay as they are.
    n = plugin_host(CT_RECENT_GET, v->recent, &n);
    if (n <= 0) return false;
    WINDOW list = ctl(st, GCTL_RECENT);
    v->filling = true;
    xvt_list_clear(list);
    for (int i = 0; i < n && v->recent[i].name[0]; ++i) {
        char path[1300] = "";
        if (sys_filespec_to_path(&v->recent[i], path, 1) != 0)
            std::snprintf(path, sizeof path, "%s", v->recent[i].name);
        xvt_list_add(list, -1, path);
    }
    xvt_list_set_sel(list, 0, true);
    v->filling = false;
    // The first recent entry becomes the current file, whichever was current before. The old table
    // is freed before loading, so a failed load leaves no table; the false result then keeps
    // fill_list from running.
    v->file = v->recent[0];
    free_table(v);
    ColorTable* table = nullptr;
    if (plugin_host(CT_LOAD, &v->file, &table) != 0 || !table) return false;
    v->table = table;
    plugin_host(CT_COLOURS, table, &v->colours);
    return true;
}

// Step 3: the picked colour into the mixer's fields.
void take_picked(GradEditorState* st, GradTableView* v)
{
    const int sel = xvt_list_get_sel_index(ctl(st, GCTL_COLOURS));
    if (sel < 0 || sel >= int(v->items.size())) return;
    v->selected = sel;
    const auto c = uint32_t(v->items[size_t(sel)].colour);
    // Table colours have red in the high byte and the mixer takes it in the low one, so the two
    // are swapped.
    grad_mixer_show(st, grad_swap_rb(c), true);
    xvt_list_redraw(ctl(st, GCTL_COLOURS));
}

// Step 4: list 26 holds the table's colours.
void fill_list(GradEditorState* st, GradTableView* v)
{
    WINDOW list = ctl(st, GCTL_COLOURS);
    v->filling = true;
    xvt_list_clear(list);
    const int n = v->colours ? int(v->colours->count) : 0;
    if (n > 0) {
        v->items.clear();
        v->items.reserve(size_t(n));
        const size_t stride = size_t(v->colours->elem_size);
        // The step between elements comes from the array's own element size, which may be larger
        // than ColorSpec; with a smaller one nothing is read. The name is cut to fit the item.
        for (int i = 0; i < n && stride >= sizeof(ColorSpec); ++i) {
            ColorSpec spec;
            std::memcpy(&spec, v->colours->data + stride * size_t(i), sizeof spec);
            GradTableItem it;
            plugin_host(SPEC_TO_RGB, &spec, &it.colour);
            std::snprintf(it.name, sizeof it.name, "%.*s", int(sizeof it.name - 1), spec.name);
            it.index = i;
            v->items.push_back(it);
            xvt_list_add(list, -1, it.name);
        }
    }
    v->selected = -1;
    v->filling = false;
    xvt_list_redraw(list);
}

}  // namespace

void grad_table_switch(GradEditorState* st)
{
    // The mixer's visibility decides the direction: if it is showing, the table replaces it and
    // the colour fields are disabled. The button then names the view it leads back to. The lists
    // are not filled here; that is left to grad_table_refresh.
    const bool to_table = xvt_vobj_is_visible(ctl(st, GCTL_MIXER));
    st->table_shown = to_table ? 1 : 0;
    xvt_vobj_set_visible(ctl(st, GCTL_MIXER), !to_table);
    for (int i = 0; i < 3; ++i) xvt_vobj_set_enabled(ctl(st, GCTL_RED + i), !to_table);
    for (int id : {GCTL_COLOURS, GCTL_TABLE_LABEL, GCTL_TABLE_LABEL2, GCTL_RECENT, GCTL_CHOOSE})
        xvt_vobj_set_visible(ctl(st, id), to_table);
    char text[256] = "";
    sys_load_string_n(to_table ? GRAD_STR_MIXER : GRAD_STR_TABLE, text, sizeof text);
    xvt_vobj_set_title(ctl(st, GCTL_TABLE), text);
    xvt_list_set_draw_proc(ctl(st, GCTL_COLOURS), draw_item, nullptr, ITEM_HEIGHT);
    if (!to_table) xvt_dwin_invalidate_rect(st->dlg, nullptr);
}

// Turns a control event into the steps for grad_table_refresh and at most changes the current
// file; 0 means nothing to do. Cancelling the file choice keeps both the file and the stored
// directory.
unsigned grad_table_command(GradEditorState* st, int id)
{
    GradTableView* v = view();
    if (!v || v->filling) return 0;
    if (id == GCTL_COLOURS) return GREFRESH_PICKED;
    if (id == GCTL_RECENT) {
        const int sel = xvt_list_get_sel_index(ctl(st, GCTL_RECENT));
        if (sel < 0 || sel >= CTAB_RECENT_MAX || !v->recent[sel].name[0]) return 0;
        v->file = v->recent[sel];
        return GREFRESH_CHOSEN;
    }
    if (id != GCTL_CHOOSE) return 0;
    FILE_SPEC f{};
    DIRECTORY def{};
    xvt_fsys_convert_str_to_dir(app_dir_table[DIR_TABLES], &def);
    ini_read_dir(app_get_ini_section(), KEY_COLTABDIR, &f.dir, &def);
    if (!plugin_host(CT_CHOOSE, &f, nullptr)) return 0;
    v->file = f;
    ini_write_dir(app_get_ini_section(), KEY_COLTABDIR, &f.dir);
    return GREFRESH_CHOSEN;
}

void grad_table_refresh(GradEditorState* st, unsigned steps)
{
    if (!steps) return;
    GradTableView* v = view();
    if (!v) return;
    // Steps lead to one another: a chosen file is added to the recent tables, these are read again
    // and the first is loaded, and only a successful load refills the colours. Picking comes
    // before the refill, which would replace the items and reset the selection.
    if (steps & GREFRESH_CHOSEN) {
        plugin_host(CT_RECENT_ADD, &v->file, nullptr);
        steps |= GREFRESH_RECENT;
    }
    if ((steps & GREFRESH_RECENT) && read_recent(st, v)) steps |= GREFRESH_LIST;
    if (steps & GREFRESH_PICKED) take_picked(st, v);
    if (steps & GREFRESH_LIST) fill_list(st, v);
}

void grad_table_exit()
{
    GradState* s = grad_state();
    if (!s || !s->table_view) return;
    // The table has to go back to the host before the view holding the only pointer to it is
    // deleted.
    free_table(s->table_view);
    delete s->table_view;
    s->table_view = nullptr;
}

const std::vector<GradTableItem>& grad_table_items()
{
    // Gives callers a valid empty list when there is no view. Otherwise the reference is to the
    // view's own items and ends with grad_table_exit.
    static const std::vector<GradTableItem> none;
    const GradTableView* v = grad_state() ? grad_state()->table_view : nullptr;
    return v ? v->items : none;
}
