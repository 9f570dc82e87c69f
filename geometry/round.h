// Round corners: replaces the corners of a path by circular fillets.
// Corners are outer (convex) or inner (concave) with a radius each; a
// limit angle decides which corners are sharp enough to be rounded. A
// fillet that does not fit between a corner's neighbours widens the
// corner range segment by segment (the side that has given up less length
// first), so flattened curves get one smooth fillet. The result holds the
// fillets as three-point arcs.
//
// The module's RoundState (one per program, the values of the plot
// window's option) lives from round_load_settings to round_save_settings
// (plot/roundmod.h); the algorithm works on a private copy of it per run.
// User-interface thread only.
#pragma once

#include "geometry/geom.h"

#include <cstdint>

struct PathLayer;
struct PointPool;
struct BusSubscriber;
struct PropPanel;

// Flags of RoundParams and RoundState.
enum : int32_t {
    ROUND_OUTER = 0x01,     // round outer corners
    ROUND_INNER = 0x02,     // round inner corners
    ROUND_CONSUME = 0x04,   // free the source pool after a successful run
    ROUND_MARKED = 0x08,    // only points with PT_EDIT_MARK can be corners
    ROUND_REVERSED = 0x10,  // the path runs the other way: roles swapped for the run
    ROUND_SEPARATE = 0x20,  // dialog 201 edits two radii
};

constexpr double ROUND_DEFAULT_RADIUS = 5.0;
constexpr double ROUND_DEFAULT_LIMIT = 2.98451302092;  // 0.95 pi
constexpr double ROUND_CLOSED_TOLERANCE = 1.0;
constexpr int ROUND_ARC_STEPS = 30;    // fillet sampling steps per full turn
constexpr int ROUND_SPLINE_STEPS = 5;  // spline sampling steps per segment

// A caller's parameters of one run.
struct RoundParams {
    int32_t flags;
    double inner_radius;  // mm
    double outer_radius;  // mm
    double limit;         // radians
};

// The working record.
struct RoundState {
    int32_t flags = ROUND_OUTER | ROUND_INNER;
    double inner_radius = ROUND_DEFAULT_RADIUS;
    double outer_radius = ROUND_DEFAULT_RADIUS;
    double limit = ROUND_DEFAULT_LIMIT;
    double closed_tolerance = ROUND_CLOSED_TOLERANCE;
    int32_t inner = 0;           // the corner being rounded is an inner one
    int32_t count = 0;           // points of the working pool
    int32_t start = 0, end = 0;  // the corner range
    PathPoint p1{}, q1{};        // the segment before the range
    PathPoint p2{}, q2{};        // the segment after it
    PathPoint corner{};
    double a1 = 0, a2 = 0, phi = 0, sin_t = 0, cos_t = 0;
    double used_before = 0, used_after = 0;
    PointPool* work = nullptr;
    PointPool* arc = nullptr;
    // The plot window's side of the module (plot/roundmod.cpp).
    BusSubscriber* sub = nullptr;
    int32_t option = 0;     // rounding of plotter output on
    int32_t suspended = 0;  // while plot dimensions are drawn
    int32_t menu_item = 0;
    PropPanel* panel = nullptr;
    int32_t panel_item = 0;
    char label[129] = {};
};

// The module's record; null outside round_load_settings .. round_save_settings.
RoundState* round_state();
// Creates and frees it (the module's start and end do this).
RoundState* round_state_create();
void round_state_free();

// The rounded pool (new), or the source itself when the run failed. Without
// params the module's values are used (the defaults without a module).
PointPool* round_path_corners(PointPool* pool, const RoundParams* params);
// Every pool of the layer replaced by its rounded pool (params as above;
// their ROUND_CONSUME is not wanted here), then the layer's box updated. A
// pool that could not be replaced stays as it was.
void round_layer_corners(PathLayer* layer, const RoundParams* params);

// Steps of the run on the working pool st->work, exposed for tests.
int round_find_corner(PointPool* pool, int start, RoundState* st);
int round_corner(PointPool* pool, int index, RoundState* st);
int round_corner_geometry(RoundState* st);
int round_calc_arc(RoundState* st);
int round_step_out(RoundState* st);
int round_get_point(RoundState* st, int i, PathPoint* out);
int round_set_point(RoundState* st, int i, const PathPoint* p);
int round_get_segment(RoundState* st, int i, PathPoint* a, PathPoint* b);
