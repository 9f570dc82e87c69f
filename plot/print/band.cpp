#include "plot/print/band.h"

#include "core/appinfo.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/log.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "plot/print/wprn.h"
#include "plot/plot.h"
#include "plot/pathrec.h"
#include "plot/plotsend.h"
#include "plot/print/print.h"
#include "plot/print/psout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Question 2045: too complex to fill.
constexpr int STR_FILL_QUESTION = 2045;
// The ring lies this share of the band's width and height outside it.
constexpr double RING_MARGIN = 0.05;
// Edge tolerance of the crossing test, in clip tolerances.
constexpr double EDGE_TOLERANCE_FACTOR = 3.0;
// The first column of a row, as a share of the box's width (a plug-in
// driver that asks for banding by itself: the whole width).
constexpr double FIRST_COLUMN_SHARE = 0.5;
// An overflowing band is redone this much narrower; a band that used
// less than half the buffer makes the next one 1 / this wider.
constexpr double NARROWER = 0.8;
// Samples of a Bezier segment in the crossing test.
constexpr int BEZIER_SAMPLES = 20;
// A band still overflowing after this many narrowings in a row cannot be
// made to fit (a dense run of points that no band holds): it is printed at
// its first width with the device taking more than its limit (the
// polygon buffer grows; PostScript continues its path across flushes).
constexpr int MAX_BAND_RETRIES = 12;

BandClipState s_clip;
DRect s_band{};
BandStats s_stats{};

// Region of an outcode on the ring (0 inside; 3 and 7 do not occur).
int ring_position(int outcode)
{
    static const int table[11] = {0, 8, 4, 0, 2, 1, 3, 0, 6, 7, 5};
    return outcode >= 0 && outcode <= 10 ? table[outcode] : 0;
}

PathPoint as_kind(PathPoint p, int32_t kind)
{
    p.code = (p.code & ~PT_KIND_MASK) | kind;
    return p;
}

// Appends a ring position; one equal to the entry before the last takes the
// last entry back instead.
void list_push(std::vector<int>& list, int position)
{
    if (list.size() >= 2 && list[list.size() - 2] == position)
        list.pop_back();
    else
        list.push_back(position);
}

void emit(const PathPoint* point, std::vector<PathPoint>& out)
{
    const int32_t kind = pt_kind(point->code);
    if (kind == PT_BEZIER_CTRL) {
        out.push_back(point[0]);
        out.push_back(point[1]);
        out.push_back(point[2]);
    } else if (kind == PT_CLOSE) {
        out.push_back(as_kind(point[0], PT_LINE));
    } else {
        out.push_back(point[0]);
    }
}

// The crossing of a straight segment with the band's edges (within the
// edge tolerance), and the side switch.
int cross_straight(const PathPoint& a, const PathPoint& b)
{
    BandClipState& st = s_clip;
    const DRect& r = st.band;
    const double tol = st.edge_tolerance;
    if (a.x == b.x) return a.x >= r.left - tol && a.x <= r.right + tol ? 1 : 0;
    const double slope = (b.y - a.y) / (b.x - a.x);
    auto y_at = [&](double x) { return a.y + (x - a.x) * slope; };
    st.side = a.y == b.y ? a.y <= r.bottom : y_at(r.left) <= r.bottom;
    const double x_lo = std::min(a.x, b.x), x_hi = std::max(a.x, b.x);
    const double y_lo = std::min(a.y, b.y), y_hi = std::max(a.y, b.y);
    auto within_y = [&](double y) { return y >= r.bottom - tol && y <= r.top + tol; };
    auto within_x = [&](double x) { return x >= r.left - tol && x <= r.right + tol; };
    if (r.left >= x_lo && r.left <= x_hi && within_y(y_at(r.left))) return 2;
    if (r.right >= x_lo && r.right <= x_hi && within_y(y_at(r.right))) return 3;
    if (a.y == b.y) return 0;
    auto x_at = [&](double y) { return a.x + (y - a.y) / slope; };
    if (r.top >= y_lo && r.top <= y_hi && within_x(x_at(r.top))) return 4;
    if (r.bottom >= y_lo && r.bottom <= y_hi && within_x(x_at(r.bottom))) return 5;
    return 0;
}

// A Bezier segment sampled: 10 when a sample lies in the band, 11 when
// the samples leave it again.
int cross_bezier(const PathPoint& p0, const PathPoint* c)
{
    bool inside = false;
    for (int i = 1; i <= BEZIER_SAMPLES; ++i) {
        const double t = double(i) / BEZIER_SAMPLES, u = 1 - t;
        const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
        PathPoint q{PT_LINE, b0 * p0.x + b1 * c[0].x + b2 * c[1].x + b3 * c[2].x,
                    b0 * p0.y + b1 * c[0].y + b2 * c[1].y + b3 * c[2].y};
        const bool in = prn_band_outcode(q) == 0;
        if (in && !inside) return 10;
        if (!in && inside) return 11;
        inside = in;
    }
    return 0;
}

}  // namespace

// ------------------------------------------------------------- the clipper

BandClipState& prn_band_state()
{
    return s_clip;
}

int prn_band_outcode(const PathPoint& p)
{
    const DRect& r = s_clip.band;
    const double tol = s_clip.clip_tolerance;
    int code = 0;
    if (p.x < r.left - tol)
        code |= CLIP_LEFT;
    else if (p.x > r.right + tol)
        code |= CLIP_RIGHT;
    if (p.y > r.top + tol)
        code |= CLIP_ABOVE;
    else if (p.y < r.bottom - tol)
        code |= CLIP_BELOW;
    return code;
}

void prn_band_ring(double top, double left, double bottom, double right)
{
    BandClipState& st = s_clip;
    st.band = DRect{top, left, bottom, right};
    const double dx = (right - left) * RING_MARGIN, dy = (top - bottom) * RING_MARGIN;
    const double l = left - dx, r = right + dx, t = top + dy, b = bottom - dy;
    const double mx = (left + right) / 2, my = (top + bottom) / 2;
    const double xs[9] = {0, l, mx, r, r, r, mx, l, l};
    const double ys[9] = {0, t, t, t, my, b, b, b, my};
    for (int i = 0; i <= BAND_RING_POSITIONS; ++i) st.ring[i] = PathPoint{PT_LINE, xs[i], ys[i]};
    const double clip_tol = plot_job().output.clip_tolerance > 0 ? plot_job().output.clip_tolerance : 0;
    st.clip_tolerance = clip_tol;
    st.edge_tolerance = EDGE_TOLERANCE_FACTOR * clip_tol;
    prn_band_path_reset();
}

void prn_band_path_reset()
{
    BandClipState& st = s_clip;
    st.c = st.p = st.saved_p = 0;
    st.last = st.saved_last = PathPoint{};
    st.saved_list.clear();
    st.list.clear();
    st.touched = st.move_outside = st.side = st.saved_valid = false;
}

void prn_band_ring_walk()
{
    BandClipState& st = s_clip;
    const int a = ring_position(st.p), b = ring_position(st.c);
    if (a == 0 || b == 0 || a == b) return;
    int step = b > a ? 1 : -1;
    const int d = std::abs(a - b);
    if (d > 4)
        step = -step;
    else if (d == 4 && ((st.side && (a == 1 || a == 5)) || (!st.side && (a == 3 || a == 7))))
        step = -step;
    for (int pos = a; pos != b;) {
        pos += step;
        if (pos == 0) pos = 8;
        if (pos == 9) pos = 1;
        list_push(st.list, pos);
    }
}

int prn_band_cross(const PathPoint* point)
{
    if (!point) return 0;
    if (pt_kind(point->code) == PT_BEZIER_CTRL) return cross_bezier(s_clip.last, point);
    return cross_straight(s_clip.last, *point);
}

void prn_band_emit_corners(std::vector<PathPoint>& out)
{
    BandClipState& st = s_clip;
    for (int pos : st.list)
        if (pos & 1) out.push_back(st.ring[pos]);
    out.push_back(as_kind(st.last, PT_LINE));
}

void prn_band_clip_point(const PathPoint* point, std::vector<PathPoint>& out)
{
    BandClipState& st = s_clip;
    if (!point) {
        // The path ends outside: back along the ring to where it came in
        // (a path that began inside closes from its own last point).
        if (st.saved_valid) {
            st.last = st.saved_last;
            st.p = st.saved_p;
            for (int pos : st.saved_list) list_push(st.list, pos);
        }
        prn_band_emit_corners(out);
        return;
    }
    const int32_t kind = pt_kind(point->code);
    const PathPoint& end = kind == PT_BEZIER_CTRL ? point[2] : point[0];
    st.c = prn_band_outcode(end);
    if (kind == PT_MOVE) {
        if (st.c) {
            st.list.clear();
            st.move_outside = true;
        } else {
            emit(point, out);
            st.move_outside = false;
        }
    } else if (st.c == 0 && st.p == 0) {
        st.touched = true;
        emit(point, out);
    } else {
        enum { NONE, LEAVING, ENTERING, CROSSING } how = NONE;
        if (st.c && st.p) {
            if (!((st.c & st.p) && kind != PT_BEZIER_CTRL) && prn_band_cross(point)) how = CROSSING;
        } else {
            how = st.c ? LEAVING : ENTERING;
        }
        if (how != NONE) {
            st.touched = true;
            if (how != LEAVING && st.move_outside) {
                st.saved_p = st.p;
                st.saved_last = st.last;
                st.saved_list = st.list;
                st.saved_valid = true;
                st.list.clear();
                st.move_outside = false;
            }
            if (how == LEAVING) emit(point, out);
        } else if (st.c != st.p) {
            prn_band_ring_walk();
        }
        bool append_saved = false, corners = how == ENTERING || how == CROSSING;
        bool emit_point = corners;
        if (kind == PT_CLOSE && st.touched) {
            if (st.c) {
                if (st.saved_valid) {
                    st.p = st.saved_p;
                    st.last = st.saved_last;
                    append_saved = true;
                }
                corners = true;
            } else {
                emit_point = true;
            }
        }
        if (append_saved)
            for (int pos : st.saved_list) list_push(st.list, pos);
        if (corners) prn_band_emit_corners(out);
        if (how == LEAVING || how == CROSSING) st.list.clear();
        if (emit_point) emit(point, out);
    }
    if (kind != PT_CLOSE) {
        st.last = end;
        st.p = st.c;
    }
}

// ------------------------------------------------------------ the band plan

int prn_band_rows(int32_t points, int32_t limit, int32_t at_least)
{
    if (limit < 1) limit = 1;
    int rows = int((points / limit + 1) / 1.5);
    if (at_least > rows) rows = at_least;
    if (rows == 1 && points >= limit) rows = 2;
    return std::max(rows, 1);
}

DRect prn_band_current()
{
    return s_band;
}

const BandStats& prn_band_stats()
{
    return s_stats;
}

int16_t prn_fill_question()
{
    PrintRecord* r = prn_job().record;
    if (!r || !r->fill) return 1;
    char text[256] = "";
    sys_load_string_n(STR_FILL_QUESTION, text, sizeof text);
    const int yes = dlg_yes_no(1, "%s", text);
    r->fill = 0;
    if (!yes) plot_job().output.plot_abort = 1;
    return int16_t(yes);
}

// ------------------------------------------------------------ the printing

namespace {

// The device's point output: PostScript or the PDF device's polygons.
struct PointOutput {
    bool ps;
    int add(const PathPoint* p) const { return ps ? ps_path_point(p) : wprn_add_point(p); }
    // false when the device failed.
    bool flush(DocContext* ctx, DocObject* obj, bool last) const
    {
        if (ps) {
            ps_path_flush(obj, last ? 1 : 0);
            return true;
        }
        return wprn_flush(ctx, obj, last ? 1 : 0) != 0;
    }
    void reset() const { ps ? ps_path_reset() : wprn_reset_points(); }
    void clip(const DRect* band, const DRect* box) const
    {
        if (ps) {
            // The PostScript clip path of a band; without one the page's.
            ps_clip_rect(band);
        } else {
            RCT scratch{};
            wprn_clip_band(band, box, 0, &scratch);
        }
    }
    int32_t held() const { return ps ? (prn_job().record ? prn_job().record->point_count : 0) : wprn_points_held(); }
    void first_path() const
    {
        if (ps) {
            if (prn_job().record) prn_job().record->first_path = 1;
        } else {
            wprn_first_path();
        }
    }
};

// One path of the layer: its points in the copy and its box.
struct BandPath {
    int first;
    int count;
    DRect box;
};

struct Layer {
    std::vector<PathPoint> points;
    std::vector<BandPath> paths;
    DRect box;
};

// All points of the layer in path order, split into paths at every move.
bool copy_layer(PathLayer* layer, Layer& out)
{
    out.box = DRect{-1e300, 1e300, 1e300, -1e300};
    const int pools = layr_pool_count(layer);
    for (int k = 0; k < pools; ++k) {
        PointPool* pool = layr_pool(layer, k);
        const int n = pool_point_count(pool);
        const PathPoint* pts = pool_points(pool);
        for (int i = 0; i < n; ++i) {
            PathPoint p = pts[i];
            if (i == 0 && pt_kind(p.code) != PT_MOVE) p = as_kind(p, PT_MOVE);
            if (pt_kind(p.code) == PT_MOVE || out.paths.empty())
                out.paths.push_back(BandPath{int(out.points.size()), 0, DRect{-1e300, 1e300, 1e300, -1e300}});
            BandPath& path = out.paths.back();
            ++path.count;
            drect_add(path.box, p.x, p.y);
            drect_add(out.box, p.x, p.y);
            out.points.push_back(p);
        }
    }
    return !out.points.empty();
}

// Snapping to the device's grid (the nearest multiple; exactly half a step
// goes down).
double snap(double v, double grid)
{
    if (grid < 0.00001) return v;
    const double r = std::fmod(v, grid);
    double s = v - r;
    if (r > grid / 2) s += grid;
    return s;
}

struct Walk {
    DocContext* ctx;
    DocObject* obj;
    PointOutput out;
    const Layer* layer;
    bool snap_points;
    double grid_x, grid_y;
    bool forced;  // the device takes the band whatever its limit
};

PathPoint snapped(const Walk& w, PathPoint p)
{
    if (w.snap_points) p.x = snap(p.x, w.grid_x), p.y = snap(p.y, w.grid_y);
    return p;
}

// One pass without banding: every point to the device, flushing when it is
// full.
void walk_whole(const Walk& w)
{
    const std::vector<PathPoint>& pts = w.layer->points;
    const size_t n = pts.size();
    for (size_t i = 0; i < n && !plot_job().output.plot_abort; ++i) {
        PathPoint p = snapped(w, pts[i]);
        if (w.out.add(&p)) w.out.flush(w.ctx, w.obj, i + 1 == n);
    }
}

bool box_overlaps(const DRect& a, const DRect& b)
{
    return a.left <= b.right && a.right >= b.left && a.bottom <= b.top && a.top >= b.bottom;
}

bool box_contains(const DRect& outer, const DRect& inner)
{
    return outer.left <= inner.left && outer.right >= inner.right && outer.bottom <= inner.bottom &&
           outer.top >= inner.top;
}

// Sends the clipped points of a path; the first becomes its move. False
// when the device's buffer is full.
bool send(const Walk& w, std::vector<PathPoint>& pts, bool& started)
{
    for (PathPoint& p : pts) {
        if (!started) {
            p = as_kind(p, PT_MOVE);
            started = true;
        }
        if (w.out.add(&p)) {
            if (!w.forced) return false;
            if (w.out.ps) w.out.flush(w.ctx, w.obj, false);
        }
    }
    pts.clear();
    return true;
}

// One band: every path that may meet it, clipped to it; the band's
// rectangle when it lies inside an odd number of paths that go around it.
// False when the device's buffer overflowed.
bool walk_band(const Walk& w)
{
    const std::vector<PathPoint>& pts = w.layer->points;
    const DRect& band = s_clip.band;
    std::vector<PathPoint> out;
    int around = 0;
    for (const BandPath& path : w.layer->paths) {
        if (plot_job().output.plot_abort) break;
        if (!box_overlaps(path.box, band)) continue;
        prn_band_path_reset();
        bool started = false;
        const int end = path.first + path.count;
        for (int i = path.first; i < end;) {
            PathPoint p[3];
            p[0] = snapped(w, pts[size_t(i)]);
            int take = 1;
            if (pt_kind(p[0].code) == PT_BEZIER_CTRL && i + 2 < end) {
                p[1] = pts[size_t(i) + 1];
                p[2] = snapped(w, pts[size_t(i) + 2]);
                take = 3;
            } else if (i + 1 == int(pts.size()) && pt_kind(p[0].code) != PT_MOVE) {
                p[0] = as_kind(p[0], PT_LINE);
            }
            prn_band_clip_point(p, out);
            if (!send(w, out, started)) return false;
            i += take;
        }
        // Finishing the path.
        if (s_clip.touched) {
            if (s_clip.p != 0) {
                prn_band_clip_point(nullptr, out);
                if (!send(w, out, started)) return false;
            }
        } else if (box_contains(path.box, band)) {
            // The walk closed back to the path's start: every eight
            // positions are one time around the band.
            s_clip.c = prn_band_outcode(pts[size_t(path.first)]);
            prn_band_ring_walk();
            around += int(s_clip.list.size()) / BAND_RING_POSITIONS;
        }
    }
    if (around & 1) {
        ++s_stats.inside_fills;
        const int corners[5] = {1, 3, 5, 7, 1};
        bool started = false;
        for (int pos : corners) out.push_back(s_clip.ring[pos]);
        if (!send(w, out, started)) return false;
    }
    return true;
}

struct Plan {
    bool banding;
    int rows;
    double row_height;
    double first_share;
};

Plan plan_bands(const Layer& layer, PrintRecord* r)
{
    Plan plan{false, 1, 0, FIRST_COLUMN_SHARE};
    const int32_t count = int32_t(layer.points.size());
    const int32_t limit = std::max<int32_t>(r->point_limit, 1);
    if (r->fill) {
        if (count >= limit) {
            plan.banding = true;
        } else if (r->plugin_needs_banding) {
            plan.banding = true;
            plan.first_share = 1.0;
        }
        if (plan.banding && !r->clip_capable) {
            prn_fill_question();
            plan.banding = false;
        }
    }
    if (plan.banding) plan.rows = prn_band_rows(count, limit, r->plugin_band_count);
    return plan;
}

void show_progress(int row, int rows, int band, int retries)
{
    char text[96];
    std::snprintf(text, sizeof text, "Band# %d/%d", row, rows);
    if (log_flags().debug) {
        const size_t n = std::strlen(text);
        std::snprintf(text + n, sizeof text - n, " (%d/%d)", band, retries);
        log_trace("%s", text);
    }
    wprn_progress(text);
}

// The bands of a banded layer, row by row from the bottom left.
void print_bands(Walk& w, const Plan& plan, const DRect& box)
{
    PrintRecord* r = prn_job().record;
    const double width = box.right - box.left;
    const double eps = std::max(1e-9, (box.top - box.bottom) * 1e-9);
    double bottom = box.bottom, top = bottom + plan.row_height;
    double column = width * plan.first_share;
    double left = box.left - column, right = box.left;
    int row = 1;
    bool last_row = top >= box.top - eps, row_done = false, redo = false;
    int band_retries = 0;
    double first_try = column;  // the width of the band's first try
    if (last_row) top = box.top;
    for (;;) {
        if (redo) {
            redo = false;
        } else if (row_done) {
            column = width / 2;
            left = box.left;
            right = left + column;
            top += plan.row_height;
            bottom += plan.row_height;
            ++row;
            row_done = false;
            if (top >= box.top - eps) top = box.top, last_row = true;
        } else {
            left = right;
            right = left + column;
        }
        if (band_retries == 0) first_try = column;
        if (right >= box.right - eps) {
            right = box.right;
            column = right - left;
            row_done = true;
        }
        ++s_stats.bands;
        show_progress(row, plan.rows, s_stats.bands, s_stats.retries);
        s_band = DRect{top, left, bottom, right};
        s_stats.rects.push_back(s_band);
        w.out.clip(&s_band, &box);
        prn_band_ring(top, left, bottom, right);
        w.out.first_path();
        bool overflow = !walk_band(w);
        if (!overflow && w.out.held() > 0) {
            const int32_t held = w.out.held();
            overflow = !w.out.flush(w.ctx, w.obj, true);
            if (!overflow && held < r->point_limit / 2 && width > column) column /= NARROWER;
        }
        w.out.clip(nullptr, &box);
        if (overflow && w.forced) {
            // The device failed even so: the band is left as it came out.
            log_printf("print: the device failed on a band at %.1f mm", left);
            w.out.reset();
            overflow = false;
        }
        w.forced = false;
        if (!overflow) band_retries = 0;
        if (overflow) {
            ++s_stats.retries;
            column *= NARROWER;
            if (++band_retries > MAX_BAND_RETRIES) {
                log_printf("print: no band holds the points at %.1f mm; printed beyond the device's limit", left);
                column = first_try;
                w.forced = true;
            }
            right = left + column;
            row_done = false;
            redo = true;
            w.out.reset();
        }
        if (plot_job().output.plot_abort) break;
        if (row_done && last_row) break;
    }
}

}  // namespace

namespace {

// "PRNOSNAP": not 0, the points are not snapped to the device's pixels.
int32_t g_no_snap = 0;
const IniKey band_keys[] = {
    ini_int("PRNOSNAP", &g_no_snap, 0, INI_READ_ONLY),
};
const IniTable band_table = ini_table(band_keys);
const IniTable* const band_tables[] = {&band_table};

}  // namespace

void prn_band_layer(DocContext* ctx, DocObject* obj, PathLayer* layer)
{
    PrintRecord* r = prn_job().record;
    s_stats = BandStats{};
    if (!r || !layer) return;
    ini_load_keys(app_get_ini_section(), band_tables, 1, 0);
    const int32_t no_snap = g_no_snap;
    Layer copy;
    try {
        if (!copy_layer(layer, copy)) return;
    } catch (const std::bad_alloc&) {
        log_printf("print: no memory for the points of a layer");
        return;
    }
    if (plot_job().pathrec) plot_job().pathrec->point_count = int32_t(copy.points.size());
    DRect box = copy.box;
    box.left = snap(box.left, r->mm_per_px_x), box.right = snap(box.right, r->mm_per_px_x);
    box.top = snap(box.top, r->mm_per_px_y), box.bottom = snap(box.bottom, r->mm_per_px_y);
    Walk w{ctx, obj, PointOutput{r->postscript != 0}, &copy, no_snap == 0, r->mm_per_px_x, r->mm_per_px_y, false};
    Plan plan = plan_bands(copy, r);
    s_stats.rows = plan.rows;
    s_stats.banded = plan.banding;
    if (!plan.banding) {
        w.out.clip(nullptr, &box);
        s_band = box;
        ++s_stats.bands;
        show_progress(1, 1, 1, 0);
        w.out.first_path();
        walk_whole(w);
        if (w.out.held() > 0) w.out.flush(ctx, obj, true);
        return;
    }
    plan.row_height = (box.top - box.bottom) / plan.rows;
    print_bands(w, plan, box);
    w.out.clip(nullptr, &box);
}
