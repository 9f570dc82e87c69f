// Placement transforms: points against hand-computed positions, and every
// mapping followed by its inverse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "document/object.h"
#include "document/xform.h"
#include "ui/doccontext.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct XformTest : ::testing::Test {
    DocRecord doc{};
    void SetUp() override { xform_init(&doc.xform); }

    static DocObject make(int32_t type, double x, double y, double w, double h)
    {
        DocObject o;
        std::memset(&o, 0, sizeof(o));
        o.type = type;
        o.x = x;
        o.y = y;
        o.width = w;
        o.height = h;
        o.width_factor = 1.0;
        o.frame = DRect{y + h, x, y, x + w};
        return o;
    }

    DPoint map(DocObject& o, double x, double y, int32_t options = 0)
    {
        xform_apply_point(&doc, &o, &x, &y, options);
        return DPoint{y, x};
    }
};

TEST_F(XformTest, InitGivesIdentity)
{
    Xform xf;
    xf.dist[0] = 7.0;
    EXPECT_EQ(xform_init(&xf), 0);
    EXPECT_EQ(xf.m00, 1.0);
    EXPECT_EQ(xf.m01, 0.0);
    EXPECT_EQ(xf.m10, 0.0);
    EXPECT_EQ(xf.m11, 1.0);
    EXPECT_EQ(xf.sx, 1.0);
    EXPECT_EQ(xf.sy, 1.0);
    EXPECT_EQ(xf.flags, XF_INIT);
    EXPECT_EQ(xf.outer, nullptr);
    EXPECT_EQ(xf.dist[0], 7.0);  // left as it was
}

// Rotation, slant and mirror of a plain object, relative to its reference
// point (10, 20).
TEST_F(XformTest, RotationSlantMirrorOnPoints)
{
    struct Case {
        double rotation, slant;
        int16_t mirror_x, mirror_y;
        double px, py;
        double ex, ey;  // expected, relative to the reference point
    } cases[] = {
        {90, 0, 0, 0, 1, 0, 0, 1},
        {90, 0, 0, 0, 0, 1, -1, 0},
        {180, 0, 0, 0, 2, 3, -2, -3},
        {30, 0, 0, 0, 2, 0, 2 * std::cos(kPi / 6), 1.0},
        {0, 45, 0, 0, 0, 1, -1, 1},  // t = tan(-45 degrees) = -1
        {0, 45, 1, 0, 0, 1, 1, 1},   // one mirror turns the slant round
        {0, 45, 0, 1, 0, 1, 1, 1},
        {0, 45, 1, 1, 0, 1, -1, 1},  // two mirrors cancel
        {90, 45, 0, 0, 0, 1, -1, -1},
        // Mirrors of plain objects are the painters' business.
        {0, 0, 1, 1, 3, 4, 3, 4},
    };
    for (const Case& c : cases) {
        DocObject o = make(OBJ_VECTOR, 10, 20, 5, 5);
        o.rotation = c.rotation;
        o.slant = c.slant;
        o.mirror_x = c.mirror_x;
        o.mirror_y = c.mirror_y;
        const DPoint p = map(o, c.px, c.py);
        EXPECT_NEAR(p.x, 10 + c.ex, 1e-9) << c.rotation << " " << c.slant;
        EXPECT_NEAR(p.y, 20 + c.ey, 1e-9) << c.rotation << " " << c.slant;
        // The document's transform is back as it was.
        EXPECT_EQ(doc.xform.flags, XF_INIT);
        EXPECT_EQ(doc.xform.outer, nullptr);
        EXPECT_EQ(doc.xform.m00, 1.0);
    }
}

TEST_F(XformTest, GroupPreScaleAndFlags)
{
    DocObject g = make(OBJ_GROUP, 0, 0, 20, 10);
    g.tail.group.ref_width = 10;
    g.tail.group.ref_height = 10;
    Xform saved;
    saved.flags = 0;
    int32_t prev = -1;
    xform_push_object(&doc, &g, &saved, &prev);
    EXPECT_EQ(prev, XF_INIT);
    EXPECT_EQ(doc.xform.sx, 2.0);
    EXPECT_EQ(doc.xform.sy, 1.0);
    EXPECT_EQ(doc.xform.flags, 0x18);
    EXPECT_EQ(doc.xform.outer, &saved);
    EXPECT_EQ(saved.flags, XF_INIT);
    xform_pop(&doc, &saved, prev);
    EXPECT_EQ(doc.xform.flags, XF_INIT);
    EXPECT_EQ(doc.xform.sx, 1.0);

    // A placed document: the same pre-scale with the placement flag.
    DocObject r = make(OBJ_DOCREF, 0, 0, 30, 15);
    r.tail.docref.ref_width = 30;
    r.tail.docref.ref_height = 15;
    xform_push_object(&doc, &r, &saved, &prev);
    EXPECT_EQ(doc.xform.flags, 0x30);  // equal scales: no 0x8
    xform_pop(&doc, &saved, prev);
}

TEST_F(XformTest, MirroredGroupKeepsItsLeftEdge)
{
    DocObject g = make(OBJ_GROUP, 5, 5, 10, 10);
    g.tail.group.ref_width = 10;
    g.tail.group.ref_height = 10;
    g.mirror_x = 1;
    DPoint a = map(g, 0, 0);
    DPoint b = map(g, 10, 0);
    EXPECT_NEAR(a.x, 15, 1e-12);
    EXPECT_NEAR(b.x, 5, 1e-12);
    EXPECT_NEAR(a.y, 5, 1e-12);

    // Rotated by 90 degrees the kept edge lies along the rotated x axis.
    g.rotation = 90;
    a = map(g, 0, 0);
    b = map(g, 10, 0);
    EXPECT_NEAR(a.x, 5, 1e-9);
    EXPECT_NEAR(a.y, 15, 1e-9);
    EXPECT_NEAR(b.x, 5, 1e-9);
    EXPECT_NEAR(b.y, 5, 1e-9);

    // Mirrored top to bottom the bottom edge stays.
    DocObject h = make(OBJ_GROUP, 0, 0, 10, 4);
    h.tail.group.ref_width = 10;
    h.tail.group.ref_height = 4;
    h.mirror_y = 1;
    EXPECT_NEAR(map(h, 0, 0).y, 4, 1e-12);
    EXPECT_NEAR(map(h, 0, 4).y, 0, 1e-12);
}

TEST_F(XformTest, OptionsLeaveOutOffsetsAndMatrices)
{
    DocObject g = make(OBJ_GROUP, 100, 200, 20, 10);
    g.tail.group.ref_width = 10;
    g.tail.group.ref_height = 10;
    g.rotation = 33;
    g.slant = 12;
    DPoint p = map(g, 3, 4, XFA_NO_OFFSET | XFA_NO_MATRIX);
    EXPECT_EQ(p.x, 6.0);
    EXPECT_EQ(p.y, 4.0);
    p = map(g, 3, 4, XFA_NO_MATRIX);
    EXPECT_EQ(p.x, 106.0);
    EXPECT_EQ(p.y, 204.0);
}

TEST_F(XformTest, PerspectiveOnPoints)
{
    DocObject o = make(OBJ_VECTOR, 0, 0, 20, 10);
    Xform xf;
    xform_init(&xf);

    // Both angles 0: the identity; the centre never moves.
    xform_perspective_init(&o, 0, &xf);
    EXPECT_EQ(xf.flags & XF_PERSPECTIVE, XF_PERSPECTIVE);
    EXPECT_EQ(xf.dist[4], 10.0);
    EXPECT_EQ(xf.dist[5], 5.0);
    for (DPoint q : {DPoint{0, 0}, DPoint{10, 20}, DPoint{-3, 7}}) {
        double x, y;
        xform_perspective_point(q.x, q.y, &x, &y, &xf);
        EXPECT_NEAR(x, q.x, 1e-9);
        EXPECT_NEAR(y, q.y, 1e-9);
    }

    struct Case {
        double a_deg, b_deg, px, py, ex, ey;
    } cases[] = {
        // b = 30: depth r = -dx sin b = -5 for dx = 10; x' = 10 + 100 * 10 * cos 30 / 95.
        {0, 30, 20, 5, 10 + 1000 * std::cos(kPi / 6) / 95, 5},
        // a = 30: depth r = -dy sin a = -5 for dy = 10; y' = 5 + 100 * 10 * cos 30 / 95.
        {30, 0, 10, 15, 10, 5 + 1000 * std::cos(kPi / 6) / 95},
        // a = -30: the depth grows instead: y' = 5 + 1000 cos 30 / 105.
        {-30, 0, 10, 15, 10, 5 + 1000 * std::cos(kPi / 6) / 105},
        {45, 60, 10, 5, 10, 5},  // the centre stays
    };
    for (const Case& c : cases) {
        o.persp_angle_a = c.a_deg * kPi / 180;
        o.persp_angle_b = c.b_deg * kPi / 180;
        xform_perspective_init(&o, 0, &xf);
        double x, y;
        xform_perspective_point(c.px, c.py, &x, &y, &xf);
        EXPECT_NEAR(x, c.ex, 1e-8) << c.a_deg << " " << c.b_deg;
        EXPECT_NEAR(y, c.ey, 1e-8) << c.a_deg << " " << c.b_deg;
    }

    // With the offset the centre moves to page coordinates; a group divides
    // the centre x and sin b by its width factor.
    DocObject g = make(OBJ_GROUP, 7, 9, 20, 10);
    g.width_factor = 2.0;
    g.persp_angle_b = kPi / 6;
    xform_perspective_init(&g, 1, &xf);
    EXPECT_NEAR(xf.dist[4], 10.0 / 2 + 7, 1e-12);
    EXPECT_NEAR(xf.dist[5], 5.0 + 9, 1e-12);
    EXPECT_NEAR(xf.dist[1], 0.25, 1e-12);
    xform_perspective_clear(&xf);
    EXPECT_EQ(xf.flags & XF_PERSPECTIVE, 0);
}

TEST_F(XformTest, FourCornersOnPoints)
{
    DocObject o = make(OBJ_VECTOR, 0, 0, 10, 10);
    Xform xf;
    xform_init(&xf);
    // Undistorted corners: the identity on the box.
    o.corners[0] = DPoint{10, 0};
    o.corners[1] = DPoint{10, 10};
    o.corners[2] = DPoint{0, 10};
    o.corners[3] = DPoint{0, 0};
    xform_corners_init(&o, &xf);
    EXPECT_EQ(xf.flags & XF_CORNERS, XF_CORNERS);
    for (DPoint q : {DPoint{0, 0}, DPoint{10, 10}, DPoint{2.5, 7.5}}) {
        double x, y;
        xform_corners_point(q.x, q.y, &x, &y, &xf);
        EXPECT_NEAR(x, q.x, 1e-12);
        EXPECT_NEAR(y, q.y, 1e-12);
    }

    // Top-right corner pulled out to (12, 11), bottom-right down to (10, -1).
    o.corners[1] = DPoint{11, 12};
    o.corners[2] = DPoint{-1, 10};
    xform_corners_init(&o, &xf);
    struct Case {
        double px, py, ex, ey;
    } cases[] = {
        {0, 0, 0, 0},
        {10, 0, 10, -1},
        {0, 10, 0, 10},
        {10, 10, 12, 11},
        // The middle is the mean of the four corners.
        {5, 5, (0 + 12 + 10 + 0) / 4.0, (10 + 11 - 1 + 0) / 4.0},
        // Middle of the right edge: mean of its two corners.
        {10, 5, 11, 5},
    };
    for (const Case& c : cases) {
        double x, y;
        xform_corners_point(c.px, c.py, &x, &y, &xf);
        EXPECT_NEAR(x, c.ex, 1e-12) << c.px << "," << c.py;
        EXPECT_NEAR(y, c.ey, 1e-12) << c.px << "," << c.py;
    }
    xform_corners_clear(&xf);
    EXPECT_EQ(xf.flags & XF_CORNERS, 0);
}

// Every mapping followed by its inverse gives the point back.
TEST_F(XformTest, InverseReturnsThePoint)
{
    const std::vector<DPoint> points = {{0, 0}, {1, 2}, {-3.5, 7.25}, {9.9, 0.1}, {5, 5}, {-20, 40}};

    // Perspective and four-corner distortions on their own.
    DocObject o = make(OBJ_VECTOR, 3, 4, 20, 10);
    Xform xf;
    for (double a : {0.0, 0.3, -0.5, 1.0}) {
        for (double b : {0.0, 0.4, -0.7}) {
            xform_init(&xf);
            o.persp_angle_a = a;
            o.persp_angle_b = b;
            xform_perspective_init(&o, 1, &xf);
            for (DPoint q : points) {
                double x, y, bx, by;
                xform_perspective_point(q.x, q.y, &x, &y, &xf);
                ASSERT_EQ(xform_perspective_inverse(x, y, &bx, &by, &xf), 0);
                EXPECT_NEAR(bx, q.x, 1e-9) << a << " " << b;
                EXPECT_NEAR(by, q.y, 1e-9) << a << " " << b;
            }
        }
    }
    const DPoint quads[][4] = {
        {{10, 0}, {10, 20}, {0, 20}, {0, 0}},   // undistorted
        {{12, 1}, {9, 24}, {-2, 19}, {0, 0}},   // general
        {{10, 5}, {10, 15}, {0, 20}, {0, 0}},   // trapezoid
        {{10, -3}, {14, 20}, {2, 22}, {0, 0}},  // sheared
    };
    for (const auto& q4 : quads) {
        for (int i = 0; i < 4; ++i) o.corners[i] = q4[i];
        xform_init(&xf);
        xform_corners_init(&o, &xf);
        for (DPoint q : points) {
            double x, y, bx, by;
            xform_corners_point(q.x, q.y, &x, &y, &xf);
            ASSERT_EQ(xform_corners_inverse(x, y, &bx, &by, &xf), 0);
            EXPECT_NEAR(bx, q.x, 1e-9);
            EXPECT_NEAR(by, q.y, 1e-9);
        }
    }

    // Whole placements, plain and pre-scaled, with every option.
    struct Placement {
        int32_t type;
        double rotation, slant;
        int16_t mx, my;
        double w, ref_w, h, ref_h, wf;
    } placements[] = {
        {OBJ_VECTOR, 0, 0, 0, 0, 10, 10, 10, 10, 1},   {OBJ_VECTOR, 37, 0, 0, 0, 10, 10, 10, 10, 1},
        {OBJ_TEXT, 123, 20, 1, 0, 10, 10, 10, 10, 1},  {OBJ_LOGO, -45, -30, 1, 1, 10, 10, 10, 10, 1},
        {OBJ_GROUP, 15, 10, 0, 0, 20, 10, 5, 10, 1.5}, {OBJ_GROUP, 200, -25, 1, 0, 8, 16, 30, 12, 1},
        {OBJ_GROUP, 90, 0, 1, 1, 12, 12, 6, 3, 0.75},  {OBJ_DOCREF, 300, 5, 0, 1, 40, 20, 40, 80, 1},
    };
    for (const Placement& pl : placements) {
        DocObject p = make(pl.type, 12.5, -7.25, pl.w, pl.h);
        p.rotation = pl.rotation;
        p.slant = pl.slant;
        p.mirror_x = pl.mx;
        p.mirror_y = pl.my;
        p.width_factor = pl.wf;
        p.frame.right = p.frame.left + pl.w * pl.wf;
        if (pl.type == OBJ_GROUP) {
            p.tail.group.ref_width = pl.ref_w;
            p.tail.group.ref_height = pl.ref_h;
        } else if (pl.type == OBJ_DOCREF) {
            p.tail.docref.ref_width = pl.ref_w;
            p.tail.docref.ref_height = pl.ref_h;
        }
        for (int32_t options :
             {int32_t{0}, int32_t{XFA_NO_OFFSET}, int32_t{XFA_NO_MATRIX}, int32_t{XFA_NO_OFFSET | XFA_NO_MATRIX}}) {
            for (DPoint q : points) {
                double x = q.x, y = q.y;
                xform_apply_point(&doc, &p, &x, &y, options);
                ASSERT_EQ(xform_unapply_point(&doc, &p, &x, &y, options), 0);
                EXPECT_NEAR(x, q.x, 1e-9) << pl.rotation << " options " << options;
                EXPECT_NEAR(y, q.y, 1e-9) << pl.rotation << " options " << options;
            }
        }
    }
}

// A member inside a distorted, scaled and rotated group: the point runs
// through both placements and comes back through both inverses.
TEST_F(XformTest, ChainOfNestedPlacements)
{
    DocObject g = make(OBJ_GROUP, 50, 60, 40, 20);
    g.tail.group.ref_width = 20;
    g.tail.group.ref_height = 20;
    g.rotation = 30;
    g.perspective = 1;
    g.persp_angle_a = 0.2;
    g.persp_angle_b = -0.3;

    DocObject m = make(OBJ_VECTOR, 4, 6, 5, 5);
    m.rotation = -60;
    m.slant = 15;

    for (int distortion = 0; distortion < 3; ++distortion) {
        Xform gx;
        xform_init(&gx);
        if (distortion == 1) {
            xform_perspective_init(&g, 0, &gx);
        } else if (distortion == 2) {
            g.corners[0] = DPoint{20, -2};
            g.corners[1] = DPoint{23, 21};
            g.corners[2] = DPoint{1, 20};
            g.corners[3] = DPoint{0, 0};
            xform_corners_init(&g, &gx);
        }
        int32_t prev = 0;
        xform_push_object(&doc, &g, &gx, &prev);
        EXPECT_EQ(doc.xform.outer, &gx);

        // By hand for the plain case: member placement, then the group's.
        if (distortion == 0) {
            double x = 1, y = 0;
            xform_apply_point(&doc, &m, &x, &y, 0);
            // Member: rotation -60 and slant 15 leave (1, 0) at (cos -60, sin -60) + (4, 6).
            double mx = std::cos(-kPi / 3) + 4, my = std::sin(-kPi / 3) + 6;
            // Group: x doubled, rotated by 30, moved to (50, 60).
            mx *= 2;
            const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
            EXPECT_NEAR(x, c * mx - s * my + 50, 1e-9);
            EXPECT_NEAR(y, s * mx + c * my + 60, 1e-9);
        }

        for (DPoint q : {DPoint{0, 0}, DPoint{1, 2}, DPoint{-2, 3}, DPoint{4.5, -1}}) {
            double x = q.x, y = q.y;
            xform_apply_point(&doc, &m, &x, &y, 0);
            ASSERT_EQ(xform_unapply_point(&doc, &m, &x, &y, 0), 0);
            EXPECT_NEAR(x, q.x, 1e-9) << distortion;
            EXPECT_NEAR(y, q.y, 1e-9) << distortion;
        }
        xform_pop(&doc, &gx, prev);
        EXPECT_EQ(doc.xform.flags, XF_INIT);
        EXPECT_EQ(doc.xform.outer, nullptr);
    }
}

TEST_F(XformTest, PushCarriesThePreparedDistortion)
{
    DocObject o = make(OBJ_VECTOR, 0, 0, 10, 10);
    o.corners[0] = DPoint{10, 0};
    o.corners[1] = DPoint{12, 10};
    o.corners[2] = DPoint{0, 10};
    Xform saved;
    xform_init(&saved);
    xform_corners_init(&o, &saved);
    const Xform prepared = saved;
    int32_t prev = 0;
    xform_push_object(&doc, &o, &saved, &prev);
    EXPECT_EQ(doc.xform.flags & XF_CORNERS, XF_CORNERS);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(doc.xform.dist[i], prepared.dist[i]) << i;
    // The caller's record now holds the previous transform.
    EXPECT_EQ(saved.flags, XF_INIT);
    // The distortion applies inside the chain: the top-right corner of the
    // box goes to the moved corner.
    double x = 10, y = 10;
    xform_apply_point(&doc, &o, &x, &y, XFA_CHAIN_ONLY);
    EXPECT_NEAR(x, 10, 1e-12);
    EXPECT_NEAR(y, 12, 1e-12);
    xform_pop(&doc, &saved, prev);
    EXPECT_EQ(doc.xform.flags, XF_INIT);
}

TEST_F(XformTest, DegenerateCasesAreRefusedByTheInverse)
{
    Xform xf;
    xform_init(&xf);
    DocObject flat = make(OBJ_VECTOR, 0, 0, 10, 0);
    xform_corners_init(&flat, &xf);
    double x, y;
    xform_corners_point(3, 4, &x, &y, &xf);  // a flat box leaves the point
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(xform_corners_inverse(3, 4, &x, &y, &xf), -1);

    // A group with a reference size of zero has no inverse.
    DocObject g = make(OBJ_GROUP, 0, 0, 10, 10);
    g.tail.group.ref_width = 0;
    g.tail.group.ref_height = 10;
    x = 1;
    y = 1;
    EXPECT_EQ(xform_unapply_point(&doc, &g, &x, &y, 0), -1);
    EXPECT_EQ(doc.xform.flags, XF_INIT);
}

}  // namespace
