// The point editor's overlay, read back from the headless window's pixels,
// and the bounds and closed test of loops.
#include "digi_fixture.h"

#include "core/bus.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "pointedit/digirun.h"

using namespace digi_test;

namespace {

class DigiDraw : public DigiTest {
  protected:
    // Pixels that differ between two snapshots.
    static int differing(const PngPixels& a, const PngPixels& b)
    {
        if (a.width != b.width || a.height != b.height) return -1;
        int n = 0;
        for (size_t i = 0; i < a.rgb.size(); ++i) n += a.rgb[i] != b.rgb[i];
        return n;
    }
};

TEST_F(DigiDraw, DrawingTheOverlayTwiceLeavesTheWindowAsBefore)
{
    DocContext* d = doc_window();
    add_vector(d, {{0x000000, {square(20, 20, 40), {{PT_MOVE, 80, 20}, {PT_SPLINE, 100, 50}, {PT_LINE, 120, 20}}}}});
    ASSERT_EQ(digi_enter(d), 0);
    digi_state()->table.loops[0].flags |= DLF_SELECTED;  // with its point marks
    repaint(d);
    const PngPixels shown = pixels(d->window);
    digi_xor_overlay(d);
    const PngPixels erased = pixels(d->window);
    digi_xor_overlay(d);
    const PngPixels again = pixels(d->window);
    EXPECT_GT(differing(shown, erased), 100) << "the overlay is visible";
    EXPECT_EQ(differing(shown, again), 0) << "drawn twice it is gone";
    // The outline lies on the loop: the middle of its lower edge changes,
    // a point inside the square does not.
    const PNT edge = at(d, 40, 20), inside = at(d, 40, 40);
    EXPECT_NE(shown.at(edge.h, edge.v), erased.at(edge.h, edge.v));
    EXPECT_EQ(shown.at(inside.h, inside.v), erased.at(inside.h, inside.v));
    // A point mark around the corner (a 7-pixel square centred on it).
    const PNT corner = at(d, 20, 60);
    EXPECT_NE(shown.at(corner.h + 3, corner.v - 3), erased.at(corner.h + 3, corner.v - 3));
}

TEST_F(DigiDraw, TheToggleMarkTurnsAPlainMarkIntoASelectedOne)
{
    DocContext* d = doc_window();
    add_vector(d, {});
    ASSERT_EQ(digi_enter(d), 0);
    repaint(d);
    const PathPoint plain[1] = {{PT_LINE, 0, 0}};
    const PathPoint selected[1] = {{PT_LINE | PTF_SELECTED, 0, 0}};
    const PNT where[1] = {{200, 300}};
    const PngPixels clean = pixels(d->window);
    digi_draw_marks(d, selected, where, 1);
    const PngPixels want = pixels(d->window);
    digi_draw_marks(d, selected, where, 1);
    EXPECT_EQ(differing(pixels(d->window), clean), 0);
    digi_draw_marks(d, plain, where, 1);
    const PngPixels plain_shown = pixels(d->window);
    togglePoint(d, PT_LINE, where[0]);
    EXPECT_EQ(differing(pixels(d->window), want), 0);
    EXPECT_GT(differing(plain_shown, want), 0);
    EXPECT_EQ(differing(want, clean), 49) << "a 7 x 7 mark";
}

TEST_F(DigiDraw, TheDragPreviewIsDrawnMovedAndRemovedByASecondDrawing)
{
    DocContext* d = doc_window();
    add_vector(d, {{0x000000, {square(20, 20, 40)}}});
    ASSERT_EQ(digi_enter(d), 0);
    repaint(d);
    const PngPixels clean = pixels(d->window);
    digi_state()->screen[0] = PNT{100, 100};
    digi_state()->screen[1] = PNT{100, 200};
    digi_state()->screen[2] = PNT{150, 200};
    DigiGroup g{0, 2, 0, 0, 0, 3, 0};
    digi_state()->groups = &g;
    digi_state()->group_count = 1;
    digi_drag_preview(d, 10, 20, DIGI_COLOUR_BLACK);
    const PngPixels moved = pixels(d->window);
    EXPECT_NE(moved.at(150, 120), clean.at(150, 120)) << "the first segment, 20 pixels down";
    EXPECT_EQ(moved.at(150, 100), clean.at(150, 100)) << "not where it was";
    digi_drag_preview(d, 10, 20, DIGI_COLOUR_BLACK);
    EXPECT_EQ(differing(pixels(d->window), clean), 0);
    digi_state()->groups = nullptr;
    digi_state()->group_count = 0;
}

TEST_F(DigiDraw, WindowCoordinatesAreClampedToSixteenBits)
{
    DocContext* d = doc_window();
    const PathPoint p[3] = {{PT_MOVE, 1e7, -1e7}, {PT_LINE, -1e7, 1e7}, {PT_LINE, 0, 0}};
    PNT s[3];
    ASSERT_EQ(digi_to_screen(d, p, s, 3, 0, 0), 1);
    EXPECT_EQ(s[0].h, 32767);
    EXPECT_EQ(s[0].v, 32767);
    EXPECT_EQ(s[1].h, -32768);
    EXPECT_EQ(s[1].v, -32768);
    EXPECT_EQ(s[2].h, d->view.client_rect.left);
    EXPECT_EQ(s[2].v, d->view.client_rect.bottom);
}

// Lead-in checks seen on the bus.
std::vector<DigiModuleRecord>& leadin_checks()
{
    static std::vector<DigiModuleRecord> seen;
    return seen;
}
int leadin_listener(uint32_t code, void* data, intptr_t)
{
    if (code == DIGI_MSG_MODULE) leadin_checks().push_back(*static_cast<DigiModuleRecord*>(data));
    return 0;
}

TEST_F(DigiDraw, LoopsCloseBelowTwoTenthsAndAnOverlapIsALeadIn)
{
    leadin_checks().clear();
    BusSubscriber* sub = bus_subscribe(leadin_listener, 0x8000, 1, 0);
    DocContext* d = doc_window();
    const Points near = {{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}, {PT_LINE, 10, 10}, {PT_LINE, 0, 0.19}};
    const Points apart = {{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}, {PT_LINE, 10, 10}, {PT_LINE, 0, 0.2}};
    const Points lead = {{PT_MOVE, 0, 0}, {PT_LINE, 5, 0}, {PT_LINE, 10, 0}, {PT_LINE, 10, 10}, {PT_LINE, 5, 0.1}};
    add_vector(d, {{0x000000, {near, apart, lead}}}, 0, 0);
    ASSERT_EQ(digi_enter(d), 0);
    const DigiLoop* l = digi_state()->table.loops;
    EXPECT_EQ(l[0].flags & (DLF_CLOSED | DLF_LEADIN), DLF_CLOSED);
    EXPECT_EQ(l[1].flags & (DLF_CLOSED | DLF_LEADIN), 0u);
    EXPECT_EQ(l[2].flags & (DLF_CLOSED | DLF_LEADIN), DLF_CLOSED | DLF_LEADIN);
    ASSERT_EQ(leadin_checks().size(), 1u);
    EXPECT_EQ(leadin_checks()[0].tag, MSGREC_MODULE);
    EXPECT_EQ(leadin_checks()[0].doc, d);
    EXPECT_EQ(leadin_checks()[0].obj, digi_state()->object);
    EXPECT_EQ(leadin_checks()[0].loop, 2);
    bus_unsubscribe(sub);
}

// A paint of part of the window (what an edit invalidates) leaves the
// window as a paint of the whole shows it: the overlay, drawn in
// exclusive-or, is drawn inside the painted part only (elsewhere it would
// take off what is there), and after the grid (a grid point drawn over a
// point mark would show through it only in a fresh paint). A sweep of
// painted parts over two loops, one with its marks.
TEST_F(DigiDraw, APartialPaintShowsWhatAWholePaintShows)
{
    DocContext* d = doc_window();
    d->view_flags |= VIEW_GRID | VIEW_FILLED;
    d->draw_mode = DRAW_FILLED;
    add_vector(d, {{0x000000, {square(20, 20, 40), {{PT_MOVE, 80, 20}, {PT_SPLINE, 100, 50}, {PT_LINE, 120, 20}}}}});
    ASSERT_EQ(digi_enter(d), 0);
    digi_state()->table.loops[0].flags |= DLF_SELECTED;
    repaint(d);
    const PngPixels whole = pixels(d->window);
    const PNT a = at(d, 20, 60), b = at(d, 120, 20);
    uint32_t seed = 4;
    for (int k = 0; k < 8; ++k) {
        seed = seed * 1664525u + 1013904223u;
        const short h0 = short(a.h - 10 + int(seed >> 8) % std::max(1, b.h - a.h));
        const short v0 = short(a.v - 10 + int(seed >> 16) % std::max(1, b.v - a.v));
        const RCT part{v0, h0, short(v0 + 5 + int(seed >> 4) % 60), short(h0 + 5 + int(seed >> 12) % 90)};
        SCOPED_TRACE(std::to_string(part.left) + "," + std::to_string(part.top) + " " +
                     std::to_string(part.right) + "," + std::to_string(part.bottom));
        xvt_dwin_invalidate_rect(d->window, &part);
        paint_now(d);
        const PngPixels now = pixels(d->window);
        std::string where;
        for (int y = 0; y < whole.height; ++y)
            for (int x = 0; x < whole.width; ++x)
                if (whole.at(x, y) != now.at(x, y) && where.size() < 200)
                    where += " " + std::to_string(x) + "," + std::to_string(y);
        EXPECT_EQ(differing(whole, now), 0) << "at" << where;
    }
    // Points deleted (the window repaints the loops' old area): the window
    // shows what a paint of the whole shows.
    select_points(1, {4});  // the curve point (the fillers stand before it)
    repaint(d);
    digi_delete_command(d);
    const PngPixels deleted = pixels(d->window);
    repaint(d);
    EXPECT_EQ(differing(deleted, pixels(d->window)), 0);
}

TEST_F(DigiDraw, BoundsVisibilityAndTheObjectFrame)
{
    DocContext* d = doc_window();
    add_vector(d, {});
    ASSERT_EQ(digi_enter(d), 0);
    DocObject* o = digi_state()->object;
    digi_object_bounds(d);
    EXPECT_DOUBLE_EQ(o->bbox.top, d->page_height);
    EXPECT_DOUBLE_EQ(o->bbox.left, 0);
    EXPECT_DOUBLE_EQ(o->bbox.bottom, 0);
    EXPECT_DOUBLE_EQ(o->bbox.right, d->page_width);
    DRect r{};
    EXPECT_EQ(digi_get_extent_rect(d, &r), -20);
    ASSERT_EQ(digi_leave(d), 0);

    add_vector(d, {{0x000000, {square(10, 20, 5), square(5000, 5000, 5)}}});
    ASSERT_EQ(digi_enter(d), 0);
    EXPECT_TRUE(digi_state()->table.loops[0].flags & DLF_VISIBLE);
    EXPECT_FALSE(digi_state()->table.loops[1].flags & DLF_VISIBLE) << "far outside the window";
    ASSERT_EQ(digi_get_extent_rect(d, &r), 0);
    EXPECT_DOUBLE_EQ(r.left, 10);
    EXPECT_DOUBLE_EQ(r.bottom, 20);
    EXPECT_DOUBLE_EQ(r.right, 5005);
    EXPECT_DOUBLE_EQ(r.top, 5005);
}
}  // namespace

namespace {

class DigiDrawOptions : public DigiTest {
  protected:
    void SetUp() override
    {
        DigiTest::SetUp();
        saved = app_options;
        if (!app_options) app_options = &options;
    }
    void TearDown() override
    {
        app_options->global_flags = 0;
        app_options = saved;
        DigiTest::TearDown();
    }
    static int differing(const PngPixels& a, const PngPixels& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.rgb.size(); ++i) n += a.rgb[i] != b.rgb[i];
        return n;
    }
    GlobalOptions options{};
    GlobalOptions* saved = nullptr;
};

TEST_F(DigiDrawOptions, LargeMarksAndTheDirectionArrow)
{
    DocContext* d = doc_window();
    add_vector(d, {{0x000000, {{{PT_MOVE, 30, 20}, {PT_LINE, 30, 60}, {PT_LINE, 70, 60}}}}});
    ASSERT_EQ(digi_enter(d), 0);
    repaint(d);
    const PngPixels clean = pixels(d->window);
    const PathPoint sel[1] = {{PT_LINE | PTF_SELECTED, 0, 0}};
    const PNT where[1] = {{300, 400}};
    app_options->global_flags = DIGI_OPT_LARGE_MARKS;
    digi_draw_marks(d, sel, where, 1);
    EXPECT_EQ(differing(pixels(d->window), clean), 121) << "an 11 x 11 mark";
    digi_draw_marks(d, sel, where, 1);

    // The outline of the vertical first segment with and without its arrow.
    app_options->global_flags = 0;
    digi_xor_loops(d, 0, 0, 1);
    const PngPixels plain = pixels(d->window);
    digi_xor_loops(d, 0, 0, 1);
    app_options->global_flags = DIGI_OPT_DIRECTION;
    digi_xor_loops(d, 0, 0, 1);
    const PngPixels arrow = pixels(d->window);
    EXPECT_GT(differing(arrow, plain), 8) << "the arrow's two strokes";
    // The segment goes up: the arrow's strokes lie below its middle point.
    const PNT mid = at(d, 30, 40);
    int below = 0, above = 0;
    for (int v = mid.v - 9; v <= mid.v + 9; ++v)
        for (int h = mid.h - 9; h <= mid.h + 9; ++h)
            if (arrow.at(h, v) != plain.at(h, v)) (v > mid.v ? below : above)++;
    EXPECT_GT(below, 6);
    EXPECT_LE(above, 1);
    digi_xor_loops(d, 0, 0, 1);
    EXPECT_EQ(differing(pixels(d->window), clean), 0);
}
}  // namespace
