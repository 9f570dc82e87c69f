// Output transform and path sending: collected plotter paths converted for
// the driver, transformed to output coordinates, clipped to the segment
// and handed to the driver's hooks.
#pragma once

#include "geometry/geom.h"

struct DocContext;
struct PathLayer;
struct PathPoint;

// Sends every path of the layer; `progress_units` are spread over its
// paths. 0, or the driver's error.
int plot_send_layer(PathLayer* layer, int progress_units);

// The move_to, draw_to and arc callbacks of a plot job's context.
void plot_move_to(DocContext* ctx, const PathPoint* p);
void plot_draw_to(DocContext* ctx, const PathPoint* p);
int plot_arc_to(DocContext* ctx, const PathPoint* start, const PathPoint* through, const PathPoint* end);

// The output point of a job point (x, y in job millimetres): mirrored
// (mirror XOR axis swap, about the mirror width while scaling, else the
// job width), divided by the scale while scaling, axes swapped, moved by
// the copy offset, the segment origin subtracted and the output offset
// added (plot_output, plot_params). Millimetres relative to the device
// origin.
DPoint plot_output_point(double x, double y);
