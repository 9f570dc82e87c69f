// The layout of the registration marks as the settings file keeps it (the
// keys "MARKER_X", "MARKER_Y", "MARKER_COUNT" and "MARKER_TYPE" of the
// program's section; distances in whole millimetres), and the record in
// which the mark writers (plot/drivers/regmark.cpp), the mark dialog
// (ui/setup.h) and a plug-in module's mark-dialog request carry it.
#pragma once

#include <cstddef>
#include <cstdint>

// The request of the registration-mark dialog; also the record of a
// plug-in module's mark-dialog request (byte offsets as the fields).
struct MarkerParams {
    int32_t flags;          // MARKER_* bits
    uint8_t unused1[12];    //
    int32_t count;          // number of marks, 2 .. 64
    int32_t shape;          // 0 filled square, 1 cross
    uint8_t unused2[8];     //
    double dist_x, dist_y;  // distance between marks (mm), 30 .. 1300
};
static_assert(offsetof(MarkerParams, count) == 16 && offsetof(MarkerParams, shape) == 20 &&
              offsetof(MarkerParams, dist_x) == 32 && offsetof(MarkerParams, dist_y) == 40);

enum : int32_t {
    MARKER_ASK_SHAPE = 0x1,  // the dialog asks for the shape instead of the count
    MARKER_LOAD = 0x2,       // the values are read from the settings file first
    MARKER_NO_DIALOG = 0x4,  // no dialog: the values count as confirmed
};

// Reads the stored layout into the record's count, shape and distances;
// a missing key gives its default (3 marks, the square, 540 x 60 mm).
void mark_layout_read(MarkerParams* params);
// Stores the record's count, shape and distances (cut to whole mm).
void mark_layout_write(const MarkerParams* params);
