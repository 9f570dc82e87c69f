/*
 * Checks a most-recently-used list and two converters from foreign floating-point formats to
 * double. The list tests mostly store single characters, so a whole list can be read as a string
 * with the newest entry first. Their fixture starts the list module before each test and shuts it
 * down afterwards, checking that the array module and the registry are gone. The number tests feed
 * hand-made byte patterns to the converters, and the last one compares random doubles with the
 * machine's own extended format.
 */
#include "core/mru.h"
#include "core/numfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

// Gives 0 for equal characters, which is how the list recognises an entry it already holds.
int same_char(const void* a, const void* b)
{
    return *static_cast<const char*>(a) - *static_cast<const char*>(b);
}

class Mru : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(list_mru_init(), 0); }
    // The tests leave most lists undestroyed, so list_mru_exit has to free them; both pointers
    // must be null afterwards.
    void TearDown() override
    {
        EXPECT_EQ(list_mru_exit(), 0);
        EXPECT_EQ(arry_get_module(), nullptr);
        EXPECT_EQ(list_get_registry(), nullptr);
    }
    // Works for lists with one-byte entries, at most 16 of them. An error code is negative and
    // becomes an empty string, as a cast to size_t would turn it into a huge length.
    static std::string contents(const MruList* m)
    {
        char buf[16] = {};
        int n = list_mru_get(m, buf, 16);
        return std::string(buf, size_t(n > 0 ? n : 0));
    }
    // Touches the characters from left to right, so the last one ends up in front: "CBA" gives
    // "ABC".
    static void touch(MruList* m, const char* keys)
    {
        for (; *keys; ++keys) ASSERT_EQ(list_mru_touch(m, keys), 0);
    }
};

}  // namespace

TEST_F(Mru, TouchMovesUpOrPushesTheOldestOut)
{
    MruList* m = list_mru_create(1, 3, same_char);
    ASSERT_NE(m, nullptr);
    touch(m, "CBA");
    EXPECT_EQ(contents(m), "ABC");
    // D is new and the list is full at 3, so C, the oldest, drops out.
    touch(m, "D");
    EXPECT_EQ(contents(m), "DAB");
    // B is already present: it moves to the front, D and A shift back by one, and nothing is lost.
    touch(m, "B");
    EXPECT_EQ(contents(m), "BDA");
    touch(m, "B");
    EXPECT_EQ(contents(m), "BDA");
    EXPECT_EQ(list_mru_count(m, MRU_COUNT_ENTRIES), 3);
    EXPECT_EQ(list_mru_count(m, 2), 0);
    EXPECT_EQ(list_mru_touch(nullptr, "A"), -1);
}

TEST_F(Mru, GetCopiesAndZeroesAtMostTheMaximum)
{
    // Entries are 2 bytes here, so touching "a" stores the letter together with its terminating
    // zero.
    MruList* m = list_mru_create(2, 3, nullptr);  // bytewise comparison
    touch(m, "a");
    char buf[10];
    std::memset(buf, 'x', sizeof buf);
    // Five entries are asked for but the list holds at most 3, so 3 * 2 = 6 bytes are written and
    // the last four keep their 'x'. The result counts the one real entry.
    EXPECT_EQ(list_mru_get(m, buf, 5), 1);
    EXPECT_EQ(std::string(buf, 10), std::string("a\0\0\0\0\0xxxx", 10));
    EXPECT_EQ(list_mru_get(nullptr, buf, 1), -1);
    EXPECT_EQ(list_mru_get(m, nullptr, 1), -2);
}

TEST_F(Mru, SetStoresFromTheFrontAndKeepsTheRest)
{
    MruList* m = list_mru_create(1, 4, same_char);
    touch(m, "DCBA");
    // The list was "ABCD"; two new entries replace A and B, while C and D keep their places.
    EXPECT_EQ(list_mru_set(m, "xy", 2), 0);
    EXPECT_EQ(contents(m), "xyCD");
    EXPECT_EQ(list_mru_set(m, "123456", 6), 0);  // never past the maximum
    EXPECT_EQ(contents(m), "1234");
    EXPECT_EQ(list_mru_set(nullptr, "x", 1), -1);
    EXPECT_EQ(list_mru_set(m, nullptr, 1), -2);
}

TEST_F(Mru, DestroyAndExitFreeTheTables)
{
    MruList* a = list_mru_create(8, 5, nullptr);
    list_mru_create(4, 2, nullptr);  // left for the exit
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(list_mru_destroy(a), 0);
    EXPECT_EQ(list_mru_destroy(nullptr), -1);
    EXPECT_EQ(list_mru_create(4, 0, nullptr), nullptr);
}

// A plain TEST, so list_mru_init has not run. A null list then gives 0, not the -1 seen with the
// module started.
TEST(MruModule, WithoutRegistry)
{
    EXPECT_EQ(list_mru_create(4, 4, nullptr), nullptr);
    char buf[4];
    EXPECT_EQ(list_mru_get(nullptr, buf, 1), 0);
    EXPECT_EQ(list_mru_set(nullptr, buf, 1), 0);
    EXPECT_EQ(list_mru_destroy(nullptr), 0);
    EXPECT_EQ(list_mru_exit(), 0);
}

TEST(NumberFormats, MicrosoftBinarySingle)
{
    // The last byte is the exponent, with 0x81 standing for 2^0, and the top bit of the third byte
    // is the sign. For 10.0, 0x20 adds a quarter to the implied 1 and 0x84 scales by 2^3: 1.25 *
    // 8.
    struct Case {
        uint8_t b[4];
        double want;
    } cases[] = {
        {{0x00, 0x00, 0x00, 0x81}, 1.0},
        {{0x00, 0x00, 0x80, 0x81}, -1.0},
        {{0x00, 0x00, 0x00, 0x83}, 4.0},
        {{0x00, 0x00, 0x00, 0x80}, 0.5},
        {{0x00, 0x00, 0x20, 0x84}, 10.0},
        {{0xCD, 0xCC, 0x4C, 0x7D}, double(0.1f)},
        {{0xFF, 0xFF, 0xFF, 0x00}, 0.0},  // exponent 0 is zero, whatever else
        {{0x12, 0x34, 0x80, 0x00}, 0.0},
        {{0xFF, 0xFF, 0x7F, 0xFF}, double(std::ldexp(1.0f - std::ldexp(1.0f, -24), 127))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sys_mbf_to_double(c.b), c.want)
            << std::hex << int(c.b[0]) << ' ' << int(c.b[1]) << ' ' << int(c.b[2]) << ' ' << int(c.b[3]);
}

TEST(NumberFormats, BigEndianExtendedVectors)
{
    // Sign and 15-bit exponent come first, then two ignored bytes, then the mantissa with its
    // leading 1 stored. For -3.0, 0xC000 is the sign with exponent 2^1 and 0xC0 is 1.5.
    struct Case {
        uint8_t b[12];
        double want;
    } cases[] = {
        {{0x3F, 0xFF, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1.0},
        {{0x40, 0x0F, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0}, 65536.0},
        {{0xC0, 0x00, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0}, -3.0},
        {{0x00, 0x00, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0.0},
        {{0x00, 0x00, 0xAB, 0xCD, 0xFF, 0, 0, 0, 0, 0, 0, 1}, 0.0},
        // the mantissa bits beyond a double's are cut, not rounded
        {{0x3F, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 2.0 - std::ldexp(1.0, -52)},
        {{0x7F, 0xFF, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0}, HUGE_VAL},
        {{0x7F, 0x00, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0}, HUGE_VAL},  // beyond a double's range
    };
    for (const Case& c : cases) {
        // A start value that no case expects, so a converter that writes nothing is noticed.
        double d = 12345.0;
        sys_be_extended_to_double(c.b, &d);
        EXPECT_EQ(d, c.want);
    }
    // 0x3BCD is 1074 below the bias 0x3FFF. The result is the smallest subnormal double and must
    // not become zero.
    const uint8_t tiny[12] = {0x3B, 0xCD, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0};  // 2^-1074
    double d = 0;
    sys_be_extended_to_double(tiny, &d);
    EXPECT_EQ(d, std::ldexp(1.0, -1074));
}

// The x86 long double is the same 80-bit extended real, stored
// little-endian: every double, widened by the compiler, must come back.
TEST(NumberFormats, BigEndianExtendedAgainstTheMachinesOwn)
{
    if (std::numeric_limits<long double>::digits != 64) GTEST_SKIP() << "no 80-bit long double";
    // The fixed seed makes each run test the same numbers.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = rng();
        double want;
        std::memcpy(&want, &bits, sizeof want);
        if (!std::isfinite(want)) continue;
        const long double wide = want;
        uint8_t le[16] = {};
        // Only 10 bytes carry the value; the rest of a long double is padding.
        std::memcpy(le, &wide, 10);
        uint8_t be[12] = {le[9], le[8], 0, 0, le[7], le[6], le[5], le[4], le[3], le[2], le[1], le[0]};
        double got = 0;
        sys_be_extended_to_double(be, &got);
        // Zeros compare by value, so the sign of a zero does not matter here; normal numbers must
        // match bit for bit.
        if (std::fpclassify(want) == FP_SUBNORMAL || want == 0.0) {
            EXPECT_EQ(got, want) << i;
        } else {
            ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << want;
        }
    }
}
