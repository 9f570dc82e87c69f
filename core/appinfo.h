// What the program knows about itself: names and file-name conventions,
// version, the directories it runs from and keeps its data in, the settings
// file, the operating-system level and the chosen language pack.
#pragma once

#include <cstdint>
#include <string>

struct XVT_CONFIG;

struct AppInfo {
    int32_t version_major;
    int32_t version_minor;
    int32_t version_build;
    int32_t splash_bitmap;    // resource id of the about-box picture
    int32_t tool_count;       // tools in the document window's tool strip
    int32_t palette_columns;  // flyout palette of the tool strip
    int32_t palette_rows;
    const void* tool_table;  // tool descriptors of the tool strip
    char product_name[32];
    char ini_name[32];     // settings file name
    char ini_path[260];    // settings file, full path
    char temp_prefix[10];  // prefix of temporary file names
    char doc_ext[10];      // document extension without dot
    char doc_filter[10];   // document file filter
    char help_base[32];    // help file base, relative to the program directory
    char ini_section[32];  // main settings section
    char clip_file[32];    // clipboard exchange file
    char version_text[256];
    char lang_path[256];          // selected language pack, "" for the built-in language
    char program_dir[256];        // directory of the executable, no trailing '/'
    char data_dir[256];           // the user's data directory, no trailing '/'
    char program_dir_slash[256];  // program directory followed by '/'
    char save_dir[256];           // data directory followed by '/'
    char default_dir[256];        // the program's own read-only data (shipped defaults)
    void* lang_module;            // loaded language pack, null for the built-in language
    int32_t os_level;
    int32_t wow64;
};

extern AppInfo* app_info;
// Point into app_info: the main section name and the settings file path.
extern const char* g_ini_section;
extern const char* g_ini_path;

// 0, or -1 when the record cannot be built (no memory, or a path too long).
int init_app_record();
void app_free_record();

const char* app_get_product_name();
const char* app_get_temp_prefix();
const char* app_get_clip_file();
const char* app_get_ini_path();
const char* app_get_ini_section();
// The main section, or "Morvek" before the record is built (tests, tools).
const char* app_settings_section();
const char* app_get_doc_ext();
const char* app_get_help_path();
const char* app_get_lang_path();
const char* app_get_program_dir();
const char* app_get_data_dir();
const char* app_get_program_dir_slash();
const char* app_get_save_dir();
const char* app_get_default_dir();
// The program's directory of the user's caches ($XDG_CACHE_HOME/morvek7,
// else ~/.cache/morvek7), as the environment says at the time of the call.
std::string app_get_cache_dir();
// True when the folder is one of the program's own: its program directory,
// the data it ships, the user's data directory of the program or its
// temporary directory (or a folder inside the last three). No file choice
// starts there: the user's files are elsewhere.
bool app_is_program_folder(const char* path);

int app_get_splash_bitmap();
int app_get_tool_count();
int app_get_palette_columns();
int app_get_palette_rows();
int app_get_os_level();
int app_is_wow64();
const void* app_get_tool_table();

// 0, or -10 for a missing record or path; "" clears the field.
int app_set_lang_path(const char* path);
// 0, or -10 for a missing record or a null module.
int app_set_lang_module(void* module);
void* app_get_lang_module();

// Builds the title and, with a buffer (256 bytes), the version text.
// config: the toolkit's configuration record or null.
void app_get_version(XVT_CONFIG* config, char* version_text, int unused);
// Major, minor and build number from the version text; null outs skipped.
void app_get_version_numbers(int* major, int* minor, int* build);
// The numbers of a given version text (unset parts left unchanged).
void app_parse_version(const char* text, int* major, int* minor, int* build);

int sys_get_os_level();
int sys_is_wow64();
