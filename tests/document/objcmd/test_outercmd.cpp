// The outer contour: around two overlapping objects and a frame with a
// hole, with and without rounded corners, checked against GEOS's buffer of
// the union of the same outlines; the new object lies below the others,
// in the pen colour, and one undo step takes it away.
#include "objcmd_fixture.h"
#include "tests/support/files.h"

#include "core/appinfo.h"
#include "core/ini.h"
#include "document/outercmd.h"
#include "document/undo.h"
#include "geometry/flatten.h"
#include "geometry/contouter.h"

#include <cstdio>
#include <unistd.h>

using namespace objcmd_test;

namespace {

// Each test gets its own temporary directory and INI file. contour_outer_run takes only the
// document, so a test sets distance, radius and flags by writing through s before the call.
class OuterContour : public ObjFixture {
  protected:
    void SetUp() override
    {
        ObjFixture::SetUp();
        std::string tmpl = test_files::temp_root() + "/outercmdXXXXXX";
        dir_ = mkdtemp(tmpl.data());
        ASSERT_EQ(init_app_record(), 0);
        // The INI file is set before the contour settings are loaded, and the application record
        // comes before both; TearDown takes them down in the opposite order.
        ASSERT_EQ(ini_set_file((dir_ + "/MORVEK7.INI").c_str()), 0);
        ASSERT_EQ(contour_outer_load(), 0);
        s = contour_outer_settings();
    }
    void TearDown() override
    {
        contour_outer_save();
        ini_free_file();
        app_free_record();
        // The file has to go first, because rmdir refuses a directory that is not empty.
        std::remove((dir_ + "/MORVEK7.INI").c_str());
        rmdir(dir_.c_str());
        ObjFixture::TearDown();
    }
    // Returns a new geometry that the caller frees; a negative d shrinks the region. Under the
    // mitre limit of 10 a right angle stays sharp, since its mitre ratio is only about 1.41.
    GEOSGeometry* buffer(const GEOSGeometry* g, double d, int join)
    {
        GEOSBufferParams* bp = GEOSBufferParams_create_r(geos.h());
        GEOSBufferParams_setJoinStyle_r(geos.h(), bp, join);
        GEOSBufferParams_setMitreLimit_r(geos.h(), bp, 10);
        GEOSBufferParams_setQuadrantSegments_r(geos.h(), bp, 64);
        GEOSGeometry* out = GEOSBufferWithParams_r(geos.h(), g, bp, d);
        GEOSBufferParams_destroy_r(geos.h(), bp);
        return out;
    }
    // Two overlapping squares and a frame (a square with a square hole).
    void three_objects()
    {
        // The squares cover 0 to 20 and 10 to 30 on both axes, so their union has an area of 700
        // and two inward corners.
        sel_add(&doc, square(0, 0, 20), 0, 0);
        sel_add(&doc, square(10, 10, 20), 0, 0);
        DocObject* frame = outline_object(
            {layer_of({rect_ring(0, 0, 20, 20), rect_ring(5, 5, 15, 15)}, colour_named("Schwarz", 0))}, 60, 0);
        sel_add(&doc, frame, 0, 0);
    }
    std::vector<DocObject*> objects()
    {
        std::vector<DocObject*> v;
        for (DocObject* o = doc.first_object; o; o = o->next)
            if (!(o->flags & OBJF_MEMBER)) v.push_back(o);
        return v;
    }
    // The rings with their three-point arcs sampled finely.
    static Rings fine(const Rings& rings)
    {
        Rings out;
        for (const Ring& r : rings) {
            PointPool* p = pool_new(int(r.size()));
            for (const PathPoint& q : r) pool_append_point(p, &q);
            FlattenParams req{};
            req.flags = FLAT_ARCS | FLAT_ARC_FIXED;
            req.source = p;
            req.arc_code = PT_LINE;
            req.arc_steps = 3600;
            PointPool* f = pool_flatten(&req);
            out.emplace_back(pool_points(f), pool_points(f) + pool_point_count(f));
            // pool_flatten may hand back the pool it was given, so f is freed only when it differs
            // from p; otherwise p would be freed twice.
            if (f != p) pool_free(f);
            pool_free(p);
        }
        return out;
    }
    OuterContourSettings* s = nullptr;
    std::string dir_;
};

}  // namespace

TEST_F(OuterContour, AroundOverlappingObjectsAndAFrameMatchesGeos)
{
    // A radius of 0.01 with rounding switched on is expected to give the sharp contour, which is
    // why the GEOS side below rounds only above 0.01.
    struct Case {
        const char* what;
        int32_t flags;
        double radius;
    } cases[] = {
        {"sharp corners", 0, 3},
        {"radius too small", KONTOUTS_ROUND, 0.01},
        {"rounded corners", KONTOUTS_ROUND, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        three_objects();
        s->distance = 2;
        s->flags = c.flags;
        s->radius = c.radius;
        ASSERT_EQ(contour_outer_run(&doc), 0);
        const auto objs = objects();
        ASSERT_EQ(objs.size(), 4u);
        DocObject* outer = objs[0];
        EXPECT_TRUE(sel_is_selected(&doc, outer));
        EXPECT_EQ(sel_count(&doc, 0), 1);
        EXPECT_STREQ(outer->color_spec.name, s->pen.name);
        const Rings got = drawn(outer);
        EXPECT_EQ(got.size(), 2u) << "the hole never reaches the outer contour";
        // GEOS: the union of the outer rings, buffered with mitred corners,
        // then opened and closed by the radius when rounded (the frame lies
        // far enough away that the closing does not bridge the gap).
        GEOSGeometry* a = geos.ring_polygon(rect_ring(0, 0, 20, 20));
        GEOSGeometry* b = geos.ring_polygon(rect_ring(10, 10, 30, 30));
        GEOSGeometry* f = geos.ring_polygon(rect_ring(60, 0, 80, 20));
        GEOSGeometry* ab = GEOSUnion_r(geos.h(), a, b);
        GEOSGeometry* all = GEOSUnion_r(geos.h(), ab, f);
        GEOSGeometry* want = buffer(all, 2, GEOSBUF_JOIN_MITRE);
        // Shrinking and growing back rounds the outward corners; growing and then shrinking rounds
        // the inward ones. The gap from 30 to 60 is 26 wide after the offset of 2 on both sides,
        // and growing by 3 still leaves 20.
        if (c.flags && c.radius > 0.01) {
            GEOSGeometry* in = buffer(want, -c.radius, GEOSBUF_JOIN_ROUND);
            GEOSGeometry* open = buffer(in, c.radius, GEOSBUF_JOIN_ROUND);
            GEOSGeometry* grow = buffer(open, c.radius, GEOSBUF_JOIN_ROUND);
            geos.free(want);
            want = buffer(grow, -c.radius, GEOSBUF_JOIN_ROUND);
            geos.free(in), geos.free(open), geos.free(grow);
        }
        GEOSGeometry* have = geos.parity_region(fine(got));
        const double want_area = geos.area(want);
        // In the sharp case the two offset squares of 24 by 24 share 14 by 14, giving 956, and the
        // frame adds 576: 1532 in all. The areas may then differ by about 0.31 and the regions by
        // about 0.15.
        EXPECT_NEAR(geos.area(have), want_area, 0.02 * want_area / 100);
        EXPECT_LT(geos.xor_area(have, want), 1e-4 * want_area);
        for (GEOSGeometry* g : {a, b, f, ab, all, want, have}) geos.free(g);
        ASSERT_EQ(undo_undo(&doc), 0);
        EXPECT_EQ(objects().size(), 3u) << "one undo step removes it";
        // objects() returns a copy of the list, so unlinking does not disturb the loop, and the
        // next case starts with an empty document.
        for (DocObject* o : objects()) obj_unlink_free(&doc, o, 0, 1);
    }
}

TEST_F(OuterContour, NothingSelectedAndCancelledDialog)
{
    EXPECT_EQ(contour_outer_run(&doc), OUTER_ERR_SELECTION);
    EXPECT_EQ(contour_outer_cmd(&doc), OUTER_ERR_SELECTION);
    sel_add(&doc, square(0, 0, 10), 0, 0);
    s->distance = 4;
    // The step is queued before the command because the dialog runs inside it. The typed 9 differs
    // from the stored 4, so a cancel that kept it would show.
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, OUTER_CTL_DISTANCE, "9");
        xvt_headless_click_id(dlg, OUTER_CTL_CANCEL);
    });
    EXPECT_EQ(contour_outer_cmd(&doc), -20);
    EXPECT_EQ(s->distance, 4) << "cancel keeps the settings";
    EXPECT_EQ(objects().size(), 1u);
    xvt_headless_push_step([](WINDOW dlg) {
        // The decimal comma is accepted: 1,5 arrives in the settings as 1.5.
        xvt_headless_type_id(dlg, OUTER_CTL_DISTANCE, "1,5");
        xvt_headless_click_id(dlg, OUTER_CTL_ROUND);
        xvt_headless_type_id(dlg, OUTER_CTL_RADIUS, "1");
        xvt_headless_click_id(dlg, OUTER_CTL_OK);
    });
    EXPECT_EQ(contour_outer_cmd(&doc), 0);
    EXPECT_EQ(s->distance, 1.5);
    EXPECT_EQ(s->radius, 1.0);
    EXPECT_EQ(s->flags & KONTOUTS_ROUND, KONTOUTS_ROUND);
    EXPECT_EQ(objects().size(), 2u);
}
