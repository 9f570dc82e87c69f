// Pairs of segments whose boxes meet, found without trying every pair.
//
// The segments of a path are grouped into monotone chains: runs of
// connected segments that all go the same way in x and in y (each never
// back). A chain's box is the box of its two end points, and so is the
// box of any run of its segments, so two chains are compared by halving
// them until single segments remain, and only where the boxes of the
// halves meet. Segments of one chain never cross and never touch apart
// from their shared ends, so a chain is not compared with itself. The
// chains are swept by their left edge, so only chains whose x ranges
// meet are compared at all.
//
// Boxes are widened by a margin on every side; a pair is reported when
// the widened boxes meet (closed comparisons), each pair once.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace segpairs {

struct Box {
    double x0, y0, x1, y1;
};

// A run of segments first..last (inclusive, numbered by the caller) that
// goes one way in x and in y. `group` tells whose segments they are: the
// search can be asked to pair chains of different groups only.
struct Chain {
    int32_t first, last;
    int32_t group;
    Box box;
};

// The way a segment goes: 0 right and up (or not at all), 1 left and up,
// 2 left and down, 3 right and down.
inline int way(double dx, double dy)
{
    return dx >= 0 ? (dy >= 0 ? 0 : 3) : (dy >= 0 ? 1 : 2);
}

inline Box box_of(double ax, double ay, double bx, double by)
{
    return Box{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

inline bool meet(const Box& a, const Box& b, double margin)
{
    return a.x0 - margin <= b.x1 + margin && b.x0 - margin <= a.x1 + margin && a.y0 - margin <= b.y1 + margin &&
           b.y0 - margin <= a.y1 + margin;
}

// Splits the segments of one group, given one by one as they are made
// and numbered from `first` on, into chains: a segment that does not
// start where the one before it ends, or goes another way, starts a new
// chain.
class ChainSplit {
  public:
    ChainSplit(int32_t first, int32_t group) : group_(group), first_(first), start_(first), next_(first) {}
    void add(double ax, double ay, double bx, double by, std::vector<Chain>& out)
    {
        const int32_t k = next_++;
        const int w = way(bx - ax, by - ay);
        if (k > first_ && (w != w0_ || ax != ex_ || ay != ey_)) {
            out.push_back(Chain{start_, k - 1, group_, box_of(sx_, sy_, ex_, ey_)});
            start_ = k;
        }
        if (k == start_) {
            sx_ = ax;
            sy_ = ay;
        }
        w0_ = w;
        ex_ = bx;
        ey_ = by;
    }
    // The last chain, when there are segments.
    void finish(std::vector<Chain>& out) const
    {
        if (next_ > first_) out.push_back(Chain{start_, next_ - 1, group_, box_of(sx_, sy_, ex_, ey_)});
    }

  private:
    int32_t group_, first_, start_, next_;
    int w0_ = -1;
    double ex_ = 0, ey_ = 0;  // end of the segment before
    double sx_ = 0, sy_ = 0;  // start of the chain
};

// Splits segments first..last (inclusive) of one group into chains.
// seg(k, ax, ay, bx, by) gives segment k's ends.
template <class Seg>
void split_chains(int32_t first, int32_t last, int32_t group, Seg&& seg, std::vector<Chain>& out)
{
    ChainSplit split(first, group);
    for (int32_t k = first; k <= last; ++k) {
        double ax, ay, bx, by;
        seg(k, ax, ay, bx, by);
        split.add(ax, ay, bx, by, out);
    }
    split.finish(out);
}

// Sorts v by `less`, a strict total order. Where v holds a few ascending
// runs already (the chains of a path, and the pairs found among them,
// often come so), the runs are merged; otherwise v is sorted.
template <class T, class Less>
void sort_runs(std::vector<T>& v, Less less)
{
    constexpr size_t most_runs = 16;
    size_t runs[most_runs + 1];  // where the runs start, then the end
    size_t n = 1;
    runs[0] = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if (less(v[i], v[i - 1])) {
            if (n == most_runs) {
                std::sort(v.begin(), v.end(), less);
                return;
            }
            runs[n++] = i;
        }
    runs[n] = v.size();
    for (size_t r = 1; r < n; ++r)
        std::inplace_merge(v.begin(), v.begin() + long(runs[r]), v.begin() + long(runs[r + 1]), less);
}

namespace detail {

template <class Seg, class Pair>
struct Search {
    Seg& seg;
    Pair& pair;
    double margin;
    bool stopped = false;  // a pair callback that answers false stops the search

    Box range_box(int32_t lo, int32_t hi) const
    {
        double ax, ay, bx, by, cx, cy, dx, dy;
        seg(lo, ax, ay, bx, by);
        if (hi == lo) return box_of(ax, ay, bx, by);
        seg(hi, cx, cy, dx, dy);
        return box_of(ax, ay, dx, dy);
    }

    void report(int32_t a, int32_t b)
    {
        if constexpr (std::is_same_v<decltype(pair(a, b)), bool>)
            stopped = !pair(a, b);
        else
            pair(a, b);
    }

    // Segments lo_a..hi_a of one chain against lo_b..hi_b of another.
    void halves(int32_t lo_a, int32_t hi_a, const Box& box_a, int32_t lo_b, int32_t hi_b, const Box& box_b)
    {
        if (stopped || !meet(box_a, box_b, margin)) return;
        const bool one_a = lo_a == hi_a, one_b = lo_b == hi_b;
        if (one_a && one_b) {
            report(lo_a, lo_b);
            return;
        }
        if (!one_a && (one_b || hi_a - lo_a >= hi_b - lo_b)) {
            const int32_t mid = lo_a + (hi_a - lo_a) / 2;
            halves(lo_a, mid, range_box(lo_a, mid), lo_b, hi_b, box_b);
            halves(mid + 1, hi_a, range_box(mid + 1, hi_a), lo_b, hi_b, box_b);
        } else {
            const int32_t mid = lo_b + (hi_b - lo_b) / 2;
            halves(lo_a, hi_a, box_a, lo_b, mid, range_box(lo_b, mid));
            halves(lo_a, hi_a, box_a, mid + 1, hi_b, range_box(mid + 1, hi_b));
        }
    }
};

}  // namespace detail

// Calls pair(k, l) for every pair of segments k, l of different chains
// (of different groups with across_groups_only) whose boxes, widened by
// the margin, meet; each pair once, k of the chain that comes first in the
// sweep (until a pair callback that answers bool answers false). Many
// chains are swept in strips of y: a chain is listed in every
// strip its widened box meets, and a pair of chains is taken in the strip
// where the overlap of their widened boxes in y begins, so chains that lie
// one above the other are never compared. The calls depend on the chains
// and the segments alone.
template <class Seg, class Pair>
void find_pairs(std::vector<Chain>& chains, double margin, bool across_groups_only, Seg&& seg, Pair&& pair)
{
    const size_t nc = chains.size();
    std::vector<int32_t> order(nc);
    bool placed = true;  // every chain has a left edge
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = int32_t(i);
        placed = placed && chains[i].box.x0 == chains[i].box.x0;
    }
    auto by_left = [&](int32_t a, int32_t b) {
        const double xa = chains[size_t(a)].box.x0, xb = chains[size_t(b)].box.x0;
        return xa != xb ? xa < xb : a < b;
    };
    if (placed)
        sort_runs(order, by_left);
    else
        std::sort(order.begin(), order.end(), by_left);
    // The strips: about one for every eight chains, fewer when the chains
    // would be listed far more often than once.
    double ylo = 0, yhi = 0;
    bool finite = nc > 0;
    for (size_t i = 0; i < nc && finite; ++i) {
        const Box& b = chains[i].box;
        finite = std::isfinite(b.y0) && std::isfinite(b.y1) && std::isfinite(b.x0) && std::isfinite(b.x1);
        ylo = i ? std::min(ylo, b.y0 - margin) : b.y0 - margin;
        yhi = i ? std::max(yhi, b.y1 + margin) : b.y1 + margin;
    }
    size_t ns = finite && nc >= 64 && yhi > ylo ? nc / 8 : 1;
    // The strips per unit of y (a strip is found by a multiplication: any
    // rule that grows with y tells the strips apart).
    double per_h = 1;
    auto strip = [&](double y) {
        const double c = (y - ylo) * per_h;
        if (!(c >= 0)) return size_t(0);
        return c >= double(ns) ? ns - 1 : size_t(c);
    };
    for (; ns > 1; ns /= 2) {
        per_h = double(ns) / (yhi - ylo);
        size_t total = 0;
        for (const Chain& c : chains) total += strip(c.box.y1 + margin) - strip(c.box.y0 - margin) + 1;
        if (total <= 2 * nc + 64) break;
    }
    if (ns <= 1) {
        ns = 1;
        per_h = 1;
    }
    std::vector<int32_t> start(ns + 1, 0), listed;
    for (const Chain& c : chains)
        for (size_t k = strip(c.box.y0 - margin); k <= strip(c.box.y1 + margin); ++k) ++start[k + 1];
    for (size_t k = 1; k <= ns; ++k) start[k] += start[k - 1];
    listed.resize(size_t(start[ns]));
    {
        std::vector<int32_t> at(start.begin(), start.end() - 1);
        for (int32_t i : order) {
            const Chain& c = chains[size_t(i)];
            for (size_t k = strip(c.box.y0 - margin); k <= strip(c.box.y1 + margin); ++k)
                listed[size_t(at[k]++)] = i;
        }
    }
    detail::Search<Seg, Pair> s{seg, pair, margin};
    for (size_t k = 0; k < ns && !s.stopped; ++k) {
        for (int32_t i = start[k]; i < start[k + 1] && !s.stopped; ++i) {
            const Chain& a = chains[size_t(listed[size_t(i)])];
            for (int32_t j = i + 1; j < start[k + 1]; ++j) {
                const Chain& b = chains[size_t(listed[size_t(j)])];
                if (b.box.x0 - margin > a.box.x1 + margin) break;
                if (across_groups_only && a.group == b.group) continue;
                if (b.box.y0 - margin > a.box.y1 + margin || a.box.y0 - margin > b.box.y1 + margin) continue;
                if (ns > 1 && strip(std::max(a.box.y0, b.box.y0) - margin) != k) continue;
                s.halves(a.first, a.last, a.box, b.first, b.last, b.box);
            }
        }
    }
}

}  // namespace segpairs
