// Booleans of whole path layers: uniting the pools of a layer, inserting
// the mutual crossing points of two layers, and assembling the boolean
// result of two layers from the runs between those points.
#pragma once

#include "geometry/layer.h"

// Keep codes of layr_bool_assemble, one per layer, given as (keep of the
// layer walked, keep of the other layer): (1, 1) union, (1, 0) the first
// layer of a difference, (0, 1) its second layer, (2, 2) intersection.
enum : int {
    LAYRK_INSIDE = 0,
    LAYRK_OUTSIDE = 1,
    LAYRK_BOTH_INSIDE = 2,
};

// Rebuilds the layer as the union of its pools: overlapping pools become
// their union, a pool inside another clockwise pool is absorbed (a
// counter-clockwise pool inside a clockwise one stays: it is a hole).
// Open pools and pools that lie apart stay as they are. When memory runs
// out the layer keeps what was built so far.
void layr_unite_pools(PathLayer** layer);

// The same for a layer whose paths run by the mirrored rule when inverted
// (outlines counter-clockwise, holes clockwise): its pools are united as
// their mirror image would be, and the loops made run by that rule too.
void layr_unite_pools_by_rule(PathLayer** layer, bool inverted);

// A new layer with the clockwise pools of the layer united pairwise
// (pools of other orientations are left out); adds the number of unions
// made to *count (may be null). Null for a null layer or no memory.
PathLayer* layr_unite_overlapping(PathLayer* layer, int* count, int operation);

// Inserts the mutual crossing points (code 16) of every pool of *a with
// every pool of *b into both. Returns the number of crossings inserted
// (0 for none), or a negative code when memory ran out (the points
// inserted so far stay).
int layr_insert_crossings(PathLayer** a, PathLayer** b, unsigned flags);

// A new layer (in the colour of *a) holding the kept runs of both layers
// as open pools: the runs of *a by (keep_a, keep_b), then those of *b by
// (keep_b, keep_a). Runs between crossing points are judged by the other
// layer's ray parity on both sides of the run, so that edges the layers
// share are kept once where they bound the result and dropped where they
// do not. Null when either layer is missing or no layer can be made.
PathLayer* layr_bool_assemble(PathLayer** a, PathLayer** b, int keep_a, int keep_b);
