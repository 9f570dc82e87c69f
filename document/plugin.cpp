// The plug-in manager: loads the module libraries of the module
// directories, keeps the module list, hands every module the host
// function and forwards bus messages to it, and shows the module list.
#include "document/plugin.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/lang.h"
#include "core/list.h"
#include "core/log.h"
#include "core/sysui.h"
#include "document/menuface.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <unistd.h>

// Keeps one process-wide manager whose module list is shared by loading, lookup, message
// forwarding and the list dialog. plugin_init must run first; built-in modules then enter through
// plugin_register_builtin, plugin_start loads the libraries, and plugin_exit undoes it all. A
// library passes through load_one, refusal and accept into the list. From then on bus messages
// reach it through plugin_forward, while its own requests come in through plugin_host, which picks
// the handler of the request's group.
int32_t plugin_host_group(int group, int32_t request, void* p, void* q);

namespace {

// Null before plugin_init and again after plugin_exit, so the functions here test it before use.
PluginManager* manager = nullptr;

// Module ids that count as available without being in the list.
constexpr int32_t FIXED_AVAILABLE[] = {0x11000001, 0x11000004, 0x11000015};
constexpr const char* MODULE_SUFFIX = ".so";

// The default entry of every group slot. A handler is not told its group, so it is worked out
// again from the request: 0x1201 / 256 gives group 18.
int32_t group_handler(int32_t request, void* p, void* q)
{
    return plugin_host_group(request / 256, request, p, q);
}

// The module files of a directory in name order; none when the directory
// is open to others.
std::vector<std::string> module_files(const std::string& dir)
{
    if (!lang_path_trusted(dir, true)) {
        log_printf("WIN_PLUG: directory skipped (writable by others): %s", dir.c_str());
        return {};
    }
    return lang_files_with_suffix(dir, MODULE_SUFFIX);
}

// A module's name without the blanks it may be padded with; built-in
// modules have none.
std::string module_name(const char* name, size_t size)
{
    // strnlen stops at size, so a name that fills its field without a zero byte is not read past
    // its end.
    std::string n(name, strnlen(name, size));
    while (!n.empty() && n.back() == ' ') n.pop_back();
    return n;
}

// The module already in the list that goes by this name; null for none.
const PluginModule* holder_of_name(const std::string& name)
{
    // An empty name matches nothing. Otherwise built-in modules, which are entered without a name,
    // would clash with any library that leaves its name blank.
    if (name.empty() || !manager || !manager->modules) return nullptr;
    for (ListEntry* e = list_first(manager->modules); e; e = list_next(e)) {
        const auto* m = static_cast<const PluginModule*>(list_payload(e));
        if (module_name(m->name, sizeof m->name) == name) return m;
    }
    return nullptr;
}

// Why an answered entry is refused; null when it is accepted. An id that
// is taken (by a module loaded before, or one of the program's own
// module ids, entered yet or not) or a name another module goes by is
// reported with the module's file and name.
const char* refusal(int32_t answer, const PluginInfo& info, const std::string& file)
{
    // Only the low 16 bits count: an answer of 0x10000 is nonzero but still declines.
    if ((answer & 0xFFFF) == 0) return "declined";
    if (info.version < PLUGIN_MIN_VERSION) return "old version";
    const std::string name = module_name(info.name, sizeof info.name);
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is kept.
    const std::string base = file.substr(file.find_last_of('/') + 1);
    if (plugin_is_available(info.id) || plugin_builtin_id(info.id)) {
        dlg_message("WIN_PLUG: id-conflict %ld: '%s' '%s'", static_cast<long>(info.id), base.c_str(), name.c_str());
        return "id conflict";
    }
    // The comparison is signed, so an id with the top bit set, such as 0x80000001, is negative and
    // refused here too.
    if (info.id < PLUGIN_MIN_ID) return "low id";
    if (holder_of_name(name)) {
        dlg_message("WIN_PLUG: name-conflict '%s': '%s'", name.c_str(), base.c_str());
        return "name conflict";
    }
    return nullptr;
}

// Takes over the library handle: either it goes into the list, where plugin_exit closes it, or it
// is closed here when the list cannot grow. The module has already answered PLUGIN_LOAD, so in
// that case it is told to unload first.
void accept(const PluginInfo& info, PluginEntryFn entry, void* library)
{
    PluginModule m{};
    m.id = info.id;
    m.debug = info.debug;
    std::memcpy(m.name, info.name, sizeof m.name);
    m.name[sizeof m.name - 1] = '\0';
    m.version = info.version;
    m.entry = entry;
    m.library = library;
    ListEntry* e = list_append(manager->modules, &m);
    if (!e) {
        entry(PLUGIN_UNLOAD, nullptr, nullptr);
        dlclose(library);
        return;
    }
    // The bus must get the address of the list's record, not of the local m, which is gone when
    // this function returns. plugin_forward casts that address back on each message.
    auto* placed = static_cast<PluginModule*>(list_payload(e));
    placed->subscription = bus_subscribe(plugin_forward, static_cast<uint32_t>(info.message_mask), info.priority,
                                         reinterpret_cast<intptr_t>(placed));
}

// One module file: 1 when it was accepted.
int load_one(const std::string& file, int debug)
{
    // Has to come before dlopen, because opening a library already runs its initialisers.
    if (!lang_path_trusted(file, false)) {
        log_printf("WIN_PLUG: module skipped (not trusted): %s", file.c_str());
        return 0;
    }
    char* real = realpath(os_path_to_native(file).c_str(), nullptr);
    if (!real) return 0;
    // RTLD_NOW makes a library with unresolved functions fail here instead of at some later call;
    // RTLD_LOCAL keeps its symbols from being used to resolve those of modules loaded afterwards.
    void* library = dlopen(real, RTLD_NOW | RTLD_LOCAL);
    std::free(real);
    if (!library) {
        log_printf("WIN_PLUG: module not loaded: %s", file.c_str());
        return 0;
    }
    auto entry = reinterpret_cast<PluginEntryFn>(dlsym(library, "plugin_entry"));
    if (!entry) {
        dlclose(library);
        return 0;
    }
    PluginInfo info{};
    info.debug = debug;
    info.language = lang_current;
    const int32_t answer = entry(PLUGIN_LOAD, reinterpret_cast<void*>(manager->host), &info);
    // The module filled the name itself, so the end is forced before the name is read as text.
    info.name[sizeof info.name - 1] = '\0';
    if (const char* why = refusal(answer, info, file)) {
        log_printf("WIN_PLUG: module refused (%s): %s", why, file.c_str());
        // A refused module, even one that declined by its own answer, has run its PLUGIN_LOAD
        // code, so it gets the chance to clean up while its library is still mapped.
        entry(PLUGIN_UNLOAD, nullptr, nullptr);
        dlclose(library);
        return 0;
    }
    accept(info, entry, library);
    return 1;
}

// Adds the module list's item each time the menus are built and answers its command. The result is
// 1 only for that command, 0 for everything else.
int menu_handler(uint32_t code, void* data, intptr_t)
{
    if (!manager) return 0;
    if (code == MENU_MSG_BUILT) {
        char title[64] = "Modulinfo...";
        xvt_res_get_str(STR_MODULE_INFO_ITEM, title, sizeof title);
        MENU_TAG id = doc_menu_insert(NULL_WIN, PLUGIN_MENU_ANCHOR, title, 0);
        if (id > 0) manager->menu_id = static_cast<int16_t>(id);
        return 0;
    }
    auto* rec = static_cast<const MsgRecMenu*>(data);
    // The test for a nonzero menu_id keeps a command numbered 0 from opening the list while no
    // item has been inserted.
    if (code == MENU_MSG_COMMAND && rec && manager->menu_id && rec->command == manager->menu_id) {
        plugin_list_open();
        return 1;
    }
    return 0;
}

}  // namespace

namespace {

// "MODULEDIR": the first directory searched for modules, when it is one of
// the trusted ones.
char g_module_dir[254];
const IniKey module_dir_keys[] = {
    ini_text("MODULEDIR", g_module_dir, sizeof g_module_dir, "", INI_READ_ONLY),
};
const IniTable module_dir_table = ini_table(module_dir_keys);
const IniTable* const module_dir_tables[] = {&module_dir_table};

}  // namespace

std::vector<std::string> plugin_module_dirs()
{
    if (!app_info) return {};  // before the program's record exists there is nowhere to look
    // Emptied so that a value read by an earlier call cannot remain if the load writes nothing.
    g_module_dir[0] = '\0';
    ini_load_keys(app_get_ini_section(), module_dir_tables, 1, 0);
    return lang_trusted_dirs(app_get_program_dir(), app_get_data_dir(), g_module_dir, "modules");
}

// Directories are taken in the order given, and so are the files in each. When two modules share
// an id or a name, the first one loaded stays and the later one is refused.
int plugin_load_dirs(const std::vector<std::string>& dirs, int debug)
{
    if (!manager) return 0;
    // Makes up for a list that plugin_init could not allocate, since plugin_init reports success
    // even then.
    if (!manager->modules) manager->modules = list_new(sizeof(PluginModule));
    if (!manager->modules) return 0;
    int loaded = 0;
    for (const std::string& dir : dirs)
        for (const std::string& file : module_files(dir)) loaded += load_one(file, debug);
    return loaded;
}

int plugin_load_all(int debug)
{
    return plugin_load_dirs(plugin_module_dirs(), debug);
}

// A second call changes nothing and answers 0. Every group slot is filled here, because
// plugin_host calls through the slot without testing it for null.
int plugin_init(int)
{
    if (manager) return 0;
    manager = new (std::nothrow) PluginManager{};
    if (!manager) return -1;
    manager->host = plugin_host;
    for (PluginGroupFn& g : manager->groups) g = group_handler;
    manager->modules = list_new(sizeof(PluginModule));
    return 0;
}

int plugin_start(int debug)
{
    if (!manager) return -1;
    char cwd[PATH_MAX];
    // Loading runs module code, which may change the current directory of the whole process.
    const bool had_cwd = getcwd(cwd, sizeof cwd) != nullptr;
    const int loaded = plugin_load_all(debug);
    if (had_cwd && chdir(cwd) != 0) log_printf("WIN_PLUG: directory not restored: %s", cwd);
    // The result stays 0 when no module was loaded; only the menu item is then left out, as
    // nothing subscribes to the menu messages.
    if (loaded > 0 && !manager->menu_subscription)
        manager->menu_subscription = bus_subscribe(menu_handler, MSG_CLASS_MENU, 0, 0);
    return 0;
}

void plugin_exit()
{
    if (!manager) return;
    if (manager->modules) {
        // Takes the head each time, since every pass removes its entry. The order within a pass
        // matters: unsubscribing first stops messages to the module, PLUGIN_UNLOAD must run while
        // its code is mapped, and the record goes last because its fields are read until then.
        // Built-in modules have neither entry nor library, so for them only the subscription is
        // ended.
        while (ListEntry* e = list_first(manager->modules)) {
            auto* m = static_cast<PluginModule*>(list_payload(e));
            if (m->subscription) bus_unsubscribe(static_cast<BusSubscriber*>(m->subscription));
            if (m->entry) m->entry(PLUGIN_UNLOAD, nullptr, nullptr);
            if (m->library) dlclose(m->library);
            list_remove(manager->modules, e);
        }
        list_free(manager->modules);
    }
    if (manager->menu_subscription) bus_unsubscribe(static_cast<BusSubscriber*>(manager->menu_subscription));
    delete manager;
    manager = nullptr;
}

PluginHostFn plugin_host_entry()
{
    return plugin_host;
}

int32_t plugin_host(int32_t request, void* p, void* q)
{
    // 0x13FF is 20 x 256 - 1, so the group lies between 0 and 19 and fits the groups array.
    if (request < 0 || request > 0x13FF) return -1;
    const int group = request / 256;
    if (manager) return manager->groups[group](request, p, q);
    return plugin_host_group(group, request, p, q);
}

int plugin_forward(uint32_t code, void* data, intptr_t module)
{
    auto* m = reinterpret_cast<PluginModule*>(module);
    if (!m || !m->entry) return 0;
    // The message code travels as the pointer's value; the module must convert it back to an
    // integer and not dereference it.
    return m->entry(PLUGIN_MESSAGE, reinterpret_cast<void*>(static_cast<uintptr_t>(code)), data);
}

// Gives the list's own record, not a copy. It becomes invalid when plugin_exit removes the entry.
PluginModule* plugin_find(int32_t id)
{
    if (!manager || !manager->modules) return nullptr;
    for (ListEntry* e = list_first(manager->modules); e; e = list_next(e)) {
        auto* m = static_cast<PluginModule*>(list_payload(e));
        if (m->id == id) return m;
    }
    return nullptr;
}

// Null means either that no such module is listed or that it has no subscription.
void* plugin_find_subscription(int32_t id)
{
    PluginModule* m = plugin_find(id);
    return m ? m->subscription : nullptr;
}

// The fixed ids answer 1 even with no manager. 0x1100000E is not among them, so it counts only
// once it has been entered.
int plugin_is_available(int32_t id)
{
    for (int32_t fixed : FIXED_AVAILABLE)
        if (id == fixed) return 1;
    return plugin_find(id) ? 1 : 0;
}

namespace {

// A built-in module that could not enter itself: its objects would go
// unserved, so the log and the user hear of it.
int builtin_refused(int32_t id, const char* why)
{
    log_printf("WIN_PLUG: built-in module %ld not registered: %s", static_cast<long>(id), why);
    dlg_message("WIN_PLUG: built-in module %ld not registered: %s", static_cast<long>(id), why);
    return -1;
}

}  // namespace

// On success the subscription belongs to the list, and plugin_exit ends it. On failure it is left
// untouched with the caller.
int plugin_register_builtin(void* subscription, int32_t id, int32_t version)
{
    // Without the manager (a program part run alone) no module is loaded
    // that could take the id.
    if (!manager) {
        log_printf("WIN_PLUG: built-in module %ld not registered: no module manager", static_cast<long>(id));
        return -1;
    }
    if (!manager->modules) manager->modules = list_new(sizeof(PluginModule));
    if (!manager->modules) return builtin_refused(id, "no module list");
    // Asks plugin_find and not plugin_is_available, which answers 1 for the fixed ids at all
    // times: 0x11000001 could then never be entered.
    if (const PluginModule* holder = plugin_find(id)) {
        const std::string name = module_name(holder->name, sizeof holder->name);
        // The joined text is a temporary that lives until the whole return expression is done, so
        // its c_str stays valid during the call.
        return builtin_refused(id, holder->library ? ("id taken by '" + name + "'").c_str() : "entered already");
    }
    PluginModule m{};
    m.id = id;
    m.debug = PLUGIN_BUILTIN_DEBUG;
    m.version = version;
    m.subscription = subscription;
    return list_append(manager->modules, &m) ? 0 : builtin_refused(id, "no memory");
}

int plugin_builtin_init()
{
    return 1;
}

int plugin_builtin_exit()
{
    return 1;
}

int16_t plugin_menu_id()
{
    return manager ? manager->menu_id : 0;
}

// With the names "ABC" and "Plotter" the longest is 7, so "ABC" gets four blanks before its
// version. A built-in module, having no name, shows blanks only.
std::vector<std::string> plugin_list_lines()
{
    std::vector<std::string> lines;
    if (!manager || !manager->modules) return lines;
    size_t longest = 0;
    for (ListEntry* e = list_first(manager->modules); e; e = list_next(e))
        longest = std::max(longest, std::strlen(static_cast<PluginModule*>(list_payload(e))->name));
    for (ListEntry* e = list_first(manager->modules); e; e = list_next(e)) {
        auto* m = static_cast<PluginModule*>(list_payload(e));
        char version[48];
        // Takes the packed version apart: 0x612 is 1554, giving 1554 / 256 = 6, then 18 / 16 = 1
        // and 18 % 16 = 2, shown as 6.1.2.
        std::snprintf(version, sizeof version, "  %i.%i.%i", m->version / 256, (m->version % 256) / 16,
                      m->version % 16);
        std::string line = m->name;
        line.resize(longest, ' ');
        lines.push_back(line + version);
    }
    return lines;
}

long plugin_list_dlg(WINDOW win, EVENT* ev)
{
    constexpr int LIST_CTL = 4;
    switch (ev->type) {
    case E_CREATE: {
        WINDOW list = xvt_win_get_ctl(win, LIST_CTL);
        if (list) {
            // The names are padded with blanks, so the versions line up only in a fixed-width
            // font.
            if (sys_look().font_fixed) xvt_ctl_set_font(list, sys_look().font_fixed);
            xvt_list_clear(list);
            for (const std::string& line : plugin_list_lines()) xvt_list_add(list, -1, line.c_str());
        }
        dlg_restore_pos(win, DLG_MODULE_INFO);
        break;
    }
    case E_CONTROL:
        if (ev->v.ctl.id == 1) {
            // The position is saved while the window still exists, here and on E_CLOSE.
            dlg_save_pos(win, DLG_MODULE_INFO);
            xvt_vobj_destroy(win);
        }
        break;
    case E_CLOSE:
        dlg_save_pos(win, DLG_MODULE_INFO);
        xvt_vobj_destroy(win);
        break;
    default:
        break;
    }
    return 0;
}

void plugin_list_open()
{
    xvt_dlg_create_res(WD_MODAL, DLG_MODULE_INFO, EM_ALL, plugin_list_dlg, 0);
}
