// The selection: a chain of top-level objects through chain_prev and
// chain_next whose head is the current object.
#pragma once

#include <cstdint>

#include "geometry/geom.h"

struct DocContext;
struct DocObject;

// Change message: WIN_MSG_SELECTION (core/msgcodes.h).

int16_t sel_is_selected(DocContext* doc, const DocObject* obj);
void sel_clear(DocContext* doc, int notify);
int32_t sel_add(DocContext* doc, DocObject* obj, int at_head, int notify);
void sel_remove(DocContext* doc, DocObject* obj);
// Takes a selected top-level object out of the selection chain without a
// change message; the head moves on, the count goes down (to 0 with the
// last). Nothing for an object that is not selected.
void sel_unlink(DocContext* doc, DocObject* obj);
void sel_make_current(DocContext* doc, DocObject* obj);
int16_t sel_has_several(DocContext* doc);
int16_t sel_any_of_type(DocContext* doc, DocObject* obj, int32_t type);
int16_t sel_any_opmask(DocContext* doc, DocObject* obj, uint32_t mask);
int32_t sel_count(DocContext* doc, int with_members);
// Window rectangle {top, left, bottom, right} of the objects.
void sel_screen_rect(DocContext* doc, int selected_only, int16_t out[4]);
DRect* sel_bbox(DRect* rect, DocContext* doc, int selected_only);
// The point editor's slot: before the selection box of a window in the
// point editor is taken, it brings the bounds of the object it edits into
// that object's box. The editor fills it when it starts and empties it
// when it ends; an empty slot does nothing.
using SelObjectBoundsFn = void (*)(DocContext* doc);
void sel_set_point_edit_bounds(SelObjectBoundsFn fn);
void sel_draw_handles(DocContext* doc, DocObject* obj, const DPoint* handles);
void sel_all(DocContext* doc);
void sel_invert(DocContext* doc);
void sel_same_color(DocContext* doc);
int16_t sel_step(DocContext* doc, int forward);
int16_t sel_pick(DocContext* doc);
void sel_drop_locked(DocContext* doc, int draw);
