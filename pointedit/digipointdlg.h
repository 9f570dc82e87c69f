// The point dialog of the point editor (dialog 171): coordinates typed in
// instead of dragged. In move mode it moves the selected points by dx, dy
// (a single point also to an absolute x, y); in rotate mode (tool 8) it
// sets the reference point and turns the selection about it; in input
// mode (tool 4) it gives the position and type of the next point. Values
// are shown in the document's display unit, angles in degrees.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;

constexpr int DIGI_DLG_POINT = 171;

// The record the dialog edits (display units).
struct DigiPointRecord {
    int32_t type;  // point type 1..5; the dialog offers 2..5
    double x, y;
    double dx, dy;   // in rotate mode dx is the angle in degrees
    char text[254];  // the selected point count
    int16_t input_mode;
    int16_t rotate_mode;
    int16_t single;  // one point only: x and y are editable
};

// The dialog's callback; the record comes as the dialog's data.
long point_dlg_cb(WINDOW dlg, EVENT* ev);
