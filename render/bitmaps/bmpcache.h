// The bitmap cache: fully decoded bitmaps kept in memory, keyed by the
// bitmap file's path, so that a redraw need not decode the file again. One
// cache array of entries whose data block holds the image as a BMP file
// image; a lookup gives a fresh image decoded from the block. Limited by
// total bytes and entry count from the settings file, evicting the least
// recently used entry. User-interface thread only.
#pragma once

#include "render/bitmaps/bmpimage.h"

#include <cstdint>

// Start: deletes a cache left from an earlier start, reads
// "BMPCACHE_MAXSIZE" (800000000), "BMPCACHE_MAXENTRIES" (200) and
// "BMPCACHE_USE" (1; written back at once as 1 or 0). 0; -10 when the
// array, -20 when the settings could not be made.
int bmp_cache_init();
// Frees every entry and the array; 0.
int bmp_cache_exit();

// Stores the image under the key: the entry count, or -1 for no image, when
// no entry could be made or the image could not be saved.
int32_t bmp_cache_put(const char* key, ImageHandle image);
// A new image from the newest entry of the key (its time stamp refreshed),
// -1 when there is none. The caller frees it.
ImageHandle bmp_cache_get(const char* key);
