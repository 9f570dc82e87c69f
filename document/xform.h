// Placement transforms: how an object's own geometry lands on the page.
//
// An Xform holds a 2x2 matrix (rotation and slant), an optional pre-scale
// (groups and placed documents), an offset to the reference point and at
// most one distortion (perspective, four corners or the sphere of the
// spherize effect). The document keeps one current transform; drawing an
// object pushes its placement and chains the previous transform behind it
// through `outer`, so nested groups and placed documents map every point
// innermost first.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;

struct Xform {
    double m00;
    double m01;
    double m10;
    double m11;
    double sx;  // pre-scale of x (with XF_PRESCALE)
    double sy;  // pre-scale of y
    double ox;  // offset added after the matrix
    double oy;
    double dist[10];  // parameters of the distortion named by the flags
    int32_t flags;
    Xform* outer;  // the enclosing transform, null at the outermost level
};

enum : int32_t {
    XF_INIT = 0x1,           // set by xform_init
    XF_PERSPECTIVE = 0x2,    // perspective in dist
    XF_CORNERS = 0x4,        // four-corner distortion in dist
    XF_ANISO = 0x8,          // sx and sy differ
    XF_PRESCALE = 0x10,      // pre-scale active
    XF_DOCREF = 0x20,        // placement of a placed document
    XF_SPHERE = 0x40,        // sphere mapping in dist
    XF_OUTER_SPHERE = 0x80,  // the enclosing transform carries a sphere
    XF_DISTORTIONS = XF_PERSPECTIVE | XF_CORNERS | XF_SPHERE,
};

// Options of xform_apply_point / xform_unapply_point.
enum : int32_t {
    XFA_NO_OFFSET = 0x100,   // leave the offsets out
    XFA_CHAIN_ONLY = 0x200,  // use the chain as it is, push nothing
    XFA_NO_MATRIX = 0x400,   // leave the matrices out
};

// Eye distance of the perspective mapping.
constexpr double XF_EYE_DISTANCE = 100.0;

// Identity; `dist` is left as it is. Returns 0.
int xform_init(Xform* xf);

// Makes the placement of obj the document's current transform. `saved`
// may carry a prepared distortion on entry; on return it holds the previous
// current transform, whose flags also go to *out_flags (may be null).
int xform_push_object(DocContext* doc, DocObject* obj, Xform* saved, int32_t* out_flags);

// Makes `saved` the current transform again with its flags set to `flags`.
int xform_pop(DocContext* doc, Xform* saved, int32_t flags);

// Maps one point in place through the chain, innermost first.
int xform_apply_point(DocContext* doc, DocObject* obj, double* x, double* y, int32_t options);

// The inverse of xform_apply_point with the same object and options: maps a
// page point back into the object's own coordinates, outermost first.
// Returns 0, or -1 when a step of the chain cannot be inverted there (a
// singular matrix or pre-scale, a point outside a distortion's domain); the
// point is then left as far as it got.
int xform_unapply_point(DocContext* doc, DocObject* obj, double* x, double* y, int32_t options);

// Perspective: set-up from the object's angles and frame, the mapping, its
// inverse (0, or -1 where it has none) and the clearing of the flag.
void xform_perspective_init(const DocObject* obj, int with_offset, Xform* xf);
void xform_perspective_point(double x, double y, double* out_x, double* out_y, const Xform* xf);
int xform_perspective_inverse(double x, double y, double* out_x, double* out_y, const Xform* xf);
void xform_perspective_clear(Xform* xf);

// Four-corner distortion: set-up from the object's frame and corners, the
// bilinear mapping, its inverse (0, or -1 where it has none) and the
// clearing of the flag.
void xform_corners_init(const DocObject* obj, Xform* xf);
void xform_corners_point(double x, double y, double* out_x, double* out_y, const Xform* xf);
int xform_corners_inverse(double x, double y, double* out_x, double* out_y, const Xform* xf);
void xform_corners_clear(Xform* xf);
