// The plot window's media preview (the window floor's): drawing it, the
// segment selection by clicks and the drags of the job frame and of the
// resize handle. The geometry behind it is plot/plotprev.h.
#pragma once

#include "platform/toolkit/xvt.h"

struct DocContext;

// Full redraw of the preview.
void plotwin_draw_preview(DocContext* plot_copy);
// The frames of all copies (-1, -1) or of one, with or without the objects.
void plotwin_draw_job(DocContext* plot_copy, int column, int row, int draw_objects);
// The segment grid (-1, -1) or one segment's outline.
void plotwin_draw_segments(DocContext* plot_copy, int column, int row);
// The preview rectangle of segment (column, row); empty without a segment
// table.
RCT* plotwin_segment_rect(RCT* out, int column, int row);
// Inverts the preview rectangle of segment (column, row) after bringing the
// window up to date: the segment being plotted (the plot floor's
// plot_window_invert_segment).
void plotwin_invert_segment(int column, int row);
// A click without drag in the preview: selects or deselects segments.
void plotwin_toggle_segment(DocContext* plot_copy, const EVENT* ev);
// "Segmente abwählen".
void plotwin_reset_segments(DocContext* plot_copy);
// The drags of the job frame and of the resize handle.
void plotwin_move_begin(DocContext* plot_copy, const EVENT* ev);
void plotwin_move_track(DocContext* plot_copy, const EVENT* ev);
void plotwin_move_end(DocContext* plot_copy, const EVENT* ev);
void plotwin_resize_begin(DocContext* plot_copy, const EVENT* ev);
void plotwin_resize_track(DocContext* plot_copy, const EVENT* ev);
void plotwin_resize_end(DocContext* plot_copy, const EVENT* ev);
// The mouse in the plot window (down, move, up): a press in the preview
// area or on the resize handle, a drag of 4 pixels from the first frame
// (moving) or from the handle (resizing), a release without drag selecting
// segments; the pointer shape over the frame and the handle. Ignored while
// a job runs. 1 when the event was the preview's.
int plotwin_mouse(DocContext* plot_copy, const EVENT* ev);
