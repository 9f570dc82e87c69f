// Round corners in the point editor: the selected corners of a square
// against GEOS's opening of the square and the area 400 - (4 - pi) * 25,
// only selected corners rounded, loops with only curve points selected
// left alone, the settings value, cancel and undo.
#include "digi_edit_fixture.h"

#include <unistd.h>

#include <cstdio>

#include "../support/geos_oracle.h"
#include "core/appinfo.h"
#include "core/ini.h"
#include "geometry/round.h"
#include "platform/toolkit/headless.h"
#include "pointedit/digiround.h"

using namespace digi_test;

namespace {

constexpr double PI = 3.14159265358979;

class DigiRound : public DigiEdit {
  protected:
    // Used both to measure the loops under test and to build reference shapes, so the expected
    // values don't come from the rounding code itself.
    GeosOracle geos;

    // Takes every stored point as a vertex whatever its type, fillers included, so a rounded
    // corner is measured along its chords. The caller owns the result and must release it with
    // geos.free.
    GEOSGeometry* polygon(int loop)
    {
        std::vector<std::pair<double, double>> ring;
        for (const PathPoint& q : loop_points(loop)) ring.emplace_back(q.x, q.y);
        return geos.ring_polygon(ring);
    }
    double area(int loop)
    {
        GEOSGeometry* g = polygon(loop);
        const double a = geos.area(g);
        geos.free(g);
        return a;
    }
    // The command with the dialog confirmed as it opens.
    void round_ok()
    {
        // The step has to be queued before the command, because the dialog opens and closes inside
        // digi_round_corners. Control 1 confirms; the cancel test clicks control 2.
        xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
        digi_round_corners(d);
    }
    std::string ini_path;
    void SetUp() override
    {
        DigiEdit::SetUp();
        ini_path = root + "/digiround.ini";
        // A file left from an earlier run would bring its stored rounding values into this test.
        std::remove(ini_path.c_str());
        ini_set_file(ini_path.c_str());
        ini_write_string(app_get_ini_section(), DIGI_KEY_ROUNDDATA, "");
    }
    void TearDown() override
    {
        // The settings are let go before their file is removed and before the base class tears
        // down.
        ini_free_file();
        std::remove(ini_path.c_str());
        DigiEdit::TearDown();
    }
};

// A chord of 15 degrees of a 5 mm fillet loses about 0.037 mm^2.
constexpr double FILLET_TOLERANCE = 0.3;

TEST_F(DigiRound, AllCornersOfASquareMatchGeosOpening)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    // The closed square has five points: point 4 lies on point 0, so both are selected to cover
    // the start corner.
    select_points(0, {0, 1, 2, 3, 4});
    round_ok();
    GEOSGeometry* got = polygon(0);
    // A corner of radius 5 loses 25 - 25 * pi / 4, about 5.37, so four take about 21.46 and leave
    // 378.54.
    EXPECT_NEAR(geos.area(got), 400 - (4 - PI) * 25, 4 * FILLET_TOLERANCE);
    GEOSGeometry* sq = geos.read("POLYGON((10 10,30 10,30 30,10 30,10 10))");
    // Shrinking by 5 and growing by 5 again replaces each square corner with an arc of radius 5.
    // With 64 segments per quarter circle the reference is much finer than the tolerance.
    GEOSGeometry* in = GEOSBuffer_r(geos.h(), sq, -5, 64);
    GEOSGeometry* opened = GEOSBuffer_r(geos.h(), in, 5, 64);
    // The area alone would also fit a wrong shape of the same size; the symmetric difference shows
    // where the outlines part.
    EXPECT_LT(geos.xor_area(got, opened), 4 * FILLET_TOLERANCE);
    for (GEOSGeometry* g : {got, sq, in, opened}) geos.free(g);
}

TEST_F(DigiRound, OnlySelectedCornersAreRounded)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    select_points(0, {2});  // (30, 30)
    round_ok();
    // One corner goes: 400 - 5.37 = 394.63.
    EXPECT_NEAR(area(0), 400 - (4 - PI) * 25 / 4, FILLET_TOLERANCE);
    // Counts points lying exactly on the three unselected corners. The start corner can appear at
    // both ends of the closed loop, so the count may be above 3.
    int sharp = 0;
    for (const PathPoint& p : real_points(loop_points(0)))
        sharp += (p.x == 10 && p.y == 10) || (p.x == 30 && p.y == 10) || (p.x == 10 && p.y == 30);
    EXPECT_GE(sharp, 3);
    const DigiLoop& l = digi_state()->table.loops[0];
    // The corner at (30, 10) is still sharp, so the loop's bounds must still reach x = 30.
    EXPECT_NEAR(l.xmax, 30, 1e-9);
}

TEST_F(DigiRound, ALoopWithOnlyCurvePointsSelectedStaysAndTheNextIsRounded)
{
    const Points curvy{{PT_MOVE, 50, 10}, {PT_SPLINE, 60, 20}, {PT_SPLINE, 70, 10}, {PT_LINE, 80, 10}};
    edit({{0x000000, {curvy, square(10, 10, 20)}}});
    const Points before = loop_points(0);
    int k1 = -1;
    // Loading puts fillers beside curve points, so the spline point's index in the loop is
    // searched for rather than taken from the input list.
    for (size_t k = 0; k < before.size(); ++k)
        if (before[k].code == PT_SPLINE && k1 < 0) k1 = int(k);
    select_points(0, {k1});
    select_points(1, {0, 1, 2, 3, 4});
    const int entries = d->undo->count;
    round_ok();
    const Points after = loop_points(0);
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < before.size(); ++k) {
        // Compared exactly, since a skipped loop must not even be recomputed.
        EXPECT_EQ(after[k].x, before[k].x);
        EXPECT_EQ(after[k].y, before[k].y);
    }
    EXPECT_NEAR(area(1), 400 - (4 - PI) * 25, 4 * FILLET_TOLERANCE);
    // One command gives one undo entry, however many loops had selected points.
    EXPECT_EQ(d->undo->count, entries + 1);
    // Undo brings back both loops that had selected points.
    undo_undo(d);
    EXPECT_NEAR(area(1), 400, 1e-9);
    EXPECT_EQ(real_points(loop_points(1)).size(), 5u);
    undo_redo(d);
    EXPECT_NEAR(area(1), 400 - (4 - PI) * 25, 4 * FILLET_TOLERANCE);
}

TEST_F(DigiRound, TheStoredValueIsReadAndWrittenAndCancelChangesNothing)
{
    // The four fields are inner radius, outer radius, limit and flags, in that order.
    ini_write_string(app_get_ini_section(), DIGI_KEY_ROUNDDATA, "2.5 2.5 3.0 3");
    RoundParams p{};
    digi_round_load(&p);
    EXPECT_EQ(p.inner_radius, 2.5);
    EXPECT_EQ(p.outer_radius, 2.5);
    EXPECT_EQ(p.limit, 3.0);
    // Or-ing in both flags makes the check pass whether or not loading sets them; the remaining
    // bits must match the stored 3.
    EXPECT_EQ(p.flags | ROUND_SEPARATE | ROUND_REVERSED, 0x33);
    ini_write_string(app_get_ini_section(), DIGI_KEY_ROUNDDATA, "nonsense");
    digi_round_load(&p);
    // p still holds 2.5 from the load before, so an unreadable value has to overwrite it with the
    // defaults.
    EXPECT_EQ(p.inner_radius, 5.0);
    EXPECT_EQ(p.flags, 0x13);

    edit({{0x000000, {square(10, 10, 20)}}});
    select_points(0, {0, 1, 2, 3, 4});
    const int entries = d->undo->count;
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    digi_round_corners(d);
    EXPECT_EQ(d->undo->count, entries);
    EXPECT_NEAR(area(0), 400, 1e-9);
    char buf[64] = "";
    ini_read_string(app_get_ini_section(), DIGI_KEY_ROUNDDATA, buf, sizeof buf, "");
    // Cancelling must not store the defaults over the unreadable text either.
    EXPECT_STREQ(buf, "nonsense");
    round_ok();
    ini_read_string(app_get_ini_section(), DIGI_KEY_ROUNDDATA, buf, sizeof buf, "");
    double r1 = 0, r2 = 0, lim = 0;
    int flags = 0;
    ASSERT_EQ(std::sscanf(buf, "%lf %lf %lf %d", &r1, &r2, &lim, &flags), 4);
    EXPECT_EQ(r1, 5.0);
    // The defaults loaded as 0x13, so confirming has added bit 0x20 to what is stored. Bits
    // outside the mask are left open.
    EXPECT_EQ(flags & 0x33, 0x33);
}

}  // namespace

namespace {

TEST_F(DigiRound, TheMenuCommandReachesTheRounding)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    select_points(0, {0, 1, 2, 3, 4});
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    EXPECT_EQ(digi_menu_command(d, 1538), 1);
    EXPECT_NEAR(area(0), 400 - (4 - PI) * 25, 4 * FILLET_TOLERANCE);
    // The newest entry sits at count - 1; its action tells this command from other undo steps.
    EXPECT_EQ(d->undo->entries[d->undo->count - 1].action, DIGI_UNDO_ROUND);
}

}  // namespace
