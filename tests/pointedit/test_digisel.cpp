// Selection in the point editor: picking points and segments, rectangle
// selection, selecting loops, and the run table the editing tools read.
#include "digi_fixture.h"

#include <set>

#include "pointedit/digisel.h"
#include "ui/menu.h"
#include "ui/tool.h"

using namespace digi_test;

namespace {

// A loop with a curve run in its middle: after loading, fillers sit in the
// three segments that touch the two curve points, so the editor's indices
// are 0 M, 1 L, 2-4 fill, 5 S, 6-8 fill, 9 S, 10-12 fill, 13 L, 14 L, 15 L.
Points curve_loop()
{
    return {{PT_MOVE, 0, 0},  {PT_LINE, 10, 0}, {PT_SPLINE, 20, 5}, {PT_SPLINE, 30, 5},
            {PT_LINE, 40, 0}, {PT_LINE, 50, 0}, {PT_LINE, 50, 10}};
}

class DigiSel : public DigiTest {
  protected:
    DocContext* d = nullptr;

    // The window in the editor on the loops, the selection tool current.
    void edit(const std::vector<Points>& loops)
    {
        d = doc_window();
        ASSERT_NE(d, nullptr);
        add_vector(d, {{0x336699, loops}}, 0, 0);
        ASSERT_EQ(tool_select(d, TOOL_DIGITIZE), 0);
        ASSERT_TRUE(digi_state()->object);
        d->tool = DIGI_TOOL_SELECT;
    }
    static std::set<int> selected_of(int loop)
    {
        std::set<int> out;
        const Points p = loop_points(loop);
        for (size_t k = 0; k < p.size(); ++k)
            if (p[k].code & PTF_SELECTED) out.insert(int(k));
        return out;
    }
    static bool loop_selected(int loop) { return digi_state()->table.loops[loop].flags & DLF_SELECTED; }
    // Puts the pointer on a world point, offset by pixels, with modifiers.
    void point_at(double x, double y, double dx_px = 0, double dy_px = 0, bool shift = false, bool control = false)
    {
        d->pointer.x = x + dx_px / d->view.scale_x;
        d->pointer.y = y + dy_px / d->view.scale_y;
        d->shift_down = shift;
        d->control_down = control;
    }
    PNT pixel_of(double x, double y)
    {
        PathPoint p{PT_LINE, x, y};
        PNT s{};
        digi_to_screen(d, &p, &s, 1, 0, 0);
        return s;
    }
};

struct RunRow {
    int start, end;
    uint32_t flags;
    int fillers;
};

TEST_F(DigiSel, RunsFollowTheSelectedPoints)
{
    struct Case {
        const char* what;
        std::set<int> points;
        std::vector<RunRow> runs;
        std::vector<std::pair<int, int>> anchors;  // before, after per run
    } cases[] = {
        {"first and last point", {0, 15}, {{0, 0, 0x1, 0}, {15, 15, 0x2, 0}}, {{0, 1}, {14, 15}}},
        {"every point", {0, 1, 5, 9, 13, 14, 15}, {{0, 15, 0x7, 9}}, {{0, 15}}},
        {"right after the curve run", {13}, {{13, 13, 0x10, 0}}, {{1, 14}}},
        {"right before the curve run", {1}, {{1, 1, 0x20, 0}}, {{0, 13}}},
        {"across the curve run", {1, 5, 9, 13}, {{1, 13, 0, 9}}, {{0, 14}}},
        {"a curve point alone", {5}, {{5, 5, 0x30, 0}}, {{1, 13}}},
        {"nothing", {}, {}, {}},
    };
    edit({curve_loop()});
    ASSERT_EQ(digi_state()->table.loops[0].count, 16u);
    for (const Case& c : cases) {
        select_points(0, c.points);
        EXPECT_EQ(digi_state()->table.loops[0].runs, int(c.runs.size())) << c.what;
        digi_groups_build(d);
        ASSERT_EQ(digi_state()->group_count, int(c.runs.size())) << c.what;
        const Points pts = loop_points(0);
        for (size_t g = 0; g < c.runs.size(); ++g) {
            const DigiGroup& r = digi_state()->groups[g];
            EXPECT_EQ(r.start, c.runs[g].start) << c.what;
            EXPECT_EQ(r.end, c.runs[g].end) << c.what;
            EXPECT_EQ(r.flags, c.runs[g].flags) << c.what;
            EXPECT_EQ(r.fillers, c.runs[g].fillers) << c.what;
            EXPECT_EQ(r.loop, 0);
            EXPECT_EQ(r.screen_offset, -1);
            int before = -9, after = -9;
            digi_group_anchors(int(g), &before, &after, pts.data(), int(pts.size()));
            EXPECT_EQ(before, c.anchors[g].first) << c.what;
            EXPECT_EQ(after, c.anchors[g].second) << c.what;
        }
        digi_groups_free();
        EXPECT_EQ(digi_state()->groups, nullptr);
    }
}

TEST_F(DigiSel, ASecondBuildWithoutAFreeIsReportedAndRebuilds)
{
    edit({square(20, 20, 40), square(100, 20, 40)});
    select_points(0, {1, 2});
    select_points(1, {0, 4});
    digi_state()->cur_loop = 1;
    digi_state()->cur_point = 4;
    digi_groups_build(d);
    EXPECT_EQ(digi_state()->group_count, 3);
    EXPECT_EQ(digi_state()->current_group, 2) << "the run holding the current point";
    xvt_headless_clear_shown();
    digi_groups_build(d);
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_EQ(xvt_headless_shown().back().text, "digi_groups nicht frei !");
    EXPECT_EQ(digi_state()->group_count, 3);
    digi_groups_free();

    // Whole loops: one run per selected loop.
    EXPECT_EQ(digi_groups_from_loops(d), 10);
    ASSERT_EQ(digi_state()->group_count, 2);
    EXPECT_EQ(digi_state()->groups[1].loop, 1);
    EXPECT_EQ(digi_state()->groups[1].end, 4);
    EXPECT_EQ(digi_state()->groups[1].flags, 7u);
    digi_groups_free();
}

TEST_F(DigiSel, ClickSelectionRules)
{
    edit({square(20, 20, 40), square(100, 20, 40)});
    select_points(0, {1});
    select_points(1, {2});
    digi_state()->anchor_loop = digi_state()->anchor_point = -1;

    // An already selected point keeps the others (so that it can be dragged
    // with them).
    point_at(60, 20);
    EXPECT_EQ(digi_pick(d), 0);
    EXPECT_EQ(selected_of(0), (std::set<int>{1}));
    EXPECT_EQ(selected_of(1), (std::set<int>{2}));
    // An unselected one drops them, in every loop; the loops stay selected.
    point_at(60, 60, 3, -3);
    EXPECT_EQ(digi_pick(d), 0);
    EXPECT_EQ(digi_state()->cur_point, 2);
    EXPECT_EQ(selected_of(0), (std::set<int>{2}));
    EXPECT_TRUE(selected_of(1).empty());
    EXPECT_TRUE(loop_selected(1));
    // Shift toggles one point.
    point_at(20, 60, 0, 0, true);
    digi_pick(d);
    EXPECT_EQ(selected_of(0), (std::set<int>{2, 3}));
    point_at(20, 60, 0, 0, true);
    digi_pick(d);
    EXPECT_EQ(selected_of(0), (std::set<int>{2}));
    // Control: the range from the anchor (the last click).
    point_at(60, 60);
    digi_pick(d);
    point_at(20, 20, 0, 0, false, true);  // searched from the back: point 4
    EXPECT_EQ(digi_pick(d), 0);
    EXPECT_EQ(digi_state()->cur_point, 4);
    EXPECT_EQ(selected_of(0), (std::set<int>{2, 3, 4}));
    // Control on a selected point changes nothing.
    point_at(60, 60, 0, 0, false, true);
    EXPECT_EQ(digi_pick(d), 0);
    EXPECT_EQ(selected_of(0), (std::set<int>{2, 3, 4}));
    EXPECT_EQ(digi_state()->anchor_point, 2);
}

TEST_F(DigiSel, ClicksOnSegmentsSelectLoops)
{
    edit({square(20, 20, 40), square(100, 20, 40)});
    digi_select_all(d, 0);
    // 5 pixels beside the bottom edge of the first loop.
    point_at(40, 20, 0, -5);
    EXPECT_EQ(digi_pick(d), 0);
    EXPECT_TRUE(loop_selected(0));
    EXPECT_EQ(digi_state()->hit_loop, 0);
    EXPECT_EQ(digi_state()->hit_point, 0);
    EXPECT_EQ(digi_state()->hit_on_point, 0);
    EXPECT_NEAR(digi_state()->hit_foot.x, 40, 1e-9);
    EXPECT_NEAR(digi_state()->hit_foot.y, 20, 1e-9);
    // Near the end of a segment the hit is on its point.
    point_at(58, 20, 0, -3);
    EXPECT_EQ(digi_hit_segment(d), 0);
    EXPECT_EQ(digi_state()->hit_point, 1);
    EXPECT_EQ(digi_state()->hit_on_point, 1);
    // Another loop without Shift: the first goes.
    point_at(120, 60, 0, 4);
    EXPECT_EQ(digi_pick(d), 1);
    EXPECT_FALSE(loop_selected(0));
    EXPECT_TRUE(loop_selected(1));
    // With Shift: toggled, the others untouched.
    point_at(40, 20, 0, -5, true);
    EXPECT_EQ(digi_pick(d), 0);
    EXPECT_TRUE(loop_selected(0));
    EXPECT_TRUE(loop_selected(1));
    point_at(40, 20, 0, -5, true);
    digi_pick(d);
    EXPECT_FALSE(loop_selected(0));
    // More than 8 pixels from every segment: nothing.
    point_at(40, 20, 0, -9);
    EXPECT_EQ(digi_pick(d), -1);
    EXPECT_EQ(digi_state()->hit_loop, -1);
    EXPECT_FALSE(loop_selected(0));
    EXPECT_TRUE(loop_selected(1));
    // Tools that do not pick.
    d->tool = DIGI_TOOL_ZOOM;
    point_at(40, 20);
    EXPECT_EQ(digi_pick(d), -1);
}

TEST_F(DigiSel, RectangleSelection)
{
    edit({square(20, 20, 40), square(100, 20, 40), square(300, 20, 40)});
    digi_select_all(d, 0);
    select_points(1, {1, 2});
    select_points(2, {0});
    // Around the first loop's start (points 0 and 4 lie there).
    d->shift_down = 1;
    d->rubber_band = DRect{30, 10, 10, 30};
    digi_select_rect(d);
    EXPECT_EQ(selected_of(0), (std::set<int>{0, 4}));
    EXPECT_TRUE(loop_selected(0)) << "a loop gains its selection with its points";
    EXPECT_EQ(selected_of(1), (std::set<int>{1, 2})) << "Shift only adds";
    EXPECT_EQ(selected_of(2), (std::set<int>{0}));
    // Without Shift the rest goes, also in loops the band does not meet.
    d->shift_down = 0;
    d->rubber_band = DRect{70, 50, 50, 150};  // point 2 of loop 0, 2 and 3 of loop 1
    digi_select_rect(d);
    EXPECT_EQ(selected_of(0), (std::set<int>{2}));
    EXPECT_EQ(selected_of(1), (std::set<int>{2, 3}));
    EXPECT_TRUE(selected_of(2).empty());
    EXPECT_TRUE(loop_selected(2)) << "the loop itself stays selected";
    EXPECT_EQ(digi_state()->anchor_loop, -1);

    DRect box{};
    ASSERT_EQ(digi_selection_bounds(d, &box), 1);
    EXPECT_EQ(box.left, 60);
    EXPECT_EQ(box.right, 140);
    EXPECT_EQ(box.top, 60);
    EXPECT_EQ(box.bottom, 60);
    digi_select_all(d, 0);
    DRect untouched{1, 2, 3, 4};
    EXPECT_EQ(digi_selection_bounds(d, &untouched), 0);
    EXPECT_EQ(untouched.left, 2);
}

TEST_F(DigiSel, WholeLoopsAndTheShownColour)
{
    edit({square(20, 20, 40), square(100, 20, 40)});
    digi_select_all(d, 1);
    EXPECT_EQ(digi_state()->total_selected, 10);
    int last = -9;
    EXPECT_EQ(digi_count_selected_loops(digi_state()->object, &last), 2);
    EXPECT_EQ(last, 1);
    digi_select_all(d, 0);
    EXPECT_EQ(digi_count_selected_loops(digi_state()->object, &last), 0);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(digi_state()->total_selected, 0);

    digi_select_loop(d, 1, 1, 1);
    EXPECT_EQ(selected_of(1).size(), 5u);
    digi_show_loop_colour(d, digi_state()->object);
    EXPECT_EQ(digi_state()->shown_colour, 0x336699);
    // Keeping the loops: only the points go.
    d->shift_down = 1;
    EXPECT_EQ(digi_clear_point_selection(d, 0), 0) << "Shift held: nothing done";
    EXPECT_EQ(selected_of(1).size(), 5u);
    d->shift_down = 0;
    EXPECT_EQ(digi_clear_point_selection(d, 1), 1);
    EXPECT_TRUE(selected_of(1).empty());
    EXPECT_TRUE(loop_selected(1));
    digi_select_loop(d, 0, 0, 1);
    digi_show_loop_colour(d, digi_state()->object);
    EXPECT_EQ(digi_state()->shown_colour, -1) << "two loops: no one colour";
}

TEST_F(DigiSel, InsertingOrDeletingALoopForgetsThePickedIndices)
{
    edit({square(20, 20, 40), square(100, 20, 40)});
    point_at(100, 20);
    digi_select_all(d, 1);
    EXPECT_EQ(digi_pick(d), 1);
    EXPECT_EQ(digi_state()->anchor_loop, 1);
    ASSERT_GE(digi_delete_loop(digi_state()->object, 1), 0);
    EXPECT_EQ(digi_state()->cur_loop, -1);
    EXPECT_EQ(digi_state()->cur_point, -1);
    EXPECT_EQ(digi_state()->anchor_loop, -1);
    EXPECT_EQ(digi_state()->anchor_point, -1);
}

TEST_F(DigiSel, PressAndReleaseOnAPointSelectItThroughTheWindow)
{
    edit({square(20, 20, 40)});
    digi_select_loop(d, 0, 0, 1);
    xvt_headless_focus(d->window);
    const PNT p = pixel_of(60, 60);
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, p.h, p.v);
    xvt_headless_mouse(d->window, E_MOUSE_UP, p.h, p.v);
    EXPECT_EQ(selected_of(0), (std::set<int>{2}));
    // A band over two corners from empty space.
    const PNT a = pixel_of(10, 70), b = pixel_of(70, 50);
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, a.h, a.v);
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, short(a.h + 10), short(a.v + 10));
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, b.h, b.v);
    xvt_headless_mouse(d->window, E_MOUSE_UP, b.h, b.v);
    EXPECT_EQ(selected_of(0), (std::set<int>{2, 3}));
}

// A band ends where the button comes up, also when the last move fell
// short of it: the corner the release reaches is selected too (once the
// band stopped at the last move).
TEST_F(DigiSel, ABandEndsAtTheRelease)
{
    edit({square(20, 20, 40)});
    xvt_headless_focus(d->window);
    const PNT a = pixel_of(10, 70), short_of = pixel_of(40, 55), b = pixel_of(70, 50);
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, a.h, a.v);
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, short(a.h + 10), short(a.v + 10));
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, short_of.h, short_of.v);
    xvt_headless_mouse(d->window, E_MOUSE_UP, b.h, b.v);
    EXPECT_EQ(selected_of(0), (std::set<int>{2, 3}));
}

}  // namespace

namespace {

// The point editor's menu rows follow the loops and the selection of the
// edited object.
TEST_F(DigiSel, MenuStateFollowsLoopsAndSelection)
{
    edit({curve_loop(), {{PT_MOVE, 60, 0}, {PT_LINE, 70, 0}, {PT_LINE, 70, 10}}});
    ASSERT_TRUE(d->kind & WINKIND_POINT_EDIT);
    auto on = [this](MENU_TAG id) { return xvt_menu_is_item_enabled(d->window, id) != 0; };
    menu_update_state(d);
    for (MENU_TAG id : {516, 1544, 1550, 1546, 1554}) EXPECT_TRUE(on(id)) << id;
    for (MENU_TAG id : {524, 522, 521, 1537, 1541, 1552, 517}) EXPECT_FALSE(on(id)) << id;
    EXPECT_FALSE(d->doc_flags & DOC_CAN_DELETE);

    select_points(1, {1});
    menu_update_state(d);
    for (MENU_TAG id : {524, 522, 521, 1537, 1552, 1553, 517}) EXPECT_TRUE(on(id)) << id;
    EXPECT_FALSE(on(1541)) << "one loop selected";
    EXPECT_TRUE(d->doc_flags & DOC_CAN_DELETE);

    digi_select_all(d, 1);
    d->tool = 4;
    menu_update_state(d);
    EXPECT_TRUE(on(1541)) << "both loops selected";
    EXPECT_FALSE(on(517)) << "not with tool 4";
}

}  // namespace
