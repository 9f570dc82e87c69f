// The path recorder: counts, measures and optionally keeps the points a
// job sends. Points arrive in millimetres and are kept in plotter units
// (the description's RESOLUTION), without offset or rounding.
#include "plot/pathrec.h"

#include "core/arry.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "plot/plot.h"
#include "plot/plotdef.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

constexpr int32_t BOX_CAPACITY = 500;
constexpr double EMPTY_LOW = -1.7976931348623158e307;
constexpr double EMPTY_HIGH = 1.7976931348623157e308;

// The empty box is inside out, with its low edges huge and its high edges hugely negative, so the
// first point replaces all four. After widen with (3, 7), left and right are 3 and bottom and top
// are 7.
void empty_box(DRect& r)
{
    r.top = r.right = EMPTY_LOW;
    r.left = r.bottom = EMPTY_HIGH;
}

void widen(DRect& r, double x, double y)
{
    // Four separate tests, not else branches: the first point of an empty box has to set both
    // edges of each axis.
    if (x < r.left) r.left = x;
    if (x > r.right) r.right = x;
    if (y < r.bottom) r.bottom = y;
    if (y > r.top) r.top = y;
}

// The layer and pool pointers lead into the container, so they are cleared along with it.
void free_container(PathRecorder* r)
{
    if (r->container) cnta_free(r->container);
    r->container = nullptr;
    r->layer = nullptr;
    r->pool = nullptr;
}

int new_container(PathRecorder* r)
{
    r->container = cnta_new(1);
    if (!r->container) return -1;
    PathLayer* layer = layr_new(1);
    if (!layer || cnta_append_layer(r->container, &layer) < 0) {
        // A layer that was not appended has no owner yet and is freed by hand; once appended, it
        // is left to the container.
        if (layer) layr_free(layer);
        free_container(r);
        return -1;
    }
    r->layer = layer;
    return 0;
}

// The closure check at a path's end: a gap larger than the limit between
// the path's first and last point marks an open path (checked until the
// mark is set, which lasts to the next reset).
void check_closure(PathRecorder* r)
{
    if (!r->have_first) return;
    // Cleared even when the open mark is already set, so that the next path takes its own first
    // point.
    r->have_first = 0;
    if (r->flags & PATHREC_OPEN_FOUND) return;
    const double gap = std::hypot(r->last.x - r->first.x, r->last.y - r->first.y);
    // closure_limit is zero after plot_pathrec_begin and a reset leaves it alone, so until the
    // caller sets it, any gap at all marks the path open.
    if (gap > r->closure_limit) r->flags |= PATHREC_OPEN_FOUND;
}

void store_point(PathRecorder* r, int32_t code, double x, double y)
{
    if (!r->layer) return;
    // Each move starts a new pool, which makes one pool per path. A draw that comes with no pool
    // yet opens one too, so its point is not lost.
    if (code == PT_MOVE || !r->pool) {
        PointPool* pool = pool_new(1);
        if (!pool) return;
        if (layr_append_pool(r->layer, &pool) < 0) {
            pool_free(pool);
            return;
        }
        r->pool = pool;
    }
    const PathPoint p{code, x, y};
    pool_append_point(r->pool, &p);
}

void finish_path_box(PathRecorder* r)
{
    // A path without points adds no entry. Before the first move path_count is 0, so points drawn
    // ahead of it are dropped from the boxes as well.
    if (r->path_count < 1 || !r->boxes || r->current.points == 0) return;
    const DRect& b = r->current.box;
    if (b.left < r->box.left) r->box.left = b.left;
    if (b.bottom < r->box.bottom) r->box.bottom = b.bottom;
    if (b.right > r->box.right) r->box.right = b.right;
    if (b.top > r->box.top) r->box.top = b.top;
    arry_append(r->boxes, &r->current);
}

}  // namespace

int plot_pathrec_begin(DocContext*, int32_t size, int32_t flags)
{
    if (plot_job().pathrec) plot_pathrec_end(nullptr);
    // A caller asking for more room gets it zeroed behind the record.
    const size_t bytes = std::max<size_t>(sizeof(PathRecorder), size > 0 ? size_t(size) : 0);
    void* mem = std::calloc(1, bytes);
    if (!mem) return -1;
    // The record is built inside calloc memory, so it must be released with std::free, as
    // plot_pathrec_end does, and not with delete.
    auto* r = new (mem) PathRecorder{};
    r->flags = flags;
    if (flags & PATHREC_BOXES) {
        r->boxes = arry_create(BOX_CAPACITY, int32_t(sizeof(PathRecBox)), 0);
        if (!r->boxes) {
            std::free(mem);
            return -1;
        }
    }
    // The recorder is registered before the reset because the reset works on the job's pathrec; on
    // failure plot_pathrec_end can then undo everything.
    plot_job().pathrec = r;
    if (plot_pathrec_reset() < 0) {
        plot_pathrec_end(nullptr);
        return -1;
    }
    return 0;
}

int plot_pathrec_end(DocContext*)
{
    PathRecorder* r = plot_job().pathrec;
    if (!r) return -1;
    if (r->boxes) arry_destroy(r->boxes);
    free_container(r);
    plot_job().pathrec = nullptr;
    std::free(r);
    return 0;
}

int plot_pathrec_reset()
{
    PathRecorder* r = plot_job().pathrec;
    if (!r) return -1;
    r->point_count = 0;
    r->path_count = 0;
    r->flags &= ~PATHREC_OPEN_FOUND;
    r->have_first = 0;
    if (r->boxes) arry_clear(r->boxes);
    if (r->flags & PATHREC_BOXES) empty_box(r->box);
    empty_box(r->current.box);
    r->current.points = 0;
    // The old container is freed and a new one made on every reset, so layer and pool pointers
    // taken from the recorder earlier must not be used afterwards.
    free_container(r);
    return new_container(r);
}

int plot_pathrec_add(DocContext*, int32_t code, const DPoint* point, int store)
{
    PathRecorder* r = plot_job().pathrec;
    if (!r) return -1;
    double x = 0, y = 0;
    if (point) {
        // Millimetres become plotter units here: with a resolution of 40, the point (2.5, 1) is
        // recorded as (100, 40).
        const double res = plot_job().desc.resolution;
        x = point->x * res;
        y = point->y * res;
        if (store) store_point(r, code, x, y);
        ++r->point_count;
    }
    // A move ends the path before it as well as starting its own, so a job needs a null point only
    // after its last path.
    const bool path_end = !point || code == PT_MOVE;
    if (r->flags & PATHREC_BOXES) {
        // The finished path is entered before its box and count are emptied below. Move, line,
        // move, line, null gives two entries of two points each, a path_count of 2 and a
        // point_count of 4.
        if (path_end) finish_path_box(r);
        if (!point) {
            // The path is finished: a second end adds no entry.
            empty_box(r->current.box);
            r->current.points = 0;
        }
        if (point && code == PT_MOVE) {
            ++r->path_count;
            empty_box(r->current.box);
            r->current.points = 0;
        }
        if (point) {
            widen(r->current.box, x, y);
            ++r->current.points;
        }
    }
    if (r->flags & PATHREC_CHECK_CLOSED) {
        // The old path is checked before the new point is taken in; otherwise the move would count
        // as the old path's last point.
        if (path_end) check_closure(r);
        if (point) {
            if (!r->have_first) {
                r->have_first = 1;
                r->first = DPoint{y, x};
            }
            r->last = DPoint{y, x};
        }
    }
    return 0;
}

void plot_pathrec_move(DocContext* ctx, DPoint* point)
{
    plot_pathrec_add(ctx, PT_MOVE, point, 0);
}

void plot_pathrec_draw(DocContext* ctx, DPoint* point)
{
    plot_pathrec_add(ctx, PT_LINE, point, 0);
}
