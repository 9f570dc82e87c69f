// The converter's main dialog: the list of source files, the list of
// items with their target names and types, the directory buttons, the
// private events of the conversion loop, and the rename dialog.
#include "fontconv/fconv.h"

#include "core/arry.h"
#include "fontconv/fconvdlg.h"
#include "fontconv/fconvtype.h"
#include "platform/os/osdir.h"
#include "platform/toolkit/backend.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Refresh steps of the main dialog, run in this order.
enum : unsigned {
    R_DIRS = 0x01,         // the three directory texts
    R_SOURCES = 0x02,      // refill the source list (then R_CLEAR_ITEMS, R_ADD_STATE)
    R_CLEAR_ITEMS = 0x04,  // empty the item list (then R_ITEM_STATE, R_COUNT)
    R_ADD_STATE = 0x08,    // "add selected" follows the source selection
    R_ITEM_STATE = 0x10,   // "remove selected" and "rename" follow the item selection
    R_COUNT = 0x20,        // the number of items
};

// Matched by contains_no_case against the whole name, so letter case does not matter and the text
// may stand anywhere in it. An .INX file is the companion that fconv_is_old_font looks for beside
// a .DAT file, so it is not offered as a source of its own.
const char* const k_excluded[] = {".INX", ".SPT", ".AFM"};
// Letters kept of a name too long for its column. With the five characters of "...  " the cut text
// is 19 wide, whatever FCONV_COLUMN is, so the two must agree for the columns to line up.
constexpr int CUT_NAME = 14;
// Letters kept from the start of a long path. FCONV_PATH_SHOWN must be at least this plus the
// three dots, or the unsigned tail length in fconv_shown_path wraps.
constexpr int CUT_PATH_HEAD = 31;
constexpr const char* NO_TYPE = "---";

WINDOW ctl(WINDOW dlg, int id)
{
    return xvt_win_get_ctl(dlg, id);
}

void set_text(WINDOW dlg, int id, const std::string& text)
{
    if (WINDOW c = ctl(dlg, id)) xvt_vobj_set_title(c, text.c_str());
}

void enable(WINDOW dlg, int id, bool on)
{
    if (WINDOW c = ctl(dlg, id)) xvt_vobj_set_enabled(c, on);
}

// Returns a copy, so a changed item has to go back with arry_set. An index outside the array gives
// an all-zero item with empty texts, which lets callers read the fields without a check of their
// own.
FconvItem item_at(int index)
{
    FconvItem it{};
    FconvState* s = fconv_state();
    if (index >= 0 && index < arry_count(s->items)) arry_get(s->items, index, &it);
    return it;
}

std::string row_of(const FconvItem& it)
{
    return fconv_row_text(it.source, it.target, it.type_name);
}

// Taking the array by reference ties the size to the field, so a plain pointer does not compile
// here. Longer text is cut and still terminated, and null is stored as an empty name.
void copy_name(char (&field)[FCONV_NAME_SIZE], const char* text)
{
    std::snprintf(field, sizeof field, "%s", text ? text : "");
}

bool contains_no_case(const std::string& name, const char* part)
{
    // The cast to uint8_t matters: toupper is undefined for negative values, which a plain char
    // above 127 can have.
    auto it = std::search(name.begin(), name.end(), part, part + std::strlen(part),
                          [](char a, char b) { return std::toupper(uint8_t(a)) == std::toupper(uint8_t(b)); });
    return it != name.end();
}

// Works down the bits in order while earlier steps switch on later ones in the same variable, so
// the blocks must stay in this sequence. R_SOURCES alone (0x02) becomes 0x0E after the source list
// is filled and 0x3E after the items are emptied, which runs everything except the directory
// texts.
void refresh(WINDOW dlg, unsigned steps)
{
    FconvState* s = fconv_state();
    if (steps & R_DIRS) {
        set_text(dlg, FCONV_CTL_SOURCE_DIR, fconv_shown_path(s->source_dir));
        set_text(dlg, FCONV_CTL_FONTS_DIR, fconv_shown_path(s->fonts_dir));
        set_text(dlg, FCONV_CTL_LOGOS_DIR, fconv_shown_path(s->logos_dir));
    }
    if (steps & R_SOURCES) {
        // Extensions stay on because fconv_add_items joins this text to source_dir to open the
        // file. The 3 is the length of k_excluded and has to change with it.
        int n = fconv_list_source_files(ctl(dlg, FCONV_CTL_SOURCE_LIST), s->source_dir, "", false, k_excluded, 3);
        set_text(dlg, FCONV_CTL_SOURCE_COUNT, std::to_string(n));
        // Items hold a bare file name that is joined to source_dir when they are converted, so
        // those chosen from the previous directory cannot outlive a refill.
        steps |= R_CLEAR_ITEMS | R_ADD_STATE;
    }
    if (steps & R_CLEAR_ITEMS) {
        xvt_list_clear(ctl(dlg, FCONV_CTL_ITEM_LIST));
        // The list control and the array are emptied together: row i of the one is element i of
        // the other everywhere in this dialog.
        arry_clear(s->items);
        s->item_count = 0;
        steps |= R_ITEM_STATE | R_COUNT;
    }
    if (steps & R_ADD_STATE)
        enable(dlg, FCONV_CTL_ADD_SELECTED, xvt_list_count_sel(ctl(dlg, FCONV_CTL_SOURCE_LIST)) > 0);
    if (steps & R_ITEM_STATE) {
        const bool any = xvt_list_count_sel(ctl(dlg, FCONV_CTL_ITEM_LIST)) > 0;
        enable(dlg, FCONV_CTL_REMOVE_SELECTED, any);
        enable(dlg, FCONV_CTL_RENAME, any);
    }
    if (steps & R_COUNT) {
        const int rows = xvt_list_count_all(ctl(dlg, FCONV_CTL_ITEM_LIST));
        set_text(dlg, FCONV_CTL_ITEM_COUNT, std::to_string(rows));
        enable(dlg, FCONV_CTL_CANCEL, rows > 0);
    }
}

// A directory button: the chooser, and on OK the chosen directory.
bool choose_dir(std::string* dir)
{
    DIRECTORY d{};
    xvt_fsys_convert_str_to_dir(dir->c_str(), &d);
    // The answer goes to a local buffer, so *dir keeps its old value when the user cancels.
    char chosen[XVT_PATH_MAX];
    if (fconv_dir_dialog(&d, fconv_string(FCONV_STR_SELECT_DIR).c_str(), chosen, sizeof chosen) != FCONV_DLG_OK)
        return false;
    *dir = chosen;
    // File paths are made by plain concatenation of directory and name, so the directory has to
    // end in a slash.
    if (dir->empty() || dir->back() != '/') *dir += '/';
    return true;
}

void on_button(WINDOW dlg, int id)
{
    FconvState* s = fconv_state();
    switch (id) {
    case FCONV_CTL_CANCEL:
        // Only raises a flag. fconv_convert_all looks at it between items, so the item being
        // converted is finished first.
        s->abort = true;
        break;
    case FCONV_CTL_ADD_SELECTED:
    case FCONV_CTL_ADD_ALL:
        fconv_add_items(dlg, id == FCONV_CTL_ADD_ALL);
        refresh(dlg, R_COUNT);
        break;
    case FCONV_CTL_REMOVE_SELECTED:
    case FCONV_CTL_REMOVE_ALL:
        fconv_remove_items(ctl(dlg, FCONV_CTL_ITEM_LIST), id == FCONV_CTL_REMOVE_ALL);
        // The removed rows took their selection with them, so the buttons that depend on it are
        // worked out again along with the count.
        refresh(dlg, R_ITEM_STATE | R_COUNT);
        xvt_vobj_raise(dlg);
        break;
    case FCONV_CTL_RENAME:
        // No refresh is needed: a rename keeps the number of rows and selects each replaced row
        // again.
        fconv_rename_items(ctl(dlg, FCONV_CTL_ITEM_LIST));
        break;
    case FCONV_CTL_SET_SOURCE:
        if (choose_dir(&s->source_dir)) {
            refresh(dlg, R_DIRS | R_SOURCES);
            fconv_set_language(s->task, s->language);
        }
        break;
    case FCONV_CTL_SET_FONTS:
        // Unlike a new source directory this leaves the items alone, because target paths are put
        // together from the directory only at conversion time.
        if (choose_dir(&s->fonts_dir)) refresh(dlg, R_DIRS);
        break;
    case FCONV_CTL_SET_LOGOS:
        if (choose_dir(&s->logos_dir)) refresh(dlg, R_DIRS);
        break;
    case FCONV_CTL_DEFAULT_FONTS:
        s->fonts_dir = fconv_read_target_dirs(FCONV_TARGET_FONTS);
        refresh(dlg, R_DIRS);
        break;
    case FCONV_CTL_DEFAULT_LOGOS:
        s->logos_dir = fconv_read_target_dirs(FCONV_TARGET_LOGOS);
        refresh(dlg, R_DIRS);
        break;
    default:
        break;
    }
}

// Both lists report here for a selection change as well as for a double click, so the buttons are
// updated first in either case. The double click then acts on the whole selection, not just on the
// row under the pointer.
void on_control(WINDOW dlg, EVENT* ep)
{
    const int id = ep->v.ctl.id;
    if (id == FCONV_CTL_SOURCE_LIST) {
        refresh(dlg, R_ADD_STATE);
        if (ep->v.ctl.ci.v.lbox.dbl_click) {
            fconv_add_items(dlg, false);
            refresh(dlg, R_COUNT);
        }
    } else if (id == FCONV_CTL_ITEM_LIST) {
        refresh(dlg, R_ITEM_STATE);
        if (ep->v.ctl.ci.v.lbox.dbl_click) {
            fconv_remove_items(ctl(dlg, FCONV_CTL_ITEM_LIST), false);
            refresh(dlg, R_ITEM_STATE | R_COUNT);
        }
    } else {
        on_button(dlg, id);
    }
}

// Event 1005: the buttons while a conversion runs and after it.
void set_running(WINDOW dlg, bool running)
{
    WINDOW cancel = ctl(dlg, FCONV_CTL_CANCEL);
    if (cancel) xvt_vobj_set_visible(cancel, running);
    // The enabled state of Cancel otherwise follows the row count in refresh, so it is set
    // explicitly for the run.
    if (running && cancel) xvt_vobj_set_enabled(cancel, true);
    for (int id : {FCONV_CTL_ADD_SELECTED, FCONV_CTL_ADD_ALL, FCONV_CTL_REMOVE_SELECTED, FCONV_CTL_REMOVE_ALL,
                   FCONV_CTL_SET_SOURCE, FCONV_CTL_SET_FONTS, FCONV_CTL_DEFAULT_FONTS, FCONV_CTL_SET_LOGOS,
                   FCONV_CTL_DEFAULT_LOGOS})
        enable(dlg, id, !running);
    // The loop above has just enabled the add and remove buttons without looking at the lists.
    // This switches off again those that need a selection when there is none.
    if (!running) refresh(dlg, R_ADD_STATE | R_ITEM_STATE);
}

// Serves the conversion loop, which reaches the list through these events. s->exchange brings in
// the row or flag and carries the result of FCONV_EV_COUNT back, while s->record holds the one
// item that is read or replaced.
void on_private(WINDOW dlg, long id)
{
    FconvState* s = fconv_state();
    WINDOW items = ctl(dlg, FCONV_CTL_ITEM_LIST);
    const int row = int(s->exchange);
    switch (id) {
    case FCONV_EV_CLOSE:
        xvt_vobj_destroy(dlg);
        break;
    case FCONV_EV_SELECT:
        xvt_list_set_sel(items, row, true);
        break;
    case FCONV_EV_DESELECT:
        // Row -1 stands for all rows; the loop sends it once before it starts.
        if (row == -1)
            xvt_list_clear_sel(items);
        else
            xvt_list_set_sel(items, row, false);
        break;
    case FCONV_EV_COUNT:
        s->exchange = xvt_list_count_all(items);
        break;
    case FCONV_EV_READ: {
        // A row outside the array comes back with empty names and FCONV_TYPE_NONE, since item_at
        // returns an empty item for it.
        FconvItem it = item_at(row);
        copy_name(s->record.source, it.source);
        copy_name(s->record.target, it.target);
        s->record.type = fconv_type_of_name(it.type_name);
        break;
    }
    case FCONV_EV_RUNNING:
        set_running(dlg, s->exchange != 0);
        break;
    case FCONV_EV_REMOVE:
        // The bound is taken from the array, and control and array then lose the same index, so
        // the rows behind it move up alike in both.
        if (row >= 0 && row < arry_count(s->items)) {
            xvt_list_rem(items, row);
            arry_delete(s->items, row, 1);
            s->item_count = arry_count(s->items);
            refresh(dlg, R_COUNT);
        }
        break;
    case FCONV_EV_REPLACE:
        if (row >= 0 && row < arry_count(s->items)) {
            FconvItem it = item_at(row);
            // Only the target name is taken from the record; source and type stay those of the
            // stored item.
            copy_name(it.target, s->record.target);
            arry_set(s->items, row, &it);
            // The new text is inserted in front of the old row, which moves down by one and is
            // then removed. For row 2 the new text lands at 2 and the old one is deleted at 3, so
            // the order of rows does not change.
            xvt_list_add(items, row, row_of(it).c_str());
            xvt_list_rem(items, row + 1);
        }
        break;
    default:
        break;
    }
}

}  // namespace

long fconv_main_dlg_cb(WINDOW dlg, EVENT* ep)
{
    FconvState* s = fconv_state();
    switch (ep->type) {
    case E_CREATE:
        s->main_dlg = dlg;
        s->main_exists = true;
        s->progress = -1;
        // The rows are columns padded with blanks, which line up only in a font of fixed width.
        if (s->fixed_font) xvt_ctl_set_font(ctl(dlg, FCONV_CTL_ITEM_LIST), s->fixed_font);
        refresh(dlg, R_DIRS | R_SOURCES);
        break;
    case E_FOCUS:
        if (ep->v.active) {
            fconv_hide_progress();
            s->main_exists = true;
        }
        break;
    case E_CLOSE:
        xvt_vobj_destroy(dlg);
        break;
    case E_DESTROY:
        // The comparison keeps a handle that another dialog may have registered in the meantime.
        if (s->main_dlg == dlg) s->main_dlg = NULL_WIN;
        s->main_exists = false;
        // Closing the dialog ends the program, unless the language changes.
        if (s->exchange != FCONV_SWITCH_MARK && xvt_app_running()) xvt_app_destroy();
        break;
    case E_CHAR:
        // A key press stops a run just as Cancel does. Outside a run it has no effect, because
        // fconv_convert_all clears the flag when it starts.
        s->abort = true;
        break;
    case E_CONTROL:
        on_control(dlg, ep);
        break;
    case E_USER:
        on_private(dlg, ep->v.user.id);
        break;
    case E_UPDATE:
        fconv_draw_progress(dlg);
        break;
    default:
        break;
    }
    return 0;
}

// Returns the number of names put into the list, and 0 when there is no list or the search fails.
// The list is emptied before the search, so a failure leaves no names of the former directory
// behind.
int fconv_list_source_files(WINDOW list, const std::string& dir, const char* pattern, bool cut_extensions,
                            const char* const* excluded, int excluded_count)
{
    if (!list) return 0;
    xvt_list_clear(list);
    std::vector<OsDirEntry> entries;
    if (!os_find_files(dir.c_str(), pattern && *pattern ? pattern : "*", entries)) return 0;
    std::vector<std::string> names;
    for (const OsDirEntry& e : entries) {
        if (e.is_dir || !e.regular) continue;
        // The cut is at the first dot, so "A.B.FNT" becomes "A". The exclusion test below sees the
        // name in this shortened form.
        std::string name = cut_extensions ? e.name.substr(0, e.name.find('.')) : e.name;
        bool skip = false;
        for (int i = 0; i < excluded_count && !skip; ++i) skip = contains_no_case(name, excluded[i]);
        if (!skip) names.push_back(name);
    }
    // Sorting comes before the limit, so a crowded directory keeps its first FCONV_MAX_SOURCES
    // names in byte order, capitals ahead of small letters, and not whatever the search returned
    // first.
    std::sort(names.begin(), names.end());
    if (names.size() > size_t(FCONV_MAX_SOURCES)) names.resize(FCONV_MAX_SOURCES);
    xvt_list_suspend(list);
    for (const std::string& n : names) xvt_list_add(list, -1, n.c_str());
    xvt_list_resume(list);
    return int(names.size());
}

// Goes through the source rows, detects each file's type from its contents and appends the
// recognised ones to array and list alike. Files already listed are passed over, so adding twice
// changes nothing.
void fconv_add_items(WINDOW dlg, bool all)
{
    FconvState* s = fconv_state();
    WINDOW sources = ctl(dlg, FCONV_CTL_SOURCE_LIST), items = ctl(dlg, FCONV_CTL_ITEM_LIST);
    if (!s->items || !sources || !items || (!all && xvt_list_count_sel(sources) == 0)) return;
    const int n = xvt_list_count_all(sources);
    for (int i = 0; i < n; ++i) {
        if (!all && !xvt_list_is_sel(sources, i)) continue;
        // Detection reads files, so the source count serves as a running counter meanwhile; the
        // total is put back at the end.
        set_text(dlg, FCONV_CTL_SOURCE_COUNT, std::to_string(i + 1));
        char name[FCONV_NAME_SIZE] = "";
        xvt_list_get_elt(sources, i, name, sizeof name);
        const int type = fconv_detect_type((s->source_dir + name).c_str());
        if (type == FCONV_TYPE_NONE) {
            // Only files the user picked himself get a note. With "add all" there would be a box
            // for every foreign file in the directory.
            if (!all) xvt_dm_post_note("%s%s", fconv_string(FCONV_STR_UNKNOWN_TYPE).c_str(), name);
            continue;
        }
        bool listed = false;
        for (int k = 0; k < arry_count(s->items) && !listed; ++k) listed = std::strcmp(item_at(k).source, name) == 0;
        if (listed) continue;
        FconvItem it{};
        it.source_index = i + 1;
        copy_name(it.source, name);
        std::string target = name;
        // Cut at the last dot, so "A.B.FNT" gives the target "A.B". Without a dot find_last_of
        // returns npos and the whole name is kept. The extension of the target follows from the
        // type later.
        copy_name(it.target, target.substr(0, target.find_last_of('.')).c_str());
        // The type is kept as its short name, which is also the text shown in the row;
        // fconv_type_of_name turns it back into a number.
        copy_name(it.type_name, fconv_types[type].short_name);
        // Leaving before the row is added keeps list and array the same length when the array
        // cannot grow.
        if (arry_append(s->items, &it) < 0) break;
        s->item_count = arry_count(s->items);
        xvt_list_add(items, -1, row_of(it).c_str());
    }
    set_text(dlg, FCONV_CTL_SOURCE_COUNT, std::to_string(n));
}

void fconv_remove_items(WINDOW list, bool all)
{
    FconvState* s = fconv_state();
    if (!list) return;
    if (all) {
        xvt_list_clear(list);
        arry_clear(s->items);
    } else {
        // Runs from the last row up, so a removal moves only rows already visited. With rows 1 and
        // 3 selected, deleting 3 first leaves row 1 where it was.
        for (int i = xvt_list_count_all(list) - 1; i >= 0; --i) {
            if (!xvt_list_is_sel(list, i)) continue;
            xvt_list_rem(list, i);
            arry_delete(s->items, i, 1);
        }
    }
    s->item_count = arry_count(s->items);
}

void fconv_rename_items(WINDOW list)
{
    FconvState* s = fconv_state();
    if (!list) return;
    for (int i = 0; i < xvt_list_count_all(list); ++i) {
        if (!xvt_list_is_sel(list, i)) continue;
        FconvItem it = item_at(i);
        FconvRename r{};
        copy_name(r.prompt, fconv_string(FCONV_STR_NEW_NAME).c_str());
        copy_name(r.button1, fconv_string(FCONV_STR_RENAME).c_str());
        copy_name(r.button2, fconv_string(FCONV_STR_CANCEL).c_str());
        copy_name(r.source, it.source);
        copy_name(r.target, it.target);
        r.type = int16_t(fconv_type_of_name(it.type_name));
        // Cancel skips this item alone; the next selected row still gets its dialog.
        if (fconv_rename_dialog(&r) != 1) continue;
        copy_name(it.target, r.target);
        arry_set(s->items, i, &it);
        xvt_list_add(list, i, row_of(it).c_str());
        xvt_list_rem(list, i + 1);
        // The row is a new one and not selected, since the selection went with the old row.
        xvt_list_set_sel(list, i, true);
    }
}

// Works directly on the caller's FconvRename, which is attached to the dialog as its data. Events
// without that data are ignored.
long fconv_rename_dlg_cb(WINDOW dlg, EVENT* ep)
{
    auto* r = reinterpret_cast<FconvRename*>(xvt_vobj_get_data(dlg));
    if (!r) return 0;
    switch (ep->type) {
    case E_CREATE: {
        set_text(dlg, FCONV_REN_BUTTON1, r->button1);
        set_text(dlg, FCONV_REN_BUTTON2, r->button2);
        set_text(dlg, FCONV_REN_PROMPT, r->prompt);
        // The type comes from the caller and may be FCONV_TYPE_NONE, so it is checked before it
        // indexes the table.
        const int t = r->type;
        set_text(dlg, FCONV_REN_TYPE, t >= 0 && t < FCONV_TYPES ? fconv_types[t].long_name : "");
        set_text(dlg, FCONV_REN_SOURCE, r->source);
        set_text(dlg, FCONV_REN_TARGET, r->target);
        if (WINDOW e = ctl(dlg, FCONV_REN_TARGET)) {
            xvt_scr_set_focus_vobj(e);
            // Selects the whole text, so that typing replaces the proposed name.
            xvt_ctl_set_text_sel(e, 0, -1);
        }
        r->result = 0;
        break;
    }
    case E_CONTROL:
        if (ep->v.ctl.id == FCONV_REN_BUTTON1) {
            char name[FCONV_NAME_SIZE] = "";
            xvt_vobj_get_title(ctl(dlg, FCONV_REN_TARGET), name, sizeof name);
            // A target is a plain file name: no empty name, no directory in it.
            if (!name[0] || std::strchr(name, '/') || !std::strcmp(name, ".") || !std::strcmp(name, "..")) {
                // A refused name leaves the dialog open with the text selected again, and the
                // result stays 0.
                xvt_scr_beep();
                xvt_ctl_set_text_sel(ctl(dlg, FCONV_REN_TARGET), 0, -1);
                break;
            }
            // Name and result are stored before the dialog is destroyed, because
            // fconv_rename_dialog returns the result once the dialog has ended.
            copy_name(r->target, name);
            r->result = 1;
            xvt_vobj_destroy(dlg);
        } else if (ep->v.ctl.id == FCONV_REN_BUTTON2) {
            r->result = 0;
            xvt_vobj_destroy(dlg);
        }
        break;
    case E_CLOSE:
        r->result = 0;
        xvt_vobj_destroy(dlg);
        break;
    default:
        break;
    }
    return 0;
}

// Returns 1 when a name was accepted, which is then in data->target, and 0 for cancel, close or
// null data. The dialog is modal, so data may live on the caller's stack.
int fconv_rename_dialog(FconvRename* data)
{
    if (!data) return 0;
    // Set before the dialog opens, so one that never gets as far as E_CREATE counts as cancelled.
    data->result = 0;
    fconv_dialog(WD_MODAL, FCONV_DLG_RENAME, fconv_rename_dlg_cb, long(data));
    return data->result;
}

std::string fconv_row_text(const char* source, const char* target, const char* type_name)
{
    auto column = [](const char* text) {
        std::string t = text ? text : "";
        // Only names longer than the column are cut; one of exactly FCONV_COLUMN letters stays
        // whole and gets no blank after it.
        if (t.size() > size_t(FCONV_COLUMN)) return t.substr(0, CUT_NAME) + "...  ";
        return t + std::string(size_t(FCONV_COLUMN) - t.size(), ' ');
    };
    // An empty or unknown type name is shown as "---", so text that matches no entry of the type
    // table never reaches the row.
    const bool typed = type_name && *type_name && fconv_type_of_name(type_name) != FCONV_TYPE_NONE;
    return column(source) + column(target) + (typed ? type_name : NO_TYPE);
}

std::string fconv_shown_path(const std::string& dir)
{
    std::string p = dir;
    // The slash that stored directories end in is not shown, but the root "/" keeps its only
    // character.
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p.size() <= size_t(FCONV_PATH_SHOWN)) return p;
    // Head, dots and tail add up to exactly FCONV_PATH_SHOWN. If that were 60, the tail would be
    // 60 - 31 - 3 = 26 letters, so the end of the path stays readable.
    const size_t tail = size_t(FCONV_PATH_SHOWN) - CUT_PATH_HEAD - 3;
    return p.substr(0, CUT_PATH_HEAD) + "..." + p.substr(p.size() - tail);
}
