// The region of loops that neither touch nor cross, without the overlay.
#include "geometry/overlayclear.h"

#include "geometry/overlay.h"
#include "geometry/pool.h"
#include "geometry/segpairs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace {

// A loop as the overlay takes it: its closing point repeating its first
// left out.
struct Loop {
    const PathPoint* p;
    int32_t n;
    int32_t first_seg;  // its segments' numbers: first_seg + k runs from point k to k + 1
    double x0, y0, x1, y1;
};

struct Seg {
    double ax, ay, bx, by;
    int32_t loop;
};

double orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Whether point (px, py) lies farther than `gap` from segment s, given
// d, the orientation of the point against the segment (which tells its
// distance from the segment's line at once where that is far).
bool apart(double px, double py, const Seg& s, double d, double len2, double gap)
{
    const double g2 = gap * gap;
    if (d * d > g2 * len2) return true;
    const double dx = s.bx - s.ax, dy = s.by - s.ay;
    double t = len2 > 0 ? ((px - s.ax) * dx + (py - s.ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = px - (s.ax + t * dx), ey = py - (s.ay + t * dy);
    return ex * ex + ey * ey > g2;
}

class ClearTest {
  public:
    // With first_against_rest only the first loop is tested against the
    // others, and those not against one another.
    explicit ClearTest(const std::vector<OvlLoopSpan>& spans, bool first_against_rest = false);
    // Whether every segment is longer than the gap, no two segments that
    // do not follow each other on a loop come nearer than it or cross,
    // and of two that follow each other neither comes back nearer than
    // the gap to the other.
    bool clear();
    const std::vector<Loop>& loops() const { return loops_; }
    double gap() const { return gap_; }

  private:
    static constexpr size_t MOST = 30000;  // segments tested at most
    bool pair_clear(int32_t s, int32_t t) const;
    bool clear_triangle(const Loop& l) const;

    std::vector<Loop> loops_;
    std::vector<Seg> seg_;
    double gap_ = 0;
    bool usable_ = true;
    // Of every loop: whether it is known to keep a gap from itself that
    // the overlay's tolerance here stays far below (its segments are then
    // not tested against one another).
    std::vector<char> known_;
    bool first_against_rest_ = false;
};

ClearTest::ClearTest(const std::vector<OvlLoopSpan>& spans, bool first_against_rest)
    : first_against_rest_(first_against_rest)
{
    // The overlay's tolerance is 1e-11 of the largest coordinate (at
    // least 1e-9); the gap is sixteen times it.
    double m = 1;
    int32_t segs = 0;
    size_t total = 0;
    for (const OvlLoopSpan& s : spans) total += size_t(std::max(s.n, 0));
    // Among very many segments the overlay, whose own search is as quick,
    // is left to tell.
    if (total > MOST) {
        usable_ = false;
        return;
    }
    loops_.reserve(spans.size());
    for (const OvlLoopSpan& s : spans) {
        int n = s.n;
        while (n > 1 && s.p[n - 1].x == s.p[0].x && s.p[n - 1].y == s.p[0].y) --n;
        if (n < 3) {
            usable_ = false;
            return;
        }
        Loop l{s.p, n, segs, s.p[0].x, s.p[0].y, s.p[0].x, s.p[0].y};
        for (int k = 0; k < n; ++k) {
            const double x = s.p[k].x, y = s.p[k].y;
            if (!std::isfinite(x) || !std::isfinite(y)) {
                usable_ = false;
                return;
            }
            l.x0 = std::min(l.x0, x);
            l.y0 = std::min(l.y0, y);
            l.x1 = std::max(l.x1, x);
            l.y1 = std::max(l.y1, y);
        }
        m = std::max(m, std::max(std::max(-l.x0, l.x1), std::max(-l.y0, l.y1)));
        segs += n;
        loops_.push_back(l);
    }
    gap_ = 16 * std::max(1e-9, m * 1e-11);
    // The overlay splits at places nearer than twice its tolerance, an
    // eighth of the gap: a loop known clear by a quarter of it is clear.
    seg_.resize(size_t(segs));
    for (size_t i = 0; i < loops_.size(); ++i) {
        const Loop& l = loops_[i];
        for (int32_t k = 0; k < l.n; ++k) {
            const PathPoint& a = l.p[k];
            const PathPoint& b = l.p[k + 1 < l.n ? k + 1 : 0];
            seg_[size_t(l.first_seg + k)] = Seg{a.x, a.y, b.x, b.y, int32_t(i)};
        }
        known_.push_back(spans[i].clear >= gap_ / 4 || clear_triangle(l));
        // The others than the first are only tested against it.
        if (first_against_rest_ && i > 0 && !known_.back()) usable_ = false;
    }
}

// Whether a loop is a triangle whose every corner lies farther than the
// gap from the side across from it (every pair of its sides follows each
// other).
bool ClearTest::clear_triangle(const Loop& l) const
{
    if (l.n != 3) return false;
    for (int k = 0; k < 3; ++k) {
        const PathPoint &p = l.p[k], &a = l.p[(k + 1) % 3], &b = l.p[(k + 2) % 3];
        const Seg s{a.x, a.y, b.x, b.y, 0};
        const double len2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
        if (!(len2 > gap_ * gap_) || !apart(p.x, p.y, s, orient(a.x, a.y, b.x, b.y, p.x, p.y), len2, gap_))
            return false;
    }
    return true;
}

bool ClearTest::pair_clear(int32_t s, int32_t t) const
{
    if (s > t) std::swap(s, t);
    const Seg& p = seg_[size_t(s)];
    const Seg& q = seg_[size_t(t)];
    const double d1 = orient(q.ax, q.ay, q.bx, q.by, p.ax, p.ay);
    const double d2 = orient(q.ax, q.ay, q.bx, q.by, p.bx, p.by);
    const double d3 = orient(p.ax, p.ay, p.bx, p.by, q.ax, q.ay);
    const double d4 = orient(p.ax, p.ay, p.bx, p.by, q.bx, q.by);
    const double lp2 = (p.bx - p.ax) * (p.bx - p.ax) + (p.by - p.ay) * (p.by - p.ay);
    const double lq2 = (q.bx - q.ax) * (q.bx - q.ax) + (q.by - q.ay) * (q.by - q.ay);
    if (p.loop == q.loop) {
        const Loop& l = loops_[size_t(p.loop)];
        // Segments that follow each other share a point: neither may come
        // back to the other.
        if (t == s + 1) return apart(p.ax, p.ay, q, d1, lq2, gap_) && apart(q.bx, q.by, p, d4, lp2, gap_);
        if (s == l.first_seg && t == l.first_seg + l.n - 1)
            return apart(p.bx, p.by, q, d2, lq2, gap_) && apart(q.ax, q.ay, p, d3, lp2, gap_);
    }
    // Crossing inside both (the overlay's test, in its order).
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return false;
    return apart(p.ax, p.ay, q, d1, lq2, gap_) && apart(p.bx, p.by, q, d2, lq2, gap_) &&
           apart(q.ax, q.ay, p, d3, lp2, gap_) && apart(q.bx, q.by, p, d4, lp2, gap_);
}

bool ClearTest::clear()
{
    if (!usable_) return false;
    if (loops_.empty()) return true;
    std::vector<segpairs::Chain> chains;
    const double gap2 = gap_ * gap_;
    for (size_t i = 0; i < loops_.size(); ++i) {
        const Loop& l = loops_[i];
        // Chains of one group are compared only where a group's own
        // segments need testing.
        segpairs::ChainSplit split(l.first_seg, first_against_rest_ ? int32_t(i > 0) : int32_t(i));
        for (int32_t k = l.first_seg; k < l.first_seg + l.n; ++k) {
            const Seg& s = seg_[size_t(k)];
            const double dx = s.bx - s.ax, dy = s.by - s.ay;
            // Segments of a chain are not compared: with every segment
            // longer than the gap, those that do not follow each other lie
            // farther apart than it, and those that do go the same way.
            if (!known_[i] && !(dx * dx + dy * dy > gap2)) return false;
            split.add(s.ax, s.ay, s.bx, s.by, chains);
        }
        split.finish(chains);
    }
    // Where no group needs its own segments tested, only chains of
    // different groups are compared.
    const bool across =
        first_against_rest_ ? known_[0] != 0 : std::all_of(known_.begin(), known_.end(), [](char k) { return k != 0; });
    bool ok = true;
    segpairs::find_pairs(
        chains, gap_, across,
        [this](int32_t k, double& ax, double& ay, double& bx, double& by) {
            const Seg& s = seg_[size_t(k)];
            ax = s.ax;
            ay = s.ay;
            bx = s.bx;
            by = s.by;
        },
        [&](int32_t k, int32_t l) {
            const int32_t a = seg_[size_t(k)].loop, b = seg_[size_t(l)].loop;
            if (a == b ? known_[size_t(a)] : first_against_rest_ && a > 0 && b > 0) return true;
            return ok = pair_clear(k, l);
        });
    return ok;
}

// Twice the signed area of a loop (positive counter-clockwise, y up).
double twice_area(const Loop& l)
{
    double a = 0;
    for (int32_t k = 0; k < l.n; ++k) {
        const PathPoint& p = l.p[k];
        const PathPoint& q = l.p[k + 1 < l.n ? k + 1 : 0];
        a += p.x * q.y - q.x * p.y;
    }
    return a;
}

// Whether the n points of a loop wind round the point (an odd number of
// crossings of a ray to the right); the point lies well apart from the
// loop.
bool surrounds(const PathPoint* p, int32_t n, double x, double y)
{
    bool in = false;
    for (int32_t k = 0; k < n; ++k) {
        const PathPoint& a = p[k];
        const PathPoint& b = p[k + 1 < n ? k + 1 : 0];
        if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    }
    return in;
}

bool surrounds(const Loop& l, double x, double y)
{
    return x >= l.x0 && x <= l.x1 && y >= l.y0 && y <= l.y1 && surrounds(l.p, l.n, x, y);
}

// A new pool of the loop's points as the overlay links it: from its first
// point on where the region lies to its right, else from its second
// point back round through the first; the codes as overlay_loop_pool
// writes them.
PointPool* loop_pool(const Loop& l, bool forward)
{
    const size_t n = size_t(l.n) + 1;
    PointPool* p = pool_new(int(n));
    PathPoint* d = p ? pool_append_room(p, int(n)) : nullptr;
    if (!d) {
        if (p) pool_free(p);
        return nullptr;
    }
    if (forward) {
        std::copy(l.p, l.p + l.n, d);
        d[n - 1] = l.p[0];
    } else {
        d[0] = l.p[1];
        d[1] = l.p[0];
        for (size_t k = 2; k < n; ++k) d[k] = l.p[n - k];
    }
    overlay_loop_pool_finish(p, n);
    return p;
}

}  // namespace

OvlClear overlay_clear_region(const std::vector<OvlLoopSpan>& spans, int sign, std::vector<PointPool*>& out,
                              double* gap)
{
    const size_t had = out.size();
    try {
        ClearTest test(spans);
        if (!test.clear()) return OvlClear::NOT_CLEAR;
        const std::vector<Loop>& loops = test.loops();
        const size_t n = loops.size();
        out.reserve(had + n);
        std::vector<int> wind(n);
        for (size_t i = 0; i < n; ++i) wind[i] = twice_area(loops[i]) < 0 ? 1 : -1;
        const auto inside = [sign](int w) { return sign * w >= 1; };
        for (size_t i = 0; i < n; ++i) {
            // The winding round the loop: that of the loops round it.
            int w_out = 0;
            const double x = loops[i].p[0].x, y = loops[i].p[0].y;
            for (size_t j = 0; j < n; ++j)
                if (j != i && surrounds(loops[j], x, y)) w_out += wind[j];
            const bool in_out = inside(w_out), in_in = inside(w_out + wind[i]);
            if (in_out == in_in) continue;
            // A clockwise loop has its inside to its right.
            PointPool* p = loop_pool(loops[i], wind[i] > 0 ? in_in : in_out);
            if (!p) throw std::bad_alloc();
            out.push_back(p);
        }
        if (gap) *gap = test.gap();
    } catch (const std::bad_alloc&) {
        for (size_t k = had; k < out.size(); ++k) pool_free(out[k]);
        out.resize(had);
        return OvlClear::NO_MEMORY;
    }
    return OvlClear::MADE;
}

bool overlay_loops_clear(const std::vector<OvlLoopSpan>& loops, bool first_against_rest)
{
    try {
        ClearTest test(loops, first_against_rest);
        return test.clear();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool overlay_loop_surrounds(const OvlLoopSpan& loop, double x, double y)
{
    return surrounds(loop.p, loop.n, x, y);
}
