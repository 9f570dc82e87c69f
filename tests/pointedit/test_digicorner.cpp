// Tool 11 of the point editor: the corner tool's corner against GEOS's
// crossing of the two extended pieces, parallel and crossing pieces, the
// Control rule, full precision, the handle limits, the applied corner with
// undo; the run reduction within one loop only.
#include "digi_edit_fixture.h"

#include "../support/geos_oracle.h"
#include "pointedit/digicorner.h"
#include "ui/doccontext.h"

using namespace digi_test;

namespace {

class DigiCorner : public DigiEdit {
  protected:
    GeosOracle geos;

    // A loop whose corner at (30, 0) is cut by the points 3 and 4, moved
    // by (ox, oy).
    static Points cut_corner(double ox = 0, double oy = 0)
    {
        Points p{{PT_MOVE, 0, 0},   {PT_LINE, 10, 0},  {PT_LINE, 20, 0}, {PT_LINE, 25, 2},
                 {PT_LINE, 30, 10}, {PT_LINE, 30, 20}, {PT_LINE, 30, 30}};
        for (PathPoint& q : p) q.x += ox, q.y += oy;
        return p;
    }
    void tool11(int sub)
    {
        digi_switch_tool(d, DIGI_TOOL_CORNER);
        docwin_of(d)->tool_submode = sub;
    }
    // The crossing of the lines through a, b and c, d by GEOS.
    DPoint geos_crossing(DPoint a, DPoint b, DPoint c, DPoint e)
    {
        auto line = [&](DPoint p, DPoint q) {
            const double dx = q.x - p.x, dy = q.y - p.y;
            char wkt[200];
            std::snprintf(wkt, sizeof wkt, "LINESTRING(%.12f %.12f,%.12f %.12f)", p.x - 1000 * dx, p.y - 1000 * dy,
                          p.x + 1000 * dx, p.y + 1000 * dy);
            return geos.read(wkt);
        };
        GEOSGeometry* l1 = line(a, b);
        GEOSGeometry* l2 = line(c, e);
        GEOSGeometry* x = GEOSIntersection_r(geos.h(), l1, l2);
        double px = 0, py = 0;
        GEOSGeomGetX_r(geos.h(), x, &px);
        GEOSGeomGetY_r(geos.h(), x, &py);
        for (GEOSGeometry* g : {l1, l2, x}) geos.free(g);
        return wp(px, py);
    }
};

TEST_F(DigiCorner, TheCornerIsWhereTheExtendedPiecesMeetAtFullPrecision)
{
    edit({{0x000000, {cut_corner(0.7, -3.2)}}});
    tool11(DIGI_SUB_CORNER);
    d->pointer = wp(25.75, -1.15);  // beside point 3
    digi_corner_press(d);
    const DigiCornerState& c = digi_corner_state();
    ASSERT_TRUE(c.active);
    EXPECT_EQ(c.start, 1);
    EXPECT_EQ(c.end, 5);
    const DPoint g = geos_crossing(wp(10.7, -3.2), wp(20.7, -3.2), wp(30.7, 16.8), wp(30.7, 6.8));
    EXPECT_NEAR(c.corner.x, g.x, 1e-9);
    EXPECT_NEAR(c.corner.y, g.y, 1e-9);
    // Not whole millimetres.
    EXPECT_NEAR(c.corner.x, 30.7, 1e-9);
    EXPECT_NEAR(c.corner.y, -3.2, 1e-9);
    const int entries = d->undo->count;
    const Points before = loop_points(0);
    EXPECT_EQ(digi_corner_apply(d), 1);
    const Points after = real_points(loop_points(0));
    ASSERT_EQ(after.size(), 5u);
    EXPECT_NEAR(after[2].x, 30.7, 1e-9);
    EXPECT_NEAR(after[2].y, -3.2, 1e-9);
    EXPECT_NEAR(after[3].y, 16.8, 1e-9);
    EXPECT_EQ(d->undo->count, entries + 1);
    EXPECT_FALSE(digi_corner_state().active);
    undo_undo(d);
    const Points undone = loop_points(0);
    ASSERT_EQ(undone.size(), before.size());
    for (size_t k = 0; k < before.size(); ++k) EXPECT_EQ(undone[k].x, before[k].x);
}

TEST_F(DigiCorner, ParallelOrCrossingPiecesGiveNoCorner)
{
    const Points parallel{{PT_MOVE, 0, 0},   {PT_LINE, 10, 0},  {PT_LINE, 20, 0}, {PT_LINE, 25, 5},
                          {PT_LINE, 30, 10}, {PT_LINE, 40, 10}, {PT_LINE, 50, 10}};
    // The pieces (10,0)-(20,10) and (20,0)-(10,10) cross inside both.
    const Points crossing{{PT_MOVE, 0, 0},   {PT_LINE, 10, 0}, {PT_LINE, 20, 10}, {PT_LINE, 25, 20},
                          {PT_LINE, 10, 10}, {PT_LINE, 20, 0}, {PT_LINE, 30, 0}};
    for (const Points& p : {parallel, crossing}) {
        edit({{0x000000, {p}}});
        tool11(DIGI_SUB_CORNER);
        d->pointer = wp(p[3].x + 0.05, p[3].y + 0.05);
        digi_corner_press(d);
        EXPECT_FALSE(digi_corner_state().active);
        EXPECT_EQ(digi_corner_apply(d), 0);
        xvt_vobj_destroy(d->window);
    }
}

TEST_F(DigiCorner, ControlMakesAlmostAxisParallelPiecesExact)
{
    const Points p{{PT_MOVE, 0, 0},  {PT_LINE, 10, 0},    {PT_LINE, 20, 0.5}, {PT_LINE, 25, 2},
                   {PT_LINE, 29, 8}, {PT_LINE, 30.4, 10}, {PT_LINE, 30, 20}};
    edit({{0x000000, {p}}});
    tool11(DIGI_SUB_CORNER);
    d->control_down = 1;
    d->pointer = wp(25.05, 2.05);  // beside point 3
    digi_corner_press(d);

    ASSERT_TRUE(digi_corner_state().active);
    // end = 5 (30.4, 10), D = (29, 8): made vertical through x = 30.4.
    EXPECT_NEAR(digi_corner_state().corner.x, 30.4, 1e-9);
    EXPECT_NEAR(digi_corner_state().corner.y, 0, 1e-9);
}

TEST_F(DigiCorner, TheEndHandlesKeepTwoEntriesApart)
{
    edit({{0x000000, {cut_corner()}}});
    tool11(DIGI_SUB_CORNER);
    d->pointer = wp(25.05, 2.05);  // beside point 3
    digi_corner_press(d);
    ASSERT_TRUE(digi_corner_state().active);
    // Grab the start handle and drag it onto the end.
    d->pointer = wp(10, 0);
    digi_corner_press(d);
    ASSERT_EQ(d->interaction, DIGI_IA_CORNER_HANDLE);
    d->pointer = wp(30, 30);
    digi_corner_drag(d);
    EXPECT_LE(digi_corner_state().start, digi_corner_state().end - 2);
    digi_corner_release(d);
    EXPECT_EQ(d->interaction, IA_NONE);
}

TEST_F(DigiCorner, RunReductionRemovesTheUnselectedPointsBetweenInOneLoopOnly)
{
    edit({{0x000000, {cut_corner(), square(60, 60, 10)}}});
    tool11(DIGI_SUB_RUN);
    // One selected point: nothing.
    select_points(0, {1});
    d->pointer = wp(10.3, 0.02);
    digi_run_press(d);
    select_points(0, {1});
    EXPECT_EQ(digi_run_apply(d), 0);
    // Two loops: nothing.
    d->pointer = wp(10.3, 0.02);
    digi_run_press(d);
    select_points(0, {1});
    select_points(1, {0});
    EXPECT_EQ(digi_run_apply(d), 0);
    EXPECT_EQ(real_points(loop_points(0)).size(), 7u);
    // Points 1 and 5 of the first loop: 2, 3 and 4 go, in one step.
    select_points(1, {});
    d->pointer = wp(10.3, 0.02);
    digi_run_press(d);
    select_points(0, {1, 5});
    digi_run_release(d);
    const int entries = d->undo->count;
    EXPECT_EQ(digi_run_apply(d), 1);
    const Points after = real_points(loop_points(0));
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[1].x, 10);
    EXPECT_EQ(after[2].y, 20);
    EXPECT_EQ(d->undo->count, entries + 1);
    undo_undo(d);
    EXPECT_EQ(real_points(loop_points(0)).size(), 7u);
}

}  // namespace
