// Overlap and trapping: two squares in every mode against GEOS union,
// intersection and difference (with the upper square grown or shrunk by
// GEOS's buffer), the overfill, an upper object covering the lower one,
// several colours, a group as the lower object, the dialog, and one undo
// step each.
#include "effects_fixture.h"

#include "core/dlg.h"
#include "document/group.h"
#include "document/select.h"
#include "tools/effdlg.h"
#include "tools/trap.h"

using namespace effects_test;

namespace {

class Trap : public EffectFixture {
  protected:
    GEOSGeometry* square_g(double x, double y, double side)
    {
        return geos.ring_polygon(rect_ring(x, y, x + side, y + side));
    }
    // The lower square (0, 0, 20) and the upper one (10, 10, 20).
    std::pair<DocObject*, DocObject*> two_squares()
    {
        DocObject* lo = square(0, 0, 20, colour_named("Blau", 0xFF));
        DocObject* up = square(10, 10, 20, colour_named("Rot", 0xFF0000));
        sel_add(&doc, up, 0, 0);
        sel_add(&doc, lo, 0, 0);
        return {lo, up};
    }
    GEOSGeometry* buffer_of(GEOSGeometry* g, double d)
    {
        if (d == 0) return g;
        GEOSGeometry* b = buffer(g, d);
        geos.free(g);
        return b;
    }
};

}  // namespace

TEST_F(Trap, TwoSquaresInEveryModeMatchGeos)
{
    struct Case {
        const char* what;
        int16_t ra, rb;
        double distance;
        int objects;  // after the command
    } cases[] = {
        {"Silhouette", 0, 0, 0, 1},    {"Innen", 1, 1, 0, 1},          {"Überlappung", 0, 1, 0, 2},
        {"Überlappung 2", 0, 1, 2, 2}, {"Unterfüllen 2", 0, 1, -2, 2}, {"Überfüllen 0", 1, 0, 0, 2},
        {"Überfüllen 2", 1, 0, -2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [lo, up] = two_squares();
        // b first in the selection: the order of the list decides.
        const std::string before = snapshot();
        OverlapParams p{&doc, c.ra, c.rb, c.distance};
        ASSERT_EQ(trap_apply(&doc, up, lo, &p), 0);
        const auto objs = objects();
        ASSERT_EQ(int(objs.size()), c.objects);
        GEOSGeometry* a = square_g(0, 0, 20);
        GEOSGeometry* b = square_g(10, 10, 20);
        GEOSGeometry* want_lower = nullptr;
        GEOSGeometry* want_upper = nullptr;
        if (c.ra == 0 && c.rb == 0) {
            want_lower = GEOSUnion_r(geos.h(), a, b);
        } else if (c.ra == 1 && c.rb == 1) {
            want_lower = GEOSIntersection_r(geos.h(), a, b);
        } else if (c.ra == 0 || c.distance >= 0) {
            GEOSGeometry* cut = buffer_of(GEOSGeom_clone_r(geos.h(), b), c.distance);
            want_lower = GEOSDifference_r(geos.h(), a, cut);
            geos.free(cut);
        } else {
            want_lower = GEOSDifference_r(geos.h(), a, b);
            GEOSGeometry* grown = buffer_of(GEOSGeom_clone_r(geos.h(), b), -c.distance);
            GEOSGeometry* reach = GEOSIntersection_r(geos.h(), a, grown);
            want_upper = GEOSUnion_r(geos.h(), b, reach);
            geos.free(grown);
            geos.free(reach);
        }
        expect_matches(world_rings(objs[0]), want_lower);
        EXPECT_EQ(objs[0]->color, 0xFFu) << "the lower object keeps its colour";
        if (want_upper) {
            expect_matches(world_rings(objs[1]), want_upper);
        }
        if (c.objects == 2) {
            EXPECT_EQ(objs[1]->color, 0xFF0000u);
        }
        geos.free(a);
        geos.free(b);
        expect_one_undo_step(before);
        for (DocObject* o : objects()) obj_unlink_free(&doc, o, 0, 1);
        undo_destroy(&doc);
        undo_create(&doc);
    }
}

// An upper object covering the lower one removes it ("Überlappung"); in
// the overfill the vanished lower object comes back with undo.
TEST_F(Trap, CoveredLowerObjectGoesAndComesBack)
{
    for (int16_t ra : {0, 1}) {
        SCOPED_TRACE(ra);
        DocObject* lo = square(5, 5, 10);
        DocObject* up = square(0, 0, 20);
        const std::string before = snapshot();
        OverlapParams p{&doc, ra, int16_t(1 - ra), ra ? -1.0 : 0.0};
        ASSERT_EQ(trap_apply(&doc, lo, up, &p), 0);
        ASSERT_EQ(objects().size(), 1u) << "only the upper object is left";
        expect_one_undo_step(before);
        for (DocObject* o : objects()) obj_unlink_free(&doc, o, 0, 1);
        undo_destroy(&doc);
        undo_create(&doc);
    }
}

// A lower object of two colours keeps one layer per colour; an upper one
// of two colours leaves the document unchanged.
TEST_F(Trap, SeveralColours)
{
    DocObject* lo = outline_object({layer_of({rect_ring(0, 0, 10, 10)}, colour_named("Blau", 0xFF)),
                                    layer_of({rect_ring(20, 0, 30, 10)}, colour_named("Gelb", 0xFFFF00))},
                                   0, 0);
    DocObject* up = square(5, 5, 20);
    OverlapParams p{&doc, 0, 1, 0};
    ASSERT_EQ(trap_apply(&doc, lo, up, &p), 0);
    const auto objs = objects();
    ASSERT_EQ(objs.size(), 2u);
    EXPECT_EQ(cnta_layer_count(objs[0]->outline), 2);
    DocObject* two = outline_object({layer_of({rect_ring(0, 0, 10, 10)}, colour_named("Blau", 0xFF)),
                                     layer_of({rect_ring(20, 0, 30, 10)}, colour_named("Gelb", 0xFFFF00))},
                                    -5, -5);
    const std::string before = snapshot();
    EXPECT_EQ(trap_apply(&doc, objs[1], two, &p), TRAP_ERR_UPPER_LAYERS);
    EXPECT_EQ(snapshot(), before);
}

// A group as the lower object: undo brings back the group with its members.
TEST_F(Trap, LowerGroupComesBackWhole)
{
    DocObject* a = square(0, 0, 10);
    DocObject* b = square(12, 0, 10);
    sel_add(&doc, a, 0, 0);
    sel_add(&doc, b, 0, 0);
    ASSERT_EQ(grp_create(&doc, 0, -1), 0);
    DocObject* grp = doc.current_object;
    ASSERT_NE(grp, nullptr);
    DocObject* up = square(5, 5, 20);
    sel_clear(&doc, 0);
    undo_destroy(&doc);
    undo_create(&doc);
    const std::string before = snapshot();
    for (int16_t ra : {0, 1}) {
        SCOPED_TRACE(ra);
        OverlapParams p{&doc, ra, int16_t(1 - ra), ra ? -1.5 : 0.0};
        // Undo brings back new records: the objects are looked up again.
        grp = objects()[0];
        up = objects()[1];
        ASSERT_EQ(trap_apply(&doc, grp, up, &p), 0);
        EXPECT_EQ(objects().size(), 2u);
        ASSERT_EQ(undo_undo(&doc), 0);
        EXPECT_EQ(snapshot(), before) << "group and members restored";
    }
}

// The dialog starts as "Silhouette" with 0; a negative distance is refused
// there; "Unterfüllen" negates the distance; the trapping switches exclude
// each other; a missing working copy cancels with a message.
TEST_F(Trap, Dialog)
{
    auto [lo, up] = two_squares();
    xvt_headless_push_step([](WINDOW dlg) {
        EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, OVERLAP_CTL_SILHOUETTE)));
        EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, OVERLAP_CTL_DISTANCE)));
        xvt_headless_click_id(dlg, OVERLAP_CTL_OVERLAP);
        EXPECT_TRUE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, OVERLAP_CTL_DISTANCE)));
        xvt_headless_type_id(dlg, OVERLAP_CTL_DISTANCE, "-2");
        xvt_headless_click_id(dlg, OVERLAP_CTL_OK);
        EXPECT_TRUE(xvt_vobj_is_valid(dlg)) << "a negative distance is refused";
        xvt_headless_type_id(dlg, OVERLAP_CTL_DISTANCE, "2");
        xvt_headless_click_id(dlg, OVERLAP_CTL_OVERFILL);
        xvt_headless_click_id(dlg, OVERLAP_CTL_UNDERFILL);
        EXPECT_FALSE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, OVERLAP_CTL_OVERFILL)));
        xvt_headless_click_id(dlg, OVERLAP_CTL_OK);
    });
    const int beeps = xvt_headless_beeps();
    ASSERT_EQ(trap_command(&doc, lo, up), 0);
    EXPECT_EQ(xvt_headless_beeps(), beeps + 1);
    auto objs = objects();
    ASSERT_EQ(objs.size(), 2u);
    GEOSGeometry* a = square_g(0, 0, 20);
    GEOSGeometry* hole = square_g(12, 12, 16);
    GEOSGeometry* want = GEOSDifference_r(geos.h(), a, hole);
    expect_matches(world_rings(objs[0]), want);
    geos.free(a);
    geos.free(hole);

    const std::string now = snapshot();
    xvt_headless_clear_shown();
    effdlg_fail_next_copy();
    EXPECT_EQ(trap_command(&doc, objs[0], objs[1]), TRAP_ERR_CANCELLED);
    EXPECT_EQ(snapshot(), now);
    bool told = false;
    for (const XvtShown& s : xvt_headless_shown()) told = told || s.text.find("overlap_dlg_cb") != std::string::npos;
    EXPECT_TRUE(told);
    objs[1]->flags |= OBJF_FITTED;
    EXPECT_EQ(trap_command(&doc, objs[0], objs[1]), TRAP_ERR_REFUSED);
    EXPECT_EQ(trap_command(&doc, objs[0], nullptr), TRAP_ERR_REFUSED);
}

// Between other objects, as in a real drawing (one below, one between the
// two, two above): undo puts both objects back in their places in the list,
// for every mode, whichever is named first.
TEST_F(Trap, UndoKeepsTheOrderAmongOtherObjects)
{
    square(100, 0, 5);
    DocObject* lo = square(0, 0, 20, colour_named("Blau", 0xFF));
    square(200, 0, 5);
    DocObject* up = square(10, 10, 20, colour_named("Rot", 0xFF0000));
    square(300, 0, 5);
    const int32_t lo_id = lo->id, up_id = up->id;
    const std::string before = snapshot();
    struct Case {
        int16_t ra, rb;
        double distance;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, -2}, {1, 0, -2}};
    for (const Case& c : cases)
        for (bool lower_first : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.ra << c.rb << " " << c.distance << " " << lower_first);
            lo = obj_find(&doc, lo_id);
            up = obj_find(&doc, up_id);
            ASSERT_TRUE(lo && up);
            OverlapParams p{&doc, c.ra, c.rb, c.distance};
            ASSERT_EQ(lower_first ? trap_apply(&doc, lo, up, &p) : trap_apply(&doc, up, lo, &p), 0);
            ASSERT_EQ(undo_undo(&doc), 0);
            EXPECT_EQ(snapshot(), before) << "undo restores the document";
        }
}
