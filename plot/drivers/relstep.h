// The relative-step and numeric-code writers (languages 2, 12, 22, 34):
// the milling parameters of language 34 with their dialog (191), and the
// smallest radius of a curve run that it sends before the run.
#pragma once

#include <cstdint>

// The milling parameters: the plotter settings' RINT1, RINT2 and RINT3.
struct MillParams {
    int32_t speed;      // working speed, mm/s (1..1000)
    int32_t wait_up;    // wait before pen up, ms (0..10000)
    int32_t wait_down;  // wait after pen down, ms (0..10000)
};

// Dialog 191 "Fräsparameter" on the values: true after OK (the values
// changed to what was entered), false after cancel (unchanged).
bool relstep_mill_dialog(MillParams* p);

// The smallest radius of curvature at the knots strictly between first
// and last of a spline work area, times the scale; 500 when no knot is
// curved.
double relstep_smallest_radius(const double* work, int first, int last, double scale);
