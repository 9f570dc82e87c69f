// Splitting, joining and closing the point editor's loops and moving a
// loop's start point. The palette's close, join and start-point commands
// are digi_close_loop, digi_join_cmd and digi_start_point_cmd
// (pointedit/digitools.h); the key S is digi_start_point (pointedit/digi.h).
//
// User-interface thread only.
#pragma once

#include <cstdint>

struct DocContext;

// Undo actions (menu text 5100 + action).
constexpr int32_t DIGI_UNDO_SPLIT = 6;  // "Loop auftrennen"
constexpr int32_t DIGI_UNDO_JOIN = 7;   // "Loops verbinden"
constexpr int32_t DIGI_UNDO_START = 1;  // "Verschieben"
// The catch distance of loop ends in window pixels.
constexpr int DIGI_JOIN_PIXELS = 8;
// Points a joined loop may hold, with the reserve of a buffer.
constexpr int DIGI_JOIN_MAX = 10000;

// Tool 12: a press on a loop splits it at the hit (digi_state()'s last
// segment hit); 1.
int digi_split_cmd(DocContext* doc);
// The split itself, without undo: 1 when split, 0 when refused (no hit,
// the loop's last point, or a point hit on its first point).
int digi_split_loop(DocContext* doc);
// Joins two selected loop ends (one end and the nearest end of another
// selected loop, or the ends of two runs); with record an undo entry. 1
// when joined, 0 when refused.
int digi_join_loops(DocContext* doc, int record);
// The single selected point of a closed loop becomes its first point:
// 0; -10 without a window, -20 without an object, -25 without a fitting
// run (a beep). An open loop is refused, so that it is never cut in two.
// Without record no undo entry of its own.
int digi_set_start_point(DocContext* doc, int record = 1);
