// The image services: every bitmap the program reads, keeps, draws, prints
// or stores passes through these as an ImageHandle. They decode bitmap
// files through the imaging kit (platform/imaging), keep CMYK images or
// convert them, reduce images to preview size, read and write BMP file
// images inside other files, hand out palettes and raster rows, and display
// images with clipping and mirroring.
//
// The creator of a handle owns it and releases it with bmp_free.
// Operations that change an image change it in place unless they say they
// return a new handle. Every operation answers its failure value for a
// negative handle without asking the kit.
//
// Threads: the user-interface thread, and the file dialogs' preview worker,
// which loads and frees images of its own; the kit's handle table is
// locked, and the only shared value read here is the preview size limit.
#pragma once

#include "platform/imaging/image.h"

#include <cstdint>
#include <cstdio>

struct FILE_SPEC;
struct DocContext;
struct DrawDC;
struct RCT;
struct DRect;

// An image of the kit, -1 for none.
typedef int32_t ImageHandle;

// Load flags of bmp_load.
enum : int {
    BMP_LOAD_PREVIEW = 0x2,  // reduce to the preview size limit
    BMP_LOAD_KEEP_CMYK = 0x20,
};

// The resolution that stands for an unknown one (dots per inch).
constexpr int BMP_DEFAULT_DPI = 300;
// The bitmap file filter: pairs of label and pattern separated by "|",
// and the size of the buffer bmp_file_filter fills.
constexpr int BMP_FILE_FILTER_SIZE = 152;

// Decodes the file into a new image; negative: the kit's failure code.
// Without BMP_LOAD_KEEP_CMYK a 32-bit (CMYK) image is replaced by its RGB
// copy; with BMP_LOAD_PREVIEW the image is reduced towards the preview size
// limit of the preview cache. A failure goes to the log with its reason.
ImageHandle bmp_load(const FILE_SPEC* fs, int flags);
// Releases the image unless the handle is -1; 0.
int bmp_free(ImageHandle image);

// The image's information header (resolutions in dpi); a 0 horizontal
// resolution is first set to 300 in the image. 0; -10 for no image, -20
// without a record, -30 when the kit has no information.
int bmp_get_info(ImageHandle image, BmpInfoHeader* out);
// The header of a file without decoding it (0 horizontal resolution: 300).
// 0; -10 without a record, -30 when the kit fails.
int bmp_file_info(const FILE_SPEC* fs, BmpInfoHeader* out);

// Bits per pixel, -1 for no image.
int bmp_bits(ImageHandle image);
// Horizontal and vertical resolution in dpi, 300 when unknown or no image.
int bmp_resolution(ImageHandle image);
int bmp_resolution_y(ImageHandle image);
// Overwrites each resolution whose new value is above 0; 0, -10 no image.
int bmp_set_resolution(ImageHandle image, int x_dpi, int y_dpi);
// Bytes of a pixel row: of the image (-1 for no image), and of a width and
// depth ((width x bits + 31) / 32 x 4).
int bmp_row_bytes(ImageHandle image);
int bmp_stride(int width, int bits);
// Stride x height + 54, plus 4 x 2^bits below 24 bits; 0 for no image.
int64_t bmp_dib_size(ImageHandle image);

// A new image with the same pixels; -1 for no image or no DIB.
ImageHandle bmp_copy(ImageHandle image);
// For a 32-bit image: a new RGB image converted from it; -1 for any other
// image or on failure.
ImageHandle bmp_cmyk_to_rgb(ImageHandle image);
// A new image of that size: below 24 bits a grey table from black to white,
// pixels white below 32 bits and 0 (no ink) at 32. Depths 1, 4, 8, 24 and
// 32. -1 for a size or depth that cannot be made.
ImageHandle bmp_create_blank(int width, int height, int bits);
// A new 24-bit image of a cairo image surface's pixels; -1 without one.
ImageHandle bmp_from_ddb(cairo_surface_t* bitmap);

// Turns the image counter-clockwise by the angle, truncated to whole
// degrees and brought into 0..360; the handle.
ImageHandle bmp_rotate(ImageHandle image, double degrees);
// Makes the image grey, lightened by percent x 127 / 100; the handle.
ImageHandle bmp_make_grey(ImageHandle image, int percent);

// The colour table as red, green, blue triples (3 x 256 bytes); nothing is
// copied for an image without a table. 0; -10 for no image, -20 without a
// buffer or information.
int bmp_get_palette(ImageHandle image, uint8_t* rgb);
// One pixel row (row 0 at the top) in the image's stored form; a length
// below 1 asks the kit for the row's length first. Bytes copied; -10
// without a buffer or for no image.
int bmp_get_row(ImageHandle image, int row, uint8_t* buffer, int length);

// A logical palette of 8-bit entries.
struct BmpPalette {
    uint16_t version;  // 0x300
    uint16_t count;
    struct {
        uint8_t red, green, blue, flags;
    } entry[256];
};
// With a count, entry i takes the colour-table entry i of the packed DIB
// (header first, table behind it); with 0, a fixed 256-colour palette.
// Null when memory fails. Free it with bmp_free_palette.
BmpPalette* bmp_create_palette(const uint8_t* dib, int count);
void bmp_free_palette(BmpPalette* palette);
// biClrUsed when set, else 2^bits below 24 bits, else 0; 0 for no header.
int bmp_dib_colour_count(const uint8_t* dib);

// Writes the image as a BMP file image at the file's position (a CMYK image
// as its RGB copy), exactly bmp_dib_size bytes. 0; -10 when no buffer could
// be allocated, -20 when the write failed, -30 when the kit could not save
// the image; nothing for no image.
int bmp_write_dib(FILE* f, ImageHandle image);
// Reads a BMP file image (uncompressed, 40-byte header) at the file's
// position into a new image and leaves the position behind it; -1 on
// failure. Sizes are checked before anything is read into memory.
ImageHandle bmp_read_dib(FILE* f);

// Copies the bitmap file filter into a buffer of BMP_FILE_FILTER_SIZE bytes.
int bmp_file_filter(char* buffer);

// ---------------------------------------------------------------- display
//
// Device contexts are the drawing layer's (platform/draw): window pixels or
// offscreen images. Raster operations are those of the kit (0: a copy).

// Displays the image stretched to the pixel rectangle (top, left, bottom,
// right). A rectangle given right to left or bottom to top is normalised
// and the image mirrored in place (on the caller's image). 1; 0 without a
// context or an image.
int bmp_display(DrawDC* dc, const RCT* rect, ImageHandle image, uint32_t rop);
// The same for a world rectangle of a document window, mapped in double
// precision (pixel coordinates may pass 16 bits) and clipped to the client
// area; only the visible part of the image is worked out and shown. 1; 0
// when nothing is visible or without context or image.
int bmp_display_world(DocContext* doc, DrawDC* dc, ImageHandle image, const DRect* world, uint32_t rop);
// Chooses the context and displays: a given context; else with a document
// the screen view cache's target for the rectangle (which may move the
// rectangle into an object's offscreen image); else the print job's
// target. 0.
int bmp_draw_dc(DocContext* doc, ImageHandle image, const RCT* rect, DrawDC* dc, uint32_t rop);
// As bmp_draw_dc for a world rectangle (the view's target is taken without
// moving anything), then bmp_display_world. 0.
int bmp_draw_world(DocContext* doc, ImageHandle image, const DRect* world, DrawDC* dc, uint32_t rop);
// Stretches the whole image into the rectangle, clipped to the context. 1;
// 0 without context or image.
int bmp_stretch_dib(DrawDC* dc, const RCT* rect, ImageHandle image, uint32_t rop);

// The rectangle an image of w x h pixels takes in a preview area whose
// inner part (2 pixels in from every edge) has the given size: left, top,
// width, height in *out, from the area's corner. The longer side fills the
// inner part; the other is centred (a left edge at least 2).
void bmp_preview_fit(int inner_w, int inner_h, int w, int h, int out[4]);
// Draws into a preview area of w x h pixels: white inside a 2-pixel
// margin, the image fitted (stretch: filling the inner area), or a black
// cross for a negative image. 0.
int bmp_draw_preview(cairo_t* cr, int w, int h, int32_t image, int stretch);

// Flags of bmp_draw_hbitmap and bmp_draw_resource.
enum : int {
    BMP_AT_POSITION = 0x1,    // draw at (x, y) as given
    BMP_FROM_POSITION = 0x2,  // align from (x, y) instead of from 0, 0
    BMP_ALIGN_RIGHT = 0x4,
    BMP_ALIGN_BOTTOM = 0x20,
    BMP_CENTRE_H = 0x40,
    BMP_CENTRE_V = 0x80,
};
// No transparent colour: a plain copy.
constexpr int32_t BMP_OPAQUE = -1;
// Draws a bitmap (an offscreen context) into the context: unless
// BMP_AT_POSITION it is aligned inside the context (centred, right or
// bottom aligned by the flags). With a colour (0xRRGGBB) every pixel of
// that colour stays transparent. 1; 0 without contexts.
int bmp_draw_hbitmap(DrawDC* dc, DrawDC* bitmap, int32_t transparent, int flags, int x, int y);
// The same with an image resource of the program; 0 when it is missing.
int bmp_draw_resource(DrawDC* dc, int resource_id, int32_t transparent, int flags, int x, int y);
// Copies the source rectangle over the destination, leaving every source
// pixel of the colour (0xRRGGBB) transparent: a mask from the source with
// the colour as background, then (destination XOR source) AND mask, XOR
// source. 1; 0 without contexts or memory.
int bmp_blt_transparent(DrawDC* dst, int x, int y, int width, int height, DrawDC* src, int sx, int sy, uint32_t colour);
