// The import point stream: the helpers with which the import readers turn
// drawing commands into path points. So far: the direction of a vector,
// which the glyph converters use as well.
#pragma once

// The direction of the vector from (x1, y1) to (x2, y2) in degrees, in
// (-180, 180]; 90 (y rising or equal) or -90 when the x difference is below
// 0.001, so that a vector of no length reads as 90.
double imp_vector_angle(double x1, double y1, double x2, double y2);
