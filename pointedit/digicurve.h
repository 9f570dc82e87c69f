// Curve runs of the point editor: every segment of a loop that touches a
// curve point (kind 4 or 5) carries three filler points (code 15) on the
// cubic spline through its run, so that drawing, hit testing and dragging
// work on plain polylines. Fillers live only in the editor's point
// buffers; they are never written back into the object.
//
// A curve run is a maximal sequence of consecutive curve points; its
// spline passes through the real point before it, its points and the real
// point after it. A run whose first curve point has kind 4 is closed.
//
// User-interface thread only.
#pragma once

#include "geometry/geom.h"

struct DocObject;

// Curve points in a row that always fit the spline's work area (a longer
// stretch is computed in pieces).
constexpr int DIGI_RUN_LIMIT = 198;

// Forces the loop's first point to PT_MOVE and its last to PT_LINE (the
// selection and kerf bits kept), then inserts three fillers into every
// segment that touches a curve point. Grows the buffer through the lock
// cache and updates the loop's count; *buffer and *index follow the
// buffer. The fillers' positions are set by digi_fill_curves. The number
// of fillers inserted, negative when the loop or its room is missing.
int digi_insert_fillers(DocObject* object, PathPoint** buffer, int loop, int* index);
// Computes the positions of all fillers of the array from the splines of
// its curve runs.
void digi_fill_curves(PathPoint* points, int count);
// Removes every entry of kind 15, keeping the others in order, and sets
// the loop's count to the number kept (the count returned).
int digi_strip_fillers(PathPoint* points, DocObject* object, int loop);
// The same on a bare array: the number kept.
int digi_strip_array(PathPoint* points, int count);
