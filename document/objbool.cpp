// Boolean operations on outline objects and the object-wide helpers.
#include "document/objbool.h"

#include "core/arry.h"
#include "core/progress.h"
#include "document/object.h"
#include "geometry/container.h"
#include "geometry/contour.h"
#include "geometry/flatten.h"
#include "geometry/layerbool.h"
#include "geometry/layerops.h"
#include "geometry/loopinfo.h"
#include "geometry/plane.h"
#include "geometry/polycross.h"
#include "geometry/poolcross.h"
#include "geometry/poolwalk.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Combines, offsets, shadows and traps outline objects by reworking their layers of point pools.
// The boolean flattens splines, orients the loops, has crossing points inserted into each pair of
// layers, keeps runs of both according to the operation and joins them into new layers that
// replace the first object's. The shadow sweeps the source's edges into faces and sends them
// through that same boolean; trapping trims corners at crossing points and then uses the boolean
// only to mark new ones. The operands are changed in place, even when a later step fails, so a
// caller that still needs them must pass copies.
constexpr double LOOP_TOLERANCE = 1.5;
constexpr double JOIN_TOLERANCE = 0.5;

// Moves the pools of every later layer into the first and frees the
// emptied layers.
void merge_layers(OutlineContainer* c)
{
    const int n = cnta_layer_count(c);
    if (n < 2) return;
    PathLayer* first = cnta_layer(c, 0);
    for (int i = 1; i < n; ++i) {
        PathLayer* l = cnta_layer(c, i);
        if (l) layr_append_layer(first, l, 1);
    }
    // With 3 layers this removes layers 1 and 2, whose pools now sit in layer 0; the box of layer
    // 0 is out of date until the next line.
    cnta_delete_layers(c, 1, n - 1, 1);
    layr_update_bbox(first);
}

// The loop records of an outline, oriented by them. BOOL_ERR_LOOPS when
// they cannot be had for an outline that has pools.
int loops_and_orient(OutlineContainer* c, LoopInfo** infos)
{
    *infos = nullptr;
    // An outline without pools is a success with null records, so callers must test for a negative
    // result and not for missing records. Records that are returned belong to the caller.
    if (cnta_query(c, CNTAQ_POOLS, nullptr) <= 0) return 0;
    if (!geo_object_loopinfos(c, infos, LOOP_TOLERANCE) || !*infos) return BOOL_ERR_LOOPS;
    geo_object_orient(c, *infos, 0, 0);
    return 0;
}

// Chooses which runs of a and of b form the result. For squares spanning x 0 to 10 and 5 to 15,
// the difference takes a's edges left of 5 and b's edge at 5, which closes the cut. The default
// covers the union and any other code.
void keep_codes(int32_t op, int* ka, int* kb)
{
    switch (op) {
    case BOOL_DIFFERENCE:
        *ka = LAYRK_OUTSIDE;
        *kb = LAYRK_INSIDE;
        break;
    case BOOL_INTERSECTION:
        *ka = *kb = LAYRK_BOTH_INSIDE;
        break;
    default:
        *ka = *kb = LAYRK_OUTSIDE;
        break;
    }
}

// The result layer of one layer pair: its kept runs joined end to end.
PathLayer* assemble_pair(PathLayer** a, PathLayer** b, int32_t op)
{
    int ka = 0, kb = 0;
    keep_codes(op, &ka, &kb);
    PathLayer* r = layr_bool_assemble(a, b, ka, kb);
    if (!r) return nullptr;
    // The runs meet exactly at their crossing points: those ends are
    // joined first, so that another end that happens to lie near cannot
    // take their place; what is left is joined within the tolerance.
    LayerRequest req{0, r};
    layr_join_open_pools(&req, 1e-9);
    layr_join_open_pools(&req, JOIN_TOLERANCE);
    layr_update_bbox(r);
    return r;
}

// Hands the layers of `result` to the object's outline in place of its
// own, keeping the outline's type, attribute and colours.
void replace_layers(DocObject* obj, OutlineContainer* result)
{
    OutlineContainer* c = obj->outline;
    result->type = c->type;
    result->attribute = c->attribute;
    result->user = c->user;
    // The colour arrays are swapped, not copied, so each keeps one owner: freeing the old outline
    // takes the result's array with it, and the object keeps its own. Pointers to the old layers
    // are dead afterwards.
    ArryHeader* colours = result->colours;
    result->colours = c->colours;
    c->colours = colours;
    cnta_free(c);
    obj->outline = result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Object helpers.

int geo_object_ray_crossings(DocObject* obj, PathPoint point, int32_t layer, int32_t pool)
{
    return obj ? poly_container_ray_crossings_except(obj->outline, point.x, point.y, layer, pool) : 0;
}

void poly_pool_keep_rule_objects(const PoolCrossing* rec, DocObject* first, DocObject* second, int32_t op,
                                 int32_t* direction, int32_t* side, OutlineContainer** container)
{
    poly_pool_keep_rule_containers(rec, first ? first->outline : nullptr, second ? second->outline : nullptr, op,
                                   direction, side, container);
}

int poly_objects_pool_crossings(DocObject* first, LoopInfo* loops_first, DocObject* second, LoopInfo* loops_second,
                                ArryHeader** list, int32_t flags)
{
    return poly_containers_pool_crossings(first ? first->outline : nullptr, loops_first,
                                          second ? second->outline : nullptr, loops_second, list, flags);
}

int poly_objects_pool_assemble(DocObject* first, LoopInfo* loops_first, DocObject* second, LoopInfo* loops_second,
                               ArryHeader* list, int32_t op, int32_t flags)
{
    // Both outlines must exist, unlike in the crossing search above. The first is passed by
    // address, so the assembly can put another container in its place.
    if (!first || !second || !first->outline || !second->outline) return -10;
    return poly_containers_pool_assemble(&first->outline, loops_first, second->outline, loops_second, list, op, flags);
}

int geo_object_set_nesting(DocObject* obj)
{
    if (!obj) return -10;
    if (!obj->outline) return -20;
    // Nesting is worked out within each layer; loops of different layers do not affect one
    // another.
    for (int l = 0; l < cnta_layer_count(obj->outline); ++l)
        layr_set_nesting(cnta_layer(obj->outline, l), LOOP_TOLERANCE);
    return 0;
}

// Every path of the object's outline replaced by remake(path), the layers'
// boxes updated after: 0, -3 when a path could not be made (it stays), -10
// without an outline.
template <typename Remake>
static int remake_paths(DocObject* obj, Remake remake)
{
    if (!obj || !obj->outline) return -10;
    int rc = 0;
    cnta_each_pool(
        obj->outline,
        [&](PointPool* p, const PoolPlace& at) {
            // A failed path does not stop the walk: the later paths are still remade, and the
            // result stays -3.
            PointPool* r = remake(p);
            if (!r) {
                rc = -3;
                return;
            }
            layr_set_pool(at.layer, at.pool_index, &r);
        },
        [](PathLayer* pl, int) { layr_update_bbox(pl); });
    return rc;
}

int geo_object_flatten_splines(DocObject* obj, int16_t progress)
{
    if (!obj || !obj->outline) return -10;
    // Progress: the share of the pools done.
    int total = 0, done = 0;
    if (progress)
        for (int l = 0; l < cnta_layer_count(obj->outline); ++l) total += layr_pool_count(cnta_layer(obj->outline, l));
    return remake_paths(obj, [&](PointPool* p) {
        // The share is shown before the pool is worked on, so 4 pools show 0, 25, 50 and 75.
        if (progress && total > 0) dlg_progress_shared_show(done++ * 100 / total);
        FlattenParams fp{};
        fp.flags = FLAT_CONSUME | FLAT_SPLINES | FLAT_SPLINE_FIXED | FLAT_KNOT_CODES;
        fp.source = p;
        fp.spline_code = PT_SPLINE_FILL;
        fp.spline_steps = 4;
        return pool_flatten(&fp);
    });
}

int geo_object_reduce_arcs(DocObject* obj)
{
    return remake_paths(obj, [](PointPool* p) { return pool_copy_reduced(p, 0x15); });
}

int poly_offset_object(DocObject* obj, double distance)
{
    if (!obj || !obj->outline || cnta_layer_count(obj->outline) == 0) return -10;
    if (distance == 0) return -20;
    for (int l = 0; l < cnta_layer_count(obj->outline); ++l) {
        PathLayer* src = cnta_layer(obj->outline, l);
        double d = distance;
        // Each mirroring flips the sign, so two cancel out: a distance of 3 becomes -3 with one
        // mirror and stays 3 with both.
        if (obj->mirror_x) d = -d;
        if (obj->mirror_y) d = -d;
        OffsetParams req{};
        req.flags = OFFS_CORNERS;
        req.layer = src;
        req.distance = d;
        req.corner_limit = 30;
        // Stopping here leaves the earlier layers already offset and this one and the later ones
        // as they were.
        if (contour_offset_layer(&req) != 0 || !req.layer) return -20;
        PathLayer* res = req.layer;
        res->colour = src->colour;
        // A result that is one union already stays as it is.
        if (!req.united) layr_unite_pools_by_rule(&res, req.inverted != 0);
        // Uniting the pools may put another layer in res, so the slot is set only now, and the
        // source layer is freed after it has left the outline.
        cnta_set_layer(obj->outline, l, &res);
        layr_free(src);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The boolean.

int poly_bool_objects(DocObject* a, DocObject* b, BoolObjectParams* req)
{
    if (!a || !b || !req || !a->outline || !b->outline) return BOOL_ERR_OBJECT;
    const int32_t op = req->op;
    const uint32_t flags = req->flags;

    // Only the difference uses the offset. The flipped value is stored in the request, so a
    // request used twice flips back: 2 becomes -2, then 2.
    if (op == BOOL_DIFFERENCE && req->offset != 0) {
        if (req->negate_offset) req->offset = -req->offset;
        poly_offset_object(b, req->offset);
    }
    // Each flattening starts the shared progress display from 0.
    ProgressWindow* progress = dlg_progress_shared();
    progress->percent = 0;
    dlg_progress_shared_show(0);
    geo_object_flatten_splines(a, 0);
    progress->percent = 0;
    dlg_progress_shared_show(0);
    geo_object_flatten_splines(b, 0);

    LoopInfo* la = nullptr;
    LoopInfo* lb = nullptr;
    if (loops_and_orient(a->outline, &la) < 0) return BOOL_ERR_LOOPS;
    if (loops_and_orient(b->outline, &lb) < 0) {
        loopinfo_free(la);
        return BOOL_ERR_LOOPS;
    }

    // Each layer pair below gives its own result layer. If b stayed split in a difference, each
    // layer of a would appear once per layer of b, cut by that one alone. With 2 layers in a and 3
    // in b, the union works on 1 pair, the difference on 2 and the intersection on 6.
    if (!(flags & BOOLF_NO_MERGE)) {
        if (op == BOOL_UNION) merge_layers(a->outline);
        if (op == BOOL_UNION || op == BOOL_DIFFERENCE) merge_layers(b->outline);
    }

    OutlineContainer* result = cnta_new(cnta_layer_count(a->outline) > 0 ? cnta_layer_count(a->outline) : 1);
    if (!result) {
        loopinfo_free(la);
        loopinfo_free(lb);
        return BOOL_ERR_CONTAINER;
    }

    int rc = 0;
    for (int i = 0; i < cnta_layer_count(a->outline) && rc == 0; ++i) {
        PathLayer* la_layer = cnta_layer(a->outline, i);
        for (int j = 0; j < cnta_layer_count(b->outline) && rc == 0; ++j) {
            PathLayer* lb_layer = cnta_layer(b->outline, j);
            if (!(flags & BOOLF_MARK_ONLY)) {
                // Crossing points from an earlier pair would otherwise mix with those of this one.
                // With BOOLF_MARK_ONLY they stay, so that a layer collects the crossings with all
                // its partners.
                layr_remove_crossings(la_layer);
                layr_remove_crossings(lb_layer);
            }
            const int n = layr_insert_crossings(&la_layer, &lb_layer, flags);
            if (n < 0) {
                rc = BOOL_ERR_CONTAINER;
            } else if ((n > 0 || !(flags & BOOLF_SKIP_UNCROSSED)) && !(flags & BOOLF_MARK_ONLY)) {
                // Without BOOLF_SKIP_UNCROSSED a pair that does not cross is assembled too, as
                // when b lies wholly inside a and becomes a hole in the difference.
                PathLayer* r = assemble_pair(&la_layer, &lb_layer, op);
                if (!r || cnta_append_layer(result, &r) < 0) {
                    if (r) layr_free(r);
                    rc = BOOL_ERR_CONTAINER;
                }
            }
            // Inserting the crossings takes the layer by address and may replace it. The slot is
            // therefore set again even after a failure, so that the outline does not keep an
            // outdated pointer; the same holds for a's layer below.
            cnta_set_layer(b->outline, j, &lb_layer);
        }
        cnta_set_layer(a->outline, i, &la_layer);
    }
    loopinfo_free(la);
    loopinfo_free(lb);

    // In both cases the first object keeps its own outline, including the crossing points inserted
    // so far.
    if (rc < 0 || (flags & BOOLF_MARK_ONLY)) {
        cnta_free(result);
        return rc;
    }
    replace_layers(a, result);
    return 0;
}

// ---------------------------------------------------------------------------
// Block shadow.

double geo_vector_angle(double x, double y)
{
    // The angle runs from 0 up to a full turn: (-1, -1) gives -135 degrees from atan2 and becomes
    // 225. Vectors along an axis get fixed constants, free of rounding noise. A zero vector falls
    // into the first test and gives three quarters of a turn.
    if (std::fabs(x) < 1e-8) return y > 0 ? GEO_HALF_PI : GEO_THREE_HALF_PI;
    if (std::fabs(y) < 1e-8) return x > 0 ? 0.0 : GEO_PI;
    double a = std::atan2(y, x);
    return a < 0 ? a + 2 * M_PI : a;
}

namespace {

// The faces of one closed pool swept along (dx, dy).
bool pool_shadow_faces(PointPool* p, double dx, double dy, double base, PathLayer* out)
{
    int n = pool_point_count(p);
    if (n < 3) return true;
    const PathPoint* d = pool_points(p);
    // The loop's distinct points; the closing point repeats the first.
    std::vector<PathPoint> v(d, d + n);
    // Were the repeated point kept, the step from last to first would be a segment of no length,
    // and its meaningless angle could be marked as a back side.
    if (v.front().x == v.back().x && v.front().y == v.back().y) v.pop_back();
    const int m = int(v.size());
    if (m < 2) return true;
    std::vector<char> back(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
        const PathPoint& s = v[size_t(i)];
        const PathPoint& e = v[size_t((i + 1) % m)];
        double rel = geo_vector_angle(e.x - s.x, e.y - s.y) - base;
        while (rel < 0) rel += 2 * M_PI;
        while (rel >= 2 * M_PI) rel -= 2 * M_PI;
        // Marks the segments that point to the right of the sweep direction, more than half a turn
        // on from it. For a sweep along (1, 0), a side running down has 270 degrees and is marked;
        // one running up has 90 and is not.
        back[size_t(i)] = rel > M_PI;
    }
    // Each unbroken run of marked segments becomes one face. A run may pass the end of the array,
    // hence the modulo on its point indexes. For the single side (0,10) to (0,0) swept by (5,0),
    // the face is (0,10), (5,10), (5,0), (0,0) and back to (0,10): 2 * len + 3 points.
    return loop_marked_runs(back, [&](int i, int len) {
        // Segments i .. i+len-1: from point w = i to point C = i+len.
        PointPool* f = pool_new(2 * len + 4);
        if (!f) return false;
        auto put = [&](int32_t code, double x, double y) {
            PathPoint q{code, x, y};
            return pool_append_point(f, &q) >= 0;
        };
        const PathPoint& w = v[size_t(i)];
        bool ok = put(PT_MOVE, w.x, w.y);
        for (int s = 0; s <= len && ok; ++s) {
            const PathPoint& q = v[size_t((i + s) % m)];
            ok = put(PT_LINE, q.x + dx, q.y + dy);
        }
        for (int s = len; s >= 1 && ok; --s) {
            const PathPoint& q = v[size_t((i + s) % m)];
            ok = put(PT_LINE, q.x, q.y);
        }
        ok = ok && put(PT_CLOSE, w.x, w.y);
        if (!ok || layr_append_pool(out, &f) < 0) {
            pool_free(f);
            return false;
        }
        return true;
    });
}

}  // namespace

int poly_shadow_faces(DocObject* source, DocObject* shadow, double dx, double dy)
{
    if (!source || !shadow || !source->outline) return -30;
    OutlineContainer* c = cnta_new(1);
    PathLayer* layer = c ? layr_new(4) : nullptr;
    if (!layer) {
        if (c) cnta_free(c);
        return -10;
    }
    col_spec_copy(&shadow->color_spec, &layer->colour);
    const double base = geo_vector_angle(dx, dy);
    const bool ok =
        cnta_each_pool(source->outline, [&](PointPool* p) { return pool_shadow_faces(p, dx, dy, base, layer); });
    layr_update_bbox(layer);
    if (!ok || cnta_append_layer(c, &layer) < 0) {
        layr_free(layer);
        cnta_free(c);
        return -10;
    }
    // The old shadow outline is given up only when the new one is complete, so a failure leaves it
    // in place.
    if (shadow->outline) cnta_free(shadow->outline);
    shadow->outline = c;
    return 0;
}

int poly_shadow_outline_merge(DocObject* source, DocObject* shadow, double distance)
{
    if (!source || !shadow || !source->outline || !shadow->outline) return -30;
    PathLayer* collected = layr_new(4);
    if (!collected) return -10;
    auto collect = [&](OutlineContainer* c) {
        return cnta_each_pool(c, [&](PointPool* src) {
            PointPool* p = pool_clone(src);
            if (!p || layr_append_pool(collected, &p) < 0) {
                if (p) pool_free(p);
                return false;
            }
            return true;
        });
    };
    bool ok = collect(source->outline);
    // The offset changes the source itself, so its plain contour has to be collected first. If the
    // offset fails, that contour alone goes on.
    if (ok && distance != 0 && poly_offset_object(source, -distance) == 0) ok = collect(source->outline);
    LoopInfo* li = nullptr;
    // The plain and the offset loops are oriented together as one layer, so that each gets its
    // direction with regard to the others and not just to its own set.
    if (ok && layr_loopinfos(collected, &li, 0, LOOP_TOLERANCE) == 0) {
        layr_orient_loops(collected, li, 0, 0);
        loopinfo_free(li);
    }
    // The move below needs a layer to receive the pools, so an outline without layers gets an
    // empty one.
    if (cnta_layer_count(shadow->outline) == 0) {
        PathLayer* nl = layr_new(1);
        if (!nl || cnta_append_layer(shadow->outline, &nl) < 0) {
            if (nl) layr_free(nl);
            layr_free(collected);
            return -10;
        }
    }
    layr_append_layer(cnta_layer(shadow->outline, 0), collected, 1);
    layr_free(collected);
    return ok ? 0 : -10;
}

int poly_shadow_objects(DocContext* doc, DocObject* source, DocObject* shadow, double dx, double dy, double distance,
                        int16_t outline)
{
    if (!source || !shadow || !source->outline) return -30;
    // The faces are built from straight segments, and their back sides are told by the direction
    // in which a loop runs, so flattening and orienting must come before the sweep.
    geo_object_flatten_splines(source, 0);
    LoopInfo* li = nullptr;
    if (loops_and_orient(source->outline, &li) < 0) return BOOL_ERR_LOOPS;
    loopinfo_free(li);

    int rc = poly_shadow_faces(source, shadow, dx, dy);
    if (rc < 0) return rc;
    BoolObjectParams req{};
    req.doc = doc;
    req.op = BOOL_DIFFERENCE;
    if (outline) {
        // The records are reset to null inside the call, so the same variable can be used again
        // after it has been freed.
        if (loops_and_orient(shadow->outline, &li) < 0) return BOOL_ERR_LOOPS;
        loopinfo_free(li);
        // With an outline the source is offset by the distance before it is subtracted. In the
        // other branch the offset stays 0, and the distance is used afterwards, when the source's
        // contours are added to the shadow.
        req.offset = distance;
        rc = poly_bool_objects(shadow, source, &req);
    } else {
        rc = poly_bool_objects(shadow, source, &req);
        geo_object_reduce_arcs(source);
        poly_shadow_outline_merge(source, shadow, distance);
        if (loops_and_orient(shadow->outline, &li) < 0) return BOOL_ERR_LOOPS;
        loopinfo_free(li);
        // The added contours may overlap the faces already there, so each layer is united again.
        // Uniting may replace the layer, hence the write back to its slot.
        for (int l = 0; l < cnta_layer_count(shadow->outline); ++l) {
            PathLayer* pl = cnta_layer(shadow->outline, l);
            layr_unite_pools(&pl);
            cnta_set_layer(shadow->outline, l, &pl);
        }
    }
    geo_object_reduce_arcs(shadow);
    return rc;
}

// ---------------------------------------------------------------------------
// Trapping.

namespace {

// Layers match by colour name alone, and the first match wins, so a later layer of the same name
// is not found. The comparison is bounded, so a name that fills its whole field needs no
// terminator.
PathLayer* layer_by_colour(OutlineContainer* c, const ColorSpec& colour)
{
    for (int l = 0; l < cnta_layer_count(c); ++l) {
        PathLayer* pl = cnta_layer(c, l);
        if (pl && std::strncmp(pl->colour.name, colour.name, COLORSPEC_NAME_SIZE) == 0) return pl;
    }
    return nullptr;
}

// The top bit of a point's code marks it for removal. Deleting at once would shift the indexes
// during the walk, so marked points stay until the end, and codes of the first object's points are
// compared with this bit masked off.
constexpr int32_t REMOVE_MARK = int32_t(0x80000000u);

// Cuts the corner of pool pa at its crossing point k, shared with pool pb
// at index kb, by the distance d.
void trap_corner(PointPool* pa, int k, PointPool* pb, int kb, PathLayer* lb, double d)
{
    const int n = pool_point_count(pa), nb = pool_point_count(pb);
    PathPoint* a = pool_points(pa);
    const PathPoint x = a[k];
    const PathPoint pa_prev = a[(k - 1 + n) % n];
    const PathPoint pb_prev = pool_points(pb)[(kb - 1 + nb) % nb];
    const double ux = pa_prev.x - x.x, uy = pa_prev.y - x.y;
    const double vx = pb_prev.x - x.x, vy = pb_prev.y - x.y;
    const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    double theta = 0;
    // A leg of no length leaves theta at 0; its sine is then 0 and the corner stays untouched.
    if (lu > 0 && lv > 0) {
        // Rounding can push the cosine slightly past 1, where acos gives no number, hence the
        // clamp.
        double c = (ux * vx + uy * vy) / (lu * lv);
        theta = std::acos(std::max(-1.0, std::min(1.0, c)));
    }
    double h = theta / 2;
    PathPoint mid{0, (x.x + pa_prev.x) / 2, (x.y + pa_prev.y) / 2};
    bool forward = false;
    PathPoint nb_pt = pa_prev;
    // An odd number of crossings means that the middle of the leg to the previous point lies
    // inside the other layer. The cut then goes by the next point instead, and the ray turns the
    // other way.
    if (poly_layer_ray_crossings(lb, mid.x, mid.y) & 1) {
        nb_pt = a[(k + 1) % n];
        forward = true;
        h = -h;
    }
    const double s = std::fabs(std::sin(theta));
    if (s == 0 || d == 0) return;
    // For a right angle and d = 2 the sine is 1 and the limit 2.2; at 30 degrees it is 4.4. A
    // corner whose neighbour lies at least that far away is not cut.
    const double limit = d / s * 1.1;
    const double cosv = std::cos(GEO_HALF_PI - std::fabs(theta) + theta / 2);
    if (cosv == 0) return;
    // The distance cancels out, so the factor depends on the angle alone: at 90 degrees cosv is
    // about 0.707 and the factor about 1.56. It stretches the vector from X to its neighbour, not
    // a unit vector.
    const double factor = (d / cosv) / d * 1.1;
    if (std::hypot(nb_pt.x - x.x, nb_pt.y - x.y) >= limit) return;
    // The cut ray from X: N turned about X by h and stretched.
    const double ch = std::cos(h), sh = std::sin(h);
    const double rx = (nb_pt.x - x.x) * ch - (nb_pt.y - x.y) * sh;
    const double ry = (nb_pt.x - x.x) * sh + (nb_pt.y - x.y) * ch;
    const PathPoint ray_end{0, x.x + rx * factor, x.y + ry * factor};
    for (int i = 1; i < n; ++i) {
        // The two segments that end at X would meet the ray at X itself.
        if (i == k || i - 1 == k) continue;
        PathPoint hit{PT_LINE, 0, 0};
        const int r = poly_segment_intersect(x, ray_end, a[i - 1], a[i], &hit);
        if (r != 1 && r != 4) continue;
        hit.code = PT_LINE;
        if (pool_insert_points(pa, i, &hit, 1) < 0) return;
        a = pool_points(pa);
        const int m = pool_point_count(pa);
        // A point inserted before X pushes it one place on. With k = 5 and a hit at i = 3, X moves
        // to 6, and going backward the points 5 and 4 are marked; with i = 8, X stays at 5, and
        // going forward 6 and 7 are marked.
        const int xi = i <= k ? k + 1 : k;
        const int hi = i;
        // Points strictly between X and the hit on N's side.
        int j = forward ? (xi + 1) % m : (xi - 1 + m) % m;
        for (int guard = 0; j != hi && guard < m; ++guard) {
            a[j].code |= REMOVE_MARK;
            j = forward ? (j + 1) % m : (j - 1 + m) % m;
        }
        return;
    }
}

}  // namespace

int poly_trap_objects(DocObject* a, DocObject* b, BoolObjectParams* req)
{
    if (!a || !b || !req || !a->outline || !b->outline) return BOOL_ERR_OBJECT;
    const double d = req->offset;
    for (int l = 0; l < cnta_layer_count(a->outline); ++l) {
        PathLayer* la = cnta_layer(a->outline, l);
        PathLayer* lb = layer_by_colour(b->outline, la->colour);
        if (!lb) continue;
        for (int i = 0; i < layr_pool_count(la); ++i) {
            PointPool* pa = layr_pool(la, i);
            for (int k = 0; k < pool_point_count(pa); ++k) {
                const PathPoint x = pool_points(pa)[k];
                // Only crossing points present on entry are trimmed, since the boolean inserts new
                // ones after this pass.
                if ((x.code & ~REMOVE_MARK) != PT_CROSSING) continue;
                for (int j = 0; j < layr_pool_count(lb); ++j) {
                    PointPool* pb = layr_pool(lb, j);
                    // The partner is found by exactly equal coordinates, without a tolerance, so
                    // both pools must hold the very same values for a shared crossing.
                    int kb = -1;
                    for (int q = 0; q < pool_point_count(pb); ++q)
                        if (pool_points(pb)[q].code == PT_CROSSING && pool_points(pb)[q].x == x.x &&
                            pool_points(pb)[q].y == x.y) {
                            kb = q;
                            break;
                        }
                    if (kb < 0) continue;
                    // A higher count shows that the cut inserted a point. If it went in before the
                    // crossing, the next k would land on that crossing again, so k is first moved
                    // to its new place.
                    const int before = pool_point_count(pa);
                    trap_corner(pa, k, pb, kb, lb, d);
                    if (pool_point_count(pa) > before && k >= 0) {
                        // A point went in; stay on the crossing.
                        for (int q = 0; q < pool_point_count(pa); ++q)
                            if (pool_points(pa)[q].x == x.x && pool_points(pa)[q].y == x.y &&
                                (pool_points(pa)[q].code & ~REMOVE_MARK) == PT_CROSSING) {
                                k = q;
                                break;
                            }
                    }
                    break;
                }
            }
        }
    }
    // The marked points go; pools are closed again.
    cnta_each_pool(
        a->outline,
        [](PointPool* pa) {
            // Going from the end keeps the indexes of the points still to be tested valid.
            for (int k = pool_point_count(pa) - 1; k >= 0; --k)
                if (pool_points(pa)[k].code & REMOVE_MARK) pool_delete_points(pa, k, 1);
            const int n = pool_point_count(pa);
            if (n > 1) {
                const PathPoint f = pool_points(pa)[0], e = pool_points(pa)[n - 1];
                if (f.x != e.x && f.y != e.y) {
                    PathPoint c{PT_CLOSE, f.x, f.y};
                    pool_append_point(pa, &c);
                }
            }
            pool_update_bbox(pa);
        },
        [](PathLayer* la, int) { layr_update_bbox(la); });
    LoopInfo* li = nullptr;
    if (loops_and_orient(a->outline, &li) < 0) return BOOL_ERR_LOOPS;
    loopinfo_free(li);
    OutlineContainer* result = cnta_new(1);
    if (!result) return BOOL_ERR_CONTAINER;
    req->op = BOOL_UNION;
    // The boolean here only inserts crossing points and leaves a's outline in place. Without
    // BOOLF_NO_MERGE the union would move all layers into the first, and the matching by colour
    // below would be lost. The caller's request keeps the changed operation and flags.
    req->flags |= BOOLF_NO_MERGE | BOOLF_SKIP_UNCROSSED | BOOLF_MARK_ONLY;
    poly_bool_objects(a, b, req);
    // Layers are paired by colour here and not each with each, so the result gets at most one
    // layer for each layer of a.
    for (int l = 0; l < cnta_layer_count(a->outline); ++l) {
        PathLayer* la = cnta_layer(a->outline, l);
        PathLayer* lb = layer_by_colour(b->outline, la->colour);
        if (!lb) continue;
        PathLayer* r = assemble_pair(&la, &lb, BOOL_UNION);
        if (r && cnta_append_layer(result, &r) < 0) layr_free(r);
    }
    replace_layers(a, result);
    return 0;
}
