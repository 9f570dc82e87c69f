// Pictures drawn into dialog items: bitmap resources centred or stretched,
// icons clipped to their item, and pictures fitted with a white ground or
// a crossed item when there is none. Read back from the dialog's pixels.
#include "core/syspict.h"
#include "core/sysui.h"
#include "dlgfixture.h"
#include "platform/draw/dc.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/res.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Neither white, black nor the green of the test pictures, so a pixel still holding this value can
// only be one that nothing drew on.
constexpr uint32_t GROUND = 0x123456;  // the dialog's pixels before drawing
// Has to match the number in the resource text that SetUp parses, since the dialog is created by
// it.
constexpr int DLG_PICTURES = 31980;

// The dialog's pixels as the user sees them.
struct Shot {
    // The snapshot is taken once, at construction: drawing done later needs a new Shot. It owns
    // the surface, so helpers take it by reference.
    explicit Shot(WINDOW w) : s(xvt_headless_snapshot(w)) { cairo_surface_flush(s); }
    ~Shot() { cairo_surface_destroy(s); }
    uint32_t at(int h, int v) const
    {
        // The stride is in bytes, so the row is found on the byte pointer before the cast to
        // 32-bit pixels. The mask drops the top byte, which carries no colour. Coordinates are not
        // checked and must lie inside the window.
        const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                            size_t(v) * cairo_image_surface_get_stride(s));
        return row[h] & 0xFFFFFF;
    }
    cairo_surface_t* s;
};

uint32_t pict_pixel(PICTURE p, int x, int y)
{
    cairo_surface_t* s = xvt_pict_surface(p);
    cairo_surface_flush(s);
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                        size_t(y) * cairo_image_surface_get_stride(s));
    return row[x] & 0xFFFFFF;
}

// A picture of one colour.
PICTURE plain(int w, int h, uint32_t rgb)
{
    // The picture outlives the memory DC it was taken from. The caller owns it and releases it
    // with sys_free_pict.
    DrawDC* dc = dc_create_memory(w, h);
    dc_fill(dc, rgb);
    PICTURE p = sys_pict_from_dc(dc);
    dc_free(dc);
    return p;
}

// Each test gets a fresh dialog with three picture items, its whole surface filled with GROUND. A
// test draws into an item, takes a Shot, and compares pixels inside the item and in the band
// around it.
class DlgPicture : public DialogTest {
  protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        std::string err;
        // Items in pixels (1.5 a unit): 1 is 180 x 90 at 15, 15; 2 is 15 x 15
        // at 15, 120; 3 is 60 x 60 at 210, 15.
        ASSERT_TRUE(res_parse("dialog 31980 modeless 0 0 200 120 \"Bilder\"\n"
                              "  picture 1  10  10 120 60 \"\"\n"
                              "  picture 2  10  80  10 10 \"\"\n"
                              "  picture 3 140  10  40 40 \"\"\n"
                              "end\n",
                              "test", err))
            << err;
        dlg_ = xvt_dlg_create_res(WD_MODELESS, DLG_PICTURES, EM_ALL, nullptr, 0);
        ASSERT_NE(dlg_, NULL_WIN);
        DrawDC* dc = dc_for_window(dlg_);
        ASSERT_NE(dc, nullptr);
        dc_fill(dc, GROUND);
        dc_free(dc);
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp failed, so the dialog may not exist. It
        // goes before the base class takes down its own set-up.
        if (dlg_) xvt_vobj_destroy(dlg_);
        DialogTest::TearDown();
    }
    RCT item(int id) { return outer(xvt_win_get_ctl(dlg_, id)); }
    // Pixels of the rectangle's surroundings (a band of 4) still the ground.
    static void untouched_around(const Shot& s, const RCT& r)
    {
        // The items lie at least 15 pixels from each other and from the dialog's edge, so the band
        // of 4 neither touches a neighbour nor leaves the snapshot.
        for (int v = r.top - 4; v < r.bottom + 4; ++v)
            for (int h = r.left - 4; h < r.right + 4; ++h) {
                if (v >= r.top && v < r.bottom && h >= r.left && h < r.right) continue;
                ASSERT_EQ(s.at(h, v), GROUND) << h << "," << v;
            }
    }
    WINDOW dlg_ = NULL_WIN;
};

}  // namespace

TEST_F(DlgPicture, BitmapsAreCentredCutOrStretched)
{
    const RCT r = item(1);
    ASSERT_EQ(r.right - r.left, 180);
    ASSERT_EQ(r.bottom - r.top, 90);
    // The expected pixels: the same bitmap number is drawn by dlg_draw_bitmap below and compared
    // with this picture.
    PICTURE strip = sys_make_preview_pict(600, nullptr);  // 150 x 180: narrower and taller
    ASSERT_NE(strip, nullptr);
    int pw = 0, ph = 0;
    xvt_pict_get_size(strip, &pw, &ph);
    ASSERT_EQ(dlg_draw_bitmap(dlg_, 1, 600, 0), 0);
    {
        Shot s(dlg_);
        // Centred across only: (180 - 150) / 2 = 15, so item columns 0 to 14 and 165 to 179 keep
        // the ground. Down, the picture starts at the item's top, and its rows from 90 on are cut
        // off.
        const int dx = (180 - pw) / 2;
        for (int v = r.top; v < r.bottom; ++v)
            for (int h = r.left; h < r.right; ++h) {
                const int x = h - r.left - dx, y = v - r.top;
                const uint32_t want = x >= 0 && x < pw ? pict_pixel(strip, x, y) : GROUND;
                ASSERT_EQ(s.at(h, v), want) << "item pixel " << h - r.left << "," << y;
            }
        untouched_around(s, r);
    }
    // Stretched over the whole item: every pixel of it drawn, the strip's
    // white and black cells both there, nothing outside.
    const RCT r3 = item(3);
    ASSERT_EQ(dlg_draw_bitmap(dlg_, 3, 600, SYS_BITMAP_STRETCH | SYS_BITMAP_OWN_PALETTE), 0);
    Shot s(dlg_);
    int white = 0, black = 0;
    for (int v = r3.top; v < r3.bottom; ++v)
        for (int h = r3.left; h < r3.right; ++h) {
            ASSERT_NE(s.at(h, v), GROUND) << h << "," << v;
            white += s.at(h, v) == 0xFFFFFF;
            black += s.at(h, v) == 0;
        }
    EXPECT_GT(white, 0);
    EXPECT_GT(black, 0);
    untouched_around(s, r3);
    sys_free_pict(strip);

    // A missing item and a missing bitmap give the same result, -10.
    EXPECT_EQ(dlg_draw_bitmap(dlg_, 99, 600, 0), -10) << "no such item";
    EXPECT_EQ(dlg_draw_bitmap(dlg_, 1, 31999, 0), -10) << "no such bitmap";
}

TEST_F(DlgPicture, IconsStayInsideTheirItem)
{
    const RCT r = item(2);  // 15 x 15, the icon 26 x 26
    ASSERT_EQ(dlg_draw_icon(dlg_, 2, 121), 0);
    Shot s(dlg_);
    int drawn = 0;
    // Counting is enough here: some of the icon must show, while the band check catches the 11
    // pixels by which it exceeds the item.
    for (int v = r.top; v < r.bottom; ++v)
        for (int h = r.left; h < r.right; ++h) drawn += s.at(h, v) != GROUND;
    EXPECT_GT(drawn, 0);
    untouched_around(s, r);
    EXPECT_EQ(dlg_draw_icon(dlg_, 2, 31999), -10);
    EXPECT_EQ(dlg_draw_icon(dlg_, 99, 121), -10);
}

TEST_F(DlgPicture, PicturesFitOrTheItemIsCrossed)
{
    const RCT r = item(1);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    struct Case {
        const char* what;
        int w, h, mode;
        bool keep;
        // Edges relative to the item, right and bottom exclusive. The wide picture, 360 x 90, is
        // halved to 180 x 45 and starts at (90 - 45) / 2 = 22, ending at 67; the tall one, 60 x
        // 180, becomes 30 x 90 and starts at (180 - 30) / 2 = 75. Small pictures are not enlarged.
        int pl, pt, pr, pb;  // where the picture lands in the item; all 0: crossed
    } cases[] = {
        {"small: 1:1 and centred on white", 40, 20, DLG_PICT_DIALOG, false, 70, 35, 110, 55},
        {"wide: scaled to the width", 360, 90, DLG_PICT_WINDOW, false, 0, 22, 180, 67},
        {"tall: scaled to the height", 60, 180, DLG_PICT_DIALOG, false, 75, 0, 105, 90},
        {"crossed although there is a picture", 40, 20, DLG_PICT_CROSSED, false, 0, 0, 0, 0},
        {"no picture", 0, 0, DLG_PICT_DIALOG, false, 0, 0, 0, 0},
        {"no picture, the ground kept", 0, 0, DLG_PICT_DIALOG, true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases draw into the same item, so the ground is laid again; otherwise the white or
        // the lines of the case before would still be there.
        DrawDC* dc = dc_for_window(dlg_);
        dc_fill(dc, GROUND);
        dc_free(dc);
        PICTURE p = c.w ? plain(c.w, c.h, 0x00C000) : nullptr;
        ASSERT_EQ(dlg_draw_picture(dlg_, c.mode, 1, p, c.keep), 0);
        Shot s(dlg_);
        const uint32_t ground = c.keep ? GROUND : 0xFFFFFF;
        // A right edge of 0 marks the crossed cases, as a fitted picture always ends further
        // right.
        if (c.pr) {
            for (int v = 0; v < 90; ++v)
                for (int h = 0; h < 180; ++h) {
                    const bool in = h >= c.pl && h < c.pr && v >= c.pt && v < c.pb;
                    ASSERT_EQ(s.at(r.left + h, r.top + v), in ? 0x00C000u : ground) << h << "," << v;
                }
        } else {
            EXPECT_EQ(s.at(r.left, r.top), 0u) << "the diagonals reach the corners";
            EXPECT_EQ(s.at(r.right - 1, r.bottom - 1), 0u);
            EXPECT_EQ(s.at(r.right - 1, r.top), 0u);
            EXPECT_EQ(s.at(r.left, r.bottom - 1), 0u);
            // Both points lie on the item's middle column, well off the diagonals: 65 rows down,
            // the lines pass at columns 50 and 130, 40 away from column 90.
            EXPECT_EQ(s.at(cx, r.top + 2), ground) << "and no more";
            EXPECT_EQ(s.at(cx, cy + 20), ground);
        }
        untouched_around(s, r);
        // Drawing does not take over the picture, so it is released here in each case that made
        // one.
        if (p) sys_free_pict(p);
    }
    EXPECT_EQ(dlg_draw_picture(dlg_, DLG_PICT_DIALOG, 99, nullptr), -10);
}
