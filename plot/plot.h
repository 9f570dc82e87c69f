// Plot and cut output: the parameters of the plot job, the current
// plotter's working settings, and what the rest of the program reads of the
// running plot job.
#pragma once

#include "plot/port.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;
struct DocObject;
struct PlotterDesc;

// The parameters of the plot job (the fields kept in the settings file and
// those read outside the plot module).
struct PlotParams {
    uint32_t flags;     // PPF_* job bits
    int16_t legend_on;  // plot the legend document after the first segment
    FILE_SPEC legend_file;
    int16_t initfile_on;  // send the init file at the job start
    FILE_SPEC initfile;
    int32_t measure;  // dimensioning around the job
    double arc_min_angle;
    double fill_distance;  // spacing of hatch fills (mm)
    int32_t return_pos;    // where the end move goes
    double scale;          // divisor of job coordinates while scaling is on
    // Marks of the spline output while it samples a run for the plotter:
    // inside the run, and at its last segment.
    int16_t in_curve_run;
    int16_t last_segment;
    double mirror_width;  // device units: the axis of a mirrored plot
    // Capability word of the bound driver: the conversion flags of every
    // path sent (and of the paths printed).
    uint32_t caps;
    // Set with PPF_NO_SEGMENTATION: whole objects are placed into segments
    // by the plotted-extent table instead of tiling at fixed borders.
    int16_t no_segmentation;
    // Set by the port layer when the job was abandoned inside the port;
    // then neither the driver's abort nor its end hook runs.
    int16_t aborted;
};

enum : uint32_t {
    PPF_MULTI = 0x8,              // more than one segment or copy
    PPF_SCALED = 0x10,            // scaling on
    PPF_DIMENSIONING = 0x20,      // plot dimensioning draws: no plotted-extent test
    PPF_NO_SEGMENTATION = 0x800,  // see no_segmentation
};

// The current plotter's working settings, seeded from its description and
// then taken from its section of the settings file.
struct PlotterSettings {
    int32_t plotter_id;
    double width, height;       // media size (mm)
    double stripe_dist;         // gap fed between segments
    double x_offset, y_offset;  // origin offset (mm)
    int32_t flags;              // driver flags
    int16_t use_plotter_window;
    int16_t cut;  // 1 cutting, 0 drawing
    int32_t speed;
    int32_t accel;
    PortChannel port;
    int32_t options;
    int32_t rint[6];  // driver integers
    double* extra;    // driver values, the description's working copy
};

// The state of the running output that the engine shares with the writers
// and the port layer. (The engine's transform, clipping and progress
// fields join it with the plot job.)
struct PlotOutputState {
    int16_t abort;       // set by the user or a failing port; every loop tests it
    int16_t spool_mode;  // output goes to spool files, not to the port
};

extern PlotParams plot_params;
extern PlotterSettings plot_settings;
extern PlotOutputState plot_output;

// Plot settings of the main section (plotkeys.cpp holds their rows).
extern int akt_plotter_id;                           // "AKT_PLOTTER_ID": the current plotter
extern double plot_copydist_x, plot_copydist_y;      // "PLOT_COPYDIST_X/Y"
extern double plot_segoverlap_x, plot_segoverlap_y;  // "PLOT_SEGOVERLAP_X/Y"
extern int16_t plot_segcut_x, plot_segcut_y;         // "PLOT_SEGCUT_X/Y"
extern int16_t plot_segmark_onzero;                  // "PLOT_SEGMARK_ONZERO"
extern int plot_quality;                             // "PLOT_QUALITY" 1..9

// Index of the current entry of the plotter table, -1 for none.
extern int plot_current_entry;

// Makes the plotter with that id (the first one for -1) the current entry.
// 0 when the table is empty or no plotter has the id (no entry is current
// then), else 1. With port_flag the port settings, with settings_flag the
// rest of plot_settings are seeded from the current description.
int plot_select_plotter(int id, int port_flag, int settings_flag);
// The name of the current plotter, "" without one.
const char* plot_current_name();

// The scale factor of the current plot (1.0 without a scaled plot).
double plot_scale_factor();

// The next object to plot after obj that passes the current tool-pass
// filter (mode 0 document order with null for the first, 1 follow the
// member chain, 4 start at the object's first member); null at the end.
DocObject* plot_next_object(DocContext* doc, DocObject* obj, int mode);

// The plotter's resolution in plotter units per millimetre; 0 when
// unknown.
double plot_plotter_resolution(const PlotterDesc* desc);

// The state of the running plot job that other modules read.
struct PlotJobState {
    int16_t axis_swap;  // x and y change places
    int16_t mirror;     // mirrored plot (x, or y when the axes are swapped)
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

// Allocates the plot parameters and the plot window record: 1, or 0 when
// either cannot be allocated.
int plot_init();
// Frees them.
void plot_exit();
// Whether the program may quit while data may still be going to the
// plotter: 1 when nothing is being sent (or the user stopped it), 0 when
// the user wants the sending to go on.
int16_t plot_send_query_close(DocContext* doc);
