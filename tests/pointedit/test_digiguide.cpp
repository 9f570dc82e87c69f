// The point editor's construction aids: the guide lines grabbed and
// dragged through the window's events, their clipping and angle, the
// projection onto the projection line with its modifier rules, the
// snapping to loop points and the alignment box.
#include "digi_edit_fixture.h"

#include "pointedit/digiguide.h"
#include "pointedit/digitools.h"

using namespace digi_test;

namespace {

class DigiGuide : public DigiEdit {
  protected:
    // Returns a reference into the state, so a test can both read a line after a drag and place it
    // beforehand.
    DigiLine& line(int i) { return digi_state()->lines[i]; }
    void set_line(int i, double x0, double y0, double x1, double y1)
    {
        line(i).p0 = wp(x0, y0);
        line(i).p1 = wp(x1, y1);
    }
    // The loops' real points, loop by loop.
    static std::vector<Points> all_loops()
    {
        std::vector<Points> out;
        for (uint32_t i = 0; i < digi_state()->table.count; ++i) out.push_back(real_points(loop_points(int(i))));
        return out;
    }
    // The ASSERTs on the sizes protect the indexing below; they leave only this helper, not the
    // calling test. Codes are compared by pt_kind alone, so a difference in the other parts of a
    // code does not count.
    static void expect_same(const std::vector<Points>& a, const std::vector<Points>& b)
    {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].size(), b[i].size()) << "loop " << i;
            for (size_t k = 0; k < a[i].size(); ++k) {
                EXPECT_EQ(pt_kind(a[i][k].code), pt_kind(b[i][k].code)) << i << "/" << k;
                EXPECT_NEAR(a[i][k].x, b[i][k].x, 1e-9) << i << "/" << k;
                EXPECT_NEAR(a[i][k].y, b[i][k].y, 1e-9) << i << "/" << k;
            }
        }
    }
};

// The guide is treated as an endless line, not as the piece between its two points. Line (0, 0) to
// (100, 10) rises 0.1 per unit: it would reach the top at x = 1000, beyond the right edge, so it
// ends at (200, 20). In the first case dx is 0.0005 and counts as vertical; exact arithmetic would
// give x = 50.0045 at the top, which the tolerance of 1e-9 would reject.
TEST(DigiGuideClip, CrossingsWithTheClipBoxBottomFirst)
{
    const DRect clip{100, 0, 0, 200};
    struct Case {
        DigiLine line;
        DPoint first, second;
    } cases[] = {
        {{wp(50, 10), wp(50.0005, 20)}, wp(50, 0), wp(50, 100)},  // vertical within 0.001
        {{wp(10, 30), wp(20, 30)}, wp(0, 30), wp(200, 30)},       // horizontal: left first
        {{wp(0, 0), wp(10, 10)}, wp(0, 0), wp(100, 100)},         // 45 degrees
        {{wp(0, 0), wp(100, 10)}, wp(0, 0), wp(200, 20)},         // leaves through the right edge
    };
    for (const Case& c : cases) {
        DPoint out[2];
        digi_guide_clip(c.line, out, clip);
        EXPECT_NEAR(out[0].x, c.first.x, 1e-9);
        EXPECT_NEAR(out[0].y, c.first.y, 1e-9);
        EXPECT_NEAR(out[1].x, c.second.x, 1e-9);
        EXPECT_NEAR(out[1].y, c.second.y, 1e-9);
    }
}

// Swapping the two points must not change the angle, so (10, -10) and its reverse both read -45.
// Two equal points have no direction and read 0.
TEST(DigiGuideAngle, ADirectionAndItsReverseReadTheSameWithinPlusMinus90)
{
    const struct {
        DigiLine l;
        double deg;
    } cases[] = {
        {{wp(0, 0), wp(10, 10)}, 45},   {{wp(10, 10), wp(0, 0)}, 45}, {{wp(0, 0), wp(10, -10)}, -45},
        {{wp(10, -10), wp(0, 0)}, -45}, {{wp(0, 0), wp(10, 0)}, 0},   {{wp(3, 3), wp(3, 3)}, 0},
    };
    for (const auto& c : cases) {
        const double a = digi_guide_angle(c.l);
        EXPECT_NEAR(a, c.deg, 1e-9);
        EXPECT_GT(a, -90);
        EXPECT_LT(a, 90);
    }
}

TEST_F(DigiGuide, APressOnTheFirstPointGrabsTheWholeLineWhichJumpsToThePointer)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    digi_switch_tool(d, DIGI_TOOL_MIRROR_LINE);
    set_line(0, 100, 100, 150, 120);
    // Half a unit off the point in both axes: near enough to grab it, but far enough to show the
    // jump to the pointer.
    const PNT at = pixel_of(100.5, 100.5);
    // The last two arguments of the mouse call are Shift and Control, the same order as in
    // xvt_headless_modifiers.
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, at.h, at.v, false, false);
    EXPECT_EQ(d->interaction, DIGI_IA_GUIDE);
    // -1 stands for the whole line, grabbed by its first point; 1, as in the next test, means that
    // only the second point follows the pointer.
    EXPECT_EQ(digi_state()->line_grabbed, -1);
    // The line moved so that its first point lies at the pointer, the
    // direction and length kept.
    EXPECT_NEAR(line(0).p0.x, d->pointer.x, 1e-9);
    EXPECT_NEAR(line(0).p1.x - line(0).p0.x, 50, 1e-9);
    EXPECT_NEAR(line(0).p1.y - line(0).p0.y, 20, 1e-9);
    const PNT to = pixel_of(120, 60);
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, to.h, to.v, false, false);
    xvt_headless_mouse(d->window, E_MOUSE_UP, to.h, to.v, false, false);
    EXPECT_EQ(d->interaction, IA_NONE);
    // Compared with d->pointer and not with (120, 60), because the event carries whole pixels and
    // the pointer holds the world position that results from them.
    EXPECT_NEAR(line(0).p0.x, d->pointer.x, 1e-9);
    EXPECT_NEAR(line(0).p0.y, d->pointer.y, 1e-9);
    EXPECT_NEAR(line(0).p1.x - line(0).p0.x, 50, 1e-9);
}

TEST_F(DigiGuide, TheSecondPointDraggedOntoTheFirstStaysWhereItWas)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    digi_switch_tool(d, DIGI_TOOL_MIRROR_LINE);
    set_line(0, 100, 100, 150, 100);
    const PNT at = pixel_of(150, 100);
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, at.h, at.v, false, false);
    ASSERT_EQ(digi_state()->line_grabbed, 1);
    const PNT mid = pixel_of(130, 120);
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, mid.h, mid.v, false, false);
    const DPoint kept = line(0).p1;
    EXPECT_NEAR(kept.y, d->pointer.y, 1e-9);
    // The pointer is set and the drag called directly, because a pixel position would hardly hit
    // the first point exactly. Equal points would leave the line without a direction, so the
    // second point keeps its last position.
    d->pointer = line(0).p0;
    digi_guide_drag(d);
    EXPECT_EQ(line(0).p1.x, kept.x);
    EXPECT_EQ(line(0).p1.y, kept.y);
}

// Worked for point (30, 10): the perpendicular onto y = x meets it at (20, 20). On y = 2x Control
// keeps y = 10, so x = 5, and Shift keeps x = 30, so y = 60.
TEST_F(DigiGuide, ProjectionFollowsTheModifiersAndIsOneUndoStep)
{
    // A vertical projection line (|dx| <= 0.001): Control and Shift move
    // nothing, the plain projection moves perpendicularly onto it.
    const struct {
        bool control, shift;
        double x0, y0, x1, y1;
        DPoint expected;  // where point (30, 10) goes
    } cases[] = {
        {true, false, 50, 0, 50.0005, 100, wp(30, 10)}, {false, true, 50, 0, 50.0005, 100, wp(30, 10)},
        {false, false, 50, 0, 50, 100, wp(50, 10)},     {false, false, 0, 0, 10, 10, wp(20, 20)},
        {true, false, 0, 0, 10, 20, wp(5, 10)},   // horizontally onto y = 2x
        {false, true, 0, 0, 10, 20, wp(30, 60)},  // vertically onto it
    };
    for (const auto& c : cases) {
        edit({{0x000000, {square(10, 10, 20)}}});
        // Point 1 of the square is its lower right corner (30, 10), the point that the expected
        // values follow.
        select_points(0, {1});
        set_line(1, c.x0, c.y0, c.x1, c.y1);
        const std::vector<Points> before = all_loops();
        const int entries = d->undo->count;
        d->control_down = c.control;
        d->shift_down = c.shift;
        // The modifiers are set both in the editor and in the toolkit, so the two agree during the
        // call; the toolkit's are cleared straight afterwards.
        xvt_headless_modifiers(c.shift, c.control);
        digi_project_to_line(d);
        xvt_headless_modifiers(false, false);
        const Points after = real_points(loop_points(0));
        EXPECT_NEAR(after[1].x, c.expected.x, 1e-9);
        EXPECT_NEAR(after[1].y, c.expected.y, 1e-9);
        EXPECT_NEAR(after[2].x, 30, 1e-12);  // unselected points stay
        // This holds for the cases that move nothing as well, so the undo below takes back the
        // projection and not an earlier step.
        EXPECT_EQ(d->undo->count, entries + 1);
        const std::vector<Points> moved = all_loops();
        undo_undo(d);
        expect_same(all_loops(), before);
        undo_redo(d);
        expect_same(all_loops(), moved);
        xvt_vobj_destroy(d->window);
    }
}

TEST_F(DigiGuide, SnappingFindsTheFirstShownLoopPointWithin12Pixels)
{
    edit({{0x000000, {square(10, 10, 20), square(100, 100, 10)}}});
    // Five pixels to the right of the corner, converted to world units by the view's scale, since
    // the catch distance is in pixels.
    d->pointer = wp(100 + 5 / d->view.scale_x, 100);
    DPoint p{};
    ASSERT_EQ(digi_snap_point(d, &p), 1);
    // Exact equality: the snap hands out the loop point's own coordinates, not the pointer's.
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 100);
    d->pointer = wp(60, 60);
    EXPECT_EQ(digi_snap_point(d, &p), 0);
}

TEST_F(DigiGuide, AlignmentCentresWithNAndTheBoxComesFromTheFrameWithControl)
{
    edit({{0x000000, {square(10, 10, 20), square(100, 100, 10)}}});
    select_points(1, {0, 1, 2, 3, 4});
    // The box spans x 0 to 40 and y 0 to 50, so its centre is (20, 25). The selected square is
    // centred on (105, 105) and has to move by (-85, -80).
    digi_state()->align_box = DRect{50, 0, 0, 40};
    const int entries = d->undo->count;
    EXPECT_EQ(digi_align_command(d, 'N'), 1);
    DRect s{};
    ASSERT_EQ(digi_selection_bounds(d, &s), 1);
    EXPECT_NEAR((s.left + s.right) / 2, 20, 1e-9);
    EXPECT_NEAR((s.top + s.bottom) / 2, 25, 1e-9);
    EXPECT_EQ(d->undo->count, entries + 1);
    // Undone before the next command, so that ] finds the selection back at 100.
    undo_undo(d);
    ASSERT_EQ(digi_selection_bounds(d, &s), 1);
    EXPECT_NEAR(s.left, 100, 1e-9);
    // ] takes the selection's box, with Control the object's frame.
    EXPECT_EQ(digi_align_command(d, ']'), 1);
    EXPECT_NEAR(digi_state()->align_box.left, 100, 1e-9);
    d->control_down = 1;
    EXPECT_EQ(digi_align_command(d, ']'), 1);
    EXPECT_NEAR(digi_state()->align_box.left, digi_state()->frame.left, 1e-9);
    EXPECT_NEAR(digi_state()->align_box.top, digi_state()->frame.top, 1e-9);
    EXPECT_EQ(digi_align_command(d, '_'), 1);
    // A key that is no alignment command returns 0; the commands above return 1.
    EXPECT_EQ(digi_align_command(d, 'A'), 0);
}

TEST_F(DigiGuide, TheReferencePointIsGrabbedAndSnapsWithControl)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    digi_switch_tool(d, DIGI_TOOL_REFPOINT);
    digi_state()->refpoint = wp(100, 100);
    const PNT at = pixel_of(100, 100);
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, at.h, at.v, false, false);
    EXPECT_EQ(d->interaction, DIGI_IA_REFPOINT);
    // Half a unit from the square's corner (30, 30). With Control held the reference point takes
    // the corner's exact coordinates instead of the pointer's.
    const PNT near = pixel_of(30.5, 30.5);
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, near.h, near.v, false, true);
    EXPECT_EQ(digi_state()->refpoint.x, 30);
    EXPECT_EQ(digi_state()->refpoint.y, 30);
    xvt_headless_mouse(d->window, E_MOUSE_UP, near.h, near.v, false, true);
    EXPECT_EQ(d->interaction, IA_NONE);
}

}  // namespace

namespace {

// Choosing a tool shows its aid as the repaint would draw it, and leaving
// the tool removes it again, without traces.
TEST_F(DigiGuide, AidsComeAndGoWithTheirToolWithoutTraces)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    // A page wider than the view: the lines run across the view, 10
    // pixels inside its edges, at its middle.
    d->page_width = 400;
    d->page_height = 300;
    // The resets come after the page size is set, because they place the aids according to page
    // and view.
    digi_guide_reset(d, 0);
    digi_guide_reset(d, 1);
    digi_refpoint_reset(d);
    EXPECT_EQ(line(0).p0.y, line(0).p1.y);
    EXPECT_NEAR(line(1).p0.x, 10 / d->view.scale_x, 1e-9);
    d->view_flags &= ~VIEW_FILLED;
    digi_select_loop(d, 0, 0, 1);
    digi_state()->align_box = DRect{60, 20, 40, 50};
    // Counts the pixels of the client area that differ between the window as it stands and the
    // same window after a full repaint. It leaves the window freshly repainted, so each check
    // starts from a clean picture.
    auto traces = [&]() {
        const PngPixels now = pixels(d->window);
        repaint(d);
        const PngPixels fresh = pixels(d->window);
        const RCT& c = d->view.client_rect;
        int n = 0;
        for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x) n += now.at(x, y) != fresh.at(x, y);
        return n;
    };
    repaint(d);
    const PngPixels plain = pixels(d->window);
    for (int32_t tool :
         {DIGI_TOOL_REFPOINT, DIGI_TOOL_MIRROR_LINE, DIGI_TOOL_PROJECTION, DIGI_TOOL_ALIGN_BOX, DIGI_TOOL_FRAME}) {
        digi_switch_tool(d, tool);
        EXPECT_EQ(traces(), 0) << "tool " << tool;
        // Without this a tool that draws nothing would pass the trace check.
        EXPECT_GT(differing(pixels(d->window), plain), 0) << "tool " << tool << " shows nothing";
        digi_switch_tool(d, DIGI_TOOL_SELECT);
        EXPECT_EQ(traces(), 0) << "after tool " << tool;
    }
}

}  // namespace

namespace {

TEST_F(DigiGuide, ASecondPointLeftOutsideTheViewIsPulledBackOnRelease)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    set_line(0, 20, 20, 30, 20);
    d->interaction = DIGI_IA_GUIDE;
    digi_state()->line_current = 0;
    digi_state()->line_grabbed = 1;
    // Far to the right of the view: back to 10 pixels inside its right
    // edge, on the line.
    line(0).p1 = wp(5000, 20);
    digi_guide_release(d);
    EXPECT_EQ(d->interaction, IA_NONE);
    const RCT& c = d->view.client_rect;
    // The client width less 10 pixels, divided by the scale and added to the view's origin, gives
    // the limit in world units. The line is horizontal, so y stays 20.
    const double right = d->view.origin_x + (c.right - 10 - c.left) / d->view.scale_x;
    EXPECT_NEAR(line(0).p1.x, right, 1e-9);
    EXPECT_NEAR(line(0).p1.y, 20, 1e-9);
}

}  // namespace
