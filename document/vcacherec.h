// The view cache's records of objects: each object carries a
// ScreenCacheRecord with the pixel rectangle of its last screen drawing.
// The records are document data (made with the object, copied with the
// document's preview); the images the render floor keeps of objects
// (render/vcache.h, render/vcache_store.h) are dropped through the
// document's service slot drop_screen_image (document/docservice.h).
//
// User-interface thread only.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;
struct DocObject;

// The per-object record.
struct ScreenCacheRecord {
    uint32_t flags;  // SCREEN_CACHE_WIDE
    RCT rect;        // pixel rectangle of the last screen drawing, clipped
};
enum : uint32_t {
    SCREEN_CACHE_WIDE = 0x4,  // kept in colour, rows padded to a power of two
};

// Gives a new object its zeroed record. 0; -1 no context, -2 no object or
// no memory.
int vcache_attach(DocContext* doc, DocObject* obj);
// Frees the record and removes the object's stored image. 0; -1, -2
// missing arguments, -3 no record.
int vcache_detach(DocContext* doc, DocObject* obj);

// 1: the object has no image kept here and must be painted; -1, -2, -3 for
// a missing context, object or record.
int vcache_draw_cached(DocContext* doc, DocObject* obj);
// Removes the stored images of the object (with what it contains), or of
// all objects of the document for null. 0, -10 without context.
int vcache_invalidate(DocContext* doc, DocObject* obj);
// Walks the objects after a scroll; the records keep no images, so nothing
// changes. 0, -10 without context.
int vcache_scroll(DocContext* doc, DocObject* obj, int dx, int dy);

// A copy of the records of the sheet object and of every object in list
// order (null without context or memory), and putting them back in the
// same order, which frees the copy (0, -10 without context or copy).
void* vcache_save_all(DocContext* doc);
int vcache_restore_all(DocContext* doc, void* saved);
