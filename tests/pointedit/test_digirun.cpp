// The point editor's menu commands and its commands on runs of selected
// points: which ids the editor takes, cut that loses nothing when the copy
// wrote nothing, deleting, thinning out and retyping points, each with the
// loop table compared after undo and redo.
#include <geos_c.h>

#include "digi_edit_fixture.h"
#include "document/outlinecmd.h"
#include "pointedit/digirun.h"
#include "document/doccontext.h"

using namespace digi_test;

namespace {

class DigiRun : public DigiEdit {
  protected:
    // An open row of n straight points along x, one loop.
    static Points row(int n)
    {
        Points p;
        // Point i lies at x = 10 + 10 * i, so the x values alone tell which points survive: row(6)
        // runs from 10 to 60. y alternates between 20 and 21, so no three neighbours lie on one
        // straight line.
        for (int i = 0; i < n; ++i) p.push_back({i == 0 ? PT_MOVE : PT_LINE, 10.0 + 10 * i, 20.0 + (i % 2)});
        return p;
    }
    static std::set<int> first_n(int n)
    {
        std::set<int> s;
        for (int i = 0; i < n; ++i) s.insert(i);
        return s;
    }
    // The thin-out dialog answered with the text, or cancelled.
    static void answer_thin(const char* typed)
    {
        // The lambda keeps only the pointer and runs later, when the dialog opens, so the text
        // must live until then; string literals do. A null pointer chooses the cancel button.
        xvt_headless_push_step([typed](WINDOW dlg) {
            if (typed) {
                xvt_headless_type_id(dlg, 4, typed);
                xvt_headless_click_id(dlg, 1);
            } else {
                xvt_headless_click_id(dlg, 2);
            }
        });
    }
};

TEST_F(DigiRun, IdsOutsideTheTableAreLeftToTheWindow)
{
    // A return of 0 means the editor did not take the command, and 1 that it did.
    edit({{0x000000, {square(20, 20, 40)}}});
    for (int16_t id : {int16_t(518), int16_t(519), int16_t(525), int16_t(1542), int16_t(1547), int16_t(1551),
                       int16_t(1555), int16_t(300)})
        EXPECT_EQ(digi_menu_command(d, id), 0) << id;
    // Lead-in flags answer what their command answers (nothing done yet).
    for (int16_t id : {int16_t(1552), int16_t(1553), int16_t(1554)}) EXPECT_EQ(digi_menu_command(d, id), 0) << id;
    EXPECT_EQ(digi_menu_command(d, 516), 1);
    // Five, not four: the closing point of the square counts as a point of its own.
    EXPECT_EQ(digi_state()->table.loops[0].selected, 5);
    EXPECT_EQ(digi_menu_command(d, 517), 1);
    EXPECT_EQ(digi_state()->table.loops[0].selected, 0);
}

TEST_F(DigiRun, UndoAndRedoAreTakenOnlyFromAnActiveInputLoop)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    const int steps = d->undo->count;
    EXPECT_EQ(digi_menu_command(d, 513), 0) << "no input line: the document's undo runs";
    EXPECT_EQ(digi_menu_command(d, 514), 0);
    // Being in input mode is not enough: without an input loop undo is still refused, and a
    // history limit of 0 leaves redo nothing to do.
    d->interaction = IA_POINT_INPUT;
    digi_state()->input_loop = -1;
    digi_state()->input_history_limit = 0;
    EXPECT_EQ(digi_menu_command(d, 513), 0) << "input line but no input loop";
    EXPECT_EQ(digi_menu_command(d, 514), 0) << "nothing to redo";
    d->interaction = IA_NONE;
    // None of the refused calls may have added or dropped an entry of the document's undo.
    EXPECT_EQ(d->undo->count, steps);
}

// The clipboard's copy wrote nothing here: cut must not delete the
// points that are nowhere else now.
TEST_F(DigiRun, CutKeepsThePointsWhenTheCopyWroteNothing)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    digi_select_all(d, 1);
    const std::vector<Points> before = all_loops();
    // The command still counts as taken though nothing was removed; only the comparison below
    // shows that the points stayed.
    EXPECT_EQ(digi_menu_command(d, 521), 1);
    EXPECT_EQ(table_difference(all_loops(), before), "");
}

TEST_F(DigiRun, DeleteCommandRemovesTheRunsWithUndo)
{
    edit({{0x000000, {square(20, 20, 40), row(6)}}});
    select_points(1, {2, 3});
    // Taken after selecting, because the point codes carry the selected flag and undo must bring
    // that back too.
    const std::vector<Points> before = all_loops();
    EXPECT_EQ(digi_menu_command(d, 524), 1);
    // Points 2 and 3 of the row are the ones at x = 30 and 40.
    EXPECT_EQ(xs(1), (std::vector<double>{10, 20, 50, 60}));
    expect_undo_redo(before);
}

TEST_F(DigiRun, ThinningElevenPointsAtFiftyPercentTakesEveryOtherInnerPoint)
{
    edit({{0x000000, {row(11)}}});
    select_points(0, first_n(11));
    // Undo gives back the points with the thinning's marks on them.
    std::vector<Points> before = all_loops();
    // Thinning reuses PTF_SELECTED as its removal mark, and the undo state is stored after
    // marking. So the expected codes keep the flag on odd indices only, though all eleven points
    // were selected.
    for (size_t i = 0; i < before[0].size(); ++i)
        before[0][i].code = (before[0][i].code & ~PTF_SELECTED) | (i % 2 ? PTF_SELECTED : 0);
    answer_thin("50");
    EXPECT_EQ(digi_menu_command(d, 1540), 1);
    // Indices 1, 3, 5, 7 and 9 go, which are x = 20, 40, 60, 80 and 100. Both ends of the loop
    // stay.
    EXPECT_EQ(xs(0), (std::vector<double>{10, 30, 50, 70, 90, 110})) << "points 2, 4, 6, 8 and 10 went";
    EXPECT_EQ(digi_state()->thin_percent, 50);
    expect_undo_redo(before);
}

TEST_F(DigiRun, ThinningMarksFromBothEndsAndStopsAtFivePoints)
{
    // Marks are set in pairs, at step - 1 from the front and the same count from the back. Eleven
    // points at step 2 give 1 and 9, then 3 and 7, then 5 in the middle; at step 3 they give 2 and
    // 8, then 5.
    struct Case {
        int points;
        int step;
        std::vector<int> marked;
    } cases[] = {
        {11, 2, {1, 3, 5, 7, 9}}, {11, 3, {2, 5, 8}},  // 30 %: the third point from either end, then the middle
        {6, 2, {1, 4}},                                // four left: no further pair
        {5, 2, {1, 3}},           {4, 2, {}},          // a loop of fewer than five points is not thinned
    };
    for (const Case& c : cases) {
        edit({{0x000000, {row(c.points)}}});
        select_points(0, first_n(c.points));
        // The marking works on the run table, so that is built first. It must be freed before the
        // next case, since a second build without a free raises an error message.
        digi_groups_build(d);
        digi_thin_mark(d, c.step);
        std::vector<int> marked;
        const Points p = loop_points(0);
        // Every point went in selected, so a flag still set here is a removal mark.
        for (size_t i = 0; i < p.size(); ++i)
            if (p[i].code & PTF_SELECTED) marked.push_back(int(i));
        EXPECT_EQ(marked, c.marked) << c.points << " points, step " << c.step;
        digi_groups_free();
        // The next case calls edit again, so the tool is switched and this window destroyed first.
        tool_select(d, 3);
        xvt_vobj_destroy(d->window);
    }
}

TEST_F(DigiRun, CancelledThinningChangesNothing)
{
    edit({{0x000000, {row(11)}}});
    select_points(0, first_n(11));
    const int steps = d->undo->count;
    const std::vector<Points> before = all_loops();
    answer_thin(nullptr);
    digi_thin_command(d);
    // Also proves that cancelling leaves the selection alone: the removal marks share its flag and
    // would show up as changed codes.
    EXPECT_EQ(table_difference(all_loops(), before), "");
    EXPECT_EQ(d->undo->count, steps);
}

TEST_F(DigiRun, CurveTypeOnALongRunBreaksItAtThe199thPoint)
{
    edit({{0x000000, {row(252)}}});
    std::set<int> all;
    for (int i = 0; i < 252; ++i) all.insert(i);
    select_points(0, all);
    const std::vector<Points> before = all_loops();
    digi_set_point_type(d, PT_SPLINE);
    // The fillers are dropped so that index i still means the same point as in the row.
    const Points p = real_points(loop_points(0));
    ASSERT_EQ(p.size(), 252u);
    EXPECT_EQ(p[0].code, PTF_SELECTED | PT_MOVE) << "the loop's ends keep their types";
    EXPECT_EQ(p[251].code, PTF_SELECTED | PT_LINE);
    for (int i = 1; i < 251; ++i) {
        // Points 1 to 198 and 200 to 250 become curve points, while 199 becomes an arc end and so
        // splits the run in two.
        const int32_t want = i == 199 ? (PTF_SELECTED | PT_ARC_END) : (PTF_SELECTED | PT_SPLINE);
        EXPECT_EQ(p[size_t(i)].code, want) << i;
    }
    EXPECT_GT(loop_points(0).size(), p.size()) << "fillers between the curve points";
    expect_undo_redo(before);
}

TEST_F(DigiRun, TypesOfAMiddleRunChangeAndItsNeighboursStay)
{
    edit({{0x000000, {row(6)}}});
    select_points(0, {2, 3});
    digi_set_point_type(d, PT_ARC_END);
    const Points p = real_points(loop_points(0));
    std::vector<int32_t> kinds;
    // The low four bits hold the point type; masking removes the selected flag, which points 2 and
    // 3 still carry.
    for (const PathPoint& q : p) kinds.push_back(q.code & 0xF);
    // Unlike a run over the whole loop, this one holds neither loop end, so both of its points
    // change type.
    EXPECT_EQ(kinds, (std::vector<int32_t>{PT_MOVE, PT_LINE, PT_ARC_END, PT_ARC_END, PT_LINE, PT_LINE}));
}


// The contour of a selected run lies at the distance from the run: every
// point of the new loops as far from the run as GEOS measures, and the
// loops cover GEOS's offset curve of the run at that distance.
TEST_F(DigiRun, ContouredRunsLieAtTheirDistanceAsGeosMeasuresIt)
{
    edit({{0x000000, {{{PT_MOVE, 20, 20}, {PT_LINE, 60, 20}, {PT_LINE, 100, 40}}}}});
    select_points(0, {0, 1, 2});
    ContourSettings cs{};
    cs.flags = CONT_ADDITIONAL;
    // The distance goes into entry 1, the one this test fills to go with CONT_ADDITIONAL.
    cs.entries[1].distance = 5;
    const int steps = d->undo->count;
    const int made = digi_contour_runs_by(d, &cs);
    ASSERT_GT(made, 0);
    // All contour loops of the command share one undo entry, so the single undo at the end must
    // remove them together.
    EXPECT_EQ(d->undo->count, steps + 1);
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, 3, 2);
    GEOSCoordSeq_setXY_r(h, s, 0, 20, 20);
    GEOSCoordSeq_setXY_r(h, s, 1, 60, 20);
    GEOSCoordSeq_setXY_r(h, s, 2, 100, 40);
    // The line string takes over the coordinate sequence, so s is not destroyed separately. The
    // same goes for the sequences of the points and loops below.
    GEOSGeometry* run = GEOSGeom_createLineString_r(h, s);
    // A positive width offsets to the left of the line's direction, so this reference covers one
    // side of the run. The last argument is a mitre limit and has no effect on round joins.
    GEOSGeometry* offset = GEOSOffsetCurve_r(h, run, 5, 8, GEOSBUF_JOIN_ROUND, 5);
    ASSERT_NE(offset, nullptr);
    // Start values chosen so that the first measured point replaces both.
    double far = 0, near = 1e9;
    std::vector<GEOSGeometry*> lines;
    // Loop 0 is the original line; the contour loops follow it.
    for (uint32_t k = 1; k < digi_state()->table.count; ++k) {
        const Points pts = real_points(loop_points(int(k)));
        GEOSCoordSequence* ls = GEOSCoordSeq_create_r(h, unsigned(pts.size()), 2);
        for (size_t i = 0; i < pts.size(); ++i) GEOSCoordSeq_setXY_r(h, ls, unsigned(i), pts[i].x, pts[i].y);
        lines.push_back(GEOSGeom_createLineString_r(h, ls));
        for (const PathPoint& p : pts) {
            GEOSCoordSequence* ps = GEOSCoordSeq_create_r(h, 1, 2);
            GEOSCoordSeq_setXY_r(h, ps, 0, p.x, p.y);
            GEOSGeometry* pt = GEOSGeom_createPoint_r(h, ps);
            double dist = 0;
            GEOSDistance_r(h, pt, run, &dist);
            far = std::max(far, dist);
            near = std::min(near, dist);
            GEOSGeom_destroy_r(h, pt);
        }
    }
    // The closest contour point must keep the full distance, which shows that no loop cuts in
    // towards the run.
    EXPECT_NEAR(near, 5, 0.1);
    // Every vertex of GEOS's offset curve lies on a contour loop.
    GEOSGeometry* loops = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(), unsigned(lines.size()));
    // Borrowed from offset, so it is not destroyed here and offset must outlive the loop below.
    const GEOSCoordSequence* oc = GEOSGeom_getCoordSeq_r(h, offset);
    unsigned n = 0;
    GEOSCoordSeq_getSize_r(h, oc, &n);
    ASSERT_GT(n, 1u);
    double worst = 0;
    for (unsigned i = 0; i < n; ++i) {
        double x = 0, y = 0;
        GEOSCoordSeq_getXY_r(h, oc, i, &x, &y);
        GEOSCoordSequence* ps = GEOSCoordSeq_create_r(h, 1, 2);
        GEOSCoordSeq_setXY_r(h, ps, 0, x, y);
        GEOSGeometry* pt = GEOSGeom_createPoint_r(h, ps);
        double dist = 0;
        // The opposite direction to the first check: a contour covering only part of the side
        // would keep its distance but leave some of these vertices far away.
        GEOSDistance_r(h, pt, loops, &dist);
        worst = std::max(worst, dist);
        GEOSGeom_destroy_r(h, pt);
    }
    EXPECT_LT(worst, 0.3) << "GEOS's offset curve runs along the contour";
    // The collection took ownership of the geometries in lines, so this one call releases them as
    // well.
    GEOSGeom_destroy_r(h, loops);
    // Points at a bend may lie farther out than the distance, here up to 7.5.
    EXPECT_LE(far, 5 * 1.5) << "no point beyond the corner limit";
    GEOSGeom_destroy_r(h, offset);
    GEOSGeom_destroy_r(h, run);
    // The context goes last, since every destroy call above needs it.
    GEOS_finish_r(h);
    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(digi_state()->table.count, 1u) << "undo takes the contour loops away";
}

TEST_F(DigiRun, RunPathsLeaveTheWorkingContainerAndEmptyLayersGo)
{
    edit({{0x000000, {square(20, 20, 40)}}, {0x00FF00, {square(80, 20, 40)}}});
    // Loops are numbered on across the layers, so loop 1 is the square in the second one. Two
    // selected points are enough for its whole path to go.
    select_points(1, {1, 2});
    digi_groups_build(d);
    EXPECT_EQ(digi_remove_run_paths(d), 0);
    digi_groups_free();
    const std::vector<Points> pools = pools_of(digi_state()->work);
    ASSERT_EQ(pools.size(), 1u);
    // x = 20 identifies the survivor as the first square; the removed one began at 80.
    EXPECT_EQ(pools[0][0].x, 20);
    // The second layer lost its only path and must not remain as an empty layer.
    EXPECT_EQ(cnta_layer_count(digi_state()->work), 1);
    EXPECT_EQ(digi_remove_run_paths(nullptr), -10);
}

}  // namespace
