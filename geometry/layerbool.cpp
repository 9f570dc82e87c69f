// Booleans of whole path layers.
#include "geometry/layerbool.h"

#include "core/arry.h"
#include "geometry/flatten.h"
#include "geometry/overlay.h"
#include "geometry/poolcross.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

namespace {

constexpr double LOOP_TOLERANCE = 1.5;

}  // namespace

// ---------------------------------------------------------------------------
// Union of the pools of a layer.

// The union is the region where the closed pools wind clockwise at least
// once (y up): overlapping outlines merge, an outline inside another
// clockwise one is absorbed, and a counter-clockwise pool inside a
// clockwise one stays its hole until another outline covers it. All pools
// are united at once in one overlay.
void layr_unite_pools(PathLayer** layer)
{
    if (!layer || !*layer) return;
    PathLayer* l = *layer;
    const int n = layr_pool_count(l);
    Overlay ov;  // reads the pools where they are: they go after it is read
    std::vector<int> input(size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        PointPool* p = layr_pool(l, i);
        if (pool_point_count(p) > 0 && pool_is_closed(p, LOOP_TOLERANCE))
            input[size_t(i)] = ov.add_view(pool_points(p), pool_point_count(p), 0, true);
    }
    if (!ov.build()) return;  // the layer stays as it was
    auto inside = [](const OvlWinding& w) { return w.w[0] > 0; };

    // The merged outlines first, so that a failure leaves the layer as it was.
    std::vector<PointPool*> made;
    for (const auto& loop : ov.link(inside, true)) {
        PointPool* p = overlay_loop_pool(ov, loop);
        if (!p) {
            for (PointPool* q : made) pool_free(q);
            return;
        }
        made.push_back(p);
    }
    // Open pools and outlines that meet no other stay as they are, in
    // their order; an outline that meets no other but lies covered goes.
    std::vector<PointPool*> keep, gone;
    for (int i = 0; i < n; ++i) {
        PointPool* p = layr_pool(l, i);
        const int k = input[size_t(i)];
        OvlWinding wl, wr;
        if (k < 0 || (ov.isolated(k) && ov.sides_of(k, &wl, &wr) && inside(wl) != inside(wr)))
            keep.push_back(p);
        else
            gone.push_back(p);
    }
    for (PointPool* p : gone) pool_free(p);
    layr_remove_pools(l, 0, n);
    for (PointPool* p : keep)
        if (layr_append_pool(l, &p) < 0) pool_free(p);
    for (PointPool* p : made)
        if (layr_append_pool(l, &p) < 0) pool_free(p);
    layr_update_bbox(l);
}

void layr_unite_pools_by_rule(PathLayer** layer, bool inverted)
{
    auto reverse_all = [](PathLayer* l) {
        for (int i = 0; i < layr_pool_count(l); ++i) pool_reverse(layr_pool(l, i));
    };
    if (inverted && layer && *layer) reverse_all(*layer);
    layr_unite_pools(layer);
    if (inverted && layer && *layer) reverse_all(*layer);
}

// ---------------------------------------------------------------------------
// Pairwise union of the clockwise pools.

PathLayer* layr_unite_overlapping(PathLayer* layer, int* count, int)
{
    if (!layer) return nullptr;
    PathLayer* out = layr_new(layr_pool_count(layer) > 0 ? layr_pool_count(layer) : 1);
    if (!out) return nullptr;
    out->colour = layer->colour;
    const int n = layr_pool_count(layer);
    std::vector<char> taken(size_t(n), 0);
    double tol = 1.5;
    for (int i = 0; i < n; ++i) {
        if (taken[size_t(i)]) continue;
        taken[size_t(i)] = 1;
        PointPool* p = layr_pool(layer, i);
        if (pool_orientation(p, &tol) != ORIENT_CW) continue;
        PointPool* cur = pool_clone(p);
        if (!cur) break;
        for (int j = i + 1; j < n; ++j) {
            if (taken[size_t(j)]) continue;
            PointPool* q = layr_pool(layer, j);
            if (pool_orientation(q, &tol) != ORIENT_CW) continue;
            PointPool* qc = pool_clone(q);
            PointPool* trial = pool_clone(cur);
            PointPool* u = (qc && trial) ? poly_bool_two_pools(trial, qc, 0) : nullptr;
            if (qc) pool_free(qc);
            if (trial) pool_free(trial);
            if (!u) continue;
            pool_free(cur);
            cur = u;
            taken[size_t(j)] = 1;
            if (count) ++*count;
        }
        pool_mark_modified(cur);
        if (layr_append_pool(out, &cur) < 0) {
            pool_free(cur);
            break;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Crossing points of two layers.

int layr_insert_crossings(PathLayer** a, PathLayer** b, unsigned)
{
    if (!a || !b || !*a || !*b) return 0;
    ArryHeader* list = poly_pool_crossing_list();
    if (!list) return POOLX_NO_MEMORY;
    int rc = 0;
    // The boxes of B's pools, kept current: a pair whose boxes do not meet
    // has no crossing and is passed over without a call.
    struct Box {
        bool known;
        DRect r;
    };
    auto box_of = [](PointPool* p) {
        Box bx{};
        bx.known = pool_query(p, POOLQ_BBOX, &bx.r) >= 0;
        return bx;
    };
    auto meet = [](const Box& x, const Box& y) {
        return x.known && y.known &&
               !(y.r.right < x.r.left || x.r.right < y.r.left || y.r.top < x.r.bottom || x.r.top < y.r.bottom);
    };
    std::vector<Box> bbox;
    try {
        bbox.reserve(size_t(std::max(layr_pool_count(*b), 0)));
    } catch (const std::bad_alloc&) {
        arry_destroy(list);
        return POOLX_NO_MEMORY;
    }
    const int na = layr_pool_count(*a), nb = layr_pool_count(*b);
    for (int j = 0; j < nb; ++j) bbox.push_back(box_of(layr_pool(*b, j)));
    // Among many pools of B, only those whose box starts in x near the box
    // of A's pool and meets it in y are looked at (in their order): B's
    // boxes as they came, by their left edge. The crossing points put into
    // a pool lie on its segments, so its box grows by rounding at most;
    // `slack` covers that.
    std::vector<int> by_left, near;
    double widest = 0, slack = 0;
    if (nb > 32) {
        double scale = 1;
        bool usable = true;
        for (int j = 0; j < nb && usable; ++j) {
            if (!bbox[size_t(j)].known) continue;
            const DRect& r = bbox[size_t(j)].r;
            // The box of an empty pool meets nothing.
            if (r.left == GEO_BIG && r.right == -GEO_BIG) continue;
            // A box without order or position may meet anything: all are
            // looked at.
            usable = r.left <= r.right && std::isfinite(r.left) && std::isfinite(r.right) && r.bottom <= r.top &&
                     std::isfinite(r.bottom) && std::isfinite(r.top);
            by_left.push_back(j);
            widest = std::max(widest, r.right - r.left);
            scale = std::max({scale, std::fabs(r.left), std::fabs(r.right), std::fabs(r.bottom), std::fabs(r.top)});
        }
        if (!usable) by_left.clear();
        slack = scale * 1e-7;
        std::sort(by_left.begin(), by_left.end(), [&](int x, int y) {
            const double lx = bbox[size_t(x)].r.left, ly = bbox[size_t(y)].r.left;
            return lx != ly ? lx < ly : x < y;
        });
    }
    const std::vector<Box> first_box = by_left.empty() ? std::vector<Box>() : bbox;
    for (int i = 0; i < na && rc == 0; ++i) {
        PointPool* p = layr_pool(*a, i);
        Box pb = box_of(p);
        // The pools of B to look at: all, or those near in x.
        const bool all = by_left.empty() || !pb.known || !std::isfinite(pb.r.left) || !std::isfinite(pb.r.right) ||
                         !std::isfinite(pb.r.bottom) || !std::isfinite(pb.r.top) || pb.r.left == -GEO_BIG;
        near.clear();
        if (!all) {
            const double lo = pb.r.left - widest - 2 * slack, hi = pb.r.right + 2 * slack;
            const double below = pb.r.bottom - 2 * slack, above = pb.r.top + 2 * slack;
            auto it = std::lower_bound(by_left.begin(), by_left.end(), lo,
                                       [&](int j, double v) { return first_box[size_t(j)].r.left < v; });
            for (; it != by_left.end() && first_box[size_t(*it)].r.left <= hi; ++it) {
                const DRect& r = first_box[size_t(*it)].r;
                if (r.bottom <= above && r.top >= below) near.push_back(*it);
            }
            std::sort(near.begin(), near.end());
        }
        const int count = all ? nb : int(near.size());
        for (int k = 0; k < count && rc == 0; ++k) {
            const int j = all ? k : near[size_t(k)];
            if (!meet(pb, bbox[size_t(j)])) continue;
            PointPool* q = layr_pool(*b, j);
            if (p == q) continue;
            rc = pool_insert_crossings(p, q, &list);
            layr_set_pool(*b, j, &q);
            pb = box_of(p);
            bbox[size_t(j)] = box_of(q);
            if (*a == *b) bbox[size_t(i)] = pb;
        }
        layr_set_pool(*a, i, &p);
    }
    const int n = arry_count(list);
    arry_destroy(list);
    layr_update_bbox(*a);
    layr_update_bbox(*b);
    return rc < 0 ? rc : n;
}

// ---------------------------------------------------------------------------
// Assembly of the kept runs.

namespace {

// Whether a place belongs to the result by the keep codes: a layer whose
// code is LAYRK_OUTSIDE keeps its parts outside the other layer, any other
// code its parts inside it.
bool kept_place(const OvlWinding& w, int keep_a, int keep_b)
{
    const bool in_a = w.odd(0), in_b = w.odd(1);
    const bool out_a = keep_a == LAYRK_OUTSIDE, out_b = keep_b == LAYRK_OUTSIDE;
    if (out_a && out_b) return in_a || in_b;
    if (out_a) return in_a && !in_b;
    if (out_b) return in_b && !in_a;
    return in_a && in_b;
}

// A pool of the points of a result loop or run: a move first, crossing
// points, moves and closes inside become line points, closed spline knots
// open ones; then reduced as the kept runs are (open-path codes,
// generated spline points dropped).
PointPool* result_pool(const std::vector<OvlPoint>& pts, bool closed)
{
    std::vector<PathPoint> out;
    const bool kept = overlay_path_points(
        pts,
        [&](size_t i, int32_t* code) {
            *code = overlay_result_code(pts[i].code, i == 0, closed && i + 1 == pts.size());
            return true;
        },
        &out);
    return kept ? pool_new_reduced(out, 0x14) : nullptr;
}

// The pool of a result loop, as result_pool(ov.loop_points(loop), true)
// makes it, its points written into the pool in place: a move first, the
// rest line points (crossing points, moves and closes inside too) and
// closed spline knots open; where generated points are to be dropped, the
// reduction makes the pool.
PointPool* loop_pool(const Overlay& ov, const std::vector<OvlStep>& loop)
{
    const size_t n = ov.loop_point_count(loop);
    if (n == 0 || n > size_t(INT32_MAX)) return result_pool(ov.loop_points(loop), true);
    PointPool* p = overlay_loop_path_pool(ov, loop, n);
    if (!p) return nullptr;
    PathPoint* d = pool_points(p);
    bool plain = true;
    for (size_t i = 0; i < n; ++i) {
        const int32_t code = overlay_result_code(d[i].code, i == 0, i + 1 == n);
        d[i].code = code;
        const int kind = pt_kind(code);
        plain = plain && kind != PT_ARC_SAMPLE && kind != PT_SPLINE_FILL;
    }
    if (!plain) {
        std::vector<PathPoint> pts;
        try {
            pts.assign(d, d + n);
        } catch (const std::bad_alloc&) {
            pool_free(p);
            return nullptr;
        }
        pool_free(p);
        return pool_new_reduced(pts, 0x14);
    }
    // The reduction's codes: a move first, line points after it.
    for (size_t i = 1; i < n; ++i) {
        const int kind = pt_kind(d[i].code);
        if (i + 1 == n || kind == PT_MOVE || kind == PT_CLOSE) d[i].code = PT_LINE;
    }
    pool_extend_bbox(p, d, int(n));
    pool_mark_modified(p);
    return p;
}

bool give(PathLayer* out, PointPool* p)
{
    if (!p) return false;
    if (layr_append_pool(out, &p) < 0) {
        pool_free(p);
        return false;
    }
    return true;
}

}  // namespace

PathLayer* layr_bool_assemble(PathLayer** a, PathLayer** b, int keep_a, int keep_b)
{
    if (!a || !b || !*a || !*b) return nullptr;
    PathLayer* out = layr_new(4);
    if (!out) return nullptr;
    out->colour = (*a)->colour;

    // Both layers in one overlay: every place where their outlines (or the
    // pools of one layer) meet splits them, and every edge is judged by the
    // parity of both layers on its two sides.
    Overlay ov;
    // It reads the pools' points where they are; the layers stay as they
    // are until the overlay is done.
    std::vector<PointPool*> src;
    for (int set = 0; set < 2; ++set) {
        PathLayer* l = set == 0 ? *a : *b;
        for (int i = 0; i < layr_pool_count(l); ++i) {
            PointPool* p = layr_pool(l, i);
            const int n = pool_point_count(p);
            if (n == 0) continue;
            ov.add_view(pool_points(p), n, set, pool_is_closed(p, LOOP_TOLERANCE) != 0);
            src.push_back(p);
        }
    }
    if (!ov.build()) return out;
    auto inside = [&](const OvlWinding& w) { return kept_place(w, keep_a, keep_b); };

    bool ok = true;
    // Pools that meet nothing are kept or left whole.
    for (size_t i = 0; i < src.size() && ok; ++i) {
        OvlWinding l, r;
        if (!ov.isolated(int(i)) || !ov.sides_of(int(i), &l, &r) || inside(l) == inside(r)) continue;
        if (pool_is_closed(src[i], LOOP_TOLERANCE) == 0) continue;  // open paths: below
        ok = give(out, pool_copy_reduced(src[i], 0x14));
    }
    // The edges that bound the result, linked into closed pools.
    for (const auto& loop : ov.link(inside, true)) {
        if (!ok) break;
        ok = give(out, loop_pool(ov, loop));
    }
    // Open paths: their pieces on the kept side of the other layer.
    const auto runs = ov.open_runs([&](int set, const OvlWinding& l, const OvlWinding& r) {
        const int keep = set == 0 ? keep_a : keep_b;
        const bool want_in = keep != LAYRK_OUTSIDE;
        return l.odd(1 - set) == want_in || r.odd(1 - set) == want_in;
    });
    for (const auto& run : runs) {
        if (!ok) break;
        ok = give(out, result_pool(run, false));
    }
    layr_update_bbox(out);
    return out;
}
