// The path recorder: collects the points a job sends, in plotter units,
// instead of writing them to a device. Printing counts points and paths
// with it and measures the box of each path before it draws; the
// path-recorder writer stores the points as paths of an outline container.
// One recorder at a time; user-interface thread only.
#pragma once

#include "geometry/geom.h"

#include <cstdint>

struct DocContext;
struct OutlineContainer;
struct PathLayer;
struct PointPool;
struct ArryHeader;

// Recorder flags.
enum : int32_t {
    PATHREC_BOXES = 0x1,         // keep path boxes
    PATHREC_CHECK_CLOSED = 0x2,  // check that paths are closed
    PATHREC_OPEN_FOUND = 0x8000,
};

// One entry of the path-box array.
struct PathRecBox {
    DRect box;
    int32_t points;
};

struct PathRecorder {
    int32_t flags;
    int32_t point_count;   // points added since the last reset
    int32_t path_count;    // paths started since the last reset (with PATHREC_BOXES)
    double closure_limit;  // largest first-to-last gap of a closed path, plotter units
    DRect box;             // union of the finished path boxes
    ArryHeader* boxes;     // PathRecBox per finished path (with PATHREC_BOXES)
    PathRecBox current;    // the path being recorded
    OutlineContainer* container;
    PathLayer* layer;
    PointPool* pool;  // where the next stored point goes
    // The closure check: the current path's first and last point.
    int16_t have_first;
    DPoint first;
    DPoint last;
};

// The recorder is the plot job's pathrec (plot.h), null when none.

// Creates the recorder (size 0: the default; a larger size is honoured
// for callers that append their own data) and resets it: 0, -1 without
// memory.
int plot_pathrec_begin(DocContext* ctx, int32_t size, int32_t flags);
// Frees it: 0, -1 without a recorder.
int plot_pathrec_end(DocContext* ctx);
// Counts 0, open mark cleared, boxes emptied, a new container with one
// layer: 0, -1 without a recorder.
int plot_pathrec_reset();
// Adds a point (millimetres, scaled by the plotter's RESOLUTION) with its
// path-point code; a null point ends the path. With store the point is
// kept in the container.
int plot_pathrec_add(DocContext* ctx, int32_t code, const DPoint* point, int store);
// The move-to and draw-to callbacks of printing: code 1 or 2, not stored.
void plot_pathrec_move(DocContext* ctx, DPoint* point);
void plot_pathrec_draw(DocContext* ctx, DPoint* point);
