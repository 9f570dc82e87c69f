// Plug-in manager and the host interface that modules call back. The
// records modules see are in document/plugin_api.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/plugin_api.h"
#include "platform/toolkit/xvt.h"

struct ListHeader;
struct BusSubscriber;

using PluginGroupFn = int32_t (*)(int32_t request, void* p, void* q);

struct PluginModule {
    int32_t id;
    int32_t debug;  // 0xBC000000 for built-in modules
    char name[20];
    int32_t version;
    void* subscription;
    PluginEntryFn entry;  // null for built-in modules
    void* library;        // null for built-in modules
};

constexpr int PLUGIN_GROUP_COUNT = 20;
constexpr int32_t PLUGIN_BUILTIN_DEBUG = static_cast<int32_t>(0xBC000000u);

// The ids of the program's own modules: the gradient fill's data
// (0x11000001), an id kept for the program's own data (0x11000004), the
// placed EPS objects (0x1100000E) and the bitmap fill (0x11000015). No
// module library may declare one of them, whether or not the built-in
// module has entered itself yet.
constexpr int32_t PLUGIN_BUILTIN_IDS[] = {0x11000001, 0x11000004, 0x1100000E, 0x11000015};
constexpr bool plugin_builtin_id(int32_t id)
{
    for (int32_t own : PLUGIN_BUILTIN_IDS)
        if (id == own) return true;
    return false;
}
constexpr int DLG_MODULE_INFO = 178;
constexpr int STR_MODULE_INFO_ITEM = 2339;
constexpr int PLUGIN_MENU_ANCHOR = 23;

struct PluginManager {
    ListHeader* modules;
    PluginHostFn host;
    PluginGroupFn groups[PLUGIN_GROUP_COUNT];
    int16_t menu_id;
    void* menu_subscription;
};

// Creates the manager with its (empty) module list, so that the built-in
// modules can enter themselves; no module library is loaded yet. 0, or -1
// when the manager cannot be made.
int plugin_init(int debug);
// Loads the modules of the module directories once the built-in modules
// have entered themselves, so that no module can take over the id of a
// built-in one; with at least one module the "Modulinfo..." item is added
// when the menus are built. The current directory is kept. 0, or -1
// without a manager.
int plugin_start(int debug);
// Unloads every module (each is told PLUGIN_UNLOAD first) and ends the
// manager.
void plugin_exit();
// Loads the modules of the module directories; the number accepted.
int plugin_load_all(int debug);
// The same for given directories (in order), for tests and the loader.
int plugin_load_dirs(const std::vector<std::string>& dirs, int debug);
// The module directories: the configured "MODULEDIR" when it is the
// program's own module directory or lies in the user's data directory,
// else the program's "modules"; then "modules" of the user's data
// directory. Directories that do not exist are left out.
std::vector<std::string> plugin_module_dirs();
PluginHostFn plugin_host_entry();
// Lets a floor above the object model serve a request group (HOST_PLOTTER
// by the print output, HOST_PANEL by the windows' panels, HOST_DIALOG by
// the dialogs ...). A group may have up to four such handlers, asked in the
// order they were set; null gives the whole group back to the host's own
// handling, plugin_host_unset_group takes one handler away.
void plugin_host_set_group(int group, PluginGroupFn fn);
void plugin_host_unset_group(int group, PluginGroupFn fn);
// What such a handler answers for a request that is not its own (another
// record, or a request the host itself serves): the host's own handling
// of the group then answers.
constexpr int32_t PLUGIN_REQUEST_PASSED = INT32_MIN;
// The request record in p when it carries the tag and the size of R; null
// for anything else (the request then answers -1 and reads nothing more).
template <class R>
R* plugin_record(void* p, int32_t tag)
{
    auto* r = static_cast<R*>(p);
    return r && r->tag == tag && r->size == static_cast<int32_t>(sizeof(R)) ? r : nullptr;
}
// A request's number passed in place of a pointer (a list, an id, a length).
inline int32_t plugin_word(void* p)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(p));
}
int32_t plugin_host(int32_t request, void* p, void* q);
int plugin_forward(uint32_t code, void* data, intptr_t module);
PluginModule* plugin_find(int32_t id);
void* plugin_find_subscription(int32_t id);
int plugin_is_available(int32_t id);
// Enters a built-in module; -1 without a manager or when a module with
// that id is in the list already, which is logged and told to the user:
// the program's own objects would not be served.
int plugin_register_builtin(void* subscription, int32_t id, int32_t version);
int plugin_builtin_init();
int plugin_builtin_exit();
// The lines of the module list: the name padded to the longest name, then
// "  major.minor.patch".
std::vector<std::string> plugin_list_lines();
// The "Modulinfo" dialog.
long plugin_list_dlg(WINDOW win, EVENT* ev);
void plugin_list_open();
// The menu item's id, 0 while there is none.
int16_t plugin_menu_id();
