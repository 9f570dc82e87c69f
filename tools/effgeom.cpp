// Shared geometry of the effects.
#include "tools/effgeom.h"

#include "document/object.h"
#include "document/objframe.h"
#include "document/outconv.h"
#include "document/statusface.h"
#include "geometry/container.h"
#include "geometry/contour.h"
#include "geometry/flatten.h"
#include "geometry/layerbool.h"
#include "geometry/layerops.h"
#include "geometry/pool.h"
#include "document/doccontext.h"

#include <memory>

namespace {

// The conversion runs on a scratch copy, so it is asked to leave the undo list, the selection and
// the cursor alone.
constexpr int32_t COPY_CONVERSION =
    GEO_OUTLINE_MARK | GEO_NO_UNDO | GEO_KEEP_SELECTION | GEO_NOT_SELECTED | GEO_NO_CURSOR;
constexpr double FLAT_RESOLUTION = 0.05;

// An outline object of its own around one layer, for the object booleans.
struct LayerObject {
    std::unique_ptr<DocObject> o{new DocObject()};
    // Takes over the layer: it goes into the outline, or is freed here when the container or the
    // append fails. The caller must not use or free it afterwards.
    explicit LayerObject(PathLayer* layer)
    {
        o->type = OBJ_VECTOR;
        o->flags = OBJF_OUTLINE;
        o->outline = cnta_new(1);
        if (o->outline && cnta_append_layer(o->outline, &layer) < 0) layr_free(layer);
        if (!o->outline) layr_free(layer);
    }
    ~LayerObject()
    {
        if (o->outline) cnta_free(o->outline);
    }
    // Every layer of the outline merged into one new layer.
    PathLayer* take()
    {
        PathLayer* out = layr_new(4);
        // An outline that is gone after the boolean gives an empty layer; null means that layr_new
        // failed.
        if (!out || !o->outline) return out;
        for (int l = 0; l < cnta_layer_count(o->outline); ++l) {
            PathLayer* pl = cnta_layer(o->outline, l);
            if (l == 0) {
                ColorSpec c{};
                layr_get_colour(pl, &c);
                layr_set_colour(out, &c);
            }
            layr_append_layer(out, pl, 1);
        }
        layr_update_bbox(out);
        return out;
    }
};

}  // namespace

bool effgeom_flatten_orient(PathLayer* layer)
{
    FlattenParams fp{};
    fp.flags = FLAT_CONSUME | FLAT_SPLINES | FLAT_ARCS | FLAT_CIRCLES | FLAT_BEZIER_LINES;
    fp.spline_code = PT_LINE;
    fp.arc_code = PT_LINE;
    fp.circle_code = PT_LINE;
    fp.spline_res = FLAT_RESOLUTION;
    fp.arc_res = FLAT_RESOLUTION;
    fp.circle_res = FLAT_RESOLUTION;
    if (layr_flatten(layer, &fp) < 0) return false;
    // Writes the codes anew, so that a pool is one plain polyline whatever the flattening left: a
    // move at point 0 and lines for the rest.
    for (int i = 0; i < layr_pool_count(layer); ++i) {
        PointPool* p = layr_pool(layer, i);
        PathPoint* pts = pool_points(p);
        for (int k = 0; k < pool_point_count(p); ++k) pts[k].code = k == 0 ? PT_MOVE : PT_LINE;
        pool_update_bbox(p);
    }
    LayerRequest rq{LAYRO_ORIENT, layer};
    layr_orient(&rq, EFFGEOM_LOOP_TOLERANCE);
    layr_update_bbox(layer);
    return true;
}

// Clones the object, converts the clone and takes its outline away, then moves and flattens that.
// The clone is freed on success and on failure alike; the caller owns the container returned.
OutlineContainer* effgeom_world_outline(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj) return nullptr;
    // Copying a group starts its member chain, which resets the
    // selection's head: it is put back afterwards.
    DocObject* head = doc->current_object;
    const int32_t count = doc->selected_count;
    // Converting the scratch copy changes nothing of the document.
    const bool modified = (doc->doc_flags & DOC_MODIFIED) != 0;
    DocObject* copy = nullptr;
    obj_clone(doc, obj, nullptr, &copy, 0, 0, 0, OCL_NO_PARTNER);
    doc->current_object = head;
    doc->selected_count = count;
    if (!copy) return nullptr;
    obj_recompute(doc, copy);
    OutlineContainer* out = nullptr;
    if (geo_convert_to_outline(doc, copy, 0, COPY_CONVERSION, 1, 0, 1, 0) && copy->outline) {
        // Detached from the copy first, so that freeing the copy below does not take the outline
        // with it.
        out = copy->outline;
        copy->outline = nullptr;
        // The converted outline is relative to the copy's x and y; this shift puts it in world
        // coordinates.
        cnta_translate(out, copy->x, copy->y);
        // One layer that cannot be flattened gives up the whole outline, so a caller does not get
        // part of an object.
        for (int l = 0; l < cnta_layer_count(out); ++l)
            if (!effgeom_flatten_orient(cnta_layer(out, l))) {
                cnta_free(out);
                out = nullptr;
                break;
            }
    }
    obj_unlink_free(doc, copy, 0, 1);
    // The mark is cleared only when it was clear on entry; unsaved changes made earlier must keep
    // it.
    if (!modified) doc_set_modified(doc, 0);
    return out;
}

PathLayer* effgeom_world_loops(DocContext* doc, DocObject* obj)
{
    OutlineContainer* c = effgeom_world_outline(doc, obj);
    if (!c) return nullptr;
    PathLayer* all = layr_new(8);
    for (int l = 0; all && l < cnta_layer_count(c); ++l) layr_append_layer(all, cnta_layer(c, l), 0);
    cnta_free(c);
    if (all) {
        // Oriented once more after the merge: whether a loop is outer or a hole can change when
        // the loops of other layers lie around it.
        LayerRequest rq{LAYRO_ORIENT, all};
        layr_orient(&rq, EFFGEOM_LOOP_TOLERANCE);
        layr_update_bbox(all);
    }
    return all;
}

// Compares the ends exactly, without a tolerance. The points (0,0) (4,0) (4,4) (0,0) give three
// corners; several closing repeats are dropped too, but one point stays. An empty pool gives an
// empty vector.
std::vector<PathPoint> effgeom_loop_corners(PointPool* pool)
{
    const int n = pool_point_count(pool);
    const PathPoint* d = pool_points(pool);
    std::vector<PathPoint> v(d, d + n);
    while (v.size() > 1 && v.front().x == v.back().x && v.front().y == v.back().y) v.pop_back();
    return v;
}

void effgeom_make_clockwise(PointPool* pool)
{
    const int n = pool_point_count(pool);
    PathPoint* p = pool_points(pool);
    double a = 0;
    for (int i = 0; i < n; ++i) {
        const PathPoint& s = p[i];
        const PathPoint& e = p[(i + 1) % n];
        // Sums twice the signed area. The square (0,0) (1,0) (1,1) (0,1) gives 0 + 1 + 1 + 0 = 2,
        // which is counter-clockwise, so it is reversed.
        a += s.x * e.y - e.x * s.y;
    }
    if (a <= 0) return;  // clockwise (y up) already
    // The coordinates change places but the codes do not, so the move code stays on the first
    // point.
    for (int i = 0, j = n - 1; i < j; ++i, --j) std::swap(p[i].x, p[j].x), std::swap(p[i].y, p[j].y);
}

PathLayer* effgeom_unite(PathLayer* layer)
{
    // One loop at a time into the union, so that loops overlapping each
    // other in any number are handled by the two-layer boolean.
    PathLayer* acc = layr_new(4);
    if (!acc) {
        layr_free(layer);
        return nullptr;
    }
    ColorSpec c{};
    layr_get_colour(layer, &c);
    layr_set_colour(acc, &c);
    for (int i = 0; i < layr_pool_count(layer) && acc; ++i) {
        // A clone goes into the union, because the layer keeps its own pools until it is freed at
        // the end.
        PointPool* p = pool_clone(layr_pool(layer, i));
        PathLayer* one = p ? layr_new(1) : nullptr;
        if (!one || layr_append_pool(one, &p) < 0) {
            if (p) pool_free(p);
            if (one) layr_free(one);
            layr_free(acc);
            acc = nullptr;
            break;
        }
        layr_update_bbox(one);
        // The first loop simply replaces the empty accumulator. Later ones go through
        // effgeom_boolean, which consumes both layers, so neither is freed here; a null from it
        // ends the loop.
        acc = layr_pool_count(acc) == 0 ? (layr_free(acc), one) : effgeom_boolean(acc, one, BOOL_UNION);
    }
    layr_free(layer);
    return acc;
}

PathLayer* effgeom_offset(PathLayer* layer, double distance)
{
    PathLayer* src = layr_clone(layer);
    if (!src) return nullptr;
    OffsetParams rq{};
    rq.flags = OFFS_CORNERS;
    // The field carries the source in and the result out, hence the separate src for freeing the
    // clone. The caller's layer is not consumed.
    rq.layer = src;
    rq.distance = distance;
    rq.corner_limit = 30;
    const int rc = contour_offset_layer(&rq);
    layr_free(src);
    if (rc != 0 || !rq.layer) return nullptr;
    PathLayer* out = rq.layer;
    layr_unite_pools_by_rule(&out, rq.inverted != 0);
    // The uniting step gets the address of out and may leave it null, so it is tested again.
    if (out) {
        LayerRequest orq{LAYRO_ORIENT, out};
        layr_orient(&orq, EFFGEOM_LOOP_TOLERANCE);
        layr_update_bbox(out);
    }
    return out;
}

PathLayer* effgeom_boolean(PathLayer* a, PathLayer* b, int32_t op)
{
    // Both layers are owned by these two from here on, so the early returns free them as well.
    LayerObject oa(a), ob(b);
    if (!oa.o->outline || !ob.o->outline) return nullptr;
    BoolObjectParams req{};
    req.op = op;
    if (poly_bool_objects(oa.o.get(), ob.o.get(), &req) != 0) return nullptr;
    // The result stands in the first object's outline; its layers are merged into one.
    return oa.take();
}

OutlineContainer* effgeom_single(PathLayer* layer)
{
    OutlineContainer* c = cnta_new(1);
    if (!c || cnta_append_layer(c, &layer) < 0) {
        if (c) cnta_free(c);
        layr_free(layer);
        return nullptr;
    }
    return c;
}
