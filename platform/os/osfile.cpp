#include "platform/os/osfile.h"

#include "platform/os/charset.h"
#include "platform/os/osdir.h"

#include <cerrno>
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
    return std::fopen(os_path_to_native(path).c_str(), mode);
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

bool os_replace_begin(const char* path, OsReplace* r)
{
    if (!r) return false;
    *r = OsReplace{};
    if (!path || !*path) return false;
    std::string tmp = std::string(path) + ".XXXXXX";
    const int fd = os_mkstemp(tmp, 0);
    if (fd < 0) return false;
    r->fd = fd;
    r->temp = tmp;
    r->path = path;
    return true;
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
    if (!path || !*path) return 0;
    const std::string p = path;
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
    OsPathInfo info = os_path_info(r->path.c_str());
    unsigned mode = info.exists && info.regular ? info.mode : 0644u;
    if (!info.exists) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~unsigned(mask);
    }
    bool ok = ::fchmod(r->fd, mode_t(mode)) == 0 && ::fsync(r->fd) == 0;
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
