#include "core/appinfo.h"

#include "core/tempfile.h"
#include "core/tooldesc.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/xvt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

AppInfo* app_info = nullptr;
const char* g_ini_section = nullptr;
const char* g_ini_path = nullptr;

// The version of this build, as the version resource of the program file
// would give it: the product version and an optional special-build text.
static const char k_product_version[] = "7.0";
static const char k_special_build[] = "(Build 001)";

static char g_title[64];

// The program's own names, for a string table without them.
static const char* builtin_string(int id)
{
    switch (id) {
    case 1992:
        return "MorHlp";
    case 1993:
        return "MOR";
    case 1994:
        return "*.MOR";
    case 1995:
        return "~MOR";
    case 1996:
        return "MORVEK.CLP";
    case 1997:
        return "Morvek";
    case 1998:
        return "MORVEK7.INI";
    case 1999:
        return "Morvek";
    }
    return "";
}

// A text of the string table that identifies the program.
static std::string app_string(int id)
{
    char buf[256];
    if (xvt_res_get_str(id, buf, sizeof buf) && buf[0]) return buf;
    return builtin_string(id);
}

// The default tool descriptors of the document window's tool strip.
static const void* default_tool_table()
{
    return tool_descriptors;
}

template <size_t N>
static bool put(char (&field)[N], const std::string& text)
{
    if (text.size() >= N) return false;
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

template <size_t N>
static void cut(char (&field)[N], const std::string& text)
{
    std::snprintf(field, N, "%s", text.c_str());
}

// An XDG base directory: the variable when it holds an absolute path, else
// the given place under the home directory.
static std::string xdg_dir(const char* var, const char* under_home)
{
    std::string v = os_getenv(var);
    if (!v.empty() && v[0] == '/') return v;
    std::string home = os_home_dir();
    if (home.empty()) home = "/tmp";
    if (home.size() > 1 && home.back() == '/') home.pop_back();
    return home + "/" + under_home;
}

std::string app_get_cache_dir()
{
    return xdg_dir("XDG_CACHE_HOME", ".cache") + "/morvek7";
}

// True when `real` is the real path of `dir` or, with `inside`, lies in it.
static bool real_path_in(const std::string& real, const char* dir, bool inside)
{
    const std::string r = dir && *dir ? os_real_path(dir) : std::string();
    if (r.empty()) return false;
    if (real == r) return true;
    return inside && real.size() > r.size() && real.compare(0, r.size(), r) == 0 && real[r.size()] == '/';
}

bool app_is_program_folder(const char* path)
{
    if (!app_info || !path || !*path) return false;
    const std::string real = os_real_path(path);
    if (real.empty()) return false;
    return real_path_in(real, app_info->program_dir, false) || real_path_in(real, app_info->default_dir, true) ||
           real_path_in(real, app_info->data_dir, true) || real_path_in(real, app_dir_table[DIR_TEMP], true);
}

int init_app_record()
{
    app_free_record();
    AppInfo* a = new (std::nothrow) AppInfo();
    if (!a) return -1;
    a->os_level = sys_get_os_level();
    a->wow64 = sys_is_wow64();
    a->splash_bitmap = 1000;
    a->tool_count = TOOL_MAIN_COUNT;
    a->palette_columns = 5;
    a->palette_rows = 3;
    a->tool_table = default_tool_table();

    // Texts of the string table are cut to their fields.
    cut(a->product_name, app_string(1999));
    cut(a->temp_prefix, app_string(1995));
    cut(a->ini_section, app_string(1997));
    cut(a->ini_name, app_string(1998));
    cut(a->doc_filter, app_string(1994));
    cut(a->doc_ext, app_string(1993));
    cut(a->help_base, std::string("Help/") + app_string(1992));
    cut(a->clip_file, app_string(1996));
    bool ok = true;

    std::string exe = os_executable_path();
    size_t cut = exe.find_last_of('/');
    std::string program_dir = cut == std::string::npos ? std::string(".") : exe.substr(0, cut);
    if (program_dir.empty()) program_dir = "/";
    ok = ok && put(a->program_dir, program_dir) &&
         put(a->program_dir_slash, program_dir.back() == '/' ? program_dir : program_dir + "/");

    // The user's own data and settings follow the XDG base directories; what
    // the program ships lies beside it, read only.
    std::string data_dir = xdg_dir("XDG_DATA_HOME", ".local/share") + "/morvek7";
    std::string config_dir = xdg_dir("XDG_CONFIG_HOME", ".config") + "/morvek7";
    ok = ok && put(a->data_dir, data_dir) && put(a->save_dir, data_dir + "/") &&
         put(a->ini_path, config_dir + "/" + a->ini_name);

    // In the build tree the program's data lies beside it; installed, the
    // build's install rules put it at MORVEK_DATA_FROM_BIN from the
    // program's directory ("../share/morvek7" for the usual layout).
    std::string shipped = program_dir + "/data";
    if (!os_dir_exists(shipped.c_str())) shipped = os_real_path((program_dir + "/" MORVEK_DATA_FROM_BIN).c_str());
    if (!os_dir_exists(shipped.c_str())) shipped.clear();
    ok = ok && put(a->default_dir, shipped);

    if (!ok) {
        std::fprintf(stderr, "morvek7: a directory path of the program is too long\n");
        delete a;
        return -1;
    }
    app_info = a;
    g_ini_section = a->ini_section;
    g_ini_path = a->ini_path;
    app_get_version(nullptr, a->version_text, 0);
    app_get_version_numbers(&a->version_major, &a->version_minor, &a->version_build);
    return 0;
}

void app_free_record()
{
    delete app_info;
    app_info = nullptr;
    g_ini_section = nullptr;
    g_ini_path = nullptr;
}

const char* app_get_product_name()
{
    return app_info->product_name;
}
const char* app_get_temp_prefix()
{
    return app_info->temp_prefix;
}
const char* app_get_clip_file()
{
    return app_info->clip_file;
}
const char* app_get_ini_path()
{
    return app_info->ini_path;
}
const char* app_get_ini_section()
{
    return app_info->ini_section;
}
const char* app_settings_section()
{
    return app_info ? app_info->ini_section : "Morvek";
}
const char* app_get_doc_ext()
{
    return app_info->doc_ext;
}
const char* app_get_help_path()
{
    return app_info->help_base;
}
const char* app_get_lang_path()
{
    return app_info ? app_info->lang_path : "";
}
const char* app_get_program_dir()
{
    return app_info->program_dir;
}
const char* app_get_data_dir()
{
    return app_info->data_dir;
}
const char* app_get_program_dir_slash()
{
    return app_info->program_dir_slash;
}
const char* app_get_save_dir()
{
    return app_info->save_dir;
}
const char* app_get_default_dir()
{
    return app_info->default_dir;
}

int app_get_splash_bitmap()
{
    return app_info->splash_bitmap;
}
int app_get_tool_count()
{
    return app_info->tool_count;
}
int app_get_palette_columns()
{
    return app_info->palette_columns;
}
int app_get_palette_rows()
{
    return app_info->palette_rows;
}
int app_get_os_level()
{
    return app_info->os_level;
}
int app_is_wow64()
{
    return app_info->wow64;
}

const void* app_get_tool_table()
{
    if (app_info && app_info->tool_table) return app_info->tool_table;
    return default_tool_table();
}

int app_set_lang_path(const char* path)
{
    if (!app_info || !path) return -10;
    std::snprintf(app_info->lang_path, sizeof app_info->lang_path, "%s", path);
    return 0;
}

int app_set_lang_module(void* module)
{
    if (!app_info || !module) return -10;
    app_info->lang_module = module;
    return 0;
}

void* app_get_lang_module()
{
    return app_info ? app_info->lang_module : nullptr;
}

void app_get_version(XVT_CONFIG* config, char* version_text, int)
{
    static std::string builtin_name;
    if (!app_info && builtin_name.empty()) builtin_name = app_string(1999);
    const char* name = app_info ? app_info->product_name : builtin_name.c_str();
    std::snprintf(g_title, sizeof g_title, "%s", name);
    if (config) {
        config->base_appl_name = name;
        config->appl_name = name;
        config->taskwin_title = g_title;
    }
    if (version_text) {
        if (k_special_build[0])
            std::snprintf(version_text, 256, "%s %s", k_product_version, k_special_build);
        else
            std::snprintf(version_text, 256, "%s", k_product_version);
    }
}

// The integer value of the leading digits (after optional blanks and sign).
static int leading_int(const char* s)
{
    return (int)std::strtol(s, nullptr, 10);
}

void app_parse_version(const char* text, int* major, int* minor, int* build)
{
    if (!text || !*text) return;
    if (major) *major = leading_int(text);
    const char* dot1 = std::strchr(text, '.');
    if (!dot1 || !dot1[1]) return;
    if (minor) *minor = leading_int(dot1 + 1);
    const char* blank = std::strrchr(text, ' ');
    if (blank && build) *build = leading_int(blank + 1);
}

void app_get_version_numbers(int* major, int* minor, int* build)
{
    char text[256];
    app_get_version(nullptr, text, 0);
    app_parse_version(text, major, minor, build);
}

// Linux has no version gate of its own: the level of the newest system the
// program knows, so that everything starts and the per-user paths are used.
int sys_get_os_level()
{
    return 10;
}

// A native 64-bit program: never a 32-bit program on a 64-bit system.
int sys_is_wow64()
{
    return 0;
}
