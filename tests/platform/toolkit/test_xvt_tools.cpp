// What the toolkit gives the tool box and the property panels: icon,
// cursor and bitmap resources each numbered on their own, icons drawn with
// transparency and greyed, gradients, saved and restored screen areas, the
// clipping rectangle, and text edits that type, select and draw.
#include "core/sysui.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/drawkeep.h"
#include "platform/toolkit/headless.h"
#include "platform/toolkit/res.h"
#include "platform/toolkit/xvt.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Event handler for the test window: it takes each event and returns 0, so only what the tests
// call directly changes the window.
long ignore(WINDOW, EVENT*)
{
    return 0;
}

// Gives each test its own headless screen with one plain window, 300 wide and 200 high, plus
// helpers that read pixels back. RCT is written top, left, bottom, right, while px takes x before
// y, so the two orders are easily swapped.
class ToolkitTools : public ::testing::Test {
  protected:
    void SetUp() override
    {
        xvt_headless_open(1024, 768);
        RCT r{10, 10, 210, 310};
        win = xvt_win_create(W_PLAIN, &r, "tools", 0, NULL_WIN, 0, EM_ALL, ignore, 0);
        ASSERT_NE(win, NULL_WIN);
    }
    void TearDown() override
    {
        // Faults gathered during a test fail it here, even when its own checks passed. They are
        // read before the headless screen is closed.
        EXPECT_TRUE(xvt_headless_faults().empty());
        xvt_headless_close();
    }
    // The mask drops the top byte, which leaves 0xRRGGBB to compare with plain colour constants.
    uint32_t px(int x, int y) { return xvt_headless_pixel(win, x, y) & 0xFFFFFF; }
    // Paints with a solid brush and a hollow pen, so no outline in another colour shows at the
    // edge. The brush and pen stay set in the window afterwards, and the current clip and draw
    // mode still apply.
    void fill(RCT r, COLOR c)
    {
        CBRUSH b{PAT_SOLID, c};
        xvt_dwin_set_cbrush(win, &b);
        xvt_dwin_set_std_cpen(win, STD_PEN_HOLLOW);
        xvt_dwin_draw_rect(win, &r);
    }
    // The pixels of an area, row by row, from one picture of the window
    // (a picture per pixel would copy the whole window each time).
    std::vector<uint32_t> area(RCT r)
    {
        std::vector<uint32_t> out;
        cairo_surface_t* s = xvt_headless_snapshot(win);
        if (!s) return out;
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                uint32_t p = 0;
                // Points outside the picture count as 0 instead of being skipped, so the result
                // always has width times height entries and a pixel can be found by its row and
                // column. The row offset uses the stride, which may be longer than the visible
                // row.
                if (x >= 0 && y >= 0 && x < w && y < h) memcpy(&p, data + (size_t)y * stride + 4 * x, 4);
                out.push_back(p & 0xFFFFFF);
            }
        cairo_surface_destroy(s);
        return out;
    }
    template <class Pred> int count(RCT r, Pred pred)
    {
        int n = 0;
        // The predicate's bool adds 1 for each matching pixel and 0 otherwise.
        for (uint32_t p : area(r)) n += pred(p);
        return n;
    }
    // Decodes a PNG held in memory by feeding cairo from the string. The caller owns the returned
    // surface and must destroy it; a decoding failure shows in the surface's status, not as a null
    // pointer.
    static cairo_surface_t* decode(const std::string* png)
    {
        struct Src {
            const std::string* s;
            size_t pos;
        } src{png, 0};
        return cairo_image_surface_create_from_png_stream(
            [](void* c, unsigned char* out, unsigned int n) {
                auto* s = static_cast<Src*>(c);
                // pos never passes the string's size, so the subtraction cannot wrap. A request
                // for more bytes than remain is a read error, not a short read.
                if (n > s->s->size() - s->pos) return CAIRO_STATUS_READ_ERROR;
                memcpy(out, s->s->data() + s->pos, n);
                s->pos += n;
                return CAIRO_STATUS_SUCCESS;
            },
            &src);
    }
    WINDOW win = NULL_WIN;
};

TEST_F(ToolkitTools, ImageResourcesOfEachKindHaveTheirSizes)
{
    // Both ends of each id range are included, and every id between them must exist. Width comes
    // before height, so bitmap 600 is 150 wide and 180 high.
    struct Range {
        ResImageKind kind;
        int first, last, width, height;
    } ranges[] = {
        {RES_ICON, 121, 210, 26, 26},   {RES_ICON, 300, 407, 16, 16},     {RES_CURSOR, 128, 156, 32, 32},
        {RES_CURSOR, 253, 254, 32, 32}, {RES_BITMAP, 600, 600, 150, 180},
    };
    for (const Range& r : ranges)
        for (int id = r.first; id <= r.last; ++id) {
            const std::string* png = res_find_image(r.kind, id);
            ASSERT_NE(png, nullptr) << r.kind << " " << id;
            cairo_surface_t* s = decode(png);
            ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << id;
            EXPECT_EQ(cairo_image_surface_get_width(s), r.width) << id;
            EXPECT_EQ(cairo_image_surface_get_height(s), r.height) << id;
            cairo_surface_destroy(s);
            if (r.kind == RES_CURSOR) {
                const ResImage* e = res_find_image_entry(RES_CURSOR, id);
                // The hot spot must lie inside the 32 by 32 picture, so 31 is the largest value
                // allowed.
                EXPECT_LT(e->hot_x, 32) << id;
                EXPECT_LT(e->hot_y, 32) << id;
            }
        }
    // An icon and a cursor share the number 128 and are different pictures.
    EXPECT_NE(*res_find_image(RES_ICON, 128), *res_find_image(RES_CURSOR, 128));
    // Number 128 exists as an icon and as a cursor, yet a lookup among the bitmaps must not fall
    // through to either.
    EXPECT_EQ(res_find_image(RES_BITMAP, 128), nullptr);
    EXPECT_EQ(res_find_image_entry(RES_CURSOR, 128)->hot_x, 9) << "the zoom cursor's lens";
}

TEST_F(ToolkitTools, CursorLinesTakeAnOptionalHotSpot)
{
    std::string err;
    // One parse adds a cursor and an icon under the same number. Their file names differ, so the
    // checks below show that neither entry replaced the other.
    ASSERT_TRUE(res_parse("cursor 7001 \"tools/tool_121.png\" 3 4\nicon 7001 \"tools/tool_122.png\"\n", "t.res", err))
        << err;
    EXPECT_EQ(res_find_image_entry(RES_CURSOR, 7001)->hot_x, 3);
    EXPECT_EQ(res_find_image_entry(RES_CURSOR, 7001)->hot_y, 4);
    EXPECT_EQ(res_find_image_entry(RES_ICON, 7001)->file, "tools/tool_122.png");
    // Three lines the parser must refuse: a hot spot with only one coordinate, a hot spot on an
    // icon, and a coordinate of 300.
    const char* bad[] = {"cursor 1 \"a.png\" 3\n", "icon 1 \"a.png\" 3 4\n", "cursor 1 \"a.png\" 300 1\n"};
    for (const char* b : bad) EXPECT_FALSE(res_parse(b, "t.res", err)) << b;
}

TEST_F(ToolkitTools, IconsAreSharedAndDrawnOverTheWindow)
{
    PICTURE a = xvt_res_get_icon(121);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(xvt_res_get_icon(121), a) << "loaded once";
    EXPECT_EQ(xvt_res_get_icon(9999), nullptr);
    int w = 0, h = 0;
    xvt_pict_get_size(a, &w, &h);
    EXPECT_EQ(w, 26);
    EXPECT_EQ(h, 26);
    // The blank icon leaves the window as it is; the arrow's ink shows.
    fill(RCT{0, 0, 100, 200}, XVT_MAKE_COLOR(10, 200, 30));
    const std::vector<uint32_t> before = area(RCT{0, 0, 30, 30});
    xvt_dwin_draw_icon(win, 2, 2, xvt_res_get_icon(123), false);
    EXPECT_TRUE(area(RCT{0, 0, 30, 30}) == before);
    xvt_dwin_draw_icon(win, 2, 2, a, false);
    xvt_dwin_draw_icon(win, 40, 2, a, true);
    // Dark ink: every channel below 0x50 (the green ground never is).
    auto dark = [&](int left) {
        // Covers the 26 by 26 cell of an icon drawn at x = left, y = 2. The ground's green channel
        // is 200, or 0xC8, so bare ground can never count as dark.
        return count(RCT{2, (short)left, 28, (short)(left + 26)}, [](uint32_t p) {
            return (p >> 16) < 0x50 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50;
        });
    };
    EXPECT_GT(dark(2), 20) << "the arrow's outline";
    EXPECT_EQ(dark(40), 0) << "greyed: no dark ink";
    // 0x0AC81E is the ground colour 10, 200, 30. Without this count, a greyed icon that drew
    // nothing at all would also pass the check for no dark ink.
    const int changed = count(RCT{2, 40, 28, 66}, [](uint32_t p) { return p != 0x0AC81Eu; });
    EXPECT_GT(changed, 40) << "the greyed arrow is there";
    EXPECT_EQ(px(2, 2), 0x0AC81Eu) << "transparent corner";
}

TEST_F(ToolkitTools, GradientsEndInExactlyTheirTwoColours)
{
    // Rows 20 to 36 are painted, as bottom and right are exclusive. The first row must be exactly
    // 229, 244, 252 (0xE5F4FC) and the last exactly 196, 229, 246 (0xC4E5F6).
    RCT v{20, 10, 37, 40};
    xvt_dwin_draw_gradient_rect(win, &v, XVT_MAKE_COLOR(229, 244, 252), XVT_MAKE_COLOR(196, 229, 246), true);
    EXPECT_EQ(px(10, 20), 0xE5F4FCu);
    EXPECT_EQ(px(39, 36), 0xC4E5F6u);
    EXPECT_EQ(px(25, 36), px(39, 36)) << "one colour a row";
    EXPECT_NE(px(25, 28), px(25, 20));
    EXPECT_EQ(px(40, 28), 0xFFFFFFu) << "right is outside";
    // With the last argument false the colour runs from left to right: column 10 is black, column
    // 19 is white, and each column has one colour from top to bottom.
    RCT h{50, 10, 60, 20};
    xvt_dwin_draw_gradient_rect(win, &h, COLOR_BLACK, COLOR_WHITE, false);
    EXPECT_EQ(px(10, 55), 0u);
    EXPECT_EQ(px(19, 55), 0xFFFFFFu);
    EXPECT_EQ(px(10, 50), px(10, 59));
    // Clipped like every drawing.
    RCT clip{0, 0, 100, 100};
    xvt_dwin_set_clip(win, &clip);
    RCT got{};
    EXPECT_TRUE(xvt_dwin_get_clip(win, &got));
    EXPECT_EQ(got.right, 100);
    // The rectangle spans x 90 to 119 and the clip ends at 100, so x = 95 turns red while x = 105
    // stays white.
    RCT wide{70, 90, 80, 120};
    xvt_dwin_draw_gradient_rect(win, &wide, COLOR_RED, COLOR_RED, true);
    EXPECT_EQ(px(95, 75), 0xFF0000u);
    EXPECT_EQ(px(105, 75), 0xFFFFFFu);
    // A null rectangle removes the clip, after which the query reports false.
    xvt_dwin_set_clip(win, nullptr);
    EXPECT_FALSE(xvt_dwin_get_clip(win, &got));
}

// Drawing that changes the tools and the clip for a while leaves the
// window as it found it: clipped or not, in its own pen and mode.
TEST_F(ToolkitTools, AKeeperPutsBackToolsAndClip)
{
    const RCT before_clip{5, 6, 50, 60};
    for (const bool clipped : {true, false}) {
        SCOPED_TRACE(clipped ? "clipped before" : "unclipped before");
        xvt_dwin_set_clip(win, clipped ? &before_clip : nullptr);
        xvt_dwin_set_std_cpen(win, STD_PEN_BLACK);
        xvt_dwin_set_draw_mode(win, M_COPY);
        DRAW_CTOOLS before{};
        xvt_dwin_get_draw_ctools(win, &before);
        {
            // The keeper must live in this inner block: its destructor puts the tools and clip
            // back at the closing brace, before the checks below read them.
            const XvtDrawKeep kept(win);
            EXPECT_EQ(kept.clip() != nullptr, clipped);
            xvt_dwin_set_std_cpen(win, STD_PEN_WHITE);
            xvt_dwin_set_draw_mode(win, M_XOR);
            const RCT narrow{0, 0, 3, 3};
            xvt_dwin_set_clip(win, &narrow);
        }
        DRAW_CTOOLS after{};
        xvt_dwin_get_draw_ctools(win, &after);
        EXPECT_EQ(after.mode, before.mode);
        EXPECT_EQ(after.pen.color, before.pen.color);
        EXPECT_EQ(after.pen.width, before.pen.width);
        RCT got{};
        ASSERT_EQ(xvt_dwin_get_clip(win, &got), clipped);
        if (clipped) EXPECT_EQ(got.right, before_clip.right);
        // Drawn after it, a rectangle reaches as far as the old clip lets it.
        fill(RCT{0, 0, 100, 100}, COLOR_RED);
        // The point x = 55, y = 40 lies inside the old clip, which ends at x = 60, y = 50, but
        // outside the narrow one. It turns red only if the narrow clip is gone. The point 70, 70
        // is outside the old clip and turns red only in the unclipped pass.
        EXPECT_EQ(px(55, 40), 0xFF0000u);
        EXPECT_EQ(px(70, 70), clipped ? 0xFFFFFFu : 0xFF0000u);
        fill(RCT{0, 0, 200, 300}, COLOR_WHITE);
        xvt_dwin_set_clip(win, nullptr);
        // The next pass starts from an unclipped, wholly white window.
        fill(RCT{0, 0, 200, 300}, COLOR_WHITE);
    }
    // A keeper without a window is allowed: it reports no clip, and its destructor still runs at
    // the end of the test.
    const XvtDrawKeep none(NULL_WIN);
    EXPECT_EQ(none.clip(), nullptr);
}

TEST_F(ToolkitTools, SavedScreenAreasComeBackPixelForPixel)
{
    // Paints forty strips, each 5 rows high and in its own colour. Blue is 90 in all of them, so
    // none is black and a 0 found later can only come from the black fill.
    for (int y = 0; y < 200; y += 5) fill(RCT{(short)y, 0, (short)(y + 5), 300}, XVT_MAKE_COLOR(y, 255 - y, 90));
    RCT r{30, 40, 90, 160};
    // Takes ten pixels more on every side than the saved rectangle, so that a restore which is too
    // large or shifted shows up.
    const std::vector<uint32_t> before = area(RCT{20, 30, 100, 170});
    SysScreenSave save{};
    save.rect = r;
    save.win = win;
    ASSERT_EQ(sys_save_screen(&save), 0);
    fill(RCT{0, 0, 200, 300}, COLOR_BLACK);
    // Restored unclipped and in copy mode, whatever the window's tools are.
    RCT clip{0, 0, 10, 10};
    // This clip does not touch the saved rectangle, so a restore that obeyed it would bring
    // nothing back.
    xvt_dwin_set_clip(win, &clip);
    xvt_dwin_set_draw_mode(win, M_XOR);
    ASSERT_EQ(sys_restore_screen(&save), 0);
    // The restore uses up the saved picture and clears the pointer, which is why a second restore
    // returns -10.
    EXPECT_EQ(save.pict, nullptr);
    const std::vector<uint32_t> after = area(RCT{20, 30, 100, 170});
    int kept = 0, other = 0;
    for (int y = 20; y < 100; ++y)
        for (int x = 30; x < 170; ++x) {
            // Turns window coordinates into an index in the 140 wide area. For example y = 30, x =
            // 40, the first saved pixel, gives 10 * 140 + 10 = 1410.
            size_t i = (size_t)(y - 20) * 140 + (x - 30);
            bool inside = y >= r.top && y < r.bottom && x >= r.left && x < r.right;
            if (inside)
                kept += after[i] == before[i];
            else
                other += after[i] == 0;
        }
    // All 60 * 120 = 7200 saved pixels must match, and the remaining 11200 - 7200 = 4000 must
    // still be black.
    EXPECT_EQ(kept, 60 * 120);
    EXPECT_EQ(other, 80 * 140 - 60 * 120) << "around it the new drawing stays";
    RCT still{};
    // The restore had to set aside the window's clip and mode to draw, and both must be back in
    // place afterwards.
    EXPECT_TRUE(xvt_dwin_get_clip(win, &still));
    EXPECT_EQ(still.right, 10);
    DRAW_CTOOLS ct;
    xvt_dwin_get_draw_ctools(win, &ct);
    EXPECT_EQ(ct.mode, M_XOR);
    EXPECT_EQ(sys_restore_screen(&save), -10) << "nothing saved any more";
    EXPECT_EQ(sys_save_screen(nullptr), -10);
}

class TextEdits : public ToolkitTools {
  protected:
    std::string text(TXEDIT tx)
    {
        char buf[128] = "";
        xvt_tx_get_text(tx, buf, sizeof buf);
        return buf;
    }
    // Sends a character event to the window and returns whether a text edit took it. Taking a key
    // does not mean that the text changed.
    bool key(int k, bool shift = false)
    {
        EVENT ev{};
        ev.type = E_CHAR;
        ev.v.chr.ch = k;
        ev.v.chr.shift = shift;
        return xvt_tx_process_event(win, &ev);
    }
    bool press(short h, short v)
    {
        EVENT ev{};
        ev.type = E_MOUSE_DOWN;
        // The helper takes the horizontal position first, but PNT stores the vertical one first.
        ev.v.mouse.where = PNT{v, h};
        return xvt_tx_process_event(win, &ev);
    }
};

TEST_F(TextEdits, KeysEditTheActiveEditWithinItsLimit)
{
    RCT r{20, 20, 40, 140};
    XVT_FNTID font = xvt_font_create_family("courier", 8, 0);
    TXEDIT tx = xvt_tx_create(win, &r, TX_ONEPAR | TX_AUTOHSCROLL, font, 0, 6);
    // The font is destroyed as soon as the edit exists, so the edit must not depend on the
    // caller's handle.
    xvt_font_destroy(font);
    ASSERT_NE(tx, BAD_TXEDIT);
    EXPECT_FALSE(key('1')) << "no active edit";
    EXPECT_FALSE(press(10, 10)) << "outside every edit";
    // A press inside the edit's rectangle makes it the active one; until then keys go nowhere.
    EXPECT_TRUE(press(25, 30));
    EXPECT_EQ(xvt_tx_get_active(win), tx);
    struct Case {
        int key;
        bool shift;
        const char* text;
        int first, last;
    } cases[] = {
        {'1', false, "1", 1, 1},      {'2', false, "12", 2, 2},   {'3', false, "123", 3, 3},
        {K_LEFT, false, "123", 2, 2}, {'x', false, "12x3", 3, 3}, {K_HOME, false, "12x3", 0, 0},
        {K_DEL, false, "2x3", 0, 0},  {K_END, true, "2x3", 0, 3}, {'9', false, "9", 1, 1},
        {K_BS, false, "", 0, 0},      {K_BS, false, "", 0, 0},    {K_ENTER, false, "", 0, 0},
    };
    for (const Case& c : cases) {
        key(c.key, c.shift);
        EXPECT_EQ(text(tx), c.text) << c.key;
        int first = -1, last = -1;
        xvt_tx_get_sel(tx, &first, &last);
        EXPECT_EQ(first, c.first) << c.key;
        EXPECT_EQ(last, c.last) << c.key;
    }
    // The text is empty at this point, so a to f fill the limit and g and h are dropped.
    for (char c : std::string("abcdefgh")) key(c);
    EXPECT_EQ(text(tx), "abcdef") << "the limit of 6 characters";
    // Read-only: the caret moves, the text stays.
    xvt_tx_set_attrs(tx, xvt_tx_get_attrs(tx) | TX_READONLY);
    // A read-only edit still takes the keys it does not act on, so the result is true although the
    // text stays.
    EXPECT_TRUE(key('z'));
    EXPECT_TRUE(key(K_BS));
    EXPECT_EQ(text(tx), "abcdef");
    xvt_tx_destroy(tx);
    // Destroying the active edit leaves the window with no active one.
    EXPECT_EQ(xvt_tx_get_active(win), BAD_TXEDIT);
}

TEST_F(TextEdits, TheEditDrawsItsTextAndItsSelection)
{
    RCT r{20, 20, 44, 200};
    XVT_FNTID font = xvt_font_create_family("courier", 12, 0);
    TXEDIT tx = xvt_tx_create(win, &r, TX_ONEPAR, font, 0, 40);
    xvt_font_destroy(font);
    xvt_tx_set_colors(tx, COLOR_BLACK, XVT_MAKE_COLOR(255, 255, 160));
    EXPECT_EQ(px(100, 22), 0xFFFFA0u) << "its background";
    xvt_tx_set_text(tx, "4711");
    const int ink = count(RCT{20, 20, 44, 200}, [](uint32_t p) { return p == 0; });
    EXPECT_GT(ink, 10);
    // An end of -1 selects through to the end of the text.
    xvt_tx_set_sel(tx, 0, -1);
    // The background 0xFFFFA0 inverted is 0x00005F, since 0xFF - 0xA0 = 0x5F. Counting that colour
    // finds the selected background and not the glyphs.
    auto inverted = [&] { return count(RCT{20, 20, 44, 200}, [](uint32_t p) { return p == 0x00005Fu; }); };
    EXPECT_GT(inverted(), 50) << "the selection inverted";
    // Suspended, nothing is drawn until it resumes; clear empties it.
    xvt_tx_suspend(tx);
    xvt_tx_clear(tx);
    // Suspending holds back only the drawing. The content is cleared at once, while the old
    // selection stays on screen until the resume.
    EXPECT_EQ(xvt_tx_get_num_pars(tx), 0);
    EXPECT_GT(inverted(), 50) << "still the old picture";
    xvt_tx_resume(tx);
    EXPECT_EQ(inverted(), 0);
    EXPECT_EQ(px(100, 30), 0xFFFFA0u);
    // Reset keeps the text.
    xvt_tx_add_par(tx, 0, "12");
    // The caret is moved to the end first, so the 0 read after the reset shows that the reset
    // moved it.
    xvt_tx_set_sel(tx, 2, 2);
    xvt_tx_reset(tx);
    char buf[8];
    EXPECT_STREQ(xvt_tx_get_text(tx, buf, sizeof buf), "12");
    int first = -1, last = -1;
    xvt_tx_get_sel(tx, &first, &last);
    EXPECT_EQ(last, 0);
    // An edit of a window that went is bound to nothing.
    xvt_vobj_destroy(win);
    EXPECT_EQ(xvt_tx_get_num_pars(tx), 0);
    EXPECT_FALSE(xvt_tx_set_text(tx, "x"));
    xvt_tx_destroy(tx);
    // The window is already gone, so the fixture must not keep its old handle.
    win = NULL_WIN;
}

}  // namespace
