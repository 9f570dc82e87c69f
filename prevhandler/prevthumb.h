// The file manager's thumbnail of a document: a square filled white with
// the document's preview fitted into it, and its PNG form.
//
// Fitting: the target shrunk by 2 pixels on every side is the room; the
// scale is the smaller of room height / picture height and room width /
// picture width; the drawn size is the picture's size times the scale,
// truncated; the drawn picture's left = (room width - drawn width) / 2 and
// top = (room height - drawn height) / 2 (integer division, at least 0),
// counted from the target's own top left. A drawn size below one pixel
// draws nothing. The arithmetic is exact: no rounding of the scale can
// lose the last pixel.
//
// Any thread; no state.
#pragma once

#include <cstdint>
#include <vector>

#include "prevhandler/prevscan.h"

// Where a picture goes in a target.
struct PrevFit {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;  // 0: nothing is drawn
    int32_t height = 0;
};

// The place of a picture of that size in a target of that size.
PrevFit prev_fit(int32_t picture_width, int32_t picture_height, int32_t target_width, int32_t target_height);

// Scales the picture into the rectangle of the target (box filter when it
// shrinks, nearest pixel when it grows), clipped to the target.
void prev_draw_fitted(const PrevImage& picture, const PrevFit& fit, PrevImage* target);

// The thumbnail of `size` x `size` pixels: white, with the preview fitted
// into it when there is one. False when the size is below 1 or above
// PREV_MAX_THUMBNAIL, or memory fails.
constexpr int32_t PREV_MAX_THUMBNAIL = 4096;
bool prev_thumbnail(const PrevImage* preview, int32_t size, PrevImage* out);

// The picture as a PNG file image (8-bit RGB, not interlaced) appended to
// out; false when libpng fails.
bool prev_png_encode(const PrevImage& picture, std::vector<uint8_t>* out);
