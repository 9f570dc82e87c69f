// The preview of a symbol dialog for a logo that keeps its outline in
// vector objects (layout 0x500, as an imported drawing is stored): the
// picture stored in its file is shown, fitted into the control shrunk by 2
// pixels as every preview area fits a picture, and a cross where that
// picture cannot be read. The logos are made with the program's own
// writers; the control is an offscreen image read back pixel by pixel.
#include "../support/font_fixture.h"

#include "core/colour.h"
#include "exchange/logo.h"
#include "fonts/fontpreview.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/draw/dc.h"
#include "render/bitmaps/bmpimage.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace font_test;

class LogoPreview : public LayerFontEnv {
  protected:
    // A black L 60 x 40 mm: a bar 20 wide up the left side and one 15 high
    // along the foot, so that the top right is empty.
    static OutlineContainer* letter_l()
    {
        OutlineContainer* c = cnta_new(1);
        PathLayer* l = layr_new(1);
        int32_t black = 0;
        ColorSpec colour{};
        col_rgb_to_cmyk(&black, &colour);
        layr_set_colour(l, &colour);
        PointPool* p = pool_new(7);
        for (PathPoint q : std::vector<PathPoint>{
                 {1, 0, 0}, {2, 60, 0}, {2, 60, 15}, {2, 20, 15}, {2, 20, 40}, {2, 0, 40}, {2, 0, 0}})
            pool_append_point(p, &q);
        layr_append_pool(l, &p);
        cnta_append_layer(c, &l);
        return c;
    }
};

struct Pixels {
    DrawDC* dc;
    bool inked(int x, int y) const
    {
        cairo_surface_t* s = dc_surface(dc);
        const uint32_t v = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                             y * cairo_image_surface_get_stride(s))[x];
        return (v & 0xFFFFFF) != 0xFFFFFF;
    }
    // Ink within a pixel of (x, y).
    bool inked_near(int x, int y) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (inked(x + dx, y + dy)) return true;
        return false;
    }
};

TEST_F(LogoPreview, ALogoOfObjectsShowsItsStoredPictureOrACross)
{
    char dir[FONT_DIRNAME_MAX + 1] = "";
    ASSERT_EQ(font_default_dir(FONT_LIST_LOGOS, dir), 0);
    struct Case {
        const char* what;
        const char* name;
        bool with_picture;
    } cases[] = {{"the picture stored behind the objects", "LFORM", true}, {"no picture in the file", "LBARE", false}};
    // The control: 200 x 150 pixels at 10, 10 of a larger image.
    const RCT control{10, 10, 160, 210};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutlineContainer* l = letter_l();
        std::string path;
        ASSERT_EQ(logo_write_objects(l, c.name, dir, &path), 0);
        if (c.with_picture) logo_preview_from_objects(l, path.c_str(), 150, 100, 0);
        cnta_free(l);
        char name[64];
        std::snprintf(name, sizeof name, "%s", c.name);
        FontHandle* h = font_open(FONT_LIST_LOGOS, name, dir, 0);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(font_has_preview(h));
        std::unique_ptr<DrawDC, void (*)(DrawDC*)> kept(dc_create_memory(220, 170), dc_free);
        DrawDC* dc = kept.get();
        ASSERT_NE(dc, nullptr);
        font_draw_preview_dc(dc, control, h, "A", 3);
        font_close(h);
        cairo_surface_flush(dc_surface(dc));
        const Pixels px{dc};
        // The ink's box within the control.
        int left = 1000, top = 1000, right = -1, bottom = -1;
        for (int y = control.top; y < control.bottom; ++y)
            for (int x = control.left; x < control.right; ++x)
                if (px.inked(x, y)) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, left) << "nothing drawn into the control";
        for (int y = 0; y < 170; ++y)
            for (int x = 0; x < 220; ++x)
                if (x < control.left || x >= control.right || y < control.top || y >= control.bottom) {
                    ASSERT_FALSE(px.inked(x, y)) << "ink outside the control at " << x << ", " << y;
                }
        const double w = right - left + 1, hgt = bottom - top + 1;
        if (c.with_picture) {
            // The L as drawn into the area every preview gives a picture
            // of its size, its bars inked, its empty top right white.
            int fit[4];
            bmp_preview_fit(control.right - control.left - 4, control.bottom - control.top - 4, 150, 100, fit);
            EXPECT_NEAR(left, control.left + fit[0], 2);
            EXPECT_NEAR(top, control.top + fit[1], 2);
            EXPECT_NEAR(w, fit[2], 4);
            EXPECT_NEAR(hgt, fit[3], 4);
            EXPECT_TRUE(px.inked(left + int(w * 0.15), top + int(hgt * 0.3))) << "the upright bar";
            EXPECT_TRUE(px.inked(left + int(w * 0.8), top + int(hgt * 0.85))) << "the foot";
            EXPECT_FALSE(px.inked(left + int(w * 0.75), top + int(hgt * 0.3))) << "the empty top right";
        } else {
            // Two lines from corner to corner of the control shrunk by 2
            // pixels on each side.
            const int iw = control.right - control.left - 4, ih = control.bottom - control.top - 4;
            EXPECT_NEAR(w, iw, 1);
            EXPECT_NEAR(hgt, ih, 1);
            EXPECT_NEAR(left, control.left + 2, 1);
            EXPECT_NEAR(top, control.top + 2, 1);
            for (double t : {0.1, 0.3, 0.5, 0.7, 0.9}) {
                const int x = control.left + 2 + int(t * iw), dy = int(t * ih);
                EXPECT_TRUE(px.inked_near(x, control.top + 2 + dy)) << "the falling diagonal at " << t;
                EXPECT_TRUE(px.inked_near(x, control.top + 2 + ih - dy)) << "the rising diagonal at " << t;
            }
            EXPECT_FALSE(px.inked(control.left + 100, control.top + 20)) << "between the lines";
        }
    }
}

}  // namespace
