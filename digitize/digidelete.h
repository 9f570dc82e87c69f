// Deleting the selected runs of the point editor (built with the
// deleting, thinning and retyping tools).
//
// User-interface thread only.
#pragma once

#include "geometry/geom.h"

struct DocContext;

// Deletes the points of every run of digi_groups (keep_ends: the run's end
// points stay), a run covering its loop deletes the loop; the touched
// loops' bounds are added to *bounds.
void digi_delete_groups(DocContext* doc, int keep_ends, DRect* bounds);
