// The screen view cache: per-object cache records and cached bitmaps.
#pragma once

struct DocContext;
struct DocObject;

// Gives a new object a zeroed screen cache record. 0; -1 for a null
// document, -2 for a null object or no memory.
int vcache_attach(DocContext* doc, DocObject* obj);
// Frees the object's screen cache record, its bitmap file and view-cache
// entry; -3 when the object has none.
int vcache_detach(DocContext* doc, DocObject* obj);
// Starts the view cache for one drawing pass; -1 when already started.
int vcache_begin_view(DocContext* doc);
// Ends it; -1 when not started.
int vcache_end_view(DocContext* doc);
// Draws an object from its cached bitmap: 0 drawn, 1 when it must be drawn.
int vcache_draw_cached(DocContext* doc, DocObject* obj);
// Drops the cached bitmaps of the object, or of all objects for null.
void vcache_invalidate(DocContext* doc, DocObject* obj);

// Start and end of the view-cache store and of the screen view cache; 0.
int vcache_store_init();
int vcache_store_exit();
int vcache_init();
int vcache_exit();
