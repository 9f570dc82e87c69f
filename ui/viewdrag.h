// The pointer interactions of the document windows: the rubber band and
// dragging the selection. The window's event handler (ui/docevent.h)
// starts, tracks and ends them; each begin sets the context's interaction
// state (or rubber_active) and each end clears it.
//
// All feedback is drawn in exclusive-or mode straight into the window and
// erased by drawing it again at the same place; the document changes only
// when the button comes up, with one undo step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "document/objplace.h"
#include "geometry/geom.h"
#include "platform/toolkit/xvt.h"

struct DocContext;

// The state of the drag in progress. Only one window can be dragged at a
// time, so one record serves the whole program; the handle transforms
// (ui/interact.h) and the measure tool (ui/viewmeasure.h) keep theirs here
// too.
struct DragState {
    int16_t band[4];  // the rubber band drawn: top, left, bottom, right in window pixels
    int16_t move_h;   // the move frames' displacement in pixels
    int16_t move_v;
    double nudge_x;  // the keyboard nudge gathered so far, mm
    double nudge_y;
    DPoint handles[8];   // the current object's handles at the begin
    DRect frame;         // its frame at the begin
    DPoint position;     // its position at the begin
    double rotation;     // its rotation at the begin
    double slant;        // its slant at the begin
    double arc_angle;    // its arc half-angle at the begin
    DPoint pivot;        // the centre of a rotation
    double grab_angle;   // degrees
    double angle_step;   // degrees
    int16_t first_draw;  // nothing has been drawn yet to erase
    int16_t margin;      // the margin line grabbed: 0 top, 1 bottom, 2 left, 3 right; -1 none
    int16_t margin_orientation;
    double margin_saved;           // the line's coordinate at the grab, mm
    double margin_saved_distance;  // the stored margin at the grab, mm
    int16_t margin_pos;            // the line's window position drawn
    int16_t quad[8];               // the corner quadrilateral drawn: h, v of four points
    int16_t quad_hit[2];           // the hit handle's window point at the begin: h, v
    int16_t quad_moved[2];         // the displacement applied to the quadrilateral so far
    double hit_point[2];           // the hit handle at the begin, y and x (free-form corners)
    double edge_angle[5];          // the edge directions of the corner quadrilateral
    void* scratch;                 // the arc, perspective or measure record while it runs
};

extern DragState drag_state;

// The hit handle of a press inside an object (0 to 7 are its handles): a
// drag from there moves it.
constexpr int32_t HIT_INSIDE = 8;

// The scratch record of the drag that runs (arc, perspective, measure):
// made with room for size bytes (uninitialised; the caller keeps it in
// drag_state.scratch), or null after the no-memory report; freed and
// forgotten at the drag's end.
void* drag_scratch_alloc(size_t size);
void drag_scratch_free();

void view_rubberband_begin(DocContext* doc);
void view_rubberband_track(DocContext* doc);
void view_rubberband_end(DocContext* doc);

void view_move_begin(DocContext* doc);
void view_move_track(DocContext* doc);
void view_move_end(DocContext* doc);

// The selection was just inserted (pasted, imported, placed by a tool) at
// its own place relative to the page's origin: it follows the pointer
// until the button comes up (view_follow_pointer, document/objplace.h),
// and its frames show at once where it would land: at the pointer when
// that is over the drawing area, else where the objects lie.
void view_place_begin(DocContext* doc);
// Ends a placement that still follows the pointer where its frames show:
// the objects are drawn there and recorded as created. Called before
// anything else is done to the document (a command, a save).
void view_place_finish(DocContext* doc);
// Cancels a placement that still follows the pointer: its frames are
// erased and the new objects go as if never made, with nothing on the
// undo list. False when nothing was being placed.
bool view_place_cancel(DocContext* doc);

// Shifts every selected, unlocked object by (dx, dy) mm under one undo
// step. placing: the objects were just inserted and are recorded as
// created; keyboard_step: each moved coordinate lands on the 1 mm
// keyboard grid, else on the snap grid when snapping is on. 0.
int view_move_selection(DocContext* doc, double dy, double dx, int16_t placing, int16_t keyboard_step);

// The object's frame displaced by (dh, dv) pixels, drawn in exclusive or
// into the window: drawn twice it is gone.
struct DocObject;
void view_xor_frame(DocContext* doc, DocObject* obj, int dh, int dv);

// The clip of drag feedback: the client area while it draws, none after.
void view_clip_client(DocContext* doc, int on);

// Draws drag feedback into the window of doc (nothing without one):
// draw(window) runs clipped to the client area, and the window's drawing
// tools are put back after it.
void view_client_feedback(DocContext* doc, const std::function<void(WINDOW)>& draw);
