// Booleans of closed point pools in memory: the crossing engine, the union
// of two pools and the combination of a pool with the pools of another.
#include "geometry/poolcross.h"

#include "core/arry.h"
#include "geometry/container.h"
#include "geometry/contour.h"
#include "geometry/flatten.h"
#include "geometry/loopinfo.h"
#include "geometry/overlay.h"
#include "geometry/polycross.h"
#include "geometry/poolwalk.h"
#include "geometry/segpairs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr double LOOP_TOLERANCE = 1.5;
constexpr double PROBE_STEP = 1e-8;
constexpr double SNAP = 1e-9;

bool same_pos(const PathPoint& a, const PathPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

// True when segment b1-b2 lies wholly on one side of segment a1-a2's box.
bool segments_apart(const PathPoint& a1, const PathPoint& a2, const PathPoint& b1, const PathPoint& b2)
{
    const double xl = std::min(a1.x, a2.x), xh = std::max(a1.x, a2.x);
    const double yl = std::min(a1.y, a2.y), yh = std::max(a1.y, a2.y);
    if (b1.x < xl && b2.x < xl) return true;
    if (b1.x > xh && b2.x > xh) return true;
    if (b1.y < yl && b2.y < yl) return true;
    if (b1.y > yh && b2.y > yh) return true;
    return false;
}

// A crossing that lies on an end of either segment (within rounding) is
// put exactly there, so that the pools meet it as the same point.
void snap_to_ends(PathPoint& x, const PathPoint* ends, int n)
{
    for (int i = 0; i < n; ++i) {
        if (std::fabs(x.x - ends[i].x) <= SNAP && std::fabs(x.y - ends[i].y) <= SNAP) {
            x.x = ends[i].x;
            x.y = ends[i].y;
            return;
        }
    }
}

bool boxes_overlap(PointPool* a, PointPool* b)
{
    DRect ra{}, rb{};
    if (pool_query(a, POOLQ_BBOX, &ra) < 0 || pool_query(b, POOLQ_BBOX, &rb) < 0) return false;
    return !(rb.right < ra.left || ra.right < rb.left || rb.top < ra.bottom || ra.top < rb.bottom);
}

// The two probes beside the crossing point at index idx of the pool: the
// point moved a little towards the previous and towards the next point of
// another position (wrapping round a closed pool). At an open end the
// probe continues the segment on the other side.
void probes_of(PointPool* pool, int idx, bool closed, PathPoint* before, PathPoint* after)
{
    const int n = pool_point_count(pool);
    const PathPoint* d = pool_points(pool);
    const PathPoint x = d[idx];
    auto find = [&](int step, PathPoint* out) {
        int i = idx;
        for (int k = 0; k < n; ++k) {
            i += step;
            if (i < 0 || i >= n) {
                if (!closed) return false;
                i = (i + n) % n;
            }
            if (!same_pos(d[i], x)) {
                *out = d[i];
                return true;
            }
        }
        return false;
    };
    PathPoint prev{}, next{};
    bool hp = find(-1, &prev), hn = find(+1, &next);
    if (!hp && hn) prev = PathPoint{0, 2 * x.x - next.x, 2 * x.y - next.y};
    if (!hn && hp) next = PathPoint{0, 2 * x.x - prev.x, 2 * x.y - prev.y};
    if (!hp && !hn) prev = next = x;
    *before = PathPoint{0, x.x + PROBE_STEP * (prev.x - x.x), x.y + PROBE_STEP * (prev.y - x.y)};
    *after = PathPoint{0, x.x + PROBE_STEP * (next.x - x.x), x.y + PROBE_STEP * (next.y - x.y)};
}

// True when the point lies on a segment of the pool (within rounding).
bool on_outline(PointPool* pool, double x, double y)
{
    const int n = pool_point_count(pool);
    const PathPoint* d = pool_points(pool);
    for (int i = 1; i < n; ++i) {
        const double sx = d[i - 1].x, sy = d[i - 1].y, ex = d[i].x, ey = d[i].y;
        const double dx = ex - sx, dy = ey - sy;
        const double len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((x - sx) * dx + (y - sy) * dy) / len2 : 0;
        t = std::max(0.0, std::min(1.0, t));
        if (std::hypot(x - (sx + t * dx), y - (sy + t * dy)) <= 1e-11) return true;
    }
    return false;
}

// True when the probes p and q lie in the same direction from x.
bool same_direction(const PathPoint& x, const PathPoint& p, const PathPoint& q)
{
    const double ux = p.x - x.x, uy = p.y - x.y, vx = q.x - x.x, vy = q.y - x.y;
    const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    if (lu == 0 || lv == 0) return true;
    return std::fabs(ux * vy - uy * vx) <= 1e-9 * lu * lv && ux * vx + uy * vy > 0;
}

// The side of the crossing engine being probed against.
struct ProbeTarget {
    OutlineContainer* outline;
    PointPool* pool;
    bool ccw;
};

int probe_inside(const ProbeTarget& t, const PathPoint& p, int mode, int32_t own_owner, int32_t own_value)
{
    if (t.outline) {
        int hits;
        if (mode & 1)
            hits = poly_container_ray_crossings_except(t.outline, p.x, p.y, own_owner, own_value);
        else
            hits = poly_container_ray_crossings(t.outline, p.x, p.y);
        return hits & 1;
    }
    int inside = (poly_ray_crossings(t.pool, p.x, p.y) & 1) || on_outline(t.pool, p.x, p.y);
    return t.ccw ? !inside : inside;
}

bool pool_closed(PointPool* p)
{
    return pool_is_closed(p, LOOP_TOLERANCE) != 0;
}

// What the segment search of two pools works with.
struct CrossSearch {
    PointPool* a;
    PointPool* b;
    int32_t value_a, owner_a, value_b, owner_b;
    ArryHeader* list;
    int mode;
    bool probe;
    ProbeTarget ta, tb;
    bool closed_a, closed_b;
};

// What became of one trial insertion of a crossing point.
enum class Trial { kept, dropped, no_memory };

// A record of a crossing at (x, y) with the caller's values and owners.
PoolCrossing new_crossing(const CrossSearch& s, const PathPoint& x)
{
    PoolCrossing rec{};
    rec.x = x.x;
    rec.y = x.y;
    rec.value_a = s.value_a;
    rec.value_b = s.value_b;
    rec.owner_a = s.owner_a;
    rec.owner_b = s.owner_b;
    return rec;
}

// The four inside probes beside the crossing point at ia in A and ib in B,
// each side probed against the other; `along` is set when an edge of one
// runs along an edge of the other there (the probes are then not taken).
void probe_sides(const CrossSearch& s, int ia, int ib, const PathPoint& x, PoolCrossing& rec, bool* along)
{
    PathPoint ab{}, aa{}, bb{}, ba{};
    probes_of(s.a, ia, s.closed_a, &ab, &aa);
    probes_of(s.b, ib, s.closed_b, &bb, &ba);
    if (along) {
        for (const PathPoint* pa : {&ab, &aa})
            for (const PathPoint* pb : {&bb, &ba}) *along |= same_direction(x, *pa, *pb);
        if (*along) return;
    }
    rec.a_before_in_b = probe_inside(s.tb, ab, s.mode, s.owner_a, s.value_a);
    rec.a_after_in_b = probe_inside(s.tb, aa, s.mode, s.owner_a, s.value_a);
    rec.b_before_in_a = probe_inside(s.ta, bb, s.mode, s.owner_b, s.value_b);
    rec.b_after_in_a = probe_inside(s.ta, ba, s.mode, s.owner_b, s.value_b);
}

// Inserts the crossing point x at ia in A and ib in B and records it;
// with the probes, a place where the outlines only meet (or, with
// check_along, run along each other) is taken out again.
Trial try_crossing(const CrossSearch& s, int ia, int ib, const PathPoint& x, bool check_along)
{
    PoolCrossing rec = new_crossing(s, x);
    if (pool_insert_points(s.a, ia, &x, 1) < 0) return Trial::no_memory;
    if (pool_insert_points(s.b, ib, &x, 1) < 0) {
        pool_delete_points(s.a, ia, 1);
        return Trial::no_memory;
    }
    if (s.probe) {
        bool along = false;
        probe_sides(s, ia, ib, x, rec, check_along ? &along : nullptr);
        if (along || (rec.b_before_in_a == rec.a_before_in_b && rec.b_after_in_a == rec.a_after_in_b)) {
            pool_delete_points(s.a, ia, 1);
            pool_delete_points(s.b, ib, 1);
            return Trial::dropped;
        }
    }
    if (arry_append(s.list, &rec) < 0) {
        pool_delete_points(s.a, ia, 1);
        pool_delete_points(s.b, ib, 1);
        return Trial::no_memory;
    }
    return Trial::kept;
}

// Whether the point at i of the pool is a vertex the shared-vertex search
// passes over: a crossing point, the closing repeat of a closed pool's
// start, or a vertex already followed by its crossing point.
bool vertex_passed(PointPool* p, int i, bool closed)
{
    const int n = pool_point_count(p);
    const PathPoint pi = pool_points(p)[i];
    if (pi.code == PT_CROSSING) return true;
    if (closed && i == n - 1 && n > 1 && same_pos(pi, pool_points(p)[0])) return true;
    return i + 1 < n && pool_points(p)[i + 1].code == PT_CROSSING && same_pos(pool_points(p)[i + 1], pi);
}

// Where a vertex of A is a vertex of B the segment tests see only ends
// meeting. Such a meeting gets a crossing point after the vertex in both
// pools: for the plain insertion always (the layer assembly judges the
// runs on both sides of every crossing point, so a mere touch costs
// nothing); with the probes only where the outlines truly cross there
// and no edge of one runs along an edge of the other.
// Points are read by index and copied: every insertion may move a
// pool's points.
int shared_vertex_crossings(const CrossSearch& s)
{
    for (int i = 0; i < pool_point_count(s.a); ++i) {
        if (vertex_passed(s.a, i, s.closed_a)) continue;
        const PathPoint ai = pool_points(s.a)[i];
        for (int j = 0; j < pool_point_count(s.b); ++j) {
            const PathPoint bj = pool_points(s.b)[j];
            if (bj.code == PT_CROSSING || !same_pos(ai, bj)) continue;
            if (vertex_passed(s.b, j, s.closed_b)) continue;
            const Trial t = try_crossing(s, i + 1, j + 1, PathPoint{PT_CROSSING, ai.x, ai.y}, true);
            if (t == Trial::no_memory) return POOLX_NO_MEMORY;
            if (t == Trial::kept) break;
        }
    }
    return 0;
}

bool has_position(const PathPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The crossing of segment k-1..k of A with segment l-1..l of B, snapped to
// their ends; false when they do not cross or the crossing is already one
// of the segments' ends as a crossing point (it was recorded before).
bool segment_crossing(PointPool* a, int k, PointPool* b, int l, PathPoint* x)
{
    const PathPoint* da = pool_points(a);
    const PathPoint* db = pool_points(b);
    const PathPoint a1 = da[k - 1], a2 = da[k], b1 = db[l - 1], b2 = db[l];
    if (segments_apart(a1, a2, b1, b2)) return false;
    // A segment with an end that has no position crosses nothing: a
    // crossing placed on it would have none either, and its pieces would
    // be found crossing again without end.
    if (!has_position(a1) || !has_position(a2) || !has_position(b1) || !has_position(b2)) return false;
    *x = PathPoint{PT_CROSSING, 0, 0};
    const int r = poly_segment_intersect(a1, a2, b1, b2, x);
    if (r != 1 && r != 4) return false;
    const PathPoint ends[4] = {a1, a2, b1, b2};
    snap_to_ends(*x, ends, 4);
    x->code = PT_CROSSING;
    return !((a1.code == PT_CROSSING && same_pos(a1, *x)) || (a2.code == PT_CROSSING && same_pos(a2, *x)) ||
             (b1.code == PT_CROSSING && same_pos(b1, *x)) || (b2.code == PT_CROSSING && same_pos(b2, *x)));
}

// Every segment of A against every segment of B, in order; each crossing
// splits both segments, and segment k-1..k of A, which now ends at the
// crossing, is searched again for crossings that lie before this one.
int segment_crossings(const CrossSearch& s)
{
    for (int k = 1; k < pool_point_count(s.a); ++k) {
        bool restart = true;
        while (restart) {
            restart = false;
            for (int l = 1; l < pool_point_count(s.b); ++l) {
                PathPoint x{};
                if (!segment_crossing(s.a, k, s.b, l, &x)) continue;
                // Inserted into both pools, the probes look at the
                // crossing in its place.
                const Trial t = try_crossing(s, k, l, x, false);
                if (t == Trial::no_memory) return POOLX_NO_MEMORY;
                if (t == Trial::dropped) continue;  // the outlines only meet here
                restart = true;
                break;
            }
        }
    }
    return 0;
}

// The segment search shared by the crossing engine and the plain
// insertion. With probe set, only true crossings are recorded.
int find_and_insert(OutlineContainer* outline_a, PointPool* a, int32_t value_a, int32_t owner_a,
                    OutlineContainer* outline_b, PointPool* b, int32_t value_b, int32_t owner_b, ArryHeader* list,
                    int mode, bool probe)
{
    double tol = LOOP_TOLERANCE;
    const ProbeTarget tb{outline_b, b, pool_orientation(b, &tol) == ORIENT_CCW};
    const ProbeTarget ta{outline_a, a, pool_orientation(a, &tol) == ORIENT_CCW};
    const bool closed_a = pool_closed(a), closed_b = pool_closed(b);
    const CrossSearch s{a, b, value_a, owner_a, value_b, owner_b, list, mode, probe, ta, tb, closed_a, closed_b};
    int rc = shared_vertex_crossings(s);
    if (rc == 0) rc = segment_crossings(s);
    if (rc < 0) return rc;
    pool_mark_modified(a);
    pool_mark_modified(b);
    pool_update_bbox(a);
    pool_update_bbox(b);
    return 0;
}

// Removes the records whose point is exactly an end of a segment of A
// and lies on a segment of B (segments with a crossing-point end aside),
// when another record describes the same point: a crossing at a vertex of
// A is kept once.
void endpoint_filter(ArryHeader* list, int first, PointPool* a, PointPool* b)
{
    auto duplicated = [&](int i, const PoolCrossing& rec) {
        for (int j = first; j < arry_count(list); ++j) {
            if (j == i) continue;
            PoolCrossing o{};
            arry_get(list, j, &o);
            if (o.x == rec.x && o.y == rec.y) return true;
        }
        return false;
    };
    auto on_segment = [](const PathPoint& p, const PathPoint& s, const PathPoint& e) {
        const double cross = (e.x - s.x) * (p.y - s.y) - (e.y - s.y) * (p.x - s.x);
        const double len = std::hypot(e.x - s.x, e.y - s.y);
        if (len == 0 || std::fabs(cross) > 1e-9 * len) return false;
        return p.x >= std::min(s.x, e.x) && p.x <= std::max(s.x, e.x) && p.y >= std::min(s.y, e.y) &&
               p.y <= std::max(s.y, e.y);
    };
    for (int i = arry_count(list) - 1; i >= first; --i) {
        PoolCrossing rec{};
        arry_get(list, i, &rec);
        if (!duplicated(i, rec)) continue;
        const PathPoint x{0, rec.x, rec.y};
        bool on_a = false, on_b = false;
        const PathPoint* da = pool_points(a);
        for (int k = 1; k < pool_point_count(a) && !on_a; ++k) {
            if (da[k - 1].code == PT_CROSSING || da[k].code == PT_CROSSING) continue;
            on_a = same_pos(da[k - 1], x) || same_pos(da[k], x);
        }
        if (!on_a) continue;
        const PathPoint* db = pool_points(b);
        for (int l = 1; l < pool_point_count(b) && !on_b; ++l) {
            if (db[l - 1].code == PT_CROSSING || db[l].code == PT_CROSSING) continue;
            on_b = on_segment(x, db[l - 1], db[l]);
        }
        if (on_b) arry_delete(list, i, 1);
    }
}

}  // namespace

int poly_ray_crossings(PointPool* pool, double x, double y)
{
    const int n = pool_point_count(pool);
    if (n < 2) return 0;
    const PathPoint* d = pool_points(pool);
    int hits = 0;
    auto seg = [&](const PathPoint& a, const PathPoint& b) {
        if (!(y <= a.y || y <= b.y)) return;
        const double lo = a.x < b.x ? a.x : b.x;
        const double hi = a.x < b.x ? b.x : a.x;
        if (!(lo < x && x <= hi)) return;
        if (y <= b.y + (x - b.x) * (a.y - b.y) / (a.x - b.x)) ++hits;
    };
    for (int i = 1; i < n; ++i) seg(d[i - 1], d[i]);
    if (!same_pos(d[n - 1], d[0]) && pool_is_closed(pool, LOOP_TOLERANCE)) seg(d[n - 1], d[0]);
    return hits;
}

int poly_layer_ray_crossings(PathLayer* layer, double x, double y)
{
    if (!layer) return 0;
    int hits = 0;
    const int n = layr_query(layer, LAYRQ_POOLS, nullptr);
    for (int i = 0; i < n; ++i) {
        PointPool* p = layr_pool(layer, i);
        hits += poly_ray_crossings(p, x, y);
    }
    return hits;
}

int poly_container_ray_crossings(OutlineContainer* c, double x, double y)
{
    if (!c) return 0;
    int hits = 0;
    const int n = cnta_query(c, CNTAQ_LAYERS, nullptr);
    for (int i = 0; i < n; ++i) {
        PathLayer* l = cnta_layer(c, i);
        hits += poly_layer_ray_crossings(l, x, y);
    }
    return hits;
}

int poly_container_ray_crossings_except(OutlineContainer* c, double x, double y, int32_t layer, int32_t pool)
{
    int hits = 0;
    cnta_each_pool(c, [&](PointPool* p, const PoolPlace& at) {
        if (at.layer_index != layer || at.pool_index != pool) hits += poly_ray_crossings(p, x, y);
    });
    return hits;
}

ArryHeader* poly_pool_crossing_list()
{
    return arry_create(1, sizeof(PoolCrossing), POOLX_ARRAY_TYPE);
}

int poly_point_in_pool(PointPool* pool, double x, double y)
{
    if (!pool) return 0;
    double tol = LOOP_TOLERANCE;
    int inside = (poly_ray_crossings(pool, x, y) & 1) || on_outline(pool, x, y);
    return pool_orientation(pool, &tol) == ORIENT_CCW ? !inside : inside;
}

int poly_pool_crossings(OutlineContainer* outline_a, PointPool* a, int32_t value_a, int32_t owner_a,
                        OutlineContainer* outline_b, PointPool* b, int32_t value_b, int32_t owner_b, ArryHeader** list,
                        int mode, int endpoint_filter_on)
{
    if (pool_point_count(a) == 0) return POOLX_EMPTY_A;
    if (pool_point_count(b) == 0) return POOLX_EMPTY_B;
    if (!list) return POOLX_NO_MEMORY;
    if (!*list && !(*list = poly_pool_crossing_list())) return POOLX_NO_MEMORY;
    const int first = arry_count(*list);
    int rc = find_and_insert(outline_a, a, value_a, owner_a, outline_b, b, value_b, owner_b, *list, mode, true);
    if (endpoint_filter_on == 1) endpoint_filter(*list, first, a, b);
    return rc;
}

namespace {

// The plain insertion of the crossing points of two pools, as the search
// of find_and_insert makes it (every vertex of A that is a vertex of B,
// then every segment of A against every segment of B, in order, each
// crossing splitting both segments and the split segment of A searched
// again) but without trying every pair: the segments of B that can meet a
// segment of A are found once through the monotone chains of both pools,
// and the search of each piece of A visits only those, in B's order, with
// the pieces that earlier crossings made of them. The crossings, their
// order and the points inserted are those of the full search. Apart from
// reading the pools once for their chains and writing them once with
// their crossing points, the work goes by the segments that meet.
class PlainInsertion {
  public:
    PlainInsertion(PointPool* a, PointPool* b)
        : a0_(pool_points(a)), b0_(pool_points(b)), na0_(pool_point_count(a)), nb0_(pool_point_count(b)),
          closed_a_(pool_closed(a)), closed_b_(pool_closed(b))
    {
    }

    // False when a point has no position: the full search decides then.
    // Splits the pools into their monotone chains on the way and finds the
    // largest coordinate (the largest in any order).
    bool usable()
    {
        if (na0_ < 2 || nb0_ < 2) return true;
        Scan scan;
        split(a0_, na0_, 0, 0, chains_, &scan);
        split(b0_, nb0_, na0_ - 1, 1, chains_, &scan);
        largest_ = scan.largest;
        return scan.known;
    }

    // Finds the crossings (the pools are read, not changed); afterwards
    // records() are the crossings in the order found and write() puts the
    // crossing points into the pools.
    void run()
    {
        shared_vertices();
        segments();
    }

    const std::vector<PoolCrossing>& records() const { return recs_; }

    // The pools with their crossing points, their boxes made anew. False
    // when memory ran out.
    bool write(PointPool* a, PointPool* b)
    {
        if (recs_.empty()) return true;
        std::sort(touched_b_.begin(), touched_b_.end());
        std::vector<Run> runs_a, runs_b;
        runs_a.reserve(ins_a_.size());
        for (const auto& [k, pts] : ins_a_) runs_a.push_back(Run{k, &pts});
        runs_b.reserve(touched_b_.size());
        for (int32_t l : touched_b_) runs_b.push_back(Run{l, &ins_b_[size_t(ins_b_slot_[size_t(l)])]});
        return write_pool(a, after_a_, runs_a) && write_pool(b, after_b_, runs_b);
    }

  private:
    // The box of a segment of B and the points inserted into it so far.
    struct Box {
        double xl, yl, xh, yh;
        void add(const PathPoint& p)
        {
            xl = std::min(xl, p.x);
            yl = std::min(yl, p.y);
            xh = std::max(xh, p.x);
            yh = std::max(yh, p.y);
        }
        void add(const Box& o)
        {
            xl = std::min(xl, o.xl);
            yl = std::min(yl, o.yl);
            xh = std::max(xh, o.xh);
            yh = std::max(yh, o.yh);
        }
        // Whether every point lies beyond one side of the other box.
        bool apart(const Box& o) const { return xh < o.xl || xl > o.xh || yh < o.yl || yl > o.yh; }
    };
    // Points inserted into segment k (from point k - 1 to k).
    struct Run {
        int32_t k;
        const std::vector<PathPoint>* pts;
    };

    void record(double x, double y)
    {
        PoolCrossing rec{};
        rec.x = x;
        rec.y = y;
        recs_.push_back(rec);
    }

    // The candidates of segment k of A: cand_[*lo] up to cand_[*hi].
    bool range(int32_t k, int32_t* lo, int32_t* hi) const
    {
        const auto it = std::lower_bound(seg_k_.begin(), seg_k_.end(), k);
        if (it == seg_k_.end() || *it != k) return false;
        const size_t p = size_t(it - seg_k_.begin());
        *lo = seg_at_[p];
        *hi = seg_at_[p + 1];
        return true;
    }

    // Vertices of A that are vertices of B: a crossing point after the
    // vertex in both pools, at the first vertex of B that takes one. The
    // vertices of B at a vertex of A are ends of the segments of B that
    // meet the segments of A at it, so only the ends of segments of A
    // with candidates are looked at, in their order.
    void shared_vertices()
    {
        const int32_t na = na0_, nb = nb0_;
        a1_ = a0_;
        na1_ = na0_;
        b1_ = b0_;
        nb1_ = nb0_;
        if (na < 2 || nb < 2) return;
        // Boxes that come near enough that the points inserted into their
        // segments cannot reach beyond.
        candidates(1e-7 + largest_ * 1e-12);
        std::vector<char> taken_b;  // made when a first vertex is shared
        std::vector<int32_t> at;
        int32_t last = -1;
        size_t from = 0;  // the first segment of A with candidates that ends at or after the vertex
        for (size_t p = 0; p < seg_k_.size(); ++p)
            for (int32_t i : {seg_k_[p] - 1, seg_k_[p]}) {
                if (i <= last) continue;
                last = i;
                const PathPoint ai = a0_[i];
                if (ai.code == PT_CROSSING) continue;
                // The segments ending at i and at i + 1.
                at.clear();
                while (from < seg_k_.size() && seg_k_[from] < i) ++from;
                for (size_t r = from; r < seg_k_.size() && seg_k_[r] <= i + 1; ++r)
                    for (int32_t c = seg_at_[r]; c < seg_at_[r + 1]; ++c)
                        for (int32_t j : {cand_[size_t(c)] - 1, cand_[size_t(c)]})
                            if (b0_[j].code != PT_CROSSING && same_pos(b0_[j], ai)) at.push_back(j);
                if (at.empty()) continue;
                if (closed_a_ && i == na - 1 && na > 1 && same_pos(ai, a0_[0])) continue;
                if (i + 1 < na && a0_[i + 1].code == PT_CROSSING && same_pos(a0_[i + 1], ai)) continue;
                if (taken_b.empty()) taken_b.assign(size_t(nb), 0);
                share_vertex(i, at, taken_b);
            }
        if (after_a_.empty()) return;
        std::sort(after_b_.begin(), after_b_.end());
        // The pools with these crossing points, and where each point went.
        std::vector<int32_t> index_a, index_b;
        with_crossings(a0_, na0_, after_a_, a1_store_, index_a);
        with_crossings(b0_, nb0_, after_b_, b1_store_, index_b);
        a1_ = a1_store_.data();
        na1_ = int32_t(a1_store_.size());
        b1_ = b1_store_.data();
        nb1_ = int32_t(b1_store_.size());
        // The candidates carried over: a segment that now ends at a vertex
        // has the box it had; the segments from a vertex to its crossing
        // point have no length and cross nothing.
        for (int32_t& k : seg_k_) k = index_a[size_t(k)];
        for (int32_t& l : cand_) l = index_b[size_t(l)];
    }

    // Vertex i of A at the vertices `at` of B: the first of them that can
    // take a crossing point after it takes one, and so does vertex i.
    void share_vertex(int32_t i, std::vector<int32_t>& at, std::vector<char>& taken_b)
    {
        const int32_t nb = nb0_;
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        for (int32_t j : at) {
            const PathPoint& bj = b0_[j];
            // B's closing point (the last, nothing inserted after it).
            if (closed_b_ && j == nb - 1 && !taken_b[size_t(j)] && nb > 1 && same_pos(bj, b0_[0])) continue;
            // A crossing point right after it already.
            if (taken_b[size_t(j)] || (j + 1 < nb && b0_[j + 1].code == PT_CROSSING && same_pos(b0_[j + 1], bj)))
                continue;
            taken_b[size_t(j)] = 1;
            after_a_.push_back(i);
            after_b_.push_back(j);
            record(a0_[i].x, a0_[i].y);
            return;
        }
    }

    // The points v with a crossing point after each vertex listed in
    // `after` (ascending), and where each point went.
    static void with_crossings(const PathPoint* v, int32_t n, const std::vector<int32_t>& after,
                               std::vector<PathPoint>& out, std::vector<int32_t>& index)
    {
        out.reserve(size_t(n) + after.size());
        index.resize(size_t(n));
        size_t k = 0;
        for (int32_t i = 0; i < n; ++i) {
            index[size_t(i)] = int32_t(out.size());
            out.push_back(v[i]);
            if (k < after.size() && after[k] == i) {
                out.push_back(PathPoint{PT_CROSSING, v[i].x, v[i].y});
                ++k;
            }
        }
    }

    // Writes into the pool, in one pass, the crossing points after its
    // vertices listed in `after` (ascending) and the runs inserted into the
    // segments of the pool with those crossing points (ascending), each
    // run before the point that ends its segment there. The crossing point
    // after the t-th listed vertex i is point i + t + 1 there, and goes
    // before the pool's point i + 1.
    static bool write_pool(PointPool* p, const std::vector<int32_t>& after, const std::vector<Run>& runs)
    {
        const PathPoint* base = pool_points(p);
        std::vector<int32_t> at, offsets{0};
        std::vector<PathPoint> pts;
        auto put = [&](int32_t v, const PathPoint* first, size_t count) {
            if (at.empty() || at.back() != v) {
                at.push_back(v);
                offsets.push_back(offsets.back());
            }
            pts.insert(pts.end(), first, first + count);
            offsets.back() = int32_t(pts.size());
        };
        size_t s = 0;
        auto crossing = [&]() {
            const PathPoint x{PT_CROSSING, base[after[s]].x, base[after[s]].y};
            put(after[s] + 1, &x, 1);
            ++s;
        };
        for (const Run& run : runs) {
            while (s < after.size() && after[s] + int32_t(s) + 1 < run.k) crossing();
            put(run.k - int32_t(s), run.pts->data(), run.pts->size());
        }
        while (s < after.size()) crossing();
        if (at.empty()) return pool_update_bbox(p) >= 0;
        return pool_insert_runs(p, at.data(), offsets.data(), int(at.size()), pts.data()) >= 0;
    }

    // What a look at every point finds: whether all have a position, and
    // the largest coordinate (at least 1).
    struct Scan {
        bool known = true;
        double largest = 1;
    };

    // The monotone chains of the segments of v (n points, at least two),
    // numbered from `base`, as segpairs::split_chains makes them where
    // every point has a position; every point goes into *scan on the way. (One loop with its state in
    // locals: this is one of the few passes over all points.)
    static void split(const PathPoint* v, int32_t n, int32_t base, int32_t group, std::vector<segpairs::Chain>& out,
                      Scan* scan)
    {
        constexpr double big = std::numeric_limits<double>::max();
        double mx = std::fabs(v[0].x), my = std::fabs(v[0].y);
        bool known = mx <= big && my <= big;
        int32_t start = 0;
        double sx = v[0].x, sy = v[0].y;
        int w0 = -1;
        for (int32_t k = 0; k + 1 < n; ++k) {
            const PathPoint &p = v[k], &q = v[k + 1];
            const double ax = std::fabs(q.x), ay = std::fabs(q.y);
            known &= (ax <= big) & (ay <= big);
            mx = std::max(mx, ax);
            my = std::max(my, ay);
            const int w = segpairs::way(q.x - p.x, q.y - p.y);
            // (Where a point has no position the chains are not used.)
            if (w != w0 && k > 0) {
                out.push_back(segpairs::Chain{base + start, base + k - 1, group, segpairs::box_of(sx, sy, p.x, p.y)});
                start = k;
                sx = p.x;
                sy = p.y;
            }
            w0 = w;
        }
        out.push_back(segpairs::Chain{base + start, base + n - 2, group, segpairs::box_of(sx, sy, v[n - 1].x, v[n - 1].y)});
        scan->known = scan->known && known;
        scan->largest = std::max({scan->largest, 1.0, mx, my});
    }

    // How far the points inserted into a segment lie outside the box of
    // the segment they split (rounding, snapping to an end of the other
    // segment).
    static double outside(const PathPoint& p, const PathPoint& s, const PathPoint& e)
    {
        const double dx = std::max({std::min(s.x, e.x) - p.x, p.x - std::max(s.x, e.x), 0.0});
        const double dy = std::max({std::min(s.y, e.y) - p.y, p.y - std::max(s.y, e.y), 0.0});
        return std::max(dx, dy);
    }

    // For every segment k of A (from point k-1 to k), the segments of B
    // whose boxes come within `margin` of its box, in B's order: the
    // segments of A that have any in seg_k_ (ascending), theirs in cand_
    // from seg_at_ on.
    void candidates(double margin)
    {
        const int32_t sa = na1_ - 1;
        auto seg = [&](int32_t k, double& ax, double& ay, double& bx, double& by) {
            const PathPoint& p = k < sa ? a1_[k] : b1_[k - sa];
            const PathPoint& q = k < sa ? a1_[k + 1] : b1_[k - sa + 1];
            ax = p.x;
            ay = p.y;
            bx = q.x;
            by = q.y;
        };
        // The chains usable() found serve the first search.
        if (generation_ > 0) {
            Scan scan;
            chains_.clear();
            split(a1_, na1_, 0, 0, chains_, &scan);
            split(b1_, nb1_, sa, 1, chains_, &scan);
        }
        std::vector<std::pair<int32_t, int32_t>> pairs;
        segpairs::find_pairs(chains_, margin / 2, true, seg, [&](int32_t k, int32_t l) {
            if (k > l) std::swap(k, l);
            pairs.emplace_back(k + 1, l - sa + 1);
        });
        segpairs::sort_runs(pairs, std::less<std::pair<int32_t, int32_t>>());
        seg_k_.clear();
        seg_at_.clear();
        cand_.resize(pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i) {
            if (i == 0 || pairs[i].first != pairs[i - 1].first) {
                seg_k_.push_back(pairs[i].first);
                seg_at_.push_back(int32_t(i));
            }
            cand_[i] = pairs[i].second;
        }
        seg_at_.push_back(int32_t(pairs.size()));
        margin_ = margin;
        ++generation_;
    }

    // The points inserted into segment l of B (made on first use).
    std::vector<PathPoint>& inserted_b(int32_t l)
    {
        if (ins_b_slot_.empty()) ins_b_slot_.assign(size_t(nb1_), -1);
        if (ins_b_slot_[size_t(l)] < 0) {
            ins_b_slot_[size_t(l)] = int32_t(ins_b_.size());
            ins_b_.emplace_back();
            in_order_b_.push_back(1);
            box_ins_b_.push_back(segment_box_b(l));
            touched_b_.push_back(l);
        }
        return ins_b_[size_t(ins_b_slot_[size_t(l)])];
    }

    // The segments of A with candidates, in their order, each split at
    // its crossings.
    void segments()
    {
        if (na1_ < 2 || nb1_ < 2) return;
        std::vector<PathPoint> piece;  // the points of A's current segment
        for (size_t p = 0; p < seg_k_.size();) {
            const int32_t k = seg_k_[p];
            const uint32_t gen = generation_;
            int32_t lo = seg_at_[p], hi = seg_at_[p + 1];
            group_candidates(lo, hi);
            piece.assign({a1_[k - 1], a1_[k]});
            for (size_t pos = 0; pos + 1 < piece.size();) {
                const uint32_t before = generation_;
                if (!cross_piece(k, lo, hi, piece, pos)) ++pos;
                if (before != generation_) {
                    if (!range(k, &lo, &hi)) lo = hi = 0;
                    group_candidates(lo, hi);
                }
            }
            if (piece.size() > 2) ins_a_.emplace_back(k, std::vector<PathPoint>(piece.begin() + 1, piece.end() - 1));
            // With new candidates, on from the segment after k in them.
            p = gen == generation_ ? p + 1
                                   : size_t(std::upper_bound(seg_k_.begin(), seg_k_.end(), k) - seg_k_.begin());
        }
    }

    // The box of B's segment l as it came (its two ends).
    Box segment_box_b(int32_t l) const
    {
        Box b{b1_[l - 1].x, b1_[l - 1].y, b1_[l - 1].x, b1_[l - 1].y};
        b.add(b1_[l]);
        return b;
    }

    // The box of B's segment l with the points inserted into it so far
    // (slot `at` of them, or -1 while none went in).
    Box box_b(int32_t l, int32_t at) const { return at >= 0 ? box_ins_b_[size_t(at)] : segment_box_b(l); }

    // The slot of the points inserted into B's segment l, -1 while none.
    int32_t slot_b(int32_t l) const { return ins_b_slot_.empty() ? -1 : ins_b_slot_[size_t(l)]; }

    // The place of a point along B's segment l, growing from its start to
    // its end (along the axis it spans further).
    double along_b(int32_t l, const PathPoint& p) const
    {
        const PathPoint &s = b1_[l - 1], &e = b1_[l];
        const bool by_x = std::fabs(e.x - s.x) >= std::fabs(e.y - s.y);
        const double v = by_x ? p.x : p.y;
        return (by_x ? e.x < s.x : e.y < s.y) ? -v : v;
    }

    // Whether point s of the points inserted into B's segment l still
    // leaves them in order along it (else they are searched one by one).
    void keep_order(int32_t l, const std::vector<PathPoint>& ins, size_t s, size_t slot)
    {
        const PathPoint& prev = s == 0 ? b1_[l - 1] : ins[s - 1];
        const PathPoint& next = s + 1 == ins.size() ? b1_[l] : ins[s + 1];
        const double v = along_b(l, ins[s]);
        if (!(along_b(l, prev) <= v && v <= along_b(l, next))) in_order_b_[slot] = 0;
    }

    // The pieces first up to (not including) stop of B's segment l (points
    // ins inserted, in order along it) outside which every piece lies
    // beyond the box own along the segment.
    void pieces_near(int32_t l, const std::vector<PathPoint>& ins, const Box& own, size_t* first, size_t* stop) const
    {
        const PathPoint &s = b1_[l - 1], &e = b1_[l];
        const bool by_x = std::fabs(e.x - s.x) >= std::fabs(e.y - s.y);
        const bool down = by_x ? e.x < s.x : e.y < s.y;
        const double lo = by_x ? (down ? -own.xh : own.xl) : (down ? -own.yh : own.yl);
        const double hi = by_x ? (down ? -own.xl : own.xh) : (down ? -own.yl : own.yh);
        // Point t of the segment: its start, the inserted points, its end.
        auto point = [&](size_t t) -> const PathPoint& { return t == 0 ? s : t <= ins.size() ? ins[t - 1] : e; };
        size_t a = 1, b = ins.size() + 1;  // the first point at or beyond lo lies in [a, b]
        while (a < b) {
            const size_t m = a + (b - a) / 2;
            if (along_b(l, point(m)) < lo)
                a = m + 1;
            else
                b = m;
        }
        *first = a - 1;
        size_t t = *first;
        while (t <= ins.size() && !(along_b(l, point(t)) > hi)) ++t;
        *stop = t;
    }

    // The boxes of the candidates cand_[lo] up to cand_[hi] in groups of
    // GROUP, in their order: a piece of A whose box a group's box misses
    // meets none of its segments.
    void group_candidates(int32_t lo, int32_t hi)
    {
        groups_.clear();
        for (int32_t c = lo; c < hi; ++c) {
            const int32_t l = cand_[size_t(c)];
            const Box b = box_b(l, slot_b(l));
            if ((c - lo) % GROUP == 0)
                groups_.push_back(b);
            else
                groups_.back().add(b);
        }
    }

    // Searches the piece from piece[pos] to piece[pos + 1] of A's segment k
    // against its candidates cand_[lo] up to cand_[hi] in B's order; at the
    // first crossing both are split and true returned.
    bool cross_piece(int32_t k, int32_t lo, int32_t hi, std::vector<PathPoint>& piece, size_t pos)
    {
        static const std::vector<PathPoint> none;
        const PathPoint a1 = piece[pos], a2 = piece[pos + 1];
        const Box own{std::min(a1.x, a2.x), std::min(a1.y, a2.y), std::max(a1.x, a2.x), std::max(a1.y, a2.y)};
        for (int32_t c = lo; c < hi; ++c) {
            if ((c - lo) % GROUP == 0 && groups_[size_t((c - lo) / GROUP)].apart(own)) {
                c += GROUP - 1;
                continue;
            }
            const int32_t l = cand_[size_t(c)];
            const int32_t at = slot_b(l);
            // All pieces of B's segment l lie apart when its points do.
            if (box_b(l, at).apart(own)) continue;
            const std::vector<PathPoint>& ins = at >= 0 ? ins_b_[size_t(at)] : none;
            // The pieces of B's segment l: its start, the points inserted
            // into it, its end; where they lie in order along the segment,
            // only those whose extent meets the piece's.
            size_t first = 0, stop = ins.size() + 1;
            if (at >= 0 && in_order_b_[size_t(at)]) pieces_near(l, ins, own, &first, &stop);
            for (size_t s = first; s < stop; ++s) {
                const PathPoint b1 = s == 0 ? b1_[l - 1] : ins[s - 1];
                const PathPoint b2 = s == ins.size() ? b1_[l] : ins[s];
                if (segments_apart(a1, a2, b1, b2)) continue;
                PathPoint x{PT_CROSSING, 0, 0};
                const int r = poly_segment_intersect(a1, a2, b1, b2, &x);
                if (r != 1 && r != 4) continue;
                const PathPoint ends[4] = {a1, a2, b1, b2};
                snap_to_ends(x, ends, 4);
                x.code = PT_CROSSING;
                if ((a1.code == PT_CROSSING && same_pos(a1, x)) || (a2.code == PT_CROSSING && same_pos(a2, x)) ||
                    (b1.code == PT_CROSSING && same_pos(b1, x)) || (b2.code == PT_CROSSING && same_pos(b2, x)))
                    continue;
                record(x.x, x.y);
                std::vector<PathPoint>& into = inserted_b(l);
                into.insert(into.begin() + long(s), x);
                const int32_t slot = ins_b_slot_[size_t(l)];
                keep_order(l, into, s, size_t(slot));
                box_ins_b_[size_t(slot)].add(x);
                groups_[size_t((c - lo) / GROUP)].add(x);
                piece.insert(piece.begin() + long(pos) + 1, x);
                // The candidates hold while the inserted points stay near
                // the boxes of the segments they split.
                drift_a_ = std::max(drift_a_, outside(x, a1_[k - 1], a1_[k]));
                drift_b_ = std::max(drift_b_, outside(x, b1_[l - 1], b1_[l]));
                if (drift_a_ + drift_b_ > margin_ / 2) candidates(4 * (drift_a_ + drift_b_) + margin_);
                return true;
            }
        }
        return false;
    }

    static constexpr int32_t GROUP = 16;
    std::vector<Box> groups_;  // the current segment's candidates, GROUP at a time

    // The pools as they came (read in place), and with the crossing points
    // at shared vertices (in place when there are none).
    const PathPoint *a0_, *b0_;
    int32_t na0_, nb0_;
    bool closed_a_, closed_b_;
    const PathPoint *a1_ = nullptr, *b1_ = nullptr;
    int32_t na1_ = 0, nb1_ = 0;
    std::vector<PathPoint> a1_store_, b1_store_;
    // The vertices of A and of B that take a crossing point after them.
    std::vector<int32_t> after_a_, after_b_;
    std::vector<PoolCrossing> recs_;
    std::vector<segpairs::Chain> chains_;
    std::vector<int32_t> seg_k_, seg_at_, cand_;
    uint32_t generation_ = 0;  // counts the candidate searches
    // The points inserted into segments of A (in A's order) and of B.
    std::vector<std::pair<int32_t, std::vector<PathPoint>>> ins_a_;
    std::vector<int32_t> ins_b_slot_, touched_b_;
    std::vector<char> in_order_b_;  // by slot: the points inserted lie in order along their segment
    std::vector<Box> box_ins_b_;    // by slot: the box of the segment and its inserted points
    std::vector<std::vector<PathPoint>> ins_b_;
    double margin_ = 0, drift_a_ = 0, drift_b_ = 0;
    double largest_ = 1;  // the largest coordinate (usable() finds it)
};

}  // namespace

int pool_insert_crossings(PointPool* a, PointPool* b, ArryHeader** list)
{
    // A pool is not crossed with itself: the segment search takes A and B
    // as two pools, and with one pool every insertion into B would move
    // A's points under it (every vertex met itself, and the pieces of a
    // self-crossing were split again without end).
    if (a == b || pool_point_count(a) < 2 || pool_point_count(b) < 2 || !list) return 0;
    if (!boxes_overlap(a, b)) return 0;
    if (!*list && !(*list = poly_pool_crossing_list())) return POOLX_NO_MEMORY;
    try {
        PlainInsertion ins(a, b);
        if (!ins.usable()) return find_and_insert(nullptr, a, 0, 0, nullptr, b, 0, 0, *list, 0, false);
        ins.run();
        if (!ins.write(a, b)) return POOLX_NO_MEMORY;
        const std::vector<PoolCrossing>& recs = ins.records();
        int rc = 0;
        if (!recs.empty() && arry_set_range(*list, arry_count(*list), recs.data(), int32_t(recs.size())) < 0)
            rc = POOLX_NO_MEMORY;
        pool_mark_modified(a);
        pool_mark_modified(b);
        if (ins.records().empty()) {
            pool_update_bbox(a);
            pool_update_bbox(b);
        }
        return rc;
    } catch (const std::bad_alloc&) {
        return POOLX_NO_MEMORY;
    }
}

// ---------------------------------------------------------------------------
// The walks.

namespace {

// Numbers the records in list order and clears their used marks.
void number_records(ArryHeader* list)
{
    const int n = arry_count(list);
    auto* r = static_cast<PoolCrossing*>(arry_data(list));
    for (int i = 0; i < n; ++i) {
        r[i].seq = i;
        r[i].used = 0;
    }
}

int append_point(PointPool* p, int32_t code, double x, double y)
{
    PathPoint pt{code, x, y};
    return pool_append_point(p, &pt);
}

// Walks one loop from the start record: at every crossing the rule picks
// the pool and direction; the loop is complete when the start record is
// reached again. The points go into `out` (empty on entry). 0, or a
// negative code (POOLW_NO_CONTINUATION, POOLX_NO_MEMORY).
template <class Rule>
int walk_loop(ArryHeader* list, int start, PointPool* a, PointPool* b, PointPool* out, Rule rule)
{
    PoolCrossing cur{};
    arry_get(list, start, &cur);
    const int32_t start_seq = cur.seq;
    if (append_point(out, PT_MOVE, cur.x, cur.y) < 0) return POOLX_NO_MEMORY;
    const int limit = arry_count(list) + 1;
    for (int steps = 0; steps < limit; ++steps) {
        int32_t dir = 1, side = 0;
        rule(cur, &dir, &side);
        PoolCrossing next{};
        int32_t idx = -1;
        int rc = poly_pool_walk_piece(&next, side == 0 ? a : b, out, list, &cur, &idx, dir, side);
        if (rc < 0) return rc;
        const bool closed = next.seq == start_seq;
        if (append_point(out, closed ? PT_CLOSE : PT_LINE, next.x, next.y) < 0) return POOLX_NO_MEMORY;
        if (closed) return 0;
        cur = next;
    }
    return POOLW_NO_CONTINUATION;
}

// Loop records of a pool pair as the walks want them.
void loop_pair(PointPool* a, PointPool* b, LoopInfo* li)
{
    li[0] = LoopInfo{};
    li[1] = LoopInfo{};
    pool_loopinfo(a, 0, 0, 0, li, LOOP_TOLERANCE);
    pool_loopinfo(b, 1, 0, 1, li, LOOP_TOLERANCE);
    // A pool on its own is a hole when it runs counter-clockwise.
    double tol = LOOP_TOLERANCE;
    li[0].hole = int16_t(pool_orientation(a, &tol) == ORIENT_CCW);
    li[1].hole = int16_t(pool_orientation(b, &tol) == ORIENT_CCW);
}

bool loop_boxes_apart(const LoopInfo& a, const LoopInfo& b)
{
    return b.max_x < a.min_x || a.max_x < b.min_x || b.max_y < a.min_y || a.max_y < b.min_y;
}

}  // namespace

PointPool* poly_bool_two_pools(PointPool* a, PointPool* b, int mode)
{
    if (pool_point_count(a) < 2 || pool_point_count(b) < 2) return nullptr;
    LoopInfo li[2];
    loop_pair(a, b, li);
    if (loop_boxes_apart(li[0], li[1])) return nullptr;
    ArryHeader* list = nullptr;
    int rc = poly_pool_crossings(nullptr, a, 0, 0, nullptr, b, 0, 0, &list, mode, 0);
    if (rc < 0 || !list || arry_count(list) < 2) {
        if (list) arry_destroy(list);
        return nullptr;
    }
    PointPool* result = pool_new(5);
    if (!result) {
        arry_destroy(list);
        return nullptr;
    }
    poly_pool_index_crossings(list, a, 0, 0);
    poly_pool_index_crossings(list, b, 1, 0);
    number_records(list);
    li[0].crossings += arry_count(list);
    li[1].crossings += arry_count(list);

    auto rule = [](const PoolCrossing& r, int32_t* dir, int32_t* side) {
        poly_pool_keep_rule(&r, POOLW_PLAIN, 0, 0, 0, dir, side);
    };
    bool failed = false;
    for (int i = 0; i < arry_count(list) && !failed; ++i) {
        PoolCrossing rec{};
        arry_get(list, i, &rec);
        if (rec.used) continue;
        PointPool* loop = pool_new(8);
        if (!loop) {
            failed = true;
            break;
        }
        rc = walk_loop(list, i, a, b, loop, rule);
        if (rc < 0) {
            failed = true;
        } else {
            const int n = pool_point_count(loop);
            if (pool_insert_points(result, pool_point_count(result), pool_points(loop), n) < 0) failed = true;
        }
        pool_free(loop);
    }
    arry_destroy(list);
    if (failed) {
        pool_free(result);
        return nullptr;
    }
    pool_update_bbox(result);
    pool_mark_modified(result);
    return result;
}

// ---------------------------------------------------------------------------
// Combination of a pool with the pools of another.

namespace {

PointPool* flatten_keep_knots(PointPool* p)
{
    FlattenParams fp{};
    fp.flags = FLAT_SPLINES | FLAT_SPLINE_FIXED | FLAT_KNOT_CODES;
    fp.source = p;
    fp.spline_code = PT_SPLINE_FILL;
    fp.spline_steps = 4;
    return pool_flatten(&fp);
}

void mask_codes(PointPool* p)
{
    PathPoint* d = pool_points(p);
    for (int i = 0; i < pool_point_count(p); ++i) d[i].code &= 0xFF;
}

// The other points moved down in their order, in one pass.
void remove_crossing_points(PointPool* p)
{
    PathPoint* d = pool_points(p);
    const int n = pool_point_count(p);
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (d[i].code != PT_CROSSING) d[m++] = d[i];
    if (m < n) pool_delete_points(p, m, n - m);
}

// Moves a pool into a layer (freed when there is no layer or no room).
bool give_to(PathLayer* layer, PointPool* p)
{
    if (!p) return false;
    if (!layer || layr_append_pool(layer, &p) < 0) {
        pool_free(p);
        return layer == nullptr;
    }
    return true;
}

}  // namespace

namespace {

// How two closed pools meet, read off their overlay: for each, whether
// some of its outline runs inside the other's disk and some outside (an
// edge both share counts by the side its own inside lies on).
struct Contact {
    bool a_in, a_out, s_in, s_out;
    // The insides overlap and neither holds the other: the outlines cross.
    bool crossing() const { return (a_in || s_in) && a_out && s_out; }
    bool s_inside_a() const { return !s_out; }
    bool a_inside_s() const { return !a_out; }
};

// The overlay of two closed pools A (set 0) and S (set 1), read where
// they are: neither may change while the overlay is used.
bool overlay_pair(Overlay& ov, PointPool* a, PointPool* s)
{
    ov.add_view(pool_points(a), pool_point_count(a), 0, true);
    ov.add_view(pool_points(s), pool_point_count(s), 1, true);
    return ov.build();
}

Contact contact_of(const Overlay& ov)
{
    Contact c{};
    for (int e = 0; e < ov.edges(); ++e) {
        const OvlWinding& l = ov.edge_left(e);
        const OvlWinding& r = ov.edge_right(e);
        for (int x = 0; x < 2; ++x) {
            if (!(ov.edge_sets(e) & (1 << x)) || l.odd(x) == r.odd(x)) continue;
            const bool in = (l.odd(x) ? l : r).odd(1 - x);
            bool& flag = x == 0 ? (in ? c.a_in : c.a_out) : (in ? c.s_in : c.s_out);
            flag = true;
        }
    }
    return c;
}

// The combination of two pools whose outlines cross, read off their
// overlay into the result layer: both pools as the disks they bound, a
// counter-clockwise pool (a hole) as everything outside its disk; two
// holes combine as the holes they are, and the result runs as holes do.
// false when out of memory.
bool combine_crossing(const Overlay& ov, int mode, bool hole_a, bool hole_s, PathLayer* result)
{
    const bool holes = hole_a && hole_s;
    auto inside = [&](const OvlWinding& w) {
        const bool ia = w.odd(0) != (hole_a && !holes), is = w.odd(1) != (hole_s && !holes);
        const bool r = mode == POOLB_UNION ? ia || is : mode == POOLB_DIFFERENCE ? ia && !is : ia && is;
        return r != holes;
    };
    for (const auto& loop : ov.link(inside, false))
        if (!give_to(result, overlay_loop_pool(ov, loop))) return false;
    return true;
}

}  // namespace

PathLayer* poly_offset_pool(PointPool* pool, double distance)
{
    PathLayer* src = layr_new(1);
    if (!src) return nullptr;
    PointPool* c = pool_clone(pool);
    if (!c || layr_append_pool(src, &c) < 0) {
        if (c) pool_free(c);
        layr_free(src);
        return nullptr;
    }
    OffsetParams req{};
    req.flags = OFFS_CORNERS;
    req.layer = src;
    req.distance = distance;
    req.corner_limit = 30;
    int rc = contour_offset_layer(&req);
    layr_free(src);
    return rc == 0 ? req.layer : nullptr;
}

namespace {

// The state of the offset walk: A and B prepared for the crossing search,
// their crossings, and B's offset as the working pools.
struct OffsetWalk {
    double d = 0;                 // the signed distance of the offset
    PathLayer* work = nullptr;    // B's offset, flattened with its knots kept
    int nwork = 0;                // its pools
    std::vector<char> got_guide;  // a guide line reached the working pool
    PointPool* a = nullptr;       // A without crossing points, codes masked
    PointPool* b = nullptr;       // B flattened with its knots kept
    ArryHeader* list = nullptr;   // the crossings of a and b

    OffsetWalk() = default;
    OffsetWalk(const OffsetWalk&) = delete;
    OffsetWalk& operator=(const OffsetWalk&) = delete;
    ~OffsetWalk()
    {
        if (list) arry_destroy(list);
        if (a) pool_free(a);
        if (b) pool_free(b);
        if (work) layr_free(work);
    }
};

// The signed distance of the offset walk: turned round by the high half
// of flags and where either pool runs counter-clockwise.
double offset_walk_distance(PointPool* a, PointPool* b, uint32_t flags, double distance)
{
    double d = distance;
    if (flags >> 16) d = -d;
    double tol = LOOP_TOLERANCE;
    if (pool_orientation(a, &tol) == ORIENT_CCW || pool_orientation(b, &tol) == ORIENT_CCW) d = -d;
    return d;
}

// Makes the working pools: B's offset by w.d, each flattened with its
// knots kept. 0, -5 or -60 when the offset failed.
int make_working_pools(OffsetWalk& w, PointPool* b_in)
{
    PointPool* bm = pool_clone(b_in);
    if (!bm) return -5;
    mask_codes(bm);
    w.work = poly_offset_pool(bm, w.d);
    pool_free(bm);
    if (!w.work) return -60;
    w.nwork = layr_query(w.work, LAYRQ_POOLS, nullptr);
    for (int k = 0; k < w.nwork; ++k) {
        PointPool* p = layr_pool(w.work, k);
        PointPool* f = flatten_keep_knots(p);
        if (f) {
            layr_set_pool(w.work, k, &f);
            pool_free(p);
        }
    }
    w.got_guide.assign(size_t(w.nwork), 0);
    return 0;
}

// Finds the crossings of A and B. 0, -5 or -40 when out of memory.
int cross_a_and_b(OffsetWalk& w, PointPool* a_in, PointPool* b_in)
{
    w.a = pool_clone(a_in);
    w.b = flatten_keep_knots(b_in);
    if (!w.a || !w.b) return -5;
    remove_crossing_points(w.a);
    mask_codes(w.a);
    if (poly_pool_crossings(nullptr, w.a, 0, 0, nullptr, w.b, 0, 0, &w.list, 0, 1) == POOLX_NO_MEMORY) return -40;
    return 0;
}

// The guide line of a crossing: from the crossing along the bisector of A
// and B, turned to B's side inside A, 1.5 times the distance over the
// cosine of the half angle long. false when there is none.
bool guide_line(const OffsetWalk& w, const PoolCrossing& r, PathPoint* x0, PathPoint* x1)
{
    const int na = pool_point_count(w.a), nb = pool_point_count(w.b);
    const PathPoint* da = pool_points(w.a);
    const PathPoint* db = pool_points(w.b);
    const PathPoint& ab = da[(r.index_a - 1 + na) % na];
    const PathPoint& aa = da[(r.index_a + 1) % na];
    const PathPoint& bb = db[(r.index_b - 1 + nb) % nb];
    const PathPoint& ba = db[(r.index_b + 1) % nb];
    const double ux = aa.x - ab.x, uy = aa.y - ab.y, vx = ba.x - bb.x, vy = ba.y - bb.y;
    const double lu = std::hypot(ux, uy) * std::hypot(vx, vy);
    const double phi = lu == 0 ? 0 : std::acos(std::max(-1.0, std::min(1.0, (ux * vx + uy * vy) / lu)));
    const double c = std::cos(1.5707963268 - phi / 2);
    const PathPoint& toward = r.b_before_in_a ? bb : ba;
    double gx = toward.x - r.x, gy = toward.y - r.y;
    const double gl = std::hypot(gx, gy);
    if (c == 0 || gl == 0) return false;
    const double turn = r.b_before_in_a ? -phi / 2 : phi / 2;
    const double len = 1.5 * std::fabs(w.d) / c;
    const double rx = (gx * std::cos(turn) - gy * std::sin(turn)) / gl * len;
    const double ry = (gx * std::sin(turn) + gy * std::cos(turn)) / gl * len;
    *x0 = PathPoint{0, r.x, r.y};
    *x1 = PathPoint{0, r.x + rx, r.y + ry};
    return true;
}

// The nearest crossing of the guide line x0..x1 with a working pool: the
// pool in *best_w (-1 for none), the end of the segment in *best_k, the
// point in *hit.
void nearest_guide_hit(const OffsetWalk& w, PathPoint x0, PathPoint x1, int* best_w, int* best_k, PathPoint* hit)
{
    double best = GEO_BIG;
    for (int k = 0; k < w.nwork; ++k) {
        PointPool* p = layr_pool(w.work, k);
        const PathPoint* dp = pool_points(p);
        for (int s = 1; s < pool_point_count(p); ++s) {
            if (segments_apart(x0, x1, dp[s - 1], dp[s])) continue;
            PathPoint h{PT_CROSSING, 0, 0};
            const int t = poly_segment_intersect(x0, x1, dp[s - 1], dp[s], &h);
            if (t != 1 && t != 4) continue;
            const double dist = std::hypot(h.x - x0.x, h.y - x0.y);
            if (dist < best) {
                best = dist;
                *best_w = k;
                *best_k = s;
                *hit = h;
            }
        }
    }
}

// Gives every crossing its guide point where its guide line first meets a
// working pool, put there as a crossing point; the record's A side then
// describes B, its B side the working pool. A record without one takes no
// part (used). 0 or -5.
int place_guide_points(OffsetWalk& w, int nrec)
{
    for (int i = 0; i < nrec; ++i) {
        auto* r = static_cast<PoolCrossing*>(arry_data(w.list));
        PathPoint x0{}, x1{};
        int best_w = -1, best_k = -1;
        PathPoint hit{};
        if (guide_line(w, r[i], &x0, &x1)) nearest_guide_hit(w, x0, x1, &best_w, &best_k, &hit);
        if (best_w < 0) {
            r[i].used = 1;
            continue;
        }
        PointPool* p = layr_pool(w.work, best_w);
        const PathPoint start = pool_points(p)[best_k - 1];
        hit.code = PT_CROSSING;
        if (start.x == hit.x && start.y == hit.y) {
            pool_points(p)[best_k - 1].code = PT_CROSSING;
        } else if (pool_insert_points(p, best_k, &hit, 1) < 0) {
            return -5;
        }
        r = static_cast<PoolCrossing*>(arry_data(w.list));
        w.got_guide[size_t(best_w)] = 1;
        r[i].guide_y = hit.y;
        r[i].guide_x = hit.x;
        r[i].index_a = r[i].index_b;
        r[i].value_a = r[i].value_b;
        r[i].owner_a = r[i].owner_b;
        r[i].value_b = best_w;
        r[i].owner_b = 0;
    }
    return 0;
}

// The guide points' places in their working pools, now that all went in.
void index_guide_points(OffsetWalk& w, int nrec)
{
    auto* r = static_cast<PoolCrossing*>(arry_data(w.list));
    for (int i = 0; i < nrec; ++i) {
        if (r[i].used) continue;
        PointPool* p = layr_pool(w.work, r[i].value_b);
        for (int k = 0; k < pool_point_count(p); ++k)
            if (pool_points(p)[k].code == PT_CROSSING && pool_points(p)[k].x == r[i].guide_x &&
                pool_points(p)[k].y == r[i].guide_y) {
                r[i].index_b = k;
                break;
            }
    }
}

// Walks one loop from crossing i: along B outside A, and through the
// guide points along the working pools; a closed loop goes into
// `separate`. 0, -5, or POOLW_NO_CONTINUATION when the loop did not close.
int walk_offset_loop(OffsetWalk& w, int i, int nrec, PathLayer* separate)
{
    PoolCrossing cur{};
    arry_get(w.list, i, &cur);
    if (cur.used) return 0;
    const int32_t start_seq = cur.seq;
    PointPool* loop = pool_new(8);
    if (!loop) return -5;
    bool ok = append_point(loop, PT_MOVE, cur.x, cur.y) >= 0, closed = false;
    for (int steps = 0; ok && !closed && steps <= nrec; ++steps) {
        int32_t dir = 1, side = 0;
        poly_pool_keep_rule(&cur, POOLB_DIFFERENCE, 1, 0, 0, &dir, &side);
        PoolCrossing next{};
        int32_t idx = 0;
        PointPool* along = w.b;
        if (side == 1) {
            layr_get_pool(w.work, cur.value_b, &along);
            ok = append_point(loop, PT_LINE, cur.guide_x, cur.guide_y) >= 0;
        }
        if (!ok) break;
        if (poly_pool_walk_piece(&next, along, loop, w.list, &cur, &idx, dir, side) < 0) {
            ok = false;
            break;
        }
        if (side == 1) ok = append_point(loop, PT_LINE, next.guide_x, next.guide_y) >= 0;
        closed = next.seq == start_seq;
        ok = ok && append_point(loop, closed ? PT_CLOSE : PT_LINE, next.x, next.y) >= 0;
        cur = next;
    }
    if (!ok || !closed) {
        pool_free(loop);
        return POOLW_NO_CONTINUATION;
    }
    pool_points(loop)[0].code = PT_MOVE;
    pool_update_bbox(loop);
    return give_to(separate, loop) ? 0 : -5;
}

// The offset walk: B's pieces outside A are joined, through guide points on
// the bisectors of the crossings, to the pieces of B's offset. The loops
// go into `separate`, and so do the working pools that no guide line
// reached. 0 or a failure code.
int offset_phase(PointPool* a_in, PointPool* b_in, PathLayer* separate, uint32_t flags, double distance)
{
    OffsetWalk w;
    w.d = offset_walk_distance(a_in, b_in, flags, distance);
    int rc = make_working_pools(w, b_in);
    if (rc != 0) return rc;
    rc = cross_a_and_b(w, a_in, b_in);
    const int nrec = w.list ? arry_count(w.list) : 0;
    if (rc == 0 && nrec >= 2) {
        poly_pool_index_crossings(w.list, w.a, 0, 0);
        poly_pool_index_crossings(w.list, w.b, 1, 0);
        number_records(w.list);
        rc = place_guide_points(w, nrec);
        if (rc == 0) index_guide_points(w, nrec);
        for (int i = 0; i < nrec && rc == 0; ++i) rc = walk_offset_loop(w, i, nrec, separate);
    }
    for (int k = 0; k < w.nwork; ++k) {
        if (w.got_guide[size_t(k)]) continue;
        PointPool* p = layr_pool(w.work, k);
        if (!give_to(separate, pool_copy_reduced(p, 0x14)) && rc == 0) rc = -5;
    }
    return rc;
}

// One run of poly_combine_pools: where the pools go, and what became of A.
struct CombineRun {
    PathLayer* result;
    PathLayer* separate;
    PointPool* b;  // the caller's B, which keeps its shape
    int mode;
    uint32_t options;
    int* err;
    bool a_used = false;  // A took part in a crossing
    bool a_kept = false;  // A went into the result whole

    CombineRun(PathLayer* r, PathLayer* sep, PointPool* pool_b, int m, uint32_t opts, int* e)
        : result(r), separate(sep), b(pool_b), mode(m), options(opts), err(e)
    {
    }
    // Records the first failure.
    void fail(int code)
    {
        if (*err == 0) *err = code;
    }
    // Gives *ra to the result as A kept whole, once; *ra is taken.
    void keep_a(PointPool** ra)
    {
        if (a_kept) return;
        give_to(result, *ra);
        *ra = nullptr;
        a_kept = true;
    }
};

// The working layer: a copy of B or, for a difference with a distance and
// a zero low half of flags, B's offset. Null (the failure recorded) when
// it could not be made.
PathLayer* working_layer(CombineRun& run, PointPool* a, uint32_t flags, double distance)
{
    PathLayer* work = nullptr;
    if (run.mode == POOLB_DIFFERENCE && distance != 0 && (flags & 0xFFFF) == 0) {
        const double d = offset_walk_distance(a, run.b, flags, distance);
        PointPool* masked = pool_clone(run.b);
        if (masked) {
            mask_codes(masked);
            work = poly_offset_pool(masked, d);
            pool_free(masked);
        }
        if (!work) run.fail(-60);
    } else {
        work = layr_new(1);
        PointPool* copy = work ? pool_clone(run.b) : nullptr;
        if (!copy || layr_append_pool(work, &copy) < 0) {
            if (copy) pool_free(copy);
            run.fail(-5);
        }
    }
    return work;
}

// The overlay of A with working pool w, flattened with its knots kept in
// its place first (*s follows it). Null (the failure recorded) when that
// failed.
std::unique_ptr<Overlay> overlay_with(CombineRun& run, PathLayer* work, int w, PointPool* a, PointPool** s)
{
    PointPool* fs = flatten_keep_knots(*s);
    if (!fs) {
        run.fail(-20);
        return nullptr;
    }
    if (fs != *s) {
        layr_set_pool(work, w, &fs);
        pool_free(*s);
        *s = fs;
    }
    std::unique_ptr<Overlay> ov;
    try {
        ov = std::make_unique<Overlay>();
    } catch (const std::bad_alloc&) {
        run.fail(-40);
        return nullptr;
    }
    if (!overlay_pair(*ov, a, *s)) {
        run.fail(-40);
        return nullptr;
    }
    return ov;
}

// One of A and the working pool lies inside the other (s_in_a or a_in_s):
// what the mode keeps of their reduced copies. The pools given away are
// taken from *ra and *rs.
void place_nested(CombineRun& run, bool s_in_a, bool a_in_s, PointPool** ra, PointPool** rs)
{
    if (run.mode == POOLB_UNION) {
        if (s_in_a) {
            run.keep_a(ra);
        } else {
            give_to(run.separate, *rs);
            *rs = nullptr;
        }
    } else if (run.mode == POOLB_DIFFERENCE) {
        if (s_in_a) {
            give_to(run.result, *rs);
            *rs = nullptr;
            if (!run.a_used) run.keep_a(ra);
        }
    } else if (a_in_s) {
        run.keep_a(ra);
    } else {
        PointPool* cb = pool_clone(run.b);
        if (!give_to(run.result, cb)) run.fail(-5);
    }
}

// A and the working pool s do not cross: one may contain the other, or
// they lie apart.
void combine_without_crossing(CombineRun& run, PointPool* a, PointPool* s, const Contact& c)
{
    PointPool* ra = pool_copy_reduced(a, 0x14);
    PointPool* rs = pool_copy_reduced(s, 0x14);
    if (!ra || !rs) {
        if (ra) pool_free(ra);
        if (rs) pool_free(rs);
        run.fail(-5);
        return;
    }
    mask_codes(ra);
    mask_codes(rs);
    bool s_in_a = c.s_inside_a();
    bool a_in_s = !s_in_a && c.a_inside_s();
    if (run.mode == POOLB_UNION) {
        // A counter-clockwise pool inside a clockwise one is its hole, not
        // a part of it: both stay.
        double tol = LOOP_TOLERANCE;
        const int oa = pool_orientation(ra, &tol), os = pool_orientation(rs, &tol);
        if ((s_in_a && oa == ORIENT_CW && os == ORIENT_CCW) || (a_in_s && os == ORIENT_CW && oa == ORIENT_CCW))
            s_in_a = a_in_s = false;
    }
    if (s_in_a || a_in_s) {
        place_nested(run, s_in_a, a_in_s, &ra, &rs);
    } else {
        run.keep_a(&ra);
        give_to(run.separate, rs);
        rs = nullptr;
    }
    if (ra) pool_free(ra);
    if (rs) pool_free(rs);
}

// Combines A with working pool w: pools apart stay apart, crossing pools
// are combined through their overlay, the others by their nesting.
void combine_with_pool(CombineRun& run, PathLayer* work, int w, PointPool* a)
{
    PointPool* s = layr_pool(work, w);
    if (!s) return;
    LoopInfo li[2];
    loop_pair(a, s, li);
    const bool apart = loop_boxes_apart(li[0], li[1]);
    Contact c{};
    std::unique_ptr<Overlay> ov;
    if (!apart) {
        ov = overlay_with(run, work, w, a, &s);
        if (!ov) return;
        c = contact_of(*ov);
    }
    if (apart || (!c.crossing() && (run.options & 1))) {
        if (!run.a_kept) {
            PointPool* ca = pool_copy_reduced(a, 0x14);
            if (!give_to(run.result, ca)) run.fail(-5);
            run.a_kept = true;
        }
        if (!give_to(run.separate, pool_copy_reduced(s, 0x14))) run.fail(-5);
    } else if (c.crossing()) {
        if (!combine_crossing(*ov, run.mode, li[0].hole != 0, li[1].hole != 0, run.result)) run.fail(-5);
        run.a_used = true;
    } else {
        combine_without_crossing(run, a, s, c);
    }
}

}  // namespace

PathLayer* poly_combine_pools(PointPool** pa, PointPool** pb, PathLayer* separate, DocContext*, int mode,
                              uint32_t flags, double distance, uint32_t options, int* err)
{
    int dummy = 0;
    if (!err) err = &dummy;
    *err = 0;
    if (!pa || !pb || !*pa || !*pb) return nullptr;
    PathLayer* result = layr_new(4);
    if (!result) {
        *err = -5;
        return nullptr;
    }
    CombineRun run(result, separate, *pb, mode, options, err);
    PathLayer* work = working_layer(run, *pa, flags, distance);
    if (!work) return result;

    // A flattened with its knots kept, against every working pool.
    PointPool* a = flatten_keep_knots(*pa);
    if (!a) {
        run.fail(-10);
        layr_free(work);
        return result;
    }
    if (a != *pa) {
        pool_free(*pa);
        *pa = a;
    }
    const int nwork = layr_query(work, LAYRQ_POOLS, nullptr);
    for (int w = 0; w < nwork; ++w) combine_with_pool(run, work, w, a);
    layr_free(work);

    // The offset walk of the point editor's overlap.
    if (mode == POOLB_DIFFERENCE && (flags & 0xFFFF) && distance != 0) {
        int rc = offset_phase(*pa, *pb, separate, flags, distance);
        if (rc < 0) run.fail(rc);
    }

    // A reduced, without its crossing points.
    PointPool* ra = pool_copy_reduced(*pa, 0x15);
    if (ra) {
        remove_crossing_points(ra);
        *pa = ra;
    } else {
        remove_crossing_points(*pa);
        run.fail(-5);
    }
    layr_update_bbox(result);
    return result;
}
