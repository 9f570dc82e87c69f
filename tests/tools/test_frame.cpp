// Sign frames: the outlines made from a frame's parameters (nested rings,
// insets, corner shapes, winding), the arc sampler and the element count.
#include "document/object.h"
#include "geometry/geom.h"
#include "tools/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Path = std::vector<PathPoint>;

DocObject frame_of(double w, double h, int shape, int kind, double d1, double d2 = 0, double d3 = 0, double p1 = 0,
                   double p2 = 0)
{
    DocObject o{};
    o.type = OBJ_FRAME;
    o.width = w;
    o.height = h;
    ObjFrameTail& f = o.tail.frame;
    f.frame_style = shape;
    f.frame_param = kind;
    f.frame_values[0] = d1;
    f.frame_values[1] = d2;
    f.frame_values[2] = d3;
    f.frame_extra_a = p1;
    f.frame_extra_b = p2;
    return o;
}

// The outlines, each from its move to the point before the next move.
std::vector<Path> outlines(const DocObject& o, int32_t* elements = nullptr)
{
    Path all;
    const int32_t n = frame_outline_points(&o, &all);
    if (elements) *elements = n;
    std::vector<Path> out;
    for (const PathPoint& p : all) {
        if (p.code == PT_MOVE) out.emplace_back();
        if (!out.empty()) out.back().push_back(p);
    }
    return out;
}

// Twice the signed area (shoelace, positive counter-clockwise).
double area2(const Path& p)
{
    double a = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i) a += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
    return a;
}

struct Box {
    double left, bottom, right, top;
};

Box box_of(const Path& p)
{
    Box b{1e9, 1e9, -1e9, -1e9};
    for (const PathPoint& q : p) {
        b.left = std::min(b.left, q.x);
        b.right = std::max(b.right, q.x);
        b.bottom = std::min(b.bottom, q.y);
        b.top = std::max(b.top, q.y);
    }
    return b;
}

void expect_closed(const Path& p)
{
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p.front().code, PT_MOVE);
    EXPECT_EQ(p.back().code, PT_LINE);
    EXPECT_NEAR(p.front().x, p.back().x, 1e-9);
    EXPECT_NEAR(p.front().y, p.back().y, 1e-9);
}

// Every outline of the frames: how many, their boxes (innermost first) and
// their turning; outer outlines run clockwise, the next inward
// counter-clockwise.
TEST(FrameOutline, NestedOutlinesAreInsetAndAlternateTheirTurning)
{
    struct Case {
        const char* what;
        DocObject frame;
        std::vector<Box> boxes;  // innermost first
    };
    const Case cases[] = {
        {"a plate", frame_of(100, 50, FRAME_RECT, 1, 0), {{0, 0, 100, 50}}},
        {"a ring of 5 on 100 x 50", frame_of(100, 50, FRAME_RECT, 2, 5), {{5, 5, 95, 45}, {0, 0, 100, 50}}},
        {"a ring with plate", frame_of(100, 50, FRAME_RECT, 3, 5, 2),
         {{7, 7, 93, 43}, {5, 5, 95, 45}, {0, 0, 100, 50}}},
        {"a double ring", frame_of(100, 50, FRAME_RECT, 4, 5, 2, 3),
         {{10, 10, 90, 40}, {7, 7, 93, 43}, {5, 5, 95, 45}, {0, 0, 100, 50}}},
        {"distances eating up the size", frame_of(100, 50, FRAME_RECT, 3, 20, 10), {{20, 20, 80, 30}, {0, 0, 100, 50}}},
        {"an ellipse ring", frame_of(80, 40, FRAME_ELLIPSE, 2, 4), {{4, 4, 76, 36}, {0, 0, 80, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Path> paths = outlines(c.frame);
        ASSERT_EQ(paths.size(), c.boxes.size());
        const int kind = c.frame.tail.frame.frame_param;
        for (size_t i = 0; i < paths.size(); ++i) {
            expect_closed(paths[i]);
            const Box b = box_of(paths[i]), want = c.boxes[i];
            const double tol = c.frame.tail.frame.frame_style == FRAME_ELLIPSE ? 0.05 : 1e-9;
            EXPECT_NEAR(b.left, want.left, tol);
            EXPECT_NEAR(b.bottom, want.bottom, tol);
            EXPECT_NEAR(b.right, want.right, tol);
            EXPECT_NEAR(b.top, want.top, tol);
            // The outline's number k counts from the outside.
            const int k = kind - 1 - int(i) - (paths.size() < size_t(kind) ? int(size_t(kind) - paths.size()) : 0);
            if (k >= 0) {
                EXPECT_EQ(area2(paths[i]) < 0, k % 2 == 0) << "outline " << k;
            }
        }
    }
}

// Rounded corners: the arcs of inner outlines keep the outer centres with
// a radius smaller by the inset; too small a radius gives square corners;
// concave corners are quarter circles about the frame's corners.
TEST(FrameOutline, CornerArcsFollowTheInset)
{
    struct Case {
        const char* what;
        DocObject frame;
        double cx, cy, radius;  // the bottom-left arc of the innermost outline
        bool square;
    };
    const Case cases[] = {
        {"radius 10, distance 5", frame_of(100, 60, FRAME_ROUND, 2, 5, 0, 0, 10), 10, 10, 5, false},
        {"radius 10, distance 12", frame_of(100, 60, FRAME_ROUND, 2, 12, 0, 0, 10), 0, 0, 0, true},
        {"concave radius 10, distance 5", frame_of(100, 60, FRAME_ROUND, 2, 5, 0, 0, -10), 0, 0, 15, false},
        {"concave radius 10 alone", frame_of(100, 60, FRAME_ROUND, 1, 0, 0, 0, -10), 0, 0, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Path> paths = outlines(c.frame);
        ASSERT_FALSE(paths.empty());
        const Path& inner = paths.front();
        expect_closed(inner);
        int arc_points = 0;
        for (const PathPoint& p : inner) {
            if (p.code != PT_SPLINE) continue;
            ++arc_points;
            // Points of the bottom-left arc lie on its circle.
            if (p.x < 50 && p.y < 30) {
                EXPECT_NEAR(std::hypot(p.x - c.cx, p.y - c.cy), c.radius, 1e-9);
            }
        }
        if (c.square) {
            EXPECT_EQ(arc_points, 0);
            const Box b = box_of(inner);
            EXPECT_NEAR(b.left, 12, 1e-9);
            EXPECT_NEAR(b.top, 48, 1e-9);
        } else {
            EXPECT_GT(arc_points, 4 * 3);
        }
    }
}

TEST(FrameOutline, ChamfersOfInnerOutlinesStayParallel)
{
    const DocObject f = frame_of(100, 60, FRAME_CHAMFER, 2, 5, 0, 0, 10, 10);
    const std::vector<Path> paths = outlines(f);
    ASSERT_EQ(paths.size(), 2u);
    // The inner outline starts at (5 + cw', 5): cw' = 10 - 5 x 0.5858.
    const double cw = 10 + 5 * (std::cos(M_PI / 4) - 1 + std::sin(M_PI / 4) - 1);
    EXPECT_NEAR(cw, 7.07, 0.01);
    EXPECT_NEAR(paths[0][0].x, 5 + cw, 1e-9);
    EXPECT_NEAR(paths[0][0].y, 5, 1e-9);
    // It runs counter-clockwise: its last chamfer point before the end is
    // (5, 5 + ch'), and the chamfer is parallel to the outer one (45
    // degrees).
    const PathPoint& up = paths[0][paths[0].size() - 2];
    EXPECT_NEAR(up.x, 5, 1e-9);
    EXPECT_NEAR(paths[0][0].x - up.x, up.y - paths[0][0].y, 1e-9);
    EXPECT_EQ(paths[1].size(), 9u);
}

TEST(FrameOutline, ElementCountIsPerShapeTimesTheKind)
{
    struct Case {
        int shape, kind;
        int32_t elements;
    } const cases[] = {{FRAME_RECT, 1, 4}, {FRAME_CHAMFER, 2, 16}, {FRAME_ROUND, 4, 64}, {FRAME_ELLIPSE, 3, 48}};
    for (const Case& c : cases) {
        DocObject f = frame_of(200, 200, c.shape, c.kind, 5, 5, 5, 10, 10);
        int32_t n = 0;
        outlines(f, &n);
        EXPECT_EQ(n, c.elements) << c.shape << "/" << c.kind;
    }
}

TEST(FrameArc, StepsEvenlyOrFixedAndEndsOnTheEnd)
{
    std::vector<PathPoint> even, fixed;
    frame_arc(&even, 0, 0, 10, 10, 0, 1.0, 0.3, 0);
    ASSERT_EQ(even.size(), 4u);  // 1.0 / 0.3 = 3 steps of 1/3
    EXPECT_EQ(even[0].code, PT_SPLINE);
    EXPECT_NEAR(even.back().x, 10 * std::cos(1.0), 1e-12);
    EXPECT_NEAR(even.back().y, -10 * std::sin(1.0), 1e-12);
    frame_arc(&fixed, 0, 0, 10, 5, 1.0, 0.0, 0.3, 1);
    // Fixed steps from 1.0 down: 1.0, 0.7, 0.4, 0.1; the next step would
    // pass the end, so none is added.
    ASSERT_EQ(fixed.size(), 4u);
    EXPECT_EQ(fixed[0].code, PT_SPLINE_CLOSED);
    EXPECT_NEAR(fixed[3].x, 10 * std::cos(0.1), 1e-12);
    EXPECT_NEAR(fixed[3].y, -5 * std::sin(0.1), 1e-12);
    // An end that the truncated count falls short of gets its own point.
    std::vector<PathPoint> short_end;
    frame_arc(&short_end, 0, 0, 1, 1, 0.0, 0.75, 0.3, 1);
    ASSERT_EQ(short_end.size(), 3u);  // 0, 0.3, 0.6; 0.9 lies beyond 0.75
    frame_arc(&short_end, 0, 0, 1, 1, 0.0, 0.95, 0.3, 1);
    EXPECT_EQ(short_end.size(), 3u + 4u);  // 0 .. 0.9, no point at 0.95: 1.2 lies beyond
    EXPECT_EQ(frame_is_even(4), 1);
    EXPECT_EQ(frame_is_even(3), 0);
}

}  // namespace
