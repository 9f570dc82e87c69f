// The bitmap cache: fully decoded bitmaps kept in memory, keyed by the
// bitmap file's path, so that a redraw need not decode the file again. One
// cache array whose entries hold the image as a BMP file image in their
// data block (the image's DIB size plus 50,000 bytes, which is what an entry
// counts against the size limit); a lookup gives a fresh image decoded from
// the block. Limited by total bytes and entry count, evicting the least
// recently used entry; a lookup refreshes an entry's time stamp. A store
// never replaces an earlier entry of the same key: the newest one is found.
//
// Settings (main section, read at init): "BMPCACHE_MAXSIZE" (bytes,
// 800000000), "BMPCACHE_MAXENTRIES" (200) and "BMPCACHE_USE" (any value
// above 0 turns the cache on; written back at once as 1 or 0). With the
// cache off every store fails and every lookup misses.
//
// User-interface thread only.
#pragma once

#include "render/bitmaps/bmpimage.h"

#include <cstdint>

struct DocObject;

// Bytes a block holds beyond the image's DIB size.
constexpr int BMPCACHE_SLACK = 50000;

// Deletes a cache left from an earlier init, makes the array and the
// settings and reads the keys. 0; -10 when the array, -20 when the settings
// could not be made.
int bmp_cache_init();
// Frees every entry and the array; 0.
int bmp_cache_exit();

// Stores the image under the key: the entry count, or -1 for no image, when
// no entry could be made or the image could not be saved (no entry is left
// behind then).
int32_t bmp_cache_put(const char* key, ImageHandle image);
// A new image from the newest entry of the key (its time stamp refreshed),
// -1 when there is none. The caller frees it.
ImageHandle bmp_cache_get(const char* key);
// The data block of the newest entry of the key, its time stamp refreshed;
// null without the cache or when none matches.
void* bmp_cache_find(const char* key);
// A new entry of the key with a zeroed block of `size` bytes, the oldest
// entries evicted until fewer than the entry limit and less than the size
// limit remain. Null when the cache is off, or when the entry could never
// be kept: its block alone reaches the size limit, or the entry limit is 1
// or less.
void* bmp_cache_new_entry(const char* key, int size);
// Removes the newest entry of the key. 0; -10 without the cache, -20
// without the settings.
int bmp_cache_remove(const char* key);
// The block of the entry at the index (0 is the newest added), its time
// stamp refreshed; null when there is none.
void* bmp_cache_data_at(int index);
// 0 when an entry's first key equals the id; -20 when none does or without
// the settings, -10 without the cache.
int bmp_cache_has_id(uintptr_t id);
// The use flag, 0 before init.
int bmp_cache_enabled();
// Entries held, and their counted bytes (for the status and the tests).
int bmp_cache_count();
int64_t bmp_cache_total();

// The bitmap painter's keys of bitmap objects: the object's file path
// joined from its directory and name. The image of the object's file (the
// caller frees it), -1 for none or no object; storing an image under the
// key as bmp_cache_put (-1 for no object).
int32_t bmp_key_get_image(DocObject* obj);
int32_t bmp_key_put_image(DocObject* obj, int32_t image);
