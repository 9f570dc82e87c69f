// Language packs: shared libraries that carry the translated texts of the
// user interface and export fnSendString. The built-in language is German
// (id 1). Packs are loaded only from the program's own language directory
// and from the user's data directory, and only when neither the file nor
// its directory can be changed by another user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The export every pack has: writes the pack's language name (in the
// language `current` as far as the pack knows it) into name, a buffer of
// 256 bytes, and its own language id into *pack_id.
extern "C" typedef int LangSendStringFn(char* name, int current, int* pack_id);
#define LANG_EXPORT_NAME "fnSendString"
// File names of packs end so.
#define LANG_PACK_SUFFIX ".so"

constexpr int LANG_BUILTIN = 1;

// The current language id; 1 until a pack is chosen.
extern int lang_current;

// One language of the language menu: entry 0 is the built-in language.
struct LanguageEntry {
    int32_t id = 0;
    int16_t item = 0;   // its menu item id, once the menu is built
    char name[32] = {}; // a longer name from a pack is cut to 31 characters
    std::string path;   // the pack's file, "" for the built-in language
};

// The directories searched for packs, in order: the program's language
// directory (or the configured one, when it is that directory or lies in
// the user's data directory), then the user's own language directory.
// Directories that do not exist are left out.
std::vector<std::string> lang_pack_dirs(const std::string& program_dir, const std::string& data_dir,
                                        const std::string& configured_dir);

// True when the path may be loaded: a directory (is_dir) or a regular file
// owned by us or by root and writable by nobody else, inside directories
// that nobody else can change.
bool lang_path_trusted(const std::string& path, bool is_dir);

// Every pack in the directories that loads and answers fnSendString,
// asked with the language `current`; files are taken in name order.
std::vector<LanguageEntry> lang_scan(const std::vector<std::string>& dirs, int current);

// The first pack in the directories whose own id is `wanted`; "" when none.
std::string lang_find_pack(const std::vector<std::string>& dirs, int wanted);

// Chooses the pack at start, after the settings file was opened: reads
// "LANGUAGESET" of the main section into lang_current and, for a language
// other than the built-in one, looks for the pack that answers with its id
// in the pack directories ("languagedir" may name the first of them);
// the pack found becomes the program's language path. Without one the
// built-in language is used.
void lang_select_pack();

// Loads a pack for good (null when it cannot be loaded or is not
// trusted) and releases it.
void* lang_load_pack(const std::string& path);
void lang_unload_pack(void* module);
