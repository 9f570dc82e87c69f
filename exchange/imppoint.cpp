#include "exchange/imppoint.h"

#include <cmath>

double imp_vector_angle(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    if (std::fabs(dx) < 0.001) return dy >= 0 ? 90.0 : -90.0;
    double a = std::atan2(dy, dx) * 57.2957795131;
    while (a < -180.0) a += 360.0;
    while (a > 180.0) a -= 360.0;
    return a;
}
