// Tool 11 of the point editor and its two sub-tools: the corner tool (53)
// turns a rounded corner into a sharp one at the crossing of the straight
// pieces before and after it, with three handles to adjust; the run
// reduction tool (54) removes the unselected points between the first and
// the last selected point of one loop. Both show their result in
// exclusive-or mode before Enter (or the palette's apply button) makes it
// one undo step.
//
// Coordinates keep their full precision.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "geometry/geom.h"

struct DocContext;

constexpr int32_t DIGI_IA_CORNER_HANDLE = 8;
constexpr int32_t DIGI_UNDO_CORNER = 12;  // "Ecke schärfen"
constexpr int32_t DIGI_UNDO_SMOOTH = 71;  // "Kurve glätten"
constexpr int32_t DIGI_SUB_CORNER = 53;
constexpr int32_t DIGI_SUB_RUN = 54;

// The corner tool's state: whether it is active, the handle grabbed (0
// start, 1 corner, 2 end), the loop, the start and end entries and the
// corner point.
struct DigiCornerState {
    bool active;
    int grabbed;
    int loop;
    int start, end;
    PathPoint start_point, end_point;
    DPoint corner;
};
const DigiCornerState& digi_corner_state();

int digi_corner_press(DocContext* doc);
int digi_corner_drag(DocContext* doc);
int digi_corner_release(DocContext* doc);
int digi_corner_key(DocContext* doc, int ch);
// 1 when the corner was set, 0 when nothing was done.
int digi_corner_apply(DocContext* doc);
// Finds start and end around the loop's point and their corner: 1 when a
// corner was found.
int digi_corner_init(DocContext* doc, int loop, int point);
// The corner of the current start and end: 1 when the extended pieces
// meet outside both.
int digi_corner_intersect(DocContext* doc);
void digi_corner_draw(DocContext* doc);

int digi_run_press(DocContext* doc);
int digi_run_move(DocContext* doc);
int digi_run_release(DocContext* doc);
int digi_run_key(DocContext* doc, int ch);
int digi_run_apply(DocContext* doc);
void digi_run_preview(DocContext* doc);
// Leaves both sub-tools (their marks removed).
void digi_corner_tool_end(DocContext* doc);
// The repaint: the active corner and the run preview drawn again.
void digi_corner_tool_redraw(DocContext* doc);
