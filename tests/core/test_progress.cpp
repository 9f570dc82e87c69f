// The progress window: layout, bar, animation, cancel and the bus take-over.
#include "core/progress.h"

#include "core/bus.h"
#include "dlgfixture.h"
#include "platform/os/osfile.h"

#include <cairo.h>

#include <cstring>
#include <vector>

namespace {

// The colours of the filled part of the bar and of the window behind it, without the alpha byte.
constexpr uint32_t DARK = 0x404040, FACE = 0xF0F0F0;
// In window pixels. BAR_BOTTOM is the first row below the bar, so its rows run from 72 to 87; with
// 250 pixels of width it covers columns 15 to 264.
constexpr int BAR_TOP = 72, BAR_BOTTOM = 88, BAR_LEFT = 15;

// Reads one pixel of a 32-bit image surface. The flush completes pending drawing before the memory
// is read, rows are found by the stride since they may be padded, and the mask drops the top byte
// so that surfaces with and without alpha compare alike.
uint32_t px(cairo_surface_t* s, int x, int y)
{
    cairo_surface_flush(s);
    uint32_t v;
    memcpy(&v, cairo_image_surface_get_data(s) + (size_t)y * cairo_image_surface_get_stride(s) + 4 * x, 4);
    return v & 0xFFFFFF;
}

// The dark pixels of one row of the bar: first and count, -1 and 0 for none.
std::pair<int, int> dark_run(cairo_surface_t* s, int y)
{
    // Counts each dark pixel of the row, also after a gap, so the count equals the filled width
    // only on a row that the label does not cross.
    int first = -1, count = 0;
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
        if (px(s, x, y) == DARK) {
            if (first < 0) first = x;
            ++count;
        }
    return {first, count};
}

class Progress : public DialogTest {
  protected:
    void TearDown() override
    {
        // Also runs after tests that have closed the window themselves, so closing twice must do
        // no harm. It comes before the base class takes its own things down.
        dlg_progress_close(&rec);
        DialogTest::TearDown();
    }
    ProgressWindow rec{};
};

TEST_F(Progress, WindowFollowsTheLayout)
{
    // The window starts at row 100, so a bottom of 203 is a height of 103: the bar's end at 88
    // plus a margin of 15. A cancel button adds 35, which is 15 of gap and 20 of button, and a
    // window without a document adds 25.
    struct Case {
        int with_cancel;
        bool doc;
        short bottom;
    } cases[] = {{1, false, 88 + 115 + 35 + 25}, {0, false, 88 + 115 + 25}, {1, true, 88 + 115 + 35}, {0, true, 203}};
    for (const Case& c : cases) {
        WINDOW doc = NULL_WIN;
        if (c.doc) {
            RCT r{0, 0, 600, 800};
            doc = xvt_win_create(W_DOC, &r, "doc", 0, NULL_WIN, 0, EM_ALL, nullptr, 0);
            // The focused document becomes the parent of the progress window, and it must have the
            // focus again after the close.
            xvt_scr_set_focus_vobj(doc);
        }
        EXPECT_EQ(dlg_progress_open(&rec, c.with_cancel), 0);
        ASSERT_NE(rec.window, NULL_WIN);
        RCT r = outer(rec.window);
        EXPECT_EQ(r.left, 100);
        EXPECT_EQ(r.top, 100);
        EXPECT_EQ(r.right, 380);
        EXPECT_EQ(r.bottom, c.bottom);
        EXPECT_EQ(xvt_vobj_get_type(rec.window), W_PLAIN);
        EXPECT_EQ(xvt_vobj_get_parent(rec.window) == doc, c.doc);
        WINDOW cancel = xvt_win_get_ctl(rec.window, 128);
        EXPECT_EQ(cancel != NULL_WIN, c.with_cancel != 0);
        if (cancel) {
            RCT b = outer(cancel);
            EXPECT_EQ(b.left, 100);  // (280 - 80) / 2
            // Control rectangles are relative to the progress window, not to the screen.
            EXPECT_EQ(b.top, BAR_BOTTOM + 15);
            EXPECT_EQ(b.right - b.left, 80);
            EXPECT_EQ(b.bottom - b.top, 20);
            EXPECT_EQ(text_of(cancel), "Abbrechen");
        }
        dlg_progress_close(&rec);
        EXPECT_EQ(rec.window, NULL_WIN);
        EXPECT_EQ(rec.state, nullptr);
        if (doc) {
            EXPECT_EQ(xvt_scr_get_focus_vobj(), doc);
            xvt_vobj_destroy(doc);
        }
    }
}

TEST_F(Progress, BarFillsTheIntegerShareOf250Pixels)
{
    // The width is percent * 250 / 100 cut to whole pixels: 45 gives 112 from 112.5, and 1 gives 2
    // from 2.5. Values outside 0 to 100 are clamped, and the clamped value is written back into
    // the record.
    struct Case {
        int32_t percent;
        int32_t shown;
        int filled;
    } cases[] = {{45, 45, 112}, {50, 50, 125}, {150, 100, 250}, {-5, 0, 0}, {1, 1, 2}};
    ASSERT_EQ(dlg_progress_open(&rec, 1), 0);
    for (const Case& c : cases) {
        rec.percent = c.percent;
        rec.redraw_all = 1;
        EXPECT_EQ(dlg_progress_update(&rec), 1);
        EXPECT_EQ(rec.percent, c.shown);
        cairo_surface_t* s = xvt_headless_snapshot(rec.window);
        // The top row of the bar: the label does not reach it.
        auto run = dark_run(s, BAR_TOP);
        EXPECT_EQ(run.second, c.filled) << c.percent;
        if (c.filled) {
            EXPECT_EQ(run.first, BAR_LEFT);
        }
        // The first pixel after the filled part must have the background colour; at 100 percent
        // this is column 265, just outside the bar.
        EXPECT_EQ(px(s, BAR_LEFT + c.filled, BAR_TOP + 1), FACE) << c.percent;
        cairo_surface_destroy(s);
    }
    // Falling back from 45 to 10 clears what was filled before.
    rec.percent = 45;
    dlg_progress_update(&rec);
    rec.percent = 10;
    dlg_progress_update(&rec);
    cairo_surface_t* s = xvt_headless_snapshot(rec.window);
    // 10 percent of 250 pixels; a count of 112 would mean that the old fill was still there.
    EXPECT_EQ(dark_run(s, BAR_TOP).second, 25);
    cairo_surface_destroy(s);
}

TEST_F(Progress, ScreenshotOfTheWindowAtHalfWay)
{
    snprintf(rec.title, sizeof rec.title, "Export");
    snprintf(rec.text, sizeof rec.text, "Datei schild.plt");
    ASSERT_EQ(dlg_progress_open(&rec, 1), 0);
    snprintf(rec.title, sizeof rec.title, "Export");
    dlg_progress_set_text(&rec, "Datei schild.plt");
    xvt_app_process_pending_events();
    rec.percent = 50;
    ASSERT_EQ(dlg_progress_update(&rec), 1);
    std::string path = dir_ + "/shot.png";
    ASSERT_TRUE(xvt_headless_save_png(rec.window, path.c_str()));
    // Read back through libpng, independent of the toolkit's own pixels.
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 280);
    // 163 rows: the case with a cancel button and no document.
    EXPECT_EQ(cairo_image_surface_get_height(png), 263 - 100);
    // The step of 15 visits exactly rows 72 and 87, the first and last of the bar, where the label
    // does not break the dark run.
    for (int y = BAR_TOP; y < BAR_BOTTOM; y += 15) {
        auto run = dark_run(png, y);
        EXPECT_EQ(run.first, BAR_LEFT) << y;
        EXPECT_EQ(run.second, 125) << y;
    }
    EXPECT_EQ(px(png, BAR_LEFT + 200, BAR_TOP + 8), FACE);
    // "50 %" in white inside the bar, the title and the text in black above it.
    int white = 0, title_ink = 0, text_ink = 0;
    // The search stays inside the 125 filled columns, because the background beyond them is bright
    // too and would be counted as label.
    for (int y = BAR_TOP; y < BAR_BOTTOM; ++y)
        for (int x = BAR_LEFT; x < BAR_LEFT + 125; ++x) white += (px(png, x, y) & 0xFF) > 0x80;
    for (int x = 25; x < 270; ++x) {
        for (int y = 14; y < 29; ++y) title_ink += px(png, x, y) == 0;
        for (int y = 34; y < 47; ++y) text_ink += px(png, x, y) < 0x808080;
    }
    // Loose lower limits, since the exact number of inked pixels depends on the font and its
    // smoothing.
    EXPECT_GT(white, 20);
    EXPECT_GT(title_ink, 20);
    EXPECT_GT(text_ink, 20);
    // The cancel button is drawn with its text.
    int button_ink = 0;
    // Columns 102 to 177 leave out the button's left and right edges, so its side borders do not
    // count as text.
    for (int y = BAR_BOTTOM + 15; y < BAR_BOTTOM + 35; ++y)
        for (int x = 102; x < 178; ++x) button_ink += (px(png, x, y) & 0xFF) < 0x80;
    EXPECT_GT(button_ink, 10);
    cairo_surface_destroy(png);
}

TEST_F(Progress, UnknownTotalAnimatesUntilAPercentComes)
{
    ASSERT_EQ(dlg_progress_open(&rec, 0), 0);
    rec.percent = PROGRESS_UNKNOWN;
    EXPECT_EQ(dlg_progress_update(&rec), 1);
    // Samples the first and last pixel of the first stripe, the first pixel of the second, and the
    // last pixel of the bar.
    auto stripe_colours = [&] {
        cairo_surface_t* s = xvt_headless_snapshot(rec.window);
        std::vector<uint32_t> c{px(s, BAR_LEFT, BAR_TOP + 4), px(s, BAR_LEFT + 11, BAR_TOP + 4),
                                px(s, BAR_LEFT + 12, BAR_TOP + 4), px(s, BAR_LEFT + 249, BAR_TOP + 4)};
        cairo_surface_destroy(s);
        return c;
    };
    // One step short of the 500 at which the timer fires, so no stripe may be visible yet.
    xvt_headless_advance(499);
    EXPECT_EQ(stripe_colours(), (std::vector<uint32_t>{FACE, FACE, FACE, FACE}));
    xvt_headless_advance(1);
    // 250 / 20 = 12 pixel stripes; the 21st, coloured like the first, is cut
    // to 10 pixels at the edge.
    EXPECT_EQ(stripe_colours(), (std::vector<uint32_t>{FACE, FACE, DARK, FACE}));
    // The next tick swaps the two colours, which makes the stripes appear to move.
    xvt_headless_advance(500);
    EXPECT_EQ(stripe_colours(), (std::vector<uint32_t>{DARK, DARK, FACE, DARK}));
    rec.percent = 10;
    dlg_progress_update(&rec);
    auto drawn = stripe_colours();
    // Long enough for four more ticks, had the timer been left running.
    xvt_headless_advance(2000);
    EXPECT_EQ(stripe_colours(), drawn);  // the timer has stopped
    EXPECT_EQ(drawn[0], DARK);
    EXPECT_EQ(drawn[2], DARK);  // 25 pixels filled
    EXPECT_EQ(drawn[3], FACE);
}

TEST_F(Progress, CancelButtonStopsTheCaller)
{
    ASSERT_EQ(dlg_progress_open(&rec, 1), 0);
    rec.percent = 30;
    EXPECT_EQ(dlg_progress_update(&rec), 1);
    xvt_headless_click_id(rec.window, 128);
    // The click only sets the mark. The caller learns of it from the next update, which returns 0,
    // and closes the window itself.
    EXPECT_EQ(rec.cancelled, 1);
    EXPECT_EQ(dlg_progress_update(&rec), 0);
    dlg_progress_close(&rec);
    EXPECT_EQ(dlg_progress_update(&rec), 0);  // no window: the caller stops too
    // A new open clears the cancel.
    ASSERT_EQ(dlg_progress_open(&rec, 1), 0);
    EXPECT_EQ(rec.cancelled, 0);
    EXPECT_EQ(dlg_progress_update(&rec), 1);
}

// What the bus subscriber keeps between messages: the codes in order of arrival and the window it
// offers as its own.
struct TakeOver {
    std::vector<uint32_t> codes;
    WINDOW own = NULL_WIN;
};

// Plays a module that shows the progress itself. data is the caller's record and user carries the
// TakeOver pointer through an integer. Answering 1 to the open message, after putting its window
// into the record, claims the display; later messages are just noted.
int take_over(uint32_t code, void* data, intptr_t user)
{
    TakeOver* t = reinterpret_cast<TakeOver*>(user);
    ProgressWindow* rec = static_cast<ProgressWindow*>(data);
    t->codes.push_back(code);
    if (code == PROGRESS_MSG_OPEN) {
        rec->window = t->own;
        return 1;
    }
    return 0;
}

TEST_F(Progress, ModuleOnTheBusTakesTheDisplayOver)
{
    // The bus must be running before anyone can subscribe to it.
    ASSERT_EQ(message_initModule(), 0);
    TakeOver t;
    RCT r{0, 0, 50, 50};
    t.own = xvt_win_create(W_PLAIN, &r, "module", 0, NULL_WIN, 0, EM_ALL, nullptr, 0);
    BusSubscriber* sub = bus_subscribe(take_over, MSG_CLASS_PROGRESS, 0, reinterpret_cast<intptr_t>(&t));
    ASSERT_NE(sub, nullptr);
    // 1 means that a module took over; a window built by the program itself gives 0.
    EXPECT_EQ(dlg_progress_open(&rec, 1), 1);
    EXPECT_EQ(rec.taken_over, 1);
    EXPECT_EQ(rec.window, t.own);
    EXPECT_EQ(xvt_win_get_ctl(t.own, 128), NULL_WIN);  // the program built nothing
    rec.percent = 20;
    // The subscriber answers 0 to updates, yet the caller gets 1 and carries on.
    EXPECT_EQ(dlg_progress_update(&rec), 1);
    EXPECT_EQ(dlg_progress_update(&rec), 1);
    dlg_progress_close(&rec);
    EXPECT_EQ(rec.taken_over, 0);
    EXPECT_EQ(rec.state, nullptr);
    EXPECT_TRUE(xvt_vobj_is_valid(t.own));  // the module's window is the module's
    EXPECT_EQ(t.codes,
              (std::vector<uint32_t>{PROGRESS_MSG_OPEN, PROGRESS_MSG_UPDATE, PROGRESS_MSG_UPDATE, PROGRESS_MSG_CLOSE}));
    // TearDown closes the record again, and by then it must not refer to the module's window.
    rec.window = NULL_WIN;
    // The subscription holds a pointer to the local t, so it has to end before t does.
    bus_unsubscribe(sub);
    message_cleanupModule();
}

}  // namespace
