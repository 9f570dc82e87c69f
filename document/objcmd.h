// Edit and arrange commands on objects: delete, duplicate, grid and circle
// copies, drawing order, reset of distortions, hide and show, fill off and
// the object's own dialog.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;

// Extra modes of obj_copy_array beside those of obj_clone.
enum : int32_t {
    OCA_NO_HANDLES = 0x800,
    OCA_NO_UNDO = 0x4000,
    OCA_NO_DRAW = 0x8000,
};

void obj_delete_selection(DocContext* doc, DocObject* obj, int32_t action);
int32_t obj_copy_array(DocContext* doc, DocObject* obj, int32_t nx, int32_t ny, double dx, double dy,
                       double angle, int32_t mode);
int32_t obj_duplicate(DocContext* doc);
int32_t obj_area_copy(DocContext* doc);
int32_t obj_circle_copy(DocContext* doc);
void obj_to_front(DocContext* doc, DocObject* obj, int with_undo);
void obj_to_back(DocContext* doc, DocObject* obj, int with_undo);
void obj_forward(DocContext* doc, DocObject* obj, int with_undo);
void obj_backward(DocContext* doc, DocObject* obj, int with_undo);
void obj_swap(DocContext* doc, DocObject* a, DocObject* b, int with_undo);
int32_t obj_reset_attributes(DocContext* doc);
int32_t obj_reset_distortion(DocContext* doc, DocObject* obj);
int32_t obj_set_frameonly(DocContext* doc, DocObject* obj, int hide, int bitmap_mode);
int32_t obj_set_nofill(DocContext* doc, DocObject* obj, int on);
int16_t obj_edit(DocContext* doc, DocObject* obj);
