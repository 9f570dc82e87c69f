// Offset lines (contours) of path layers: every path is moved sideways by
// a signed distance, its corners are joined, and the loops that the offset
// line forms where it crosses itself are trimmed away. A positive distance
// moves a path to the left of its direction of travel, so that with the
// kernel's orientation rule (outer loops clockwise, y up) it grows a filled
// shape. Straight segments and interpolating spline runs are offset; arcs,
// circles and Bezier curves are expected flattened.
//
// One request runs at a time: the engine keeps its working state for the
// length of a call.
#pragma once

#include "geometry/layer.h"

#include <cstdint>
#include <vector>

// Request flags.
enum : int32_t {
    OFFS_CORNERS = 0x01,        // bevel inner corners, cut outer corners sharper than the limit
    OFFS_RAW = 0x02,            // keep the raw offset path: no trimming
    OFFS_FREE_SOURCE = 0x08,    // free the source layer after a successful run
    OFFS_ORIENT = 0x10,         // orient each pool by its nesting level first
    OFFS_ORIENT_INVERT = 0x20,  // with OFFS_ORIENT: outer loops counter-clockwise
    OFFS_PLOTTER_DOTS = 0x40,   // keep tiny two-point paths visible on the plotter
};

// Return codes of contour_offset_layer.
enum : int {
    CONTOUR_ERR_SPLINE_MEMORY = -10,  // no memory for the spline work arrays
    CONTOUR_ERR_MEMORY = -4,          // no memory for the working state; nothing made
};

// A pool of the result that is its source path unchanged, because the path
// has no contour of its own (a single segment, a two-point path, a dot).
constexpr uint32_t POOLF_NOT_OFFSET = 0x100;

// The contour request.
struct OffsetParams {
    int32_t flags;
    PathLayer* layer;     // in: the source layer; out: the result (null after a failure)
    double distance;      // millimetres, positive to the left of the direction of travel
    double corner_limit;  // degrees, with OFFS_CORNERS; 0 means 30
    // The current plotter's units per millimetre, read only with
    // OFFS_PLOTTER_DOTS; 0 when there is none. The plot module fills it
    // from the plotter description when it compensates cut paths.
    double plotter_resolution;
    // Out: 1 when the result is one union of the layer's offset regions
    // read by winding, its loops neither crossing nor overlapping one
    // another (every path was a closed one and none came back on its
    // own), so that uniting its pools again changes nothing; else 0.
    int32_t united;
    // Out: 1 when the layer's paths were taken by the mirrored rule, so
    // that the result's outlines run counter-clockwise and its holes
    // clockwise (a union of its pools must take that rule,
    // layr_unite_pools_by_rule); else 0.
    int32_t inverted;
};

// One side of a crossing of the raw offset path with itself.
struct ContourCrossing {
    double x, y;
    double dist;      // from the first point of the entry's segment to the crossing
    int32_t pos;      // index of the segment's first point; after insertion the crossing's own
    int16_t enter;    // 1 when the stretch after the crossing belongs to the result
    int32_t winding;  // running crossing count
    int32_t partner;  // the other side of the same crossing (list index), -1 for none
};

// The working state of the trimming of one raw pool.
struct ContourTrimState {
    std::vector<ContourCrossing> list;
    bool side = false;  // distance > 0
    // The two segments being compared: first points, first point indices
    // and direction angles.
    double ax = 0, ay = 0, bx = 0, by = 0;
    int32_t seg_i = 0, seg_j = 0;
    double angle_i = 0, angle_j = 0;
    bool failed = false;  // the list could not grow
    // Collinear overlapping segments are split at both ends of their
    // overlap (closed lines, trimmed by winding).
    bool overlaps = false;
};

// Offsets every pool of req->layer. Returns 0 and puts a new layer owned by
// the caller into req->layer (empty for a source without pools); on failure
// CONTOUR_ERR_SPLINE_MEMORY or CONTOUR_ERR_MEMORY with req->layer null and
// the source not freed. The source is modified in place: nesting levels,
// points closer than 0.01 to their predecessor dropped, end codes set,
// closed pools reversed where they run against the rule OFFS_ORIENT asks
// for, or without it against the rule the layer's outer paths follow by
// area (outer paths clockwise and holes counter-clockwise, or the other
// way round, as a mirrored object's paths run); a pool is judged by how it
// nests among the layer's other closed pools (rays from just inside it),
// and one that overlaps another rather than nesting stays as it runs.
// Spline runs are flattened within a thousandth of the distance first.
// The loops that come back, read by non-zero winding, enclose the union
// of each outline's own offset region (its holes' taken away): where the
// outlines overlap, no place that one of them covers is lost. An open
// path comes back as the pieces of its offset line that bound its
// flat-ended buffer. A source path that has no contour of its own comes
// back unchanged, marked POOLF_NOT_OFFSET.
int contour_offset_layer(OffsetParams* req);

// Trims the loops of a raw offset pool; closed, ccw and side describe its
// source (closed within 1.0, counter-clockwise, distance > 0). The raw line
// is split at its self-crossings (found through a uniform grid, so the
// search grows with the crossings, not with the square of the points).
// A closed line keeps the stretches that bound the area round which it
// winds at least once in its source's direction; an open line keeps the
// stretches picked by the running crossing count. Returns a new layer with
// the kept loops, or null for fewer than three points or no memory.
// Crossing points are inserted into the raw pool and its codes rewritten;
// the caller frees it.
PathLayer* contour_trim_self_intersections(PointPool* raw, int closed, int ccw, int side);

// Records the crossing (x, y) of the state's two current segments as two
// entries; false when the list could not grow (the crossing is not
// recorded).
bool contour_add_crossing(double x, double y, ContourTrimState* state);

// The order of the crossing list: by pos, then by dist; -1 or 1 only.
int contour_crossing_compare(const ContourCrossing* a, const ContourCrossing* b);

// The first stage of the trimming: orders the crossing list along the
// line, turns each entry's partner from the crossing's number into the
// list index of its other side, and counts the crossings: the running
// count is shifted so that its highest value is 1, and an entering
// crossing at an even count becomes a leaving one.
void contour_pair_and_count(std::vector<ContourCrossing>& list);
