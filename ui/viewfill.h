// The filled display: objects shown as areas in their colour. The render
// stage brackets every object of a context in the filled view (draw mode
// 1, view cache off) with view_fill_begin and view_fill_end, through its
// hook slot (render/draw.h). Between them the object's paths arrive at
// view_fill_moveto and view_fill_lineto, the move-to and draw-to callbacks
// of the contexts that draw straight into a window (the plot window's
// preview, the drawing context of the plot module, the object frames);
// document windows collect their paths through the screen collector
// instead. Outside a fill the two draw plain lines with the window's pen.
//
// A fill collects each path as a polygon of window points and toggles it
// into a mask of the object's box clipped to the client rectangle, so that
// areas covered an odd number of times are filled (counters of letters and
// overlaps of one object's paths stay open); the outline is added with a
// one-pixel pen and the object's colour is painted through the mask.
// EV_DRAW_PATHS_BEGIN and EV_DRAW_PATHS_END go around that paint with a
// DrawEventRecord (document/objframe.h): a subscriber may paint the object
// itself and set `fill_rop` to DC_DSTCOPY to leave the window as it is, or
// change `fill_colour`.
//
// One fill at a time, for one object (module state); user-interface thread
// only. Paths of any length are filled whole: the point buffer grows.
#pragma once

#include <cstdint>

#include "geometry/geom.h"

struct DocContext;
struct DocObject;

// Installs the begin and end in the render stage's hook slot, and takes
// them out again. 0.
int view_fill_init();
int view_fill_exit();

// Starts the fill of the object: 1, or 0 when no memory could be had; then
// "filling disabled !" has been shown and the context's draw mode is 0, so
// that this and all further objects are drawn as outlines. The masks are
// made when the first path arrives (objects drawn through a collector bring
// none); when they cannot be had the end shows the same message. The point
// buffer stays from one fill to the next.
int view_fill_begin(DocContext* ctx, DocObject* obj);
// A point of kind move-to and draw-to, in world millimetres.
void view_fill_moveto(DocContext* ctx, const PathPoint* pt);
void view_fill_lineto(DocContext* ctx, const PathPoint* pt);
// Draws the polygon collected so far into the masks and starts a new one.
void view_fill_flush();
// Paints the object's colour through the mask between the two events and
// ends the fill. Nothing when no fill runs.
void view_fill_end(DocContext* ctx, DocObject* obj);
// Whether a fill runs.
bool view_fill_active();

// Where a context's move-to and draw-to callbacks put a world point before
// it arrives here (the plot window's preview mirrors and turns the job):
// an object's mask covers its box as the points land. Null (the default):
// the points arrive where they are.
using ViewFillPlace = PathPoint (*)(const PathPoint* pt);
void view_fill_set_place(ViewFillPlace place);
