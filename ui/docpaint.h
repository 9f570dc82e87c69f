// Painting the client area of a document window: the background, the
// frame around the drawing area, the sheet object, the objects that need
// it, the selection handles, the grid and the object under edit by its
// editor; the filled-display switch and the repaint request.
//
// A paint is complete (`full_repaint`) or limited to `damaged_rect`, the
// union of the areas of objects marked for redraw (`partial_repaint`); it
// is bracketed by the screen view cache (render/vcache.h). Drawing keeps
// to the area the update event paints: every clip set here is taken
// inside the clip the window had when the paint began. After every paint
// `full_repaint` is 1 and `partial_repaint` 0, so a paint that nobody
// prepared is complete.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "document/objframe.h"

struct DocContext;
struct DocObject;
struct DrawDC;

// Grid points closer than this many pixels are not drawn.
constexpr double DOCWIN_GRID_MIN_STEP = 4.0;

// The complete paint of the client area (from the window's update event).
void docwin_draw(DocContext* doc);
// Paints the sheet and the objects: in the plot module's output order for
// the plot window's preview, in list order otherwise.
void docwin_paint(DocContext* doc, int in_output_order);
// The grid points, red, where grid lines cross.
void docwin_draw_grid(DocContext* doc);
// Switches the filled display (draw mode 1 and VIEW_FILLED, or 0 and
// cleared), drops the view cache, invalidates the view and updates the
// menu states.
void docwin_set_fill_display(DocContext* doc, int on);
// Asks the toolkit to repaint the client rectangle.
void docwin_invalidate(DocContext* doc);
// The record of the window's paint messages (WIN_MSG_DIB_PAINT_BEGIN and
// _END, OBJ_MSG_PAINT_EDITED): the context, the object (or none), the
// window with its native handle and the drawing target.
DrawEventRecord docwin_draw_record(DocContext* doc, DocObject* obj, DrawDC* target);

// Fills the paint face of the floors below (document/paintface.h) with the
// window's painting, layout and scrolling; the remove empties it.
void docwin_paint_face_install();
void docwin_paint_face_remove();
