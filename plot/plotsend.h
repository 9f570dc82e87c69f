// Output transform and path sending: collected plotter paths converted for
// the driver, transformed to output coordinates, clipped to the segment
// and handed to the driver's hooks; and the primitives the writers share
// (the point and arc transform, the outcode, the arc split at the segment
// borders, relative device steps, the plot-area check, the INIT file).
//
// Coordinates: job points are document millimetres (y up); the transform
// mirrors, scales, swaps the axes and adds the copy offset (the clip
// rectangle and the current position live in these coordinates), then
// subtracts the segment origin and adds the output offset, which gives
// output millimetres relative to the device origin. The writers turn those
// into device units (RESOLUTION of the description).
//
// State: the current position, the last outcode, the relative base and the
// pump countdown live in plot_job().output from one point to the next and across
// paths. User-interface thread only.
#pragma once

#include "geometry/geom.h"
#include "geometry/spline.h"

#include <cstdint>

struct ArcInfo;
struct DocContext;
struct FILE_SPEC;
struct PathLayer;
struct PathPoint;
struct PointPool;
struct PortChannel;

// The work arrays of one path's curve runs as spline_out receives them
// (geometry/spline.h): x at SPLINE_X + i, y at SPLINE_Y + i, the rest work
// space of the curve routines. A run starts at SPLINE_FIRST_KNOT with the
// point before it.
struct CurveRunBuffer {
    double work[SPLINE_WORK_SIZE];
};

// Outcode bits of a point against the clip rectangle (each with the clip
// tolerance outside the edge); 0 inside.
enum : int {
    CLIP_LEFT = 1,
    CLIP_RIGHT = 2,
    CLIP_ABOVE = 4,
    CLIP_BELOW = 8,
};

// Results of plot_clip_line.
enum : int {
    CLIP_NONE = 0,       // nothing visible
    CLIP_BOTH_OUT = 1,   // both ends outside, the middle visible
    CLIP_END_OUT = 3,    // the end is outside: up to an exit point
    CLIP_START_OUT = 5,  // the start is outside: from an entry point
    CLIP_INSIDE = 7,     // both ends inside
};

// The most pieces plot_arc_split gives (start, end and two crossings with
// each of the four edges).
constexpr int PLOT_ARC_MAX_PIECES = 10;

// Sends every path of the layer (see plot_send_path): a converted path
// replaces the collected one, a path that was not sent stays as it was.
// progress_units are spread over its paths (plot_progress_step). 0.
int plot_send_layer(PathLayer* layer, int progress_units);
// Converts one path for the driver (the capability word of plot_job().params)
// and walks its points through the job context's callbacks
// (plot_job().params.job_ctx), lifting the pen after it. Takes the path: the
// answer is the converted path (the caller's, possibly the path itself),
// or null when the path lies outside the segment or memory runs out; then
// what was taken is freed.
PointPool* plot_send_path(PointPool* path);

// The move_to, draw_to and arc callbacks of a plot job's context.
void plot_move_to(DocContext* ctx, const PathPoint* p);
void plot_draw_to(DocContext* ctx, const PathPoint* p);
// A run of draws to the writer's drv_draw point by point (what the engine
// does for a writer without drv_draw_run; a writer's run hook hands the
// forms it does not make itself here).
struct DrvDrawRun;
void plot_draw_run_each(DocContext* ctx, const DrvDrawRun* run);
// Fits a circle through the three points and hands it to drv_arc in job
// coordinates; a driver without arcs gets the arc flattened at the job's
// curve tolerance as draws, collinear points a draw to the end point. 0.
int plot_arc_to(DocContext* ctx, const PathPoint* start, const PathPoint* through, const PathPoint* end);

// One output call of the pump: every eleventh call (not while printing)
// lets pending window events run. True when the output must be dropped
// because the job was aborted.
bool plot_pump();

// The job point of a document point (x, y in millimetres): mirrored
// (mirror XOR axis swap, about the mirror width while scaling, else the
// job width), divided by the scale while scaling, axes swapped, moved by
// the copy offset.
DPoint plot_job_point(double x, double y);
// The output point of a job point: the segment origin subtracted, the
// output offset added.
DPoint plot_job_to_output(DPoint job);
// Both steps: millimetres relative to the device origin.
DPoint plot_output_point(double x, double y);
// Applies the job-point transform to an arc or circle in place: its three
// points and radius, its angles and its direction.
void plot_arc_to_job(ArcInfo* arc);

// The clip rectangle of plot_job().output, widened by the border margin at the
// edges of the job (left in column 0, bottom in row 0, right in the last
// column, top in the last row); not widened without segmentation.
DRect plot_clip_rect();
// The outcode (CLIP_*) of a job point against plot_clip_rect.
int plot_clip_outcode(const DPoint* p);
// Clips the line from the current position to the job point: a CLIP_*
// result, with the entry point (CLIP_START_OUT, CLIP_BOTH_OUT) and the
// exit point (the point itself when its end is not clipped). The last
// outcode becomes the point's.
int plot_clip_line(const DPoint* point, DPoint* entry, DPoint* exit);
// Splits an arc in job coordinates into the pieces that lie inside the
// clip rectangle (at most PLOT_ARC_MAX_PIECES): each piece gets the start
// and end points and angles; centre, radius and direction stay the
// caller's. needs_move is 1 when the arc starts outside or the current
// position is outside. The number of pieces; the current position and the
// last outcode follow the last piece's end.
int plot_arc_split(const ArcInfo* arc, ArcInfo* pieces, int16_t* needs_move);

// The relative device step to an output point: (point + the description's
// PLOTOFFSET) x RESOLUTION - relative base, each component cut towards zero
// to a multiple of the relative quantum. 1 when a component is not 0.
int16_t plot_rel_delta(const DPoint* point, DPoint* step);
// relative base += step.
void plot_rel_advance(const DPoint* step);
// A device's plot area: a width or height under 10 mm is replaced by the
// plotter settings' (from 0). 1 when nothing was replaced.
int16_t plot_area_sanitize(DRect* area);
// Sends the INIT file byte by byte through drv_send on the channel: 1, or
// 0 when it cannot be opened (the user is told) or the port gave up.
int plot_send_initfile(PortChannel* ch, const FILE_SPEC* spec);
