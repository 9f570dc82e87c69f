// The in-place text editor: what other components call of it while it is
// not open and when it closes.
#pragma once

#include <cstdint>

#include "geometry/geom.h"

struct DocContext;
struct DocObject;

// Recomputes the layout of lines first..last of a text with style runs
// (-1, -1: all lines).
void text_refresh_layout(DocObject* text, int first, int last);
// Baseline offset of line i of a text with style runs, in thousandths of a
// millimetre, from its line record.
int32_t text_line_baseline(const DocObject* text, int line);
// The stored frame of a text with runs, from its line records.
void text_frame_from_lines(DocObject* text);
// The box of the text being edited in place.
DRect* tedit_bbox(DRect* rect, DocContext* doc, DocObject* text);
// Starts in-place editing of the first selected object or, with nothing
// selected, of a new text object: 1 when the editor is open.
int tedit_start(DocContext* doc);
// The alignment of the text being edited (0 to 3): 1 when it changed.
int tedit_set_alignment(DocContext* doc, int alignment);
// Closes the window's in-place editor: 1 when one was closed.
int tedit_end(DocContext* doc);
// Sets or clears the modified mark of the text being edited (flag 0x200
// of its editor record); the previous state.
int tedit_mark_modified(DocContext* doc, int flag);
// A menu command while editing: 1 taken, 0 for the ordinary handling.
int tedit_command(DocContext* doc, int command);

// The caret of the in-place editor of the current document window: hide
// and show; 1 when they acted.
int tedit_caret_hide();
int tedit_caret_show();
// Computes the caret line from the caret index and refreshes the status.
void tedit_place_caret(DocContext* doc);
// Redraws characters first to last of the edited text (negative: from the
// start, to the end) with the tab ruler and, after a full redraw, the
// highlight.
void tedit_redraw(DocContext* doc, DocObject* obj, int first, int last);
