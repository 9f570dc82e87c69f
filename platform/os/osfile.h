// File access of the program. Paths inside the program are Windows-1252
// text with '/' separators; the file system speaks UTF-8. Every file the
// program opens goes through these, so the conversion happens in one place.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// A program path (Windows-1252) as a file-system path (UTF-8), and back.
std::string os_path_to_native(const std::string& path);
std::string os_path_from_native(const std::string& native);

FILE* os_fopen(const char* path, const char* mode);
int os_remove(const char* path);
int os_rename(const char* from, const char* to);
bool os_file_exists(const char* path);
bool os_dir_exists(const char* path);
// Size of a regular file in bytes, -1 when it cannot be read.
long long os_file_size(const char* path);
// Modification time of a regular file in seconds since 1970 (links
// followed); false when it cannot be read.
bool os_file_mtime(const char* path, long long* seconds);
// Replaces the file by the given bytes: a new file in the same directory,
// flushed to disk, then renamed over the old one, which keeps its
// permissions. The directory must exist. On any failure the old file stays
// as it was and false is returned.
bool os_replace_file(const char* path, const void* data, size_t size);

// The same replacement for a file written piece by piece: begin makes the
// new file beside `path` (open for reading and writing through `fd`);
// commit flushes it to disk, gives it the old file's permissions (a new
// file 0644 less the umask) and renames it over `path`; abandon closes and
// removes it. After a failed commit the new file is gone and the old one
// stands as it was. Both leave `fd` at -1.
struct OsReplace {
    int fd = -1;
    std::string temp;  // the new file's path
    std::string path;  // the file it replaces
};
bool os_replace_begin(const char* path, OsReplace* r);
bool os_replace_commit(OsReplace* r);
void os_replace_abandon(OsReplace* r);
// True when `name` is what a replacement of the file named `base` (a name
// without directory) writes before its rename: "<base>." and six letters
// or digits.
bool os_replace_is_temp_name(const std::string& name, const std::string& base);
// Removes the new files that interrupted replacements of `path` (a killed
// process) left beside it: names of that pattern, plain files (links and
// directories stay) of this user, last changed before this program
// started, so that a replacement of this run under way stays. The caller
// makes sure no other instance of the program may be writing one. The
// number removed.
int os_replace_remove_leftovers(const char* path);

// Whole reads and writes on a descriptor, going on after interruptions:
// the number of bytes read (fewer only at the end of the file or on an
// error), and true when every byte was written. The _at forms work at a
// file offset and leave the descriptor's position alone.
size_t os_read_full(int fd, void* buffer, size_t size);
bool os_write_full(int fd, const void* data, size_t size);
size_t os_read_at(int fd, void* buffer, size_t size, long long offset);
bool os_write_at(int fd, const void* data, size_t size, long long offset);
