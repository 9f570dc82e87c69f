// The symbol dialog and the symbol tool: a logo of the logo directories
// chosen by directory, name and (for libraries of named logos) glyph name,
// with its nominal size and preview; height, width and width factor, one
// of them computed from the other two and the logo's proportions; the
// position. The same dialog edits an existing symbol and finishes the
// import of a symbol.
#include "exchange/sym.h"

#include "core/calcedit.h"
#include "core/colour.h"
#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/textfmt.h"
#include "document/paintface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "fonts/fontmgr.h"
#include "fonts/fontpreview.h"
#include "fonts/glyph.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "platform/toolkit/xvt.h"
#include "text/textdlg.h"
#include "document/doccontext.h"
#include "document/objplace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

int32_t sym_pending_title = 0;

SymHeightMemory& sym_height_memory()
{
    static SymHeightMemory memory;
    return memory;
}

namespace {

enum SymCtl {
    SC_OK = 1,
    SC_CANCEL = 2,
    SC_LOGO_LIST = 4,
    SC_NAME = 5,
    SC_HEIGHT = 6,
    SC_WIDTH = 7,
    SC_FACTOR = 8,
    SC_X = 9,
    SC_Y = 10,
    SC_NOMINAL_HEIGHT = 11,
    SC_NOMINAL_WIDTH = 12,
    SC_CALC_FIRST = 13,  // 13 .. 15
    SC_PREVIEW = 16,
    SC_DIR = 18,
    SC_GLYPH_NAME = 19,
    SC_GLYPH_LIST = 20,
};

constexpr int32_t WINKIND_FIXED_POSITION = 0x800;
constexpr long LOAD_DELAY_MS = 200;
constexpr int NAME_MAX_TYPED = 64;
constexpr double MIN_FACTOR = 0.1;
constexpr double MAX_FACTOR = 10.0;
constexpr int STR_NO_SIZE = 2013;
constexpr int STR_BAD_FACTOR = 2014;
constexpr int PROBE_NAMED = 2;  // a library of named logos

struct SymDlgState {
    DocContext* doc;
    DocObject* obj;
    uint32_t flags;
    double width;  // shown width: object width x factor
    double height;
    double factor;
    double x, y;
    char name[256];
    char dir[32];
    char glyph_name[64];
    int32_t kind;
    FontHandle* font;
    GlyphInfo glyph;
    bool glyph_ok;
    int32_t choice;
    int32_t shown_choice;
    long timer;
    CCalcEditMorvek* calc[4];
};

constexpr CalcEditRow CALC_FIELDS[4] = {
    {SC_HEIGHT, CALC_EDIT_HEIGHT},
    {SC_WIDTH, CALC_EDIT_WIDTH},
    {SC_X, CALC_EDIT_X},
    {SC_Y, CALC_EDIT_Y},
};

WINDOW ctl(WINDOW dlg, int id)
{
    return xvt_win_get_ctl(dlg, id);
}

double unit_of(const SymDlgState& d)
{
    return text_unit_factor(d.doc ? d.doc->unit : 0);
}

void select_all(WINDOW dlg, int id)
{
    if (WINDOW c = ctl(dlg, id)) xvt_ctl_set_text_sel(c, 0, -1);
}

// The text of a name field, cut to its first 64 characters (and shown
// again so) when it is longer.
void read_cut(WINDOW dlg, int id, char* out, size_t size)
{
    char buf[512] = "";
    xvt_vobj_get_title(ctl(dlg, id), buf, sizeof buf);
    if (std::strlen(buf) >= size_t(NAME_MAX_TYPED)) {
        buf[NAME_MAX_TYPED] = '\0';
        xvt_vobj_set_title(ctl(dlg, id), buf);
    }
    std::snprintf(out, size, "%s", buf);
}

// Without the logo's metrics nothing is computed, so that values are not
// overwritten by zeros before the logo is loaded.
void recompute(SymDlgState& d)
{
    if (!d.glyph_ok) return;
    sym_recompute(d.choice, &d.width, &d.height, &d.factor, d.glyph_ok ? d.glyph.advance : 0.0,
                  d.glyph_ok ? d.glyph.units : 0.0);
}

// Shows the values; width, height and factor only where the user is not
// typing (create event, the field's edit done, or the value computed).
void show_values(WINDOW dlg, SymDlgState& d, const EVENT* ev)
{
    const double f = unit_of(d);
    // A field is refreshed at the start, when its edit lost the focus, or
    // when its value was just computed; so what the user types stays.
    const bool create = !ev || ev->type == E_CREATE;
    auto refresh = [&](int id, int32_t choice) { return create || dlg_edit_done_event(ev, id) || d.choice == choice; };
    if (refresh(SC_X, -1)) dlg_set_length(dlg, SC_X, d.x, f);
    if (refresh(SC_Y, -1)) dlg_set_length(dlg, SC_Y, d.y, f);
    if (refresh(SC_WIDTH, SYM_CALC_WIDTH)) dlg_set_length(dlg, SC_WIDTH, d.width, f);
    if (refresh(SC_HEIGHT, SYM_CALC_HEIGHT)) dlg_set_length(dlg, SC_HEIGHT, d.height, f);
    if (refresh(SC_FACTOR, SYM_CALC_FACTOR)) dlg_set_double(dlg, SC_FACTOR, d.factor * 100.0);
    if (d.shown_choice != d.choice) {
        WINDOW radios[3];
        for (int i = 0; i < 3; ++i) radios[i] = ctl(dlg, SC_CALC_FIRST + i);
        xvt_ctl_check_radio_button(radios[std::clamp(d.choice, 0, 2)], radios, 3);
        d.shown_choice = d.choice;
    }
}

// Nominal size and preview of the chosen logo (or glyph).
void show_logo(WINDOW dlg, SymDlgState& d)
{
    d.glyph = GlyphInfo{};
    d.glyph_ok =
        d.font && !(d.kind == PROBE_NAMED && !d.glyph_name[0]) && glyph_get_info(d.font, d.glyph_name, &d.glyph) == 0;
    if (!d.glyph_ok) {
        d.glyph = GlyphInfo{};
        xvt_vobj_set_title(ctl(dlg, SC_NOMINAL_WIDTH), "");
        xvt_vobj_set_title(ctl(dlg, SC_NOMINAL_HEIGHT), "");
        xvt_vobj_set_visible(ctl(dlg, SC_PREVIEW), false);
        return;
    }
    xvt_vobj_set_visible(ctl(dlg, SC_PREVIEW), true);
    dlg_set_double(dlg, SC_NOMINAL_WIDTH, d.glyph.advance);
    dlg_set_double(dlg, SC_NOMINAL_HEIGHT, d.glyph.units);
    recompute(d);
    font_draw_preview(dlg, 0, SC_PREVIEW, d.font, d.kind == PROBE_NAMED ? d.glyph_name : "A",
                      d.kind == PROBE_NAMED ? 2 : 3);
}

void close_logo(SymDlgState& d)
{
    if (d.font) font_close(d.font);
    d.font = nullptr;
    d.kind = 0;
}

// Opens the logo of the current name and directory and fills the glyph
// controls by its kind.
void load_logo(WINDOW dlg, SymDlgState& d)
{
    close_logo(d);
    WINDOW glyphs = ctl(dlg, SC_GLYPH_LIST);
    if (d.name[0]) {
        char name[sizeof d.name];
        std::snprintf(name, sizeof name, "%s", d.name);
        d.font = font_open(FONT_LIST_LOGOS, name, d.dir, 0);
        if (d.font) d.kind = font_probe(FONT_LIST_LOGOS, d.name, d.dir);
    }
    if (d.font && d.kind != 0) recompute(d);
    xvt_list_clear(glyphs);
    if (d.font && d.kind == PROBE_NAMED) {
        xvt_vobj_set_enabled(glyphs, true);
        font_fill_glyph_names(glyphs, d.font);
        xvt_vobj_set_enabled(ctl(dlg, SC_GLYPH_NAME), true);
        xvt_vobj_set_title(ctl(dlg, SC_GLYPH_NAME), d.glyph_name);
        if (d.glyph_name[0]) {
            char entry[sizeof d.glyph_name];
            std::snprintf(entry, sizeof entry, "%s", d.glyph_name);
            dlg_list_select_text(glyphs, entry, sizeof entry, 1);
        }
    } else {
        xvt_vobj_set_title(ctl(dlg, SC_GLYPH_NAME), "");
        xvt_vobj_set_enabled(glyphs, false);
        xvt_vobj_set_enabled(ctl(dlg, SC_GLYPH_NAME), false);
    }
}

// The first logo of the list not below the text (case ignored, entries
// cut to the text's length) becomes the name; false when there is none.
bool select_typed_name(WINDOW dlg, SymDlgState& d, const char* typed)
{
    WINDOW list = ctl(dlg, SC_LOGO_LIST);
    const size_t n = std::strlen(typed);
    const int count = xvt_list_count_all(list);
    for (int i = 0; i < count; ++i) {
        char entry[256] = "";
        xvt_list_get_elt(list, i, entry, sizeof entry);
        if (strncasecmp(entry, typed, n) >= 0) {
            xvt_list_set_sel(list, i, true);
            std::snprintf(d.name, sizeof d.name, "%s", entry);
            return true;
        }
    }
    return false;
}

// The logos of the current directory into the list, the current name
// selected.
void fill_logos(WINDOW dlg, SymDlgState& d)
{
    WINDOW list = ctl(dlg, SC_LOGO_LIST);
    xvt_list_clear(list);
    const int index = font_dir_find(FONT_LIST_LOGOS, d.dir);
    if (index >= 0) font_fill_list(list, FONT_LIST_LOGOS, index, FONT_KIND_TEXT);
    const int count = xvt_list_count_all(list);
    for (int i = 0; i < count; ++i) {
        char entry[256] = "";
        xvt_list_get_elt(list, i, entry, sizeof entry);
        if (strcasecmp(entry, d.name) == 0) {
            xvt_list_set_sel(list, i, true);
            break;
        }
    }
    char typed[256] = "";
    xvt_vobj_get_title(ctl(dlg, SC_NAME), typed, sizeof typed);
    if (strcasecmp(typed, d.name) != 0 && select_typed_name(dlg, d, typed))
        xvt_vobj_set_title(ctl(dlg, SC_NAME), d.name);
}

void after_event(WINDOW dlg, SymDlgState& d, const EVENT* ev, bool dir_changed, bool load)
{
    if (dir_changed) fill_logos(dlg, d);
    if (load) load_logo(dlg, d);
    WINDOW glyphs = ctl(dlg, SC_GLYPH_LIST);
    const int sel = d.kind == PROBE_NAMED ? xvt_list_get_sel_index(glyphs) : -1;
    if (sel >= 0) xvt_list_get_elt(glyphs, sel, d.glyph_name, sizeof d.glyph_name);
    if (load || dir_changed ||
        (ev && ev->type == E_CONTROL && (ev->v.ctl.id == SC_GLYPH_LIST || ev->v.ctl.id == SC_GLYPH_NAME)))
        show_logo(dlg, d);
    recompute(d);
    show_values(dlg, d, ev);
}

void refuse(WINDOW dlg, int id)
{
    xvt_scr_set_focus_vobj(ctl(dlg, id));
    select_all(dlg, id);
}

// OK or a double click: true when the dialog closes.
bool apply(WINDOW dlg, SymDlgState& d)
{
    if (d.timer != XVT_TIMER_ERROR) {
        // Confirmed before the logo was loaded: load it now.
        xvt_timer_destroy(d.timer);
        d.timer = XVT_TIMER_ERROR;
        after_event(dlg, d, nullptr, false, true);
    }
    WINDOW dirs = ctl(dlg, SC_DIR);
    char dir[sizeof d.dir] = "";
    xvt_vobj_get_title(dirs, dir, sizeof dir);
    WINDOW logos = ctl(dlg, SC_LOGO_LIST);
    const int logo = xvt_list_get_sel_index(logos);
    if (!dir[0] || logo < 0) return false;
    char name[sizeof d.name] = "";
    xvt_list_get_elt(logos, logo, name, sizeof name);
    char glyph[sizeof d.glyph_name] = "";
    if (d.kind == PROBE_NAMED) {
        WINDOW glyphs = ctl(dlg, SC_GLYPH_LIST);
        const int g = xvt_list_get_sel_index(glyphs);
        if (g < 0) return false;
        xvt_list_get_elt(glyphs, g, glyph, sizeof glyph);
    }
    if (!(d.width > 0) || !(d.height > 0)) {
        dlg_message_res(STR_NO_SIZE);
        refuse(dlg, d.choice == SYM_CALC_HEIGHT ? SC_WIDTH : SC_HEIGHT);
        return false;
    }
    // Compared in whole hundredths of a percent, so that 10 % and 1000 %
    // read from the field are never refused by rounding.
    const double percent = std::round(d.factor * 10000.0) / 100.0;
    if (!(percent >= MIN_FACTOR * 100) || !(percent <= MAX_FACTOR * 100)) {
        char text[320];
        textfmt_res(text, sizeof text, STR_BAD_FACTOR, "%d .. %d %%", int(MIN_FACTOR * 100), int(MAX_FACTOR * 100));
        dlg_message("%s", text);
        refuse(dlg, SC_FACTOR);
        return false;
    }
    DocContext* doc = d.doc;
    DocObject* obj = d.obj;
    obj->contour_dirty = 1;
    const bool record = doc && !doc->placing && !(doc->kind & WINKIND_FIXED_POSITION);
    if (record) undo_begin_objects(doc, obj, URF_COMMON | URF_NAMES | URF_SYMBOL, SYM_ACT_CHANGE);
    std::snprintf(obj->name, sizeof obj->name, "%s", name);
    std::snprintf(obj->style_name, sizeof obj->style_name, "%s", dir);
    std::snprintf(obj->tail.sym.symbol_name, sizeof obj->tail.sym.symbol_name, "%s", glyph);
    obj->flags = d.flags;
    obj->x = d.x;
    obj->y = d.y;
    obj->width = d.width / d.factor;
    obj->height = d.height;
    obj->width_factor = d.factor;
    if (d.glyph_ok) {
        // A logo that cannot be read leaves the reference size as it was.
        obj->tail.sym.orig_width = d.glyph.advance;
        obj->tail.sym.orig_height = d.glyph.units;
        obj->tail.sym.src_box[0] = d.glyph.xmin;
        obj->tail.sym.src_box[1] = d.glyph.ymin;
        obj->tail.sym.src_box[2] = d.glyph.xmax;
        obj->tail.sym.src_box[3] = d.glyph.ymax;
    }
    if (doc) std::snprintf(doc->object_defaults.symbol_dir, sizeof doc->object_defaults.symbol_dir, "%s", dir);
    obj_calc_frame(obj);
    if (record) undo_end_objects(doc, nullptr);
    sym_height_memory().height = d.height;
    return true;
}

void on_create(WINDOW dlg, SymDlgState& d)
{
    DocContext* doc = d.doc;
    DocObject* obj = d.obj;
    calc_edits_create(dlg, CALC_FIELDS, 4, d.calc);
    WINDOW dirs = ctl(dlg, SC_DIR);
    font_list_dirs(dirs, FONT_LIST_LOGOS);
    std::snprintf(d.name, sizeof d.name, "%s", obj->name);
    std::snprintf(d.dir, sizeof d.dir, "%s", obj->style_name);
    if (!d.dir[0]) font_default_dir(FONT_LIST_LOGOS, d.dir);
    std::snprintf(d.glyph_name, sizeof d.glyph_name, "%s", obj->tail.sym.symbol_name);
    xvt_vobj_set_title(dirs, d.dir);
    xvt_vobj_set_title(ctl(dlg, SC_NAME), d.name);

    if (sym_pending_title) {
        char title[256] = "";
        if (sys_load_string(sym_pending_title, title) > 0) xvt_vobj_set_title(dlg, title);
        sym_pending_title = 0;
    }
    SymHeightMemory& memory = sym_height_memory();
    if (!memory.taken) {
        memory.height = obj->height;
        memory.taken = 1;
        if (!(doc->kind & WINKIND_POINT_EDIT)) memory.taken = 0;
    }
    if (!(doc->kind & WINKIND_POINT_EDIT)) {
        d.x = obj->x;
        d.y = obj->y;
    }
    d.factor = obj->width_factor;
    d.width = obj->width * obj->width_factor;
    d.height = memory.height;
    d.flags = obj->flags;
    d.choice = SYM_CALC_WIDTH;
    d.shown_choice = -1;

    xvt_vobj_set_enabled(ctl(dlg, SC_GLYPH_LIST), false);
    xvt_vobj_set_enabled(ctl(dlg, SC_GLYPH_NAME), false);
    d.timer = d.name[0] ? xvt_timer_create(dlg, LOAD_DELAY_MS) : XVT_TIMER_ERROR;
    if (doc->kind & WINKIND_FIXED_POSITION) {
        xvt_vobj_set_enabled(ctl(dlg, SC_X), false);
        xvt_vobj_set_enabled(ctl(dlg, SC_Y), false);
    }
    after_event(dlg, d, nullptr, true, false);
    select_all(dlg, SC_NAME);
}

void on_destroy(WINDOW, SymDlgState& d)
{
    calc_edits_destroy(d.calc, 4);
    dlg_timer_stop(&d.timer);
    close_logo(d);
}

// What a control asks of the dialog after it: the logo list refilled, the
// logo loaded anew; ended once the dialog was confirmed or left.
struct SymFollow {
    bool dir_changed = false;
    bool load = false;
    bool ended = false;
};

// A double click in a list confirms the dialog with what it shows.
void confirm_by_double_click(WINDOW dlg, SymDlgState& d, EVENT* ev, bool load, SymFollow* follow)
{
    after_event(dlg, d, ev, false, load);
    if (apply(dlg, d)) dlg_end_ok(dlg);
    follow->ended = true;
}

void on_logo_list(WINDOW dlg, SymDlgState& d, EVENT* ev, SymFollow* follow)
{
    WINDOW list = ctl(dlg, SC_LOGO_LIST);
    const int sel = xvt_list_get_sel_index(list);
    if (sel >= 0) {
        xvt_list_get_elt(list, sel, d.name, sizeof d.name);
        d.glyph_name[0] = '\0';
        xvt_vobj_set_title(ctl(dlg, SC_NAME), d.name);
        select_all(dlg, SC_NAME);
        xvt_scr_set_focus_vobj(list);
        follow->load = true;
    }
    if (ev->v.ctl.ci.v.lbox.dbl_click) confirm_by_double_click(dlg, d, ev, follow->load, follow);
}

void on_glyph_list(WINDOW dlg, SymDlgState& d, EVENT* ev, SymFollow* follow)
{
    WINDOW glyphs = ctl(dlg, SC_GLYPH_LIST);
    const int sel = xvt_list_get_sel_index(glyphs);
    if (sel >= 0) {
        xvt_list_get_elt(glyphs, sel, d.glyph_name, sizeof d.glyph_name);
        xvt_vobj_set_title(ctl(dlg, SC_GLYPH_NAME), d.glyph_name);
    }
    if (ev->v.ctl.ci.v.lbox.dbl_click) confirm_by_double_click(dlg, d, ev, false, follow);
}

// A glyph name typed: the list selects that entry, else the first that
// does not sort below it.
void on_glyph_name(WINDOW dlg)
{
    char typed[sizeof SymDlgState::glyph_name] = "";
    read_cut(dlg, SC_GLYPH_NAME, typed, sizeof typed);
    WINDOW glyphs = ctl(dlg, SC_GLYPH_LIST);
    char entry[sizeof typed];
    std::snprintf(entry, sizeof entry, "%s", typed);
    if (dlg_list_select_text(glyphs, entry, sizeof entry, 1) < 0) {
        std::snprintf(entry, sizeof entry, "%s", typed);
        dlg_list_select_text(glyphs, entry, sizeof entry, 0);
    }
}

void on_dir(WINDOW dlg, SymDlgState& d, SymFollow* follow)
{
    char dir[sizeof d.dir] = "";
    xvt_vobj_get_title(ctl(dlg, SC_DIR), dir, sizeof dir);
    if (strcasecmp(dir, d.dir) == 0) return;
    std::snprintf(d.dir, sizeof d.dir, "%s", dir);
    follow->dir_changed = true;
    follow->load = true;
}

// The size and place fields and the choice of the computed value; false for
// any other control.
bool on_value_field(WINDOW dlg, SymDlgState& d, int id)
{
    const double f = unit_of(d);
    switch (id) {
    case SC_HEIGHT:
        d.height = dlg_get_length(dlg, id, f);
        return true;
    case SC_WIDTH:
        d.width = dlg_get_length(dlg, id, f);
        return true;
    case SC_FACTOR:
        d.factor = dlg_get_double(dlg, id) / 100.0;
        return true;
    case SC_X:
        d.x = dlg_get_length(dlg, id, f);
        return true;
    case SC_Y:
        d.y = dlg_get_length(dlg, id, f);
        return true;
    case SC_CALC_FIRST:
    case SC_CALC_FIRST + 1:
    case SC_CALC_FIRST + 2:
        d.choice = id - SC_CALC_FIRST;
        return true;
    default:
        return false;
    }
}

void on_control(WINDOW dlg, SymDlgState& d, EVENT* ev)
{
    const int id = ev->v.ctl.id;
    calc_edits_evaluate(d.doc, dlg, CALC_FIELDS, 4, d.calc, id);
    SymFollow follow;
    switch (id) {
    case SC_LOGO_LIST:
        on_logo_list(dlg, d, ev, &follow);
        break;
    case SC_NAME: {
        char typed[sizeof d.name] = "";
        read_cut(dlg, SC_NAME, typed, sizeof typed);
        if (strcasecmp(typed, d.name) != 0 && select_typed_name(dlg, d, typed)) follow.load = true;
        break;
    }
    case SC_DIR:
        on_dir(dlg, d, &follow);
        break;
    case SC_GLYPH_NAME:
        on_glyph_name(dlg);
        break;
    case SC_GLYPH_LIST:
        on_glyph_list(dlg, d, ev, &follow);
        break;
    default:
        on_value_field(dlg, d, id);
        break;
    }
    if (!follow.ended) after_event(dlg, d, ev, follow.dir_changed, follow.load);
}

// OK: true when the dialog closes; else the values show again.
bool on_ok(WINDOW dlg, SymDlgState& d)
{
    if (apply(dlg, d)) return true;
    EVENT ok{};
    ok.type = E_CONTROL;
    ok.v.ctl.id = SC_OK;
    after_event(dlg, d, &ok, false, false);
    return false;
}

long sym_dlg_cb(WINDOW dlg, EVENT* ev)
{
    static constexpr DlgStages<SymDlgState> STAGES{
        SYM_DLG,
        on_create,
        on_control,
        on_ok,
        nullptr,
        [](WINDOW w, SymDlgState& d) {
            if (d.glyph_ok)
                font_draw_preview(w, 0, SC_PREVIEW, d.font, d.kind == PROBE_NAMED ? d.glyph_name : "A",
                                  d.kind == PROBE_NAMED ? 2 : 3);
        },
        on_destroy,
        true,
        [](WINDOW w, SymDlgState& d) {
            dlg_timer_stop(&d.timer);
            after_event(w, d, nullptr, false, true);
        },
        SC_OK,
        SC_CANCEL,
    };
    return dlg_stages_event(dlg, ev, STAGES);
}

// The logo's objects (layout 0x500) into the object, with the first
// layer's colour; without objects the object draws the logo's outline.
void take_logo_objects(DocObject* obj)
{
    char name[sizeof obj->name];
    std::snprintf(name, sizeof name, "%s", obj->name);
    FontHandle* font = name[0] ? font_open(FONT_LIST_LOGOS, name, obj->style_name, 0) : nullptr;
    if (!font) return;
    if (font_has_preview(font)) {
        if (OutlineContainer* c = font_get_objects(font)) {
            if (obj->outline) cnta_free(obj->outline);
            obj->outline = c;
            obj->flags |= OBJF_OUTLINE;
            if (cnta_layer_count(c) > 0) {
                PathLayer* first = nullptr;
                if (cnta_get_layer(c, 0, &first) == 0 && first) {
                    layr_get_colour(first, &obj->color_spec);
                    int32_t packed = 0;
                    col_spec_to_rgb(&obj->color_spec, &packed);
                    obj->color = uint32_t(packed);
                }
            }
        }
    } else {
        obj->flags &= ~uint32_t(OBJF_OUTLINE);
    }
    font_close(font);
}

}  // namespace

void sym_recompute(int32_t choice, double* width, double* height, double* factor, double advance, double units)
{
    double& W = *width;
    double& H = *height;
    double& F = *factor;
    const double a = advance, u = units;
    switch (choice) {
    case SYM_CALC_HEIGHT:
        H = (F != 0 && a != 0) ? u * W / (F * a) : 0.0;
        break;
    case SYM_CALC_WIDTH:
        W = u != 0 ? F * (a * H) / u : 0.0;
        break;
    case SYM_CALC_FACTOR:
        F = (H != 0 && a != 0) ? u * W / (a * H) : 0.0;
        break;
    default:
        break;
    }
}

int16_t sym_dlg_run(DocContext* doc, int32_t flags)
{
    DocObject* obj = doc ? doc->current_object : nullptr;
    if (!obj) return 0;
    auto* d = new (std::nothrow) SymDlgState{};
    if (!d) {
        dlg_message("%s", "sym_dlg: not enough memory");
        return 0;
    }
    d->doc = doc;
    d->obj = obj;
    d->timer = XVT_TIMER_ERROR;
    const int16_t ok = int16_t(dlg_run_modal(SYM_DLG, sym_dlg_cb, reinterpret_cast<long>(d)));
    delete d;
    if (ok && !doc->placing) {
        obj_invalidate(doc, obj, 1);
        if (flags & 1) doc_refresh_current_object(doc, 1);
    }
    if (doc->window) sys_activate_window(doc->window);
    return ok;
}

int16_t sym_tool(DocContext* doc)
{
    if (!doc) return 0;
    return view_place_new_object(
        doc, OBJ_LOGO, int32_t(SYM_ACT_INSERT), [](DocContext* d) { return sym_dlg_run(d, 1); }, take_logo_objects);
}

int sym_place_object(DocContext* doc)
{
    return sym_tool(doc);
}

int16_t sym_edit_object(DocContext* doc)
{
    const int16_t ok = sym_dlg_run(doc, 0);
    if (ok == 1) {
        DocObject* obj = doc->current_object;
        take_logo_objects(obj);
        obj->contour_dirty = 1;
    }
    return ok;
}
