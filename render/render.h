// The render stage: what the rest of the program reads of it.
#pragma once

// The curve resolution of the output being drawn, in millimetres: the plot
// job and the vector export set it before they render; the sampling of
// spline runs takes it as its step factor.
extern double render_curve_resolution;
