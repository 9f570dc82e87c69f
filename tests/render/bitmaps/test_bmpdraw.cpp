// Displaying images on device contexts: mirroring by reversed rectangles,
// world rectangles clipped to the client area, transparent copies and the
// alignment of bitmaps.
#include "img_fixture.h"

#include "platform/draw/dc.h"
#include "render/bitmaps/bmpimage.h"
#include "ui/doccontext.h"

#include <gtest/gtest.h>

using namespace bmp_test;

namespace {

// A 2 x 2 image: red, green on top; blue, yellow below.
ImageHandle four_colours()
{
    ImageHandle h = bmp_create_blank(2, 2, 24);
    auto* px = const_cast<uint8_t*>(IMG_bitmap_info(h, nullptr, nullptr, nullptr)) + 40;
    const uint32_t bottom[2] = {0x0000FF, 0xFFFF00}, top[2] = {0xFF0000, 0x00FF00};
    for (int x = 0; x < 2; x++)
        for (int i = 0; i < 3; i++) {
            px[3 * x + i] = uint8_t(bottom[x] >> (8 * i));  // stored first: the bottom row
            px[8 + 3 * x + i] = uint8_t(top[x] >> (8 * i));
        }
    return h;
}

uint32_t at(DrawDC* dc, int x, int y)
{
    cairo_surface_t* s = dc_surface(dc);
    cairo_surface_flush(s);
    const unsigned char* row = cairo_image_surface_get_data(s) + size_t(y) * size_t(cairo_image_surface_get_stride(s));
    uint32_t px;
    std::memcpy(&px, row + 4 * x, 4);
    return px & 0xFFFFFF;
}

class BmpDraw : public testing::Test {
  protected:
    void SetUp() override { dc = dc_create_memory(100, 80); }
    void TearDown() override
    {
        dc_free(dc);
        EXPECT_EQ(IMG_count(), 0);
    }
    DrawDC* dc = nullptr;
};

TEST_F(BmpDraw, ReversedRectanglesMirror)
{
    struct {
        RCT rect;  // top, left, bottom, right
        uint32_t top_left, bottom_right;
    } cases[] = {
        {{0, 0, 20, 20}, 0xFF0000, 0xFFFF00},
        {{0, 20, 20, 0}, 0x00FF00, 0x0000FF},  // right to left
        {{20, 0, 0, 20}, 0x0000FF, 0x00FF00},  // bottom to top
        {{20, 20, 0, 0}, 0xFFFF00, 0xFF0000},  // both
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rect.left);
        ImageHandle h = four_colours();
        dc_fill_white(dc);
        EXPECT_EQ(bmp_display(dc, &c.rect, h, 0), 1);
        EXPECT_EQ(at(dc, 2, 2), c.top_left);
        EXPECT_EQ(at(dc, 17, 17), c.bottom_right);
        EXPECT_EQ(at(dc, 25, 5), 0xFFFFFFu);  // inside the normalised rectangle only
        bmp_free(h);
    }
    EXPECT_EQ(bmp_display(nullptr, &cases[0].rect, 0, 0), 0);
}

TEST_F(BmpDraw, WorldRectangles)
{
    DocRecord doc{};
    doc.view.scale_x = doc.view.scale_y = 2.0;
    doc.view.client_rect = RCT{10, 10, 70, 90};
    ImageHandle h = four_colours();
    // pixels x = 2 wx + 10, y = 70 - 2 wy
    DRect inside{30, 5, 10, 25};  // x 20..60, y 10..50
    EXPECT_EQ(bmp_display_world(&doc, dc, h, &inside, 0), 1);
    EXPECT_EQ(at(dc, 21, 11), 0xFF0000u);
    EXPECT_EQ(at(dc, 58, 48), 0xFFFF00u);
    // wholly outside the client area: nothing
    dc_fill_white(dc);
    DRect outside{30, 50, 10, 70};  // x 110..150
    EXPECT_EQ(bmp_display_world(&doc, dc, h, &outside, 0), 0);
    for (int x = 0; x < 100; x += 7) EXPECT_EQ(at(dc, x, 30), 0xFFFFFFu);
    // many times larger than the client area: only the visible part, and
    // nothing outside the client area
    DRect huge{1e6, -1e6, -1e6 + 60, 1e6 - 40};  // the middle of the image near client pixel (50, 40)
    EXPECT_EQ(bmp_display_world(&doc, dc, h, &huge, 0), 1);
    EXPECT_EQ(at(dc, 5, 5), 0xFFFFFFu);  // outside the client area
    EXPECT_EQ(at(dc, 95, 75), 0xFFFFFFu);
    EXPECT_NE(at(dc, 50, 40), 0xFFFFFFu);
    // zoomed into a single image pixel: it fills the client area
    DRect zoomed{1e5, 0, -1e5, 2e5};
    dc_fill_white(dc);
    EXPECT_EQ(bmp_display_world(&doc, dc, h, &zoomed, 0), 1);
    EXPECT_EQ(at(dc, 10, 10), 0xFF0000u);
    EXPECT_EQ(at(dc, 89, 69), 0xFF0000u);
    // beyond the 32-bit range the visible part is cropped out first: here
    // less than one image pixel, so nothing
    DRect beyond{1e12, -1e12, -1e12, 1e12};
    dc_fill_white(dc);
    EXPECT_EQ(bmp_display_world(&doc, dc, h, &beyond, 0), 0);
    EXPECT_EQ(at(dc, 50, 40), 0xFFFFFFu);
    // reversed world edges mirror the image
    DRect reversed{10, 25, 30, 5};
    dc_fill_white(dc);
    bmp_display_world(&doc, dc, h, &reversed, 0);
    EXPECT_EQ(at(dc, 21, 11), 0xFFFF00u);
    bmp_free(h);
}

TEST_F(BmpDraw, TransparentColourLetsTheDestinationThrough)
{
    DrawDC* src = dc_create_memory(10, 10);
    dc_fill(src, 0xFF00FF);  // the transparent colour everywhere ...
    RCT centre{3, 3, 7, 7};
    ImageHandle h = four_colours();
    bmp_display(src, &centre, h, 0);  // ... but in the middle
    dc_fill(dc, 0x123456);
    EXPECT_EQ(bmp_blt_transparent(dc, 20, 20, 10, 10, src, 0, 0, 0xFF00FF), 1);
    EXPECT_EQ(at(dc, 21, 21), 0x123456u);
    EXPECT_EQ(at(dc, 23, 23), 0xFF0000u);
    EXPECT_EQ(at(dc, 26, 26), 0xFFFF00u);
    EXPECT_EQ(at(dc, 31, 31), 0x123456u);
    bmp_free(h);
    dc_free(src);
}

TEST_F(BmpDraw, BitmapAlignment)
{
    DrawDC* bitmap = dc_create_memory(10, 6);
    dc_fill(bitmap, 0x00FF00);
    struct {
        int flags, x, y;
        int left, top;  // where the bitmap lands in the 100 x 80 context
    } cases[] = {
        {0, 30, 30, 0, 0},
        {BMP_AT_POSITION, 30, 40, 30, 40},
        {BMP_CENTRE_H | BMP_CENTRE_V, 0, 0, 45, 37},
        {BMP_ALIGN_RIGHT | BMP_ALIGN_BOTTOM, 0, 0, 90, 74},
        {BMP_FROM_POSITION | BMP_ALIGN_RIGHT, -5, 3, 85, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        dc_fill_white(dc);
        EXPECT_EQ(bmp_draw_hbitmap(dc, bitmap, BMP_OPAQUE, c.flags, c.x, c.y), 1);
        EXPECT_EQ(at(dc, c.left, c.top), 0x00FF00u);
        EXPECT_EQ(at(dc, c.left + 9, c.top + 5), 0x00FF00u);
        if (c.left > 0) {
            EXPECT_EQ(at(dc, c.left - 1, c.top), 0xFFFFFFu);
        }
    }
    // with a transparent colour the bitmap's pixels of that colour vanish
    dc_fill_white(dc);
    bmp_draw_hbitmap(dc, bitmap, 0x00FF00, BMP_AT_POSITION, 0, 0);
    EXPECT_EQ(at(dc, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(bmp_draw_resource(dc, 987654, BMP_OPAQUE, 0, 0, 0), 0);  // no such resource
    dc_free(bitmap);
}

}  // namespace
