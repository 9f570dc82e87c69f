// Interpolating cubic splines through the knots of a spline run,
// parametrised by chord length, computed in one fixed work area.
//
// The work area is one zeroed block of SPLINE_WORK_SIZE doubles that the
// caller allocates; every array in it holds SPLINE_MAX_KNOTS values. Segment
// i runs from knot i to knot i+1 as x(t) = x[i] + bx[i] t + cx[i] t^2 +
// dx[i] t^3 (y likewise) for t from 0 to h[i]. Runs are collected from
// index 2 upwards so that a closed run can be wrapped by two knots at each
// end.
#pragma once

constexpr int SPLINE_MAX_KNOTS = 1010;

enum : int {
    SPLINE_X = 0,
    SPLINE_Y = 1010,
    SPLINE_BX = 2020,
    SPLINE_CX = 3030,
    SPLINE_DX = 4040,
    SPLINE_BY = 5050,
    SPLINE_CY = 6060,
    SPLINE_DY = 7070,
    SPLINE_H = 8080,
    SPLINE_W = 9090,
    SPLINE_Z = 10100,
    SPLINE_MU = 11110,
    // One double: a step resolution that overrides the output's curve
    // resolution when it is greater than 0.
    SPLINE_RES = 12120,
    SPLINE_WORK_SIZE = 12121,
};

// The first knot index of a run and the last index a run may use: a closed
// run needs two spare knots beyond its last.
constexpr int SPLINE_FIRST_KNOT = 2;
constexpr int SPLINE_LAST_KNOT = SPLINE_MAX_KNOTS - 3;

// Computes the coefficients of the knots first .. last (closed: the run is
// periodic, its last knot equals its first). Knots of zero distance from
// their predecessor are removed. Returns the index of the last knot in use,
// -1 when work is null, -2 when the range does not fit the work area (a
// closed run needs first >= 2 and last <= SPLINE_LAST_KNOT; an open run
// first >= 0 and last < SPLINE_MAX_KNOTS). Only the low 16 bits of closed
// count.
int spline_coeffs(int first, int last, int closed, double* work);

// The point of segment i at parameter t.
inline double spline_x(const double* work, int i, double t)
{
    return work[SPLINE_X + i] + t * (work[SPLINE_BX + i] + t * (work[SPLINE_CX + i] + t * work[SPLINE_DX + i]));
}
inline double spline_y(const double* work, int i, double t)
{
    return work[SPLINE_Y + i] + t * (work[SPLINE_BY + i] + t * (work[SPLINE_CY + i] + t * work[SPLINE_DY + i]));
}
