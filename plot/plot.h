// Plot and cut output: what the rest of the program reads of the running
// plot job.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;

// The scale factor of the current plot (1.0 without a scaled plot).
double plot_scale_factor();

// The next object to plot after obj that passes the current tool-pass
// filter (mode 0 document order with null for the first, 1 follow the
// member chain, 4 start at the object's first member); null at the end.
DocObject* plot_next_object(DocContext* doc, DocObject* obj, int mode);

// The current plotter's description.
struct PlotterDesc;

// The plotter's resolution in plotter units per millimetre; 0 when
// unknown.
double plot_plotter_resolution(const PlotterDesc* desc);

// Plot parameter flags.
enum : uint32_t {
    PLOTF_KEEP_LAYERS = 0x8,
    PLOTF_SCALED = 0x10,  // scaled plot: the scale factor applies
};

// The parameters of the current plot job.
struct PlotParams {
    uint32_t flags;
    double scale;          // scale factor of a scaled plot
    double fill_distance;  // millimetres
    double arc_angle;
    int16_t in_curve_run;  // 1 while the spline output samples a run
    int16_t last_segment;  // 1 while it samples a run's last segment
    double width;          // device units: the axis of a mirrored plot
};
PlotParams* plot_params();

// The state of the running plot job that other modules read.
struct PlotJobState {
    double units_per_mm;   // the current plotter's units per millimetre
    int16_t axis_swap;     // x and y change places
    int16_t mirror;        // mirrored plot (x, or y when the axes are swapped)
    // Per axis three values combined as [0] + [1] - [2] into the origin
    // offset in device units.
    double offset_x[3];
    double offset_y[3];
};
PlotJobState* plot_job_state();

// The plot window's hook while a plot document is open, null otherwise:
// the spline output tells it 8 (first argument the spline work area) and 6
// (the document context) before a sampled run, 7 (the context) after it.
using PlotWindowHook = void (*)(void* first, int code);
extern PlotWindowHook plot_window_hook;
