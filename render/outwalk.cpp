// The export walk: a collected container through the callbacks of an
// export writer, path by path, with each path's points flattened as the
// writer asks and the curves it cannot take flattened as well.
#include "render/out.h"

#include "geometry/arcfit.h"
#include "geometry/container.h"
#include "geometry/flatten.h"
#include "geometry/layer.h"
#include "geometry/plane.h"
#include "geometry/pool.h"
#include "geometry/spline.h"
#include "render/draw.h"

#include <cstdlib>

namespace {

struct Walk {
    ExportDriver* d;
    double* work;
    bool run = false;  // a spline run is open
    bool closed = false;
    int last = 0;      // its last knot
    bool arc = false;  // a three-point arc is remembered
    PathPoint arc_start{}, arc_through{};
    bool have_prev = false;
    PathPoint prev{};
};

void end_run(Walk& w, int ends_path)
{
    if (!w.run) return;
    w.run = false;
    if (w.d->curve) w.d->curve(w.d->ctx, w.d->user, SPLINE_FIRST_KNOT, w.last, w.closed ? 1 : 0, ends_path, w.work);
}

// Appends a knot; a full work area hands its run over and the run goes on
// from its last knot.
void add_knot(Walk& w, const PathPoint& p)
{
    if (w.last >= SPLINE_LAST_KNOT) {
        const double x = w.work[SPLINE_X + w.last], y = w.work[SPLINE_Y + w.last];
        w.closed = false;
        end_run(w, 0);
        w.run = true;
        w.last = SPLINE_FIRST_KNOT;
        w.work[SPLINE_X + w.last] = x;
        w.work[SPLINE_Y + w.last] = y;
    }
    ++w.last;
    w.work[SPLINE_X + w.last] = p.x;
    w.work[SPLINE_Y + w.last] = p.y;
}

void run_point(Walk& w, const PathPoint& p, int kind)
{
    if (!w.run) {
        w.run = true;
        w.closed = kind == PT_SPLINE_CLOSED;
        w.last = SPLINE_FIRST_KNOT;
        const PathPoint& first = w.have_prev ? w.prev : p;
        w.work[SPLINE_X + w.last] = first.x;
        w.work[SPLINE_Y + w.last] = first.y;
        if (!w.have_prev) return;
    }
    add_knot(w, p);
}

// A point that ends what is open: the run (which ends the path when the
// point is its last), or the remembered arc.
void end_point(Walk& w, const PathPoint& p, bool last_of_path)
{
    ExportDriver* d = w.d;
    if (w.run) {
        add_knot(w, p);
        end_run(w, last_of_path ? 1 : 0);
        return;
    }
    if (w.arc) {
        w.arc = false;
        ArcInfo arc{};
        if (d->arc && arc_fit_circle(w.arc_start, w.arc_through, p, &arc)) {
            d->arc(d->ctx, d->user, &arc);
            return;
        }
    }
    if (d->line_to) d->line_to(d->ctx, d->user, &p);
}

// The writer's request for one path, with what it cannot take added.
FlattenParams request_for(const ExportDriver* d, PointPool* path)
{
    FlattenParams r = d->flatten;
    r.source = path;
    r.result = nullptr;
    r.flags &= ~uint32_t(FLAT_CONSUME);
    const double tol = draw_curve_tolerance > 0 ? draw_curve_tolerance : 0.1;
    if (!d->curve) {
        r.flags |= FLAT_SPLINES;
        if (!(r.spline_res > 0) && !(r.flags & FLAT_SPLINE_FIXED)) r.spline_res = tol;
        if (!r.spline_code) r.spline_code = PT_LINE;
    }
    if (!d->arc) {
        r.flags |= FLAT_ARCS;
        r.flags &= ~uint32_t(FLAT_ARC_RANGE | FLAT_SPLINE_ARCS);
        if (!(r.arc_res > 0) && !(r.flags & FLAT_ARC_FIXED)) r.arc_res = tol;
        if (!r.arc_code) r.arc_code = PT_LINE;
    }
    if (!d->circle) {
        r.flags |= FLAT_CIRCLES;
        r.flags &= ~uint32_t(FLAT_FIND_CIRCLES);
        if (!(r.circle_res > 0) && !(r.flags & FLAT_CIRCLE_FIXED)) r.circle_res = tol;
        if (!r.circle_code) r.circle_code = PT_LINE;
    }
    return r;
}

void walk_points(Walk& w, PointPool* flat)
{
    ExportDriver* d = w.d;
    const int n = pool_query(flat, POOLQ_COUNT, nullptr);
    const PathPoint* pts = n > 0 ? pool_points(flat) : nullptr;
    for (int j = 0; pts && j < n; ++j) {
        const PathPoint& p = pts[j];
        const int kind = pt_kind(p.code);
        if (kind == PT_MOVE) {
            end_run(w, 0);
            w.arc = false;
            if (d->move_to) d->move_to(d->ctx, d->user, &p);
        } else if (kind == PT_SPLINE || kind == PT_SPLINE_CLOSED) {
            run_point(w, p, kind);
        } else if (kind == PT_ARC_MID) {
            end_run(w, 0);
            w.arc = w.have_prev;
            w.arc_start = w.prev;
            w.arc_through = p;
        } else if (kind == PT_CIRCLE && w.have_prev && j + 1 < n) {
            end_run(w, 0);
            const PathPoint c[3] = {w.prev, p, pts[j + 1]};
            ArcInfo circle{};
            if (d->circle && geo_arc_centre(c, &circle) == 0) d->circle(d->ctx, d->user, &circle);
            j += 2;
            if (j >= n) break;
            w.prev = pts[j];
            continue;
        } else {
            end_point(w, p, j == n - 1);
        }
        if (j == n - 1) end_run(w, 1);
        w.have_prev = true;
        w.prev = p;
    }
    end_run(w, 1);
}

void walk_path(Walk& w, PointPool* path)
{
    ExportDriver* d = w.d;
    if (d->begin_path) d->begin_path(d->ctx, d->user, path);
    FlattenParams r = request_for(d, path);
    PointPool* flat = pool_flatten(&r);
    // Without a flattened path the collected one goes as it is.
    PointPool* walked = flat ? flat : path;
    w.run = false;
    w.arc = false;
    w.have_prev = false;
    walk_points(w, walked);
    if (d->end_path) d->end_path(d->ctx, d->user, walked);
    if (flat && flat != path) pool_free(flat);
}

}  // namespace

int out_export_walk(OutlineContainer* c, ExportDriver* d)
{
    if (!c) return -10;
    if (!d) return -20;
    double* work = static_cast<double*>(std::calloc(SPLINE_WORK_SIZE, sizeof(double)));
    if (!work) return -10;
    Walk w{d, work};
    if (d->begin_object) d->begin_object(d->ctx, d->user, c);
    const int layers = cnta_query(c, CNTAQ_LAYERS, nullptr);
    for (int i = 0; i < layers; ++i) {
        PathLayer* layer = nullptr;
        cnta_get_layer(c, i, &layer);
        if (!layer) continue;
        if (d->begin_layer) d->begin_layer(d->ctx, d->user, layer);
        const int pools = layr_query(layer, LAYRQ_POOLS, nullptr);
        for (int j = 0; j < pools; ++j) {
            PointPool* path = nullptr;
            layr_get_pool(layer, j, &path);
            if (path) walk_path(w, path);
        }
        if (d->end_layer) d->end_layer(d->ctx, d->user, layer);
    }
    if (d->end_object) d->end_object(d->ctx, d->user, c);
    std::free(work);
    return 0;
}
