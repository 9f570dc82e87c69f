/*
 * Runs two modal dialogs: one edits a list of font directories in place, the other chooses a
 * directory and a font with a live preview. Each entry function allocates a state record, hands
 * its pointer to dlg_run_modal and frees it after the dialog returns; a DlgStages table routes
 * creation, control events, OK and clean-up to the functions here. Directory edits go into a
 * working record first and reach the caller's array when the selection changes, on a move, on New
 * or on OK; a clone taken beforehand restores the array on cancel. The font dialog writes the
 * caller's buffers only after OK.
 */
#include "fonts/fontdlg.h"

#include "core/appinfo.h"
#include "core/arry.h"
#include "core/dlg.h"
#include "core/dlgstages.h"
#include "docfile/filedlg.h"
#include "fonts/fontpreview.h"
#include "fonts/glyph.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

std::string ctl_text(WINDOW dlg, int id)
{
    // Starts as an empty string, so a control that delivers no text yields "".
    char buf[XVT_PATH_MAX + 1] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
    return buf;
}

void set_text(WINDOW dlg, int id, const char* text)
{
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, id), text);
}

// Selects the whole text of an edit and gives it the focus.
void select_edit(WINDOW dlg, int id)
{
    WINDOW e = xvt_win_get_ctl(dlg, id);
    xvt_scr_set_focus_vobj(e);
    xvt_ctl_set_text_sel(e, 0, 32767);
}

// Cuts text that does not fit and still ends it with a zero: with size 4, "abcdef" becomes "abc".
// The size is that of the whole buffer, zero included.
void copy_name(char* out, size_t size, const std::string& text)
{
    std::snprintf(out, size, "%s", text.c_str());
}

// ---------------------------------------------------------------- paths

struct PathsDlg {
    int list;
    ArryHeader* dirs;  // the caller's, edited in place
    ArryHeader* copy;  // as it was, for cancel
    FontDir work;      // the directory whose fields are shown
    // Mirrors arry_count(dirs) and must be set again after each append or delete, since the range
    // check in swap_dirs and the Up and Down buttons rely on it.
    int count;
    // The row to highlight; -1 for none. It can differ from shown while a selection change is
    // being handled.
    int selected = -1;
    // The index whose fields are in the edits and in work; -1 when the edits belong to no
    // directory, and then nothing is stored.
    int shown = -1;
    // Set while the code itself changes the name list, so that paths_control does not take the
    // resulting events for a choice by the user.
    bool refreshing = false;
    // Set while show_fields fills the controls, so that field_changed does not read half-filled
    // edits back into work.
    bool loading = false;
};

// Returns a copy: a change to it reaches the array only through arry_set.
FontDir dir_at(PathsDlg* d, int i)
{
    FontDir f{};
    arry_get(d->dirs, i, &f);
    return f;
}

// Adds the names in array order, so a row number of the list is also the index in dirs. The
// highlight is lost by the clearing and set again from selected.
void fill_names(WINDOW dlg, PathsDlg* d)
{
    WINDOW list = xvt_win_get_ctl(dlg, FPD_LIST);
    d->refreshing = true;
    xvt_list_clear(list);
    for (int i = 0; i < d->count; ++i) xvt_list_add(list, -1, dir_at(d, i).name);
    if (d->selected >= 0) xvt_list_set_sel(list, d->selected, true);
    d->refreshing = false;
}

// Moving needs a second directory to change places with; deleting and the check box need only a
// shown one.
void enable_buttons(WINDOW dlg, PathsDlg* d, bool on)
{
    dlg_enable_item(dlg, FPD_UP, on && d->count >= 2);
    dlg_enable_item(dlg, FPD_DOWN, on && d->count >= 2);
    dlg_enable_item(dlg, FPD_DELETE, on);
    dlg_enable_item(dlg, FPD_CACHED, on);
}

// Replaces work without saving it, so callers must store or give up the old edits first. Index -1
// empties the fields and disables the buttons.
void show_fields(WINDOW dlg, PathsDlg* d, int index)
{
    d->loading = true;
    d->shown = index;
    d->work = index >= 0 ? dir_at(d, index) : FontDir{};
    set_text(dlg, FPD_NAME, d->work.name);
    set_text(dlg, FPD_PATH, d->work.path);
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, FPD_CACHED), (d->work.flags & FONTDIR_CACHED) != 0);
    enable_buttons(dlg, d, index >= 0);
    d->loading = false;
}

void read_fields(WINDOW dlg, PathsDlg* d)
{
    copy_name(d->work.name, sizeof d->work.name, ctl_text(dlg, FPD_NAME));
    copy_name(d->work.path, sizeof d->work.path, ctl_text(dlg, FPD_PATH));
    bool cached = xvt_ctl_is_checked(xvt_win_get_ctl(dlg, FPD_CACHED));
    // Only the FONTDIR_CACHED bit follows the check box; the other flags of the record are kept.
    d->work.flags = cached ? (d->work.flags | FONTDIR_CACHED) : (d->work.flags & ~FONTDIR_CACHED);
}

// Checks the shown directory and stores it: 0, or the edit to correct
// (the user is told why, and its text is selected).
int store_shown(WINDOW dlg, PathsDlg* d)
{
    if (d->shown < 0) return 0;
    read_fields(dlg, d);
    int bad = font_dir_check(d->work);
    if (bad) {
        if (bad == FPD_NAME)
            dlg_refuse(dlg, bad, DLG_WHY_NO_NAME);
        else
            dlg_refuse(dlg, bad, DLG_WHY_NO_FOLDER, d->work.path);
        return bad;
    }
    // Reached only after the check, so a refused name or path stays in work and does not replace
    // the stored record.
    arry_set(d->dirs, d->shown, &d->work);
    return 0;
}

// The field update of a selection change, OK and cancel; false when the
// shown directory was refused (a pending OK is cancelled).
bool update_fields(WINDOW dlg, PathsDlg* d, bool cancel)
{
    // Read before anything else, because fill_names clears the list and with it the row the user
    // has just chosen.
    int sel = xvt_list_get_sel_index(xvt_win_get_ctl(dlg, FPD_LIST));
    int bad = !cancel && d->shown >= 0 ? store_shown(dlg, d) : 0;
    if (bad) {
        // The list already stands on the new row; going back to shown keeps the highlight on the
        // directory whose edits were refused.
        d->selected = d->shown;
        fill_names(dlg, d);
        select_edit(dlg, bad);
        return false;
    }
    d->selected = cancel ? -1 : sel;
    // Names can only have changed when a directory was shown. Going from row 0 to row 2 stores row
    // 0, rebuilds the list with row 2 highlighted and then loads row 2.
    if (d->shown >= 0) fill_names(dlg, d);
    show_fields(dlg, d, d->selected);
    return true;
}

// Exchanges the selected directory with its neighbour, and the selection moves along with it. With
// row 0 selected, Up passes other = -1 and nothing happens; on the last row, Down passes count and
// is turned away too.
void swap_dirs(WINDOW dlg, PathsDlg* d, int other)
{
    int sel = d->selected;
    if (sel < 0 || other < 0 || other >= d->count) return;
    // The edits are stored here without the check of store_shown, because show_fields below
    // reloads work from the array and would drop them.
    if (d->shown >= 0) read_fields(dlg, d), arry_set(d->dirs, d->shown, &d->work);
    FontDir a = dir_at(d, sel), b = dir_at(d, other);
    arry_set(d->dirs, sel, &b);
    arry_set(d->dirs, other, &a);
    d->selected = other;
    fill_names(dlg, d);
    show_fields(dlg, d, other);
}

void new_dir(WINDOW dlg, PathsDlg* d)
{
    // The shown directory must pass its check before the new one takes over the fields.
    if (store_shown(dlg, d)) return;
    FontDir empty{};
    // The empty record sits in the array at once. It has neither name nor path, so store_shown
    // refuses to leave it until both are filled in.
    if (arry_append(d->dirs, &empty) != 0) return;
    d->count = arry_count(d->dirs);
    d->selected = d->count - 1;
    fill_names(dlg, d);
    show_fields(dlg, d, d->selected);
    select_edit(dlg, FPD_PATH);
}

void delete_dir(WINDOW dlg, PathsDlg* d)
{
    if (d->selected < 0) return;
    arry_delete(d->dirs, d->selected, 1);
    d->count = arry_count(d->dirs);
    // The next directory slides into the deleted index. Setting selected and, through show_fields,
    // shown to -1 keeps the old edits from being written over it.
    d->selected = -1;
    fill_names(dlg, d);
    show_fields(dlg, d, -1);
}

void choose_path(WINDOW dlg, PathsDlg* d)
{
    std::string start = ctl_text(dlg, FPD_PATH);
    // An empty path starts the folder choice in the program's data directory, or with an empty
    // string when app_info is not set.
    if (start.empty()) start = app_info ? app_get_data_dir() : "";
    FILE_SPEC spec{};
    xvt_fsys_convert_str_to_dir(start.c_str(), &spec.dir);
    char folder[XVT_PATH_MAX] = "";
    if (filedlg_open_plain(&spec, FdText(STR_CHOOSE_DIR), folder, sizeof folder) != 2 || !folder[0]) return;
    set_text(dlg, FPD_PATH, folder);
    // Goes to the working record only; the array gets the folder when the directory is stored,
    // after the usual check.
    if (d->shown >= 0) copy_name(d->work.path, sizeof d->work.path, folder);
}

// The edits and the check box copy into the working record.
void field_changed(WINDOW dlg, PathsDlg* d, int id)
{
    if (d->loading || d->shown < 0) return;
    read_fields(dlg, d);
    if (id == FPD_NAME) {
        WINDOW list = xvt_win_get_ctl(dlg, FPD_LIST);
        // Swaps just the one row while the user types. Without the flag, removing and selecting it
        // could run update_fields, which would check and refuse a half-typed entry.
        d->refreshing = true;
        xvt_list_rem(list, d->shown);
        xvt_list_add(list, d->shown, d->work.name);
        xvt_list_set_sel(list, d->shown, true);
        d->refreshing = false;
    }
}

void paths_create(WINDOW dlg, PathsDlg* d)
{
    // Counts down, so that deleting index i does not move the entries still to be looked at.
    for (int i = arry_count(d->dirs) - 1; i >= 0; --i)
        if (dir_at(d, i).flags & FONTDIR_VIRTUAL) arry_delete(d->dirs, i, 1);
    d->count = arry_count(d->dirs);
    show_fields(dlg, d, -1);
    fill_names(dlg, d);
}

// OK: true when the fields hold, and then the list has the directories.
bool paths_confirm(WINDOW dlg, PathsDlg& d)
{
    // The last edits are stored before the virtual directories are appended; a refusal returns
    // first and leaves the list without them.
    if (!update_fields(dlg, &d, false)) return false;
    font_dirs_add_virtual(d.list, d.dirs);
    return true;
}

// Cancel: the directories as they were.
void paths_cancel(WINDOW, PathsDlg& d)
{
    // Refills the caller's own array instead of exchanging pointers, as the caller keeps using it.
    // The clone predates paths_create, so it also brings back the virtual directories removed
    // there.
    arry_clear(d.dirs);
    for (int i = 0; i < arry_count(d.copy); ++i) {
        FontDir f{};
        arry_get(d.copy, i, &f);
        arry_append(d.dirs, &f);
    }
}

void paths_control(WINDOW dlg, PathsDlg* d, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    switch (id) {
    case FPD_LIST:
        if (!d->refreshing) update_fields(dlg, d, false);
        break;
    case FPD_PATH:
    case FPD_NAME:
        // An event that only reports a focus change brings no new text.
        if (!ev->v.ctl.ci.v.edit.focus_change) field_changed(dlg, d, id);
        break;
    case FPD_CACHED:
        // The box is toggled here and must be so before field_changed, which reads its state back
        // from the control.
        xvt_ctl_set_checked(ev->v.ctl.ci.win, !xvt_ctl_is_checked(ev->v.ctl.ci.win));
        field_changed(dlg, d, id);
        break;
    case FPD_UP:
        swap_dirs(dlg, d, d->selected - 1);
        break;
    case FPD_DOWN:
        swap_dirs(dlg, d, d->selected + 1);
        break;
    case FPD_NEW:
        new_dir(dlg, d);
        break;
    case FPD_DELETE:
        delete_dir(dlg, d);
        break;
    case FPD_SET:
        choose_path(dlg, d);
        break;
    default:
        break;
    }
}

long font_paths_dlg_cb(WINDOW dlg, EVENT* ev)
{
    static constexpr DlgStages<PathsDlg> STAGES{
        DLG_FONT_PATHS,
        [](WINDOW w, PathsDlg& d) { paths_create(w, &d); },
        [](WINDOW w, PathsDlg& d, EVENT* e) { paths_control(w, &d, e); },
        paths_confirm,
        paths_cancel,
        nullptr,
        nullptr,
        true,
        nullptr,
        FONT_DLG_OK,
        FONT_DLG_CANCEL,
    };
    return dlg_stages_event(dlg, ev, STAGES);
}

// ---------------------------------------------------------------- select

struct SelectDlg {
    // Owned by the dialog: refresh_preview closes it before opening the next, and the clean-up
    // stage closes the last one.
    FontHandle* preview = nullptr;
    char name[FONT_NAME_MAX + 1] = "";
    char dir[FONT_DIRNAME_MAX + 1] = "";
    // 0 pairs, 1 font, 2 letter; -1 when the caller offers no mode, which hides the mode controls.
    int mode = -1;
    // The mode the controls were last set for; sync_mode does nothing while it equals mode.
    int mode_shown = -1;
    char letter[2] = " ";
    long timer = XVT_TIMER_ERROR;
    int title = 0;  // string resource of the caption; 0: the dialog's own
};

// The caption asked for the next font choice dialog.
int g_next_title = 0;

void refresh_preview(WINDOW dlg, SelectDlg* d)
{
    // The old font is closed before the new one is opened. With an empty name the function ends
    // with no preview held.
    if (d->preview) font_close(d->preview);
    d->preview = nullptr;
    if (!d->name[0]) return;
    char name[FONT_NAME_MAX + 1];
    // font_open works on a copy of the name, so the chosen name stays as it is.
    copy_name(name, sizeof name, d->name);
    d->preview = font_open(FONT_LIST_FONTS, name, d->dir, 0);
    font_draw_preview(dlg, 0, FSD_PREVIEW, d->preview, nullptr, FONT_PREVIEW_TEXT);
}

// The editable fonts of the chosen directory (the first one when none is
// chosen), named as every font list names them: a file without its
// extension.
void fill_fonts(WINDOW dlg, SelectDlg* d)
{
    WINDOW list = xvt_win_get_ctl(dlg, FSD_LIST);
    const int index = std::max(font_dir_find(FONT_LIST_FONTS, d->dir), 0);
    if (font_fill_list(list, FONT_LIST_FONTS, index, FONT_KIND_EDITABLE) != 0) xvt_list_clear(list);
    char name[FONT_NAME_MAX + 1];
    copy_name(name, sizeof name, d->name);
    if (name[0]) dlg_list_select_text(list, name, sizeof name, 0);
}

void sync_mode(WINDOW dlg, SelectDlg* d)
{
    if (d->mode < 0 || d->mode == d->mode_shown) return;
    WINDOW group[3];
    // The three radio buttons have consecutive ids from FSD_MODE_PAIRS = 8, so mode 2 is button
    // 10, FSD_MODE_LETTER. The order must stay that of the modes.
    for (int i = 0; i < 3; ++i) group[i] = xvt_win_get_ctl(dlg, FSD_MODE_PAIRS + i);
    xvt_ctl_check_radio_button(group[d->mode], group, 3);
    d->mode_shown = d->mode;
    dlg_show_item(dlg, FSD_LETTER, d->mode == 2);
    select_edit(dlg, d->mode == 2 ? FSD_LETTER : FSD_NAME);
}

// Takes a name of list 4 as the chosen font when it differs from it.
void take_name(WINDOW dlg, SelectDlg* d, const std::string& text)
{
    // A name that differs only in case is the same font and does not reopen the preview.
    if (strcasecmp(text.c_str(), d->name) == 0) return;
    copy_name(d->name, sizeof d->name, text);
    refresh_preview(dlg, d);
}

// The index of the list entry equal to text (no case), -1.
int listed(WINDOW dlg, const std::string& text)
{
    WINDOW list = xvt_win_get_ctl(dlg, FSD_LIST);
    char buf[FONT_NAME_MAX + 1];
    for (int i = 0; i < xvt_list_count_all(list); ++i)
        if (xvt_list_get_elt(list, i, buf, sizeof buf) && strcasecmp(buf, text.c_str()) == 0) return i;
    return -1;
}

void select_create(WINDOW dlg, SelectDlg* d)
{
    if (d->title > 0) {
        char caption[256] = "";
        sys_load_string_n(d->title, caption, sizeof caption);
        // A caption string that loads empty leaves the title of the dialog resource.
        if (caption[0]) xvt_vobj_set_title(dlg, caption);
    }
    font_dirs_fill_list(xvt_win_get_ctl(dlg, FSD_DIRS),
                        [d](int, const char* name) { return strcasecmp(name, d->dir) == 0; });
    if (d->mode < 0) {
        for (int id : {FSD_MODE_LABEL, FSD_MODE_PAIRS, FSD_MODE_FONT, FSD_MODE_LETTER, FSD_LETTER})
            dlg_show_item(dlg, id, 0);
        // The focus is set here because sync_mode returns at once for a negative mode.
        select_edit(dlg, FSD_NAME);
    } else {
        set_text(dlg, FSD_LETTER, d->letter);
    }
    dlg_restore_pos(dlg, DLG_FONT_SELECT);
    fill_fonts(dlg, d);
    set_text(dlg, FSD_NAME, d->name);
    if (d->name[0]) {
        refresh_preview(dlg, d);
        // Draws the preview a second time after the delay; the handler stops the timer first, so
        // this happens once.
        d->timer = xvt_timer_create(dlg, FONT_SELECT_PREVIEW_MS);
    }
    sync_mode(dlg, d);
}

bool select_ok(WINDOW dlg, SelectDlg& sd)
{
    SelectDlg* d = &sd;
    WINDOW list = xvt_win_get_ctl(dlg, FSD_LIST);
    char name[FONT_NAME_MAX + 1] = "";
    int sel = xvt_list_get_sel_index(list);
    // The result is taken from the selected list row, not from the edit; typed text counts once
    // select_control has found and selected its row.
    if (sel >= 0) xvt_list_get_elt(list, sel, name, sizeof name);
    if (!name[0]) {
        dlg_message_res(STR_NO_FONT_NAME);
        return false;
    }
    copy_name(d->name, sizeof d->name, name);
    copy_name(d->dir, sizeof d->dir, ctl_text(dlg, FSD_DIRS));
    return true;
}

void select_control(WINDOW dlg, SelectDlg* d, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    if (id == FSD_LIST) {
        WINDOW list = xvt_win_get_ctl(dlg, FSD_LIST);
        char buf[FONT_NAME_MAX + 1] = "";
        int sel = xvt_list_get_sel_index(list);
        if (sel >= 0) xvt_list_get_elt(list, sel, buf, sizeof buf);
        set_text(dlg, FSD_NAME, buf);
        if (strcasecmp(buf, d->name) != 0) {
            take_name(dlg, d, buf);
            select_edit(dlg, FSD_NAME);
        }
        // A double click goes through the same test as OK before the dialog ends.
        if (ev->v.ctl.ci.v.lbox.dbl_click && select_ok(dlg, *d)) dlg_end_ok(dlg);
    } else if (id == FSD_NAME && !ev->v.ctl.ci.v.edit.focus_change) {
        std::string text = ctl_text(dlg, FSD_NAME);
        // Typed text changes the font only when it equals a whole list entry. On the way to
        // "Demo", "Dem" has no effect unless a font of that name is listed.
        int at = strcasecmp(text.c_str(), d->name) != 0 ? listed(dlg, text) : -1;
        if (at >= 0) {
            xvt_list_set_sel(xvt_win_get_ctl(dlg, FSD_LIST), at, true);
            take_name(dlg, d, text);
        }
    } else if (id == FSD_DIRS) {
        std::string dir = ctl_text(dlg, FSD_DIRS);
        if (strcasecmp(dir.c_str(), d->dir) == 0) return;
        copy_name(d->dir, sizeof d->dir, dir);
        fill_fonts(dlg, d);
        std::string text = ctl_text(dlg, FSD_NAME);
        // A name that also exists in the new directory becomes the chosen font before the preview
        // is opened from there.
        if (listed(dlg, text) >= 0) copy_name(d->name, sizeof d->name, text);
        refresh_preview(dlg, d);
    } else if (id >= FSD_MODE_PAIRS && id <= FSD_MODE_LETTER) {
        // The control id gives the mode: 9 - 8 = 1, the whole font.
        d->mode = id - FSD_MODE_PAIRS;
        sync_mode(dlg, d);
    } else if (id == FSD_LETTER && !ev->v.ctl.ci.v.edit.focus_change) {
        std::string t = ctl_text(dlg, FSD_LETTER);
        if (t.empty()) return;
        d->letter[0] = t[0];
        // Longer text is cut to its first character, "abc" to "a". Writing only when there is more
        // than one character keeps the change event of this call from writing again.
        if (t.size() > 1) set_text(dlg, FSD_LETTER, d->letter);
    }
}

long font_select_dlg_cb(WINDOW dlg, EVENT* ev)
{
    // The dialog restores its place itself, before its lists fill.
    static constexpr DlgStages<SelectDlg> STAGES{
        0,
        [](WINDOW w, SelectDlg& d) { select_create(w, &d); },
        [](WINDOW w, SelectDlg& d, EVENT* e) { select_control(w, &d, e); },
        select_ok,
        nullptr,
        nullptr,
        [](WINDOW w, SelectDlg& d) {
            // The timer goes first, so that no late tick opens a preview after the last one is
            // closed.
            dlg_timer_stop(&d.timer);
            if (d.preview) font_close(d.preview);
            d.preview = nullptr;
            dlg_save_pos(w, DLG_FONT_SELECT);
        },
        true,
        [](WINDOW w, SelectDlg& d) {
            dlg_timer_stop(&d.timer);
            refresh_preview(w, &d);
        },
    };
    return dlg_stages_event(dlg, ev, STAGES);
}

}  // namespace

// The name is tested first, so a record lacking both name and path reports FPD_NAME. A path must
// both convert and exist on disk.
int font_dir_check(FontDir dir)
{
    int bad = 0;
    DIRECTORY probe{};
    if (!dir.name[0])
        bad = FPD_NAME;
    else if (!dir.path[0] || !xvt_fsys_convert_str_to_dir(dir.path, &probe) || !os_dir_exists(dir.path))
        bad = FPD_PATH;
    if (bad) xvt_scr_beep();
    return bad;
}

int font_paths_dlg(int list, ArryHeader* dirs)
{
    // A null list or failed allocation returns 0 like a cancel, with dirs untouched.
    if (!dirs) return 0;
    PathsDlg* d = new (std::nothrow) PathsDlg{};
    if (!d) return 0;
    d->list = list;
    d->dirs = dirs;
    // Must be taken before the dialog runs, since paths_create already deletes entries from dirs.
    d->copy = arry_clone(dirs);
    if (!d->copy) {
        delete d;
        return 0;
    }
    const int result = dlg_run_modal(DLG_FONT_PATHS, font_paths_dlg_cb, reinterpret_cast<long>(d));
    arry_destroy(d->copy);
    delete d;
    return result;
}

void font_select_dlg_title(int string_id)
{
    g_next_title = string_id;
}

int font_select_dlg(char* dir_name, char* font_name, void*, int* mode, char* letter)
{
    if (!dir_name || !font_name) return 0;
    SelectDlg* d = new (std::nothrow) SelectDlg{};
    if (!d) return 0;
    copy_name(d->dir, sizeof d->dir, dir_name);
    copy_name(d->name, sizeof d->name, font_name);
    if (mode) d->mode = *mode;
    if (mode && letter && *letter) d->letter[0] = *letter;
    // The caption is taken and reset before the dialog runs, so it serves this one even if the
    // user cancels.
    d->title = g_next_title;
    g_next_title = 0;
    const int result = dlg_run_modal(DLG_FONT_SELECT, font_select_dlg_cb, reinterpret_cast<long>(d));
    if (result) {
        // The sizes are the ones the caller promises for its buffers. After cancel none of the
        // output parameters is touched.
        std::snprintf(dir_name, FONT_DIRNAME_MAX + 1, "%s", d->dir);
        std::snprintf(font_name, FONT_NAME_MAX + 1, "%s", d->name);
        if (mode) *mode = d->mode;
        if (letter) *letter = d->letter[0];
    }
    delete d;
    return result;
}
