// Guide lines of the document views: the module's bus subscription,
// pointer handling, exclusive-or drawing and the guide dialog (139). The
// record, its stored form, the list and the margin guides are the
// document's (document/guide.h).
// User-interface thread only; hover and drag state are process-wide.
#pragma once

#include "document/guide.h"
#include "geometry/geom.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;
struct ArryHeader;

// Hit tests in window pixels (see the module).
int guide_hit(DocContext* doc, PNT where);
int guide_hit_end(DocContext* doc, int index, PNT where);
int guide_ruler_hit(DocContext* doc, PNT where);
int guide_on_margin_mark(DocContext* doc, PNT where);
int guide_beyond_rulers(DocContext* doc, PNT where);
// Keeps a margin guide's point on the page; 0, -10 no context, -20 no guide.
int guide_clamp_margin(DocContext* doc, int index, DPoint* p);
// Snapping of moved objects: begin when the move starts (1, or -30
// guides hidden, -10 no object, -40 point editor), track at every pointer
// move (bits 1 x and 2 y attracted; the correction in pixels in corr),
// end when it ends (the window's pointer takes the last correction; 1).
struct DocObject;
int guide_snap_begin(DocContext* doc, DocObject* obj, PNT* corr);
int guide_snap_track(DocContext* doc, DocObject* obj, PNT* corr);
int guide_snap_end(DocContext* doc, DocObject* obj, PNT* corr);
// Exclusive-or drawing: a second draw erases.
int guide_draw_all(DocContext* doc);
int guide_draw(DocContext* doc, ArryHeader* list, int index, int highlight);
// The guide row table of the dialog's list box: row -> guide index (for
// tests; valid while the dialog is open).
int guide_dialog_row_guide(int row);

// Module start: subscribes to the window messages; 0, -10 out of memory.
int guide_init();
// Module end; 0.
int guide_exit();

// The guide dialog (139) of the window.
int guide_dialog(DocContext* doc);
// The mouse handling of the guide lines in a document window (grabbing,
// dragging, pulling new guides out of the rulers): nonzero when it took
// the event.
int guide_mouse(WINDOW win, EVENT* ep);
