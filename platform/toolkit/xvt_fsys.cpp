// File specifications, directories, string lists and text conversion.
#include "platform/toolkit/xvt.h"

#include "platform/os/charset.h"
#include "platform/os/osfile.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

// Converts between path strings and the fixed-size directory and file records, reads and changes
// the working directory, lists files and keeps string lists for callers. Paths are translated to
// and from the native form where the system is called. A string list is a heap object entered in
// one set when it is created; the list functions look the handle up there first, so a null or
// unregistered handle gives an empty answer. Elements are handed out as pointers and belong to
// their list until it is destroyed.
struct XvtSlistElt {
    std::string text;
    long data;
};
struct XvtSlist {
    // Pointers rather than values, so that an element handle keeps its meaning when an insertion
    // moves the vector's storage. xvt_slist_destroy deletes them.
    std::vector<XvtSlistElt*> elts;
};

namespace {

std::unordered_set<XvtSlist*> g_slists;
std::string g_startup_dir;

// Copies the whole string or nothing. The terminator needs room too, so "abc" fits a buffer of 4
// but not one of 3; on failure buf stays as it was.
bool copy_out(const std::string& s, char* buf, long size)
{
    if (!buf || size <= 0 || s.size() >= (size_t)size) return false;
    memcpy(buf, s.c_str(), s.size() + 1);
    return true;
}

std::string current_dir()
{
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return "/";
    return os_path_from_native(buf);
}

struct StartupDir {
    // Runs during static initialisation and relies on g_startup_dir being declared above
    // g_startup: objects of one file are constructed in the order of their definitions.
    StartupDir() { g_startup_dir = current_dir(); }
} g_startup;

XvtSlist* live_slist(SLIST l)
{
    return l && g_slists.count(l) ? l : nullptr;
}

}  // namespace

bool xvt_fsys_convert_dir_to_str(const DIRECTORY* dir, char* buf, long size)
{
    // A path that fills its array has no terminator, and copy_out would read past the end of the
    // record.
    if (!dir || strnlen(dir->path, sizeof dir->path) == sizeof dir->path) return false;
    return copy_out(dir->path, buf, size);
}

bool xvt_fsys_convert_str_to_dir(const char* path, DIRECTORY* dir)
{
    if (!path || !dir || !*path) return false;
    // Trailing slashes go, but a lone one stays: "/home/" becomes "/home" and "//" becomes "/".
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p.size() >= sizeof dir->path) return false;
    memcpy(dir->path, p.c_str(), p.size() + 1);
    return true;
}

bool xvt_fsys_convert_fspec_to_str(const FILE_SPEC* fs, char* buf, long size)
{
    if (!fs) return false;
    std::string d(fs->dir.path, strnlen(fs->dir.path, sizeof fs->dir.path));
    std::string n(fs->name, strnlen(fs->name, sizeof fs->name));
    // The root already ends in a slash: "/" and "a.txt" give "/a.txt", "/tmp" and "a.txt" give
    // "/tmp/a.txt". Without a directory the bare name is the result.
    std::string s = d.empty() ? n : d == "/" ? "/" + n : d + "/" + n;
    return copy_out(s, buf, size);
}

bool xvt_fsys_convert_str_to_fspec(const char* path, FILE_SPEC* fs)
{
    if (!path || !fs) return false;
    // Filled as a local record and assigned at the end, so a path that does not fit leaves the
    // caller's record alone. On success the caller's type and creator are cleared with the rest.
    FILE_SPEC out{};
    std::string p = path;
    size_t slash = p.rfind('/');
    // "/a/b" splits into "/a" and "b", "/x" into "/" and "x"; a bare name belongs to the current
    // directory.
    std::string dir = slash == std::string::npos ? current_dir() : slash == 0 ? "/" : p.substr(0, slash);
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    if (name.size() >= sizeof out.name || !xvt_fsys_convert_str_to_dir(dir.c_str(), &out.dir)) return false;
    memcpy(out.name, name.c_str(), name.size() + 1);
    *fs = out;
    return true;
}

void xvt_fsys_get_dir(DIRECTORY* dir)
{
    if (dir && !xvt_fsys_convert_str_to_dir(current_dir().c_str(), dir)) strcpy(dir->path, "/");
}

bool xvt_fsys_set_dir(const DIRECTORY* dir)
{
    if (!dir || strnlen(dir->path, sizeof dir->path) == sizeof dir->path) return false;
    return chdir(os_path_to_native(dir->path).c_str()) == 0;
}

void xvt_fsys_get_dir_startup(DIRECTORY* dir)
{
    if (dir && !xvt_fsys_convert_str_to_dir(g_startup_dir.c_str(), dir)) strcpy(dir->path, "/");
}

bool xvt_fsys_set_dir_startup()
{
    DIRECTORY d;
    xvt_fsys_get_dir_startup(&d);
    return xvt_fsys_set_dir(&d);
}

long xvt_fsys_get_file_attr(const FILE_SPEC* fs, long attr)
{
    char path[XVT_PATH_MAX + SZ_FNAME + 2];
    if (!fs || !xvt_fsys_convert_fspec_to_str(fs, path, sizeof path)) return 0;
    std::string native = os_path_to_native(path);
    struct stat st;
    switch (attr) {
    case XVT_FILE_ATTR_EXIST:
        return stat(native.c_str(), &st) == 0;
    case XVT_FILE_ATTR_READ:
        return access(native.c_str(), R_OK) == 0;
    case XVT_FILE_ATTR_WRITE:
        return access(native.c_str(), W_OK) == 0;
    case XVT_FILE_ATTR_DIRECTORY:
        return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    default:
        return 0;
    }
}

bool xvt_fsys_set_file_attr(FILE_SPEC* fs, long attr, long value)
{
    // Linux files carry no type or creator: the file specification keeps them.
    if (!fs) return false;
    // For the type and creator the long carries a pointer to a string.
    const char* text = reinterpret_cast<const char*>(value);
    if (attr == XVT_FILE_ATTR_TYPE || attr == XVT_FILE_ATTR_CREATOR) {
        char* field = attr == XVT_FILE_ATTR_TYPE ? fs->type : fs->creator;
        if (!text) return false;
        strncpy(field, text, sizeof fs->type - 1);
        // strncpy writes no terminator when the text is as long as the count or longer.
        field[sizeof fs->type - 1] = 0;
        return true;
    }
    return false;
}

SLIST xvt_slist_create()
{
    XvtSlist* l = new XvtSlist;
    g_slists.insert(l);
    return l;
}

void xvt_slist_destroy(SLIST list)
{
    if (XvtSlist* l = live_slist(list)) {
        for (XvtSlistElt* e : l->elts) delete e;
        g_slists.erase(l);
        delete l;
    }
}

int xvt_slist_count(SLIST list)
{
    XvtSlist* l = live_slist(list);
    return l ? (int)l->elts.size() : 0;
}

bool xvt_slist_add_at_elt(SLIST list, SLIST_ELT elt, const char* text, long data)
{
    XvtSlist* l = live_slist(list);
    if (!l || !text) return false;
    // A null elt appends. One that is not in the list appends too, since find then returns end();
    // otherwise the new element goes in front of elt.
    auto at = elt ? std::find(l->elts.begin(), l->elts.end(), elt) : l->elts.end();
    l->elts.insert(at, new XvtSlistElt{text, data});
    return true;
}

SLIST_ELT xvt_slist_get_first(SLIST list)
{
    XvtSlist* l = live_slist(list);
    return l && !l->elts.empty() ? l->elts.front() : nullptr;
}

SLIST_ELT xvt_slist_get_next(SLIST list, SLIST_ELT elt)
{
    XvtSlist* l = live_slist(list);
    if (!l || !elt) return nullptr;
    auto it = std::find(l->elts.begin(), l->elts.end(), elt);
    if (it == l->elts.end() || ++it == l->elts.end()) return nullptr;
    return *it;
}

const char* xvt_slist_get(SLIST list, SLIST_ELT elt, long* data)
{
    XvtSlist* l = live_slist(list);
    if (!l || !elt || std::find(l->elts.begin(), l->elts.end(), elt) == l->elts.end()) return nullptr;
    if (data) *data = elt->data;
    return elt->text.c_str();
}

SLIST xvt_fsys_list_files(const char*, const char* pattern, bool dirs)
{
    DIR* d = opendir(".");
    if (!d) return nullptr;
    std::string pat = pattern && *pattern ? os_path_to_native(pattern) : "*";
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        if (fnmatch(pat.c_str(), n.c_str(), FNM_CASEFOLD) != 0) continue;
        struct stat st;
        // stat follows symbolic links, so a link to a directory counts as a directory and a
        // dangling link is left out.
        if (stat(n.c_str(), &st) != 0) continue;
        if (dirs ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) names.push_back(os_path_from_native(n));
    }
    closedir(d);
    // readdir promises no order, so the names are sorted before they go into the list.
    std::sort(names.begin(), names.end());
    SLIST l = xvt_slist_create();
    for (auto& n : names) xvt_slist_add_at_elt(l, nullptr, n.c_str(), 0);
    return l;
}

long xvt_str_convert_wc_to_mb(const wchar_t* src, char* dst, long size)
{
    if (!src || !dst || size <= 0) return 0;
    long n = 0;
    for (; *src && n < size - 1; ++src) {
        // Each wide character gives one byte, '?' when the code page lacks it. With a size of 4,
        // "abcd" becomes "abc" and the result is 3.
        int b = unicode_to_cp1252((uint32_t)*src);
        dst[n++] = b < 0 ? '?' : (char)b;
    }
    dst[n] = 0;
    return n;
}
