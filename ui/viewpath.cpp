// Not built yet: the view module. Until it exists path points map to
// window pixels by the plain view mapping, as view_world_to_window does.
#include "core/pending.h"
#include "ui/doccontext.h"
#include "ui/view.h"

#include <cstdint>

// Maps path points from document coordinates to window pixels, as whole numbers or floats. Both
// entry points compute through window_h and window_v, then narrow the double with a clamp, so a
// huge or NaN coordinate never reaches a plain cast. With a null argument the outputs stay
// unwritten.
static int32_t to_int32(double v)
{
    if (!(v == v)) return 0;
    if (v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

static float to_float(double v)
{
    if (!(v == v)) return 0.0f;
    if (v < -1e30) return -1e30f;
    if (v > 1e30) return 1e30f;
    return static_cast<float>(v);
}

static double window_h(const DocContext* doc, double x)
{
    return (x - doc->view_origin_x) * doc->scale_x + doc->client_rect[1];
}

// Window v grows downward and y upward: with the client bottom at 500 and scale 2, a point 10
// above the origin lands at 480.
static double window_v(const DocContext* doc, double y)
{
    return doc->client_rect[2] - (y - doc->view_origin_y) * doc->scale_y;
}

void view_path_point_to_window(DocContext* doc, const PathPoint* pt, int32_t* h, int32_t* v)
{
    PENDING_COMPONENT("view");
    if (!doc || !pt || !h || !v) return;
    *h = to_int32(window_h(doc, pt->x));
    *v = to_int32(window_v(doc, pt->y));
}

void view_path_point_to_window_f(DocContext* doc, const PathPoint* pt, float* h, float* v)
{
    PENDING_COMPONENT("view");
    if (!doc || !pt || !h || !v) return;
    *h = to_float(window_h(doc, pt->x));
    *v = to_float(window_v(doc, pt->y));
}
