// The screen view cache: frames the screen drawing of a document view and
// of each object in it. Each object carries a ScreenCacheRecord with its
// pixel rectangle (the records' part is document/vcacherec.h). While an
// object is drawn, painters that draw raster images themselves ask for the
// drawing target (vcache_target_dc): an offscreen image at the object's
// rectangle, which the end of the object copies to the window in bands of
// "SCREEN_BAND" rows, as it is (raster objects) or as a mask painted in
// the object's colour. The records' part removes the view cache store's
// images of objects that change through the document's slot
// drop_screen_image, which render/rendserve fills with this floor's store.
//
// One view and one object at a time; user-interface thread only.
#pragma once

#include "document/vcacherec.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>
#include <vector>

struct DocContext;
struct DocObject;
struct DrawDC;

// Start: makes the state and reads "SCREEN_BAND" (rows a copy band holds,
// 0 all at once; a negative value counts as 0). 0; -1 without memory.
int vcache_init();
// Frees the state; 0, -1 without state.
int vcache_exit();

// Brackets the drawing of a view: 0, -1 when a view is already (begin) or
// not (end) being drawn.
int vcache_begin_view(DocContext* doc);
int vcache_end_view(DocContext* doc);

// Brackets the screen drawing of one object: its clipped pixel rectangle,
// its record's flags, the raster operation of the copy. 0, -10 without
// context. The end copies what a raster painter drew offscreen to the
// window with the raster operation `rop` (0: the object's own).
int vcache_begin_object(DocContext* doc, DocObject* obj);
int vcache_end_object(DocContext* doc, DocObject* obj, int rop);

// The drawing target of the raster painters. While an object is drawn and
// a rectangle is given: the object's offscreen image (made on first use;
// null when it cannot be had), the rectangle moved into it. Otherwise the
// view's target (null outside a view).
DrawDC* vcache_target_dc(RCT* rect);
DrawDC* vcache_target_dc_rect(int32_t* rect);  // top, left, bottom, right

// Rows of each copy band for an image of that height (what
// vcache_end_object copies in one transfer).
std::vector<int> vcache_band_rows(int height, int band);
