// The bitmap preview cache: reduced copies of bitmap files kept on disk,
// one cache file (.qpf) per source file in the cache directory, surviving
// restarts. It knows for each source file whether a preview exists and
// whether the source changed since, hands out previews as images, makes new
// ones and keeps the directory below a size limit by deleting the least
// recently used files.
//
// Stored form of a cache file, little-endian:
//   0   4   magic "fpqQ"
//   4   4   int32 version, 256
//   8   4   int32 size of the info block, 280
//   12  4   info: int32 reserved, 0
//   16  8   info: int64 time of last use, seconds since 1970
//   24  4   info: int32 size of the source file when the preview was made
//   28  8   info: int64 modification time of the source file then
//   36  256 info: path of the source file, NUL-terminated
//   292 ... the preview as a BMP file image (bmp_write_dib)
//
// Every cache file is opened by its path in the cache directory; the
// process's current directory is never changed (the preview worker may be
// loading files meanwhile). User-interface thread only, except
// bmp_preview_size_limit, which any thread may read.
#pragma once

#include "render/bitmaps/bmpimage.h"

#include <cstdint>

struct FILE_SPEC;

// Status bits of bmp_preview_status.
enum : int {
    PREVIEW_CACHED = 1,          // an entry exists
    PREVIEW_STALE = 2,           // the source changed after the preview was made
    PREVIEW_SOURCE_MISSING = 4,  // the source file cannot be found (no other bit then)
    PREVIEW_SOURCE_LARGE = 8,    // the source is larger than twice the preview size limit
};

constexpr char PREVIEW_MAGIC[4] = {'f', 'p', 'q', 'Q'};
constexpr int32_t PREVIEW_VERSION = 256;
constexpr int PREVIEW_HEADER_SIZE = 12;
constexpr int PREVIEW_INFO_SIZE = 280;
constexpr int PREVIEW_IMAGE_OFFSET = PREVIEW_HEADER_SIZE + PREVIEW_INFO_SIZE;  // 292
constexpr int PREVIEW_PATH_SIZE = 256;
constexpr int PREVIEW_NAME_SIZE = 20;

// The info block of a cache file.
struct PreviewInfo {
    int32_t reserved;
    int64_t last_use;      // seconds since 1970
    int32_t source_size;   // bytes
    int64_t source_mtime;  // seconds since 1970
    char source_path[PREVIEW_PATH_SIZE];
};

// One entry of the cache's list.
struct BitmapPreviewEntry {
    int32_t flags;                 // PREVIEW_ENTRY_CHANGED: info to be written back
    char name[PREVIEW_NAME_SIZE];  // cache file name in the cache directory
    int32_t size;                  // bytes of the cache file
    PreviewInfo info;
};
enum : int32_t { PREVIEW_ENTRY_CHANGED = 0x1 };

// Start: reads "BMPPREVIEW_LIMIT" (MB, 200), "BMPPREVIEW_SIZE" (KB, 500)
// and "BMPPREVIEW_PATH" (the data directory's "BMPPVIEW" when empty),
// makes the directory, scans and trims it. 0, -1 without memory. A
// directory that cannot be made is reported (message 2066) and leaves the
// cache disabled.
int bmp_preview_init();
// Writes the info of changed entries back, the three keys to the settings
// file and frees the state; 0.
int bmp_preview_exit();

// The preview size limit in bytes (500 KB before init); any thread.
int64_t bmp_preview_size_limit();
// 1 when the cache works (directory made), else 0.
int bmp_preview_enabled();
// The cache directory, "" before init.
const char* bmp_preview_dir();

// Status bits of a source bitmap file.
int bmp_preview_status(const FILE_SPEC* fs);
// The preview of the source: from its cache file, or decoded anew with the
// load flags plus BMP_LOAD_PREVIEW and stored. The caller owns the image;
// negative on failure.
ImageHandle bmp_preview_get(const FILE_SPEC* fs, int flags);
// Trims, writes a new cache file of the image for the source and puts its
// entry in the list (replacing one of the same source). Nothing when the
// cache is disabled. 0, or negative when the file could not be written.
int bmp_preview_store(const FILE_SPEC* fs, ImageHandle image);
// Drops the source's entry with its file, decodes the source anew for a
// preview and stores it. 0, -10 without a specification.
int bmp_preview_rebuild(const FILE_SPEC* fs);
// Reads the preview from the entry's cache file and touches the entry (also
// when reading fails); -1 when disabled or without an entry.
ImageHandle bmp_preview_read(const FILE_SPEC* fs, int flags);
// Marks the entry (found by the specification when none is given) changed
// and used now.
void bmp_preview_touch(const FILE_SPEC* fs, BitmapPreviewEntry* entry);
// The entry of a source, null when none.
BitmapPreviewEntry* bmp_preview_find(const FILE_SPEC* fs);
// True when the entry belongs to the source path (byte for byte).
bool bmp_preview_match(const BitmapPreviewEntry* entry, const char* path);
// Copies the entry over the source's entry, or appends it. 0; -2 when
// disabled, -1 when appending fails.
int bmp_preview_put_entry(const FILE_SPEC* fs, const BitmapPreviewEntry* entry);
// Removes the source's entry: with `delete_file` its cache file goes too,
// else its changed info is written back. 0; -1 without an entry, -2 when
// disabled.
int bmp_preview_drop(const FILE_SPEC* fs, int delete_file);
// Writes a changed entry's info block into its file. 0 written, 1 nothing
// to write, -3 the file cannot be opened, -2 disabled or no directory.
int bmp_preview_write_info(BitmapPreviewEntry* entry);
// Deletes a cache file. 0; -1 for a bad name, -2 when deleting fails or the
// cache is disabled.
int bmp_preview_delete_file(const char* name);
// Makes a new cache file for the source and the image and fills the
// zeroed entry. 0; -1 when the source cannot be examined, -2 when the file
// cannot be made or written.
int bmp_preview_write_file(const FILE_SPEC* fs, ImageHandle image, BitmapPreviewEntry* entry);
// Reads the image of an entry's cache file; -1 on any failure.
ImageHandle bmp_preview_read_file(const BitmapPreviewEntry* entry);
// Reads the stored form of a whole cache file (header, info and image).
// The image, or -1 for a file that is not a valid cache file; the info goes
// to `info` when given.
ImageHandle bmp_preview_read_path(const char* path, PreviewInfo* info);

// Builds the entry list from the cache directory (files of a wrong magic or
// version, and files whose source is gone, are deleted). 0, -2 disabled.
int bmp_preview_scan();
// When the cache files sum to the total limit or more, deletes the least
// recently used until at most 90 % of the limit are left.
int bmp_preview_trim();
// Order of entries by time of last use, oldest first.
int bmp_preview_compare(const void* a, const void* b);
// Drops every entry without deleting files (changed info written back).
int bmp_preview_close_all();
// Entries in the list, 0 before init.
int bmp_preview_count();
// The sum of the entries' file sizes.
int64_t bmp_preview_total();
