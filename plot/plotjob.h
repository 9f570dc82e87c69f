// The plot job: binds the driver, opens the output (the plotter's port, or
// spool files), walks the selected segments with the media fed between
// them, and closes everything again; with its progress count and the
// cross-cut list.
//
// Events (MSG_CLASS_PLOT, an ObjMsgRecord of the job context and no
// object): EV_PLOT_JOB_BEGIN once the driver has started the job (a
// negative answer aborts it) and EV_PLOT_JOB_END after the last segment,
// also for an aborted job. An output that cannot be opened, or a driver
// that refuses the job, broadcasts neither.
//
// Abort: plot_job().output.plot_abort, set by the user, a subscriber, a failing port
// or a failing spool file, is tested between objects, copies and segments.
// An aborted job, also one whose transfer was given up inside the output
// (plot_job().params.aborted), runs the driver's abort hook, then its end
// hook, whenever the output is still open: the device is left at rest
// (pen or tool up, parked, the job's closing bytes). What the writers
// sent goes out first, the port's stop cutting it at the command in
// flight (portbuffer.h); the driver's end then starts from where the
// device is. A value the device cannot take there is left out without
// stopping the rest. Both flags are still set while EV_PLOT_JOB_END is
// broadcast and are cleared when the job has ended (the given-up mark
// also when the driver's job-end phase keeps the rest). How the job ended
// (stopped, how far it got) stays in plot_job().output for the window.
//
// A job runs synchronously on the user-interface thread; pending window
// events run from the output calls.
#pragma once

#include <cstdint>

#include "document/jobhold.h"

struct DocContext;
struct DocObject;

// Runs one job for the plot context ctx (its segment table and selection
// made by calc_segments): binds the current plotter's driver, then
// plot_job_bound.
void plot_job_run(DocContext* ctx);
// The job with the driver as it is bound: phases, output, segments. It
// holds its document and the plot context for as long as it runs
// (plot_job_hold); a job that would break a running one does not start.
void plot_job_bound(DocContext* ctx);
// What a job on the plot context holds: the plot window's document (ctx
// itself without one) and ctx, which shares its objects, and the
// plotter's port unless it prints; a print, a QuickPlot or a plot.
JobHold plot_job_hold(DocContext* ctx);

// Progress: units per copy from the document, done 0, the total for the
// segments and copies of the job; shows it in the plot window.
void plot_progress_init(DocContext* ctx);
// One unit more, when a total is set.
void plot_progress_step();
// The units of an object that is not plotted in this segment, when a
// total is set.
void plot_progress_skip(DocObject* obj);
// The progress units of an object: the characters of a text, the units of
// a placed document, the members of a group, 1 for the others; without an
// object the sum over the document's objects.
int32_t plot_count_units(DocContext* ctx, DocObject* obj);
// Segments to plot: the selected ones, or every segment when none is
// selected (plot_job().params.plot_all_segs).
void plot_count_segments();

// The cross-cut list of plotter option PLOPT_CUT_OFF: room for
// PLOT_CUT_LIST_MAX positions (the option is dropped for the job when it
// cannot be had), and its release.
void plot_cutlist_init(DocContext* ctx);
void plot_cutlist_free(DocContext* ctx);
