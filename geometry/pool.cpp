/*
 * Keeps pools of path points, each a record in a shared registry that owns one growable array, and
 * edits, measures, tests, joins and stores them. pool_init must run before pools are made, and the
 * last matching pool_exit frees those still registered. Box and curve flags are cached in the
 * pool: appends widen them, overwriting or deleting marks them stale, and the next query walks the
 * points again. Orientation is cached apart from these, under the modified flag. The reader fills
 * its points through a work array that belongs to the module.
 */
#include "geometry/pool.h"

#include "core/arry.h"
#include "core/list.h"
#include "geometry/plane.h"
#include "geometry/stored.h"
#include "platform/os/bytes.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// Null until pool_init succeeds and again after the last pool_exit. Its registry holds the pool
// records, and its work array is one shared scratch block, so two reads must not run at the same
// time.
static PoolModule* g_pool = nullptr;

constexpr int32_t ARRY_STORED_MAGIC = 0x41525259;
constexpr int32_t POOL_POINTS_TAG = 1;
// Default reach for treating two end points as one, applied to x and y separately.
constexpr double CLOSED_TOLERANCE = 0.001;

// ---------------------------------------------------------------------------
// Registry: the pool record is the payload of its registry entry.

static ListEntry* entry_of(PointPool* pool)
{
    return list_entry_of(pool);
}

// The PointPool pointer handed to callers is the list payload itself, which is why entry_of can
// get back to the entry without a search. The record therefore lives only as long as its entry.
static PointPool* pool_of(ListEntry* e)
{
    return static_cast<PointPool*>(list_payload(e));
}

// ---------------------------------------------------------------------------
// Small helpers.

static int count_of(PointPool* pool)
{
    return arry_count(pool->points);
}

static PathPoint* data_of(PointPool* pool)
{
    return static_cast<PathPoint*>(arry_data(pool->points));
}

// Negative codes of the array module pass up; positive answers become 0.
static int pass(int rc)
{
    return rc < 0 ? rc : 0;
}

// Compares the whole code, so a code that still carries mark bits above the low 15 matches no case
// and adds no flag.
static uint32_t curve_flag(int32_t code)
{
    switch (code) {
    case PT_SPLINE_CLOSED:
    case PT_SPLINE:
        return POOLF_SPLINE;
    case PT_ARC_MID:
        return POOLF_ARC;
    case PT_CIRCLE:
        return POOLF_CIRCLE;
    case PT_BEZIER_END:
    case PT_BEZIER_CTRL:
        return POOLF_BEZIER;
    default:
        return 0;
    }
}

// Widens box and curve flags by a run of points.
static void gather(const PathPoint* p, int n, DRect& box, uint32_t& curves)
{
    // The four edges are tested independently, without else, because the first point after an
    // empty box has to set both the low and the high side.
    for (int i = 0; i < n; ++i) {
        const PathPoint& q = p[i];
        if (q.y > box.top) box.top = q.y;
        if (q.y < box.bottom) box.bottom = q.y;
        if (q.x < box.left) box.left = q.x;
        if (q.x > box.right) box.right = q.x;
        curves |= curve_flag(q.code);
    }
}

// A clear stale bit vouches for both the box and the curve flags; the two are kept and refreshed
// together.
static bool box_valid(const PointPool* pool)
{
    return (pool->flags & POOLF_BBOX_STALE) == 0;
}

// ---------------------------------------------------------------------------
// Module.

int pool_init()
{
    // Later calls only count. Each successful pool_init needs its own pool_exit before the module
    // goes away.
    if (g_pool) {
        ++g_pool->refcount;
        return 0;
    }
    // Lists come before arrays, and every failure below undoes the finished steps in reverse.
    // g_pool is set last, so a failed start leaves the module as if it had never been called.
    int rc = list_init_module();
    if (rc < 0) return rc;
    rc = arry_init_module();
    if (rc < 0) {
        list_cleanup_module();
        return rc;
    }
    auto* m = static_cast<PoolModule*>(std::calloc(1, sizeof(PoolModule)));
    if (!m) {
        arry_cleanup_module();
        list_cleanup_module();
        return -1;
    }
    m->registry = list_new(sizeof(PointPool));
    if (!m->registry) {
        std::free(m);
        arry_cleanup_module();
        list_cleanup_module();
        return -3;
    }
    m->work = static_cast<PathPoint*>(std::calloc(POOL_WORK_POINTS, sizeof(PathPoint)));
    if (!m->work) {
        list_free(m->registry);
        std::free(m);
        arry_cleanup_module();
        list_cleanup_module();
        return -2;
    }
    m->work_capacity = POOL_WORK_POINTS;
    m->refcount = 1;
    g_pool = m;
    return 0;
}

int pool_exit()
{
    if (!g_pool) return -1;
    if (--g_pool->refcount > 0) return 0;
    PoolModule* m = g_pool;
    // Holds the first error met. Teardown carries on past it so that one failing array does not
    // keep the rest from being released.
    int first = 0;
    // Free every pool still registered, from the first to the last.
    while (ListEntry* e = list_first(m->registry)) {
        PointPool* p = pool_of(e);
        // The array goes before its entry, since the record in that entry holds the pointer to it.
        int rc = arry_destroy(p->points);
        if (rc < 0 && first == 0) first = rc;
        list_remove(m->registry, e);
    }
    int rc = list_free(m->registry);
    if (rc < 0 && first == 0) first = rc;
    std::free(m->work);
    std::free(m);
    g_pool = nullptr;
    // The list module is cleaned up only once the array module has gone down without an error.
    rc = arry_cleanup_module();
    if (rc < 0) {
        if (first == 0) first = rc;
    } else {
        rc = list_cleanup_module();
        if (rc < 0 && first == 0) first = rc;
    }
    return first;
}

PoolModule* pool_module()
{
    return g_pool;
}

// ---------------------------------------------------------------------------
// Life.

PointPool* pool_new(int capacity)
{
    // Also the guard against use before pool_init: without a registry there is nowhere to keep the
    // record.
    if (!g_pool) return nullptr;
    if (capacity < 1) capacity = 1;
    ArryHeader* a = arry_create(capacity, sizeof(PathPoint), POOL_POINTS_TAG);
    if (!a) return nullptr;
    PointPool rec{};
    rec.magic = POOL_MAGIC;
    rec.version = POOL_VERSION;
    // With no stale bit the empty box counts as known, so appended points widen it directly and no
    // walk is needed later.
    rec.flags = 0;
    rec.level = POOL_LEVEL_UNKNOWN;
    rec.points = a;
    rec.bbox = drect_empty();
    rec.user = nullptr;
    // The list keeps its own copy of rec, so the pointer returned must be the payload of the new
    // entry and not the local record.
    ListEntry* e = list_append(g_pool->registry, &rec);
    if (!e) {
        arry_destroy(a);
        return nullptr;
    }
    return pool_of(e);
}

int pool_free(PointPool* pool)
{
    if (!pool) return -10;
    // If the array cannot be destroyed the pool stays registered, and pool_exit will try it again.
    // After a return of 0 the pointer must not be used.
    int rc = arry_destroy(pool->points);
    if (rc < 0) return rc;
    list_remove(g_pool->registry, entry_of(pool));
    return 0;
}

// Only ever grows. A capacity at or below the present one changes nothing and returns 0.
int pool_reserve(PointPool* pool, int capacity)
{
    if (capacity <= arry_info(pool->points, 1)) return 0;
    return pass(arry_grow(pool->points, capacity));
}

PointPool* pool_clone(PointPool* pool)
{
    if (!pool) return nullptr;
    int n = count_of(pool);
    PointPool* c = pool_new(n > 0 ? n : 1);
    if (!c) return nullptr;
    if (n > 0 && arry_set_range(c->points, 0, data_of(pool), n) < 0) {
        pool_free(c);
        return nullptr;
    }
    // A known box is copied along with its flags. A stale one is not worth copying, so the clone
    // starts with just the stale bit and works out its own box on the first query.
    if (box_valid(pool)) {
        c->bbox = pool->bbox;
        c->flags = pool->flags;
    } else {
        c->flags = POOLF_BBOX_STALE;
    }
    // Any orientation bits copied above are not relied on: the modified bit makes the first
    // orientation query compute them again.
    c->flags |= POOLF_MODIFIED;
    c->level = 0;
    c->user = nullptr;
    return c;
}

int pool_clear(PointPool* pool)
{
    arry_clear(pool->points);
    pool->flags &= ~(POOLF_BBOX_STALE | POOLF_MODIFIED | POOLF_CURVES);
    pool->bbox = drect_empty();
    return 0;
}

// A false return means the pool is gone (or was null) and the caller must drop its pointer. True
// means it is empty and ready for reuse. Pools whose array holds more than room_max points are
// freed instead of kept.
bool pool_recycle(PointPool* pool, int64_t room_max)
{
    if (!pool) return false;
    if (!pool->points || arry_info(pool->points, ARRY_INFO_CAPACITY) > room_max) {
        pool_free(pool);
        return false;
    }
    pool_clear(pool);
    // pool_clear leaves the orientation bits, level and user pointer alone, so they are reset here
    // to match what pool_new gives.
    pool->flags = 0;
    pool->level = POOL_LEVEL_UNKNOWN;
    pool->user = nullptr;
    return true;
}

// ---------------------------------------------------------------------------
// Points.

int pool_get_point(PointPool* pool, int i, PathPoint* out)
{
    return pass(arry_get(pool->points, i, out));
}

int pool_get_points(PointPool* pool, int i, PathPoint* out, int n)
{
    if (n <= 0) return 0;
    return pass(arry_get_range(pool->points, i, out, n));
}

int pool_extend_bbox(PointPool* pool, const PathPoint* p, int n)
{
    // A stale box is left alone, because the walk that refreshes it will read these points anyway.
    if (!box_valid(pool) || n <= 0) return 0;
    uint32_t curves = 0;
    gather(p, n, pool->bbox, curves);
    pool->flags |= curves;
    return 0;
}

int pool_append_point_grow(PointPool* pool, const PathPoint* p)
{
    ArryHeader* a = pool->points;
    // Room left in the array (the collectors append point by point): the
    // point goes in place, and the box grows by it here.
    if (a->elem_size == int32_t(sizeof(PathPoint)) && a->count >= 0 && a->count < a->capacity && a->data) {
        const PathPoint q = *p;
        reinterpret_cast<PathPoint*>(a->data)[a->count++] = q;
        if (box_valid(pool)) {
            DRect& box = pool->bbox;
            if (q.y > box.top) box.top = q.y;
            if (q.y < box.bottom) box.bottom = q.y;
            if (q.x < box.left) box.left = q.x;
            if (q.x > box.right) box.right = q.x;
            pool->flags |= curve_flag(q.code);
        }
        // Drops the cached orientation: the next orientation query sees this bit and computes
        // afresh.
        pool->flags |= POOLF_MODIFIED;
        return 0;
    }
    int rc = arry_append(a, p);
    if (rc < 0) return rc;
    pool_extend_bbox(pool, p, 1);
    pool->flags |= POOLF_MODIFIED;
    return 0;
}

int pool_set_point(PointPool* pool, int i, const PathPoint* p)
{
    return pool_set_points(pool, i, p, 1);
}

int pool_set_points(PointPool* pool, int i, const PathPoint* p, int n)
{
    if (n <= 0) return 0;
    // Taken before the write, since afterwards the count no longer tells whether index i was an
    // existing point or the end.
    int before = count_of(pool);
    int rc = n == 1 ? arry_set(pool->points, i, p) : arry_set_range(pool->points, i, p, n);
    if (rc < 0) return rc;
    if (box_valid(pool)) {
        // Overwriting can shrink the box, which widening cannot express. If the point at x = 10
        // set the right edge and is replaced by one at x = 5, the edge would stay at 10, so the
        // box is marked stale. Writing at the end only adds points, so there widening is enough.
        if (i < before)
            pool->flags |= POOLF_BBOX_STALE;
        else
            pool_extend_bbox(pool, p, n);
    }
    pool->flags |= POOLF_MODIFIED;
    return 0;
}

int pool_insert_points(PointPool* pool, int i, const PathPoint* p, int n)
{
    if (n <= 0) return 0;
    int rc = arry_insert(pool->points, i, p, n);
    if (rc < 0) return rc;
    pool_extend_bbox(pool, p, n);
    return 0;
}

// Returns the first of n new slots, which count as points at once. The caller fills them and sees
// to the box and flags, as neither is touched here. The pointer holds only until the array next
// grows.
PathPoint* pool_append_room(PointPool* pool, int n)
{
    const int count = count_of(pool);
    if (n < 0 || pool_reserve(pool, count + n) < 0) return nullptr;
    pool->points->count = count + n;
    return data_of(pool) + count;
}

// Whether the pool's known box grown by the inserted points is the box a
// walk over all points gives: the same values, and, where an edge is a
// zero, no inserted zero of the other sign (the walk keeps the first zero
// it meets).
static bool grown_box_exact(const DRect& box, const PathPoint* pts, int n)
{
    // Needed because 0.0 and -0.0 compare equal, so a plain comparison could not tell that the
    // edge has a different sign from the one a full walk would keep.
    auto differs = [](double v, double edge) { return v == 0 && edge == 0 && std::signbit(v) != std::signbit(edge); };
    for (int i = 0; i < n; ++i) {
        const PathPoint& q = pts[i];
        if (differs(q.x, box.left) || differs(q.x, box.right) || differs(q.y, box.bottom) || differs(q.y, box.top))
            return false;
    }
    return true;
}

// Inserts several runs in one pass: run k is pts[offsets[k]] up to pts[offsets[k + 1]] and goes in
// front of the old point at[k]. The offsets start at 0 and have runs + 1 entries, and the
// positions in at must ascend (equal ones are fine). pts must not lie inside the pool's own array,
// which may move and is overwritten from the end.
int pool_insert_runs(PointPool* pool, const int32_t* at, const int32_t* offsets, int runs, const PathPoint* pts)
{
    if (runs <= 0) return 0;
    ArryHeader* a = pool->points;
    const int n = count_of(pool), total = n + offsets[runs];
    PathPoint* d = data_of(pool);
    // A known box grows by the inserted points alone.
    DRect grown = pool->bbox;
    // Starts from the flags already known, as the grown box must keep the curves of the old points
    // too.
    uint32_t grown_curves = pool->flags & POOLF_CURVES;
    gather(pts, offsets[runs], grown, grown_curves);
    const bool grow = box_valid(pool) && grown_box_exact(grown, pts, offsets[runs]);
    // A larger array by realloc: a large one keeps its pages (they are
    // moved, not copied), where a fresh array would be taken from the
    // system page by page.
    if (total > a->capacity) {
        const int rc = arry_grow(a, total);
        if (rc < 0) return rc;
        d = data_of(pool);
    }
    // In place from the end backwards, so that every point moves up once.
    int w = total, r = n;
    // With 4 old points, at = {1, 3} and offsets = {0, 2, 3}, total is 7. Run 1 moves old point 3
    // to slot 6 and puts pts[2] in slot 5. Run 0 moves old points 1 and 2 to slots 3 and 4 and
    // puts pts[0] and pts[1] in slots 1 and 2. Old point 0 stays where it is.
    for (int k = runs - 1; k >= 0; --k) {
        const int keep = r - at[k], m = offsets[k + 1] - offsets[k];
        w -= keep;
        // Source and target may overlap when the gap is shorter than the kept stretch, hence
        // memmove here. The copy from pts below has no such overlap.
        std::memmove(d + w, d + at[k], size_t(keep) * sizeof(PathPoint));
        w -= m;
        std::memcpy(d + w, pts + offsets[k], size_t(m) * sizeof(PathPoint));
        r = at[k];
    }
    a->count = total;
    pool->flags |= POOLF_MODIFIED;
    if (!grow) return pool_update_bbox(pool);
    pool->bbox = grown;
    pool->flags |= grown_curves;
    return 0;
}

int pool_delete_points(PointPool* pool, int i, int n)
{
    if (n <= 0) return 0;
    int rc = arry_delete(pool->points, i, n);
    if (rc < 0) return rc;
    pool->flags |= POOLF_BBOX_STALE | POOLF_MODIFIED;
    return 0;
}

int pool_point_count(PointPool* pool)
{
    return pool ? count_of(pool) : 0;
}

PathPoint* pool_points(PointPool* pool)
{
    return data_of(pool);
}

int pool_get_ends(PointPool* pool, PathPoint* first, PathPoint* last)
{
    int n = count_of(pool);
    if (n <= 0) return -1;
    const PathPoint* d = data_of(pool);
    if (first) *first = d[0];
    if (last) *last = d[n - 1];
    return 0;
}

// Gives the run the codes of a plain path: a move first and a line last. With fewer than two
// points one record would have to be both, so nothing is changed.
int pool_set_end_codes(PointPool* pool)
{
    int n = count_of(pool);
    if (n < 2) return 0;
    PathPoint p = data_of(pool)[0];
    p.code = PT_MOVE;
    int rc = pool_set_point(pool, 0, &p);
    if (rc < 0) return rc;
    p = data_of(pool)[n - 1];
    p.code = PT_LINE;
    return pool_set_point(pool, n - 1, &p);
}

int pool_clear_point_flags(PointPool* pool)
{
    int n = count_of(pool);
    PathPoint* d = data_of(pool);
    // Keeps the low 15 bits, so 0x8002 becomes 2.
    for (int i = 0; i < n; ++i) d[i].code &= 0x7FFF;
    // Codes that lose their marks may now count as curves.
    if (n > 0) pool->flags |= POOLF_BBOX_STALE;
    return 0;
}

// ---------------------------------------------------------------------------
// Attributes.

int pool_set_level(PointPool* pool, int level)
{
    pool->level = level;
    return 0;
}

int pool_reset_level(PointPool* pool)
{
    pool->level = POOL_LEVEL_UNKNOWN;
    return 0;
}

int pool_mark_modified(PointPool* pool)
{
    pool->flags |= POOLF_MODIFIED;
    return 0;
}

int pool_set_user(PointPool* pool, void* p)
{
    pool->user = p;
    return 0;
}

int pool_get_user(PointPool* pool, void** out)
{
    if (out) *out = pool->user;
    return 0;
}

int pool_update_bbox(PointPool* pool)
{
    // The points lie in one contiguous array, so the walk reads them in
    // place rather than copying blocks out.
    DRect box = drect_empty();
    uint32_t curves = 0;
    gather(data_of(pool), count_of(pool), box, curves);
    pool->bbox = box;
    // Clears the curve flags before setting those found, so a curve whose points were deleted
    // stops being reported. The modified and orientation bits stay as they are.
    pool->flags = (pool->flags & ~(POOLF_CURVES | POOLF_BBOX_STALE)) | curves;
    return 0;
}

static double tolerance_of(const void* arg)
{
    return arg ? *static_cast<const double*>(arg) : CLOSED_TOLERANCE;
}

static int curve_query(PointPool* pool, uint32_t flag)
{
    // Curve flags are only added to while the box is known, so after a deletion or overwrite they
    // may name curves that are gone. A stale box therefore forces a walk first.
    if (!box_valid(pool)) {
        int rc = pool_update_bbox(pool);
        if (rc < 0) return rc;
    }
    return (pool->flags & flag) ? 1 : 0;
}

// The meaning of arg depends on the selector: a DRect to fill for the box, a PathPoint to test for
// the ray and outline queries, and an optional double tolerance for the closed and orientation
// queries. The ray and outline queries give 0 without a point; the box query gives -1 without a
// target.
int pool_query(PointPool* pool, int selector, void* arg)
{
    switch (selector) {
    case POOLQ_BBOX: {
        if (!arg) return -1;
        if (!box_valid(pool)) {
            int rc = pool_update_bbox(pool);
            if (rc < 0) return rc;
        }
        *static_cast<DRect*>(arg) = pool->bbox;
        return 0;
    }
    case POOLQ_COUNT:
        return count_of(pool);
    case POOLQ_CLOSED:
        return pool_is_closed(pool, tolerance_of(arg));
    case POOLQ_SPLINE:
        return curve_query(pool, POOLF_SPLINE);
    case POOLQ_ARC:
        return curve_query(pool, POOLF_ARC);
    case POOLQ_CIRCLE:
        return curve_query(pool, POOLF_CIRCLE);
    case POOLQ_BEZIER:
        return curve_query(pool, POOLF_BEZIER);
    case POOLQ_ORIENTATION: {
        // The result is kept in the flags until the points change again, so a tolerance passed
        // while the modified bit is clear has no effect on the answer.
        if (pool->flags & POOLF_MODIFIED) {
            pool->flags &= ~POOLF_MODIFIED;
            double tol = tolerance_of(arg);
            int o = pool_orientation(pool, &tol);
            pool->flags &= ~POOLF_ORIENT_ALL;
            pool->flags |= o == ORIENT_CW ? POOLF_ORIENT_CW : o == ORIENT_CCW ? POOLF_ORIENT_CCW : POOLF_ORIENT_NONE;
        }
        if (pool->flags & POOLF_ORIENT_CW) return ORIENT_CW;
        if (pool->flags & POOLF_ORIENT_CCW) return ORIENT_CCW;
        return ORIENT_NONE;
    }
    case POOLQ_LEVEL:
        return pool->level;
    case POOLQ_RAY_CROSSINGS:
    case POOLQ_ON_OUTLINE:
    case POOLQ_RAY_CROSSINGS_STRICT: {
        if (!arg) return 0;
        const auto* p = static_cast<const PathPoint*>(arg);
        if (selector == POOLQ_RAY_CROSSINGS) return pool_ray_crossings(pool, p->x, p->y);
        if (selector == POOLQ_ON_OUTLINE) return pool_point_on_outline(pool, p->x, p->y);
        return pool_ray_crossings_strict(pool, p->x, p->y);
    }
    case POOLQ_CLOSED_FROM_SECOND:
        return pool_is_closed_from_second(pool, tolerance_of(arg));
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Tests.

static bool ends_meet(const PathPoint& a, const PathPoint& b, double tol)
{
    // Tolerance applies per axis, so ends that differ by the full tolerance in both x and y still
    // meet.
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

int pool_is_closed(PointPool* pool, double tolerance)
{
    int n = count_of(pool);
    if (n <= 2) return 0;
    const PathPoint* d = data_of(pool);
    return ends_meet(d[0], d[n - 1], tolerance) ? 1 : 0;
}

int pool_is_closed_from_second(PointPool* pool, double tolerance)
{
    int n = count_of(pool);
    // Needs four points: a leading one that is not part of the loop, then at least three that form
    // it.
    if (n <= 3) return 0;
    const PathPoint* d = data_of(pool);
    return ends_meet(d[1], d[n - 1], tolerance) ? 1 : 0;
}

static bool inside_box(PointPool* pool, double x, double y)
{
    DRect box;
    // Goes through the query so that a stale box is refreshed first. A point outside the box is
    // then settled without walking the outline.
    if (pool_query(pool, POOLQ_BBOX, &box) < 0) return false;
    return geo_point_in_box(x, y, box) != 0;
}

// Counts the edges at or above the point along a vertical ray towards larger y. For the square
// (0,0), (10,0), (10,10), (0,10), (0,0) and the point (5,5), the bottom edge lies below, the two
// vertical edges are skipped and the top edge counts, giving 1.
int pool_ray_crossings(PointPool* pool, double x, double y)
{
    if (!inside_box(pool, x, y)) return 0;
    int n = count_of(pool);
    const PathPoint* d = data_of(pool);
    // When the path closes on its second point, the first one only leads in, and the edge from it
    // is left out of the count.
    int start = pool_is_closed_from_second(pool, 1.5) ? 1 : 0;
    int hits = 0;
    for (int i = start + 1; i < n; ++i) {
        const PathPoint& a = d[i - 1];
        const PathPoint& b = d[i];
        if (!(y <= a.y || y <= b.y)) continue;
        double lo = a.x < b.x ? a.x : b.x;
        double hi = a.x < b.x ? b.x : a.x;
        // Open at the low end and closed at the high end, so a ray through a vertex shared by two
        // edges running the same way in x counts once. A vertical edge has lo equal to hi and
        // never passes, which also keeps the division below from meeting zero.
        if (!(lo < x && x <= hi)) continue;
        if (y <= b.y + (x - b.x) * (a.y - b.y) / (a.x - b.x)) ++hits;
    }
    return hits;
}

int pool_ray_crossings_strict(PointPool* pool, double x, double y)
{
    if (!inside_box(pool, x, y)) return 0;
    int n = count_of(pool);
    const PathPoint* d = data_of(pool);
    int hits = 0;
    for (int i = 1; i < n; ++i) {
        const PathPoint& a = d[i - 1];
        const PathPoint& b = d[i];
        if (!(y < a.y || y < b.y)) continue;
        double lo = a.x < b.x ? a.x : b.x;
        double hi = a.x < b.x ? b.x : a.x;
        // Open at both ends: an x that falls exactly on a vertex counts neither of the edges
        // meeting there, unlike pool_ray_crossings.
        if (!(lo < x && x < hi)) continue;
        if (y <= b.y + (x - b.x) * (a.y - b.y) / (a.x - b.x)) ++hits;
    }
    return hits;
}

// Parameter of v along the span from b to a; false when the span is empty
// and v is off it.
static bool span_param(double v, double a, double b, double& t)
{
    if (a == b) {
        if (v != b) return false;
        t = 0;
        return true;
    }
    // t is 0 at b and 1 at a: v = 7 between a = 10 and b = 5 gives 2 / 5 = 0.4.
    t = (v - b) / (a - b);
    return true;
}

int pool_point_on_outline(PointPool* pool, double x, double y)
{
    if (!inside_box(pool, x, y)) return 0;
    int n = count_of(pool);
    const PathPoint* d = data_of(pool);
    for (int i = 1; i < n; ++i) {
        const PathPoint& a = d[i - 1];
        const PathPoint& b = d[i];
        double tx, ty;
        if (!span_param(x, a.x, b.x, tx)) continue;
        if (!span_param(y, a.y, b.y, ty)) continue;
        if (tx < 0 || tx > 1 || ty < 0 || ty > 1) continue;
        // The point sits exactly on b. The next edge starts there and finds it from its other end;
        // on a closed outline the first edge does so for the last point.
        if (tx == 0 && ty == 0) continue;
        if (tx == ty || tx == 0 || ty == 0) return 1;
    }
    return 0;
}

// Stops at the first point with no edge of other at or above it. An empty pool gives 0.
int16_t pool_points_inside(PointPool* pool, PointPool* other)
{
    int n = count_of(pool);
    if (n == 0) return 0;
    const PathPoint* d = data_of(pool);
    for (int i = 0; i < n; ++i) {
        if (pool_ray_crossings(other, d[i].x, d[i].y) == 0) return 0;
    }
    return 1;
}

int16_t geo_points_collinear(PathPoint a, PathPoint b, PathPoint c)
{
    if (c.x == a.x && a.x == b.x) return 1;
    if (c.y == a.y && a.y == b.y) return 1;
    double rx = (a.x - b.x) != 0 ? (c.x - a.x) / (a.x - b.x) : 0;
    double ry = (a.y - b.y) != 0 ? (c.y - a.y) / (a.y - b.y) : 0;
    // The ratios are compared exactly, with no tolerance. For a = (0,0), b = (1,2), c = (3,6) both
    // are -3 and the answer is 1.
    return rx == ry ? 1 : 0;
}

int16_t geo_point_in_box(double x, double y, DRect box)
{
    return (box.left <= x && x <= box.right && box.bottom <= y && y <= box.top) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Geometry.

int pool_translate(PointPool* pool, double dx, double dy)
{
    if (!pool) return -10;
    DRect box = drect_empty();
    uint32_t curves = 0;
    int n = count_of(pool);
    PathPoint* d = data_of(pool);
    for (int i = 0; i < n; ++i) {
        d[i].x += dx;
        d[i].y += dy;
    }
    // Has to follow the shift, as the box is built from the moved points. The modified bit is left
    // alone because a shift does not change which way a loop turns.
    gather(d, n, box, curves);
    pool->bbox = box;
    pool->flags = (pool->flags & ~(POOLF_CURVES | POOLF_BBOX_STALE)) | curves;
    return 0;
}

// Moves the points through pool_set_point, so unlike pool_translate it leaves the box stale and
// the modified bit set.
int pool_translate_points(PointPool* pool, double dx, double dy)
{
    if (!pool) return -10;
    int n = count_of(pool);
    for (int i = 0; i < n; ++i) {
        PathPoint p = data_of(pool)[i];
        p.x += dx;
        p.y += dy;
        int rc = pool_set_point(pool, i, &p);
        if (rc < 0) return rc;
    }
    return 0;
}

int pool_rotate(PointPool* pool, PathPoint centre, double angle)
{
    if (!pool) return -10;
    // Whole quarter turns (to a hundredth of a degree) are exact.
    double k = angle > 0 ? std::floor((angle + 0.005) * 100) : std::ceil((angle - 0.005) * 100);
    double s, c;
    if (k == 0) {
        s = 0;
        c = 1;
    } else if (k == 9000) {
        s = 1;
        c = 0;
    } else if (k == 18000 || k == -18000) {
        s = 0;
        c = -1;
    } else if (k == 27000 || k == -9000) {
        s = -1;
        c = 0;
    } else {
        s = std::sin(angle * GEO_DEG_TO_RAD);
        c = std::cos(angle * GEO_DEG_TO_RAD);
    }
    int n = count_of(pool);
    for (int i = 0; i < n; ++i) {
        PathPoint p = data_of(pool)[i];
        double dx = p.x - centre.x;
        double dy = p.y - centre.y;
        // Positive angles turn from the x axis towards the y axis: with s = 1 and c = 0 an offset
        // of (1, 0) becomes (0, 1).
        p.x = centre.x + dx * c - dy * s;
        p.y = centre.y + dx * s + dy * c;
        int rc = pool_set_point(pool, i, &p);
        if (rc < 0) return rc;
    }
    return 0;
}

int pool_length(PointPool* pool, double* straight, double* curved)
{
    if (!pool) return -10;
    if (!straight) return -20;
    if (!curved) return -30;
    double s = 0, c = 0;
    int n = count_of(pool);
    const PathPoint* d = data_of(pool);
    for (int i = 1; i < n; ++i) {
        double dx = d[i].x - d[i - 1].x;
        double dy = d[i].y - d[i - 1].y;
        double len = std::sqrt(dx * dx + dy * dy);
        auto spline = [](int32_t code) { return code == PT_SPLINE_CLOSED || code == PT_SPLINE; };
        // One spline end is enough to count the whole segment as curved, so the pieces leading
        // into and out of a spline run go to that total as well. Lengths are those of the straight
        // chords between points.
        if (spline(d[i - 1].code) || spline(d[i].code))
            c += len;
        else
            s += len;
    }
    *straight = s;
    *curved = c;
    return 0;
}

// The area is signed: a clockwise loop is positive and a counter-clockwise one negative. The
// square (0,0), (10,0), (10,10), (0,10), (0,0) gives -100.
int pool_area(PointPool* pool, double* area)
{
    if (!pool) return -10;
    if (!area) return -20;
    int n = count_of(pool);
    const PathPoint* d = data_of(pool);
    double a = 0;
    for (int i = 1; i < n; ++i) a -= (d[i - 1].x - d[i].x) * (d[i - 1].y + d[i].y) * 0.5;
    // Adds the missing edge from the last point back to the first, so an open path is measured as
    // if it were closed.
    if (n > 0 && !pool_is_closed(pool, CLOSED_TOLERANCE)) a -= (d[n - 1].x - d[0].x) * (d[n - 1].y + d[0].y) * 0.5;
    *area = a;
    return 0;
}

int pool_orientation(PointPool* pool, const double* tolerance)
{
    if (!pool) return ORIENT_NONE;
    double tol = tolerance ? *tolerance : CLOSED_TOLERANCE;
    int n = count_of(pool);
    if (n < 3 || !pool_is_closed(pool, tol)) return ORIENT_NONE;
    const PathPoint* d = data_of(pool);
    double s = 0;
    // Sums twice the area with the opposite sign to pool_area. The same counter-clockwise 10 by 10
    // square gives 200 here, hence ORIENT_CCW for a positive sum.
    for (int i = 1; i < n; ++i) s += (d[i - 1].x - d[i].x) * (d[i - 1].y + d[i].y);
    if (s > 0) return ORIENT_CCW;
    if (s < 0) return ORIENT_CW;
    return ORIENT_NONE;
}

int pool_reverse(PointPool* pool)
{
    if (!pool) return -10;
    int n = count_of(pool);
    if (n == 0) return 0;
    PathPoint* d = data_of(pool);
    for (int i = 0; i < n / 2; ++i) {
        PathPoint t = d[i];
        d[i] = d[n - 1 - i];
        d[n - 1 - i] = t;
    }
    // Codes moved along with their points, but those of the two ends belong to the position. Move,
    // line, spline reads spline, line, move after the swap, and exchanging the ends makes it start
    // with the move again.
    int32_t code = d[0].code;
    d[0].code = d[n - 1].code;
    d[n - 1].code = code;
    // The mark of a closed spline run moves to the run's new start.
    if (n > 2 && d[n - 2].code == PT_SPLINE_CLOSED) d[1].code = PT_SPLINE_CLOSED;
    // A circle keeps its centre record in front of its radius record.
    if (n == 4 && d[1].code == PT_CIRCLE) {
        PathPoint t = d[1];
        d[1] = d[2];
        d[2] = t;
    }
    pool->flags |= POOLF_MODIFIED | POOLF_BBOX_STALE;
    return 0;
}

// Appends other to pool, either end first or in order. Unless POOLJ_OTHER_BACKWARDS or
// POOLJ_SKIP_FIRST is given, the first point of other is recoded in other itself, so a caller that
// keeps other sees that change.
int pool_join(PointPool* pool, PointPool* other, unsigned flags)
{
    if (!pool || !other) return -10;
    int rc = 0;
    if (flags & POOLJ_REVERSE_FIRST) rc = pool_reverse(pool);
    if (rc < 0) return rc;
    int m = count_of(other);
    if (flags & POOLJ_OTHER_BACKWARDS) {
        for (int i = m - 1; i >= 0; --i) {
            PathPoint p = data_of(other)[i];
            rc = pool_append_point(pool, &p);
            if (rc < 0) return rc;
        }
        // Read backwards, the last point added is the old start of other, which would otherwise
        // bring its move code to the end of the joined path.
        int n = count_of(pool);
        if (n > 0) {
            PathPoint p = data_of(pool)[n - 1];
            p.code = PT_LINE;
            rc = pool_set_point(pool, n - 1, &p);
            if (rc < 0) return rc;
        }
    } else if (m > 0) {
        int from = 0;
        if (flags & POOLJ_SKIP_FIRST)
            from = 1;
        else
            data_of(other)[0].code = count_of(pool) == 0 ? PT_MOVE : PT_LINE;
        if (m - from > 0) {
            // Writing at index count appends the whole run at once and lets pool_set_points widen
            // the box.
            rc = pool_set_points(pool, count_of(pool), data_of(other) + from, m - from);
            if (rc < 0) return rc;
        }
    }
    // Reached only when everything was appended; after an error other still belongs to the caller.
    if (flags & POOLJ_FREE_OTHER) rc = pool_free(other);
    return rc < 0 ? rc : 0;
}

int pool_drop_close_points(PointPool* pool, double distance)
{
    if (!pool) return -10;
    int n = count_of(pool);
    if (n < 2) return 0;
    PathPoint* d = data_of(pool);
    // One pass with the kept points as a stack: the kept run never holds a
    // pair that would be dropped, so each new point is judged only against
    // the top, and dropping the top lets the point meet the one before.
    // The result is the one that a walk restarting from the first point
    // after every deletion would reach.
    int w = 1;
    for (int r = 1; r < n; ++r) {
        const PathPoint b = d[r];
        bool keep = true;
        while (w > 0) {
            const PathPoint& a = d[w - 1];
            double dx = a.x - b.x;
            double dy = a.y - b.y;
            // The distance compared squared (no root per point).
            bool close = (dx == 0 && dy == 0) || (distance >= 0 && dx * dx + dy * dy <= distance * distance);
            if (!close) break;
            int kind = pt_kind(a.code);
            // The kind of the earlier point decides. After a plain point the new one is dropped; a
            // spline point gives way to the new one, which is then compared with the point before
            // it; for other kinds both stay.
            if (kind >= PT_MOVE && kind <= PT_ARC_END) {
                keep = false;
                break;
            }
            if (kind == PT_SPLINE_CLOSED || kind == PT_SPLINE) {
                --w;
                continue;
            }
            break;
        }
        if (keep) d[w++] = b;
    }
    if (w == n) return 0;
    // The kept points are already packed at the front, so only the tail beyond w has to go.
    int rc = arry_delete(pool->points, w, n - w);
    if (rc < 0) return rc;
    pool->flags |= POOLF_BBOX_STALE | POOLF_MODIFIED;
    return 0;
}

// ---------------------------------------------------------------------------
// Stored form.

void pool_put(PointPool* pool, ByteWriter& w)
{
    if (!pool) return;
    int n = count_of(pool);
    w.le32(static_cast<uint32_t>(pool->magic));
    w.le32(static_cast<uint32_t>(pool->version));
    w.le32(pool->flags);
    w.le32(static_cast<uint32_t>(pool->level));
    w.le_f64(pool->bbox.top);
    w.le_f64(pool->bbox.left);
    w.le_f64(pool->bbox.bottom);
    w.le_f64(pool->bbox.right);
    w.le32(static_cast<uint32_t>(ARRY_STORED_MAGIC));
    w.le32(1);
    w.le32(static_cast<uint32_t>(arry_info(pool->points, 4)));
    w.le32(0);
    w.le32(static_cast<uint32_t>(n));
    w.le32(static_cast<uint32_t>(arry_info(pool->points, 1)));
    w.le32(PATHPOINT_STORED_SIZE);
    const PathPoint* d = data_of(pool);
    for (int i = 0; i < n; ++i) {
        w.le32(static_cast<uint32_t>(d[i].code));
        w.le_f64(d[i].x);
        w.le_f64(d[i].y);
    }
}

// With fd -1 nothing is written and the byte count is returned; otherwise 0 or -1. By the fields
// of pool_put, three points take 48 + 28 + 3 * 20 = 136 bytes.
int64_t pool_write(PointPool* pool, int fd)
{
    if (!pool) return 0;
    int n = count_of(pool);
    int64_t size = POOL_STORED_HEAD + POOL_STORED_ARRAY_HEAD + int64_t(PATHPOINT_STORED_SIZE) * n;
    if (fd == -1) return size;
    ByteWriter w;
    pool_put(pool, w);
    return geo_fd_write(fd, w.data().data(), w.size()) ? 0 : -1;
}

// Spare room beyond the points that a stored capacity may ask for: as much
// again as the points, or a few thousand points. A larger capacity is not
// believed, so a lying file cannot make big allocations out of small pools.
static int64_t spare_limit(int32_t count)
{
    // For 100 points a stored capacity of 4000 is followed, as its 3900 spare points are within
    // 4096, while 10000 is not. For 10000 points anything up to 20000 is.
    return count > 4096 ? count : 4096;
}

PointPool* pool_read(int fd)
{
    if (fd == -1) return nullptr;
    GeoInput in;
    in.fd = fd;
    return pool_read_from(in);
}

PointPool* pool_read_from(GeoInput& in)
{
    if (!g_pool) return nullptr;
    uint8_t head[POOL_STORED_HEAD + POOL_STORED_ARRAY_HEAD];
    if (!in.read(head, sizeof head)) return nullptr;
    BufferReader r(head, sizeof head);
    uint32_t flags = 0;
    int32_t magic = 0, version = 0, level = 0;
    DRect box{};
    r.le_i32(magic);
    r.le_i32(version);
    r.le32(flags);
    r.le_i32(level);
    r.le_f64(box.top);
    r.le_f64(box.left);
    r.le_f64(box.bottom);
    r.le_f64(box.right);
    int32_t amagic = 0, aversion = 0, tag = 0, reserved = 0, count = 0, capacity = 0, esize = 0;
    r.le_i32(amagic);
    r.le_i32(aversion);
    r.le_i32(tag);
    r.le_i32(reserved);
    r.le_i32(count);
    r.le_i32(capacity);
    r.le_i32(esize);
    if (!r.ok()) return nullptr;
    // The sizes are checked before anything is allocated. The point loop below decodes fixed
    // offsets, so another record size could not be read.
    if (esize != PATHPOINT_STORED_SIZE || count < 0 || capacity < count) return nullptr;
    // A negative value means the amount left is not known. The product is taken in 64 bits because
    // a large count times the record size would overflow 32.
    int64_t left = in.remaining();
    if (left >= 0 && int64_t(count) * PATHPOINT_STORED_SIZE > left) return nullptr;

    // Room grows with what is actually read, so a lying count on a stream
    // cannot make a huge allocation.
    int room = count < POOL_WORK_POINTS ? count : POOL_WORK_POINTS;
    if (left >= 0) room = count;
    PointPool* pool = pool_new(room > 0 ? room : 1);
    if (!pool) return nullptr;

    // The stored points pass through a block of at most the work array's
    // size; a small pool needs no more than its own points.
    std::vector<uint8_t> block(size_t(count < POOL_WORK_POINTS ? count : POOL_WORK_POINTS) * PATHPOINT_STORED_SIZE);
    PathPoint* work = g_pool->work;
    int done = 0;
    while (done < count) {
        int k = count - done < POOL_WORK_POINTS ? count - done : POOL_WORK_POINTS;
        size_t bytes = size_t(k) * PATHPOINT_STORED_SIZE;
        if (!in.read(block.data(), bytes)) {
            pool_free(pool);
            return nullptr;
        }
        for (int i = 0; i < k; ++i) {
            const uint8_t* p = block.data() + size_t(i) * PATHPOINT_STORED_SIZE;
            work[i].code = static_cast<int32_t>(get_le32(p));
            work[i].x = get_le_f64(p + 4);
            work[i].y = get_le_f64(p + 12);
        }
        // Goes straight to the array and not through pool_set_points, as box and flags are taken
        // from the stored header afterwards.
        if (arry_set_range(pool->points, done, work, k) < 0) {
            pool_free(pool);
            return nullptr;
        }
        done += k;
    }
    // The result is not checked because the points are already in place; spare room only saves
    // later growth.
    if (capacity > arry_info(pool->points, 1) && int64_t(capacity) - count <= spare_limit(count))
        arry_grow(pool->points, capacity);
    (void)magic;
    (void)version;
    // Set last and together, so a box that was stale when written is again marked stale and gets
    // recomputed on the first query.
    pool->flags = flags;
    pool->level = level;
    pool->bbox = box;
    return pool;
}
