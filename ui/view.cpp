// Not built yet: the view module. Until it exists nothing is snapped, the
// status line stays as it is, and world points map to window pixels by the
// plain view mapping (origin at the client area's left and bottom edge).
#include "ui/view.h"

#include "core/pending.h"
#include "ui/doccontext.h"

void view_snap(double*, double, double)
{
    PENDING_COMPONENT("view");
}

static short clamp_coord(double v)
{
    if (!(v >= -32768.0)) return v != v ? 0 : -32768;
    if (v > 32767.0) return 32767;
    return static_cast<short>(v);
}

PNT view_world_to_window(DocContext* doc, const DPoint* pt)
{
    PENDING_COMPONENT("view");
    PNT p{0, 0};
    if (!doc || !pt) return p;
    p.h = clamp_coord((pt->x - doc->view_origin_x) * doc->scale_x + doc->client_rect[1]);
    p.v = clamp_coord(doc->client_rect[2] - (pt->y - doc->view_origin_y) * doc->scale_y);
    return p;
}

RCT view_world_to_window_rect(DocContext* doc, DRect rect)
{
    DPoint tl{rect.top, rect.left};
    DPoint br{rect.bottom, rect.right};
    const PNT a = view_world_to_window(doc, &tl);
    const PNT b = view_world_to_window(doc, &br);
    RCT r;
    r.top = a.v;
    r.left = a.h;
    r.bottom = b.v;
    r.right = b.h;
    return r;
}

void view_update_status(DocContext*)
{
    PENDING_COMPONENT("view");
}
