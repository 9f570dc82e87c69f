/*
 * Drives the log through its public calls and checks what reaches the log file, standard error and
 * a debug window. The file tests run in a scratch directory: they write the LOGFILE key, call
 * StartLogFile to read it, then add lines with log_printf. Tracing is separate from that file; it
 * goes to standard error and depends on the debug flag in log_flags(). That record is shared by
 * the whole process, so tests that change it put it back. The timer and window tests need no
 * settings file and run without the fixture.
 */
#include "core/log.h"

#include "core/appinfo.h"
#include "core/ini.h"
#include "core/tempfile.h"

#include "core_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <cstring>

namespace {

using namespace core_test;

class Log : public ScratchTest {
  protected:
    void SetUp() override
    {
        // A fatal failure inside a helper only leaves the helper, so the macro is needed to stop
        // SetUp as well.
        ASSERT_NO_FATAL_FAILURE(make_scratch("log"));
        ASSERT_EQ(init_app_record(), 0);
        ASSERT_EQ(ini_set_file(path.c_str()), 0);
    }
    void TearDown() override
    {
        // The flag outlives the test; left at 1, it would make later tests trace to standard
        // error.
        log_flags().debug = 0;
        ini_close();
        app_free_record();
        remove_scratch();
    }
};

}  // namespace

TEST_F(Log, NoLogFileWithoutTheKey)
{
    // An empty value counts as no log file. StartLogFile still returns 0, so the empty
    // log_file_name() is what shows that no log is in use.
    ini_write_string("Morvek", "LOGFILE", "");
    EXPECT_EQ(StartLogFile(), 0);
    EXPECT_STREQ(log_file_name(), "");
    EXPECT_EQ(log_printf("line %d", 1), 0);
    EXPECT_FALSE(exists(dir + "/log.txt"));
}

TEST_F(Log, EachStartTruncatesAndLinesAreAppended)
{
    std::string log = dir + "/Protokoll \xFC.txt";  // program text: Windows-1252
    std::string native = dir + "/Protokoll \xC3\xBC.txt";
    ini_write_string("Morvek", "LOGFILE", log.c_str());
    ASSERT_EQ(StartLogFile(), 0);
    log_printf("cache %s %d", "hit", 3);
    log_printf("second");
    std::string text = slurp(native);
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    ASSERT_EQ(text.rfind("StartLogFile: ", 0), 0u) << text;
    EXPECT_NE(text.find("\n\r\n"), std::string::npos);  // the time text ends in its own line break
    // Each call ends its line with \r\n: 11 + 2 characters for the first and 6 + 2 for the second
    // give the 21 compared here.
    EXPECT_EQ(text.substr(text.size() - 21), "cache hit 3\r\nsecond\r\n");

    ASSERT_EQ(StartLogFile(), 0);
    text = slurp(native);
    EXPECT_EQ(text.rfind("StartLogFile: ", 0), 0u);
    EXPECT_EQ(text.find("cache"), std::string::npos);
}

TEST_F(Log, ALogInAMissingDirectoryIsSkipped)
{
    ini_write_string("Morvek", "LOGFILE", (dir + "/no/such/dir/log.txt").c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(StartLogFile(), 0);
    EXPECT_EQ(log_printf("x"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // silently
    // Looks for the topmost missing directory, so creating even part of the path would fail the
    // test.
    EXPECT_FALSE(exists(dir + "/no"));
}

TEST_F(Log, TraceOnlyWithTheDebugFlag)
{
    testing::internal::CaptureStderr();
    // The trace calls return 1 with the flag off too, so their result does not tell whether
    // anything was written.
    EXPECT_EQ(log_trace("quiet %d", 1), 1);
    EXPECT_EQ(log_trace_ticks("quiet"), 1);
    log_finish();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    log_flags().debug = 1;
    // Set by hand to give log_finish a known number of open tempfiles to report; it is a global
    // and goes back to 0 below.
    sys_temp_count = 3;
    testing::internal::CaptureStderr();
    EXPECT_EQ(log_trace("value %d of %s", 7, "x"), 1);
    EXPECT_EQ(log_trace_ticks("ticked"), 1);
    log_finish();
    std::string out = testing::internal::GetCapturedStderr();
    sys_temp_count = 0;
    EXPECT_EQ(out.rfind("value 7 of x\n", 0), 0u) << out;
    EXPECT_NE(out.find(" : ticked\n"), std::string::npos) << out;
    EXPECT_NE(out.find("open tempfiles: 3\n**** finished @ "), std::string::npos) << out;

    // A line longer than the limit is cut, not overrun.
    std::string big(3000, 'a');
    testing::internal::CaptureStderr();
    log_trace("%s", big.c_str());
    // The 3000 characters shrink to 1025 bytes of output, line break included.
    EXPECT_EQ(testing::internal::GetCapturedStderr().size(), 1025u);
}

TEST(LogTimers, AccumulateAndIgnoreBadIndexes)
{
    for (int i : {-1, 5, 99}) {
        log_timer_start(i);
        log_timer_stop(i);
        log_timer_reset(i);
        EXPECT_EQ(log_timer_get(i), 0);
    }
    // Timers keep their value between uses, so the reset comes before the first start.
    log_timer_reset(2);
    log_timer_start(2);
    log_timer_stop(2);
    EXPECT_GE(log_timer_get(2), 0);
    EXPECT_LT(log_timer_get(2), 1000);
    log_timer_reset(2);
    EXPECT_EQ(log_timer_get(2), 0);
}

#include "platform/toolkit/headless.h"

TEST(LogDebugWindow, OkTakesTheFlagsCancelDropsThem)
{
    xvt_headless_open(1024, 768);
    // The window flags are process-wide; they are saved here and copied back at the end.
    int16_t saved[4];
    std::memcpy(saved, log_flags().window, sizeof saved);
    std::memset(log_flags().window, 0, sizeof log_flags().window);
    log_flags().window[1] = 1;

    WINDOW win = log_debug_window_open();
    ASSERT_NE(win, nullptr);
    char title[64];
    const char* titles[4] = {"hThemeButtons", "hThemeRebar", "hThemeTextStyle", ""};
    for (int i = 0; i < 4; ++i) {
        // Control 4 + i shows window[i], so with only window[1] set just control 5 starts checked.
        WINDOW box = xvt_win_get_ctl(win, 4 + i);
        ASSERT_NE(box, nullptr);
        EXPECT_STREQ(xvt_vobj_get_title(box, title, sizeof title), titles[i]);
        EXPECT_EQ(xvt_ctl_is_checked(box), i == 1);
    }
    xvt_headless_click_id(win, 4);
    xvt_headless_click_id(win, 5);
    xvt_headless_click_id(win, 8);  // "test1" does nothing
    EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(win, 4)));
    EXPECT_FALSE(xvt_ctl_is_checked(xvt_win_get_ctl(win, 5)));
    EXPECT_EQ(log_flags().window[0], 0);  // only OK takes them
    // Control 1 is OK: it copies the boxes into the flags and closes the window, so the two
    // clicked boxes arrive as 1 and 0.
    xvt_headless_click_id(win, 1);
    EXPECT_FALSE(xvt_vobj_is_valid(win));
    EXPECT_EQ(log_flags().window[0], 1);
    EXPECT_EQ(log_flags().window[1], 0);

    win = log_debug_window_open();
    xvt_headless_click_id(win, 7);
    xvt_headless_click_id(win, 2);
    EXPECT_FALSE(xvt_vobj_is_valid(win));
    win = log_debug_window_open();
    // Closing by the close box drops the ticks just as control 2 does: neither window[3] nor
    // window[2] changes.
    xvt_headless_click_id(win, 6);
    xvt_headless_close_box(win);
    EXPECT_FALSE(xvt_vobj_is_valid(win));
    EXPECT_EQ(log_flags().window[2], 0);
    EXPECT_EQ(log_flags().window[3], 0);

    log_flags().debug = 1;
    int beeps = xvt_headless_beeps();
    log_debug_beep();
    log_flags().debug = 0;
    log_debug_beep();
    // Two calls but one beep, because the second ran with the debug flag off.
    EXPECT_EQ(xvt_headless_beeps(), beeps + 1);
    EXPECT_TRUE(xvt_headless_faults().empty());
    xvt_headless_close();
    std::memcpy(log_flags().window, saved, sizeof saved);
}
