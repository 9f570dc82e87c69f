// The outer contour: one new outline object around the selected objects,
// offset by a distance, optionally with rounded corners, in a pen colour of
// its own. Its settings live in the main section of the settings file.
#pragma once

#include "core/colour.h"

#include <cstdint>

struct DocContext;

constexpr int32_t KONTOUTS_ROUND = 0x1;  // round the corners of the outer contour

struct OuterContourSettings {
    int32_t flags;       // KONTOUTS_FLAGS
    DocContext* window;  // the document window of the running command
    double distance;     // KONTOUTS_VALUE, millimetres
    double radius;       // KONTOUTS_RVALUE, millimetres
    ColorSpec pen;       // KONTOUTS_PCOLOR_NAME, KONTOUTS_PCOLOR
    int32_t rgb;         // packed RGB value of the pen colour
};

// Module start: allocates the settings and reads them; 0, or -10 when the
// record cannot be allocated.
int contour_outer_load();
// Module end: writes the settings back and frees them; 0, or -10 when there
// are none.
int contour_outer_save();
// The settings while the module runs, null otherwise.
OuterContourSettings* contour_outer_settings();
