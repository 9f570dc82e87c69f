/*
 * Finds, checks and loads the shared libraries that carry translated texts, and runs the language
 * submenu and the choice of help file. Directories come from lang_trusted_dirs, files from
 * pack_files, and ask_pack loads each library briefly to learn its id and name; the path
 * lang_find_pack returns is what lang_take_pack can load for good. lang_current is the shared
 * state: it is read from the settings, and the menu code compares entries with it. A menu choice
 * is only written to the settings, so lang_current stays until the key is next read. The menu
 * functions need the list that lang_init makes and do nothing without it.
 */
#include "core/lang.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/ini.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

int lang_current = LANG_BUILTIN;

// The locale of the language the resources in use are written in.
constexpr int STR_LANG_LOCALE = 2519;

// The real path of a program path, as a native path; "" when it does not exist.
static std::string real_native(const std::string& path)
{
    // Resolves links and ".." so that the later checks judge the place really used. With a null
    // buffer realpath allocates the result, hence the free below.
    char* r = realpath(os_path_to_native(path).c_str(), nullptr);
    if (!r) return std::string();
    std::string s = r;
    std::free(r);
    return s;
}

// Compares with the real user id, not the effective one.
static bool owner_ok(const struct stat& st)
{
    return st.st_uid == 0 || st.st_uid == getuid();
}

// The directory itself must be closed to others; the directories above it
// may be open to others only when sticky (as /tmp), where nobody can
// replace what is not his.
static bool native_dir_trusted(const std::string& real_dir)
{
    // real_dir must already be resolved: the walk below cuts the text at slashes, which gives the
    // true parent only when no link is in the path.
    struct stat st;
    if (stat(real_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // 022 are the write bits of group and others: mode 0755 leaves 0 and passes, 0775 leaves 020
    // and is refused. The sticky bit does not help at this level.
    if (!owner_ok(st) || (st.st_mode & 022) != 0) return false;
    std::string up = real_dir;
    // "/usr/lib/x" is followed by "/usr/lib", "/usr" and "/", which is checked too and ends the
    // loop, its length being 1.
    while (up.size() > 1) {
        size_t slash = up.rfind('/');
        up = slash == 0 ? "/" : up.substr(0, slash);
        if (stat(up.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !owner_ok(st)) return false;
        // Mode 1777 has both write bits but also the sticky bit, so it passes; 0777 does not.
        if ((st.st_mode & 022) != 0 && !(st.st_mode & S_ISVTX)) return false;
    }
    return true;
}

// A file's own mode is not enough: whoever can write to its directory can replace it, so the
// file's check ends with the check of its directory.
bool lang_path_trusted(const std::string& path, bool is_dir)
{
    std::string real = real_native(path);
    if (real.empty()) return false;
    if (is_dir) return native_dir_trusted(real);
    struct stat st;
    if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!owner_ok(st) || (st.st_mode & 022) != 0) return false;
    size_t slash = real.rfind('/');
    // For "/x.so" the slash is at 0 and substr would give "", so the root is named outright.
    return native_dir_trusted(slash == 0 ? "/" : real.substr(0, slash));
}

// Both paths must be resolved. The slash test keeps "/home/u/data2" out of "/home/u/data". An
// empty root is refused first, since its zero characters would match every absolute path.
static bool inside(const std::string& real, const std::string& real_root)
{
    if (real_root.empty()) return false;
    return real == real_root || (real.size() > real_root.size() && real.compare(0, real_root.size(), real_root) == 0 &&
                                 real[real_root.size()] == '/');
}

static std::string join(const std::string& dir, const char* name)
{
    // An empty directory stays empty; otherwise "language" would turn into "/language" at the root
    // of the file system.
    if (dir.empty()) return std::string();
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::vector<std::string> lang_pack_dirs(const std::string& program_dir, const std::string& data_dir,
                                        const std::string& configured_dir)
{
    return lang_trusted_dirs(program_dir, data_dir, configured_dir, "language");
}

std::vector<std::string> lang_trusted_dirs(const std::string& program_dir, const std::string& data_dir,
                                           const std::string& configured_dir, const char* sub)
{
    std::vector<std::string> dirs;
    std::string own = join(program_dir, sub);
    std::string user = join(data_dir, sub);
    std::string first = own;
    if (!configured_dir.empty()) {
        std::string real = real_native(configured_dir);
        // A missing directory resolves to "", so without the empty test two missing ones would
        // count as equal. An accepted configured directory takes the place of the program's own,
        // which is then not searched; a refused one is ignored without notice.
        if (!real.empty() && (real == real_native(own) || inside(real, real_native(data_dir)))) first = configured_dir;
    }
    for (const std::string& d : {first, user}) {
        if (d.empty() || !os_dir_exists(d.c_str())) continue;
        std::string real = real_native(d);
        bool dup = false;
        // Compares resolved paths, so one directory reached by two spellings or a link is searched
        // once. The list keeps the spelling given.
        for (const std::string& have : dirs) dup = dup || real_native(have) == real;
        if (!dup) dirs.push_back(d);
    }
    return dirs;
}

// The pack files of a directory in name order (program paths).
static std::vector<std::string> pack_files(const std::string& dir)
{
    // A refused directory looks to the callers just like an empty one.
    if (!lang_path_trusted(dir, true)) return {};
    return lang_files_with_suffix(dir, LANG_PACK_SUFFIX);
}

std::vector<std::string> lang_files_with_suffix(const std::string& dir, const char* suffix)
{
    std::vector<std::string> files;
    DIR* d = opendir(os_path_to_native(dir).c_str());
    if (!d) return files;
    const size_t n = std::strlen(suffix);
    while (dirent* e = readdir(d)) {
        std::string name = os_path_from_native(e->d_name);
        // "de.so" is compared from index 2; a file named just ".so" is no longer than the suffix
        // and is skipped.
        if (name.size() <= n || name.compare(name.size() - n, n, suffix) != 0) continue;
        files.push_back(join(dir, name.c_str()));
    }
    closedir(d);
    // readdir promises no order. Sorting makes the first match in lang_find_pack the same at every
    // start.
    std::sort(files.begin(), files.end());
    return files;
}

void* lang_load_pack(const std::string& path)
{
    if (!lang_path_trusted(path, false)) return nullptr;
    std::string real = real_native(path);
    // RTLD_NOW makes a pack with unresolved functions fail here instead of at a later call.
    // RTLD_LOCAL keeps its symbols out of the lookup of other libraries, as each pack exports the
    // same name.
    return dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void lang_unload_pack(void* module)
{
    if (module) dlclose(module);
}

std::string lang_pack_resource(const std::string& pack_path)
{
    const size_t suffix = std::strlen(LANG_PACK_SUFFIX);
    if (pack_path.size() <= suffix || pack_path.compare(pack_path.size() - suffix, suffix, LANG_PACK_SUFFIX) != 0)
        return std::string();
    // "/p/en.so" has 8 characters; dropping 3 leaves "/p/en", which becomes "/p/en.res".
    const std::string res = pack_path.substr(0, pack_path.size() - suffix) + ".res";
    // The texts change what every dialog and message says: the same rules
    // as for the library, checked on the file that is then read.
    if (!lang_path_trusted(res, false)) return std::string();
    return os_path_from_native(real_native(res));
}

// The resource text in use; the toolkit keeps the pointer as its attribute.
static std::string g_pack_resource;

void* lang_take_pack(const std::string& pack_path)
{
    void* module = lang_load_pack(pack_path);
    if (!module) return nullptr;
    // Only the resource text is resource text; the library is not.
    std::string res = lang_pack_resource(pack_path);
    // A pack without usable resource text still counts as loaded; the attribute then keeps its
    // former value.
    if (!res.empty()) {
        // The path moves into the static string first, so the pointer outlives this call. Changing
        // the string can invalidate the pointer set earlier, so the attribute must be set again at
        // once.
        g_pack_resource = std::move(res);
        xvt_vobj_set_attr(NULL_WIN, ATTR_RESOURCE_FILENAME, (long)g_pack_resource.c_str());
    }
    return module;
}

void lang_apply_locale()
{
    char locale[64] = "";
    xvt_res_get_str(STR_LANG_LOCALE, locale, sizeof locale);
    xvt_app_set_locale(locale[0] ? locale : "de_DE");
}

// Asks a pack for its name and id; false when it is no pack.
static bool ask_pack(const std::string& path, int current, LanguageEntry* out)
{
    void* lib = lang_load_pack(path);
    if (!lib) return false;
    auto* fn = reinterpret_cast<LangSendStringFn*>(dlsym(lib, LANG_EXPORT_NAME));
    if (!fn) {
        dlclose(lib);
        return false;
    }
    // 256 bytes is the size the export is promised. The last byte is set to zero after the call in
    // case the pack filled them all.
    char name[256] = {};
    int id = 0;
    fn(name, current, &id);
    name[sizeof name - 1] = '\0';
    // Name and id are in locals by now, so nothing below refers to the unloaded library.
    dlclose(lib);
    out->id = id;
    std::strncpy(out->name, name, sizeof out->name - 1);
    out->name[sizeof out->name - 1] = '\0';
    out->path = path;
    return true;
}

std::vector<LanguageEntry> lang_scan(const std::vector<std::string>& dirs, int current)
{
    std::vector<LanguageEntry> out;
    for (const std::string& dir : dirs)
        for (const std::string& file : pack_files(dir)) {
            LanguageEntry e;
            // Two packs with the same id both get an entry; no duplicates are removed here.
            if (ask_pack(file, current, &e)) out.push_back(e);
        }
    return out;
}

std::string lang_find_pack(const std::vector<std::string>& dirs, int wanted)
{
    for (const std::string& dir : dirs)
        for (const std::string& file : pack_files(dir)) {
            LanguageEntry e;
            // Stops at the first match, so an earlier directory wins over a later one, and within
            // a directory the lower name. Later packs are not loaded.
            if (ask_pack(file, wanted, &e) && e.id == wanted) return file;
        }
    return std::string();
}

namespace {

// The language of the packs: a missing key keeps the one in use.
const IniKey language_keys[] = {
    ini_int("LANGUAGESET", &lang_current, LANG_BUILTIN, INI_READ_ONLY | INI_KEEP),
};
const IniTable language_table = ini_table(language_keys);
const IniTable* const language_tables[] = {&language_table};

// The configured pack directory.
char g_pack_dir[128];
const IniKey pack_dir_keys[] = {
    ini_text("languagedir", g_pack_dir, sizeof g_pack_dir, "", INI_READ_ONLY),
};
const IniTable pack_dir_table = ini_table(pack_dir_keys);
const IniTable* const pack_dir_tables[] = {&pack_dir_table};

void read_language()
{
    ini_load_keys(app_get_ini_section(), language_tables, 1, 0);
}

}  // namespace

// The configured pack directory of the main section, "" when not set.
static std::string configured_dir()
{
    // Cleared so that no value of an earlier call can remain if the load leaves the buffer alone.
    g_pack_dir[0] = '\0';
    ini_load_keys(app_get_ini_section(), pack_dir_tables, 1, 0);
    return g_pack_dir;
}

void lang_select_pack()
{
    read_language();
    if (lang_current == LANG_BUILTIN) return;
    std::vector<std::string> dirs = lang_pack_dirs(app_get_program_dir(), app_get_data_dir(), configured_dir());
    std::string pack = lang_find_pack(dirs, lang_current);
    if (pack.empty()) {
        // Falls back so that the id agrees with the built-in texts. The key in the settings file
        // is not changed.
        lang_current = LANG_BUILTIN;
        return;
    }
    app_set_lang_path(pack.c_str());
}

// ---------------------------------------------------------------------------
// The language menu

std::string lang_help_path;

namespace {

// Lives from lang_init to lang_exit. lang_menu_build stores in each entry the item number by which
// lang_menu_command finds it again.
struct LanguageList {
    BusSubscriber* subscription = nullptr;
    std::vector<LanguageEntry> entries;
};

}  // namespace
static LanguageList* lang_list = nullptr;

static std::string res_string(int id)
{
    char buf[256] = {};
    if (!xvt_res_get_str(id, buf, sizeof buf)) return std::string();
    return buf;
}

// A language's text in a run of per-language texts from base on; "" for a
// language number (it comes from the settings file) that no text id can
// follow.
static std::string language_text(int base, int language)
{
    int id = 0;
    // Base 2500 with language 1 gives text 2501; language 2147483647 would overflow the sum and
    // gives "".
    if (__builtin_add_overflow(base, language, &id)) return std::string();
    return res_string(id);
}

const std::vector<LanguageEntry>& lang_entries()
{
    // Static, so the reference returned stays valid without a list. A reference to the real
    // entries ends with lang_exit.
    static const std::vector<LanguageEntry> none;
    return lang_list ? lang_list->entries : none;
}

int lang_init()
{
    // A repeated call starts afresh and drops the old subscription with the old entries.
    if (lang_list) lang_exit();
    lang_list = new (std::nothrow) LanguageList;
    if (!lang_list) return -10;
    LanguageEntry builtin;
    builtin.id = LANG_BUILTIN;
    std::strncpy(builtin.name, language_text(2500, lang_current).c_str(), sizeof builtin.name - 1);
    lang_list->entries.push_back(builtin);
    std::vector<std::string> dirs = lang_pack_dirs(app_get_program_dir(), app_get_data_dir(), configured_dir());
    for (const LanguageEntry& e : lang_scan(dirs, lang_current)) lang_list->entries.push_back(e);
    // Subscribed last, so the entries are complete before a menu message is handled.
    lang_list->subscription = bus_subscribe(lang_on_message, MSG_CLASS_MENU, 100, 0);
    return 0;
}

int lang_exit()
{
    if (!lang_list) return -10;
    if (lang_list->subscription) bus_unsubscribe(lang_list->subscription);
    delete lang_list;
    lang_list = nullptr;
    return 0;
}

int lang_on_message(uint32_t code, void* data, intptr_t)
{
    auto* rec = static_cast<MsgRecMenu*>(data);
    WINDOW win = rec && rec->win ? rec->win : (WINDOW)xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW);
    if (code == MENU_MSG_BUILT)
        lang_menu_build(win);
    else if (code == MENU_MSG_COMMAND && rec)
        lang_menu_command(win, rec->command);
    return 0;
}

// Uses malloc to match the std::free calls in lang_menu_build. Null on failure, which that
// function counts as incomplete.
static char* dup_text(const std::string& s)
{
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    if (p) std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

void lang_menu_build(WINDOW win)
{
    if (!lang_list || !win) return;
    MENU_ITEM* tree = xvt_menu_get_tree(win);
    if (!tree) return;
    MENU_ITEM* edit = nullptr;
    // The array ends at an item without tag, text and separator. Only the top level is searched.
    for (MENU_ITEM* m = tree; m->tag || m->text || m->separator; ++m)
        if (m->tag == 512) edit = m;
    if (edit) {
        size_t n = 0;
        while (edit->child && (edit->child[n].tag || edit->child[n].text || edit->child[n].separator)) ++n;
        // The popup's items, the new submenu and the end mark.
        auto* items = static_cast<MENU_ITEM*>(std::calloc(n + 2, sizeof(MENU_ITEM)));
        size_t count = lang_list->entries.size();
        auto* sub = static_cast<MENU_ITEM*>(std::calloc(count + 1, sizeof(MENU_ITEM)));
        // Every allocation of this module that fails abandons what it was
        // for: here the submenu, and the menu stays as it was.
        bool complete = items && sub;
        if (complete) {
            // Copies the items with their text and child pointers, not what those point to; old
            // and new array share them until one array is dropped.
            for (size_t i = 0; i < n; ++i) items[i] = edit->child[i];
            std::string title = res_string(2500);
            MENU_ITEM& pop = items[n];
            pop.tag = 599;
            pop.text = dup_text(title.empty() ? "Language" : title);
            pop.enabled = true;
            pop.child = sub;
            complete = pop.text != nullptr;
            for (size_t k = 0; k < count; ++k) {
                LanguageEntry& e = lang_list->entries[k];
                // The submenu itself is 599, entry 0 is 600 and entry 2 is 602.
                e.item = (int16_t)(600 + k);
                // Entry 0 takes its text from the resources by the running language (2521 for
                // language 1); the packs use the names they gave during the scan.
                std::string t = k == 0 ? language_text(2520, lang_current) : std::string(e.name);
                if (k == 0 && t.empty()) t = "German";
                sub[k].tag = e.item;
                sub[k].text = dup_text(t);
                sub[k].enabled = true;
                sub[k].checkable = true;
                complete = complete && sub[k].text != nullptr;
            }
        }
        if (complete) {
            // Only the old array goes; its texts and submenus now belong to the new one. Clearing
            // both pointers turns the cleanup below into a no-op.
            std::free(edit->child);
            edit->child = items;
            items = nullptr;
            sub = nullptr;
        }
        // After a failure only the new title and the new entry texts are freed. The first n items
        // still belong to the old popup and must not be touched.
        if (items) std::free(items[n].text);
        for (size_t k = 0; sub && k < count; ++k) std::free(sub[k].text);
        std::free(items);
        std::free(sub);
    }
    xvt_menu_set_tree(win, tree);
    xvt_res_free_menu_tree(tree);
    // Comes after the tree is set, because the check marks address the window's items by number.
    lang_menu_check(win, lang_current);
}

void lang_menu_check(WINDOW win, int language)
{
    if (!lang_list) return;
    // An item number of 0 means that no menu was built with this entry yet.
    for (const LanguageEntry& e : lang_list->entries)
        if (e.item) xvt_menu_set_item_checked(win, e.item, e.id == language);
    xvt_menu_update(win);
}

void lang_menu_command(WINDOW win, int command)
{
    if (!lang_list) return;
    for (const LanguageEntry& e : lang_list->entries) {
        if (e.item != command) continue;
        if (e.id == lang_current) return;
        std::string ok = res_string(2120), msg = res_string(2358);
        // The text goes through "%s" so that a percent sign in a translation is not read as a
        // format.
        if (xvt_dm_post_ask(ok.c_str(), nullptr, nullptr, "%s", msg.c_str()) == RESP_DEFAULT) {
            // Saves the choice and moves the check mark, but leaves lang_current alone: texts
            // looked up by it stay in the running language.
            ini_write_int(app_get_ini_section(), "LANGUAGESET", e.id);
            lang_menu_check(win, e.id);
        }
        return;
    }
}

void lang_select_help()
{
    read_language();
    std::string base = std::string(app_get_program_dir_slash()) + app_get_help_path();
    lang_help_path.clear();
    // The first code whose file exists wins: code "EN" after base "/p/help/" gives
    // "/p/help/EN.HLP". An empty code is passed over, as it would name a file called just ".HLP".
    for (int id : {2365, 2366, 40001}) {
        std::string code = res_string(id);
        std::string path = base + code + ".HLP";
        if (!code.empty() && os_file_exists(path.c_str())) {
            lang_help_path = path;
            break;
        }
    }
}
