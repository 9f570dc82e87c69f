// Painting document windows, read back from PNG snapshots with libpng:
// the rulers with their ticks and labels, the frame around the drawing
// area, the grid and the selection handles; which objects a complete and
// a partial paint draw; the object being placed and the object under
// edit; the filled-display switch.
#include "docwin_fixture.h"

#include "core/msgcodes.h"
#include "core/sysui.h"

using namespace docwin_test;

namespace {

bool dark(uint32_t rgb)
{
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r + g + b < 3 * 128;
}

// Dark pixels in the rectangle [left, right) x [top, bottom).
int dark_in(const PngPixels& px, int left, int top, int right, int bottom)
{
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += dark(px.at(x, y)) ? 1 : 0;
    return n;
}

int count_colour(const PngPixels& px, const RCT& r, uint32_t rgb)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += px.at(x, y) == rgb ? 1 : 0;
    return n;
}

bool was_painted(const DocObject* o)
{
    return std::find(painted().begin(), painted().end(), o) != painted().end();
}

class Paint : public DocWinTest {
  protected:
    DocContext* d = nullptr;
    void SetUp() override
    {
        DocWinTest::SetUp();
        d = window_doc(800, 600);
        d->page_width = 297;
        d->page_height = 210;
        set_view(d, 0, 0, 1.0);
    }
};

// At 1:1 in millimetres a 5 mm tick is 18.9 pixels: ticks every 5 mm,
// long ones every 10 mm with a label, short ones between without.
TEST_F(Paint, RulerTicksAndLabelsAtOneToOne)
{
    repaint(d);
    const PngPixels px = pixels(d->window);
    const ViewTransform& v = d->view;
    const RCT& hr = v.hruler_rect;
    const double mm = v.scale_x;
    ASSERT_NEAR(mm, 3.7795, 1e-3);
    const int long_row = hr.bottom - 3 - 3, short_row = hr.bottom - 3 - 1;
    for (int n = 0; n <= 8; ++n) {
        SCOPED_TRACE(n * 5);
        const int h = v.client_rect.left + int(n * 5 * mm);
        EXPECT_TRUE(dark(px.at(h, short_row))) << "a tick at every 5 mm";
        EXPECT_EQ(dark(px.at(h, long_row)), n % 2 == 0) << "long ticks every 10 mm";
        EXPECT_FALSE(dark(px.at(h + 9, short_row))) << "nothing between ticks";
        // Labels above the long ticks, none above the short ones.
        const int label = dark_in(px, h - 6, hr.top + 1, h + 7, hr.bottom - 7);
        if (n % 2 == 0)
            EXPECT_GT(label, 0);
        else
            EXPECT_EQ(dark_in(px, h - 2, hr.top + 1, h + 3, hr.bottom - 7), 0);
    }
    // The vertical ruler: ticks from the bottom of the client area up.
    const RCT& vr = v.vruler_rect;
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n * 5);
        const int y = int(v.client_rect.bottom - n * 5 * v.scale_y);
        EXPECT_TRUE(dark(px.at(vr.right - 3 - 1, y)));
        EXPECT_EQ(dark(px.at(vr.right - 3 - 3, y)), n % 2 == 0);
    }
    // The ruler's face around them.
    EXPECT_EQ(px.at(v.client_rect.left + 9, hr.top + 3), uint32_t(COLOR_BTNFACE & 0xFFFFFF));
}

// The base tick of each unit, a power of ten times it when it would be
// closer than 5 pixels or wider than 50.
TEST_F(Paint, RulerTicksFollowTheUnit)
{
    struct Case {
        const char* what;
        int unit;
        double zoom;
        double tick;  // in the unit
    };
    const Case cases[] = {
        {"half inches", UNIT_INCH, 1.0, 0.5},
        {"10 points", UNIT_POINT, 1.0, 10},
        {"50 mm at a tenth", UNIT_MM, 0.1, 50},
        {"0.5 mm at ten times", UNIT_MM, 10.0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d->unit = c.unit;
        set_view(d, 0, 0, c.zoom);
        repaint(d);
        const PngPixels px = pixels(d->window);
        const ViewTransform& v = d->view;
        const int row = v.hruler_rect.bottom - 3 - 1;
        const double f = view_unit_factor(c.unit);
        for (int n = 0; n <= 4; ++n) {
            const int h = int((n * c.tick / f) * v.scale_x + v.client_rect.left);
            EXPECT_TRUE(dark(px.at(h, row))) << n;
            EXPECT_FALSE(dark(px.at(h + int(c.tick / f * v.scale_x / 2), row))) << n;
        }
    }
    d->unit = UNIT_MM;
}

// Zoomed in far from the origin the labels have four digits: at no zoom do
// two of them come closer than a digit's width (once they stood one pixel
// apart, and two labels with the tick between them read as "545.547").
TEST_F(Paint, RulerLabelsNeverRunTogether)
{
    d->page_width = 3000;
    XVT_FNTID font = xvt_font_create_family("courier", 7, 0);
    xvt_dwin_set_font(d->window, sys_look().font_7 ? sys_look().font_7 : font);
    const int digit = xvt_dwin_get_text_width(d->window, "0", 1);
    const int widest = xvt_dwin_get_text_width(d->window, "0000", 4);
    xvt_font_destroy(font);
    ASSERT_GT(digit, 2);
    for (double zoom = 1.0; zoom <= 12.0; zoom *= 1.15) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        set_view(d, 1500, 0, zoom);
        repaint(d);
        const PngPixels px = pixels(d->window);
        const RCT& hr = d->view.hruler_rect;
        // The labels stand above the ticks: ink runs with blanks narrower
        // than a digit inside, one run per label.
        int run_start = -1, last_ink = -1000, labels = 0;
        for (int x = d->view.client_rect.left; x <= hr.right; ++x) {
            const bool ink = x < hr.right && dark_in(px, x, hr.top + 2, x + 1, hr.bottom - 7) > 0;
            if (ink && x - last_ink >= digit) run_start = x;
            if (!ink && run_start >= 0 && x - last_ink >= digit) {
                EXPECT_LE(last_ink + 1 - run_start, widest) << "two labels run together at x " << run_start;
                ++labels;
                run_start = -1;
            }
            if (ink) last_ink = x;
        }
        EXPECT_GE(labels, 2);
    }
}

TEST_F(Paint, ARulerMarkerDrawnTwiceIsGone)
{
    repaint(d);
    const PngPixels before = pixels(d->window);
    d->pointer_h = 300;
    d->pointer_v = 200;
    view_ruler_markers(d, 0);
    const PngPixels shown = pixels(d->window);
    EXPECT_NE(shown.at(300, d->view.hruler_rect.top + 5), before.at(300, d->view.hruler_rect.top + 5));
    EXPECT_NE(shown.at(d->view.vruler_rect.left + 5, 200), before.at(d->view.vruler_rect.left + 5, 200));
    view_ruler_markers(d, 1);
    EXPECT_EQ(pixels(d->window).rgb, before.rgb);
}

TEST_F(Paint, FrameAroundTheDrawingAreaAndAClearClient)
{
    repaint(d);
    const PngPixels px = pixels(d->window);
    const RCT& c = d->view.client_rect;
    for (int y : {c.top + 1, (c.top + c.bottom) / 2, c.bottom - 1}) EXPECT_EQ(px.at(c.left - 1, y), 0x000000u) << y;
    for (int x : {c.left + 1, (c.left + c.right) / 2, c.right - 1}) EXPECT_EQ(px.at(x, c.top - 1), 0x000000u) << x;
    EXPECT_EQ(count_colour(px, c, 0xFFFFFF), (c.right - c.left) * (c.bottom - c.top));
}

// Grid points of 10 mm: at 0.41 pixels per millimetre they are 4.1
// pixels apart and drawn; at 0.4 they would be 4 apart and are not.
TEST_F(Paint, GridIsDrawnAboveFourPixelsOnly)
{
    d->view_flags |= VIEW_GRID;
    const RCT& c = d->view.client_rect;
    struct Case {
        double scale;
        bool drawn;
    };
    for (const Case cs : {Case{0.41, true}, Case{0.4, false}, Case{3.78, true}}) {
        SCOPED_TRACE(cs.scale);
        set_view(d, 0, 0, cs.scale / (96 * VIEW_MM_TO_INCH));
        d->view.scale_x = d->view.scale_y = cs.scale;
        repaint(d);
        const PngPixels px = pixels(d->window);
        const int red = count_colour(px, c, 0xFF0000);
        EXPECT_EQ(red > 0, cs.drawn);
        if (!cs.drawn) continue;
        // A point where grid lines cross, none halfway between two.
        const PNT p = at(d, 100, 100);
        EXPECT_GT(count_colour(px, RCT{short(p.v - 2), short(p.h - 2), short(p.v + 3), short(p.h + 3)}, 0xFF0000), 0);
        if (cs.scale > 1) {
            const PNT q = at(d, 105, 105);
            EXPECT_EQ(count_colour(px, RCT{short(q.v - 2), short(q.h - 2), short(q.v + 3), short(q.h + 3)}, 0xFF0000),
                      0);
        }
    }
}

TEST_F(Paint, EightHandlesAroundTheSelectedObject)
{
    obj_handles_init(1600);
    d->view_flags &= ~uint32_t(VIEW_CACHE);
    DocObject* o = add_object(d, {box(40, 40, 90, 70)}, 0x0000FF);
    sel_add(d, o, 1, 0);
    repaint(d);
    const PngPixels px = pixels(d->window);
    int in_handles = 0;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const PNT p = view_world_to_window(d, &o->handles[i]);
        RCT r;
        obj_handle_rect(i, p.h, p.v, &r);
        const int n = count_colour(px, r, 0x000000);
        EXPECT_GT(n, 0);
        in_handles += n;
    }
    // Nothing else in the client area is black: the object is blue.
    const RCT& c = d->view.client_rect;
    EXPECT_EQ(count_colour(px, c, 0x000000), in_handles);
    EXPECT_GT(count_colour(px, c, 0x0000FF), 0);
    // Unselected, the handles are gone.
    sel_clear(d, 0);
    repaint(d);
    EXPECT_EQ(count_colour(pixels(d->window), c, 0x000000), 0);
}

// A complete paint draws every object; a partial one only those whose
// boxes meet the damaged rectangle.
TEST_F(Paint, PartialPaintDrawsOnlyTheDamagedObjects)
{
    DocObject* a = add_object(d, {box(10, 10, 30, 30)});
    DocObject* b = add_object(d, {box(80, 80, 100, 100)});
    DocObject* c = add_object(d, {box(150, 10, 170, 30)});
    DocObject* e = add_object(d, {box(95, 95, 120, 120)});  // meets b
    repaint(d);
    EXPECT_EQ(painted(), (std::vector<DocObject*>{a, b, c, e}));

    painted().clear();
    obj_invalidate(d, b, 1);
    EXPECT_EQ(d->full_repaint, 0);
    EXPECT_EQ(d->partial_repaint, 1);
    paint_now(d);
    EXPECT_EQ(painted(), (std::vector<DocObject*>{b, e}));
    EXPECT_EQ(d->full_repaint, 1);
    EXPECT_EQ(d->partial_repaint, 0);

    // Two marked objects: their union.
    painted().clear();
    obj_invalidate(d, a, 1);
    obj_invalidate(d, c, 1);
    paint_now(d);
    EXPECT_EQ(painted(), (std::vector<DocObject*>{a, c}));
}

// What was invalidated besides the marked objects is painted too: a
// partial paint would leave it as it was.
TEST_F(Paint, OtherInvalidAreasMakeThePaintComplete)
{
    DocObject* a = add_object(d, {box(10, 10, 30, 30)}, 0xFF0000);
    DocObject* b = add_object(d, {box(150, 10, 170, 30)}, 0x00A000);
    repaint(d);
    painted().clear();
    d->view.origin_x -= 20;  // the view moved: the whole client is new
    view_layout(d, 0);
    view_invalidate(d, 1);
    obj_invalidate(d, b, 1);
    paint_now(d);
    EXPECT_TRUE(was_painted(a));
    EXPECT_TRUE(was_painted(b));
    const PNT p = at(d, 20, 20);
    EXPECT_EQ(pixels(d->window).at(p.h, p.v), 0xFF0000u);
}

TEST_F(Paint, ObjectBeingPlacedIsNotPainted)
{
    DocObject* a = add_object(d, {box(10, 10, 30, 30)});
    DocObject* b = add_object(d, {box(80, 80, 100, 100)});
    sel_add(d, b, 1, 0);
    d->placing = 1;
    repaint(d);
    EXPECT_TRUE(was_painted(a));
    EXPECT_FALSE(was_painted(b));
    // The bitmap view paints it all the same.
    painted().clear();
    d->placing = 0;
    repaint(d);
    EXPECT_TRUE(was_painted(b));
}

int edited_seen = 0;
DocObject* edited_obj = nullptr;
int on_paint_edited(uint32_t code, void* data, intptr_t)
{
    if (code != OBJ_MSG_PAINT_EDITED) return 0;
    const auto* rec = static_cast<const DrawEventRecord*>(data);
    EXPECT_EQ(rec->tag, MSGREC_DRAW);
    EXPECT_EQ(rec->size, int32_t(sizeof(DrawEventRecord)));
    EXPECT_NE(rec->win, NULL_WIN);
    edited_obj = rec->obj;
    ++edited_seen;
    return 0;
}

TEST_F(Paint, ObjectUnderTextEditingIsLeftToTheEditor)
{
    DocObject* a = add_object(d, {box(10, 10, 30, 30)});
    DocObject* b = add_object(d, {box(80, 80, 100, 100)});
    sel_add(d, b, 1, 0);
    d->kind |= WINKIND_TEXT_EDIT;
    BusSubscriber* sub = bus_subscribe(on_paint_edited, MSG_CLASS_OBJECT, 10, 0);
    edited_seen = 0;
    for (bool filled : {false, true}) {
        SCOPED_TRACE(filled);
        docwin_set_fill_display(d, filled ? 1 : 0);
        painted().clear();
        repaint(d);
        EXPECT_TRUE(was_painted(a));
        EXPECT_FALSE(was_painted(b));
        // The editor draws its own text (tests/ui/test_tedit.cpp).
    }
    EXPECT_EQ(edited_seen, 1) << "told only in the filled display";
    EXPECT_EQ(edited_obj, b);
    bus_unsubscribe(sub);
}

TEST_F(Paint, FillSwitchedTwiceIsWhereItWas)
{
    struct Case {
        const char* what;
        int start;
    };
    for (const Case c : {Case{"from outlines", 0}, Case{"from filled", 1}}) {
        SCOPED_TRACE(c.what);
        docwin_set_fill_display(d, c.start);
        const int32_t mode = d->draw_mode;
        const uint32_t flags = d->view_flags;
        EXPECT_EQ(mode, c.start ? DRAW_FILLED : DRAW_OUTLINE);
        EXPECT_EQ((flags & VIEW_FILLED) != 0, c.start != 0);
        xvt_app_process_pending_events();
        docwin_set_fill_display(d, !c.start);
        EXPECT_NE(d->draw_mode, mode);
        EXPECT_TRUE(xvt_dwin_is_update_needed(d->window, &d->view.client_rect));
        docwin_set_fill_display(d, c.start);
        EXPECT_EQ(d->draw_mode, mode);
        EXPECT_EQ(d->view_flags, flags);
    }
}

}  // namespace
