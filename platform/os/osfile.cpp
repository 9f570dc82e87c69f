#include "platform/os/osfile.h"

#include "platform/os/charset.h"
#include "platform/os/osdir.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include <sys/stat.h>

std::string os_path_to_native(const std::string& path)
{
    return cp1252_to_utf8(path);
}

std::string os_path_from_native(const std::string& native)
{
    return utf8_to_cp1252(native);
}

FILE* os_fopen(const char* path, const char* mode)
{
    if (!path || !mode || !*path) return nullptr;
    const std::string closed_on_exec = std::string(mode) + "e";
    return std::fopen(os_path_to_native(path).c_str(), closed_on_exec.c_str());
}

int os_remove(const char* path)
{
    if (!path || !*path) return -1;
    return std::remove(os_path_to_native(path).c_str());
}

int os_rename(const char* from, const char* to)
{
    if (!from || !to) return -1;
    return std::rename(os_path_to_native(from).c_str(), os_path_to_native(to).c_str());
}

bool os_file_exists(const char* path)
{
    struct stat st;
    return path && *path && stat(os_path_to_native(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool os_dir_exists(const char* path)
{
    struct stat st;
    return path && *path && stat(os_path_to_native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A path's folder resolved (links, "." and ".."), with its own name; the
// path as it stands when its folder is not there.
static std::string resolved_place(const char* path)
{
    const std::string p = path;
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return os_real_path(".") + "/" + p;
    const std::string folder = os_real_path(slash == 0 ? "/" : p.substr(0, slash).c_str());
    if (folder.empty()) return p;
    return (folder == "/" ? std::string() : folder) + p.substr(slash);
}

bool os_same_file(const char* a, const char* b)
{
    if (!a || !b || !*a || !*b) return false;
    struct stat sa, sb;
    const bool has_a = stat(os_path_to_native(a).c_str(), &sa) == 0;
    const bool has_b = stat(os_path_to_native(b).c_str(), &sb) == 0;
    if (has_a && has_b) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return !has_a && !has_b && resolved_place(a) == resolved_place(b);
}

long long os_file_size(const char* path)
{
    struct stat st;
    if (!path || !*path || stat(os_path_to_native(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return (long long)st.st_size;
}

bool os_file_mtime(const char* path, long long* seconds)
{
    struct stat st;
    if (!path || !*path || !seconds || stat(os_path_to_native(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *seconds = (long long)st.st_mtime;
    return true;
}

// The directory part of a native path: "" for a bare name, "/" for a
// name in the root.
static std::string dir_of(const std::string& native)
{
    const size_t slash = native.find_last_of('/');
    return slash == std::string::npos ? std::string() : slash == 0 ? "/" : native.substr(0, slash);
}

// Whether the link may be followed: the rule the kernel applies to links
// in directories open to everyone (sticky and writable by others), where
// only links of this user or of the directory's owner are followed. A
// save that followed a link someone else planted there would write
// wherever that link points.
static bool may_follow(const std::string& native_link, const struct stat& link)
{
    if (link.st_uid == ::geteuid()) return true;
    const std::string dir = dir_of(native_link);
    struct stat d;
    if (::stat(dir.empty() ? "." : dir.c_str(), &d) != 0) return false;
    const bool open_to_all = (d.st_mode & S_ISVTX) && (d.st_mode & S_IWOTH);
    return !open_to_all || d.st_uid == link.st_uid;
}

// Follows the symbolic links of the last part of a native path; "" for a
// link that may not be followed or a chain that does not end.
static std::string native_target(std::string native)
{
    constexpr int LINK_DEPTH = 40;  // as the kernel's own limit
    for (int depth = 0; depth < LINK_DEPTH; ++depth) {
        struct stat st;
        if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return native;
        if (!may_follow(native, st)) return std::string();
        std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(native.c_str(), buf.data(), buf.size());
        if (n <= 0 || size_t(n) >= buf.size()) return std::string();
        const std::string to(buf.data(), size_t(n));
        const std::string dir = dir_of(native);
        native = to[0] == '/' || dir.empty() ? to : dir == "/" ? "/" + to : dir + "/" + to;
    }
    return std::string();
}

std::string os_replace_target(const char* path)
{
    if (!path || !*path) return std::string();
    const std::string native = native_target(os_path_to_native(path));
    return native.empty() ? std::string() : os_path_from_native(native);
}

// The process's file creation mask, read without changing it (umask(2)
// can only be read by setting it, which another thread could meet).
static mode_t current_umask()
{
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found) return mode_t(mask & 0777);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The permissions and group of the file a new one replaces: the old
// file's mode, and its group where this user may give it (else the set-
// group-id bit goes, as does set-user-id on a file of another owner); a
// file that is new follows the umask.
static bool give_attrs(int fd, const std::string& native_target)
{
    struct stat st;
    if (native_target.empty() || ::stat(native_target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return ::fchmod(fd, 0666 & ~current_umask()) == 0;
    mode_t mode = st.st_mode & 07777;
    if (st.st_uid != ::geteuid()) mode &= ~mode_t(S_ISUID);
    if (st.st_gid != ::getegid() && ::fchown(fd, uid_t(-1), st.st_gid) != 0) mode &= ~mode_t(S_ISGID);
    return ::fchmod(fd, mode) == 0;
}

bool os_replace_take_attrs(const char* file, const char* target)
{
    if (!file || !*file || !target || !*target) return false;
    const int fd = ::open(os_path_to_native(file).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool ok = give_attrs(fd, native_target(os_path_to_native(target)));
    ::close(fd);
    return ok;
}

bool os_replace_begin(const char* path, OsReplace* r)
{
    if (!r) return false;
    *r = OsReplace{};
    const std::string target = os_replace_target(path);
    if (target.empty()) return false;
    std::string tmp = target + ".XXXXXX";
    const int fd = os_mkstemp(tmp, 0);
    if (fd < 0) return false;
    r->fd = fd;
    r->temp = tmp;
    r->path = target;
    return true;
}

FILE* os_replace_stream(OsReplace* r)
{
    if (!r || r->fd < 0) return nullptr;
    const int fd = os_dup(r->fd);
    FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!f && fd >= 0) ::close(fd);
    return f;
}

int os_dup(int fd)
{
    return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

bool os_replace_is_temp_name(const std::string& name, const std::string& base)
{
    if (base.empty() || name.size() != base.size() + 7 || name.compare(0, base.size(), base) != 0 ||
        name[base.size()] != '.')
        return false;
    for (size_t i = base.size() + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

int os_replace_remove_leftovers(const char* path)
{
    const std::string p = os_replace_target(path);  // they lie beside a link's target
    if (p.empty()) return 0;
    const size_t slash = p.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : p.substr(0, slash);
    const std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
    std::vector<OsDirEntry> entries;
    if (base.empty() || !os_list_dir(dir.c_str(), entries)) return 0;
    const long long started = os_process_start_ns();
    int removed = 0;
    for (const OsDirEntry& e : entries) {
        if (!os_replace_is_temp_name(e.name, base) || !e.regular || e.uid != os_user_id() || e.mtime_ns >= started)
            continue;
        if (os_remove((dir == "/" ? "/" + e.name : dir + "/" + e.name).c_str()) == 0) ++removed;
    }
    return removed;
}

void os_replace_abandon(OsReplace* r)
{
    if (!r) return;
    if (r->fd >= 0) ::close(r->fd);
    if (!r->temp.empty()) os_remove(r->temp.c_str());
    r->fd = -1;
    r->temp.clear();
}

// Makes a rename in the file's directory durable; a directory that cannot
// be synced is no error (some file systems refuse it).
static void sync_dir_of(const std::string& path)
{
    std::string dir = os_path_to_native(path);
    const size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

bool os_replace_commit(OsReplace* r)
{
    if (!r || r->fd < 0) return false;
    bool ok = give_attrs(r->fd, os_path_to_native(r->path)) && ::fsync(r->fd) == 0;
    if (::close(r->fd) != 0) ok = false;
    r->fd = -1;
    if (ok && os_rename(r->temp.c_str(), r->path.c_str()) != 0) ok = false;
    if (ok) sync_dir_of(r->path);
    if (!ok) os_remove(r->temp.c_str());
    r->temp.clear();
    return ok;
}

bool os_replace_file(const char* path, const void* data, size_t size)
{
    OsReplace r;
    if (!os_replace_begin(path, &r)) return false;
    if (!os_write_full(r.fd, data, size)) {
        os_replace_abandon(&r);
        return false;
    }
    return os_replace_commit(&r);
}

size_t os_read_full(int fd, void* buffer, size_t size)
{
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

bool os_write_full(int fd, const void* data, size_t size)
{
    const char* in = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, in + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

size_t os_read_at(int fd, void* buffer, size_t size, long long offset)
{
    if (offset < 0) return 0;
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size - done, off_t(offset + (long long)done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

bool os_write_at(int fd, const void* data, size_t size, long long offset)
{
    if (offset < 0) return false;
    const char* in = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, in + done, size - done, off_t(offset + (long long)done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}
