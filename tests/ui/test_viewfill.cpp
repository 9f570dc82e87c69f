// The filled display's masks, read back from PNG snapshots with libpng:
// even-odd across an object's paths (the counter of an "O", overlaps),
// clipping to the client area, paths of any length, edges far outside the
// window, the events around the paint and what their subscribers may
// change, and the plain lines outside a fill.
#include "docwin_fixture.h"

#include "core/msgcodes.h"
#include "platform/draw/dc.h"

using namespace docwin_test;

namespace {

constexpr uint32_t BLUE = 0x2040C0;

// What the fill's events carried, and what a subscriber does to them.
struct FillEvents {
    std::vector<uint32_t> codes;
    DrawEventRecord first{};
    uint32_t set_rop = 0;  // 0: leave
    uint32_t set_colour = 0xFFFFFFFF;
};
FillEvents events;

int on_paths(uint32_t code, void* data, intptr_t)
{
    if (code != EV_DRAW_PATHS_BEGIN && code != EV_DRAW_PATHS_END) return 0;
    auto* rec = static_cast<DrawEventRecord*>(data);
    if (events.codes.empty()) events.first = *rec;
    events.codes.push_back(code);
    if (code == EV_DRAW_PATHS_BEGIN) {
        if (events.set_rop) rec->fill_rop = events.set_rop;
        if (events.set_colour != 0xFFFFFFFF) rec->fill_colour = events.set_colour;
    }
    return 0;
}

// A context that draws straight into its window as the plot window's
// preview does: its points go to the filled display's callbacks, no
// collector.
class Fill : public DocWinTest {
  protected:
    DocContext* d = nullptr;
    BusSubscriber* sub = nullptr;
    void SetUp() override
    {
        DocWinTest::SetUp();
        d = window_doc(800, 600);
        d->page_width = 297;
        d->page_height = 210;
        set_view(d, 0, 0, 1.0);
        repaint(d);
        d->view_flags &= ~uint32_t(VIEW_CACHE);
        d->draw_mode = DRAW_FILLED;
        d->output_kind = 0;
        d->draw.move_to = view_fill_moveto;
        d->draw.draw_to = view_fill_lineto;
        d->draw.path_out = nullptr;
        events = FillEvents{};
        sub = bus_subscribe(on_paths, MSG_CLASS_OBJECT, 10, 0);
    }
    void TearDown() override
    {
        bus_unsubscribe(sub);
        DocWinTest::TearDown();
    }
    // The object drawn by itself through the render stage.
    PngPixels draw(DocObject* o)
    {
        paint_outline(d, o);
        EXPECT_FALSE(view_fill_active());
        return pixels(d->window);
    }
    uint32_t pixel(const PngPixels& px, double x, double y)
    {
        const PNT p = at(d, x, y);
        return px.at(p.h, p.v);
    }
};

TEST_F(Fill, CounterOfAnOStaysOpen)
{
    DocObject* o = add_object(d, {circle(60, 60, 30, 90), circle(60, 60, 15, 90)}, BLUE);
    const PngPixels px = draw(o);
    EXPECT_EQ(pixel(px, 60, 60), 0xFFFFFFu) << "the counter";
    for (double a = 0; a < 360; a += 45) {
        const double r = a * M_PI / 180;
        EXPECT_EQ(pixel(px, 60 + 22 * std::cos(r), 60 + 22 * std::sin(r)), BLUE) << a;
    }
    EXPECT_EQ(pixel(px, 60, 95), 0xFFFFFFu) << "outside";
}

TEST_F(Fill, OverlapOfTwoPathsOfOneObjectIsEmpty)
{
    DocObject* o = add_object(d, {box(20, 20, 80, 60), box(50, 40, 110, 90)}, BLUE);
    const PngPixels px = draw(o);
    EXPECT_EQ(pixel(px, 30, 30), BLUE);
    EXPECT_EQ(pixel(px, 100, 80), BLUE);
    EXPECT_EQ(pixel(px, 65, 50), 0xFFFFFFu) << "the overlap";
    EXPECT_EQ(pixel(px, 100, 30), 0xFFFFFFu);
}

TEST_F(Fill, ObjectHalfOutsideIsPaintedInsideOnly)
{
    const PngPixels before = pixels(d->window);
    // From 40 mm left of the page's zero: the part left of the client
    // area would fall on the vertical ruler.
    DocObject* o = add_object(d, {box(-40, 20, 40, 60)}, BLUE);
    const PngPixels px = draw(o);
    const RCT& c = d->view.client_rect;
    const PNT inside = at(d, 20, 40);
    EXPECT_EQ(px.at(inside.h, inside.v), BLUE);
    EXPECT_EQ(px.at(c.left, inside.v), BLUE);
    for (int h = 0; h < c.left; ++h) EXPECT_EQ(px.at(h, inside.v), before.at(h, inside.v)) << h;
}

// A triangle reaching 20 m to the right: its long edge stands where it
// is inside the window, not bent by the window's coordinate range.
TEST_F(Fill, EdgeFarOutsideTheWindowKeepsItsSlope)
{
    DocObject* o = add_object(d, {{{0, 0}, {20000, 0}, {0, 100}, {0, 0}}}, BLUE);
    const PngPixels px = draw(o);
    // The edge passes y = 99.5 at x = 100; with the far corner clamped to
    // 32767 pixels it would pass 98.85.
    EXPECT_EQ(pixel(px, 100, 99.1), BLUE);
    EXPECT_EQ(pixel(px, 100, 100.3), 0xFFFFFFu);
    EXPECT_EQ(pixel(px, 100, 50), BLUE);
}

// A path of 5000 points is filled whole, not cut after the first 1510.
TEST_F(Fill, LongPathIsFilledWhole)
{
    DocObject* o = add_object(d, {circle(100, 80, 40, 5000)}, BLUE);
    const PngPixels px = draw(o);
    for (double a = 0; a < 360; a += 20) {
        const double r = a * M_PI / 180;
        EXPECT_EQ(pixel(px, 100 + 35 * std::cos(r), 80 + 35 * std::sin(r)), BLUE) << a;
    }
    EXPECT_EQ(pixel(px, 100, 80), BLUE);
}

TEST_F(Fill, EventsCarryTheRecordAndTheirSubscribersDecide)
{
    DocObject* o = add_object(d, {box(20, 20, 60, 60)}, BLUE);
    const PngPixels px = draw(o);
    ASSERT_EQ(events.codes, (std::vector<uint32_t>{EV_DRAW_PATHS_BEGIN, EV_DRAW_PATHS_END}));
    const DrawEventRecord& r = events.first;
    EXPECT_EQ(r.tag, MSGREC_DRAW);
    EXPECT_EQ(r.size, int32_t(sizeof(DrawEventRecord)));
    EXPECT_EQ(r.doc, d);
    EXPECT_EQ(r.obj, o);
    EXPECT_EQ(r.win, d->window);
    EXPECT_NE(r.draw_target, nullptr);
    EXPECT_EQ(r.fill_colour, BLUE);
    EXPECT_EQ(r.fill_rop, DC_PAINT_THROUGH);
    EXPECT_EQ(pixel(px, 40, 40), BLUE);

    struct Case {
        const char* what;
        uint32_t rop, colour, expected;
    };
    const Case cases[] = {
        {"leave the window unchanged", DC_DSTCOPY, 0xFFFFFFFF, 0xFFFFFF},
        {"another colour", 0, 0x00A000, 0x00A000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocObject* p = add_object(d, {box(100, 20, 140, 60)}, BLUE);
        events = FillEvents{};
        events.set_rop = c.rop;
        events.set_colour = c.colour;
        const PngPixels q = draw(p);
        EXPECT_EQ(pixel(q, 120, 40), c.expected);
        obj_unlink_free(d, p, 0, 0);
        repaint(d);
    }
}

// Outside a fill the callbacks draw lines with the window's pen.
TEST_F(Fill, OutsideAFillTheCallbacksDrawLines)
{
    ASSERT_FALSE(view_fill_active());
    xvt_dwin_set_std_cpen(d->window, STD_PEN_BLACK);
    xvt_dwin_set_draw_mode(d->window, M_COPY);
    const PathPoint a{PT_MOVE, 20, 20}, b{PT_LINE, 80, 20};
    view_fill_moveto(d, &a);
    view_fill_lineto(d, &b);
    const PngPixels px = pixels(d->window);
    EXPECT_EQ(pixel(px, 50, 20), 0x000000u);
    EXPECT_EQ(pixel(px, 50, 25), 0xFFFFFFu);
}

// The document window's own paint in the filled view: the fill's events
// go out around each object and the screen collector fills it.
TEST_F(Fill, DocumentWindowsFillThroughTheirCollector)
{
    d->output_kind = OUT_SCREEN;
    draw_default_callbacks(&d->draw);
    d->draw.path_out = painter;
    add_object(d, {circle(60, 60, 30, 90), circle(60, 60, 15, 90)}, BLUE);
    events = FillEvents{};
    repaint(d);
    ASSERT_GE(events.codes.size(), 2u);
    EXPECT_EQ(events.first.fill_rop, DC_PAINT_THROUGH);
    const PngPixels px = pixels(d->window);
    EXPECT_EQ(pixel(px, 60, 60), 0xFFFFFFu);
    EXPECT_EQ(pixel(px, 60 + 22, 60), BLUE);
}

// No path reaches the fill of an object drawn through the collector: its
// mask stays clear, so that painting through it changes nothing, unless a
// subscriber asks for an operation that paints where the mask is clear.
TEST_F(Fill, ObjectsWithoutPathsPaintOnlyWhatTheirOperationPaintsWhereClear)
{
    d->output_kind = OUT_SCREEN;
    draw_default_callbacks(&d->draw);
    d->draw.path_out = painter;
    d->draw_mode = DRAW_OUTLINE;  // the collector draws the outline alone
    add_object(d, {box(20, 20, 60, 60)}, BLUE);
    struct Case {
        const char* what;
        uint32_t rop, inside;
    };
    const Case cases[] = {
        {"painted through", 0, 0xFFFFFF},
        {"left as it is", DC_DSTCOPY, 0xFFFFFF},
        {"blackened", DC_BLACKNESS, 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events = FillEvents{};
        events.set_rop = c.rop;
        // The fill brackets the object as in the filled view.
        ASSERT_EQ(view_fill_begin(d, d->first_object), 1);
        paint_outline(d, d->first_object);
        view_fill_end(d, d->first_object);
        const PngPixels px = pixels(d->window);
        EXPECT_EQ(pixel(px, 40, 40), c.inside);
        EXPECT_EQ(pixel(px, 120, 120), 0xFFFFFFu) << "outside the object's box";
        repaint(d);
    }
}

}  // namespace
