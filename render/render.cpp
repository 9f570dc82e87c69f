/*
 * Defines the one shared curve resolution, 0.1 until a caller sets it.
 */
#include "render/render.h"

double render_curve_resolution = 0.1;
