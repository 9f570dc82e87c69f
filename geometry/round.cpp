// Round corners. Stages of a run: copy and flatten the splines
// (round_path_corners), find a corner (round_find_corner), fit its fillet
// (round_corner: round_corner_geometry, round_calc_arc, widening by
// round_step_out), and collapse the sampled fillets into three-point arcs.
#include "geometry/round.h"

#include "core/log.h"
#include "geometry/flatten.h"
#include "geometry/layer.h"
#include "geometry/pool.h"

#include <cmath>
#include <new>
#include <vector>

namespace {

// Rounds the corners of a path with arcs of a given radius. The path is cloned and its splines
// flattened; then a search yields a corner, and the fit intersects the lines of the segments
// around it, computes the tangent points and either splices a sampled arc into the working pool or
// widens the range by one segment and tries again. One RoundState carries pool, range, angles and
// used lengths between these steps, so the search has to run before the fit. The module-wide state
// only supplies default settings.
RoundState* round_mod = nullptr;

constexpr double ROUND_RIGHT_ANGLE = 1.5707963268;
constexpr double ROUND_PARALLEL = 0.001;

// The result lies in [0, 2 pi), so the difference of two angles needs at most one added turn. A
// zero vector gives 0.
double angle_of(double dy, double dx)
{
    if (dx == 0 && dy == 0) return 0;
    double a = std::atan2(dy, dx);
    if (a < 0) a += 2 * M_PI;
    return a;
}

bool closed_pool(RoundState* st)
{
    return pool_is_closed(st->work, st->closed_tolerance) != 0;
}

// The index in the pool, wrapped on closed pools; -1 outside.
int wrap_index(RoundState* st, int i)
{
    const int n = pool_point_count(st->work);
    if (n <= 0) return -1;
    // The last point of a closed pool repeats the first, so the period is n - 1: with n = 5, index
    // 4 reads point 0 and -1 reads point 3. Only one turn is added or removed; anything still
    // outside gives -1.
    if (closed_pool(st) && n > 1) {
        if (i >= n - 1) i -= n - 1;
        if (i < 0) i += n - 1;
    }
    return i >= 0 && i < n ? i : -1;
}

// Kinds that never make a corner: spline knots, arc through-points and
// sampled curve points.
bool never_corner(int32_t code)
{
    switch (pt_kind(code)) {
    case PT_SPLINE_CLOSED:
    case PT_SPLINE:
    case PT_ARC_MID:
    case PT_ARC_SAMPLE:
    case PT_SPLINE_FILL:
        return true;
    default:
        return false;
    }
}

double sq_dist(const PathPoint& a, const PathPoint& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// T lies between P and the corner C: the angle at T in the triangle P T C
// is at least a right angle.
bool between(const PathPoint& p, const PathPoint& t, const PathPoint& c)
{
    const double tt = sq_dist(t, c), f = sq_dist(p, t), w = sq_dist(p, c);
    if (tt == 0 || w == 0) return false;
    if (f == 0) return true;  // T on P: still on the segment
    // Law of cosines for the angle at T. On a line with P at 0 and C at 10, T at 3 gives (100 - 49
    // - 9) / -42 = -1, an angle of pi, so T is between; T at -3 gives +1, an angle of 0, so it is
    // not.
    double cosv = (w - tt - f) / (-2 * std::sqrt(tt) * std::sqrt(f));
    // Rounding can push the value just past 1 in size, where acos would return NaN.
    cosv = std::fmax(-1.0, std::fmin(1.0, cosv));
    return std::acos(cosv) >= ROUND_RIGHT_ANGLE;
}

// u runs from the corner along the bisector of the two segments, v at right angles to it. cos_t
// and sin_t belong to the negated bisector angle, hence the signs: with a1 = 0 and phi = pi/2, u =
// 1 moves the point by about (0.707, 0.707).
PathPoint to_world(const RoundState* st, double u, double v, int32_t code)
{
    return {code, st->corner.x + u * st->cos_t + v * st->sin_t, st->corner.y - u * st->sin_t + v * st->cos_t};
}

// The sampled fillet T1, M, T2 (generated points code 14); null without memory.
PointPool* sampled_fillet(const PathPoint& t1, const PathPoint& m, const PathPoint& t2)
{
    PointPool* arc = pool_new(3);
    if (!arc) return nullptr;
    PathPoint pts[3] = {t1, m, t2};
    for (const PathPoint& p : pts) {
        if (pool_append_point(arc, &p) < 0) {
            pool_free(arc);
            return nullptr;
        }
    }
    FlattenParams req{};
    req.flags = FLAT_CONSUME | FLAT_ARCS | FLAT_ARC_FIXED;
    req.source = arc;
    req.arc_code = PT_ARC_SAMPLE;
    req.arc_steps = ROUND_ARC_STEPS;
    PointPool* flat = pool_flatten(&req);
    // A source still set after a failure was not consumed by the flattening and must be freed
    // here.
    if (!flat && req.source) pool_free(req.source);
    return flat;
}

// Replaces the range's inner points by the fillet (step 4 of the arc).
bool insert_fillet(RoundState* st, const PathPoint& t1, const PathPoint& m, const PathPoint& t2)
{
    PointPool* fillet = sampled_fillet(t1, m, t2);
    if (!fillet) return false;
    PointPool* w = st->work;
    const bool closed = closed_pool(st);
    int n = pool_point_count(w);
    int start = st->start, end = st->end;
    // Noted before the range is shifted below, because a fillet that runs over the joint of a
    // closed pool needs the joint rewritten afterwards.
    const bool began_before = start < 0, reached_last = end >= n - 1;
    // A generated curve point that now borders the fillet becomes a real knot.
    for (int i : {start, end + 1}) {
        PathPoint q;
        int k = wrap_index(st, i);
        if (k >= 0 && pool_get_point(w, k, &q) == 0 && pt_kind(q.code) == PT_SPLINE_FILL) {
            q.code = PT_SPLINE;
            pool_set_point(w, k, &q);
        }
    }
    // The range reaches back past the joint, so the points it covers at the pool's end go first.
    // With n = 10 and start = -3, drop is 2: points 8 and 9 are deleted and start becomes -1.
    if (start < -1) {
        const int drop = -(start + 1);
        pool_delete_points(w, n - drop, drop);
        start = -1;
        n = pool_point_count(w);
    }
    // The same at the other end. For a closed pool with n = 10 and end = 10, drop is 1: point 0
    // goes, and start moves down with the remaining indices.
    if (end > n - 1) {
        const int drop = end - n + (closed ? 1 : 0);
        if (drop > 0) pool_delete_points(w, 0, drop);
        start -= drop;
        end = pool_point_count(w) - 1;
    }
    if (end >= start + 1) pool_delete_points(w, start + 1, end - start);
    n = pool_point_count(w);
    // The fillet will be inserted at the front and begin with T1, so the last point must become T1
    // too or the pool would no longer be closed.
    if (closed && began_before && n > 0) {
        PathPoint last{PT_LINE, t1.x, t1.y};
        pool_set_point(w, n - 1, &last);
    }
    // Here the fillet ends the pool at T2, so the first point has to move there.
    if (closed && reached_last && n > 0) {
        PathPoint first{PT_MOVE, t2.x, t2.y};
        pool_set_point(w, 0, &first);
    }
    const int k = pool_point_count(fillet);
    const int rc = pool_insert_points(w, start + 1, pool_points(fillet), k);
    pool_free(fillet);
    if (rc < 0) return false;
    st->start = start;
    // This is the index of T2; round_corner returns it and the search resumes behind it.
    st->end = start + k;
    st->count = pool_point_count(w);
    return true;
}

}  // namespace

RoundState* round_state()
{
    return round_mod;
}

RoundState* round_state_create()
{
    if (!round_mod) round_mod = new (std::nothrow) RoundState;
    return round_mod;
}

void round_state_free()
{
    delete round_mod;
    round_mod = nullptr;
}

int round_get_point(RoundState* st, int i, PathPoint* out)
{
    int k = wrap_index(st, i);
    if (k < 0) return -1;
    return pool_get_point(st->work, k, out);
}

int round_set_point(RoundState* st, int i, const PathPoint* p)
{
    const int n = pool_point_count(st->work);
    if (!closed_pool(st) && i == n - 1) return -1;
    int k = wrap_index(st, i);
    if (k < 0) return -1;
    return pool_set_point(st->work, k, p);
}

int round_get_segment(RoundState* st, int i, PathPoint* a, PathPoint* b)
{
    if (round_get_point(st, i, a) < 0 || round_get_point(st, i + 1, b) < 0) return -1;
    return 0;
}

int round_find_corner(PointPool* pool, int start, RoundState* st)
{
    st->work = pool;
    st->used_before = st->used_after = 0;
    const int n = pool_point_count(pool);
    const bool closed = closed_pool(st);
    // On a closed pool b = n - 1 stands for point 0, which a search from 1 would otherwise miss.
    // The ends of an open path lack a neighbour and are left out.
    const int last_b = closed ? n - 1 : n - 2;
    for (int b = start + 1; b <= last_b; ++b) {
        PathPoint A, B, C;
        if (round_get_point(st, b - 1, &A) < 0 || round_get_point(st, b, &B) < 0 || round_get_point(st, b + 1, &C) < 0)
            return -1;
        if (never_corner(B.code)) continue;
        if ((st->flags & ROUND_MARKED) && !(B.code & PT_EDIT_MARK)) continue;
        double a1 = angle_of(A.y - B.y, A.x - B.x), a2 = angle_of(C.y - B.y, C.x - B.x);
        // phi is the turn from the previous to the next neighbour, counter-clockwise with y up.
        // For directions of 180 and 90 degrees, a2 becomes 450 and phi 270, so the corner is an
        // inner one with an opening of 360 - 270 = 90, which is what the limit is compared with.
        if (a2 < a1) a2 += 2 * M_PI;
        const double phi = a2 - a1;
        if (phi < M_PI) {
            if (phi < st->limit && (st->flags & ROUND_OUTER)) {
                st->inner = 0;
                return b;
            }
        } else if (2 * M_PI - phi < st->limit && (st->flags & ROUND_INNER)) {
            st->inner = 1;
            return b;
        }
    }
    return -1;
}

int round_corner_geometry(RoundState* st)
{
    if (round_get_segment(st, st->start, &st->p1, &st->q1) < 0) return 0;
    if (round_get_segment(st, st->end, &st->p2, &st->q2) < 0) return 0;
    const PathPoint &P1 = st->p1, &Q1 = st->q1, &P2 = st->p2, &Q2 = st->q2;
    st->a1 = angle_of(P1.y - Q1.y, P1.x - Q1.x);
    st->a2 = angle_of(Q2.y - P2.y, Q2.x - P2.x);
    if (st->a1 > st->a2) st->a2 += 2 * M_PI;
    st->phi = st->a2 - st->a1;
    const double theta = -st->a1 - st->phi / 2;
    st->sin_t = std::sin(theta);
    st->cos_t = std::cos(theta);
    const double d = (P1.y - Q1.y) * (Q2.x - P2.x) - (P2.y - Q2.y) * (Q1.x - P1.x);
    // Nearly parallel lines have no usable intersection; returning 0 makes round_corner widen the
    // range.
    if (std::fabs(d) < ROUND_PARALLEL) return 0;
    const double c1 = P1.x * Q1.y - Q1.x * P1.y, c2 = P2.x * Q2.y - Q2.x * P2.y;
    st->corner.code = PT_LINE;
    // The corner is where the two extended lines meet, which need not be a pool point once the
    // range was widened. Segments (0,0)-(10,0) and (10,0)-(10,10) give d = 100, c1 = 0, c2 = 100
    // and the corner (10,0).
    st->corner.x = ((Q1.x - P1.x) * c2 - (Q2.x - P2.x) * c1) / d;
    st->corner.y = (c1 * (P2.y - Q2.y) - c2 * (P1.y - Q1.y)) / d;
    return 1;
}

int round_calc_arc(RoundState* st)
{
    log_trace("closed in round_calc_arc %d\n", closed_pool(st) ? 1 : 0);
    const double r = st->inner ? st->inner_radius : st->outer_radius;
    // d is the distance from the corner to the arc's centre on the bisector. A negative alpha
    // means phi is above pi, so the arc lies on the negative u side. For the corner (10,0) of
    // segments (0,0)-(10,0) and (10,0)-(10,10) with r = 1, alpha is -pi/4, T1 is (9,0) and T2 is
    // (10,1).
    const double alpha = (M_PI - st->phi) / 2;
    PathPoint t1, m, t2;
    if (alpha > 0) {
        const double d = r / std::cos(alpha);
        t1 = to_world(st, d - r * std::cos(alpha), -r * std::sin(alpha), PT_ARC_END);
        m = to_world(st, d - r, 0, PT_ARC_MID);
        t2 = to_world(st, d - r * std::cos(alpha), r * std::sin(alpha), PT_ARC_END);
    } else {
        const double a = -alpha, d = r / std::cos(a);
        t1 = to_world(st, r * std::cos(a) - d, -r * std::sin(a), PT_ARC_END);
        m = to_world(st, r - d, 0, PT_ARC_MID);
        t2 = to_world(st, r * std::cos(a) - d, r * std::sin(a), PT_ARC_END);
    }
    // A tangent point beyond the far end of its segment means the segment is too short for the
    // radius; 0 asks for a wider range, while -1 reports a fillet that could not be inserted.
    if (!between(st->p1, t1, st->corner) || !between(st->q2, t2, st->corner)) return 0;
    return insert_fillet(st, t1, m, t2) ? 1 : -1;
}

int round_step_out(RoundState* st)
{
    PathPoint a, b;
    if (round_get_segment(st, st->start, &a, &b) < 0) return 0;
    const double l1 = std::sqrt(sq_dist(a, b));
    if (round_get_segment(st, st->end, &a, &b) < 0) return 0;
    const double l2 = std::sqrt(sq_dist(a, b));
    // Widens on the side whose used length would stay shorter, before the corner on a tie. With
    // nothing used yet, l1 = 2 and l2 = 5, start moves back and used_before becomes 2. If that
    // side has no further point, the result is 0.
    if (st->used_after + l2 >= st->used_before + l1) {
        if (round_get_point(st, st->start - 1, &a) < 0) return 0;
        st->start -= 1;
        st->used_before += l1;
    } else {
        if (round_get_point(st, st->end + 2, &a) < 0) return 0;
        st->end += 1;
        st->used_after += l2;
    }
    return 1;
}

int round_corner(PointPool* pool, int index, RoundState* st)
{
    st->work = pool;
    st->count = pool_point_count(pool);
    st->start = index - 1;
    st->end = index;
    while (st->count > 0) {
        if (round_corner_geometry(st)) {
            const int rc = round_calc_arc(st);
            if (rc > 0) return st->end;
            if (rc < 0) return -1;
        }
        if (!round_step_out(st)) return -1;
        // A range this wide would take in the whole path and leave nothing for the fillet to join.
        if (st->end - st->start >= st->count - 1) return -1;
    }
    return -1;
}

namespace {

// Reversing a path turns each phi into 2 pi - phi, so inner and outer corners trade places, and
// their radii must follow.
void swap_roles(RoundState* st)
{
    const int32_t f = st->flags;
    st->flags &= ~(ROUND_INNER | ROUND_OUTER);
    if (f & ROUND_INNER) st->flags |= ROUND_OUTER;
    if (f & ROUND_OUTER) st->flags |= ROUND_INNER;
    std::swap(st->inner_radius, st->outer_radius);
}

// The corner loop on the working pool.
void round_all_corners(RoundState* st)
{
    int index = round_find_corner(st->work, 0, st);
    while (index >= 0 && index < pool_point_count(st->work)) {
        log_trace("aktIndx before round_corner %d\n", index);
        log_trace("rd->pCount before roudn_corner %d\n", pool_point_count(st->work));
        const int next = round_corner(st->work, index, st);
        log_trace("rd->pCount after round_corner %d\n", pool_point_count(st->work));
        // A corner that cannot be fitted ends the loop, and the corners behind it stay as they
        // are.
        if (next < 0 || next >= pool_point_count(st->work)) break;
        index = round_find_corner(st->work, next, st);
    }
}

}  // namespace

PointPool* round_path_corners(PointPool* pool, const RoundParams* params)
{
    // Getting the same pointer back means nothing was replaced; callers compare it before they
    // free or store a pool.
    if (!pool || pool_point_count(pool) < 3) return pool;
    RoundState st;
    if (round_mod) {
        st.flags = round_mod->flags;
        st.inner_radius = round_mod->inner_radius;
        st.outer_radius = round_mod->outer_radius;
        st.limit = round_mod->limit;
    }
    // Parameters override all four settings of the module state, not only those that differ.
    if (params) {
        st.flags = params->flags;
        st.inner_radius = params->inner_radius;
        st.outer_radius = params->outer_radius;
        st.limit = params->limit;
    }
    // The work is done on a clone, so failures up to the final copy can return the input
    // unchanged.
    PointPool* copy = pool_clone(pool);
    if (!copy) return pool;
    const bool reversed = st.flags & ROUND_REVERSED;
    if (reversed) {
        swap_roles(&st);
        pool_reverse(copy);
    }
    FlattenParams req{};
    req.flags = FLAT_CONSUME | FLAT_SPLINES | FLAT_SPLINE_FIXED | FLAT_KNOT_CODES;
    req.source = copy;
    req.spline_code = PT_SPLINE_FILL;
    req.spline_steps = ROUND_SPLINE_STEPS;
    PointPool* work = pool_flatten(&req);
    if (!work) {
        // Frees the clone only if the flattening has not already taken it.
        if (req.source) pool_free(req.source);
        return pool;
    }
    st.work = work;
    round_all_corners(&st);
    PointPool* out = pool_copy_reduced(work, 0x1D);
    if (!out) {
        pool_free(work);
        return pool;
    }
    if (reversed) pool_reverse(out);
    pool_update_bbox(out);
    if (st.flags & ROUND_CONSUME) pool_free(pool);
    return out;
}

void round_layer_corners(PathLayer* layer, const RoundParams* params)
{
    if (!layer) return;
    for (int i = 0; i < layr_pool_count(layer); ++i) {
        PointPool* p = layr_pool(layer, i);
        if (!p) continue;
        PointPool* r = round_path_corners(p, params);
        // An unchanged pool still belongs to the layer and must be neither stored again nor freed.
        if (r == p) continue;
        if (layr_set_pool(layer, i, &r) < 0) {
            pool_free(r);
            continue;
        }
        pool_free(p);
    }
    layr_update_bbox(layer);
}
