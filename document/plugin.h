// Plug-in manager and the host interface that modules call back.
#pragma once

#include <cstdint>

struct ListHeader;

// Block handed to a module's entry function on loading. Modules are
// shared libraries of the same process, so this is the in-memory record.
struct PluginInfo {
    int32_t id;            // out: at least 0x10000000, unique
    int32_t debug;         // in: the host's debug flag
    char name[20];         // out
    int32_t version;       // out: major x 256 + minor x 16 + patch, >= 0x600
    int32_t message_mask;  // out
    int32_t priority;      // out
    int32_t language;      // in: current language id
};

static_assert(sizeof(PluginInfo) == 44, "PluginInfo is the 44-byte block modules fill");

using PluginEntryFn = int32_t (*)(int32_t code, void* a, void* b);
using PluginHostFn = int32_t (*)(int32_t request, void* p, void* q);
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

struct PluginManager {
    ListHeader* modules;
    PluginHostFn host;
    PluginGroupFn groups[PLUGIN_GROUP_COUNT];
    int16_t menu_id;
    void* menu_subscription;
};

// Entry function codes.
enum : int32_t {
    PLUGIN_LOAD = 1,
    PLUGIN_UNLOAD = 2,
    PLUGIN_MESSAGE = 3,
};

// Request groups.
enum : int32_t {
    HOST_MEMORY = 0,
    HOST_DIALOG,
    HOST_PLOTTER,
    HOST_MENU,
    HOST_PANEL,
    HOST_WINDOW,
    HOST_APPINFO,
    HOST_DOCUMENT,
    HOST_OBJECT,
    HOST_GEOMETRY,
    HOST_OUTPUT,
    HOST_UNDO,
    HOST_OBJLIST,
    HOST_OBJATTR,
    HOST_COLOUR,
    HOST_BITMAP,
    HOST_PLOT,
    HOST_PRINT,
    HOST_PLUGOBJ,
    HOST_DIGITIZE,
};

constexpr int32_t PLUGIN_MIN_ID = 0x10000000;
constexpr int32_t PLUGIN_MIN_VERSION = 0x600;

int plugin_init(int debug);
void plugin_exit();
int plugin_load_all(int debug);
PluginHostFn plugin_host_entry();
int32_t plugin_host(int32_t request, void* p, void* q);
int plugin_forward(uint32_t code, void* data, intptr_t module);
PluginModule* plugin_find(int32_t id);
void* plugin_find_subscription(int32_t id);
int plugin_is_available(int32_t id);
int plugin_register_builtin(void* subscription, int32_t id, int32_t version);
int plugin_builtin_init();
int plugin_builtin_exit();
