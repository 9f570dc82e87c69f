// The media preview drawn into a headless window: media, job frames,
// segment grid and selection, and the drags that move and resize the job.
#include "platform/toolkit/headless.h"
#include "plot/plotprev.h"
#include "plot/plotwin.h"
#include "ui/plotwin/plotwin.h"
#include "ui/plotwin/preview.h"
#include "plotjob_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Draws the media preview into a headless window and checks the pixels, rectangles and job values
// that result. SetUp fixes the scale at 2 mm per pixel, job() places a job, and
// plotwin_draw_preview turns it into the frame, handle and segments the tests then use, so it runs
// before any click or drag. The drags are driven first through their own begin, track and end
// functions, later through plotwin_mouse, which picks the kind of drag itself. plot_job() and
// plotwin_state() outlive a test, so SetUp and TearDown reset the parts that would disturb the
// next one.
class PlotPreviewWindow : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        // Starts from a blank window state, so no frame, handle or drag left by an earlier test
        // can satisfy a check.
        plotwin_state() = PlotWinState{};
        xvt_headless_open(1024, 768);
        // 1000 x 400 mm media; the area is 500 x 200 pixels: 2 mm per pixel.
        describe("CMDLANGUAGE=1\nRESOLUTION=40", 1000, 400);
        plot_job().settings.x_offset = plot_job().settings.y_offset = 0;
        plot_job().media_x = 1000;
        plot_job().media_y = 400;
        RCT r{0, 0, 300, 600};
        win_ = xvt_win_create(W_DOC, &r, "plot", 0, NULL_WIN, WSF_NONE, EM_ALL, nullptr, 0);
        ASSERT_NE(win_, NULL_WIN);
        plotwin_state().win = win_;
        // RCT is top, left, bottom, right: 500 pixels across and 200 down. Both 1000 / 500 and 400
        // / 200 give 2, so the media fills the area with no strip left over.
        plotwin_state().preview_area = RCT{50, 10, 250, 510};
        plot_job().output.copies_x = plot_job().output.copies_y = 1;
        plot_job().output.job_pos_x = plot_job().output.job_pos_y = 0;
        plot_job().show_objects = 0;
        ctx = doc;
        // Set after the copy from doc, which would overwrite it.
        ctx.kind = WINKIND_PLOT | WINKIND_NO_WINDOW;
        plot_job().params.plot_doc = &doc;
        plot_job().params.scale = 1;
        plot_job().params.margin_box = DRect{};
    }
    void TearDown() override
    {
        // The state lets go of the window before it is destroyed, so it does not name a dead one.
        plotwin_state().win = NULL_WIN;
        xvt_vobj_destroy(win_);
        xvt_headless_close();
        // Left set, the rows-from-top flag would turn the next test's preview over.
        plot_job().params.flags = 0;
        plot_job().output.running = 0;
        PlotJobTest::TearDown();
    }
    // A job of w x h mm at the position.
    void job(double w, double h, double x = 0, double y = 0)
    {
        plot_job().params.job_width = plot_job().params.mirror_width = w;
        plot_job().params.job_height = plot_job().params.mirror_height = h;
        plot_job().output.job_pos_x = x;
        plot_job().output.job_pos_y = y;
    }
    // Takes h before v, the reverse of PNT and RCT, and masks off the bits above the 24 of the
    // colour so that it compares with plain RGB values.
    COLOR pixel(int h, int v) { return xvt_headless_pixel(win_, h, v) & 0xFFFFFF; }
    // Arguments come as h, v and are swapped into PNT's v, h. The type is a plain move; send()
    // overwrites it for presses and releases.
    EVENT mouse(short h, short v, bool control = false)
    {
        EVENT e{};
        e.type = E_MOUSE_MOVE;
        e.v.mouse.where = PNT{v, h};
        e.v.mouse.control = control;
        return e;
    }
    WINDOW win_ = NULL_WIN;
};

TEST_F(PlotPreviewWindow, MediaAndFrameInTheArea)
{
    job(200, 100, 100, 0);
    plotwin_draw_preview(&ctx);
    EXPECT_DOUBLE_EQ(plotwin_state().preview_scale, 2);
    // The media fills the area (light grey); the frame starts 50 pixels in.
    EXPECT_EQ(pixel(300, 100), 0xD3D3D3u);
    // Left is 10 + 100 / 2 = 60 and right 60 + 200 / 2 = 160; the job stands on the area's bottom,
    // so top is 250 - 100 / 2 = 200.
    EXPECT_EQ(plotwin_state().first_frame.left, 60);
    EXPECT_EQ(plotwin_state().first_frame.right, 160);
    EXPECT_EQ(plotwin_state().first_frame.bottom, 250);
    EXPECT_EQ(plotwin_state().first_frame.top, 200);
    EXPECT_EQ(pixel(60, 220), 0u);  // the frame's left edge, black
    EXPECT_TRUE(plotwin_rect_has(plotwin_state().resize_handle, PNT{200, 160}));
}

TEST_F(PlotPreviewWindow, YDownFramesHangFromTheTop)
{
    plot_job().params.flags = PPF_ROWS_FROM_TOP;
    job(200, 100);
    plotwin_draw_preview(&ctx);
    EXPECT_EQ(plotwin_state().media_rect.top, 50);
    // Position 0 now means the upper edge: the 100 mm height runs from 50 down to 50 + 100 / 2 =
    // 100.
    EXPECT_EQ(plotwin_state().first_frame.top, 50);
    EXPECT_EQ(plotwin_state().first_frame.bottom, 100);
}

TEST_F(PlotPreviewWindow, ClicksSelectSegmentsAndControlTheRow)
{
    // 2500 mm along x on 1000 mm media: three columns.
    job(2500, 100);
    // Drawing also divides the job, 2500 / 1000 rounded up to three columns, and the segment calls
    // below rely on those counts.
    plotwin_draw_preview(&ctx);
    ASSERT_EQ(plot_job().params.seg_columns, 3);
    ASSERT_EQ(plot_job().params.seg_rows, 1);
    RCT s{};
    plotwin_segment_rect(&s, 1, 0);
    EVENT e = mouse(short((s.left + s.right) / 2), short((s.top + s.bottom) / 2));
    plotwin_toggle_segment(&ctx, &e);
    EXPECT_EQ(plot_job().output.seg_select[1], 1);
    // Segment 1 is already selected, so Control adds 0 and 2; with the row full, the same click
    // then clears it.
    e.v.mouse.control = true;
    plotwin_toggle_segment(&ctx, &e);
    EXPECT_EQ(plot_job().output.seg_select[0] + plot_job().output.seg_select[1] + plot_job().output.seg_select[2], 3);
    plotwin_toggle_segment(&ctx, &e);
    EXPECT_EQ(plot_job().output.seg_select[0] + plot_job().output.seg_select[1] + plot_job().output.seg_select[2], 0);
    // A click outside every segment changes nothing.
    EVENT away = mouse(5, 5);
    plotwin_toggle_segment(&ctx, &away);
    EXPECT_EQ(plot_job().output.seg_select[0] + plot_job().output.seg_select[1] + plot_job().output.seg_select[2], 0);
    plot_job().output.seg_select[2] = 1;
    plotwin_reset_segments(&ctx);
    EXPECT_EQ(plot_job().output.seg_select[2], 0);
}

TEST_F(PlotPreviewWindow, MovingTheJobSnapsAndStopsAtTheMedia)
{
    job(200, 100, 100, 50);
    plotwin_draw_preview(&ctx);
    // The move functions are called directly here, without plotwin_mouse, so the test has to store
    // the press point itself.
    plotwin_state().press = PNT{225, 70};
    EVENT e = mouse(70, 225);
    plotwin_move_begin(&ctx, &e);
    EXPECT_EQ(plotwin_state().drag_mode, PLOTWIN_DRAG_MOVE);
    EVENT to = mouse(70 + 51, 225 - 10);  // 102 mm right, 20 mm up
    plotwin_move_track(&ctx, &to);
    const double step = plotwin_state().snap_step;
    ASSERT_GT(step, 0);
    EXPECT_NEAR(std::fmod(plot_job().output.job_pos_x, step), 0, 1e-9);
    // The pointer's travel alone gives 100 + 102 = 202 and 50 + 20 = 70; snapping may shift each
    // value, so one step is the tolerance.
    EXPECT_NEAR(plot_job().output.job_pos_x, 202, step);
    EXPECT_NEAR(plot_job().output.job_pos_y, 70, step);
    EVENT far = mouse(2000, 2000);  // left of nothing: beyond the end and below 0
    plotwin_move_track(&ctx, &far);
    EXPECT_DOUBLE_EQ(plot_job().output.job_pos_x, 1000);
    EXPECT_DOUBLE_EQ(plot_job().output.job_pos_y, 0);
    plotwin_move_end(&ctx, &far);
    EXPECT_EQ(plotwin_state().drag_mode, PLOTWIN_DRAG_CLICK);
}

TEST_F(PlotPreviewWindow, ResizingKeepsTheRatio)
{
    job(200, 100);
    plotwin_draw_preview(&ctx);
    plotwin_state().press = PNT{200, 110};
    EVENT e = mouse(110, 200);
    plotwin_resize_begin(&ctx, &e);
    // 50 pixels right against 2 up: the larger travel sets the width, 200 + 50 x 2 = 300, and the
    // height follows as 100 x 300 / 200 = 150.
    EVENT to = mouse(160, 198);  // 100 mm wider
    plotwin_resize_track(&ctx, &to);
    EXPECT_NEAR(plot_job().params.job_width, 300, 1e-9);
    EXPECT_NEAR(plot_job().params.job_height, 150, 1e-9);
    EXPECT_NEAR(plot_job().params.scale, 200.0 / 300, 1e-12);
    EXPECT_NEAR(plot_job().total_x, 300, 1e-9);
    plotwin_resize_end(&ctx, &to);
}

}  // namespace

namespace {

// The mouse as the window hands it on: press, travel, release.
class PlotPreviewMouse : public PlotPreviewWindow {
  protected:
    int send(EVENT_TYPE type, short h, short v, bool control = false)
    {
        EVENT e = mouse(h, v, control);
        e.type = type;
        return plotwin_mouse(&ctx, &e);
    }
};

TEST_F(PlotPreviewMouse, DragStates)
{
    job(200, 100, 100, 50);
    plotwin_draw_preview(&ctx);
    const RCT f = plotwin_state().first_frame;
    struct Case {
        const char* what;
        PNT press;
        int travel;    // pixels to the right
        int32_t mode;  // while dragging
        double pos_x;  // job position after the release
        double scale;
    };
    // Frame and handle are read once for the whole table, which works because each case puts the
    // same job back.
    const RCT hd = plotwin_state().resize_handle;
    const Case cases[] = {
        {"three pixels on the frame stay a click",
         {short(f.top + 10), short(f.left + 10)},
         3,
         PLOTWIN_DRAG_CLICK,
         100,
         1},
        {"four pixels on the frame move the job",
         {short(f.top + 10), short(f.left + 10)},
         10,
         PLOTWIN_DRAG_MOVE,
         120,
         1},
        {"the handle resizes",
         {short((hd.top + hd.bottom) / 2), short((hd.left + hd.right) / 2)},
         50,
         PLOTWIN_DRAG_RESIZE,
         100,
         200.0 / 300},
        {"outside the frame nothing moves", {short(f.top - 20), short(f.left + 10)}, 10, PLOTWIN_DRAG_CLICK, 100, 1},
    };
    for (const Case& c : cases) {
        // The case before may have moved or scaled the job; drawing again also renews the frame
        // and handle the press is tested against.
        job(200, 100, 100, 50);
        plot_job().params.scale = 1;
        plotwin_draw_preview(&ctx);
        EXPECT_EQ(send(E_MOUSE_DOWN, c.press.h, c.press.v), 1) << c.what;
        // The travel comes in two moves, 5 and then 10 pixels in the moving case. Ten pixels at 2
        // mm are the 20 mm from 100 to 120.
        send(E_MOUSE_MOVE, short(c.press.h + c.travel / 2), c.press.v);
        send(E_MOUSE_MOVE, short(c.press.h + c.travel), c.press.v);
        EXPECT_EQ(plotwin_state().drag_mode, c.mode) << c.what;
        send(E_MOUSE_UP, short(c.press.h + c.travel), c.press.v);
        EXPECT_EQ(plotwin_state().dragging, 0) << c.what;
        EXPECT_EQ(plotwin_state().drag_mode, PLOTWIN_DRAG_CLICK) << c.what;
        EXPECT_NEAR(plot_job().output.job_pos_x, c.pos_x, 1e-9) << c.what;
        EXPECT_NEAR(plot_job().params.scale, c.scale, 1e-9) << c.what;
    }
}

TEST_F(PlotPreviewMouse, IgnoredWhileAJobRunsAndOutsideTheArea)
{
    job(200, 100, 100, 50);
    plotwin_draw_preview(&ctx);
    // The area starts at h 10 and v 50, so this press misses it. The later one at 100, 100 is
    // inside and is refused for the running job alone.
    EXPECT_EQ(send(E_MOUSE_DOWN, 2, 2), 0);
    EXPECT_EQ(plotwin_state().dragging, 0);
    plot_job().output.running = 1;
    EXPECT_EQ(send(E_MOUSE_DOWN, 100, 100), 0);
    EXPECT_EQ(plotwin_state().dragging, 0);
}

}  // namespace
