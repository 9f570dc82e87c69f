#include "geometry/contlayer.h"

#include "geometry/bands.h"
#include "geometry/plane.h"
#include "geometry/pool.h"
#include "geometry/segpairs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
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

    // The loops other than loop `skip` that wind round (x, y) an odd
    // number of times, in their order.
    void enclosing(double x, double y, int skip, std::vector<int32_t>& out) const
    {
        out.clear();
        const auto add = [&](int32_t l) {
            const ClosedLoop& loop = loops_[size_t(l)];
            if (l != skip && geo_point_in_box(x, y, loop.box) && (loop_winding(loop, x, y) & 1)) out.push_back(l);
        };
        if (loops_.size() > MANY)
            by_x_.query(x, add);
        else
            for (int32_t l = 0; l < int32_t(loops_.size()); ++l) add(l);
        std::sort(out.begin(), out.end());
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

// The point that stretch t of `samples` along loop l is judged at: just
// inside its first segment of some length, and (when `clear`) of one along
// whose middle no other loop's outline runs. There (a hole sharing a
// stretch of its outline's side) the point lies inside or outside that
// loop by chance, a millionth off its outline, and tells nothing of the
// nesting: it lies clear where the other loops wind round it as round its
// mirror image just outside loop l. The winding of the others in *w.
bool stretch_point(const LoopRays& rays, const ClosedLoop& loop, int l, int t, int samples, bool clear, double* x,
                   double* y, int* w)
{
    const int segs = loop.segments();
    const int step = std::max(1, segs / samples);
    const int end = std::min(segs, (t + 1) * step);
    for (int s = t * step; s < end; ++s) {
        if (!point_inside(loop, s, x, y)) continue;
        *w = rays.winding(*x, *y, l);
        const PathPoint &a = loop.at(s), &b = loop.at(s + 1);
        if (!clear || rays.winding(a.x + b.x - *x, a.y + b.y - *y, l) == *w) return true;
    }
    return false;
}

// Whether loop l lies inside an odd number of the others, judged at up to
// `samples` points spread along it, clear of the others' outlines (or, on
// a loop that runs along others all the way, at the first point of each
// stretch): 1 or 0, -1 where the points disagree (the loop overlaps
// another rather than nesting).
int nesting_parity(const LoopRays& rays, const std::vector<ClosedLoop>& loops, int l, int samples)
{
    const ClosedLoop& loop = loops[size_t(l)];
    int parity = -2;
    for (bool clear : {true, false}) {
        for (int t = 0; t < samples; ++t) {
            double x, y;
            int w;
            if (!stretch_point(rays, loop, l, t, samples, clear, &x, &y, &w)) continue;
            if (parity == -2)
                parity = w & 1;
            else if (parity != (w & 1))
                return -1;
        }
        if (parity != -2) return parity;
    }
    return 0;
}

// Whether the same loops enclose loop l at up to `samples` points spread
// along it, as the loops round a hole do. A loop that overlaps several
// others so that each of its points lies in one of them (a ring laid
// over two shapes) lies inside an odd number of loops all along, but not
// inside the same ones: it is an outline of its own.
bool same_enclosure(const LoopRays& rays, const std::vector<ClosedLoop>& loops, int l, int samples)
{
    const ClosedLoop& loop = loops[size_t(l)];
    std::vector<int32_t> first, here;
    bool any = false;
    // Judged clear of the others' outlines, as the nesting is.
    for (bool clear : {true, false}) {
        for (int t = 0; t < samples; ++t) {
            double x, y;
            int w;
            if (!stretch_point(rays, loop, l, t, samples, clear, &x, &y, &w)) continue;
            rays.enclosing(x, y, l, any ? here : first);
            if (any && here != first) return false;
            any = true;
        }
        if (any) break;
    }
    return true;
}

// The side of the line a b that c lies on: 1 left, -1 right, 0 on it.
int side_of(const PathPoint& a, const PathPoint& b, const PathPoint& c)
{
    const double t = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return t > 0 ? 1 : t < 0 ? -1 : 0;
}

// Whether the segments a b and c d cross: each has an end on either side
// of the other. (Segments that only touch, as the loops of a traced
// picture do at a pixel's corner, or that run along each other do not.)
bool segments_cross(const PathPoint& a, const PathPoint& b, const PathPoint& c, const PathPoint& d)
{
    return side_of(a, b, c) * side_of(a, b, d) < 0 && side_of(c, d, a) * side_of(c, d, b) < 0;
}

// Whether the outlines of two loops cross: then neither lies wholly
// inside the other, whatever the points a ray asks about say (a corner of
// one reaching out of the other between them). Loops that only touch (a
// hole touching its outline, traced loops meeting at a pixel's corner)
// still nest.
bool loops_meet(const ClosedLoop& a, const ClosedLoop& b)
{
    if (a.box.right < b.box.left || b.box.right < a.box.left || a.box.top < b.box.bottom ||
        b.box.top < a.box.bottom)
        return false;
    const int na = a.segments();
    const auto seg = [&](int32_t k, double& ax, double& ay, double& bx, double& by) {
        const ClosedLoop& l = k < na ? a : b;
        const int s = k < na ? k : k - na;
        const PathPoint &p = l.at(s), &q = l.at(s + 1);
        ax = p.x, ay = p.y, bx = q.x, by = q.y;
    };
    std::vector<segpairs::Chain> chains;
    segpairs::split_chains(0, na - 1, 0, seg, chains);
    segpairs::split_chains(na, na + b.segments() - 1, 1, seg, chains);
    bool meet = false;
    segpairs::find_pairs(chains, 0, true, seg, [&](int32_t k, int32_t m) {
        if (meet) return;
        const int i = k < na ? k : m, j = (k < na ? m : k) - na;
        meet = segments_cross(a.at(i), a.at(i + 1), b.at(j), b.at(j + 1));
    });
    return meet;
}

// Whether loop l's outline crosses that of any other loop whose box
// meets its box.
bool meets_another(const std::vector<ClosedLoop>& loops, int l)
{
    for (size_t m = 0; m < loops.size(); ++m)
        if (int(m) != l && loops_meet(loops[size_t(l)], loops[m])) return true;
    return false;
}

// The outline that holds hole l, judged at up to `samples` points just
// inside it by the loops round every one of them (`outline` tells which
// loops run as the rule's outlines do): where those loops fill the hole's
// ground more than once (a hole that another outline covers whole, which
// the drawing fills), HOLE_COVERED; else the smallest outline among them,
// when the hole's own outline crosses none of theirs; else -1 (a hole that
// no one outline holds all along).
int hole_owner(const LoopRays& rays, const std::vector<ClosedLoop>& loops, const std::vector<char>& outline, int l,
               int samples)
{
    const ClosedLoop& loop = loops[size_t(l)];
    const int segs = loop.segments();
    const int step = std::max(1, segs / samples);
    std::vector<int32_t> common, here;
    bool any = false;
    for (int t = 0; t < samples; ++t) {
        double x, y;
        int s = t * step;
        while (s < std::min(segs, (t + 1) * step) && !point_inside(loop, s, &x, &y)) ++s;
        if (s >= std::min(segs, (t + 1) * step)) continue;
        rays.enclosing(x, y, l, here);
        if (any) {
            std::vector<int32_t> both;
            std::set_intersection(common.begin(), common.end(), here.begin(), here.end(), std::back_inserter(both));
            common.swap(both);
        } else {
            common = here;
            any = true;
        }
        if (common.empty()) return -1;
    }
    int best = -1, fill = 0;
    for (int32_t m : common) {
        if (loops_meet(loop, loops[size_t(m)])) return -1;
        fill += outline[size_t(m)] ? 1 : -1;
        if (outline[size_t(m)] &&
            (best < 0 || std::fabs(loops[size_t(m)].area2) < std::fabs(loops[size_t(best)].area2)))
            best = m;
    }
    return fill >= 2 ? HOLE_COVERED : best;
}

}  // namespace

bool contour_orient_closed(PathLayer* layer, double closed_tol, bool rule_given, bool inverted,
                           const std::vector<DRect>& boxes, std::vector<char>& ccw, std::vector<int>* owner)
{
    ccw.assign(size_t(layer ? layr_pool_count(layer) : 0), 0);
    if (owner) owner->assign(ccw.size(), -1);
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
        // The direction of the outer paths, by the area all the paths
        // enclose together: a hole lies inside its outline and so takes
        // less than the outline gives (or adds to it, where it runs as
        // the outlines do). (The outer paths alone, judged by one ray
        // each, would leave out outlines that overlap one another, and
        // let a hole they both cross decide.)
        double sum = 0;
        for (int l = 0; l < count; ++l) sum += loops[size_t(l)].area2;
        inverted = sum > 0;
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
        // A hole by its nesting: only where the same loops hold it all along.
        if (count > 1 && parity[size_t(l)] == 1 && !same_enclosure(*rays, loops, l, 16)) continue;
        // Nor where its outline crosses another's: it overlaps that one.
        if (count > 1 && meets_another(loops, l)) continue;
        turn.push_back(loop.pool);
        ccw[size_t(index[size_t(l)])] = loop.area2 < 0;
    }
    for (PointPool* p : turn) pool_reverse(p);
    if (owner && count > 1) {
        // Each hole's outline, by the loops as they now run.
        std::vector<char> outline(static_cast<size_t>(count), 0);
        for (int l = 0; l < count; ++l) outline[size_t(l)] = ccw[size_t(index[size_t(l)])] == char(inverted);
        for (int l = 0; l < count; ++l) {
            if (outline[size_t(l)] || loops[size_t(l)].area2 == 0) continue;
            const int m = hole_owner(*rays, loops, outline, l, 16);
            if (m != -1) (*owner)[size_t(index[size_t(l)])] = m >= 0 ? index[size_t(m)] : m;
        }
    }
    return inverted;
}
