#include "platform/os/osfile.h"

#include "core/charset.h"
#include "platform/os/osdir.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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

bool os_replace_file(const char* path, const void* data, size_t size)
{
    if (!path || !*path) return false;
    OsPathInfo info = os_path_info(path);
    std::string tmp = std::string(path) + ".XXXXXX";
    int fd = os_mkstemp(tmp, 0);
    if (fd < 0) return false;
    const char* bytes = static_cast<const char*>(data);
    bool ok = true;
    size_t done = 0;
    while (ok && done < size) {
        ssize_t w = ::write(fd, bytes + done, size - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0)
            ok = false;
        else
            done += size_t(w);
    }
    unsigned mode = info.exists && info.regular ? info.mode : 0644u;
    if (ok) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        if (!info.exists) mode &= ~unsigned(mask);
        ok = ::fchmod(fd, mode_t(mode)) == 0 && ::fsync(fd) == 0;
    }
    if (::close(fd) != 0) ok = false;
    if (ok && os_rename(tmp.c_str(), path) != 0) ok = false;
    if (!ok) os_remove(tmp.c_str());
    return ok;
}
