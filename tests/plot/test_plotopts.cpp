// The plot window's options dialog (157) and the interrupt question (146),
// played headless on the open plot window.
#include "plot/driver.h"
#include "plot/plotopts.h"
#include "plot/weed.h"
#include "plotwin_fixture.h"

#include <array>
#include <functional>
#include <vector>

namespace {

// Fixture for tests that play on the options dialog of an open plot window. The dialog works on
// the global plot_job(), so SetUp saves the fields the tests change, gives them known values and
// then opens the window. TearDown puts them back so that no later test sees them.
class PlotOptions : public PlotWindowTest {
  protected:
    void SetUp() override
    {
        PlotWindowTest::SetUp();
        // TearDown restores these by index, so the order here must match: copy distances at 0 and
        // 1, overlaps at 2 and 3, fill distance at 4.
        saved_ = {plot_job().copydist_x, plot_job().copydist_y, plot_job().segoverlap_x, plot_job().segoverlap_y,
                  plot_job().params.fill_distance};
        saved_cut_ = {plot_job().segcut_x, plot_job().segcut_y};
        saved_window_ = plot_job().window;
        saved_return_ = plot_job().params.return_pos;
        saved_frame_ = plot_job().output.weed_frame_on;
        plot_job().copydist_x = 5;
        plot_job().copydist_y = 6;
        plot_job().segoverlap_x = plot_job().segoverlap_y = 1;
        plot_job().params.fill_distance = 0.5;
        plot_job().segcut_x = plot_job().segcut_y = 0;
        plot_job().params.return_pos = 0;
        plot_job().window.weed_dist = 10;
        plot_job().window.weed_type = 0;
        plot_job().output.weed_frame_on = 1;
        ASSERT_EQ(plotpara_start(&doc), 1);
    }
    void TearDown() override
    {
        // The interrupt test ends with running at 1 and, after its last case, plot_abort at 1.
        // Both are cleared before the base class tears down.
        plot_job().output.running = 0;
        plot_job().output.plot_abort = 0;
        PlotWindowTest::TearDown();
        plot_job().copydist_x = saved_[0];
        plot_job().copydist_y = saved_[1];
        plot_job().segoverlap_x = saved_[2];
        plot_job().segoverlap_y = saved_[3];
        plot_job().params.fill_distance = saved_[4];
        plot_job().segcut_x = saved_cut_[0];
        plot_job().segcut_y = saved_cut_[1];
        // Only the weeding fields go back. The saved struct was copied before plotpara_start, so
        // assigning it whole would also bring back the old values of members such as plot_copy.
        plot_job().window.weed_dist = saved_window_.weed_dist;
        plot_job().window.weed_type = saved_window_.weed_type;
        plot_job().window.weed_flags = saved_window_.weed_flags;
        plot_job().window.weed_dist_per_obj = saved_window_.weed_dist_per_obj;
        plot_job().window.weed_dist_around_obj = saved_window_.weed_dist_around_obj;
        plot_job().params.return_pos = saved_return_;
        plot_job().output.weed_frame_on = saved_frame_;
        // OK on the dialog also fills the weeding block, which lives outside plot_job() and needs
        // its own reset.
        weed_block_set({});
        plot_job().params.weed_frame_dist = 0;
    }
    std::array<double, 5> saved_{};
    std::array<int16_t, 2> saved_cut_{};
    PlotWindow saved_window_{};
    int32_t saved_return_ = 0;
    int16_t saved_frame_ = 0;
    // Returns the control's title exactly as shown, padding included: a stored 5 reads as "
    // 5.000".
    static std::string text_of(WINDOW dlg, int id)
    {
        char buf[64] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
        return buf;
    }
    static bool checked(WINDOW dlg, int id) { return xvt_ctl_is_checked(xvt_win_get_ctl(dlg, id)); }
    static bool enabled(WINDOW dlg, int id) { return xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, id)); }
    // Runs the options dialog with one step played on it.
    int run(const std::function<void(WINDOW)>& step)
    {
        // The step is queued first because plotwin_options returns only when the dialog is closed.
        // A step therefore has to end by clicking OK (1) or Abbrechen (2); the result is 1 for OK
        // and 0 for Abbrechen.
        xvt_headless_push_step(step);
        return plotwin_options(plot_job().window.plot_copy);
    }
};

TEST_F(PlotOptions, ImmediateValuesRollBackOnCancelAndTheRecordCommitsOnOk)
{
    // One text typed into control ctl, then one button. copy_x, fill and weed_dist are the values
    // expected once the dialog has closed, ok the expected return value.
    struct Case {
        const char* what;
        int ctl;
        const char* typed;
        int button;
        double copy_x, fill, weed_dist;
        int ok;
    };
    // Each row changes one field and expects the other two at their start values 5, 0.5 and 10.
    // "-0.05" becomes 0.05 and is then raised to the minimum 0.1; the comma in "-2,5" counts as a
    // decimal point, giving 2.5.
    const Case cases[] = {
        {"a new copy distance is restored by Abbrechen", 4, "12", 2, 5, 0.5, 10, 0},
        {"the weed distance typed before Abbrechen is not taken", 8, "3", 2, 5, 0.5, 10, 0},
        {"a copy distance is taken at once and kept by OK", 4, "12", 1, 12, 0.5, 10, 1},
        {"a negative fill distance becomes its absolute value, at least 0.1", 9, "-0.05", 1, 5, 0.1, 10, 1},
        {"a fill distance is taken as its absolute value", 9, "-2,5", 1, 5, 2.5, 10, 1},
        {"the weed distance goes to the window with OK", 8, "3", 1, 5, 0.5, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows that end with OK keep their value, so every row starts afresh. Without this the 12
        // kept by the third row would fail the fourth, which expects 5.
        plot_job().copydist_x = 5;
        plot_job().params.fill_distance = 0.5;
        plot_job().window.weed_dist = 10;
        double during = -1;
        const int ok = run([&](WINDOW dlg) {
            xvt_headless_type_id(dlg, c.ctl, c.typed);
            // Read between typing and the button, to tell an immediate change from one made by OK.
            // The row that cancels must also see 12 here, and 5 afterwards.
            during = plot_job().copydist_x;
            xvt_headless_click_id(dlg, c.button);
        });
        EXPECT_EQ(ok, c.ok);
        if (c.ctl == 4) {
            EXPECT_EQ(during, 12) << "the copy distance follows every keystroke";
        }
        EXPECT_DOUBLE_EQ(plot_job().copydist_x, c.copy_x);
        EXPECT_DOUBLE_EQ(plot_job().params.fill_distance, c.fill);
        EXPECT_DOUBLE_EQ(plot_job().window.weed_dist, c.weed_dist);
        // The weed frame follows the window's weeding distance either way.
        EXPECT_DOUBLE_EQ(plot_job().params.weed_frame_dist, c.weed_dist);
    }
}

TEST_F(PlotOptions, FieldsRadiosAndChecksShowTheStoredValues)
{
    for (int pos : {0, 2, 3}) {
        SCOPED_TRACE(pos);
        plot_job().params.return_pos = pos;
        // SetUp left segcut_x at 0, so box 10 must be clear and box 11 checked; a mix-up of the
        // two axes would show.
        plot_job().segcut_y = 1;
        plot_job().window.weed_type = WEED_TYPE_FIELDS;
        run([&](WINDOW dlg) {
            EXPECT_EQ(text_of(dlg, 4), "  5.000");
            EXPECT_EQ(text_of(dlg, 9), "  0.500");
            // Radio button 12 + i stands for return position i: with position 2 only control 14
            // may be checked.
            for (int i = 0; i < 4; ++i) EXPECT_EQ(checked(dlg, 12 + i), i == pos) << i;
            EXPECT_FALSE(checked(dlg, 10));
            EXPECT_TRUE(checked(dlg, 11));
            // The weeding check boxes come with the first timer event.
            xvt_headless_advance(200);
            EXPECT_FALSE(checked(dlg, 30));
            EXPECT_TRUE(checked(dlg, 31));
            // Each picture marks its corner: position 0 lower left, 3 upper right.
            RCT p0, p3;
            xvt_vobj_get_outer_rect(xvt_win_get_ctl(dlg, 1000), &p0);
            xvt_vobj_get_outer_rect(xvt_win_get_ctl(dlg, 1003), &p3);
            // The mask drops the top byte and leaves the 24-bit colour. The last of the three
            // probes looks at the lower left of picture 3, which must be white, so a mark drawn in
            // every corner would not pass.
            EXPECT_EQ(xvt_headless_pixel(dlg, p0.left + 6, p0.top + 20) & 0xFFFFFF, 0xC80000u);
            EXPECT_EQ(xvt_headless_pixel(dlg, p3.left + 33, p3.top + 7) & 0xFFFFFF, 0xC80000u);
            EXPECT_EQ(xvt_headless_pixel(dlg, p3.left + 6, p3.top + 20) & 0xFFFFFF, 0xFFFFFFu);
            xvt_headless_click_id(dlg, 2);
        });
    }
}

TEST_F(PlotOptions, OkCommitsReturnPositionWeedTypeAndTheWeedingBlock)
{
    const int ok = run([](WINDOW dlg) {
        // The first timer event sets up the weeding boxes, so it has to pass before box 30 is
        // clicked.
        xvt_headless_advance(200);
        // Control 15 is 12 + 3, the return position 3 expected after OK.
        xvt_headless_click_id(dlg, 15);
        xvt_headless_click_id(dlg, 30);
        xvt_headless_click_id(dlg, 10);
        EXPECT_TRUE(checked(dlg, 30));
        EXPECT_TRUE(checked(dlg, 10));
        EXPECT_EQ(plot_job().params.return_pos, 0) << "only OK commits the return position";
        // "Einstellungen": the weeding-lines dialog; cancelled, nothing changes.
        xvt_headless_click_id(dlg, 32);
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(plot_job().params.return_pos, 3);
    EXPECT_EQ(plot_job().window.weed_type, WEED_TYPE_BORDER);
    EXPECT_EQ(plot_job().segcut_x, 1);
    const WeedBlock b = weed_block_get();
    EXPECT_EQ(b.weed_type, WEED_TYPE_BORDER);
    EXPECT_EQ(b.weed_flags, plot_job().window.weed_flags);
    EXPECT_DOUBLE_EQ(b.dist_per_obj, plot_job().window.weed_dist_per_obj);
    // Cancel puts the segment cut back as well.
    run([](WINDOW dlg) {
        // The first run left segcut_x at 1, so this click switches it off. Abbrechen must return
        // to that 1, the value at opening, and not to the 0 from SetUp.
        xvt_headless_click_id(dlg, 10);
        xvt_headless_click_id(dlg, 2);
    });
    EXPECT_EQ(plot_job().segcut_x, 1);
}

TEST_F(PlotOptions, PrintModeLocksThePlotterOnlySettingsAfterTheFirstTimer)
{
    plot_job().print_mode = 1;
    run([](WINDOW dlg) {
        // The lock comes with the timer, so control 9 is still enabled when the dialog opens.
        EXPECT_TRUE(enabled(dlg, 9));
        xvt_headless_advance(200);
        for (int id : {10, 11, 25, 9, 24, 8, 26, 12, 13, 14, 15}) EXPECT_FALSE(enabled(dlg, id)) << id;
        for (int id : {4, 5, 6, 7, 30, 31, 32}) EXPECT_TRUE(enabled(dlg, id)) << id;
        xvt_headless_click_id(dlg, 2);
    });
}

TEST_F(PlotOptions, ThePlaceOfTheDialogIsKept)
{
    int left = 0, top = 0;
    run([&](WINDOW dlg) {
        RCT r;
        xvt_vobj_get_outer_rect(dlg, &r);
        // RCT takes top, left, bottom, right. Both edges of an axis move by the same amount, which
        // keeps the size, and the amounts differ (40 down, 30 right) so that swapped axes would be
        // noticed.
        RCT moved{short(r.top + 40), short(r.left + 30), short(r.bottom + 40), short(r.right + 30)};
        xvt_vobj_move(dlg, &moved);
        // Read again after the move, so the second opening is compared with where the dialog
        // really stood.
        xvt_vobj_get_outer_rect(dlg, &r);
        left = r.left;
        top = r.top;
        xvt_headless_click_id(dlg, 2);
    });
    run([&](WINDOW dlg) {
        RCT r;
        xvt_vobj_get_outer_rect(dlg, &r);
        EXPECT_EQ(r.left, left);
        EXPECT_EQ(r.top, top);
        xvt_headless_click_id(dlg, 2);
    });
}

// ---------------------------------------------------------------- interrupt

std::vector<int>& pen_calls()
{
    static std::vector<int> calls;
    return calls;
}

// Stands in for the driver's pen hook. It keeps pen_down in step with the call, 1 giving 0 and 0
// giving 1, because the test checks that flag while the question is open.
int16_t record_pen(int16_t up)
{
    pen_calls().push_back(up);
    plot_job().output.pen_down = int16_t(!up);
    return 1;
}

TEST_F(PlotOptions, TheStopButtonAsksAndOnlyContinuingLowersThePenAgain)
{
    struct Case {
        const char* what;
        int16_t down_before;
        int button;
        std::vector<int> calls;
        int16_t abort;
    };
    // calls lists the hook's arguments, 1 for up. The first 1 raises the pen before the question.
    // Going on makes a second call that restores the earlier state: 0 if the pen was down, 1 if it
    // was up. Interrupting makes no second call.
    const Case cases[] = {
        {"Weitermachen lowers the pen that was down", 1, 1, {1, 0}, 0},
        {"Weitermachen leaves a raised pen up", 0, 1, {1, 1}, 0},
        {"Unterbrechen sets the abort and leaves the pen up for the job's end", 1, 2, {1}, 1},
    };
    const auto saved = plot_job().hooks.drv_pen_state;
    plot_job().hooks.drv_pen_state = record_pen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pen_calls().clear();
        plot_job().output.pen_down = c.down_before;
        plot_job().output.plot_abort = 0;
        // No job is really running; the flag alone makes the window act as if one were.
        plot_job().output.running = 1;
        // Emptied for each case, so that the size check below proves the question was asked
        // exactly once.
        xvt_headless_clear_shown();
        xvt_headless_push_step([&](WINDOW dlg) {
            EXPECT_EQ(plot_job().output.pen_down, 0) << "the pen is up while the question is asked";
            xvt_headless_click_id(dlg, c.button);
        });
        press_item(plotwin_state().sidepanel, PSP_STOP);
        EXPECT_EQ(pen_calls(), c.calls);
        EXPECT_EQ(plot_job().output.plot_abort, c.abort);
        ASSERT_EQ(xvt_headless_shown().size(), 1u);
        EXPECT_EQ(xvt_headless_shown()[0].rid, 146);
        EXPECT_EQ(xvt_headless_shown()[0].text, "Sind Sie sicher, daß Sie die Ausgabe unterbrechen wollen ?");
        EXPECT_NE(plotwin_state().win, NULL_WIN) << "the window stays while the job runs";
    }
    plot_job().hooks.drv_pen_state = saved;
}

}  // namespace
