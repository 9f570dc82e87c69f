#include "render/curveflat.h"

#include "document/doccontext.h"
#include "geometry/flatten.h"
#include "geometry/spline.h"
#include "render/draw.h"
#include "render/outservice.h"

#include <cmath>

// The run the flattener samples for an output copy; first -1 between runs.
static int span_first = -1, span_last = -1;

int curve_run_span(int* first, int* last)
{
    if (first) *first = span_first;
    if (last) *last = span_last;
    return span_first >= 0 ? 1 : 0;
}

static void draw_to(DocContext* doc, double x, double y)
{
    if (!doc || !doc->draw.draw_to) return;
    const PathPoint p{PT_LINE, x, y};
    doc->draw.draw_to(doc, &p);
}

// The resolution of the plot step: the work area's own, else the output's
// curve tolerance, widened by the plot's scale (the curvature is measured
// in job millimetres).
static double plot_resolution(const double* work)
{
    const double r = work[SPLINE_RES] > 0.0 ? work[SPLINE_RES] : draw_curve_tolerance;
    return r * std::sqrt(std::fabs(out_plot_scale()));
}

int curve_run_flattener(DocContext* doc, int first, int last, int closed, int, double* work)
{
    if (!work) return -1;
    if (last - first < 2) {
        if (last >= 0 && last < SPLINE_MAX_KNOTS) draw_to(doc, work[SPLINE_X + last], work[SPLINE_Y + last]);
        return 0;
    }
    const int end = spline_coeffs(first, last, closed, work);
    if (end < 0) return end;

    const bool plot = doc && (doc->kind & WINKIND_PLOT);
    const double res = plot ? plot_resolution(work) : 0.0;
    if (plot) {
        span_first = first;
        span_last = end;
        out_plot_curve_run(doc, OUT_RUN_BEGIN, work);
    }
    const double pixels_per_mm = doc ? doc->view.scale_x : 0.0;
    for (int k = first; k < end; ++k) {
        const double h = work[SPLINE_H + k];
        double step;
        if (plot) {
            double n = std::trunc(h / flatten_spline_step(k, first, res, work)) + 1.0;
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
        if (plot && k == end - 1) out_plot_curve_run(doc, OUT_RUN_LAST_SEGMENT, work);
        draw_to(doc, work[SPLINE_X + k + 1], work[SPLINE_Y + k + 1]);
        if (plot) ++doc->spline_points_sampled;
    }
    if (plot) {
        out_plot_curve_run(doc, OUT_RUN_END, work);
        span_first = span_last = -1;
    }
    return 0;
}
