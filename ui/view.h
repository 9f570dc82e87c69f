// Views: the services other components use of the view module.
#pragma once

#include "geometry/geom.h"
#include "platform/toolkit/xvt.h"

struct DocContext;

// Rounds a coordinate to the grid of the given step and origin.
void view_snap(double* value, double step, double origin);
// World point to window pixels (v down), clamped to 16 bits.
PNT view_world_to_window(DocContext* doc, const DPoint* pt);
// World rectangle to window rectangle {top, left, bottom, right}.
RCT view_world_to_window_rect(DocContext* doc, DRect rect);
// Refreshes the status line of the document window.
void view_update_status(DocContext* doc);
