// The settings dialogs of the export quality, the weeding lines and the
// lead-in flags, driven headless through their wrappers, and the save
// dialog's answers.
#include "dlgfixture.h"

#include "core/dlgwrap.h"
#include "core/settingsdlg.h"
#include "platform/toolkit/backend.h"

#include <cstring>

namespace {

// The dialog wrappers return only after the dialog has ended, so a test queues a step first and
// then calls the wrapper, which runs the step while the dialog is open. A step has to close the
// dialog itself, with control 1 to confirm or control 2 to cancel. The helpers take the open
// dialog's window and therefore belong inside a step.
class SettingsDlg : public DialogTest {
  protected:
    static bool checked(WINDOW dlg, int id) { return xvt_ctl_is_checked(xvt_win_get_ctl(dlg, id)); }
    static bool enabled(WINDOW dlg, int id) { return xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, id)); }
    static int slider(WINDOW dlg) { return xvt_sbar_get_pos(xvt_win_get_ctl(dlg, CDlgExportQuality::CTL_SLIDER), WC_SLIDER); }
};

TEST_F(SettingsDlg, ExportQualityRunsFromZeroToNine)
{
    // The -1 values lie outside 0 to 9, so they would show that the step did not run. The step may
    // hold references to these locals because it runs inside the wrapper call.
    int shown_at = -1, lo = -1, hi = -1;
    xvt_headless_push_step([&](WINDOW dlg) {
        shown_at = slider(dlg);
        xvt_sbar_get_range(xvt_win_get_ctl(dlg, CDlgExportQuality::CTL_SLIDER), WC_SLIDER, &lo, &hi);
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(dlg_export_quality(12), 9);
    EXPECT_EQ(shown_at, 9) << "12 shows the slider at its end";
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 9);

    // The user drags the slider to 3 and confirms.
    xvt_headless_push_step([](WINDOW dlg) {
        // Reports a drag to 3 as the toolkit would. The start value was 7, so the returned 3 can
        // only come from the slider.
        xvt_input_scroll(xvt_win_get_ctl(dlg, CDlgExportQuality::CTL_SLIDER), SC_THUMB, 3);
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(dlg_export_quality(7), 3);
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    // Cancelling gives -1 and not the start value 5, so the caller can tell it from each valid
    // quality.
    EXPECT_EQ(dlg_export_quality(5), -1);
}

TEST_F(SettingsDlg, WeedingLinesKeepTheOtherFlagBits)
{
    // The low bits 0x5 are 1 for between the lines and 4 for the frame, so these two boxes start
    // checked. The numbers are the distance per object, 1.5, and around the object, 2.5; the
    // dialog shows them in CTL_DIST_OTHER and CTL_DIST_ALL.
    WeedLinesSettings w{7, 0x1F0 | 0x5, 1.5, 2.5};
    bool shown_right = false;
    xvt_headless_push_step([&](WINDOW dlg) {
        shown_right = checked(dlg, CDlgWeedingLines::CTL_BETWEEN_LINES) && !checked(dlg, CDlgWeedingLines::CTL_LINE_MIDDLE) &&
                      checked(dlg, CDlgWeedingLines::CTL_FRAME) && !checked(dlg, CDlgWeedingLines::CTL_EQUAL) &&
                      ctl_text(dlg, CDlgWeedingLines::CTL_DIST_ALL) == "2.5" &&
                      ctl_text(dlg, CDlgWeedingLines::CTL_DIST_OTHER) == "1.5";
        // The two clicks turn bit 2 on and bit 1 off, so the low part goes from 5 to 6 while
        // 0x1F0, for which the dialog has no box, must pass through.
        xvt_headless_click_id(dlg, CDlgWeedingLines::CTL_LINE_MIDDLE);
        xvt_headless_click_id(dlg, CDlgWeedingLines::CTL_BETWEEN_LINES);
        xvt_headless_type_id(dlg, CDlgWeedingLines::CTL_DIST_ALL, "4");
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(dlg_weeding_lines(&w), 0);
    EXPECT_TRUE(shown_right);
    EXPECT_EQ(w.weed_type, 7);
    EXPECT_EQ(w.weed_flags, 0x1F0 | 0x6);
    EXPECT_DOUBLE_EQ(w.dist_around_obj, 4.0);
    EXPECT_DOUBLE_EQ(w.dist_per_obj, 1.5);

    // A text that is not a number keeps the dialog open and the record as
    // it was; cancel then changes nothing.
    const WeedLinesSettings kept = w;
    bool still_open = false;
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_click_id(dlg, CDlgWeedingLines::CTL_EQUAL);
        xvt_headless_type_id(dlg, CDlgWeedingLines::CTL_DIST_OTHER, "zwei");
        xvt_headless_click_id(dlg, 1);
        // A closed dialog would give NULL_WIN for the control. Finding it shows that the
        // confirmation was refused, and the step must then cancel or the wrapper would not return.
        still_open = xvt_win_get_ctl(dlg, 1) != NULL_WIN;
        xvt_headless_click_id(dlg, 2);
    });
    EXPECT_EQ(dlg_weeding_lines(&w), -1);
    EXPECT_TRUE(still_open);
    bool told = false;
    for (const XvtShown& m : xvt_headless_shown()) told = told || m.text.find("Geben Sie eine Zahl ein.") != std::string::npos;
    EXPECT_TRUE(told);
    EXPECT_EQ(std::memcmp(&w, &kept, sizeof w), 0);
}

TEST_F(SettingsDlg, LeadInFlagsAreMadeAnew)
{
    KerfStartSettings k{6, 5.0, 45.0, 2.0};
    // The document is tested before the settings, each with its own code. Neither call may open a
    // dialog, so no step is queued for them.
    EXPECT_EQ(dlg_kerf_start_options(nullptr, &k), -10);
    DocContext* doc = reinterpret_cast<DocContext*>(&k);  // only tested for null
    EXPECT_EQ(dlg_kerf_start_options(doc, nullptr), -20);
    EXPECT_EQ(xvt_headless_steps_left(), 0);

    bool inside = false, overlap = false, min_on = false;
    xvt_headless_push_step([&](WINDOW dlg) {
        inside = checked(dlg, CDlgKerfStartOptions::CTL_INSIDE) && !checked(dlg, CDlgKerfStartOptions::CTL_OUTSIDE);
        overlap = checked(dlg, CDlgKerfStartOptions::CTL_CHECK_OVERLAP);
        // The minimum distance counts only with the overlap check, so its field follows that box:
        // flags 6 contain bit 4 and enable it, while the 9 used next does not.
        min_on = enabled(dlg, CDlgKerfStartOptions::CTL_MIN_DISTANCE);
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(dlg_kerf_start_options(doc, &k), 0);
    EXPECT_TRUE(inside && overlap && min_on);
    EXPECT_EQ(k.flags, 6);

    k.flags = 9;
    bool min_off = false, min_back = false;
    xvt_headless_push_step([&](WINDOW dlg) {
        min_off = !enabled(dlg, CDlgKerfStartOptions::CTL_MIN_DISTANCE);
        // The box is clicked twice, on and off again, so the field can be seen changing while the
        // overlap bit stays out of the result.
        xvt_headless_click_id(dlg, CDlgKerfStartOptions::CTL_CHECK_OVERLAP);
        min_back = enabled(dlg, CDlgKerfStartOptions::CTL_MIN_DISTANCE);
        xvt_headless_click_id(dlg, CDlgKerfStartOptions::CTL_CHECK_OVERLAP);
        xvt_headless_type_id(dlg, CDlgKerfStartOptions::CTL_LENGTH, "7.5");
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(dlg_kerf_start_options(doc, &k), 0);
    EXPECT_TRUE(min_off && min_back);
    // The flags are built from the boxes alone: of 9, which is 8 and 1, only the 1 for outside
    // comes back. This differs from the weeding lines, where unknown bits are kept.
    EXPECT_EQ(k.flags, 1) << "9 is outside without overlap check";
    EXPECT_DOUBLE_EQ(k.length, 7.5);

    const KerfStartSettings kept = k;
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_click_id(dlg, CDlgKerfStartOptions::CTL_INSIDE);
        xvt_headless_click_id(dlg, 2);
    });
    // Cancel returns 0 here, not -1 as the weeding dialog does, so only the unchanged record tells
    // that nothing was taken.
    EXPECT_EQ(dlg_kerf_start_options(doc, &k), 0);
    EXPECT_EQ(std::memcmp(&k, &kept, sizeof k), 0);

    // A refused number keeps the dialog open; the good number before it is
    // not taken either when the dialog is then cancelled.
    bool still_open = false;
    xvt_headless_push_step([&](WINDOW dlg) {
        // The length 9 is valid and comes before the bad angle. It may reach the record only when
        // all the fields are accepted.
        xvt_headless_type_id(dlg, CDlgKerfStartOptions::CTL_LENGTH, "9");
        xvt_headless_type_id(dlg, CDlgKerfStartOptions::CTL_ANGLE, "1..2");
        xvt_headless_click_id(dlg, 1);
        still_open = xvt_win_get_ctl(dlg, 1) != NULL_WIN;
        xvt_headless_click_id(dlg, 2);
    });
    EXPECT_EQ(dlg_kerf_start_options(doc, &k), 0);
    EXPECT_TRUE(still_open);
    EXPECT_EQ(std::memcmp(&k, &kept, sizeof k), 0);

    CDlgKerfStartOptions d;
    // Works on the dialog object without a window. The arguments are flags, length, angle and
    // minimum distance, so the angle is 2, and GetOptions skips each value whose pointer is null.
    d.SetOptions(2, 1, 2, 3);
    double angle = 0;
    d.GetOptions(nullptr, nullptr, &angle, nullptr);
    EXPECT_DOUBLE_EQ(angle, 2.0);
}

}  // namespace

