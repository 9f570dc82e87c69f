#include "geometry/contlayer.h"

#include "geometry/bands.h"
#include "geometry/contour.h"
#include "geometry/layerbool.h"
#include "geometry/plane.h"
#include "geometry/pool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// A closed pool as the layer steps read it: its points (the closing
// segment runs from the last back to the first), twice its area
// (counter-clockwise positive, summed as pool_orientation sums it) and its
// box.
struct ClosedLoop {
    PointPool* pool;
    const PathPoint* p;
    int n;
    double area2;
    DRect box;

    // Point k, the first again after the last.
    const PathPoint& at(int k) const { return p[k < n ? k : 0]; }
    // Segments, the closing one included where the ends differ.
    int segments() const { return p[n - 1].x == p[0].x && p[n - 1].y == p[0].y ? n - 1 : n; }
};

double twice_area(const PathPoint* p, int n)
{
    double a = 0;
    for (int k = 1; k < n; ++k) a += (p[k - 1].x - p[k].x) * (p[k - 1].y + p[k].y);
    return a;
}

// The box of a pool (one that holds every point where the pool has none).
DRect box_of(PointPool* pool)
{
    DRect box{};
    if (pool_query(pool, POOLQ_BBOX, &box) < 0) box = DRect{GEO_BIG, -GEO_BIG, -GEO_BIG, GEO_BIG};
    return box;
}

// The closed pools of a layer (three points or more, ends within tol);
// `index` gets each one's pool number.
std::vector<ClosedLoop> closed_loops(PathLayer* layer, double tol, std::vector<int>& index)
{
    std::vector<ClosedLoop> out;
    for (int i = 0; i < layr_pool_count(layer); ++i) {
        PointPool* pool = layr_pool(layer, i);
        const int n = pool_point_count(pool);
        if (n < 3 || !pool_is_closed(pool, tol)) continue;
        const PathPoint* p = pool_points(pool);
        out.push_back(ClosedLoop{pool, p, n, twice_area(p, n), DRect{}});
        index.push_back(i);
    }
    return out;
}

// The crossing of the segment p q with the ray from (x, y) towards
// growing x: +1 upwards, -1 downwards, 0 none. A segment crosses the ray
// where one end lies at or below y and the other above it (p_below and
// q_below tell, so that each point is compared once along a loop).
int ray_crossing(const PathPoint& p, const PathPoint& q, bool p_below, bool q_below, double x, double y)
{
    if (p_below == q_below || !(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y) > x)) return 0;
    return q_below ? -1 : 1;
}

// The winding number (counter-clockwise positive) of a closed loop round
// (x, y): its signed crossings of the ray towards growing x.
int loop_winding(const ClosedLoop& loop, double x, double y)
{
    int w = 0;
    const int segs = loop.segments();
    bool below = loop.p[0].y <= y;
    for (int s = 0; s < segs; ++s) {
        const PathPoint& q = loop.at(s + 1);
        const bool q_below = q.y <= y;
        w += ray_crossing(loop.p[s], q, below, q_below, x, y);
        below = q_below;
    }
    return w;
}

// The winding number of a set of closed loops round points: a loop winds
// round no point outside its box, so only the loops whose boxes hold the
// point are asked (among many loops, those listed in the point's band of
// x).
class LoopRays {
  public:
    explicit LoopRays(const std::vector<ClosedLoop>& loops) : loops_(loops)
    {
        if (loops.size() > MANY)
            by_x_.build(loops.size(), [&](size_t l, double& lo, double& hi) {
                lo = loops[l].box.left;
                hi = loops[l].box.right;
                return lo <= hi;
            });
    }

    // The winding number of the loops other than loop `skip` round (x, y).
    int winding(double x, double y, int skip) const
    {
        int w = 0;
        const auto add = [&](int32_t l) {
            const ClosedLoop& loop = loops_[size_t(l)];
            if (l != skip && geo_point_in_box(x, y, loop.box)) w += loop_winding(loop, x, y);
        };
        if (loops_.size() > MANY)
            by_x_.query(x, add);
        else
            for (int32_t l = 0; l < int32_t(loops_.size()); ++l) add(l);
        return w;
    }

  private:
    static constexpr size_t MANY = 32;
    const std::vector<ClosedLoop>& loops_;
    SegmentBands by_x_;
};

// A point a millionth of a millimetre inside loop l, beside the middle of
// its segment s; false for a segment of no length.
bool point_inside(const ClosedLoop& l, int s, double* x, double* y)
{
    const PathPoint& a = l.at(s);
    const PathPoint& b = l.at(s + 1);
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (!(len > 0)) return false;
    // The inside is left of a counter-clockwise loop, right of a clockwise one.
    const double f = (l.area2 > 0 ? 1e-6 : -1e-6) / len;
    *x = (a.x + b.x) / 2 - f * (b.y - a.y);
    *y = (a.y + b.y) / 2 + f * (b.x - a.x);
    return true;
}

// Whether loop l lies inside an odd number of the others, judged at up to
// `samples` points spread along it: 1 or 0, -1 where the points disagree
// (the loop overlaps another rather than nesting).
int nesting_parity(const LoopRays& rays, const std::vector<ClosedLoop>& loops, int l, int samples)
{
    const ClosedLoop& loop = loops[size_t(l)];
    const int segs = loop.segments();
    const int step = std::max(1, segs / samples);
    int parity = -2;
    for (int t = 0; t < samples; ++t) {
        // The first segment of some length from each stretch of the loop.
        double x, y;
        int s = t * step;
        while (s < std::min(segs, (t + 1) * step) && !point_inside(loop, s, &x, &y)) ++s;
        if (s >= std::min(segs, (t + 1) * step)) continue;
        const int odd = rays.winding(x, y, l) & 1;
        if (parity == -2)
            parity = odd;
        else if (parity != odd)
            return -1;
    }
    return parity == -2 ? 0 : parity;
}

}  // namespace

bool contour_orient_closed(PathLayer* layer, double closed_tol, bool rule_given, bool inverted,
                           const std::vector<DRect>& boxes, std::vector<char>& ccw)
{
    ccw.assign(size_t(layer ? layr_pool_count(layer) : 0), 0);
    if (!layer) return inverted;
    std::vector<int> index;
    std::vector<ClosedLoop> loops = closed_loops(layer, closed_tol, index);
    const int count = int(loops.size());
    std::vector<int> parity(size_t(count), 0);
    std::unique_ptr<LoopRays> rays;
    if (count > 1) {
        // A single path needs no rays: its nesting is even.
        for (size_t l = 0; l < loops.size(); ++l) loops[l].box = boxes[size_t(index[l])];
        rays = std::make_unique<LoopRays>(loops);
        for (int l = 0; l < count; ++l) parity[size_t(l)] = nesting_parity(*rays, loops, l, 1);
    }
    if (!rule_given) {
        // The direction of the outer paths, by area.
        double cw = 0, ccw = 0;
        for (int l = 0; l < count; ++l)
            if (parity[size_t(l)] == 0) (loops[size_t(l)].area2 < 0 ? cw : ccw) += std::fabs(loops[size_t(l)].area2);
        inverted = ccw > cw;
    }
    // Judged first and turned afterwards: the rays read the loops as they
    // were.
    std::vector<PointPool*> turn;
    for (int l = 0; l < count; ++l) {
        const ClosedLoop& loop = loops[size_t(l)];
        ccw[size_t(index[size_t(l)])] = loop.area2 > 0;
        if (loop.area2 == 0) continue;
        // Outer paths clockwise and holes counter-clockwise by the plain rule.
        const bool wrong_way = ((parity[size_t(l)] == 1) == (loop.area2 < 0)) != inverted;
        if (!wrong_way) continue;
        // About to be turned: the nesting judged all along the loop first.
        if (count > 1 && nesting_parity(*rays, loops, l, 16) != parity[size_t(l)]) continue;
        turn.push_back(loop.pool);
        ccw[size_t(index[size_t(l)])] = loop.area2 < 0;
    }
    for (PointPool* p : turn) pool_reverse(p);
    return inverted;
}

namespace {

// The groups of loops whose boxes meet, directly or through others: the
// group of each loop.
std::vector<int> box_groups(const std::vector<ClosedLoop>& loops)
{
    const size_t n = loops.size();
    std::vector<int> parent(n), order(n);
    std::iota(parent.begin(), parent.end(), 0);
    std::iota(order.begin(), order.end(), 0);
    const auto root = [&](int i) {
        while (parent[size_t(i)] != i) i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    };
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return loops[size_t(a)].box.left < loops[size_t(b)].box.left; });
    for (size_t k = 0; k < n; ++k) {
        const DRect& a = loops[size_t(order[k])].box;
        for (size_t m = k + 1; m < n && loops[size_t(order[m])].box.left <= a.right; ++m) {
            const DRect& b = loops[size_t(order[m])].box;
            if (b.bottom <= a.top && b.top >= a.bottom) parent[size_t(root(order[m]))] = root(order[k]);
        }
    }
    for (size_t i = 0; i < n; ++i) parent[i] = root(int(i));
    return parent;
}

double cross(const PathPoint& o, const PathPoint& a, const PathPoint& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Whether r, on the line through p and q, lies on the segment p q.
bool within(const PathPoint& p, const PathPoint& q, const PathPoint& r)
{
    return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
           r.y <= std::max(p.y, q.y);
}

// Whether the segments p q and r s cross or touch.
bool segments_meet(const PathPoint& p, const PathPoint& q, const PathPoint& r, const PathPoint& s)
{
    const double d1 = cross(p, q, r), d2 = cross(p, q, s), d3 = cross(r, s, p), d4 = cross(r, s, q);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    return (d1 == 0 && within(p, q, r)) || (d2 == 0 && within(p, q, s)) || (d3 == 0 && within(r, s, p)) ||
           (d4 == 0 && within(r, s, q));
}

bool boxes_meet(const DRect& a, const DRect& b)
{
    return b.left <= a.right && b.right >= a.left && b.bottom <= a.top && b.top >= a.bottom;
}

DRect segment_box(const PathPoint& p, const PathPoint& q)
{
    return DRect{std::max(p.y, q.y), std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x)};
}

// A segment of a loop with its box.
struct SegAt {
    DRect box;
    int first;
};

// The segments of a loop in order of their left ends, and the widest
// one's width.
struct SegsByLeft {
    std::vector<SegAt> segs;
    double widest = 0;

    explicit SegsByLeft(const ClosedLoop& loop) : segs(size_t(loop.segments()))
    {
        for (int s = 0; s < int(segs.size()); ++s) {
            segs[size_t(s)] = SegAt{segment_box(loop.at(s), loop.at(s + 1)), s};
            widest = std::max(widest, segs[size_t(s)].box.right - segs[size_t(s)].box.left);
        }
        std::sort(segs.begin(), segs.end(), [](const SegAt& x, const SegAt& y) { return x.box.left < y.box.left; });
    }
};

// Whether loop b meets (crosses or touches) loop a, whose segments are
// given by their left ends: each segment of b that comes into a's box is
// tested against a's segments that meet its extent in x.
bool loops_meet(const ClosedLoop& a, const SegsByLeft& sa, const ClosedLoop& b)
{
    const auto left_of = [](double v, const SegAt& x) { return v < x.box.left; };
    const auto right_of = [](const SegAt& x, double v) { return x.box.left < v; };
    const int segs = b.segments();
    for (int t = 0; t < segs; ++t) {
        const PathPoint& p = b.at(t);
        const PathPoint& q = b.at(t + 1);
        const DRect tb = segment_box(p, q);
        if (!boxes_meet(tb, a.box)) continue;
        const auto from = std::lower_bound(sa.segs.begin(), sa.segs.end(), tb.left - sa.widest, right_of);
        const auto to = std::upper_bound(from, sa.segs.end(), tb.right, left_of);
        for (auto it = from; it != to; ++it)
            if (boxes_meet(it->box, tb) && segments_meet(a.at(it->first), a.at(it->first + 1), p, q)) return true;
    }
    return false;
}

// Consecutive segments of a loop, first up to end, and their box.
struct SegRun {
    DRect box;
    int first, end;
};

// The segments of a loop in runs of RUN_LENGTH (the last one shorter);
// a run's box is the box of its points.
constexpr int RUN_LENGTH = 16;
void runs_of(const ClosedLoop& a, std::vector<SegRun>& runs)
{
    runs.clear();
    const int segs = a.segments();
    for (int first = 0; first < segs; first += RUN_LENGTH) {
        const int end = std::min(segs, first + RUN_LENGTH);
        DRect box{a.p[first].y, a.p[first].x, a.p[first].y, a.p[first].x};
        for (int k = first + 1; k <= end; ++k) {
            const PathPoint& q = a.at(k);
            box = DRect{std::max(box.top, q.y), std::min(box.left, q.x), std::min(box.bottom, q.y),
                        std::max(box.right, q.x)};
        }
        runs.push_back(SegRun{box, first, end});
    }
}

// Loop b's winding number round (x, y) (as loop_winding counts it), or
// MEETS where b meets (crosses or touches) loop a, whose segments are
// given in runs: each segment of b that comes into a's box is tested
// against the segments of the runs whose boxes it meets. One pass over b.
constexpr int MEETS = INT32_MIN;
int winding_or_meets(const ClosedLoop& a, const std::vector<SegRun>& ra, const ClosedLoop& b, double x, double y)
{
    int w = 0;
    const int segs = b.segments();
    bool below = b.p[0].y <= y;
    for (int t = 0; t < segs; ++t) {
        const PathPoint& p = b.p[t];
        const PathPoint& q = b.at(t + 1);
        const bool q_below = q.y <= y;
        w += ray_crossing(p, q, below, q_below, x, y);
        below = q_below;
        const DRect tb = segment_box(p, q);
        if (!boxes_meet(tb, a.box)) continue;
        for (const SegRun& r : ra) {
            if (!boxes_meet(tb, r.box)) continue;
            for (int s = r.first; s < r.end; ++s)
                if (boxes_meet(tb, segment_box(a.p[s], a.at(s + 1))) && segments_meet(a.p[s], a.at(s + 1), p, q))
                    return MEETS;
        }
    }
    return w;
}

// The loops whose boxes meet the box of a loop that is asked: for loop
// l, the others in near[start[l]] up to near[start[l + 1]].
struct BoxNeighbours {
    std::vector<int> start, near;

    explicit BoxNeighbours(const std::vector<ClosedLoop>& loops, const std::vector<char>& asked)
    {
        const size_t n = loops.size();
        std::vector<int> order(n), pairs;
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return loops[size_t(a)].box.left < loops[size_t(b)].box.left; });
        start.assign(n + 1, 0);
        for (size_t k = 0; k < n; ++k)
            for (size_t m = k + 1; m < n && loops[size_t(order[m])].box.left <= loops[size_t(order[k])].box.right;
                 ++m) {
                const int a = order[k], b = order[m];
                if (!(asked[size_t(a)] || asked[size_t(b)]) || !boxes_meet(loops[size_t(a)].box, loops[size_t(b)].box))
                    continue;
                pairs.push_back(a);
                pairs.push_back(b);
                ++start[size_t(a) + 1];
                ++start[size_t(b) + 1];
            }
        std::partial_sum(start.begin(), start.end(), start.begin());
        near.resize(pairs.size());
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (size_t k = 0; k < pairs.size(); k += 2) {
            near[size_t(fill[size_t(pairs[k])]++)] = pairs[k + 1];
            near[size_t(fill[size_t(pairs[k + 1])]++)] = pairs[k];
        }
    }
};

// Whether the hole loop h (one running as a hole), read by non-zero
// winding with the others, encloses ground no contour does: it meets
// another loop, or the others do not wind round it against its direction.
// A hole of a few hundred segments is tested in runs of its segments,
// each neighbour read once for its winding and its meeting; a longer one
// has its segments sorted by their left ends.
bool hole_needs_union(const std::vector<ClosedLoop>& loops, const BoxNeighbours& nb, int h, bool hole_ccw,
                      std::vector<SegRun>& runs)
{
    constexpr int MANY_SEGMENTS = 32 * RUN_LENGTH;
    const ClosedLoop& hole = loops[size_t(h)];
    if (nb.start[size_t(h)] == nb.start[size_t(h) + 1]) return true;  // alone
    const double x = hole.p[0].x, y = hole.p[0].y;
    const bool many = hole.segments() > MANY_SEGMENTS;
    std::unique_ptr<SegsByLeft> sorted;
    if (many)
        sorted = std::make_unique<SegsByLeft>(hole);
    else
        runs_of(hole, runs);
    int w = 0;
    for (int k = nb.start[size_t(h)]; k < nb.start[size_t(h) + 1]; ++k) {
        const ClosedLoop& c = loops[size_t(nb.near[size_t(k)])];
        int wc = 0;
        if (many ? loops_meet(hole, *sorted, c) : (wc = winding_or_meets(hole, runs, c, x, y)) == MEETS) return true;
        if (geo_point_in_box(x, y, c.box)) w += many ? loop_winding(c, x, y) : wc;
    }
    return hole_ccw ? w > -1 : w < 1;
}

// The pools united into the region where they wind against the holes'
// direction at least once, appended to the layer; false when memory ran
// out (the pools are the layer's or freed either way).
bool append_united(PathLayer* result, const std::vector<PointPool*>& pools, bool inverted)
{
    PathLayer* region = layr_new(int(pools.size()));
    bool ok = region != nullptr;
    for (PointPool* p : pools) {
        if (!ok || layr_append_pool(region, &p) < 0) {
            pool_free(p);
            ok = false;
        }
    }
    if (!ok) {
        if (region) layr_free(region);
        return false;
    }
    layr_unite_pools_by_rule(&region, inverted);
    while (layr_pool_count(region) > 0) {
        PointPool* p = layr_pool(region, 0);
        layr_remove_pools(region, 0, 1);
        if (layr_append_pool(result, &p) < 0) {
            pool_free(p);
            ok = false;
        }
    }
    layr_free(region);
    return ok;
}

}  // namespace

bool contour_settle_inward(PathLayer* result, double closed_tol, bool inverted, const std::vector<char>& ccw)
{
    if (!result) return true;
    const bool hole_ccw = !inverted;
    std::vector<ClosedLoop> loops;
    for (int i = 0; i < layr_pool_count(result); ++i) {
        PointPool* pool = layr_pool(result, i);
        const int n = pool_point_count(pool);
        if (n < 3 || (pool->flags & POOLF_NOT_OFFSET) || !pool_is_closed(pool, closed_tol)) continue;
        // Only the sign of the area is read here.
        loops.push_back(ClosedLoop{pool, pool_points(pool), n, ccw[size_t(i)] ? 1.0 : -1.0, box_of(pool)});
    }
    std::vector<char> hole(loops.size());
    for (size_t l = 0; l < loops.size(); ++l) hole[l] = hole_ccw ? loops[l].area2 > 0 : loops[l].area2 < 0;
    if (std::none_of(hole.begin(), hole.end(), [](char h) { return h != 0; })) return true;
    // Each hole asked against the loops whose boxes meet its box; where
    // one needs it, the group of loops it belongs to is united.
    // The groups are found at the first hole that needs them.
    const BoxNeighbours nb(loops, hole);
    std::vector<SegRun> runs;
    std::vector<int> group;
    std::vector<char> unite(loops.size(), 0);
    for (size_t l = 0; l < loops.size(); ++l) {
        if (!hole[l] || (!group.empty() && unite[size_t(group[l])]) ||
            !hole_needs_union(loops, nb, int(l), hole_ccw, runs))
            continue;
        if (group.empty()) group = box_groups(loops);
        unite[size_t(group[l])] = 1;
    }
    if (group.empty()) return true;
    std::vector<int> taken;  // the loops to unite, by group
    for (size_t l = 0; l < loops.size(); ++l)
        if (unite[size_t(group[l])]) taken.push_back(int(l));
    std::stable_sort(taken.begin(), taken.end(), [&](int a, int b) { return group[size_t(a)] < group[size_t(b)]; });
    std::vector<PointPool*> to_unite;
    std::vector<int> united_group;
    for (int l : taken) {
        to_unite.push_back(loops[size_t(l)].pool);
        united_group.push_back(group[size_t(l)]);
    }
    // The pools of other groups stay in their order; the united groups'
    // loops follow them.
    std::vector<PointPool*> all, sorted(to_unite);
    for (int i = 0; i < layr_pool_count(result); ++i) all.push_back(layr_pool(result, i));
    layr_remove_pools(result, 0, int(all.size()));
    std::sort(sorted.begin(), sorted.end());
    bool ok = true;
    for (PointPool* p : all) {
        if (std::binary_search(sorted.begin(), sorted.end(), p)) continue;
        if (layr_append_pool(result, &p) < 0) {
            pool_free(p);
            ok = false;
        }
    }
    for (size_t k = 0; k < to_unite.size();) {
        size_t e = k;
        while (e < to_unite.size() && united_group[e] == united_group[k]) ++e;
        ok = append_united(result, std::vector<PointPool*>(to_unite.begin() + long(k), to_unite.begin() + long(e)),
                           inverted) &&
             ok;
        k = e;
    }
    return ok;
}
