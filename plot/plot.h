// Plot and cut output: the plot job's record. It holds the parameters of
// the job, the current plotter's working settings, its description and
// bound hooks, the state of the running output that the engine shares with
// the command writers, the plot window's record and the main section's
// copy and segment values. The engine, the writers, the ports and the plot
// window work on the current record (plot_job()); the program has one of
// its own that lives from start to end, and a caller may put another in
// its place for a while (a preview beside a send). All of the engine runs
// on the user-interface thread.
#pragma once

#include "geometry/geom.h"
#include "plot/driver.h"
#include "plot/plotdef.h"
#include "plot/plotwin.h"
#include "plot/port.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;
struct DocObject;
struct PathGroupState;
struct PlotExtentTable;
struct PlotterDesc;
struct PointPool;

// The parameters of the current plot job.
struct PlotParams {
    uint32_t flags;  // PPF_* job bits
    // Capability word of the bound driver: the conversion flags of every
    // path sent (and of the paths printed).
    uint32_t caps;
    DocContext* plot_doc;  // the plot window's document
    DocContext* job_ctx;   // the context of the running job
    int16_t legend_on;     // plot the legend document after the first segment
    int16_t dimension_display;
    FILE_SPEC legend_file;
    int16_t initfile_on;  // send the init file at the job start
    FILE_SPEC initfile;
    int32_t measure;           // dimensioning around the job
    int32_t plotwin_block[7];  // owned by the plot window
    // Marks of the spline output while it samples a run for the plotter:
    // inside the run, and at its last segment.
    int16_t in_curve_run;
    int16_t last_segment;
    int32_t point_code;    // code of the path point being sent
    int16_t clipped_draw;  // 1 while a draw whose end was clipped is sent
    DRect margin_box;      // margins around the job's objects
    double border_margin;  // widening of the outer segments for clipping
    double arc_min_angle;
    double fill_distance;  // spacing of hatch fills (mm)
    double weed_frame_dist;
    uint8_t weed_block[24];  // owned by the weeding lines
    int16_t margin_mode;     // the border margin is 10 mm
    // Set with PPF_NO_SEGMENTATION: whole objects are placed into segments
    // by the plotted-extent table instead of tiling at fixed borders.
    int16_t no_segmentation;
    int16_t preview;
    int32_t return_pos;                  // where the end move goes
    double job_origin_x, job_origin_y;   // lower-left corner of the job's objects
    double mirror_width, mirror_height;  // extent mirrored about while scaling (mm)
    double job_width, job_height;        // extent of the job's objects
    double copy_width, copy_height;      // job extent plus margins, axes as plotted
    double usable_width, usable_height;  // plot area minus the plotter offset
    int32_t seg_columns, seg_rows;       // tiling, at most 50 each
    int32_t segs_to_plot;
    int32_t cur_column, cur_row;
    int32_t segs_plotted;
    int16_t plot_all_segs;
    // One rectangle per segment, index column + row x columns, with 20
    // spare entries (plot_seg_alloc).
    DRect* seg_table;
    int32_t seg_count;
    DRect* saved_seg_table;  // plot_seg_save, plot_seg_restore
    int32_t saved_seg_count;
    int32_t prev_columns, prev_rows;  // tiling the selection array was made for
    int32_t progress_done;
    // What the progress bar shows: the units done whose bytes the device
    // took (where the port can tell, else the system).
    int32_t progress_shown;
    int32_t units_per_copy;
    int32_t progress_total;  // 0: no progress display
    double area_extra;       // set to 0 by the default area query
    int32_t cut_count;
    int32_t* cut_list;  // up to 100 cross-cut positions
    // Set by the port layer (or a writer waiting for its device) when the
    // user gave the transfer up; the job's end still goes to a port that
    // is open, and a device standing still again is given up at once.
    int16_t aborted;
    double scale;       // divisor of job coordinates while scaling is on
    double test_shift;  // x shift of the next test plot
    PathGroupState* group_state;
    PlotExtentTable* extent_table;
    void* writer_record;      // the current writer's job record
    PointPool* current_path;  // the path being sent, for the phase hook
};

enum : uint32_t {
    PPF_NO_SEGMENT_TEST = 0x1,    // the next copy plots every object
    PPF_GROUPING = 0x2,           // path grouping runs
    PPF_MULTI = 0x8,              // more than one segment or copy
    PPF_SCALED = 0x10,            // scaling on
    PPF_DIMENSIONING = 0x20,      // plot dimensioning draws: no plotted-extent test
    PPF_ROWS_FROM_TOP = 0x40,     // segment rows counted from the top of the media
    PPF_REG_MARKS = 0x80,         // registration marks
    PPF_CORNER_MARKS = 0x100,     // corner marks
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
    int32_t options;  // PLOPT_* bits
    int32_t rint[6];  // driver integers
    double* extra;    // driver values, the description's working copy
};

// Bits of PlotterSettings::options.
enum : int32_t {
    PLOPT_OWN_FEED = 0x1,      // the writer feeds the media itself
    PLOPT_CUT_OFF = 0x2,       // ask whether to cut off at the end
    PLOPT_FEED_AFTER = 0x4,    // feed the media after the job
    PLOPT_SEGMENT_MARK = 0x10  // mark segment ends
};

// The state of the running output that the engine shares with the writers
// and the port layer. (The main section's plot settings that belong to it,
// the quality level and the copy distances, segment overlaps and segment
// cuts, and the current entry of the plotter table are fields of PlotJob.)
struct PlotOutputState {
    DRect plot_area;     // the device's plot area
    DRect segment_rect;  // the current segment; left and bottom are its origin
    DRect clip_rect;
    DRect job_rect;  // the whole job, the segment without segmentation
    double copy_offset_x, copy_offset_y;
    double output_offset_x, output_offset_y;
    int16_t last_copy_x, last_copy_y;
    DPoint position;  // last point sent, job coordinates
    int32_t last_outcode;
    double clip_tolerance;
    double curve_tolerance;
    double rel_quantum;  // relative steps are cut to multiples of it
    double rel_base_x, rel_base_y;
    int32_t pump_countdown;
    int16_t pen_down;
    int16_t plot_abort;  // set by the user or a failing port; every loop tests it
    // The job's end is being sent (its abort and end hooks): a value the
    // device cannot take is left out there without stopping the rest.
    int16_t job_ending;
    // The default abort parked the device at the plot area's corner in
    // the job's end (the end's own park and string then go out only
    // where they differ from the abort's).
    int16_t abort_parked;
    // The user was told of a value the device cannot take (once a job).
    int16_t refusal_told;
    // How the last job ended, for the plot window: it was stopped early
    // (the user's stop, a value the device cannot take, a transfer given
    // up); the share of its progress units whose commands reached the
    // device, in percent (-1: no count); the device was let go before it
    // took the job's end.
    int16_t stopped;
    int16_t reached_percent;
    int16_t end_unfinished;
    // The share counts what the system took: the port cannot tell what
    // the device took (a file, a device file, a USB printer node).
    int16_t reached_sent;
    int16_t running;     // a job runs
    int16_t spool_mode;  // output goes to spool files, not to the port
    int16_t axis_swap;
    int16_t mirror;
    int16_t hatch_on;
    int16_t weed_frame_on;
    int16_t tool_mode;    // objects are filtered by tool
    int16_t command_job;  // a plug-in's job: the segment is not reset per layer
    int16_t at_origin;    // the head was moved to the origin or the job position
    int32_t copies_x, copies_y;
    double job_pos_x, job_pos_y;  // placement of the job on the media
    int16_t quickplot_job;
    int16_t* seg_select;  // one flag per segment: plot it (new[], made by calc_segments, freed by plot_exit)
};

// The writers' command buffer: one text into which every command is
// formatted before it is handed to drv_send (the longest command of any
// writer stays well below its size; a longer one is cut).
constexpr int DRV_CMD_SIZE = 256;

struct PathRecorder;
struct PortOverride;

// Room for the devices remembered as silent, and the length of one key.
enum { PLOT_SILENT_DEVICES = 8, PLOT_SILENT_KEY = 200 };

// One plot job's state.
struct PlotJob {
    PlotParams params;
    PlotterSettings settings;
    PlotOutputState output;
    PlotterDesc desc;       // the current plotter's description
    PlotDriverHooks hooks;  // what the last binding installed; zero before the first one
    PortIoHooks port_io;
    PlotWindow window;  // the plot window's record

    // The plot settings the window edits (the rest are fields of output
    // and params).
    double media_x, media_y;  // usable media length and width; PLOT_MEDIA_ENDLESS for none
    double total_x, total_y;  // extent of all copies
    int pages;                // pages when printing
    int16_t show_objects;     // "Objekte anzeigen"
    int16_t window_open;      // the plot window is open
    // The plot window opens for plotting (0) or printing (1); the menu
    // commands set it before plotpara_start.
    int16_t print_mode;
    // The document the running job works on (plotwin_job_doc); its window
    // is busy meanwhile.
    DocContext* job_context;

    // Plot settings of the main section (plotkeys.cpp holds their rows).
    int plotter_id;                     // "AKT_PLOTTER_ID": the current plotter
    double copydist_x, copydist_y;      // "PLOT_COPYDIST_X/Y"
    double segoverlap_x, segoverlap_y;  // "PLOT_SEGOVERLAP_X/Y"
    int16_t segcut_x, segcut_y;         // "PLOT_SEGCUT_X/Y"
    int16_t segmark_onzero;             // "PLOT_SEGMARK_ONZERO"
    int quality;                        // "PLOT_QUALITY" 1..9
    int end_movetomax;                  // "PLOTEND_MOVETOMAX": the end move goes to the far corner

    int current_entry;            // index of the current entry of the plotter table, -1 for none
    PortOverride* port_override;  // a plug-in's take-over of the port, null while none runs (override.h)
    PathRecorder* pathrec;        // the path recorder, null when none (pathrec.h)
    char cmd[DRV_CMD_SIZE];       // the writers' command buffer (drvutil.h)
    // Set after an arc so that the next HPGL draw sends its pen-down
    // prefix again (the HPGL dialects share it).
    int16_t hpgl_prefix_again;
    // Plotters and ports that did not answer the area question and that
    // the user chose to cut on with the description's area, for the rest
    // of the session ("plotter|port" each; drvutil.h).
    char silent_devices[PLOT_SILENT_DEVICES][PLOT_SILENT_KEY];
    int silent_count;
};

// The current plot job (read inline: the point path asks for it many times
// per point; plot_job_use alone changes it).
namespace plot_detail {
extern PlotJob* current_job;
}
inline PlotJob& plot_job()
{
    return *plot_detail::current_job;
}
// Makes job the current plot job (null: the program's own) and answers the
// one that was current.
PlotJob* plot_job_use(PlotJob* job);
// A job record as the program starts with it: no plotter, scale 1, fill
// distance 0.25, arc minimum angle 0.1, one copy, one page, quality 5.
PlotJob plot_job_fresh();
// Frees the current job's tables and makes it fresh again.
void plot_job_reset();
// The current job while it lives; the one before comes back at its end.
class PlotJobScope {
  public:
    explicit PlotJobScope(PlotJob& job) : before_(plot_job_use(&job)) {}
    ~PlotJobScope() { plot_job_use(before_); }
    PlotJobScope(const PlotJobScope&) = delete;
    PlotJobScope& operator=(const PlotJobScope&) = delete;

  private:
    PlotJob* before_;
};

// Resets the plot parameters (scale 1, fill distance 0.25, arc minimum
// angle 0.1), the plot window's record and the output state. 1.
int plot_init();
// Frees the segment tables. 1.
int plot_exit();

// Copies src into dst field by field; dst's segment tables, group state,
// extent table, writer record and current path stay null. 0.
int plot_params_copy(PlotParams* dst, const PlotParams* src);
// Makes kept parameters the job's again; what the live record owns (the
// segment tables, group state, extent table, writer record and current
// path) stays.
void plot_params_put_back(const PlotParams& kept);

// The plotter, its parameters and the output switches of the job, kept
// while a print or a plug-in's job replaces them.
struct PlotJobKept {
    PlotterSettings settings;
    PlotterDesc desc;
    PlotParams params;  // a plot_params_copy: without the live tables
    int entry;          // current_entry
    int16_t spool_mode, hatch_on, axis_swap, mirror, weed_frame_on;
};
// Fills k from the current job.
void plot_job_keep(PlotJobKept& k);
// Puts back the kept current entry and output switches; the plotter and
// the parameters go back the caller's way.
void plot_job_put_back_switches(const PlotJobKept& k);

// Makes the plotter with that id (the first one for -1) the current entry.
// 0 when the table is empty or no plotter has the id (no entry is current
// then), else 1. With port_flag the port settings, with settings_flag the
// rest of the job's settings are seeded from the current description.
int plot_select_plotter(int id, int port_flag, int settings_flag);
// The name of the current plotter, "" without one.
const char* plot_current_name();

// The segment table: n rectangles plus 20 spare, zeroed where new; the
// same n keeps the table; 0 frees it. n, or 0 when it could not be had
// (the table is then null).
int plot_seg_alloc(int n);
// Frees it, count 0. 0.
int plot_seg_free();
// Keeps a copy of the segment table (the current one stays) and puts it
// back, freeing the table made meanwhile. Restoring without a kept copy
// changes nothing.
void plot_seg_save();
void plot_seg_restore();
// The rectangle of segment (column, row) into out (zero outside the
// table). out.
DRect* plot_seg_rect(DRect* out, int column, int row);

// The scale factor of the current plot: the scale while scaling is on,
// else 1.0.
double plot_scale_factor();

// The plotter's resolution in plotter units per millimetre; 0 when
// unknown.
double plot_plotter_resolution(const PlotterDesc* desc);
