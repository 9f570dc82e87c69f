// The line-oriented G-code writers (languages 32, 33, 36 and 41): their
// job records, numbered-line senders and the parameter dialogs 195 (32)
// and 198 (41).
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct Drv32Record;

// Line numbers: 32 counts by 2 from 12 and restarts at 10 after 9000; 41
// from 200 by 1, restarting at 200 after 9999; 36 from 10 by 1,
// restarting at 10 after 32000.
constexpr int32_t GCODE32_LINE_FIRST = 10, GCODE32_LINE_MAX = 9000;
constexpr int32_t GCODE41_LINE_FIRST = 200, GCODE41_LINE_MAX = 9999;
constexpr int32_t GCODE36_LINE_FIRST = 10, GCODE36_LINE_MAX = 32000;

// Modal states of language 41.
enum : int32_t {
    GCODE41_AFTER_UP = -1,
    GCODE41_AFTER_DRAW = 0,
    GCODE41_AFTER_CCW = 1,
    GCODE41_AFTER_CW = 2,
};

struct Drv36Record {
    int32_t line;
};

struct Drv41Record {
    int32_t line;
    int32_t modal;            // GCODE41_AFTER_*
    int32_t z_up, z_down;     // tenths of a millimetre (dialog 198)
    int16_t numbering;        // 1: lines carry their numbers
};

// The numbered-line senders: every non-empty CR-separated piece of the
// text as its own line (32), one text as one line (41, 36).
void drv32_send_lines(const char* text);
void drv41_send_line(const char* text);
void drv36_send_line(const char* text);

// Dialog 195 on the record and the job's INIT file: 1 on "OK".
int drv32_dialog_run(Drv32Record* r);
long drv32_dialog(WINDOW dlg, EVENT* ev);
// Dialog 198 on the record's Z values: 1 on "OK" (the record holds them).
int drv41_dialog_run(Drv41Record* r);
long drv41_dialog(WINDOW dlg, EVENT* ev);
