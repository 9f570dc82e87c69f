// The measure tool and the dragging of the page margins from the rulers in
// a document window.
#pragma once

struct DocContext;

// Starts a measurement at the pointer: 1.
int view_measure_begin(DocContext* doc);
// 1 when the line was redrawn, 0 when the pointer did not move.
int view_measure_track(DocContext* doc);
// 1.
int view_measure_end(DocContext* doc);

// Grabs the page margin line at the pointer: orientation 0 the left or
// right margin (a press in the horizontal ruler), 1 the top or bottom
// margin (the vertical ruler). 1 when a line was grabbed.
int view_margin_grab(DocContext* doc, int orientation);
void view_margin_drag_track(DocContext* doc);
void view_margin_drag_end(DocContext* doc);
