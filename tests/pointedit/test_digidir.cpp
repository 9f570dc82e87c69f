// Directions of the point editor's loops: reversing points, reversing the
// selected loops with undo, and the direction check judged by GEOS (outer
// loops clockwise, holes counter-clockwise, nesting among the selected
// loops of a layer).
#define USE_UNSTABLE_GEOS_CPP_API
#include <geos_c.h>

#include <cmath>

#include "core/settings.h"
#include "digi_edit_fixture.h"
#include "pointedit/digidir.h"
#include "pointedit/digitools.h"

using namespace digi_test;

namespace {

// GEOS's reading of a loop's real points.
class Geos {
  public:
    // The calls ending in _r work on this object's own context, which must outlive each geometry
    // made through it.
    Geos() : h_(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(h_); }
    // Fillers are left out, so GEOS judges the polygon of real points and not the curve. The
    // points must close, first equal to last, or GEOS makes no ring. The ring takes over the
    // coordinate sequence, and the caller must destroy the ring or hand it on.
    GEOSGeometry* ring(const Points& pts) const
    {
        const Points p = real_points(pts);
        GEOSCoordSequence* s = GEOSCoordSeq_create_r(h_, unsigned(p.size()), 2);
        for (size_t i = 0; i < p.size(); ++i) GEOSCoordSeq_setXY_r(h_, s, unsigned(i), p[i].x, p[i].y);
        return GEOSGeom_createLinearRing_r(h_, s);
    }
    bool ccw(const Points& pts) const
    {
        GEOSGeometry* g = ring(pts);
        char is = 0;
        // The sequence still belongs to the ring, so destroying the ring is enough.
        GEOSCoordSeq_isCCW_r(h_, GEOSGeom_getCoordSeq_r(h_, g), &is);
        GEOSGeom_destroy_r(h_, g);
        return is == 1;
    }
    // Whether the area of loop a holds loop b.
    bool contains(const Points& a, const Points& b) const
    {
        // Each polygon takes over its ring, so destroying the two polygons frees the rings too.
        GEOSGeometry* pa = GEOSGeom_createPolygon_r(h_, ring(a), nullptr, 0);
        GEOSGeometry* pb = GEOSGeom_createPolygon_r(h_, ring(b), nullptr, 0);
        // GEOS answers 1 for yes, 0 for no and 2 for an error, so an error counts as not
        // contained.
        const bool in = GEOSContains_r(h_, pa, pb) == 1;
        GEOSGeom_destroy_r(h_, pa);
        GEOSGeom_destroy_r(h_, pb);
        return in;
    }

  private:
    GEOSContextHandle_t h_;
};

// A square runs counter-clockwise, so this one is clockwise. It starts at the same corner, because
// the first and last point coincide.
Points reversed_square(double left, double bottom, double size)
{
    Points p = square(left, bottom, size);
    digi_reverse_points(p.data(), int(p.size()));
    return p;
}

class DigiDir : public DigiEdit {};

// Needs no editor, since the function works on a bare array. The end places keep PT_MOVE and
// PT_LINE while PTF_SELECTED travels with its point: in the first case the selected start becomes
// a selected PT_LINE at the end. PT_SPLINE_CLOSED stays on the first curve point of a closed run,
// but moves with its point when a corner splits the curves.
TEST(DigiReversePoints, EndsTakeTheirCodesAndClosedCurveRunsStayClosed)
{
    const struct Case {
        const char* what;
        std::vector<int32_t> codes;
        std::vector<int32_t> reversed;
    } cases[] = {
        {"straight A B C D",
         {PT_MOVE | PTF_SELECTED, PT_LINE, PT_LINE | PTF_SELECTED, PT_LINE},
         {PT_MOVE, PT_LINE | PTF_SELECTED, PT_LINE, PT_LINE | PTF_SELECTED}},
        {"one closed curve run",
         {PT_MOVE, PT_SPLINE_CLOSED, PT_SPLINE, PT_SPLINE | PTF_SELECTED, PT_LINE},
         {PT_MOVE, PT_SPLINE_CLOSED | PTF_SELECTED, PT_SPLINE, PT_SPLINE, PT_LINE}},
        {"closed run with fillers",
         {PT_MOVE, PT_SPLINE_FILL, PT_SPLINE_CLOSED, PT_SPLINE_FILL, PT_SPLINE, PT_SPLINE_FILL, PT_LINE},
         {PT_MOVE, PT_SPLINE_FILL, PT_SPLINE_CLOSED, PT_SPLINE_FILL, PT_SPLINE, PT_SPLINE_FILL, PT_LINE}},
        {"a corner between curves keeps the codes",
         {PT_MOVE, PT_SPLINE_CLOSED, PT_ARC_END, PT_SPLINE, PT_LINE},
         {PT_MOVE, PT_SPLINE, PT_ARC_END, PT_SPLINE_CLOSED, PT_LINE}},
    };
    for (const Case& c : cases) {
        Points p;
        // The x value is the old index, so after the reversal position i must show size - 1 - i:
        // in a row of five, position 0 has x 4.
        for (size_t i = 0; i < c.codes.size(); ++i) p.push_back({c.codes[i], double(i), double(10 * i)});
        digi_reverse_points(p.data(), int(p.size()));
        std::vector<int32_t> codes;
        for (size_t i = 0; i < p.size(); ++i) {
            codes.push_back(p[i].code);
            EXPECT_EQ(p[i].x, double(p.size() - 1 - i)) << c.what;
        }
        EXPECT_EQ(codes, c.reversed) << c.what;
    }
}

TEST_F(DigiDir, ReversingTheSelectedLoopsIsOneUndoStep)
{
    edit({{0x000000, {square(20, 20, 40), square(80, 20, 40)}}});
    digi_select_loop(d, 1, 1, 1);
    const std::vector<Points> before = all_loops();
    digi_reverse_loops_cmd(d);
    EXPECT_EQ(table_difference({all_loops()[0]}, {before[0]}), "") << "an unselected loop stays";
    // From (80, 20) the loop now goes up first, to (80, 60), where it used to go right to (120,
    // 20).
    EXPECT_EQ(ys(1), (std::vector<double>{20, 60, 60, 20, 20}));
    EXPECT_EQ(xs(1), (std::vector<double>{80, 80, 120, 120, 80}));
    expect_undo_redo(before);
}

TEST_F(DigiDir, CheckingGivesOuterLoopsClockwiseAndHolesCounterClockwise)
{
    const Geos geos;
    // A counter-clockwise outer square with a clockwise hole, and a
    // counter-clockwise hole in a second square that is not selected.
    edit({{0x000000, {square(20, 20, 100), reversed_square(50, 50, 30), square(150, 20, 100), square(180, 50, 30)}}});
    // The start is checked, or a loop that already ran the right way would pass without being
    // turned.
    ASSERT_TRUE(geos.ccw(loop_points(0)));
    ASSERT_FALSE(geos.ccw(loop_points(1)));
    // Loop 2 stays unselected, so loop 3 is judged as if nothing surrounded it and turns
    // clockwise; with loop 2 selected it would be a hole and stay as it is.
    for (int k : {0, 1, 3}) digi_select_loop(d, k, 1, 1);
    const std::vector<Points> before = all_loops();
    EXPECT_EQ(digi_menu_command(d, 1549), 1);
    const std::vector<Points> after = all_loops();
    ASSERT_TRUE(geos.contains(after[0], after[1]));
    EXPECT_FALSE(geos.ccw(after[0])) << "outer loop clockwise";
    EXPECT_TRUE(geos.ccw(after[1])) << "hole counter-clockwise";
    ASSERT_TRUE(geos.contains(after[2], after[3]));
    EXPECT_FALSE(geos.ccw(after[3])) << "a hole whose outer loop is not selected counts as outer";
    EXPECT_EQ(table_difference({after[2]}, {before[2]}), "");
    expect_undo_redo(before);
    // A second check finds nothing to turn.
    EXPECT_EQ(digi_check_loop_direction(d), 0);
    EXPECT_EQ(table_difference(all_loops(), after), "");
}

TEST_F(DigiDir, TheDirectionDisplayFollowsTheMenuAndIsKept)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    const bool own = !app_options;
    if (own) app_options = new GlobalOptions{};
    const int32_t was = app_options->global_flags & DIGI_OPT_DIRECTION;
    EXPECT_EQ(digi_menu_command(d, 1548), 1);
    EXPECT_NE(app_options->global_flags & DIGI_OPT_DIRECTION, was);
    EXPECT_EQ(digi_menu_command(d, 1548), 1);
    EXPECT_EQ(app_options->global_flags & DIGI_OPT_DIRECTION, was);
    // The checks above are EXPECT, which carry on after a failure, so the temporary options are
    // still removed then.
    if (own) {
        delete app_options;
        app_options = nullptr;
    }
}


TEST_F(DigiDir, MirroringAboutAVerticalLineInPlace)
{
    // The line is x = 50, so x becomes 100 - x: 10 goes to 90 and 30 to 70, and y stays.
    edit({{0x000000, {{{PT_MOVE, 10, 10}, {PT_LINE, 30, 10}, {PT_LINE, 30, 40}}}}});
    digi_state()->mirror_line[0] = wp(50, 0);
    digi_state()->mirror_line[1] = wp(50, 100);
    digi_state()->cur_loop = 0;
    const std::vector<Points> before = all_loops();
    auto near = [](const std::vector<double>& got, const std::vector<double>& want) {
        if (got.size() != want.size()) return false;
        for (size_t i = 0; i < got.size(); ++i)
            if (std::fabs(got[i] - want[i]) > 1e-9) return false;
        return true;
    };
    EXPECT_EQ(digi_mirror_loop(d, DIGI_MIRROR_NO_UNDO & 0), 0) << "flags 0: in place without Control";
    EXPECT_TRUE(near(xs(0), {90, 70, 70}));
    EXPECT_TRUE(near(ys(0), {10, 10, 40}));
    expect_undo_redo(before);
    // As a copy: the original stays, the image follows at the end.
    EXPECT_EQ(digi_mirror_loop(d, DIGI_MIRROR_COPY), 1);
    EXPECT_TRUE(near(xs(0), {90, 70, 70}));
    EXPECT_TRUE(near(xs(1), {10, 30, 30}));
}

// Tool 9: a click on a loop mirrors it (a copy with Control held).
TEST_F(DigiDir, AClickWithTheMirrorToolMirrorsTheLoop)
{
    edit({{0x000000, {{{PT_MOVE, 10, 10}, {PT_LINE, 30, 10}, {PT_LINE, 30, 40}}}}});
    digi_state()->mirror_line[0] = wp(50, 0);
    digi_state()->mirror_line[1] = wp(50, 100);
    ASSERT_EQ(digi_switch_tool(d, DIGI_TOOL_MIRROR_LINE), 1);
    // This is the middle of the lower edge, from (10, 10) to (30, 10). The copy lands at x 70 to
    // 90, so the second click at this pixel still meets the original.
    const PNT at = pixel_of(20, 10);
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, at.h, at.v, false, true);
    xvt_headless_mouse(d->window, E_MOUSE_UP, at.h, at.v, false, true);
    ASSERT_EQ(digi_state()->table.count, 2u) << "Control: a mirrored copy";
    EXPECT_NEAR(xs(1)[0], 90, 1e-9);
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, at.h, at.v);
    xvt_headless_mouse(d->window, E_MOUSE_UP, at.h, at.v);
    EXPECT_EQ(digi_state()->table.count, 2u);
    EXPECT_NEAR(xs(0)[0], 90, 1e-9) << "in place";
}

TEST_F(DigiDir, AHalfOutlineIsCompletedCounterClockwiseFromItsFirstPoint)
{
    const Geos geos;
    // The left half of a shape whose ends lie on the axis x = 50.
    edit({{0x000000, {{{PT_MOVE, 50, 10}, {PT_LINE, 20, 10}, {PT_LINE, 20, 70}, {PT_LINE, 50, 90}}}}});
    digi_select_loop(d, 0, 1, 1);
    const std::vector<Points> before = all_loops();
    EXPECT_EQ(digi_mirror_complete(d), 0);
    ASSERT_EQ(digi_state()->table.count, 1u);
    const Points p = real_points(loop_points(0));
    // The 4 points gain the images (80, 70) and (80, 10) and a closing point. Joined in the old
    // order they would run clockwise, so the outline is turned: (50, 10), (80, 10), (80, 70), (50,
    // 90), (20, 70), (20, 10), (50, 10).
    EXPECT_EQ(p.size(), 7u);
    EXPECT_EQ(p.front().x, 50);
    EXPECT_EQ(p.front().y, 10) << "starts at its old first point";
    EXPECT_EQ(p.back().x, 50);
    EXPECT_EQ(p.back().y, 10) << "closed";
    EXPECT_TRUE(geos.ccw(p));
    expect_undo_redo(before);
    // Two selected loops: refused.
    tool_select(d, 3);
    xvt_vobj_destroy(d->window);
    edit({{0x000000, {square(20, 20, 40), square(80, 20, 40)}}});
    digi_select_all(d, 1);
    const std::vector<Points> two = all_loops();
    // A refusal must leave the loops alone, so they are compared as well as the result.
    EXPECT_EQ(digi_mirror_complete(d), -10);
    EXPECT_EQ(table_difference(all_loops(), two), "");
}

}  // namespace
