// Regional date and time texts, ticks and waits.
#include "core/systime.h"
#include "tests/support/files.h"
#include "../support/need_tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

TEST(SysTime, DatePatterns)
{
    // Upper and lower case letters mean the same. A single d or M prints without padding and a
    // doubled one with a leading zero: the 5th under "M/d/yyyy" gives "5", under "dd.MM.yy" "05".
    // The year comes out with four digits even for "yy", so 2016 under "dd.MM.yy" ends in "2016".
    // Other characters are copied, and "YYYYMMDD" shows that none are needed.
    struct Case {
        const char* pattern;
        int y, m, d;
        const char* text;
    } cases[] = {
        {"M/d/yyyy", 2016, 3, 5, "3/5/2016"},     {"dd.MM.yy", 2016, 3, 5, "05.03.2016"},
        {"DD.MM.YY", 1999, 12, 31, "31.12.1999"}, {"yyyy-MM-dd", 2026, 12, 1, "2026-12-01"},
        {"d/M/yy", 2001, 11, 9, "9/11/2001"},     {"MM/DD/YY", 2000, 1, 2, "01/02/2000"},
        {"YYYYMMDD", 2026, 7, 4, "20260704"},
    };
    for (const Case& c : cases) {
        RegionalDate r;
        r.pattern = c.pattern;
        EXPECT_EQ(sys_format_date(r, c.y, c.m, c.d), c.text) << c.pattern;
    }
}

TEST(SysTime, StrftimeFormatsBecomePatterns)
{
    // %F and %D stand for whole dates and are spelled out. The unpadded forms %-d, %-m and %e
    // become a single letter. A weekday name has no counterpart and vanishes while the blank after
    // it stays, hence the leading blank in " DD MM YYYY"; the month name %b turns into the number
    // MM.
    struct Case {
        const char* fmt;
        const char* pattern;
    } cases[] = {
        {"%d.%m.%Y", "DD.MM.YYYY"},   {"%m/%d/%y", "MM/DD/YY"},       {"%F", "YYYY-MM-DD"},
        {"%D", "MM/DD/YY"},           {"%-d/%-m/%Y", "D/M/YYYY"},     {"%e.%m.%y", "D.MM.YY"},
        {"%Y.%m.%d.", "YYYY.MM.DD."}, {"%a %d %b %Y", " DD MM YYYY"},
    };
    for (const Case& c : cases) EXPECT_EQ(sys_date_pattern_from_strftime(c.fmt), c.pattern) << c.fmt;
}

TEST(SysTime, TimeOfDay)
{
    RegionalTime h12;
    h12.clock24 = false;
    h12.lead_zero = false;
    h12.morning = "AM";
    h12.afternoon = "PM";
    // Copied once the suffixes are set, so the two 12-hour formats differ in the leading zero
    // alone.
    RegionalTime h12z = h12;
    h12z.lead_zero = true;
    RegionalTime h24;  // defaults: 24-hour clock, leading zero, no suffix
    RegionalTime h24dot = h24;
    h24dot.separator = '.';
    h24dot.lead_zero = false;

    // On the 12-hour clock midnight stays hour 0 and is not shown as 12, while 12:30 keeps its 12
    // and takes the afternoon suffix; 13 becomes 1. The leading zero concerns the hour only:
    // without it 7:04:05 is "7.04.05", minutes and seconds still padded.
    struct Case {
        const RegionalTime* t;
        int h, m, s;
        const char* text;
    } cases[] = {
        {&h12, 0, 5, 9, "0:05:09AM"},    {&h12z, 0, 5, 9, "00:05:09AM"},   {&h12, 13, 0, 0, "1:00:00PM"},
        {&h12, 12, 30, 0, "12:30:00PM"}, {&h12, 11, 59, 59, "11:59:59AM"}, {&h24, 13, 4, 5, "13:04:05"},
        {&h24, 7, 4, 5, "07:04:05"},     {&h24dot, 7, 4, 5, "7.04.05"},
    };
    for (const Case& c : cases) EXPECT_EQ(sys_format_time(*c.t, c.h, c.m, c.s), c.text) << c.text;
}

TEST(SysTime, DayMonthYearHasTheRealCentury)
{
    // The literal fills ten characters and puts its terminator at buf[10]. The results are
    // compared by length, since the date itself takes up exactly those ten.
    char buf[11] = "##########";
    sys_format_dmy(buf, 2026, 3, 5);
    EXPECT_EQ(std::string(buf, 10), "05-03-2026");
    sys_format_dmy(buf, 1999, 12, 31);
    EXPECT_EQ(std::string(buf, 10), "31-12-1999");
    EXPECT_EQ(buf[10], '\0') << "nothing written past the ten characters";

    time_t now = std::time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    sys_date_dmy19(buf);
    // In "05-03-2026" the year starts at offset 6, and tm_year counts from 1900. Comparing the
    // year alone keeps a midnight between the two clock reads from mattering, except at New Year.
    EXPECT_EQ(std::string(buf + 6, 4), std::to_string(tm.tm_year + 1900));
}

// The conventions come from the real locale data of the C library: the
// test compiles two locales into a private directory.
class SysTimeLocales : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        std::string tmpl = test_files::temp_root() + "/morvek-locale-XXXXXX";
        // mkdtemp fills in the X characters inside tmpl and returns that same buffer; the
        // assignment copies the name before tmpl goes away.
        dir_ = mkdtemp(tmpl.data());
        for (const char* l : {"de_DE", "en_US"}) {
            // An output name with a slash makes localedef write into that directory instead of the
            // system's locale archive, so no special rights are needed. One failing locale is
            // enough to clear ok_.
            std::string cmd =
                std::string("localedef -i ") + l + " -f UTF-8 " + dir_ + "/" + l + ".UTF-8 >/dev/null 2>&1";
            if (std::system(cmd.c_str()) != 0) ok_ = false;
        }
        // glibc looks for locales in LOCPATH, so it has to be set before the test asks for the
        // first one.
        setenv("LOCPATH", dir_.c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        unsetenv("LOCPATH");
        std::string cmd = "rm -rf '" + dir_ + "'";
        // The empty branch only uses up the result of system, which the compiler may otherwise
        // warn about.
        if (std::system(cmd.c_str()) != 0) {}
    }
    // Static because the suite hooks run without a fixture object; the locales are compiled once
    // for the suite.
    static std::string dir_;
    static bool ok_;
};
std::string SysTimeLocales::dir_;
// The C library's newlocale keeps a copy of LOCPATH's directory list that
// it never frees; only the test sets LOCPATH.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this hook by its plain C name and reads one type:pattern entry per line.
    return "leak:__argz_add_sep\n";
}
bool SysTimeLocales::ok_ = true;

TEST_F(SysTimeLocales, GermanAndAmericanConventions)
{
    NEED_TOOL(ok_, "localedef or the locale sources (package locales)");
    RegionalDate d;
    RegionalTime t;
    ASSERT_TRUE(sys_regional_from_locale("de_DE.UTF-8", &d, &t));
    EXPECT_EQ(sys_format_date(d, 2016, 3, 5), "05.03.2016");
    EXPECT_EQ(sys_format_time(t, 13, 4, 5), "13:04:05");
    EXPECT_EQ(sys_format_time(t, 7, 4, 5), "07:04:05");

    ASSERT_TRUE(sys_regional_from_locale("en_US.UTF-8", &d, &t));
    EXPECT_EQ(sys_format_date(d, 2016, 3, 5), "03/05/2016");
    EXPECT_EQ(sys_format_time(t, 13, 0, 0), "01:00:00PM");
    EXPECT_EQ(sys_format_time(t, 0, 5, 9), "00:05:09AM");

    ASSERT_TRUE(sys_regional_from_locale("C", &d, &t));
    EXPECT_EQ(sys_format_date(d, 2016, 3, 5), "03/05/2016");

    // An unknown locale must leave the caller's value alone, so the default pattern is still there
    // afterwards. The time part may be null here.
    RegionalDate keep;
    EXPECT_FALSE(sys_regional_from_locale("xx_NOWHERE.UTF-8", &keep, nullptr));
    EXPECT_EQ(keep.pattern, "DD.MM.YY");
}

TEST(SysTime, TodayInTheEnvironmentsFormat)
{
    char buf[32];
    sys_date_text(buf, sizeof buf);
    time_t now = std::time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    EXPECT_NE(std::string(buf).find(std::to_string(tm.tm_year + 1900)), std::string::npos) << buf;

    char tiny[4];
    sys_date_text(tiny, sizeof tiny);
    // The size passed includes the terminator: four bytes hold three characters of a date that is
    // cut short.
    EXPECT_EQ(std::string(tiny).size(), 3u);
    sys_time_text(buf, sizeof buf);
    // The shortest form, such as "7:04:05", has seven characters; a leading zero or a suffix adds
    // to it.
    EXPECT_GE(std::string(buf).size(), 7u);
}

TEST(SysTime, WaitsLastAtLeastTheirTime)
{
    uint32_t t0 = sys_ticks();
    int waited = sys_delay_10ms(3);
    EXPECT_GE(waited, 30);
    sys_delay_ms(15);
    // Only lower bounds are checked, as a busy machine may sleep longer: 3 * 10 ms plus 15 ms
    // gives at least 45 ticks of one millisecond.
    EXPECT_GE(sys_ticks() - t0, 45u);
    EXPECT_EQ(sys_delay_10ms(0), 0);
}
