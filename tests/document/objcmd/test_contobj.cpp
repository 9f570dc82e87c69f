// The contour attribute drawn by the render stage: the own outline kept or
// left out, one contour per distance on the side the distance gives (the
// same visual side for a mirrored object), and the order of the distances.
#include "objcmd_fixture.h"

#include "document/contobj.h"
#include "document/outlinecmd.h"

#include <cstdlib>

using namespace objcmd_test;

namespace {

class ContourAttribute : public ObjFixture {};

}  // namespace

TEST_F(ContourAttribute, RenderStageDrawsTheContoursOfTheDistances)
{
    struct Case {
        const char* what;
        std::vector<double> dist;
        int16_t keep_own;
        int16_t mirror_x;
        Rings expected;
        uint32_t flags2 = 0;
    } cases[] = {
        {"one contour with the outline", {2}, 1, 0, {rect_ring(10, 10, 20, 20), rect_ring(12, 12, 18, 18)}},
        {"the contour alone", {2}, 0, 0, {rect_ring(12, 12, 18, 18)}},
        {"a negative distance lies outside", {-2}, 0, 0, {rect_ring(8, 8, 22, 22)}},
        {"mirrored: the same side", {2}, 0, 1, {rect_ring(12, 12, 18, 18)}},
        {"five distances",
         {1, 2, 3, 4, -1},
         0,
         0,
         {rect_ring(11, 11, 19, 19), rect_ring(12, 12, 18, 18), rect_ring(13, 13, 17, 17), rect_ring(14, 14, 16, 16),
          rect_ring(9, 9, 21, 21)}},
        // The square's path runs counter-clockwise: its contour's loops
        // run so too, and merged they stay.
        {"merged", {2}, 0, 0, {rect_ring(12, 12, 18, 18)}, CONT_MERGE},
        {"merged, outside", {-2}, 0, 0, {rect_ring(8, 8, 22, 22)}, CONT_MERGE},
        {"merged, mirrored", {2}, 0, 1, {rect_ring(12, 12, 18, 18)}, CONT_MERGE},
        {"loop direction, mirrored", {-2}, 0, 1, {rect_ring(12, 12, 18, 18)}, CONT_LOOP_DIRECTION},
        {"merged, loop direction, mirrored", {-2}, 0, 1, {rect_ring(12, 12, 18, 18)}, CONT_MERGE | CONT_LOOP_DIRECTION},
    };
    doc.view_flags |= VIEW_AUX_CONTOURS;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocObject* o = square(10, 10, 10);
        o->contour_on = 1;
        o->contour_mode = c.keep_own;
        o->mirror_x = c.mirror_x;
        o->flags2 |= c.flags2;
        for (size_t i = 0; i < c.dist.size(); ++i) o->contour_dist[i] = c.dist[i];
        recompute(&doc, o);
        const Rings got = drawn(o);
        EXPECT_EQ(got.size(), c.expected.size());
        // Each expected ring on its own: the drawn ring closest to it.
        for (const Ring& want : c.expected) {
            double best = 1e9;
            for (const Ring& r : got) best = std::min(best, xor_area({r}, {want}));
            EXPECT_LT(best, 1e-6);
        }
        obj_unlink_free(&doc, o, 0, 1);
    }
}

TEST_F(ContourAttribute, NoContainerAndDistanceOrder)
{
    DocObject* o = square(0, 0, 5);
    EXPECT_EQ(contour_object_outlines(&doc, o, nullptr, 0, 0), -10);
    double d[5] = {0.0005, 3, 0, -1, 2};
    std::qsort(d, 5, sizeof(double), contour_distance_compare);
    const double want[5] = {-1, 2, 3, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d[i], want[i]) << i;
}

// Dialog 136: the typed distances sorted into the object under one undo
// record, the switches' rules, and an object that refuses contours.
TEST_F(ContourAttribute, DialogStoresSortedDistancesAndSwitches)
{
    DocObject* o = square(0, 0, 10);
    o->contour_mode = 1;
    o->contour_corner_angle = 30;
    o->contour_corner_limit = 0;
    sel_add(&doc, o, 1, 0);
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_click_id(dlg, CONTDLG_ADDITIONAL);  // on: distances enabled
        xvt_headless_type_id(dlg, 4, "3");
        xvt_headless_type_id(dlg, 5, "0");
        xvt_headless_type_id(dlg, 6, "1,5");
        xvt_headless_click_id(dlg, CONTDLG_OWN);  // own outline off
        xvt_headless_click_id(dlg, CONTDLG_CORNERS);
        xvt_headless_type_id(dlg, CONTDLG_ANGLE, "95");  // clamped to 80
        xvt_headless_click_id(dlg, CONTDLG_MERGE);
        xvt_headless_click_id(dlg, CONTDLG_OK);
    });
    EXPECT_EQ(contour_object_dlg(&doc), 1);
    const double want[5] = {1.5, 3, 0, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(o->contour_dist[i], want[i]) << i;
    EXPECT_EQ(o->contour_on, 1);
    EXPECT_EQ(o->contour_mode, 0);
    EXPECT_EQ(o->contour_corner_limit, 1);
    EXPECT_EQ(o->contour_corner_angle, 80);
    EXPECT_EQ(o->flags2 & 0x30u, 0x20u);
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_EQ(o->contour_on, 0) << "one undo step restores the attribute";

    // Turning the additional contours off keeps the own outline on; all
    // distances zero switch the contours off.
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_click_id(dlg, CONTDLG_OWN);  // cannot go off without contours
        xvt_headless_click_id(dlg, CONTDLG_OK);
    });
    EXPECT_EQ(contour_object_dlg(&doc), 1);
    EXPECT_EQ(o->contour_on, 0);
    EXPECT_EQ(o->contour_mode, 1);

    o->opmask |= OPM_CONTOUR;
    EXPECT_EQ(contour_object_dlg(&doc), 0) << "refused without a dialog";
    EXPECT_EQ(xvt_headless_steps_left(), 0);
}
