// Small routines of plane geometry on straight lines, circles and angles,
// shared by the curve flattening, the arc fitting, the contour code, the
// point editor and the output drivers. Millimetres, y up; angles in
// radians, counter-clockwise from the positive x axis.
#pragma once

#include "geometry/geom.h"

#include <cstdint>

struct ArryHeader;

// A straight line: slope and intercept, or for a vertical line the mark
// and the line's x in intercept; angle is the direction of travel.
struct LineEq {
    int16_t vertical;
    double slope;
    double intercept;
    double angle;
};

// A circle or arc: start, centre and end point, radius, the angles of
// start and end seen from the centre, and the direction (0 counter-
// clockwise from start to end, 1 clockwise).
struct ArcInfo {
    double start_y, start_x;
    double centre_y, centre_x;
    double end_y, end_x;
    double radius;
    double start_angle;
    double end_angle;
    int16_t direction;
};

// The constants of the plane helpers, with the precision the stored
// drawings were made with.
constexpr double GEO_HALF_PI = 1.5707963268;
constexpr double GEO_THREE_HALF_PI = 4.7123889803850005;
constexpr double GEO_TWO_PI = 6.28318530718;
constexpr double GEO_PI = 3.14159265359;
constexpr double GEO_RAD_TO_DEG = 57.2957795131;
constexpr double GEO_DEG_TO_RAD = 0.017453292519;

// The angles at which an arc is sampled, step (a magnitude) apart in the
// arc's direction: the first a tenth of a step past the start, then one a
// step while short of a tenth of a step before the end, and last one just
// short of the end. put(angle) answers false to end the even steps early;
// the last angle is put all the same.
template <class Put>
void geo_arc_walk(const ArcInfo& arc, double step, Put put)
{
    const double s = arc.start_angle;
    double e = arc.end_angle;
    const bool cw = arc.direction != 0;
    if (cw) {
        if (s < e) e -= GEO_TWO_PI;
        step = -step;
    } else if (s > e) {
        e += GEO_TWO_PI;
    }
    const double stop = e - 0.1 * step;
    for (int k = 0;; ++k) {
        const double a = s + 0.1 * step + k * step;
        if (cw ? !(a > stop) : !(a < stop)) break;
        if (!put(a)) break;
    }
    put(e - 0.0909 * step);
}

// The line through a and b, directed from b towards a.
int geo_line_through(LineEq* out, const PathPoint* a, const PathPoint* b);
// The line through p with the direction angle given.
int geo_line_at_angle(LineEq* out, const PathPoint* p, double angle);
// The perpendicular bisector of a and b; -10 null a, -20 null b, -30 null out.
int geo_perp_bisector(LineEq* out, const PathPoint* a, const PathPoint* b);
// The crossing of two lines into out's x and y (its code stays);
// -10, -20, -30 for a null out, l1, l2; -40 for parallel lines.
int geo_line_intersect(PathPoint* out, const LineEq* l1, const LineEq* l2);
// The distance of a and b; GEO_BIG when either is null.
double geo_distance(const PathPoint* a, const PathPoint* b);
// The signed distance of p from the line, positive to the right of its
// direction of travel.
double geo_line_offset_of(const LineEq* l, const PathPoint* p);
// Moves p onto the foot of its perpendicular on the line.
int geo_line_foot(const LineEq* l, PathPoint* p);
// A new array of PathPoint records (code 0) where the line meets the
// rectangle, edges included; null when a vertical line misses it or when
// out of memory. The caller frees it with arry_destroy.
ArryHeader* geo_line_clip_rect(const LineEq* l, const DRect* r);
// The circle through start p[0], middle p[1] and end p[2]; 0, or -1 / -2
// when the three points admit no circle (collinear).
int geo_arc_3points(const PathPoint p[3], ArcInfo* out);
// The full circle of a circle record: p[0] the start, p[1] the centre,
// p[2] the radius in x and the direction sign in y.
int geo_arc_centre(const PathPoint p[3], ArcInfo* out);
// The angle at the corner b between a-b and b-c: pi for a straight
// continuation, smaller for sharper corners.
int geo_corner_angle(const DPoint* a, const DPoint* b, const DPoint* c, double* out);
// The direction angle from a to b.
int geo_point_angle(const PathPoint* a, const PathPoint* b, double* out);
int geo_vh_angle(const DPoint* a, const DPoint* b, double* out);
