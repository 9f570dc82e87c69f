// System utilities on the toolkit: wait cursor, inverted rectangles, item texts.
#include "core/sysui.h"

#include "platform/toolkit/headless.h"

#include <gtest/gtest.h>

// Checks the system helpers against a headless toolkit by reading back cursors, pixels, item text
// and focus. Each test runs between its own open and close of an 800 by 600 screen, so windows
// must be created inside the test body.
class SysUi : public ::testing::Test {
  protected:
    void SetUp() override { xvt_headless_open(800, 600); }
    void TearDown() override { xvt_headless_close(); }
    // Puts h above bit 16 and v in the low 16 bits, so packed(50, 40) is 3276840. The mask stops a
    // negative v from overwriting h with its sign bits.
    static long packed(int h, int v) { return ((long)h << 16) | (v & 0xFFFF); }
};

TEST_F(SysUi, WaitCursorDoesNotNest)
{
    WINDOW task = (WINDOW)xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW);
    xvt_win_set_cursor(task, CURSOR_CROSS);
    sys_wait_cursor();
    EXPECT_EQ(xvt_win_get_cursor(task), CURSOR_WAIT);
    // The repeated call must not record the wait cursor as the one to restore.
    sys_wait_cursor();
    sys_normal_cursor();
    EXPECT_EQ(xvt_win_get_cursor(task), CURSOR_CROSS) << "one call ends the wait cursor";
    sys_normal_cursor();
    EXPECT_EQ(xvt_win_get_cursor(task), CURSOR_CROSS);
}

TEST_F(SysUi, InvertTwiceRestoresThePixels)
{
    RCT r{10, 10, 110, 210};
    WINDOW win = xvt_win_create(W_DOC, &r, "t", 0, NULL_WIN, WSF_NONE, EM_ALL, nullptr, 0);
    ASSERT_NE(win, NULL_WIN);
    EXPECT_EQ(xvt_headless_pixel(win, 20, 20), COLOR_WHITE);
    sys_invert_rect(win, packed(10, 10), packed(50, 40));
    EXPECT_EQ(xvt_headless_pixel(win, 20, 20), COLOR_BLACK);
    EXPECT_EQ(xvt_headless_pixel(win, 60, 20), COLOR_WHITE) << "outside the rectangle";
    sys_invert_rect(win, packed(10, 10), packed(50, 40));
    EXPECT_EQ(xvt_headless_pixel(win, 20, 20), COLOR_WHITE);

    // The window spans 100 by 200, so 500 lies beyond it in both directions.
    RCT in{5, 5, 20, 20}, out{500, 500, 520, 520};
    EXPECT_TRUE(sys_rect_visible(win, &in));
    EXPECT_FALSE(sys_rect_visible(win, &out));
}

TEST_F(SysUi, ItemTextIsCutAndTold)
{
    RCT r{10, 10, 110, 210};
    WINDOW win = xvt_win_create(W_DOC, &r, "t", 0, NULL_WIN, WSF_NONE, EM_ALL, nullptr, 0);
    RCT er{5, 5, 25, 100};
    xvt_ctl_create(WC_EDIT, &er, "12345678", win, 0, 0, 7);
    char buf[5];
    // Five bytes hold four characters and the terminator; the minus sign reports the cut.
    EXPECT_EQ(dlg_get_item_text(win, 7, buf, sizeof buf), -4);
    EXPECT_STREQ(buf, "1234");
    char big[32];
    EXPECT_EQ(dlg_get_item_text(win, 7, big, sizeof big), 8);
    EXPECT_EQ(dlg_get_item_text(win, 99, big, sizeof big), 0);
    dlg_focus_item(win, 7);
    EXPECT_EQ(xvt_scr_get_focus_vobj(), xvt_win_get_ctl(win, 7));
}
