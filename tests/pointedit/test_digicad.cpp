// The CAD tool of the point editor: shapes dragged out (with GEOS
// polygons of the same box or circle as the oracle), the Shift square,
// mirrored drags, the press without a drag, undo and redo, and dialog 162
// played on the headless toolkit.
#include "digi_edit_fixture.h"

#include "../support/geos_oracle.h"
#include "platform/toolkit/headless.h"
#include "pointedit/digicad.h"
#include "pointedit/digitools.h"

using namespace digi_test;

namespace {

constexpr double PI = 3.14159265358979;

class DigiCad : public DigiEdit {
  protected:
    GeosOracle geos;

    // A shape dragged from `from` by (dx, dy) with exact world positions;
    // the index of its loop.
    int drag_shape(int kind, DPoint from, double dx, double dy, bool shift = false, int corners = 5)
    {
        digi_set_cad_shape(d, kind);
        digi_state()->cad_corners = corners;
        d->shift_down = shift;
        d->pointer = from;
        EXPECT_EQ(digi_cad_begin(d), 1);
        d->pointer = wp(from.x + dx, from.y + dy);
        digi_cad_track(d);
        digi_cad_commit(d);
        d->shift_down = 0;
        return int(digi_state()->table.count) - 1;
    }
    // The loop's polygon (fillers included: the curves as drawn).
    GEOSGeometry* polygon(int loop)
    {
        Points p = loop_points(loop);
        std::vector<std::pair<double, double>> ring;
        for (const PathPoint& q : p) ring.emplace_back(q.x, q.y);
        return geos.ring_polygon(ring);
    }
    GEOSGeometry* box(double l, double b, double r, double t)
    {
        char wkt[256];
        std::snprintf(wkt, sizeof wkt, "POLYGON((%f %f,%f %f,%f %f,%f %f,%f %f))", l, b, r, b, r, t, l, t, l, b);
        return geos.read(wkt);
    }
    GEOSGeometry* disc(double x, double y, double r)
    {
        char wkt[64];
        std::snprintf(wkt, sizeof wkt, "POINT(%f %f)", x, y);
        GEOSGeometry* p = geos.read(wkt);
        GEOSGeometry* c = GEOSBuffer_r(geos.h(), p, r, 256);
        geos.free(p);
        return c;
    }
    void expect_region(int loop, GEOSGeometry* expected, double area, double xor_tolerance)
    {
        GEOSGeometry* got = polygon(loop);
        EXPECT_NEAR(geos.area(got), area, xor_tolerance);
        EXPECT_LT(geos.xor_area(got, expected), xor_tolerance);
        geos.free(got);
        geos.free(expected);
    }
};

TEST_F(DigiCad, APressWithoutADragAddsNoLoop)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    const uint32_t loops = digi_state()->table.count;
    const int entries = d->undo->count;
    d->pointer = wp(50, 50);
    ASSERT_EQ(digi_cad_begin(d), 1);
    EXPECT_EQ(digi_state()->table.count, loops + 1);
    digi_cad_commit(d);
    EXPECT_EQ(digi_state()->table.count, loops);
    EXPECT_EQ(d->undo->count, entries);
    EXPECT_EQ(d->interaction, IA_NONE);
}

TEST_F(DigiCad, ShiftTurnsAFlatDragIntoASquare)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    const int loop = drag_shape(CAD_SHAPE_RECT, wp(50, 80), 10, -4, true);
    const DigiLoop& l = digi_state()->table.loops[loop];
    EXPECT_NEAR(l.xmin, 50, 1e-9);
    EXPECT_NEAR(l.xmax, 60, 1e-9);
    EXPECT_NEAR(l.ymin, 70, 1e-9);
    EXPECT_NEAR(l.ymax, 80, 1e-9);
    expect_region(loop, box(50, 70, 60, 80), 100, 1e-9);
}

TEST_F(DigiCad, ShapesFillTheirBoxOrCircle)
{
    // A curve approximates its circle; straight shapes are exact.
    const struct {
        int kind, corners;
        double dx, dy;
        double area;  // 0: only the box is checked
        double tol;
    } cases[] = {
        {CAD_SHAPE_RECT, 5, 30, 20, 600, 1e-9},
        {CAD_SHAPE_RECT, 5, -30, -20, 600, 1e-9},  // up-left: mirrored into that quadrant
        // A circle of radius 20 in its box: 80 chords of the spline lose
        // about a thousandth of the area.
        {CAD_SHAPE_ELLIPSE, 5, 40, 40, PI * 400, PI * 400 * 1e-3},
        {CAD_SHAPE_POLYGON, 3, 30, 20, 0, 0},  // the triangle fills its box
        {CAD_SHAPE_POLYGON, 6, 30, 30, 0, 0},
        {CAD_SHAPE_STAR, 5, 40, 40, 0, 0},
        {CAD_SHAPE_SLOT, 5, -20, 8, 12 * 8 + PI * 16, 0.3},
        {CAD_SHAPE_SLOT, 5, 8, -20, 12 * 8 + PI * 16, 0.3},
    };
    for (const auto& c : cases) {
        edit({{0x000000, {square(10, 10, 20)}}});
        const DPoint o = wp(100, 100);
        const int loop = drag_shape(c.kind, o, c.dx, c.dy, false, c.corners);
        const DigiLoop& l = digi_state()->table.loops[loop];
        const double l0 = std::min(o.x, o.x + c.dx), r0 = std::max(o.x, o.x + c.dx);
        const double b0 = std::min(o.y, o.y + c.dy), t0 = std::max(o.y, o.y + c.dy);
        EXPECT_NEAR(l.xmin, l0, 0.05) << c.kind;
        EXPECT_NEAR(l.xmax, r0, 0.05) << c.kind;
        EXPECT_NEAR(l.ymin, b0, 0.05) << c.kind;
        EXPECT_NEAR(l.ymax, t0, 0.05) << c.kind;
        if (c.kind == CAD_SHAPE_RECT) expect_region(loop, box(l0, b0, r0, t0), c.area, c.tol);
        if (c.kind == CAD_SHAPE_ELLIPSE) expect_region(loop, disc(o.x + c.dx / 2, o.y + c.dy / 2, 20), c.area, c.tol);
        if (c.kind == CAD_SHAPE_SLOT) {
            GEOSGeometry* got = polygon(loop);
            EXPECT_NEAR(geos.area(got), c.area, c.tol);
            geos.free(got);
        }
        if (c.kind == CAD_SHAPE_POLYGON && c.corners == 3) {
            // The bottom side is horizontal: two corners on the box's bottom.
            const Points p = real_points(loop_points(loop));
            int on_bottom = 0;
            for (size_t k = 0; k + 1 < p.size(); ++k) on_bottom += std::fabs(p[k].y - b0) < 1e-9;
            EXPECT_EQ(on_bottom, 2);
        }
        xvt_vobj_destroy(d->window);
    }
}

TEST_F(DigiCad, ACentredCircleTakesTheDistanceAsRadiusInAnyDirection)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    const int loop = drag_shape(CAD_SHAPE_CIRCLE, wp(100, 100), -6, -8);
    expect_region(loop, disc(100, 100, 10), PI * 100, PI * 100 * 1e-3);
}

TEST_F(DigiCad, TheShapeIsOneUndoStep)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    const uint32_t loops = digi_state()->table.count;
    const int entries = d->undo->count;
    const int loop = drag_shape(CAD_SHAPE_RECT, wp(50, 50), 20, 20);
    const Points made = loop_points(loop);
    EXPECT_EQ(d->undo->count, entries + 1);
    undo_undo(d);
    EXPECT_EQ(digi_state()->table.count, loops);
    undo_redo(d);
    ASSERT_EQ(digi_state()->table.count, loops + 1);
    const Points again = loop_points(loop);
    ASSERT_EQ(again.size(), made.size());
    for (size_t k = 0; k < made.size(); ++k) {
        EXPECT_EQ(again[k].x, made[k].x);
        EXPECT_EQ(again[k].y, made[k].y);
    }
}

TEST_F(DigiCad, TheDialogKeepsTheCornerCountInRangeAndUsesHAsTheRadius)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    std::string count_text;
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_advance(250);
        xvt_headless_click_id(dlg, 9);  // the centred polygon
        // Twelve steps up stop at 12, twelve down at 3.
        EVENT ev{};
        ev.type = E_CONTROL;
        ev.v.ctl.id = 16;
        ev.v.ctl.ci.type = WC_VSCROLL;
        ev.v.ctl.ci.win = xvt_win_get_ctl(dlg, 16);
        ev.v.ctl.ci.v.scroll.what = SC_LINE_UP;
        for (int i = 0; i < 12; ++i) cad_dlg_cb(dlg, &ev);
        char buf[32] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 17), buf, sizeof buf);
        count_text = buf;
        ev.v.ctl.ci.v.scroll.what = SC_LINE_DOWN;
        for (int i = 0; i < 6; ++i) cad_dlg_cb(dlg, &ev);
        xvt_headless_type_id(dlg, 12, "100");
        xvt_headless_type_id(dlg, 13, "100");
        xvt_headless_type_id(dlg, 14, "0");
        xvt_headless_click_id(dlg, 1);  // h = 0: message, the dialog stays
        xvt_headless_type_id(dlg, 14, "10");
        xvt_headless_type_id(dlg, 15, "99");  // ignored for centred kinds
        xvt_headless_click_id(dlg, 1);
    });
    const uint32_t loops = digi_state()->table.count;
    xvt_headless_clear_shown();
    digi_cad_dialog(d);
    EXPECT_NE(count_text.find("12"), std::string::npos);
    bool warned = false;
    for (const XvtShown& s : xvt_headless_shown()) warned |= s.text.find("Parameter außerhalb") != std::string::npos;
    EXPECT_TRUE(warned);
    ASSERT_EQ(digi_state()->table.count, loops + 1);
    EXPECT_EQ(digi_state()->cad_corners, 6);
    const DigiLoop& l = digi_state()->table.loops[loops];
    // A hexagon of radius 10 around (100, 100): its bottom side horizontal.
    EXPECT_NEAR(l.xmax - l.xmin, 20, 1e-6);
    EXPECT_NEAR(l.ymax - l.ymin, 20 * std::sin(PI / 3), 1e-6);
    EXPECT_NEAR(l.ymin, 100 - 10 * std::sin(PI / 3), 1e-6);
    EXPECT_EQ(real_points(loop_points(int(loops))).size(), 7u);
}

}  // namespace

namespace {

// The drawing area as a fresh repaint shows it: nothing is left over from
// the preview's exclusive-or drawing.
TEST_F(DigiCad, ADraggedShapeLeavesNoPreviewBehind)
{
    edit({{0x000000, {square(10, 10, 20)}}});
    d->view_flags &= ~VIEW_FILLED;
    digi_switch_tool(d, DIGI_TOOL_CAD);
    digi_set_cad_shape(d, CAD_SHAPE_STAR);
    repaint(d);
    const PNT a = pixel_of(60, 60), b = pixel_of(90, 80);
    drag(a, b);
    EXPECT_EQ(d->interaction, IA_NONE);
    ASSERT_EQ(digi_state()->table.count, 2u);
    const PngPixels now = pixels(d->window);
    repaint(d);
    const PngPixels fresh = pixels(d->window);
    const RCT& c = d->view.client_rect;
    int n = 0;
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x) n += now.at(x, y) != fresh.at(x, y);
    EXPECT_EQ(n, 0);
}

}  // namespace
