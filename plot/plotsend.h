// Output transform and path sending: collected plotter paths converted for
// the driver, transformed to output coordinates, clipped to the segment
// and handed to the driver's hooks.
#pragma once

struct PathLayer;

// Sends every path of the layer; `progress_units` are spread over its
// paths. 0, or the driver's error.
int plot_send_layer(PathLayer* layer, int progress_units);
