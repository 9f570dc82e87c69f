// The general settings dialog (149, "Einstellungen"): the display unit, the
// font and symbol directory lists, the text options of new texts and the
// digitizer tablet (type, size, port). The dialog edits a working copy; OK
// hands it to the program and writes the settings file, Abbrechen drops it.
#include "core/arry.h"
#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/settings.h"
#include "tablet/tablet.h"
#include "fonts/fontdlg.h"
#include "fonts/fontmgr.h"
#include "plot/port.h"
#include "text/textdlg.h"
#include "ui/doccontext.h"
#include "ui/setup.h"

#include <cstdio>
#include <new>

namespace {

enum {
    GS_OK = 1,
    GS_CANCEL = 2,
    GS_MM = 4,
    GS_INCH = 5,
    GS_POINT = 6,
    GS_FONT_DIRS = 7,
    GS_SYMBOL_DIRS = 8,
    GS_TEXT_OPTIONS = 13,
    GS_SET_FONT_DIRS = 16,
    GS_SET_SYMBOL_DIRS = 17,
    GS_COSTING_NO = 18,
    GS_COSTING_AUTO = 19,
    GS_COSTING_MANUAL = 20,
    GS_COSTING_LABEL = 21,
    GS_TABLET_PORT = 100,
    GS_TABLET_TYPE = 101,
    GS_TABLET_WIDTH = 102,
    GS_TABLET_HEIGHT = 103,
};

// The working copy while dialog 149 is open.
struct SettingsDlgState {
    DocContext* doc;
    int32_t unit;       // 0 mm, 1 inch, 2 point
    double tab_width;   // mm
    double tab_height;  // mm
    int32_t tab_type;   // -1 none, 0 .. 7
    ArryHeader* dirs[FONT_LIST_COUNT];
    bool changed[FONT_LIST_COUNT];
    bool busy;
};

SettingsDlgState* state_of(WINDOW dlg)
{
    return reinterpret_cast<SettingsDlgState*>(xvt_vobj_get_data(dlg));
}

void fill_dirs(WINDOW dlg, int ctl, const ArryHeader* dirs)
{
    WINDOW list = xvt_win_get_ctl(dlg, ctl);
    if (!list) return;
    xvt_list_clear(list);
    const int n = dirs ? arry_count(dirs) : 0;
    for (int i = 0; i < n; ++i) {
        FontDir d{};
        if (arry_get(dirs, i, &d) == 0) xvt_list_add(list, -1, d.name);
    }
    if (n > 0) xvt_list_set_sel(list, 0, true);
}

void general_create(WINDOW dlg, SettingsDlgState* st)
{
    st->busy = true;
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, GS_MM + st->unit), true);
    for (int l = 0; l < FONT_LIST_COUNT; ++l) fill_dirs(dlg, l == FONT_LIST_FONTS ? GS_FONT_DIRS : GS_SYMBOL_DIRS, st->dirs[l]);
    // The link to the costing program has no setting behind it here.
    for (int id : {GS_COSTING_LABEL, GS_COSTING_NO, GS_COSTING_AUTO, GS_COSTING_MANUAL}) dlg_show_item(dlg, id, 0);
    if (WINDOW types = xvt_win_get_ctl(dlg, GS_TABLET_TYPE)) {
        char none[256] = "";
        sys_load_string_n(TABLET_STR_NO_TABLET, none, sizeof none);
        xvt_list_add(types, -1, none);
        for (const char* name : tablet_type_names) xvt_list_add(types, -1, name);
        // A type that only the settings file can name shows no entry and
        // stays as it is unless another one is chosen.
        if (st->tab_type >= TABLET_NONE && st->tab_type <= TABLET_ARISTO_5) xvt_list_set_sel(types, st->tab_type + 1, true);
    }
    st->busy = false;
}

// "Setzen" beside a directory list: the directory dialog on the working copy.
void edit_dirs(WINDOW dlg, SettingsDlgState* st, int list)
{
    if (!st->dirs[list]) return;
    if (font_paths_dlg(list, st->dirs[list])) st->changed[list] = true;
    if (st->changed[list]) fill_dirs(dlg, list == FONT_LIST_FONTS ? GS_FONT_DIRS : GS_SYMBOL_DIRS, st->dirs[list]);
}

// The tablet's port dialog, with the type chosen here in force while it
// runs (the tablet's serial defaults depend on it).
void edit_tablet_port(WINDOW dlg, SettingsDlgState* st)
{
    char title[128] = "";
    if (WINDOW types = xvt_win_get_ctl(dlg, GS_TABLET_TYPE))
        xvt_list_get_elt(types, xvt_list_get_sel_index(types), title, sizeof title);
    const int32_t saved = tablet_record().settings.type_id;
    tablet_record().settings.type_id = st->tab_type;
    setup_port_dialog(&port_channel(PORT_CHANNEL_TABLET), nullptr, title,
                      [](PortChannel*) { tablet_serial_defaults(); });
    tablet_record().settings.type_id = saved;
}

void general_apply(SettingsDlgState* st)
{
    tablet_record().settings.type_id = st->tab_type;
    tablet_record().settings.configured = st->tab_type != TABLET_NONE;
    tablet_record().settings.width = st->tab_width;
    tablet_record().settings.height = st->tab_height;
    settings_unit = st->unit;
    if (st->doc) st->doc->unit = st->unit;
    for (int l = 0; l < FONT_LIST_COUNT; ++l)
        if (st->changed[l]) font_dirs_set(l, st->dirs[l]);
    save_settings();
}

void general_control(WINDOW dlg, SettingsDlgState* st, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    switch (id) {
    case GS_MM:
    case GS_INCH:
    case GS_POINT:
        st->unit = id - GS_MM;
        xvt_ctl_set_checked(xvt_win_get_ctl(dlg, id), true);
        break;
    case GS_SET_FONT_DIRS:
        edit_dirs(dlg, st, FONT_LIST_FONTS);
        break;
    case GS_SET_SYMBOL_DIRS:
        edit_dirs(dlg, st, FONT_LIST_LOGOS);
        break;
    case GS_TEXT_OPTIONS: {
        int32_t anchor = settings_refpoint;
        if (textopt_dlg(st->doc, &anchor, nullptr)) settings_refpoint = anchor;
        break;
    }
    case GS_TABLET_TYPE:
        st->tab_type = xvt_list_get_sel_index(xvt_win_get_ctl(dlg, GS_TABLET_TYPE)) - 1;
        break;
    case GS_TABLET_WIDTH:
        st->tab_width = dlg_get_double(dlg, GS_TABLET_WIDTH);
        break;
    case GS_TABLET_HEIGHT:
        st->tab_height = dlg_get_double(dlg, GS_TABLET_HEIGHT);
        break;
    case GS_TABLET_PORT:
        edit_tablet_port(dlg, st);
        break;
    default:
        break;
    }
}

}  // namespace

long get_settings_cb(WINDOW dlg, EVENT* ev)
{
    SettingsDlgState* st = state_of(dlg);
    if (!ev || !st) return 0;
    if (st->busy) return 0;
    static constexpr DlgStages<SettingsDlgState> STAGES{
        .place = DLG_SETUP_GENERAL,
        .create = [](WINDOW w, SettingsDlgState& s) { general_create(w, &s); },
        .control = [](WINDOW w, SettingsDlgState& s, EVENT* e) { general_control(w, &s, e); },
        .confirm =
            [](WINDOW, SettingsDlgState& s) {
                general_apply(&s);
                return true;
            },
        .close_cancels = true,
    };
    dlg_stages_event(dlg, ev, STAGES, st);
    if (ev->type == E_CLOSE || ev->type == E_DESTROY) return 0;
    // The size fields show the working copy again once they are left.
    if (ev->type != E_CONTROL || (ev->v.ctl.id != GS_OK && ev->v.ctl.id != GS_CANCEL)) {
        if (dlg_edit_done_event(ev, GS_TABLET_WIDTH)) dlg_set_double(dlg, GS_TABLET_WIDTH, st->tab_width);
        if (dlg_edit_done_event(ev, GS_TABLET_HEIGHT)) dlg_set_double(dlg, GS_TABLET_HEIGHT, st->tab_height);
    }
    return 0;
}

int16_t setup_general_dialog(DocContext* doc)
{
    auto* st = new (std::nothrow) SettingsDlgState{};
    if (!st) {
        dlg_no_memory();
        return 0;
    }
    st->doc = doc;
    st->unit = settings_unit >= 0 && settings_unit <= 2 ? settings_unit : 0;
    st->tab_width = tablet_record().settings.width;
    st->tab_height = tablet_record().settings.height;
    st->tab_type = tablet_record().settings.type_id;
    bool copied = true;
    for (int l = 0; l < FONT_LIST_COUNT; ++l) {
        st->dirs[l] = font_dirs_copy(l);
        copied = copied && (st->dirs[l] || !font_dirs_get(l));
    }
    // The answer is this dialog's, not that of a port dialog run from it.
    int ok = 0;
    if (copied)
        ok = dlg_run_modal(DLG_SETUP_GENERAL, get_settings_cb, reinterpret_cast<long>(st));
    else
        dlg_no_memory();
    for (ArryHeader* dirs : st->dirs)
        if (dirs) arry_destroy(dirs);
    delete st;
    return int16_t(ok);
}
