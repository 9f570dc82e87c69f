// The measure tool, dragging the page margins from the rulers and
// measuring an object's outline.
#include "drag_fixture.h"

#include "document/outconv.h"
#include "ui/viewmeasure.h"

using namespace drag_test;

namespace {

class ViewMeasure : public DragTest {
  protected:
    // Measures from the world point by (dh, dv) pixels, released there;
    // the start is the pointer at the press.
    DPoint start{};
    void measure(DPoint from, int dh, int dv)
    {
        d->tool = TOOL_MEASURE;
        const PNT p = view_world_to_window(d, &from);
        mouse(E_MOUSE_DOWN, p);
        start = d->pointer;
        ASSERT_EQ(d->interaction, IA_MEASURE);
        mouse(E_MOUSE_MOVE, shifted(p, dh / 2 + 7, dv / 2 + 7));
        mouse(E_MOUSE_MOVE, shifted(p, dh, dv));
        mouse(E_MOUSE_UP, shifted(p, dh, dv));
        ASSERT_EQ(d->interaction, IA_NONE);
    }
    // A press in the horizontal (orientation 0) or vertical ruler at the
    // world coordinate, moves to the world coordinate, the release.
    void margin_drag(int orientation, double from, double to, bool control = false)
    {
        const RCT& r = orientation == 0 ? d->view.hruler_rect : d->view.vruler_rect;
        const DPoint a = orientation == 0 ? DPoint{0, from} : DPoint{from, 0};
        const DPoint b = orientation == 0 ? DPoint{0, to} : DPoint{to, 0};
        PNT pa = view_world_to_window(d, &a), pb = view_world_to_window(d, &b);
        if (orientation == 0)
            pa.v = pb.v = short((r.top + r.bottom) / 2);
        else
            pa.h = pb.h = short((r.left + r.right) / 2);
        mouse(E_MOUSE_DOWN, pa);
        ASSERT_EQ(d->interaction, IA_MARGIN);
        mouse(E_MOUSE_MOVE, PNT{short((pa.v + pb.v) / 2), short((pa.h + pb.h) / 2)}, false, control);
        mouse(E_MOUSE_MOVE, pb, false, control);
        mouse(E_MOUSE_UP, pb, false, control);
        EXPECT_EQ(d->interaction, IA_NONE);
    }
};

// dx, dy, length and angle of the line; vertical lines show ±90 degrees,
// a line of no length -90; the feedback leaves no trace.
TEST_F(ViewMeasure, MeasureLine)
{
    struct Case {
        const char* what;
        int dh, dv;
    };
    const Case cases[] = {
        {"right and up", 60, -45}, {"left and down", -30, 80},  {"straight up", 0, -50},
        {"straight down", 0, 50},  {"back to the start", 0, 0},
    };
    const auto before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DPoint from{100, 150};
        measure(from, c.dh, c.dv);
        const double dx = d->pointer.x - start.x, dy = d->pointer.y - start.y;
        EXPECT_NEAR(dx, c.dh / d->view.scale_x, 0.6);
        EXPECT_NEAR(d->measure[0], dx, 1e-9);
        EXPECT_NEAR(d->measure[1], dy, 1e-9);
        EXPECT_NEAR(d->measure[2], std::hypot(dx, dy), 1e-9);
        if (c.dh == 0)
            EXPECT_EQ(d->measure[3], c.dv < 0 ? 90.0 : -90.0);
        else
            EXPECT_NEAR(d->measure[3], std::atan2(dy, dx) * 180 / M_PI, 1e-6);
        EXPECT_TRUE(snapshot() == before);
    }
}

// In inches dx, dy and length are divided by 25.4; the angle stays.
TEST_F(ViewMeasure, InchesDivideByTwentyFivePointFour)
{
    measure(DPoint{100, 150}, 60, -45);
    const double mm[4] = {d->measure[0], d->measure[1], d->measure[2], d->measure[3]};
    d->unit = UNIT_INCH;
    measure(DPoint{100, 150}, 60, -45);
    // The factor is written out: 0.03937007874.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(d->measure[i], mm[i] / 25.4, 1e-7);
    EXPECT_EQ(d->measure[3], mm[3]);
}

// A margin line follows the pointer in multiples of the pointer step and
// stops at the page edge; the document is changed.
TEST_F(ViewMeasure, MarginDragClampsAndSnaps)
{
    // The whole page in the window, the pointer in 0.5 mm steps.
    set_view(d, 0, 0, 0.5);
    d->view.pointer_step_x = d->view.pointer_step_y = 0.5;
    d->margin_left = d->margin_right = d->margin_top = d->margin_bottom = 10;
    margin_drag(0, 297 - 10, 400);
    EXPECT_EQ(d->margin_right, 0.0);
    margin_drag(0, 10, 33.3);
    EXPECT_GT(d->margin_left, 30.0);
    EXPECT_NEAR(std::remainder(d->margin_left, d->view.pointer_step_x), 0.0, 1e-9);
    margin_drag(1, 210 - 10, 250);
    EXPECT_EQ(d->margin_top, 0.0);
    margin_drag(1, 10, -20);
    EXPECT_EQ(d->margin_bottom, 0.0);
}

// Control at the release restores the margin exactly, also top and right
// which are distances from the far page edge.
TEST_F(ViewMeasure, ControlRestoresTheMarginExactly)
{
    set_view(d, 0, 0, 0.5);
    d->view.pointer_step_x = d->view.pointer_step_y = 0.5;
    d->margin_left = 12.345;
    d->margin_right = 17.891;
    d->margin_top = 13.579;
    d->margin_bottom = 11.113;
    margin_drag(0, 12.345, 60, true);
    margin_drag(0, 297 - 17.891, 200, true);
    margin_drag(1, 210 - 13.579, 150, true);
    margin_drag(1, 11.113, 80, true);
    EXPECT_EQ(d->margin_left, 12.345);
    EXPECT_EQ(d->margin_right, 17.891);
    EXPECT_EQ(d->margin_top, 13.579);
    EXPECT_EQ(d->margin_bottom, 11.113);
}

// A press within 4 pixels of both lines takes the left (top) one; 5
// pixels from every line grabs nothing.
TEST_F(ViewMeasure, GrabOrder)
{
    const double px = 1 / d->view.scale_x;
    d->margin_left = 100;
    d->margin_right = 297 - 100 - 2 * px;
    d->margin_bottom = 100;
    d->margin_top = 210 - 100 - 2 * px;
    struct Case {
        int orientation;
        double at;
        int line;
    };
    for (const Case c :
         {Case{0, 100 + px, 2}, Case{1, 100 + px, 0}, Case{0, 100 - 5 * px, -1}, Case{1, 100 + 7 * px, -1}}) {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.at);
        const DPoint w = c.orientation == 0 ? DPoint{0, c.at} : DPoint{c.at, 0};
        const PNT p = view_world_to_window(d, &w);
        d->pointer_h = p.h;
        d->pointer_v = p.v;
        EXPECT_EQ(view_margin_grab(d, c.orientation), c.line >= 0 ? 1 : 0);
        if (c.line >= 0) {
            EXPECT_EQ(drag_state.margin, c.line);
        }
        d->interaction = IA_NONE;
    }
}

// The outline's length and area, the document left as it was.
TEST_F(ViewMeasure, OutlineMeasureLeavesTheDocument)
{
    DocObject* o = add_object(d, {box(10, 10, 40, 30)});
    const int count = d->object_count;
    double straight = -1, curved = -1, area = -1;
    EXPECT_EQ(obj_measure_outline(d, o, &straight, &curved, &area), 0);
    EXPECT_NEAR(straight, 100.0, 1e-9);
    EXPECT_NEAR(curved, 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(area), 600.0, 1e-9);
    EXPECT_EQ(d->object_count, count);
    EXPECT_EQ(d->last_object, o);
    EXPECT_EQ(obj_measure_outline(nullptr, o, nullptr, nullptr, nullptr), -10);
    EXPECT_EQ(obj_measure_outline(d, nullptr, nullptr, nullptr, nullptr), -20);
}

}  // namespace
