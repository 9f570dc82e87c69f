// The spherize effect ("Kugelsatz"): an object's points are mapped onto a
// sphere inside its placement transform whenever its outline is made, so
// the geometry itself never changes. The object keeps the effect in its
// sphere word (bits 0-7 the used part in x, bits 8-15 in y, percent; bit
// 0x10000 on) and its sphere width and height; a transform carries the
// prepared mapping in dist[0..5] with XF_SPHERE. The command and its
// dialog are tools/sphere.h's.
//
// User-interface thread only.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;
struct Xform;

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

// Invalidates the object, recomputes its handles and box, invalidates it
// again (after its effect changed).
void sphere_redraw(DocContext* doc, DocObject* obj);
