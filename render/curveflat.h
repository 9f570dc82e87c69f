// The curve-run callback of document contexts: what a spline run (the
// knots of a run of spline points, collected in a spline work area,
// geometry/spline.h) becomes on the way out when the output does not take
// curves itself.
#pragma once

struct DocContext;

// The spline_out of a new document context (and of plotters without
// curves of their own): the run of knots first .. last is sampled into
// points handed to the context's draw_to with code 2, ending on every
// knot. On screen each segment gets two points between its knots, none
// when a third of it is shorter than a pixel of the view; for an output
// copy (window kind WINKIND_PLOT) the steps follow the curvature at the
// output's curve tolerance (the work area's SPLINE_RES when above 0) and
// the plot's scale, the points are counted in the context, and the plot
// job sees the run begin, reach its last segment and end
// (out_plot_curve_run: the plot parameters and the driver's phase hook,
// phase 8 with the work area, then 6, and 7 at the end). A run of fewer
// than three knots is a line to its last knot. 0, or the failure of
// spline_coeffs.
int curve_run_flattener(DocContext* doc, int first, int last, int closed, int ends_path, double* work);
// While the flattener samples a run for an output copy: 1 with its first
// and last knot (for the driver's phase hook); else 0.
int curve_run_span(int* first, int* last);
