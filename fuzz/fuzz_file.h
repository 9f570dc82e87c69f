// Ways of handing a fuzz input to a reader: an in-memory file, a pipe (a
// stream whose length the reader cannot know) or a named file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

// An anonymous in-memory file holding the bytes, positioned at its start;
// -1 where it cannot be made.
inline int fuzz_memfile(const char* name, const uint8_t* data, size_t size)
{
    int fd = memfd_create(name, 0);
    if (fd < 0) return -1;
    if (size != 0 && write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return -1;
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// Calls read(fd) on the read end of a pipe that holds the bytes and whose
// write end is closed. Inputs over `max` bytes are skipped: they must fit
// the pipe's buffer.
template <class Read>
inline void fuzz_through_pipe(const uint8_t* data, size_t size, size_t max, Read read)
{
    int p[2];
    if (size > max || pipe(p) != 0) return;
    if (write(p[1], data, size) == ssize_t(size)) {
        close(p[1]);
        p[1] = -1;
        read(p[0]);
    }
    if (p[1] >= 0) close(p[1]);
    close(p[0]);
}

// Writes the bytes as the whole file at path; false where it cannot.
inline bool fuzz_write_file(const char* path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return true;
}

// The directory for a target's own files: the run's TMPDIR (CI gives each
// run one of its own), else /tmp.
inline std::string fuzz_temp_dir()
{
    const char* t = std::getenv("TMPDIR");
    return t && *t == '/' ? std::string(t) : std::string("/tmp");
}
