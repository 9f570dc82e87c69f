// Bitmap and PDF export: the document drawn into a picture of the chosen
// type (JPG, PDF, TIF, TIF-LZW, GIF, PSD, PNG) through the imaging kit, and
// the output quality question asked before it.
#pragma once

#include <cstdint>

struct DocContext;

// Writes the document as the bitmap type `id` to `path` with the export
// flags (bits 4 to 11 the quality). 0 when written.
int exp_bitmap(DocContext* doc, int id, const char* path, int32_t flags);
// Asks for the output quality 0 .. 9, starting at `quality`: the answer, or
// a negative value when cancelled.
int exp_bitmap_ask_quality(int quality);
