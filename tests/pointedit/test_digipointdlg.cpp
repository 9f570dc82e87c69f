// The point dialog of the point editor, played on the headless toolkit:
// moving several points by dx and dy, one point to a typed position with
// the linked fields, the quarter turn about a typed reference point, and
// the next input point.
#include "digi_edit_fixture.h"

#include <string>

#include "platform/toolkit/headless.h"
#include "pointedit/digipointdlg.h"
#include "pointedit/diginput.h"
#include "pointedit/digitools.h"

using namespace digi_test;

namespace {

// Plays the point dialog by queueing a step before digi_point_dialog() opens it. The step types
// into controls and clicks, and copies texts and states into locals of the test, to be checked
// once the dialog has closed. text_of() and value_of() read a control by its id: 4 and 5 hold x
// and y, 6 and 7 dx and dy, while 1 confirms and 2 cancels; with the reference point tool, 6 holds
// an angle. The loop's points are then compared with the earlier ones or with computed positions.
std::string text_of(WINDOW dlg, int id)
{
    char buf[256] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
    return buf;
}

double value_of(WINDOW dlg, int id)
{
    // std::stod throws on text that does not start with a number, such as the row of dashes shown
    // for several points, so this is for numeric fields only.
    return std::stod(text_of(dlg, id));
}

class DigiPointDlg : public DigiEdit {};

TEST_F(DigiPointDlg, SeveralPointsHideXAndYAndMoveByDxDyInOneUndoStep)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    // Points 1 and 2 are (30, 10) and (30, 30); moved by 5 and -2 they become (35, 8) and (35,
    // 28), while point 3 stays.
    select_points(0, {1, 2});
    const Points before = real_points(loop_points(0));
    const int entries = d->undo->count;
    std::string x_text, count_text;
    bool x_enabled = true;
    xvt_headless_push_step([&](WINDOW dlg) {
        x_text = text_of(dlg, 4);
        x_enabled = xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 4));
        count_text = text_of(dlg, 8);
        xvt_headless_type_id(dlg, 6, "5");
        xvt_headless_type_id(dlg, 7, "-2");
        xvt_headless_click_id(dlg, 1);
    });
    digi_point_dialog(d);
    EXPECT_EQ(x_text, "-----------");
    EXPECT_FALSE(x_enabled);
    EXPECT_EQ(count_text, "2 Punkte");
    const Points after = real_points(loop_points(0));
    EXPECT_NEAR(after[1].x, before[1].x + 5, 1e-9);
    EXPECT_NEAR(after[1].y, before[1].y - 2, 1e-9);
    EXPECT_NEAR(after[2].x, before[2].x + 5, 1e-9);
    EXPECT_NEAR(after[3].x, before[3].x, 1e-12);
    EXPECT_EQ(d->undo->count, entries + 1);
    undo_undo(d);
    const Points undone = real_points(loop_points(0));
    for (size_t k = 0; k < before.size(); ++k) {
        EXPECT_NEAR(undone[k].x, before[k].x, 1e-9);
        EXPECT_NEAR(undone[k].y, before[k].y, 1e-9);
    }
}

TEST_F(DigiPointDlg, OnePointTypedXUpdatesDxAndTheReverse)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    select_points(0, {2});  // (30, 30)
    double dx_after_x = 0, x_after_dx = 0;
    xvt_headless_push_step([&](WINDOW dlg) {
        EXPECT_EQ(value_of(dlg, 4), 30);
        xvt_headless_type_id(dlg, 4, "34");
        // Typing x 34 over 30 sets dx to 4 at once, before the dialog is confirmed.
        dx_after_x = value_of(dlg, 6);
        xvt_headless_type_id(dlg, 7, "-5");
        // Field 5 is y, so x_after_dx holds a y value: 30 - 5 = 25.
        x_after_dx = value_of(dlg, 5);
        xvt_headless_click_id(dlg, 1);
    });
    digi_point_dialog(d);
    EXPECT_NEAR(dx_after_x, 4, 1e-9);
    EXPECT_NEAR(x_after_dx, 25, 1e-9);
    const Points after = real_points(loop_points(0));
    EXPECT_NEAR(after[2].x, 34, 1e-9);
    EXPECT_NEAR(after[2].y, 25, 1e-9);
}

TEST_F(DigiPointDlg, AnAngleOf90TurnsAQuarterCounterClockwiseAboutTheTypedCentre)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    select_points(0, {0, 1, 2, 3, 4});
    digi_switch_tool(d, DIGI_TOOL_REFPOINT);
    bool dy_shown = true;
    xvt_headless_push_step([&](WINDOW dlg) {
        dy_shown = xvt_vobj_is_visible(xvt_win_get_ctl(dlg, 7));
        xvt_headless_type_id(dlg, 4, "10");
        xvt_headless_type_id(dlg, 5, "10");
        xvt_headless_type_id(dlg, 6, "90");
        xvt_headless_click_id(dlg, 1);
    });
    digi_point_dialog(d);
    EXPECT_FALSE(dy_shown);
    // The typed centre becomes the editor's reference point. Relative to it (30, 10) is (20, 0),
    // which a quarter turn makes (0, 20), giving (10, 30).
    EXPECT_EQ(digi_state()->refpoint.x, 10);
    EXPECT_EQ(digi_state()->refpoint.y, 10);
    // (30, 10) turns about (10, 10) to (10, 30).
    const Points after = real_points(loop_points(0));
    // (The angle's factor has 12 decimals.)
    EXPECT_NEAR(after[1].x, 10, 1e-7);
    EXPECT_NEAR(after[1].y, 30, 1e-7);
}

TEST_F(DigiPointDlg, CancelChangesNothing)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    select_points(0, {1, 2});
    const Points before = loop_points(0);
    const int entries = d->undo->count;
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 6, "5");
        xvt_headless_click_id(dlg, 2);
    });
    digi_point_dialog(d);
    const Points after = loop_points(0);
    ASSERT_EQ(after.size(), before.size());
    // x is compared exactly, without a tolerance, since a cancelled dialog must not even introduce
    // rounding.
    for (size_t k = 0; k < before.size(); ++k) EXPECT_EQ(after[k].x, before[k].x);
    EXPECT_EQ(d->undo->count, entries);
}

TEST_F(DigiPointDlg, InInputModeTheTypedPointIsSetAndAPointOnTheLastOneIsRefused)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    digi_switch_tool(d, DIGI_TOOL_INPUT);
    d->pointer = wp(50, 50);
    // Nothing is typed: the position offered is the pointer's, (50, 50), and it becomes the first
    // point of a new loop.
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    digi_point_dialog(d);
    ASSERT_GE(digi_state()->input_loop, 0);
    const int loop = digi_state()->input_loop;
    bool radios_shown = false;
    int steps_taken = 0;
    xvt_headless_push_step([&](WINDOW dlg) {
        ++steps_taken;
        radios_shown = xvt_vobj_is_visible(xvt_win_get_ctl(dlg, 9));
        xvt_headless_click_id(dlg, 1);  // dx = dy = 0: beeps and stays
        // The dialog is still open after the refused click, so the same step can go on typing and
        // confirm again; dx 10 from (50, 50) gives (60, 50).
        xvt_headless_type_id(dlg, 6, "10");
        xvt_headless_click_id(dlg, 1);
    });
    digi_point_dialog(d);
    EXPECT_EQ(steps_taken, 1);
    EXPECT_TRUE(radios_shown);
    const Points pts = real_points(loop_points(loop));
    ASSERT_GE(pts.size(), 2u);
    EXPECT_NEAR(pts[0].x, 50, 1e-9);
    EXPECT_NEAR(pts[1].x, 60, 1e-9);
    EXPECT_NEAR(pts[1].y, 50, 1e-9);
}

}  // namespace
