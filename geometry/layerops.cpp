#include "geometry/layerops.h"

#include "geometry/bands.h"
#include "geometry/flatten.h"
#include "geometry/pool.h"

#include <algorithm>
#include <vector>

#include <cmath>

// ---------------------------------------------------------------------------
// Nesting and orientation.

int layr_set_nesting(PathLayer* layer, double tolerance)
{
    if (!layer) return -10;
    int n = layr_pool_count(layer);
    // Each pool's closure is asked once, not once per pair.
    std::vector<PointPool*> pool(size_t(std::max(n, 0)));
    std::vector<char> closed(pool.size()), from_second(pool.size());
    std::vector<int> points(pool.size());
    std::vector<DRect> box(pool.size());
    std::vector<char> boxed(pool.size());
    for (int j = 0; j < n; ++j) {
        pool[size_t(j)] = layr_pool(layer, j);
        boxed[size_t(j)] = pool_query(pool[size_t(j)], POOLQ_BBOX, &box[size_t(j)]) >= 0;
        points[size_t(j)] = pool_point_count(pool[size_t(j)]);
        closed[size_t(j)] = pool_is_closed(pool[size_t(j)], tolerance) != 0;
        from_second[size_t(j)] = !closed[size_t(j)] && pool_is_closed_from_second(pool[size_t(j)], tolerance) != 0;
    }
    // Among many pools, only those whose box spans the test point's x are
    // looked at: the boxes listed by bands of x.
    const bool many = n > 32;
    SegmentBands by_x;
    if (many)
        by_x.build(size_t(n), [&](size_t j, double& lo, double& hi) {
            if (!boxed[j] || !(box[j].left <= box[j].right)) return false;
            lo = box[j].left;
            hi = box[j].right;
            return true;
        });
    int deepest = 0;
    bool open_marked = false;
    for (int i = 0; i < n; ++i) {
        PointPool* pi = pool[size_t(i)];
        int cnt = pool_point_count(pi);
        PathPoint test{};
        if (cnt > 2 && closed[size_t(i)])
            pool_get_point(pi, 0, &test);
        else if (cnt > 3 && from_second[size_t(i)])
            pool_get_point(pi, 1, &test);
        else
            continue;
        // Open pools have no level.
        if (!open_marked) {
            for (int j = 0; j < n; ++j)
                if (!closed[size_t(j)] && !from_second[size_t(j)]) pool_set_level(pool[size_t(j)], -1);
            open_marked = true;
        }
        int level = 0;
        auto count = [&](int32_t j) {
            if (!closed[size_t(j)] && !from_second[size_t(j)]) return;
            PointPool* pj = pool[size_t(j)];
            if (j == i || points[size_t(j)] <= 1) return;
            // A ray from outside a pool's box crosses it nowhere.
            if (!boxed[size_t(j)] || !geo_point_in_box(test.x, test.y, box[size_t(j)])) return;
            if (pool_ray_crossings(pj, test.x, test.y) & 1) ++level;
        };
        if (many) {
            by_x.query(test.x, count);
        } else {
            for (int j = 0; j < n; ++j) count(j);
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
    int n = layr_pool_count(layer);
    if (req->flags & LAYRO_ORIENT) {
        for (int i = 0; i < n; ++i) {
            PointPool* p = layr_pool(layer, i);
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
    if (pool_point_count(a) > 0) pool_get_point(a, 0, &pa);
    if (pool_point_count(b) > 0) pool_get_point(b, 0, &pb);
    int dx = (la & 1) ? static_cast<int>(pb.x - pa.x) : static_cast<int>(pa.x - pb.x);
    if (dx != 0) return dx;
    return static_cast<int>(pb.y - pa.y);
}

int layr_sort_pools(PathLayer* layer, LayrPoolCompare compare)
{
    if (!layer || !compare) return -10;
    int n = layr_pool_count(layer);
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            PointPool* a = layr_pool(layer, i);
            PointPool* b = layr_pool(layer, j);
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
    int n = layr_pool_count(layer);
    PathLayer* open = layr_new(n > 0 ? n : 1);
    if (!open) return nullptr;
    // Make room first so that moving the pointers cannot fail half-way.
    if (layr_reserve(open, n) < 0) {
        layr_free(open);
        return nullptr;
    }
    for (int i = n - 1; i >= 0; --i) {
        PointPool* p = layr_pool(layer, i);
        if (pool_is_closed(p, tol)) continue;
        if (layr_insert_pools(open, 0, &p) < 0) continue;
        layr_remove_pools(layer, i, 1);
    }
    return open;
}

int layr_remove_crossings(PathLayer* layer)
{
    if (!layer) return -10;
    int n = layr_pool_count(layer);
    for (int i = 0; i < n; ++i) {
        PointPool* p = layr_pool(layer, i);
        int cnt = pool_point_count(p);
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
    for (int i = 0; i + 1 < layr_pool_count(layer); ++i) {
        bool again = true;
        while (again) {
            again = false;
            PointPool* pi = layr_pool(layer, i);
            if (pool_point_count(pi) == 0 || pool_is_closed(pi, tolerance)) break;
            for (int j = i + 1; j < layr_pool_count(layer); ++j) {
                PointPool* pj = layr_pool(layer, j);
                if (pool_point_count(pj) == 0 || pool_is_closed(pj, tolerance)) continue;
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
    int n = layr_pool_count(layer);
    for (int i = 0; i < n; ++i) {
        double a = 0;
        int rc = pool_area(layr_pool(layer, i), &a);
        if (rc < 0) return rc;
        if (area) *area += a;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Per-pool replacements.

int layr_flatten(PathLayer* layer, FlattenParams* request)
{
    if (!layer) return -10;
    if (!request) return -20;
    int n = layr_pool_count(layer);
    for (int i = 0; i < n; ++i) {
        request->source = layr_pool(layer, i);
        request->result = nullptr;
        PointPool* flat = pool_flatten(request);
        if (!flat) return -3;
        if (flat != layr_pool(layer, i)) layr_set_pool(layer, i, &flat);
    }
    return 0;
}

int layr_reduce_pools(PathLayer* layer, unsigned flags)
{
    if (!layer) return -10;
    int n = layr_pool_count(layer);
    for (int i = 0; i < n; ++i) {
        PointPool* old = layr_pool(layer, i);
        PointPool* reduced = pool_copy_reduced(old, flags);
        if (!reduced) return -3;
        layr_set_pool(layer, i, &reduced);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Cutting along a line.

namespace {

constexpr double CUT_NUDGE = 0.01;

// Moves the pools of `from` to the end of `to`; false when out of memory
// (what was moved stays moved).
bool move_pools(PathLayer* to, PathLayer* from)
{
    return layr_append_layer(to, from, 1) >= 0;
}

// Appends a pool of the given points to the layer; false when out of memory.
bool add_pool(PathLayer* layer, const std::vector<PathPoint>& pts)
{
    return layr_append_points(layer, pts.data(), static_cast<int>(pts.size()));
}

// The cut on a layer turned so that the line is horizontal at height y:
// `work` keeps the part below, `upper` receives the part above. False when
// the line gives no or an odd number of cut points, or out of memory.
bool cut_horizontal(PathLayer* work, PathLayer* upper, double y)
{
    int n = layr_pool_count(work);
    std::vector<PathPoint> cuts;
    std::vector<std::vector<PathPoint>> pools(n);
    for (int i = 0; i < n; ++i) {
        PointPool* p = layr_pool(work, i);
        int cnt = pool_point_count(p);
        const PathPoint* src = pool_points(p);
        std::vector<PathPoint>& dst = pools[i];
        dst.reserve(cnt + 8);
        for (int k = 0; k < cnt; ++k) {
            PathPoint q = src[k];
            // No point may lie on the line.
            if (std::fabs(q.y - y) < CUT_NUDGE) q.y += q.y >= y ? -CUT_NUDGE : CUT_NUDGE;
            if (k > 0) {
                const PathPoint& prev = dst.back();
                if ((prev.y < y && q.y > y) || (prev.y > y && q.y < y)) {
                    double x = prev.x + (q.x - prev.x) * (y - prev.y) / (q.y - prev.y);
                    dst.push_back(PathPoint{PT_CROSSING, x, y});
                    cuts.push_back(PathPoint{PT_MOVE, x, y});
                }
            }
            dst.push_back(q);
        }
    }
    if (cuts.empty() || cuts.size() % 2) return false;
    std::sort(cuts.begin(), cuts.end(), [](const PathPoint& a, const PathPoint& b) { return a.x < b.x; });

    // Runs of each pool go to the side they lie on; the cut points end one
    // run and start the next.
    std::vector<std::vector<PathPoint>> below, above;
    for (const std::vector<PathPoint>& pts : pools) {
        std::vector<PathPoint> run;
        int side = 0;  // -1 below, 1 above, 0 not known yet
        auto flush = [&]() {
            if (run.size() >= 2 || (run.size() == 1 && run[0].code != PT_CROSSING)) {
                run[0].code = PT_MOVE;
                for (size_t k = 1; k < run.size(); ++k) {
                    if (run[k].code == PT_SPLINE_CLOSED) run[k].code = PT_SPLINE;
                    if (run[k].code == PT_CROSSING) run[k].code = PT_LINE;
                }
                (side > 0 ? above : below).push_back(run);
            }
            run.clear();
            side = 0;
        };
        for (const PathPoint& q : pts) {
            if (q.code == PT_CROSSING) {
                run.push_back(q);
                flush();
                run.push_back(q);
                continue;
            }
            if (side == 0) side = q.y > y ? 1 : -1;
            run.push_back(q);
        }
        flush();
    }
    layr_clear(work, 1);
    for (const auto& r : below)
        if (!add_pool(work, r)) return false;
    for (const auto& r : above)
        if (!add_pool(upper, r)) return false;
    // Each pair of cut points is one edge of the cut, in both parts.
    for (size_t k = 0; k + 1 < cuts.size(); k += 2) {
        std::vector<PathPoint> edge = {cuts[k], cuts[k + 1]};
        edge[1].code = PT_LINE;
        if (!add_pool(work, edge) || !add_pool(upper, edge)) return false;
    }
    LayerRequest lower_req{0, work};
    LayerRequest upper_req{0, upper};
    layr_join_open_pools(&lower_req, 0.005);
    layr_join_open_pools(&upper_req, 0.005);
    return layr_reduce_pools(work, 0x4 | 0x1) == 0 && layr_reduce_pools(upper, 0x4 | 0x1) == 0;
}

}  // namespace

PathLayer* layr_cut_at_line(PathLayer* layer, PathPoint a, PathPoint b)
{
    if (!layer) return nullptr;
    DRect box;
    if (layr_query(layer, LAYRQ_BBOX, &box) < 0 || drect_is_empty(box)) return nullptr;
    const bool vertical = a.x == b.x;
    const bool horizontal = !vertical && a.y == b.y;

    // The turn that makes the line horizontal, and the line's height then.
    PathPoint centre{0, 0, 0};
    double angle = 0;
    double y = a.y;
    if (vertical) {
        if (!(box.left < a.x && a.x < box.right)) return nullptr;
        centre = PathPoint{0, box.left, box.bottom};
        angle = 90;
        y = box.bottom + (a.x - box.left);
    } else if (horizontal) {
        if (!(box.bottom < a.y && a.y < box.top)) return nullptr;
    } else {
        // A sloped line: turned about a by its own angle (taken with x
        // growing); it must have outline points on both sides.
        double dx = b.x - a.x;
        double dy = b.y - a.y;
        if (dx < 0) {
            dx = -dx;
            dy = -dy;
        }
        angle = -std::atan2(dy, dx) * 180 / 3.14159265358979323846;
        centre = a;
        double len = std::hypot(dx, dy);
        double lo = 0, hi = 0;
        int n = layr_pool_count(layer);
        for (int i = 0; i < n; ++i) {
            PointPool* p = layr_pool(layer, i);
            const PathPoint* pts = pool_points(p);
            for (int k = 0; k < pool_point_count(p); ++k) {
                double side = ((pts[k].x - a.x) * dy - (pts[k].y - a.y) * dx) / -len;
                lo = std::min(lo, side);
                hi = std::max(hi, side);
            }
        }
        if (!(lo < 0 && hi > 0)) return nullptr;
    }

    // All the work is done on a copy, so that a cut that fails leaves the
    // layer exactly as it was.
    PathLayer* work = layr_clone(layer);
    if (!work) return nullptr;
    if (layr_query(work, LAYRQ_POOLS, nullptr) != layr_pool_count(layer)) {
        layr_free(work);
        return nullptr;
    }
    PathLayer* upper = layr_new(1);
    if (!upper) {
        layr_free(work);
        return nullptr;
    }
    ColorSpec colour;
    layr_get_colour(layer, &colour);
    layr_set_colour(upper, &colour);

    LayerRequest req{LAYRO_SORT | LAYRO_ORIENT, work};
    layr_orient(&req, 0.01);
    FlattenParams flat{};
    flat.flags = FLAT_CONSUME | FLAT_SPLINES | FLAT_SPLINE_FIXED | FLAT_KNOT_CODES;
    flat.spline_code = PT_SPLINE_FILL;
    flat.spline_steps = 4;
    bool ok = layr_flatten(work, &flat) == 0;
    if (ok && angle != 0) layr_rotate(work, centre, angle);
    if (ok) ok = cut_horizontal(work, upper, y);
    if (ok && angle != 0) {
        layr_rotate(work, centre, -angle);
        layr_rotate(upper, centre, -angle);
    }
    if (!ok || layr_query(upper, LAYRQ_POOLS, nullptr) == 0) {
        layr_free(upper);
        layr_free(work);
        return nullptr;
    }
    // The part below replaces the layer's pools; room is made first so
    // that the exchange cannot fail half-way.
    if (layr_reserve(layer, layr_query(work, LAYRQ_POOLS, nullptr)) < 0) {
        layr_free(upper);
        layr_free(work);
        return nullptr;
    }
    layr_clear(layer, 1);
    if (!move_pools(layer, work)) {
        // Out of memory half-way: nothing sound is left to give back.
        layr_free(work);
        layr_free(upper);
        return nullptr;
    }
    layr_free(work);
    layr_set_flags(layer, LAYRF_BBOX_STALE);
    layr_set_flags(upper, LAYRF_BBOX_STALE);
    return upper;
}
