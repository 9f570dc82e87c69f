// The view cache store: finished screen images of complex objects, kept so
// that the next screen drawing of an unchanged object is an image copy.
// A CCacheArray keyed by the pair (document context, object), compared as
// identities, limited in total bytes and entries, evicting the oldest.
//
// An entry's data block is {int32 width; int32 height; int32 bits per
// pixel; int32 reserved} followed by the image's pixels as the drawing
// layer hands them out (VCACHE_IMAGE_HEAD bytes more than the pixels).
//
// Settings (integers of the main section): "VIEWCACHE_MAXENTRIES" (200),
// "VIEWCACHE_MAXSIZE" (100000000), "VIEWCACHE_DRAWPOINTLIMIT" (10000: only
// objects whose drawing needed at least that many window points are
// stored) and "VIEWCACHE_USE" (0: off; any value above 0 is on).
//
// Every call is a no-op with a negative result or none before init.
// User-interface thread only.
#pragma once

struct DocContext;
struct DocObject;

constexpr int VCACHE_IMAGE_HEAD = 16;

// Reads the keys (writing "VIEWCACHE_USE" back at once so that the key is
// present), makes the array and sets its limits. An array made before is
// deleted first. 0; -10 when the array cannot be made, -20 when the
// settings cannot.
int vcache_store_init();
// Deletes the array with its entries and the settings; 0.
int vcache_store_exit();
// 1 when the store is on, 0 when off or before init.
int vcache_store_enabled();
// The point limit; -10 without array, -20 without settings.
int vcache_store_point_limit();
// 0 when an entry for the pair exists; -20 when none; -10 without array.
int vcache_store_check(DocContext* doc, DocObject* obj);
// The pair's data block, or null.
void* vcache_store_find(DocContext* doc, DocObject* obj);
// The size of the pair's data block, 0 when there is none.
int vcache_store_find_size(DocContext* doc, DocObject* obj);
// A new entry for the pair with a zeroed data block of `size` bytes; null
// when the store is off or not made or the block cannot be had. The array
// may evict its oldest entry to make room.
void* vcache_store_add(DocContext* doc, DocObject* obj, int size);
// Removes and deletes the pair's entry when there is one; 0, -10 without
// array, -20 without settings.
int vcache_store_remove(DocContext* doc, DocObject* obj);
