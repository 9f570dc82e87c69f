#include "core/lang.h"

#include "core/appinfo.h"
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

// The real path of a program path, as a native path; "" when it does not exist.
static std::string real_native(const std::string& path)
{
    char* r = realpath(os_path_to_native(path).c_str(), nullptr);
    if (!r) return std::string();
    std::string s = r;
    std::free(r);
    return s;
}

static bool owner_ok(const struct stat& st) { return st.st_uid == 0 || st.st_uid == getuid(); }

// The directory itself must be closed to others; the directories above it
// may be open to others only when sticky (as /tmp), where nobody can
// replace what is not his.
static bool native_dir_trusted(const std::string& real_dir)
{
    struct stat st;
    if (stat(real_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (!owner_ok(st) || (st.st_mode & 022) != 0) return false;
    std::string up = real_dir;
    while (up.size() > 1) {
        size_t slash = up.rfind('/');
        up = slash == 0 ? "/" : up.substr(0, slash);
        if (stat(up.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !owner_ok(st)) return false;
        if ((st.st_mode & 022) != 0 && !(st.st_mode & S_ISVTX)) return false;
    }
    return true;
}

bool lang_path_trusted(const std::string& path, bool is_dir)
{
    std::string real = real_native(path);
    if (real.empty()) return false;
    if (is_dir) return native_dir_trusted(real);
    struct stat st;
    if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!owner_ok(st) || (st.st_mode & 022) != 0) return false;
    size_t slash = real.rfind('/');
    return native_dir_trusted(slash == 0 ? "/" : real.substr(0, slash));
}

static bool inside(const std::string& real, const std::string& real_root)
{
    if (real_root.empty()) return false;
    return real == real_root || (real.size() > real_root.size() && real.compare(0, real_root.size(), real_root) == 0 &&
                                 real[real_root.size()] == '/');
}

static std::string join(const std::string& dir, const char* name)
{
    if (dir.empty()) return std::string();
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::vector<std::string> lang_pack_dirs(const std::string& program_dir, const std::string& data_dir,
                                        const std::string& configured_dir)
{
    std::vector<std::string> dirs;
    std::string own = join(program_dir, "language");
    std::string user = join(data_dir, "language");
    std::string first = own;
    if (!configured_dir.empty()) {
        std::string real = real_native(configured_dir);
        if (!real.empty() && (real == real_native(own) || inside(real, real_native(data_dir)))) first = configured_dir;
    }
    for (const std::string& d : {first, user}) {
        if (d.empty() || !os_dir_exists(d.c_str())) continue;
        std::string real = real_native(d);
        bool dup = false;
        for (const std::string& have : dirs) dup = dup || real_native(have) == real;
        if (!dup) dirs.push_back(d);
    }
    return dirs;
}

// The pack files of a directory in name order (program paths).
static std::vector<std::string> pack_files(const std::string& dir)
{
    std::vector<std::string> files;
    if (!lang_path_trusted(dir, true)) return files;
    DIR* d = opendir(os_path_to_native(dir).c_str());
    if (!d) return files;
    const size_t suffix = std::strlen(LANG_PACK_SUFFIX);
    while (dirent* e = readdir(d)) {
        std::string name = os_path_from_native(e->d_name);
        if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, LANG_PACK_SUFFIX) != 0) continue;
        files.push_back(join(dir, name.c_str()));
    }
    closedir(d);
    std::sort(files.begin(), files.end());
    return files;
}

void* lang_load_pack(const std::string& path)
{
    if (!lang_path_trusted(path, false)) return nullptr;
    std::string real = real_native(path);
    return dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void lang_unload_pack(void* module)
{
    if (module) dlclose(module);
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
    char name[256] = {};
    int id = 0;
    fn(name, current, &id);
    name[sizeof name - 1] = '\0';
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
            if (ask_pack(file, current, &e)) out.push_back(e);
        }
    return out;
}

std::string lang_find_pack(const std::vector<std::string>& dirs, int wanted)
{
    for (const std::string& dir : dirs)
        for (const std::string& file : pack_files(dir)) {
            LanguageEntry e;
            if (ask_pack(file, wanted, &e) && e.id == wanted) return file;
        }
    return std::string();
}

// The configured pack directory of the main section, "" when not set.
static std::string configured_dir()
{
    char buf[128] = {};
    if (ini_read_string(app_get_ini_section(), "languagedir", buf, (int)sizeof buf, "") != 0) return std::string();
    return buf;
}

void lang_select_pack()
{
    ini_read_int(app_get_ini_section(), "LANGUAGESET", &lang_current, lang_current);
    if (lang_current == LANG_BUILTIN) return;
    std::vector<std::string> dirs = lang_pack_dirs(app_get_program_dir(), app_get_data_dir(), configured_dir());
    std::string pack = lang_find_pack(dirs, lang_current);
    if (pack.empty()) {
        lang_current = LANG_BUILTIN;
        return;
    }
    app_set_lang_path(pack.c_str());
}
