// Fit into shape ("Formensatz"): one object (the content) drawn fitted into
// the single path of a point-data object (the shape). The two form a
// linked pair: the shape stays visible as the master (OBJF_FITTED) and
// carries the fit options; the content is hidden (OBJF_FITSHAPE |
// OBJF_HIDDEN) and drawn only through the shape, every point of its
// outline mapped from the content's own frame into the shape.
//
// Undo records: action 63 "Formensatz" (a new or changed fit) and 64
// "Auflösen" (the fit released), both restored by xform_shapefit_undo, the
// data five int32: kind (1 new, 2 changed, 0 released), shape id, content
// id, options before, options after.
//
// User-interface thread only.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;
struct PathPoint;
struct UndoEntry;

// Bits of fit_options beside the used area (percent, 30..99) in the low
// byte.
enum : int32_t {
    FIT_AREA_MASK = 0xFF,
    FIT_HORIZONTAL = 0x100,  // fit into the shape's outline across
    FIT_VERTICAL = 0x200,    // fit into the shape's outline up and down
    FIT_SHOW_SHAPE = 0x400,  // the shape's own path is drawn too ("Form anzeigen")
};

// Refusals of xform_shapefit_cmd.
enum : int32_t {
    FIT_ERR_SELECTION = -110,      // the selection does not qualify
    FIT_ERR_SHAPE_POINTS = -2,     // the shape has more than 100 points
    FIT_ERR_CONTENT_REFUSES = -3,  // the content refuses fitting (OPM_FIT)
    FIT_ERR_SHAPE_PAIRED = -4,     // the shape is already the master of a pair
    FIT_ERR_CONTENT_PAIRED = -5,   // the content is
};

// Undo actions.
enum : int32_t {
    FIT_ACT_FIT = 63,
    FIT_ACT_RELEASE = 64,
};

// 1 when the selection is one shape master (its fit is edited) or exactly
// two objects of which at least one is a point-data object whose outline
// holds exactly one path with points.
int16_t xform_shapefit_check(DocContext* doc);
// "Fo&rmensatz...": dialog 172, then the pair is made or its options
// changed, with undo action 63. 0 after OK, 1 after cancel, a FIT_ERR_
// refusal (with a beep).
int32_t xform_shapefit_cmd(DocContext* doc);
// Makes the pair; with redraw both are redrawn.
void xform_shapefit_link(DocContext* doc, DocObject* shape, DocObject* content, int redraw);
// Links the master and the partner of any pair (fitted shape or text on a
// path) both ways, pointers and ids, and binds the master's layout to the
// partner again, without a redraw.
void xform_pair_link(DocContext* doc, DocObject* master, DocObject* partner);
// Releases the pair of the current shape master with undo action 64.
void xform_shapefit_unfit(DocContext* doc);
// Dissolves the pair: the content is visible and selected again.
void xform_shapefit_unlink(DocContext* doc, DocObject* shape, DocObject* content);
// The mapping of one content point into the shape: `path` holds the
// shape's outline as the render stage captured it (`count` points); the
// point stays where it is without shape, content or path.
void xform_shapefit_point(const DocObject* shape, const DocObject* content, const PathPoint* path, int count, double x,
                          double y, double* out_x, double* out_y);
// Draws the hidden content of a pair once (given the content or its
// shape).
void xform_shapefit_draw_shape(DocContext* doc, DocObject* content);
// Restore function of actions 63 and 64. 1.
int16_t xform_shapefit_undo(DocContext* doc, UndoEntry* entry, int mode);
