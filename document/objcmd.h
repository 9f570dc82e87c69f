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

// Request of the grid copy ("Mehrfachkopie", dialog 180).
struct ObjGridCopyRequest {
    int32_t count_x;  // default 2
    int32_t count_y;  // default 2
    double gap_x;     // default 10
    double gap_y;     // default 10
};

// Request of the circle copy ("Kreiskopie", dialog 181) with its derived
// values; angles in degrees.
struct ObjCircleCopyRequest {
    DocObject* obj;
    int32_t count;
    double distance;  // between neighbouring copies
    double centre_angle;
    double total_angle;  // default 360
    double radius;
    double centre_x;
    double centre_y;
    int16_t under_arc;     // 0 copies on the arc, 1 under it
    int16_t centre_fixed;  // "fest"
    double r;              // centre to the object's near corners
    double object_angle;   // the angle the object's width covers
    double gap_angle;
    double first_x;  // first position and rotation
    double first_y;
    double first_rotation;
};

void obj_delete_selection(DocContext* doc, DocObject* obj, int32_t action);
int32_t obj_copy_array(DocContext* doc, DocObject* obj, int32_t nx, int32_t ny, double dx, double dy, double angle,
                       int32_t mode);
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
