// Splitting, joining and closing loops of the point editor and moving a
// loop's start point, each with the loop table after undo and redo.
#include "digi_edit_fixture.h"
#include "pointedit/digijoin.h"
#include "pointedit/digitools.h"

using namespace digi_test;

namespace {

// An open row of straight points along y = 20 from x0, 10 mm apart.
Points row(double x0, int n)
{
    // The first point is a move and the rest are lines: row(10, 4) gives x = 10, 20, 30, 40.
    Points p;
    for (int i = 0; i < n; ++i) p.push_back({i == 0 ? PT_MOVE : PT_LINE, x0 + 10 * i, 20});
    return p;
}

// Adds the two things that splitting and joining depend on: a hit on a loop, written into the
// state without a mouse event, and the size of a pixel for gaps measured on screen.
class DigiJoin : public DigiEdit {
  protected:
    void hit(int loop, int point, bool on_point, double fx = 0, double fy = 0)
    {
        digi_state()->hit_loop = loop;
        digi_state()->hit_point = point;
        digi_state()->hit_on_point = on_point ? 1 : 0;
        // The foot is the place on the segment where a split cuts; for hits on a point the tests
        // leave it at (0, 0).
        digi_state()->hit_foot = wp(fx, fy);
    }
    // One pixel in mm in the windows the tests edit in.
    double px()
    {
        // Measured once by opening a window, reading its scale and destroying it again. The tests
        // call this while building the arguments of edit, before the window they work in is set
        // up.
        if (pixel_ > 0) return pixel_;
        DocContext* w = doc_window();
        pixel_ = 1.0 / w->view.scale_x;
        xvt_vobj_destroy(w->window);
        return pixel_;
    }

  private:
    double pixel_ = 0;
};

TEST_F(DigiJoin, SplittingOnTheLastOrAtTheFirstPointDoesNothing)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    const int steps = d->undo->count;
    const std::vector<Points> before = all_loops();
    // The last point, the first point and no point at all (-1). The first two would leave a loop
    // without a segment on one side of the cut.
    for (auto h : {std::pair<int, bool>{int(loop_points(0).size()) - 1, true}, {0, true}, {-1, false}}) {
        hit(0, h.first, h.second);
        EXPECT_EQ(digi_split_loop(d), 0) << h.first;
        digi_split_cmd(d);
    }
    EXPECT_EQ(table_difference(all_loops(), before), "");
    EXPECT_EQ(d->undo->count, steps);
}

TEST_F(DigiJoin, ASplitOnAPointOrASegmentMakesTwoLoops)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    const std::vector<Points> before = all_loops();
    // Point 2 is (60, 60). It ends the first loop and also starts the second, whose first point
    // therefore becomes a move.
    hit(0, 2, true);
    digi_split_cmd(d);
    ASSERT_EQ(digi_state()->table.count, 2u);
    EXPECT_EQ(xs(0), (std::vector<double>{20, 60, 60}));
    EXPECT_EQ(ys(1), (std::vector<double>{60, 60, 20}));
    EXPECT_EQ(real_points(loop_points(1))[0].code & 0xF, PT_MOVE);
    expect_undo_redo(before);
    // On the segment from point 0 to point 1 at its foot.
    hit(1, 0, false, 40, 60);
    // Works on the redone state with two loops. The foot (40, 60) lies between 60 and 20 on loop
    // 1, so x = 40 becomes the end of that loop and the start of a new loop 2.
    ASSERT_EQ(digi_split_loop(d), 1);
    ASSERT_EQ(digi_state()->table.count, 3u);
    EXPECT_EQ(xs(1), (std::vector<double>{60, 40}));
    EXPECT_EQ(xs(2), (std::vector<double>{40, 20, 20}));
}

TEST_F(DigiJoin, SplittingACurveRunKeepsACurvePointOnEachSide)
{
    edit({{0x000000,
           {{{PT_MOVE, 0, 0}, {PT_SPLINE, 20, 10}, {PT_SPLINE, 40, 0}, {PT_SPLINE, 60, 10}, {PT_LINE, 80, 0}}}}});
    // The curve point in the middle, entry index 8 (three fillers per segment).
    Points p = loop_points(0);
    ASSERT_EQ(p[8].x, 40);
    hit(0, 8, true);
    ASSERT_EQ(digi_split_loop(d), 1);
    const Points a = real_points(loop_points(0)), b = real_points(loop_points(1));
    ASSERT_GE(a.size(), 3u);
    ASSERT_GE(b.size(), 3u);
    // The low four bits hold the kind of point. The last entry of the first part is the cut
    // itself, so the one before it is checked; in the second part the cut is entry 0 and its
    // neighbour entry 1.
    EXPECT_EQ(a[a.size() - 2].code & 0xF, PT_SPLINE) << "a curve point before the cut";
    EXPECT_EQ(b[1].code & 0xF, PT_SPLINE) << "and after it";
    EXPECT_EQ(a.back().x, 40);
    EXPECT_EQ(b.front().x, 40);
}

TEST_F(DigiJoin, EndsFivePixelsApartMergeAndTwentyPixelsApartGetASegment)
{
    for (double gap : {5.0, 20.0}) {
        edit({{0x000000, {row(10, 4), row(40 + gap * px(), 3)}}});
        select_points(0, {3});
        select_points(1, {0});
        const std::vector<Points> before = all_loops();
        digi_join_cmd(d);
        ASSERT_EQ(digi_state()->table.count, 1u) << gap;
        const std::vector<double> x = xs(0);
        // The rows have 4 and 3 points. Merged ends share one point, leaving 6; ends joined by a
        // segment keep all 7. The 8 merely tells the two gaps of this test apart.
        EXPECT_EQ(x.size(), gap < 8 ? 6u : 7u) << gap;
        EXPECT_EQ(x.front(), 10);
        EXPECT_DOUBLE_EQ(x.back(), 60 + gap * px());
        expect_undo_redo(before);
        tool_select(d, 3);
        xvt_vobj_destroy(d->window);
    }
}

TEST_F(DigiJoin, OneSelectedEndFindsOnlyANearPartner)
{
    edit({{0x000000, {row(10, 4), row(40 + 20 * px(), 3), row(200, 3)}}});
    digi_select_loop(d, 1, 0, 1);
    select_points(0, {3});
    const int steps = d->undo->count;
    // The same gap of 20 pixels is bridged in the test above, where both ends are picked. Here it
    // is refused, and no undo step is recorded.
    digi_join_cmd(d);
    EXPECT_EQ(digi_state()->table.count, 3u) << "20 pixels: refused";
    EXPECT_EQ(d->undo->count, steps);
}

TEST_F(DigiJoin, JoiningBeyondTenThousandPointsIsRefused)
{
    // Together 12000 points, over the limit, though each row alone is below it.
    edit({{0x000000, {row(0, 6000), row(60000, 6000)}}});
    select_points(0, {5999});
    select_points(1, {0});
    digi_join_cmd(d);
    EXPECT_EQ(digi_state()->table.count, 2u);
}

TEST_F(DigiJoin, ClosingMovesOnlyTheSelectedEnd)
{
    edit({{0x000000, {{{PT_MOVE, 20, 20}, {PT_LINE, 60, 20}, {PT_LINE, 60, 60}, {PT_LINE, 22, 58}}}}});
    select_points(0, {3});
    digi_close_loop(d);
    // The moved end lands on the first point up to the move's nudge of
    // points that meet exactly.
    const std::vector<double> x = xs(0), y = ys(0);
    // Still four points: the loop is closed by moving its last point from (22, 58), not by adding
    // one.
    ASSERT_EQ(x.size(), 4u);
    EXPECT_EQ(x[0], 20);
    EXPECT_EQ(y[0], 20);
    EXPECT_NEAR(x[3], 20, 2 * DIGI_APART_STEP);
    EXPECT_NEAR(y[3], 20, 1e-9);
    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_NEAR(xs(0)[3], 22, 2 * DIGI_APART_STEP);
    EXPECT_NEAR(ys(0)[3], 58, 1e-9);
    ASSERT_EQ(undo_redo(d), 0);
    EXPECT_NEAR(xs(0)[3], 20, 2 * DIGI_APART_STEP);
}

TEST_F(DigiJoin, TheStartPointMovesOnAClosedLoopAndAnOpenOneStaysWhole)
{
    edit({{0x000000, {square(20, 20, 40), row(100, 5)}}});
    select_points(0, {2});
    const std::vector<Points> before = all_loops();
    EXPECT_EQ(digi_set_start_point(d), 0);
    // Starting at (60, 60), the walk keeps its direction. The old closing copy of (20, 20) is
    // dropped and a copy of the new start closes the loop, so there are still five points.
    EXPECT_EQ(xs(0), (std::vector<double>{60, 20, 20, 60, 60}));
    EXPECT_EQ(ys(0), (std::vector<double>{60, 60, 20, 20, 60}));
    expect_undo_redo(before);
    // An open loop whose ends lie far apart: refused, still one loop.
    digi_select_all(d, 0);
    // The first loop was deselected just before, so the open loop holds the only selected point
    // when the key arrives.
    select_points(1, {2});
    const std::vector<Points> open = all_loops();
    // The counter runs on, so the refusal is measured as a difference.
    const int beeps = xvt_headless_beeps();
    xvt_headless_key(d->window, 's');
    EXPECT_EQ(xvt_headless_beeps(), beeps + 1) << "refused with a beep";
    EXPECT_EQ(table_difference(all_loops(), open), "") << "still one loop, whole";
}

}  // namespace
