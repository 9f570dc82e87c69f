// The outline passes, the tangent solver, spline sampling and the two
// writers of the converters.
#include "fontconv/outline.h"

#include "platform/os/bytes.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr double OPEN_GAP = 40;         // first and last point further apart: an open contour
constexpr double TINY = 1e-24;          // products of squared lengths below: no direction
// The edges of a closed contour turn by about 6.28 in total around a point inside and by about 0
// around one outside, so a limit near half of that tells them apart.
constexpr double WINDING_INSIDE = 3.1;  // winding angle of a point inside a contour
constexpr int RUN_SPLIT = 180;          // spline runs longer than this are broken
constexpr int RUN_PIECE = 175;          // into pieces of about this length
constexpr double EPS = 1e-6;
constexpr double CORNER_STEP = 40;    // segments with longer steps get a point near a corner
constexpr double CORNER_OFFSET = 20;  // that point's distance from the corner
constexpr int FORCED_BREAK = 170;     // spline points in a row before a corner is forced
constexpr double TWO_PI = 6.283185307179584;
// Multiplied by the angle between a segment's end tangents, as a share of a full turn, this gives
// the number of points put inside the segment.
constexpr double SAMPLES_PER_TURN = 11;

bool is_run(int32_t kind)
{
    return kind == OUT_SPLINE || kind == OUT_CLOSED;
}

double safe_div(double a, double b)
{
    // A zero divisor comes from coincident points, whose chord is 0. Yielding 0 keeps infinities
    // and NaN out of the rows and their solution.
    return b == 0 ? 0 : a / b;
}

// The signed angle from vector a to vector b; 0 when either has no length.
double turn(double ax, double ay, double bx, double by)
{
    const double la = ax * ax + ay * ay, lb = bx * bx + by * by;
    if (la * lb < TINY) return 0;
    double c = (ax * bx + ay * by) / std::sqrt(la * lb);
    // Rounding can carry the cosine slightly past 1 or -1, where acos would return NaN.
    c = c > 1 ? 1 : c < -1 ? -1 : c;
    const double a = std::acos(c);
    // The cross product gives the sign: from (1, 0) to (0, 1) it is 1, so the angle is +1.57.
    // Exactly opposite vectors give plus pi.
    return (by * ax - bx * ay) < 0 ? -a : a;
}

}  // namespace

// Starts the work afresh and must be called before `add`, which does not grow the array. The array
// keeps its size from earlier use, so a smaller request allocates nothing. A negative count is
// taken as 0.
bool OutlineWork::reserve(int32_t count)
{
    contours.clear();
    used = 0;
    const size_t need = size_t(count < 0 ? 0 : count) + OUTLINE_ROOM;
    if (points.size() >= need) return true;
    try {
        points.resize(need);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool OutlineWork::add(int32_t kind, int32_t x, int32_t y)
{
    if (used > 0 && kind != OUT_MOVE && !contours.empty()) {
        OutlinePoint& prev = points[size_t(used - 1)];
        // A repeated position within a contour adds no point. The stored point stays and may take
        // the stronger kind: a line outranks everything, a corner everything but a line, and other
        // kinds change nothing. A move is exempt, since it must open a new contour.
        if (prev.x == x && prev.y == y) {
            if (kind == OUT_LINE)
                prev.kind = OUT_LINE;
            else if (kind == OUT_CORNER && prev.kind != OUT_LINE)
                prev.kind = OUT_CORNER;
            return true;
        }
    }
    if (size_t(used) >= points.size()) return false;
    // A first point of any kind is turned into a move, so that a contour exists to count it.
    if (kind == OUT_MOVE || contours.empty()) {
        contours.push_back({used, 0, 0, 0});
        kind = OUT_MOVE;
    }
    OutlinePoint& p = points[size_t(used++)];
    p = OutlinePoint{};
    p.kind = kind;
    p.x = x;
    p.y = y;
    // A negative chord means that no tangents have been worked out for the point; sample_segment
    // tests for it.
    p.chord = -1;
    ++contours.back().count;
    return true;
}

void outline_drop_short(OutlineWork& w)
{
    // A dropped contour keeps its entry and its points, so the `first` indices of the others stay
    // valid. Code that walks the contours has to skip a count of 0.
    for (OutlineContour& c : w.contours)
        if (c.count < 3) c.count = 0;
}

// Adds up the turning angles along the contour. With y pointing up, a positive sum is
// counterclockwise: the four corners of a square add 1.57 each and give 6.28, hence 1. Contours
// that are open or have no more than two points keep 0.
void outline_orientation(OutlineWork& w)
{
    for (OutlineContour& c : w.contours) {
        c.orientation = 0;
        if (c.count <= 2) continue;
        const OutlinePoint* p = &w.points[size_t(c.first)];
        const int n = c.count;
        // The gap is the sum of the x and y distances, not the straight-line distance.
        if (std::abs(double(p[0].x) - p[n - 1].x) + std::abs(double(p[0].y) - p[n - 1].y) > OPEN_GAP) continue;
        // Begins with the direction of the last edge, so that the turn at the contour's start is
        // counted as well.
        double px = double(p[n - 1].x) - p[n - 2].x, py = double(p[n - 1].y) - p[n - 2].y;
        double sum = 0;
        for (int i = 0; i < n - 1; ++i) {
            const double ex = double(p[i + 1].x) - p[i].x, ey = double(p[i + 1].y) - p[i].y;
            // Edges without length are passed over and the earlier direction is kept, so the turn
            // is measured across them.
            if ((ex * ex + ey * ey) * (px * px + py * py) < TINY) continue;
            sum += turn(px, py, ex, ey);
            px = ex;
            py = ey;
        }
        c.orientation = sum > 0 ? 1 : -1;
    }
}

// Counts for each contour how many others enclose it, judged by its first point alone; this
// supposes that contours do not cross. A ring's outer edge gets 0, its hole 1 and an island in the
// hole 2.
void outline_nesting(OutlineWork& w)
{
    for (OutlineContour& ci : w.contours) {
        ci.nesting = 0;
        if (ci.count == 0) continue;
        const OutlinePoint& o = w.points[size_t(ci.first)];
        for (const OutlineContour& cj : w.contours) {
            if (&cj == &ci || cj.count <= 2) continue;
            const OutlinePoint* p = &w.points[size_t(cj.first)];
            double sum = 0;
            // No edge is added from the last point back to the first, so the sum is complete only
            // when the contour ends where it began.
            for (int k = 0; k + 1 < cj.count; ++k)
                sum += turn(double(p[k].x) - o.x, double(p[k].y) - o.y, double(p[k + 1].x) - o.x,
                            double(p[k + 1].y) - o.y);
            if (std::abs(sum) > WINDING_INSIDE) ++ci.nesting;
        }
    }
}

namespace {

// Breaks the runs of one contour that are longer than RUN_SPLIT.
void split_long_runs(OutlinePoint* p, int n)
{
    for (int i = 1; i < n;) {
        if (!is_run(p[i].kind)) {
            ++i;
            continue;
        }
        // The run is measured from the point before it, because its system of equations starts
        // there too.
        const int a = i - 1;
        int j = i;
        while (j < n && is_run(p[j].kind)) ++j;
        if (j < n && j - a > RUN_SPLIT) {
            // One more piece than whole RUN_PIECE lengths. With j - a = 399 this is 399 / 175 + 1
            // = 3 pieces of 133, and corners are set 133 and 266 points after `a`. The step to 399
            // reaches j and sets nothing. A corner ends a run, so each piece is solved separately.
            const int e = (j - a) / ((j - a) / RUN_PIECE + 1);
            for (int k = a + e; k < j; k += e) p[k].kind = OUT_CORNER;
        }
        i = j;
    }
}

}  // namespace

// Settles where spline runs begin and end and whether the contour is closed. The mark for that is
// OUT_CLOSED on the second point, which the later passes and both writers read.
void outline_split_runs(OutlineWork& w)
{
    for (const OutlineContour& c : w.contours) {
        const int n = c.count;
        if (n == 0) continue;
        OutlinePoint* p = &w.points[size_t(c.first)];
        split_long_runs(p, n);
        // A corner at the end point means that the curve does not pass smoothly through the start,
        // so the closed mark is taken away.
        if (n > 1 && p[n - 1].kind == OUT_CORNER && p[1].kind == OUT_CLOSED) p[1].kind = OUT_CORNER;
        bool has_line = false;
        for (int i = 0; i < n; ++i) has_line = has_line || p[i].kind == OUT_LINE;
        // Without any line the contour counts as closed, and its first run gets the cyclic system.
        if (!has_line && n > 1 && p[1].kind == OUT_SPLINE) p[1].kind = OUT_CLOSED;
        // Has to follow the scan for lines, which would otherwise always find one here. It also
        // gives every run a point after it, without which outline_tangents passes the run over.
        if (n > 1) p[n - 1].kind = OUT_LINE;
    }
}

void outline_reverse(OutlineWork& w)
{
    for (const OutlineContour& c : w.contours) {
        const int n = c.count;
        if (n <= 2) continue;
        // After this pass outermost contours run clockwise, with y up, and nested ones
        // counterclockwise, however deep they lie. Open contours have orientation 0 and are left
        // alone. The stored orientation is not updated, so a second call would turn the same
        // contours back.
        if (!((c.orientation == 1 && c.nesting == 0) || (c.orientation == -1 && c.nesting > 0))) continue;
        OutlinePoint* p = &w.points[size_t(c.first)];
        // The two end points stay in place because they carry the start and closing kinds. With 6
        // points the pairs 1 and 4, then 2 and 3 change places.
        for (int k = 1; k <= n / 2 - 1; ++k) std::swap(p[k], p[n - 1 - k]);
        // The closed mark belongs on the second point, but the swap has carried it to the other
        // end.
        if (p[n - 2].kind == OUT_CLOSED) {
            p[1].kind = OUT_CLOSED;
            p[n - 2].kind = OUT_SPLINE;
        }
    }
}

namespace {

// The rows of one coordinate's system for the run P0..Pm (pts[0..n-1]).
struct Run {
    // Pointers into the contour, so that coefficients and tangents land in the points themselves.
    OutlinePoint* const* pt;  // n points
    int n;
    // Here the last point stands for the first one again and gets no row of its own.
    bool closed;
    const OutlinePoint* before;  // the point before P0 (corner start), may be null
    const OutlinePoint* next;    // the point after Pn-1
};

double coord(const OutlinePoint* p, int axis)
{
    return axis == 0 ? p->x : p->y;
}

void unit(const OutlinePoint* from, const OutlinePoint* to, double* ux, double* uy)
{
    *ux = *uy = 0;
    // A missing neighbour or two coincident points give a zero direction.
    if (!from || !to) return;
    const double dx = double(to->x) - from->x, dy = double(to->y) - from->y, l = std::hypot(dx, dy);
    if (l > 0) {
        *ux = dx / l;
        *uy = dy / l;
    }
}

// Fills sub, diag, super and rhs (rhs_x and rhs_y) of every row.
void build_rows(const Run& r)
{
    OutlinePoint* const* P = r.pt;
    const int n = r.n;
    auto h = [&](int i) { return double(P[i]->chord); };
    // The coefficients are the same for both axes; only the right-hand side differs and has its
    // own field for each.
    for (int axis = 0; axis < 2; ++axis) {
        auto v = [&](int i) { return coord(P[i], axis); };
        auto set_rhs = [&](int i, double value) { (axis == 0 ? P[i]->rhs_x : P[i]->rhs_y) = float(value); };
        if (r.closed) {
            // The same equation as for an inner point, divided by h(1). The neighbour before P0 is
            // point n - 2, since point n - 1 repeats P0, so `sub` refers to the last unknown.
            const double q = safe_div(h(n - 1), h(1));
            P[0]->sub = 1;
            P[0]->diag = float(2 * (q + 1));
            P[0]->super = float(q);
            set_rhs(0, 3 * safe_div(q, h(1)) * (v(1) - v(0)) - 3 * safe_div(v(n - 2) - v(n - 1), h(n - 1)));
        } else if (P[0]->kind == OUT_CORNER) {
            double ux, uy;
            // At a corner the tangent is fixed to the direction of the segment arriving there, so
            // the curve leaves a straight line without a bend.
            unit(r.before, P[0], &ux, &uy);
            P[0]->sub = 0;
            P[0]->diag = 1;
            P[0]->super = 0;
            set_rhs(0, axis == 0 ? ux : uy);
        } else {
            // A free end: this row makes the second derivative zero there, and the row with 2 and
            // 4 below does the same for the other end.
            P[0]->sub = 0;
            P[0]->diag = 1;
            P[0]->super = 0.5f;
            set_rhs(0, safe_div(1.5, h(1)) * (v(1) - v(0)));
        }
        for (int i = 1; i <= n - 2; ++i) {
            // Makes the second derivative agree on both sides of the point, with chord length as
            // the parameter. For evenly spaced points on a line at 0, 10 and 20 with chords of 10
            // the row is 10, 40, 10 and the right side 60, which a slope of 1 satisfies.
            P[i]->sub = float(h(i + 1));
            P[i]->diag = float(2 * (h(i + 1) + h(i)));
            P[i]->super = float(h(i));
            set_rhs(i, safe_div(3, h(i + 1) * h(i)) *
                           (h(i) * h(i) * (v(i + 1) - v(i)) + h(i + 1) * h(i + 1) * (v(i) - v(i - 1))));
        }
        if (r.closed) continue;
        if (P[n - 1]->kind == OUT_CORNER) {
            // The mirror of the corner start: the tangent follows the segment that leaves the run.
            double ux, uy;
            unit(P[n - 1], r.next, &ux, &uy);
            P[n - 1]->sub = 0;
            P[n - 1]->diag = 1;
            P[n - 1]->super = 0;
            set_rhs(n - 1, axis == 0 ? ux : uy);
        } else {
            P[n - 1]->sub = 2;
            P[n - 1]->diag = 4;
            P[n - 1]->super = 0;
            set_rhs(n - 1, safe_div(6, h(n - 1)) * (v(n - 1) - v(n - 2)));
        }
    }
}

// Solves the m rows of P (cyclic: row 0's sub and row m-1's super wrap
// around) by elimination without pivoting; the result into tan_x/tan_y.
void solve(OutlinePoint* const* P, int m, bool cyclic, int axis)
{
    const size_t sm = static_cast<size_t>(m);
    std::vector<double> d(sm), u(sm), e(sm, 0.0), r(sm), t(sm, 0.0);
    for (int i = 0; i < m; ++i) {
        d[size_t(i)] = P[i]->diag;
        u[size_t(i)] = i < m - 1 ? P[i]->super : 0;
        r[size_t(i)] = axis == 0 ? P[i]->rhs_x : P[i]->rhs_y;
    }
    if (m == 1) {
        t[0] = safe_div(r[0], d[0]);
    } else if (!cyclic || m == 2) {
        if (cyclic) {  // both wraps fall on the other unknown
            u[0] += P[0]->sub;
            P[1]->sub += P[1]->super;
        }
        // Plain elimination downwards, then substitution back from the last row.
        for (int i = 1; i < m; ++i) {
            const double f = safe_div(P[i]->sub, d[size_t(i - 1)]);
            d[size_t(i)] -= f * u[size_t(i - 1)];
            r[size_t(i)] -= f * r[size_t(i - 1)];
        }
        t[size_t(m - 1)] = safe_div(r[size_t(m - 1)], d[size_t(m - 1)]);
        for (int i = m - 2; i >= 0; --i)
            t[size_t(i)] = safe_div(r[size_t(i)] - u[size_t(i)] * t[size_t(i + 1)], d[size_t(i)]);
    } else {
        // The extra column (column m-1) and the extra row (row m-1).
        e[0] = P[0]->sub;
        double row_at = P[m - 1]->super;  // the last row's entry in the column being eliminated
        double row_end = d[size_t(m - 1)], row_rhs = r[size_t(m - 1)];
        for (int i = 0; i < m - 2; ++i) {
            const double f = safe_div(P[i + 1]->sub, d[size_t(i)]);
            d[size_t(i + 1)] -= f * u[size_t(i)];
            e[size_t(i + 1)] -= f * e[size_t(i)];
            r[size_t(i + 1)] -= f * r[size_t(i)];
            const double g = safe_div(row_at, d[size_t(i)]);
            // On reaching column m - 2 the last row has an entry of its own, its `sub`, which is
            // added to what elimination has left there.
            row_at = (i + 1 == m - 2 ? double(P[m - 1]->sub) : 0.0) - g * u[size_t(i)];
            row_end -= g * e[size_t(i)];
            row_rhs -= g * r[size_t(i)];
            P[i]->extra_col = float(e[size_t(i)]);
            P[i]->extra_row = float(row_at);
        }
        // In row m - 2 the ordinary upper entry and the extra column are the same column, so the
        // two are added.
        const double col = u[size_t(m - 2)] + e[size_t(m - 2)];
        const double g = safe_div(row_at, d[size_t(m - 2)]);
        row_end -= g * col;
        row_rhs -= g * r[size_t(m - 2)];
        t[size_t(m - 1)] = safe_div(row_rhs, row_end);
        t[size_t(m - 2)] = safe_div(r[size_t(m - 2)] - col * t[size_t(m - 1)], d[size_t(m - 2)]);
        for (int i = m - 3; i >= 0; --i)
            t[size_t(i)] = safe_div(r[size_t(i)] - u[size_t(i)] * t[size_t(i + 1)] - e[size_t(i)] * t[size_t(m - 1)],
                                    d[size_t(i)]);
    }
    for (int i = 0; i < m; ++i) {
        // A solution that overflowed becomes a zero tangent, so no infinity or NaN reaches the
        // sampling.
        const float v = std::isfinite(t[size_t(i)]) ? float(t[size_t(i)]) : 0.0f;
        (axis == 0 ? P[i]->tan_x : P[i]->tan_y) = v;
    }
}

// The tangents of the run of j points from index c of the contour.
void run_tangents(OutlinePoint* p, int n, int c, int j)
{
    std::vector<OutlinePoint*> P;
    // Takes in the point on either side of the run, so it needs c >= 1 and c + j < n;
    // outline_tangents makes sure of both.
    for (int i = c - 1; i <= c + j; ++i) P.push_back(&p[i]);
    const int m = int(P.size());
    // The first point has no segment before it in this run. Its 0 still marks it as solved, while
    // the -1 of untouched points does not.
    P[0]->chord = 0;
    // A chord is stored at the end point of its segment, which is why the sampling takes the
    // length from q.
    for (int i = 1; i < m; ++i)
        P[size_t(i)]->chord = float(
            std::hypot(double(P[size_t(i)]->x) - P[size_t(i - 1)]->x, double(P[size_t(i)]->y) - P[size_t(i - 1)]->y));
    const bool closed = P[1]->kind == OUT_CLOSED;
    Run r{P.data(), m, closed, c >= 2 ? &p[c - 2] : nullptr, c + j + 1 < n ? &p[c + j + 1] : &p[1]};
    build_rows(r);
    // A closed run has one unknown fewer, as its last point is the first again; that point's
    // tangent is copied below.
    for (int axis = 0; axis < 2; ++axis) solve(P.data(), closed ? m - 1 : m, closed, axis);
    if (closed) {
        P[size_t(m - 1)]->tan_x = P[0]->tan_x;
        P[size_t(m - 1)]->tan_y = P[0]->tan_y;
    }
}

}  // namespace

void outline_tangents(OutlineWork& w)
{
    for (const OutlineContour& ct : w.contours) {
        const int n = ct.count;
        if (n == 0) continue;
        OutlinePoint* p = &w.points[size_t(ct.first)];
        // Clears chords left from earlier, so that segments outside the runs are not sampled.
        for (int i = 0; i < n; ++i) p[i].chord = -1;
        for (int c = 1; c < n;) {
            if (!is_run(p[c].kind)) {
                ++c;
                continue;
            }
            int j = 0;
            while (c + j < n && is_run(p[c + j].kind)) ++j;
            if (c + j < n) run_tangents(p, n, c, j);  // a run without a point after it gets none
            c += j;
        }
    }
}

// The order matters. Short contours go first because later passes skip a count of 0; orientation
// and nesting decide the reversal; the runs are marked before it so that it can move the closed
// mark. Tangents come last, since they depend on the final point order.
void outline_font_passes(OutlineWork& w)
{
    outline_drop_short(w);
    outline_orientation(w);
    outline_nesting(w);
    outline_split_runs(w);
    outline_reverse(w);
    outline_tangents(w);
}

// Leaves out orientation, nesting and reversal, so logo contours keep the direction they were
// drawn in.
void outline_logo_passes(OutlineWork& w)
{
    outline_drop_short(w);
    outline_split_runs(w);
    outline_tangents(w);
}

// The point at distance s, measured on the chord, from p towards q. Where the end tangents bend to
// one side it lies on a conic arc, otherwise on a cubic with the same end points and tangents.
OutlineXY spline_point_at(const OutlinePoint& p, const OutlinePoint& q, double s)
{
    const double h = q.chord;
    if (h < EPS) return {double(p.x), double(p.y)};
    const double a = s / h;
    // Returns q exactly at the end, and also for s beyond the chord, so nothing is sampled past
    // the segment.
    if (1 - a < EPS) return {double(q.x), double(q.y)};
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
    const double cross = double(p.tan_y) * q.tan_x - double(p.tan_x) * q.tan_y;
    const double sp = p.tan_x * dy - p.tan_y * dx, sq = q.tan_x * dy - q.tan_y * dx;
    // Parallel tangents have no meeting point. If both lie on the same side of the chord the curve
    // is S-shaped, which a conic can't follow.
    if (std::abs(cross) >= EPS && sp * sq <= 0) {
        const double lambda = sq / cross;
        // The control point is where the tangent lines meet. For a quarter circle from (100, 0) to
        // (0, 100), lambda is 100 and the control point (100, 100).
        const double cx = p.x + lambda * p.tan_x, cy = p.y + lambda * p.tan_y;
        const double dl = std::hypot(dx, dy), lp = std::hypot(p.tan_x, p.tan_y), lq = std::hypot(q.tan_x, q.tan_y);
        const double cos_p = safe_div(dx * p.tan_x + dy * p.tan_y, dl * lp);
        const double cos_q = safe_div(dx * q.tan_x + dy * q.tan_y, dl * lq);
        // This weight makes a circular arc come out exact. In the quarter circle both cosines are
        // 0.707, and halfway along the result is (70.7, 70.7), at distance 100 from the centre.
        const double wt = (cos_p + cos_q) / 2;
        const double b0 = (1 - a) * (1 - a), b1 = 2 * a * (1 - a) * wt, b2 = a * a, den = b0 + b1 + b2;
        if (std::abs(den) > EPS) return {(b0 * p.x + b1 * cx + b2 * q.x) / den, (b0 * p.y + b1 * cy + b2 * q.y) / den};
    }
    auto hermite = [&](double P, double Q, double tp, double tq) {
        return P + s * tp + s * s * (3 * (Q - P) / (h * h) - 2 * tp / h - tq / h) +
               s * s * s * (2 * (P - Q) / (h * h * h) + tp / (h * h) + tq / (h * h));
    };
    return {hermite(p.x, q.x, p.tan_x, q.tan_x), hermite(p.y, q.y, p.tan_y, q.tan_y)};
}

namespace {

// Where sampled points go: a sink that knows the last point written.
struct Sink {
    virtual ~Sink() = default;
    virtual bool same_as_last(double x, double y) const = 0;
    virtual void put(int32_t kind, double x, double y) = 0;
};

// The sampled points of the segment from point i to point i + 1 of a
// contour. `corner_kind`: the kind of the point near a corner (0: the
// spline kind); `since` counts the spline points since the last other one.
void sample_segment(const OutlinePoint& p, const OutlinePoint& q, bool closed, int32_t corner_kind, int* since,
                    Sink& out)
{
    // Both ends need solved tangents, and a segment without length has nothing to sample.
    if (!(p.chord >= 0 && q.chord > 0)) return;
    const double h = q.chord;
    const double lp = std::hypot(p.tan_x, p.tan_y), lq = std::hypot(q.tan_x, q.tan_y);
    double c = safe_div(double(p.tan_x) * q.tan_x + double(p.tan_y) * q.tan_y, lp * lq);
    c = c > 1 ? 1 : c < -1 ? -1 : c;
    // A quarter turn gives 1.57 * 11 / 6.28 = 2.75, so 2 points and steps of a third of the chord.
    // Parallel tangents give none, opposite ones 5, which is the most.
    const int n = int(std::floor(std::acos(c) * SAMPLES_PER_TURN / TWO_PI));
    const double step = h / (n + 1);
    const int32_t spline = closed ? OUT_CLOSED : OUT_SPLINE;
    auto emit = [&](int32_t kind, double s) {
        const OutlineXY at = spline_point_at(p, q, s);
        if (out.same_as_last(at.x, at.y)) return;
        out.put(kind, at.x, at.y);
    };
    // Next to a corner, line or start point a long step gets one more point close by, 20 units
    // along the chord. The test at the end of the function does the same before q.
    if ((p.kind == OUT_CORNER || p.kind == OUT_LINE || p.kind == OUT_MOVE) && step > CORNER_STEP)
        emit(corner_kind ? corner_kind : spline, CORNER_OFFSET);
    // Only closed contours get the inner points; otherwise a segment adds just those near its
    // ends.
    if (closed)
        for (int k = 1; k <= n; ++k) {
            int32_t kind = spline;
            // The count is raised first, so the point that takes it to 171 becomes the corner and
            // counting starts again.
            if (++*since > FORCED_BREAK) {
                kind = OUT_CORNER;
                *since = 0;
            }
            emit(kind, k * step);
        }
    if ((q.kind == OUT_CORNER || q.kind == OUT_LINE) && step > CORNER_STEP) emit(spline, h - CORNER_OFFSET);
}

bool fits_s16(double v)
{
    // Tests the truncated value, so 32767.9 still fits. NaN fails both comparisons and does not
    // fit.
    return std::trunc(v) >= -32768 && std::trunc(v) <= 32767;
}

struct FntSink : Sink {
    std::vector<FntPoint>* pts;
    // Index of the glyph's first point, so that it is not compared with the last point of the
    // glyph before it.
    size_t start;
    bool overflow = false;
    bool same_as_last(double x, double y) const override
    {
        if (pts->size() <= start) return false;
        const FntPoint& l = pts->back();
        return l.x == int16_t(std::trunc(x)) && l.y == int16_t(std::trunc(y));
    }
    void put(int32_t kind, double x, double y) override
    {
        if (!fits_s16(x) || !fits_s16(y)) {
            overflow = true;
            // The zeros only keep the conversion to 16 bits defined; the flag makes the caller
            // discard the glyph.
            x = y = 0;
        }
        pts->push_back({int16_t(kind), int16_t(std::trunc(x)), int16_t(std::trunc(y))});
    }
};

}  // namespace

// Appends one slot's glyph to the font's points. On failure the added points are removed, the
// total stays as it was and the slot is left empty, so the font remains consistent.
bool fconv_ik_write_glyphs(FntFile* font, const OutlineWork& w, int slot)
{
    FntCharRecord& rec = font->index[size_t(slot)];
    const size_t start = font->points.size();
    rec.point_count = 0;
    // Positions count from 1: with 40 points in the font the glyph starts at 41.
    rec.first_point = int16_t(font->header.point_total + 1 <= 32767 ? font->header.point_total + 1 : 0);
    int deepest = 0;
    for (const OutlineContour& c : w.contours) deepest = std::max(deepest, c.nesting);
    FntSink sink;
    sink.pts = &font->points;
    sink.start = start;
    // The most deeply nested contours are written first and the outermost last.
    for (int level = deepest; level >= 0; --level)
        for (const OutlineContour& c : w.contours) {
            if (c.count == 0 || c.nesting != level) continue;
            const OutlinePoint* p = &w.points[size_t(c.first)];
            const bool closed = c.count > 1 && p[1].kind == OUT_CLOSED;
            int since = 0;
            for (int i = 0; i < c.count; ++i) {
                int32_t kind = p[i].kind;
                // A sampled point has already landed on this run point. It is taken back and the
                // run point written instead, keeping the sampled point's kind unless that was a
                // plain spline, so a forced corner survives.
                if (is_run(kind) && sink.same_as_last(p[i].x, p[i].y)) {
                    const int32_t earlier = font->points.back().code;
                    font->points.pop_back();
                    if (earlier != OUT_SPLINE) kind = earlier;
                }
                sink.put(kind, p[i].x, p[i].y);
                // The count carries on over the segments of a run, so the forced break works on
                // long runs and not just within a segment.
                since = is_run(kind) ? since + 1 : 0;
                if (i + 1 < c.count) sample_segment(p[i], p[i + 1], closed, 0, &since, sink);
            }
        }
    const size_t written = font->points.size() - start;
    if (sink.overflow || font->header.point_total + written > 32767) {
        font->points.resize(start);
        rec.first_point = 0;
        return false;
    }
    rec.point_count = int16_t(written);
    font->header.point_total += uint32_t(written);
    return true;
}

namespace {

struct RecordSink : Sink {
    FILE* f;
    int32_t* count;
    OutlineRecord last{0, 0, 0};
    bool have_last = false;
    bool ok = true;
    // Compares full doubles, so unlike the font sink it merges only exactly equal points.
    bool same_as_last(double x, double y) const override { return have_last && last.x == x && last.y == y; }
    void put(int32_t kind, double x, double y) override
    {
        uint8_t b[OUTLINE_RECORD_SIZE];
        // A record is the kind in 4 bytes, then x from byte 4 and y from byte 12, little-endian.
        put_le32(b, uint32_t(kind));
        put_le_f64(b + 4, x);
        put_le_f64(b + 12, y);
        // Once a write has failed `ok` stays false and nothing more is written, though the count
        // still rises. The result must be checked before the count is used.
        ok = ok && std::fwrite(b, 1, sizeof b, f) == sizeof b;
        last = {kind, x, y};
        have_last = true;
        ++*count;
    }
    // Takes back the last record (the file position goes back with it).
    void unput()
    {
        // The next put overwrites the record taken back. What stood before it is not known any
        // more, hence have_last is cleared.
        std::fseek(f, -OUTLINE_RECORD_SIZE, SEEK_CUR);
        --*count;
        have_last = false;
    }
};

}  // namespace

// Appends at the file's current position and adds to `count`, so repeated calls build one
// sequence. The sink is new in each call, so points are not merged between calls.
bool logo_write_points(const OutlineWork& w, FILE* temp, int32_t* count)
{
    RecordSink sink;
    sink.f = temp;
    sink.count = count;
    for (const OutlineContour& c : w.contours) {
        if (c.count == 0) continue;
        const OutlinePoint* p = &w.points[size_t(c.first)];
        const bool closed = c.count > 1 && p[1].kind == OUT_CLOSED;
        for (int i = 0; i < c.count; ++i) {
            int32_t kind = p[i].kind;
            // A start point is exempt, so a contour can't swallow the last point of the one before
            // it. Otherwise the replacement works as in the font writer.
            if (kind != OUT_MOVE && sink.have_last && is_run(sink.last.kind) && sink.same_as_last(p[i].x, p[i].y)) {
                const int32_t earlier = sink.last.kind;
                sink.unput();
                if (earlier != OUT_SPLINE) kind = earlier;
            }
            sink.put(kind, p[i].x, p[i].y);
            int since = 0;
            if (i + 1 < c.count) sample_segment(p[i], p[i + 1], closed, p[i].kind, &since, sink);
        }
    }
    return sink.ok;
}

bool logo_read_record(FILE* temp, int32_t index, OutlineRecord* out)
{
    uint8_t b[OUTLINE_RECORD_SIZE];
    // Goes to the record by its index, so reading does not depend on where writing stopped. The
    // seek is also what C requires between writing and reading the same stream. A negative index
    // or an incomplete record gives false and leaves `out` unchanged.
    if (index < 0 || std::fseek(temp, long(index) * OUTLINE_RECORD_SIZE, SEEK_SET) != 0 ||
        std::fread(b, 1, sizeof b, temp) != sizeof b)
        return false;
    out->kind = int32_t(get_le32(b));
    out->x = get_le_f64(b + 4);
    out->y = get_le_f64(b + 12);
    return true;
}
