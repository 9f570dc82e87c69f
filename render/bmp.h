// Bitmap objects: the painter and the frame of bitmap objects, the icon
// strip and the bitmap-fill module. The image services, the bitmap cache
// and the preview cache have headers of their own under render/bitmaps/.
#pragma once

#include "render/bitmaps/bmpcache.h"
#include "render/bitmaps/bmppreview.h"

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;
struct DocObject;

// Painter of bitmap objects.
void bmp_draw_object(DocContext* doc, DocObject* obj, int a, int b, int c);
// Sets a bitmap object's frame from its position and size.
void bmp_object_bbox(DocObject* obj);
// The bitmap dialog for the document's current bitmap object; nonzero
// when the object was changed.
int16_t bmp_edit_object(DocContext* doc);
// Draws cell n of the program's icon strip into a window rectangle.
struct RCT;
void bmp_strip_draw(void* strip, int a, int cell, void* window, const RCT* rect, uint32_t colour, int b);

// Start and end of the bitmap-fill module; 0.
int bmp_fill_init();
int bmp_fill_exit();

// The bitmap tool: a new bitmap object through the bitmap dialog; 1 when an
// object was inserted, else 0.
int bmp_insert_object(DocContext* doc);

// An icon strip: one bitmap resource of equal cells in rows of ten.
struct IconStrip {
    PICTURE pict;  // null when the resource could not be loaded
    int32_t cell_width;
    int32_t cell_height;
};
// Loads the strip of a bitmap resource; null when out of memory (a record
// without picture when the resource could not be loaded).
IconStrip* bmp_strip_load(int bitmap, int cell_width, int cell_height);
// Frees the strip: 0, -1 for null.
int bmp_strip_free(IconStrip* strip);
