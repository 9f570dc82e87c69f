// A vector temporary file (geometry/vecfile.h) rendered into a black and
// white picture: the loops filled even-odd, black figure on white. Used
// for the glyph and symbol previews of dialogs.
#pragma once

#include "platform/toolkit/xvt.h"

// Failure codes of sys_tempfile_bitmap (through `error` when given).
enum : int {
    VECBMP_ERR_OPEN = -1,    // the file cannot be opened or is no vector file
    VECBMP_ERR_MEMORY = -2,  // no memory for the points
    VECBMP_ERR_IMAGE = -3,   // no picture of that size
};

// Renders the file at `path` (a relative path lies in the temporary
// directory) into a picture of width x height pixels. With `fit` the
// header's box is fitted into the picture with a pixel of margin and the
// origin (min x, min y) and scale are returned; without it the caller's
// origin and scale are used. A point (x, y) lands on pixel
// ((x - ox) * scale + 1, height - (y - oy) * scale - 1), truncated. Null on
// failure.
PICTURE sys_tempfile_bitmap(const char* path, int width, int height, bool fit, double origin[2], double* scale,
                            int* error = nullptr);
