#include "geometry/layerops.h"

#include "geometry/pool.h"

#include <cmath>

static int pool_count(PathLayer* layer)
{
    return layr_query(layer, LAYRQ_POOLS, nullptr);
}

static PointPool* pool_at(PathLayer* layer, int i)
{
    PointPool* p = nullptr;
    layr_get_pool(layer, i, &p);
    return p;
}

static int points_of(PointPool* pool)
{
    return pool_query(pool, POOLQ_COUNT, nullptr);
}

// ---------------------------------------------------------------------------
// Nesting and orientation.

int layr_set_nesting(PathLayer* layer, double tolerance)
{
    if (!layer) return -10;
    int n = pool_count(layer);
    int deepest = 0;
    for (int i = 0; i < n; ++i) {
        PointPool* pi = pool_at(layer, i);
        int cnt = points_of(pi);
        PathPoint test{};
        if (cnt > 2 && pool_is_closed(pi, tolerance))
            pool_get_point(pi, 0, &test);
        else if (cnt > 3 && pool_is_closed_from_second(pi, tolerance))
            pool_get_point(pi, 1, &test);
        else
            continue;
        int level = 0;
        for (int j = 0; j < n; ++j) {
            PointPool* pj = pool_at(layer, j);
            if (!pool_is_closed(pj, tolerance) && !pool_is_closed_from_second(pj, tolerance)) {
                pool_set_level(pj, -1);
                continue;
            }
            if (j == i || points_of(pj) <= 1) continue;
            if (pool_ray_crossings(pj, test.x, test.y) & 1) ++level;
        }
        pool_set_level(pi, level);
        if (level > deepest) deepest = level;
    }
    return deepest;
}

PathLayer* layr_orient(LayerRequest* req, double tolerance)
{
    if (!req || !req->layer) return nullptr;
    PathLayer* layer = req->layer;
    layr_set_nesting(layer, tolerance);
    int n = pool_count(layer);
    if (req->flags & LAYRO_ORIENT) {
        for (int i = 0; i < n; ++i) {
            PointPool* p = pool_at(layer, i);
            if (!pool_is_closed(p, tolerance)) continue;
            int orient = pool_query(p, POOLQ_ORIENTATION, &tolerance);
            bool odd = (pool_query(p, POOLQ_LEVEL, nullptr) & 1) != 0;
            bool wrong = (orient == ORIENT_CW && odd) || (orient == ORIENT_CCW && !odd);
            if (req->flags & LAYRO_INVERT) wrong = !wrong;
            if (wrong) {
                pool_reverse(p);
                layr_set_pool(layer, i, &p);
            }
        }
    }
    if ((req->flags & LAYRO_SORT) && n > 1) layr_sort_pools(layer, layr_pool_order);
    return layer;
}

int layr_pool_order(PointPool* a, PointPool* b)
{
    int la = pool_query(a, POOLQ_LEVEL, nullptr);
    int lb = pool_query(b, POOLQ_LEVEL, nullptr);
    if (la != lb) return la - lb;
    PathPoint pa{}, pb{};
    if (points_of(a) > 0) pool_get_point(a, 0, &pa);
    if (points_of(b) > 0) pool_get_point(b, 0, &pb);
    int dx = (la & 1) ? static_cast<int>(pb.x - pa.x) : static_cast<int>(pa.x - pb.x);
    if (dx != 0) return dx;
    return static_cast<int>(pb.y - pa.y);
}

int layr_sort_pools(PathLayer* layer, LayrPoolCompare compare)
{
    if (!layer || !compare) return -10;
    int n = pool_count(layer);
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            PointPool* a = pool_at(layer, i);
            PointPool* b = pool_at(layer, j);
            if (compare(a, b) < 0) {
                // Exchanging two stored pointers cannot grow the array.
                layr_set_pool(layer, i, &b);
                layr_set_pool(layer, j, &a);
            }
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Open pools.

PathLayer* layr_split_open(PathLayer* layer, const double* tolerance)
{
    if (!layer) return nullptr;
    if (layr_query(layer, LAYRQ_OPEN_POOLS, nullptr) == 0) return nullptr;
    double tol = tolerance ? *tolerance : 0.001;
    int n = pool_count(layer);
    PathLayer* open = layr_new(n > 0 ? n : 1);
    if (!open) return nullptr;
    // Make room first so that moving the pointers cannot fail half-way.
    if (layr_reserve(open, n) < 0) {
        layr_free(open);
        return nullptr;
    }
    for (int i = n - 1; i >= 0; --i) {
        PointPool* p = pool_at(layer, i);
        if (pool_is_closed(p, tol)) continue;
        if (layr_insert_pools(open, 0, &p) < 0) continue;
        layr_remove_pools(layer, i, 1);
    }
    return open;
}

int layr_remove_crossings(PathLayer* layer)
{
    if (!layer) return -10;
    int n = pool_count(layer);
    for (int i = 0; i < n; ++i) {
        PointPool* p = pool_at(layer, i);
        int cnt = points_of(p);
        const PathPoint* pts = pool_points(p);
        int first = -1;
        for (int k = 0; k < cnt; ++k) {
            if (pts[k].code == PT_CROSSING) {
                first = k;
                break;
            }
        }
        if (first < 0) continue;
        // Compact in place, then drop the tail in one deletion.
        PathPoint* w = pool_points(p);
        int kept = first;
        for (int k = first; k < cnt; ++k) {
            if (w[k].code != PT_CROSSING) w[kept++] = w[k];
        }
        int rc = pool_delete_points(p, kept, cnt - kept);
        if (rc < 0) return rc;
        layr_set_pool(layer, i, &p);
    }
    return 0;
}

static bool ends_meet(const PathPoint& a, const PathPoint& b, double tol)
{
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}

PathLayer* layr_join_open_pools(LayerRequest* req, double tolerance)
{
    if (!req || !req->layer) return nullptr;
    PathLayer* layer = req->layer;
    for (int i = 0; i + 1 < pool_count(layer); ++i) {
        bool again = true;
        while (again) {
            again = false;
            PointPool* pi = pool_at(layer, i);
            if (points_of(pi) == 0 || pool_is_closed(pi, tolerance)) break;
            for (int j = i + 1; j < pool_count(layer); ++j) {
                PointPool* pj = pool_at(layer, j);
                if (points_of(pj) == 0 || pool_is_closed(pj, tolerance)) continue;
                PathPoint fi, li, fj, lj;
                pool_get_ends(pi, &fi, &li);
                pool_get_ends(pj, &fj, &lj);
                unsigned flags;
                if (ends_meet(fi, fj, tolerance))
                    flags = POOLJ_REVERSE_FIRST | POOLJ_FREE_OTHER | POOLJ_SKIP_FIRST;
                else if (ends_meet(fi, lj, tolerance))
                    flags = POOLJ_OTHER_BACKWARDS | POOLJ_REVERSE_FIRST | POOLJ_FREE_OTHER | POOLJ_SKIP_FIRST;
                else if (ends_meet(li, fj, tolerance))
                    flags = POOLJ_FREE_OTHER | POOLJ_SKIP_FIRST;
                else if (ends_meet(li, lj, tolerance))
                    flags = POOLJ_OTHER_BACKWARDS | POOLJ_FREE_OTHER | POOLJ_SKIP_FIRST;
                else
                    continue;
                // Take the pointer out first: the join frees the other pool.
                layr_remove_pools(layer, j, 1);
                pool_join(pi, pj, flags);
                layr_set_pool(layer, i, &pi);
                again = true;
                break;
            }
        }
    }
    return layer;
}

int layr_area(PathLayer* layer, double* area)
{
    if (!layer) return -10;
    LayerRequest req{LAYRO_SORT | LAYRO_ORIENT, layer};
    layr_orient(&req, 0.01);
    int n = pool_count(layer);
    for (int i = 0; i < n; ++i) {
        double a = 0;
        int rc = pool_area(pool_at(layer, i), &a);
        if (rc < 0) return rc;
        if (area) *area += a;
    }
    return 0;
}
