/*
 * Runs the modal colour dialog (148) and its import dialog (179), and gives a colour to one object
 * or to the selection. A request goes from col_set_selection_color to col_choose, which runs the
 * mixer alone when Control is down and col_dialog otherwise. Each dialog keeps its state in a
 * struct that the opening call allocates, hands over as window data and deletes once the modal
 * window is gone. In dialog 148 the handlers change that struct and return a mask of SHOW_ bits,
 * from which show refreshes the controls. The table from ctab_current is edited in place, so
 * Cancel gives up the chosen colour but not the edits of the table.
 */
#include "colour/colchoice.h"

#include "colour/colcmyk.h"
#include "colour/ctab.h"
#include "core/arry.h"
#include "core/colour.h"
#include "core/dlg.h"
#include "core/dlgcombo.h"
#include "core/msgcodes.h"
#include "core/sysui.h"
#include "core/sysutil.h"
#include "document/pointerface.h"
#include "document/statusface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/textrec.h"
#include "document/undo.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "document/doccontext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// Outcome of the dialog that ran last: 1 when confirmed, else 0. Both dialogs share it, so one
// opened from the other overwrites it and the outer one has to reset it.
int16_t col_dialog_result = 0;

namespace {

// Dialog 148.
enum : int {
    CTL_LIST = 4,
    CTL_NEW_SWATCH = 5,
    CTL_OLD_SWATCH = 6,
    CTL_MIXER = 7,
    CTL_NEW_NAME = 8,
    CTL_OLD_NAME = 9,
    CTL_TABLE_NAME = 10,
    CTL_OPEN = 11,
    CTL_NEW_TABLE = 12,
    CTL_SAVE = 13,
    CTL_RECENT = 14,
    CTL_INSERT = 15,
    CTL_CHANGE = 16,
    CTL_DELETE = 17,
    CTL_IMPORT = 18,
    CTL_UP = 19,
    CTL_DOWN = 20,
    CTL_COUNT = 21,
    CTL_TABLE_GROUP = 22,
    CTL_NEW_LABEL = 23,
    CTL_SELECTED = 24,  // dialog 179
};

// What an event asks to be shown anew.
enum : unsigned {
    SHOW_LIST = 0x1,
    SHOW_RECENT = 0x2,
    SHOW_COLOUR = 0x4,
    SHOW_ALL = 0x7,
};

// State of one run of dialog 148. It outlives the window, so handlers may still read it after
// close_dialog has destroyed the controls.
struct ColourDialog {
    // Index into the table, -1 for none.
    int selected = -1;
    int count = 0;
    // The working colour with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; it has to
    // be kept in step with `colour`.
    int32_t packed = 0;
    int32_t shown_packed = 0;
    int32_t old_packed = 0;
    ColorSpec colour{};
    FILE_SPEC file{};
    FILE_SPEC file_backup{};
    OwnerDrawList* list = nullptr;
    // Edits not yet saved; may_leave_table asks its question only while this is set.
    int16_t table_changed = 0;
    // The working colour was mixed, typed or renamed and is not in the table yet. While this is
    // set, show does not replace it with the selected entry.
    int16_t colour_changed = 0;
    // The user chose a colour: in the list, by the mixer or by its name.
    bool chosen = false;
    char label_text[32] = "";
    char group_text[32] = "";
    // the caller's pair, and whether a colour was chosen
    int32_t* out_packed = nullptr;
    // Read as well as written: it holds the opening colour, whose name is compared at OK, so it
    // must stay untouched until then.
    ColorSpec* out_colour = nullptr;
    bool* out_chosen = nullptr;
    ColorTable* table = nullptr;
};

void set_text(WINDOW dlg, int id, const char* text)
{
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, id), text);
}

// Returns the control's title cut to `limit` bytes. `limit` is used as an index into buf, so it
// may be at most CTAB_NAME_SIZE + 1.
std::string get_text(WINDOW dlg, int id, int limit)
{
    char buf[CTAB_NAME_SIZE + 2] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
    buf[limit] = 0;
    return buf;
}

void set_count(WINDOW dlg, int id, int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", n);
    set_text(dlg, id, buf);
}

// Splits the packed colour into its parts: 0xFF8000 gives red 255, green 128, blue 0.
void paint_swatch(WINDOW dlg, int id, int32_t packed)
{
    uint32_t v = uint32_t(packed);
    xvt_ctl_set_color_component(xvt_win_get_ctl(dlg, id), XVT_COLOR_BACKGROUND,
                                XVT_MAKE_COLOR((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
}

// The recent tables in their shortened display form; the dialog's file
// selected when it heads the list.
void fill_recent(WINDOW dlg, const FILE_SPEC* current)
{
    WINDOW combo = xvt_win_get_ctl(dlg, CTL_RECENT);
    xvt_list_suspend(combo);
    xvt_list_clear(combo);
    FILE_SPEC recent[CTAB_RECENT_MAX] = {};
    int n = ctab_recent_get(recent, CTAB_RECENT_MAX);
    int sel = -1;
    for (int i = 0; i < n; ++i) {
        char path[1300] = "";
        // An entry whose path cannot be formed is still listed, by its bare file name, so that
        // combo rows and recent indexes stay equal.
        if (sys_filespec_to_path(&recent[i], path, 1) != 0) std::snprintf(path, sizeof path, "%s", recent[i].name);
        xvt_list_add(combo, -1, path);
        // The first entry equal to the current file is selected, wherever it stands; a file
        // without a name matches nothing.
        if (sel < 0 && current && current->name[0] && sys_compare_filespec(&recent[i], current) == 0) sel = i;
    }
    xvt_list_resume(combo);
    if (sel >= 0)
        xvt_list_set_sel(combo, sel, true);
    else
        xvt_list_clear_sel(combo);
}

// Fetches the recent list anew on each call, so an index taken from the combo holds only as long
// as the list has not changed since fill_recent. On false *out is left alone.
bool recent_entry(int index, FILE_SPEC* out)
{
    FILE_SPEC recent[CTAB_RECENT_MAX] = {};
    int n = ctab_recent_get(recent, CTAB_RECENT_MAX);
    if (index < 0 || index >= n) return false;
    *out = recent[index];
    return true;
}

// ---------------------------------------------------------------- dialog 148

void show(WINDOW dlg, ColourDialog* d, unsigned what)
{
    ColorTable* t = d->table;
    WINDOW list = xvt_win_get_ctl(dlg, CTL_LIST);
    // Counted on every call, even with no SHOW_ bit, because the buttons at the end depend on it.
    d->count = ctab_count(t);
    if (d->count < 0) d->count = 0;
    // The list part must come before the colour part: it finds the selected index again from the
    // working colour, and the colour part then loads the entry at that index.
    if (what & SHOW_LIST) {
        if (d->count > 0) {
            ctab_fill_list(t, d->list);
            set_text(dlg, CTL_TABLE_NAME, t->name);
            d->selected = ctab_find_color(t, &d->colour);
            if (d->selected < 0) d->selected = -1;
        } else {
            dlg_combo_clear(d->list);
            d->selected = -1;
        }
        if (d->selected >= 0)
            xvt_list_set_sel(list, d->selected, true);
        else
            xvt_list_clear_sel(list);
        set_count(dlg, CTL_COUNT, d->count);
    }
    if (what & SHOW_RECENT) fill_recent(dlg, d->file.name[0] ? &d->file : nullptr);
    if (what & SHOW_COLOUR) {
        // A changed working colour is kept; without this test a freshly mixed colour would be
        // overwritten by the entry still selected.
        if (d->selected >= 0 && !d->colour_changed && d->count > 0) {
            // An index behind the end falls back to the last entry: with 5 entries, 5 becomes 4.
            if (d->selected >= d->count) d->selected = d->count - 1;
            xvt_list_set_sel(list, d->selected, true);
            ctab_get_color(t, d->selected, &d->colour, &d->packed, nullptr);
        }
        set_text(dlg, CTL_NEW_NAME, d->colour.name);
        paint_swatch(dlg, CTL_OLD_SWATCH, d->old_packed);
        paint_swatch(dlg, CTL_NEW_SWATCH, d->packed);
        d->shown_packed = d->packed;
    }
    // The buttons follow the index: with 3 entries, index 0 allows Down but not Up, 1 allows both,
    // 2 allows Up but not Down. Change also needs a working colour that differs from the table.
    dlg_enable_item(dlg, CTL_CHANGE, d->colour_changed && d->selected >= 0);
    dlg_enable_item(dlg, CTL_DELETE, d->selected >= 0);
    dlg_enable_item(dlg, CTL_UP, d->selected > 0);
    dlg_enable_item(dlg, CTL_DOWN, d->selected >= 0 && d->selected < d->count - 1);
    char mark[40];
    // An asterisk before the label's own text marks a change not yet stored. The text comes from
    // label_text each time, so the marks do not pile up.
    std::snprintf(mark, sizeof mark, "%s%s", d->colour_changed ? "* " : "", d->label_text);
    set_text(dlg, CTL_NEW_LABEL, mark);
    std::snprintf(mark, sizeof mark, "%s%s", d->table_changed ? "* " : "", d->group_text);
    set_text(dlg, CTL_TABLE_GROUP, mark);
}

// The save question for a changed table; false when the user cancelled.
bool may_leave_table(ColourDialog* d)
{
    if (!d->table_changed) return true;
    // -1 stops the caller's action. 0 means saved, so the file joins the recent list and the mark
    // goes. Any other result lets the caller go on with table_changed still set.
    int r = ctab_save(d->table, &d->file, 1);
    if (r == -1) return false;
    if (r == 0) {
        ctab_recent_add(&d->file);
        d->table_changed = 0;
    }
    return true;
}

// Reads the dialog's file anew; an unreadable file leaves an empty table.
void reload(ColourDialog* d)
{
    ctab_free(d->table);
    if (ctab_load(d->table, &d->file) != 0) {
        sys_beep();
        ctab_new(d->table);
    } else {
        d->table->file = d->file;
        ctab_recent_add(&d->file);
    }
    // The working colour itself is not touched here; the SHOW_ALL that follows looks it up in the
    // new table and keeps it when it is not found.
    d->colour_changed = 0;
    d->table_changed = 0;
}

// A new colour's name that states numbers beyond their range is refused
// with the range, the name's field taking the keyboard: false then.
bool name_numbers_fit(WINDOW dlg)
{
    ColorSpec typed{};
    // The field is read rather than d->colour.name, because on_name leaves the working colour as
    // it was for numbers beyond the range, so the struct would not show them.
    const std::string name = get_text(dlg, CTL_NEW_NAME, COLORSPEC_NAME_SIZE - 1);
    if (col_name_numbers(name.c_str(), &typed) != COL_NAME_BEYOND) return true;
    // The model found in the name decides the limit: 255 for RGB parts, 100 for the others.
    dlg_refuse_range(dlg, CTL_NEW_NAME, 0, typed.model == COLOR_MODEL_RGB ? 255 : 100);
    return false;
}

// Ends the dialog unless the save question is cancelled.
void close_dialog(WINDOW dlg, ColourDialog* d, bool ok)
{
    // Tested before the save question, so that the user is not asked to save and then kept in the
    // dialog because of the name.
    if (ok && !name_numbers_fit(dlg)) return;
    if (!may_leave_table(d)) {
        col_dialog_result = 0;
        return;
    }
    if (ok) {
        col_dialog_result = 1;
        // A colour of another name than the one the dialog opened with
        // was chosen too (a table loaded without it).
        const bool renamed = std::strncmp(d->colour.name, d->out_colour->name, sizeof d->colour.name) != 0;
        // Worked out before the caller's colour is overwritten below, since `renamed` compares
        // with the opening name.
        if (d->out_chosen) *d->out_chosen = d->chosen || renamed;
        *d->out_colour = d->colour;
        *d->out_packed = d->packed;
    }
    // Done on Cancel too: the table stays loaded after the dialog, and the next opening takes its
    // file from here.
    d->table->file = d->file;
    dlg_combo_destroy(d->list);
    // Cleared so that the E_DESTROY caused by the next call does not destroy the list a second
    // time.
    d->list = nullptr;
    xvt_vobj_destroy(dlg);
}

void insert_colour(ColourDialog* d, int index)
{
    // A table without a colour array gets one first; when that fails nothing is inserted.
    if (!d->table->colors && ctab_new(d->table) != 0) return;
    arry_insert(d->table->colors, index, &d->colour, 1);
}

// A colour chosen in the list; a double click takes it and ends the dialog.
unsigned on_list(WINDOW dlg, ColourDialog* d, const EVENT* ev)
{
    int index = xvt_list_get_sel_index(xvt_win_get_ctl(dlg, CTL_LIST));
    d->selected = index;
    // With the mark cleared, show loads the chosen entry into the working colour; a mixed colour
    // not yet inserted is given up.
    d->colour_changed = 0;
    d->chosen = d->chosen || index >= 0;
    if (ev->v.ctl.ci.v.lbox.dbl_click && index >= 0) {
        // The entry has to be loaded before closing, because close_dialog hands out d->colour and
        // checks the name field; both would still hold the previous colour.
        show(dlg, d, SHOW_COLOUR);
        close_dialog(dlg, d, true);
        return 0;
    }
    return SHOW_COLOUR;
}

unsigned on_mixer(ColourDialog* d)
{
    // The mixer works directly on the working colour. Unless it reports a change, the name, source
    // and marks stay as they were.
    if (col_cmyk_dialog(&d->colour, &d->packed) == COL_MIXER_CHANGED) {
        col_spec_make_name(&d->colour);
        // Mixed numbers no longer belong to the table the colour was taken from, so its source is
        // emptied.
        std::memset(d->colour.source, 0, sizeof d->colour.source);
        col_spec_to_rgb(&d->colour, &d->packed);
        d->colour_changed = 1;
        d->chosen = true;
    }
    return SHOW_COLOUR;
}

// The new colour as its numbers typed into its name: the colour becomes
// those numbers, named as the program names a colour made of them, its
// table left. SHOW_COLOUR, or 0 when it was so already.
unsigned take_typed_colour(ColourDialog* d, const ColorSpec& typed)
{
    // Built in a copy, so that the result can be compared with the working colour before anything
    // is marked as changed.
    ColorSpec c = d->colour;
    c.model = typed.model;
    c.c = typed.c, c.m = typed.m, c.y = typed.y, c.k = typed.k;
    col_spec_make_name(&c);
    std::memset(c.source, 0, sizeof c.source);
    // Equal only if the model, numbers, name and source all agree. Typing the same numbers for a
    // colour that still names a source therefore counts as a change, since the source is dropped.
    if (std::memcmp(&c, &d->colour, sizeof c) == 0) return 0;
    d->colour = c;
    col_spec_to_rgb(&d->colour, &d->packed);
    d->colour_changed = 1;
    d->chosen = true;
    return SHOW_COLOUR;
}

// The colour's name or the table's name typed. A new colour's name of the
// form the program gives a colour made of numbers is read as those numbers
// (one beyond their range is refused at OK), so that no name states other
// numbers than its colour's.
unsigned on_name(WINDOW dlg, ColourDialog* d, const EVENT* ev, int id)
{
    // Gaining or losing the focus is not typing.
    if (ev->v.ctl.ci.v.edit.focus_change) return 0;
    ColorTable* t = d->table;
    if (id == CTL_NEW_NAME) {
        std::string name = get_text(dlg, CTL_NEW_NAME, COLORSPEC_NAME_SIZE - 1);
        ColorSpec typed{};
        const int form = col_name_numbers(name.c_str(), &typed);
        if (form == COL_NAME_NUMBERS) return take_typed_colour(d, typed);
        if (form == COL_NAME_BEYOND) return 0;
        if (std::strncmp(name.c_str(), d->colour.name, sizeof d->colour.name) != 0) {
            // The whole field is zeroed first because colours are compared byte by byte: after
            // "Dark red" is changed to "Red", leftover letters behind the end would make equal
            // colours differ.
            std::memset(d->colour.name, 0, sizeof d->colour.name);
            // get_text has cut the name to COLORSPEC_NAME_SIZE - 1 bytes, so a terminating zero
            // remains.
            std::memcpy(d->colour.name, name.data(), name.size());
            d->colour_changed = 1;
            d->chosen = true;
        }
    } else {
        std::string name = get_text(dlg, CTL_TABLE_NAME, CTAB_LINE_MAX);
        if (name != t->name) {
            std::snprintf(t->name, sizeof t->name, "%s", name.c_str());
            d->table_changed = 1;
        }
    }
    // No SHOW_ bit, so the field is not rewritten under the user's typing; show still runs with 0
    // and updates the marks and buttons.
    return 0;
}

unsigned on_open(ColourDialog* d)
{
    if (!may_leave_table(d)) return 0;
    FILE_SPEC chosen = d->file;
    if (!ctab_choose_open_file(&chosen)) return 0;
    // The file already loaded is not read again unless the table has no colour array.
    if (d->table->colors && sys_compare_filespec(&chosen, &d->file) == 0) return SHOW_RECENT;
    d->file = chosen;
    reload(d);
    return SHOW_ALL;
}

unsigned on_new_table(WINDOW dlg, ColourDialog* d)
{
    if (!may_leave_table(d)) return 0;
    ctab_free(d->table);
    ctab_new(d->table);
    // An empty file name stands for "no file": show then passes null to fill_recent and no recent
    // entry is selected.
    std::memset(&d->file, 0, sizeof d->file);
    d->selected = -1;
    d->table_changed = 0;
    set_text(dlg, CTL_TABLE_NAME, "");
    return SHOW_ALL;
}

unsigned on_save(ColourDialog* d)
{
    ColorTable* t = d->table;
    // The chooser works on d->file itself, so the former value is kept and put back when the user
    // cancels.
    d->file_backup = d->file;
    if (!ctab_choose_save_file(&d->file)) {
        d->file = d->file_backup;
        return 0;
    }
    if (ctab_save(t, &d->file, 0) == 0) {
        t->file = d->file;
        ctab_recent_add(&d->file);
        d->table_changed = 0;
    }
    return SHOW_RECENT;
}

unsigned on_recent(WINDOW dlg, ColourDialog* d)
{
    int index = xvt_list_get_sel_index(xvt_win_get_ctl(dlg, CTL_RECENT));
    FILE_SPEC chosen{};
    // The entry is copied before the save question, because saving there can add to the recent
    // list and shift the index.
    if (!recent_entry(index, &chosen)) return 0;
    if (sys_compare_filespec(&chosen, &d->file) == 0) return 0;
    // After a cancelled question the combo still shows the user's pick; refilling it selects the
    // current file again.
    if (!may_leave_table(d)) return SHOW_RECENT;
    d->file = chosen;
    reload(d);
    return SHOW_ALL;
}

// The table's entries: insert the colour, change or delete the selected
// one, move it up or down, import colours behind it.
unsigned on_entries(ColourDialog* d, int id)
{
    ColorTable* t = d->table;
    const bool has_selection = d->selected >= 0 && d->selected < d->count;
    switch (id) {
    case CTL_INSERT:
        // Behind the selected entry, or at the front when there is none: selected 2 inserts at 3.
        insert_colour(d, d->selected >= 0 && d->count > 0 ? d->selected + 1 : 0);
        d->colour_changed = 0;
        break;
    case CTL_CHANGE:
        if (!has_selection) return 0;
        arry_set(t->colors, d->selected, &d->colour);
        d->colour_changed = 0;
        break;
    case CTL_DELETE:
        if (!has_selection) return 0;
        // The working colour stays. show then searches the shortened table for it and selects
        // nothing if there is no match.
        arry_delete(t->colors, d->selected, 1);
        break;
    case CTL_IMPORT:
        // With no selection the index is -1 + 1 = 0, so the colours go to the front.
        col_import_dialog(t, d->selected + 1);
        // The import dialog leaves 1 here when confirmed. Cancelling this dialog later does not
        // clear it, so col_dialog would take the cancel for an OK.
        col_dialog_result = 0;
        break;
    default: {
        // The target is checked against both ends before anything is removed, so a move off the
        // table changes nothing.
        int to = d->selected + (id == CTL_UP ? -1 : 1);
        if (d->selected < 0 || to < 0 || to >= d->count) return 0;
        arry_delete(t->colors, d->selected, 1);
        // `to` counts in the table after the removal: moving B down in A B C leaves A C, and
        // inserting at 2 gives A C B.
        arry_insert(t->colors, to, &d->colour, 1);
        d->selected = to;
        break;
    }
    }
    d->table_changed = 1;
    return SHOW_LIST | SHOW_COLOUR;
}

// What the control did, as the parts of the dialog to show anew.
unsigned on_control(WINDOW dlg, ColourDialog* d, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    switch (id) {
    // Control 1 confirms and 2 cancels. The window may be gone afterwards, so nothing is asked to
    // be shown.
    case 1:
    case 2:
        close_dialog(dlg, d, id == 1);
        return 0;
    case CTL_LIST:
        return on_list(dlg, d, ev);
    case CTL_MIXER:
        return on_mixer(d);
    case CTL_NEW_NAME:
    case CTL_TABLE_NAME:
        return on_name(dlg, d, ev, id);
    case CTL_OPEN:
        return on_open(d);
    case CTL_NEW_TABLE:
        return on_new_table(dlg, d);
    case CTL_SAVE:
        return on_save(d);
    case CTL_RECENT:
        return on_recent(dlg, d);
    case CTL_INSERT:
    case CTL_CHANGE:
    case CTL_DELETE:
    case CTL_IMPORT:
    case CTL_UP:
    case CTL_DOWN:
        return on_entries(d, id);
    default:
        return 0;
    }
}

long colour_cb(WINDOW dlg, EVENT* ev)
{
    auto* d = reinterpret_cast<ColourDialog*>(xvt_vobj_get_data(dlg));
    if (!d) return 0;
    switch (ev->type) {
    case E_CREATE: {
        col_dialog_result = 0;
        d->list = dlg_combo_create(dlg, CTL_LIST, 0, 0, 0, nullptr, ODL_DIALOG_LIST | ODL_SWATCH);
        ColorTable* t = d->table;
        // A table already loaded is kept with its file; otherwise the most recent file is tried,
        // and if that fails the dialog starts with a new table.
        if (t->colors) {
            d->file = t->file;
        } else {
            FILE_SPEC recent{};
            if (recent_entry(0, &recent) && ctab_load(t, &recent) == 0) {
                t->file = recent;
                d->file = recent;
            } else {
                ctab_new(t);
            }
        }
        d->colour = *d->out_colour;
        d->packed = *d->out_packed;
        d->old_packed = *d->out_packed;
        set_text(dlg, CTL_OLD_NAME, d->colour.name);
        char buf[40] = "";
        // The limit is that of label_text, not of buf, so the copied text ends within its field.
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, CTL_NEW_LABEL), buf, sizeof d->label_text);
        std::memcpy(d->label_text, buf, sizeof d->label_text);
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, CTL_TABLE_GROUP), buf, sizeof d->group_text);
        std::memcpy(d->group_text, buf, sizeof d->group_text);
        dlg_restore_pos(dlg, DLG_COLOR);
        show(dlg, d, SHOW_ALL);
        break;
    }
    case E_DESTROY:
        dlg_save_pos(dlg, DLG_COLOR);
        if (d->list) dlg_combo_destroy(d->list);
        d->list = nullptr;
        break;
    case E_CLOSE:
        close_dialog(dlg, d, false);
        break;
    case E_CONTROL:
        // A handler may have destroyed the window, so it is tested before show touches the
        // controls. With no SHOW_ bit, show still refreshes the buttons and marks.
        if (unsigned what = on_control(dlg, d, ev); what && xvt_vobj_is_valid(dlg))
            show(dlg, d, what);
        else if (xvt_vobj_is_valid(dlg))
            show(dlg, d, 0);
        break;
    default:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------- dialog 179

struct ImportDialog {
    int count = 0;
    FILE_SPEC file{};
    FILE_SPEC file_backup{};
    OwnerDrawList* list = nullptr;
    // Separate from the table being edited, so looking through files does not disturb that one.
    // ctab_free can reach it several times while closing, so it must accept a table already freed.
    ColorTable table{};
    // The picked colours in list order, made by import_close and destroyed by col_import_dialog;
    // null when cancelled or when no table with colours was open.
    ArryHeader* chosen = nullptr;
};

void import_load(WINDOW dlg, ImportDialog* d)
{
    ctab_free(&d->table);
    if (ctab_load(&d->table, &d->file) != 0) {
        sys_beep();
    } else {
        ctab_recent_add(&d->file);
    }
    d->count = ctab_count(&d->table);
    if (d->count > 0) {
        ctab_fill_list(&d->table, d->list);
    } else {
        d->count = 0;
        dlg_combo_clear(d->list);
    }
    set_text(dlg, CTL_TABLE_NAME, d->table.colors ? d->table.name : "");
    set_count(dlg, CTL_COUNT, d->count);
    fill_recent(dlg, &d->file);
}

void import_close(WINDOW dlg, ImportDialog* d, bool ok)
{
    if (ok && d->count > 0) {
        WINDOW list = xvt_win_get_ctl(dlg, CTL_LIST);
        // One more than the number selected, so the size is at least 1 even when nothing is
        // selected.
        d->chosen = arry_create(xvt_list_count_sel(list) + 1, int32_t(sizeof(ColorSpec)), 0);
        if (d->chosen) {
            for (int i = 0; i < d->count; ++i) {
                // Row i of the list is taken as entry i of the table, so the list must keep the
                // table's order.
                if (!xvt_list_is_sel(list, i)) continue;
                ColorSpec s;
                if (ctab_get_color(&d->table, i, &s, nullptr, nullptr) == 0) arry_append(d->chosen, &s);
            }
            // Also set when nothing was selected; the array is then empty and the caller inserts
            // nothing.
            col_dialog_result = 1;
        }
    }
    ctab_free(&d->table);
    dlg_combo_destroy(d->list);
    d->list = nullptr;
    xvt_vobj_destroy(dlg);
}

long import_cb(WINDOW dlg, EVENT* ev)
{
    auto* d = reinterpret_cast<ImportDialog*>(xvt_vobj_get_data(dlg));
    if (!d) return 0;
    switch (ev->type) {
    case E_CREATE:
        col_dialog_result = 0;
        d->list = dlg_combo_create(dlg, CTL_LIST, 0, 0, 0, nullptr, ODL_DIALOG_LIST | ODL_SWATCH);
        dlg_restore_pos(dlg, DLG_COLOR_IMPORT);
        fill_recent(dlg, nullptr);
        set_count(dlg, CTL_COUNT, 0);
        set_count(dlg, CTL_SELECTED, 0);
        break;
    case E_DESTROY:
        dlg_save_pos(dlg, DLG_COLOR_IMPORT);
        if (d->list) dlg_combo_destroy(d->list);
        d->list = nullptr;
        // Covers a window destroyed without import_close.
        ctab_free(&d->table);
        break;
    case E_CLOSE:
        import_close(dlg, d, false);
        break;
    case E_CONTROL: {
        const int id = ev->v.ctl.id;
        if (id == 1 || id == 2) {
            import_close(dlg, d, id == 1);
            // Leaves at once, since the count below would be written to a control that no longer
            // exists.
            return 0;
        }
        FILE_SPEC chosen = d->file;
        bool take = false;
        if (id == CTL_OPEN)
            take = ctab_choose_open_file(&chosen) != 0;
        else if (id == CTL_RECENT)
            take = recent_entry(xvt_list_get_sel_index(xvt_win_get_ctl(dlg, CTL_RECENT)), &chosen);
        // Choosing the loaded file again does not reload it, so the selection in the list
        // survives.
        if (take && (!d->table.colors || sys_compare_filespec(&chosen, &d->file) != 0)) {
            d->file_backup = d->file;
            d->file = chosen;
            import_load(dlg, d);
        }
        // Refreshed after every control event other than OK and Cancel, so clicks in the list are
        // counted too.
        set_count(dlg, CTL_SELECTED, xvt_list_count_sel(xvt_win_get_ctl(dlg, CTL_LIST)));
        break;
    }
    default:
        break;
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- calls

int col_dialog(int32_t* packed, ColorSpec* spec, bool* chosen)
{
    // 0 when confirmed; -1 when cancelled as well as for missing arguments, table or memory.
    if (!packed || !spec) return -1;
    ColorTable* table = ctab_current();
    if (!table) return -1;
    ColourDialog* d = new (std::nothrow) ColourDialog;
    if (!d) return -1;
    // The dialog works on these copies, so the caller's colour stays as it was unless the dialog
    // is confirmed.
    ColorSpec start{};
    int32_t start_packed = *packed;
    if (spec->name[0]) {
        start = *spec;
    } else {
        // A colour without a name is taken from its packed value: the numbers are derived from it
        // and the model is marked as unset.
        col_rgb_to_cmyk(&start_packed, &start);
        start.model = COLOR_MODEL_UNSET;
    }
    d->table = table;
    d->out_colour = &start;
    d->out_packed = &start_packed;
    // Written only at OK, so the caller has to give it a starting value.
    d->out_chosen = chosen;
    // Cleared here too, so a window that never gets as far as E_CREATE counts as cancelled.
    col_dialog_result = 0;
    xvt_dlg_create_res(WD_MODAL, DLG_COLOR, EM_ALL, colour_cb, reinterpret_cast<long>(d));
    delete d;
    if (!col_dialog_result) return -1;
    *spec = start;
    *packed = start_packed;
    return 0;
}

// Returns 1 when a colour was confirmed and 0 otherwise, the reverse of col_dialog's 0 and -1.
// *packed and *spec are written only on 1.
int col_choose(DocContext* doc, int32_t* packed, ColorSpec* spec, bool* chosen)
{
    if (!packed || !spec) return 0;
    bool control;
    if (doc) {
        doc_read_modifiers(doc);
        control = doc->control_down != 0;
    } else {
        control = (xvt_kbd_get_modifiers() & XVT_MOD_CONTROL) != 0;
    }
    ColorSpec copy = *spec;
    int32_t copy_packed = *packed;
    bool ok;
    if (control) {
        const int mixed = col_cmyk_dialog(&copy, &copy_packed);
        // Any result but 0 confirms; COL_MIXER_CHANGED alone says that the numbers differ, and
        // only then is the colour named anew.
        ok = mixed != 0;
        if (chosen) *chosen = mixed == COL_MIXER_CHANGED;
        if (mixed == COL_MIXER_CHANGED) {
            col_spec_make_name(&copy);
            col_spec_to_rgb(&copy, &copy_packed);
        }
    } else {
        ok = col_dialog(&copy_packed, &copy, chosen) == 0;
        // Sent after a cancel too, because edits of the table made in the dialog remain.
        obj_broadcast(VIEW_MSG_COLOR_TABLES, doc, nullptr);
    }
    if (!ok) return 0;
    *packed = copy_packed;
    std::memcpy(spec, &copy, sizeof copy);
    return 1;
}

int col_import_dialog(ColorTable* table, int index)
{
    // 0 is returned after a cancel and after a failed allocation as well, so it does not tell
    // whether colours were added.
    if (!table || !table->colors) return -10;
    ImportDialog* d = new (std::nothrow) ImportDialog;
    if (!d) return 0;
    col_dialog_result = 0;
    xvt_dlg_create_res(WD_MODAL, DLG_COLOR_IMPORT, EM_ALL, import_cb, reinterpret_cast<long>(d));
    if (col_dialog_result && d->chosen) {
        int n = arry_count(d->chosen);
        // Brings the index into 0..count: in a table of 5 entries, -1 becomes 0 and 9 becomes 5.
        int at = index < 0 ? 0 : index > ctab_count(table) ? ctab_count(table) : index;
        for (int i = 0; i < n; ++i) {
            ColorSpec s;
            arry_get(d->chosen, i, &s);
            // Advancing with i keeps the picked order: three colours from 2 on land at 2, 3 and 4.
            arry_insert(table->colors, at + i, &s, 1);
        }
    }
    if (d->chosen) arry_destroy(d->chosen);
    ctab_free(&d->table);
    delete d;
    return 0;
}

namespace {

// The object that holds an object's colour: a fitted text's or a path
// text's partner.
DocObject* colour_holder(DocObject* o)
{
    return (o->flags & (OBJF_FITTED | OBJF_ONPATH)) && o->partner ? o->partner : o;
}

bool same_spec(const ColorSpec& a, const ColorSpec& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The colour word a text run keeps for a packed colour (black as the
// runs' own black, so that runs still merge).
uint32_t run_colour_value(int32_t packed)
{
    return (packed & 0xFFFFFF) == 0 ? uint32_t(COL_PACKED_BLACK) : uint32_t(packed);
}

// Whether giving the colour changes the object: its own colour, a layer of
// its outline or a run of its text in another colour.
bool colour_differs(const DocObject* o, const ColorSpec& spec, int32_t packed)
{
    // Must test the same places that give_colour writes; a place missing here would let an object
    // be skipped although part of it has another colour.
    if (o->color != uint32_t(packed) || !same_spec(o->color_spec, spec)) return true;
    if (o->outline)
        for (int i = 0; i < cnta_layer_count(o->outline); ++i) {
            ColorSpec have{};
            PathLayer* layer = cnta_layer(o->outline, i);
            // A layer whose colour cannot be read counts as different, so it is given the colour.
            if (layer && (layr_get_colour(layer, &have) != 0 || !same_spec(have, spec))) return true;
        }
    const ObjTextTail& t = o->tail.text;
    // The smaller of count and capacity keeps the index inside the run array.
    if (o->type == OBJ_TEXT && t.runs)
        for (int i = 0; i < std::min(t.run_count, t.run_capacity); ++i)
            if (t.runs[i].colour_value != run_colour_value(packed) || !same_spec(t.runs[i].colour, spec)) return true;
    return false;
}

// The object in the colour, whole: its own colour, every layer of its
// outline and every run of its text.
void give_colour(DocObject* o, const ColorSpec& spec, int32_t packed)
{
    o->color = uint32_t(packed);
    o->color_spec = spec;
    if (o->outline)
        for (int i = 0; i < cnta_layer_count(o->outline); ++i)
            if (PathLayer* layer = cnta_layer(o->outline, i)) layr_set_colour(layer, &spec);
    ObjTextTail& t = o->tail.text;
    if (o->type == OBJ_TEXT && t.runs)
        for (int i = 0; i < std::min(t.run_count, t.run_capacity); ++i) {
            t.runs[i].colour_value = run_colour_value(packed);
            t.runs[i].colour = spec;
        }
}

}  // namespace

// Works on obj, or without one on the chain from the current object. Returns 1 when the document,
// object or required given colour is missing; 0 otherwise, including after a refusal or a
// cancelled dialog.
int col_set_selection_color(DocContext* doc, DocObject* obj, int16_t record_undo, int16_t use_given,
                            const ColorSpec* given, const int32_t* given_packed)
{
    if (!doc) return 1;
    DocObject* first = obj ? obj : doc->current_object;
    if (!first) return 1;
    if (first->opmask & OPM_COLOR) {
        sys_beep();
        return 0;
    }
    ColorSpec spec{};
    int32_t packed = 0;
    if (use_given) {
        if (!given) return 1;
        spec = *given;
        if (given_packed)
            packed = *given_packed;
        else
            col_spec_to_rgb(&spec, &packed);
    } else {
        // The dialog opens with the colour of the first object, read from the partner where that
        // one holds it.
        DocObject* src = colour_holder(first);
        spec = src->color_spec;
        packed = int32_t(src->color);
        bool chosen = false;
        if (!col_choose(doc, &packed, &spec, &chosen)) return 0;
        // Confirmed as it opened, the dialog gives no colour: nothing
        // changes (though it shows the colour as its table holds it).
        if (!chosen) return 0;
    }
    std::vector<DocObject*> objects;
    if (obj)
        objects.push_back(obj);
    else
        for (DocObject* o = doc->current_object; o; o = o->chain_next) objects.push_back(o);
    // The colour lives in the common field group (with the outline) and in
    // a text's runs: the undo record takes them so that undo brings the
    // colours back. A record that holds no change is dropped.
    if (record_undo)
        undo_begin_objects(doc, obj, (obj ? 0u : URF_SELECTED) | URF_NAMES | URF_COMMON | URF_TEXT_CONTENT,
                           COL_ACT_COLOR);
    bool changed = false;
    for (DocObject* o : objects) {
        // The lock is tested on the object itself, not on the partner that holds its colour.
        if (o->flags & OBJF_LOCKED) continue;
        DocObject* target = colour_holder(o);
        // Objects already in the colour are left out; if two share one holder, the second finds
        // the colour given already.
        if (!colour_differs(target, spec, packed)) continue;
        give_colour(target, spec, packed);
        if (doc->window) obj_invalidate(doc, target, 1);
        changed = true;
    }
    // Closes the record even when no object changed, to match the begin above.
    if (record_undo) undo_end_objects(doc, nullptr);
    // The colour each already had changes nothing: no step, no mark.
    if (changed) {
        doc_set_modified(doc, 1);
        if (doc->window) xvt_dwin_update(static_cast<WINDOW>(doc->window));
    }
    return 0;
}

int col_object_color_name(const DocObject* obj, char* buffer, int length)
{
    if (!obj) return -1;
    if (!buffer) return -2;
    if (length <= 0) return 0;
    // One byte longer than the name field, so a name that fills the field still ends in a zero.
    char text[COLORSPEC_NAME_SIZE + 1] = {};
    std::memcpy(text, obj->color_spec.name, COLORSPEC_NAME_SIZE);
    if (!text[0]) {
        uint32_t v = obj->color;
        // An unnamed colour is shown in whole percent, rounded down: 0xFF8000 gives (100/50/0), as
        // 128 * 100 / 255 is 50.
        std::snprintf(text, sizeof text, "(%u/%u/%u)", ((v >> 16) & 0xFF) * 100 / 255, ((v >> 8) & 0xFF) * 100 / 255,
                      (v & 0xFF) * 100 / 255);
    }
    // Leaves room for the ending zero: with length 5, "(100/50/0)" becomes "(100".
    size_t n = strnlen(text, size_t(length) - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return 0;
}
