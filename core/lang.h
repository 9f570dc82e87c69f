// Language packs: shared libraries that carry the translated texts of the
// user interface and export fnSendString. The built-in language is German
// (id 1). Packs are loaded only from the program's own language directory
// and from the user's data directory, and only when neither the file nor
// its directory can be changed by another user.
#pragma once

#include "platform/toolkit/xvt.h"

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
    int16_t item = 0;    // its menu item id, once the menu is built
    char name[32] = {};  // a longer name from a pack is cut to 31 characters
    std::string path;    // the pack's file, "" for the built-in language
};

// The directories searched for packs, in order: the program's language
// directory (or the configured one, when it is that directory or lies in
// the user's data directory), then the user's own language directory.
// Directories that do not exist are left out.
std::vector<std::string> lang_pack_dirs(const std::string& program_dir, const std::string& data_dir,
                                        const std::string& configured_dir);

// The same for the code directories of another kind: "sub" of the
// program directory (or the configured directory under the same rule),
// then "sub" of the user's data directory.
std::vector<std::string> lang_trusted_dirs(const std::string& program_dir, const std::string& data_dir,
                                           const std::string& configured_dir, const char* sub);

// True when the path may be loaded: a directory (is_dir) or a regular file
// owned by us or by root and writable by nobody else, inside directories
// that nobody else can change.
bool lang_path_trusted(const std::string& path, bool is_dir);
// The files of a directory whose names end in suffix (and are longer than
// it), in name order, as paths in the directory; the caller has checked
// that the directory may be loaded from.
std::vector<std::string> lang_files_with_suffix(const std::string& dir, const char* suffix);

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

// The language list of the menu: built at start after the toolkit is up,
// with its bus subscription. 0, or -10 when it cannot be made.
int lang_init();
// -10 when there is none.
int lang_exit();
// The entries: the built-in language first, then every pack found.
const std::vector<LanguageEntry>& lang_entries();
// Chooses the help file by the language's own code; "" when none exists.
void lang_select_help();
extern std::string lang_help_path;
// The bus subscriber of the language menu; answers 0.
int lang_on_message(uint32_t code, void* data, intptr_t user);
// Appends the Language submenu to the Edit popup (512) of the window.
void lang_menu_build(WINDOW win);
// The menu command of an item of the Language submenu.
void lang_menu_command(WINDOW win, int command);
// Checks the item of the language and clears the others.
void lang_menu_check(WINDOW win, int language);

// Loads a pack for good (null when it cannot be loaded or is not
// trusted) and releases it.
void* lang_load_pack(const std::string& path);
void lang_unload_pack(void* module);

// The translated resources that lie beside a pack as resource text (the
// pack's name with ".res" for ".so"), as the real path of the file; ""
// when there is none or when it fails the pack's own trust rules (owned by
// us or root, writable by nobody else, not reached through a link into a
// directory that others can change).
std::string lang_pack_resource(const std::string& pack_path);
// At start: loads the chosen pack for good and makes its trusted resource
// text the toolkit's language resources. The module, or null when the pack
// cannot be loaded (the built-in texts stay).
void* lang_take_pack(const std::string& pack_path);
// The desktop's own texts (file choosers, colour and print dialogs) in the
// language the program runs in: its locale is string 2519 of the
// resources in use ("de_DE" built in; a pack gives its own).
void lang_apply_locale();
