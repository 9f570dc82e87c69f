/*
 * Keeps a list of external programs in a menu popup and starts them on request. startapp_init
 * creates the shared state g_app, loads the entries from the settings and subscribes to menu
 * messages, so it has to run first. The menu messages then drive the rest: one builds the popup,
 * one enables its items, and a command either opens the edit dialog or launches an entry. The
 * dialog edits its own copy of the entries; when it is confirmed, the old menu items go, the copy
 * replaces the list, and the list is saved and put back into the menu.
 */
#include "ui/startapp.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/busmodule.h"
#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "core/sysui.h"
#include "core/sysutil.h"
#include "docfile/filedlg.h"
#include "document/object.h"
#include "platform/os/spawn.h"
#include "ui/doccontext.h"
#include "ui/docopen.h"
#include "ui/menu.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr int STR_POPUP = 1743;
constexpr int STR_EDIT = 1744;
constexpr int STR_PROGRAM_FILTER = 1742;
constexpr int DLG_PROGRAMS = 1003;
constexpr int STR_NOT_STARTABLE = 2374;  // "Das Programm %s lässt sich nicht starten."
constexpr int STR_NO_MENU_TEXT = 2378;   // "Bitte einen Text für den Menüeintrag eingeben."
constexpr int DLG_PARAMS = 1002;
constexpr int POPUP_ANCHOR = 28;

// ID_PARAM_FIELD belongs to the parameter prompt, the others to the program list dialog.
// startapp_validate also returns some of these ids as its result.
enum : int {
    ID_LIST = 110,
    ID_TEXT = 111,
    ID_COMMAND = 112,
    ID_PARAMS = 113,
    ID_DIR = 114,
    ID_ASK = 119,
    ID_UP = 120,
    ID_DOWN = 121,
    ID_ADD = 122,
    ID_SAVE = 124,
    ID_DELETE = 125,
    ID_SET_COMMAND = 126,
    ID_SET_DIR = 127,
    ID_WINDOWED = 130,
    ID_PARAM_FIELD = 3,
};

// Bits of the Startapp_Flags_<n> setting: saving first plus windowed is stored as 5. Changed
// values would misread existing settings.
enum : int { FLAG_SAVE = 1, FLAG_ASK = 2, FLAG_WINDOWED = 4 };

// The state shared by the menu handlers and the launch; entries beyond count hold nothing to rely
// on.
struct StartAppState {
    BusSubscriber* subscription;
    // The document a launch works for: it is saved on request and supplies the bitmap name.
    DocContext* launch_context;
    MENU_TAG edit_item_id;
    MENU_TAG popup_id;
    int16_t separator_added;
    // Set while the edit dialog or a launch runs, both of which may have a modal dialog open;
    // on_command ignores commands in that time.
    int16_t busy;
    int32_t count;
    StartAppEntry entries[STARTAPP_MAX];
};

StartAppState* g_app = nullptr;

const char* section()
{
    return app_get_ini_section();
}

// Cuts to the size of the field, always terminates it, and takes null as empty text.
void copy_text(char* out, size_t size, const char* in)
{
    std::snprintf(out, size, "%s", in ? in : "");
}

bool is_plain_document(const DocContext* doc)
{
    return doc && doc->kind == WINKIND_DOCUMENT;
}

// Menu calls go to the document's window if the message names one, else to the task window; a null
// record is accepted.
WINDOW target_window(const MsgRecMenu* rec)
{
    if (rec && rec->doc && rec->doc->window) return rec->doc->window;
    return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
}

void on_built(MsgRecMenu* rec)
{
    char text[256];
    WINDOW win = target_window(rec);
    sys_load_string(STR_POPUP, text);
    g_app->popup_id = menu_insert_item(win, POPUP_ANCHOR, text, 0);
    // Without a popup there is nothing to append to; startapp_menu_build makes the same check for
    // its own callers.
    if (g_app->popup_id <= 0) return;
    sys_load_string(STR_EDIT, text);
    g_app->edit_item_id = menu_append_item(win, g_app->popup_id, text, 0);
    startapp_menu_build(rec);
}

// Enables the items for plain documents only; for other windows their state is left as it is.
void on_update(MsgRecMenu* rec)
{
    if (!is_plain_document(rec->doc) || !rec->doc->window) return;
    WINDOW win = rec->doc->window;
    if (g_app->edit_item_id) xvt_menu_set_item_enabled(win, g_app->edit_item_id, true);
    for (int i = 0; i < g_app->count; ++i)
        if (g_app->entries[i].menu_id && menu_has_id(g_app->entries[i].menu_id))
            xvt_menu_set_item_enabled(win, g_app->entries[i].menu_id, true);
}

void on_command(MsgRecMenu* rec)
{
    // Command 0 must not get through: entries without a menu item have menu_id 0 and would match
    // it.
    if (g_app->busy || !rec->command) return;
    if (rec->command == g_app->edit_item_id) {
        g_app->busy = 1;
        startapp_edit(rec);
        g_app->busy = 0;
        return;
    }
    if (!is_plain_document(rec->doc)) return;
    for (int i = 0; i < g_app->count; ++i) {
        if (g_app->entries[i].menu_id != rec->command) continue;
        // The context is set just for this launch and cleared after it, so no pointer to a
        // document that may since have closed remains. busy also keeps the list from being edited
        // through the menu while startapp_launch still refers to one of its entries.
        g_app->launch_context = rec->doc;
        g_app->busy = 1;
        startapp_launch(i);
        g_app->busy = 0;
        g_app->launch_context = nullptr;
        return;
    }
}

int on_message(uint32_t code, void* data, intptr_t)
{
    auto* rec = static_cast<MsgRecMenu*>(data);
    if (!g_app || !rec) return 0;
    if (code == MENU_MSG_BUILT) on_built(rec);
    if (code == MENU_MSG_UPDATE) on_update(rec);
    if (code == MENU_MSG_COMMAND) on_command(rec);
    return 0;
}

bool is_executable_file(const char* path)
{
    struct stat st {};
    // The path must be absolute. The test for a regular file is needed because directories usually
    // have execute permission too and would pass access.
    return path[0] == '/' && stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

bool is_directory(const char* path)
{
    struct stat st {};
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// ---------------------------------------------------------------- parameter prompt (1002)

std::string* g_prompt = nullptr;
// Set by the OK button alone; ask_params clears it before the prompt opens, so closing in another
// way counts as cancelled.
int g_prompt_ok = 0;

long params_dlg_cb(WINDOW dlg, EVENT* ev)
{
    // The target string is set only while ask_params runs; an event outside that time has nothing
    // to work on.
    if (!g_prompt) return 0;
    if (ev->type == E_CREATE) {
        WINDOW field = xvt_win_get_ctl(dlg, ID_PARAM_FIELD);
        xvt_vobj_set_title(field, g_prompt->c_str());
        xvt_scr_set_focus_vobj(field);
        // The end position is simply larger than the text can be, which selects all of it for
        // typing over.
        xvt_ctl_set_text_sel(field, 0, 32767);
        dlg_restore_pos(dlg, DLG_PARAMS);
    } else if (ev->type == E_CONTROL && (ev->v.ctl.id == 1 || ev->v.ctl.id == 2)) {
        // The text is taken before the window is destroyed, as the field goes with it; id 2 closes
        // without changing the string.
        if (ev->v.ctl.id == 1) {
            char buf[254] = "";
            xvt_vobj_get_title(xvt_win_get_ctl(dlg, ID_PARAM_FIELD), buf, sizeof buf);
            *g_prompt = buf;
            g_prompt_ok = 1;
        }
        xvt_vobj_destroy(dlg);
    } else if (ev->type == E_DESTROY) {
        dlg_save_pos(dlg, DLG_PARAMS);
    }
    return 0;
}

bool ask_params(std::string* params)
{
    g_prompt = params;
    g_prompt_ok = 0;
    xvt_dlg_create_res(WD_MODAL, DLG_PARAMS, EM_ALL, params_dlg_cb, 0);
    // The modal call returns once the prompt is closed, so the pointer to the caller's string can
    // be dropped here.
    g_prompt = nullptr;
    return g_prompt_ok != 0;
}

}  // namespace

// ---------------------------------------------------------------- module

int startapp_init()
{
    if (g_app) return 0;
    g_app = new (std::nothrow) StartAppState{};
    if (!g_app) return -10;
    g_app->subscription = bus_subscribe(on_message, MSG_CLASS_MENU, 100, 0);
    startapp_load();
    return 0;
}

int startapp_exit()
{
    bus_module_free(g_app, &StartAppState::subscription);
    return 0;
}

int startapp_count()
{
    return g_app ? g_app->count : 0;
}

StartAppEntry* startapp_entry(int index)
{
    return g_app && index >= 0 && index < g_app->count ? &g_app->entries[index] : nullptr;
}

// Replaces the whole list from the settings. The menu ids are reset with the entries, so items
// already in the menu must be taken out first or they can no longer be found.
int startapp_load()
{
    if (!g_app) return -10;
    int count = 0;
    ini_read_int(section(), "Startapp_Count", &count, 0);
    // The count comes from a file and may be anything; the clamp keeps the loop inside the array.
    g_app->count = std::clamp(count, 0, STARTAPP_MAX);
    for (int n = 1; n <= g_app->count; ++n) {
        // Entries are counted from 0 here and from 1 in the settings: entries[0] is read from
        // Startapp_MenuText_1 and its companions.
        StartAppEntry& e = g_app->entries[n - 1];
        e = StartAppEntry{};
        char key[40], text[254];
        const struct {
            const char* name;
            char* field;
            size_t size;
        } texts[] = {{"MenuText", e.menu_text, sizeof e.menu_text},
                     {"AppName", e.command, sizeof e.command},
                     {"StartDir", e.start_dir, sizeof e.start_dir},
                     {"Params", e.params, sizeof e.params}};
        for (const auto& t : texts) {
            std::snprintf(key, sizeof key, "Startapp_%s_%d", t.name, n);
            ini_read_string(section(), key, text, sizeof text, "");
            // The buffer for reading may be longer than the field, so an overlong setting is cut
            // here.
            copy_text(t.field, t.size, text);
        }
        int flags = 0;
        std::snprintf(key, sizeof key, "Startapp_Flags_%d", n);
        ini_read_int(section(), key, &flags, 0);
        e.save_first = (flags & FLAG_SAVE) != 0;
        e.ask_params = (flags & FLAG_ASK) != 0;
        e.windowed = (flags & FLAG_WINDOWED) != 0;
    }
    return 0;
}

// Writes entries 1 to count. Keys with higher numbers from a formerly longer list are not removed,
// but startapp_load stops at the count and does not read them.
int startapp_save()
{
    if (!g_app) return -10;
    ini_write_int(section(), "Startapp_Count", g_app->count);
    for (int n = 1; n <= g_app->count; ++n) {
        const StartAppEntry& e = g_app->entries[n - 1];
        char key[40];
        const struct {
            const char* name;
            const char* text;
        } texts[] = {{"MenuText", e.menu_text},
                     {"AppName", e.command},
                     {"StartDir", e.start_dir},
                     {"Params", e.params}};
        for (const auto& t : texts) {
            std::snprintf(key, sizeof key, "Startapp_%s_%d", t.name, n);
            ini_write_string(section(), key, t.text);
        }
        std::snprintf(key, sizeof key, "Startapp_Flags_%d", n);
        ini_write_int(section(), key,
                      (e.save_first ? FLAG_SAVE : 0) | (e.ask_params ? FLAG_ASK : 0) | (e.windowed ? FLAG_WINDOWED : 0));
    }
    return 0;
}

// Appends an item for each entry and overwrites its menu id, so earlier items have to be removed
// with startapp_menu_remove before a rebuild.
void startapp_menu_build(MsgRecMenu* rec)
{
    if (!g_app || g_app->popup_id <= 0) return;
    WINDOW win = target_window(rec);
    // startapp_menu_remove takes out the entries but not the separator, so it is added just once.
    if (!g_app->separator_added) {
        menu_append_item(win, g_app->popup_id, "", 0);
        g_app->separator_added = 1;
    }
    for (int i = 0; i < g_app->count; ++i)
        g_app->entries[i].menu_id = menu_append_item(win, g_app->popup_id, g_app->entries[i].menu_text, 0);
}

// Must run while the entries still hold the ids of the items to delete, that is before
// startapp_edit copies the new list over them. old_count is the length of the list that was put
// into the menu.
void startapp_menu_remove(MsgRecMenu* rec, int old_count)
{
    if (!g_app) return;
    WINDOW win = target_window(rec);
    for (int i = std::min(old_count, STARTAPP_MAX) - 1; i >= 0; --i) {
        if (g_app->entries[i].menu_id) menu_delete_items(win, &g_app->entries[i].menu_id, 1);
        g_app->entries[i].menu_id = 0;
    }
}

// Returns 0 for a valid entry, else the id of the first failing field, which store_shown passes on
// to bring the user there. The command is checked first; an empty start directory is allowed.
int startapp_validate(const StartAppEntry* e)
{
    int code = 0;
    if (!is_executable_file(e->command))
        code = ID_COMMAND;
    else if (!e->menu_text[0])
        code = ID_TEXT;
    else if (e->start_dir[0] && !is_directory(e->start_dir))
        code = ID_DIR;
    if (code) sys_beep();
    return code;
}

// Puts the name of the current bitmap in place of the first @BMP and leaves later ones as they
// are. Without a placeholder the document is not looked at, so null is fine; with one, a missing
// document or an object that is not a bitmap gives -1. "in=@BMP" keeps "in=" and gets the plain
// name after it.
int startapp_subst_bmp(DocContext* doc, std::vector<std::string>* args)
{
    for (std::string& a : *args) {
        const size_t at = a.find("@BMP");
        if (at == std::string::npos) continue;
        const DocObject* o = doc ? doc->current_object : nullptr;
        if (!o || o->type != OBJ_BITMAP) return -1;
        // A name at the start of an argument could read as an option.
        a.replace(at, 4, at == 0 ? os_file_arg(o->name) : std::string(o->name));
        return 0;
    }
    return 0;
}

// Checks and prepares in order, and the first failure ends the launch with its own code: -5 index,
// -8 command, -2 saving, -3 prompt cancelled, -4 start directory, -6 splitting, -1 bitmap, -7
// start. Saving comes before the prompt, so a document stays saved even if the prompt is then
// cancelled.
int startapp_launch(int index)
{
    if (!g_app || index < 0 || index >= g_app->count) return -5;
    const StartAppEntry& e = g_app->entries[index];
    // The settings file may hold what the dialog would have refused: a
    // relative name would be looked up in the start directory.
    if (!is_executable_file(e.command)) return -8;
    DocContext* doc = g_app->launch_context;
    // docwin_save counts as successful only with 2; an entry that wants saving cannot run without
    // a document.
    if (e.save_first && (!doc || docwin_save(doc, 0, nullptr, 0, 0) != 2)) return -2;
    // The prompt edits this copy, so what the user types holds for one launch and the stored
    // parameters stay.
    std::string params = e.params;
    if (e.ask_params && !ask_params(&params)) return -3;
    if (e.start_dir[0] && !is_directory(e.start_dir)) return -4;
    // The command goes in whole as the first argument and is not split, so a path with spaces
    // works.
    std::vector<std::string> argv{e.command};
    std::vector<std::string> rest;
    // Splitting comes before the bitmap name is put in; done the other way, a name with spaces
    // would fall apart into several arguments.
    if (!os_split_args(params, &rest)) return -6;
    if (startapp_subst_bmp(doc, &rest) < 0) return -1;
    argv.insert(argv.end(), rest.begin(), rest.end());
    sys_wait_cursor();
    const int rc = os_spawn(argv, e.start_dir);
    sys_normal_cursor();
    return rc == 0 ? 0 : -7;
}

// ---------------------------------------------------------------- dialog 1003

namespace {

// The dialog's working copy. selected is the row marked in the list, shown the entry whose values
// are in the fields; they differ for a moment when the user picks another row, and -1 means none.
struct StartAppDialogState {
    StartAppEntry entries[STARTAPP_MAX + 1];
    int32_t count;
    int32_t selected;
    int32_t shown;
    // Set while code changes the list, so that the list's own events do not start another
    // selection step.
    int16_t filling;
};

StartAppDialogState* g_dlg = nullptr;

// Reads a field and cuts it to keep bytes; the buffer holds up to 255, enough for the largest
// limit used here.
std::string field_text(WINDOW dlg, int id, size_t keep)
{
    char buf[256] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
    std::string s = buf;
    if (s.size() > keep) s.resize(keep);
    return s;
}

bool checked(WINDOW dlg, int id)
{
    return xvt_ctl_is_checked(xvt_win_get_ctl(dlg, id));
}

// Builds a fresh entry whose menu id is 0; startapp_menu_build assigns the id later.
StartAppEntry entry_from_fields(WINDOW dlg)
{
    StartAppEntry e{};
    copy_text(e.menu_text, sizeof e.menu_text, field_text(dlg, ID_TEXT, 29).c_str());
    copy_text(e.command, sizeof e.command, field_text(dlg, ID_COMMAND, 127).c_str());
    copy_text(e.params, sizeof e.params, field_text(dlg, ID_PARAMS, 127).c_str());
    copy_text(e.start_dir, sizeof e.start_dir, field_text(dlg, ID_DIR, 127).c_str());
    e.ask_params = checked(dlg, ID_ASK);
    e.save_first = checked(dlg, ID_SAVE);
    e.windowed = checked(dlg, ID_WINDOWED);
    return e;
}

void show_entry(WINDOW dlg, const StartAppEntry* e)
{
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, ID_TEXT), e ? e->menu_text : "");
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, ID_COMMAND), e ? e->command : "");
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, ID_PARAMS), e ? e->params : "");
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, ID_DIR), e ? e->start_dir : "");
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, ID_ASK), e && e->ask_params);
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, ID_SAVE), e && e->save_first);
    if (e) xvt_ctl_set_checked(xvt_win_get_ctl(dlg, ID_WINDOWED), e->windowed);
}

void enable_fields(WINDOW dlg, bool on)
{
    for (int id : {ID_TEXT, ID_COMMAND, ID_PARAMS, ID_DIR, ID_ASK, ID_SAVE, ID_SET_COMMAND, ID_SET_DIR})
        dlg_enable_item(dlg, id, on);
}

// Stores the shown entry from the fields; false (focus on the failing
// field) when it does not pass its check.
bool store_shown(WINDOW dlg, StartAppDialogState* st)
{
    // With no entry in the fields there is nothing to store, which counts as success.
    if (st->shown < 0 || st->shown >= st->count) return true;
    const StartAppEntry e = entry_from_fields(dlg);
    if (const int bad = startapp_validate(&e)) {
        // The selection goes back to the failing entry, so that the list and the fields name the
        // same one while the user corrects it.
        st->selected = st->shown;
        xvt_list_set_sel(xvt_win_get_ctl(dlg, ID_LIST), st->shown, true);
        if (bad == ID_COMMAND) return dlg_refuse(dlg, bad, STR_NOT_STARTABLE, e.command);
        if (bad == ID_DIR) return dlg_refuse(dlg, bad, DLG_WHY_NO_FOLDER, e.start_dir);
        return dlg_refuse(dlg, bad, STR_NO_MENU_TEXT);
    }
    st->entries[st->shown] = e;
    return true;
}

void fill_list(WINDOW dlg, StartAppDialogState* st);

// The selection step: the shown entry is stored, the selected one shown.
bool select_step(WINDOW dlg, StartAppDialogState* st, bool closing)
{
    st->filling = 1;
    const int row = xvt_list_get_sel_index(xvt_win_get_ctl(dlg, ID_LIST));
    st->selected = row;
    bool ok = true;
    if (row >= 0 || closing) {
        enable_fields(dlg, true);
        ok = store_shown(dlg, st);
        if (ok && st->shown >= 0) {
            WINDOW list = xvt_win_get_ctl(dlg, ID_LIST);
            // The menu text may have been edited, so the row is replaced by one with the new text.
            // Removing a row can lose the selection, which is therefore set again.
            xvt_list_rem(list, st->shown);
            xvt_list_add(list, st->shown, st->entries[st->shown].menu_text);
            if (row >= 0) xvt_list_set_sel(list, row, true);
        }
        if (ok && row >= 0) {
            show_entry(dlg, &st->entries[row]);
            st->shown = row;
            // The first row cannot go up, nor the last one down, and a single entry cannot move at
            // all: with three entries, row 0 has only "down" enabled.
            dlg_enable_item(dlg, ID_UP, st->count > 1 && row > 0);
            dlg_enable_item(dlg, ID_DOWN, st->count > 1 && row < st->count - 1);
            dlg_enable_item(dlg, ID_DELETE, 1);
        }
    } else {
        enable_fields(dlg, false);
        show_entry(dlg, nullptr);
        st->selected = st->shown = -1;
        for (int id : {ID_UP, ID_DOWN, ID_DELETE}) dlg_enable_item(dlg, id, 0);
    }
    st->filling = 0;
    return ok;
}

// Rebuilds the rows from the working copy, then runs the selection step by hand, because the
// events of the rebuild are ignored. Callers that have moved entries set shown to -1 first, or the
// step would store the fields into the wrong one.
void fill_list(WINDOW dlg, StartAppDialogState* st)
{
    st->filling = 1;
    WINDOW list = xvt_win_get_ctl(dlg, ID_LIST);
    xvt_list_clear(list);
    for (int i = 0; i < st->count; ++i) xvt_list_add(list, -1, st->entries[i].menu_text);
    if (st->selected >= 0 && st->selected < st->count) xvt_list_set_sel(list, st->selected, true);
    st->filling = 0;
    select_step(dlg, st, false);
}

void add_entry(WINDOW dlg, StartAppDialogState* st)
{
    if (st->count >= STARTAPP_MAX) return;
    // The edits in the fields are stored first; if they fail the check, no entry is added.
    if (st->shown >= 0 && !store_shown(dlg, st)) return;
    st->entries[st->count] = StartAppEntry{};
    st->shown = -1;  // stored above: the fields now show the new entry
    st->selected = st->count++;
    fill_list(dlg, st);
}

void delete_entry(WINDOW dlg, StartAppDialogState* st)
{
    const int i = st->selected;
    if (i < 0 || i >= st->count) return;
    for (int k = i; k < st->count - 1; ++k) st->entries[k] = st->entries[k + 1];
    st->entries[--st->count] = StartAppEntry{};
    // The fields still hold the deleted entry. With shown at -1 they are dropped and not stored
    // over the entry that moved up into its place.
    st->selected = st->shown = -1;
    fill_list(dlg, st);
}

void move_entry(WINDOW dlg, StartAppDialogState* st, int step)
{
    const int i = st->selected, j = i + step;
    // Storing comes before the swap, so that edits in the fields travel with their entry.
    if (i < 0 || j < 0 || j >= st->count || !store_shown(dlg, st)) return;
    std::swap(st->entries[i], st->entries[j]);
    st->selected = j;
    // The old row number now belongs to the neighbour; -1 keeps the fields from being stored
    // there. The step in fill_list then shows the moved entry at its new row.
    st->shown = -1;
    fill_list(dlg, st);
}

// Fills empty fields from the chosen path and leaves filled ones alone. "/opt/tools/draw.sh"
// suggests the directory "/opt/tools" and the menu text "draw".
void browse_program(WINDOW dlg)
{
    std::string path = field_text(dlg, ID_COMMAND, 253);
    if (startapp_browse_program(&path) != 0) return;
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, ID_COMMAND), path.c_str());
    const size_t slash = path.find_last_of('/');
    // A program directly under the root has its slash at 0; the directory is then "/" and not an
    // empty text.
    if (field_text(dlg, ID_DIR, 127).empty() && slash != std::string::npos)
        xvt_vobj_set_title(xvt_win_get_ctl(dlg, ID_DIR), path.substr(0, slash == 0 ? 1 : slash).c_str());
    if (field_text(dlg, ID_TEXT, 29).empty()) {
        std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        const size_t dot = base.find_last_of('.');
        // A leading dot is part of the name and not the start of an extension, so ".draw" stays
        // whole.
        if (dot != std::string::npos && dot > 0) base.resize(dot);
        xvt_vobj_set_title(xvt_win_get_ctl(dlg, ID_TEXT), base.substr(0, 29).c_str());
    }
}

void browse_dir(WINDOW dlg)
{
    std::string dir = field_text(dlg, ID_DIR, 253);
    if (startapp_browse_dir(&dir) == 0) xvt_vobj_set_title(xvt_win_get_ctl(dlg, ID_DIR), dir.c_str());
}

void on_create(WINDOW dlg, StartAppDialogState& st)
{
    for (int id : {ID_UP, ID_DOWN, ID_DELETE}) dlg_enable_item(dlg, id, 0);
    fill_list(dlg, &st);
}

// A failed check gives false, the answer the confirm stage gets.
bool on_ok(WINDOW dlg, StartAppDialogState& st)
{
    return select_step(dlg, &st, true);
}

void on_control(WINDOW dlg, StartAppDialogState& d, EVENT* ev)
{
    StartAppDialogState* st = &d;
    switch (ev->v.ctl.id) {
    case ID_LIST:
        if (!st->filling) select_step(dlg, st, false);
        break;
    case ID_ADD:
        add_entry(dlg, st);
        break;
    case ID_DELETE:
        delete_entry(dlg, st);
        break;
    case ID_UP:
    case ID_DOWN:
        move_entry(dlg, st, ev->v.ctl.id == ID_UP ? -1 : 1);
        break;
    case ID_SET_COMMAND:
        browse_program(dlg);
        break;
    case ID_SET_DIR:
        browse_dir(dlg);
        break;
    default:
        break;
    }
}

constexpr DlgStages<StartAppDialogState> STAGES{
    .place = DLG_PROGRAMS, .create = on_create, .control = on_control, .confirm = on_ok};

long startapp_dlg_cb(WINDOW dlg, EVENT* ev)
{
    return dlg_stages_event(dlg, ev, STAGES, g_dlg);
}

}  // namespace

int startapp_edit(MsgRecMenu* rec)
{
    if (!g_app || !rec || !is_plain_document(rec->doc)) return -1;
    // Kept from before the dialog, since the count is replaced only after the old items have left
    // the menu.
    const int old_count = g_app->count;
    // Cancelling throws this copy away, and the list, the settings and the menu stay as they were.
    auto* st = new (std::nothrow) StartAppDialogState{};
    if (!st) return -10;
    st->count = g_app->count;
    for (int i = 0; i < g_app->count; ++i) st->entries[i] = g_app->entries[i];
    st->selected = st->shown = -1;
    // The earlier pointer is put back afterwards, so a call made while another such dialog is open
    // does not take away its state.
    StartAppDialogState* outer = g_dlg;
    g_dlg = st;
    const int ok = dlg_run_modal(DLG_PROGRAMS, startapp_dlg_cb, 0);
    g_dlg = outer;
    if (ok) {
        startapp_menu_remove(rec, old_count);
        g_app->count = st->count;
        for (int i = 0; i < st->count; ++i) {
            g_app->entries[i] = st->entries[i];
            g_app->entries[i].menu_id = 0;
        }
        startapp_save();
        startapp_menu_build(rec);
    }
    delete st;
    return ok;
}

// The given path is where the file dialog starts; on cancel it gives -1 and leaves the string
// unchanged.
int startapp_browse_program(std::string* path)
{
    FILE_SPEC fs{};
    sys_path_to_filespec(path->c_str(), &fs);
    if (filedlg_open(&fs, FdText(0), FdText(STR_PROGRAM_FILTER), nullptr, nullptr, nullptr) != 2) return -1;
    char buf[1024];
    sys_filespec_to_path(&fs, buf, 0);
    *path = buf;
    return 0;
}

int startapp_browse_dir(std::string* dir)
{
    FILE_SPEC fs{};
    // The file specification wants a file name after the folder, so a dummy "x" is added: "/home"
    // becomes "/home/x". The dialog returns the folder separately.
    sys_path_to_filespec((*dir + "/x").c_str(), &fs);
    char folder[1024] = "";
    if (filedlg_open_plain(&fs, FdText(0), folder, sizeof folder) != 2) return -1;
    *dir = folder;
    return 0;
}

// Sets the document for a launch that does not come through the menu. on_command sets its own and
// leaves null behind, so a value given here lasts only until the next launch from the menu.
void startapp_set_launch_context(DocContext* doc)
{
    if (g_app) g_app->launch_context = doc;
}
