// Loops that neither touch nor cross, themselves or one another, need no
// overlay: every loop is one edge of the arrangement, the windings on its
// sides are those of the loops round it, and the region's loops are the
// input loops themselves. overlay_clear_region tells whether loops are
// that clear (by a margin far above the overlay's tolerance) and then
// gives the region they wind round exactly as the overlay would: the same
// loops in the same order, each from the same first point the same way
// round, with the same codes (Overlay::build, Overlay::link and
// overlay_loop_pool). Where they are not that clear it makes nothing, and
// the caller builds the overlay.
#pragma once

#include "geometry/geom.h"

#include <vector>

struct PointPool;

// A loop of points as the overlay reads it (its closing point may repeat
// its first), and a gap it is known to keep from itself (0 where none is
// known): the gap an earlier call found it clear by.
struct OvlLoopSpan {
    const PathPoint* p;
    int n;
    double clear = 0;
};

enum class OvlClear {
    MADE,       // the loops are clear: their region was appended to `out`
    NOT_CLEAR,  // some loop touches or crosses itself or another: nothing made
    NO_MEMORY,  // memory ran out (nothing appended)
};

// The region round which the loops (all of set 0) wind `sign` * w >= 1
// times, as new pools running clockwise round it (y up), appended to
// `out` when the loops are clear; `gap` (may be null) then gets the gap
// they keep, which the pools made keep from themselves too.
OvlClear overlay_clear_region(const std::vector<OvlLoopSpan>& loops, int sign, std::vector<PointPool*>& out,
                              double* gap = nullptr);

// Whether the loops are clear as overlay_clear_region asks (a triangle
// counts as known clear where it is clear of itself); with
// first_against_rest, whether the first loop is clear of itself and of
// each of the others, which may touch one another (all but the first
// must be known clear of themselves). False when memory ran out.
bool overlay_loops_clear(const std::vector<OvlLoopSpan>& loops, bool first_against_rest = false);
// Whether a loop winds round the point an odd number of times (for a
// point that lies well apart from it, as the loops that
// overlay_loops_clear finds clear do).
bool overlay_loop_surrounds(const OvlLoopSpan& loop, double x, double y);
