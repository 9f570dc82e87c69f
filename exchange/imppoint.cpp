#include "exchange/imppoint.h"

#include "exchange/impstate.h"
#include "geometry/geom.h"
#include "geometry/vecfile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The conversion constants as the stored drawings were made with.
constexpr double DEG = 0.017453292519;
constexpr double RAD = 57.2957795131;
constexpr double PI = 3.141592653589;
constexpr double TWO_PI = 6.28318530718;

// Tangents that differ by more than this many degrees meet at a corner.
constexpr double CORNER_ANGLE = 12.0;
// Samples of a Bezier curve at t = 0.02, 0.04, ... 0.98.
constexpr int BEZIER_SAMPLES = 49;
constexpr double BEZIER_STEP = 0.02;
constexpr int DENSITY_MAX = 10;

bool same_as_current(const ImportState* st, double x, double y)
{
    return x == st->cur_x && y == st->cur_y;
}

double dist(double x1, double y1, double x2, double y2)
{
    return std::hypot(x2 - x1, y2 - y1);
}

// An angle in -180 .. 180.
double norm_angle(double a)
{
    while (a < -180.0) a += 360.0;
    while (a > 180.0) a -= 360.0;
    return a;
}

// Writes a record of the code at (x, y).
void put(ImportState* st, int32_t code, double x, double y)
{
    st->pt_code = code;
    st->pt_x = x;
    st->pt_y = y;
    imp_write_point(st);
}

// Writes a record and grows the bounds by it.
void put_bounded(ImportState* st, int32_t code, double x, double y)
{
    put(st, code, x, y);
    imp_bbox_add(st);
}

// Writes a spline point unless it is the current point.
void spline_point(ImportState* st, double x, double y)
{
    if (same_as_current(st, x, y)) return;
    put_bounded(st, PT_SPLINE, x, y);
}

// The move that starts a path.
void write_move(ImportState* st, double x, double y)
{
    st->start_x = x;
    st->start_y = y;
    put(st, PT_MOVE, x, y);
    st->move_tx = st->pt_x;
    st->move_ty = st->pt_y;
    st->loops += 1;
    st->move_offset = st->point_file ? int32_t(std::ftell(st->point_file)) : 0;
    st->move_count = st->count;
}

void bbox_grow(ImportState* st, double x, double y)
{
    st->min_x = std::min(st->min_x, x);
    st->min_y = std::min(st->min_y, y);
    st->max_x = std::max(st->max_x, x);
    st->max_y = std::max(st->max_y, y);
}

// The point of the circle about (cx, cy) at angle a (radians).
void on_circle(double cx, double cy, double r, double a, double* x, double* y)
{
    *x = cx + r * std::cos(a);
    *y = cy + r * std::sin(a);
}

// The sampling densities of the current Bezier curve, clamped to 1 .. 10.
void bezier_densities(const ImportState* st, const double* t, int* density)
{
    double hx = 0, hy = 0;
    imp_bezier_eval(st, t[0], &hx, &hy);
    const double h0 = dist(st->bz_x0, st->bz_y0, hx, hy);
    for (int k = 0; k < BEZIER_SAMPLES; ++k) {
        const double u = t[k];
        const double dx = (3 * st->bz_ax * u + 2 * st->bz_bx) * u + st->bz_cx;
        const double dy = (3 * st->bz_ay * u + 2 * st->bz_by) * u + st->bz_cy;
        const double ddx = 6 * st->bz_ax * u + 2 * st->bz_bx;
        const double ddy = 6 * st->bz_ay * u + 2 * st->bz_by;
        const double q = dx * ddy - ddx * dy;
        double d = DENSITY_MAX;
        if (std::fabs(q) >= 0.0001) {
            const double r = std::pow(dx * dx + dy * dy, 1.5) / std::fabs(q);
            d = 2 * std::sqrt(r / h0);
        }
        // Not a number or beyond the top (a curve of no length) reads as
        // the top; what is not positive as 1.
        int v = (std::isnan(d) || d >= DENSITY_MAX) ? DENSITY_MAX : int(d);
        density[k] = std::clamp(v, 1, DENSITY_MAX);
    }
}

// Which samples of the current curve become spline points.
void bezier_choose(ImportState* st, const int* density, bool* chosen)
{
    std::fill(chosen, chosen + BEZIER_SAMPLES, false);
    int s = density[1];
    if (st->in_run) s = std::min(st->spacing, density[1]);
    st->spacing = s;
    int last = 1;
    for (int k = 2; k <= BEZIER_SAMPLES - 2; ++k) {
        s = std::min(st->spacing, density[k]);
        st->spacing = s;
        if (k - last >= s) {
            chosen[k] = true;
            st->spacing = 2 * s < density[k] ? (s + density[k]) / 2 : density[k];
            last = k;
        }
    }
    // The last chosen sample moves so that the curve's end keeps its room.
    int l1 = -1, l2 = -1;
    for (int k = BEZIER_SAMPLES - 1; k >= 0 && l2 < 0; --k) {
        if (!chosen[k]) continue;
        if (l1 < 0)
            l1 = k;
        else
            l2 = k;
    }
    if (l1 < 0) return;
    const int end = BEZIER_SAMPLES - 1;
    st->spacing = density[end];
    int k = end - 1;
    for (;;) {
        st->spacing = std::min(st->spacing, std::abs(density[k]));
        if (end - k >= st->spacing) break;
        --k;
        if (k <= l2) break;
    }
    chosen[l1] = false;
    chosen[(k + l1) / 2] = true;
}

// The corner test of a sampled curve against the open run.
bool bezier_corner(const ImportState* st, double a0, double x1, double y1)
{
    const double d = dist(st->cur_x, st->cur_y, x1, y1);
    if (d < 0.001 || st->last_leg < 0.001 || d / st->last_leg > 5 || d / st->last_leg < 0.2) return true;
    double a = a0, e = st->end_angle;
    if (std::fabs(a - e) > 180) {
        if (a < e)
            a += 360;
        else
            e += 360;
    }
    return std::fabs(a - e) > CORNER_ANGLE;
}

// The sampled curve from the current point (not own-curve mode).
void bezier_sampled(ImportState* st, double x1, double y1, double x2, double y2, double x3, double y3)
{
    const double x0 = st->cur_x, y0 = st->cur_y;
    st->bz_x0 = x0;
    st->bz_y0 = y0;
    st->bz_cx = 3 * (x1 - x0);
    st->bz_bx = 3 * (x0 + x2 - 2 * x1);
    st->bz_ax = 3 * (x1 - x2) - x0 + x3;
    st->bz_cy = 3 * (y1 - y0);
    st->bz_by = 3 * (y0 + y2 - 2 * y1);
    st->bz_ay = 3 * (y1 - y2) - y0 + y3;

    double bx = 0, by = 0;
    imp_bezier_eval(st, 0.03, &bx, &by);
    const double a0 = imp_vector_angle(x0, y0, bx, by);
    const bool corner = st->in_run && bezier_corner(st, a0, x1, y1);
    st->last_leg = dist(x2, y2, x3, y3);
    if (corner) imp_end_spline_run(st);

    double t[BEZIER_SAMPLES];
    double acc = 0;
    for (double& u : t) u = (acc += BEZIER_STEP);
    int density[BEZIER_SAMPLES];
    bool chosen[BEZIER_SAMPLES];
    bezier_densities(st, t, density);
    bezier_choose(st, density, chosen);

    if (!st->in_run) {
        spline_point(st, bx, by);
        if (corner) {
            imp_bezier_eval(st, 0.09, &bx, &by);
            spline_point(st, bx, by);
        }
    }
    for (int k = 0; k < BEZIER_SAMPLES; ++k) {
        if (!chosen[k]) continue;
        imp_bezier_eval(st, t[k], &bx, &by);
        spline_point(st, bx, by);
    }
    imp_bezier_eval(st, 0.97, &st->pre_end_x, &st->pre_end_y);
    st->end_angle = imp_vector_angle(st->pre_end_x, st->pre_end_y, x3, y3);
}

// Start, centre and radius of an arc from the current point (or the end of
// the run's last arc) about (cx, cy), relative while not absolute.
struct ArcFrame {
    double sx, sy, cx, cy, r, a_s;
};

ArcFrame arc_frame(const ImportState* st, double cx, double cy)
{
    ArcFrame f{};
    f.sx = st->in_run ? st->arc_end_x : st->cur_x;
    f.sy = st->in_run ? st->arc_end_y : st->cur_y;
    f.cx = cx;
    f.cy = cy;
    if (!st->absolute) {
        f.cx += f.sx;
        f.cy += f.sy;
    }
    f.r = dist(f.sx, f.sy, f.cx, f.cy);
    f.a_s = imp_vector_angle(f.cx, f.cy, f.sx, f.sy);
    return f;
}

// The angle step of an arc of w radians at the resolution.
double arc_step(double w, double res)
{
    double s = w / 3;
    s = std::max(s, 0.0001);
    s = std::min(s, 0.3 / res);
    s = 2 * s;
    double n = std::ceil(w / s);
    if (!(n >= 1)) n = 1;
    return w / n;
}

}  // namespace

double imp_vector_angle(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    if (std::fabs(dx) < 0.001) return dy >= 0 ? 90.0 : -90.0;
    return norm_angle(std::atan2(dy, dx) * RAD);
}

bool imp_own_curve_mode(const ImportState* st)
{
    return st->type == IMP_TYPE_EPS && (st->creator == 1 || st->own_curves);
}

int imp_write_point(ImportState* st)
{
    st->prev_x = st->cur_x;
    st->prev_y = st->cur_y;
    st->prev_code = st->last_code;
    const double x = st->pt_x, y = st->pt_y;
    st->cur_x = x;
    st->cur_y = y;
    st->last_code = st->pt_code;
    st->pt_x = x * st->m0 + y * st->m2 + st->tx;
    st->pt_y = x * st->m1 + y * st->m3 + st->ty;
    const PathPoint p{st->pt_code, st->pt_x, st->pt_y};
    if (!st->point_file || !vecfile_put_record(st->point_file, p)) st->write_failed = true;
    st->count += 1;
    return st->count;
}

void imp_unwrite_point(ImportState* st)
{
    if (st->count <= 0) return;
    if (st->last_code == PT_MOVE) st->loops -= 1;
    if (st->point_file && std::fseek(st->point_file, -VECFILE_RECORD_SIZE, SEEK_CUR) != 0) st->write_failed = true;
    st->cur_x = st->prev_x;
    st->cur_y = st->prev_y;
    st->last_code = st->prev_code;
    st->count -= 1;
}

void imp_rewrite_point(ImportState* st)
{
    if (st->count <= 0) return;
    if (st->point_file && std::fseek(st->point_file, -VECFILE_RECORD_SIZE, SEEK_CUR) != 0) st->write_failed = true;
    st->count -= 1;
    put(st, st->last_code, st->cur_x, st->cur_y);
}

void imp_bbox_add(ImportState* st)
{
    bbox_grow(st, st->pt_x, st->pt_y);
}

void imp_bbox_add_move(ImportState* st)
{
    if (st->count > 0) bbox_grow(st, st->move_tx, st->move_ty);
}

int imp_operands_numeric(const ImportState* st, int pos, int n)
{
    if (pos < n || pos > IMP_SLOTS || n < 0) return 0;
    for (int i = pos - n; i < pos; ++i) {
        const char c = st->tokens[i][0];
        if (!c || !std::strchr("0123456789.-+", c)) return 0;
    }
    return 1;
}

double imp_operand(const ImportState* st, int i)
{
    if (i < 0 || i >= IMP_SLOTS) return 0;
    const double v = std::strtod(st->tokens[i], nullptr);
    return std::isfinite(v) ? v : 0;
}

void imp_close_spline_test(ImportState* st)
{
    if (!imp_own_curve_mode(st)) return;
    if (st->smooth_only && st->count > 2 && st->count > st->move_count &&
        std::fabs(st->start_angle - st->end_angle) < CORNER_ANGLE && st->point_file) {
        FILE* f = st->point_file;
        const long here = std::ftell(f);
        uint8_t code[4];
        const uint32_t v = uint32_t(PT_SPLINE_CLOSED);
        for (int i = 0; i < 4; ++i) code[i] = uint8_t(v >> (8 * i));
        if (std::fseek(f, st->move_offset, SEEK_SET) != 0 || std::fwrite(code, 1, 4, f) != 4 ||
            std::fseek(f, here, SEEK_SET) != 0)
            st->write_failed = true;
    }
}

void imp_move_xy(ImportState* st, double x, double y)
{
    if (imp_own_curve_mode(st)) {
        imp_close_spline_test(st);
        st->smooth_only = 1;
    }
    if (!st->absolute) {
        x += st->cur_x;
        y += st->cur_y;
    }
    write_move(st, x, y);
}

void imp_line_xy(ImportState* st, double x, double y)
{
    if (st->last_code == PT_MOVE) imp_bbox_add_move(st);
    if (!st->absolute) {
        x += st->cur_x;
        y += st->cur_y;
    }
    if (same_as_current(st, x, y)) return;
    put_bounded(st, PT_LINE, x, y);
    st->smooth_only = 0;
}

void imp_spline_xy(ImportState* st, double x, double y)
{
    if (st->last_code == PT_MOVE) imp_bbox_add_move(st);
    spline_point(st, x, y);
}

void imp_close_path(ImportState* st)
{
    if (same_as_current(st, st->start_x, st->start_y)) return;
    put_bounded(st, PT_LINE, st->start_x, st->start_y);
}

void imp_end_spline_run(ImportState* st)
{
    const double cx = st->cur_x, cy = st->cur_y;
    if (imp_own_curve_mode(st)) {
        imp_unwrite_point(st);
    } else if (!same_as_current(st, st->pre_end_x, st->pre_end_y)) {
        st->last_code = PT_SPLINE;
        st->cur_x = st->pre_end_x;
        st->cur_y = st->pre_end_y;
        imp_rewrite_point(st);
    } else {
        imp_unwrite_point(st);
    }
    put(st, PT_LINE, cx, cy);
    st->in_run = 0;
}

void imp_bezier_eval(const ImportState* st, double t, double* x, double* y)
{
    *x = ((st->bz_ax * t + st->bz_bx) * t + st->bz_cx) * t + st->bz_x0;
    *y = ((st->bz_ay * t + st->bz_by) * t + st->bz_cy) * t + st->bz_y0;
}

void imp_curve_xy(ImportState* st, double x1, double y1, double x2, double y2, double x3, double y3)
{
    // A curve of no length (every point the current point) draws nothing:
    // opening a run for it would make the next corner take back the last
    // record, the path's move point among them, and tie the next path to
    // this one.
    if (same_as_current(st, x1, y1) && same_as_current(st, x2, y2) && same_as_current(st, x3, y3)) return;
    if (st->last_code == PT_MOVE) imp_bbox_add_move(st);
    const double a0 = imp_vector_angle(st->cur_x, st->cur_y, x1, y1);
    if (!st->in_run) st->start_angle = a0;
    const bool own = imp_own_curve_mode(st);
    if (!own) {
        bezier_sampled(st, x1, y1, x2, y2, x3, y3);
    } else if (st->in_run) {
        double d = std::fabs(a0 - st->end_angle);
        if (d > 180) d -= 360;
        if (std::fabs(d) > CORNER_ANGLE) {
            st->last_code = PT_LINE;
            imp_rewrite_point(st);
            st->smooth_only = 0;
        }
    }
    spline_point(st, x3, y3);
    if (own) st->end_angle = imp_vector_angle(x2, y2, x3, y3);
    st->in_run = 1;
}

void imp_arc_end(const ImportState* st, double cx, double cy, double sweep, double* x, double* y)
{
    const ArcFrame f = arc_frame(st, cx, cy);
    on_circle(f.cx, f.cy, f.r, (f.a_s + sweep) * DEG, x, y);
}

void imp_arc_xy(ImportState* st, double cx, double cy, double sweep)
{
    if (st->last_code == PT_MOVE) imp_bbox_add_move(st);
    // More than a full turn only draws the circle again.
    sweep = std::clamp(sweep, -360.0, 360.0);
    const double w = std::fabs(sweep) * DEG;
    const double s = arc_step(w, std::clamp(st->arc_res, 1.0, 50.0));
    const ArcFrame f = arc_frame(st, cx, cy);
    // An arc of no length (no radius or no sweep) draws nothing: taking
    // back the last record for it, or ending a run on it, would take back
    // the path's move point and tie the next point to the previous path.
    if (!(f.r * w > 1e-12)) return;
    const double a_e = f.a_s + sweep;

    const double start_tangent = norm_angle(f.a_s + 90);
    st->end_angle = norm_angle(st->end_angle);
    if (st->in_run) {
        double d = std::fabs(start_tangent - st->end_angle);
        if (d > 180) d -= 360;
        if (std::fabs(d) > CORNER_ANGLE) {
            imp_end_spline_run(st);
            st->smooth_only = 0;
        }
    }
    const double i = sweep < 0 ? -s : s;
    const double J = f.a_s * DEG, K = a_e * DEG;
    double x = 0, y = 0;
    if (std::fabs(K - J) < 0.002) {
        st->end_angle = a_e + 90;
        on_circle(f.cx, f.cy, f.r, K, &x, &y);
        st->pre_end_x = x;
        st->pre_end_y = y;
        // The run's next arc starts here too.
        st->arc_end_x = x;
        st->arc_end_y = y;
        if (same_as_current(st, x, y)) imp_unwrite_point(st);
        put_bounded(st, PT_SPLINE, x, y);
    } else {
        if (!st->in_run) {
            on_circle(f.cx, f.cy, f.r, J + 0.2 * i, &x, &y);
            spline_point(st, x, y);
        }
        const double stop = K - 0.4 * i;
        for (double a = J + i; i > 0 ? a < stop : a > stop; a += i) {
            on_circle(f.cx, f.cy, f.r, a, &x, &y);
            spline_point(st, x, y);
        }
        on_circle(f.cx, f.cy, f.r, K - 0.2 * i, &st->pre_end_x, &st->pre_end_y);
        on_circle(f.cx, f.cy, f.r, K, &st->arc_end_x, &st->arc_end_y);
        spline_point(st, st->arc_end_x, st->arc_end_y);
        st->end_angle = a_e + 90;
    }
    st->in_run = 1;
}

namespace {

// A full circle from its rightmost point, counter-clockwise, as spline
// knots res times as dense as 20 a turn; the knots next to the start and
// end take the code `ends`, the last point closes it with a line.
void put_circle(ImportState* st, double cx, double cy, double r, double res, int ends)
{
    double x = 0, y = 0;
    write_move(st, cx + r, cy);
    on_circle(cx, cy, r, PI / 50, &x, &y);
    put_bounded(st, ends, x, y);
    const double step = PI / (10 * res), stop = TWO_PI - PI / (15 * res);
    for (int k = 1; k * step <= stop; ++k) {
        on_circle(cx, cy, r, k * step, &x, &y);
        put_bounded(st, PT_SPLINE, x, y);
    }
    on_circle(cx, cy, r, TWO_PI - PI / 50, &x, &y);
    put_bounded(st, ends, x, y);
    put_bounded(st, PT_LINE, cx + r, cy);
}

}  // namespace

void imp_circle_dxf(ImportState* st, double cx, double cy, double r)
{
    put_circle(st, cx, cy, r, std::clamp(st->circ_res, 1.0, 4.0), PT_SPLINE_CLOSED);
}

void imp_circle_hpgl(ImportState* st, double r)
{
    const double cx = st->cur_x, cy = st->cur_y;
    if (st->last_code == PT_MOVE) imp_unwrite_point(st);
    put_circle(st, cx, cy, r, 1.0, PT_SPLINE);
    // The pen goes back to the centre: a move that the next drawing
    // starts from, or that the next move replaces.
    write_move(st, cx, cy);
}

void imp_ellipse(ImportState* st, double cx, double cy, double rx, double ry)
{
    const double base = 3 * PI / 2;
    write_move(st, cx, cy - ry);
    auto at = [&](double u) { put_bounded(st, PT_SPLINE, cx + rx * std::cos(u), cy + ry * std::sin(u)); };
    at(base + PI / 50);
    const double step = PI / 10, stop = TWO_PI - PI / 15;
    for (int k = 1; k * step <= stop; ++k) at(base + k * step);
    at(base + TWO_PI - PI / 50);
    put_bounded(st, PT_LINE, cx, cy - ry);
}

void imp_move_to(ImportState* st, int pos)
{
    if (!imp_operands_numeric(st, pos, 2)) return;
    imp_move_xy(st, imp_operand(st, pos - 2), imp_operand(st, pos - 1));
}

void imp_line_to(ImportState* st, int pos)
{
    if (!imp_operands_numeric(st, pos, 2)) return;
    imp_line_xy(st, imp_operand(st, pos - 2), imp_operand(st, pos - 1));
}

void imp_spline_to(ImportState* st, int pos)
{
    if (!imp_operands_numeric(st, pos, 2)) return;
    imp_spline_xy(st, imp_operand(st, pos - 2), imp_operand(st, pos - 1));
}

void imp_curve_to(ImportState* st, int pos)
{
    if (!imp_operands_numeric(st, pos, 6)) return;
    double v[6];
    for (int i = 0; i < 6; ++i) v[i] = imp_operand(st, pos - 6 + i);
    imp_curve_xy(st, v[0], v[1], v[2], v[3], v[4], v[5]);
}

void imp_arc_to(ImportState* st, int pos)
{
    if (!imp_operands_numeric(st, pos, 3)) return;
    imp_arc_xy(st, imp_operand(st, pos - 3), imp_operand(st, pos - 2), imp_operand(st, pos - 1));
}

void imp_matrix_push(ImportState* st)
{
    if (st->matrix_depth >= IMP_MATRIX_STACK) return;
    st->matrix_stack[st->matrix_depth++] = ImpMatrix{st->m0, st->m1, st->m2, st->m3, st->tx, st->ty};
}

void imp_matrix_pop(ImportState* st)
{
    if (st->matrix_depth <= 0) return;
    const ImpMatrix& m = st->matrix_stack[--st->matrix_depth];
    st->m0 = m.m0;
    st->m1 = m.m1;
    st->m2 = m.m2;
    st->m3 = m.m3;
    st->tx = m.tx;
    st->ty = m.ty;
}
