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
// (counter-clockwise positive, summed as pool_orientation sums it) and,
// where asked for, its box.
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

DRect box_of(const PathPoint* p, int n)
{
    DRect box{-GEO_BIG, GEO_BIG, GEO_BIG, -GEO_BIG};
    for (int k = 0; k < n; ++k) {
        box.left = std::min(box.left, p[k].x);
        box.right = std::max(box.right, p[k].x);
        box.bottom = std::min(box.bottom, p[k].y);
        box.top = std::max(box.top, p[k].y);
    }
    return box;
}

// The closed pools of a layer (three points or more, ends within tol),
// or those of the offset loops when `offset_only`; with their boxes when
// `boxed`. `index` gets each one's pool number.
std::vector<ClosedLoop> closed_loops(PathLayer* layer, double tol, bool offset_only, bool boxed,
                                     std::vector<int>* index = nullptr)
{
    std::vector<ClosedLoop> out;
    for (int i = 0; i < layr_pool_count(layer); ++i) {
        PointPool* pool = layr_pool(layer, i);
        const int n = pool_point_count(pool);
        if (n < 3 || !pool_is_closed(pool, tol) || (offset_only && (pool->flags & POOLF_NOT_OFFSET))) continue;
        const PathPoint* p = pool_points(pool);
        out.push_back(ClosedLoop{pool, p, n, twice_area(p, n), boxed ? box_of(p, n) : DRect{}});
        if (index) index->push_back(i);
    }
    return out;
}

// The segments of a set of closed loops by bands of y and of x: the
// winding number of the loops round a point, counted along a ray towards
// growing x or growing y, whichever band lists fewer segments.
class LoopRays {
  public:
    explicit LoopRays(const std::vector<ClosedLoop>& loops) : loops_(loops)
    {
        for (size_t l = 0; l < loops.size(); ++l)
            for (int s = 0; s < loops[l].segments(); ++s) segs_.push_back(Seg{int32_t(l), s});
        rows_.build(segs_.size(), [&](size_t k, double& lo, double& hi) {
            lo = std::min(a(k).y, b(k).y);
            hi = std::max(a(k).y, b(k).y);
            return true;
        });
        cols_.build(segs_.size(), [&](size_t k, double& lo, double& hi) {
            lo = std::min(a(k).x, b(k).x);
            hi = std::max(a(k).x, b(k).x);
            return true;
        });
    }

    // The winding number (counter-clockwise positive) of the loops other
    // than loop `skip` round (x, y).
    int winding(double x, double y, int skip) const
    {
        int w = 0;
        if (cols_.listed(x) < rows_.listed(y)) {
            cols_.query(x, [&](int32_t k) {
                if (segs_[size_t(k)].loop == skip) return;
                const PathPoint &p = a(size_t(k)), &q = b(size_t(k));
                const bool right = p.x <= x && x < q.x, left = q.x <= x && x < p.x;
                if ((right || left) && p.y + (x - p.x) * (q.y - p.y) / (q.x - p.x) > y) w += left ? 1 : -1;
            });
        } else {
            rows_.query(y, [&](int32_t k) {
                if (segs_[size_t(k)].loop == skip) return;
                const PathPoint &p = a(size_t(k)), &q = b(size_t(k));
                const bool up = p.y <= y && y < q.y, down = q.y <= y && y < p.y;
                if ((up || down) && p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y) > x) w += up ? 1 : -1;
            });
        }
        return w;
    }

  private:
    struct Seg {
        int32_t loop, first;
    };
    const PathPoint& a(size_t k) const { return loops_[size_t(segs_[k].loop)].at(segs_[k].first); }
    const PathPoint& b(size_t k) const { return loops_[size_t(segs_[k].loop)].at(segs_[k].first + 1); }

    const std::vector<ClosedLoop>& loops_;
    std::vector<Seg> segs_;
    SegmentBands rows_, cols_;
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

bool contour_orient_closed(PathLayer* layer, double closed_tol, bool rule_given, bool inverted, std::vector<char>& ccw)
{
    ccw.assign(size_t(layer ? layr_pool_count(layer) : 0), 0);
    if (!layer) return inverted;
    std::vector<int> index;
    const std::vector<ClosedLoop> loops = closed_loops(layer, closed_tol, false, false, &index);
    const int count = int(loops.size());
    std::vector<int> parity(size_t(count), 0);
    std::unique_ptr<LoopRays> rays;
    if (count > 1) {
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

// Whether two loops of a group meet: their segments in runs that go one
// way in x and in y; runs of different loops whose boxes meet are halved
// down to segments.
class LoopsMeet {
  public:
    explicit LoopsMeet(const std::vector<ClosedLoop>& loops) : loops_(loops)
    {
        for (size_t l = 0; l < loops.size(); ++l) add_runs(int(l));
        std::sort(runs_.begin(), runs_.end(), [](const Run& a, const Run& b) { return a.box.left < b.box.left; });
    }

    bool any() const
    {
        for (size_t k = 0; k < runs_.size(); ++k)
            for (size_t m = k + 1; m < runs_.size() && runs_[m].box.left <= runs_[k].box.right; ++m) {
                const Run &a = runs_[k], &b = runs_[m];
                if (a.loop != b.loop && meet(a.loop, a.first, a.last, b.loop, b.first, b.last)) return true;
            }
        return false;
    }

  private:
    struct Run {
        int loop, first, last;  // segments
        DRect box;
    };

    DRect box_of(int l, int first, int last) const
    {
        const PathPoint& a = loops_[size_t(l)].at(first);
        const PathPoint& b = loops_[size_t(l)].at(last + 1);
        return DRect{std::max(a.y, b.y), std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x)};
    }

    void add_runs(int l)
    {
        const ClosedLoop& loop = loops_[size_t(l)];
        const int segs = loop.segments();
        for (int s = 0; s < segs;) {
            const int first = s;
            int sx = 0, sy = 0;
            for (; s < segs; ++s) {
                const double dx = loop.at(s + 1).x - loop.at(s).x, dy = loop.at(s + 1).y - loop.at(s).y;
                const int gx = dx > 0 ? 1 : dx < 0 ? -1 : 0, gy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
                if ((gx && sx && gx != sx) || (gy && sy && gy != sy)) break;
                if (gx) sx = gx;
                if (gy) sy = gy;
            }
            if (s == first) ++s;  // a segment of no finite direction runs alone
            runs_.push_back(Run{l, first, s - 1, box_of(l, first, s - 1)});
        }
    }

    bool meet(int la, int a0, int a1, int lb, int b0, int b1) const
    {
        const DRect a = box_of(la, a0, a1), b = box_of(lb, b0, b1);
        if (b.left > a.right || b.right < a.left || b.bottom > a.top || b.top < a.bottom) return false;
        if (a0 == a1 && b0 == b1) {
            const ClosedLoop &p = loops_[size_t(la)], &q = loops_[size_t(lb)];
            return segments_meet(p.at(a0), p.at(a0 + 1), q.at(b0), q.at(b0 + 1));
        }
        if (a1 - a0 >= b1 - b0) {
            const int m = a0 + (a1 - a0) / 2;
            return meet(la, a0, m, lb, b0, b1) || meet(la, m + 1, a1, lb, b0, b1);
        }
        const int m = b0 + (b1 - b0) / 2;
        return meet(la, a0, a1, lb, b0, m) || meet(la, a0, a1, lb, m + 1, b1);
    }

    const std::vector<ClosedLoop>& loops_;
    std::vector<Run> runs_;
};

// Whether the loops of a group, read by non-zero winding, enclose ground
// that no contour does: a loop running as a hole (`hole_ccw`: counter-
// clockwise) that meets another loop of the group, or that the others do
// not wind round against the holes' direction.
bool group_needs_union(const std::vector<ClosedLoop>& group, bool hole_ccw)
{
    const auto hole = [&](const ClosedLoop& l) { return hole_ccw ? l.area2 > 0 : l.area2 < 0; };
    if (std::none_of(group.begin(), group.end(), hole)) return false;
    if (group.size() == 1) return true;
    if (LoopsMeet(group).any()) return true;
    const LoopRays rays(group);
    for (size_t l = 0; l < group.size(); ++l) {
        if (!hole(group[l])) continue;
        const int w = rays.winding(group[l].p[0].x, group[l].p[0].y, int(l));
        if (hole_ccw ? w > -1 : w < 1) return true;
    }
    return false;
}

// The pools united into the region where they wind against the holes'
// direction at least once, appended to the layer; false when memory ran
// out (the pools are the layer's or freed either way).
bool append_united(PathLayer* result, const std::vector<PointPool*>& pools, bool inverted)
{
    PathLayer* region = layr_new(int(pools.size()));
    bool ok = region != nullptr;
    for (PointPool* p : pools) {
        if (inverted) pool_reverse(p);
        if (!ok || layr_append_pool(region, &p) < 0) {
            pool_free(p);
            ok = false;
        }
    }
    if (!ok) {
        if (region) layr_free(region);
        return false;
    }
    layr_unite_pools(&region);
    while (layr_pool_count(region) > 0) {
        PointPool* p = layr_pool(region, 0);
        layr_remove_pools(region, 0, 1);
        if (inverted) pool_reverse(p);
        if (layr_append_pool(result, &p) < 0) {
            pool_free(p);
            ok = false;
        }
    }
    layr_free(region);
    return ok;
}

}  // namespace

bool contour_settle_inward(PathLayer* result, double closed_tol, bool inverted)
{
    if (!result) return true;
    const std::vector<ClosedLoop> loops = closed_loops(result, closed_tol, true, true);
    const bool hole_ccw = !inverted;
    if (std::none_of(loops.begin(), loops.end(), [&](const ClosedLoop& l) { return hole_ccw ? l.area2 > 0 : l.area2 < 0; }))
        return true;
    const std::vector<int> group = box_groups(loops);
    std::vector<std::vector<ClosedLoop>> members(loops.size());
    for (size_t l = 0; l < loops.size(); ++l) members[size_t(group[l])].push_back(loops[l]);
    std::vector<PointPool*> to_unite;
    std::vector<int> united_group;
    for (size_t g = 0; g < members.size(); ++g)
        if (!members[g].empty() && group_needs_union(members[g], hole_ccw))
            for (const ClosedLoop& l : members[g]) {
                to_unite.push_back(l.pool);
                united_group.push_back(int(g));
            }
    if (to_unite.empty()) return true;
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
                           inverted) && ok;
        k = e;
    }
    return ok;
}
