// The feed-controlled G-code writer with handshake (language 48): its job
// record and path queue, the number form, the flush, the handshake and
// the key hook chained behind the application's native hook.
#pragma once

#include "geometry/geom.h"
#include "platform/toolkit/xvt.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int DRV48_TEXT_SIZE = 512;

// Kinds of queued elements.
enum : int32_t { DRV48_MOVE = 1, DRV48_LINE = 2, DRV48_ARC = 7 };

struct Drv48Element {
    int32_t kind;       // DRV48_*
    DPoint end;         // millimetres after the output shift
    DPoint centre;      // arcs
    int16_t clockwise;  // arcs
    double length100;   // length x 100
    double feed;
    int32_t smooth;     // the path runs on at the end: its angle there is 170 degrees or more
    int32_t from_arc;   // queued by the arc hook
};

struct Drv48Record {
    int32_t first_path;    // 1 after the job start, cleared at the first lowering
    int32_t in_arc;        // 1 while the arc hook runs
    int32_t key_released;  // the user typed "1"
    double feed;
    double radius_factor, arc_factor, line_factor;
    char init[DRV48_TEXT_SIZE], end[DRV48_TEXT_SIZE], up[DRV48_TEXT_SIZE], down[DRV48_TEXT_SIZE];
    std::vector<Drv48Element> queue;  // the open path
    int16_t hook_installed;           // the key hook is installed (job start to job end)
};

// "%.2lf" without trailing zeros and point; "0" for nothing left.
void drv48_format_number(double value, char* out, size_t size);
// Writes the queued path and empties the queue. 0.
int drv48_flush();
// Sends "JN9999" and, on a port that answers, waits for the byte "1" (or
// a "1" typed in any window). 0.
int drv48_handshake();
// The native message hook of a job: the hook it was installed over runs
// first; a typed "1" releases the handshake. It never takes the message.
long drv48_key_hook(WINDOW win, long msg, intptr_t p1, intptr_t p2, long* result);
