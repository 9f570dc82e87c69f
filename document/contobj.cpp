// The contour attribute's lines: for each layer, the own outline when the
// object keeps it, then one contour per distance from the contour engine.
#include "document/contobj.h"

#include "document/object.h"
#include "document/outlinecmd.h"
#include "geometry/container.h"
#include "geometry/contour.h"
#include "geometry/layer.h"
#include "geometry/layerbool.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double ZERO_DISTANCE = 0.001;
constexpr int MAX_GROUP_DEPTH = 64;

// The product of the scales of the groups that hold the object: the
// smaller of each group's width and height ratios.
double group_scale(DocContext* doc, const DocObject* obj)
{
    double s = 1.0;
    for (int depth = 0; doc && obj && obj->group_id != 0 && depth < MAX_GROUP_DEPTH; ++depth) {
        DocObject* g = obj_find(doc, obj->group_id);
        if (!g || g == obj || g->type != OBJ_GROUP) break;
        const double rw = g->tail.group.ref_width, rh = g->tail.group.ref_height;
        const double sx = rw != 0 ? g->width * g->width_factor / rw : 1.0;
        const double sy = rh != 0 ? g->height / rh : 1.0;
        s *= std::min(sx, sy);
        obj = g;
    }
    return s;
}

// The contour of the work layer at distance d, its pools appended to the
// result; false when the engine makes no layer.
bool add_contour(const DocObject* obj, PathLayer* work, double d, int negations, PathLayer* result)
{
    OffsetParams rq{};
    rq.layer = layr_clone(work);
    if (!rq.layer) return false;
    rq.distance = d;
    if (obj->contour_corner_limit) {
        rq.flags |= OFFS_CORNERS;
        rq.corner_limit = obj->contour_corner_angle;
    }
    if (obj->flags2 & CONT_LOOP_DIRECTION) {
        rq.flags |= OFFS_ORIENT;
        if (negations % 2) rq.flags |= OFFS_ORIENT_INVERT;
    }
    rq.flags |= OFFS_FREE_SOURCE;
    PathLayer* source = rq.layer;
    if (contour_offset_layer(&rq) < 0 || !rq.layer) {
        layr_free(source);
        return false;
    }
    PathLayer* out = rq.layer;
    if (obj->flags2 & CONT_MERGE) layr_unite_pools(&out);
    const bool ok = layr_append_layer(result, out, 1) >= 0;
    layr_free(out);
    return ok;
}

}  // namespace

int contour_distance_compare(const void* a, const void* b)
{
    double* x = const_cast<double*>(static_cast<const double*>(a));
    double* y = const_cast<double*>(static_cast<const double*>(b));
    if (std::fabs(*x) < ZERO_DISTANCE) *x = 0;
    if (std::fabs(*y) < ZERO_DISTANCE) *y = 0;
    if (*x == *y) return 0;
    if (*x == 0) return 1;
    if (*y == 0) return -1;
    return *x < *y ? -1 : 1;
}

PathLayer* contour_object_layer(DocContext* doc, DocObject* obj, PathLayer* layer, double divisor)
{
    if (!obj || !layer) return nullptr;
    const double s = group_scale(doc, obj) / (divisor == 0 ? 1.0 : divisor);
    PathLayer* result = layr_clone(layer);
    if (!result) return nullptr;
    if (!obj->contour_mode) layr_clear(result, 1);
    for (double dist : obj->contour_dist) {
        double d = dist * s;
        if (d == 0) continue;
        int negations = 0;
        if (obj->mirror_x) d = -d, ++negations;
        if (obj->mirror_y) d = -d, ++negations;
        if (!add_contour(obj, layer, d, negations, result)) {
            layr_free(result);
            return nullptr;
        }
    }
    layr_update_bbox(result);
    return result;
}

int contour_object_outlines(DocContext* doc, DocObject* obj, OutlineContainer* cnta, double divisor, uint32_t)
{
    if (!cnta) return -10;
    if (!obj) return 0;
    const int n = cnta_layer_count(cnta);
    for (int i = 0; i < n; ++i) {
        PathLayer* old = cnta_layer(cnta, i);
        if (!old) continue;
        PathLayer* made = contour_object_layer(doc, obj, old, divisor);
        if (!made) return -20;
        if (cnta_set_layer(cnta, i, &made) < 0) {
            layr_free(made);
            return -20;
        }
        layr_free(old);
    }
    return 0;
}
