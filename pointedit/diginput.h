// The point input tool (tool 4) of the point editor: points entered one by
// one as a new loop, or inserted into a loop after its one selected point.
// The floating point follows the pointer, joined to the fixed points by a
// rubber band; each click fixes it with the current type. A history of
// the fixed points lets Edit-undo and Edit-redo step through them while
// the tool is active.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "geometry/geom.h"
#include "platform/toolkit/xvt.h"

struct DocContext;

// Message shown when more than one selected point would be replaced.
constexpr int DIGI_STR_SEVERAL_RUNS = 2028;
// Keys raising and lowering the point type.
constexpr int DIGI_KEY_TYPE_UP = 301;
constexpr int DIGI_KEY_TYPE_DOWN = 302;
// Curve points in a row beyond which a new point becomes an arc end.
constexpr int DIGI_INPUT_CURVE_LIMIT = 198;

int digi_input_begin(DocContext* doc);
int digi_input_move(DocContext* doc);
int digi_input_add(DocContext* doc, int record);
void digi_input_resume(DocContext* doc);
int digi_input_key(DocContext* doc, EVENT* ep);
void digi_input_set_type(DocContext* doc, int type);
void digi_input_next_type(DocContext* doc);
void digi_input_close_loop(DocContext* doc);
void digi_input_finish_open(DocContext* doc);
void digi_input_end(DocContext* doc);
void digi_input_undo(DocContext* doc);
void digi_input_redo(DocContext* doc);
// The rubber band from the run start to the run end, drawn in
// exclusive-or mode (drawing it twice removes it).
void digi_input_draw_band(DocContext* doc, const PathPoint* pts);
// Appends a fixed point to the history (the redo limit follows it).
void digi_input_record(const PathPoint& p);
// Removes the last fixed point; the loop goes when fewer than two remain.
void digi_input_remove_last(DocContext* doc);
