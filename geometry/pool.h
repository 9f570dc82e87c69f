// Point pools: one path of the geometry kernel, an ordered run of path
// points with their codes, kept in a registry of all live pools. The pool
// caches its box, its curve flags and its orientation, and has a stored
// form inside layer and container files, undo records and documents.
#pragma once

#include "core/arry.h"
#include "geometry/geom.h"

#include <cstdint>

struct ListHeader;

constexpr int32_t POOL_MAGIC = 0x4C4F4F50;  // "POOL" in memory and in files
constexpr int32_t POOL_VERSION = 1;
constexpr int32_t POOL_LEVEL_UNKNOWN = -2;

// Pool flags.
enum : uint32_t {
    POOLF_BBOX_STALE = 0x2,
    POOLF_MODIFIED = 0x4,
    POOLF_SPLINE = 0x10,
    POOLF_ARC = 0x20,
    POOLF_CIRCLE = 0x40,
    POOLF_BEZIER = 0x80,
    POOLF_ORIENT_NONE = 0x1000,
    POOLF_ORIENT_CW = 0x2000,
    POOLF_ORIENT_CCW = 0x4000,
};
constexpr uint32_t POOLF_CURVES = POOLF_SPLINE | POOLF_ARC | POOLF_CIRCLE | POOLF_BEZIER;
constexpr uint32_t POOLF_ORIENT_ALL = POOLF_ORIENT_NONE | POOLF_ORIENT_CW | POOLF_ORIENT_CCW;

// Orientation answers.
enum : int {
    ORIENT_NONE = 0,
    ORIENT_CW = 1,
    ORIENT_CCW = 2,
};

// pool_query selectors.
enum : int {
    POOLQ_BBOX = 1,
    POOLQ_COUNT = 2,
    POOLQ_CLOSED = 3,
    POOLQ_SPLINE = 5,
    POOLQ_ARC = 6,
    POOLQ_CIRCLE = 7,
    POOLQ_BEZIER = 8,
    POOLQ_ORIENTATION = 9,
    POOLQ_LEVEL = 10,
    POOLQ_RAY_CROSSINGS = 11,
    POOLQ_ON_OUTLINE = 12,
    POOLQ_RAY_CROSSINGS_STRICT = 13,
    POOLQ_CLOSED_FROM_SECOND = 14,
};

// pool_join flags.
enum : unsigned {
    POOLJ_OTHER_BACKWARDS = 1,
    POOLJ_REVERSE_FIRST = 2,
    POOLJ_FREE_OTHER = 4,
    POOLJ_SKIP_FIRST = 8,
};

// The record of one pool. The points are an array of PathPoint records;
// bbox is {top = largest y, left = smallest x, bottom = smallest y,
// right = largest x}, the empty box while there are no points.
struct PointPool {
    int32_t magic;
    int32_t version;
    uint32_t flags;
    int32_t level;
    ArryHeader* points;
    DRect bbox;
    void* user;
};

// Size of the stored head in front of the point array.
constexpr int POOL_STORED_HEAD = 48;
// Size of the stored array header in front of the points.
constexpr int POOL_STORED_ARRAY_HEAD = 28;

// The module record, one per process.
struct PoolModule {
    int32_t reserved0;
    int32_t refcount;
    ListHeader* registry;
    int32_t reserved1;
    PathPoint* work;
    int32_t work_capacity;
};

constexpr int POOL_WORK_POINTS = 3250;

// Module (reference counted).
int pool_init();
int pool_exit();
PoolModule* pool_module();

// Life.
PointPool* pool_new(int capacity);
int pool_free(PointPool* pool);
int pool_reserve(PointPool* pool, int capacity);
PointPool* pool_clone(PointPool* pool);
int pool_clear(PointPool* pool);
// Empties a pool for another path: true when it is kept (cleared, flags,
// level and user reset), false when its room exceeds `room_max` points or it
// has no points array, and it was freed instead.
bool pool_recycle(PointPool* pool, int64_t room_max);

// Points; indices from 0 are the caller's to keep in range.
int pool_get_point(PointPool* pool, int i, PathPoint* out);
int pool_get_points(PointPool* pool, int i, PathPoint* out, int n);
// Appends a point, growing the array: 0, below 0 when it cannot grow. A
// move or line point with room left goes in inline (the collectors append
// point by point), the box growing by it; every other case through
// pool_append_point_grow.
int pool_append_point_grow(PointPool* pool, const PathPoint* p);
inline int pool_append_point(PointPool* pool, const PathPoint* p)
{
    ArryHeader* a = pool->points;
    if ((p->code != PT_MOVE && p->code != PT_LINE) || a->elem_size != int32_t(sizeof(PathPoint)) || a->count < 0 ||
        a->count >= a->capacity || !a->data || (pool->flags & POOLF_BBOX_STALE))
        return pool_append_point_grow(pool, p);
    const PathPoint q = *p;
    reinterpret_cast<PathPoint*>(a->data)[a->count++] = q;
    // The box grows without a branch on the point (a new extreme comes
    // and goes along a contour); a point that is not beyond, or not a
    // number, leaves it as it was.
    DRect& box = pool->bbox;
    box.top = q.y > box.top ? q.y : box.top;
    box.bottom = q.y < box.bottom ? q.y : box.bottom;
    box.left = q.x < box.left ? q.x : box.left;
    box.right = q.x > box.right ? q.x : box.right;
    pool->flags |= POOLF_MODIFIED;
    return 0;
}
// Room for n more points at the end, counted at once, for the caller to
// write (as pool_set_points would put them there, then pool_extend_bbox
// over them and pool_mark_modified give the pool's state). Null when the
// array cannot grow.
PathPoint* pool_append_room(PointPool* pool, int n);
int pool_set_point(PointPool* pool, int i, const PathPoint* p);
int pool_set_points(PointPool* pool, int i, const PathPoint* p, int n);
int pool_insert_points(PointPool* pool, int i, const PathPoint* p, int n);
// Inserts runs of points at several places in one pass: run k, the points
// pts[offsets[k]] up to pts[offsets[k + 1]], goes before point at[k] (the
// places ascending, each from 0 to the count). The box and curve flags
// are then those of all points, as pool_update_bbox makes them (a known
// box grows by the inserted points), and the pool is marked modified. 0, or below 0 when the array cannot grow (the
// pool is then unchanged).
int pool_insert_runs(PointPool* pool, const int32_t* at, const int32_t* offsets, int runs, const PathPoint* pts);
int pool_delete_points(PointPool* pool, int i, int n);
PathPoint* pool_points(PointPool* pool);
// The number of points; 0 for a null pool.
int pool_point_count(PointPool* pool);
int pool_get_ends(PointPool* pool, PathPoint* first, PathPoint* last);
int pool_set_end_codes(PointPool* pool);
int pool_clear_point_flags(PointPool* pool);

// Attributes.
int pool_set_level(PointPool* pool, int level);
int pool_reset_level(PointPool* pool);
int pool_mark_modified(PointPool* pool);
int pool_set_user(PointPool* pool, void* p);
int pool_get_user(PointPool* pool, void** out);
int pool_update_bbox(PointPool* pool);
int pool_extend_bbox(PointPool* pool, const PathPoint* p, int n);
int pool_query(PointPool* pool, int selector, void* arg);

// Tests behind the queries.
int pool_is_closed(PointPool* pool, double tolerance);
int pool_is_closed_from_second(PointPool* pool, double tolerance);
int pool_ray_crossings(PointPool* pool, double x, double y);
int pool_ray_crossings_strict(PointPool* pool, double x, double y);
int pool_point_on_outline(PointPool* pool, double x, double y);

// Geometry of one pool.
int pool_translate(PointPool* pool, double dx, double dy);
int pool_translate_points(PointPool* pool, double dx, double dy);
int pool_rotate(PointPool* pool, PathPoint centre, double angle);
int pool_length(PointPool* pool, double* straight, double* curved);
int pool_area(PointPool* pool, double* area);
int pool_orientation(PointPool* pool, const double* tolerance);
int pool_reverse(PointPool* pool);
int pool_join(PointPool* pool, PointPool* other, unsigned flags);
int pool_drop_close_points(PointPool* pool, double distance);
int16_t pool_points_inside(PointPool* pool, PointPool* other);
int16_t geo_points_collinear(PathPoint a, PathPoint b, PathPoint c);
int16_t geo_point_in_box(double x, double y, DRect box);

// Stored form. pool_write with fd -1 writes nothing and returns the size
// of the stored form; otherwise 0, or -1 when the write failed.
// pool_read returns a new registered pool, or null when the descriptor
// holds no complete, consistent pool.
int64_t pool_write(PointPool* pool, int fd);
PointPool* pool_read(int fd);
