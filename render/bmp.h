// Bitmap objects: the painter and the frame of the bitmap component.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;

// Painter of bitmap objects.
void bmp_draw_object(DocContext* doc, DocObject* obj, int a, int b, int c);
// Sets a bitmap object's frame from its position and size.
void bmp_object_bbox(DocObject* obj);
// The bitmap cache: an image made from the entry of a key (-1 none); store
// an image under a key (entry count, -1 on failure).
int32_t bmp_cache_get(const char* key);
int32_t bmp_cache_put(const char* key, int32_t image);
// Reads a BMP file image ("BM", uncompressed) at the file descriptor's
// position into a new image handle and leaves the position behind it; -1
// on failure. The caller owns the handle.
int32_t bmp_read_dib(int fd);
// Draws cell n of the program's icon strip into a window rectangle.
struct RCT;
void bmp_strip_draw(void* strip, int a, int cell, void* window, const RCT* rect, uint32_t colour, int b);

// Start and end of the bitmap cache; 0.
int bmp_cache_init();
int bmp_cache_exit();
// Start and end of the bitmap preview cache; 0.
int bmp_preview_init();
int bmp_preview_exit();
// Start and end of the bitmap-fill module; 0.
int bmp_fill_init();
int bmp_fill_exit();
