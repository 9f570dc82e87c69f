// Views: the services other components use of the view module.
#pragma once

#include "geometry/geom.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;

// Rounds a coordinate to the grid of the given step and origin.
void view_snap(double* value, double step, double origin);
// World point to window pixels (v down), clamped to 16 bits.
PNT view_world_to_window(DocContext* doc, const DPoint* pt);
// World rectangle to window rectangle {top, left, bottom, right}.
RCT view_world_to_window_rect(DocContext* doc, DRect rect);
// A path point to window pixels by the same mapping, not clamped to 16
// bits (only kept inside the 32-bit range), truncated toward zero; the
// float variant unrounded.
struct PathPoint;
void view_path_point_to_window(DocContext* doc, const PathPoint* pt, int32_t* h, int32_t* v);
void view_path_point_to_window_f(DocContext* doc, const PathPoint* pt, float* h, float* v);
// Refreshes the status line of the document window.
void view_update_status(DocContext* doc);
