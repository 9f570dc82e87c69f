// Cubic splines through spline runs: the coefficients by one elimination
// sweep per axis, and the plot step from the curvature.
#include "geometry/spline.h"

#include "plot/driver.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "ui/doccontext.h"
#include "render/render.h"

#include <cmath>
#include <initializer_list>
#include <utility>

// One axis: forward elimination, back substitution and the b and d
// coefficients, from the knots at v and the chord lengths. w and mu are
// computed with the first axis and reused for the second.
static void spline_axis(double* work, int f, int last, const double* v, double* b, double* c, double* d, bool make_w)
{
    const double* h = work + SPLINE_H;
    double* w = work + SPLINE_W;
    double* z = work + SPLINE_Z;
    double* mu = work + SPLINE_MU;

    if (last - f >= 2) {
        if (make_w) {
            w[f + 1] = 0.5 / (h[f] + h[f + 1]);
            mu[f + 1] = h[f + 1] * w[f + 1];
        }
        z[f + 1] = 3.0 * ((v[f + 2] - v[f + 1]) / h[f + 1] - (v[f + 1] - v[f]) / h[f]) * w[f + 1];
        for (int k = f + 2; k <= last - 1; ++k) {
            if (make_w) {
                w[k] = 0.5 / (h[k - 1] + h[k] - h[k - 1] * mu[k - 1]);
                mu[k] = h[k] * w[k];
            }
            z[k] = (3.0 * ((v[k + 1] - v[k]) / h[k] - (v[k] - v[k - 1]) / h[k - 1]) - h[k - 1] * z[k - 1]) * w[k];
        }
    }
    c[last] = 0.0;
    c[f] = 0.0;
    for (int k = last - 1; k >= f + 1; --k) c[k] = z[k] - mu[k] * c[k + 1];
    for (int k = f; k <= last - 1; ++k) {
        b[k] = (v[k + 1] - v[k]) / h[k] - h[k] * (2.0 * c[k] + c[k + 1]) / 3.0;
        d[k] = (c[k + 1] - c[k]) / (3.0 * h[k]);
    }
}

int spline_coeffs(int first, int last, int closed, double* work)
{
    if (!work) return -1;
    const bool is_closed = (closed & 0xFFFF) != 0;
    double* x = work + SPLINE_X;
    double* y = work + SPLINE_Y;

    if (is_closed) {
        if (first < SPLINE_FIRST_KNOT || last > SPLINE_LAST_KNOT || last < first) return -2;
        x[first - 1] = x[last - 1];
        x[first - 2] = x[last - 2];
        x[last + 1] = x[first + 1];
        x[last + 2] = x[first + 2];
        y[first - 1] = y[last - 1];
        y[first - 2] = y[last - 2];
        y[last + 1] = y[first + 1];
        y[last + 2] = y[first + 2];
        first -= 2;
        last += 2;
    } else if (first < 0 || last >= SPLINE_MAX_KNOTS || last < first) {
        return -2;
    }

    const int f = first;
    for (int base : {SPLINE_BX, SPLINE_CX, SPLINE_DX, SPLINE_BY, SPLINE_CY, SPLINE_DY, SPLINE_H, SPLINE_Z, SPLINE_MU}) {
        work[base + f] = 0.0;
        if (f + 1 < SPLINE_MAX_KNOTS) work[base + f + 1] = 0.0;
    }

    // Chord lengths; a segment of length 0 drops its end knot.
    double* h = work + SPLINE_H;
    int i = f;
    while (i <= last - 1) {
        const double ddx = x[i + 1] - x[i];
        const double ddy = y[i + 1] - y[i];
        h[i] = std::sqrt(ddx * ddx + ddy * ddy);
        if (h[i] == 0.0) {
            for (int j = i + 1; j < last; ++j) {
                x[j] = x[j + 1];
                y[j] = y[j + 1];
            }
            --last;
            continue;
        }
        ++i;
    }

    spline_axis(work, f, last, x, work + SPLINE_BX, work + SPLINE_CX, work + SPLINE_DX, true);
    spline_axis(work, f, last, y, work + SPLINE_BY, work + SPLINE_CY, work + SPLINE_DY, false);

    if (!is_closed) return last;
    // A closed run whose knots all coincide ends at its first knot.
    return last - 2 > f + 2 ? last - 2 : f + 2;
}

double spline_curvature_step(int segment, int first, double res, double scale, double* work)
{
    // The candidate of the previous segment of the run being sampled.
    static double previous = 0.0;
    const int i = segment;
    const double bx = work[SPLINE_BX + i + 1], by = work[SPLINE_BY + i + 1];
    const double cx = work[SPLINE_CX + i + 1], cy = work[SPLINE_CY + i + 1];
    const double f = std::pow(bx * bx + by * by, 1.5) * scale;
    const double q = bx * cy - by * cx;
    double step;
    if (i == first) {
        step = q == 0.0 ? work[SPLINE_H + i] / 4.0 : res * std::sqrt(std::fabs(f / q));
        previous = step;
    } else {
        const double cand = q == 0.0 ? work[SPLINE_H + i] / 4.0 : res * std::sqrt(std::fabs(0.5 * f / q));
        step = cand < previous ? cand : previous;
        previous = cand;
    }
    if (!(step >= 0.05)) step = 0.05;
    return step;
}

double spline_step(int segment, int first, double* work)
{
    double r = work[SPLINE_RES];
    if (!(r > 0.0)) r = render_curve_resolution;
    return spline_curvature_step(segment, first, r, plot_scale_factor(), work);
}

static void draw_to(DocContext* doc, double x, double y)
{
    if (!doc || !doc->draw_to) return;
    const PathPoint p{PT_LINE, x, y};
    doc->draw_to(doc, &p);
}

int spline_draw_points(DocContext* doc, int first, int last, int closed, int, double* work)
{
    if (!work) return -1;
    if (last - first < 2) {
        if (last >= 0 && last < SPLINE_MAX_KNOTS) draw_to(doc, work[SPLINE_X + last], work[SPLINE_Y + last]);
        return 0;
    }
    const int end = spline_coeffs(first, last, closed, work);
    if (end < 0) return end;

    const bool plot = doc && (doc->kind & WINKIND_PLOT);
    if (plot) {
        plot_params.in_curve_run = 1;
        if (plot_window_hook) {
            plot_window_hook(work, 8);
            plot_window_hook(doc, 6);
        }
    }
    const double pixels_per_mm = doc ? doc->scale_x : 0.0;
    for (int k = first; k < end; ++k) {
        const double h = work[SPLINE_H + k];
        double step;
        if (plot) {
            double n = std::trunc(h / spline_step(k, first, work)) + 1.0;
            if (n < 2.0) n = 2.0;
            step = h / n;
        } else {
            step = h / 3.0;
            // Less than a pixel between the points: one step to the knot.
            if (step * pixels_per_mm < 1.0) step = h;
        }
        for (int i = 1; i * step < 0.96 * h; ++i) {
            const double t = i * step;
            draw_to(doc, spline_x(work, k, t), spline_y(work, k, t));
            if (plot) ++doc->spline_points_sampled;
        }
        if (plot && k == end - 1) plot_params.last_segment = 1;
        draw_to(doc, work[SPLINE_X + k + 1], work[SPLINE_Y + k + 1]);
        if (plot) ++doc->spline_points_sampled;
    }
    if (plot) {
        if (plot_window_hook) plot_window_hook(doc, 7);
        plot_params.in_curve_run = 0;
        plot_params.last_segment = 0;
    }
    return 0;
}

int spline_to_driver(DocContext* doc, int first, int last, int closed, int, double* work)
{
    if (!work) return -1;
    if (last - first < 2) {
        if (last >= 0 && last < SPLINE_MAX_KNOTS) draw_to(doc, work[SPLINE_X + last], work[SPLINE_Y + last]);
        return 0;
    }
    if (first < 0 || last >= SPLINE_MAX_KNOTS) return -2;

    const PlotJobState* job = plot_job_state();
    // Without a plotter description the knots stay in millimetres.
    const double units_per_mm = plot_plotter_resolution(&drv_plotter_desc);
    double unit = units_per_mm > 0.0 ? 1.0 / units_per_mm : 1.0;
    if ((plot_params.flags & PPF_SCALED) && plot_params.scale > 0.0) unit *= plot_params.scale;
    const bool swap = job->axis_swap != 0;
    const bool mirror = (job->mirror != 0) != swap;
    const double ox = job->offset_x[0] + job->offset_x[1] - job->offset_x[2];
    const double oy = job->offset_y[0] + job->offset_y[1] - job->offset_y[2];
    for (int i = first; i <= last; ++i) {
        double x = work[SPLINE_X + i] / unit;
        double y = work[SPLINE_Y + i] / unit;
        if (mirror) x = plot_params.mirror_width - x;
        if (swap) std::swap(x, y);
        work[SPLINE_X + i] = x + ox;
        work[SPLINE_Y + i] = y + oy;
    }
    const int end = spline_coeffs(first, last, closed, work);
    if (end < 0) return end;
    return drv_spline ? drv_spline(doc, first, end, int16_t(closed), work) : 0;
}
