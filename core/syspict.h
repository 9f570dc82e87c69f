// Small pictures for dialogs and panels: the preview picture a logo file
// or a BMP file carries, the program's bitmap resources, the blit of a
// picture into a window with a colour and one of four raster modes, and
// outlines rendered into black-and-white pictures.
//
// Stored forms read here (read only, every offset and size checked
// against the file's length in 64-bit arithmetic):
//   logo file (exchange/logo.h): int16 version at 4; versions 0x400 and
//     0x500 keep the offset of their preview at 32 (int32), version 0x300
//     right behind its 6-byte point records: 46 + 6 x (point count at 6);
//     no other version has a preview;
//   the preview, and a plain BMP file from offset 0: "BM", int32 size of
//     the whole BMP file at 2, then the information header and the rows.
// Files are opened by their path; the current directory is never changed.
// User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DrawDC;

// Raster modes (flags & SYS_BITMAP_MODE_MASK): which ternary operation of
// the drawing layer combines the picture with the target.
enum : int32_t {
    SYS_BITMAP_COPY = 0,       // copy; with a mode value: exclusive or
    SYS_BITMAP_DARKEN = 1,     // coloured pixels darken, white ones leave the target; with a value: erase
    SYS_BITMAP_XNOR = 2,       // not (source xor destination)
    SYS_BITMAP_MERGE = 3,      // not source or destination; with a value: source or destination
    SYS_BITMAP_MODE_MASK = 0xFFF,
    SYS_BITMAP_OWN_PALETTE = 0x4000,  // load with the bitmap's own palette (true colour here: no effect)
    SYS_BITMAP_STRETCH = 0x8000,      // stretch the whole picture into the rectangle
};

// The resource number that asks sys_make_preview_pict for a file.
constexpr int SYS_PICT_FROM_FILE = -1;

// Offsets of the logo layouts this module reads.
constexpr int SYS_LOGO_VERSION_AT = 4;
constexpr int SYS_LOGO_COUNT_AT = 6;
constexpr int SYS_LOGO_PREVIEW_AT = 32;
constexpr int SYS_LOGO_OLD16_HEAD = 46;
constexpr int SYS_LOGO_OLD16_POINT = 6;

// Where the preview of a logo file of `size` bytes starts, from its first
// bytes (at least 36 are needed for versions 0x400 and 0x500, 10 for
// 0x300): the offset, or -1 for no preview (another version, a short
// header, an offset at or past the end).
int64_t sys_logo_preview_offset(const uint8_t* head, size_t have, uint64_t size);

// A picture from a BMP file image inside `data` at `offset`: the BMP's own
// size field is checked against what is left of the data. Null when it
// does not start with "BM", lies about its size or cannot be decoded.
PICTURE sys_pict_from_bmp(const uint8_t* data, size_t size, uint64_t offset);
// The picture of logo or BMP file bytes: a name containing ".LGO" (as
// written) is a logo file, any other a BMP file.
PICTURE sys_pict_from_file_bytes(const char* name, const uint8_t* data, size_t size);

// With a resource number other than SYS_PICT_FROM_FILE the picture of the
// program's bitmap resource of that number; with SYS_PICT_FROM_FILE the
// preview picture of the file at `path` (a relative path lies in the logo
// directory). Null when the resource or file is missing, the logo version
// has no preview or the data is no BMP.
PICTURE sys_make_preview_pict(int resource, const char* path);
// Destroys a picture; null is ignored.
void sys_free_pict(PICTURE pict);
// The pixel size of bitmap resource `resource`: 0, or -10 when there is
// none (the outputs then untouched).
int sys_bitmap_res_size(int resource, int* width, int* height);

// A bitmap resource prepared for drawing with a colour and a raster mode.
struct BitmapDraw {
    PICTURE bitmap;      // the resource's picture
    void* palette;       // always null: every target is true colour
    int32_t flags;       // raster mode in the low 12 bits, SYS_BITMAP_OWN_PALETTE, SYS_BITMAP_STRETCH
    int16_t mode_value;  // the variant of the mode
    COLOR color;         // the colour of a one-bit bitmap's black pixels
    int16_t source_y;    // the bitmap point drawn at the target's top left
    int16_t source_x;
};
// A record for bitmap resource `resource`; null when it is missing or
// memory fails.
BitmapDraw* sys_bitmap_draw_create(int resource, COLOR color, int mode_value, int flags);
// Frees the record with its picture; null is ignored.
void sys_bitmap_draw_free(BitmapDraw* record);

// The ternary operation of a raster mode and mode value.
uint32_t sys_raster_op(int mode, int mode_value);

// Draws the record's bitmap into the target rectangle: on `device` when
// one is given, else on the window's pixels (`kind` told a native window
// from a toolkit window; both are one here). 0, or -10 without a target
// or bitmap.
int sys_blit_bitmap(WINDOW win, int kind, const BitmapDraw* record, const RCT* target, DrawDC* device);
// The same for a picture: `source` is the picture point drawn at the
// target's top left (unless stretching); a negative coordinate moves the
// target instead. A picture of only black and white pixels (a one-bit
// bitmap) is drawn in `color` on white. A null picture draws nothing.
int sys_draw_bitmap(WINDOW win, int kind, PICTURE pict, PNT source, const RCT* target, COLOR color, int mode_value,
                    int flags);
// The same onto a drawing context (the shared part of both).
int sys_draw_bitmap_dc(DrawDC* dc, PICTURE pict, PNT source, const RCT* target, COLOR color, int mode_value,
                       int flags);

// A point of an outline: code 1 starts a contour.
struct PictOutlinePoint {
    int16_t code;
    int16_t x;
    int16_t y;
};
// Renders the outline into a picture, black figure (and outline) on white,
// nested contours as holes; its rectangle {min y, min x, max y + 1, max x
// + 1} goes to `rect`. With a positive count y grows upwards, with a
// negative one (the count is its absolute value) downwards. Null for no
// points or no memory.
PICTURE sys_outline_bitmap(const PictOutlinePoint* points, int count, RCT* rect);

// A drawing bracket on a window's pixels: its context, clipped to the
// toolkit's clipping rectangle of the window, and a memory context to
// prepare pictures in.
struct NativeDraw {
    DrawDC* dc;
    DrawDC* memory;
};
// Null when the window has no pixels or memory fails.
NativeDraw* sys_begin_native_draw(WINDOW win);
// Releases both contexts; null is ignored.
void sys_end_native_draw(NativeDraw* draw);

// A new drawing context holding the picture's pixels; null without one.
DrawDC* sys_pict_to_dc(PICTURE pict);
// A new picture of a drawing context's pixels; null without one.
PICTURE sys_pict_from_dc(DrawDC* dc);
