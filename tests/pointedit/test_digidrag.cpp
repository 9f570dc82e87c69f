// Dragging selected points in the point editor: the live span of a move
// with its curves, the turning bands of a rotation about the reference
// point, the lead-in check offered for every moved run, and the reference
// point's default.
#include "digi_edit_fixture.h"

#include "core/bus.h"
#include "core/msgcodes.h"
#include "document/guide.h"
#include "ui/guide.h"
#include "pointedit/digitools.h"

using namespace digi_test;

namespace {

class DigiDrag : public DigiEdit {
  protected:
    // The editor in outline view: the drags draw straight into the window.
    void outline(const std::vector<LayerSpec>& layers)
    {
        edit(layers);
        d->view_flags &= ~VIEW_FILLED;
        repaint(d);
    }
    void begin(int loop, int point, DPoint from)
    {
        digi_state()->cur_loop = loop;
        digi_state()->cur_point = point;
        d->pointer = from;
        ASSERT_EQ(digi_drag_begin(d), 1);
    }
    void track(DPoint to)
    {
        d->pointer = to;
        digi_drag_track(d);
    }
    // The drawing area as a fresh repaint shows it: nothing left over
    // from the exclusive-or drawing. (The rulers show the pointer.)
    void expect_clean_overlay()
    {
        const PngPixels now = pixels(d->window);
        repaint(d);
        const PngPixels fresh = pixels(d->window);
        const RCT& c = d->view.client_rect;
        int n = 0;
        for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x) n += now.at(x, y) != fresh.at(x, y);
        EXPECT_EQ(n, 0);
    }
};

const Points curve_loop{{PT_MOVE, 0, 0},     {PT_LINE, 20, 0}, {PT_SPLINE, 30, 10},
                        {PT_SPLINE, 40, 10}, {PT_LINE, 50, 0}, {PT_LINE, 70, 0}};

TEST_F(DigiDrag, AMoveShowsItsSpanLiveWithItsCurvesAndEndsExact)
{
    outline({{0x000000, {curve_loop}}});
    repaint(d);
    const Points before = loop_points(0);
    select_points(0, {});
    digi_select_loop(d, 0, 0, 1);
    // The first curve point: 5 in the buffer, behind the fillers before it.
    PathPoint* buf = nullptr;
    int idx = dc_lockLoop(digi_state()->object, 0, &buf);
    ASSERT_EQ(buf[5].code, PT_SPLINE);
    buf[5].code |= PTF_SELECTED;
    digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
    repaint(d);
    const PngPixels shown = pixels(d->window);

    begin(0, 5, wp(30, 10));
    track(wp(35.5, 14.25));
    const Points live = loop_points(0);
    EXPECT_EQ(live[5].x, 35.5) << "the run follows the pointer live";
    EXPECT_EQ(live[5].y, 14.25);
    EXPECT_NE(live[6].x, before[6].x) << "the span's curve is recomputed";
    EXPECT_EQ(live[1].x, 20) << "points outside the run stay";
    EXPECT_GT(differing(pixels(d->window), shown), 0) << "the band is drawn";
    digi_drag_finish(d);

    const Points after = loop_points(0);
    EXPECT_EQ(after[5].x, 35.5) << "moved once, from where it was";
    EXPECT_EQ(after[5].y, 14.25);
    for (size_t i = 0; i < after.size(); ++i) {
        if (i == 5) continue;
        if (after[i].code == PT_SPLINE_FILL) continue;
        EXPECT_EQ(after[i].x, before[i].x) << i;
        EXPECT_EQ(after[i].y, before[i].y) << i;
    }
    EXPECT_EQ(live[6].x, after[6].x) << "the live curve is the final one";
    expect_clean_overlay();
    ASSERT_EQ(undo_undo(d), 0);
    const Points back = loop_points(0);
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].x, before[i].x) << i;
        EXPECT_EQ(back[i].y, before[i].y) << i;
    }
}

TEST_F(DigiDrag, SeveralRunsInTheGrabbedLoopMoveTogetherLive)
{
    outline({{0x000000, {square(20, 20, 40)}}});
    select_points(0, {1, 3});
    repaint(d);
    begin(0, 1, wp(60, 20));
    track(wp(65, 20));
    EXPECT_EQ(xs(0), (std::vector<double>{20, 65, 60, 25, 20}));
    digi_drag_finish(d);
    EXPECT_EQ(xs(0), (std::vector<double>{20, 65, 60, 25, 20}));
    expect_clean_overlay();
}

TEST_F(DigiDrag, ARotationShowsTurnedBandsAndMovesNothingUntilTheRelease)
{
    outline({{0x000000, {{{PT_MOVE, 0, 40}, {PT_LINE, 20, 40}, {PT_LINE, 60, 40}, {PT_LINE, 80, 40}}}}});
    select_points(0, {2, 3});
    d->tool = DIGI_TOOL_REFPOINT;
    digi_state()->refpoint = wp(40, 40);
    repaint(d);
    const PngPixels shown = pixels(d->window);
    const PNT probe = at(d, 40, 70);
    const PNT wrong_way = at(d, 40, 10);
    begin(0, 3, wp(80, 40));
    track(wp(40, 80));
    const PngPixels turning = pixels(d->window);
    // Pixels changed across the line at x = 40 (one pixel either side).
    auto changed = [&](PNT p) {
        int n = 0;
        for (int h = p.h - 1; h <= p.h + 1; ++h) n += turning.at(h, p.v) != shown.at(h, p.v);
        return n;
    };
    EXPECT_GT(changed(probe), 0) << "the band turned a quarter to the left";
    EXPECT_EQ(changed(wrong_way), 0);
    EXPECT_EQ(xs(0), (std::vector<double>{0, 20, 60, 80})) << "nothing moves before the release";
    EXPECT_NEAR(d->measure[3], -270, 1e-9) << "the status line shows the negated angle";
    digi_drag_finish(d);
    EXPECT_NEAR(xs(0)[3], 40, 1e-9);
    EXPECT_NEAR(ys(0)[3], 80, 1e-9);
    expect_clean_overlay();
}

TEST_F(DigiDrag, RotatingWithShiftSnapsToTheAngleStep)
{
    outline({{0x000000, {{{PT_MOVE, 0, 40}, {PT_LINE, 20, 40}, {PT_LINE, 60, 40}, {PT_LINE, 80, 40}}}}});
    select_points(0, {3});
    d->tool = DIGI_TOOL_REFPOINT;
    d->view.angle_snap = 15;
    digi_state()->refpoint = wp(40, 40);
    d->shift_down = 1;
    begin(0, 3, wp(80, 40));
    // 50 degrees to the left, snapped to 45.
    track(wp(40 + 40 * std::cos(50 * M_PI / 180), 40 + 40 * std::sin(50 * M_PI / 180)));
    digi_drag_finish(d);
    d->shift_down = 0;
    EXPECT_NEAR(xs(0)[3], 40 + 40 * std::cos(M_PI / 4), 1e-9);
    EXPECT_NEAR(ys(0)[3], 40 + 40 * std::sin(M_PI / 4), 1e-9);
}

std::vector<DigiModuleRecord>& checks()
{
    static std::vector<DigiModuleRecord> seen;
    return seen;
}
int listener(uint32_t code, void* data, intptr_t)
{
    if (code == DIGI_MSG_MODULE) checks().push_back(*static_cast<DigiModuleRecord*>(data));
    return 0;
}

TEST_F(DigiDrag, EveryMovedRunIsOfferedForTheLeadInCheck)
{
    outline({{0x000000, {square(20, 20, 40), square(70, 20, 40)}}});
    select_points(0, {1});
    select_points(1, {1, 3});
    checks().clear();
    BusSubscriber* sub = bus_subscribe(listener, 0x8000, 1, 0);
    drag_point(0, 1, wp(60, 20), wp(60, 25));
    bus_unsubscribe(sub);
    ASSERT_EQ(checks().size(), 3u) << "one for each run";
    EXPECT_EQ(checks()[0].loop, 0);
    EXPECT_EQ(checks()[1].loop, 1);
    EXPECT_EQ(checks()[2].loop, 1);
    EXPECT_EQ(checks()[0].tag, MSGREC_MODULE);
    EXPECT_EQ(checks()[0].doc, d);
    EXPECT_EQ(checks()[0].obj, digi_state()->object);
}

TEST_F(DigiDrag, TheReferencePointStartsInTheMiddleOfThePageOrOfTheView)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    d->page_width = 100;
    d->page_height = 80;
    // The whole page in view: its middle.
    set_view(d, -10, -10, 0.5);
    digi_refpoint_reset(d);
    EXPECT_EQ(digi_state()->refpoint.x, 50);
    EXPECT_EQ(digi_state()->refpoint.y, 40);
    // A part of the page: the middle of what is shown.
    set_view(d, 30, 20, 4);
    digi_refpoint_reset(d);
    const RCT& c = d->view.client_rect;
    EXPECT_NEAR(digi_state()->refpoint.x, 30 + (c.right - c.left) / d->view.scale_x / 2, 1e-9);
    EXPECT_NEAR(digi_state()->refpoint.y, 20 + (c.bottom - c.top) / d->view.scale_y / 2, 1e-9);
}

TEST_F(DigiDrag, EnteringTheEditorResetsTheReferencePoint)
{
    edit({{0x000000, {square(20, 20, 40)}}});
    const DPoint first = digi_state()->refpoint;
    ASSERT_EQ(digi_leave(d), 0);
    digi_state()->refpoint = wp(-5, -5);
    ASSERT_EQ(digi_enter(d), 0);
    EXPECT_EQ(digi_state()->refpoint.x, first.x);
    EXPECT_EQ(digi_state()->refpoint.y, first.y);
}

}  // namespace

namespace {

// A point that lies on a margin guide of the editor (the object's frame
// runs through its outermost points) is dragged by the pointer, not the
// guide; the object the editor leaves stands where its loops are and is
// as large as they are. Drags out and in, with the margins shown.
TEST_F(DigiDrag, APointOnAMarginGuideMovesAndTheSizeFollowsTheShape)
{
    const struct {
        const char* what;
        DPoint from;    // a corner of the square 20..60
        double dx, dy;  // mm
        DRect shape;    // the loops' box after the drag
    } cases[] = {
        {"top right corner up", wp(60, 60), 0, 24, {84, 20, 20, 60}},
        {"top right corner out", wp(60, 60), 15, 0, {60, 20, 20, 75}},
        {"bottom left corner in", wp(20, 20), 10, 10, {60, 30, 30, 60}},
    };
    guide_init();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The object's frame from its position and size: 0..60 both ways,
        // so the margin guides run through the square's far corners.
        edit({{0x000000, {square(20, 20, 40)}}});
        d->view_flags |= VIEW_MARGINS;
        repaint(d);
        digi_select_loop(d, 0, 0, 1);
        DRect guides{};
        ASSERT_EQ(guide_margin_box(d, &guides), 0);
        const PNT from = pixel_of(k.from.x, k.from.y);
        const PNT to = pixel_of(k.from.x + k.dx, k.from.y + k.dy);
        drag(from, to);
        DRect now{};
        ASSERT_EQ(guide_margin_box(d, &now), 0);
        EXPECT_EQ(now.top, guides.top) << "the guides stay";
        EXPECT_EQ(now.left, guides.left);
        const Points moved = real_points(loop_points(0));
        double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
        for (const PathPoint& p : moved) {
            xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
            ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
        }
        // The pointer's pixels stand for a little more or less than the mm.
        const double px = 1.0 / d->view.scale_x;
        EXPECT_NEAR(ymax, k.shape.top, px) << "the point moved";
        EXPECT_NEAR(xmax, k.shape.right, px);
        DocObject* o = digi_state()->object;
        ASSERT_EQ(digi_leave(d), 0);
        EXPECT_NEAR(o->x, xmin, 1e-9) << "at the loops' corner";
        EXPECT_NEAR(o->y, ymin, 1e-9);
        EXPECT_NEAR(o->width, xmax - xmin, 1e-9) << "as large as the loops";
        EXPECT_NEAR(o->height, ymax - ymin, 1e-9);
        EXPECT_NEAR(o->frame.top, ymax, 1e-9) << "shown where the editor showed it";
        EXPECT_NEAR(o->frame.right, xmax, 1e-9);
        EXPECT_TRUE(d->doc_flags & DOC_MODIFIED);
        close(d);
    }
    guide_exit();
}

// Entering the editor and leaving it without a change leaves the object
// as it was (also one stored at a scale, as the sample's star), records
// no step and leaves the modified mark as it was.
TEST_F(DigiDrag, LeavingWithoutAChangeLeavesTheObject)
{
    guide_init();
    for (bool modified : {false, true}) {
        SCOPED_TRACE(modified ? "marked modified" : "not marked");
        edit({{0x000000, {square(22, 20, 38), square(30, 30, 5)}}});
        DocObject* o = digi_state()->object;
        ASSERT_EQ(digi_leave(d), 0);
        o->x = 530;
        o->y = 200;
        o->height = 40;
        o->tail.sym.orig_height = 38;
        obj_recompute(d, o);
        undo_reset(d);
        if (modified)
            d->doc_flags |= DOC_MODIFIED;
        else
            d->doc_flags &= ~uint32_t(DOC_MODIFIED);
        const std::vector<uint8_t> before = undo_object_state(d, o);
        ASSERT_EQ(tool_select(d, TOOL_DIGITIZE), 0);
        digi_select_loop(d, 0, 0, 1);
        ASSERT_EQ(digi_leave(d), 0);
        EXPECT_TRUE(undo_object_state(d, o) == before);
        EXPECT_EQ(d->undo->count, 0);
        EXPECT_EQ((d->doc_flags & DOC_MODIFIED) != 0, modified);
        close(d);
    }
    guide_exit();
}

}  // namespace
