/*
 * Hands a spline run to a driver that draws curves itself, rewriting the work area in place, so a
 * run may pass only once: a second call would transform and scale its knots again.
 */
#include "plot/curverun.h"

#include "geometry/spline.h"
#include "plot/driver.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "document/doccontext.h"

static void draw_to(DocContext* doc, double x, double y)
{
    if (!doc || !doc->draw.draw_to) return;
    const PathPoint p{PT_LINE, x, y};
    doc->draw.draw_to(doc, &p);
}

int curve_run_passer(DocContext* doc, int first, int last, int closed, int, double* work)
{
    if (!work) return -1;
    // A run 0 .. 1 becomes one line to knot 1 with the work area untouched; an empty run with last
    // = -1 draws nothing.
    if (last - first < 2) {
        if (last >= 0 && last < SPLINE_MAX_KNOTS) draw_to(doc, work[SPLINE_X + last], work[SPLINE_Y + last]);
        return 0;
    }
    if (first < 0 || last >= SPLINE_MAX_KNOTS) return -2;

    // Without a plotter description the knots stay in millimetres.
    const double units_per_mm = plot_plotter_resolution(&plot_job().desc);
    const double unit = units_per_mm > 0.0 ? units_per_mm : 1.0;
    for (int i = first; i <= last; ++i) {
        const DPoint p = plot_output_point(work[SPLINE_X + i], work[SPLINE_Y + i]);
        work[SPLINE_X + i] = p.x * unit;
        work[SPLINE_Y + i] = p.y * unit;
    }
    // The coefficients come after the scaling so that they belong to the knots in device units,
    // and the driver gets end rather than last.
    const int end = spline_coeffs(first, last, closed, work);
    if (end < 0) return end;
    return plot_job().hooks.drv_spline ? plot_job().hooks.drv_spline(doc, first, end, int16_t(closed), work) : 0;
}
