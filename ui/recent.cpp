// The recent-files list: the nine documents opened or saved last, shown in
// the File menu of every window just before the anchor item ("Beenden"),
// numbered 1 to 9, with a separator after them. The list lives in the
// settings file (core/settings.cpp hands it over as nine file specs).
#include "core/settings.h"
#include "core/sysutil.h"
#include "ui/docwin.h"
#include "ui/menu.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int RECENT_MAX = 9;
// The entry items' ids follow the anchor at this distance.
constexpr MENU_TAG RECENT_ID_OFFSET = 64;
constexpr MENU_TAG SEPARATOR_TAG = -1;

struct RecentFiles {
    std::array<FILE_SPEC, RECENT_MAX> files{};  // entry 0 is the most recent
    MenuRecentOpen open_fn = nullptr;
    MENU_TAG anchor_id = 0;
    MENU_TAG first_id = 0;
    int32_t shown = 0;  // entry items in the menus (the most any window has)
    int32_t count = 0;  // used entries
};

std::unique_ptr<RecentFiles> recent;

WINDOW task_window()
{
    return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
}

// The number of entry items the window's menu holds.
int items_in(WINDOW win)
{
    int n = 0;
    char title[8];
    while (n < RECENT_MAX && xvt_menu_get_item_title(win, recent->first_id + n, title, sizeof title)) ++n;
    return n;
}

// Inserts the entry items the window's menu lacks: all of them before the
// anchor with a separator behind, or the missing ones after those it has.
void insert_items(WINDOW win)
{
    const int have = items_in(win);
    const int missing = recent->count - have;
    if (missing <= 0) return;
    auto* items = static_cast<MENU_ITEM*>(std::calloc(size_t(missing) + 2, sizeof(MENU_ITEM)));
    if (!items) return;
    char text[32];
    int n = 0;
    for (int i = have; i < recent->count; ++i, ++n) {
        std::snprintf(text, sizeof text, "%d DUMMY", i + 1);
        items[n].tag = recent->first_id + i;
        items[n].text = strdup(text);
        items[n].mkey = static_cast<short>('1' + i);
        items[n].enabled = true;
        items[n].checkable = true;
    }
    if (have == 0) {
        items[n].tag = SEPARATOR_TAG;
        items[n].separator = true;
        ++n;
    }
    bool ok = true;
    for (int i = 0; i < n; ++i)
        if (!items[i].separator && !items[i].text) ok = false;
    if (ok) {
        if (have == 0)
            menu_insert_items_at(win, recent->anchor_id, false, items, n);
        else
            menu_insert_items_at(win, recent->first_id + have - 1, true, items, n);
    }
    xvt_res_free_menu_tree(items);
    if (items_in(win) > recent->shown) recent->shown = items_in(win);
}

void set_titles(WINDOW win)
{
    char path[XVT_PATH_MAX + SZ_FNAME + 2];
    char title[sizeof path + 16];
    for (int i = 0; i < recent->count; ++i) {
        if (!xvt_fsys_convert_fspec_to_str(&recent->files[size_t(i)], path, sizeof path)) path[0] = 0;
        std::snprintf(title, sizeof title, "~%d %s", i + 1, path);
        xvt_menu_set_item_title(win, recent->first_id + i, title);
    }
    xvt_menu_update(win);
}

void rebuild_window(WINDOW win)
{
    if (!win) return;
    insert_items(win);
    set_titles(win);
}

// The task window's menu, then every listed window's.
void rebuild_all()
{
    rebuild_window(task_window());
    for (WINDOW w = docwin_list_first(); w; w = docwin_list_next()) rebuild_window(w);
}

int on_window_list(WINDOW win, int code)
{
    if (recent && code == DOCWIN_LIST_ADDED) rebuild_window(win);
    return 0;
}

}  // namespace

int menu_recent_init(MENU_TAG anchor, MenuRecentOpen open)
{
    menu_recent_exit();
    recent.reset(new (std::nothrow) RecentFiles);
    if (!recent) return -1;
    recent->open_fn = open;
    recent->anchor_id = anchor;
    recent->first_id = anchor + RECENT_ID_OFFSET;
    if (docwin_list_listen(on_window_list) != 0) {
        recent.reset();
        return -1;
    }
    settings_set_recent_docs(menu_recent_load, menu_recent_save);
    return 0;
}

void menu_recent_exit()
{
    settings_set_recent_docs(nullptr, nullptr);
    if (!recent) return;
    docwin_list_unlisten(on_window_list);
    recent.reset();
}

int menu_recent_command(WINDOW, MENU_TAG tag)
{
    if (!recent || !recent->open_fn) return 0;
    if (tag < recent->first_id || tag > recent->first_id + recent->shown - 1) return 0;
    const int i = tag - recent->first_id;
    if (i >= recent->count) return 0;
    // A copy: opening the file adds it to the list, which moves the entries.
    const FILE_SPEC fs = recent->files[size_t(i)];
    return recent->open_fn(&fs) == 0 ? 1 : 0;
}

int menu_recent_add(const FILE_SPEC* fs)
{
    if (!recent || !fs || !fs->name[0]) return -1;
    char dir[XVT_PATH_MAX];
    if (!xvt_fsys_convert_dir_to_str(&fs->dir, dir, sizeof dir)) return -1;
    int at = recent->count;
    for (int i = 0; i < recent->count; ++i)
        if (sys_compare_filespec(&recent->files[size_t(i)], fs) == 0) {
            at = i;
            break;
        }
    if (at == recent->count && recent->count < RECENT_MAX) ++recent->count;
    if (at >= RECENT_MAX) at = RECENT_MAX - 1;
    for (int i = at; i > 0; --i) recent->files[size_t(i)] = recent->files[size_t(i - 1)];
    recent->files[0] = *fs;
    rebuild_all();
    return 0;
}

int menu_recent_save(FILE_SPEC* list)
{
    if (!list) return -1;
    std::memset(list, 0, sizeof(FILE_SPEC) * RECENT_MAX);
    if (!recent) return -1;
    for (int i = 0; i < recent->count; ++i) list[i] = recent->files[size_t(i)];
    return 0;
}

void menu_recent_load(const FILE_SPEC* list)
{
    if (!recent || !list) return;
    int n = 0;
    while (n < RECENT_MAX && list[n].name[0]) {
        recent->files[size_t(n)] = list[n];
        ++n;
    }
    for (int i = n; i < RECENT_MAX; ++i) recent->files[size_t(i)] = FILE_SPEC{};
    recent->count = n;
    rebuild_all();
}

int menu_recent_count()
{
    return recent ? recent->count : 0;
}
