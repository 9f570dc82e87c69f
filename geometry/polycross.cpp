// Crossing search of the polygon engine on vector temporary files.
#include "geometry/polycross.h"

#include "core/progress.h"
#include "geometry/polywalk.h"
#include "geometry/seggrid.h"
#include "geometry/vecfile.h"

#include <algorithm>
#include <cmath>
#include <new>

// ---------------------------------------------------------------------------
// Segment tests

int32_t poly_segment_intersect(PathPoint p1, PathPoint p2, PathPoint q1, PathPoint q2, PathPoint* out)
{
    double dx1 = p2.x - p1.x, dy1 = p2.y - p1.y;
    double dx2 = q2.x - q1.x, dy2 = q2.y - q1.y;
    if (std::fabs(dx1) < 0.001) dx1 = 0;
    if (std::fabs(dy1) < 0.001) dy1 = 0;
    if (std::fabs(dx2) < 0.001) dx2 = 0;
    if (std::fabs(dy2) < 0.001) dy2 = 0;
    if ((dx1 == 0 && dy1 == 0) || (dx2 == 0 && dy2 == 0)) return 0;
    double den = dy1 * dx2 - dx1 * dy2;
    if (den == 0) return 0;

    // t runs along the second segment, s along the first.
    double t = ((q1.y - p1.y) * dx1 - (q1.x - p1.x) * dy1) / den;
    if (t < 0 || t > 1) return 2;
    out->x = q1.x + t * dx2;
    out->y = q1.y + t * dy2;
    double s = dx1 == 0 ? (out->y - p1.y) / dy1 : (out->x - p1.x) / dx1;
    if (s < 0 || s > 1) return 2;

    auto snap = [](double v) {
        if (v + 1e-8 > 1 && v - 1e-8 < 1) v = 1;
        if (v + 1e-8 > 0 && v - 1e-8 < 0) v = 0;
        return v;
    };
    t = snap(t);
    s = snap(s);
    bool t_end = t == 0 || t == 1;
    bool s_end = s == 0 || s == 1;
    if (t_end && s_end) return 2;  // end to end
    if (t_end) return 4;           // an end of the second segment inside the first
    return 1;
}

static double quad_area(PathPoint a, PathPoint b, PathPoint c, PathPoint d)
{
    const PathPoint q[4] = {a, b, c, d};
    double s = 0;
    for (int i = 0; i < 4; ++i) {
        const PathPoint& f = q[i];
        const PathPoint& t = q[(i + 1) % 4];
        s += (f.x - t.x) * (f.y + t.y);
    }
    return s * 0.5;
}

int32_t poly_segment_cross(PathPoint p1, PathPoint p2, PathPoint q1, PathPoint q2, PathPoint* out)
{
    const double e = 1e-8;
    double den = (p1.y - p2.y) * (q2.x - q1.x) - (q1.y - q2.y) * (p2.x - p1.x);
    if (std::fabs(den) >= e) {
        double d = q1.x * q2.y - q2.x * q1.y;
        double ee = p1.x * p2.y - p2.x * p1.y;
        double x = ((p2.x - p1.x) * d - (q2.x - q1.x) * ee) / den;
        double y = (ee * (q1.y - q2.y) - d * (p1.y - p2.y)) / den;
        out->x = x;
        out->y = y;
        // Each segment owns its start and not its end, whichever way it
        // runs, measured along x, or along y when it is vertical; so a vertex
        // shared by two segments of one outline belongs to exactly one.
        auto owns = [e](double x, double y, PathPoint a, PathPoint b) {
            double v = x, lo = a.x, hi = b.x;
            if (std::fabs(a.x - b.x) < e) {
                v = y;
                lo = a.y;
                hi = b.y;
            }
            if (lo < hi) return v >= lo && v < hi;
            if (lo > hi) return v <= lo && v > hi;
            return false;
        };
        bool in_p = owns(x, y, p1, p2);
        bool in_q = owns(x, y, q1, q2);
        return in_p && in_q ? 1 : 2;
    }

    // Parallel: collinear only when both quadrilaterals are (nearly) flat.
    if (std::fabs(quad_area(p1, p2, q1, q2)) >= 0.005 || std::fabs(quad_area(p2, p1, q1, q2)) >= 0.005) return 3;

    int32_t r = 0xF3;
    bool q_on_x = std::fabs(q1.x - q2.x) > e;
    bool p_on_x = std::fabs(p1.x - p2.x) > e;
    // Is v off the extent a..b, measured on the chosen axis?
    auto off = [e](double v, double a, double b) { return (a + e < v && b + e < v) || (a > v + e && b > v + e); };
    if (q_on_x ? off(p1.x, q1.x, q2.x) : off(p1.y, q1.y, q2.y)) r &= ~0x80;
    if (q_on_x ? off(p2.x, q1.x, q2.x) : off(p2.y, q1.y, q2.y)) r &= ~0x40;
    if (p_on_x ? off(q1.x, p1.x, p2.x) : off(q1.y, p1.y, p2.y)) r &= ~0x20;
    if (p_on_x ? off(q2.x, p1.x, p2.x) : off(q2.y, p1.y, p2.y)) r &= ~0x10;

    bool test = false;
    if ((r & 0x80) && (r & 0x40)) {
        test = (r & 0x30) != 0;
        r &= ~0x30;
    } else if ((r & 0x20) && (r & 0x10)) {
        test = (r & 0xC0) != 0;
        r &= ~0xC0;
    }
    if (test) {
        auto same = [e](PathPoint a, PathPoint b) { return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e; };
        if (same(p1, q1)) r |= 0x100;
        if (same(p1, q2)) r |= 0x200;
        if (same(p2, q1)) r |= 0x400;
        if (same(p2, q2)) r |= 0x800;
    }
    return r;
}

// ---------------------------------------------------------------------------
// File access

int32_t poly_read_points(FILE* f, std::vector<PathPoint>& out)
{
    out.clear();
    if (!f) return POLY_ERR_READ;
    uint8_t head[VECFILE_HEADER_SIZE];
    int32_t n = 0;
    if (vecfile_read_header_bytes(f, head, &n) != 0) return POLY_ERR_READ;
    try {
        out.resize((size_t)n);
    } catch (const std::bad_alloc&) {
        return POLY_ERR_MEMORY;
    }
    if (!vecfile_read_records(f, 0, n, out.data())) {
        out.clear();
        return POLY_ERR_READ;
    }
    return POLY_OK;
}

int32_t poly_read_point(FILE* f, int32_t i, PathPoint* out)
{
    if (!f || i < 0) return POLY_ERR_READ;
    long pos = std::ftell(f);
    PathPoint p{};
    bool ok = vecfile_read_records(f, i, 1, &p);
    if (pos >= 0) std::fseek(f, pos, SEEK_SET);
    if (!ok) return POLY_ERR_READ;
    *out = p;
    return POLY_OK;
}

// ---------------------------------------------------------------------------
// Crossing lists

bool PolyCrossList::reindex()
{
    try {
        int32_t maxid = -1;
        for (const PolyCrossing& c : rec) maxid = std::max(maxid, c.id);
        by_id.assign((size_t)(maxid + 1), -1);
        for (int32_t i = 0; i < count(); ++i)
            if (rec[i].id >= 0) by_id[rec[i].id] = i;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void poly_crossing_add(PolyCrossList& list, PathPoint cross, PathPoint from, PathPoint next, int32_t seg,
                       int32_t other_loop, int16_t zero_dist, int16_t touch)
{
    PolyCrossing c;
    c.seg = seg;
    c.seg_dist = zero_dist ? 0.0 : std::hypot(cross.x - from.x, cross.y - from.y);
    c.x = cross.x;
    c.y = cross.y;
    c.next_x = next.x;
    c.next_y = next.y;
    c.id = list.count();
    c.other_loop = other_loop;
    c.used = 0;
    c.touch = touch;
    c.inside = 0;
    list.rec.push_back(c);
}

int poly_crossing_compare(const PolyCrossing& a, const PolyCrossing& b)
{
    if (a.seg != b.seg) return a.seg < b.seg ? -1 : 1;
    if (a.seg_dist != b.seg_dist) return a.seg_dist < b.seg_dist ? -1 : 1;
    if ((a.touch != 0) != (b.touch != 0)) return a.touch ? -1 : 1;
    return 0;
}

bool poly_crossing_before(const PolyCrossing& a, const PolyCrossing& b)
{
    return poly_crossing_compare(a, b) < 0;
}

int32_t poly_crossing_partner(const PolyCrossList& list, const PolyCrossList& other, int32_t i)
{
    if (i < 0 || i >= list.count()) return 0;
    int32_t id = list.rec[i].id;
    if (id < 0 || id >= (int32_t)other.by_id.size()) return 0;
    int32_t j = other.by_id[id];
    return j < 0 ? 0 : j;
}

// ---------------------------------------------------------------------------
// The search

namespace {

// One crossing found, before the records are made: where it was found, so
// that the records can be numbered in the order of a plain scan over loop
// pairs and segment pairs, and what it is.
struct Found {
    int32_t ia, ib;  // loops
    int32_t ka, kb;  // segment start points
    int32_t sub;     // order within the segment pair
    int32_t kind;    // 0 touch mark, 1 proper crossing, else the end bit
    int32_t r;       // the whole result of the segment test
    PathPoint x;     // the proper crossing
};

bool boxes_overlap(const LoopInfo& a, const LoopInfo& b)
{
    return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

// Loop ranges are checked against the file before anything is read.
bool loops_fit(const LoopInfo* loops, int32_t n, size_t npts)
{
    for (int32_t i = 0; i < n; ++i) {
        if (loops[i].first < 0 || loops[i].count < 0) return false;
        if ((size_t)loops[i].first + (size_t)loops[i].count > npts) return false;
    }
    return true;
}

// The segments of B's closed loops in [b0, b1), each tagged with its loop
// in seg_loop (-1 for the points of other loops).
void collect_b_segments(const LoopInfo* loops_b, int32_t b0, int32_t b1, std::vector<int32_t>& segs,
                        std::vector<int32_t>& seg_loop)
{
    for (int32_t ib = b0; ib < b1; ++ib) {
        const LoopInfo& l = loops_b[ib];
        if (!l.closed) continue;
        for (int32_t k = l.first; k + 1 < l.first + l.count; ++k) {
            segs.push_back(k);
            seg_loop[(size_t)k] = ib;
        }
    }
}

// The share of A's segments searched on the shared progress window: the
// first value always, then in steps of at least 5.
struct SearchProgress {
    bool on = false;
    int64_t segs = 0, done = 0;
    int32_t shown = -1;

    SearchProgress(bool progress, const LoopInfo* loops_a, int32_t a0, int32_t a1) : on(progress)
    {
        if (on)
            for (int32_t ia = a0; ia < a1; ++ia)
                if (loops_a[ia].closed && loops_a[ia].count > 1) segs += loops_a[ia].count - 1;
    }
    void show()
    {
        int32_t pct = segs > 0 ? (int32_t)(done * 100 / segs) : 100;
        if (shown < 0 || pct >= shown + 5) {
            dlg_progress_shared_show(pct);
            shown = pct;
        }
    }
    // Called before each segment of A.
    void step()
    {
        if (!on) return;
        if (shown < 0 || (done & 63) == 0) show();
        ++done;
    }
    void finish()
    {
        if (on) show();
    }
};

// Tests segment ka of A (prev..cur) against segment kb of B and appends
// what it finds: the touch mark on a shared start point, a proper crossing,
// or one record per end of a collinear overlap.
void test_segments(std::vector<Found>& found, int32_t ia, int32_t ib, int32_t ka, int32_t kb, const PathPoint& prev,
                   const PathPoint& cur, const PathPoint& bprev, const PathPoint& bcur, bool touch_mark, bool admitted)
{
    if (touch_mark && prev.x == bprev.x && prev.y == bprev.y) found.push_back(Found{ia, ib, ka, kb, 0, 0, 0, prev});
    if (!admitted) return;
    if ((prev.x < bprev.x && prev.x < bcur.x && cur.x < bprev.x && cur.x < bcur.x) ||
        (prev.x > bprev.x && prev.x > bcur.x && cur.x > bprev.x && cur.x > bcur.x) ||
        (prev.y < bprev.y && prev.y < bcur.y && cur.y < bprev.y && cur.y < bcur.y) ||
        (prev.y > bprev.y && prev.y > bcur.y && cur.y > bprev.y && cur.y > bcur.y))
        return;
    PathPoint x{0, 0, 0};
    int32_t r = poly_segment_cross(prev, cur, bprev, bcur, &x);
    if (r == 1) {
        found.push_back(Found{ia, ib, ka, kb, 1, 1, r, x});
    } else if (r > 3) {
        int32_t sub = 2;
        for (int32_t bit : {0x80, 0x40, 0x20, 0x10})
            if (r & bit) found.push_back(Found{ia, ib, ka, kb, sub++, bit, r, x});
    }
}

// The two files' points and loops, and B's segments in their grid.
struct CrossInput {
    const std::vector<PathPoint>& pa;
    const std::vector<PathPoint>& pb;
    const LoopInfo* loops_a;
    const LoopInfo* loops_b;
    const SegGrid& grid;
    const std::vector<int32_t>& seg_loop;
};

// Every crossing of the closed loops of A in [a0, a1) with B's segments,
// numbered as a plain scan would meet them: loop pair, then segment of A,
// then segment of B.
std::vector<Found> search_crossings(const CrossInput& in, int32_t a0, int32_t a1, SearchProgress& progress)
{
    std::vector<uint32_t> stamp(in.pb.size(), 0);
    uint32_t mark = 0;
    std::vector<Found> found;
    for (int32_t ia = a0; ia < a1; ++ia) {
        const LoopInfo& la = in.loops_a[ia];
        if (!la.closed) continue;
        for (int32_t ka = la.first; ka + 1 < la.first + la.count; ++ka) {
            progress.step();
            const PathPoint& prev = in.pa[(size_t)ka];
            const PathPoint& cur = in.pa[(size_t)ka + 1];
            bool touch_mark = (prev.code & PT_TOUCH_MARK) != 0;
            bool admitted = (touch_mark && !(cur.code & PT_NOCROSS_MARK)) ||
                            (!(prev.code & PT_NOCROSS_MARK) && !(cur.code & PT_NOCROSS_MARK));
            if (!admitted && !touch_mark) continue;
            if (++mark == 0) {
                std::fill(stamp.begin(), stamp.end(), 0);
                mark = 1;
            }
            in.grid.query(prev, cur, stamp, mark, [&](int32_t kb) {
                int32_t ib = in.seg_loop[(size_t)kb];
                if (!boxes_overlap(la, in.loops_b[ib])) return;
                test_segments(found, ia, ib, ka, kb, prev, cur, in.pb[(size_t)kb], in.pb[(size_t)kb + 1], touch_mark,
                              admitted);
            });
        }
    }
    progress.finish();
    std::sort(found.begin(), found.end(), [](const Found& p, const Found& q) {
        if (p.ia != q.ia) return p.ia < q.ia;
        if (p.ib != q.ib) return p.ib < q.ib;
        if (p.ka != q.ka) return p.ka < q.ka;
        if (p.kb != q.kb) return p.kb < q.kb;
        return p.sub < q.sub;
    });
    return found;
}

constexpr double CROSS_EPS = 1e-8;

// One side of a found crossing: the segment seg (prev..cur) of a loop, the
// point after the segment's end and its index, and the other side's loop;
// places that side's record.
struct CrossSide {
    PolyCrossList& list;
    PathPoint prev, cur, next2;
    int32_t seg, next, other_loop;

    CrossSide(PolyCrossList& l, const std::vector<PathPoint>& pts, const LoopInfo& loop, int32_t k, int32_t other)
        : list(l), prev(pts[(size_t)k]), cur(pts[(size_t)k + 1]), seg(k), other_loop(other)
    {
        int32_t last = loop.first + loop.count - 1;
        auto wrap = [&](int32_t i) { return i >= last ? loop.first : i; };
        next = wrap(k + 1);
        next2 = pts[(size_t)wrap(next + 1)];
    }
    // A record on the vertex after the segment, or on its first point.
    void at_end(PathPoint p, int16_t touch) { poly_crossing_add(list, p, p, next2, next, other_loop, 1, touch); }
    void at_start(PathPoint p, int16_t touch) { poly_crossing_add(list, p, p, cur, seg, other_loop, 1, touch); }
    // A point on the segment that lies on one of its ends is recorded at
    // that end, so that its piece is never empty.
    void on(PathPoint p, int16_t touch)
    {
        if (near(p, cur))
            at_end(p, touch);
        else if (near(p, prev))
            at_start(p, touch);
        else
            poly_crossing_add(list, p, prev, cur, seg, other_loop, 0, touch);
    }
    // A proper crossing.
    void crossing(PathPoint x)
    {
        if (std::fabs(x.x - cur.x) > CROSS_EPS || std::fabs(x.y - cur.y) > CROSS_EPS)
            on(x, 0);
        else
            at_end(x, 0);
    }
    // An end of the other segment lying on this one: at this segment's
    // start when the result has the start bit, at its end with the end bit.
    void end_on(PathPoint p, int32_t r, int32_t start_bit, int32_t end_bit)
    {
        if (r & start_bit)
            at_start(p, 1);
        else if (r & end_bit)
            at_end(p, 1);
        else
            on(p, 1);
    }
    static bool near(PathPoint p, PathPoint q)
    {
        return std::fabs(p.x - q.x) <= CROSS_EPS && std::fabs(p.y - q.y) <= CROSS_EPS;
    }
};

// Appends the two records of one found crossing, A's first; both carry
// the crossing's number.
void record_crossing(const CrossInput& in, const Found& f, PolyCrossList& list_a, PolyCrossList& list_b)
{
    CrossSide a(list_a, in.pa, in.loops_a[f.ia], f.ka, f.ib);
    CrossSide b(list_b, in.pb, in.loops_b[f.ib], f.kb, f.ia);
    switch (f.kind) {
    case 0:
        a.at_start(a.prev, 1);
        b.at_start(a.prev, 1);
        break;
    case 1:
        a.crossing(f.x);
        b.crossing(f.x);
        break;
    case 0x80:
        a.at_start(a.prev, 1);
        b.end_on(a.prev, f.r, 0x100, 0x200);
        break;
    case 0x40:
        a.at_end(a.cur, 1);
        b.end_on(a.cur, f.r, 0x400, 0x800);
        break;
    case 0x20:
        a.end_on(b.prev, f.r, 0x100, 0x400);
        b.at_start(b.prev, 1);
        break;
    case 0x10:
        a.end_on(b.cur, f.r, 0x200, 0x800);
        b.at_end(b.cur, 1);
        break;
    }
    list_b.rec.back().id = list_a.rec.back().id;
}

// Sorts both lists and removes duplicates: a record at the point of the
// one before it. The last record of a run at one point survives, touching
// when any of the run was. Throws std::bad_alloc.
void drop_duplicates(PolyCrossList& list_a, PolyCrossList& list_b)
{
    std::stable_sort(list_a.rec.begin(), list_a.rec.end(), poly_crossing_before);
    std::stable_sort(list_b.rec.begin(), list_b.rec.end(), poly_crossing_before);
    if (!list_a.reindex() || !list_b.reindex()) throw std::bad_alloc();
    int32_t n = list_a.count();
    int32_t ref = 0;
    for (int32_t i = 1; i < n; ++i) {
        PolyCrossing& c = list_a.rec[(size_t)i];
        PolyCrossing& rr = list_a.rec[(size_t)ref];
        if (std::fabs(c.x - rr.x) >= CROSS_EPS || std::fabs(c.y - rr.y) >= CROSS_EPS) {
            ref = i;
            continue;
        }
        rr.used = 1;
        list_b.rec[(size_t)poly_crossing_partner(list_a, list_b, ref)].used = 1;
        if (rr.touch) {
            c.touch = 1;
            list_b.rec[(size_t)poly_crossing_partner(list_a, list_b, i)].touch = 1;
        }
        ref = i;
    }
    for (PolyCrossList* l : {&list_a, &list_b})
        l->rec.erase(std::remove_if(l->rec.begin(), l->rec.end(), [](const PolyCrossing& c) { return c.used != 0; }),
                     l->rec.end());
    if (!list_a.reindex() || !list_b.reindex()) throw std::bad_alloc();
}

// Stores the crossing count of every loop.
void count_loop_crossings(const PolyCrossList& l, LoopInfo* loops, int32_t nl)
{
    for (int32_t i = 0; i < nl; ++i) {
        int32_t lo = loops[i].first, hi = loops[i].first + loops[i].count - 1;
        auto b = std::lower_bound(l.rec.begin(), l.rec.end(), lo,
                                  [](const PolyCrossing& c, int32_t v) { return c.seg < v; });
        auto en = std::upper_bound(l.rec.begin(), l.rec.end(), hi,
                                   [](int32_t v, const PolyCrossing& c) { return v < c.seg; });
        loops[i].crossings = hi < lo ? 0 : (int32_t)(en - b);
    }
}

// Consecutive crossings on one piece point to each other.
void link_pieces(PolyCrossList& l, int32_t n)
{
    for (int32_t i = 0; i + 1 < n; ++i)
        if (l.rec[(size_t)i + 1].seg == l.rec[(size_t)i].seg) {
            l.rec[(size_t)i].next_x = l.rec[(size_t)i + 1].x;
            l.rec[(size_t)i].next_y = l.rec[(size_t)i + 1].y;
        }
}

}  // namespace

int32_t poly_drop_duplicate_crossings(PolyCrossList& list_a, PolyCrossList& list_b)
{
    try {
        drop_duplicates(list_a, list_b);
    } catch (const std::bad_alloc&) {
        return POLY_ERR_MEMORY;
    }
    return POLY_OK;
}

int32_t poly_find_crossings(FILE* fa, LoopInfo* loops_a, int32_t nloops_a, int32_t loop_a, FILE* fb, LoopInfo* loops_b,
                            int32_t nloops_b, int32_t loop_b, PolyCrossList& list_a, PolyCrossList& list_b,
                            int32_t* count, int16_t progress)
{
    list_a.clear();
    list_b.clear();
    if (count) *count = 0;
    poly_engine().crossings = 0;

    std::vector<PathPoint> pa, pb;
    int32_t rc = poly_read_points(fa, pa);
    if (rc == POLY_OK) rc = poly_read_points(fb, pb);
    if (rc != POLY_OK) return rc;
    if (nloops_a < 0 || nloops_b < 0 || (nloops_a > 0 && !loops_a) || (nloops_b > 0 && !loops_b)) return POLY_ERR_LOOPS;
    if (!loops_fit(loops_a, nloops_a, pa.size()) || !loops_fit(loops_b, nloops_b, pb.size())) return POLY_ERR_LOOPS;
    if (loop_a >= nloops_a || loop_b >= nloops_b) return POLY_ERR_LOOPS;

    int32_t a0 = loop_a >= 0 ? loop_a : 0, a1 = loop_a >= 0 ? loop_a + 1 : nloops_a;
    int32_t b0 = loop_b >= 0 ? loop_b : 0, b1 = loop_b >= 0 ? loop_b + 1 : nloops_b;

    try {
        std::vector<int32_t> segs;
        std::vector<int32_t> seg_loop(pb.size(), -1);
        collect_b_segments(loops_b, b0, b1, segs, seg_loop);
        SegGrid grid;
        if (!grid.build(pb, segs)) return POLY_ERR_MEMORY;
        const CrossInput in{pa, pb, loops_a, loops_b, grid, seg_loop};
        SearchProgress shown(progress != 0, loops_a, a0, a1);
        std::vector<Found> found = search_crossings(in, a0, a1, shown);

        list_a.rec.reserve(found.size());
        list_b.rec.reserve(found.size());
        for (const Found& f : found) record_crossing(in, f, list_a, list_b);
        found.clear();
        found.shrink_to_fit();

        drop_duplicates(list_a, list_b);
        const int32_t n = list_a.count();
        count_loop_crossings(list_a, loops_a, nloops_a);
        count_loop_crossings(list_b, loops_b, nloops_b);
        link_pieces(list_a, n);
        link_pieces(list_b, n);

        poly_engine().crossings = n;
        if (count) *count = n;
    } catch (const std::bad_alloc&) {
        list_a.clear();
        list_b.clear();
        return POLY_ERR_MEMORY;
    }
    return POLY_OK;
}
