// The screen view cache: per-object cache records, the framing of a view's
// and an object's screen drawing, and the offscreen images of raster
// objects.
#pragma once

struct DocContext;
struct DocObject;

// Gives a new object a zeroed screen cache record. 0; -1 for a null
// document, -2 for a null object or no memory.
int vcache_attach(DocContext* doc, DocObject* obj);
// Frees the object's screen cache record and removes its image from the
// view cache store; -3 when the object has none.
int vcache_detach(DocContext* doc, DocObject* obj);
// Starts the view cache for one drawing pass; -1 when already started.
int vcache_begin_view(DocContext* doc);
// Ends it; -1 when not started.
int vcache_end_view(DocContext* doc);
// Frames the screen drawing of one object; 0, -10 without document.
int vcache_begin_object(DocContext* doc, DocObject* obj);
// Ends it, copying an offscreen image with the raster operation `rop` (0
// keeps the object's own); 0, -10 without document.
int vcache_end_object(DocContext* doc, DocObject* obj, int rop);
// Draws an object from its cached bitmap: 0 drawn, 1 when it must be drawn.
int vcache_draw_cached(DocContext* doc, DocObject* obj);
// Removes the stored images of the object (with what it contains), or of
// all objects of the document for null.
void vcache_invalidate(DocContext* doc, DocObject* obj);

// Start and end of the screen view cache; 0.
int vcache_init();
int vcache_exit();
