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
