// The layer offset: every path of a layer is moved sideways by a signed
// distance into its raw offset line, and the region that each closed
// path's line winds round the way the path runs is that path's own
// offset; the layer's contour is the union of those regions, the holes'
// taken away, and an open path's contour the part of its line that bounds
// the band between the path and the line. Spline runs are flattened
// within a share of the distance first, so every path is offset as
// straight segments. (The trimming of single raw lines is contour.cpp's.)
#include "geometry/contour.h"

#include "core/log.h"
#include "geometry/contlayer.h"
#include "geometry/flatten.h"
#include "geometry/layerops.h"
#include "geometry/overlay.h"
#include "geometry/overlayclear.h"
#include "geometry/plane.h"
#include "geometry/pool.h"
#include "geometry/poolcross.h"
#include "geometry/spline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

constexpr double PI = 3.14159265359;
constexpr double TWO_PI = 6.28318530718;
constexpr double HALF_PI = 1.5707963268;
constexpr double CORNER_TOP = 6.28218530718;     // upper end of the corner angle range
constexpr double DEFAULT_LIMIT = 0.52359877557;  // 30 degrees
constexpr double CLOSED_TOLERANCE = 1.0;
constexpr double NESTING_TOLERANCE = 1.5;
constexpr double CLOSE_POINTS = 0.01;
constexpr double SPLINE_PROBE = 0.05;    // parameter step to the probe point of a spline segment
constexpr double TINY_LOOP_AREA = 1e-4;  // mm^2
constexpr double NOTCH_FACTOR = 0.01;    // notches: corners within this share of the distance
constexpr double FINE_FACTOR = 0.001;    // fine runs: corners within this share of the distance
constexpr size_t MANY_EXCESS = 8;        // excess triangles of a line that mostly crosses itself
// Spline runs are flattened within the fine runs' share of the distance,
// but never finer than half a micrometre nor coarser than a hundredth of
// a millimetre.
constexpr double FLAT_FLOOR = 0.0005;
constexpr double FLAT_CEILING = 0.01;
constexpr int MAX_RUN_POINTS = SPLINE_LAST_KNOT - SPLINE_FIRST_KNOT - 1;  // 1004

// Direction of one straight segment (or chord of a spline). The angle is
// taken from the segment itself also when it is nearly vertical: snapped
// to a quarter turn, the offsets of many steep segments would all be
// pushed sideways by the same normal and lie on top of each other.
struct SegDir {
    bool valid = false;
    double dx = 0, dy = 0;  // the segment or chord
    double sn = 0, cs = 0;
    double len = 0;  // length of the segment or chord

    // The direction angle (a quarter turn for a segment of no length).
    double theta() const { return dx == 0 && dy == 0 ? HALF_PI : std::atan2(dy, dx); }
};

SegDir seg_dir(double px, double py, double qx, double qy)
{
    SegDir s;
    s.valid = true;
    const double dx = qx - px;
    const double dy = qy - py;
    s.dx = dx;
    s.dy = dy;
    // Sine and cosine from the segment itself (a third of the time of
    // taking them from the angle).
    s.len = std::sqrt(dx * dx + dy * dy);
    if (s.len > 0) {
        s.sn = dy / s.len;
        s.cs = dx / s.len;
    } else {
        s.sn = 1;
        s.cs = 0;
    }
    return s;
}

// Whether the line to unite joins an inner corner of a path offset by d,
// turning from segment in to segment out, by its mitre (else through the
// corner point; see PoolOffsetter::inner_join): the path turns by a
// quarter turn at most and the offset segments meet.
bool inner_mitred(double d, const SegDir& in, const SegDir& out)
{
    const double tc = in.cs * out.cs + in.sn * out.sn;
    if (tc < 0) return false;
    const double back = std::fabs(d) * std::fabs(in.cs * out.sn - in.sn * out.cs) / (1 + tc);
    return back <= in.len && back <= out.len;
}

// A cheap test that inner_mitred holds for the corner p-q-r (no root, no
// division), true only where it surely does: the segments turn by less
// than a quarter and |d| sin(turn) / (1 + cos(turn)) lies clearly below
// half of each segment's length (inner_mitred asks for the whole). With
// a = q - p, b = r - q the mitre reaches back |d| |a x b| / (|a| |b| +
// a . b), which is at most |d| |a x b| / (2 a . b); against |a| / 2 (and
// |b| / 2) and squared, the test needs no length.
bool surely_mitred(double d, const PathPoint& p, const PathPoint& q, const PathPoint& r)
{
    const double ax = q.x - p.x, ay = q.y - p.y, bx = r.x - q.x, by = r.y - q.y;
    const double dot = ax * bx + ay * by;
    if (!(dot > 0)) return false;
    const double cross = ax * by - ay * bx;
    const double m2 = std::min(ax * ax + ay * ay, bx * bx + by * by) * dot * dot;
    // Too small to judge apart from rounding: the full test decides.
    if (!(m2 > 1e-24 * d * d)) return false;
    return d * d * cross * cross * (1 + 1e-6) < m2;
}

bool is_spline(int32_t code)
{
    return code == PT_SPLINE_CLOSED || code == PT_SPLINE;
}

enum JoinKind { JOIN_NONE, JOIN_PREV, JOIN_NEXT, JOIN_CORNER, JOIN_SPLINE };

// Offsets one source path into its raw offset line.
class PoolOffsetter {
  public:
    PoolOffsetter(const PathPoint* pts, int n, bool closed, double d, bool corners, double limit, double* work,
                  std::vector<PathPoint>& raw)
        : pt_(pts), n_(n), closed_(closed), d_(d), corners_(corners), limit_(limit), cos_limit_(std::cos(limit)),
          work_(work), raw_(raw)
    {
    }

    // Runs the point loop; returns true when the path was a tiny two-point
    // path copied unchanged.
    bool run();
    // Without the corner rule, inner corners are still bevelled (for a line
    // that is trimmed afterwards).
    void bevel_inner_corners() { bevel_inner_ = true; }
    // The line goes into the union of the layer's raw lines by winding:
    // every corner that turns towards the offset side, however little,
    // is joined through the corner point itself (the end of the one
    // offset segment, the corner point, the start of the next), or by its
    // mitre where the offset segments meet (see inner_join). Through the
    // corner points the raw line is the path plus, for each segment, the
    // band it sweeps, plus, for each outer corner, the wedge its mitre or
    // cut closes, each winding round its ground the same way, and the
    // places where the lines wind round at least once are the offset
    // region exactly; a mitre takes the corner's kite out of that, and the
    // parts of the kites that only one band covers go to `excess`, three
    // points a triangle, to be added back (see wound_region).
    // (With bevel_inner_corners, which finds the inner corners.)
    void united_by_winding(std::vector<PathPoint>* excess)
    {
        via_point_ = true;
        excess_ = excess;
    }
    // The inner corners the line joined through the corner point.
    int via_points() const { return via_points_; }

  private:
    void emit(double x, double y, int32_t code) { raw_.push_back(PathPoint{code, x, y}); }
    void emit_normal(const PathPoint& p, const SegDir& s, int32_t code)
    {
        emit(p.x - d_ * s.sn, p.y + d_ * s.cs, code);
    }
    bool spline_at(int j) const { return j >= 0 && j < n_ && is_spline(pt_[j].code); }
    // A corner that goes straight on: the normal of the segment out where
    // a spline leads in, else the mitre. (The normal of the segment in
    // alone would cut every nearly straight corner short by the distance
    // times the tangent of half its turn: along the long runs of short
    // segments of a traced outline, a sliver the length of the outline.)
    void emit_straight(int j, const SegDir& in, const SegDir& out)
    {
        if (via_point_ && turns_inward(in, out)) {
            inner_join(j, in, out);
            return;
        }
        if (spline_at(j - 1)) {
            emit_normal(pt_[j], out, pt_[j].code);
            return;
        }
        double mx, my;
        mitre(pt_[j], in, out, &mx, &my);
        emit(mx, my, pt_[j].code);
    }
    // An inner corner: for the union by winding through the corner point
    // or by its mitre (inner_join), else the normals of both segments;
    // false where the corner is not inner.
    bool emit_inner(int j, bool inner, const SegDir& in, const SegDir& out)
    {
        if (!inner) return false;
        const PathPoint& p = pt_[j];
        if (via_point_) {
            inner_join(j, in, out);
        } else {
            emit_normal(p, in, j == n_ - 1 ? PT_LINE : p.code);
            emit_normal(p, out, p.code);
        }
        return true;
    }
    // Whether the turn from in to out goes towards the offset side.
    bool turns_inward(const SegDir& in, const SegDir& out) const
    {
        const double ts = in.cs * out.sn - in.sn * out.cs;
        return d_ > 0 ? ts > 0 : ts < 0;
    }
    // An inner corner of a line to unite. Where the path turns by a
    // quarter turn at most and the offset segments meet, the line takes
    // their crossing, the mitre: it leaves out the kite between the corner
    // point, the ends of the offset segments and the mitre, whose triangle
    // on the segment in lies in the band of that segment, and the one on
    // the segment out in its band. What of each triangle lies in the other
    // segment's band too is wound round by both bands, and a place in the
    // kites of several corners by at least one band more than kites (the
    // kites' bands overlap only along a chain of corners, which has one
    // band more than corners), unless it lies in the kite of every corner
    // of the path: so the path's last corner goes through the corner point
    // when all the others took their mitre. The rest of a triangle, beyond
    // the far end of the other segment (where the offset segment is longer
    // than that segment, as in a run of short segments that turns more
    // tightly than the distance), is kept as an excess triangle. Elsewhere
    // the line goes through the corner point.
    void inner_join(int j, const SegDir& in, const SegDir& out)
    {
        const PathPoint& p = pt_[j];
        if (inner_mitred(d_, in, out) && !(closed_ && j == n_ - 1 && inner_mitres_ == n_ - 2)) {
            ++inner_mitres_;
            double mx, my;
            mitre(p, in, out, &mx, &my);
            emit(mx, my, p.code);
            if (excess_) {
                const double ts = std::fabs(in.cs * out.sn - in.sn * out.cs);
                const double tc = in.cs * out.cs + in.sn * out.sn;
                const double reach = std::fabs(d_) * ts, back = reach / (1 + tc);
                const PathPoint x{PT_LINE, mx, my};
                if (reach > out.len)
                    add_excess(p, PathPoint{PT_LINE, p.x - d_ * in.sn, p.y + d_ * in.cs}, x, out.len, back, reach);
                if (reach > in.len)
                    add_excess(p, PathPoint{PT_LINE, p.x - d_ * out.sn, p.y + d_ * out.cs}, x, in.len, back, reach);
            }
            return;
        }
        ++via_points_;
        emit_normal(p, in, j == n_ - 1 ? PT_LINE : p.code);
        emit(p.x, p.y, PT_LINE);
        emit_normal(p, out, PT_LINE);
    }
    // The part of the kite's triangle p, o, x (o the end of an offset
    // segment `reach` along the other segment, x the mitre `back` along it)
    // beyond that segment's length, counter-clockwise.
    void add_excess(const PathPoint& p, const PathPoint& o, const PathPoint& x, double len, double back, double reach)
    {
        const double f = len / reach, g = (len - back) / (reach - back);
        PathPoint a{PT_MOVE, o.x, o.y};
        PathPoint b{PT_LINE, p.x + f * (o.x - p.x), p.y + f * (o.y - p.y)};
        PathPoint c{PT_LINE, x.x + g * (o.x - x.x), x.y + g * (o.y - x.y)};
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0) std::swap(b, c);
        excess_->push_back(a);
        excess_->push_back(b);
        excess_->push_back(c);
    }
    bool setup_run(int j, int k);
    int slot_of(int j) const;
    void corner(int j, const SegDir& in, const SegDir& out);
    void corner_by_angle(int j, const SegDir& in, const SegDir& out);
    void mitre(const PathPoint& p, const SegDir& in, const SegDir& out, double* mx, double* my) const;
    void spline_offset(int j, int slot);

    const PathPoint* pt_;
    int n_;
    bool closed_;
    double d_;
    bool corners_;
    bool bevel_inner_ = false;
    bool via_point_ = false;
    int inner_mitres_ = 0;
    int via_points_ = 0;
    std::vector<PathPoint>* excess_ = nullptr;
    double limit_;
    double cos_limit_;
    double* work_;
    std::vector<PathPoint>& raw_;

    // The spline run in the work arrays: slot 2 holds point run_j_, the
    // slots from 3 the points from run_k_ up to and including run_end_.
    bool run_ok_ = false;
    int run_j_ = -1, run_k_ = -1, run_end_ = -1;
    int run_last_ = -1;  // last knot index in use
    bool closed_run_ = false;
};

// The first point of a spline run longer than the work arrays hold, from
// point i on, or n.
int long_run_from(const PathPoint* pt, int n, int i)
{
    while (i < n) {
        if (!is_spline(pt[i].code)) {
            ++i;
            continue;
        }
        int e = i;
        while (e < n && is_spline(pt[e].code)) ++e;
        if (e - i > MAX_RUN_POINTS) return i;
        i = e;
    }
    return n;
}

// Spline runs longer than the work arrays hold are offset as straight
// point runs: their points become corner points.
void split_long_runs(std::vector<PathPoint>& pt)
{
    const int n = static_cast<int>(pt.size());
    for (int i = long_run_from(pt.data(), n, 0); i < n; i = long_run_from(pt.data(), n, i))
        for (; i < n && is_spline(pt[i].code); ++i) pt[i].code = PT_LINE;
}

bool PoolOffsetter::setup_run(int j, int k)
{
    double* x = work_ + SPLINE_X;
    double* y = work_ + SPLINE_Y;
    int s = SPLINE_FIRST_KNOT;
    x[s] = pt_[j].x;
    y[s] = pt_[j].y;
    int idx = k;
    while (idx < n_ && is_spline(pt_[idx].code)) {
        ++s;
        x[s] = pt_[idx].x;
        y[s] = pt_[idx].y;
        ++idx;
    }
    if (idx >= n_) {
        // No end point after the run (the path ends inside it).
        run_ok_ = false;
        return false;
    }
    ++s;
    x[s] = pt_[idx].x;
    y[s] = pt_[idx].y;
    bool closed_run = pt_[k].code == PT_SPLINE_CLOSED;
    int last = spline_coeffs(SPLINE_FIRST_KNOT, s, closed_run ? 1 : 0, work_);
    if (last < SPLINE_FIRST_KNOT + 1) {
        run_ok_ = false;
        return false;
    }
    run_ok_ = true;
    run_j_ = j;
    run_k_ = k;
    run_end_ = idx;
    run_last_ = last;
    if (closed_run) closed_run_ = true;
    return true;
}

// The slot of point j in the current run, or -1.
int PoolOffsetter::slot_of(int j) const
{
    if (!run_ok_) return -1;
    int s = -1;
    if (j == run_j_)
        s = SPLINE_FIRST_KNOT;
    else if (j >= run_k_ && j <= run_end_)
        s = SPLINE_FIRST_KNOT + 1 + (j - run_k_);
    else if (closed_run_ && j == n_ - 1 && run_end_ == n_ - 1)
        s = run_last_;
    if (s < 0) return -1;
    // A closed run has a segment after its last knot (the wrap), an open
    // run only up to its last knot.
    int top = closed_run_ ? run_last_ : run_last_ - 1;
    return s <= top ? s : -1;
}

void PoolOffsetter::spline_offset(int j, int slot)
{
    const PathPoint& p = pt_[j];
    double bx = work_[SPLINE_BX + slot];
    double by = work_[SPLINE_BY + slot];
    double ox, oy;
    if (std::fabs(bx) < 0.005) {
        ox = std::fabs(d_);
        oy = 0;
    } else {
        double t = by / bx;
        oy = std::fabs(d_ / std::sqrt(1 + t * t));
        ox = std::fabs(oy * t);
    }
    // The side from the tangent itself: the spline point a little way on
    // (which the signs would otherwise come from) lies off the tangent's
    // quadrant where the run bends sharply or its knots lie close, and a
    // sign taken from it would move the point along the curve instead of
    // away from it.
    double sx = bx < 0 ? -1 : 1;
    double sy = by < 0 ? 1 : -1;
    if (bx == 0 && by == 0) {
        sx = spline_x(work_, slot, SPLINE_PROBE) < p.x ? -1 : 1;
        sy = spline_y(work_, slot, SPLINE_PROBE) < p.y ? 1 : -1;
    }
    if (d_ < 0) {
        sx = -sx;
        sy = -sy;
    }
    emit(p.x + sy * ox, p.y + sx * oy, p.code);
}

// The join at corner point j, decided by the sine and cosine of the turn
// from the incoming direction to the outgoing one. Corners near the edges
// of the decisions (a turn of nearly nothing, of nearly the straight
// limit, right back, or of the sharp limit) and sharp corners are left to
// the corner angle itself.
void PoolOffsetter::corner(int j, const SegDir& in, const SegDir& out)
{
    const double ts = in.cs * out.sn - in.sn * out.cs;  // sine of the turn, left positive
    const double tc = in.cs * out.cs + in.sn * out.sn;  // its cosine
    constexpr double EDGE = 1e-9;
    const double straight_sine = 0.039989334186634;  // sine of 0.04
    if (!std::isfinite(ts) || !std::isfinite(tc) || std::fabs(ts) < EDGE ||
        std::fabs(std::fabs(ts) - straight_sine) < EDGE || tc < -0.9999995 ||
        (corners_ && (!(limit_ > 0 && limit_ <= PI) || std::fabs(tc + cos_limit_) < EDGE))) {
        corner_by_angle(j, in, out);
        return;
    }
    const PathPoint& p = pt_[j];
    const int32_t code = p.code;
    if (tc > 0 && std::fabs(ts) < straight_sine) {
        emit_straight(j, in, out);
        return;
    }
    // The corner angle is a half turn less the turn: below a half turn
    // where the path turns left.
    bool inner = false;
    if (corners_) {
        inner = d_ > 0 ? ts > 0 : ts < 0;
        const bool sharp = !inner && tc < -cos_limit_;
        if (sharp) {
            corner_by_angle(j, in, out);
            return;
        }
    } else if (bevel_inner_) {
        inner = d_ > 0 ? ts > 0 : ts < 0;
    }
    if (emit_inner(j, inner, in, out)) return;
    double mx, my;
    mitre(p, in, out, &mx, &my);
    emit(mx, my, code);
}

void PoolOffsetter::corner_by_angle(int j, const SegDir& in, const SegDir& out)
{
    const PathPoint& p = pt_[j];
    int32_t code = p.code;
    int32_t first_code = j == n_ - 1 ? PT_LINE : code;
    // The corner angle in [0.001, 2 pi - 0.001): a path that turns right
    // back (within 0.001 of a half turn either way) keeps the side it turns
    // to, at the nearest end of the range.
    const double in_theta = in.theta(), out_theta = out.theta();
    double h = in_theta - out_theta + PI;
    // Both angles lie in [-pi, pi]: one turn taken off is the remainder,
    // exactly.
    if (h >= TWO_PI && h < 2 * TWO_PI)
        h -= TWO_PI;
    else if (!(h > -TWO_PI && h < TWO_PI))
        h = std::fmod(h, TWO_PI);
    if (h < 0) h += TWO_PI;
    if (h < 0.001)
        h = 0.001;
    else if (h >= CORNER_TOP)
        h = std::nextafter(CORNER_TOP, 0.0);
    if (std::fabs(h - PI) < 0.04) {
        emit_straight(j, in, out);
        return;
    }
    bool inner = false;
    bool sharp = false;
    if (corners_) {
        if (d_ > 0) {
            inner = h < PI;
            sharp = h > TWO_PI - limit_;
        } else {
            inner = h > PI;
            sharp = h < limit_;
        }
    } else if (bevel_inner_) {
        // Inner corners are bevelled too when the line is trimmed
        // afterwards: trimming leaves the crossing of the two offset lines,
        // the same point as the miter, but where a short edge between two
        // inner corners would have its offset turned backwards by two
        // miters (a fold with no crossing, which trimming cannot see) the
        // bevels cross and the fold is cut away.
        inner = d_ > 0 ? h < PI : h > PI;
    }
    if (emit_inner(j, inner, in, out)) return;
    double mx, my;
    mitre(p, in, out, &mx, &my);
    if (!sharp) {
        emit(mx, my, code);
        return;
    }
    // The sharp corner is cut square to its bisector, 1.5 times the
    // distance away from the corner point.
    double dd = std::hypot(p.x - mx, p.y - my);
    double hh = h;
    if (h > PI) {
        hh = h - TWO_PI;
        dd -= 1.5 * d_;
    } else {
        dd += 1.5 * d_;
    }
    dd /= std::cos(hh / 2);
    emit(mx - dd * std::cos(in_theta), my - dd * std::sin(in_theta), first_code);
    emit(mx + dd * std::cos(out_theta), my + dd * std::sin(out_theta), code);
}

// The miter at corner point p: the crossing of the two offset lines, both
// of which pass the corner point at the distance. Taken in vector form,
// which stays exact for steep segments, where slope and intercept lose
// their digits (a segment 0.002 wide and 20 high has the slope 10^4).
void PoolOffsetter::mitre(const PathPoint& p, const SegDir& in, const SegDir& out, double* mx, double* my) const
{
    const double n1x = -in.sn, n1y = in.cs;
    const double n2x = -out.sn, n2y = out.cs;
    const double denom = 1 + n1x * n2x + n1y * n2y;
    if (denom > 1e-12) {
        *mx = p.x + d_ * (n1x + n2x) / denom;
        *my = p.y + d_ * (n1y + n2y) / denom;
    } else {
        // The path turns right back: the lines are parallel.
        *mx = p.x + d_ * n1x;
        *my = p.y + d_ * n1y;
    }
}

bool PoolOffsetter::run()
{
    SegDir in;
    for (int j = 0; j < n_; ++j) {
        int k = j == n_ - 1 ? 1 : j + 1;
        const PathPoint& p = pt_[j];
        bool sj = spline_at(j);
        bool run_starts = false;
        if (spline_at(k) && !sj && !closed_run_) run_starts = setup_run(j, k);

        SegDir out;
        if (!sj) {
            if (run_starts)
                out = seg_dir(p.x, p.y, spline_x(work_, SPLINE_FIRST_KNOT, SPLINE_PROBE),
                              spline_y(work_, SPLINE_FIRST_KNOT, SPLINE_PROBE));
            else
                out = seg_dir(p.x, p.y, pt_[k].x, pt_[k].y);
            if (n_ == 2 && j == 0 && std::fabs(pt_[1].x - p.x) < 0.5 && std::fabs(pt_[1].y - p.y) < 0.5) {
                raw_.assign(pt_, pt_ + n_);
                return true;
            }
        }

        JoinKind kind;
        switch (p.code) {
        case PT_MOVE:
            kind = JOIN_NEXT;
            break;
        case PT_LINE:
            kind = JOIN_CORNER;
            break;
        case PT_ARC_END:
            kind = spline_at(j - 1) ? JOIN_NEXT : JOIN_PREV;
            break;
        case PT_SPLINE_CLOSED:
        case PT_SPLINE:
        case PT_SPLINE_FILL:
            kind = JOIN_SPLINE;
            break;
        default:
            kind = JOIN_NONE;
            break;
        }
        if (closed_run_)
            kind = JOIN_SPLINE;
        else if (j == n_ - 1)
            kind = closed_ ? JOIN_CORNER : JOIN_PREV;

        int slot = -1;
        if (kind == JOIN_SPLINE) {
            slot = slot_of(j);
            // A spline point outside any usable run is joined as a corner.
            if (slot < 0) kind = JOIN_CORNER;
        }
        if (kind == JOIN_CORNER && (!in.valid || !out.valid)) kind = in.valid ? JOIN_PREV : JOIN_NEXT;
        if (kind == JOIN_PREV && !in.valid) kind = JOIN_NEXT;
        if (kind == JOIN_NEXT && !out.valid) kind = in.valid ? JOIN_PREV : JOIN_NONE;

        switch (kind) {
        case JOIN_PREV:
            emit_normal(p, in, p.code);
            break;
        case JOIN_NEXT:
            emit_normal(p, out, p.code);
            break;
        case JOIN_CORNER:
            corner(j, in, out);
            break;
        case JOIN_SPLINE:
            spline_offset(j, slot);
            if (j + 1 < n_ && !spline_at(j + 1)) {
                double hs = work_[SPLINE_H + slot];
                out = seg_dir(spline_x(work_, slot, hs - SPLINE_PROBE), spline_y(work_, slot, hs - SPLINE_PROBE),
                              pt_[j + 1].x, pt_[j + 1].y);
            }
            break;
        case JOIN_NONE:
            break;
        }
        in = out;
    }
    return false;
}

// Whether the path turns towards the side the offset goes to at point k
// (coming from point i, going on to point l).
bool turns_to_offset_side(const PathPoint* p, int i, int k, int l, bool left)
{
    const double turn = (p[k].x - p[i].x) * (p[l].y - p[k].y) - (p[k].y - p[i].y) * (p[l].x - p[k].x);
    return left ? turn > 0 : turn < 0;
}

// Square of the distance of point p from the segment a b.
double segment_distance2(const PathPoint& p, const PathPoint& a, const PathPoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return ex * ex + ey * ey;
}

// The points of a closed path with the corners `drops` names taken out,
// in passes along the path until none goes: drops(at, i, k, l, h, m)
// judges point k between the points kept before (i) and after it (l),
// with the points kept before i (h) and after l (m, -1 at the path's
// last point), `at` giving the path's points by index; after a point
// goes, the pass goes on from the point after it. The first two points
// and the last stay. Which points go depends on the way the passes run:
// they run the way the orientation rule runs the path (backwards along a
// path that runs against it), so that a path and its mirror image, or a
// layer and its inverted twin, lose the same points. False when nothing
// was dropped.
template <class Drops>
bool drop_corners(const PathPoint* p, int n, bool backwards, Drops drops, std::vector<PathPoint>& out)
{
    const auto at = [&](int k) -> const PathPoint& { return p[backwards ? n - 1 - k : k]; };
    // The points kept, as a chain of the next and the last kept point
    // after and before each.
    std::vector<int32_t> next(static_cast<size_t>(n)), prev(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        next[size_t(k)] = k + 1;
        prev[size_t(k)] = k - 1;
    }
    // A point kept by a judgement is judged again only when a point
    // within two kept points of it has gone since: the judgement reads
    // nothing else.
    std::vector<char> judged(static_cast<size_t>(n), 0);
    bool dropped = false;
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 1; i < n && next[size_t(i)] < n - 1;) {
            const int k = next[size_t(i)], l = next[size_t(k)];
            const bool drop =
                !judged[size_t(k)] && drops(at, i, k, l, prev[size_t(i)], l < n - 1 ? next[size_t(l)] : -1);
            judged[size_t(k)] = 1;
            if (drop) {
                next[size_t(i)] = l;
                prev[size_t(l)] = i;
                changed = dropped = true;
                for (int j : {prev[size_t(i)], i, l, l < n - 1 ? next[size_t(l)] : -1})
                    if (j >= 0) judged[size_t(j)] = 0;
            }
            i = drop ? l : k;
        }
    }
    if (!dropped) return false;
    out.clear();
    for (int k = 0; k < n; k = next[size_t(k)]) out.push_back(at(k));
    if (backwards) std::reverse(out.begin(), out.end());
    return true;
}

// Whether two neighbours among the points a pass of drop_corners judges
// first (the second to the last but one) lie closer than tol: the corners
// that drop_notches and drop_shallow take out lie that close to the point
// kept before them, which is their neighbour until a point has gone.
bool has_close_neighbours(const PathPoint* p, int n, double tol)
{
    const double tol2 = tol * tol;
    for (int j = 1; j + 2 < n; ++j) {
        const double dx = p[j + 1].x - p[j].x, dy = p[j + 1].y - p[j].y;
        if (dx * dx + dy * dy < tol2) return true;
    }
    return false;
}

// The points of a closed path without its shallow concavities on the side
// the offset goes to, as GEOS and JTS take them out before they buffer a
// ring: a corner point that turns towards that side goes when it lies
// closer than tol to the line from the point kept before it to the one
// kept after it, and closer than tol to the lines from the point before
// it to every tenth of the points (dropped ones too) up to the one after
// it, the first of which is that point itself (so the side before it is
// shorter than tol too). Such a point cannot show in the offset, and the
// offsets of the points that stay, united, are GEOS's buffer of them.
bool drop_shallow(const PathPoint* p, int n, bool left, double tol, bool backwards, std::vector<PathPoint>& out)
{
    if (!has_close_neighbours(p, n, tol)) return false;
    const double tol2 = tol * tol;
    return drop_corners(
        p, n, backwards,
        [&](const auto& at, int i, int k, int l, int, int) {
            const PathPoint q[3] = {at(i), at(k), at(l)};
            if (pt_kind(q[1].code) != PT_LINE || !turns_to_offset_side(q, 0, 1, 2, left != backwards) ||
                segment_distance2(q[1], q[0], q[2]) >= tol2)
                return false;
            const int step = std::max(1, (l - i) / 10);
            for (int m = i; m < l; m += step)
                if (segment_distance2(q[1], q[0], at(m)) >= tol2) return false;
            return true;
        },
        out);
}

// The points of a closed path offset by d without the corners of its
// fine runs that the line to unite would join through the corner point:
// such a corner, turning towards the offset side between two corners kept
// that turn that way too, goes when it and every point from the one kept
// before it to the one kept after it (dropped ones too) lie closer than
// tol to the line between those two. No point of the path moves farther
// than tol from where it was, and every corner that turns away keeps its
// segments and so its mitre or cut: no point of the offset moves farther
// than tol either. Where a finely drawn curve turns towards the offset
// side more tightly than the distance, each of its corners sends two
// strokes the length of the distance to its corner point, across the
// offset lines of the whole run; the run keeps a corner only as often as
// tol allows instead.
bool drop_fine(const PathPoint* p, int n, double d, double tol, bool backwards, std::vector<PathPoint>& out)
{
    const double tol2 = tol * tol;
    return drop_corners(
        p, n, backwards,
        [&](const auto& at, int i, int k, int l, int h, int m) {
            if (m < 0) return false;
            const bool left = (d > 0) != backwards;
            const PathPoint &a = at(i), &b = at(k), &c = at(l);
            // The corner itself first, and the cheap tests before the
            // dear ones: on most outlines the corner turns away, lies too
            // far from the line or is joined by its mitre.
            const double turn = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
            if (pt_kind(b.code) != PT_LINE || !(left ? turn > 0 : turn < 0) || surely_mitred(d, a, b, c) ||
                segment_distance2(b, a, c) >= tol2)
                return false;
            const PathPoint q[5] = {at(h), a, b, c, at(m)};
            if (!turns_to_offset_side(q, 0, 1, 2, left) || !turns_to_offset_side(q, 2, 3, 4, left) ||
                inner_mitred(d, seg_dir(a.x, a.y, b.x, b.y), seg_dir(b.x, b.y, c.x, c.y)))
                return false;
            for (int t = i + 1; t < l; ++t) {
                if (pt_kind(at(t).code) != PT_LINE || segment_distance2(at(t), a, c) >= tol2) return false;
            }
            return true;
        },
        out);
}

}  // namespace

// ---------------------------------------------------------------------------
// The request.

namespace {

// The source path as the caller gets it back when it has no contour.
PointPool* unchanged_copy(const PathPoint* pts, int n, const OffsetParams* req)
{
    PointPool* pool = pool_new(n);
    if (!pool) return nullptr;
    std::vector<PathPoint> copy(pts, pts + n);
    if ((req->flags & OFFS_PLOTTER_DOTS) && copy.size() == 2 && pt_kind(copy[1].code) == PT_LINE) {
        const double res = req->plotter_resolution;
        if (res > 0) {
            double step = 2 / res;
            if (std::fabs(copy[1].x - copy[0].x) < step && std::fabs(copy[1].y - copy[0].y) < step) {
                copy[1].x += step;
                copy[1].y += step;
            }
        }
    }
    if (pool_set_points(pool, 0, copy.data(), static_cast<int>(copy.size())) < 0) {
        pool_free(pool);
        return nullptr;
    }
    pool->flags |= POOLF_NOT_OFFSET;
    return pool;
}

struct PoolFacts {
    bool closed;
    bool ccw;
};

// A source pool made ready for its offset: the points that lie closer
// than 0.01 to their predecessor go and the end codes are set. A path
// that may shrink to a dot on the way is kept as it was in `before`, to
// be handed back unchanged. false when memory ran out.
bool prepare_pool(PointPool* src, std::vector<PathPoint>& before)
{
    const int n0 = pool_query(src, POOLQ_COUNT, nullptr);
    if (n0 == 0) return true;
    DRect b{};
    pool_query(src, POOLQ_BBOX, &b);
    const double reach = CLOSE_POINTS * (n0 - 1);
    if (n0 <= 2 || (b.right - b.left <= reach && b.top - b.bottom <= reach)) {
        const PathPoint* s = pool_points(src);
        before.assign(s, s + n0);
    }
    if (pool_drop_close_points(src, CLOSE_POINTS) < 0) return false;
    pool_set_end_codes(src);
    return true;
}

// Boxes sorted into columns by their x, so that a box asked about meets
// only the boxes of the columns it spans.
class BoxColumns {
  public:
    struct Box {
        double x0, y0, x1, y1;
    };
    // The boxes of the triangles (three points each), widened by tol.
    explicit BoxColumns(const std::vector<PathPoint>& tri, double tol) : box_(tri.size() / 3)
    {
        for (size_t t = 0; t < box_.size(); ++t) {
            const PathPoint* q = &tri[3 * t];
            box_[t] = Box{std::min({q[0].x, q[1].x, q[2].x}) - tol, std::min({q[0].y, q[1].y, q[2].y}) - tol,
                          std::max({q[0].x, q[1].x, q[2].x}) + tol, std::max({q[0].y, q[1].y, q[2].y}) + tol};
            lo_ = std::min(lo_, box_[t].x0);
            hi_ = std::max(hi_, box_[t].x1);
        }
        // Coordinates no column can hold: one column for all.
        const size_t columns = hi_ > lo_ && std::isfinite(hi_ - lo_) ? 4 * box_.size() : 1;
        width_ = columns > 1 ? (hi_ - lo_) / double(columns) : 1;
        columns_ = columns;
        start_.assign(columns + 1, 0);
        for (const Box& b : box_)
            for (size_t c = column(b.x0), e = column(b.x1); c <= e; ++c) ++start_[c + 1];
        for (size_t c = 1; c <= columns; ++c) start_[c] += start_[c - 1];
        item_.resize(size_t(start_[columns]));
        std::vector<int32_t> at(start_.begin(), start_.end() - 1);
        for (size_t t = 0; t < box_.size(); ++t)
            for (size_t c = column(box_[t].x0), e = column(box_[t].x1); c <= e; ++c)
                item_[size_t(at[c]++)] = int32_t(t);
    }
    size_t size() const { return box_.size(); }
    // Calls f(t) for each box t that meets the box q (once or more).
    template <class F>
    void meeting(const Box& q, F f) const
    {
        if (box_.empty() || q.x1 < lo_ || q.x0 > hi_) return;
        for (size_t c = column(q.x0), e = column(q.x1); c <= e; ++c)
            for (int32_t i = start_[c]; i < start_[c + 1]; ++i) {
                const Box& b = box_[size_t(item_[size_t(i)])];
                if (b.x0 <= q.x1 && q.x0 <= b.x1 && b.y0 <= q.y1 && q.y0 <= b.y1) f(size_t(item_[size_t(i)]));
            }
    }

  private:
    size_t column(double x) const
    {
        if (columns_ == 1) return 0;
        const double c = std::floor((x - lo_) / width_);
        return size_t(std::clamp(c, 0.0, double(columns_ - 1)));
    }
    std::vector<Box> box_;
    double lo_ = GEO_BIG, hi_ = -GEO_BIG, width_ = 1;
    size_t columns_ = 1;
    std::vector<int32_t> start_, item_;
};

// The box of a segment or of a pool's points.
BoxColumns::Box box_of(const PathPoint* q, int n)
{
    BoxColumns::Box b{GEO_BIG, GEO_BIG, -GEO_BIG, -GEO_BIG};
    for (int k = 0; k < n; ++k) {
        b.x0 = std::min(b.x0, q[k].x);
        b.y0 = std::min(b.y0, q[k].y);
        b.x1 = std::max(b.x1, q[k].x);
        b.y1 = std::max(b.y1, q[k].y);
    }
    return b;
}

// Which of the triangles (three points each) a segment of the loops comes
// near: their boxes meet, or come within tol of each other.
std::vector<char> near_loops(const std::vector<PathPoint>& tri, const std::vector<PointPool*>& loops, double tol)
{
    const BoxColumns columns(tri, tol);
    std::vector<char> near(columns.size(), 0);
    for (PointPool* p : loops) {
        const PathPoint* q = pool_points(p);
        const int n = pool_point_count(p);
        for (int k = 0; k + 1 < n; ++k) columns.meeting(box_of(q + k, 2), [&](size_t t) { near[t] = 1; });
    }
    return near;
}

// Whether the loops of an overlay's region (which neither cross nor
// overlap) fill the point: an odd number of them lies round it.
bool loops_fill(const std::vector<PointPool*>& loops, double x, double y)
{
    int crossings = 0;
    for (PointPool* p : loops) crossings += poly_ray_crossings(p, x, y);
    return crossings % 2 != 0;
}

// The loops of an overlay that the rule keeps, as pools running clockwise
// round what they fill; false when memory ran out.
bool linked_pools(const Overlay& ov, const OvlInside& inside, std::vector<PointPool*>& pools)
{
    for (const auto& loop : ov.link(inside, false)) {
        PointPool* p = overlay_loop_pool(ov, loop);
        if (!p) return false;
        pools.push_back(p);
    }
    return true;
}

// The raw offset line of one path, ready for the union.
struct OffsetLine {
    std::vector<PathPoint> raw;     // the raw line
    std::vector<PathPoint> excess;  // its kites' triangles, three points each
    std::vector<PathPoint> source;  // an open path's points as offset (the bands' other side)
    std::vector<PathPoint> other;   // an open path's raw line on the other side
    bool closed = false;
    int via_points = 0;
    bool ccw = false;  // a closed path runs counter-clockwise
    int pool = -1;     // the source pool's number
};

// Frees the pools of a list not yet handed on.
void free_pools(std::vector<PointPool*>& pools)
{
    for (PointPool* p : pools)
        if (p) pool_free(p);
    pools.clear();
}

// The excess triangles kept: those that reach across the loops or lie on
// the side of them that the triangles change (outside where they are
// added, inside where they are taken away). Those that no loop comes near
// lie inside the region or outside it whole: the ones that would change
// nothing go. (A few are judged against the loops themselves, many by the
// overlay's rays, whose bands cost more to make.)
std::vector<PathPoint> triangles_that_change(const Overlay* ov, int sign, const std::vector<PathPoint>& excess,
                                             const std::vector<PointPool*>& loops, bool outward)
{
    std::vector<PathPoint> kept;
    const std::vector<char> near = near_loops(excess, loops, 1e-6);
    const bool few = !ov || std::count(near.begin(), near.end(), 0) <= 8;
    for (size_t t = 0; t < near.size(); ++t) {
        const PathPoint* q = &excess[3 * t];
        if (!near[t]) {
            const double x = (q[0].x + q[1].x + q[2].x) / 3, y = (q[0].y + q[1].y + q[2].y) / 3;
            if ((few ? loops_fill(loops, x, y) : sign * ov->winding_at(x, y).w[0] >= 1) == outward) continue;
        }
        kept.insert(kept.end(), q, q + 3);
    }
    return kept;
}

// Whether the triangles (three points each, counter-clockwise) and the
// loop (clockwise round what it fills, known clear of itself by `gap`
// where that is not 0) neither touch nor cross, and each triangle lies
// inside the loop where they are added (outward), outside it where they
// are taken away: then uniting the loop with them gives the loop as it
// is. Only a few triangles are tried.
bool all_change_nothing(PointPool* loop, double gap, const std::vector<PathPoint>& tri, bool outward)
{
    if (tri.size() > 3 * MANY_EXCESS) return false;
    std::vector<OvlLoopSpan> spans{OvlLoopSpan{pool_points(loop), pool_point_count(loop), gap}};
    for (size_t k = 0; k < tri.size(); k += 3) spans.push_back(OvlLoopSpan{tri.data() + k, 3});
    const OvlLoopSpan& l = spans[0];
    // Each triangle on the side where it changes nothing (as it lies
    // there whole once nothing touches), then the loop against itself
    // (where that is not known) and against the triangles (which may
    // touch one another there: they change nothing together either).
    for (size_t k = 0; k < tri.size(); k += 3) {
        const bool inside = overlay_loop_surrounds(l, tri[k].x, tri[k].y);
        // Taken away, a triangle round the loop would take it all.
        if (inside != outward || (!outward && overlay_loop_surrounds(spans[1 + k / 3], l.p[0].x, l.p[0].y)))
            return false;
    }
    return overlay_loops_clear(spans, true);
}

// The loops (clockwise round what they fill) with the triangles added
// (outward) or taken away. A loop whose box meets no triangle neither
// winds round one nor comes near one: it stays as it is. false when
// memory ran out (the loops are then freed).
bool with_triangles(std::vector<PointPool*>& loops, const std::vector<PathPoint>& kept, bool outward)
{
    const BoxColumns columns(kept, 1e-6);
    std::vector<PointPool*> through, united;
    Overlay both;
    size_t n = kept.size();
    for (PointPool*& p : loops) {
        bool meets = false;
        columns.meeting(box_of(pool_points(p), pool_point_count(p)), [&](size_t) { meets = true; });
        if (!meets) {
            through.push_back(p);
            p = nullptr;
            continue;
        }
        n += size_t(pool_point_count(p));
    }
    both.reserve(n);
    for (PointPool* p : loops)
        if (p) both.add_view(pool_points(p), pool_point_count(p), 0, true);
    for (size_t k = 0; k < kept.size(); k += 3) both.add_view(kept.data() + k, 3, 1, true);
    OvlInside inside;
    if (outward)
        inside = [](const OvlWinding& w) { return w.w[0] >= 1 || w.w[1] != 0; };
    else
        inside = [](const OvlWinding& w) { return w.w[0] >= 1 && w.w[1] == 0; };
    const bool ok = both.build() && linked_pools(both, inside, united);
    united.insert(united.end(), through.begin(), through.end());
    free_pools(loops);
    if (!ok) {
        free_pools(united);
        return false;
    }
    loops.swap(united);
    return true;
}

// The region round which the lines wind at least once the way `sign`
// asks (1: clockwise, -1: counter-clockwise), as loops running clockwise
// round it, appended to `out`. The lines take the mitre of inner corners
// whose offset segments meet; the parts of those corners' kites that only
// one band covers (`excess`, see PoolOffsetter::inner_join) are then added
// to the region where the bands grow it (outward) and taken from it where
// they shrink it. With try_clear, lines that neither touch nor cross
// (themselves or one another) are taken as their region without the
// overlay (overlay_clear_region, which tells), and so are triangles that
// change nothing; *gap gets the gap the loops made keep from themselves
// where that is known (else 0). false when memory ran out.
bool wound_region(const std::vector<OvlLoopSpan>& lines, const std::vector<PathPoint>& excess, int sign, bool outward,
                  bool try_clear, std::vector<PointPool*>& out, double* gap)
{
    std::vector<PointPool*> loops;
    Overlay ov;
    *gap = 0;
    const OvlClear clear = try_clear ? overlay_clear_region(lines, sign, loops, gap) : OvlClear::NOT_CLEAR;
    if (clear == OvlClear::NO_MEMORY) return false;
    if (clear == OvlClear::NOT_CLEAR) {
        size_t total = 0;
        for (const OvlLoopSpan& l : lines) total += size_t(l.n);
        ov.reserve(total);
        for (const OvlLoopSpan& l : lines) ov.add_view(l.p, l.n, 0, true);
        if (!ov.build() || !linked_pools(ov, [sign](const OvlWinding& w) { return sign * w.w[0] >= 1; }, loops)) {
            free_pools(loops);
            return false;
        }
    }
    if (!excess.empty()) {
        std::vector<PathPoint> kept =
            triangles_that_change(clear == OvlClear::MADE ? nullptr : &ov, sign, excess, loops, outward);
        if (!kept.empty() && loops.size() == 1 && all_change_nothing(loops[0], *gap, kept, outward)) kept.clear();
        if (!kept.empty()) {
            *gap = 0;
            if (!with_triangles(loops, kept, outward)) return false;
        }
    }
    out.insert(out.end(), loops.begin(), loops.end());
    return true;
}

// The offset region of one closed path: where its raw line winds round
// the way the path runs, the path's own offset, whatever the other paths
// of the layer do there.
bool own_region(const OffsetLine& l, double d, std::vector<PointPool*>& out, double* gap)
{
    const OvlLoopSpan line{l.raw.data(), int(l.raw.size())};
    // A line joined through the point of an inner corner crosses itself
    // there as a rule, and so, often, does one whose mitres overreach many
    // of their segments: the overlay at once.
    const bool try_clear = l.via_points == 0 && l.excess.size() <= 3 * MANY_EXCESS;
    // Outward for the path's own region: to its left where it runs
    // counter-clockwise, to its right where it runs clockwise.
    return wound_region({line}, l.excess, l.ccw ? -1 : 1, (d > 0) != l.ccw, try_clear, out, gap);
}

// The regions of the closed paths (each path's loops) in groups whose
// boxes meet, directly or through others: the group of each path.
std::vector<int> region_groups(const std::vector<std::vector<PointPool*>>& regions)
{
    const size_t n = regions.size();
    std::vector<BoxColumns::Box> box(n, BoxColumns::Box{GEO_BIG, GEO_BIG, -GEO_BIG, -GEO_BIG});
    for (size_t i = 0; i < n; ++i)
        for (PointPool* p : regions[i]) {
            const BoxColumns::Box b = box_of(pool_points(p), pool_point_count(p));
            box[i] = BoxColumns::Box{std::min(box[i].x0, b.x0), std::min(box[i].y0, b.y0), std::max(box[i].x1, b.x1),
                                     std::max(box[i].y1, b.y1)};
        }
    std::vector<int> parent(n), order;
    for (size_t i = 0; i < n; ++i) {
        parent[i] = int(i);
        if (!regions[i].empty()) order.push_back(int(i));
    }
    const auto root = [&](int i) {
        while (parent[size_t(i)] != i) i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return box[size_t(a)].x0 < box[size_t(b)].x0; });
    for (size_t k = 0; k < order.size(); ++k) {
        const BoxColumns::Box& a = box[size_t(order[k])];
        for (size_t m = k + 1; m < order.size() && box[size_t(order[m])].x0 <= a.x1; ++m) {
            const BoxColumns::Box& b = box[size_t(order[m])];
            if (b.y0 <= a.y1 && b.y1 >= a.y0) parent[size_t(root(order[m]))] = root(order[k]);
        }
    }
    for (size_t i = 0; i < n; ++i) parent[i] = root(int(i));
    return parent;
}

// Each hole's region taken from the region of the outline that holds it
// (owner: the region number of each path's outline, -1 for the outlines
// and for holes that no one outline holds, -2 for a hole that takes
// nothing away), and from no other: where the
// hole grows beyond its outline's region (an inward contour) it lies in
// another outline's region only where that outline overlaps this one,
// which the hole does not cut. The holes' regions are handed over. false
// when memory ran out.
bool take_holes_from_owners(std::vector<std::vector<PointPool*>>& regions, std::vector<double>& gaps,
                            const std::vector<int>& owner)
{
    std::vector<std::vector<size_t>> holes_of(regions.size());
    for (size_t i = 0; i < regions.size(); ++i) {
        if (owner[i] >= 0) holes_of[size_t(owner[i])].push_back(i);
        if (owner[i] == -2) free_pools(regions[i]);
    }
    for (size_t o = 0; o < regions.size(); ++o) {
        if (holes_of[o].empty()) continue;
        std::vector<OvlLoopSpan> lines;
        for (PointPool* p : regions[o]) lines.push_back(OvlLoopSpan{pool_points(p), pool_point_count(p), gaps[o]});
        const size_t own = lines.size();
        for (size_t h : holes_of[o])
            for (PointPool* p : regions[h]) {
                // Taken away: the hole's region winds the other way.
                pool_reverse(p);
                lines.push_back(OvlLoopSpan{pool_points(p), pool_point_count(p), gaps[h]});
            }
        std::vector<PointPool*> left;
        // An outline with no region keeps none.
        const bool ok = own == 0 || wound_region(lines, {}, 1, true, true, left, &gaps[o]);
        for (size_t h : holes_of[o]) free_pools(regions[h]);
        free_pools(regions[o]);
        regions[o].swap(left);
        if (!ok) return false;
    }
    return true;
}

// The union of the paths' own regions, read as the layer's outlines and
// holes: a path that runs the way of the rule's outlines adds its region,
// a hole's region is first taken from its outline's
// (take_holes_from_owners), one that no one outline holds takes its
// region away from all, and a place belongs to the result where more
// regions add than take. Paths whose
// regions lie apart from every other's keep their loops as they are; the
// others are united by winding group by group. The loops, clockwise round
// what they fill, go to `out`; the regions are handed over.
bool unite_regions(std::vector<std::vector<PointPool*>>& regions, std::vector<double>& gaps,
                   const std::vector<char>& ccw, const std::vector<int>& owner, bool inverted,
                   std::vector<PointPool*>& out)
{
    if (!take_holes_from_owners(regions, gaps, owner)) return false;
    const std::vector<int> group = region_groups(regions);
    std::vector<std::vector<size_t>> paths_of(regions.size());
    for (size_t i = 0; i < regions.size(); ++i)
        if (!regions[i].empty()) paths_of[size_t(group[i])].push_back(i);
    const int sign = inverted ? -1 : 1;
    for (const std::vector<size_t>& paths : paths_of) {
        if (paths.empty()) continue;
        if (paths.size() == 1) {
            // A region alone: an outline's as it is; a hole's with no
            // outline round it takes nothing away.
            std::vector<PointPool*>& r = regions[paths[0]];
            if (ccw[paths[0]] == inverted) {
                out.insert(out.end(), r.begin(), r.end());
                r.clear();
            }
            free_pools(r);
            continue;
        }
        std::vector<OvlLoopSpan> lines;
        for (size_t i : paths)
            for (PointPool* p : regions[i]) {
                // A hole's region winds the other way.
                if (ccw[i]) pool_reverse(p);
                lines.push_back(OvlLoopSpan{pool_points(p), pool_point_count(p), gaps[i]});
            }
        double gap;
        const bool ok = wound_region(lines, {}, sign, true, true, out, &gap);
        for (size_t i : paths) free_pools(regions[i]);
        if (!ok) return false;
    }
    return true;
}

// The loops of the union (clockwise round what they fill), but for the
// overlay's dust, appended to the result, turned to run by the mirrored
// rule where it is inverted. The loops are handed over.
bool append_loops(std::vector<PointPool*>& loops, bool inverted, PathLayer* result)
{
    for (size_t i = 0; i < loops.size(); ++i) {
        PointPool* p = loops[i];
        loops[i] = nullptr;
        double area = 0;
        pool_area(p, &area);
        // Loops that enclose less than a speck are the overlay's dust.
        if (std::fabs(area) < TINY_LOOP_AREA) {
            pool_free(p);
            continue;
        }
        if (inverted) pool_reverse(p);
        if (layr_append_pool(result, &p) < 0) {
            pool_free(p);
            free_pools(loops);
            return false;
        }
    }
    loops.clear();
    return true;
}

// The contour of the layer's closed paths: each path's own region, then
// their union, appended to the result.
bool closed_contours(const std::vector<OffsetLine>& lines, const std::vector<int>& pool_owner, double d,
                     bool inverted, PathLayer* result)
{
    std::vector<std::vector<PointPool*>> regions;
    std::vector<double> gaps;  // a gap each region's loops keep from themselves (0: none known)
    std::vector<char> ccw;
    std::vector<int> owner;
    std::vector<PointPool*> loops;
    bool ok = true;
    try {
        // Each source pool's region number.
        std::vector<int> region_of(pool_owner.size(), -1);
        for (const OffsetLine& l : lines)
            if (l.closed) region_of[size_t(l.pool)] = int(owner.size()), owner.push_back(pool_owner[size_t(l.pool)]);
        // A hole that another outline covers, or whose outline has no
        // contour (too small for an inward one), takes nothing away.
        for (int& o : owner)
            o = o == HOLE_COVERED ? -2 : o < 0 ? -1 : region_of[size_t(o)] >= 0 ? region_of[size_t(o)] : -2;
        for (const OffsetLine& l : lines) {
            if (!l.closed) continue;
            regions.emplace_back();
            gaps.push_back(0);
            ccw.push_back(l.ccw);
            if (!own_region(l, d, regions.back(), &gaps.back())) {
                ok = false;
                break;
            }
        }
        ok = ok && unite_regions(regions, gaps, ccw, owner, inverted, loops) && append_loops(loops, inverted, result);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    for (auto& r : regions) free_pools(r);
    free_pools(loops);
    layr_update_bbox(result);
    return ok;
}

// The contour of one open path: the pieces of its raw line that bound the
// path's flat-ended buffer, the bands between the path and its raw lines
// on both sides (each closed into one loop with the path, with the kites'
// triangles added), as open pools appended to the result. (A band alone
// would also give the pieces of the line round a sharp corner's point
// that the band on the other side covers.)
bool open_contour(const OffsetLine& l, double d, PathLayer* result)
{
    std::vector<PathPoint> band(l.raw), other(l.other);
    band.insert(band.end(), l.source.rbegin(), l.source.rend());
    other.insert(other.end(), l.source.rbegin(), l.source.rend());
    // Both bands wind the same way: the one beside the other line runs the
    // other way round.
    std::reverse(other.begin(), other.end());
    Overlay ov;
    ov.reserve(band.size() + other.size() + l.raw.size() + l.excess.size());
    ov.add_view(band.data(), int(band.size()), 0, true);
    ov.add_view(other.data(), int(other.size()), 0, true);
    for (size_t k = 0; k < l.excess.size(); k += 3) ov.add_view(l.excess.data() + k, 3, 1, true);
    ov.add_view(l.raw.data(), int(l.raw.size()), 0, false);
    if (!ov.build()) return false;
    // The band to the left of the path winds clockwise round its ground.
    const int sign = d > 0 ? 1 : -1;
    const auto in_buffer = [sign](const OvlWinding& w) { return sign * w.w[0] >= 1 || w.w[1] != 0; };
    const auto runs = ov.open_runs([&](int, const OvlWinding& left, const OvlWinding& right) {
        return in_buffer(left) != in_buffer(right);
    });
    // Runs that meet where the line passes a node go on as one.
    std::vector<PathPoint> pts;
    const auto flush = [&] { return pts.size() < 2 || layr_append_points(result, pts.data(), int(pts.size())); };
    for (const auto& run : runs) {
        if (run.size() < 2) continue;
        const bool goes_on = !pts.empty() && pts.back().x == run.front().x && pts.back().y == run.front().y;
        if (!goes_on) {
            if (!flush()) return false;
            pts.clear();
        }
        for (size_t k = goes_on ? 1 : 0; k < run.size(); ++k)
            pts.push_back(PathPoint{pts.empty() ? PT_MOVE : PT_LINE, run[k].x, run[k].y});
    }
    return flush();
}

// The source path as the offset reads it: spline runs flattened within
// tol of their curves (as the output draws them), every point a corner
// point. False when the path has no spline run or memory ran out (then
// the path is read as it is).
bool flattened(const PathPoint* s, int n, double tol, std::vector<PathPoint>& out)
{
    if (std::none_of(s, s + n, [](const PathPoint& q) { return is_spline(q.code); })) return false;
    PointPool* p = pool_new(n);
    if (!p) return false;
    PointPool* flat = nullptr;
    if (pool_set_points(p, 0, s, n) >= 0) {
        FlattenParams req{};
        req.flags = FLAT_SPLINES;
        req.source = p;
        req.spline_code = PT_LINE;
        // Chords within res^2 / 8 of the curve.
        req.spline_res = std::sqrt(8 * tol);
        flat = pool_flatten(&req);
    }
    pool_free(p);
    if (!flat) return false;
    const PathPoint* f = pool_points(flat);
    out.assign(f, f + pool_point_count(flat));
    pool_free(flat);
    for (size_t k = 1; k < out.size(); ++k)
        if (is_spline(out[k].code) || pt_kind(out[k].code) == PT_SPLINE_FILL) out[k].code = PT_LINE;
    return true;
}

// The raw line of a path offset as it is (OFFS_RAW): spline runs offset
// knot by knot, nothing united or trimmed.
bool raw_offset(const PathPoint* s, int n, bool closed, const OffsetParams* req, double limit, double* work,
                PathLayer* result, std::vector<PathPoint>& raw)
{
    std::vector<PathPoint> straightened;
    const PathPoint* pts = s;
    if (long_run_from(s, n, 0) < n) {
        straightened.assign(s, s + n);
        split_long_runs(straightened);
        pts = straightened.data();
    }
    PoolOffsetter off(pts, n, closed, req->distance, (req->flags & OFFS_CORNERS) != 0, limit, work, raw);
    const bool tiny = off.run();
    if (closed && !raw.empty() && !tiny) {
        raw.front() = raw.back();
        raw.front().code = PT_MOVE;
    }
    if (raw.empty() || tiny) return false;
    return layr_append_points(result, raw.data(), static_cast<int>(raw.size()));
}

// Joins that emit one point twice (distance 0, parallel lines) would
// leave segments of no length that touch their neighbours' neighbours.
void drop_repeats(std::vector<PathPoint>& raw)
{
    size_t w = 1;
    for (size_t k = 1; k < raw.size(); ++k) {
        if (raw[k].x == raw[w - 1].x && raw[k].y == raw[w - 1].y) {
            if (k + 1 == raw.size() && w > 1) raw[w - 1] = raw[k];
            continue;
        }
        raw[w++] = raw[k];
    }
    raw.resize(w);
}

// The points of a path as its raw line is made from them: spline runs
// flattened, and on a closed path the shallow concavities and the fine
// runs that turn towards the offset side thinned within a thousandth of
// the distance (see drop_shallow, drop_fine). `pts` and `m` end up naming
// the points to offset, held in `store` where they are new.
void points_to_offset(const PathPoint* s, int n, bool closed, double d, bool inverted, std::vector<PathPoint> store[3],
                      const PathPoint*& pts, int& m)
{
    pts = s;
    m = n;
    const double tol = FINE_FACTOR * std::fabs(d);
    if (flattened(s, n, std::clamp(tol, FLAT_FLOOR, FLAT_CEILING), store[0])) {
        pts = store[0].data();
        m = int(store[0].size());
    }
    if (d == 0) return;
    if (closed && drop_shallow(pts, m, d > 0, NOTCH_FACTOR * std::fabs(d), inverted, store[1])) {
        pts = store[1].data();
        m = int(store[1].size());
    }
    if (drop_fine(pts, m, d, tol, inverted, store[2])) {
        pts = store[2].data();
        m = int(store[2].size());
    }
}

// Offsets one source pool of the layer (made ready and oriented): its raw
// line goes to those to unite, or the pool itself comes back unchanged
// when it has no contour; false when memory ran out.
bool offset_one(PointPool* src, const std::vector<PathPoint>& before, const OffsetParams* req, double limit,
                double* work, bool inverted, const PoolFacts& facts, PathLayer* result, std::vector<OffsetLine>& lines)
{
    if (before.empty() && pool_query(src, POOLQ_COUNT, nullptr) == 0) return true;
    const int n = pool_query(src, POOLQ_COUNT, nullptr);
    auto hand_back = [&](const PathPoint* pts, int count) -> bool {
        PointPool* copy = unchanged_copy(pts, count, req);
        if (!copy) return false;
        if (layr_append_pool(result, &copy) < 0) {
            pool_free(copy);
            return false;
        }
        return true;
    };
    if (n < 2) return hand_back(before.data(), static_cast<int>(before.size()));
    const PathPoint* s = pool_points(src);
    // The path as it came, when it has no contour.
    auto unchanged = [&]() {
        return before.empty() ? hand_back(s, n) : hand_back(before.data(), static_cast<int>(before.size()));
    };
    const double d = req->distance;
    std::vector<PathPoint> raw;
    if (req->flags & OFFS_RAW) return raw_offset(s, n, facts.closed, req, limit, work, result, raw) || unchanged();

    // An outline smaller than a disc of the distance holds no point that
    // far from its edge: it has no inward contour (a speck of a tracing,
    // a closed path folded back onto itself: the cuts of its folded
    // corners would reach out of it).
    const bool outline = facts.ccw == inverted, inward = inverted ? d > 0 : d < 0;
    double area = 0;
    if (facts.closed && outline && inward && pool_area(src, &area) == 0 && std::fabs(area) < PI * d * d) return true;

    std::vector<PathPoint> store[3];
    const PathPoint* pts;
    int m;
    points_to_offset(s, n, facts.closed, d, inverted, store, pts, m);
    // An open path offset by nothing is its own contour.
    if (!facts.closed && d == 0) return layr_append_points(result, pts, m);
    OffsetLine line;
    raw.reserve(size_t(m) + size_t(m) / 4 + 4);
    PoolOffsetter off(pts, m, facts.closed, d, (req->flags & OFFS_CORNERS) != 0, limit, work, raw);
    off.bevel_inner_corners();
    off.united_by_winding(&line.excess);
    const bool tiny = off.run();
    line.via_points = off.via_points();
    if (facts.closed && !raw.empty() && !tiny) {
        raw.front() = raw.back();
        raw.front().code = PT_MOVE;
    }
    // A raw line of fewer than three points bounds nothing (a single
    // segment, a dot): the source path itself goes to the result.
    if (raw.size() < 3 || tiny) return unchanged();
    drop_repeats(raw);
    if (raw.size() < 3) return unchanged();
    line.raw = std::move(raw);
    line.closed = facts.closed;
    line.ccw = facts.ccw;
    if (!facts.closed) {
        // The line on the other side, for the buffer the contour bounds.
        line.source.assign(pts, pts + m);
        PoolOffsetter back(pts, m, false, -d, (req->flags & OFFS_CORNERS) != 0, limit, work, line.other);
        back.bevel_inner_corners();
        back.united_by_winding(&line.excess);
        back.run();
        drop_repeats(line.other);
    }
    lines.push_back(std::move(line));
    return true;
}

// Whether a path of the layer has a spline run: only those reach the
// spline work area (making a path ready for its offset or flattening it
// makes no new spline point).
bool has_spline_runs(PathLayer* src, int npools)
{
    for (int i = 0; i < npools; ++i) {
        PointPool* p = layr_pool(src, i);
        const PathPoint* q = pool_points(p);
        const int n = pool_point_count(p);
        if (std::any_of(q, q + n, [](const PathPoint& pt) { return is_spline(pt.code); })) return true;
    }
    return false;
}

}  // namespace

int contour_offset_layer(OffsetParams* req)
{
    if (!req) return CONTOUR_ERR_MEMORY;
    req->united = 0;
    req->inverted = 0;
    PathLayer* src = req->layer;
    int npools = src ? layr_query(src, LAYRQ_POOLS, nullptr) : 0;
    // The spline work area (a zeroed block of some 100 kB) only for a
    // layer with spline runs: its clearing would cost a small layer more
    // than its offset.
    double* work = nullptr;
    if (has_spline_runs(src, npools)) {
        work = static_cast<double*>(std::calloc(SPLINE_WORK_SIZE, sizeof(double)));
        if (!work) {
            req->layer = nullptr;
            return CONTOUR_ERR_SPLINE_MEMORY;
        }
    }
    PoolFacts* facts = new (std::nothrow) PoolFacts[npools > 0 ? npools : 1];
    if (!facts) {
        std::free(work);
        req->layer = nullptr;
        return CONTOUR_ERR_MEMORY;
    }
    double limit = 0;
    if (req->flags & OFFS_CORNERS) limit = req->corner_limit != 0 ? req->corner_limit * GEO_DEG_TO_RAD : DEFAULT_LIMIT;
    if (src) layr_set_nesting(src, NESTING_TOLERANCE);
    PathLayer* result = layr_new(1);
    bool ok = result != nullptr;
    if (ok && src) {
        ColorSpec colour;
        if (layr_get_colour(src, &colour) == 0) layr_set_colour(result, &colour);
    }
    try {
        // Every pool made ready, the closed ones oriented, then offset.
        std::vector<std::vector<PathPoint>> before(size_t(npools > 0 ? npools : 0));
        // The boxes as the nesting levels took them hold the points that
        // stay too.
        std::vector<DRect> boxes(size_t(npools > 0 ? npools : 0));
        for (int i = 0; ok && i < npools; ++i) {
            if (pool_query(layr_pool(src, i), POOLQ_BBOX, &boxes[size_t(i)]) < 0)
                boxes[size_t(i)] = DRect{GEO_BIG, -GEO_BIG, -GEO_BIG, GEO_BIG};
            ok = prepare_pool(layr_pool(src, i), before[size_t(i)]);
        }
        std::vector<char> ccw;
        std::vector<int> owner;
        const bool inverted =
            ok && src &&
            contour_orient_closed(src, CLOSED_TOLERANCE, (req->flags & OFFS_ORIENT) != 0,
                                  (req->flags & OFFS_ORIENT_INVERT) != 0, boxes, ccw, &owner);
        req->inverted = inverted;
        // Every path's raw line: the closed ones' regions united by
        // winding, the open ones' bands each on its own.
        std::vector<OffsetLine> lines;
        for (int i = 0; ok && i < npools; ++i) {
            facts[i].ccw = ccw[size_t(i)] != 0;
            facts[i].closed = pool_is_closed(layr_pool(src, i), CLOSED_TOLERANCE) != 0;
            const size_t had = lines.size();
            ok = offset_one(layr_pool(src, i), before[size_t(i)], req, limit, work, inverted, facts[i], result, lines);
            if (lines.size() > had) lines.back().pool = i;
        }
        // Only the union's loops: nothing came back on its own.
        const bool union_only = layr_pool_count(result) == 0 &&
                                std::all_of(lines.begin(), lines.end(), [](const OffsetLine& l) { return l.closed; });
        ok = ok && closed_contours(lines, owner, req->distance, inverted, result);
        for (const OffsetLine& l : lines)
            if (ok && !l.closed) ok = open_contour(l, req->distance, result);
        req->united = ok && union_only && !(req->flags & OFFS_RAW);
        layr_update_bbox(result);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    delete[] facts;
    std::free(work);
    if (!ok) {
        log_trace("contour: no memory, the contour was abandoned");
        if (result) layr_free(result);
        req->layer = nullptr;
        req->united = req->inverted = 0;
        return CONTOUR_ERR_MEMORY;
    }
    if ((req->flags & OFFS_FREE_SOURCE) && src) layr_free(src);
    req->layer = result;
    return 0;
}
