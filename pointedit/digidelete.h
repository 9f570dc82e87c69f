// Deleting the selected runs of the point editor: the deletion itself,
// which the delete and thin-out commands and the undo of pasted, contoured
// and copied points use, and the keep-ends rule of a deletion made with
// Control held.
//
// User-interface thread only.
#pragma once

#include "geometry/geom.h"

struct DocContext;

// Deletes the points of every run of digi_state()->groups; with keep_ends each run's
// first and last point stay (digi_groups_keep_ends first). A run covering
// its loop deletes the loop. The touched loops' bounds are added to
// *bounds (may be null); the loops are written back into their paths.
void digi_delete_groups(DocContext* doc, int keep_ends, DRect* bounds);
// Deselects the first and last point of every run that is not a whole
// loop and builds the runs again.
void digi_groups_keep_ends(DocContext* doc);
// Breaks every row of more than DIGI_RUN_LIMIT curve points among the n
// points: the next one becomes a selected corner point (type 3), and
// counting starts again after it.
void digi_break_curve_rows(PathPoint* points, int n);
