// Edit and arrange commands on objects: delete, duplicate, grid and circle
// copies, drawing order, reset of distortions, hide and show, fill off and
// the object's own dialog. Each command records its undo step, marks the
// document modified and redraws what changed.
//
// Undo actions (names: string 5100 + action): 22 "Löschen", 23
// "Ausschneiden", 54 "Duplizieren" (every kind of copy), 39 "Reihenfolge"
// (list position only, or all selected objects for the swap), 45
// "Attribute löschen".
//
// User-interface thread only; the last copy offsets are program-wide.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;

// Extra modes of obj_copy_array beside those of obj_clone (OCL_*).
enum : int32_t {
    OCA_NO_HANDLES = 0x800,  // the handles are not drawn afterwards
    OCA_NO_UNDO = 0x4000,    // no undo record
    OCA_NO_DRAW = 0x8000,    // the copies are not drawn
};

// Undo actions of the commands.
enum : int32_t {
    OBJ_ACT_DELETE = 22,
    OBJ_ACT_CUT = 23,
    OBJ_ACT_ORDER = 39,
    OBJ_ACT_RESET = 45,
    OBJ_ACT_COPY = 54,
};

// Request of the grid copy ("Mehrfachkopie", dialog 180).
struct ObjGridCopyRequest {
    int32_t count_x;  // default 2
    int32_t count_y;  // default 2
    double gap_x;     // default 10, millimetres
    double gap_y;     // default 10
};

// Request of the circle copy ("Kreiskopie", dialog 181) with its derived
// values; angles in degrees, lengths in millimetres.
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
    // The object's reference point and rotation as the dialog sees it:
    // turned upside down in place by each change of side.
    double obj_x;
    double obj_y;
    double obj_rotation;
};

// Deletes one object or (null) the selection with its undo record (action
// 22 or 23). Locked objects are not deleted.
void obj_delete_selection(DocContext* doc, DocObject* obj, int32_t action);
// Copies one object or (null) each selected object in list order nx x ny
// times (a grid: copy (i, j) moved by i dx, j dy) or, without a grid, once
// by (dx, dy); mode: obj_clone's modes plus OCA_*. The copies end up
// selected. A copy that fails stops the copying; the copies made stay and
// the undo record holds exactly them. Returns 1.
int32_t obj_copy_array(DocContext* doc, DocObject* obj, int32_t nx, int32_t ny, double dx, double dy, double angle,
                       int32_t mode);
// The menu commands "&Duplizieren", "&Fläche" (dialog 180) and "&Kreis"
// (dialog 181): 1 when copies were made, 0 without a selection, after
// cancel or when nothing could be copied.
int32_t obj_duplicate(DocContext* doc);
int32_t obj_area_copy(DocContext* doc);
int32_t obj_circle_copy(DocContext* doc);

// Drawing order: to the end of the list (drawn last), to its start, one
// step forward or back; the swap exchanges the places of two objects.
// Nothing happens (and nothing is recorded) when the object is already
// there or an object is missing.
void obj_to_front(DocContext* doc, DocObject* obj, int with_undo);
void obj_to_back(DocContext* doc, DocObject* obj, int with_undo);
void obj_forward(DocContext* doc, DocObject* obj, int with_undo);
void obj_backward(DocContext* doc, DocObject* obj, int with_undo);
void obj_swap(DocContext* doc, DocObject* a, DocObject* b, int with_undo);
// "A&ttribute löschen": every selected object loses its distortions, with
// undo action 45. 1, or 0 without a selection.
int32_t obj_reset_attributes(DocContext* doc);
// Removes rotation, slant, mirrors, width factor, free-form corners,
// perspective, contour, arc (and a text's letter spacing and italic angle)
// between OBJ_MSG_RESET and OBJ_MSG_CHANGED. 0, -10 for a missing object.
int32_t obj_reset_distortion(DocContext* doc, DocObject* obj);
// The fields of rotation, slant, mirrors, width factor (1), free-form
// corners, perspective and contour (off, mode 1) set plain; nothing is
// told or recomputed.
void obj_clear_distortion_fields(DocObject* obj);
// Hide (show as frame) or show one object or (null) the selection; a
// bitmap with bitmap_mode is hidden through its own frame mark. 1.
int32_t obj_set_frameonly(DocContext* doc, DocObject* obj, int hide, int bitmap_mode);
// Fill off or on for one object or (null) the selection. 1.
int32_t obj_set_nofill(DocContext* doc, DocObject* obj, int on);
// Opens the object's own dialog (a module may take it over through
// OBJ_MSG_EDIT); the dialog's result, 1 when nothing is to do (no object,
// locked, taken by a module).
int16_t obj_edit(DocContext* doc, DocObject* obj);
