// Bitmap objects: the painter and the frame of bitmap objects, the icon
// strip and the bitmap-fill module. The image services, the bitmap cache
// and the preview cache have headers of their own under render/bitmaps/.
#pragma once

#include "render/bitmaps/bmpcache.h"
#include "render/bitmaps/bmppreview.h"

#include <cstdint>

struct DocContext;
struct DocObject;

// Painter of bitmap objects.
void bmp_draw_object(DocContext* doc, DocObject* obj, int a, int b, int c);
// Sets a bitmap object's frame from its position and size.
void bmp_object_bbox(DocObject* obj);
// Draws cell n of the program's icon strip into a window rectangle.
struct RCT;
void bmp_strip_draw(void* strip, int a, int cell, void* window, const RCT* rect, uint32_t colour, int b);

// Start and end of the bitmap-fill module; 0.
int bmp_fill_init();
int bmp_fill_exit();
