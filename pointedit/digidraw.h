// The point editor's overlay: loop outlines, point marks, direction
// arrows and tool marks drawn straight into the document window in
// exclusive-or mode (drawing a thing twice removes it), the mapping of
// loop points to window pixels, the loop and object bounds, the
// visibility flag and the closed-loop test.
//
// The overlay is not stored: the window's paint handler redraws it
// (digi_redraw), and every change is drawn twice, once to remove the old
// state and once to show the new one. Window coordinates are clamped to
// the 16-bit range before they are truncated.
//
// Point marks are drawn as squares of 7 pixels (11 with the large-marks
// option) centred on the point: hollow for a plain point, filled for a
// selected one; the toggle mark is the difference of the two, so drawing
// it over one turns it into the other.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "geometry/geom.h"
#include "platform/toolkit/xvt.h"

struct DocContext;
struct DocObject;

// Display options of the editor in the program's global flags word.
enum : int32_t {
    DIGI_OPT_COLOURED_MARKS = 0x1,
    DIGI_OPT_LARGE_MARKS = 0x2,
    DIGI_OPT_DIRECTION = 0x4,
    DIGI_OPT_MARGINS = 0x8,
    DIGI_OPT_FIT_MARGINS = 0x10,
};
// Loops whose ends lie closer than this are closed.
constexpr double DIGI_CLOSE_DISTANCE = 0.2;
// Toolkit colours of the overlay.
constexpr COLOR DIGI_COLOUR_BLACK = 0x07000000;
constexpr COLOR DIGI_COLOUR_RED = 0x01FF0000;
constexpr COLOR DIGI_COLOUR_MAGENTA = 0x05FF00FF;
constexpr COLOR DIGI_COLOUR_BLUE = 0x030000FF;
constexpr COLOR DIGI_COLOUR_TOOL_MARK = 255;

// The record of the lead-in check (message DIGI_MSG_MODULE): a module
// record (tag MSGREC_MODULE) with the window, the edited object, the
// loop's points and the loop.
struct DigiModuleRecord {
    int32_t tag;
    int32_t size;
    DocContext* doc;
    DocObject* obj;
    PathPoint* points;
    int32_t loop;
};

// The editor's display options (0 before the settings exist).
int32_t digi_options();

// Maps count points to window points; with grow the editor's screen
// buffer is used (grown to 2 x (grow_max, or count when 0) + 100 points
// when smaller) and screen is ignored. 1; 0 when a buffer is missing.
int digi_to_screen(DocContext* doc, const PathPoint* points, PNT* screen, int count, int grow_max, int grow);
// The editor's screen buffer (after digi_to_screen with grow).
PNT* digi_screen();
// The polyline through n window points in exclusive-or mode in the
// colour; with point records whose first is a PT_MOVE and the direction
// option on, the direction arrow at its start.
void digi_draw_loop(WINDOW win, const PNT* screen, int n, COLOR colour, const PathPoint* points);
// The marks of the points (fillers and kinds outside 1..6 skipped).
void digi_draw_marks(DocContext* doc, const PathPoint* points, const PNT* screen, int count);
// The toggle mark of one point.
void togglePoint(DocContext* doc, int32_t code, PNT pt);
// Tool mark 0..4 (its absolute value; others ignored).
void digi_draw_tool_mark(DocContext* doc, int mark, PNT pt, int centred);
// Draws one loop or (loop -1) every visible loop: outline and/or marks.
void digi_xor_loops(DocContext* doc, int loop, int marks, int outline);
// The runs of digi_state()->groups that have a place in the screen buffer, moved
// by (dx, dy) pixels, in the colour; run `still` (-1 none) is drawn where
// its screen points are.
void digi_drag_preview(DocContext* doc, int dx, int dy, COLOR colour, int still = -1);
// The loop part of the overlay as digi_redraw draws it: every visible
// loop's outline and the marks of the selected loops (drawing it again
// removes it).
void digi_xor_overlay(DocContext* doc);

// Bounds, visibility and the closed test of a loop; 0 or -10/-20/-30.
int digi_loop_bounds(DocContext* doc, const PathPoint* points, int loop);
void digi_loop_visible(DocContext* doc, int loop);
void digi_check_closed(DocContext* doc, int loop, PathPoint* points);
// The union of the loop bounds into *xmin.. (starting from the empty
// values). 0.
int digi_get_extent(DocContext* doc, double* xmin, double* xmax, double* ymin, double* ymax);
// The page's margin box, or with a current object its box from position
// and size. 0, -10 without context, -20 without object (margin box).
int digi_object_frame(DocContext* doc, DRect* rect);
