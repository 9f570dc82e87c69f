/*
 * Answers small questions about lines, points and arcs in the plane, with angles in radians except
 * for turn_point, which takes degrees. A LineEq is filled first, from two points or from a point
 * and an angle, and then read by the other line functions. A vertical line keeps its x in
 * intercept and has no usable slope, so the vertical flag must be looked at first. Offset and foot
 * work from the line's angle, intersection and clipping from its slope, so the two must agree.
 * Functions that return int give 0 on success and a negative code otherwise.
 */
#include "geometry/plane.h"

#include "core/arry.h"

#include <cfenv>
#include <cmath>
#include <utility>

// Turns (x, y) counter-clockwise by deg degrees about (cx, cy).
static void turn_point(double& x, double& y, double deg, double cx, double cy)
{
    double a = deg * GEO_DEG_TO_RAD;
    // Both offsets are taken before x is overwritten, since the new y needs the old x too.
    double dx = x - cx;
    double dy = y - cy;
    double c = std::cos(a);
    double s = std::sin(a);
    x = c * dx - s * dy + cx;
    y = c * dy + s * dx + cy;
}

// Angle of (x, y) seen from (cx, cy) in [0, 2 pi); a point straight above
// or below the centre gets exactly a quarter or three quarters of a turn.
static double angle_from_centre(double x, double y, double cx, double cy)
{
    double a;
    // The centre itself also lands here and gets three quarters of a turn, as y > cy is false.
    if (std::fabs(x - cx) < 0.0001)
        a = (y > cy) ? GEO_HALF_PI : GEO_THREE_HALF_PI;
    else
        a = std::atan2(y - cy, x - cx);
    if (a < 0) a += GEO_TWO_PI;
    return a;
}

// The result lies in [-pi, pi], not in [0, 2 pi) as from angle_from_centre. Coinciding points
// count as pointing straight down.
static double direction_angle(double ax, double ay, double bx, double by)
{
    double dx = bx - ax;
    double dy = by - ay;
    if (dx == 0) return dy > 0 ? GEO_HALF_PI : -GEO_HALF_PI;
    return std::atan2(dy, dx);
}

// The angle runs from b towards a: for a (0, 0) and b (1, 1) the slope is 1 and the angle minus
// three quarters of pi.
int geo_line_through(LineEq* out, const PathPoint* a, const PathPoint* b)
{
    if (!a) return -10;
    if (!b) return -20;
    if (!out) return -30;
    double dx = a->x - b->x;
    double dy = a->y - b->y;
    // Such a line takes a's x as its place and leaves slope unwritten. Coinciding points end here
    // too, pointing down.
    if (std::fabs(dx) < 0.001) {
        out->vertical = 1;
        out->intercept = a->x;
        out->angle = dy > 0 ? GEO_HALF_PI : -GEO_HALF_PI;
        return 0;
    }
    out->vertical = 0;
    out->slope = dy / dx;
    out->intercept = a->y - out->slope * a->x;
    out->angle = std::atan2(dy, dx);
    return 0;
}

int geo_line_at_angle(LineEq* out, const PathPoint* p, double angle)
{
    if (!p) return -10;
    if (!out) return -30;
    *out = LineEq{};
    // This clears the thread's floating-point flags, so a caller that wants its own must read them
    // before the call.
    std::feclearexcept(FE_ALL_EXCEPT);
    if (std::fabs(angle - GEO_HALF_PI) < 0.001) {
        out->vertical = 1;
        out->intercept = p->x;
        out->angle = GEO_HALF_PI;
        return 0;
    }
    if (std::fabs(angle + GEO_HALF_PI) < 0.001) {
        out->vertical = 1;
        out->intercept = p->x;
        out->angle = -GEO_HALF_PI;
        return 0;
    }
    out->angle = angle;
    // A nearly level line is made exactly level, but angle keeps the value given.
    if (std::fabs(angle) < 0.001) {
        out->slope = 0;
        out->intercept = p->y;
    } else {
        out->slope = std::tan(angle);
        out->intercept = p->y - out->slope * p->x;
    }
    return 0;
}

// For a (2, 0) and b (0, 0) the middle is (1, 0) and the line's angle 0, so the result is the
// vertical x = 1. Coinciding points give a level line through them.
int geo_perp_bisector(LineEq* out, const PathPoint* a, const PathPoint* b)
{
    if (!a) return -10;
    if (!b) return -20;
    if (!out) return -30;
    PathPoint m{0, (a->x + b->x) * 0.5, (a->y + b->y) * 0.5};
    LineEq through{};
    geo_line_through(&through, a, b);
    return geo_line_at_angle(out, &m, through.angle + GEO_HALF_PI);
}

int geo_line_intersect(PathPoint* out, const LineEq* l1, const LineEq* l2)
{
    if (!out) return -10;
    if (!l1) return -20;
    if (!l2) return -30;
    if (l1->vertical && l2->vertical) return -40;
    if (l1->vertical) {
        out->x = l1->intercept;
        out->y = l2->slope * out->x + l2->intercept;
        return 0;
    }
    if (l2->vertical) {
        out->x = l2->intercept;
        out->y = l1->slope * out->x + l1->intercept;
        return 0;
    }
    // Only exactly equal slopes count as parallel; nearly equal ones give a point very far away.
    // The code of out is never written.
    if (l1->slope == l2->slope) return -40;
    double x = (l2->intercept - l1->intercept) / (l1->slope - l2->slope);
    out->x = x;
    out->y = l1->slope * x + l1->intercept;
    return 0;
}

double geo_distance(const PathPoint* a, const PathPoint* b)
{
    if (!a || !b) return GEO_BIG;
    double dx = a->x - b->x;
    double dy = a->y - b->y;
    if (dx == 0 && dy == 0) return 0;
    return std::sqrt(dx * dx + dy * dy);
}

// A point of the line and the turn that makes the line vertical through
// it, pointing upwards.
static void line_anchor(const LineEq* l, double& qx, double& qy, double& deg)
{
    if (l->vertical) {
        qx = l->intercept;
        qy = 0;
    } else {
        qx = 0;
        qy = l->intercept;
    }
    deg = (GEO_HALF_PI - l->angle) * GEO_RAD_TO_DEG;
}

// Positive means right of the line's direction, so turning the angle by pi flips the sign. For the
// level line y = 2 with angle 0 and the point (5, -1), the turn about (0, 2) brings the point to x
// = 3, the offset. A null argument gives 0, the same as a point on the line.
double geo_line_offset_of(const LineEq* l, const PathPoint* p)
{
    if (!l || !p) return 0;
    double qx, qy, deg;
    line_anchor(l, qx, qy, deg);
    double x = p->x, y = p->y;
    turn_point(x, y, deg, qx, qy);
    return x - qx;
}

// Moves p itself onto the line: turned so that the line stands upright, p gets the line's x and is
// turned back. With y = 2 at angle 0, (5, -1) becomes (3, 7), then (0, 7), then (5, 2).
int geo_line_foot(const LineEq* l, PathPoint* p)
{
    if (!l) return -10;
    if (!p) return -20;
    double qx, qy, deg;
    line_anchor(l, qx, qy, deg);
    double x = p->x, y = p->y;
    turn_point(x, y, deg, qx, qy);
    x = qx;
    turn_point(x, y, -deg, qx, qy);
    p->x = x;
    p->y = y;
    return 0;
}

static bool point_in_rect(double x, double y, const DRect& r)
{
    // A coordinate that is not a number does not fail the x tests.
    if (x < r.left || x > r.right) return false;
    // Points on the rectangle's border count as inside, and a y that is not a number is refused.
    return y >= r.bottom && y <= r.top;
}

// The caller owns the array returned. A vertical line that misses the rectangle gives null, any
// other that misses gives an empty array.
ArryHeader* geo_line_clip_rect(const LineEq* l, const DRect* r)
{
    if (!l || !r) return nullptr;
    ArryHeader* out = arry_create(2, sizeof(PathPoint), 1);
    if (!out) return nullptr;
    auto add = [&](double x, double y) -> bool {
        PathPoint p{0, x, y};
        return arry_append(out, &p) >= 0;
    };
    bool ok = true;
    if (l->vertical) {
        double x = l->intercept;
        // Written as a negation so that an intercept that is not a number is refused too.
        if (!(r->left <= x && x <= r->right)) {
            arry_destroy(out);
            return nullptr;
        }
        ok = add(x, r->bottom) && add(x, r->top);
    } else {
        // The sides are tried in the order left, right, top, bottom, and a corner can be added
        // twice: y = x over a square from 0 to 10 gives (0, 0), (10, 10), (10, 10), (0, 0).
        double k = l->slope;
        double b = l->intercept;
        double y = k * r->left + b;
        if (ok && point_in_rect(r->left, y, *r)) ok = add(r->left, y);
        y = k * r->right + b;
        if (ok && point_in_rect(r->right, y, *r)) ok = add(r->right, y);
        // A level line would divide by zero here, and its ends are already found on the left and
        // right sides.
        if (k != 0) {
            double x = (r->top - b) / k;
            if (ok && point_in_rect(x, r->top, *r)) ok = add(x, r->top);
            x = (r->bottom - b) / k;
            if (ok && point_in_rect(x, r->bottom, *r)) ok = add(x, r->bottom);
        }
    }
    if (!ok) {
        arry_destroy(out);
        return nullptr;
    }
    return out;
}

int geo_arc_3points(const PathPoint p[3], ArcInfo* out)
{
    if (!p) return -10;
    if (!out) return -20;
    out->start_x = p[0].x;
    out->start_y = p[0].y;
    out->end_x = p[2].x;
    out->end_y = p[2].y;

    // Shift the three points away from the origin and from each other's
    // magnitudes so the elimination stays well conditioned.
    double minx = p[0].x, miny = p[0].y;
    for (int i = 1; i < 3; ++i) {
        if (p[i].x < minx) minx = p[i].x;
        if (p[i].y < miny) miny = p[i].y;
    }
    // The smallest x and y both become 22.2; the shift is taken off the centre again below, and
    // the radius does not depend on it.
    double sx = 22.2 - minx;
    double sy = 22.2 - miny;

    // X D + Y E + F = -(X^2 + Y^2), one row per point.
    double a[3][4];
    for (int i = 0; i < 3; ++i) {
        double X = p[i].x + sx;
        double Y = p[i].y + sy;
        a[i][0] = X;
        a[i][1] = Y;
        a[i][2] = 1;
        a[i][3] = -(X * X + Y * Y);
    }
    for (int col = 0; col < 2; ++col) {
        // Rows are taken in order; only a vanishing pivot is exchanged for
        // the largest one below it (three points on a circle can put a zero
        // there, three points on a line leave no usable row).
        if (std::fabs(a[col][col]) < 0.0001) {
            int best = col;
            for (int row = col + 1; row < 3; ++row) {
                if (std::fabs(a[row][col]) > std::fabs(a[best][col])) best = row;
            }
            if (best != col) {
                for (int j = 0; j < 4; ++j) std::swap(a[col][j], a[best][j]);
            }
        }
        double piv = a[col][col];
        // Points on one line fail here or in the back substitution, depending on how they lie: (0,
        // 0), (1, 1), (2, 2) give -1, while (0, 0), (1, 0), (2, 0) give -2. The start and end of
        // out are already written by then.
        if (std::fabs(piv) < 0.0001) return -1;
        for (int row = col + 1; row < 3; ++row) {
            double f = a[row][col] / piv;
            for (int j = col; j < 4; ++j) a[row][j] -= f * a[col][j];
        }
    }
    double sol[3];
    for (int row = 2; row >= 0; --row) {
        double piv = a[row][row];
        if (std::fabs(piv) < 0.0001) return -2;
        double v = a[row][3];
        for (int j = row + 1; j < 3; ++j) v -= a[row][j] * sol[j];
        sol[row] = v / piv;
    }
    double D = sol[0], E = sol[1], F = sol[2];
    // The circle X^2 + Y^2 + D X + E Y + F = 0 has its centre at (-D/2, -E/2). The absolute value
    // keeps rounding from putting a negative number under the root.
    out->radius = std::sqrt(std::fabs(D * D + E * E - 4 * F)) * 0.5;
    double cx = -D / 2 - sx;
    double cy = -E / 2 - sy;
    out->centre_x = cx;
    out->centre_y = cy;

    double s = angle_from_centre(p[0].x, p[0].y, cx, cy);
    double m = angle_from_centre(p[1].x, p[1].y, cx, cy);
    double e = angle_from_centre(p[2].x, p[2].y, cx, cy);
    out->start_angle = s;
    out->end_angle = e;
    // Direction 0 is counter-clockwise, 1 clockwise, chosen so that the arc passes the middle
    // point. From 350 over 10 to 30 degrees the last branch gives 0, as the arc runs through angle
    // zero; from 10 over 350 to 300 the second gives 1.
    if (s < m && m < e)
        out->direction = 0;
    else if (e >= s || (e <= m && m <= s))
        out->direction = 1;
    else
        out->direction = 0;
    return 0;
}

// Describes a full circle: p[0] is where it starts and ends, p[1] the centre, p[2].x the radius
// and the sign of p[2].y the way round. The radius is not compared with the distance from p[0] to
// p[1].
int geo_arc_centre(const PathPoint p[3], ArcInfo* out)
{
    if (!p) return -10;
    if (!out) return -20;
    out->start_x = out->end_x = p[0].x;
    out->start_y = out->end_y = p[0].y;
    out->centre_x = p[1].x;
    out->centre_y = p[1].y;
    out->radius = std::fabs(p[2].x);
    double s = angle_from_centre(p[0].x, p[0].y, p[1].x, p[1].y);
    out->start_angle = s;
    if (p[2].y >= 0) {
        out->direction = 1;
        // The end lies a whole turn from the start, outside [0, 2 pi), so that the sweep is not
        // zero.
        out->end_angle = s - GEO_TWO_PI;
    } else {
        out->direction = 0;
        out->end_angle = s + GEO_TWO_PI;
    }
    return 0;
}

// The unsigned angle at b between its two sides: pi where the path goes straight on, 0 where it
// turns back. The side b to c is turned by -t1, so that a to b lies along x, and its remaining
// angle is taken from pi.
int geo_corner_angle(const DPoint* a, const DPoint* b, const DPoint* c, double* out)
{
    if (!a || !b || !c || !out) return -10;
    double t1 = direction_angle(a->x, a->y, b->x, b->y);
    double vx = c->x - b->x;
    double vy = c->y - b->y;
    double cs = std::cos(-t1);
    double sn = std::sin(-t1);
    double g = cs * vx - sn * vy;
    double h = sn * vx + cs * vy;
    // With c equal to b this gives a right angle, where atan2(0, 0) would have given a straight
    // one.
    if (g == 0)
        *out = GEO_HALF_PI;
    else
        *out = GEO_PI - std::fabs(std::atan2(h, g));
    return 0;
}

// Runs from a to b, the opposite way to the angle geo_line_through stores.
int geo_point_angle(const PathPoint* a, const PathPoint* b, double* out)
{
    if (!a || !b || !out) return -10;
    *out = direction_angle(a->x, a->y, b->x, b->y);
    return 0;
}

int geo_vh_angle(const DPoint* a, const DPoint* b, double* out)
{
    if (!a || !b || !out) return -10;
    *out = direction_angle(a->x, a->y, b->x, b->y);
    return 0;
}
