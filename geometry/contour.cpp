#include "geometry/contour.h"

#include "core/log.h"
#include "geometry/bands.h"
#include "geometry/contlayer.h"
#include "geometry/layerops.h"
#include "geometry/overlay.h"
#include "geometry/plane.h"
#include "geometry/pool.h"
#include "geometry/poolcross.h"
#include "geometry/seggrid.h"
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
    // The line is closed and trimmed by winding: inner corners get their
    // miter, or strokes inside the band (see inner_corner).
    void trimmed_by_winding() { by_winding_ = true; }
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
    // points a triangle, to be added back (see unite_raw_lines).
    // (With bevel_inner_corners, which finds the inner corners.)
    void united_by_winding(std::vector<PathPoint>* excess)
    {
        via_point_ = true;
        excess_ = excess;
    }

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
    // An inner corner: by winding its miter set back from the corner by
    // back(), else the normals of both segments; false where the corner
    // is not inner.
    template <class Back>
    bool emit_inner(int j, bool inner, Back back, const SegDir& in, const SegDir& out)
    {
        if (!inner) return false;
        const PathPoint& p = pt_[j];
        if (via_point_) {
            inner_join(j, in, out);
        } else if (by_winding_) {
            inner_corner(j, back(), in, out);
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
    void inner_corner(int j, double back, const SegDir& in, const SegDir& out);
    void mitre(const PathPoint& p, const SegDir& in, const SegDir& out, double* mx, double* my) const;
    void spline_offset(int j, int slot);

    const PathPoint* pt_;
    int n_;
    bool closed_;
    double d_;
    bool corners_;
    bool bevel_inner_ = false;
    bool by_winding_ = false;
    bool via_point_ = false;
    int inner_mitres_ = 0;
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
    // The miter lies back from the corner by the distance times the
    // tangent of half the turn.
    const auto back = [&] { return std::fabs(d_) * std::fabs(ts) / (1 + tc); };
    if (emit_inner(j, inner, back, in, out)) return;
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
    const auto back = [&] { return std::fabs(d_) * std::tan(std::fabs(PI - h) / 2); };
    if (emit_inner(j, inner, back, in, out)) return;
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

// An inner corner of a closed line trimmed by winding, whose miter lies
// `back` from the corner point along both segments. Where
// the two offset segments meet, their crossing (the miter) is the corner
// of the contour, and the line has no small loop there to trim. Where
// they do not (segments shorter than the distance the miter lies back
// from their ends), the line runs from the end of the one offset segment
// halfway back towards the corner point, across, and out to the start of
// the next: these strokes lie inside the band between the path and its
// offset and keep the winding right beside folds and notches much smaller
// than the distance, where the two points of a bevel would leave folds
// that wind the wrong way (the mitres of a notch's sharp corners reaching
// out of the contour).
void PoolOffsetter::inner_corner(int j, double back, const SegDir& in, const SegDir& out)
{
    const PathPoint& p = pt_[j];
    const int32_t first_code = j == n_ - 1 ? PT_LINE : p.code;
    if (back <= in.len && back <= out.len) {
        double mx, my;
        mitre(p, in, out, &mx, &my);
        emit(mx, my, p.code);
        return;
    }
    const double ax = p.x - d_ * in.sn, ay = p.y + d_ * in.cs;
    const double bx = p.x - d_ * out.sn, by = p.y + d_ * out.cs;
    emit(ax, ay, first_code);
    emit((ax + p.x) / 2, (ay + p.y) / 2, p.code);
    emit((bx + p.x) / 2, (by + p.y) / 2, p.code);
    emit(bx, by, p.code);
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

// The points of a closed path without its notches on the side the offset
// goes to: corner points that turn towards that side and lie closer than
// tol to the point kept before them. A notch far smaller than the
// distance (the rounding of a traced outline, say) cannot show in the
// contour, but the sharp corners at its ends would send their cut mitres
// far out (see drop_corners).
bool drop_notches(const PathPoint* p, int n, bool left, double tol, bool backwards, std::vector<PathPoint>& out)
{
    if (!has_close_neighbours(p, n, tol)) return false;
    return drop_corners(
        p, n, backwards,
        [&](const auto& at, int i, int k, int l, int, int) {
            const PathPoint q[3] = {at(i), at(k), at(l)};
            const double dx = q[1].x - q[0].x, dy = q[1].y - q[0].y;
            return pt_kind(q[1].code) == PT_LINE && turns_to_offset_side(q, 0, 1, 2, left != backwards) &&
                   dx * dx + dy * dy < tol * tol;
        },
        out);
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

// ---------------------------------------------------------------------------
// Trimming.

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

// How far points lie from the source path of an offset line: its
// segments in a grid. A loop of the contour has its corners the distance
// away from the path (the corners of a loop left where the offset line
// turned inside out, as an inward offset beyond the shape's half width
// does, lie closer).
class SourceReach {
  public:
    SourceReach(const PathPoint* p, int n, double distance) : p_(p), n_(n), reach_(std::fabs(distance)) {}

    // Whether q lies at the distance (less a thousandth of it) or further
    // from every segment of the path.
    bool clear_of(const PathPoint& q) const
    {
        const double need = reach_ * (1 - 1e-3), need2 = need * need;
        // Without the grid, the segments are searched outwards from the
        // one that was last found near: the points of a loop follow the
        // path, so a point near it is mostly near a segment next to the
        // last one. A point clear of the path asks every segment; when
        // such searches add up to many passes over the path, the grid is
        // built.
        if (!built_ && scanned_ < DIRECT_PASSES * int64_t(n_)) {
            for (int k = 0; k < n_; ++k) {
                int s = hint_ + ((k & 1) ? (k + 1) / 2 : -(k / 2));
                if (s < 0)
                    s += n_;
                else if (s >= n_)
                    s -= n_;
                const PathPoint& a = p_[s];
                const PathPoint& b = p_[s + 1 < n_ ? s + 1 : 0];
                // Segments that lie the distance away in x or in y are
                // passed over without measuring.
                if ((q.x + need < a.x && q.x + need < b.x) || (q.x - need > a.x && q.x - need > b.x) ||
                    (q.y + need < a.y && q.y + need < b.y) || (q.y - need > a.y && q.y - need > b.y))
                    continue;
                if (segment_distance2(q, a, b) < need2) {
                    scanned_ += k + 1;
                    hint_ = s;
                    return false;
                }
            }
            scanned_ += n_;
            return true;
        }
        if (!built_) build();
        if (!usable_) return true;
        const PathPoint lo{PT_LINE, q.x - need, q.y - need}, hi{PT_LINE, q.x + need, q.y + need};
        const bool near = grid_.find(lo, hi, stamp_, ++mark_, [&](int32_t s) {
            return segment_distance2(q, pts_[size_t(s)], pts_[size_t(s) + 1]) < need2;
        });
        return !near;
    }

  private:
    static constexpr int DIRECT_PASSES = 16;

    // The points with the first again at the end (the closing segment).
    void build() const
    {
        built_ = true;
        try {
            pts_.reserve(size_t(n_) + 1);
            pts_.assign(p_, p_ + n_);
            pts_.push_back(p_[0]);
            std::vector<int32_t> segs(static_cast<size_t>(n_));
            for (int s = 0; s < n_; ++s) segs[size_t(s)] = s;
            stamp_.assign(size_t(n_), 0);
            usable_ = grid_.build(pts_, segs);
        } catch (const std::bad_alloc&) {
            usable_ = false;  // no loop is dropped for want of memory
        }
    }
    const PathPoint* p_;
    int n_;
    double reach_;
    mutable bool built_ = false, usable_ = false;
    mutable int hint_ = 0;         // the segment last found near a point
    mutable int64_t scanned_ = 0;  // segments asked without the grid
    mutable std::vector<PathPoint> pts_;
    mutable std::vector<uint32_t> stamp_;
    mutable uint32_t mark_ = 0;
    mutable SegGrid grid_;
};

PathLayer* trim_raw(PointPool* raw, int closed, int ccw, int side, bool by_winding);
bool trim_points(const std::vector<PathPoint>& p, int closed, int ccw, int side, bool by_winding, PathLayer* into,
                 std::vector<PathPoint>* marked, const SourceReach* reach = nullptr,
                 std::vector<char>* kept_ccw = nullptr);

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
    const SourceReach* reach = nullptr;  // the source path, when loops are checked against it
    std::vector<char>* kept_ccw = nullptr;  // gets for each loop kept whether it runs counter-clockwise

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
    // A loop that no corner keeps the distance from the path is one the
    // offset line made turning inside out.
    if (keep && w.reach)
        keep = std::any_of(cur.begin(), cur.end(), [&](const PathPoint& q) { return w.reach->clear_of(q); });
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
        if (w.kept_ccw) w.kept_ccw->push_back(area > 0);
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
                 std::vector<PathPoint>* marked, const SourceReach* reach, std::vector<char>* kept_ccw)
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
    w.reach = reach;
    w.kept_ccw = kept_ccw;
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

// Whether every closed pool of the layer is made of straight segments (no
// spline runs), so that the layer's raw lines can be united by winding.
bool straight_closed_paths(PathLayer* layer)
{
    for (int i = 0; i < layr_pool_count(layer); ++i) {
        PointPool* p = layr_pool(layer, i);
        if (!pool_is_closed(p, CLOSED_TOLERANCE)) continue;
        const PathPoint* s = pool_points(p);
        if (std::any_of(s, s + pool_point_count(p), [](const PathPoint& q) { return is_spline(q.code); }))
            return false;
    }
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

// The union of the raw lines of the layer's closed paths by their winding:
// the places round which they wind at least once the way the layer's
// outlines run (clockwise, or counter-clockwise in an inverted layer), as
// loops that run as the layer's rule asks, appended to the result. The
// lines take the mitre of inner corners whose offset segments meet; the
// parts of those corners' kites that only one band covers (`excess`, see
// PoolOffsetter::inner_join) are then added to the region where the bands
// wind the way of the rule (outward) and taken from it where they wind
// the other way. false when memory ran out.
bool unite_raw_lines(const std::vector<std::vector<PathPoint>>& lines, const std::vector<PathPoint>& excess,
                     bool outward, bool inverted, PathLayer* result)
{
    if (lines.empty()) return true;
    std::vector<PointPool*> pools, united;
    auto free_all = [&] {
        for (PointPool* p : pools)
            if (p) pool_free(p);
        for (PointPool* p : united) pool_free(p);
    };
    {
        Overlay ov;
        size_t total = 0;
        for (const auto& l : lines) total += l.size();
        ov.reserve(total);
        for (const auto& l : lines) ov.add_view(l.data(), static_cast<int>(l.size()), 0, true);
        const int sign = inverted ? -1 : 1;
        if (!ov.build() || !linked_pools(
                               ov, [sign](const OvlWinding& w) { return sign * w.w[0] >= 1; }, pools)) {
            free_all();
            return false;
        }
        // The triangles that no loop comes near lie inside the region or
        // outside it whole: those that would change nothing go.
        // (A few are judged against the loops themselves, many by the
        // overlay's rays, whose bands cost more to make.)
        std::vector<PathPoint> kept;
        const std::vector<char> near = near_loops(excess, pools, 1e-6);
        const bool few = std::count(near.begin(), near.end(), 0) <= 8;
        for (size_t t = 0; t < near.size(); ++t) {
            const PathPoint* q = &excess[3 * t];
            if (!near[t]) {
                const double x = (q[0].x + q[1].x + q[2].x) / 3, y = (q[0].y + q[1].y + q[2].y) / 3;
                if ((few ? loops_fill(pools, x, y) : sign * ov.winding_at(x, y).w[0] >= 1) == outward) continue;
            }
            kept.insert(kept.end(), q, q + 3);
        }
        if (!kept.empty()) {
            // The loops (clockwise round what they fill) and the triangles
            // that reach across them or lie on the side the rule changes.
            // A loop whose box meets no such triangle neither winds round
            // one nor comes near one: it stays as it is.
            const BoxColumns columns(kept, 1e-6);
            std::vector<PointPool*> through;
            Overlay both;
            size_t n = kept.size();
            for (PointPool*& p : pools) {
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
            for (PointPool* p : pools)
                if (p) both.add_view(pool_points(p), pool_point_count(p), 0, true);
            for (size_t k = 0; k < kept.size(); k += 3) both.add_view(kept.data() + k, 3, 1, true);
            OvlInside inside;
            if (outward)
                inside = [](const OvlWinding& w) { return w.w[0] >= 1 || w.w[1] != 0; };
            else
                inside = [](const OvlWinding& w) { return w.w[0] >= 1 && w.w[1] == 0; };
            const bool ok = both.build() && linked_pools(both, inside, united);
            united.insert(united.end(), through.begin(), through.end());
            if (!ok) {
                free_all();
                return false;
            }
            for (PointPool* p : pools)
                if (p) pool_free(p);
            pools.clear();
            pools.swap(united);
        }
    }
    for (size_t i = 0; i < pools.size(); ++i) {
        PointPool* p = pools[i];
        pools[i] = nullptr;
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
            for (PointPool* q : pools)
                if (q) pool_free(q);
            return false;
        }
    }
    layr_update_bbox(result);
    return true;
}

// Offsets one source pool of the layer (made ready and oriented) and
// appends its contour to the result, or with `united` its raw line to
// those to unite when it is closed; false when memory ran out.
bool offset_one(PointPool* src, const std::vector<PathPoint>& before, const OffsetParams* req, double limit,
                double* work, bool inverted, PoolFacts& facts, PathLayer* result, std::vector<char>* kept_ccw,
                std::vector<std::vector<PathPoint>>* united, std::vector<PathPoint>* excess)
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

    facts.closed = pool_is_closed(src, CLOSED_TOLERANCE) != 0;
    // An outline smaller than a disc of the distance holds no point that
    // far from its edge: it has no inward contour (a speck of a tracing,
    // a closed path folded back onto itself: the cuts of its folded
    // corners would reach out of it).
    const bool outline = facts.ccw == inverted, inward = inverted ? req->distance > 0 : req->distance < 0;
    if (facts.closed && !(req->flags & OFFS_RAW) && outline && inward &&
        std::fabs(twice_area_ccw(pool_points(src), size_t(n))) < 2 * PI * req->distance * req->distance)
        return true;

    const PathPoint* s = pool_points(src);
    // A copy only where long spline runs are straightened.
    std::vector<PathPoint> straightened;
    const PathPoint* pts = s;
    if (long_run_from(s, n, 0) < n) {
        straightened.assign(s, s + n);
        split_long_runs(straightened);
        pts = straightened.data();
    }
    int m = n;
    std::vector<PathPoint> notchless;
    const auto drop = united ? drop_shallow : drop_notches;
    if (facts.closed && !(req->flags & OFFS_RAW) && req->distance != 0 &&
        drop(pts, n, req->distance > 0, NOTCH_FACTOR * std::fabs(req->distance), inverted, notchless)) {
        pts = notchless.data();
        m = static_cast<int>(notchless.size());
    }
    std::vector<PathPoint> fine;
    if (united && facts.closed && !(req->flags & OFFS_RAW) && req->distance != 0 &&
        drop_fine(pts, m, req->distance, FINE_FACTOR * std::fabs(req->distance), inverted, fine)) {
        pts = fine.data();
        m = static_cast<int>(fine.size());
    }
    std::vector<PathPoint> raw;
    raw.reserve(m + m / 4 + 4);
    PoolOffsetter off(pts, m, facts.closed, req->distance, (req->flags & OFFS_CORNERS) != 0, limit, work, raw);
    const bool unite = united && facts.closed;
    if (!(req->flags & OFFS_RAW)) off.bevel_inner_corners();
    if (unite)
        off.united_by_winding(excess);
    else if (!(req->flags & OFFS_RAW) && facts.closed)
        off.trimmed_by_winding();
    bool tiny = off.run();
    if (facts.closed && !raw.empty() && !tiny) {
        raw.front() = raw.back();
        raw.front().code = PT_MOVE;
    }

    // The path as it came, when it has no contour.
    auto unchanged = [&]() {
        return before.empty() ? hand_back(s, n) : hand_back(before.data(), static_cast<int>(before.size()));
    };
    if (raw.empty() || tiny) return unchanged();
    if (req->flags & OFFS_RAW) return layr_append_points(result, raw.data(), static_cast<int>(raw.size()));
    // A raw line of fewer than three points has nothing to trim and gives
    // no loop: the source path itself goes to the result.
    if (raw.size() < 3) return unchanged();

    // Joins that emit one point twice (distance 0, parallel lines) would
    // leave segments of no length that touch their neighbours' neighbours.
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
        if (raw.size() < 3) return unchanged();
    }
    if (unite) {
        united->push_back(std::move(raw));
        return true;
    }
    // Loops are checked against a path of straight segments (a spline's
    // knots lie off the curve its offset follows).
    const SourceReach reach(pts, m, req->distance);
    const bool straight = std::none_of(pts, pts + m, [](const PathPoint& q) { return is_spline(q.code); });
    return trim_points(raw, facts.closed, facts.ccw, req->distance > 0, facts.closed, result, nullptr,
                       facts.closed && straight && req->distance != 0 ? &reach : nullptr, kept_ccw);
}

}  // namespace

int contour_offset_layer(OffsetParams* req)
{
    if (!req) return CONTOUR_ERR_MEMORY;
    req->united = 0;
    req->inverted = 0;
    PathLayer* src = req->layer;
    double* work = static_cast<double*>(std::calloc(SPLINE_WORK_SIZE, sizeof(double)));
    if (!work) {
        req->layer = nullptr;
        return CONTOUR_ERR_SPLINE_MEMORY;
    }
    int npools = src ? layr_query(src, LAYRQ_POOLS, nullptr) : 0;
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
        const bool inverted =
            ok && src &&
            contour_orient_closed(src, CLOSED_TOLERANCE, (req->flags & OFFS_ORIENT) != 0,
                                  (req->flags & OFFS_ORIENT_INVERT) != 0, boxes, ccw);
        req->inverted = inverted;
        // Which loops of the result run counter-clockwise, as the trimming
        // found them (pools handed back unchanged count as clockwise).
        std::vector<char> result_ccw;
        // A layer of straight closed paths: their raw lines are united by
        // winding (see PoolOffsetter::united_by_winding); the open paths'
        // lines are trimmed on their own.
        const bool unite = ok && src && !(req->flags & OFFS_RAW) && req->distance != 0 && straight_closed_paths(src);
        std::vector<std::vector<PathPoint>> united;
        std::vector<PathPoint> excess;
        for (int i = 0; ok && i < npools; ++i) {
            facts[i].ccw = ccw[size_t(i)] != 0;
            ok = offset_one(layr_pool(src, i), before[size_t(i)], req, limit, work, inverted, facts[i], result,
                            &result_ccw, unite ? &united : nullptr, unite ? &excess : nullptr);
            result_ccw.resize(size_t(layr_pool_count(result)), 0);
        }
        if (ok && unite) {
            // Only the union's loops: nothing came back on its own.
            req->united = layr_pool_count(result) == 0;
            ok = unite_raw_lines(united, excess, (req->distance > 0) != inverted, inverted, result);
        } else {
            // Inward is to the right of the rule's outlines (clockwise), to
            // the left of inverted ones.
            const bool inward = inverted ? req->distance > 0 : req->distance < 0;
            if (ok && inward && !(req->flags & OFFS_RAW))
                ok = contour_settle_inward(result, CLOSED_TOLERANCE, inverted, result_ccw);
        }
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
