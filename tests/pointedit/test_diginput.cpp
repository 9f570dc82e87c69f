// The point input tool: new loops and points inserted into a loop, the
// point types, closing and ending loops, and Edit-undo and Edit-redo
// stepping through the entered points.
#include "digi_fixture.h"

#include <set>

#include "pointedit/diginput.h"
#include "pointedit/digisel.h"
#include "pointedit/digiundo.h"
#include "ui/tool.h"

using namespace digi_test;

namespace {

// Drives the point input tool on a document holding one square, mostly through direct editor calls
// and in the first test also through window events. edit() opens the window, enters the editor and
// clears the selection; the tests then switch to DIGI_TOOL_INPUT, feed points with click() and
// read the result from the shared digi_state() table. The square is loop 0, so a newly entered
// loop is loop 1. While input runs, the loop also holds a floating point that follows the pointer,
// so point counts are one above the clicks.
class DigiInput : public DigiTest {
  protected:
    DocContext* d = nullptr;

    void edit(const std::vector<Points>& loops)
    {
        d = doc_window();
        ASSERT_NE(d, nullptr);
        add_vector(d, {{0x000000, loops}}, 0, 0);
        ASSERT_EQ(tool_select(d, TOOL_DIGITIZE), 0);
        ASSERT_TRUE(digi_state()->object);
        xvt_headless_focus(d->window);
        // With no point selected the input tool starts a new loop; a single selected point would
        // make it insert into that point's loop instead.
        digi_select_all(d, 0);
    }
    void click(double x, double y)
    {
        // DPoint takes y before x, so click(120, 110) stores {110, 120}. The move comes first so
        // that the floating point has followed the pointer before it is fixed.
        d->pointer = DPoint{y, x};
        digi_input_move(d);
        ASSERT_EQ(digi_input_add(d, 1), 1) << x << "," << y;
    }
    static std::vector<int> kinds(int loop)
    {
        std::vector<int> out;
        // real_points() leaves out the spline fillers, so an index here counts entered points, not
        // stored ones.
        for (const PathPoint& p : real_points(loop_points(loop))) out.push_back(pt_kind(p.code));
        return out;
    }
    static int loops() { return int(digi_state()->table.count); }
};

TEST_F(DigiInput, FirstPointsOfANewLoopAndTheirTypes)
{
    edit({square(20, 20, 40)});
    ASSERT_EQ(digi_switch_tool(d, DIGI_TOOL_INPUT), 1);
    EXPECT_EQ(d->interaction, IA_POINT_INPUT);
    // By the window: a press fixes the point under the pointer.
    PathPoint world{PT_LINE, 100, 100};
    PNT at{};
    // The world point is converted to window pixels through the current view, so the mouse events
    // land at (100, 100) without assuming a zoom.
    digi_to_screen(d, &world, &at, 1, 0, 0);
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, at.h, at.v);
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, at.h, at.v);
    xvt_headless_mouse(d->window, E_MOUSE_UP, at.h, at.v);
    ASSERT_EQ(loops(), 2);
    EXPECT_EQ(kinds(1).front(), PT_MOVE) << "the first point of a loop has code 1";
    // Type keys: up twice gives 4; the next point gets three fillers first.
    xvt_headless_key(d->window, DIGI_KEY_TYPE_UP);
    xvt_headless_key(d->window, DIGI_KEY_TYPE_UP);
    EXPECT_EQ(digi_state()->input_type, PT_SPLINE_CLOSED);
    click(120, 110);
    const Points p = loop_points(1);
    EXPECT_EQ(p[0].code & PT_KIND_MASK, PT_MOVE);
    EXPECT_EQ(p[1].code, PT_SPLINE_FILL);
    EXPECT_EQ(p[2].code, PT_SPLINE_FILL);
    EXPECT_EQ(p[3].code, PT_SPLINE_FILL);
    EXPECT_EQ(pt_kind(p[4].code), PT_SPLINE_CLOSED);
    // Key 302 from type 2 wraps to 5.
    digi_input_set_type(d, PT_LINE);
    xvt_headless_key(d->window, DIGI_KEY_TYPE_DOWN);
    EXPECT_EQ(digi_state()->input_type, PT_SPLINE);
    // A point on the last fixed one is refused.
    d->pointer = DPoint{110, 120};
    // This is the place of the click at x 120, y 110 above, so adding returns 0.
    EXPECT_EQ(digi_input_add(d, 1), 0);
}

TEST_F(DigiInput, TheCurvePointAfter198InARowBecomesAnArcEnd)
{
    edit({square(20, 20, 40)});
    ASSERT_EQ(digi_switch_tool(d, DIGI_TOOL_INPUT), 1);
    click(0, 0);
    digi_input_set_type(d, PT_SPLINE);
    // x grows by 1 and y alternates between 3 and 0, so no point falls on the one before it, which
    // would be refused.
    for (int i = 1; i <= 199; ++i) click(i, (i % 2) * 3.0);
    const std::vector<int> k = kinds(1);
    // Index 0 is the starting point, 1 to 199 are the curve points and 200 is the floating point,
    // so k[198] is the 198th curve point and k[199] the 199th.
    ASSERT_EQ(k.size(), 201u) << "199 fixed curve points and the floating point";
    EXPECT_EQ(k[198], PT_SPLINE);
    EXPECT_EQ(k[199], PT_ARC_END) << "the 199th curve point in a row";
}

TEST_F(DigiInput, ClosingPutsTheLastPointOnTheFirst)
{
    edit({square(20, 20, 40)});
    ASSERT_EQ(digi_switch_tool(d, DIGI_TOOL_INPUT), 1);
    click(100, 100);
    click(140, 100);
    click(140, 140);
    d->pointer = DPoint{150, 110};
    digi_input_move(d);
    digi_input_close_loop(d);
    EXPECT_EQ(digi_state()->input_loop, -1);
    const Points p = real_points(loop_points(1));
    // Three clicks plus the floating point at (110, 150) make four; closing moves that fourth
    // point to (100, 100) instead of adding a fifth.
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p.back().x, p.front().x);
    EXPECT_EQ(p.back().y, p.front().y);
    EXPECT_TRUE(digi_state()->table.loops[1].flags & DLF_CLOSED);
    // The loop is one undo step of the editor.
    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(loops(), 1);
    ASSERT_EQ(undo_redo(d), 0);
    ASSERT_EQ(loops(), 2);
    EXPECT_EQ(real_points(loop_points(1)).size(), 4u);
}

TEST_F(DigiInput, EditUndoRemovesPointsOneByOneThenTheLoop)
{
    edit({square(20, 20, 40)});
    const int steps = d->undo->count;
    ASSERT_EQ(digi_switch_tool(d, DIGI_TOOL_INPUT), 1);
    click(100, 100);
    click(140, 100);
    click(140, 140);
    int32_t pos = 0, end = 0;
    digi_point_history(d, &pos, &end);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(end, 3);
    EXPECT_EQ(d->undo->count, steps + 1);
    EXPECT_EQ(digi_menu_command(d, UNDO_MENU_UNDO), 1);
    EXPECT_EQ(real_points(loop_points(1)).size(), 3u) << "two fixed points and the floating one";
    EXPECT_EQ(digi_menu_command(d, UNDO_MENU_UNDO), 1);
    EXPECT_EQ(real_points(loop_points(1)).size(), 2u);
    EXPECT_EQ(digi_menu_command(d, UNDO_MENU_UNDO), 1);
    EXPECT_EQ(loops(), 1) << "the loop goes with its last point";
    EXPECT_EQ(d->undo->count, steps) << "and so does its undo entry";
    // The position falls to 0 while the end stays at 3, so redo can still rebuild the loop
    // although its undo entry is gone.
    digi_point_history(d, &pos, &end);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(end, 3);
    // Redo brings them back in order.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(digi_menu_command(d, UNDO_MENU_REDO), 1);
    ASSERT_EQ(loops(), 2);
    const Points p = real_points(loop_points(1));
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].x, 100);
    EXPECT_EQ(p[1].x, 140);
    EXPECT_EQ(p[2].y, 140);
    EXPECT_EQ(pt_kind(p[0].code), PT_MOVE);
}

// While points are taken, the window's Undo and Redo follow the editor's
// point history, which the undo stack reaches through the editor's slot.
TEST_F(DigiInput, EditMenuStateFollowsThePointHistory)
{
    edit({square(20, 20, 40)});
    ASSERT_EQ(digi_switch_tool(d, DIGI_TOOL_INPUT), 1);
    char title[100];
    ASSERT_NE(xvt_menu_get_item_title(d->window, UNDO_MENU_UNDO, title, sizeof title), nullptr);
    click(100, 100);
    click(140, 100);
    struct Step {
        int undos;  // Edit-undo commands before the check
        bool can_undo, can_redo;
    };
    // The undo counts add up over the rounds: the history stands at 2 of 2, then 1 of 2, then 0 of
    // 2.
    for (const Step& s : {Step{0, true, false}, Step{1, true, true}, Step{1, false, true}}) {
        for (int i = 0; i < s.undos; ++i) EXPECT_EQ(digi_menu_command(d, UNDO_MENU_UNDO), 1);
        undo_menu_texts(d);
        int32_t pos = 0, end = 0;
        digi_point_history(d, &pos, &end);
        EXPECT_EQ((d->doc_flags & DOC_CAN_UNDO) != 0, s.can_undo) << "at " << pos << " of " << end;
        EXPECT_EQ((d->doc_flags & DOC_CAN_REDO) != 0, s.can_redo) << "at " << pos << " of " << end;
    }
}

TEST_F(DigiInput, PointsAreInsertedAfterTheOneSelectedPoint)
{
    edit({square(20, 20, 40)});
    digi_select_loop(d, 0, 0, 1);
    PathPoint* buf = nullptr;
    // The flag goes directly into the locked point buffer, and the index returned by the lock is
    // handed to the release; DCE_CHANGED reports the edit.
    const int idx = dc_lockLoop(digi_state()->object, 0, &buf);
    buf[1].code |= PTF_SELECTED;
    digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
    ASSERT_EQ(digi_switch_tool(d, DIGI_TOOL_INPUT), 1);
    EXPECT_EQ(digi_state()->input_loop, 0);
    // Selected point 1 is (60, 20), so input starts at index 2, between it and (60, 60).
    EXPECT_EQ(digi_state()->input_index, 2);
    click(70, 40);
    digi_input_end(d);
    EXPECT_EQ(d->tool, DIGI_TOOL_SELECT);
    const Points p = real_points(loop_points(0));
    // The floating point is gone after digi_input_end(): the square's five points plus the
    // inserted one make six.
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[2].x, 70);
    EXPECT_EQ(p[2].y, 40);
    EXPECT_EQ(p[3].x, 60);
    EXPECT_EQ(p[3].y, 60);
    // The insertion is one undo step.
    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(real_points(loop_points(0)).size(), 5u);
}

TEST_F(DigiInput, SeveralSelectedRunsAreRefused)
{
    edit({square(20, 20, 40)});
    digi_select_loop(d, 0, 0, 1);
    PathPoint* buf = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, 0, &buf);
    buf[1].code |= PTF_SELECTED;
    // Points 1 and 2 are neighbours in the same loop, and marking both is already enough for the
    // switch to be refused.
    buf[2].code |= PTF_SELECTED;
    digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
    xvt_headless_clear_shown();
    EXPECT_EQ(digi_switch_tool(d, DIGI_TOOL_INPUT), 0);
    EXPECT_EQ(d->tool, DIGI_TOOL_SELECT);
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_EQ(xvt_headless_shown().back().text, "Sie können nicht mehrere Punktgruppen ersetzen !");
}

}  // namespace
