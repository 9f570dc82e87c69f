// The pointer interactions of the document windows: the rubber band and
// dragging the selection. The window's event handler (ui/docevent.h)
// starts, tracks and ends them; each begin sets the context's interaction
// state (or rubber_active) and each end clears it.
#pragma once

struct DocContext;

void view_rubberband_begin(DocContext* doc);
void view_rubberband_track(DocContext* doc);
void view_rubberband_end(DocContext* doc);

void view_move_begin(DocContext* doc);
void view_move_track(DocContext* doc);
void view_move_end(DocContext* doc);
