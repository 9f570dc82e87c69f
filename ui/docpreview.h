// The document as a picture: the page painted into an image through the
// ordinary window paint (the preview the document writer stores and the
// bitmap export writes), a stored BMP block read back into an image, and
// the placeholder drawn for objects whose content cannot be shown.
//
// docwin_render_dib (declared in ui/docwin.h with the document windows)
// borrows the document's own context: it sets a view that fits the page
// into an offscreen image, paints, and puts every borrowed view field back
// before it returns. The window must not be painted meanwhile.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "geometry/geom.h"

struct DocContext;
struct DocObject;

// The size of the page's picture for a longest edge: the longer side of
// the page gets `edge` pixels, the other its share, truncated (at least
// one pixel). False for a page without a positive size.
bool docwin_dib_size(const DocContext* doc, int edge, int* width, int* height);

// Bit 1 of docwin_render_dib's flags: the drawing record's mode word gets
// DOCWIN_DIB_RECORD_FLAG, so that modules drawing on the paint messages can
// tell the export's picture from the preview.
constexpr int DOCWIN_DIB_MARK = 0x2;
constexpr int32_t DOCWIN_DIB_RECORD_FLAG = 0x8;

// Reads a BMP file image of `size` bytes at the file's position into a new
// image (render/bitmaps/bmpimage.h). The file position ends `size` bytes
// further whatever happens. -1 when the block is short, longer than the
// rest of the file, does not start with "BM" or cannot be decoded.
int32_t docwin_read_bmp_block(FILE* f, int64_t size);

// The placeholder: the world rectangle framed in black with both
// diagonals, on the context's own drawing target (draw_dc), or on its
// window when it has none. The object is not read.
void docwin_draw_cross_frame(DocContext* doc, DocObject* obj, const DRect* rect);
