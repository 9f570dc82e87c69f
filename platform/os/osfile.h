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

// fopen with the file closed for started programs (close-on-exec).
FILE* os_fopen(const char* path, const char* mode);
int os_remove(const char* path);
int os_rename(const char* from, const char* to);
bool os_file_exists(const char* path);
bool os_dir_exists(const char* path);
// Whether two paths name one file, however they are written: the same file
// (device and inode, links followed) where both exist, the same place
// (folders resolved, the names alike) where neither does.
bool os_same_file(const char* a, const char* b);
// Size of a regular file in bytes, -1 when it cannot be read.
long long os_file_size(const char* path);
// Modification time of a regular file in seconds since 1970 (links
// followed); false when it cannot be read.
bool os_file_mtime(const char* path, long long* seconds);
// Replaces the file by the given bytes: a new file in the same directory,
// flushed to disk, then renamed over the old one (see os_replace_begin for
// links and permissions). The directory must exist. On any failure the
// old file stays as it was and false is returned.
bool os_replace_file(const char* path, const void* data, size_t size);

// The same replacement for a file written piece by piece: begin makes the
// new file beside the file `path` names (a symbolic link is followed to
// its target, which is replaced while the link stays; a link that another
// user made in a directory open to everyone is not followed, and begin
// fails), open for reading and writing through `fd`; commit flushes it to
// disk, gives it the old file's permissions and group (the group where the
// user may set it; a new file gets 0666 less the umask) and renames it over
// the target; abandon closes and removes it. After a failed commit the new
// file is gone and the old one stands as it was. Both leave `fd` at -1.
struct OsReplace {
    int fd = -1;
    std::string temp;  // the new file's path
    std::string path;  // the file it replaces (a link's target)
};
bool os_replace_begin(const char* path, OsReplace* r);
bool os_replace_commit(OsReplace* r);
void os_replace_abandon(OsReplace* r);
// A buffered stream on the new file of a begun replacement, on its own
// descriptor (close-on-exec): close it before the commit. Null on failure.
FILE* os_replace_stream(OsReplace* r);
// The file that a replacement of `path` replaces: `path`, or where its
// symbolic links lead (the target need not exist yet); "" for a link that
// may not be followed (see os_replace_begin) or a chain of links that does
// not end.
std::string os_replace_target(const char* path);
// Gives the file `file` (a new file of this user, written to take the
// place of `target`) the permissions and group that a commit gives.
bool os_replace_take_attrs(const char* file, const char* target);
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

// A second descriptor of fd that started programs do not inherit; -1 on
// failure.
int os_dup(int fd);

// Whole reads and writes on a descriptor, going on after interruptions:
// the number of bytes read (fewer only at the end of the file or on an
// error), and true when every byte was written. The _at forms work at a
// file offset and leave the descriptor's position alone.
size_t os_read_full(int fd, void* buffer, size_t size);
bool os_write_full(int fd, const void* data, size_t size);
size_t os_read_at(int fd, void* buffer, size_t size, long long offset);
bool os_write_at(int fd, const void* data, size_t size, long long offset);
