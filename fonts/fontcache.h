// The font cache: fonts of directories marked "copy to disk" (FONTDIR_CACHED)
// are copied into a local cache directory the first time they are opened
// with FONT_OPEN_CACHE, and opened from the copy afterwards. The copy is
// made by the glyph driver that owns the file type (FONT_MSG_CACHE), so the
// cache never reads a font file. The cache keeps an index of its copies,
// limits itself by total size and by number of copies (oldest first) and
// removes stray files of its own.
//
// Index file "FNTCACHE.QFC" in the cache directory (little-endian):
//     0  4  magic "cfqQ" (0x51716663)
//     4  4  version 256
//     8  4  count of entries
//    12     count entries of 176 bytes (FontCacheEntry):
//            0  4  reserved (0)
//            4  8  time the copy was made, seconds since 1970 (signed)
//           12  4  bytes copied (signed)
//           16 32  directory name, zero-terminated
//           48 64  font name as opened, zero-terminated
//          112 64  base name of the cache files, zero-terminated
// The index is read at start (and then deleted by the forced sweep that
// follows) and written at the end; a damaged index drops all entries.
//
// The cache directory is the program's own ($XDG_CACHE_HOME/morvek7/
// FNTCACHE) unless "FONTCACHE_PATH" names another. Whatever directory it
// is, the cache deletes only its index and files of its own: files an index
// entry names, and files whose base name has the pattern of the names it
// makes (eight digits). An index entry whose file name is not such a name
// (a path, "..", a wildcard, anything else) is dropped.
//
// Settings (main section): "FONTCACHE_PATH" (directory), "FONTCACHE_LIMIT"
// (megabytes, default 5), "FONTCACHE_MAXCOUNT" (default 100),
// "FONTCACHE_USAGE" (FONTCACHE_*, default 1).
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

// Usage modes.
enum {
    FONTCACHE_OFF = 0,          // no copies, stored entries ignored
    FONTCACHE_NORMAL = 1,       // copies kept from run to run
    FONTCACHE_START_EMPTY = 2,  // stored entries ignored at start, copying on
    FONTCACHE_CLEAR_AT_EXIT = 3,
};

constexpr uint32_t FONTCACHE_MAGIC = 0x51716663;  // "cfqQ" in file order
constexpr int32_t FONTCACHE_VERSION = 256;
constexpr int FONTCACHE_HEADER_SIZE = 12;
constexpr int FONTCACHE_ENTRY_SIZE = 176;
constexpr int FONTCACHE_SWEEP_EVERY = 10;  // copies between two sweeps
constexpr int FONTCACHE_NAME_TRIES = 5000;
extern const char* const FONTCACHE_INDEX;  // "FNTCACHE.QFC"

// One cached copy (a payload of the manager's cache list).
struct FontCacheEntry {
    int32_t reserved;
    int64_t time;  // when the copy was made
    int32_t size;  // bytes copied
    char dir_name[32];
    char font_name[64];
    char file[64];  // base name of the cache files
};

// Reads the settings, makes the cache directory and loads the index (the
// font manager's start). 0.
int font_cache_start();
// Saves the index and writes the settings (the font manager's end). 0.
int font_cache_end();

// Reads the index into the cache list and runs a forced sweep. 0, -10 when
// the index cannot be opened, -20 when it is damaged (all entries dropped).
int font_cache_load();
// Writes the cache list to the index, emptying the list. 0, or -10.
int font_cache_save();
// Enforces the limits; with force first removes stray files and entries
// without files. 0.
int font_cache_sweep(int16_t force);
// The path of the cached copy without extension when the font is cached:
// 0, else -10.
int font_cache_lookup(int list, const char* dir_name, const char* name, std::string* out);
// Removes the entry and its files when the font is cached; 0.
int font_cache_remove(int list, const char* dir_name, const char* name);
// The path of a new unused copy without extension: 0, -10 null out, -30 no
// free name found.
int font_cache_new_name(std::string* out);
// Copies a font into the cache when the usage mode allows it, it is not
// cached yet and its directory asks for it (font_open with
// FONT_OPEN_CACHE). 0 when a copy was made, negative otherwise.
int font_cache_copy(int list, const char* name, const char* dir_name);

// Reads the index file's bytes into entries (the reader that
// font_cache_load uses): checks magic, version and count against the
// length and drops entries whose file name is not one the cache makes. 0, or -20
// with entries emptied.
struct ListHeader;
int font_cache_parse_index(const uint8_t* data, size_t size, ListHeader* entries);

// The clock of the cache's time stamps (seconds since 1970); null puts the
// system clock back. For tests.
typedef int64_t (*FontCacheClock)();
void font_cache_set_clock(FontCacheClock clock);
