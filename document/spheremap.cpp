// The spherize effect's mapping, which the outline generation calls, and
// its removal (see spheremap.h).
#include "document/spheremap.h"

#include "document/doccontext.h"
#include "document/statusface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/undo.h"
#include "document/xform.h"

#include <cmath>

namespace {

constexpr double PI = 3.14159265359;
constexpr double HALF_PI = 1.5707963268;

}  // namespace

void sphere_redraw(DocContext* doc, DocObject* obj)
{
    // Invalidated once with the old box and again with the new one, so the area the object leaves
    // is repainted too.
    obj_invalidate(doc, obj, 1);
    obj_calc_handles(doc, obj, obj->frame, obj->handles);
    obj_calc_bbox(doc, obj);
    obj_invalidate(doc, obj, 1);
}

// Turns each axis into an angle range centred on zero. With 80 percent, x from 0 to the frame
// width runs from -72 to +72 degrees, and the middle gives 0. A frame without width or height gets
// scale 0 instead of a division by zero.
void sphere_begin(const DocObject* obj, Xform* xf)
{
    if (!obj || !xf) return;
    const double px = (obj->sphere & 0xFF) * 0.01;
    const double py = ((obj->sphere >> 8) & 0xFF) * 0.01;
    const double w = obj->frame.right - obj->frame.left;
    const double h = obj->frame.top - obj->frame.bottom;
    xf->dist[0] = obj->sphere_width * 0.5;
    xf->dist[1] = obj->sphere_height * 0.5;
    xf->dist[2] = w != 0 ? px * PI / w : 0;
    xf->dist[3] = h != 0 ? py * PI / h : 0;
    xf->dist[4] = (1 - px) * HALF_PI - HALF_PI;
    xf->dist[5] = -py * HALF_PI;
    xf->flags |= XF_SPHERE;
}

void sphere_end(Xform* xf)
{
    if (xf) xf->flags &= ~XF_SPHERE;
}

// Needs an xf filled by sphere_begin. The frame's middle maps to (hx, hy); cos(v) draws rows
// together towards top and bottom. With hx = 100 and v = 0, an angle of 72 degrees gives x =
// 195.1.
void sphere_map_point(double x, double y, double* out_x, double* out_y, const Xform* xf)
{
    const double hx = xf->dist[0], hy = xf->dist[1];
    const double u = x * xf->dist[2] + xf->dist[4];
    const double v = y * xf->dist[3] + xf->dist[5];
    const double ox = std::cos(v) * (std::sin(u) * hx) + hx;
    const double oy = std::sin(v) * hy + hy;
    *out_x = ox;
    *out_y = oy;
}

int sphere_remove(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj) return 0;
    undo_begin_objects(doc, obj, URF_COMMON, SPHERE_ACT_REMOVE);
    // Cleared between the undo calls so that the step holds the old word; the on bit and both
    // percentages go together.
    obj->sphere = 0;
    undo_end_objects(doc, nullptr);
    sphere_redraw(doc, obj);
    doc_set_modified(doc, 1);
    return 0;
}
