/*
 * Moves exact byte counts through descriptors by repeating partial reads and writes, and lets
 * GeoInput serve the same requests from memory when data is set, advancing pos the way a
 * descriptor advances its own offset.
 */
#include "geometry/stored.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool geo_fd_read(int fd, void* out, size_t n)
{
    auto* p = static_cast<unsigned char*>(out);
    while (n > 0) {
        ssize_t got = ::read(fd, p, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool geo_fd_write(int fd, const void* data, size_t n)
{
    auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

int64_t geo_fd_remaining(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    off_t pos = ::lseek(fd, 0, SEEK_CUR);
    if (pos < 0) return -1;
    // The offset may lie past the end after a seek; that counts as nothing left, not as a negative
    // size.
    if (pos >= st.st_size) return 0;
    return static_cast<int64_t>(st.st_size - pos);
}

bool GeoInput::read(void* out, size_t n)
{
    if (!data) return geo_fd_read(fd, out, n);
    // A request too long for the memory copies nothing but uses up the input, so remaining() then
    // gives 0.
    if (n > size - pos) {
        pos = size;
        return false;
    }
    if (n > 0) std::memcpy(out, data + pos, n);
    pos += n;
    return true;
}

int64_t GeoInput::remaining() const
{
    if (!data) return geo_fd_remaining(fd);
    return static_cast<int64_t>(size - pos);
}
