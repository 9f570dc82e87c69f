// Deleting the selected runs of the point editor: a new loop start after a
// deleted beginning, the ends kept with Control, long curve rows broken,
// and whole loops going with later runs renumbered.
#include "digi_edit_fixture.h"

using namespace digi_test;

namespace {

class DigiDelete : public DigiEdit {
  protected:
    // Takes the selection as it stands, so the points must be marked first. The groups are built
    // for one deletion and freed right after it; the null argument asks for no changed area.
    void delete_runs(int keep_ends)
    {
        digi_groups_build(d);
        digi_delete_groups(d, keep_ends, nullptr);
        digi_groups_free();
    }
};

TEST_F(DigiDelete, ADeletedBeginningBeforeACurveMakesThePointAfterItTheStart)
{
    // Points 0 and 1 go, so the curve point at x 20 comes first and trades its PT_SPLINE code for
    // PT_MOVE.
    edit({{0x000000, {{{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}, {PT_SPLINE, 20, 5}, {PT_SPLINE, 30, 0}, {PT_LINE, 40, 0}}}}});
    select_points(0, {0, 1});
    delete_runs(0);
    const Points p = loop_points(0);
    const Points real = real_points(p);
    ASSERT_EQ(real.size(), 3u);
    EXPECT_EQ(real[0].code, PT_MOVE);
    EXPECT_EQ(real[0].x, 20);
    EXPECT_EQ(real[1].code, PT_SPLINE);
    EXPECT_EQ(real[2].code, PT_LINE);
    // Segments 20 to 30 and 30 to 40 both touch the curve point at 30; three fillers each make the
    // 6.
    EXPECT_EQ(p.size(), 3u + 6) << "fillers only at the segments that touch the curve point";
    EXPECT_EQ(digi_state()->table.loops[0].xmin, 20);
}

TEST_F(DigiDelete, WithControlTheRunEndsStayAndALonePointIsNotDeleted)
{
    edit({{0x000000, {square(20, 20, 40), square(70, 20, 40)}}});
    // Run 0..2 has one inner point, the corner (60, 20). In the second loop point 2 is both ends
    // of its run, so keeping the ends keeps it.
    select_points(0, {0, 1, 2});
    select_points(1, {2});
    delete_runs(1);
    EXPECT_EQ(xs(0), (std::vector<double>{20, 60, 20, 20})) << "the run 0..2 loses only point 1";
    EXPECT_EQ(ys(0), (std::vector<double>{20, 60, 60, 20}));
    EXPECT_EQ(xs(1).size(), 5u);
    EXPECT_EQ(digi_state()->table.loops[1].selected, 0) << "the lone point is deselected, not deleted";
    EXPECT_EQ(digi_state()->total_selected, 0);
}

TEST_F(DigiDelete, CurveRowsJoinedBeyondTheirLimitGetACornerPoint)
{
    Points loop{{PT_MOVE, 0, 0}};
    for (int i = 1; i <= 251; ++i) loop.push_back({i == 126 ? PT_LINE : PT_SPLINE, double(i), double(i % 2)});
    loop.push_back({PT_LINE, 252, 0});
    edit({{0x000000, {loop}}});
    select_points(0, {});
    // The straight point between the two rows of 125 curve points.
    PathPoint* buf = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, 0, &buf);
    int k = 0;
    // Fillers lie between the real points, so point 126 has to be counted out. The filler test
    // comes first, so k moves on at real points alone.
    for (uint32_t i = 0; i < digi_state()->table.loops[0].count; ++i)
        if (buf[i].code != PT_SPLINE_FILL && k++ == 126) buf[i].code |= PTF_SELECTED;
    digi_state()->table.loops[0].flags |= DLF_SELECTED;
    digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
    delete_runs(0);
    const Points real = real_points(loop_points(0));
    // Of 253 real points one went. The two rows of 125 join into 250 curve points; the corner at
    // 199 splits them into 198 and 51.
    ASSERT_EQ(real.size(), 252u);
    for (size_t i = 1; i + 1 < real.size(); ++i) {
        if (i == 199)
            EXPECT_EQ(real[i].code, PTF_SELECTED | PT_ARC_END) << "the 199th curve point in a row";
        else
            EXPECT_EQ(real[i].code, PT_SPLINE) << i;
    }
}

TEST_F(DigiDelete, AWholeLoopGoesAndTheRunsOfLaterLoopsFollowTheirLoops)
{
    edit({{0x000000, {square(20, 20, 40), square(70, 20, 40), square(120, 20, 40)}}});
    digi_select_loop(d, 0, 1, 1);
    // Once loop 0 is gone this loop has number 1, and its run must be applied there.
    select_points(2, {2});
    // The helper delete_runs passes no area, so the calls stand here in full. The box grows from
    // empty to 20, the left of the deleted loop, and 160, the right of the loop that lost a point.
    DRect area = digi_empty_bounds();
    digi_groups_build(d);
    digi_delete_groups(d, 0, &area);
    digi_groups_free();
    ASSERT_EQ(digi_state()->table.count, 2u);
    EXPECT_EQ(xs(0)[0], 70) << "the middle loop is untouched";
    EXPECT_EQ(xs(0).size(), 5u);
    EXPECT_EQ(xs(1), (std::vector<double>{120, 160, 120, 120})) << "the last loop lost its point 2";
    EXPECT_EQ(area.left, 20);
    EXPECT_EQ(area.right, 160);
    // The working container follows the loops.
    digi_flush_loops();
    EXPECT_EQ(pools_of(digi_state()->work).size(), 2u);
}

}  // namespace

namespace {

TEST_F(DigiDelete, AMixedDeletionIsUndoneAndRedoneLoopByLoop)
{
    edit({{0x000000, {square(20, 20, 40)}},
          {0x00FF00, {square(70, 20, 40)}},
          {0x0000FF, {square(120, 20, 40)}},
          {0x000000, {square(20, 70, 40)}}});
    std::vector<Points> before;
    // Copied before anything is selected, so the codes lack the selection bits that undo brings
    // back; the comparison below uses positions.
    for (int k = 0; k < 4; ++k) before.push_back(loop_points(k));
    digi_select_loop(d, 0, 1, 1);
    select_points(1, {2});
    digi_select_loop(d, 2, 1, 1);
    // Loops 0 and 2 go whole, the green one loses point 2 and the last is untouched, so one undo
    // step mixes both kinds of change.
    digi_undo_delete(d, 0, nullptr);
    ASSERT_EQ(digi_state()->table.count, 2u);
    EXPECT_EQ(xs(0), (std::vector<double>{70, 110, 70, 70}));
    EXPECT_EQ(ys(1)[0], 70);
    const Points after0 = loop_points(0);

    ASSERT_EQ(undo_undo(d), 0);
    ASSERT_EQ(digi_state()->table.count, 4u);
    for (int k = 0; k < 4; ++k) {
        const Points p = loop_points(k);
        ASSERT_EQ(p.size(), before[size_t(k)].size()) << k;
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].x, before[size_t(k)][i].x) << k;
            EXPECT_EQ(p[i].y, before[size_t(k)][i].y) << k;
        }
    }
    // Each colour is back with its loop.
    ColorSpec green{}, blue{}, got{};
    col_rgb_to_spec(0x00FF00, &green);
    col_rgb_to_spec(0x0000FF, &blue);
    layr_get_colour(digi_state()->table.loops[1].layer, &got);
    EXPECT_STREQ(got.name, green.name);
    layr_get_colour(digi_state()->table.loops[2].layer, &got);
    EXPECT_STREQ(got.name, blue.name);
    // The selection returns with the points: 5 in loop 0, then 1, 5 and 0, which add up to 11.
    EXPECT_EQ(digi_state()->table.loops[1].selected, 1);
    EXPECT_EQ(digi_state()->table.loops[2].selected, 5);
    EXPECT_EQ(digi_state()->table.loops[3].selected, 0);
    EXPECT_EQ(digi_state()->total_selected, 11);

    ASSERT_EQ(undo_redo(d), 0);
    ASSERT_EQ(digi_state()->table.count, 2u);
    const Points again = loop_points(0);
    ASSERT_EQ(again.size(), after0.size());
    for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].x, after0[i].x);
    EXPECT_EQ(ys(1)[0], 70);
}

}  // namespace
