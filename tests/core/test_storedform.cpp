// A record's stored form through one layout: the bytes each field type
// takes, their order, and the values read back from bytes made by hand.
#include "core/storedform.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Has one field for each stored type that the layout below covers.
struct Probe {
    int16_t small = 0;
    uint16_t word = 0;
    int32_t big = 0;
    uint32_t flags = 0;
    float size = 0;
};

// One layout serves both directions, so writing and reading cannot drift apart in their offsets. P
// is const when StoredPut writes a record and plain when StoredGet fills one. Bytes 0, 13, 18 and
// 19 belong to no field.
template <class Io, class P>
void probe_layout(Io& io, P& p)
{
    io.at(1, p.small);
    io.at(3, p.word);
    io.at(5, p.big);
    io.at(9, p.flags);
    io.at(14, p.size);
}

TEST(StoredForm, FieldsTakeTheirWidthsLittleEndianAndLeaveTheRest)
{
    const Probe p{-2, 0xABCD, -70000, 0x80000001u, 1.5f};
    std::array<uint8_t, 20> b;
    // The filler shows the bytes that no field may touch. -70000 is 0xFFFEEE90, stored as 90 EE FE
    // FF, so the EE at index 6 is data and not filler.
    b.fill(0xEE);
    StoredPut put{b.data()};
    probe_layout(put, p);
    // 1.5f is 0x3FC00000.
    const std::array<uint8_t, 20> want = {0xEE, 0xFE, 0xFF, 0xCD, 0xAB, 0x90, 0xEE, 0xFE, 0xFF, 0x01,
                                          0x00, 0x00, 0x80, 0xEE, 0x00, 0x00, 0xC0, 0x3F, 0xEE, 0xEE};
    EXPECT_EQ(b, want);
}

TEST(StoredForm, ValuesComeBackWithTheirSigns)
{
    const struct {
        const char* name;
        Probe p;
    } cases[] = {
        {"negative", {-32768, 0xFFFF, INT32_MIN, 0xFFFFFFFFu, -0.25f}},
        {"positive", {32767, 1, INT32_MAX, 0, 3.0e38f}},
        {"zero", {0, 0, 0, 0, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<uint8_t, 20> b{};
        StoredPut put{b.data()};
        probe_layout(put, c.p);
        // Starts with values that occur at the same field in none of the zero cases, so a field
        // that is not read shows up.
        Probe got{1, 2, 3, 4, 5};
        StoredGet get{b.data()};
        probe_layout(get, got);
        EXPECT_EQ(got.small, c.p.small);
        EXPECT_EQ(got.word, c.p.word);
        EXPECT_EQ(got.big, c.p.big);
        EXPECT_EQ(got.flags, c.p.flags);
        // Compares the bits, which also tells 0.0 from -0.0; == would not.
        EXPECT_EQ(std::memcmp(&got.size, &c.p.size, sizeof got.size), 0);
    }
}

}  // namespace
