// Slicing: the generators' shapes (stripes from 10 % to 90 %, rings about
// a centre inside and outside the frame, the two straight cuts of one
// generator), their refusals, the object minus or inside the pattern
// against GEOS on the same shapes, BiColor, the dialog and one undo step.
#include "effects_fixture.h"

#include "core/dlg.h"
#include "document/select.h"
#include "geometry/layerops.h"
#include "tools/effdlg.h"
#include "tools/effgeom.h"
#include "tools/slice.h"

using namespace effects_test;

namespace {

// Exercises slicing at three depths: the pattern generators called directly on a 100 by 100 frame,
// the cut applied to document objects and compared with GEOS, and the whole command driven through
// a scripted dialog. Tests below the dialog start from a pattern row's defaults and override only
// the values they are about. The current settings are shared between tests, because a confirmed
// dialog writes to them, so they are reset during set-up. Generated layers belong to the caller
// and are freed once their points have been read.
class Slice : public EffectFixture {
  protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        // The dialog test leaves row 1 with n = 4 behind; without the reset, a test running after
        // it would inherit these values.
        slice_reset_settings();
    }
    SliceSettings row(int r)
    {
        // Works on a copy, so overriding a parameter in a test never changes the shared settings.
        // The gap, colour and invert values come from the reset state.
        SliceSettings s = *slice_settings();
        s.pattern = r;
        for (int i = 0; i < SLICE_PARAMS; ++i) s.params[i] = slice_pattern_row(r)->defaults[i];
        return s;
    }
    // The generated pattern over the frame, flattened as the command does.
    Rings pattern_of(const SliceFrame& f, const SliceSettings& s)
    {
        PathLayer* p = nullptr;
        // The ASSERT macros need a function returning void, so a failure is only recorded here and
        // the null check below ends the helper with no rings.
        EXPECT_EQ(slice_run_generator(&f, &s, 0, &p), 0);
        Rings out;
        if (!p) return out;
        // Must come before the points are copied: the GEOS regions are built from straight edges,
        // so curves have to become vertices first.
        effgeom_flatten_orient(p);
        for (int i = 0; i < layr_pool_count(p); ++i) {
            PointPool* q = layr_pool(p, i);
            // Copies the points, so the rings stay valid after the layer is freed.
            out.emplace_back(pool_points(q), pool_points(q) + pool_point_count(q));
        }
        layr_free(p);
        return out;
    }
};

const SliceFrame kSquare{100, 0, 0, 100, 0, 0, 0};

}  // namespace

TEST_F(Slice, StripesFromTenToNinetyPercent)
{
    PathLayer* p = nullptr;
    SliceSettings s = row(0);
    ASSERT_EQ(slice_run_generator(&kSquare, &s, 0, &p), 0);
    // One closed pool per stripe: row 0 starts with n = 10.
    ASSERT_EQ(layr_pool_count(p), 10);
    double lo = 1e9, hi = -1e9, xl = 1e9, xr = -1e9;
    for (int i = 0; i < layr_pool_count(p); ++i)
        for (int k = 0; k < pool_point_count(layr_pool(p, i)); ++k) {
            const PathPoint q = pool_points(layr_pool(p, i))[k];
            lo = std::min(lo, q.y), hi = std::max(hi, q.y), xl = std::min(xl, q.x), xr = std::max(xr, q.x);
        }
    EXPECT_NEAR(lo, 10, 1e-9);
    EXPECT_NEAR(hi, 90, 1e-9);
    // The larger side is 100, so the stripes overhang by 5 on both sides, from -5 to 105. Only the
    // y range is held within 10 to 90.
    EXPECT_NEAR(xl, -5, 1e-9) << "5 % of the larger side beyond the frame";
    EXPECT_NEAR(xr, 105, 1e-9);
    layr_free(p);
}

TEST_F(Slice, RingsStartAtTheCentreOrTheNearestCorner)
{
    // Five rings have two circles each, but one starting at the centre has no inner circle, which
    // gives 9 pools instead of 10. For a centre at (150, 50) the nearest corner is (100, 0) or
    // (100, 100), so the first radius is hypot(50, 50), about 70.7. A radius of -1 skips that
    // check.
    struct Case {
        const char* what;
        double mx, my;
        int pools;
        double first_radius;  // of the first circle
    } cases[] = {
        {"centre inside", 50, 50, 2 * 5 - 1, -1},
        {"centre outside", 150, 50, 2 * 5, std::hypot(50.0, 50.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SliceSettings s = row(1);
        s.params[1] = c.mx;
        s.params[2] = c.my;
        PathLayer* p = nullptr;
        ASSERT_EQ(slice_run_generator(&kSquare, &s, 0, &p), 0);
        EXPECT_EQ(layr_pool_count(p), c.pools);
        if (c.first_radius > 0) {
            const PathPoint q = pool_points(layr_pool(p, 0))[0];
            EXPECT_NEAR(std::hypot(q.x - 150, q.y - 50), c.first_radius, 1e-9);
        }
        layr_free(p);
    }
}

TEST_F(Slice, StraightCutsShareOneGenerator)
{
    EXPECT_EQ(slice_pattern_row(2)->generator, slice_pattern_row(3)->generator);
    for (int r : {2, 3}) {
        SCOPED_TRACE(r);
        SliceSettings s = row(r);
        PathLayer* p = nullptr;
        ASSERT_EQ(slice_run_generator(&kSquare, &s, 0, &p), 0);
        // The checks below pick points by index, so they depend on the order in which the
        // generator emits the corners, not just on the shape. A different starting corner would
        // fail them.
        const PathPoint* q = pool_points(layr_pool(p, 0));
        if (r == 2) {  // across the height: 40 % at the left, 60 % at the right
            EXPECT_NEAR(q[1].y, 40, 1e-9);
            EXPECT_NEAR(q[2].y, 60, 1e-9);
        } else {  // across the width: 40 % at the bottom, 60 % at the top
            EXPECT_NEAR(q[2].x, 60, 1e-9);
            EXPECT_NEAR(q[3].x, 40, 1e-9);
        }
        layr_free(p);
    }
}

TEST_F(Slice, ParametersAndGapsRefused)
{
    // The expected code names the offending slot: SLICE_ERR_PARAM minus the slot number, so slot 7
    // gives SLICE_ERR_PARAM - 7 and slot 0 the plain code. For ten stripes on this frame the
    // widest gap accepted lies between 6.5 and 7.
    struct Case {
        const char* what;
        int row, slot;
        double value, gap;
        int code;
    } cases[] = {
        {"n = 1 stripes", 0, 0, 1, 0, SLICE_ERR_PARAM},
        {"n = 1 rings", 1, 0, 1, 0, SLICE_ERR_PARAM},
        {"angle above 1000", 0, 1, 1000.5, 0, SLICE_ERR_PARAM - 1},
        {"ratio above 1000", 1, 7, 2000, 0, SLICE_ERR_PARAM - 7},
        {"bent my above 1000", 4, 3, 1001, 0, SLICE_ERR_PARAM - 3},
        {"gap wider than the stripes", 0, 0, 10, 7, SLICE_ERR_GAP},
        {"gap wider than the frame", 0, 4, 1, 60, SLICE_ERR_GAP},
        {"fitting gap", 0, 0, 10, 6.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SliceSettings s = row(c.row);
        s.params[c.slot] = c.value;
        s.gap = c.gap;
        PathLayer* p = nullptr;
        EXPECT_EQ(slice_run_generator(&kSquare, &s, 0, &p), c.code);
        // Only the accepted case must yield a layer, so the pointer is tested before freeing.
        if (p) layr_free(p);
    }
}

TEST_F(Slice, ObjectsCutByThePatternMatchGeos)
{
    struct Case {
        const char* what;
        Rings shape;
        int row;
        bool invert;
    } cases[] = {
        {"L minus stripes", shape_l(), 0, false},
        {"L inside stripes", shape_l(), 0, true},
        {"ring minus rings", shape_ring(), 1, false},
        {"letter minus the bent cut", shape_letter(), 4, false},
        {"letter inside the straight cut", shape_letter(), 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocObject* o = object_of(c.shape);
        sel_add(&doc, o, 1, 0);
        SliceSettings s = row(c.row);
        s.invert = c.invert;
        SliceFrame f{};
        ASSERT_TRUE(slice_frame_of(&doc, &f));
        // Built before the cut with the same frame and settings, so the comparison tests the
        // cutting and not the generator's own shapes.
        const Rings pattern = pattern_of(f, s);
        const std::string before = snapshot();
        ASSERT_EQ(slice_apply(&doc, o, &s), 0);
        const auto objs = objects();
        // The result stays one object, even where the pattern splits it into separate pieces.
        ASSERT_EQ(objs.size(), 1u);
        GEOSGeometry* a = region(c.shape);
        GEOSGeometry* b = region(pattern);
        GEOSGeometry* want = c.invert ? GEOSIntersection_r(geos.h(), a, b) : GEOSDifference_r(geos.h(), a, b);
        expect_matches(world_rings(objs[0]), want);
        geos.free(a);
        geos.free(b);
        expect_one_undo_step(before);
        // Empties the document and starts a fresh undo log, so the next case again finds one
        // object and one step. The objects are looked up anew because undo brings back new
        // records.
        for (DocObject* x : objects()) obj_unlink_free(&doc, x, 0, 1);
        undo_destroy(&doc);
        undo_create(&doc);
    }
}

// BiColor: a second object in the second colour fills the pattern within
// the outline (its hole filled); one undo step takes both away.
TEST_F(Slice, BiColorSecondObject)
{
    DocObject* o = object_of(shape_ring());
    sel_add(&doc, o, 1, 0);
    SliceSettings s = row(0);
    s.bicolor = 1;
    s.colour = 0xFF0000;
    SliceFrame f{};
    ASSERT_TRUE(slice_frame_of(&doc, &f));
    const Rings pattern = pattern_of(f, s);
    const std::string before = snapshot();
    ASSERT_EQ(slice_apply(&doc, o, &s), 0);
    const auto objs = objects();
    ASSERT_EQ(objs.size(), 2u);
    EXPECT_EQ(objs[1]->color, 0xFF0000u);
    // Takes only the outer ring; with the hole included, the expected second colour would be
    // missing there.
    GEOSGeometry* full = region({shape_ring()[0]});
    GEOSGeometry* b = region(pattern);
    expect_matches(world_rings(objs[1]), GEOSIntersection_r(geos.h(), full, b));
    geos.free(full);
    geos.free(b);
    expect_one_undo_step(before);
}

// First use: row 0 with its defaults; the scroll bar changes the row and
// takes its defaults; "n =" 1 is refused on field 12; cancel changes
// nothing; confirmed values are shown by the next use; a missing working
// copy cancels.
TEST_F(Slice, Dialog)
{
    DocObject* o = object_of(shape_square());
    sel_add(&doc, o, 1, 0);
    const std::string before = snapshot();
    // Feeds the callback a hand-made scroll event; one line down moves from row 0 to row 1.
    auto to_rings = [](WINDOW dlg) {
        EVENT ev{};
        ev.type = E_CONTROL;
        ev.v.ctl.id = SLICE_CTL_ROW;
        ev.v.ctl.ci.type = WC_HSCROLL;
        ev.v.ctl.ci.v.scroll.what = SC_LINE_DOWN;
        slice_dlg_cb(dlg, &ev);
    };
    // Steps are queued before the command, which runs them once its dialog is open.
    xvt_headless_push_step([&](WINDOW dlg) {
        EXPECT_NEAR(dlg_get_double(dlg, SLICE_CTL_PARAM), 10, 1e-9);
        // Field SLICE_CTL_PARAM + i shows slot i. Slot 7 is used by the rings but not by the
        // stripes, so it is enabled only after the row changes.
        EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, SLICE_CTL_PARAM + 7)));
        to_rings(dlg);
        EXPECT_NEAR(dlg_get_double(dlg, SLICE_CTL_PARAM + 1), 50, 1e-9) << "the rings' defaults";
        EXPECT_TRUE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, SLICE_CTL_PARAM + 7)));
        xvt_headless_click_id(dlg, SLICE_CTL_CANCEL);
    });
    EXPECT_EQ(slice_command(&doc, o), SLICE_ERR_CANCELLED);
    EXPECT_EQ(snapshot(), before);
    // A pattern of -1 means nothing has been confirmed yet; the next dialog then opens on row 0.
    EXPECT_EQ(slice_settings()->pattern, -1) << "a cancel keeps the settings";

    xvt_headless_push_step([&](WINDOW dlg) {
        EXPECT_NEAR(dlg_get_double(dlg, SLICE_CTL_PARAM), 10, 1e-9) << "row 0 again";
        to_rings(dlg);
        xvt_headless_type_id(dlg, SLICE_CTL_PARAM, "1");
        xvt_headless_click_id(dlg, SLICE_CTL_OK);
        EXPECT_TRUE(xvt_vobj_is_valid(dlg)) << "n = 1 refused";
        // Preview checks the values as OK does, so n = 1 beeps a second time, which makes the two
        // beeps expected below.
        xvt_headless_click_id(dlg, SLICE_CTL_PREVIEW);
        xvt_headless_type_id(dlg, SLICE_CTL_PARAM, "4");
        xvt_headless_click_id(dlg, SLICE_CTL_PREVIEW);
        xvt_headless_click_id(dlg, SLICE_CTL_OK);
    });
    const int beeps = xvt_headless_beeps();
    ASSERT_EQ(slice_command(&doc, o), 0);
    EXPECT_EQ(xvt_headless_beeps(), beeps + 2);
    EXPECT_EQ(slice_settings()->pattern, 1);
    EXPECT_EQ(slice_settings()->params[0], 4);
    EXPECT_EQ(objects().size(), 1u);
    // The successful preview before OK must leave no undo step of its own.
    expect_one_undo_step(before);

    const std::string now = snapshot();
    xvt_headless_push_step([](WINDOW dlg) {
        EXPECT_NEAR(dlg_get_double(dlg, SLICE_CTL_PARAM), 4, 1e-9) << "the values of the run";
        xvt_headless_click_id(dlg, SLICE_CTL_CANCEL);
    });
    EXPECT_EQ(slice_command(&doc, doc.first_object), SLICE_ERR_CANCELLED);
    // No dialog step is queued here, since the command gives up before one is needed and returns
    // the same code as a user's cancel.
    effdlg_fail_next_copy();
    EXPECT_EQ(slice_command(&doc, doc.first_object), SLICE_ERR_CANCELLED);
    EXPECT_EQ(snapshot(), now);

    // Refusals: a beep each, no dialog.
    const int before_beeps = xvt_headless_beeps();
    doc.first_object->opmask |= OPM_SLICE;
    EXPECT_EQ(slice_command(&doc, doc.first_object), SLICE_ERR_REFUSED);
    // Cleared again so that the next refusal can only come from the fitted flag.
    doc.first_object->opmask &= ~uint32_t(OPM_SLICE);
    doc.first_object->flags |= OBJF_FITTED;
    EXPECT_EQ(slice_command(&doc, doc.first_object), SLICE_ERR_REFUSED);
    EXPECT_EQ(slice_command(&doc, nullptr), SLICE_ERR_REFUSED);
    EXPECT_EQ(xvt_headless_beeps(), before_beeps + 3);
}
