// Cubic splines through spline runs: the coefficients by one elimination
// sweep per axis.
#include "geometry/spline.h"

#include <cmath>
#include <initializer_list>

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
