// Fit into shape: one object drawn fitted into the single path of a
// point-data object; the two form a linked pair.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;
struct UndoEntry;

// Bits of fit_options beside the used area in the low byte.
enum : int32_t {
    FIT_HORIZONTAL = 0x100,
    FIT_VERTICAL = 0x200,
    FIT_SHOW_SHAPE = 0x400,
};

int16_t xform_shapefit_check(DocContext* doc);
int32_t xform_shapefit_cmd(DocContext* doc);
void xform_shapefit_link(DocContext* doc, DocObject* shape, DocObject* content, int redraw);
void xform_shapefit_unfit(DocContext* doc);
void xform_shapefit_unlink(DocContext* doc, DocObject* shape, DocObject* content);
void xform_shapefit_point(DocContext* doc, double x, double y, double* out_x, double* out_y, void* job);
void xform_shapefit_draw_shape(DocContext* doc, DocObject* content);
int16_t xform_shapefit_undo(DocContext* doc, UndoEntry* entry, int mode);
