// The little-endian packet writer for punching machines (language 31) and
// its parameter dialog 194.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

// Packets carry coordinates, the radius, speed x 10 and tool size x 10 as
// signed 16-bit values; a value outside stops the job.
constexpr long PUNCH_MIN = -32768;
constexpr long PUNCH_MAX = 32767;

// Scrap removal.
enum : int32_t { PUNCH_SCRAP_NONE = 0, PUNCH_SCRAP_LOOP = 1, PUNCH_SCRAP_LETTER = 2 };

// The job record of language 31 (the writer record from phase 1 to 2).
struct Drv31Record {
    int32_t counter;          // packet counter
    int32_t last_x, last_y;   // last position (device units)
    double speed, tool_size;  // dialog units, sent x 10
    int32_t tool_kind;        // 0 round, 1 square, 2 rectangle along X, 3 along Y
    int32_t compensation;     // 0 none, 1 slot, 2 left, 3 right
    int32_t stroke_rate;      // 0 no change, 1 low, 2 high
    int32_t lubrication;      // 0 no change, 1 on, 2 off
    int32_t scrap_removal;    // PUNCH_SCRAP_*
    int16_t scrap_pending;
};

// The record from the plotter settings' RINT1..RINT5, and back.
void punch_from_settings(Drv31Record* r);
void punch_to_settings(const Drv31Record& r);
// Dialog 194 on the record: 1 on "OK" (the record holds the values), 0 on
// "Abbrechen" (the record is as it was).
int drv31_dialog_run(Drv31Record* r);
// The event handler of dialog 194.
long drv31_dialog(WINDOW dlg, EVENT* ev);
