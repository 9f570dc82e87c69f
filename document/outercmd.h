// The outer-contour command: one new outline object around the selected
// objects (the outer boundary of their outlines, offset by the settings'
// distance, corners optionally rounded), drawn below the others in the
// settings' pen colour, with dialog 165 "Außenkontur". The settings record
// is geometry/contouter.h.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;

// Dialog 165 and its controls.
enum : int {
    DLG_OUTER_CONTOUR = 165,
    OUTER_CTL_OK = 1,
    OUTER_CTL_CANCEL = 2,
    OUTER_CTL_DISTANCE = 4,
    OUTER_CTL_ROUND = 5,
    OUTER_CTL_RADIUS = 6,
    OUTER_CTL_COLOUR = 7,
    OUTER_CTL_COLOUR_NAME = 8,
    OUTER_CTL_SWATCH = 9,
};

// Return codes of contour_outer_run.
enum : int {
    OUTER_ERR_SELECTION = -10,   // nothing selected
    OUTER_ERR_CONVERSION = -20,  // an object's outline conversion was refused
    OUTER_ERR_OBJECT = -30,      // the new object cannot be made
    OUTER_ERR_CONTOUR = -60,     // the contour engine made nothing
};

// The menu command (772): dialog 165, then the run. 0; -10 without a
// selection or settings; -20 when the dialog was cancelled (the settings
// as they were).
int contour_outer_cmd(DocContext* doc);
// Builds the outer-contour object of the selection with the settings. 0,
// or a code above (nothing is added then).
int contour_outer_run(DocContext* doc);
long contour_outer_dlg_cb(WINDOW dlg, EVENT* ev);
