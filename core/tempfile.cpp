/*
 * Keeps the table of working directories and creates temporary files in one of them.
 * sys_init_temp_dir picks a directory that belongs to the user alone, and sys_create_temp_file
 * calls it when the entry is still empty. g_fresh_dir remembers a directory made for this run
 * only, which is what entitles sys_exit_temp_dir to delete it. sys_init_data_dirs replaces the "@"
 * entries, so any directories the user named must be in the table before it runs.
 */
#include "core/tempfile.h"

#include "core/appinfo.h"
#include "core/log.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/xvt.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

char app_dir_table[DIR_COUNT][256];
int32_t sys_temp_count = 0;

// The directory made because the usual name was taken by someone else.
static std::string g_fresh_dir;

// Indexed by the DIR_ ids, so the order must follow that enum.
static const char* const k_default_ext[DIR_COUNT] = {"FNT", "LGO", "TMP", "CTB", "QTL"};

const char* sys_default_ext(int id)
{
    return id >= 0 && id < DIR_COUNT ? k_default_ext[id] : "";
}

// A text longer than 255 characters is cut without notice; sys_init_temp_dir therefore checks the
// length before it calls this.
static void set_entry(int id, const std::string& text)
{
    std::snprintf(app_dir_table[id], sizeof app_dir_table[id], "%s", text.c_str());
}

// The three characters that begin every temporary file name.
static std::string temp_stem()
{
    // Without the program's record the stem is "~MO".
    std::string prefix = app_info ? app_get_temp_prefix() : "~MOR";
    return prefix.substr(0, 3);
}

// A directory that only this user can enter: ours, not a link, no access
// for group or others (tightened when it is ours but too open).
static bool private_dir_ok(const std::string& dir, bool tighten = true)
{
    OsPathInfo info = os_path_info(dir.c_str());
    if (!info.exists || info.is_link || !info.is_dir || info.uid != os_user_id()) return false;
    // Mode 0755 leaves 055 under this mask and is tightened or refused; 0700 leaves 0 and passes.
    if ((info.mode & 077) == 0) return true;
    return tighten && os_chmod(dir.c_str(), 0700) == 0;
}

static bool make_private_dir(const std::string& dir)
{
    // An existing name is no failure yet: private_dir_ok decides whether it is a directory of ours
    // or was taken by another user.
    if (os_mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return private_dir_ok(dir);
}

int sys_init_temp_dir()
{
    app_dir_table[DIR_TEMP][0] = '\0';
    std::string uid = std::to_string(os_user_id());
    std::vector<std::string> candidates;
    std::string runtime = os_getenv("XDG_RUNTIME_DIR");
    // The runtime directory itself is only inspected, never changed (tighten is false); it must be
    // absolute and already private.
    if (!runtime.empty() && runtime[0] == '/' && private_dir_ok(runtime, false))
        candidates.push_back(runtime + "/morvek7");
    candidates.push_back(os_system_temp_dir() + "/morvek7-" + uid);
    for (const std::string& dir : candidates) {
        // The 1 is for the trailing '/': a name of 254 characters makes 255, which with its NUL
        // just fills the entry.
        if (dir.size() + 1 < sizeof app_dir_table[DIR_TEMP] && make_private_dir(dir)) {
            set_entry(DIR_TEMP, dir + "/");
            return 0;
        }
    }
    // Someone else holds the usual name: a fresh directory of our own, one
    // per run, removed at the end (sys_exit_temp_dir).
    if (!g_fresh_dir.empty() && private_dir_ok(g_fresh_dir, false)) {
        // A second call in the same run takes the fresh directory again instead of leaving another
        // one behind.
        set_entry(DIR_TEMP, g_fresh_dir + "/");
        return 0;
    }
    std::string made = os_system_temp_dir() + "/morvek7-" + uid + "-XXXXXX";
    if (os_mkdtemp(made) != 0) return -1;
    if (made.size() + 1 < sizeof app_dir_table[DIR_TEMP] && private_dir_ok(made)) {
        // Set only for a directory this run created, because sys_exit_temp_dir deletes whatever is
        // named here.
        g_fresh_dir = made;
        set_entry(DIR_TEMP, made + "/");
        return 0;
    }
    // The directory was made but cannot be used, so it is not left lying about.
    os_rmdir(made.c_str());
    return -1;
}

// Removes a directory of ours with everything in it; links are removed,
// never followed.
static void remove_tree(const std::string& dir, int depth)
{
    std::vector<OsDirEntry> entries;
    // Below 16 levels nothing is listed any more; a directory that still has contents then stays,
    // and so do the ones above it.
    if (depth < 16 && os_list_dir(dir.c_str(), entries)) {
        for (const OsDirEntry& e : entries) {
            const std::string path = dir + "/" + e.name;
            if (e.is_dir && !e.is_link)
                remove_tree(path, depth + 1);
            else
                os_remove(path.c_str());
        }
    }
    os_rmdir(dir.c_str());
}

void sys_exit_temp_dir()
{
    if (g_fresh_dir.empty()) return;
    const OsPathInfo info = os_path_info(g_fresh_dir.c_str());
    // Checked again just before deleting, as the name may have come to stand for something else
    // during the run.
    if (info.exists && info.is_dir && !info.is_link && info.uid == os_user_id()) remove_tree(g_fresh_dir, 0);
    // The entry is cleared only if it still names the fresh directory; a later
    // sys_create_temp_file then looks for a directory anew.
    if (std::string(app_dir_table[DIR_TEMP]) == g_fresh_dir + "/") app_dir_table[DIR_TEMP][0] = '\0';
    g_fresh_dir.clear();
}

// Returns 0 at once while entry 2 is empty. Files that cannot be deleted do not affect the result.
int sys_clean_temp_files()
{
    const char* dir = app_dir_table[DIR_TEMP];
    if (!*dir) return 0;
    std::string stem = temp_stem();
    std::vector<OsDirEntry> entries;
    if (os_list_dir(dir, entries)) {
        for (const OsDirEntry& e : entries) {
            // Read-only files, links, directories and other programs' files stay.
            if (e.name.compare(0, stem.size(), stem) != 0 || !e.regular || !(e.mode & 0200) || e.uid != os_user_id())
                continue;
            os_remove((std::string(dir) + e.name).c_str());
        }
    }
    return sys_set_dir(DIR_TEMP);
}

// A default data directory and the ones above it, each made private
// (0700) when it is missing; what exists stays as it is.
static void make_data_dir(const std::string& dir)
{
    if (os_dir_exists(dir.c_str())) return;
    // The search starts at 1 to skip the leading '/': "/home/u/MorData/Fonts" tries "/home",
    // "/home/u" and "/home/u/MorData", and the last step below makes the full path.
    for (size_t at = dir.find('/', 1); at != std::string::npos; at = dir.find('/', at + 1)) {
        const std::string part = dir.substr(0, at);
        if (part.empty() || os_dir_exists(part.c_str())) continue;
        if (os_mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            log_printf("data directory %s could not be made: %s", part.c_str(), std::strerror(errno));
            return;
        }
    }
    if (os_mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        log_printf("data directory %s could not be made: %s", dir.c_str(), std::strerror(errno));
}

void sys_init_data_dirs()
{
    const std::string top = app_info ? app_get_data_dir() : ".";
    const std::string base = top + "/MorData";
    // Both tests must come before set_entry overwrites the "@" they look for.
    const bool fonts = !std::strcmp(app_dir_table[DIR_FONTS], "@");
    const bool symbols = !std::strcmp(app_dir_table[DIR_SYMBOLS], "@");
    if (fonts) set_entry(DIR_FONTS, base + "/Fonts");
    if (symbols) set_entry(DIR_SYMBOLS, base + "/Logos");
    // Set whatever it held before; the directory itself is not made here but can be by
    // sys_make_data_dir_of.
    set_entry(DIR_TABLES, base + "/Tables");
    // The defaults exist from the first start on; directories the user
    // named are the user's.
    if (!app_info) return;
    if (fonts) make_data_dir(base + "/Fonts");
    if (symbols) make_data_dir(base + "/Logos");
}

int sys_make_data_dir(const char* path)
{
    if (!path || path[0] != '/') return -1;
    std::string dir = path;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (os_dir_exists(dir.c_str())) return 0;
    // Every missing directory from the top down.
    for (size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {
        // No further '/' means the last round, which takes the whole path.
        const std::string part = at == std::string::npos ? dir : dir.substr(0, at);
        if (!os_dir_exists(part.c_str()) && os_mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            log_printf("data directory %s cannot be made: %s", part.c_str(), std::strerror(errno));
            return -1;
        }
        if (at == std::string::npos) break;
    }
    // EEXIST was let pass above and may have come from a plain file, so this last test gives the
    // answer.
    return os_dir_exists(dir.c_str()) ? 0 : -1;
}

int sys_make_data_dir_of(int id)
{
    if (id < 0 || id >= DIR_COUNT || !app_dir_table[id][0] || !std::strcmp(app_dir_table[id], "@")) return -1;
    // A relative entry, such as one built on "." without the program's record, is refused there
    // with -1.
    return sys_make_data_dir(app_dir_table[id]);
}

int sys_set_dir(int id)
{
    if (id < 0 || id >= DIR_COUNT || !app_dir_table[id][0]) return 0;
    DIRECTORY dir;
    if (!xvt_fsys_convert_str_to_dir(app_dir_table[id], &dir)) return 0;
    return xvt_fsys_set_dir(&dir) ? 1 : 0;
}

// The caller owns the returned descriptor and has to close it. On failure name_out holds an empty
// text.
int sys_create_temp_file(char* name_out)
{
    if (name_out) *name_out = '\0';
    if (!app_dir_table[DIR_TEMP][0] && sys_init_temp_dir() != 0) return -1;
    std::string path = std::string(app_dir_table[DIR_TEMP]) + temp_stem() + "XXXXXX.tmp";
    // The 4 is the length of ".tmp", which stays behind the characters that replace the X's.
    int fd = os_mkstemp(path, 4);
    if (fd < 0) return -1;
    if (name_out) {
        std::string name = path.substr(path.find_last_of('/') + 1);
        // 3 characters of stem, 6 random ones and ".tmp" make 13, so the name and its NUL fit into
        // the 16 bytes.
        std::snprintf(name_out, 16, "%s", name.c_str());
    }
    ++sys_temp_count;
    log_trace("cr tf (%i) %s", sys_temp_count, path.c_str());
    return fd;
}

// The file name part of a path.
static char* name_part(char* path)
{
    char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void sys_add_default_ext(char* name, int id)
{
    if (!name || id < 0 || id >= DIR_COUNT) return;
    // Only the file name is searched: "/a.b/logo" has no dot there and becomes "/a.b/logo.LGO" for
    // DIR_SYMBOLS.
    if (std::strchr(name_part(name), '.')) return;
    std::strcat(name, ".");
    std::strcat(name, k_default_ext[id]);
}

// Works on copies and writes the result back over the file name, leaving the directory part alone.
// "longfilename.jpeg" with id -1 becomes "longfile.jpe"; an unknown id adds no extension.
void sys_make_short_name(char* name, int id, int bare)
{
    if (!name) return;
    char* base = name_part(name);
    std::string stem = base, ext;
    size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos) {
        ext = stem.substr(dot + 1, 3);
        stem.resize(dot);
    }
    if (stem.size() > 8) stem.resize(8);
    if (!bare) {
        const char* add = id == -1 ? ext.c_str() : sys_default_ext(id);
        if (*add) stem += std::string(".") + add;
    }
    std::memcpy(base, stem.c_str(), stem.size() + 1);
}

void sys_add_backslash(char* path)
{
    if (!path) return;
    size_t n = std::strlen(path);
    // The test for 0 keeps path[n - 1] inside the buffer; an empty path becomes "/".
    if (n == 0 || path[n - 1] != '/') {
        path[n] = '/';
        path[n + 1] = '\0';
    }
}
