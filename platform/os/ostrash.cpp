#include "platform/os/ostrash.h"

#include "platform/os/osdir.h"
#include "platform/os/osfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Everything below works on native (UTF-8) paths.

std::string data_home()
{
    const char* v = std::getenv("XDG_DATA_HOME");
    if (v && v[0] == '/') return v;
    std::string home = os_path_to_native(os_home_dir());
    if (home.empty()) return {};
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home + "/.local/share";
}

std::string parent_of(const std::string& path)
{
    size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? std::string("/") : path.substr(0, cut);
}

std::string name_of(const std::string& path)
{
    size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The file's absolute path with every link of its directory resolved (the
// file itself, also a link, is kept as it is).
std::string absolute_path(const std::string& path)
{
    char* real = ::realpath(parent_of(path).c_str(), nullptr);
    if (!real) return {};
    std::string dir = real;
    std::free(real);
    return (dir == "/" ? dir : dir + "/") + name_of(path);
}

// The device of the nearest existing directory at or above the path.
bool device_of(std::string path, dev_t* dev)
{
    struct stat st;
    while (!path.empty()) {
        if (::stat(path.c_str(), &st) == 0) {
            *dev = st.st_dev;
            return true;
        }
        if (path == "/") break;
        path = parent_of(path);
    }
    return false;
}

// The top directory of the file system that holds dir.
std::string top_dir_of(std::string dir)
{
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return {};
    dev_t dev = st.st_dev;
    while (dir != "/") {
        std::string up = parent_of(dir);
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != dev) break;
        dir = up;
    }
    return dir;
}

// A directory of our own: created with mode 0700 when missing; it must be a
// real directory (not a link) that belongs to us.
bool own_dir(const std::string& dir)
{
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

bool make_dirs(const std::string& dir)
{
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (dir == "/" || dir.empty()) return false;
    if (!make_dirs(parent_of(dir))) return false;
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

struct TrashPlace {
    std::string dir;        // holds "files" and "info"
    std::string top;        // the file system's top directory, "" for the home trash
    std::string file_path;  // the file's absolute path
};

bool find_trash(const char* path, TrashPlace* place)
{
    if (!path || !*path) return false;
    std::string native = os_path_to_native(path);
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    place->file_path = absolute_path(native);
    if (place->file_path.empty()) return false;

    std::string home = data_home();
    dev_t home_dev;
    if (!home.empty() && device_of(home + "/Trash", &home_dev) && home_dev == st.st_dev) {
        place->dir = home + "/Trash";
        place->top.clear();
        return make_dirs(place->dir);
    }
    std::string top = top_dir_of(parent_of(place->file_path));
    if (top.empty()) return false;
    std::string base = top == "/" ? std::string() : top;
    std::string uid = std::to_string(::getuid());
    // The administrator's shared trash counts only when it is a sticky
    // directory and no link.
    struct stat shared;
    std::string admin = base + "/.Trash";
    if (::lstat(admin.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) &&
        own_dir(admin + "/" + uid)) {
        place->dir = admin + "/" + uid;
    } else if (own_dir(base + "/.Trash-" + uid)) {
        place->dir = base + "/.Trash-" + uid;
    } else {
        return false;
    }
    place->top = top;
    return true;
}

// Percent-encoding of a path for the Path key: everything but unreserved
// characters and '/'.
std::string escape_path(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::strchr("-_.!~*'()/", c)) {
            out += (char)c;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The n-th candidate name in the trash: the name itself, then the name with
// ".2", ".3" ... before its extension.
std::string candidate(const std::string& name, int n)
{
    if (n == 1) return name;
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return name + "." + std::to_string(n);
    return name.substr(0, dot) + "." + std::to_string(n) + name.substr(dot);
}

bool write_all(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += (size_t)n;
    }
    return true;
}

}  // namespace

std::string os_trash_dir_for(const char* path)
{
    TrashPlace place;
    return find_trash(path, &place) ? os_path_from_native(place.dir) : std::string();
}

int os_trash_file(const char* path)
{
    TrashPlace place;
    if (!find_trash(path, &place)) return -1;
    std::string files = place.dir + "/files", info = place.dir + "/info";
    if (!own_dir(files) || !own_dir(info)) return -1;

    std::string shown = place.file_path;
    if (!place.top.empty()) shown = place.top == "/" ? shown.substr(1) : shown.substr(place.top.size() + 1);
    char date[32];
    std::time_t now = std::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::string record = "[Trash Info]\nPath=" + escape_path(shown) + "\nDeletionDate=" + date + "\n";

    std::string name = name_of(place.file_path);
    for (int n = 1; n < 1000; ++n) {
        std::string slot = candidate(name, n);
        std::string info_path = info + "/" + slot + ".trashinfo";
        // The info file is made first and exclusively: it reserves the name.
        int fd = ::open(info_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        bool ok = write_all(fd, record);
        ok = ::close(fd) == 0 && ok;
        struct stat st;
        std::string target = files + "/" + slot;
        if (ok && ::lstat(target.c_str(), &st) == 0) {
            // A left-over file without its record: try the next name.
            ::unlink(info_path.c_str());
            continue;
        }
        if (ok && ::rename(place.file_path.c_str(), target.c_str()) == 0) return 0;
        ::unlink(info_path.c_str());
        return -1;
    }
    return -1;
}
