// Directories, descriptors and process facts of the operating system, for
// the program's own paths (Windows-1252 text with '/' separators). Like
// osfile.h, these convert paths to the file system's UTF-8 in one place.
#pragma once

#include <string>
#include <vector>

// Creates one directory (parents must exist). 0 on success, -1 on failure
// with errno set as by mkdir(2).
int os_mkdir(const char* path, unsigned mode);
// Removes an empty directory; 0 or -1.
int os_rmdir(const char* path);

// One entry of a directory listing.
struct OsDirEntry {
    std::string name;      // program text (Windows-1252)
    bool regular = false;  // a plain file (not followed through links)
    bool is_dir = false;
    bool is_link = false;
    unsigned mode = 0;       // permission bits
    unsigned uid = 0;        // owner
    long long mtime_ns = 0;  // last change, nanoseconds since 1970
};
// Lists the directory (without "." and ".."). False when it cannot be read.
bool os_list_dir(const char* path, std::vector<OsDirEntry>& out);

// True when the name matches a file pattern of '*' (any run of characters)
// and '?' (one character); letters compare without regard to ASCII case
// and every other character stands for itself, as in the file patterns of
// the original's file system ("*.FNT" matches "times.fnt").
bool os_name_matches(const char* pattern, const char* name);
// The entries of a directory whose names match the pattern, sorted by
// name. Unlike os_list_dir, `regular` is also true for a link whose target
// is a plain file. False when the directory cannot be read.
bool os_find_files(const char* dir, const char* pattern, std::vector<OsDirEntry>& out);
// The path under which the file `path` names stands on disk: `path` itself
// when it exists, else the first entry (by name) of its directory whose
// name equals its last part without regard to the case of its letters
// (Windows-1252), else `path` unchanged. The program's font and logo
// lists hold upper-cased names and documents name their logos in any case,
// while the files keep the case they were written in.
std::string os_path_any_case(const char* path);

// Facts about a path without following a final symbolic link.
struct OsPathInfo {
    bool exists = false;
    bool regular = false;
    bool is_dir = false;
    bool is_link = false;
    unsigned mode = 0;
    unsigned uid = 0;
    long long mtime_ns = 0;  // last change, nanoseconds since 1970
};
OsPathInfo os_path_info(const char* path);
int os_chmod(const char* path, unsigned mode);

// open(2) on a program path: flags and mode as for open. -1 on failure.
int os_open(const char* path, int flags, unsigned mode);

// Creates a new file from a template whose last six characters are
// "XXXXXX" (mkstemps with the given suffix length). The template receives
// the name made. Returns the descriptor (read and write, mode 0600) or -1.
int os_mkstemp(std::string& templ, int suffix_len);

// The running program's executable (from /proc/self/exe), "" when unknown.
std::string os_executable_path();
// An environment variable as program text, "" when unset.
std::string os_getenv(const char* name);
// The user's home directory as program text.
std::string os_home_dir();
// The user's folders of pictures and of documents as the desktop names
// them (XDG_PICTURES_DIR, XDG_DOCUMENTS_DIR of user-dirs.dirs in the
// user's configuration) when they exist, else the home directory.
std::string os_pictures_dir();
std::string os_documents_dir();
unsigned os_user_id();

// True when the directory lies on removable media or an optical disc (an
// iso9660/udf file system or a block device marked removable).
bool os_path_on_removable_media(const char* path);

// Changes the process's current directory; 0 or -1.
int os_chdir(const char* path);
// The system's temporary directory ($TMPDIR when it is an absolute path,
// else /tmp), without a trailing '/'.
std::string os_system_temp_dir();
// Creates a new directory (mode 0700) from a template ending in "XXXXXX";
// the template receives the name made. 0 or -1.
int os_mkdtemp(std::string& templ);
// Milliseconds of a monotonic clock (the system's tick count).
long os_tick_count();
// When the running program started, in nanoseconds since 1970 (never
// later than the true start).
long long os_process_start_ns();
// The path with every symbolic link resolved, "" when it does not exist.
std::string os_real_path(const char* path);
