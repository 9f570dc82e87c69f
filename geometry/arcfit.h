// Arc fitting on glyph point lists: circles through three points, and the
// rewriting of three-point arcs in glyph outlines into spline runs on the
// same circle.
#pragma once

#include "geometry/geom.h"
#include "geometry/plane.h"

#include <cstdint>

// One outline point of fonts and logos (stored as 10 bytes: int16 code,
// float x, float y). Codes as for path points.
struct GlyphPoint {
    int16_t code;
    float x;
    float y;
};

// The circle through a (start), b (middle) and c (end). 1, or 0 when the
// points admit no circle or out is null.
int arc_fit_circle(PathPoint a, PathPoint b, PathPoint c, ArcInfo* out);
// The same for list[i], list[i+1], list[i+2]; `end` (the end of the run)
// is not consulted.
int arc_fit_circle_at(const GlyphPoint* list, int i, int end, ArcInfo* out);

// Rewrites the three-point arcs of the list (runs of code 7) in place into
// runs of spline points (code 5) on the fitted circle; an arc whose circle
// cannot be fitted becomes straight segments. A run is rewritten only while
// the list has room for 50 more points (count < capacity - 50). Returns the
// new count, or 0 when the work buffer cannot be had (list unchanged).
int arc_points_to_spline(GlyphPoint* list, int count, int capacity);
