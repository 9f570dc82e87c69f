// Moving, rotating and copying the selected points of the point editor,
// and the small repaint helpers of its editing operations.
//
// User-interface thread only.
#pragma once

#include "geometry/geom.h"

struct DocContext;

// Points within this many places of a moved point that end exactly on it
// push it this far in x.
constexpr int DIGI_APART_PLACES = 4;
constexpr double DIGI_APART_STEP = 0.0008;

// Moves (dx, dy) or rotates (angle, about centre) the points of every run
// of digi_state()->groups, recomputes the curves and bounds, writes the loops back.
void digi_move_groups(DocContext* doc, double dx, double dy, int rotate, double angle, DPoint centre);
void digi_move_groups_filled(DocContext* doc, double dx, double dy, int rotate, double angle, DPoint centre);
// Copies every run of more than one point into a new selected loop, moved
// or rotated; the runs then describe the copies.
void digi_copy_groups(DocContext* doc, double dx, double dy, int rotate, double angle, DPoint centre);
// Repaints a world rectangle (filled view only); 0.
int digi_invalidate(DocContext* doc, const DRect* rect, int enlarge);
// The union of the rectangle and the loop's bounds.
void digi_add_loop_bounds(DRect* rect, int loop);
// An empty rectangle for digi_add_loop_bounds.
DRect digi_empty_bounds();
