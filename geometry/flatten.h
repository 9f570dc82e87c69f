// Curve flattening: turns the curved pieces of a point pool (spline runs,
// three-point arcs, circles, cubic Bezier segments) into the points an
// output or a geometric algorithm can handle, under a request that says
// which kinds are flattened, how finely, which codes the new points carry
// and which arcs survive as arcs. Its companion collapses runs of sampled
// arc points back into three-point arcs.
#pragma once

#include "geometry/geom.h"
#include "geometry/plane.h"
#include "geometry/pool.h"

#include <cstdint>
#include <vector>

// Request flags.
enum : uint32_t {
    FLAT_CONSUME = 0x1,           // the source is handed over (returned or freed)
    FLAT_SPLINES = 0x4,           // spline runs are sampled, else their knots copied
    FLAT_SPLINE_ARCS = 0x8,       // spline segments become three-point arcs
    FLAT_SPLINE_FIXED = 0x10,     // a fixed number of steps per spline segment
    FLAT_KNOT_CODES = 0x20,       // inner knots keep code 4 or 5
    FLAT_ARCS = 0x40,             // three-point arcs are sampled, else copied
    FLAT_ARC_FIXED = 0x80,        // a fixed angle step for arcs
    FLAT_CIRCLES = 0x200,         // circles are sampled, else copied
    FLAT_CIRCLE_FIXED = 0x400,    // a fixed number of points per circle
    FLAT_ARC_RANGE = 0x800,       // arcs whose radius lies in the kept range stay arcs
    FLAT_BEZIER_LINES = 0x1000,   // Bezier segments are sampled, else copied
    FLAT_SPLINE_BEZIER = 0x2000,  // spline segments become Bezier segments
    FLAT_FIND_CIRCLES = 0x4000,   // a closed spline pool that is a circle becomes a circle record
    FLAT_NO_SECOND_PASS = 0x10000000,
};

// The flattening request. Plug-in modules hand their own copy of it in a
// fixed 76-byte layout; the plug-in host translates that into this record.
struct OutlineContainer;

struct FlattenParams {
    uint32_t flags;
    PointPool* source;
    PointPool* result;      // out
    int32_t spline_code;    // code of generated spline points
    int32_t arc_code;       // code of generated arc points
    int32_t circle_code;    // code of generated circle points
    int32_t spline_steps;   // fixed steps per spline segment (0 means 5)
    int32_t arc_steps;      // fixed steps per full turn of an arc (0 means 24)
    int32_t circle_points;  // fixed points per circle (0 means 16)
    double spline_res;      // spline resolution; Bezier segments use it too
    double arc_res;
    double circle_res;
    double max_arc_radius;  // largest radius kept as an arc (0: no upper limit)
    double min_arc_radius;  // smallest radius kept as an arc (0: no lower limit)
};

// Flattens req->source into a new pool, stored in req->result and
// returned. With FLAT_CONSUME the source is returned itself when it holds
// none of the selected curve kinds, and freed otherwise (req->source
// cleared). Null when no result pool can be made or filled; when the work
// area cannot be had, req->result is returned as the caller left it.
//
// Spline runs longer than the work area holds are flattened in pieces that
// meet at a knot. Bezier segments are sampled on the cubic curve so that
// the chords stay within spline_res^2 / 8 of it (with FLAT_SPLINE_FIXED or
// without a resolution, spline_steps chords per segment).
PointPool* pool_flatten(FlattenParams* req);

// The box of what the pool draws: its curves (spline runs, arcs with
// their bulges, circles, Bezier segments) taken as the line through them
// within res, added to *box (which the caller starts empty). Unlike the
// pool's own box, which holds its points only. 0, or -20 when out of
// memory (then the pool's own box is added).
int pool_drawn_box(PointPool* pool, double res, DRect* box);
// The same over every pool of the container, into *box (started empty
// here): empty for a container without points. 0, or -20 as above.
// FLAT_DRAWN_BOX_RES is how closely an object's drawn outline is followed
// for its extent: the flattener's resolution, whose chords stay within its
// square over 8 (an eight-hundredth of a millimetre) of any arc.
constexpr double FLAT_DRAWN_BOX_RES = 0.1;
int cnta_drawn_box(OutlineContainer* container, double res, DRect* box);

// 1 when the pool is a closed spline path on a circle: centre, radius and
// direction (1 clockwise) go to *out. Else 0.
int pool_find_circle(PointPool* pool, ArcInfo* out);

// The sampling step for spline segment `segment` of a run starting at
// `first`: res times the square root of the radius of curvature at the
// segment's end (the chord then deviates about res^2 / 8), the smaller of
// two neighbours' values; never below 0.05.
double flatten_spline_step(int segment, int first, double res, double* work);
// The angle step for an arc at resolution res: 2 pi / n with n =
// trunc(2 pi sqrt(r) / res) clamped to 2 .. 10000.
double flatten_arc_step(const ArcInfo* arc, double res);

// A copy of the pool in which every run of sampled arc points (code 14)
// becomes one three-point arc and generated spline points (code 15) are
// dropped. Flag 0x10 rewrites the codes as one open path first; flag 0x1
// frees the source. Null when out of memory.
PointPool* pool_copy_reduced(PointPool* pool, unsigned flags);
// The same reduction of points in hand (their codes may be rewritten),
// into a new pool; flag 0x1 has no meaning here.
PointPool* pool_new_reduced(std::vector<PathPoint>& pts, unsigned flags);
