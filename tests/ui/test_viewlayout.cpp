// Window layout, zoom and scrolling of the document windows: the strips
// and rectangles by the shown strips, the zoom to the page and to the
// objects with the coordinate limit, the five-entry history, the scroll
// state and the five scroll actions with the pixels they move.
#include "docwin_fixture.h"

#include "core/msgcodes.h"
#include "ui/docstatus.h"
#include "platform/toolkit/headless.h"
#include "ui/tool.h"

using namespace docwin_test;

namespace {

constexpr double K = VIEW_MM_TO_INCH;

class Layout : public DocWinTest {};

int layout_messages = 0;
int on_layout(uint32_t code, void* data, intptr_t)
{
    if (code != VIEW_MSG_LAYOUT) return 0;
    // The context itself, with the client placed and the page not yet.
    auto* d = static_cast<DocContext*>(data);
    EXPECT_EQ(d->kind & WINKIND_DOCUMENT, uint32_t(WINKIND_DOCUMENT));
    ++layout_messages;
    return 0;
}

TEST_F(Layout, StripsAndClientFollowTheShownStrips)
{
    DocContext* d = window_doc(800, 600);
    ASSERT_NE(d, nullptr);
    docwin_free_status_bar(d);  // these strips and rulers only
    int tools = 0;
    tool_active_list(d, &tools);
    struct Case {
        const char* what;
        uint32_t flags;
        RCT vruler, hruler, client;
        short strip_right;
    };
    const Case cases[] = {
        {"rulers and tools", VIEW_RULERS | VIEW_TOOLS, {16, 37, 600, 59}, {0, 60, 16, 800}, {17, 60, 600, 800}, 36},
        {"rulers only", VIEW_RULERS, {16, 0, 600, 22}, {0, 23, 16, 800}, {17, 23, 600, 800}, -1},
        {"tools only", VIEW_TOOLS, {16, 37, 600, 36}, {0, 60, 0, 800}, {0, 37, 600, 800}, 36},
        {"neither: the client starts at -1", 0, {16, 0, 600, -1}, {0, 23, 0, 800}, {0, -1, 600, 800}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d->view_flags = (d->view_flags & ~uint32_t(VIEW_RULERS | VIEW_TOOLS)) | c.flags;
        view_layout(d, 0);
        const ViewTransform& v = d->view;
        EXPECT_EQ(v.toolstrip_rect.right, c.strip_right);
        EXPECT_EQ(v.toolstrip_rect.bottom, VIEW_TOOL_ROW * tools + 1);
        for (auto [got, want] :
             {std::pair{v.vruler_rect, c.vruler}, {v.hruler_rect, c.hruler}, {v.client_rect, c.client}}) {
            EXPECT_EQ(got.top, want.top);
            EXPECT_EQ(got.left, want.left);
            EXPECT_EQ(got.bottom, want.bottom);
            EXPECT_EQ(got.right, want.right);
        }
    }
}

TEST_F(Layout, LayoutTellsTheModulesWithTheContext)
{
    DocContext* d = window_doc(640, 480);
    BusSubscriber* sub = bus_subscribe(on_layout, MSG_CLASS_VIEW, 10, 0);
    layout_messages = 0;
    view_layout(d, 0);
    EXPECT_EQ(layout_messages, 1);
    bus_unsubscribe(sub);
}

// An A4 landscape page: 297 x 210 mm in a client area of 1000 x
// 700 pixels at 96 pixels per inch.
TEST_F(Layout, PageZoomFitsTheSmallerWayAndCentres)
{
    DocContext* d = window_doc(1060, 717);  // rulers and tools take 60 and 17
    docwin_free_status_bar(d);              // these strips and rulers only
    d->page_width = 297;
    d->page_height = 210;
    view_layout(d, 0);
    ASSERT_EQ(d->view.client_rect.right - d->view.client_rect.left, 1000);
    ASSERT_EQ(d->view.client_rect.bottom - d->view.client_rect.top, 700);

    ASSERT_EQ(view_zoom_rect(d, nullptr), 1);
    const ViewTransform& v = d->view;
    const double zy = 700 / (96 * 210 * K);
    EXPECT_NEAR(v.zoom, zy * 0.95, 1e-12);
    EXPECT_NEAR(v.zoom, 0.8378, 1e-4);
    EXPECT_NEAR(v.scale_x, v.zoom * 96 * K, 1e-12);
    // Centred: equal room (within a pixel) on both sides in both ways.
    const PNT lo = at(d, 0, 0), hi = at(d, 297, 210);
    EXPECT_NEAR(lo.h - v.client_rect.left, v.client_rect.right - hi.h, 1.5);
    EXPECT_NEAR(hi.v - v.client_rect.top, v.client_rect.bottom - lo.v, 1.5);
    EXPECT_EQ(v.pointer_step_x, view_ruler_step(v.scale_x, d->unit));
    // The page rectangle is the page.
    EXPECT_NEAR(v.page_rect.left, lo.h, 1);
    EXPECT_NEAR(v.page_rect.right - v.page_rect.left, std::trunc(297 * v.scale_x), 1);

    // A rectangle without width or height changes nothing.
    const double zoom = v.zoom, ox = v.origin_x;
    const DRect flat{50, 10, 50, 90};
    EXPECT_EQ(view_zoom_rect(d, &flat), 0);
    EXPECT_EQ(v.zoom, zoom);
    EXPECT_EQ(v.origin_x, ox);
}

TEST_F(Layout, ZoomStaysWithinTheCoordinateLimit)
{
    DocContext* d = window_doc(800, 600);
    struct Case {
        const char* what;
        double page_w, page_h;
        double zoom;
        double expected;  // -1: unchanged
    };
    const double ten_m = 300000.0 / (2 * 10000 * 96 * K);
    const Case cases[] = {
        {"10 m wide document", 10000, 500, 50.0, ten_m},
        {"just at the limit", 10000, 500, ten_m, -1},
        {"an A4 page at 1:1", 297, 210, 1.0, -1},
        {"the taller way limits", 100, 4000, 1000.0, 300000.0 / (2 * 4000 * 96 * K)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d->page_width = c.page_w;
        d->page_height = c.page_h;
        d->view.zoom = c.zoom;
        view_zoom_limit(d);
        EXPECT_NEAR(d->view.zoom, c.expected < 0 ? c.zoom : c.expected, 1e-12);
    }
    // An object far off the page widens what the limit looks at.
    d->page_width = 100;
    d->page_height = 100;
    add_object(d, {box(-5000, 0, -4990, 10)});
    d->view.zoom = 1000;
    view_zoom_limit(d);
    EXPECT_NEAR(d->view.zoom, 300000.0 / (2 * 5100 * 96 * K), 1e-9);
}

// The whole view ("Gesamtansicht") shows the page at the zoom that fits it
// whatever lies far beside it, and the zoom tool reaches at least that
// zoom on the page: a star typed to x = -99999999 (before places were held
// to a range), a far object above, one of each in a document of a small
// page.
TEST_F(Layout, TheWholeViewShowsThePageWhateverLiesFarBesideIt)
{
    struct Case {
        const char* what;
        double page_w, page_h;
        Path far;
    } const cases[] = {
        {"a star at x = -99999999", 297, 210, box(-99999999, 100, -99999989, 110)},
        {"an object a kilometre up", 297, 210, box(100, 1e6, 110, 1e6 + 10)},
        {"a small page", 50, 30, box(-2e5, -2e5, -1.99e5, -1.99e5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocContext* d = window_doc(800, 600);
        d->page_width = c.page_w;
        d->page_height = c.page_h;
        view_layout(d, 0);
        ASSERT_EQ(view_zoom_rect(d, nullptr), 1);
        const double fits = d->view.zoom;
        repaint(d);
        const PngPixels alone = pixels(d->window);
        add_object(d, {c.far});
        ASSERT_EQ(view_zoom_rect(d, nullptr), 1);
        EXPECT_DOUBLE_EQ(d->view.zoom, fits);
        const ViewTransform& v = d->view;
        // Painted, the page shows as it does without the far object.
        repaint(d);
        const PngPixels beside = pixels(d->window);
        int differ = 0;
        for (int y = v.client_rect.top; y < v.client_rect.bottom; ++y)
            for (int x = v.client_rect.left; x < v.client_rect.right; ++x) differ += alone.at(x, y) != beside.at(x, y);
        EXPECT_EQ(differ, 0) << "pixels of the page's view differ with the far object beside it";
        const int cw = v.client_rect.right - v.client_rect.left, ch = v.client_rect.bottom - v.client_rect.top;
        const int pw = v.page_rect.right - v.page_rect.left, ph = v.page_rect.bottom - v.page_rect.top;
        EXPECT_TRUE(pw >= cw * 0.9 || ph >= ch * 0.9)
            << "the page shows " << pw << " x " << ph << " pixels in " << cw << " x " << ch;
        const PNT lo = at(d, 0, 0), hi = at(d, c.page_w, c.page_h);
        EXPECT_GE(lo.h, v.client_rect.left);
        EXPECT_LE(hi.h, v.client_rect.right);
        EXPECT_GE(hi.v, v.client_rect.top);
        EXPECT_LE(lo.v, v.client_rect.bottom);
        // The zoom tool on the page's middle.
        const DRect middle{c.page_h * 0.6, c.page_w * 0.4, c.page_h * 0.4, c.page_w * 0.6};
        ASSERT_EQ(view_zoom_rect(d, &middle), 1);
        EXPECT_GE(d->view.zoom, fits);
    }
}

// Fitting a tiny object asks for a huge zoom (the margin shrinks with
// every fit); the limit holds there too, so the document's far corner
// stays inside the coordinate range.
TEST_F(Layout, FittingATinyObjectKeepsToTheLimit)
{
    DocContext* d = window_doc(800, 600);
    d->page_width = 1000;
    d->page_height = 1000;
    set_view(d, 0, 0, 1.0);
    add_object(d, {box(500, 500, 500.001, 500.001)});
    for (int i = 0; i < 4; ++i) view_zoom_fit(d);
    const double limit = 300000.0 / (2 * 1000 * 96 * K);
    EXPECT_NEAR(d->view.zoom, limit, 1e-9);
    int32_t r[4];
    view_world_to_window_rect_long(d, DRect{1000, 0, 0, 1000}, r);
    EXPECT_LE(std::abs(r[1]), 300000);
    EXPECT_LE(std::abs(r[3]), 300000);
    // The object stands in the middle all the same.
    const PNT p = at(d, 500.0005, 500.0005);
    EXPECT_NEAR(p.h, (d->view.client_rect.left + d->view.client_rect.right) / 2.0, 2);
    EXPECT_NEAR(p.v, (d->view.client_rect.top + d->view.client_rect.bottom) / 2.0, 2);
}

TEST_F(Layout, FitTakesTheObjectsWithThirtyPixelsAround)
{
    DocContext* d = window_doc(800, 600);
    d->page_width = 297;
    d->page_height = 210;
    set_view(d, 0, 0, 1.0);
    add_object(d, {box(20, 30, 120, 80)});
    const double before = d->view.scale_x;
    view_zoom_fit(d);
    const ViewTransform& v = d->view;
    const double w = 100 + 60 / before, h = 50 + 60 / before;
    const int cw = v.client_rect.right - v.client_rect.left, ch = v.client_rect.bottom - v.client_rect.top;
    EXPECT_NEAR(v.zoom, std::min(cw / (96 * w * K), ch / (96 * h * K)) * 0.95, 1e-12);
    EXPECT_EQ(v.history_index, 0);
    EXPECT_EQ(v.history_zoom[0], 1.0);
    // The box is centred.
    const PNT lo = at(d, 20, 30), hi = at(d, 120, 80);
    EXPECT_NEAR(lo.h - v.client_rect.left, v.client_rect.right - hi.h, 2);
    EXPECT_NEAR(hi.v - v.client_rect.top, v.client_rect.bottom - lo.v, 2);
}

TEST_F(Layout, HistoryGoesBackFiveViewsThenFitsThePage)
{
    DocContext* d = window_doc(800, 600);
    docwin_free_status_bar(d);  // these strips and rulers only
    d->page_width = 297;
    d->page_height = 210;
    set_view(d, 0, 0, 1.0);
    // Five views, each zoomed from by a push as the rubber band does.
    std::vector<std::pair<double, double>> views;
    for (int i = 0; i < 5; ++i) {
        d->view.zoom = 1.0 + i;
        d->view.origin_x = 10.0 * i;
        views.emplace_back(d->view.zoom, d->view.origin_x);
        view_history_push(d);
    }
    EXPECT_EQ(d->view.history_index, 4);
    d->view.zoom = 9.0;
    for (int i = 4; i >= 0; --i) {
        SCOPED_TRACE(i);
        view_back(d);
        EXPECT_EQ(d->view.zoom, views[size_t(i)].first);
        EXPECT_EQ(d->view.origin_x, views[size_t(i)].second);
        EXPECT_EQ(d->view.history_index, i - 1);
    }
    view_back(d);  // the sixth: the page
    EXPECT_EQ(d->view.history_index, -1);
    EXPECT_NEAR(d->view.zoom, std::min((800 - 60) / (96 * 297 * K), (600 - 17) / (96 * 210 * K)) * 0.95, 1e-12);
}

TEST_F(Layout, FullHistoryDropsTheOldestAndScrollingPushesNothing)
{
    DocContext* d = window_doc(800, 600);
    for (int i = 1; i <= 6; ++i) {
        d->view.zoom = i;
        view_history_push(d);
    }
    EXPECT_EQ(d->view.history_index, 4);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d->view.history_zoom[i], i + 2.0) << i;
    // Only the origin differs: no new entry.
    d->view.origin_x += 50;
    view_history_push(d);
    EXPECT_EQ(d->view.history_index, 4);
    EXPECT_EQ(d->view.history_zoom[4], 6.0);
}

// ------------------------------------------------------------------ scrolling

class Scrolling : public DocWinTest {
  protected:
    DocContext* d = nullptr;
    void SetUp() override
    {
        DocWinTest::SetUp();
        d = window_doc(800, 600);
        d->page_width = 1000;
        d->page_height = 800;
        set_view(d, 100, 400, 1.0);
    }
    void scroll(EVENT_TYPE type, SCROLL_CONTROL what, short pos = 0)
    {
        EVENT ev{};
        ev.type = type;
        ev.v.scroll.what = what;
        ev.v.scroll.pos = pos;
        view_scroll(d, &ev);
    }
    int bar(WIN_TYPE t) { return xvt_sbar_get_pos(d->window, t); }
};

TEST_F(Scrolling, StateCoversThePageAndTheObjectsWithMargins)
{
    const ViewTransform& v = d->view;
    const double m = 30 / v.scale_x;
    EXPECT_NEAR(v.hscroll.min, -m, 1e-9);
    EXPECT_EQ(v.hscroll.range, v.client_rect.right - v.client_rect.left);
    const double visible = (v.page_rect.right - v.page_rect.left) / v.scale_x;
    EXPECT_NEAR(v.hscroll.step, (1000 + m - visible + m) / v.hscroll.range, 1e-12);
    // An object left of the page widens the minimum; the one being placed
    // does not.
    DocObject* o = add_object(d, {box(-300, 10, -250, 20)});
    view_scroll_ranges(d);
    EXPECT_NEAR(v.hscroll.min, -300 - m, 1e-9);
    d->current_object = o;
    d->placing = 1;
    view_scroll_ranges(d);
    EXPECT_NEAR(v.hscroll.min, -m, 1e-9);
    d->placing = 0;
    d->current_object = nullptr;
    // The bars: horizontal from the left, vertical from the bottom up.
    view_update_scrollbars(d);
    int lo = -1, hi = -1;
    xvt_sbar_get_range(d->window, WC_HSCROLL, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, v.hscroll.range);
    EXPECT_EQ(bar(WC_HSCROLL), int(std::trunc((v.origin_x - v.hscroll.min) / v.hscroll.step)));
    EXPECT_EQ(bar(WC_VSCROLL), v.vscroll.range - int(std::trunc((v.origin_y - v.vscroll.min) / v.vscroll.step)));
}

TEST_F(Scrolling, EachActionMovesOriginAndBar)
{
    const ViewTransform& v = d->view;
    struct Case {
        const char* what;
        EVENT_TYPE type;
        SCROLL_CONTROL action;
        int sign;  // of the origin's change
        bool page;
    };
    const Case cases[] = {
        {"right a line", E_HSCROLL, SC_LINE_DOWN, +1, false}, {"left a line", E_HSCROLL, SC_LINE_UP, -1, false},
        {"right a page", E_HSCROLL, SC_PAGE_DOWN, +1, true},  {"left a page", E_HSCROLL, SC_PAGE_UP, -1, true},
        {"down a line", E_VSCROLL, SC_LINE_DOWN, -1, false},  {"up a line", E_VSCROLL, SC_LINE_UP, +1, false},
        {"down a page", E_VSCROLL, SC_PAGE_DOWN, -1, true},   {"up a page", E_VSCROLL, SC_PAGE_UP, +1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool h = c.type == E_HSCROLL;
        const ViewScroll& s = h ? v.hscroll : v.vscroll;
        const double scale = h ? v.scale_x : v.scale_y;
        const int extent = h ? v.client_rect.right - v.client_rect.left : v.client_rect.bottom - v.client_rect.top;
        const long page = long(extent / (s.step * scale * 1.1));
        const long units = c.page ? page : page / (h ? 10 : 8);
        const double before = h ? v.origin_x : v.origin_y;
        const int bar_before = bar(h ? WC_HSCROLL : WC_VSCROLL);
        scroll(c.type, c.action);
        const double moved = (h ? v.origin_x : v.origin_y) - before;
        // The move is whole pixels of units scroll units.
        const double pixels = std::trunc(units * s.step * scale);
        EXPECT_NEAR(moved, c.sign * pixels / scale, 1e-9);
        const int bar_moved = bar(h ? WC_HSCROLL : WC_VSCROLL) - bar_before;
        EXPECT_NEAR(std::abs(bar_moved), units, 1);
        EXPECT_EQ(bar_moved > 0, (h ? c.sign : -c.sign) > 0);
    }
}

TEST_F(Scrolling, ThumbGoesToItsPositionAndEndsClamp)
{
    const ViewTransform& v = d->view;
    scroll(E_HSCROLL, SC_THUMB, 0);
    EXPECT_EQ(bar(WC_HSCROLL), 0);
    EXPECT_NEAR(v.origin_x, v.hscroll.min, v.hscroll.step + 1 / v.scale_x);
    const double at_start = v.origin_x;
    scroll(E_HSCROLL, SC_LINE_UP);  // already at the start
    EXPECT_EQ(v.origin_x, at_start);
    scroll(E_HSCROLL, SC_THUMB, short(v.hscroll.range + 500));
    EXPECT_EQ(bar(WC_HSCROLL), v.hscroll.range);
    // An action the window does not know leaves the view.
    const double x = v.origin_x;
    scroll(E_HSCROLL, SC_THUMBTRACK, 10);
    EXPECT_EQ(v.origin_x, x);
}

TEST_F(Scrolling, LineStepIsZeroBelowTenPageUnits)
{
    // A page of fewer than 10 scroll units: the step grows with the
    // extent, so a wide document does it.
    d->page_width = 25000;
    view_layout(d, 0);
    const ViewTransform& v = d->view;
    const long page = long((v.client_rect.right - v.client_rect.left) / (v.hscroll.step * v.scale_x * 1.1));
    ASSERT_LT(page, 10);
    ASSERT_GT(page, 0);
    const double x = v.origin_x;
    scroll(E_HSCROLL, SC_LINE_DOWN);
    EXPECT_EQ(v.origin_x, x);
    scroll(E_HSCROLL, SC_PAGE_DOWN);
    EXPECT_GT(v.origin_x, x);
}

// An object put far beyond the page (a paste, a typed position) is
// reached with the window's own bars alone once the window painted it:
// the far end of each bar shows it, the near end the page's lower left.
TEST_F(Scrolling, TheBarsReachAnObjectPutFarAwayOnceItIsPainted)
{
    const ViewTransform& v = d->view;
    add_object(d, {box(3000, 2400, 3050, 2450)});
    repaint(d);
    const double wide = (v.client_rect.right - v.client_rect.left) / v.scale_x;
    const double tall = (v.client_rect.bottom - v.client_rect.top) / v.scale_y;
    int lo = 0, hi = 0;
    xvt_sbar_get_range(d->window, WC_HSCROLL, &lo, &hi);
    xvt_headless_scroll(d->window, WC_HSCROLL, SC_THUMB, hi);
    xvt_sbar_get_range(d->window, WC_VSCROLL, &lo, &hi);
    xvt_headless_scroll(d->window, WC_VSCROLL, SC_THUMB, lo);
    EXPECT_LE(v.origin_x, 3000.0);
    EXPECT_GE(v.origin_x + wide, 3050.0) << "the far right end of the bar stops short of the object";
    EXPECT_LE(v.origin_y, 2400.0);
    EXPECT_GE(v.origin_y + tall, 2450.0) << "the top end of the bar stops short of the object";

    xvt_headless_scroll(d->window, WC_HSCROLL, SC_THUMB, 0);
    xvt_sbar_get_range(d->window, WC_VSCROLL, &lo, &hi);
    xvt_headless_scroll(d->window, WC_VSCROLL, SC_THUMB, hi);
    EXPECT_LE(v.origin_x, 0.0);
    EXPECT_LE(v.origin_y, 0.0);
    EXPECT_GT(v.origin_x + wide, 0.0);
    EXPECT_GT(v.origin_y + tall, 0.0);
}

// Scrolling moves the pixels and paints only the uncovered strip: the
// objects there, not the others.
TEST_F(Scrolling, PixelsMoveAndOnlyTheStripIsPainted)
{
    d->view_flags &= ~uint32_t(VIEW_CACHE);
    DocObject* far_left = add_object(d, {box(110, 450, 130, 470)}, 0x0000FF);
    DocObject* far_right = add_object(d, {box(250, 450, 270, 470)}, 0xFF0000);
    (void)far_left;
    repaint(d);
    const PNT before = at(d, 120, 460);
    ASSERT_EQ(pixels(d->window).at(before.h, before.v), 0x0000FFu);
    painted().clear();

    scroll(E_HSCROLL, SC_LINE_DOWN);  // right: the pixels move left
    const PNT after = at(d, 120, 460);
    const int dx = before.h - after.h;
    ASSERT_GT(dx, 0);
    const PngPixels px = pixels(d->window);
    EXPECT_EQ(px.at(after.h, after.v), 0x0000FFu);
    EXPECT_EQ(d->scrolled, 1);
    // The strip at the right edge holds neither object: nothing painted.
    const RCT strip{d->view.client_rect.top, short(d->view.client_rect.right - dx), d->view.client_rect.bottom,
                    d->view.client_rect.right};
    for (DocObject* o : painted()) {
        RCT box{o->screen_rect[0], o->screen_rect[1], o->screen_rect[2], o->screen_rect[3]};
        EXPECT_TRUE(view_rects_overlap(box, strip)) << "painted outside the strip";
    }
    const PNT red = at(d, 260, 460);
    if (red.h < strip.left) {
        EXPECT_TRUE(std::find(painted().begin(), painted().end(), far_right) == painted().end());
    }
    EXPECT_EQ(px.at(red.h, red.v), 0xFF0000u);
}

}  // namespace
