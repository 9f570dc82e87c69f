// Bitmap and PDF export: the document's page rendered into a picture and
// saved as JPG, PDF, TIF, TIF-LZW, GIF, PSD or PNG through the imaging
// kit, and the output quality question asked before it. Each type is a
// row of the export class table (exchange/expclass.cpp) pointing at its
// ExportBitmapType record below.
//
// The picture is written to a new file beside the target and renamed over
// it, so an existing file is lost neither by a failed rendering nor by a
// failed save; a failed save is reported with the path.
#pragma once

#include <cstdint>

struct DocContext;

// What the bitmap export needs of a type: the kit's format id, the bits per
// pixel rendered, and the JPEG quality set first (0: none).
struct ExportBitmapType {
    int32_t format;
    int32_t bits;
    int32_t quality;
};

extern const ExportBitmapType exp_jpg_bitmap, exp_pdf_bitmap, exp_tif_bitmap, exp_tif_lzw_bitmap, exp_gif_bitmap,
    exp_psd_bitmap, exp_png_bitmap;

// Bits 4 to 11 of the export flags: the output quality 0 .. 9.
constexpr int32_t EXP_BITMAP_QUALITY_MASK = 0xFF0;
constexpr int EXP_BITMAP_QUALITY_SHIFT = 4;
// Pixels of the longer edge per quality step: (q + 1) x 500.
constexpr int EXP_BITMAP_EDGE_STEP = 500;

// The picture's longer edge for the export flags.
int exp_bitmap_edge(int32_t flags);
// Writes the document as type `id` (a row with a bitmap record) to `path`.
// 0 in every case (a type without a record writes nothing); the outcome
// goes to `result` when given: 1 written, 0 nothing written (no rendering,
// another type), -1 the save failed (reported with string 2004).
int exp_bitmap(DocContext* doc, int id, const char* path, int32_t flags, int* result = nullptr);
// Asks for the output quality 0 .. 9, starting at `quality`: the answer, or
// a negative value when cancelled.
int exp_bitmap_ask_quality(int quality);
