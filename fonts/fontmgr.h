// The font manager: the two lists of font directories (list 0 for the fonts
// of texts, list 1 for the logo libraries used as symbol sources), the fonts
// found in each directory with the kind bits of the glyph driver serving
// them, the lookups every font operation starts with, path resolution, the
// font list file and the filling of list controls. The glyph drivers are
// started and stopped with the manager.
//
// Settings (main section): "FONTPATH_CNT" / "LOGOPATH_CNT" the number of
// stored directories, "FONTPATH_n" / "LOGOPATH_n" (n from 1) "flags,name,
// path" of each; "FONTDIR" / "SYMBOLDIR" the path of each list's first
// directory, written at the end. Directories provided by a driver (flag 2)
// follow the stored ones and are never written.
//
// Font list file (font_list_write): one line per font, "flags,directory
// name,directory path,font name" and CR LF; file names cut at their first
// '.'.
//
// Names: a font name is a plain file name. A name with '/', '\' or ".."
// is refused wherever a path is built from it, so that a document's font
// name can never reach outside its directory.
//
// User-interface thread only. Records copied out (font_dir_get,
// font_dirs_copy) share the entry arrays of the list and stay valid only
// until the next scan or replacement of the list.
#pragma once

#include "core/arry.h"
#include "core/list.h"
#include "fonts/glyph.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>
#include <string>

// FontDir flags.
constexpr int32_t FONTDIR_CACHED = 1;   // fonts are copied into the font cache when opened
constexpr int32_t FONTDIR_VIRTUAL = 2;  // provided by a driver, not on disk, never stored

// Kind bits of the drivers' filters, and the masks the lists are filled by.
constexpr int16_t FONT_KIND_TEXT = 0x1;     // text dialogs and the symbol dialog
constexpr int16_t FONT_KIND_LETTER = 0x2;   // the letter dialog
constexpr int16_t FONT_KIND_OUTLINE = 0x4;  // .FNT, allied and TrueType fonts; no list selects it
constexpr int16_t FONT_KIND_EDIT = 0x8;     // the select-font dialog and the spacing editor

constexpr int FONT_NAME_MAX = 63;     // characters of a FontEntry name
constexpr int FONT_DIRNAME_MAX = 31;  // characters of a FontDir name

// Files of a directory above which the scan shows its progress window.
constexpr int FONT_SCAN_PROGRESS_AT = 500;

// One directory of a list (an element of the list's array).
struct FontDir {
    int32_t flags;                    // FONTDIR_*
    char path[XVT_PATH_MAX];          // directory path, or a driver's own path text
    char name[FONT_DIRNAME_MAX + 1];  // display name: the key callers and documents use
    ArryHeader* entries;              // FontEntry elements, sorted by name
    long long scanned;                // on disk: the time its files last changed when it was scanned
};

// One font of a directory.
struct FontEntry {
    int32_t flags;                 // 0
    char name[FONT_NAME_MAX + 1];  // file name with extension, or a driver's font name
    int32_t dir_index;             // the directory's index at scan time
    int16_t kind;                  // kind bits of the filter that found it
};

// The manager's record, from font_init to font_exit.
struct FontManager {
    ArryHeader* dirs[FONT_LIST_COUNT];
    int32_t cache_limit;      // font cache size limit in bytes
    int32_t cache_maxcount;   // font cache entry limit
    DIRECTORY cache_dir;      // the font cache directory
    int32_t sweep_countdown;  // copies until the next sweep of the cache
    int32_t cache_usage;      // font cache usage mode
    ListHeader* cache_list;   // FontCacheEntry payloads
};

// The record while the manager runs, else null.
FontManager* font_manager();

// Module start: registers the glyph drivers, reads and scans both lists,
// starts the font cache. 0, -1 without memory for the record, -20 when the
// cache list cannot be made.
int font_init();
// Module end: writes and frees both lists, saves the cache, frees the
// record and removes the drivers; 0.
int font_exit();

int font_dirs_read(int list, const char* key_base);
int font_dirs_write(int list, const char* key_base);
// Appends the drivers' own directories of the list to dirs; 0.
int font_dirs_add_virtual(int list, ArryHeader* dirs);
int font_dirs_free(int list);
// Rebuilds the entries of every directory of the list; 0.
int font_scan_dirs(int list);
// Rebuilds the entries of the directories on disk whose files changed
// since they were scanned (a file made, removed or renamed in them: a font
// converted or copied in while the program runs); the number rebuilt. The
// font lists call it when they are filled, the check of a document's fonts
// before it names one missing.
int font_dirs_refresh(int list);
// The drivers' filters of the list ("*.FNT,0x000F;..."); size bytes. 0, or
// -10 for a null buffer.
int font_list_filters(int list, char* buffer, size_t size);

// Adds a font to the named directory (exact name). 0 (also when listed
// already), -10 bad list, -20 a name that is empty, too long or not a plain
// file name, -50 no such directory.
int font_add(int list, const char* name, const char* dir_name, int16_t kind);
// 1 when the font is in the named directory (the first when the name is not
// found); with search_all also any other directory, whose name is then
// copied into dir_name (FONT_DIRNAME_MAX + 1 bytes). 0 otherwise.
int16_t font_find(int list, const char* name, char* dir_name, int search_all);
// Copies the directory named dir_name (no case); with fallback the first
// directory when none matches. 0, or -10.
int font_dir_get(int list, const char* dir_name, FontDir* out, int fallback);
// Index of the named directory, -1 when absent.
int font_dir_find(int list, const char* dir_name);
// The name of the list's first directory into out (FONT_DIRNAME_MAX + 1
// bytes); 0 or -10.
int font_default_dir(int list, char* out);
// Finds a font in a directory by its exact name or its name without
// extension ("TIMES" finds TIMES.FNT, never TIMESBOLD.FNT). 0 and the entry
// copied; -40 (out zeroed) not found; -20 empty name; -10 no directory.
int font_dir_find_font(const FontDir* dir, const char* name, FontEntry* out);
// The full path of a font file into *path (malloc'd, the caller frees it):
// the font cache copy when there is one, else the directory's path, '/' and
// the name. 0; -5 empty name; -10 no memory; -15 not a plain file name; -20
// no such list.
int font_resolve_path(int list, const char* name, const char* dir_name, char** path);
// The file of a font or logo named in a list: its resolved path
// (font_resolve_path) with "." and `ext` appended when the name has no
// extension, as the file stands on disk in any case of its letters
// (glyphdrv_with_extension). False when the name does not resolve.
bool font_file_path(int list, const char* name, const char* dir_name, const char* ext, std::string* out);
// True for a plain file name: not empty, no '/', '\' or "..".
bool font_name_is_plain(const char* name);

ArryHeader* font_dirs_copy(int list);
ArryHeader* font_dirs_get(int list);
// Replaces the list, writes it to the settings, reads it back and rescans
// it. 0, -10 null dirs, -20 bad list.
int font_dirs_set(int list, ArryHeader* dirs);
// 0, -10 no memory, -20 file not written, -30 bad list.
int font_list_write(int list, const char* path);
// Moves *code by step to the next character with a visible glyph. 0, -10
// null handle, -20 none found.
int font_next_glyph_char(FontHandle* h, int step, int* code);
// Deletes a font or logo file (into the trash) and its entry; tells the
// user when it cannot be deleted. 0, or -20 when it was not deleted.
int font_delete(int list, const char* name, const char* dir_name, int flags);

// Filling list controls (list boxes, drop-down lists and combo boxes).
// 0, or -10 for a bad list / directory.
int16_t font_list_dirs(WINDOW list_ctl, int list);
int font_list_dirs_of(WINDOW list_ctl, ArryHeader* dirs);
int font_fill_list(WINDOW list_ctl, int list, int dir_index, int16_t kind_mask);
int font_fill_combo(WINDOW combo, int list, int dir_index, int16_t kind_mask);
// Glyph names of a font (allied fonts). 0, -10 no name list, -20 no memory,
// -30 no names.
int font_fill_glyph_names(WINDOW list_ctl, FontHandle* h);
// The length of text when it begins one of the font's glyph names, 0 when
// it begins none; -10, -20, -30 as above.
int font_match_glyph_name(FontHandle* h, const char* text);
