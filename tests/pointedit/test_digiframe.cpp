// The point editor's editor frame (fitting to the margin guides with
// undo, the check before storing) and the scale frame of tool 7 with its
// handles dragged through the window's events.
#include "digi_edit_fixture.h"

#include "platform/toolkit/headless.h"
#include "pointedit/digiframe.h"
#include "pointedit/digitools.h"
#include "ui/guide.h"

using namespace digi_test;

namespace {

// Adds two helpers to the editor fixture. handle_drag calls the scale tool's press, drag and
// release functions itself, so positions are not rounded to whole pixels and results can be
// checked to 1e-9; frame reads the scale frame back.
class DigiFrame : public DigiEdit {
  protected:
    // Presses at a world position, drags to another and lets go, with
    // exact world positions.
    void handle_drag(DPoint from, DPoint to, bool control = false)
    {
        d->control_down = control;
        d->pointer = from;
        digi_scale_press(d);
        d->pointer = to;
        digi_scale_drag(d);
        digi_scale_release(d);
        // Cleared again so that a later gesture on the same editor does not start with Control
        // held.
        d->control_down = 0;
    }
    DRect frame() const
    {
        const DigiState* s = digi_state();
        // DRect is filled in the order top, left, bottom, right. This is the tool's scale frame, a
        // different rectangle from the state's frame member that the fitting tests check.
        return DRect{s->scale_top, s->scale_left, s->scale_bottom, s->scale_right};
    }
};

// World y grows upwards, so a proper frame has top >= bottom and right >= left. Equality on one
// axis still passes but sets the flat flag; a reversed axis returns 0 and shows one message.
TEST_F(DigiFrame, TheCheckPassesAFlatFrameAndRefusesAReversedOne)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    const struct {
        DRect frame;
        int16_t valid;
        bool flat_flag;
        bool message;
    } cases[] = {
        {DRect{40, 10, 10, 40}, 1, false, false}, {DRect{40, 10, 10, 10}, 1, true, false},  // width 0
        {DRect{10, 10, 10, 40}, 1, true, false},                                            // height 0
        {DRect{40, 40, 10, 10}, 0, false, true},                                            // right < left
        {DRect{10, 10, 40, 40}, 0, false, true},                                            // top < bottom
    };
    for (const auto& c : cases) {
        // The flag is kept in the object and outlasts a case, so it is cleared to make sure that a
        // flag read below was set by this very check.
        digi_state()->object->flags &= ~DIGI_OBJF_FLAT_FRAME;
        digi_state()->frame = c.frame;
        xvt_headless_clear_shown();
        EXPECT_EQ(digi_check_frame(d), c.valid);
        EXPECT_EQ((digi_state()->object->flags & DIGI_OBJF_FLAT_FRAME) != 0, c.flat_flag);
        const auto& shown = xvt_headless_shown();
        // An ASSERT, because shown[0] is read below and exists only if the count is right.
        ASSERT_EQ(shown.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_NE(shown[0].text.find("Ungültige Größeneinstellung"), std::string::npos);
        }
        // The frame itself is not changed.
        EXPECT_EQ(digi_state()->frame.left, c.frame.left);
    }
}

TEST_F(DigiFrame, FittingTakesTheMarginGuidesAndUndoRedoSwapTheFrames)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    // A copy by value: fitting overwrites the state's frame, and the undo is checked against these
    // numbers.
    const DRect before = digi_state()->frame;
    DRect margins{};
    // The guide module is the window's; the editor's list is made here.
    guide_init();
    // Fitting takes its target from this list, so the list and its margin guides must exist before
    // digi_fit_size runs. They are released in the reverse order at the end, the list before the
    // module.
    ASSERT_EQ(guide_list_new(d), 0);
    guide_add_margin_guides(d);
    guide_move_margin_guides(d, 150, 5, 2, 190, 1);
    // The expected frame is read back from the guides, so the checks below compare fitting with
    // the guides' own result and not with the numbers passed above.
    ASSERT_EQ(guide_margin_box(d, &margins), 0);
    const int entries = d->undo->count;
    digi_fit_size(d);
    EXPECT_EQ(d->undo->count, entries + 1);
    EXPECT_EQ(digi_state()->frame.left, margins.left);
    EXPECT_EQ(digi_state()->frame.top, margins.top);
    EXPECT_EQ(undo_undo(d), 0) << d->undo->count;
    EXPECT_EQ(digi_state()->frame.left, before.left);
    EXPECT_EQ(digi_state()->frame.right, before.right);
    EXPECT_EQ(digi_state()->frame.top, before.top);
    EXPECT_EQ(digi_state()->frame.bottom, before.bottom);
    undo_redo(d);
    EXPECT_EQ(digi_state()->frame.left, margins.left);
    EXPECT_EQ(digi_state()->frame.bottom, margins.bottom);
    guide_list_free(d);
    guide_exit();
}

// The side opposite the handle stays fixed. Right edge: x 30 to 40 makes the width 20 into 30,
// factor 1.5, and the pointer's y is ignored. Corner to (50, 40): the factors are 40/20 = 2 and
// 30/20 = 1.5, and 2 is used for both axes, giving 50 and 50. With Control the distances count
// from the centre (20, 20): 20/10 = 2 beats 15/10, giving 0 to 40 on both axes.
TEST_F(DigiFrame, HandlesScaleTheSelectedLoops)
{
    // Frame (10, 10) .. (30, 30).
    const struct {
        DPoint handle, to;
        bool control;
        DRect expected;  // top, left, bottom, right
    } cases[] = {
        {wp(30, 20), wp(40, 25), false, DRect{30, 10, 10, 40}},  // right edge: x only
        {wp(20, 30), wp(0, 40), false, DRect{40, 10, 10, 30}},   // top edge: y only
        {wp(30, 30), wp(50, 40), false, DRect{50, 10, 10, 50}},  // corner: the larger factor
        {wp(30, 30), wp(40, 35), true, DRect{40, 0, 0, 40}},     // Control: about the centre
    };
    for (const auto& c : cases) {
        edit({{0x000000, {square(10, 10, 20)}}});
        d->view_flags &= ~VIEW_FILLED;
        // The loop is selected before the tool is chosen, because the scale frame surrounds the
        // selection and is not drawn without one.
        digi_select_loop(d, 0, 0, 1);
        digi_switch_tool(d, DIGI_TOOL_FRAME);
        ASSERT_EQ(digi_state()->scale_drawn, 1);
        const int entries = d->undo->count;
        handle_drag(c.handle, c.to, c.control);
        const DigiLoop& l = digi_state()->table.loops[0];
        EXPECT_NEAR(l.xmin, c.expected.left, 1e-9);
        EXPECT_NEAR(l.xmax, c.expected.right, 1e-9);
        EXPECT_NEAR(l.ymin, c.expected.bottom, 1e-9);
        EXPECT_NEAR(l.ymax, c.expected.top, 1e-9);
        EXPECT_EQ(d->interaction, IA_NONE);
        EXPECT_EQ(d->undo->count, entries + 1);
        undo_undo(d);
        EXPECT_NEAR(digi_state()->table.loops[0].xmax, 30, 1e-9);
        EXPECT_NEAR(frame().right, 30, 1e-9);  // the hook recomputed the frame
        // Each case sets up its own editor through edit, so its window is destroyed before the
        // next round.
        xvt_vobj_destroy(d->window);
    }
}

TEST_F(DigiFrame, AHandleDraggedThroughTheWindowsEventsScales)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    d->view_flags &= ~VIEW_FILLED;
    digi_select_loop(d, 0, 0, 1);
    digi_switch_tool(d, DIGI_TOOL_FRAME);
    const PNT a = pixel_of(30, 20), b = pixel_of(40, 20);
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, a.h, a.v);
    EXPECT_EQ(d->interaction, IA_SCALE);
    // An intermediate move on the way: the result must follow from where the pointer ends, not
    // from a sum of the steps.
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, short(a.h + 5), a.v);
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, b.h, b.v);
    xvt_headless_mouse(d->window, E_MOUSE_UP, b.h, b.v);
    EXPECT_EQ(d->interaction, IA_NONE);
    // Pixel positions: within a pixel's width.
    const double px = 1 / d->view.scale_x;
    // Press and release both fall on whole pixels, so each may be off a little; hence two pixels
    // of tolerance. The left edge is the fixed side and y has no part in an edge drag, so those
    // are checked to 1e-9.
    EXPECT_NEAR(digi_state()->table.loops[0].xmax, 40, 2 * px);
    EXPECT_NEAR(digi_state()->table.loops[0].xmin, 10, 1e-9);
    EXPECT_NEAR(digi_state()->table.loops[0].ymax, 30, 1e-9);
}

// The line runs from (20, 10) to (20, 30). A factor for x would divide by the width 0, so x keeps
// the factor 1 and stays 20 although the pointer goes to 25; y scales by 30/20 = 1.5 from the
// bottom, taking 30 to 40.
TEST_F(DigiFrame, ACollapsedAxisKeepsTheFactorOne)
{
    // A vertical line: the frame has width 0.
    edit({{0x000000, {{{PT_MOVE, 20, 10}, {PT_LINE, 20, 30}}}}});
    digi_select_loop(d, 0, 0, 1);
    digi_switch_tool(d, DIGI_TOOL_FRAME);
    ASSERT_EQ(digi_state()->scale_left, digi_state()->scale_right);
    handle_drag(wp(20, 30), wp(25, 40));
    const Points p = real_points(loop_points(0));
    for (const PathPoint& q : p) {
        // A division by the zero width would show up here as infinity or NaN.
        EXPECT_TRUE(std::isfinite(q.x));
        EXPECT_TRUE(std::isfinite(q.y));
    }
    EXPECT_NEAR(p[0].x, 20, 1e-9);
    EXPECT_NEAR(p[1].y, 40, 1e-9);
}

TEST_F(DigiFrame, APressOnTheCentreDoesNotScaleAndPressesSelectOrDeselect)
{
    edit({{0x000000, {square(10, 10, 20), square(60, 10, 20)}}});
    digi_select_loop(d, 0, 0, 1);
    digi_switch_tool(d, DIGI_TOOL_FRAME);
    d->pointer = wp(20, 20);
    digi_scale_press(d);
    EXPECT_NE(d->interaction, IA_SCALE);
    // On a segment of the other loop: only that loop is selected.
    d->pointer = wp(70, 10);
    // Without Shift the press replaces the selection: (70, 10) lies on the lower side of the
    // square from 60 to 80, and the frame then moves to that square, so its left edge reads 60.
    d->shift_down = 0;
    digi_scale_press(d);
    EXPECT_FALSE(digi_state()->table.loops[0].flags & DLF_SELECTED);
    EXPECT_TRUE(digi_state()->table.loops[1].flags & DLF_SELECTED);
    EXPECT_NEAR(digi_state()->scale_left, 60, 1e-9);
    // Shift on empty space changes nothing; without Shift all go.
    d->pointer = wp(150, 120);
    d->shift_down = 1;
    digi_scale_press(d);
    EXPECT_TRUE(digi_state()->table.loops[1].flags & DLF_SELECTED);
    EXPECT_EQ(digi_state()->scale_drawn, 1);
    // The pointer is still on the same empty spot; only Shift differs from the press before, so
    // the deselection is due to the missing key.
    d->shift_down = 0;
    digi_scale_press(d);
    EXPECT_FALSE(digi_state()->table.loops[1].flags & DLF_SELECTED);
    EXPECT_EQ(digi_state()->scale_drawn, 0);
}

TEST_F(DigiFrame, ScalingByOneStillRecordsAStep)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    digi_select_loop(d, 0, 0, 1);
    const Points before = loop_points(0);
    const int entries = d->undo->count;
    // The last two arguments are the factors. Both are 1, so no point moves, yet the undo list
    // must still grow by one.
    digi_scale_apply(d, 10, 10, 10, 10, 1, 1);
    EXPECT_EQ(d->undo->count, entries + 1);
    const Points after = loop_points(0);
    for (size_t k = 0; k < before.size(); ++k) EXPECT_EQ(after[k].x, before[k].x);
}

}  // namespace

namespace {

TEST_F(DigiFrame, TheMenuCommandFitsTheFrame)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    guide_init();
    ASSERT_EQ(guide_list_new(d), 0);
    guide_add_margin_guides(d);
    guide_move_margin_guides(d, 120, 7, 3, 170, 1);
    EXPECT_EQ(digi_menu_command(d, 1550), 1);
    // No undo has run, so the last entry is the newest; its action shows that the command took the
    // fitting path.
    EXPECT_EQ(d->undo->entries[d->undo->count - 1].action, DIGI_UNDO_FIT_SIZE);
    EXPECT_EQ(digi_state()->frame.left, 7);
    EXPECT_EQ(digi_state()->frame.top, 120);
    guide_list_free(d);
    guide_exit();
}

}  // namespace

namespace {

TEST_F(DigiFrame, TheDialogMovesTheFramesCornerAndNeedsADrawnFrame)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    // Nothing is selected and the frame is not drawn, so the dialog refuses with -1 before the
    // step below is queued.
    EXPECT_EQ(digi_scale_dialog(d), -1);
    digi_select_loop(d, 0, 0, 1);
    digi_switch_tool(d, DIGI_TOOL_FRAME);
    ASSERT_EQ(digi_state()->scale_drawn, 1);
    const int entries = d->undo->count;
    // Queued before the call, because the dialog is filled in and confirmed while
    // digi_scale_dialog is still running.
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 7, "50");
        xvt_headless_type_id(dlg, 8, "60");
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(digi_scale_dialog(d), 0);
    const DigiLoop& l = digi_state()->table.loops[0];
    // Only the lower left corner is moved, from (10, 10) to (50, 60). The size of 20 is kept, so
    // the far corner lands on (70, 80).
    EXPECT_NEAR(l.xmin, 50, 1e-9);
    EXPECT_NEAR(l.ymin, 60, 1e-9);
    EXPECT_NEAR(l.xmax, 70, 1e-9);
    EXPECT_NEAR(l.ymax, 80, 1e-9);
    EXPECT_NEAR(digi_state()->scale_left, 50, 1e-9);
    EXPECT_EQ(d->undo->count, entries + 1);
}

}  // namespace
