// Device contexts on cairo: the transparent copy of offscreen images and
// their pixels in and out.
#include "platform/draw/dc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

uint32_t at(DrawDC* dc, int h, int v)
{
    std::vector<uint32_t> bits(dc_bits_size(dc) / 4);
    dc_get_bits(dc, bits.data(), dc_bits_size(dc));
    return bits[size_t(v) * size_t(dc_width(dc)) + size_t(h)] & 0xFFFFFF;
}

// A 4 x 3 image: white, with a red pixel at (1, 1) and a black one at (3, 2).
DrawDC* sprite()
{
    DrawDC* s = dc_create_memory(4, 3);
    std::vector<uint32_t> bits(12, 0xFFFFFF);
    bits[1 * 4 + 1] = 0xFF0000;
    bits[2 * 4 + 3] = 0x000000;
    EXPECT_EQ(dc_set_bits(s, bits.data(), bits.size() * 4), 0);
    return s;
}

TEST(DrawDc, OnlyTheNonWhitePixelsOfACopyReachTheTarget)
{
    struct Case {
        int h, v;  // where the sprite goes
        std::vector<std::pair<std::pair<int, int>, uint32_t>> want;
    } cases[] = {
        {0, 0, {{{1, 1}, 0xFF0000}, {{3, 2}, 0x000000}, {{0, 0}, 0x00FF00}, {{2, 1}, 0x00FF00}}},
        {5, 4, {{{6, 5}, 0xFF0000}, {{8, 6}, 0x000000}, {{5, 4}, 0x00FF00}}},
        {-1, -1, {{{0, 0}, 0xFF0000}, {{2, 1}, 0x000000}, {{1, 1}, 0x00FF00}}},  // clipped at the edges
        {8, 6, {{{9, 7}, 0xFF0000}}},                                            // half outside
    };
    for (const Case& c : cases) {
        DrawDC* target = dc_create_memory(10, 8);
        const DcPoint fill[] = {{0, 0}, {9, 0}, {9, 7}, {0, 7}};
        const int counts[] = {4};
        dc_poly_polyline(target, fill, counts, 1, true, 0x00FF00, 0x00FF00);
        DrawDC* s = sprite();
        dc_copy_transparent(target, c.h, c.v, s);
        for (const auto& [pos, colour] : c.want)
            EXPECT_EQ(at(target, pos.first, pos.second), colour) << c.h << "," << c.v;
        dc_free(s);
        dc_free(target);
    }
}

TEST(DrawDc, PixelsGoInAndOutOnlyAtTheirSize)
{
    DrawDC* dc = dc_create_memory(3, 2);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc_bits_per_pixel(dc), 32);
    EXPECT_EQ(dc_bits_size(dc), 24u);
    std::vector<uint32_t> bits(6);
    EXPECT_EQ(dc_get_bits(dc, bits.data(), 20), -20);
    EXPECT_EQ(dc_set_bits(dc, bits.data(), 28), -20);
    EXPECT_EQ(dc_get_bits(dc, bits.data(), 24), 0);
    for (uint32_t b : bits) EXPECT_EQ(b & 0xFFFFFF, 0xFFFFFFu) << "a new image is white";
    EXPECT_EQ(dc_resize(dc, 5, 5), 0);
    EXPECT_EQ(dc_bits_size(dc), 100u);
    EXPECT_EQ(dc_resize(dc, 0, 5), -10);
    EXPECT_EQ(dc_create_memory(0, 4), nullptr);
    EXPECT_EQ(dc_for_window(NULL_WIN), nullptr);
    EXPECT_EQ(dc_poly_polyline(nullptr, nullptr, nullptr, 0, false, 0, 0), -10);
    dc_free(dc);
}

TEST(DrawDc, FarCoordinatesDrawWithoutHarm)
{
    DrawDC* dc = dc_create_memory(20, 20);
    const DcPoint line[] = {{-2000000000, 10}, {2000000000, 10}};
    const int counts[] = {2};
    EXPECT_EQ(dc_poly_polyline(dc, line, counts, 1, false, 0, 0xFF0000), 0);
    EXPECT_EQ(at(dc, 10, 10), 0xFF0000u);
    const DcPointF nan_line[] = {{0.0f / 0.0f, 5}, {15, 5}};
    EXPECT_EQ(dc_poly_polyline_f(dc, nan_line, counts, 1, false, 0, 0x0000FF), 0);
    dc_free(dc);
}

}  // namespace
