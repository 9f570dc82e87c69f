// The curve-run callbacks of document contexts: what a spline run (the
// knots of a run of spline points, collected in a spline work area,
// geometry/spline.h) becomes on the way out. The sampling flattener is the
// render stage's (render/curveflat.h); the passer hands runs to a plot
// driver that draws curves itself.
#pragma once

#include "render/curveflat.h"

struct DocContext;

// The spline_out for plot drivers that draw curves themselves: the knots
// are turned into device units in place (the job's output transform,
// plot_output_point, then plotter units per millimetre), the coefficients
// computed and the run handed to the driver's drv_spline. A run of fewer than three knots is a line to its
// last knot in millimetres through the draw-to callback. The driver's
// answer, 0 without driver, or the failure of spline_coeffs.
int curve_run_passer(DocContext* doc, int first, int last, int closed, int ends_path, double* work);
