// Plot drivers: the one hook record through which the engine drives the
// current plotter's command language, the port operations every writer
// uses, and the binding that fills both for a job.
//
// The engine never writes a command itself: it calls the hooks of
// plot_job().hooks (job start and end, moves, draws, arcs, circles, curve runs,
// media feed, pen state, phases) and the writers reach the device through
// drv_send and plot_job().port_io. drv_bind_plotter fills the records for the current
// plotter before every plot job, plot window and plug-in job: first the
// engine's defaults, then the slots of the language's row in the class
// table (plot/drivers/drvtab.cpp). A hook answers a 16-bit 1 to go on and
// 0 to refuse or stop. Everything runs on the user-interface thread.
#pragma once

#include "geometry/geom.h"

#include <cstddef>
#include <cstdint>

struct ArcInfo;
struct DocContext;
struct PortChannel;

// Job start: 0 refuses the job.
using DrvJobInitFn = int16_t (*)(DocContext* ctx);
// Job end and job abort.
using DrvJobFn = int (*)(DocContext* ctx);
// A pen-up move or a pen-down draw to a point in output millimetres.
using DrvPointFn = void (*)(DocContext* ctx, DPoint* point);
// A run of pen-down draws: points[i] in output millimetres, job[i] the
// same point in job coordinates, codes[i] the code of its path point.
struct DrvDrawRun {
    const DPoint* points;
    const DPoint* job;
    const int32_t* codes;
    int32_t count;
};
// The lines of a path inside the clip rectangle, a run at a time: the
// writer sends them in order as drv_draw would one by one, and stops at
// plot_job().output.plot_abort. The engine sets the position and the
// point code to the run's last point afterwards.
using DrvDrawRunFn = void (*)(DocContext* ctx, const DrvDrawRun* run);
// A three-point arc or a full circle in job coordinates (not transformed,
// not clipped); writers transform its points in place.
using DrvArcFn = void (*)(DocContext* ctx, ArcInfo* arc);
// The device's plot area in millimetres: 1 when it was found.
using DrvQueryAreaFn = int16_t (*)(DRect* out);
// Between segments and once after the job, with the feed in millimetres:
// 1 plot on, 3 abort the job, other values skip the segment.
using DrvSegmentEndFn = int32_t (*)(DocContext* ctx, int32_t column, int32_t row, double feed);
// 1 = pen up, 0 = pen down.
using DrvPenStateFn = int16_t (*)(int16_t up);
// A phase of the job (DRV_PHASE_*); the first argument is the context, the
// plug-in's request (phases 1 and 2 of a plug-in job) or the curve-run
// work area (phase 8). 0 stops where a phase can stop.
using DrvPhaseFn = int16_t (*)(void* ctx_or_request, int32_t phase);
// A whole curve run in device units with its cubic coefficients (knots
// first .. last of the work area).
using DrvSplineFn = int (*)(DocContext* ctx, int32_t first, int32_t last, int16_t closed, double* work);
// Every command: length 0 means a zero-terminated text. The count written,
// 0 when the job stopped, or a negative code.
using DrvSendFn = int (*)(PortChannel* ch, const char* data, int32_t length);
// A plug-in's speed request (a percentage).
using DrvSpeedFn = int (*)(DocContext* ctx, int32_t value);

struct PlotDriverHooks {
    DrvJobInitFn drv_job_init = nullptr;      // after the output is open; per spool file
    DrvJobFn drv_job_end = nullptr;           // end of a job not abandoned inside the port
    DrvJobFn drv_job_abort = nullptr;         // end of an aborted job; the port's abort-close
    DrvPointFn drv_move = nullptr;            // null: nothing is sent
    DrvPointFn drv_draw = nullptr;            //
    // Null: a run goes to drv_draw point by point. A writer's run hook
    // hands the run to plot_draw_run_each when drv_draw is no longer its
    // own (a print binding or a caller replaced it).
    DrvDrawRunFn drv_draw_run = nullptr;
    DrvArcFn drv_arc = nullptr;               // null: arcs arrive as lines
    DrvArcFn drv_circle = nullptr;            // null: circles arrive as lines
    DrvQueryAreaFn drv_query_area = nullptr;  // the plot window's plot area
    DrvSegmentEndFn drv_segment_end = nullptr;
    DrvPenStateFn drv_pen_state = nullptr;
    DrvPhaseFn drv_phase = nullptr;    // null: no phases
    DrvSplineFn drv_spline = nullptr;  // null: curve runs arrive as lines
    DrvSendFn drv_send = nullptr;
    DrvSpeedFn drv_speed = nullptr;  // null: plug-ins cannot set the speed
};

// Phases of a job.
enum : int32_t {
    DRV_PHASE_OPEN = 1,        // plot window opened, or a plug-in job about to start
    DRV_PHASE_CLOSE = 2,       // plot window closed, or a plug-in job done
    DRV_PHASE_JOB_START = 3,   // 0: the job does not run
    DRV_PHASE_JOB_END = 4,     // 0: the final reset is skipped
    DRV_PHASE_INITFILE = 5,    // another INIT file was chosen
    DRV_PHASE_RUN_BEGIN = 6,   // a sampled curve run begins (the context)
    DRV_PHASE_RUN_END = 7,     // it ended (the context)
    DRV_PHASE_RUN_WORK = 8,    // the run's work area, before 6
    DRV_PHASE_PATH_BEGIN = 9,  // before each path (PlotParams current path)
    DRV_PHASE_PATH_END = 10,   // after each path (the converted path)
};

// The port operations of a job. Their defaults are the port layer's calls
// (plot/port.h); an output module that takes over the port replaces them
// for its jobs. Writes go through plot_job().hooks.drv_send.
struct PortIoHooks {
    int (*open)(PortChannel* ch, int32_t first_timeout, int32_t later_timeout) = nullptr;
    PortChannel* (*close)(PortChannel* ch) = nullptr;
    void (*abort_close)(PortChannel* ch, DocContext* ctx) = nullptr;
    void (*purge_input)(PortChannel* ch) = nullptr;
    void (*set_timeout)(PortChannel* ch, int32_t tenths) = nullptr;
    int16_t (*read_line)(PortChannel* ch, char* buffer) = nullptr;
    int16_t (*read_byte)(PortChannel* ch, char* byte) = nullptr;
    int (*flush)(PortChannel* ch) = nullptr;  // null: nothing to flush
};

// Bits of an output module's take-over of the port (its operation set).
enum : int32_t {
    PORT_OVR_OPEN = 0x1,
    PORT_OVR_CLOSE = 0x2,
    PORT_OVR_ABORT_CLOSE = 0x4,
    PORT_OVR_PURGE = 0x8,
    PORT_OVR_TIMEOUT = 0x10,
    PORT_OVR_READ_LINE = 0x20,
    PORT_OVR_READ_BYTE = 0x40,
    PORT_OVR_WRITE = 0x80,
    PORT_OVR_FLUSH = 0x100,
};

// Capability words: the flattening flags of the paths a writer receives.
enum : uint32_t {
    DRV_CAPS_NONE = 0,           // nothing converted: curve runs reach spline_out
    DRV_CAPS_PRINTER = 4,        // printer: curve runs become lines
    DRV_CAPS_ARCS = 12,          // curve runs become lines, arcs reach drv_arc
    DRV_CAPS_LINES = 68,         // curve runs and arcs become lines
    DRV_CAPS_POSTSCRIPT = 8196,  // PostScript printer: curve runs become Bezier segments
    DRV_CAPS_CIRCLES = 16396,    // as DRV_CAPS_ARCS, and circles reach drv_circle
};

// What the last binding installed are the plot job's hooks and plot_job().port_io
// (plot.h).

// Where the commands of a language's stream end, for bytes no writer
// tells the ends of (a file sent as it is): the length of the command
// that begins at at, of which n bytes are there (at_end: no more come),
// 0 while more bytes must come first.
using DrvCommandLength = size_t (*)(const unsigned char* at, size_t n, bool at_end);
// The framing of a command language; null for one whose commands are not
// known (printing, a language no family serves).
DrvCommandLength drv_command_framing(int32_t language);

// Binds the current plotter (its description, its settings and a port
// take-over) for a job on ctx: the hook records, the context's drawing
// callbacks, the capability word in plot_job().params.caps, the relative
// quantum, the port sub-kind, prn_job().active and the context's output-kind
// bit OUT_OWN_FIGURES.
void drv_bind_plotter(DocContext* ctx);

// The engine's default end: the end move, then the description's STREND.
// Answers 1.
int drv_job_end_default(DocContext* ctx);
// The default abort: a move to the plot area's lower-left corner, then
// STRABORT. Answers 1.
int drv_job_abort_default(DocContext* ctx);
// Sends STRPENUP (up) or STRPENDOWN when the pen changes state and the
// string is not empty; records the state in plot_job().output.pen_down. Answers 1.
int16_t drv_pen_state_default(int16_t up);
