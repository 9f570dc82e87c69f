// The number helpers every writer shares: truncation to device units and
// the pair formatter of moves and draws, against the forms they replace.
#include "plot/drivers/drvutil.h"
#include "plotout_fixture.h"

#include <cmath>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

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

// The fixed-point form is the bytes of "%.*f": ties decided on the exact
// value, signs of values that round to zero, large and odd values, and a
// spread of random coordinates.
TEST(DrvUtil, FixedPointNumbersAreThePrintfForm)
{
    std::vector<double> values = {0,     -0.0,   0.125,  -0.125,  2.675,   1.005,     0.005,   -0.001,   123456.785,
                                  0.5,   1.5,    2.5,    -2.5,    9.995,   99999.995, 1e15,    -1e15,    4.5e15 + 0.25,
                                  1e300, -1e300, 1e-300, HUGE_VAL, -HUGE_VAL, std::nan(""), 70000.125, 3.14159265};
    uint64_t seed = 88172645463325252ULL;
    for (int i = 0; i < 20000; ++i) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        values.push_back((double(seed % 4000000001ULL) - 2000000000.0) / 1000.0 * (i % 2 ? 1 : 0.001));
    }
    for (double v : values)
        for (int decimals : {0, 1, 2, 3, 6}) {
            char want[DRV_FIXED_SIZE], got[DRV_FIXED_SIZE];
            const int n = std::snprintf(want, sizeof want, "%.*f", decimals, v);
            EXPECT_EQ(drv_format_fixed(v, decimals, got), n) << v;
            EXPECT_STREQ(got, want) << decimals;
        }
    // A whole line, and one cut to its buffer.
    char want[64], got[64];
    std::snprintf(want, sizeof want, "%sX%.*fY%.*f%s", "G1", 3, -12.3456, 3, 0.0005, "\r\n");
    EXPECT_EQ(drv_format_xy(got, sizeof got, "G1", -12.3456, 0.0005, 3, "\r\n"), int(std::strlen(want)));
    EXPECT_STREQ(got, want);
    EXPECT_EQ(drv_format_xy(got, 6, "G1", -12.3456, 0.0005, 3, "\r\n"), 5);
    EXPECT_STREQ(got, "G1X-1");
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

// Numbers of every length, each side of every power of ten, and many
// drawn at random, are written as "%ld" writes them.
TEST(DrvNumbers, AreThePrintfFormAtEveryLength)
{
    std::vector<long> values{0, LONG_MAX, LONG_MIN, LONG_MIN + 1};
    for (long p = 1; p <= LONG_MAX / 10; p *= 10)
        for (long v : {p - 1, p, p + 1, 10 * p - 1, 10 * p}) {
            values.push_back(v);
            values.push_back(-v);
        }
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) values.push_back(long(rng() >> (rng() % 64)) * (i % 2 ? 1 : -1));
    for (long v : values) {
        char want[32], got[48];
        std::snprintf(want, sizeof want, "%ld", v);
        char* end = drv_put_long(got, v);
        *end = 0;
        ASSERT_STREQ(got, want);
    }
}

// A command built in place is sent as drv_sendf would send its text; an
// empty one is not sent.
TEST_F(DrvPair, CommandsBuiltInPlaceAreThePrintfForm)
{
    plotter("CMDLANGUAGE=1\nRESOLUTION=40");
    const long values[][2] = {{0, 7}, {-9, 10}, {123456, -99}, {LONG_MAX, LONG_MIN}};
    for (const auto& v : values) {
        take();
        char want[64];
        std::snprintf(want, sizeof want, "%c%ld%c%ld\r", 'X', v[0], 'Y', v[1]);
        char* c = plot_job().cmd;
        *c++ = 'X';
        c = drv_put_long(c, v[0]);
        *c++ = 'Y';
        c = drv_put_long(c, v[1]);
        *c++ = '\r';
        EXPECT_EQ(drv_send_cmd(c), int(std::strlen(want)));
        EXPECT_EQ(take(), want);
    }
    EXPECT_EQ(drv_send_cmd(plot_job().cmd), 0);
    EXPECT_EQ(take(), "");
}

}  // namespace
