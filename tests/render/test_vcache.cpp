// The screen view cache: object rectangles clipped to the client area, the
// offscreen image of raster painters copied to the window in bands, the
// mask painted in the object's colour, and the per-object records.
#include "render_fixture.h"
#include "tests/support/files.h"

#include "core/ini.h"
#include "platform/draw/dc.h"
#include "render/bitmaps/bmpimage.h"
#include "render/vcache.h"
#include "render/vcache_store.h"

#include <fstream>
#include <string>

using namespace render_test;

namespace {

class VcacheTest : public RenderTest {
  protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        std::string tmpl = test_files::temp_root() + "/morvek-vcache-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        settings("");
        open_window();
        clear_window();
        doc.view_flags = VIEW_CACHE;
    }
    void TearDown() override
    {
        vcache_exit();
        vcache_store_exit();
        ini_free_file();
        std::system(("rm -rf '" + dir + "'").c_str());
        RenderTest::TearDown();
    }
    void settings(const std::string& keys)
    {
        std::ofstream(dir + "/MORVEK7.INI") << "[Morvek]\n" << keys;
        ASSERT_EQ(ini_set_file((dir + "/MORVEK7.INI").c_str()), 0);
        vcache_exit();
        ASSERT_EQ(vcache_init(), 0);
    }
    // A raster object over the world box (millimetres; 4 pixels each, the
    // window's bottom at y 0).
    static void place(DocObject* obj, double left, double bottom, double right, double top, bool raster)
    {
        obj->bbox = DRect{top, left, bottom, right};
        obj->flags2 = raster ? uint32_t(OBJF2_CACHE_EXACT) : 0u;
    }
    // An image of two pixels side by side.
    static ImageHandle two_colours(uint32_t left_rgb, uint32_t right_rgb)
    {
        ImageHandle h = bmp_create_blank(2, 1, 24);
        auto* px = const_cast<uint8_t*>(IMG_bitmap_info(h, nullptr, nullptr, nullptr)) + 40;
        for (int i = 0; i < 3; i++) {
            px[i] = uint8_t(left_rgb >> (8 * i));
            px[3 + i] = uint8_t(right_rgb >> (8 * i));
        }
        return h;
    }
    std::string dir;
};

TEST_F(VcacheTest, BandsOfTheCopy)
{
    struct {
        int height, band;
        std::vector<int> rows;
    } cases[] = {{40, 16, {16, 16, 8}}, {40, 0, {40}}, {40, 64, {40}},
                 {40, 40, {40}},        {0, 16, {}},   {5, 1, {1, 1, 1, 1, 1}}};
    for (const auto& c : cases) EXPECT_EQ(vcache_band_rows(c.height, c.band), c.rows) << c.height << "/" << c.band;
}

// A raster painter draws into the object's offscreen image; the end of the
// object copies the visible part into the window, for every band setting.
TEST_F(VcacheTest, RasterObjectIsCopiedClippedToTheClientArea)
{
    for (const char* band : {"0", "16", "64", "-5"}) {
        SCOPED_TRACE(band);
        settings(std::string("SCREEN_BAND=") + band + "\n");
        clear_window();
        TestObject o(nullptr);
        place(o.obj, -10, 35, 20, 60, true);  // pixels: left -40, right 80, top 60, bottom 160
        ASSERT_EQ(vcache_attach(&doc, o.obj), 0);
        ImageHandle img = two_colours(0xFF0000, 0x0000FF);
        ASSERT_EQ(vcache_begin_view(&doc), 0);
        ASSERT_EQ(vcache_begin_object(&doc, o.obj), 0);
        const ScreenCacheRecord* rec = o.obj->screen_cache;
        EXPECT_EQ(rec->rect.left, 0);  // clipped
        EXPECT_EQ(rec->rect.right, 80);
        EXPECT_EQ(rec->rect.top, 60);
        EXPECT_EQ(rec->rect.bottom, 160);
        EXPECT_TRUE(rec->flags & SCREEN_CACHE_WIDE);
        RCT r{60, -40, 160, 80};
        EXPECT_EQ(bmp_draw_dc(&doc, img, &r, nullptr, 0), 0);
        EXPECT_EQ(pixel(10, 70), 0xFFFFFFu);  // nothing in the window yet
        ASSERT_EQ(vcache_end_object(&doc, o.obj, 0), 0);
        EXPECT_EQ(pixel(10, 70), 0xFF0000u);   // image x (10 + 40) / 120: the left pixel
        EXPECT_EQ(pixel(70, 159), 0x0000FFu);  // the right pixel, last row
        EXPECT_EQ(pixel(85, 100), 0xFFFFFFu);  // right of the object
        EXPECT_EQ(pixel(40, 161), 0xFFFFFFu);  // below it
        EXPECT_EQ(vcache_end_view(&doc), 0);
        EXPECT_EQ(vcache_detach(&doc, o.obj), 0);
        bmp_free(img);
    }
}

// Other objects: what is drawn offscreen (set bits) is painted in the
// object's colour, the rest of the window stays as it was.
TEST_F(VcacheTest, MaskIsPaintedInTheObjectsColour)
{
    doc.draw_mode = DRAW_FILLED;
    TestObject o(nullptr, 0x00A000);
    place(o.obj, 10, 10, 20, 20, false);  // pixels 40..80 x 220..260, widened by 1 and 2
    ASSERT_EQ(vcache_attach(&doc, o.obj), 0);
    cairo_t* cr = cairo_create(xvt_win_surface(win));
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 30, 200, 100, 100);
    cairo_fill(cr);
    cairo_destroy(cr);
    ASSERT_EQ(vcache_begin_view(&doc), 0);
    ASSERT_EQ(vcache_begin_object(&doc, o.obj), 0);
    EXPECT_EQ(o.obj->screen_cache->rect.left, 39);
    EXPECT_EQ(o.obj->screen_cache->rect.bottom, 262);
    RCT r{230, 50, 240, 60};
    DrawDC* off = vcache_target_dc(&r);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(r.left, 11);  // moved into the offscreen image
    EXPECT_EQ(r.top, 11);
    const DcPoint square[] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    const int counts[] = {4};
    dc_poly_polyline(off, square, counts, 1, true, 0xFFFFFF, 0xFFFFFF);
    ASSERT_EQ(vcache_end_object(&doc, o.obj, 0), 0);
    EXPECT_EQ(pixel(55, 235), 0x00A000u);  // drawn: the object's colour
    EXPECT_EQ(pixel(45, 225), 0xFF0000u);  // inside the rectangle, not drawn: kept
    EXPECT_EQ(pixel(20, 235), 0xFFFFFFu);
    EXPECT_EQ(vcache_end_view(&doc), 0);
    EXPECT_EQ(vcache_detach(&doc, o.obj), 0);
}

TEST_F(VcacheTest, TargetOutsideAnObjectIsTheWindow)
{
    EXPECT_EQ(vcache_target_dc(nullptr), nullptr);  // no view
    ASSERT_EQ(vcache_begin_view(&doc), 0);
    EXPECT_EQ(vcache_begin_view(&doc), -1);
    DrawDC* t = vcache_target_dc(nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(dc_surface(t), xvt_win_surface(win));
    RCT r{1, 2, 3, 4};
    EXPECT_EQ(vcache_target_dc(&r), t);  // no object: the rectangle stays
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(vcache_end_view(&doc), 0);
    EXPECT_EQ(vcache_end_view(&doc), -1);
}

TEST_F(VcacheTest, RecordsAndTheirQueries)
{
    TestObject a(nullptr), b(nullptr);
    EXPECT_EQ(vcache_attach(nullptr, a.obj), -1);
    EXPECT_EQ(vcache_attach(&doc, nullptr), -2);
    EXPECT_EQ(vcache_draw_cached(&doc, a.obj), -3);
    EXPECT_EQ(vcache_detach(&doc, a.obj), -3);
    ASSERT_EQ(vcache_attach(&doc, a.obj), 0);
    ASSERT_EQ(vcache_attach(&doc, b.obj), 0);
    EXPECT_EQ(vcache_draw_cached(&doc, a.obj), 1);
    EXPECT_EQ(vcache_draw_cached(nullptr, a.obj), -1);
    EXPECT_EQ(vcache_draw_cached(&doc, nullptr), -2);
    EXPECT_EQ(vcache_begin_object(nullptr, a.obj), -10);
    EXPECT_EQ(vcache_end_object(nullptr, a.obj, 0), -10);
    EXPECT_EQ(vcache_invalidate(nullptr, nullptr), -10);
    EXPECT_EQ(vcache_scroll(nullptr, nullptr, 1, 1), -10);

    // saved records come back in list order
    doc.first_object = a.obj;
    a.obj->next = b.obj;
    a.obj->screen_cache->rect = RCT{1, 2, 3, 4};
    b.obj->screen_cache->rect = RCT{5, 6, 7, 8};
    void* saved = vcache_save_all(&doc);
    ASSERT_NE(saved, nullptr);
    a.obj->screen_cache->rect = RCT{};
    b.obj->screen_cache->flags = 0x4;
    EXPECT_EQ(vcache_restore_all(&doc, saved), 0);
    EXPECT_EQ(a.obj->screen_cache->rect.right, 4);
    EXPECT_EQ(b.obj->screen_cache->flags, 0u);
    EXPECT_EQ(vcache_restore_all(&doc, nullptr), -10);
    EXPECT_EQ(vcache_scroll(&doc, nullptr, 5, 5), 0);
    doc.first_object = nullptr;
    a.obj->next = nullptr;
    EXPECT_EQ(vcache_detach(&doc, a.obj), 0);
    EXPECT_EQ(vcache_detach(&doc, b.obj), 0);
}

TEST_F(VcacheTest, InvalidatingTheDocumentDropsEveryStoredImage)
{
    std::ofstream(dir + "/MORVEK7.INI") << "[Morvek]\nVIEWCACHE_USE=1\n";
    ASSERT_EQ(vcache_store_init(), 0);
    TestObject a(nullptr), b(nullptr);
    doc.first_object = a.obj;
    a.obj->next = b.obj;
    ASSERT_NE(vcache_store_add(&doc, a.obj, 64), nullptr);
    ASSERT_NE(vcache_store_add(&doc, b.obj, 64), nullptr);
    EXPECT_EQ(vcache_invalidate(&doc, a.obj), 0);
    EXPECT_EQ(vcache_store_check(&doc, a.obj), -20);
    EXPECT_EQ(vcache_store_check(&doc, b.obj), 0);
    ASSERT_NE(vcache_store_add(&doc, a.obj, 64), nullptr);
    EXPECT_EQ(vcache_invalidate(&doc, nullptr), 0);
    EXPECT_EQ(vcache_store_check(&doc, a.obj), -20);
    EXPECT_EQ(vcache_store_check(&doc, b.obj), -20);
    // Freeing an object's record drops its image too.
    ASSERT_NE(vcache_store_add(&doc, b.obj, 64), nullptr);
    ASSERT_EQ(vcache_attach(&doc, b.obj), 0);
    EXPECT_EQ(vcache_detach(&doc, b.obj), 0);
    EXPECT_EQ(vcache_store_check(&doc, b.obj), -20);
    doc.first_object = nullptr;
    a.obj->next = nullptr;
}

}  // namespace
