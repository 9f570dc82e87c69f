// Segment output: one segment of a plot job with every copy of the job
// placed on it, the objects of each copy that fall into the segment, and
// what the job adds around them (the weeding frame, registration or corner
// marks, the cross-cut list, the segment cut lines). The objects come in
// plot order: the document's list filtered by the plot window's object
// filter (in tool mode) and by the objects' output flags.
//
// Events (MSG_CLASS_PLOT): EV_PLOT_SEGMENT_PARAMS with a SegmentParamsMsg,
// then EV_PLOT_SEGMENT_BEGIN and _END around the segment, and
// EV_PLOT_OBJECTS_BEGIN and _END around the objects of each copy, with an
// OutputEventRecord (render/out.h) of the job context.
//
// State: the transform fields of plot_job().output (segment and clip rectangle,
// copy and output offsets, the last-copy marks) are rewritten for every
// segment and copy. User-interface thread only.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;

// The record of EV_PLOT_SEGMENT_PARAMS (MSGREC_SEGMENT): how the copies lie
// on the segment about to begin.
struct SegmentParamsMsg {
    int32_t tag;   // MSGREC_SEGMENT
    int32_t size;  // sizeof(SegmentParamsMsg)
    DocContext* doc;
    void* unused;  // null
    int32_t copies_x, copies_y;
    double pitch_x, pitch_y;    // copy width and height plus the copy distances
    double offset_x, offset_y;  // the copy offsets as they stand before the segment
};

// The most positions of the cross-cut list.
constexpr int PLOT_CUT_LIST_MAX = 100;

// Plots segment (column, row) of the job: every copy, its objects and
// marks. A context of kind WINKIND_NO_WINDOW plots without touching the
// plot window.
void plot_segment(DocContext* ctx, int column, int row);
// Forgets the boxes of what the job cuts of the objects, which a segment
// takes once a job to tell whether an object reaches into it (at a job's
// start and end).
void plot_seg_forget_boxes();
// The objects of copy (x copy, y copy) between EV_PLOT_OBJECTS_BEGIN and
// _END: the page object (unless in tool mode), then every top-level object
// in plot order, until the job is aborted.
void plot_copy_objects(DocContext* ctx, int x_copy, int y_copy);
// One object: drawn when its box meets the segment (always without test),
// or sent from path grouping; a placed document's objects one by one. An
// object that misses the segment counts as done for the progress.
void plot_object(DocContext* ctx, DocObject* obj, int test);
// The page object and the objects of a placed document's context.
void plot_docref_objects(DocContext* ctx, DocContext* embedded);
// The next object to plot after obj: flags 0 the document's list (from its
// first object when obj is null), 0x1 the member chain after obj, 0x4 the
// members of group obj from the first. Only objects that pass the tool
// filter (in tool mode) and the output filter; null at the end.
DocObject* plot_next_object(DocContext* ctx, DocObject* obj, int flags);
// 1 unless the object's output flags exclude it from this output (the
// plotter, or the printer in GDI or PostScript mode).
int16_t plot_output_filter(const DocObject* obj);
// 1 when the object passes the plot window's object filter: a colour of
// the filter list, or the selection.
int16_t plot_tool_filter(DocContext* ctx, DocObject* obj);

// The weeding frame around a copy: width x height from (-d, -d) with d the
// weed frame distance, with the default tool, following the copy.
void plot_weed_frame(DocContext* ctx, double width, double height);
// Registration marks at the eight places around the job, one mark each.
void plot_reg_marks(DocContext* ctx);
// A cross of two 7 mm lines and a circle of 2.5 mm radius about (x, y).
void plot_reg_mark(DocContext* ctx, double x, double y);
// Corner marks: two ticks at each corner of the job.
void plot_corner_marks(DocContext* ctx);
// A 7 mm line centred on (x, y).
void plot_corner_tick(DocContext* ctx, double x, double y, int horizontal);
// Appends the cross-cut position after X copy x_copy to the cut list when
// it lies on the media and the list has room.
void plot_cutlist_add(int x_copy);
// Cut lines along the borders of segment (column, row) that face other
// segments ("PLOT_SEGCUT_X", "PLOT_SEGCUT_Y").
void plot_segment_cut_lines(DocContext* ctx, int column, int row);
