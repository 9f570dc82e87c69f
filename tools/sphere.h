// The spherize effect ("Kugelsatz"): an object's points are mapped onto a
// sphere inside its placement transform whenever its outline is made, so
// the geometry itself never changes. The object keeps the effect in its
// sphere word (bits 0-7 the used part in x, bits 8-15 in y, percent; bit
// 0x10000 on) and its sphere width and height; a transform carries the
// prepared mapping in dist[0..5] with XF_SPHERE.
//
// User-interface thread only.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;
struct DocObject;
struct Xform;

// Dialog 174 and its controls.
enum : int {
    DLG_SPHERE = 174,
    SPHERE_CTL_OK = 1,
    SPHERE_CTL_CANCEL = 2,
    SPHERE_CTL_PX = 4,
    SPHERE_CTL_PY = 5,
    SPHERE_CTL_HEIGHT = 6,
    SPHERE_CTL_WIDTH = 7,
    SPHERE_CTL_X = 8,
    SPHERE_CTL_Y = 9,
    SPHERE_CTL_EQUAL = 10,
};

// Undo actions ("Auflösen", "Kugelsatz"), the effect bit, the accepted
// range of the used parts and their value for a first use.
enum : int32_t {
    SPHERE_ACT_REMOVE = 64,
    SPHERE_ACT_APPLY = 66,
    SPHERE_ON = 0x10000,
    SPHERE_MIN_PERCENT = 20,
    SPHERE_MAX_PERCENT = 95,
    SPHERE_FIRST_PERCENT = 80,
};

// The dialog's record.
struct SphereParams {
    DocContext* document;
    int32_t px, py;  // used parts, percent
    double x, y;     // the object's position
    double width;    // the sphere's size ("b =", "h =")
    double height;
    int16_t equal;  // height and width tied
};

// Prepares the sphere mapping of an object in xf and sets its sphere flag.
void sphere_begin(const DocObject* obj, Xform* xf);
// Clears the sphere flag of xf.
void sphere_end(Xform* xf);
// Maps one point onto the sphere prepared in xf (in and out may be the
// same variables).
void sphere_map_point(double x, double y, double* out_x, double* out_y, const Xform* xf);
// Removes the sphere effect from an object in one undo step ("Auflösen")
// and renders it again. 0.
int sphere_remove(DocContext* doc, DocObject* obj);

// Sets the effect of the object from the record in one undo step. 0.
int sphere_apply(DocContext* doc, DocObject* obj, const SphereParams* params);

// The spherize command ("Kugelsa&tz...") on the first selected object: 0,
// 1 when the dialog was cancelled, -1 when the object refuses the effect.
int sphere_command(DocContext* doc);
long sphere_dlg_cb(WINDOW dlg, EVENT* ev);
