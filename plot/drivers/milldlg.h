// The milling option dialogs of the HPGL milling dialects: dialog 197
// "Parameter" (working speed, plunge speed, four dwell times, milling
// depth) and dialog 192 "Fräsparameter" (speeds, Z reference measured on
// the machine, milling depth, material thickness). Both work on a copy
// and hand the values back only after a valid "OK".
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

// The values of dialog 197.
struct MillWaitRecord {
    double speed;              // working speed (mm/s), DBL0
    double depth;              // milling depth (mm), DBL1
    int32_t plunge;            // plunge speed (mm/s), RINT2
    int32_t wait_up_before;    // ms, RINT3
    int32_t wait_up_after;     // ms, RINT4
    int32_t wait_down_before;  // ms, RINT5
    int32_t wait_down_after;   // ms, RINT6
};

// The values of dialog 192: the plotter settings RINT1 .. RINT6 in
// hundredths (speeds in mm/s, lengths in mm).
struct MillDepthRecord {
    int32_t rint[6];
};

// The dialogs' event handlers (application data: their working copy).
long mill_wait_dlg_cb(WINDOW dlg, EVENT* ev);
long mill_depth_dlg_cb(WINDOW dlg, EVENT* ev);
// Runs dialog 197 on rec; without a Z axis the plunge speed and the depth
// are disabled and not checked. 1 when confirmed (rec then holds the
// values), 0 after "Abbrechen" (rec unchanged).
int mill_wait_dialog(MillWaitRecord* rec, bool z_axis);
// Runs dialog 192 on rec, the same way.
int mill_depth_dialog(MillDepthRecord* rec);
// Measures the tool's Z reference on the machine ("ZI", then "OZ"): the
// reference in millimetres, 0 (after the message) when it does not answer.
double mill_z_init();
