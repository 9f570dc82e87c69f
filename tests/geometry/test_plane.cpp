/*
 * Checks lines, bisectors, intersections, distances, clipping, circles and angles on small inputs
 * whose answers can be worked out by hand. Lines and points pass from one function to the next:
 * lines built from two points go on to the offset and foot calls, and two bisectors go on to the
 * intersection. Results that come out exact are compared with equality, rounded ones within a
 * tolerance. The clipping test, which receives an allocated array, runs on the GeoTest fixture.
 */
#include "geo_fixture.h"

#include "core/arry.h"
#include "geometry/plane.h"

// Makes a point with code 0. Where the code matters, as with the 42 carried through an
// intersection or the PT_CIRCLE of a circle record, the test builds the PathPoint itself.
static PathPoint pt(double x, double y)
{
    return PathPoint{0, x, y};
}

TEST(Plane, LinesThroughPointsAndAtAngles)
{
    LineEq l{};
    // A run of 0.0005 over a rise of 10 still counts as vertical. The intercept then holds the
    // line's x, here the 0 of the first point.
    PathPoint a = pt(0, 0), b = pt(0.0005, 10);
    ASSERT_EQ(geo_line_through(&l, &a, &b), 0);
    EXPECT_EQ(l.vertical, 1);
    EXPECT_EQ(l.intercept, 0);
    EXPECT_EQ(l.angle, -GEO_HALF_PI);

    a = pt(4, 7);
    b = pt(2, 3);
    // The direction runs from the second point to the first: (4, 7) - (2, 3) = (2, 4), so the
    // slope is 2, the intercept 3 - 2 * 2 = -1 and the angle atan2(4, 2).
    geo_line_through(&l, &a, &b);
    EXPECT_EQ(l.vertical, 0);
    EXPECT_EQ(l.slope, 2);
    EXPECT_EQ(l.intercept, -1);
    EXPECT_DOUBLE_EQ(l.angle, std::atan2(4.0, 2.0));

    PathPoint p = pt(3, 2);
    // So small an angle gives a slope of exactly 0, yet the angle itself is kept as passed.
    geo_line_at_angle(&l, &p, 0.0005);
    EXPECT_EQ(l.vertical, 0);
    EXPECT_EQ(l.slope, 0);
    EXPECT_EQ(l.intercept, 2);
    EXPECT_EQ(l.angle, 0.0005);
    // Near a quarter turn the line becomes vertical: the angle is replaced by exactly -GEO_HALF_PI
    // and the intercept by the point's x, 3.
    geo_line_at_angle(&l, &p, -1.5708);
    EXPECT_EQ(l.vertical, 1);
    EXPECT_EQ(l.intercept, 3);
    EXPECT_EQ(l.angle, -GEO_HALF_PI);
    geo_line_at_angle(&l, &p, M_PI / 4);
    EXPECT_NEAR(l.slope, 1, 1e-15);
    EXPECT_NEAR(l.intercept, -1, 1e-15);
}

TEST(Plane, BisectorsAndIntersections)
{
    LineEq v{}, h{};
    PathPoint a = pt(10, 0), b = pt(0, 0);
    ASSERT_EQ(geo_perp_bisector(&v, &a, &b), 0);
    EXPECT_EQ(v.vertical, 1);
    EXPECT_EQ(v.intercept, 5);
    PathPoint c = pt(0, 0), d = pt(0, 10);
    ASSERT_EQ(geo_perp_bisector(&h, &c, &d), 0);
    EXPECT_EQ(h.vertical, 0);
    EXPECT_NEAR(h.slope, 0, 1e-9);
    EXPECT_NEAR(h.intercept, 5, 1e-9);
    // The code 42 is set beforehand to show that the intersection writes the coordinates and
    // leaves the code alone.
    PathPoint x{42, 0, 0};
    ASSERT_EQ(geo_line_intersect(&x, &v, &h), 0);
    EXPECT_EQ(x.code, 42);
    EXPECT_NEAR(x.x, 5, 1e-9);
    EXPECT_NEAR(x.y, 5, 1e-9);

    // In the other order the direction angle is 3 pi / 2, not taken as
    // vertical: a line of very large slope through (5, 0).
    LineEq steep{};
    geo_perp_bisector(&steep, &b, &a);
    EXPECT_EQ(steep.vertical, 0);
    EXPECT_NEAR(steep.angle, 3 * M_PI / 2, 1e-9);
    EXPECT_GT(std::fabs(steep.slope), 1e9);
    // With y = slope * x + intercept, the x at y = 0 is -intercept / slope, which must still be 5
    // however steep the line.
    EXPECT_NEAR(-steep.intercept / steep.slope, 5, 1e-6);

    EXPECT_EQ(geo_perp_bisector(&v, nullptr, &b), -10);
    EXPECT_EQ(geo_perp_bisector(&v, &a, nullptr), -20);
    EXPECT_EQ(geo_perp_bisector(nullptr, &a, &b), -30);
    // A line met with itself has no single crossing, so both the vertical pair and the horizontal
    // pair give -40.
    EXPECT_EQ(geo_line_intersect(&x, &v, &v), -40);
    EXPECT_EQ(geo_line_intersect(&x, &h, &h), -40);
    EXPECT_EQ(geo_line_intersect(nullptr, &h, &v), -10);
}

TEST(Plane, DistanceOffsetAndFoot)
{
    PathPoint a = pt(0, 0), b = pt(0, 5), c = pt(3, 4);
    EXPECT_EQ(geo_distance(&a, &b), 5);
    EXPECT_EQ(geo_distance(&a, &c), 5);
    EXPECT_EQ(geo_distance(&a, &a), 0);
    EXPECT_EQ(geo_distance(&a, nullptr), GEO_BIG);

    // The line y = x + 1 running up and to the right.
    LineEq l{};
    PathPoint p0 = pt(0, 1), p1 = pt(2, 3);
    // The upper point goes first because the direction runs from the second argument to the first;
    // swapping them would flip the signs of the offsets below.
    geo_line_through(&l, &p1, &p0);
    PathPoint right = pt(2, 0);  // below the line: to the right of travel
    PathPoint left = pt(0, 3);
    EXPECT_NEAR(geo_line_offset_of(&l, &right), 3 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(geo_line_offset_of(&l, &left), -2 / std::sqrt(2.0), 1e-9);
    // The foot replaces the point passed in, so the offset of (2, 0) had to be read before this
    // call.
    ASSERT_EQ(geo_line_foot(&l, &right), 0);
    EXPECT_NEAR(right.x, 0.5, 1e-9);
    EXPECT_NEAR(right.y, 1.5, 1e-9);

    // A vertical line running down at x = 4: the right side is at smaller x.
    LineEq v{};
    PathPoint top = pt(4, 9), bottom = pt(4, 1);
    geo_line_through(&v, &bottom, &top);
    PathPoint q = pt(1, 5);
    EXPECT_NEAR(geo_line_offset_of(&v, &q), 3, 1e-9);
    geo_line_foot(&v, &q);
    EXPECT_NEAR(q.x, 4, 1e-9);
    EXPECT_NEAR(q.y, 5, 1e-9);
}

class PlaneArrays : public GeoTest {};

TEST_F(PlaneArrays, LineClippedToRectangle)
{
    DRect r{10, 0, 0, 20};
    // For a line that is not vertical the hits come in the order left, right, top, bottom. With y
    // = x + 2 the left side gives (0, 2), the right would need y = 22 and is dropped, and the top
    // gives (8, 10).
    struct Case {
        LineEq line;
        std::vector<XY> want;
    } cases[] = {
        {{1, 0, 5, GEO_HALF_PI}, {{5, 0}, {5, 10}}},             // vertical: bottom then top
        {{0, 0, 4, 0}, {{0, 4}, {20, 4}}},                       // horizontal: left and right only
        {{0, 0.5, 0, 0}, {{0, 0}, {20, 10}, {20, 10}, {0, 0}}},  // through two corners, each twice
        {{0, 1, 2, 0}, {{0, 2}, {8, 10}}},
        {{0, 1, 50, 0}, {}},  // misses: an empty array
    };
    for (const Case& t : cases) {
        ArryHeader* a = geo_line_clip_rect(&t.line, &r);
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(arry_count(a), (int)t.want.size());
        auto* p = static_cast<PathPoint*>(arry_data(a));
        for (size_t i = 0; i < t.want.size(); ++i) {
            EXPECT_EQ(p[i].code, 0);
            EXPECT_DOUBLE_EQ(p[i].x, t.want[i].x);
            EXPECT_DOUBLE_EQ(p[i].y, t.want[i].y);
        }
        arry_destroy(a);
    }
    // A vertical line that misses gives null, whereas the sloped miss above gives an empty array,
    // so callers have to handle both.
    LineEq miss{1, 0, 30, GEO_HALF_PI};
    EXPECT_EQ(geo_line_clip_rect(&miss, &r), nullptr);
}

TEST(Plane, CircleThroughThreePoints)
{
    // Direction 0 is counter-clockwise and 1 clockwise. The first two cases share both ends, and
    // the middle point alone decides which half circle is meant.
    struct Case {
        PathPoint p[3];
        double cx, cy, r, start, end;
        int dir;
    } cases[] = {
        {{pt(10, 0), pt(0, 10), pt(-10, 0)}, 0, 0, 10, 0, GEO_PI, 0},
        {{pt(10, 0), pt(0, -10), pt(-10, 0)}, 0, 0, 10, 0, GEO_PI, 1},
        {{pt(105, 200), pt(100, 205), pt(95, 200)}, 100, 200, 5, 0, GEO_PI, 0},
        {{pt(0, -3), pt(3, 0), pt(0, 3)}, 0, 0, 3, GEO_THREE_HALF_PI, GEO_HALF_PI, 0},
    };
    for (const Case& t : cases) {
        ArcInfo a{};
        ASSERT_EQ(geo_arc_3points(t.p, &a), 0);
        EXPECT_NEAR(a.centre_x, t.cx, 1e-9);
        EXPECT_NEAR(a.centre_y, t.cy, 1e-9);
        EXPECT_NEAR(a.radius, t.r, 1e-9);
        // Angles next to 0 may come out just below a full turn.
        EXPECT_NEAR(std::remainder(a.start_angle - t.start, 2 * M_PI), 0, 1e-9);
        EXPECT_NEAR(std::remainder(a.end_angle - t.end, 2 * M_PI), 0, 1e-9);
        EXPECT_EQ(a.direction, t.dir);
        EXPECT_EQ(a.start_x, t.p[0].x);
        EXPECT_EQ(a.end_y, t.p[2].y);
    }
    ArcInfo a{};
    PathPoint line[3] = {pt(0, 0), pt(1, 1), pt(2, 2)};
    int rc = geo_arc_3points(line, &a);
    EXPECT_TRUE(rc == -1 || rc == -2) << rc;
    // Equal x values leave the chords without a finite slope, a separate way for the points to
    // have no circle.
    PathPoint upright[3] = {pt(5, 0), pt(5, 1), pt(5, 7)};
    rc = geo_arc_3points(upright, &a);
    EXPECT_TRUE(rc == -1 || rc == -2) << rc;
}

TEST(Plane, CircleRecord)
{
    // The record is a start point, the centre, then the radius in x with the direction in y: -1
    // sweeps from 0 up to a full turn, while 0, set below, sweeps down from the start angle.
    PathPoint rec[3] = {pt(15, 0), pt(10, 0), PathPoint{PT_CIRCLE, 5, -1}};
    ArcInfo a{};
    ASSERT_EQ(geo_arc_centre(rec, &a), 0);
    EXPECT_EQ(a.direction, 0);
    EXPECT_EQ(a.radius, 5);
    EXPECT_EQ(a.start_angle, 0);
    EXPECT_EQ(a.end_angle, GEO_TWO_PI);
    rec[0] = pt(10, 5);
    rec[2].y = 0;
    geo_arc_centre(rec, &a);
    EXPECT_EQ(a.direction, 1);
    EXPECT_EQ(a.start_angle, GEO_HALF_PI);
    EXPECT_EQ(a.end_angle, GEO_HALF_PI - GEO_TWO_PI);
    EXPECT_EQ(a.end_x, 10);
}

TEST(Plane, Angles)
{
    // The angle is measured at b, between the ways to a and to the third point: a right angle for
    // up, a straight one for on, an acute one for back.
    DPoint a{0, 0}, b{0, 1}, up{1, 1}, on{0, 2}, back{0.5, 0.2};
    double out = 0;
    geo_corner_angle(&a, &b, &up, &out);
    EXPECT_NEAR(out, GEO_HALF_PI, 1e-12);
    geo_corner_angle(&a, &b, &on, &out);
    EXPECT_NEAR(out, GEO_PI, 1e-12);
    geo_corner_angle(&a, &b, &back, &out);
    EXPECT_LT(out, GEO_HALF_PI);
    DPoint s{0, 0}, n{3, 0}, d{-1, 0};
    geo_corner_angle(&s, &n, &d, &out);  // vertical first segment, turning back
    EXPECT_NEAR(out, 0, 1e-9);

    PathPoint p = pt(1, 1), q = pt(1, 4), r = pt(2, 2);
    geo_point_angle(&p, &q, &out);
    EXPECT_EQ(out, GEO_HALF_PI);
    geo_point_angle(&q, &p, &out);
    EXPECT_EQ(out, -GEO_HALF_PI);
    // Coincident points have no direction; they give the same -GEO_HALF_PI as a point straight
    // below, with no sign of an error.
    geo_point_angle(&p, &p, &out);
    EXPECT_EQ(out, -GEO_HALF_PI);
    geo_point_angle(&p, &r, &out);
    EXPECT_DOUBLE_EQ(out, M_PI / 4);
    DPoint u{1, 1}, w{0, 0};
    geo_vh_angle(&u, &w, &out);
    EXPECT_DOUBLE_EQ(out, -3 * M_PI / 4);
}
