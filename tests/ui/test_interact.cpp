// Dragging the handles of an object: scaling, rotation, slant, arc bend and
// four-corner distortion, played through a document window's event handler;
// the rotated outline compared with GEOS.
#include <geos_c.h>

#include <cstdarg>
#include <sstream>

#include "drag_fixture.h"
#include "document/xform.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "text/textscale.h"
#include "ui/interact.h"

using namespace drag_test;

namespace {

class Interact : public DragTest {
  protected:
    DocObject* o = nullptr;  // 40..80 x 40..60 mm

    void SetUp() override
    {
        DragTest::SetUp();
        o = add_object(d, {box(40, 40, 80, 60)}, 0xFF0000);
        ASSERT_NE(o, nullptr);
        repaint(d);
        select_only(o);
    }

    // Drags handle h of the current object by (dh, dv) pixels with the
    // tool: past the click slop, then in steps.
    void drag_handle(int32_t tool, int h, int dh, int dv, bool shift = false, bool control = false)
    {
        d->tool = tool;
        const PNT from = view_world_to_window(d, &o->handles[h]);
        mouse(E_MOUSE_DOWN, from);
        ASSERT_EQ(d->hit_handle, h);
        for (int i = 1; i <= 5; ++i) mouse(E_MOUSE_MOVE, shifted(from, dh * i / 5, dv * i / 5), shift, control);
        mouse(E_MOUSE_UP, shifted(from, dh, dv), shift, control);
        ASSERT_EQ(d->interaction, IA_NONE);
    }
    int steps() const { return d->undo ? d->undo->count : 0; }
};

bool same_frame(const DRect& a, const DRect& b)
{
    return std::fabs(a.top - b.top) < 1e-9 && std::fabs(a.left - b.left) < 1e-9 &&
           std::fabs(a.bottom - b.bottom) < 1e-9 && std::fabs(a.right - b.right) < 1e-9;
}

// Corners keep the proportions along the dominant axis and never turn the
// frame inside out; edges move one side. One undo step each, redone
// exactly; a drag that leaves the frame as it was leaves no step.
TEST_F(Interact, ScalingByHandles)
{
    struct Case {
        const char* what;
        int handle, dh, dv;
        bool unchanged;
    };
    const Case cases[] = {
        {"bottom-right corner, mostly right", 4, 60, 10, false},
        {"top-left corner, mostly up", 0, 5, -40, false},
        {"top-left dragged past the opposite corner", 0, 400, 200, true},
        {"right edge", 3, 50, 30, false},
        {"top edge", 1, 20, -30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DRect before = o->frame;
        const double w = before.right - before.left, h = before.top - before.bottom;
        const int n = steps();
        drag_handle(TOOL_SELECT, c.handle, c.dh, c.dv);
        const DRect after = o->frame;
        const double w2 = after.right - after.left, h2 = after.top - after.bottom;
        // one step each; a drag that changes nothing is none
        EXPECT_EQ(steps(), c.unchanged ? n : n + 1);
        if (c.unchanged) {
            EXPECT_TRUE(same_frame(after, before));
        } else if (c.handle % 2 == 0) {
            EXPECT_NEAR(w2 / h2, w / h, 1e-9);
            EXPECT_GT(std::fabs(w2 - w), 1.0);
            // The opposite corner stays.
            if (c.handle == 4) {
                EXPECT_NEAR(after.left, before.left, 1e-9);
                EXPECT_NEAR(after.top, before.top, 1e-9);
            } else {
                EXPECT_NEAR(after.right, before.right, 1e-9);
                EXPECT_NEAR(after.bottom, before.bottom, 1e-9);
            }
        } else if (c.handle == 3) {
            EXPECT_NEAR(h2, h, 1e-9);
            EXPECT_NEAR(after.left, before.left, 1e-9);
            EXPECT_GT(w2, w + 5);
        } else {
            EXPECT_NEAR(w2, w, 1e-9);
            EXPECT_NEAR(after.bottom, before.bottom, 1e-9);
            EXPECT_GT(h2, h + 5);
        }
        undo_undo(d);
        EXPECT_TRUE(same_frame(o->frame, before));
        undo_redo(d);
        EXPECT_TRUE(same_frame(o->frame, after));
        undo_undo(d);
    }
}

// An edge dragged far enough to push the width factor past 10 stops where
// it is exactly 10: for a vector object and for a text.
TEST_F(Interact, EdgeStopsAtWidthFactorTen)
{
    // Vector object: 40 wide, 20 high; the right edge 500 mm further.
    d->rubber_band = DRect{50, 80, 50, 80};
    d->pointer = DPoint{50, 580};
    d->hit_handle = 3;
    view_scale_begin(d, o);
    ASSERT_EQ(d->interaction, IA_SCALE);
    view_scale_track(d, o);
    EXPECT_NEAR(o->frame.right - o->frame.left, 400.0, 1e-9);
    view_scale_end(d, o);
    EXPECT_NEAR(o->width_factor, 10.0, 1e-9);
    EXPECT_NEAR(o->height, 20.0, 1e-9);

    // A one-line text, 10 high and 50 wide, whose frame is its character
    // height: the top edge pushed down to 0.5 mm of height.
    DocObject t{};
    t.type = OBJ_TEXT;
    t.height = 10;
    t.width = 50;
    t.width_factor = 1;
    t.tail.text.line_count = 1;
    t.tail.text.top_factor = 0.8;
    t.tail.text.bottom_factor = -0.2;
    t.tail.text.line_spacing = 12;
    const DRect saved{8, 0, -2, 50};
    d->rubber_band = DRect{8, 25, 8, 25};
    d->pointer = DPoint{-1.5, 25};
    const DRect f = view_scale_frame(d, &t, saved, 1);
    EXPECT_NEAR(f.top, -1.0, 1e-9);
    EXPECT_NEAR(f.bottom, -2.0, 1e-9);
    text_scale_to_frame(&t, saved, f, 1, 0);
    EXPECT_NEAR(t.height, 1.0, 1e-9);
    EXPECT_NEAR(t.width_factor, 10.0, 1e-9);
    EXPECT_NEAR(t.tail.text.line_spacing, 1.2, 1e-9);
}

// A frame whose corner is dragged while the object refuses to be scaled
// through zero keeps its start frame too.
TEST_F(Interact, RefusedOperationsBeepAndChangeNothing)
{
    struct Case {
        const char* what;
        uint32_t opmask;
        void (*begin)(DocContext*, DocObject*);
        int handle;
    };
    const Case cases[] = {
        {"rotation", OPM_ROTATE, view_rotate_begin, 2},
        {"slant", OPM_SLANT, view_slant_begin, 1},
        {"arc", OPM_NOARC, view_arc_begin, 2},
        {"four corners", OPM_DISTORT, view_corners_begin, 2},
        {"perspective", OPM_PERSPECTIVE, view_perspective_begin, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        o->opmask = c.opmask;
        d->hit_handle = c.handle;
        const int beeps = xvt_headless_beeps();
        const int n = steps();
        c.begin(d, o);
        EXPECT_EQ(d->interaction, IA_NONE);
        EXPECT_EQ(xvt_headless_beeps(), beeps + 1);
        EXPECT_EQ(steps(), n);
    }
    o->opmask = 0;
}

// Locked objects: no begin takes them.
TEST_F(Interact, LockedObjectsAreNeverTransformed)
{
    o->flags |= OBJF_LOCKED;
    d->hit_handle = 2;
    for (auto begin : {view_scale_begin, view_rotate_begin, view_slant_begin, view_arc_begin, view_corners_begin,
                       view_perspective_begin}) {
        begin(d, o);
        EXPECT_EQ(d->interaction, IA_NONE);
    }
    o->flags &= ~OBJF_LOCKED;
}

// The rotation steps by 0.1 degree without snap, by the angle snap with
// it, by 45 degrees with Shift; Control leaves the object and adds a
// rotated copy.
TEST_F(Interact, RotationSteps)
{
    struct Case {
        const char* what;
        bool snap, shift, control;
        double step;
    };
    const Case cases[] = {
        {"no snap", false, false, false, 0.1},
        {"snap 15", true, false, false, 15},
        {"Shift", false, true, false, 45},
        {"Control: copy", false, false, true, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.snap)
            d->view_flags |= VIEW_SNAP;
        else
            d->view_flags &= ~uint32_t(VIEW_SNAP);
        d->view.angle_snap = 15;
        select_only(o);
        const int count = d->object_count;
        const double x = o->x, y = o->y;
        drag_handle(TOOL_ROTATE, 2, -37, -61, c.shift, c.control);
        DocObject* r = c.control ? d->last_object : o;
        if (c.control) {
            EXPECT_EQ(d->object_count, count + 1);
            EXPECT_EQ(o->rotation, 0.0);
            EXPECT_EQ(o->x, x);
            EXPECT_EQ(o->y, y);
        }
        ASSERT_NE(r->rotation, 0.0);
        EXPECT_NEAR(std::remainder(r->rotation, c.step), 0.0, 1e-6) << r->rotation;
        undo_undo(d);
        EXPECT_EQ(d->object_count, count);
        EXPECT_EQ(o->rotation, 0.0);
        EXPECT_NEAR(o->x, x, 1e-12);
        EXPECT_NEAR(o->y, y, 1e-12);
    }
    d->view_flags &= ~uint32_t(VIEW_SNAP);
}

// GEOS as the judge: the outline after a rotation drag is the original
// outline turned about the pivot (the centre of the selection's box).
void geos_notice(const char*, ...) {}

struct Turn {
    double cx, cy, c, s;
};
int turn_point(double* x, double* y, void* user)
{
    const Turn* t = static_cast<const Turn*>(user);
    const double dx = *x - t->cx, dy = *y - t->cy;
    *x = t->cx + t->c * dx - t->s * dy;
    *y = t->cy + t->s * dx + t->c * dy;
    return 1;
}

TEST_F(Interact, RotatedOutlineMatchesGeos)
{
    // The world outline of the object.
    auto world_wkt = [&]() {
        std::ostringstream s;
        s.precision(17);
        s << "LINESTRING(";
        PathLayer* layer = nullptr;
        PointPool* pool = nullptr;
        cnta_get_layer(o->outline, 0, &layer);
        layr_get_pool(layer, 0, &pool);
        for (int i = 0; i < pool_point_count(pool); ++i) {
            PathPoint p{};
            pool_get_point(pool, i, &p);
            xform_apply_point(d, o, &p.x, &p.y, 0);
            s << (i ? "," : "") << p.x << " " << p.y;
        }
        s << ")";
        return s.str();
    };
    const std::string before = world_wkt();
    const DPoint pivot{50, 60};  // centre of 40..80 x 40..60
    drag_handle(TOOL_ROTATE, 2, -53, -29);
    ASSERT_NE(o->rotation, 0.0);
    const std::string after = world_wkt();

    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, geos_notice);
    GEOSWKTReader* rd = GEOSWKTReader_create_r(h);
    GEOSGeometry* g0 = GEOSWKTReader_read_r(h, rd, before.c_str());
    GEOSGeometry* g1 = GEOSWKTReader_read_r(h, rd, after.c_str());
    ASSERT_TRUE(g0 && g1);
    Turn t{pivot.x, pivot.y, std::cos(o->rotation * M_PI / 180), std::sin(o->rotation * M_PI / 180)};
    GEOSGeometry* turned = GEOSGeom_transformXY_r(h, g0, turn_point, &t);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(GEOSEqualsExact_r(h, turned, g1, 1e-9), 1) << before << "\n" << after;
    GEOSGeom_destroy_r(h, turned);
    GEOSGeom_destroy_r(h, g0);
    GEOSGeom_destroy_r(h, g1);
    GEOSWKTReader_destroy_r(h, rd);
    GEOS_finish_r(h);
}

// Slant follows the top handle: the angle whose tangent is the handle's
// travel over the frame's height, in 0.1 degree steps.
TEST_F(Interact, SlantFollowsTheHandle)
{
    const int n = steps();
    drag_handle(TOOL_SLANT, 1, 40, 0);
    EXPECT_EQ(steps(), n + 1);
    const double travel = d->pointer.x - 60;
    EXPECT_NEAR(travel, 40 / d->view.scale_x, 0.6);
    EXPECT_NEAR(std::fabs(o->slant), std::atan2(travel, 20.0) * 180 / M_PI, 0.051);
    EXPECT_NEAR(std::remainder(o->slant, 0.1), 0.0, 1e-6);
    const double slant = o->slant;
    undo_undo(d);
    EXPECT_EQ(o->slant, 0.0);
    undo_redo(d);
    EXPECT_EQ(o->slant, slant);
}

// The top-left and top-right handles bend the same pointer travel in
// opposite directions; side and bottom handles do nothing.
TEST_F(Interact, ArcBendDirectionByHandle)
{
    docwin_of(d)->tool_submode = 0;
    drag_handle(TOOL_DISTORT, 2, 40, 0);
    const double right = o->arc_angle;
    undo_undo(d);
    ASSERT_EQ(o->arc_angle, 0.0);
    // The same travel from the top-left corner.
    drag_handle(TOOL_DISTORT, 0, 40, 0);
    const double left = o->arc_angle;
    undo_undo(d);
    EXPECT_GT(std::fabs(right), 0.01);
    // Opposite, to one 0.1 degree step of the snapping.
    EXPECT_NEAR(left, -right, 0.1 * M_PI / 180 + 1e-9);

    const int n = steps();
    ASSERT_EQ(o->arc_angle, 0.0);
    drag_handle(TOOL_DISTORT, 3, 0, -40);
    EXPECT_EQ(o->arc_angle, 0.0);
    drag_handle(TOOL_DISTORT, 5, 0, -40);
    EXPECT_EQ(o->arc_angle, 0.0);
    EXPECT_EQ(steps(), n);
}

// Four-corner distortion moves the dragged corner; released with Control
// it changes nothing, records nothing and leaves no pixel behind.
TEST_F(Interact, CornerDragAndItsCancel)
{
    docwin_of(d)->tool_submode = 1;
    const int n = steps();
    const auto before = snapshot();
    drag_handle(TOOL_DISTORT, 2, 30, -20, false, true);
    EXPECT_EQ(o->freeform, 0);
    EXPECT_EQ(steps(), n);
    EXPECT_TRUE(snapshot() == before);

    drag_handle(TOOL_DISTORT, 2, 30, -20);
    EXPECT_EQ(o->freeform, 1);
    EXPECT_EQ(steps(), n + 1);
    // The corners are offsets from the position (0, 0 here): the
    // top-right one follows the pointer, the others stay.
    EXPECT_NEAR(o->corners[1].x, d->pointer.x, 1e-9);
    EXPECT_NEAR(o->corners[1].y, d->pointer.y, 1e-9);
    EXPECT_NEAR(o->corners[1].x, 80 + 30 / d->view.scale_x, 0.6);
    EXPECT_NEAR(o->corners[0].x, 40.0, 1e-9);
    EXPECT_NEAR(o->corners[0].y, 60.0, 1e-9);
    undo_undo(d);
    EXPECT_EQ(o->freeform, 0);
}

}  // namespace

namespace {

// Rotation and slant by a typed value: one undo step each; the slant
// dialog shows and takes the negated slant within ±85 degrees; without a
// selection a beep.
TEST_F(Interact, AnglesByValue)
{
    struct Case {
        const char* what;
        void (*command)(DocContext*);
        const char* refused;  // typed first and refused, or null
        const char* typed;
        double rotation, slant;
    };
    const Case cases[] = {
        {"rotation", rotate_by_value_cmd, nullptr, "37.5", 37.5, 0},
        {"slant", slant_by_value_cmd, "90", "30", 0, -30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select_only(o);
        const int n = steps();
        const int beeps = xvt_headless_beeps();
        bool refused_kept_open = false;
        xvt_headless_push_step([&](WINDOW dlg) {
            if (c.refused) {
                xvt_headless_type_id(dlg, 4, c.refused);
                xvt_headless_click_id(dlg, 1);
                refused_kept_open = xvt_vobj_is_valid(dlg);
            }
            xvt_headless_type_id(dlg, 4, c.typed);
            xvt_headless_click_id(dlg, 1);
        });
        c.command(d);
        EXPECT_EQ(refused_kept_open, c.refused != nullptr);
        EXPECT_EQ(xvt_headless_beeps() - beeps, c.refused ? 1 : 0);
        EXPECT_NEAR(o->rotation, c.rotation, 1e-9);
        EXPECT_NEAR(o->slant, c.slant, 1e-9);
        EXPECT_EQ(steps(), n + 1);
        undo_undo(d);
        EXPECT_EQ(o->rotation, 0.0);
        EXPECT_EQ(o->slant, 0.0);
    }
    sel_clear(d, 0);
    d->current_object = nullptr;
    const int beeps = xvt_headless_beeps();
    rotate_by_value_cmd(d);
    EXPECT_EQ(xvt_headless_beeps(), beeps + 1);
}

// A perspective drag sets the perspective flag and its angles under one
// undo step.
TEST_F(Interact, PerspectiveDrag)
{
    docwin_of(d)->tool_submode = 2;
    const int n = steps();
    drag_handle(TOOL_DISTORT, 2, 40, 0);
    EXPECT_EQ(o->perspective, 1);
    EXPECT_NE(o->persp_angle_b, 0.0);
    EXPECT_EQ(steps(), n + 1);
    undo_undo(d);
    EXPECT_EQ(o->perspective, 0);
    EXPECT_EQ(o->persp_angle_b, 0.0);
}

}  // namespace
