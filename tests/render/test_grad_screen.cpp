// Gradient-filled objects on screen: the bands drawn with exclusive-or
// before and after the object's black fill show the gradient inside the
// outline and cancel everywhere else; a gradient that cannot be drawn
// leaves the object in its own colour.
#include "render_fixture.h"

#include "colour/grad.h"
#include "core/appinfo.h"
#include "document/moddata.h"
#include "document/view.h"
#include "platform/draw/dc.h"

#include <cmath>
#include <set>

using namespace render_test;

namespace {

// A COLORREF keeps red in the low byte and blue in the third, the reverse of the order in which
// the tests read pixels back.
constexpr uint32_t RED = 0x0000FF, BLUE = 0xFF0000;  // COLORREFs

// The position is in percent. The colour is stored twice, as COLORREF and as spec, and both come
// from the same value so that they agree.
GradientStop stop(int32_t id, int32_t pos, uint32_t colorref)
{
    GradientStop s;
    s.id = id, s.position = pos, s.colour = colorref;
    grad_spec_of(colorref, &s.spec);
    return s;
}

GradWork two_stops(int32_t mode, int32_t p1, int32_t p2)
{
    GradWork w;
    // The defaults must come first, because the lines below overwrite only some of the fields.
    grad_default(&w, RED);
    w.head.mode = mode;
    w.head.param[0] = p1, w.head.param[1] = p2;
    w.head.stop_count = 2, w.head.last_id = 2;
    // Entry 0 is a blank, so each stop sits at the index equal to its id. The vector holds three
    // entries although stop_count is 2.
    w.stops = {GradientStop{}, stop(1, 0, RED), stop(2, 100, BLUE)};
    return w;
}

// The largest difference in any one of the three colour bytes: 0x800080 against 0x7F0082 gives 2.
// The top byte is ignored.
int channel_gap(uint32_t a, uint32_t b)
{
    int gap = 0;
    for (int s = 0; s < 24; s += 8) gap = std::max(gap, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
    return gap;
}

// Each test starts on a white window in the filled view. White matters: any band that fails to
// cancel outside the object shows up as a changed pixel.
class GradScreen : public RenderTest {
  protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        ASSERT_EQ(init_app_record(), 0);
        ASSERT_EQ(grad_init(), 0);
        open_window();
        clear_window();
        doc.draw_mode = DRAW_FILLED;
    }
    void TearDown() override
    {
        grad_exit();
        app_free_record();
        RenderTest::TearDown();
    }
    // The object's screen rectangle from its box.
    void place(DocObject* obj)
    {
        const RCT r = view_world_to_window_rect(&doc, obj->bbox);
        obj->screen_rect[0] = r.top, obj->screen_rect[1] = r.left;
        obj->screen_rect[2] = r.bottom, obj->screen_rect[3] = r.right;
        // All eight handles are put on the centre of the box. DPoint takes the vertical coordinate
        // first.
        for (int i = 0; i < 8; ++i) obj->handles[i] = DPoint{(obj->bbox.top + obj->bbox.bottom) / 2, (obj->bbox.left + obj->bbox.right) / 2};
    }
    uint32_t at_mm(double x, double y) const
    {
        // Four pixels a millimetre, with y counted up from the bottom while rows count down: (35,
        // 25) mm is column 140, row H - 100.
        return pixel(int(x * 4), int(H - y * 4));
    }
};

}  // namespace

TEST_F(GradScreen, TheGradientShowsInsideAndTheTwoPassesCancelOutside)
{
    TestObject o(make_container({make_layer({make_pool({{10, 10}, {60, 10}, {60, 40}, {10, 40}, {10, 10}})}, 0x00FF00)}),
                 0x00FF00);
    place(o.obj);
    // Angle 90: the first stop on the left, the axis 1.01 x 50 mm.
    ASSERT_EQ(grad_store(o.obj, two_stops(GRAD_LINEAR, 90, 0)), 0);
    grad_state()->screen_steps = 64;
    paint(&doc, o.obj);
    for (double x : {15.0, 25.0, 35.0, 45.0, 55.0}) {
        // The axis is 50 * 1.01 = 50.5 mm long and centred on x = 35, so it starts at 9.75. At x =
        // 15, p is 5.25 / 50.5 = 0.104, which expects red 228 and blue 26.
        const double p = (x - (35 - 25.25)) / 50.5;
        const uint32_t want = (uint32_t(255 * (1 - p)) << 16) | uint32_t(255 * p);
        // One band of 64 spans 255 / 64 = 3 levels in whole numbers; 2 more are allowed, so a
        // channel may be off by 5.
        EXPECT_LE(channel_gap(at_mm(x, 25), want), 255 / 64 + 2) << x;
    }
    int changed = 0;
    for (int v = 0; v < H; ++v)
        for (int h = 0; h < W; ++h) {
            // The object's 10..60 by 10..40 mm at four pixels each. Both ends are included, since
            // the outline's pen also covers the border pixels.
            const bool inside = h >= 40 && h <= 240 && v >= H - 160 && v <= H - 40;  // with the outline's pen
            if (!inside && pixel(h, v) != 0xFFFFFFu) ++changed;
        }
    EXPECT_EQ(changed, 0) << "outside the object the two passes cancel exactly";
    module_data_free_all(&o.obj->module_data);
}

TEST_F(GradScreen, AConcentricRingLeavesTheHoleWhite)
{
    TestObject o(make_container({make_layer({make_pool(ellipse(50, 40, 25, 25, 64)), make_pool(ellipse(50, 40, 10, 10, 32))},
                                            0x00FF00)}),
                 0x00FF00);
    place(o.obj);
    ASSERT_EQ(grad_store(o.obj, two_stops(GRAD_CONCENTRIC, 50, 50)), 0);
    paint(&doc, o.obj);
    EXPECT_EQ(at_mm(50, 40), 0xFFFFFFu) << "the hole";
    // This point is 32.5 mm from the centre: inside the 50 mm box that the bands cover, but beyond
    // the circle's radius of 25.
    EXPECT_EQ(at_mm(50 + 23, 40 + 23), 0xFFFFFFu) << "the corner of the box";
    // Position 100 lies at half the diagonal of the box, enlarged by 1.01: about 35.7 mm. At r =
    // 12 the position is therefore 0.336, about a third of the way to blue.
    const double R = std::sqrt(2.0) * 25 * 1.01;
    for (double r : {12.0, 18.0, 23.0}) {
        const double p = r / R;
        const uint32_t want = (uint32_t(255 * (1 - p)) << 16) | uint32_t(255 * p);
        EXPECT_LE(channel_gap(at_mm(50 + r, 40), want), 8) << r;
    }
    module_data_free_all(&o.obj->module_data);
}

TEST_F(GradScreen, GradientsThatCannotBeDrawnLeaveTheObjectsColour)
{
    struct Case {
        const char* what;
        int32_t mode, p1, p2;
        bool broken_counts;
    } cases[] = {
        {"angle 181", GRAD_LINEAR, 181, 0, false},
        {"centre X 101", GRAD_CONCENTRIC, 101, 50, false},
        {"centre Y 101", GRAD_RADIAL, 50, 101, false},
        {"counts beyond the block", GRAD_LINEAR, 0, 0, true},
        {"unknown mode", 9, 0, 0, false},
    };
    for (const Case& c : cases) {
        clear_window();
        TestObject o(make_container({make_layer({make_pool({{10, 10}, {60, 10}, {60, 40}, {10, 40}, {10, 10}})}, 0x00FF00)}),
                     0x00FF00);
        place(o.obj);
        GradWork w = two_stops(c.mode < GRAD_MODE_COUNT ? c.mode : GRAD_LINEAR, c.p1, c.p2);
        w.head.mode = c.mode;
        // Storing accepts the bad values, so it is the painting that has to turn them down.
        ASSERT_EQ(grad_store(o.obj, w), 0);
        ModuleDataItem& item = o.obj->module_data->items[module_data_find(o.obj->module_data, GRAD_DATA_ID)];
        if (c.broken_counts) item.data[135] = 9;
        // Copied after the damage above, so the comparison at the end shows whether painting
        // changed the block in any way.
        const std::vector<uint8_t> before(item.data, item.data + item.size);
        paint(&doc, o.obj);
        // The object's green cannot come from the gradient, whose red and blue stops mix without
        // any green.
        EXPECT_EQ(at_mm(35, 25), 0x00FF00u) << c.what;
        EXPECT_EQ(at_mm(5, 5), 0xFFFFFFu) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(item.data, item.data + item.size), before) << c.what << ": the block is left";
        module_data_free_all(&o.obj->module_data);
    }
}

TEST_F(GradScreen, APaintIntoABitmapShowsTheGradientWithThePrintBands)
{
    DrawDC* own = dc_create_memory(W, H);
    ASSERT_NE(own, nullptr);
    doc.draw_dc = own;
    doc.view_flags |= VIEW_BITMAP;
    TestObject o(make_container({make_layer({make_pool({{10, 10}, {60, 10}, {60, 40}, {10, 40}, {10, 10}})}, 0x00FF00)}),
                 0x00FF00);
    place(o.obj);
    ASSERT_EQ(grad_store(o.obj, two_stops(GRAD_LINEAR, 90, 0)), 0);
    // The two step counts are set far apart so that the number of colours found later tells which
    // one was used.
    grad_state()->screen_steps = 5;
    grad_state()->print_steps = 128;
    DrawEventRecord rec{};
    rec.tag = MSGREC_DRAW_TAG;
    rec.size = int32_t(sizeof rec);
    rec.mode = 0x8;
    // The painting is bracketed by the begin and end messages, both carrying the same record, as a
    // paint into a bitmap is announced.
    bus_broadcast(WIN_MSG_DIB_PAINT_BEGIN, &rec, 0);
    paint(&doc, o.obj);
    bus_broadcast(WIN_MSG_DIB_PAINT_END, &rec, 0);
    for (uint32_t px : pixels()) ASSERT_EQ(px, 0xFFFFFFu) << "the window is left alone";
    std::vector<uint32_t> bits(dc_bits_size(own) / 4);
    ASSERT_EQ(dc_get_bits(own, bits.data(), dc_bits_size(own)), 0);
    std::set<uint32_t> colours;
    // One row at y = 25 mm, kept 4 pixels clear of the left and right edges so that the outline
    // adds no colour. 128 bands over 202 pixels are about 1.6 pixels wide, so well over 60 should
    // appear.
    for (int h = 44; h < 236; ++h) colours.insert(bits[size_t(H - 100) * W + size_t(h)] & 0xFFFFFF);
    EXPECT_GT(colours.size(), 60u) << "fine bands, not the screen's five";
    EXPECT_EQ(bits[size_t(H - 20) * W + 20] & 0xFFFFFF, 0xFFFFFFu) << "outside the object";
    module_data_free_all(&o.obj->module_data);
    dc_free(own);
}

TEST_F(GradScreen, EveryModeFillsTheObjectAndCancelsOutside)
{
    // The radial position is the angle over a full turn: (33, 39) lies 2 mm left of and 14 mm
    // above the centre, and atan(2 / 14) is 8.13 degrees, or 0.0226 of 360.
    struct Case {
        int32_t mode, p1, p2, p3;
        double x, y;  // a point inside and the position (0..1) expected there
        double p;
    } cases[] = {
        {GRAD_LINEAR, 0, 0, 0, 35, 39, 0.0},          // angle 0: the first stop at the top
        {GRAD_LINEAR, 180, 0, 0, 35, 39, 1.0},        // turned: the last stop at the top
        {GRAD_CONCENTRIC, 0, 0, 0, 11, 11, 0.0},      // centre at the bottom left corner
        {GRAD_CONICAL, 0, 50, 50, 35, 39, 0.0},       // position 0 straight up from the centre
        {GRAD_CONICAL, 0, 50, 50, 35, 11, 1.0},       // position 100 straight down
        {GRAD_RADIAL, 50, 50, 0, 33, 39, 0.0226},     // the turn starts straight up, counter-clockwise
        {GRAD_SQUARE, 50, 50, 0, 35, 25, 0.0},        // the centre
        {GRAD_SQUARE, 50, 50, 0, 11, 25, 25.0 / 25.25},  // the left edge: half the width of 50 enlarged
    };
    for (const Case& c : cases) {
        clear_window();
        TestObject o(make_container({make_layer({make_pool({{10, 10}, {60, 10}, {60, 40}, {10, 40}, {10, 10}})}, 0x00FF00)}),
                     0x00FF00);
        place(o.obj);
        GradWork w = two_stops(c.mode, c.p1, c.p2);
        w.head.param[2] = c.p3;
        ASSERT_EQ(grad_store(o.obj, w), 0);
        paint(&doc, o.obj);
        const uint32_t want = (uint32_t(255 * (1 - c.p)) << 16) | uint32_t(255 * c.p);
        // The limit is wider here because the sample points lie a little inside the edges: at
        // angle 0, y = 39 is 1.15 mm down an axis of 30.3, which is already about 10 levels.
        EXPECT_LE(channel_gap(at_mm(c.x, c.y), want), 16) << "mode " << c.mode << " at " << c.x << "," << c.y;
        int changed = 0;
        for (int v = 0; v < H; ++v)
            for (int h = 0; h < W; ++h)
                if (!(h >= 40 && h <= 240 && v >= H - 160 && v <= H - 40) && pixel(h, v) != 0xFFFFFFu) ++changed;
        EXPECT_EQ(changed, 0) << "mode " << c.mode;
        module_data_free_all(&o.obj->module_data);
    }
}
