// Pointer tracking, the status line's fields and the display preferences
// of a document window.
//
// Every mouse event of a document window and every position of the
// digitizer tablet passes through view_track_pointer: it keeps the
// context's pointer in window pixels and in world millimetres, rounds or
// snaps the world position and moves the ruler markers. view_update_status
// fills the status line (ui/docstatus.h) with the selection, the running
// interaction and the pointer, in the document's display unit.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "document/statusface.h"
#include "platform/toolkit/xvt.h"

struct DocContext;
struct DocObject;


// The image a plug-in object's module shows in the status line: sent
// (PLUGOBJ_STATUS) to the module's subscription; a nonzero answer is an
// image number of the panels' icon strip.
struct MsgPlugObjStatusRec {
    int32_t tag;   // MSGREC_PLUGOBJ_STATUS
    int32_t size;  // sizeof
    DocContext* doc;
    DocObject* obj;
    int32_t answer;
};
// The image of a plug-in object whose module answers none.
constexpr int32_t STATUS_IMAGE_PLUGIN = 81;

// The longest colour text (without its terminating zero).
constexpr int STATUS_COLOUR_TEXT_MAX = 255;
// The colour text of the status lines: one buffer for every window.
const char* view_status_colour_text();

// Takes the pointer from the mouse event (null: from the digitizer tablet):
// window point, world position (snapped), Shift and Control; moves the
// ruler markers when the rulers are shown.
void view_track_pointer(DocContext* doc, const EVENT* ep);

// Refills the status line of the document window and redraws what changed;
// nothing when the status line is hidden or missing. A context's status
// callback takes the place of the standard fields.
void view_update_status(DocContext* doc);
// With the status line shown: draws it whole and refills it.
void view_redraw_status(DocContext* doc);

// Fills the pointer face of the floors below (document/pointerface.h) with
// the window's pointer handling; the remove empties it.
void view_pointer_face_install();
void view_pointer_face_remove();

// The display preferences dialog (129): grid, snap and angle settings and
// the display switches. Nonzero when the caller must repaint.
int16_t view_prefs_dialog(DocContext* doc);
// Its event handler.
long view_prefs_dlg_cb(WINDOW dlg, EVENT* ep);

// The display preferences dialog and its controls.
enum : int {
    DLG_VIEW_PREFS = 129,
    VP_GRID_ORIGIN_X = 4,
    VP_GRID_ORIGIN_Y = 5,
    VP_GRID_X = 6,
    VP_GRID_Y = 7,
    VP_SNAP_X = 8,
    VP_SNAP_Y = 9,
    VP_ANGLE_SNAP = 10,
    VP_SLANT_SNAP = 11,
    VP_SMOOTH = 12,
    VP_AUX_CONTOURS = 30,
    VP_FILLED = 32,
    VP_WHITE_AS_GRAY = 33,
};
