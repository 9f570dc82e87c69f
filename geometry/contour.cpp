// The trimming of raw offset lines: a raw line is split at its
// self-crossings and the stretches that bound the offset region are kept
// (closed lines by their winding, open ones by the running crossing
// count). The file form of the contour engine trims its raw lines here;
// the layer offset itself (offset.cpp) unites its raw lines by winding.
#include "geometry/contour.h"

#include "core/log.h"
#include "geometry/bands.h"
#include "geometry/plane.h"
#include "geometry/pool.h"
#include "geometry/poolcross.h"
#include "geometry/seggrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

constexpr double PI = 3.14159265359;
constexpr double TWO_PI = 6.28318530718;
constexpr double TINY_LOOP_AREA = 1e-4;  // mm^2

// Twice the area a loop of m points encloses, positive where it runs
// counter-clockwise (y up): the sum of (x_prev - x) (y_prev + y), the closing
// segment included.
double twice_area_ccw(const PathPoint* p, size_t m)
{
    double a = 0;
    for (size_t t = 1; t < m; ++t) a += (p[t - 1].x - p[t].x) * (p[t - 1].y + p[t].y);
    if (m > 0) a += (p[m - 1].x - p[0].x) * (p[m - 1].y + p[0].y);
    return a;
}

double normal_angle(double a)
{
    while (a > PI) a -= TWO_PI;
    while (a < -PI) a += TWO_PI;
    return a;
}

struct SegBox {
    double minx, miny, maxx, maxy;
};

// How near two segments may pass and still be tested for crossings: the
// raw points of two offset lines that run along one another (a notch
// folded flat) differ in their last digits, and boxes that miss each other
// by those digits would hide an overlap that the line's trimming needs.
constexpr double TOUCH = 1e-9;

bool boxes_meet(const SegBox& a, const SegBox& b)
{
    return b.minx <= a.maxx + TOUCH && b.maxx >= a.minx - TOUCH && b.miny <= a.maxy + TOUCH && b.maxy >= a.miny - TOUCH;
}

// Two segments on one line (both vertical, or of one slope and through
// the same points) that overlap: every end of one that lies on the other
// is recorded, so that both are split where their overlap begins and
// ends. False when the segments are not collinear.
bool collinear_overlap(const std::vector<PathPoint>& p, const LineEq& li, const LineEq& lj, int i, int ei, int j,
                       int ej, ContourTrimState& st)
{
    const PathPoint& a0 = p[i];
    const PathPoint& a1 = p[ei];
    const PathPoint& b0 = p[j];
    const PathPoint& b1 = p[ej];
    // Distance of a point from the line through a0, a1.
    auto off = [&](const PathPoint& q) {
        double dx = a1.x - a0.x, dy = a1.y - a0.y;
        double len = std::hypot(dx, dy);
        if (len == 0) return std::hypot(q.x - a0.x, q.y - a0.y);
        return std::fabs((q.x - a0.x) * dy - (q.y - a0.y) * dx) / len;
    };
    if (li.vertical != lj.vertical) return false;
    if (!li.vertical && std::fabs(li.slope - lj.slope) >= 0.0001) return false;
    if (off(b0) > 1e-9 || off(b1) > 1e-9) return false;
    // Position along the common line.
    const bool by_y = li.vertical;
    auto along = [by_y](const PathPoint& q) { return by_y ? q.y : q.x; };
    double lo_i = std::min(along(a0), along(a1)), hi_i = std::max(along(a0), along(a1));
    double lo_j = std::min(along(b0), along(b1)), hi_j = std::max(along(b0), along(b1));
    PathPoint found[4] = {};
    int nfound = 0;
    auto take = [&](const PathPoint& q, double lo, double hi) {
        double t = along(q);
        if (t < lo || t > hi) return;
        for (int k = 0; k < nfound; ++k)
            if (found[k].x == q.x && found[k].y == q.y) return;
        found[nfound++] = q;
    };
    take(b0, lo_i, hi_i);
    take(b1, lo_i, hi_i);
    take(a0, lo_j, hi_j);
    take(a1, lo_j, hi_j);
    for (int k = 0; k < nfound; ++k) contour_add_crossing(found[k].x, found[k].y, &st);
    return true;
}

// Tests one pair of segments (i < j) and records their crossings.
void test_pair(const std::vector<PathPoint>& p, const LineEq& li, const LineEq& lj, const SegBox& bi, const SegBox& bj,
               int i, int ei, int j, int ej, ContourTrimState& st)
{
    st.seg_i = i;
    st.seg_j = j;
    st.ax = p[i].x;
    st.ay = p[i].y;
    st.bx = p[j].x;
    st.by = p[j].y;
    st.angle_i = li.angle;
    st.angle_j = lj.angle;
    double x, y;
    if (st.overlaps) {
        // Closed lines: the crossing of the segments themselves, from
        // their end points (the slope form loses nearly vertical segments
        // that cross at a small angle).
        if (collinear_overlap(p, li, lj, i, ei, j, ej, st)) return;
        const PathPoint& a = p[i];
        const PathPoint& b = p[ei];
        const PathPoint& c = p[j];
        const PathPoint& e = p[ej];
        double rx = b.x - a.x, ry = b.y - a.y;
        double sx = e.x - c.x, sy = e.y - c.y;
        double denom = rx * sy - ry * sx;
        if (denom == 0) return;
        double qx = c.x - a.x, qy = c.y - a.y;
        double t = (qx * sy - qy * sx) / denom;
        double u = (qx * ry - qy * rx) / denom;
        const double slack = 1e-12;
        if (t < -slack || t > 1 + slack || u < -slack || u > 1 + slack) return;
        t = std::clamp(t, 0.0, 1.0);
        contour_add_crossing(a.x + t * rx, a.y + t * ry, &st);
        return;
    }
    if (li.vertical && lj.vertical) {
        log_trace("two lines are parallel 1");
        if (bi.miny >= bj.miny && bi.miny <= bj.maxy) contour_add_crossing(bi.minx, bi.miny, &st);
        if (bi.maxy >= bj.miny && bi.maxy <= bj.maxy) contour_add_crossing(bi.maxx, bi.maxy, &st);
        return;
    }
    if (li.vertical) {
        x = bi.minx;
        y = lj.slope * x + lj.intercept;
    } else if (lj.vertical) {
        x = p[j].x;
        y = li.slope * x + li.intercept;
    } else {
        if (std::fabs(li.slope - lj.slope) < 0.0001) return;
        x = (lj.intercept - li.intercept) / (li.slope - lj.slope);
        y = lj.slope * x + lj.intercept;
    }
    auto inside = [x, y](const SegBox& b) {
        return b.minx - 0.001 <= x && x < b.maxx + 0.001 && b.miny - 0.001 <= y && y < b.maxy + 0.001;
    };
    if (inside(bi) && inside(bj)) contour_add_crossing(x, y, &st);
}

// The segments of a raw offset line: their boxes, and the runs of
// segments that go one way in x and in y (neither turns back). Two
// segments of one run that are not neighbours never meet: their boxes
// could only touch where a segment between them had no length, and such a
// segment is a run of its own. The crossing search pairs runs whose boxes
// meet and halves them down to single segments. The lines through the
// segments are made when a pair is tested, the bands for the winding when
// there are crossings to judge.
struct RawLine {
    struct Run {
        int first, last;  // segments
    };
    std::unique_ptr<LineEq[]> lines;  // made when first asked for
    std::vector<char> have_line;
    std::vector<SegBox> box;
    std::vector<int> end;  // index of each segment's end point
    int wrap = -1;         // the segment that ends at the first point, or -1
    std::vector<Run> runs;
    SegmentBands rows, cols;  // the segments by bands of y and of x, for the winding

    void build(const std::vector<PathPoint>& p, bool closed)
    {
        const int n = static_cast<int>(p.size());
        const int segs = n - 1;
        lines.reset(new LineEq[size_t(segs)]);
        have_line.assign(segs, 0);
        box.resize(segs);
        end.resize(segs);
        for (int s = 0; s < segs; ++s) {
            int e = s + 1;
            if (closed && e == n - 1) e = 0;
            end[s] = e;
            if (e == 0) wrap = s;
            const PathPoint& a = p[s];
            const PathPoint& b = p[e];
            SegBox& bb = box[s];
            bb.minx = std::min(a.x, b.x);
            bb.maxx = std::max(a.x, b.x);
            bb.miny = std::min(a.y, b.y);
            bb.maxy = std::max(a.y, b.y);
        }
        build_runs(p);
    }

    // The box of segments s to t of one run: that of its two ends.
    SegBox run_box(const std::vector<PathPoint>& p, int s, int t) const
    {
        const PathPoint& a = p[size_t(s)];
        const PathPoint& b = p[size_t(end[size_t(t)])];
        return SegBox{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }

    const LineEq& line(const std::vector<PathPoint>& p, int s)
    {
        if (!have_line[size_t(s)]) {
            geo_line_through(&lines[size_t(s)], &p[size_t(s)], &p[size_t(end[size_t(s)])]);
            have_line[size_t(s)] = 1;
        }
        return lines[size_t(s)];
    }

    void build_runs(const std::vector<PathPoint>& p)
    {
        const int segs = static_cast<int>(box.size());
        runs.clear();
        int s = 0;
        while (s < segs) {
            const int first = s;
            int sx = 0, sy = 0;
            for (; s < segs; ++s) {
                const double dx = p[size_t(end[size_t(s)])].x - p[size_t(s)].x;
                const double dy = p[size_t(end[size_t(s)])].y - p[size_t(s)].y;
                if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0)) {
                    if (s == first) ++s;  // alone
                    break;
                }
                const int gx = dx > 0 ? 1 : dx < 0 ? -1 : 0;
                const int gy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
                if ((gx != 0 && sx != 0 && gx != sx) || (gy != 0 && sy != 0 && gy != sy)) break;
                if (gx != 0) sx = gx;
                if (gy != 0) sy = gy;
            }
            runs.push_back(Run{first, s - 1});
        }
    }

    // The bands for `queries` winding numbers: about sqrt(queries *
    // segments / (1 + spans)) of them on each axis (spans: the segments'
    // extents added up over the line's), which balances the listing of
    // the segments against the segments each query walks through. A line
    // with few crossings to judge gets few bands.
    void build_bands(size_t queries)
    {
        const size_t segs = box.size();
        double x0 = GEO_BIG, x1 = -GEO_BIG, y0 = GEO_BIG, y1 = -GEO_BIG, xs = 0, ys = 0;
        for (const SegBox& b : box) {
            x0 = std::min(x0, b.minx);
            x1 = std::max(x1, b.maxx);
            y0 = std::min(y0, b.miny);
            y1 = std::max(y1, b.maxy);
            xs += b.maxx - b.minx;
            ys += b.maxy - b.miny;
        }
        const auto per_segment = [&](double lo, double hi, double spans) {
            const double reach = hi > lo ? spans / (hi - lo) : 0;
            const double bands = std::sqrt(double(queries) * double(segs) / (1 + reach));
            return segs ? std::clamp(bands / double(segs), 0.0, 4.0) : 4.0;
        };
        const double by_y = per_segment(y0, y1, ys), by_x = per_segment(x0, x1, xs);
        rows.build(segs, [&](size_t s, double& lo, double& hi) {
            lo = box[s].miny;
            hi = box[s].maxy;
            return true;
        }, by_y);
        cols.build(segs, [&](size_t s, double& lo, double& hi) {
            lo = box[s].minx;
            hi = box[s].maxx;
            return true;
        }, by_x);
    }

    // The winding numbers of the line round two points, counter-clockwise
    // positive: signed crossings of the ray towards growing x, among the
    // segments listed in the band of y. The ray runs upwards instead where
    // the band of x lists fewer segments (outlines long in x, such as a
    // comb's row of teeth). Two points that share their bands (the two
    // sides of one stretch) are counted in one pass over the band.
    void winding(const std::vector<PathPoint>& p, const double (&x)[2], const double (&y)[2], int (&w)[2]) const
    {
        w[0] = w[1] = 0;
        const bool up[2] = {cols.listed(x[0]) < rows.listed(y[0]), cols.listed(x[1]) < rows.listed(y[1])};
        const bool shared = up[0] == up[1] && rows.same_band(y[0], y[1]) && cols.same_band(x[0], x[1]);
        for (int k = 0; k < 2; ++k) {
            if (k == 1 && shared) break;
            const int only = shared ? -1 : k;
            if (up[k])
                cols.query(x[k], [&](int32_t s) { count_rays<true>(p, s, x, y, only, w); });
            else
                rows.query(y[k], [&](int32_t s) { count_rays<false>(p, s, x, y, only, w); });
        }
    }

  private:
    int end_of(int32_t s) const { return s == wrap ? 0 : s + 1; }

    // Segment s's crossing of the rays from the points (point `only`, or
    // both when it is -1), towards growing y when `Up`, else towards
    // growing x. The crossing is worked out only where the segment's
    // extent along the ray holds the point.
    template <bool Up>
    void count_rays(const std::vector<PathPoint>& p, int32_t s, const double (&x)[2], const double (&y)[2], int only,
                    int (&w)[2]) const
    {
        const auto along = [](const PathPoint& q) { return Up ? q.y : q.x; };
        const auto across = [](const PathPoint& q) { return Up ? q.x : q.y; };
        const PathPoint& a = p[size_t(s)];
        const PathPoint& b = p[size_t(end_of(s))];
        const double lo = std::min(along(a), along(b)), hi = std::max(along(a), along(b));
        for (int k = only < 0 ? 0 : only; k <= (only < 0 ? 1 : only); ++k) {
            const double at = Up ? y[k] : x[k], off = Up ? x[k] : y[k];
            const bool ascending = across(a) <= off && off < across(b);
            const bool descending = across(b) <= off && off < across(a);
            if (!ascending && !descending) continue;
            if (hi <= at) continue;  // behind the point
            if (lo <= at) {
                double c = along(a) + (off - across(a)) * (along(b) - along(a)) / (across(b) - across(a));
                c = std::clamp(c, lo, hi);
                if (c <= at) continue;
            }
            // Rightwards a rising segment counts +1; upwards one running
            // towards smaller x does.
            w[k] += (Up ? descending : ascending) ? 1 : -1;
        }
    }
};

// Tests every pair of non-neighbouring segments, one from segments a0 to
// a1 of a run, one from b0 to b1 of another, whose boxes meet: the longer
// part is halved while the boxes of the two parts meet.
void search_runs(const std::vector<PathPoint>& p, bool closed, RawLine& g, int a0, int a1, int b0, int b1,
                 ContourTrimState& st)
{
    const SegBox ba = g.run_box(p, a0, a1);
    const SegBox bb = g.run_box(p, b0, b1);
    if (!boxes_meet(ba, bb) || st.failed) return;
    if (a0 == a1 && b0 == b1) {
        const int i = std::min(a0, b0);
        const int j = std::max(a0, b0);
        const int segs = static_cast<int>(g.box.size());
        if (j < i + 2) return;                          // neighbours
        if (closed && i == 0 && j == segs - 1) return;  // neighbours across the closing point
        test_pair(p, g.line(p, i), g.line(p, j), g.box[size_t(i)], g.box[size_t(j)], i, g.end[size_t(i)], j,
                  g.end[size_t(j)], st);
        return;
    }
    if (a1 - a0 >= b1 - b0) {
        const int m = a0 + (a1 - a0) / 2;
        search_runs(p, closed, g, a0, m, b0, b1, st);
        search_runs(p, closed, g, m + 1, a1, b0, b1, st);
    } else {
        const int m = b0 + (b1 - b0) / 2;
        search_runs(p, closed, g, a0, a1, b0, m, st);
        search_runs(p, closed, g, a0, a1, m + 1, b1, st);
    }
}

struct Placed {
    SegBox box;
    int32_t run;
};

// Sorts items by a number (key(item)): counted into as many columns as
// there are items, each column then sorted. Items of equal numbers come
// in no particular order.
template <class T, class Key>
void sort_by_number(std::vector<T>& v, Key key)
{
    const size_t n = v.size();
    if (n < 2) return;
    double lo = GEO_BIG, hi = -GEO_BIG;
    for (const T& t : v) {
        lo = std::min(lo, key(t));
        hi = std::max(hi, key(t));
    }
    const double width = (hi - lo) / double(n);
    auto column = [&](double x) {
        const double c = width > 0 ? (x - lo) / width : 0;
        return c >= 0 && c < double(n) ? size_t(c) : c >= double(n) ? n - 1 : 0;
    };
    std::vector<uint32_t> start(n + 1, 0);
    for (const T& t : v) ++start[column(key(t)) + 1];
    for (size_t c = 0; c < n; ++c) start[c + 1] += start[c];
    std::vector<T> sorted(n);
    std::vector<uint32_t> at(start.begin(), start.end() - 1);
    for (const T& t : v) sorted[at[column(key(t))]++] = t;
    for (size_t c = 0; c < n; ++c)
        if (start[c + 1] - start[c] > 1)
            std::sort(sorted.begin() + start[c], sorted.begin() + start[c + 1],
                      [&](const T& a, const T& b) { return key(a) < key(b); });
    v.swap(sorted);
}

// Finds the crossings of every pair of non-neighbouring segments whose
// boxes meet, each pair tested once: the runs in order of their left
// ends, each paired with the runs that start within its extent in x.
void find_crossings(const std::vector<PathPoint>& p, bool closed, RawLine& g, ContourTrimState& st)
{
    const size_t nruns = g.runs.size();
    std::vector<Placed> rb(nruns);
    for (size_t r = 0; r < nruns; ++r)
        rb[r] = Placed{g.run_box(p, g.runs[r].first, g.runs[r].last), static_cast<int32_t>(r)};
    sort_by_number(rb, [](const Placed& r) { return r.box.minx; });
    for (size_t k = 0; k < nruns && !st.failed; ++k) {
        const SegBox& a = rb[k].box;
        for (size_t l = k + 1; l < nruns && rb[l].box.minx <= a.maxx + TOUCH; ++l) {
            const SegBox& b = rb[l].box;
            if (!boxes_meet(a, b)) continue;
            const RawLine::Run& r = g.runs[size_t(rb[k].run)];
            const RawLine::Run& q = g.runs[size_t(rb[l].run)];
            search_runs(p, closed, g, r.first, r.last, q.first, q.last, st);
        }
    }
}

// The order in which the crossings are listed before they are sorted along
// the line, which decides the order of entries that fall at one place on
// one segment: a grid of cells about as large as a segment (never more of
// them than about four per segment) over the line's box, row by row; each
// pair of segments in the cell that holds the lower left corner of the
// overlap of their boxes, in the order of their numbers.
struct ListingOrder {
    double x0 = GEO_BIG, y0 = GEO_BIG, cell = 1;
    int64_t nx = 1, ny = 1;

    explicit ListingOrder(const std::vector<SegBox>& box)
    {
        const int segs = static_cast<int>(box.size());
        double x1 = -GEO_BIG, y1 = -GEO_BIG;
        double span = 0;
        for (const SegBox& bb : box) {
            x0 = std::min(x0, bb.minx);
            y0 = std::min(y0, bb.miny);
            x1 = std::max(x1, bb.maxx);
            y1 = std::max(y1, bb.maxy);
            span += std::max(bb.maxx - bb.minx, bb.maxy - bb.miny);
        }
        const double w = x1 - x0;
        const double h = y1 - y0;
        cell = std::max(span / segs, std::sqrt(std::max(w * h, 1e-12) / segs));
        if (!(cell > 0)) cell = 1;
        auto along = [this](double len) {
            return std::min<int64_t>(static_cast<int64_t>(len / cell) + 1, int64_t(1) << 20);
        };
        nx = along(w);
        ny = along(h);
        while (nx * ny > 4 * static_cast<int64_t>(segs) + 16) {
            cell *= 1.5;
            nx = along(w);
            ny = along(h);
        }
    }

    int64_t cell_of(const SegBox& a, const SegBox& b) const
    {
        const double rx = std::max(a.minx, b.minx);
        const double ry = std::max(a.miny, b.miny);
        const int64_t gx = std::clamp<int64_t>(static_cast<int64_t>(std::floor((rx - x0) / cell)), 0, nx - 1);
        const int64_t gy = std::clamp<int64_t>(static_cast<int64_t>(std::floor((ry - y0) / cell)), 0, ny - 1);
        return gy * nx + gx;
    }
};

// Puts the crossings (two entries each, for segments i and j) into their
// listing order; the crossings of one pair of segments keep theirs.
void put_in_listing_order(std::vector<ContourCrossing>& list, const RawLine& g)
{
    const ListingOrder lo(g.box);
    struct Key {
        int64_t cell;
        int32_t i, j, at;
    };
    const size_t ncross = list.size() / 2;
    std::vector<Key> keys(ncross);
    for (size_t c = 0; c < ncross; ++c) {
        const int32_t i = list[2 * c].pos, j = list[2 * c + 1].pos;
        keys[c] = Key{lo.cell_of(g.box[size_t(i)], g.box[size_t(j)]), i, j, static_cast<int32_t>(c)};
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.cell != b.cell ? a.cell < b.cell : a.i != b.i ? a.i < b.i : a.j < b.j;
    });
    std::vector<ContourCrossing> ordered(list.size());
    for (size_t c = 0; c < ncross; ++c) {
        ordered[2 * c] = list[2 * size_t(keys[c].at)];
        ordered[2 * c + 1] = list[2 * size_t(keys[c].at) + 1];
        ordered[2 * c].partner = ordered[2 * c + 1].partner = static_cast<int32_t>(c);
    }
    list.swap(ordered);
}


PathLayer* trim_raw(PointPool* raw, int closed, int ccw, int side, bool by_winding);
bool trim_points(const std::vector<PathPoint>& p, int closed, int ccw, int side, bool by_winding, PathLayer* into,
                 std::vector<PathPoint>* marked);

}  // namespace

bool contour_add_crossing(double x, double y, ContourTrimState* st)
{
    if (!st || st->failed) return false;
    try {
        if (st->list.capacity() - st->list.size() < 2) st->list.reserve(std::max<size_t>(50, st->list.capacity() * 2));
    } catch (const std::bad_alloc&) {
        log_trace("calc_intersect: no memory for intersect-array !");
        st->failed = true;
        return false;
    }
    double delta = normal_angle(st->angle_i - st->angle_j);
    int16_t enter = static_cast<int16_t>((delta < 0) != st->side);
    int32_t id = static_cast<int32_t>(st->list.size() / 2);
    ContourCrossing a{x, y, std::hypot(x - st->ax, y - st->ay), st->seg_i, enter, 0, id};
    ContourCrossing b{x, y, std::hypot(x - st->bx, y - st->by), st->seg_j, static_cast<int16_t>(!enter), 0, id};
    st->list.push_back(a);
    st->list.push_back(b);
    return true;
}

int contour_crossing_compare(const ContourCrossing* a, const ContourCrossing* b)
{
    if (a->pos != b->pos) return a->pos < b->pos ? -1 : 1;
    return b->dist > a->dist ? -1 : 1;
}

PathLayer* contour_trim_self_intersections(PointPool* raw, int closed, int ccw, int side)
{
    return trim_raw(raw, closed, ccw, side, closed != 0);
}

namespace {

// The working state of the trimming of one raw line: its points, its
// crossings, the points with the crossings inserted, and the result being
// collected.
struct TrimWork {
    const std::vector<PathPoint>& p;     // the raw points
    std::vector<ContourCrossing>& list;  // the crossings, both sides of each
    const RawLine& line;
    int n;       // raw points
    int closed;  // the source is closed
    int ccw;     // the source runs counter-clockwise
    int side;    // distance > 0
    bool by_winding;
    int ncross = 0;                 // crossing entries before the front entry goes in
    int total = 0;                  // points of q
    std::vector<int32_t> seg_of;    // the raw segment of each crossing entry
    std::vector<PathPoint> q;       // the raw points with the crossing points inserted
    std::vector<int32_t> entry_at;  // the list entry at each point of q, or -1
    int front = -1;                 // the entry standing for the line's first point, or -1
    // The list entries ordered by x, made when first asked for.
    struct AtX {
        double x;
        int32_t entry;
    };
    mutable std::vector<AtX> by_x;
    PathLayer* result = nullptr;
    std::vector<PathPoint> cur;  // the loop being collected
    bool open_pool = false;

    TrimWork(const std::vector<PathPoint>& points, std::vector<ContourCrossing>& crossings, const RawLine& g, int count,
             int is_closed, int is_ccw, int grows, bool winding)
        : p(points), list(crossings), line(g), n(count), closed(is_closed), ccw(is_ccw), side(grows),
          by_winding(winding)
    {
    }
};

}  // namespace

namespace {

// Orders the list along the line: by pos, then by dist. Entries equal in
// that order end up in an order that depends on the order the list had;
// with stop_at_ties such a list is left as it is and false returned.
bool sort_along_line(std::vector<ContourCrossing>& list, bool stop_at_ties)
{
    const size_t ncross = list.size();
    // Sorted as small keys, then put in their order: the comparisons, and
    // so the order of equal entries, are those of sorting the list itself.
    struct Key {
        int32_t pos, at;
        double dist;
    };
    std::vector<Key> keys(ncross);
    auto before = [](const Key& a, const Key& b) { return a.pos != b.pos ? a.pos < b.pos : a.dist < b.dist; };
    if (stop_at_ties) {
        // Without equal entries there is one order only: counted by
        // segment, each segment's entries sorted by distance.
        int32_t top = 0;
        for (const ContourCrossing& c : list) top = std::max(top, c.pos);
        std::vector<uint32_t> start(size_t(top) + 2, 0);
        for (const ContourCrossing& c : list) ++start[size_t(c.pos) + 1];
        for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
        for (size_t e = 0; e < ncross; ++e)
            keys[start[size_t(list[e].pos)]++] = Key{list[e].pos, static_cast<int32_t>(e), list[e].dist};
        for (size_t a = 0, b = 0; a < ncross; a = b) {
            for (b = a + 1; b < ncross && keys[b].pos == keys[a].pos;) ++b;
            if (b - a > 1) std::sort(keys.begin() + a, keys.begin() + b, before);
        }
        for (size_t e = 1; e < ncross; ++e)
            if (!before(keys[e - 1], keys[e])) return false;
    } else {
        for (size_t e = 0; e < ncross; ++e) keys[e] = Key{list[e].pos, static_cast<int32_t>(e), list[e].dist};
        std::sort(keys.begin(), keys.end(), before);
    }
    std::vector<ContourCrossing> sorted(ncross);
    for (size_t e = 0; e < ncross; ++e) sorted[e] = list[size_t(keys[e].at)];
    list.swap(sorted);
    return true;
}

// Pairs and counts a list ordered along the line (see
// contour_pair_and_count).
void count_along_line(std::vector<ContourCrossing>& list)
{
    const int ncross = static_cast<int>(list.size());
    if (ncross == 0) return;
    std::vector<int32_t> first_of(ncross / 2, -1);
    for (int e = 0; e < ncross; ++e) {
        int32_t id = list[e].partner;
        if (first_of[id] < 0) {
            first_of[id] = e;
        } else {
            list[e].partner = first_of[id];
            list[first_of[id]].partner = e;
        }
    }
    int w = list[0].enter;
    list[0].winding = w;
    int top = w;
    for (int e = 1; e < ncross; ++e) {
        w += list[e].enter ? 1 : -1;
        list[e].winding = w;
        top = std::max(top, w);
    }
    for (int e = 0; e < ncross; ++e) {
        list[e].winding -= top - 1;
        if (list[e].enter && list[e].winding % 2 == 0) list[e].enter = 0;
    }
}

}  // namespace

void contour_pair_and_count(std::vector<ContourCrossing>& list)
{
    sort_along_line(list, false);
    count_along_line(list);
}

namespace {

// Inserts the crossing points after their segments' first points; each
// entry's pos becomes the index of its own point.
void insert_crossings(TrimWork& w)
{
    std::vector<ContourCrossing>& list = w.list;
    w.ncross = static_cast<int>(list.size());
    w.seg_of.resize(w.ncross);
    for (int e = 0; e < w.ncross; ++e) w.seg_of[e] = list[e].pos;
    w.total = w.n + w.ncross;
    w.q.clear();
    w.q.reserve(size_t(w.total));
    w.entry_at.assign(w.total, -1);
    // The raw points up to each crossing's segment copied as a block.
    int from = 0;
    for (int e = 0; e < w.ncross; ++e) {
        const int r = list[e].pos;
        w.q.insert(w.q.end(), w.p.begin() + from, w.p.begin() + r + 1);
        from = r + 1;
        list[e].pos = r + 1 + e;
        w.entry_at[list[e].pos] = e;
        w.q.push_back(PathPoint{PT_CROSSING | PT_LINE, list[e].x, list[e].y});
    }
    w.q.insert(w.q.end(), w.p.begin() + from, w.p.end());
}

// The first crossing entry on raw segment s.
int first_on_segment(const TrimWork& w, int s)
{
    return static_cast<int>(std::lower_bound(w.seg_of.begin(), w.seg_of.end(), s) - w.seg_of.begin());
}

// Whether the stretch after crossing e bounds the area, judged at a point
// just beside its middle, taken on the raw segment itself (a crossing found
// on the line of a nearly vertical segment may lie a little off it): on the
// side away from the area (left of a clockwise line, right of a
// counter-clockwise one) the line must wind less than once, on the other
// side at least once. -1 where the stretch has no segment to judge on.
int stretch_bounds_area(const TrimWork& w, int e)
{
    const std::vector<ContourCrossing>& list = w.list;
    const std::vector<PathPoint>& p = w.p;
    const int segs = w.n - 1;
    int s = w.seg_of[e];
    double len = std::hypot(p[w.line.end[s]].x - p[s].x, p[w.line.end[s]].y - p[s].y);
    double t0 = len > 0 ? std::min(list[e].dist / len, 1.0) : 1.0;
    double t1 = 1.0;
    for (int f = e + 1; f < w.ncross && w.seg_of[f] == s; ++f) {
        if (list[f].dist > list[e].dist + 1e-9) {
            t1 = std::min(list[f].dist / len, 1.0);
            break;
        }
    }
    // A crossing at the end of its segment: the stretch runs on along the
    // next one.
    for (int guard = 0; guard < segs && (t1 - t0) * len < 1e-9; ++guard) {
        s = s + 1 < segs ? s + 1 : (w.closed ? 0 : -1);
        if (s < 0) break;
        len = std::hypot(p[w.line.end[s]].x - p[s].x, p[w.line.end[s]].y - p[s].y);
        t0 = 0;
        int f = first_on_segment(w, s);
        t1 = f < w.ncross && w.seg_of[f] == s && len > 0 ? std::min(list[f].dist / len, 1.0) : 1.0;
    }
    if (s < 0 || len == 0) return -1;
    const PathPoint& a = p[s];
    const PathPoint& b = p[w.line.end[s]];
    double t = (t0 + t1) / 2;
    double mx = a.x + t * (b.x - a.x);
    double my = a.y + t * (b.y - a.y);
    double eps = std::min(1e-6, (t1 - t0) * len * 1e-3);
    double sx = -(b.y - a.y) / len * eps;
    double sy = (b.x - a.x) / len * eps;
    if (w.ccw) {
        sx = -sx;
        sy = -sy;
    }
    int wn[2];
    w.line.winding(p, {mx + sx, mx - sx}, {my + sy, my - sy}, wn);
    int away = wn[0];
    int toward = wn[1];
    if (!w.ccw) {
        away = -away;
        toward = -toward;
    }
    return away < 1 && toward >= 1;
}

// Whether the stretch after crossing e has no length: the next crossing
// shares its point.
bool stretch_is_empty(const TrimWork& w, int e)
{
    const std::vector<ContourCrossing>& list = w.list;
    int f = e + 1 < w.ncross ? e + 1 : 0;
    if (f == 0 && !w.closed) return false;
    for (int r = list[e].pos + 1;; ++r) {
        if (r >= w.total) r = 1;
        if (w.q[r].x != list[e].x || w.q[r].y != list[e].y) return false;
        if (r == list[f].pos) return true;
    }
}

// Judges every crossing by the winding beside its stretch. Where several
// crossings share one point, the stretches between them have no length:
// each takes the judgement of the stretch that follows.
void judge_by_winding(TrimWork& w)
{
    std::vector<ContourCrossing>& list = w.list;
    for (int e = 0; e < w.ncross; ++e) {
        int judged = stretch_bounds_area(w, e);
        if (judged >= 0) list[e].enter = static_cast<int16_t>(judged);
    }
    std::vector<char> empty(w.ncross);
    for (int e = 0; e < w.ncross; ++e) empty[e] = stretch_is_empty(w, e);
    for (int round = 0; round < 2; ++round)
        for (int e = w.ncross - 1; e >= 0; --e)
            if (empty[e]) list[e].enter = list[e + 1 < w.ncross ? e + 1 : 0].enter;
}

// A kept stretch starts at an entering crossing; a leaving crossing closes
// the stretch before it and the points after it are cut away up to the
// next crossing.
void mark_stretches(TrimWork& w)
{
    const std::vector<ContourCrossing>& list = w.list;
    for (int e = 0; e < w.ncross; ++e) {
        int at = list[e].pos;
        if (list[e].enter) {
            w.q[at].code = PT_MOVE;
            continue;
        }
        w.q[at].code = PT_CLOSE;
        int next = list[(e + 1) % w.ncross].pos;
        int r = at + 1;
        if (r >= w.total) r = 0;
        while (r != next) {
            w.q[r].code = 0;
            if (++r >= w.total) r = 0;
        }
    }
}

// A line whose first point starts a kept stretch (or that has no
// crossings) gets an entering entry for that point in front of the list.
void add_front_entry(TrimWork& w)
{
    if (w.q[0].code != PT_MOVE && w.ncross != 0) return;
    ContourCrossing f{w.q[0].x, w.q[0].y, 0, 0, 1, 0, -1};
    w.list.insert(w.list.begin(), f);
    for (auto& c : w.list)
        if (c.partner >= 0) ++c.partner;
    for (int r = 0; r < w.total; ++r)
        if (w.entry_at[r] >= 0) ++w.entry_at[r];
    w.entry_at[0] = 0;
    w.front = 0;
}

// Whether the loop collected in w.cur belongs to the result; *area gets
// twice its area (counter-clockwise positive).
bool keep_loop(const TrimWork& w, double* area)
{
    const std::vector<PathPoint>& cur = w.cur;
    bool keep = true;
    const size_t m = cur.size();
    const double a = twice_area_ccw(cur.data(), m);
    *area = a;
    // Trimmed by winding, every line of the result closes; a line that
    // does not doubles another one.
    if (w.by_winding && !cur.empty() &&
        (std::fabs(cur.front().x - cur.back().x) > 1e-9 || std::fabs(cur.front().y - cur.back().y) > 1e-9))
        keep = false;
    if (!w.closed) return keep;
    if (w.side && w.ccw)
        keep = keep && a > 0;
    else if (!w.side && !w.ccw)
        keep = keep && a <= 0;
    // A loop without area (fewer than three distinct points, or all on one
    // line), or one smaller than a square of 0.01 mm, is the remains of a
    // folded stretch: no tool can follow it.
    if (keep && (m < 4 || std::fabs(a) < 2 * TINY_LOOP_AREA)) keep = false;
    return keep;
}

// Ends the loop being collected, adding it to the result when it is kept.
// false when out of memory.
bool finish_loop(TrimWork& w)
{
    if (!w.open_pool) return true;
    w.open_pool = false;
    double area = 0;
    if (keep_loop(w, &area) && !w.cur.empty()) {
        if (!layr_append_points(w.result, w.cur.data(), static_cast<int>(w.cur.size()))) return false;
    }
    w.cur.clear();
    return true;
}

void index_entries_by_x(const TrimWork& w)
{
    const std::vector<ContourCrossing>& list = w.list;
    w.by_x.resize(list.size());
    for (size_t c = 0; c < list.size(); ++c) w.by_x[c] = TrimWork::AtX{list[c].x, static_cast<int32_t>(c)};
    sort_by_number(w.by_x, [](const TrimWork::AtX& a) { return a.x; });
}

// The first entering crossing (in list order) within tol of a point in x
// and in y, or -1.
int entering_near(const TrimWork& w, const PathPoint& pt, double tol)
{
    const std::vector<ContourCrossing>& list = w.list;
    if (w.by_x.size() != list.size()) index_entries_by_x(w);
    auto it = std::upper_bound(w.by_x.begin(), w.by_x.end(), pt.x - tol,
                               [](double v, const TrimWork::AtX& c) { return v < c.x; });
    int found = -1;
    for (; it != w.by_x.end() && it->x < pt.x + tol; ++it) {
        const int c = it->entry;
        if (list[c].enter && std::fabs(list[c].x - pt.x) < tol && std::fabs(list[c].y - pt.y) < tol &&
            (found < 0 || c < found))
            found = c;
    }
    return found;
}

// Where a walk that reached the end of the line or a closing code at point
// r goes on: the entering crossing that continues it, or -1 to stop.
int continue_at(const TrimWork& w, int r, const PathPoint& pt, bool at_end)
{
    const std::vector<ContourCrossing>& list = w.list;
    int next = -1;
    int e = w.entry_at[r];
    if (e >= 0 && !list[e].enter && list[e].partner >= 0) {
        next = list[e].partner;
    } else if (at_end && w.closed) {
        next = w.front;
    } else if (e < 0 && pt.code == PT_CLOSE) {
        // A closing code that is not a crossing of ours: the nearest
        // entering crossing within 1 mm.
        next = entering_near(w, pt, 1.0);
    }
    if (w.by_winding && (next < 0 || !list[next].enter)) {
        // Several crossings at one point: any entering crossing there
        // continues the line.
        const int c = entering_near(w, pt, 1e-9);
        if (c >= 0) next = c;
    }
    return next >= 0 && list[next].enter ? next : -1;
}

// Follows the kept stretches from entering crossing e0, collecting the
// loops they form into the result. Throws std::bad_alloc.
void walk_from(TrimWork& w, int e0)
{
    std::vector<ContourCrossing>& list = w.list;
    const int nlist = static_cast<int>(list.size());
    list[e0].enter = 0;
    int r = list[e0].pos;
    for (int guard = 0; guard <= w.total + nlist; ++guard) {
        PathPoint pt = w.q[r];
        bool stop = false;
        bool at_end = r == w.total - 1;
        if (at_end || pt.code == PT_CLOSE) {
            int next = continue_at(w, r, pt, at_end);
            if (next >= 0) {
                list[next].enter = 0;
                r = list[next].pos;
                pt = w.q[r];
                pt.code = PT_LINE;
            } else {
                stop = true;
            }
        }
        int here = w.entry_at[r];
        if (w.by_winding && pt.code == PT_MOVE && here >= 0 && guard > 0) {
            // The line runs on through an entering crossing; one that
            // another walk has taken means this walk doubles a line
            // already made.
            if (list[here].enter)
                list[here].enter = 0;
            else
                stop = true;
        } else if (pt.code == PT_MOVE) {
            if (!finish_loop(w)) throw std::bad_alloc();
            w.open_pool = true;
            if (here >= 0) list[here].enter = 0;
        }
        if (!w.open_pool) w.open_pool = true;
        // A point repeated (crossings that share it) is taken once.
        if (!w.by_winding || w.cur.empty() || w.cur.back().x != pt.x || w.cur.back().y != pt.y) w.cur.push_back(pt);
        // Back at its start, a loop of the area's outline is closed.
        if (w.by_winding && guard > 0 && w.cur.size() > 2 && pt.x == w.cur.front().x && pt.y == w.cur.front().y) break;
        if (stop || r + 1 >= w.total) break;
        ++r;
    }
    if (!finish_loop(w)) throw std::bad_alloc();
}

// Closed lines are trimmed with by_winding: whether the stretch after a
// crossing is kept is judged by the winding number of the raw line beside
// it instead of the running crossing count: the offset area is where the
// raw line winds round at least once in the source's own direction, and a
// kept stretch has that area on its one side and nothing on the other.
// This also holds where the offset line folds over itself several times
// (bends tighter than the distance), where the running count goes wrong.
bool trim_points(const std::vector<PathPoint>& p, int closed, int ccw, int side, bool by_winding, PathLayer* into,
                 std::vector<PathPoint>* marked)
{
    const int n = static_cast<int>(p.size());
    ContourTrimState st;
    st.side = side != 0;
    st.overlaps = by_winding;
    st.list.reserve(50);
    RawLine segs;
    segs.build(p, closed != 0);
    find_crossings(p, closed != 0, segs, st);
    if (st.failed) return false;

    TrimWork w(p, st.list, segs, n, closed, ccw, side, by_winding);
    if (!sort_along_line(w.list, true)) {
        put_in_listing_order(w.list, segs);
        sort_along_line(w.list, false);
    }
    count_along_line(w.list);
    insert_crossings(w);
    if (by_winding && !w.list.empty()) {
        segs.build_bands(w.list.size());
        judge_by_winding(w);
    }
    mark_stretches(w);
    add_front_entry(w);
    w.result = into;
    w.cur.reserve(size_t(w.total));
    for (size_t e0 = 0; e0 < w.list.size(); ++e0)
        if (w.list[e0].enter) walk_from(w, static_cast<int>(e0));
    if (marked) marked->swap(w.q);
    return true;
}

PathLayer* trim_raw(PointPool* raw, int closed, int ccw, int side, bool by_winding)
{
    if (!raw) return nullptr;
    const int n = pool_query(raw, POOLQ_COUNT, nullptr);
    if (n < 3) return nullptr;
    PathLayer* result = nullptr;
    try {
        const PathPoint* src = pool_points(raw);
        std::vector<PathPoint> p(src, src + n);
        std::vector<PathPoint> q;
        result = layr_new(1);
        if (!result || !trim_points(p, closed, ccw, side, by_winding, result, &q)) {
            if (result) layr_free(result);
            return nullptr;
        }
        // Give the raw pool its crossing points and codes.
        pool_clear(raw);
        if (pool_set_points(raw, 0, q.data(), static_cast<int>(q.size())) < 0) throw std::bad_alloc();
        return result;
    } catch (const std::bad_alloc&) {
        if (result) layr_free(result);
        return nullptr;
    }
}

}  // namespace
