// Device contexts on cairo: the drawing targets of the screen output. A
// DrawDC is the client pixels of a toolkit window, an offscreen image
// that stands for a memory device context (a white 32-bit image of its own
// size), or a printer's page. The calls are the few device operations the drawing path needs:
// polylines of one layer as one path (even-odd fill, then a one-pixel
// pen), the transparent copy of an offscreen image, and the image's pixels
// in and out.
//
// Colours are 0xRRGGBB. Window pixel coordinates: h to the right, v down;
// the pixel (h, v) covers [h, h+1) x [v, v+1), and a point (h, v) of a path
// stands for that pixel's centre.
//
// User-interface thread only.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>

struct DrawDC;

struct DcPoint {
    int32_t h;
    int32_t v;
};
struct DcPointF {
    float h;
    float v;
};

// The window's client pixels; null when the window has none. Each drawing
// call tells the toolkit which pixels changed.
DrawDC* dc_for_window(WINDOW win);
// A printer's page: a surface of the print device whose user space is
// its device pixels (width x height), drawn through cairo; the pixels
// cannot be read or combined bit by bit (dc_blit and the masks' raster
// operations leave it as it is). The surface stays the device's. Null for
// no surface or a size below 1.
DrawDC* dc_for_page(cairo_surface_t* page, int width, int height);
// An offscreen image of that size, filled white; null for a size below 1
// or when the image cannot be had.
DrawDC* dc_create_memory(int width, int height);
// Releases the context (an offscreen image with its pixels).
void dc_free(DrawDC* dc);

int dc_width(const DrawDC* dc);
int dc_height(const DrawDC* dc);
int dc_bits_per_pixel(const DrawDC* dc);
// The colour the target shows for a colour: itself on true-colour targets.
uint32_t dc_nearest_colour(const DrawDC* dc, uint32_t rgb);
// The surface drawn on (for readers of the pixels, such as tests).
cairo_surface_t* dc_surface(DrawDC* dc);

// The polylines of one layer (counts[i] points each, taken in order from
// pts) as one path: with `filled` the figures are closed and filled
// even-odd in fill_rgb, then the path is stroked with a one-pixel pen in
// pen_rgb. Integer coordinates draw without smoothing (the device look);
// the float variant draws smoothed, unrounded. 0, or -10 without context.
int dc_poly_polyline(DrawDC* dc, const DcPoint* pts, const int* counts, int figures, bool filled, uint32_t fill_rgb,
                     uint32_t pen_rgb);
int dc_poly_polyline_f(DrawDC* dc, const DcPointF* pts, const int* counts, int figures, bool filled, uint32_t fill_rgb,
                       uint32_t pen_rgb);

// How many crossings in all an integer fill gathers at once before it
// walks its rows with a list of active edges instead; both set the same
// pixels (for tests, which compare them; SIZE_MAX restores the usual
// limit). Gives the limit before.
size_t dc_set_fill_gather_limit(size_t limit);

// Fills the whole context white.
void dc_fill_white(DrawDC* dc);
// Copies src onto dst with src's top left at (h, v); white pixels of src
// leave dst as it was, every other pixel replaces dst's. Clipped to dst.
void dc_copy_transparent(DrawDC* dst, int h, int v, DrawDC* src);

// The pixels of an offscreen image, rows top down without padding, 4 bytes
// a pixel: their size, the copy out and the copy in (0, or -10 when the
// context is none or not an image, -20 when the size does not match).
size_t dc_bits_size(const DrawDC* dc);
int dc_get_bits(DrawDC* dc, void* out, size_t size);
int dc_set_bits(DrawDC* dc, const void* bits, size_t size);
// Gives an offscreen image a new size (white); 0, -10 for a window or a
// size below 1, -20 when the image cannot be had (the old one stays).
int dc_resize(DrawDC* dc, int width, int height);

// The clipping rectangle that drawing on a window context keeps to (the
// window's, see xvt_dwin_set_clip): false when it draws unclipped, and
// always for an offscreen image.
bool dc_clip_rect(const DrawDC* dc, RCT* out);
// A printer page's outline clip: drawing on the page context keeps inside
// the figures (counts[i] points each, taken in order from pts; closed,
// even-odd) until dc_page_clip_reset, as the device's own paths do under
// its clip. 0; -10 for a context that is no page or without figures.
int dc_page_clip_polygons(DrawDC* dc, const DcPoint* pts, const int* counts, int figures);
void dc_page_clip_reset(DrawDC* dc);
// A cairo context on the context's surface that keeps to a page's outline
// clip (a window's clipping rectangle is the caller's); the caller
// destroys it. Null without a surface.
cairo_t* dc_open_cairo(DrawDC* dc);

// Tells the toolkit that [left, right) x [top, bottom) of a window context
// changed after drawing on its surface directly (nothing for an image).
void dc_changed(DrawDC* dc, long left, long top, long right, long bottom);
// Fills the whole context with a colour.
void dc_fill(DrawDC* dc, uint32_t rgb);

// Raster operations of dc_blit: the ternary operations of the Windows
// device contexts on the bits of destination, source and a solid brush.
constexpr uint32_t DC_SRCCOPY = 0x00CC0020;
constexpr uint32_t DC_BLACKNESS = 0x00000042;
constexpr uint32_t DC_WHITENESS = 0x00FF0062;
// The brush where the source is set (white), the destination elsewhere.
constexpr uint32_t DC_PAINT_THROUGH = 0x00E20746;
// The destination as it is.
constexpr uint32_t DC_DSTCOPY = 0x00AA0029;
// Combines the source rectangle (sh, sv, width, height) of src into dst at
// (h, v) by the raster operation, bit by bit on the colour values; the
// brush is brush_rgb. Clipped to both contexts. 0, or -10 without a
// context or with one that is no image.
int dc_blit(DrawDC* dst, int h, int v, int width, int height, DrawDC* src, int sh, int sv, uint32_t rop,
            uint32_t brush_rgb);

// ------------------------------------------------------------------ masks
// A mask: one bit a pixel (kept as an 8-bit alpha image), all clear when
// made. Polygons toggle the pixels they cover, so that areas covered an odd
// number of times end up set (even-odd across all polygons drawn); lines
// set the pixels under a one-pixel pen. Painting a colour through a mask
// stands for the ternary raster operations with the mask as source (set
// pixels white, clear ones black) and the colour as brush. Points as in
// dc_poly_polyline, without smoothing.
struct DcMask;
// Null for a size below 1 or when the image cannot be had.
DcMask* dc_mask_create(int width, int height);
void dc_mask_free(DcMask* mask);
int dc_mask_width(const DcMask* mask);
int dc_mask_height(const DcMask* mask);
// Toggles the pixels inside the closed polygon (even-odd). 0, -10 without
// mask.
int dc_mask_polygon(DcMask* mask, const DcPoint* pts, int count);
// Sets the pixels along the open polyline. 0, -10 without mask.
int dc_mask_polyline(DcMask* mask, const DcPoint* pts, int count);
// Sets in dst every pixel that src has set (same origin). 0, -10.
int dc_mask_merge(DcMask* dst, const DcMask* src);
// Whether the pixel is set (false outside).
bool dc_mask_is_set(const DcMask* mask, int h, int v);
// Paints through the mask with its top left at (h, v) of the context:
// DC_PAINT_THROUGH paints rgb where the mask is set and leaves the rest;
// any other operation combines brush, mask and destination by its truth
// table (DC_DSTCOPY leaves everything). Clipped to the context and its
// clipping rectangle. 0, -10 without context or mask.
int dc_mask_paint(DrawDC* dc, int h, int v, const DcMask* mask, uint32_t rgb, uint32_t rop);

// The line from a to b under a one-pixel pen combined by "not exclusive-or":
// each pixel under the pen becomes the inverse of its exclusive-or with
// pen_rgb, so a black pen inverts and the same line drawn again restores
// what was there (rubber-band lines). Clipped to the context and its
// clipping rectangle. 0, -10 without context, -20 without memory.
int dc_line_not_xor(DrawDC* dc, DcPoint a, DcPoint b, uint32_t pen_rgb);
