// The PostScript writer: the text a PostScript print job (and the bitmap
// painter of an export) writes for each object: its colour line, the clip
// rectangle, the path operators of its outlines through a point buffer,
// image blocks for bitmaps and the brackets of embedded EPS data.
//
// The writer keeps no state of its own: it works on the print record
// (plot/print/print.h) and writes line by line through the bound
// output's send hook (plot_job().hooks.drv_send): a text line with length 0,
// binary data with its byte count. The short operators (m, L, c, k, f, *u,
// *U, BeginEPSF, EndEPSF) are the procedures of the document prolog that
// the EPS writer's template defines. User-interface thread only.
#pragma once

#include "geometry/geom.h"

#include <cstdint>

struct DocContext;
struct DocObject;
typedef int32_t ImageHandle;

// Flags of ps_bitmap.
enum : int {
    PSB_LAB = 0x40,          // 24-bit pixels written as Lab-style triples
    PSB_BINARY_DATA = 0x80,  // ps_put_*: bytes instead of hex digits
    PSB_NO_CLIP = 0x100,     // no page clip before the image
    PSB_EXPORT = 0x200,      // export mode: placement from the export driver, hex data
};

// Broadcasts EV_PS_OBJECT_BEGIN; when no subscriber answers, writes the
// current print colour as "c m y k k".
int ps_object_begin(int32_t value, DocObject* obj);
// Broadcasts EV_PS_OBJECT_END; the broadcast's answer.
int ps_object_end(int32_t value, DocObject* obj);

// Writes a clip rectangle around the world rectangle (millimetres), or
// around the whole page without one; nothing while the record's flags have
// PRF_NO_CLIP.
void ps_clip_rect(const DRect* rect);

// Appends the point, scaled to output units, to the record's buffer: 1
// when the buffer must be flushed now, else 0.
int ps_path_point(const PathPoint* point);
// Writes the buffered points; obj null or unfilled draws outlines. With
// last set the path ends (filled: "f *U", else "stroke") and the buffer
// is emptied; without it the buffer keeps its last point and the next
// flush continues the path from there.
void ps_path_flush(DocObject* obj, int last);
// Empties the buffer.
void ps_path_reset();

// A bitmap at a box of the plot document in the PostScript output: moved
// by the job's output offsets, then ps_bitmap.
void ps_place_bitmap(ImageHandle image, const DRect* box, int flags);

// Writes the image block of a bitmap into the rectangle (millimetres):
// 0, -10 for no image, or the failure of the image information.
int ps_bitmap(ImageHandle image, const DRect* rect, int flags);
// Writes its pixel rows, the bottom row first (hex lines, or binary blocks
// when the record asks for binary data outside export mode): 0, -1 or -2 when memory fails, -3 when the palette
// memory fails.
int ps_bitmap_rows(ImageHandle image, int flags);

// Put one pixel into the line buffer at pos (hex digits unless binary) and
// return the next position.
int ps_put_rgb(char* line, int pos, const uint8_t* rgb, int flags);
int ps_put_cmyk(char* line, int pos, const uint8_t* cmyk, int flags);
int ps_put_lab(char* line, int pos, const uint8_t* bgr, int flags);

// "BeginEPSF" / "EndEPSF" on a PostScript print device: 0; else -19.
int ps_begin_epsf(DocContext* ctx);
int ps_end_epsf(DocContext* ctx);
