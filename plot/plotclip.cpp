// Clipping of the output against the current segment: the clip rectangle
// with its border margin, the outcode of a point, the clipped line and the
// arc split at the segment's edges. Job coordinates throughout.
#include "geometry/plane.h"
#include "plot/plot.h"
#include "plot/plotsend.h"

#include <algorithm>
#include <cmath>

namespace {

// A crossing of an edge (or the arc's own start or end) on the circle.
struct Crossing {
    double angle;  // from the centre, 0 .. 2 pi
    DPoint p;
    int mark;  // 1 the arc's start, 2 its end, 0 an edge
};

constexpr int MARK_START = 1;
constexpr int MARK_END = 2;
// Start, end and up to two crossings with each edge.
constexpr int MAX_CROSSINGS = 10;
// Slack of the tests on computed crossings, which lie on an edge up to
// rounding.
constexpr double ON_EDGE = 1e-9;

double norm_angle(double a)
{
    a = std::fmod(a, GEO_TWO_PI);
    return a < 0 ? a + GEO_TWO_PI : a;
}

bool in_rect(const DPoint& p, const DRect& r)
{
    return p.x >= r.left - ON_EDGE && p.x <= r.right + ON_EDGE && p.y >= r.bottom - ON_EDGE && p.y <= r.top + ON_EDGE;
}

// The line through the current position and a point: y = s x + k, or
// vertical.
struct Line {
    bool vertical;
    double s, k;
    double x0;  // the x of a vertical line
    double y_at(double x) const { return s * x + k; }
    double x_at(double y) const { return vertical ? x0 : (y - k) / s; }
};

// Where the line crosses into (or out of) the rectangle for a point with
// that outcode; false when nothing of it is visible there.
bool crossing(const Line& l, int code, const DRect& r, DPoint* out)
{
    auto side = [&](double x) {
        if (l.vertical) return false;
        *out = DPoint{l.y_at(x), x};
        return true;
    };
    auto level = [&](double y) {
        *out = DPoint{y, l.x_at(y)};
        return true;
    };
    // A corner region: the left or right edge when the line meets it below
    // the top (above the bottom), else the top (bottom) edge.
    auto corner = [&](double x, double y, bool above) {
        if (l.vertical) return level(y);
        const double yx = l.y_at(x);
        if (above ? y >= yx : yx >= y) return side(x);
        return level(y);
    };
    switch (code) {
    case CLIP_LEFT:
        return side(r.left);
    case CLIP_RIGHT:
        return side(r.right);
    case CLIP_ABOVE:
        return level(r.top);
    case CLIP_BELOW:
        return level(r.bottom);
    case CLIP_LEFT | CLIP_ABOVE:
        return corner(r.left, r.top, true);
    case CLIP_RIGHT | CLIP_ABOVE:
        return corner(r.right, r.top, true);
    case CLIP_LEFT | CLIP_BELOW:
        return corner(r.left, r.bottom, false);
    case CLIP_RIGHT | CLIP_BELOW:
        return corner(r.right, r.bottom, false);
    default:
        return false;
    }
}

// The edge crossings of the circle, appended to c; n is the count so far.
int edge_crossings(const ArcInfo& a, const DRect& r, double tol, Crossing* c, int n)
{
    const double cx = a.centre_x, cy = a.centre_y, rad = a.radius;
    auto add = [&](double angle, double x, double y) { c[n++] = Crossing{norm_angle(angle), DPoint{y, x}, 0}; };
    auto x_ok = [&](double x) { return x > r.left + tol && x < r.right + tol; };
    auto y_ok = [&](double y) { return y > r.bottom + tol && y < r.top + tol; };
    if (std::fabs(r.top - cy) < rad) {
        const double t = std::asin((r.top - cy) / rad), g = std::fabs(std::cos(t) * rad);
        if (x_ok(cx + g)) add(t, cx + g, r.top);
        if (x_ok(cx - g)) add(GEO_PI - t, cx - g, r.top);
    }
    if (std::fabs(cy - r.bottom) < rad) {
        const double b = std::asin((cy - r.bottom) / rad), g = std::fabs(std::cos(b) * rad);
        if (x_ok(cx + g)) add(GEO_TWO_PI - b, cx + g, r.bottom);
        if (x_ok(cx - g)) add(GEO_PI + b, cx - g, r.bottom);
    }
    if (std::fabs(cx - r.left) < rad) {
        const double l = std::acos((cx - r.left) / rad), h = std::fabs(std::sin(l) * rad);
        if (y_ok(cy + h)) add(GEO_PI - l, r.left, cy + h);
        if (y_ok(cy - h)) add(GEO_PI + l, r.left, cy - h);
    }
    if (std::fabs(r.right - cx) < rad) {
        const double d = std::acos((r.right - cx) / rad), h = std::fabs(std::sin(d) * rad);
        if (y_ok(cy + h)) add(d, r.right, cy + h);
        if (y_ok(cy - h)) add(GEO_TWO_PI - d, r.right, cy - h);
    }
    return n;
}

}  // namespace

namespace {

inline DRect clip_rect_now()
{
    const PlotParams& p = plot_job().params;
    DRect r = plot_job().output.clip_rect;
    if (p.no_segmentation) return r;
    const double m = p.border_margin;
    if (p.cur_column == 0) r.left -= m;
    if (p.cur_row == 0) r.bottom -= m;
    if (p.cur_column == p.seg_columns - 1) r.right += m;
    if (p.cur_row == p.seg_rows - 1) r.top += m;
    return r;
}

inline int outcode_in(const DPoint& p, const DRect& r, double tol)
{
    int code = 0;
    if (p.x < r.left - tol) code |= CLIP_LEFT;
    if (p.x > r.right + tol) code |= CLIP_RIGHT;
    if (p.y > r.top + tol) code |= CLIP_ABOVE;
    if (p.y < r.bottom - tol) code |= CLIP_BELOW;
    return code;
}

}  // namespace

DRect plot_clip_rect()
{
    return clip_rect_now();
}

int plot_clip_outcode(const DPoint* p)
{
    if (!p) return 0;
    return outcode_in(*p, plot_clip_rect(), plot_job().output.clip_tolerance);
}

namespace {

// The line from the last position to a point with at least one end
// outside: its part inside the rectangle, as plot_clip_line answers.
[[gnu::noinline]] int clip_crossing(const DPoint* point, DPoint* entry, DPoint* exit, int a, int b)
{
    if (a & b) return CLIP_NONE;
    const DRect r = clip_rect_now();
    const int result = (a && b) ? CLIP_BOTH_OUT : a ? CLIP_END_OUT : CLIP_START_OUT;

    const PlotOutputState& o = plot_job().output;
    const double x0 = o.position.x, y0 = o.position.y;
    Line l{};
    if (point->x - x0 != 0) {
        l.s = (point->y - y0) / (point->x - x0);
        l.k = y0 - x0 * l.s;
    } else {
        l.vertical = true;
        l.x0 = point->x;
    }
    DPoint in{}, out = *point;
    if (b && !crossing(l, b, r, &in)) return CLIP_NONE;
    if (a && !crossing(l, a, r, &out)) return CLIP_NONE;
    if (result == CLIP_BOTH_OUT && !(in_rect(in, r) && in_rect(out, r))) return CLIP_NONE;
    if (entry) *entry = in;
    if (exit) *exit = out;
    return result;
}

}  // namespace

int plot_clip_line(const DPoint* point, DPoint* entry, DPoint* exit)
{
    if (!point) return CLIP_NONE;
    PlotOutputState& o = plot_job().output;
    const int a = outcode_in(*point, clip_rect_now(), o.clip_tolerance), b = o.last_outcode;
    o.last_outcode = a;
    if (exit) *exit = *point;
    if (a == 0 && b == 0) return CLIP_INSIDE;
    return clip_crossing(point, entry, exit, a, b);
}

int plot_arc_split(const ArcInfo* arc, ArcInfo* pieces, int16_t* needs_move)
{
    if (!arc) return 0;
    PlotOutputState& o = plot_job().output;
    const DRect r = plot_clip_rect();
    Crossing c[MAX_CROSSINGS];
    int n = 0;
    c[n++] = Crossing{norm_angle(arc->start_angle), DPoint{arc->start_y, arc->start_x}, MARK_START};
    c[n++] = Crossing{norm_angle(arc->end_angle), DPoint{arc->end_y, arc->end_x}, MARK_END};
    if (arc->radius > 0) n = edge_crossings(*arc, r, o.clip_tolerance, c, n);
    std::stable_sort(c, c + n, [](const Crossing& u, const Crossing& v) { return u.angle < v.angle; });

    const bool cw = arc->direction != 0;
    int at = 0;
    while (c[at].mark != MARK_START) ++at;
    int count = 0;
    for (int steps = 0; steps < n && c[at].mark != MARK_END; ++steps) {
        const int next = cw ? (at + n - 1) % n : (at + 1) % n;
        const Crossing &u = c[at], &v = c[next];
        const double span = norm_angle(cw ? u.angle - v.angle : v.angle - u.angle);
        const double mid = cw ? u.angle - span / 2 : u.angle + span / 2;
        const DPoint m{arc->centre_y + arc->radius * std::sin(mid), arc->centre_x + arc->radius * std::cos(mid)};
        if (span > 0 && plot_clip_outcode(&m) == 0 && pieces && count < PLOT_ARC_MAX_PIECES) {
            ArcInfo& piece = pieces[count++];
            piece.start_x = u.p.x, piece.start_y = u.p.y;
            piece.end_x = v.p.x, piece.end_y = v.p.y;
            piece.start_angle = u.angle;
            piece.end_angle = v.angle;
        }
        at = next;
    }

    const DPoint start{arc->start_y, arc->start_x};
    if (needs_move) *needs_move = (plot_clip_outcode(&start) != 0 || o.last_outcode != 0) ? 1 : 0;
    if (count > 0) {
        const DPoint end{pieces[count - 1].end_y, pieces[count - 1].end_x};
        o.last_outcode = plot_clip_outcode(&end);
        o.position = end;
    } else {
        const DPoint end{arc->end_y, arc->end_x};
        const int code = plot_clip_outcode(&end);
        o.last_outcode = code ? code : 1;
    }
    return count;
}
