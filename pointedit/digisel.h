// Selection of loops and points in the point editor and the table of runs
// (maximal sequences of consecutive selected points of one loop) that the
// editing operations, the drag tools and the undo records work on.
//
// A point is selected by PTF_SELECTED in its code; filler points are never
// selected and neither start nor break a run. Points are selected only in
// selected loops (DLF_SELECTED); DLF_HAS_SELECTED follows the points when a
// loop is released after a change.
//
// The table digi_state()->groups is built on demand: users that find it empty build
// it, use it and free it; users that find it built leave it.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "geometry/geom.h"

struct DocContext;
struct DocObject;

// Flags of a run (DigiGroup::flags).
enum : uint32_t {
    DGF_FIRST = 0x1,         // the run begins at the loop's first point
    DGF_LAST = 0x2,          // the run reaches the loop's last real point
    DGF_WHOLE = 0x4,         // with 1 and 2: the run covers the loop
    DGF_CURVE_START = 0x10,  // its first point or the real point before it is a curve point
    DGF_CURVE_END = 0x20,    // its last point or the real point after it is a curve point
};

// The pick radius in pixels.
constexpr int DIGI_PICK_PIXELS = 8;

// The run containing the record's cur_point of cur_loop is its
// current_group, set by a build that finds it.

// Nearest loop segment within 8 pixels of the pointer: the loop or -1; the
// hit (loop, point, on-point flag, foot) is stored in the editor's record.
int digi_hit_segment(DocContext* doc);
// Whether a point of a selected loop or the outline of any loop lies
// within the pick radius of the world position (what a press there picks).
bool digi_loops_at(DocContext* doc, DPoint at);
// Rectangle selection with the window's rubber band (doc->rubber_band).
void digi_select_rect(DocContext* doc);
// Builds digi_state()->groups from the selected points.
void digi_groups_build(DocContext* doc);
// One whole-loop run per selected loop; the total point count of them.
int digi_groups_from_loops(DocContext* doc);
void digi_groups_free();
// The fixed points on either side of run `group`.
void digi_group_anchors(int group, int* before, int* after, const PathPoint* points, int count);
// The box of all selected points: 1, or 0 (the box untouched) without any.
int digi_selection_bounds(DocContext* doc, DRect* out);
// Selected loops of the edited object; *last the last one's index (-1).
int digi_count_selected_loops(DocObject* object, int* last);
// Shows the colour of the only selected loop in the property panel.
void digi_show_loop_colour(DocContext* doc, DocObject* object);
// Whether a point code is a curve point (kind 4 or 5).
inline bool digi_is_curve(int32_t code)
{
    const int32_t k = pt_kind(code);
    return code != PT_SPLINE_FILL && (k == PT_SPLINE_CLOSED || k == PT_SPLINE);
}
