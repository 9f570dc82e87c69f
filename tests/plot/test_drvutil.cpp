// The number helpers every writer shares: truncation to device units and
// the pair formatter of moves and draws, against the forms they replace.
#include "plot/drivers/drvutil.h"
#include "plotout_fixture.h"

#include <cmath>
#include <climits>
#include <cstdio>

namespace {

TEST(DrvUtil, TruncationCountsARoundingErrorAsTheWholeNumber)
{
    struct Case {
        double v, want;
    } cases[] = {
        {403.99999999999994, 404},  // 10.1 mm at 40 units
        {403.5, 403},
        {403.0000001, 403},
        {-403.99999999999994, -404},
        {-2.5, -2},
        {0.9999995, 1},
        {0.999998, 0},
        {-0.999998, 0},
        {-1e-9, 0},
        {0, 0},
        {4.5e15 + 0.25, 4.5e15},
        {1e17, 1e17},  // beyond the integer conversion
        {-3.7e18, -3.7e18},
    };
    for (const Case& c : cases) {
        // The form the helper replaces: the nearest whole number when it
        // is within a millionth, else toward zero.
        const double r = std::round(c.v);
        const double reference = std::fabs(c.v - r) < 1e-6 ? r : std::trunc(c.v);
        EXPECT_EQ(drv_trunc(c.v), c.want) << c.v;
        EXPECT_EQ(drv_trunc(c.v), reference) << c.v;
    }
}

class DrvPair : public PlotOutTest {};

TEST_F(DrvPair, PairsAreTheBytesOfThePrintfForm)
{
    plotter("CMDLANGUAGE=1\nRESOLUTION=40");
    struct Case {
        const char *a, *b;
        long x, y;
        const char* tail;
    } cases[] = {
        {"PR;PD", "", 40, 0, ""},
        {"", ",", -1, -2147483647, ""},
        {";PU;PA", "", 0, 0, ";\r\n"},
        {"", "", 123456789012, -9, ""},
        {nullptr, nullptr, 7, 8, nullptr},
        // The digit counts around the short forms and the extremes.
        {"", ",", 9, 10, ""},
        {"", ",", 99, 100, ""},
        {"", ",", -9, -10, ""},
        {"", ",", -99, -100, ""},
        {"", ",", 999, -1000, ""},
        {"", ",", LONG_MAX, LONG_MIN, ""},
    };
    for (const Case& c : cases) {
        take();
        char want[256];
        std::snprintf(want, sizeof want, "%s%s%ld,%ld%s", c.a ? c.a : "", c.b ? c.b : "", c.x, c.y,
                      c.tail ? c.tail : "");
        const int n = drv_send_pair(c.a, c.b, c.x, c.y, c.tail);
        EXPECT_EQ(take(), want);
        EXPECT_EQ(n, int(std::strlen(want)));
    }
}

}  // namespace
