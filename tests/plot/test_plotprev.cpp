// The plot window's placement geometry: margins, totals, the preview's
// rectangles, moving, resizing, maximum copies and segment clicks; and the
// job extent taken from the document.
#include "plot/plotprev.h"
#include "plot/plotwin.h"
#include "plot/tooltab.h"
#include "plotjob_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

PlotPlace place(double w, double h, double x = 0, double y = 0)
{
    PlotPlace p;
    p.job_width = p.mirror_width = w;
    p.job_height = p.mirror_height = h;
    p.origin_x = x;
    p.origin_y = y;
    return p;
}

TEST(PlotMargins, MarksWeedingAndDimensioning)
{
    struct Case {
        const char* what;
        PlotMarginInputs in;
        double expect;
    };
    const Case cases[] = {
        {"nothing", {}, 0},
        {"frame distance", {true, 0x1, 2, 5, false, false, false, 0}, 5},
        {"around objects only with objects to origin", {true, 0x2, 2, 5, false, false, false, 0}, 0},
        {"around objects plus frame", {true, 0x3, 2, 5, true, false, false, 0}, 7},
        {"registration marks lift a small frame to 14", {true, 0x1, 2, 5, false, true, false, 0}, 14},
        {"cut marks alone", {false, 0, 0, 0, false, false, true, 0}, 14},
        {"a larger frame stays with marks", {true, 0x1, 0, 20, false, false, true, 0}, 20},
        {"marks override dimensioning", {false, 0, 0, 0, false, true, false, 3}, 14},
    };
    for (const Case& c : cases) {
        const DRect m = plotwin_margin_box(c.in);
        EXPECT_DOUBLE_EQ(m.top, c.expect) << c.what;
        EXPECT_DOUBLE_EQ(m.left, c.expect) << c.what;
        EXPECT_DOUBLE_EQ(m.bottom, c.expect) << c.what;
        EXPECT_DOUBLE_EQ(m.right, c.expect) << c.what;
    }
}

TEST(PlotTotals, CopiesMarginsDistancesAndRotation)
{
    PlotPlace p = place(100, 40);
    p.margins = DRect{1, 2, 3, 4};
    p.copies_x = 3;
    p.copies_y = 2;
    p.copydist_x = 10;
    p.copydist_y = 5;
    double tx, ty;
    plotwin_totals_of(p, &tx, &ty);
    EXPECT_DOUBLE_EQ(tx, (100 + 6) * 3 + 2 * 10);
    EXPECT_DOUBLE_EQ(ty, (40 + 4) * 2 + 5);
    p.rotate = true;
    plotwin_totals_of(p, &tx, &ty);
    EXPECT_DOUBLE_EQ(tx, (40 + 6) * 3 + 2 * 10);
    EXPECT_DOUBLE_EQ(ty, (100 + 4) * 2 + 5);
}

const RCT kArea{10, 5, 410, 605};  // 600 x 400 pixels

TEST(PlotPreview, MediaRectangleAndScale)
{
    struct Case {
        const char* what;
        PlotMedia m;
        PlotPlace p;
        double k;
        RCT media;
    };
    const Case cases[] = {
        // 1200 x 400 mm media: x decides, 2 mm per pixel.
        {"media decides", {1200, 400, false, false, false}, place(100, 100), 2.0, {210, 5, 410, 605}},
        // A job beyond the media's end widens the preview.
        {"job beyond the media", {600, 200, false, false, false}, place(100, 100, 1100), 2.0, {310, 5, 410, 305}},
        // Endless along x: the extent is the job end, the media fills the width.
        {"endless x", {PLOT_MEDIA_ENDLESS, 400, true, false, false}, place(300, 100), 1.0, {10, 5, 410, 605}},
        // Endless along y: the media's height is the job end.
        {"endless y", {600, PLOT_MEDIA_ENDLESS, false, true, false}, place(100, 200), 1.0, {210, 5, 410, 605}},
        // y down: the media moves up to the area's top.
        {"y down", {1200, 400, false, false, true}, place(100, 100), 2.0, {10, 5, 210, 605}},
    };
    for (const Case& c : cases) {
        PlotMedia m = c.m;
        const PlotPreviewLayout l = plotwin_preview_layout(kArea, c.p, m);
        EXPECT_DOUBLE_EQ(l.k, c.k) << c.what;
        EXPECT_EQ(l.media.top, c.media.top) << c.what;
        EXPECT_EQ(l.media.left, c.media.left) << c.what;
        EXPECT_EQ(l.media.bottom, c.media.bottom) << c.what;
        EXPECT_EQ(l.media.right, c.media.right) << c.what;
    }
}

TEST(PlotPreview, FramesGrowUpOrDownFromTheOrigin)
{
    PlotPlace p = place(100, 50, 20, 10);
    p.margins = DRect{2, 2, 2, 2};
    p.copydist_x = p.copydist_y = 6;
    PlotPreviewLayout l;
    l.area = kArea;
    l.k = 2;
    // Up: the first frame's bottom is (10 + 2) / 2 = 6 pixels above the area's bottom.
    RCT f = plotwin_frame_rect(l, p, false, 0, 0);
    EXPECT_EQ(f.left, 5 + 11);
    EXPECT_EQ(f.right, 5 + 11 + 50);
    EXPECT_EQ(f.bottom, 410 - 6);
    EXPECT_EQ(f.top, 410 - 6 - 25);
    // Copy (1, 1): steps of (100 + 6 + 4) / 2 = 55 and (50 + 6 + 4) / 2 = 30.
    RCT g = plotwin_frame_rect(l, p, false, 1, 1);
    EXPECT_EQ(g.left, f.left + 55);
    EXPECT_EQ(g.bottom, f.bottom - 30);
    // y down: the frame hangs from the area's top.
    RCT d = plotwin_frame_rect(l, p, true, 0, 1);
    EXPECT_EQ(d.top, 10 + 6 + 30);
    EXPECT_EQ(d.bottom, 10 + 6 + 30 + 25);
    // The margin rectangle is one pixel wider on each side.
    RCT m = plotwin_margin_rect(l, p, false, 0, 0);
    EXPECT_EQ(m.left, f.left - 1);
    EXPECT_EQ(m.right, f.right + 1);
    EXPECT_EQ(m.top, f.top - 1);
    EXPECT_EQ(m.bottom, f.bottom + 1);
    // A job thinner than a pixel still gets a one-pixel frame.
    PlotPlace thin = place(0.5, 0);
    RCT t = plotwin_frame_rect(l, thin, false, 0, 0);
    EXPECT_EQ(t.right - t.left, 1);
    EXPECT_EQ(t.bottom - t.top, 1);
    // The handle sits on the right edge at the top, at the bottom with y down.
    RCT h = plotwin_handle_rect(f, false, 3, 3);
    EXPECT_TRUE(plotwin_rect_has(h, PNT{f.top, f.right}));
    RCT hd = plotwin_handle_rect(d, true, 3, 3);
    EXPECT_TRUE(plotwin_rect_has(hd, PNT{d.bottom, d.right}));
}

TEST(PlotPreview, SegmentRectanglesFollowTheJobPosition)
{
    PlotPlace p = place(500, 100, 40, 20);
    PlotPreviewLayout l;
    l.area = kArea;
    l.k = 2;
    const DRect seg{100, 0, 0, 260};  // top, left, bottom, right relative to the job
    RCT r = plotwin_seg_preview_rect(l, p, false, seg);
    EXPECT_EQ(r.left, 5 + 20);
    EXPECT_EQ(r.right, 5 + 150);
    EXPECT_EQ(r.bottom, 410 - 10);
    EXPECT_EQ(r.top, 410 - 60);
    RCT d = plotwin_seg_preview_rect(l, p, true, seg);
    EXPECT_EQ(d.top, 10 + 10);
    EXPECT_EQ(d.bottom, 10 + 60);
}

TEST(PlotDrag, MovesAreSnappedAndKeptOnTheMedia)
{
    struct Case {
        const char* what;
        PlotMedia m;
        PNT to;
        double x, y;
    };
    // Start at (100, 50) mm, press at (200, 300), 2 mm per pixel, 5 mm snap.
    const PNT press{200, 300};
    const Case cases[] = {
        {"right and up, snapped", {600, 400, false, false, false}, {189, 311}, 120, 70},
        {"odd travel rounds to the step", {600, 400, false, false, false}, {200, 302}, 105, 50},
        {"below zero stops at the edge", {600, 400, false, false, false}, {260, 200}, 0, 0},
        {"beyond the media stops at its end", {600, 400, false, false, false}, {0, 700}, 600, 400},
        {"endless axes only stop at zero",
         {PLOT_MEDIA_ENDLESS, PLOT_MEDIA_ENDLESS, true, true, false},
         {0, 700},
         900,
         450},
        {"y down moves down with the pointer", {600, 400, false, false, true}, {210, 300}, 100, 70},
    };
    for (const Case& c : cases) {
        const DPoint pos = plotwin_move_position(100, 50, press, c.to, 2, 5, c.m);
        EXPECT_DOUBLE_EQ(pos.x, c.x) << c.what;
        EXPECT_DOUBLE_EQ(pos.y, c.y) << c.what;
    }
}

TEST(PlotDrag, ResizingKeepsTheProportions)
{
    PlotPlace p = place(200, 100);
    const PNT press{100, 100};
    // Mostly to the right: width 200 + 50 x 2 = 300, scale 2/3.
    PlotResize r = plotwin_resize_result(p, 200, 100, press, PNT{95, 150}, 2, false);
    EXPECT_NEAR(r.scale, 200.0 / 300, 1e-12);
    EXPECT_NEAR(r.job_width, 300, 1e-9);
    EXPECT_NEAR(r.job_height, 150, 1e-9);
    EXPECT_NEAR(r.job_width / r.job_height, 2, 1e-12);
    // Mostly down (y up): the height shrinks by 25 x 2 mm.
    r = plotwin_resize_result(p, 200, 100, press, PNT{125, 105}, 2, false);
    EXPECT_NEAR(r.job_height, 50, 1e-9);
    EXPECT_NEAR(r.job_width, 100, 1e-9);
    EXPECT_NEAR(r.scale, 2, 1e-12);
    // With y down the same travel grows the height.
    r = plotwin_resize_result(p, 200, 100, press, PNT{125, 105}, 2, true);
    EXPECT_NEAR(r.job_height, 150, 1e-9);
    // Rotated: the screen's x is the job's height.
    p.rotate = true;
    r = plotwin_resize_result(p, 100, 200, press, PNT{100, 150}, 2, false);
    EXPECT_NEAR(r.job_height, 200, 1e-9);
    EXPECT_NEAR(r.job_width, 400, 1e-9);
    // Dragging past the frame's other edge keeps a one-pixel job.
    p.rotate = false;
    r = plotwin_resize_result(p, 200, 100, press, PNT{100, -200}, 2, false);
    EXPECT_GT(r.scale, 0);
    EXPECT_NEAR(r.job_width, 2, 1e-9);
}

TEST(PlotMaxCopies, CountsOrScalesToFit)
{
    struct Case {
        const char* what;
        PlotPlace p;
        bool endless_x, endless_y, control;
        int cx, cy;
        double scale;
    };
    PlotPlace dist = place(100, 50, 10, 0);
    dist.copydist_x = dist.copydist_y = 10;
    PlotPlace big = place(1200, 200);
    PlotPlace marg = place(100, 50);
    marg.margins = DRect{14, 14, 14, 14};
    const Case cases[] = {
        // (600 + 10 - 10) / 110 = 5.45, (400 + 10) / 60 = 6.8.
        {"fits: copies counted", dist, false, false, false, 5, 6, 1},
        {"endless x keeps the x copies", dist, true, false, false, 1, 6, 1},
        // 1200 / 600 = 2 and 200 / 400: scaled by 2.
        {"too large: one copy scaled", big, false, false, false, 1, 1, 2},
        // With control the job is scaled even though it fits: 100 / 600 and 50 / 400.
        {"control scales instead", place(100, 50), false, false, true, 1, 1, 100.0 / 600},
        // Margins: 128 x 78 per copy.
        {"margins count", marg, false, false, false, 4, 5, 1},
    };
    for (const Case& c : cases) {
        const PlotMaxCopies r = plotwin_max_copies_of(c.p, 600, 400, c.endless_x, c.endless_y, c.control);
        EXPECT_EQ(r.copies_x, c.cx) << c.what;
        EXPECT_EQ(r.copies_y, c.cy) << c.what;
        EXPECT_DOUBLE_EQ(r.scale, c.scale) << c.what;
        EXPECT_DOUBLE_EQ(r.job_width, c.p.mirror_width / c.scale) << c.what;
    }
    // No room left at the position: the job stays as it was.
    const PlotMaxCopies r = plotwin_max_copies_of(place(100, 50, 600, 0), 600, 400, false, false, false);
    EXPECT_FALSE(r.scaled);
    EXPECT_DOUBLE_EQ(r.scale, 1);
}

TEST(PlotSegmentClick, PlainAndControlClicks)
{
    std::vector<int16_t> sel(3 * 2, 0), changed(6, 0);
    // A plain click flips one segment, twice back.
    EXPECT_EQ(plotwin_click_segment(sel.data(), 3, 2, 1, 0, false, changed.data()), 1);
    EXPECT_EQ(sel, (std::vector<int16_t>{0, 1, 0, 0, 0, 0}));
    // Control on a row with unselected segments selects the rest of it.
    EXPECT_EQ(plotwin_click_segment(sel.data(), 3, 2, 2, 0, true, changed.data()), 2);
    EXPECT_EQ(sel, (std::vector<int16_t>{1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(changed, (std::vector<int16_t>{1, 0, 1, 0, 0, 0}));
    // A second Control-click deselects the whole row.
    EXPECT_EQ(plotwin_click_segment(sel.data(), 3, 2, 0, 0, true, changed.data()), 3);
    EXPECT_EQ(sel, (std::vector<int16_t>(6, 0)));
    // Outside the tiling or without a selection nothing happens.
    EXPECT_EQ(plotwin_click_segment(sel.data(), 3, 2, 3, 0, false, nullptr), 0);
    EXPECT_EQ(plotwin_click_segment(nullptr, 3, 2, 0, 0, false, nullptr), 0);
}

// The job extent from the document's objects.
class PlotJobExtent : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        describe("CMDLANGUAGE=1\nRESOLUTION=40");
        add(outline({rect(50, 30, 150, 80)}));
        add(outline({rect(120, 60, 450, 90)}));  // beyond the 400 mm page
        plot_job().params.plot_doc = &doc;
        plot_job().params.scale = 2;
        plot_job().output.copies_x = plot_job().output.copies_y = 1;
    }
    void TearDown() override
    {
        plot_job().params.margin_mode = 0;
        plot_job().output.mirror = plot_job().output.axis_swap = 0;
        plot_job().params.scale = 1;
        PlotJobTest::TearDown();
    }
};

TEST_F(PlotJobExtent, ObjectsToOriginCutsTheBoxToThePage)
{
    plot_job().params.margin_mode = 1;
    plotwin_job_extent(&doc);
    EXPECT_DOUBLE_EQ(plot_job().params.job_origin_x, 50);
    EXPECT_DOUBLE_EQ(plot_job().params.job_origin_y, 30);
    EXPECT_DOUBLE_EQ(plot_job().params.mirror_width, 350);
    EXPECT_DOUBLE_EQ(plot_job().params.mirror_height, 60);
    EXPECT_DOUBLE_EQ(plot_job().params.job_width, 175);
    EXPECT_DOUBLE_EQ(plot_job().params.job_height, 30);
    EXPECT_DOUBLE_EQ(plot_job().total_x, 175);
}

TEST_F(PlotJobExtent, MirroredUnrotatedJobHasANegativeOrigin)
{
    plot_job().params.margin_mode = 1;
    plot_job().output.mirror = 1;
    plotwin_job_extent(&doc);
    EXPECT_DOUBLE_EQ(plot_job().params.job_origin_x, -50);
    plot_job().output.axis_swap = 1;  // mirrored and rotated: no longer negated
    plotwin_job_extent(&doc);
    EXPECT_DOUBLE_EQ(plot_job().params.job_origin_x, 50);
}

TEST_F(PlotJobExtent, WithoutObjectsToOriginThePageIsTheJob)
{
    plotwin_job_extent(&doc);
    EXPECT_DOUBLE_EQ(plot_job().params.job_origin_x, 0);
    EXPECT_DOUBLE_EQ(plot_job().params.mirror_width, 400);
    EXPECT_DOUBLE_EQ(plot_job().params.mirror_height, 300);
    EXPECT_DOUBLE_EQ(plot_job().params.job_width, 200);
    // A sheet in use turns objects-to-origin off (unless the job is a subset).
    plot_job().params.margin_mode = 1;
    doc.sheet_in_use = 1;
    plotwin_job_extent(&doc);
    EXPECT_DOUBLE_EQ(plot_job().params.mirror_width, 400);
    doc.sheet_in_use = 0;
}

}  // namespace

namespace {

TEST(PlotListNames, NamesWithTerminatorsAndTheBufferBound)
{
    ToolListItem items[3] = {{0, 0, "Alle Objekte"}, {0, 0, "Rot"}, {0, 0, "Blau"}};
    char buf[64];
    ASSERT_EQ(plotwin_list_names(items, 3, 1, buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf, 10), std::string("Rot\0Blau\0\0", 10));
    // "Rot" and two terminators need 5 bytes: a buffer of 5 is too small.
    EXPECT_EQ(plotwin_list_names(items, 3, 1, buf, 5), -1);
    EXPECT_EQ(plotwin_list_names(items, 3, 1, buf, 6), -1);  // "Blau" no longer fits
    EXPECT_EQ(plotwin_list_names(items, 3, 3, buf, 2), 0);
    EXPECT_EQ(buf[0], 0);
}

}  // namespace

namespace {

// "Maximale Anzahl Kopien" on the current job: the media is the driver's
// area less the plotter's offsets; the plot copy's Control flag scales.
class PlotMaxCopiesJob : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        describe("CMDLANGUAGE=1\nRESOLUTION=40", 610, 420);  // area 610 x 420 mm
        plot_job().settings.x_offset = 10;
        plot_job().settings.y_offset = 20;
        plot_job().params.job_width = plot_job().params.mirror_width = 100;
        plot_job().params.job_height = plot_job().params.mirror_height = 50;
        plot_job().params.scale = 1;
        plot_job().params.margin_box = DRect{};
        plot_job().output.job_pos_x = plot_job().output.job_pos_y = 0;
        plot_job().output.copies_x = plot_job().output.copies_y = 1;
        plot_job().copydist_x = plot_job().copydist_y = 0;
    }
    void TearDown() override
    {
        plot_job().params.scale = 1;
        PlotJobTest::TearDown();
    }
};

TEST_F(PlotMaxCopiesJob, CountsOnTheUsableMediaOrScalesWithControl)
{
    plotwin_max_copies(&doc);
    EXPECT_EQ(plot_job().output.copies_x, 6);  // 600 / 100
    EXPECT_EQ(plot_job().output.copies_y, 8);  // 400 / 50
    doc.control_down = 1;
    plotwin_max_copies(&doc);
    EXPECT_EQ(plot_job().output.copies_x, 1);
    EXPECT_EQ(plot_job().output.copies_y, 1);
    EXPECT_DOUBLE_EQ(plot_job().params.scale, 100.0 / 600);
    EXPECT_DOUBLE_EQ(plot_job().params.job_width, 600);
    doc.control_down = 0;
}

}  // namespace
