// The view of a document window: which part of the document's world
// (millimetres, y up, the page's lower left corner at 0, 0) the window
// shows in its pixels (16-bit, v down), and the small geometry that all
// drawing and pointer code shares: the mappings between world and window
// with their clamping, window and world rectangle helpers, display units,
// ruler steps, grid snapping and three drawing helpers.
//
// A world point maps to window pixels as
//   h = (x - origin x) * scale x + client left
//   v = client bottom - (y - origin y) * scale y
// truncated toward zero and clamped to -32768..32767, with
// scale = zoom * screen pixels per inch * 0.03937007874.
//
// Layout, zoom and scrolling write the fields (ui/viewlayout.h); pointer
// tracking reads them (ui/viewtrack.h).
#pragma once

#include <cstdint>

#include "geometry/geom.h"
#include "platform/toolkit/xvt.h"

struct DocContext;

// Display units of the status line and rulers (the context's `unit`).
enum DisplayUnit : int32_t {
    UNIT_MM = 0,
    UNIT_INCH = 1,
    UNIT_POINT = 2,
};

// Millimetres per inch as the view scale uses it: written out, not 1/25.4.
constexpr double VIEW_MM_TO_INCH = 0.03937007874;

// How far from the page's origin (mm, either way) a place and how large a
// size the program takes from the user: what the whole view still shows
// beside the page and every plotter description's steps still reach.
constexpr double VIEW_PLACE_LIMIT = 100000.0;

// Horizontal or vertical scroll state.
struct ViewScroll {
    double min;     // scroll minimum (mm)
    double step;    // mm per scroll unit
    int32_t range;  // scroll units
};

// The number of remembered views.
constexpr int VIEW_HISTORY = 5;

// The view part of a document context.
struct ViewTransform {
    RCT client_rect;                        // drawing area, below the rulers and right of the vertical ruler
    RCT page_rect;                          // visible part of the page inside the client rectangle
    RCT status_rect;                        // copied from the status panel after its layout
    RCT toolstrip_rect;                     // the tool strip
    RCT vruler_rect;                        // vertical ruler (left edge)
    RCT hruler_rect;                        // horizontal ruler (top edge)
    double grid_offset_y, grid_offset_x;    // origin of grid and snap grid ("Snap/Raster-Start")
    double grid_step_y, grid_step_x;        // displayed grid ("Raster")
    double snap_step_y, snap_step_x;        // snap grid ("Snap")
    double pointer_step_y, pointer_step_x;  // pointer rounding without the snap grid (set at every zoom)
    double tablet_step;                     // the same for positions from the digitizer tablet
    double angle_snap;                      // degrees ("Winkel-Snap")
    double slant_snap;                      // degrees ("Kursiv-Snap")
    ViewScroll hscroll;
    ViewScroll vscroll;
    double origin_x, origin_y;  // the world point at the client rectangle's left and bottom edge
    double zoom;                // 1: true size on a screen of the reported resolution
    double history_zoom[VIEW_HISTORY];
    DPoint history_origin[VIEW_HISTORY];  // each origin y, then x
    int32_t history_index;                // -1 empty, else the newest entry (at most 4)
    double scale_x, scale_y;              // pixels per mm
};

// The view a new document window starts with: grid and snap 10 mm, angle
// snap 15 and slant snap 5 degrees, zoom 1, scale 1, an empty history.
void view_init(ViewTransform* view);

// The scale from the zoom and the screen's resolution (the toolkit's
// display attributes 402 and 403; 96 pixels per inch when it reports
// none): zoom * pixels per inch * 0.03937007874, across and up.
void view_compute_scale(ViewTransform* view);

// ---------------------------------------------------------------- units

// The factor from millimetres to the unit: 1, 0.039370078, 2.83464567
// (1 for an unknown unit).
double view_unit_factor(int unit);
// The ruler's base tick in display units: 5, 0.5, 10.
double view_unit_ruler_tick(int unit);
// The bound of the ruler's label multiplier: 1, 0.1, 1.
double view_unit_label_step(int unit);

// ---------------------------------------------------------------- mappings

// A coordinate as a window coordinate: below -32768 gives -32768, above
// 32767 gives 32767, otherwise truncated toward zero (NaN gives 0).
short view_clamp_coord(double value);

// World point to window pixels, clamped.
PNT view_world_to_window(DocContext* doc, const DPoint* pt);
// World rectangle to window rectangle {top, left, bottom, right}: a DRect
// with top above bottom gives top at or above bottom in window terms.
RCT view_world_to_window_rect(DocContext* doc, DRect rect);
// The same in 32 bits, truncated, not clamped: top, left, bottom, right.
void view_world_to_window_rect_long(DocContext* doc, DRect rect, int32_t out[4]);
// A path point to window pixels by the same formulas, truncated toward
// zero, not clamped (only kept inside the 32-bit range).
void view_path_point_to_window(DocContext* doc, const PathPoint* pt, int32_t* h, int32_t* v);
// The same in single precision, not rounded.
void view_path_point_to_window_float(DocContext* doc, const PathPoint* pt, float* h, float* v);
// n path points to window pixels as view_path_point_to_window maps each:
// h and v of point i go to hv[2 i] and hv[2 i + 1].
void view_path_points_to_window(DocContext* doc, const PathPoint* pts, int n, int32_t* hv);
// Window pixels to world.
DPoint view_window_to_world(DocContext* doc, PNT pt);
// Window rectangle to world: window top gives the DRect's top.
DRect view_window_to_world_rect(DocContext* doc, RCT rect);

// ---------------------------------------------------------------- rectangles

// Smaller top and left, larger bottom and right.
RCT view_rect_union(RCT a, RCT b);
// Larger top and left, smaller bottom and right; an empty result comes
// back as it is (bottom < top or right < left) for the caller to test.
RCT view_rect_intersect(RCT a, RCT b);
// Larger top, smaller left, smaller bottom, larger right.
DRect view_drect_union(DRect a, DRect b);
// Smaller top, larger left, larger bottom, smaller right; not tested.
DRect view_drect_intersect(DRect a, DRect b);
// 1 when the two (normalised) rectangles share a pixel; touching edges
// count.
int16_t view_rects_overlap(RCT a, RCT b);
// 1 when a (normalised) lies inside b (normalised).
int16_t view_rect_inside(RCT a, RCT b);
// 1 when the two boxes (each normalised, either vertical order) share at
// least one point.
int16_t view_drects_overlap(DRect a, DRect b);
// 1 when left <= x <= right and bottom <= y <= top.
int16_t view_point_in_drect(double x, double y, DRect rect);
// The hit box around a window point: top = v + d, bottom = v - d,
// left = h - d, right = h + d (top holds the larger value). 0.
int view_rect_around_point(PNT pt, int d, RCT* out);
// 1 when left <= h <= right and bottom <= v <= top: the orientation of
// view_rect_around_point.
int16_t view_hitbox_has_point(int h, int v, RCT rect);

// ---------------------------------------------------------------- steps

// The smallest step of the unit's table times a power of ten that is not
// below 1 / resolution (resolution in units per mm, e.g. the scale).
double view_ruler_step(double resolution, int unit);
// Snaps the value in place to the nearest multiple of the grid (a
// remainder of exactly half the grid goes down; negative values go to the
// multiple toward zero) and adds the offset reduced modulo the grid. A
// grid below 0.00001 leaves the value and adds the whole offset.
void view_snap(double* value, double grid, double offset);

// ---------------------------------------------------------------- drawing

// While it lives, what is drawn into a document's window is clipped to the
// window's canvas (its client area, where the document is shown) within
// the clip in force: the document never paints over the rulers, the tool
// strip or the status line. The clip before comes back at its end. For
// contexts that draw anywhere else (plot copies, hidden documents) it
// does nothing.
class ViewCanvasClip {
  public:
    explicit ViewCanvasClip(DocContext* doc);
    ~ViewCanvasClip();
    ViewCanvasClip(const ViewCanvasClip&) = delete;
    ViewCanvasClip& operator=(const ViewCanvasClip&) = delete;

  private:
    WINDOW win_ = NULL_WIN;
    RCT before_{};
    bool had_ = false;
};
// The canvas of a document window, grown by border pixels on every side
// (the frame around it), within the clip r (null: none): the rectangle to
// clip to; an empty canvas gives an empty rectangle.
RCT view_canvas_clip(const DocContext* doc, const RCT* r, int border = 0);

// The outline of the (normalised) rectangle in exclusive-or mode with the
// rubber-band pen and a hollow brush: drawing it twice removes it. The
// tools stay set.
void view_draw_xor_rect(WINDOW win, RCT rect);
// The box from a - 1 to b + 1 (normalised) with the black pen and the brush
// (solid white for null) in copy mode, into the document's window. The
// tools stay set.
void view_draw_box(DocContext* doc, PNT a, PNT b, const CBRUSH* brush);
