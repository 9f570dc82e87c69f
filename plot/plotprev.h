// The placement of the job on the media as the plot window's preview shows
// it: the job's extent and margins, the total size of all copies, the
// preview rectangles of the media, the copies and the segments, the
// arithmetic of moving and resizing the job with the mouse, the segment
// selection by clicks, and "Maximale Anzahl Kopien".
//
// The geometry lives in functions of plain values (the first half of this
// header), so it can be checked without a window; the second half applies
// it to the plot settings (plot.h). Drawing the preview into the window and
// its drags are the window floor's (ui/plotwin/preview.h).
//
// Pixel values are truncated toward zero, as the preview has always done.
// Lengths are millimetres. User-interface thread only.
#pragma once

#include "geometry/geom.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;

// ---------------------------------------------------------------- plain values

// Where the job lies on the media, as the preview and the tiling see it.
struct PlotPlace {
    double origin_x = 0, origin_y = 0;           // job position on the media
    double job_width = 0, job_height = 0;        // plotted extent (mirror size / scale)
    double mirror_width = 0, mirror_height = 0;  // unscaled extent
    double scale = 1;                            // plotted size = unscaled size / scale
    DRect margins{};                             // added around every copy
    double copydist_x = 0, copydist_y = 0;       // distance between copies
    int copies_x = 1, copies_y = 1;
    bool rotate = false;  // x and y exchanged on the media
};

// The media the job goes on.
struct PlotMedia {
    double length = 0, width = 0;  // plot_job().media_x, plot_job().media_y
    bool endless_x = false;        // FLAGS 0x1: no length
    bool endless_y = false;        // FLAGS 0x400000: no width
    bool y_down = false;           // PlotParams flag 0x40: origin at the top edge
};

// What decides the margin box around every copy.
struct PlotMarginInputs {
    bool border = false;     // plot_border: the weeding frame
    int weed_type = 0;       // bit 0x1 frame distance, bit 0x2 distance around objects
    double around_dist = 0;  // distance around objects
    double frame_dist = 0;   // weed frame distance
    bool to_origin = false;  // objects-to-origin is effective
    bool reg_marks = false;  // PlotParams flag 0x80
    bool cut_marks = false;  // PlotParams flag 0x100
    int measure = 0;         // dimensioning level 0..4
    DocContext* doc = nullptr;  // the job's document, whose dimensions need room
};

// The preview's scale and media rectangle inside the preview area.
struct PlotPreviewLayout {
    RCT area{};    // the preview area
    double k = 1;  // millimetres per pixel
    RCT media{};   // the media rectangle
};

// The least margin that registration or cut marks need (mm).
constexpr double PLOT_MARK_MARGIN = 14.0;
// The pointer travel (pixels) that turns a press into a drag.
constexpr int PLOT_DRAG_START = 4;

// The margin box (top, left, bottom, right) around every copy.
DRect plotwin_margin_box(const PlotMarginInputs& in);
// The width and height the copies take with their margins and distances:
// plot_job().total_x and plot_job().total_y.
void plotwin_totals_of(const PlotPlace& p, double* total_x, double* total_y);
// The preview's scale and media rectangle for the area (step 3 and 4 of the
// preview).
PlotPreviewLayout plotwin_preview_layout(RCT area, const PlotPlace& p, const PlotMedia& m);
// The frame of copy (column, row), and with margins set that frame widened
// by the margin box.
RCT plotwin_frame_rect(const PlotPreviewLayout& l, const PlotPlace& p, bool y_down, int column, int row);
RCT plotwin_margin_rect(const PlotPreviewLayout& l, const PlotPlace& p, bool y_down, int column, int row);
// The job's width and height as laid on the media (exchanged when rotated).
void plotwin_media_size(const PlotPlace& p, double* w, double* h);
// The resize handle around the first frame's right edge, at its top (at its
// bottom with y down), half_w x half_h either side.
RCT plotwin_handle_rect(RCT first_frame, bool y_down, int half_w, int half_h);
// The preview rectangle of a segment whose rectangle (relative to the job
// position, as the segment table holds it) is seg.
RCT plotwin_seg_preview_rect(const PlotPreviewLayout& l, const PlotPlace& p, bool y_down, const DRect& seg);
// 1 when the point lies in the rectangle (edges included).
bool plotwin_rect_has(RCT r, PNT pt);

// The job position after moving the pointer from press to pt: the start
// position plus the travel, snapped to the snap step and kept on the media
// (endless axes only at 0).
DPoint plotwin_move_position(double start_x, double start_y, PNT press, PNT pt, double k, double snap,
                             const PlotMedia& m);

// The outcome of a resize drag.
struct PlotResize {
    double scale;
    double job_width, job_height;
};
// Resizing from the sizes start_x, start_y on the media (job width and
// height, exchanged when rotated) by the travel from press to pt: the larger
// travel decides, the scale follows from that dimension and the job keeps
// its proportions. A size below one pixel counts as one pixel.
PlotResize plotwin_resize_result(const PlotPlace& p, double start_x, double start_y, PNT press, PNT pt, double k,
                                 bool y_down);

// The outcome of "Maximale Anzahl Kopien".
struct PlotMaxCopies {
    int copies_x, copies_y;
    double scale, job_width, job_height;
    bool scaled;  // the job was scaled to fit one copy
};
// With the usable media length and width (the driver's area less the
// plotter offsets): copies that fit, or one copy scaled to fit when one
// copy does not fit or control is set. Values that cannot fit at any scale
// (no room left at the position) leave the job as it is.
PlotMaxCopies plotwin_max_copies_of(const PlotPlace& p, double length, double width, bool endless_x, bool endless_y,
                                    bool control);

// One click on segment (column, row) of a columns x rows selection: without
// control the segment's flag flips; with control the whole row is set, to 1
// when one of its segments is not selected, else to 0. changed receives a
// flag per segment (same layout) set where the selection changed; may be
// null. The number of changed segments.
int plotwin_click_segment(int16_t* select, int columns, int rows, int column, int row, bool control, int16_t* changed);

// ---------------------------------------------------------------- plot settings

// The margin box of PlotParams from the current switches (plot_border,
// marks, dimensioning) for the document.
void plotwin_job_margins(DocContext* doc);
// plot_job().total_x and plot_job().total_y from the job and its copies.
void plotwin_totals();
// The job's extent: the box of the plotted objects when objects-to-origin
// is effective, else the page; then job size, margins and totals.
void plotwin_job_extent(DocContext* plot_copy);
// Totals, the tiling (without a table) and the panels' changed items.
void plotwin_refresh_segments(DocContext* plot_copy);
// "Maximale Anzahl Kopien" on the current job; shows the values.
void plotwin_max_copies(DocContext* plot_copy);
// The current job as plain values, and the media.
PlotPlace plotwin_place();
PlotMedia plotwin_media();
