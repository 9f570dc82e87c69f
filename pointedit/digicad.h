// The CAD tool of the point editor (tool 5): a new loop with a rectangle,
// ellipse, circle, rounded slot, regular polygon or star, dragged out with
// the pointer (previewed in exclusive-or mode) or typed into dialog 162.
// The shape becomes an ordinary loop with curve runs and filler points,
// recorded as one undo step ("CAD-Objekt").
//
// A shape is made from a template in template coordinates: box kinds are
// normalised so that their template fills the unit box and are scaled by
// the drag vector over the template's size; centred kinds are placed
// around the origin with the radius as scale. The slot is computed at its
// final size.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/geom.h"
#include "platform/toolkit/xvt.h"

struct DocContext;

enum : int32_t {
    CAD_SHAPE_RECT = 0,
    CAD_SHAPE_ELLIPSE = 1,
    CAD_SHAPE_CIRCLE = 2,
    CAD_SHAPE_SLOT = 3,
    CAD_SHAPE_POLYGON = 4,
    CAD_SHAPE_POLYGON_C = 5,
    CAD_SHAPE_STAR = 6,
    CAD_SHAPE_STAR_C = 7,
};
// Flags of the shape state.
enum : int32_t {
    CAD_UNMOVED = 1,  // begun, the pointer has not moved yet
    CAD_SQUARE = 2,   // square constraint, or a centred kind
    CAD_DIALOG = 4,   // the shape comes from the dialog
    CAD_VALID = 8,    // origin and size hold the last shape
};
constexpr int32_t DIGI_IA_CAD = 20;
constexpr int32_t DIGI_UNDO_CAD = 17;  // "CAD-Objekt"
constexpr int DIGI_DLG_CAD = 162;
constexpr int DIGI_STR_OUT_OF_RANGE = 2047;
constexpr int CAD_MIN_CORNERS = 3;
constexpr int CAD_MAX_CORNERS = 12;

// The tool's state.
struct CadShapeState {
    int32_t flags;
    int32_t kind;
    int32_t corners;
    int32_t loop;  // the loop receiving the shape
    double x0, y0;
    double dx, dy;
    double tx0, ty0;
    double tw, th;
};
CadShapeState& digi_cad_state();
// The state of a freshly entered editor: kind 0, five corners, no flags.
void digi_cad_reset();

// The template of a kind (before normalisation).
std::vector<PathPoint> digi_cad_template(int kind, int corners);
// The slot's points for the box from the origin by (dx, dy), fillers
// included (computed); empty below 1 mm in either direction.
std::vector<PathPoint> digi_cad_slot_points(double dx, double dy);

// Pointer press, move (state 20) and release of tool 5; the preview and
// the slot into the shape's loop.
int digi_cad_begin(DocContext* doc);
void digi_cad_track(DocContext* doc);
void digi_cad_commit(DocContext* doc);
void digi_cad_preview(DocContext* doc);
void digi_cad_slot(DocContext* doc);
// The palette's shape kinds 0..7.
void digi_set_cad_shape(DocContext* doc, int kind);
// Dialog 162 and its callback.
void digi_cad_dialog(DocContext* doc);
long cad_dlg_cb(WINDOW dlg, EVENT* ev);
