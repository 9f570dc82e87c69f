// The rubber band and dragging the selection, played through a document
// window's event handler on the headless toolkit.
#include "drag_fixture.h"

#include <algorithm>
#include <string>


using namespace drag_test;

namespace {

class ViewDrag : public DragTest {
  protected:
    DocObject* a = nullptr;       // 20..40 mm square
    DocObject* b = nullptr;       // 100..120
    DocObject* member = nullptr;  // 50..60, a group member
    DocObject* hidden = nullptr;  // 65..75, hidden

    void SetUp() override
    {
        DragTest::SetUp();
        a = add_object(d, {box(20, 20, 40, 40)}, 0xFF0000);
        b = add_object(d, {box(100, 20, 120, 40)}, 0x0000FF);
        member = add_object(d, {box(50, 20, 60, 40)});
        hidden = add_object(d, {box(65, 20, 75, 40)});
        ASSERT_TRUE(a && b && member && hidden);
        member->flags |= OBJF_MEMBER;
        hidden->flags |= OBJF_HIDDEN;
        repaint(d);
    }
};

// The band picks what its rectangle touches, never group members or
// hidden objects; with Shift at the press it adds, without it the
// selection is cleared first.
TEST_F(ViewDrag, RubberBandSelects)
{
    struct Case {
        const char* what;
        bool b_selected_before;
        bool shift;
        bool a_after, b_after;
    };
    const Case cases[] = {
        {"band over a alone, nothing before", false, false, true, false},
        {"b before, no Shift: cleared at the press", true, false, true, false},
        {"b before, Shift: added", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sel_clear(d, 0);
        if (c.b_selected_before) sel_add(d, b, 1, 0);
        // From empty space left of a to the middle of the hidden object,
        // across a and the member.
        drag(at(d, 10, 50), at(d, 70, 30), c.shift, false, c.shift);
        EXPECT_EQ(d->rubber_active, 0);
        EXPECT_EQ(sel_is_selected(d, a) != 0, c.a_after);
        EXPECT_EQ(sel_is_selected(d, b) != 0, c.b_after);
        EXPECT_FALSE(sel_is_selected(d, member));
        EXPECT_FALSE(sel_is_selected(d, hidden));
    }
}

// A band released with Control erases itself and changes nothing: the
// window is the same pixel for pixel, whatever the colours under it.
TEST_F(ViewDrag, ControlCancelsTheBandWithoutATrace)
{
    sel_clear(d, 0);
    const std::vector<uint32_t> before = snapshot();
    drag(at(d, 10, 50), at(d, 110, 30), false, true);
    EXPECT_EQ(d->rubber_active, 0);
    EXPECT_EQ(d->selected_count, 0);
    EXPECT_TRUE(snapshot() == before);
}

// A zoom band of 5 x 5 pixels beeps and keeps the zoom tool; 6 x 5 zooms
// and hands back the previous tool.
TEST_F(ViewDrag, ZoomBandNeedsMoreThanFivePixels)
{
    struct Case {
        int w, h;
        bool zooms;
    };
    for (const Case c : {Case{5, 5, false}, Case{6, 5, true}, Case{5, 6, true}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        // 10 pixels a millimetre: the pointer's 0.1 mm steps are whole
        // pixels.
        const double base = 10.0 / (96 * VIEW_MM_TO_INCH);
        set_view(d, 0, 0, base);
        ASSERT_NEAR(d->view.scale_x, 10.0, 1e-9);
        tool_select(d, -TOOL_SELECT);
        tool_select(d, -TOOL_ZOOM);
        ASSERT_EQ(d->tool, TOOL_ZOOM);
        const int beeps = xvt_headless_beeps();
        const PNT from = at(d, 20, 20);
        // The drag first leaves the click slop, then comes back to its
        // final size.
        mouse(E_MOUSE_DOWN, from);
        mouse(E_MOUSE_MOVE, shifted(from, 20, 20));  // leaves the click slop
        mouse(E_MOUSE_MOVE, shifted(from, 19, 19));  // begins the band
        mouse(E_MOUSE_MOVE, shifted(from, c.w, c.h));
        // The band follows the pointer of the move before.
        mouse(E_MOUSE_MOVE, shifted(from, c.w, c.h));
        EXPECT_EQ(drag_state.band[3] - drag_state.band[1], c.w);
        EXPECT_EQ(drag_state.band[2] - drag_state.band[0], c.h);
        mouse(E_MOUSE_UP, shifted(from, c.w, c.h));
        EXPECT_EQ(xvt_headless_beeps() - beeps, c.zooms ? 0 : 1);
        EXPECT_EQ(d->view.zoom > 10 * base, c.zooms);
        EXPECT_EQ(d->tool, c.zooms ? TOOL_SELECT : TOOL_ZOOM);
    }
}

// A band dragged with the frame tool hands its rectangle to the sign-frame
// command (which asks for the frame in its dialog); one of 5 x 5 pixels
// beeps instead.
TEST_F(ViewDrag, FrameBandRunsTheFrameCommand)
{
    for (const bool big : {true, false}) {
        SCOPED_TRACE(big ? "30 x 20 mm" : "5 x 5 pixels");
        xvt_headless_clear_shown();
        sel_clear(d, 0);
        tool_select(d, TOOL_FRAME);
        ASSERT_EQ(d->tool, TOOL_FRAME);
        const int beeps = xvt_headless_beeps();
        // The drag leaves the click slop first, then comes to its size.
        const PNT from = at(d, 150, 80);
        const PNT to = big ? at(d, 180, 60) : shifted(from, 5, 5);
        mouse(E_MOUSE_DOWN, from);
        mouse(E_MOUSE_MOVE, shifted(from, 20, 20));
        mouse(E_MOUSE_MOVE, shifted(from, 19, 19));
        mouse(E_MOUSE_MOVE, to);
        mouse(E_MOUSE_MOVE, to);
        mouse(E_MOUSE_UP, to);
        const bool dialog = !xvt_headless_shown().empty() && xvt_headless_shown().front().rid == 131;
        EXPECT_EQ(dialog, big);
        EXPECT_EQ(xvt_headless_beeps() - beeps, big ? 0 : 1);
        if (big) {
            EXPECT_NEAR(d->rubber_band.left, 150, 0.5);
            EXPECT_NEAR(d->rubber_band.right, 180, 0.5);
            EXPECT_NEAR(d->rubber_band.top, 80, 0.5);
            EXPECT_NEAR(d->rubber_band.bottom, 60, 0.5);
        }
    }
}

// Dragging the inside of a selected object moves the selection by the
// pointer's travel, under one undo step; locked objects stay.
TEST_F(ViewDrag, MoveDragMovesTheSelection)
{
    struct Case {
        const char* what;
        int dh, dv;
        bool shift, control;
    };
    const Case cases[] = {
        {"plain", 40, -25, false, false},
        {"Shift, mostly horizontal", 40, -25, true, false},
        {"Shift, mostly vertical", 20, 60, true, false},
        {"Control: copies", 40, -25, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        b->flags |= OBJF_LOCKED;
        sel_clear(d, 0);
        // A locked object is copied by Control but never moved.
        if (!c.control) sel_add(d, b, 1, 0);
        sel_add(d, a, 1, 0);
        const double ax = a->x, ay = a->y, bx = b->x, by = b->y;
        const int count = d->object_count;
        DocObject* last = d->last_object;
        const PNT from = at(d, 30, 30);
        const DPoint press = drag(from, shifted(from, c.dh, c.dv), c.shift, c.control);
        double dx = d->pointer.x - press.x, dy = d->pointer.y - press.y;
        if (c.shift) (std::fabs(dx) < std::fabs(dy) ? dx : dy) = 0;
        ASSERT_EQ(d->interaction, IA_NONE);
        EXPECT_EQ(b->x, bx);
        EXPECT_EQ(b->y, by);
        if (c.control) {
            EXPECT_EQ(a->x, ax);
            EXPECT_EQ(d->object_count, count + 1);
            ASSERT_NE(d->last_object, last);
            EXPECT_DOUBLE_EQ(d->last_object->x, ax + dx);
            EXPECT_DOUBLE_EQ(d->last_object->y, ay + dy);
            undo_undo(d);
            EXPECT_EQ(d->object_count, count);
            continue;
        }
        EXPECT_TRUE(dx != 0 || dy != 0);
        EXPECT_DOUBLE_EQ(a->x, ax + dx);
        EXPECT_DOUBLE_EQ(a->y, ay + dy);
        EXPECT_DOUBLE_EQ(a->frame.left, ax + dx + 20);
        // One step back, one forward.
        undo_undo(d);
        EXPECT_DOUBLE_EQ(a->x, ax);
        EXPECT_DOUBLE_EQ(a->y, ay);
        undo_redo(d);
        EXPECT_DOUBLE_EQ(a->x, ax + dx);
        EXPECT_DOUBLE_EQ(a->y, ay + dy);
        undo_undo(d);
    }
}

// With snap to grid each moved object lands on the grid by itself, even
// when it was off the grid before.
TEST_F(ViewDrag, SnappedMovePutsEachObjectOnTheGrid)
{
    d->view_flags |= VIEW_SNAP;
    d->view.snap_step_x = d->view.snap_step_y = 10;
    d->view.grid_offset_x = d->view.grid_offset_y = 0;
    a->x = 3.3;
    b->x = -1.7;
    b->y = 4.2;
    for (DocObject* o : {a, b}) {
        obj_calc_frame(o);
        obj_calc_handles(d, o, o->frame, o->handles);
        obj_calc_bbox(d, o);
    }
    sel_clear(d, 0);
    sel_add(d, b, 1, 0);
    sel_add(d, a, 1, 0);
    const PNT from = at(d, 30, 30);
    drag(from, shifted(from, 80, -40));
    for (DocObject* o : {a, b}) {
        EXPECT_NEAR(std::remainder(o->x, 10.0), 0.0, 1e-9);
        EXPECT_NEAR(std::remainder(o->y, 10.0), 0.0, 1e-9);
    }
    EXPECT_GT(a->x, 10.0);
}

// The move's frames are drawn in exclusive or and erased again: a move
// whose pointer comes back to the press point leaves the window as it
// was while the button is still down.
TEST_F(ViewDrag, MoveFeedbackLeavesNoTrace)
{
    sel_clear(d, 0);
    sel_add(d, a, 1, 0);
    repaint(d);
    const std::vector<uint32_t> before = snapshot();
    const PNT from = at(d, 30, 30);
    mouse(E_MOUSE_DOWN, from);
    mouse(E_MOUSE_MOVE, shifted(from, 20, 5));
    mouse(E_MOUSE_MOVE, shifted(from, 30, 10));
    ASSERT_EQ(d->interaction, IA_MOVE);
    EXPECT_FALSE(snapshot() == before);
    mouse(E_MOUSE_MOVE, shifted(from, 60, 30));
    // Erase what is drawn: the frames at the last offset.
    view_xor_frame(d, a, drag_state.move_h, drag_state.move_v);
    EXPECT_TRUE(snapshot() == before);
    view_xor_frame(d, a, drag_state.move_h, drag_state.move_v);
    mouse(E_MOUSE_UP, shifted(from, 60, 30));
    EXPECT_EQ(d->interaction, IA_NONE);
}

// Objects being placed follow the pointer, and the move that ends their
// placing records them as created: undo removes them.
TEST_F(ViewDrag, PlacingMoveRecordsCreation)
{
    sel_clear(d, 0);
    sel_add(d, b, 1, 0);
    d->placing = 1;
    const int count = d->object_count;
    const double bx = b->x;
    d->rubber_band.top = 30;
    d->rubber_band.left = 110;
    d->pointer = DPoint{20, 150};
    view_move_begin(d);
    view_move_end(d);
    EXPECT_EQ(d->placing, 0);
    EXPECT_DOUBLE_EQ(b->x, bx + 40);
    undo_undo(d);
    EXPECT_EQ(d->object_count, count - 1);
}

// Every drag ends where the button comes up, also when the last move the
// window saw fell short of it (the pointer is reported at a release as at
// a move; the desktop may leave out moves in between). Once the band
// followed the move before the last one and the release was not taken:
// a frame dragged to 330 mm came out 7/8 of its size.
TEST_F(ViewDrag, EveryDragEndsAtTheRelease)
{
    enum Kind { BAND, FRAME, MOVE, HANDLE };
    struct Case {
        const char* what;
        Kind kind;
        double x0, y0, x1, y1;  // mm: press and release
    };
    // At 7/8 of the way the band falls short of b, the rest 5 mm short of
    // the release.
    const Case cases[] = {
        {"selection band reaching b", BAND, 10, 50, 110, 30},
        {"frame band", FRAME, 150, 80, 190, 60},
        {"move of a", MOVE, 30, 30, 70, 10},
        {"right handle of a", HANDLE, 40, 30, 80, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xvt_headless_clear_shown();
        tool_select(d, c.kind == FRAME ? TOOL_FRAME : -TOOL_SELECT);
        sel_clear(d, 0);
        if (c.kind == MOVE || c.kind == HANDLE) sel_add(d, a, 1, 0);
        const double ax = a->x, right = a->frame.right;
        const PNT from = at(d, c.x0, c.y0), to = at(d, c.x1, c.y1);
        mouse(E_MOUSE_DOWN, from);
        const double press_x = d->pointer.x;
        for (int i = 1; i <= 7; ++i)
            mouse(E_MOUSE_MOVE, PNT{short(from.v + (to.v - from.v) * i / 8), short(from.h + (to.h - from.h) * i / 8)});
        mouse(E_MOUSE_UP, to);
        EXPECT_EQ(d->interaction, IA_NONE);
        EXPECT_EQ(d->rubber_active, 0);
        EXPECT_NEAR(d->pointer.x, c.x1, 0.5);
        const double travel = d->pointer.x - press_x;
        switch (c.kind) {
        case BAND:
            EXPECT_TRUE(sel_is_selected(d, b)) << "the band reaches b at the release";
            break;
        case FRAME:
            EXPECT_NEAR(d->rubber_band.right, c.x1, 0.5);
            EXPECT_NEAR(d->rubber_band.bottom, c.y1, 0.5);
            break;
        case MOVE:
            EXPECT_NEAR(a->x, ax + travel, 1e-9);
            undo_undo(d);
            break;
        case HANDLE:
            EXPECT_NEAR(a->frame.right, right + travel, 0.5);
            undo_undo(d);
            break;
        }
    }
}

// A new object waiting to be placed (the bitmap tool's with the position
// 0, 0) lands where the button comes up, even when no move came between
// (the window had not the pointer back from the dialog): it never stays
// at 0, 0.
TEST_F(ViewDrag, APlacedObjectLandsWhereTheButtonComesUpWithoutMoves)
{
    sel_clear(d, 0);
    sel_add(d, b, 1, 0);
    d->current_object = b;
    const double bx = b->x, by = b->y;
    const int count = d->object_count;
    // What the tool leaves behind its dialog: the placing point zeroed,
    // the button held inside the new object.
    d->placing = 1;
    d->rubber_band.top = 0;
    d->rubber_band.left = 0;
    d->button_down = 1;
    d->hit_handle = 8;  // inside the object
    mouse(E_MOUSE_UP, at(d, 150, 80));
    EXPECT_EQ(d->placing, 0);
    EXPECT_NEAR(b->x, bx + 150, 1.0);
    EXPECT_NEAR(b->y, by + 80, 1.0);
    undo_undo(d);
    EXPECT_EQ(d->object_count, count - 1) << "the placing records the object as created";
}

}  // namespace
