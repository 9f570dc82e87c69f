// Owner-drawn drop-down lists: made, filled, chosen in by the user, drawn
// (read back from the window's pixels), taken over from a dialog; and the
// colour helpers with their two byte orders.
#include "core/dlgcolor.h"
#include "core/dlgcombo.h"

#include "core/dlg.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/headless.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kHighlight = 0x3399FF, kGrey = 0x6D6D6D;

std::vector<std::pair<OwnerDrawList*, int>> g_chosen;

void remember(OwnerDrawList* c, int event, int selection)
{
    if (event == 1) g_chosen.emplace_back(c, selection);
}

// A window procedure that holds owner-drawn lists.
long owner_proc(WINDOW win, EVENT* ep)
{
    dlg_combo_hook(win, ep);
    return 0;
}

OwnerDrawItem item(const char* text, int32_t flags = 0, uint32_t colour = 0)
{
    OwnerDrawItem o{};
    o.flags = flags;
    o.color = int32_t(colour);
    std::strncpy(o.text, text, sizeof o.text - 1);
    return o;
}

std::string entry_text(WINDOW ctl, int i)
{
    char buf[64] = "";
    return xvt_list_get_elt(ctl, i, buf, sizeof buf) ? buf : "?";
}

class OwnerDrawn : public ::testing::Test {
  protected:
    void open(int width, int height)
    {
        xvt_headless_open(width, height);
        RCT r{0, 0, 300, 400};
        win_ = xvt_win_create(W_DOC, &r, "Listen", 0, NULL_WIN, WSF_NONE, EM_ALL, owner_proc, 0);
        ASSERT_NE(win_, NULL_WIN);
        g_chosen.clear();
    }
    void SetUp() override { open(1920, 1080); }
    void TearDown() override
    {
        if (shot_) cairo_surface_destroy(shot_);
        shot_ = nullptr;
        for (OwnerDrawList* c : made_) dlg_combo_destroy(c);
        EXPECT_TRUE(xvt_headless_faults().empty());
        xvt_headless_close();
    }
    OwnerDrawList* make(int x, int y, int width, int height, int32_t flags)
    {
        OwnerDrawList* c = dlg_combo_create(win_, x, y, width, height, nullptr, flags);
        if (c) made_.push_back(c);
        return c;
    }
    void destroy(OwnerDrawList* c)
    {
        std::erase(made_, c);
        EXPECT_EQ(dlg_combo_destroy(c), 0);
    }
    // The window as the user sees it now; pixel() reads the last look.
    void look()
    {
        if (shot_) cairo_surface_destroy(shot_);
        shot_ = xvt_headless_snapshot(win_);
    }
    uint32_t pixel(int h, int v)
    {
        if (!shot_ || h < 0 || v < 0 || h >= cairo_image_surface_get_width(shot_) ||
            v >= cairo_image_surface_get_height(shot_))
            return 0xFFFFFFFFu;
        uint32_t px;
        std::memcpy(&px,
                    cairo_image_surface_get_data(shot_) + size_t(v) * cairo_image_surface_get_stride(shot_) + 4 * h, 4);
        return px & 0xFFFFFF;
    }
    cairo_surface_t* shot_ = nullptr;

    WINDOW win_ = NULL_WIN;
    std::vector<OwnerDrawList*> made_;
};

// ---------------------------------------------------------------- making

TEST_F(OwnerDrawn, CreatedListsAreLinkedNumberedAndPlaced)
{
    OwnerDrawList* a = make(-1, -1, -1, -1, 0);
    OwnerDrawList* b = make(10, 20, 150, 120, ODL_SWATCH);
    ASSERT_TRUE(a && b);
    // Defaults: 500, 200, 100 wide; the field is one entry high.
    EXPECT_EQ(a->rect.left, 500);
    EXPECT_EQ(a->rect.top, 200);
    EXPECT_EQ(a->rect.right, 600);
    EXPECT_EQ(a->rect.bottom, 200 + a->item_height + 6);
    EXPECT_EQ(a->item_width, 100);
    EXPECT_EQ(b->control_id, a->control_id + 1);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->prev, a);
    // The toolkit's drop-down list, drawn by the program.
    ASSERT_NE(b->hwnd, NULL_WIN);
    EXPECT_EQ(xvt_vobj_get_type(b->hwnd), WC_LISTBUTTON);
    EXPECT_EQ(xvt_vobj_get_parent(b->hwnd), win_);
    EXPECT_EQ(xvt_list_item_height(b->hwnd), b->item_height);
    RCT r{};
    xvt_vobj_get_outer_rect(b->hwnd, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);

    // Moving keeps the size and records both points.
    dlg_combo_move(b, (30L << 16) | 40, (200L << 16) | 70);
    xvt_vobj_get_outer_rect(b->hwnd, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 150);
    EXPECT_EQ(b->rect.right, 200);
    EXPECT_EQ(b->rect.bottom, 70);
    dlg_combo_show(b, 1);
    EXPECT_FALSE(xvt_vobj_is_visible(b->hwnd));
    dlg_combo_show(b, 0);
    EXPECT_TRUE(xvt_vobj_is_visible(b->hwnd));
    dlg_combo_enable(b, 0);
    EXPECT_FALSE(xvt_vobj_is_enabled(b->hwnd));

    // Destroying takes the window; numbers keep counting.
    WINDOW gone = a->hwnd;
    destroy(a);
    EXPECT_FALSE(xvt_vobj_is_valid(gone));
    EXPECT_EQ(b->prev, nullptr);
    OwnerDrawList* c = make(0, 0, 80, 80, 0);
    EXPECT_EQ(c->control_id, b->control_id + 1);
    EXPECT_EQ(dlg_combo_destroy(nullptr), 0);
}

TEST_F(OwnerDrawn, TheSharedFontFollowsTheScreenWidth)
{
    const struct {
        int width;
        int height;
    } cases[] = {{640, 8}, {799, 8}, {800, 10}, {1023, 10}, {1024, 14}, {1920, 14}};
    for (const auto& c : cases) EXPECT_EQ(dlg_combo_font_height(c.width), c.height) << c.width;
    // The entries are as high as the font's text: taller on a wide screen.
    const int wide = make(0, 0, 100, 100, 0)->item_height;
    TearDown();
    made_.clear();
    open(640, 480);
    const int narrow = make(0, 0, 100, 100, 0)->item_height;
    EXPECT_GE(narrow, 8);
    EXPECT_GT(wide, narrow);
}

// ---------------------------------------------------------------- filling

TEST_F(OwnerDrawn, EntriesAreCopiedOrKeptAndChosen)
{
    OwnerDrawList* c = make(0, 0, 120, 100, ODL_SWATCH);
    std::vector<OwnerDrawItem> items{item("Rot", ODI_SWATCH, kRed), item("Blau", ODI_SWATCH, kBlue)};
    ASSERT_EQ(dlg_combo_set_items(c, items.data(), 2), 0);
    std::strcpy(items[0].text, "weg");  // the control has its own copy
    EXPECT_EQ(c->count, 2);
    EXPECT_NE(c->items, items.data());
    EXPECT_STREQ(c->items[0].text, "Rot");
    EXPECT_EQ(xvt_list_count_all(c->hwnd), 2);
    EXPECT_EQ(entry_text(c->hwnd, 1), "Blau");

    EXPECT_EQ(dlg_combo_get_sel(c), -1);
    dlg_combo_set_sel(c, 1);
    EXPECT_EQ(dlg_combo_get_sel(c), 1);
    dlg_combo_set_sel(c, 5);  // beyond the entries: none
    EXPECT_EQ(dlg_combo_get_sel(c), -1);

    // The caller's own array stays the caller's.
    OwnerDrawList* own = make(0, 40, 120, 100, ODL_CALLER_ITEMS);
    ASSERT_EQ(dlg_combo_set_items(own, items.data(), 2), 0);
    EXPECT_EQ(own->items, items.data());

    dlg_combo_clear(c);
    EXPECT_EQ(c->count, 0);
    EXPECT_EQ(c->items, nullptr);
    EXPECT_EQ(xvt_list_count_all(c->hwnd), 0);
}

TEST_F(OwnerDrawn, TextListsSplitAtTheSeparatorAndCutLongEntries)
{
    const std::string forty(40, 'x');
    const struct {
        const char* text;
        std::vector<std::string> entries;
    } cases[] = {
        {"Rot;Grün;Blau", {"Rot", "Grün", "Blau"}},
        {"Rot;;Blau", {"Rot"}},
        {"Rot;", {"Rot"}},
        {forty.c_str(), {std::string(35, 'x')}},
    };
    OwnerDrawList* c = make(0, 0, 120, 100, 0);
    for (const auto& k : cases) {
        ASSERT_EQ(dlg_combo_set_list(c, k.text, ';'), 0) << k.text;
        std::vector<std::string> got;
        for (int i = 0; i < c->count; ++i) got.emplace_back(c->items[i].text);
        EXPECT_EQ(got, k.entries) << k.text;
        EXPECT_EQ(xvt_list_count_all(c->hwnd), int(k.entries.size())) << k.text;
        EXPECT_EQ(c->items[0].flags, 0);
        EXPECT_EQ(c->items[0].color, 0);
    }
    // No text: the entries stay.
    EXPECT_EQ(dlg_combo_set_list(c, nullptr, ';'), 0);
    EXPECT_EQ(c->count, 1);
}

// ---------------------------------------------------------------- the user

TEST_F(OwnerDrawn, TheUsersChoiceReachesTheOwnersCallback)
{
    OwnerDrawList* a = make(10, 10, 120, 100, 0);
    OwnerDrawList* b = make(10, 60, 120, 100, 0);
    dlg_combo_set_list(a, "eins|zwei|drei", '|');
    dlg_combo_set_list(b, "vier|fünf", '|');
    a->on_select = remember;
    xvt_headless_select(a->hwnd, 2);
    xvt_headless_select(b->hwnd, 1);  // no callback: nothing
    ASSERT_EQ(g_chosen.size(), 1u);
    EXPECT_EQ(g_chosen[0].first, a);
    EXPECT_EQ(g_chosen[0].second, 2);
    EXPECT_EQ(dlg_combo_get_sel(b), 1);

    // A mouse-down in a list's rectangle opens it (with the focus); one
    // elsewhere opens none.
    EVENT ev{};
    ev.type = E_MOUSE_DOWN;
    ev.v.mouse.where = PNT{200, 200};
    EXPECT_EQ(dlg_combo_mouse_down(win_, &ev), 0);
    EXPECT_FALSE(xvt_list_is_dropped(a->hwnd) || xvt_list_is_dropped(b->hwnd));
    ev.v.mouse.where = PNT{short(b->rect.top + 2), short(b->rect.left + 5)};
    EXPECT_EQ(dlg_combo_mouse_down(win_, &ev), 0);
    EXPECT_TRUE(xvt_list_is_dropped(b->hwnd));
    EXPECT_EQ(xvt_scr_get_focus_vobj(), b->hwnd);
    // Choosing closes it again.
    xvt_headless_select(b->hwnd, 0);
    EXPECT_FALSE(xvt_list_is_dropped(b->hwnd));
    // A hidden list does not open.
    dlg_combo_show(a, 1);
    ev.v.mouse.where = PNT{short(a->rect.top + 2), short(a->rect.left + 5)};
    dlg_combo_mouse_down(win_, &ev);
    EXPECT_FALSE(xvt_list_is_dropped(a->hwnd));
}

TEST_F(OwnerDrawn, ADialogsListIsTakenByItsNumber)
{
    RCT r{20, 20, 120, 180};
    WINDOW lbox = xvt_ctl_create(WC_LBOX, &r, "", win_, 0, 0, 7);
    ASSERT_NE(lbox, NULL_WIN);
    OwnerDrawList* c = make(7, 0, 0, 0, ODL_DIALOG_LIST | ODL_SWATCH);
    ASSERT_EQ(c->hwnd, lbox);
    EXPECT_EQ(c->item_width, 160);
    std::vector<OwnerDrawItem> items{item("Grün", ODI_SWATCH, kGreen), item("Blau", ODI_SWATCH, kBlue)};
    ASSERT_EQ(dlg_combo_set_items(c, items.data(), 2), 0);
    dlg_combo_set_sel(c, 1);
    // The list box shows the drawn entries: the second one highlighted.
    look();
    const int h = c->item_height;
    const int swatch_x = r.left + 1 + 2 + (h - 4) / 2 + 1;
    EXPECT_EQ(pixel(swatch_x, r.top + 1 + h - 2 - (h - 4) / 2), kGreen);
    EXPECT_EQ(pixel(swatch_x, r.top + 1 + h + h - 2 - (h - 4) / 2), kBlue);
    EXPECT_EQ(pixel(r.right - 4, r.top + 1 + h + h / 2), kHighlight);
    EXPECT_EQ(pixel(r.right - 4, r.top + 1 + h / 2), kWhite);
    // The dialog keeps its list; it shows plain texts again.
    destroy(c);
    EXPECT_TRUE(xvt_vobj_is_valid(lbox));
    EXPECT_EQ(xvt_list_item_height(lbox), 0);
}

// ---------------------------------------------------------------- drawing

// The open list read back from the window: swatches, check marks, the
// separator and the chosen entry's highlight.
TEST_F(OwnerDrawn, EntriesAreDrawnWithSwatchCheckMarkAndSeparator)
{
    OwnerDrawList* c = make(20, 20, 200, 150, ODL_SWATCH | ODL_CHECK);
    std::vector<OwnerDrawItem> items{
        item("Stift 1", ODI_SWATCH | ODI_CHECK | ODI_SEPARATOR, kRed),
        item("Stift 2", ODI_SWATCH | ODI_CHECK | ('*' << 8), kBlue),
        item("Stift 3", 0, kGreen),
    };
    ASSERT_EQ(dlg_combo_set_items(c, items.data(), 3), 0);
    dlg_combo_set_sel(c, 0);
    EVENT ev{};
    ev.type = E_MOUSE_DOWN;
    ev.v.mouse.where = PNT{short(c->rect.top + 3), short(c->rect.left + 3)};
    dlg_combo_mouse_down(win_, &ev);
    ASSERT_TRUE(xvt_list_is_dropped(c->hwnd));

    look();
    const int h = c->item_height, d = h - 4, m = h / 6;
    const int left = c->rect.left + 1, right = c->rect.right - 1;
    auto top = [&](int i) { return c->rect.bottom + 1 + i * h; };
    auto bottom = [&](int i) { return top(i) + h; };
    // Swatches: indented 8 with check marks, d + 2 wide, ending 2 above the
    // bottom; outlined in black.
    const int sx = left + 8 + (d + 2) / 2, sy = bottom(0) - 2 - d / 2;
    EXPECT_EQ(pixel(sx, sy), kRed);
    EXPECT_EQ(pixel(sx, sy + h), kBlue);
    EXPECT_EQ(pixel(left + 8, sy), kBlack);
    EXPECT_EQ(pixel(sx, sy + 2 * h), kWhite) << "no swatch without the entry's flag";
    // The chosen entry is highlighted, the others on white.
    EXPECT_EQ(pixel(right - 3, top(0) + h / 2), kHighlight);
    EXPECT_EQ(pixel(right - 3, top(1) + h / 2), kWhite);
    // The separator along the first entry's bottom row, none below the second.
    EXPECT_EQ(pixel(right - 3, bottom(0) - 1), kBlack);
    EXPECT_EQ(pixel(right - 3, bottom(1) - 1), kWhite);
    // The dot of the second entry: a filled circle around (left + 2 + m, y).
    EXPECT_EQ(pixel(left + 2 + m, bottom(1) - h / 2), kBlack);
    // The tick of the first entry: dark pixels inside its box, none right
    // of it before the swatch.
    int tick = 0;
    for (int x = left + 2; x <= left + 2 + 2 * m; ++x)
        for (int y = bottom(0) - h / 2 - 2 * m; y <= bottom(0) - h / 2 + m; ++y) tick += pixel(x, y) == kBlack;
    EXPECT_GE(tick, 2 * m);
    // Text: dark pixels after the swatch (x = left + 8 + h + 2).
    int ink = 0;
    for (int x = left + 8 + h + 2; x < right - 5; ++x)
        for (int y = top(2); y < bottom(2); ++y) ink += pixel(x, y) != kWhite;
    EXPECT_GT(ink, 10);

    // The field shows the chosen entry; it has the focus, so no separator.
    const int fb = c->rect.bottom - 1;
    EXPECT_EQ(pixel(c->rect.left + 1 + 8 + (d + 2) / 2, fb - 2 - d / 2), kRed);
    EXPECT_NE(pixel(c->rect.right - 20, fb - 1), kBlack);

    // After a colour changes in place, a redraw shows it (the caller's array).
    OwnerDrawList* own = make(240, 20, 100, 100, ODL_SWATCH | ODL_CALLER_ITEMS);
    dlg_combo_set_items(own, items.data(), 3);
    dlg_combo_set_sel(own, 1);
    const int ox = own->rect.left + 1 + 2 + (d + 2) / 2, oy = own->rect.bottom - 1 - 2 - d / 2;
    look();
    EXPECT_EQ(pixel(ox, oy), kBlue);
    items[1].color = int32_t(kGreen);
    dlg_combo_redraw(own);
    look();
    EXPECT_EQ(pixel(ox, oy), kGreen);
}

class EntryPicture : public OwnerDrawn {
  protected:
    // One entry of the control drawn into a white picture of 120 x 20.
    std::vector<uint32_t> draw(const OwnerDrawList& c, int index, bool selected, bool* drawn = nullptr)
    {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        const bool ok = dlg_combo_draw_item(&c, cr, index, RCT{0, 0, kH, kW}, selected, false);
        if (drawn) *drawn = ok;
        cairo_destroy(cr);
        cairo_surface_flush(s);
        std::vector<uint32_t> px(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint32_t v;
                std::memcpy(&v, cairo_image_surface_get_data(s) + size_t(y) * cairo_image_surface_get_stride(s) + 4 * x,
                            4);
                px[size_t(y) * kW + x] = v & 0xFFFFFF;
            }
        cairo_surface_destroy(s);
        return px;
    }
    static constexpr int kW = 120, kH = 20;
};

TEST_F(EntryPicture, WideSwatchesGreyTextAndEntriesBeyondTheList)
{
    OwnerDrawList* c = make(0, 0, 120, 100, ODL_SWATCH | ODL_WIDE_SWATCH | ODL_TWO_COLOURS | ODL_GREY_TEXT);
    OwnerDrawItem it[] = {item("Farbe", ODI_SWATCH, kBlue)};
    dlg_combo_set_items(c, it, 1);
    c->second_color = int32_t(kRed);
    c->item_height = kH;
    const int d = kH - 4, y = kH - 2 - d / 2;
    auto px = draw(*c, 0, true);
    // Left half in the second colour, right half in the entry's.
    EXPECT_EQ(px[size_t(y) * kW + 2 + d / 2], kRed);
    EXPECT_EQ(px[size_t(y) * kW + 2 + d + d / 2], kBlue);
    EXPECT_EQ(px[size_t(y) * kW + 2 + 2 * d + 1], kBlack);  // the outline's right edge
    // Grey text even on the highlight.
    int grey = 0;
    for (uint32_t v : px) grey += v == kGrey;
    EXPECT_GT(grey, 0);
    // An entry beyond the list draws nothing.
    bool drawn = true;
    px = draw(*c, 1, false, &drawn);
    EXPECT_FALSE(drawn);
    for (uint32_t v : px) ASSERT_EQ(v, kWhite);
}

TEST_F(EntryPicture, TheTickIsThinOnSmallScreens)
{
    auto tick_pixels = [&]() {
        OwnerDrawList* c = make(0, 0, 120, 100, ODL_CHECK);
        OwnerDrawItem it[] = {item("", ODI_CHECK)};
        dlg_combo_set_items(c, it, 1);
        c->item_height = kH;
        int n = 0;
        for (uint32_t v : draw(*c, 0, false)) n += v == kBlack;
        return n;
    };
    const int wide = tick_pixels();
    TearDown();
    made_.clear();
    open(640, 480);
    const int narrow = tick_pixels();
    EXPECT_GT(narrow, 0);
    EXPECT_GE(wide * 10, narrow * 16) << "2 pixels wide against 1";
}

// ---------------------------------------------------------------- colours

TEST(ColourHelpers, SwapExchangesRedAndBlueAndClearsTheTop)
{
    const struct {
        uint32_t in, out;
    } cases[] = {
        {0x010203, 0x030201}, {0xFF010203, 0x030201}, {0xFF0000, 0x0000FF}, {0x00FF00, 0x00FF00}, {0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sys_swap_rgb(c.in), c.out) << std::hex << c.in;
        EXPECT_EQ(sys_swap_rgb(sys_swap_rgb(c.in)), c.in & 0xFFFFFF);
    }
}

TEST(ColourHelpers, ScrollEventsStepAComponentInsideItsRange)
{
    const struct {
        SCROLL_CONTROL what;
        short pos;
        int value, out;
    } cases[] = {
        {SC_LINE_UP, 0, 10, 9},      {SC_LINE_DOWN, 0, 10, 11},    {SC_PAGE_UP, 0, 100, 50},
        {SC_PAGE_DOWN, 0, 100, 150}, {SC_PAGE_UP, 0, 20, 0},       {SC_PAGE_DOWN, 0, 230, 255},
        {SC_THUMB, 77, 10, 77},      {SC_THUMBTRACK, 300, 1, 255}, {SC_LINE_UP, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EVENT ev{};
        ev.type = E_VSCROLL;
        ev.v.scroll.what = c.what;
        ev.v.scroll.pos = c.pos;
        EXPECT_EQ(sys_scroll_component(&ev, c.value), c.out) << c.what << " " << c.value;
        // The same from a scroll bar control.
        EVENT ctl{};
        ctl.type = E_CONTROL;
        ctl.v.ctl.ci.type = WC_HSCROLL;
        ctl.v.ctl.ci.v.scroll.what = c.what;
        ctl.v.ctl.ci.v.scroll.pos = c.pos;
        EXPECT_EQ(sys_scroll_component(&ctl, c.value), c.out);
    }
}

TEST_F(OwnerDrawn, PenSwatchNearestColourAndChooserTakeTheToolkitsOrder)
{
    // The pen keeps its width and style.
    DRAW_CTOOLS ct{};
    xvt_dwin_get_draw_ctools(win_, &ct);
    ct.pen.width = 3;
    ct.pen.style = P_DASH;
    xvt_dwin_set_draw_ctools(win_, &ct);
    sys_set_pen_color(win_, 0x112233);
    xvt_dwin_get_draw_ctools(win_, &ct);
    EXPECT_EQ(ct.pen.color, XVT_MAKE_COLOR(0x11, 0x22, 0x33));
    EXPECT_EQ(ct.pen.width, 3);
    EXPECT_EQ(ct.pen.style, P_DASH);

    // White would vanish on the white screen: mid grey instead.
    EXPECT_EQ(sys_nearest_color(win_, 0xFFFFFF), 0x7F7F7Fu);
    EXPECT_EQ(sys_nearest_color(win_, 0x123456), 0x123456u);

    // A swatch in a dialog item: blue in the toolkit's order is blue.
    RCT r{50, 50, 70, 90};
    ASSERT_NE(xvt_ctl_create(WC_TEXT, &r, "", win_, 0, 0, 5), NULL_WIN);
    dlg_fill_ctl_color(win_, 5, kBlue);
    look();
    EXPECT_EQ(pixel(70, 60), kBlue);
    EXPECT_EQ(pixel(50, 50), kBlue);
    EXPECT_EQ(pixel(89, 69), kBlue);
    EXPECT_NE(pixel(90, 60), kBlue);
    dlg_fill_item_color(win_, 5, kRed);
    look();
    EXPECT_EQ(pixel(70, 60), kRed);

    // The chooser starts at the given colour and answers in the same order.
    xvt_headless_clear_shown();
    xvt_headless_push_color(XVT_MAKE_COLOR(1, 2, 3));
    uint32_t got = 0;
    EXPECT_EQ(dlg_choose_color(NULL_WIN, 0x0A0B0C, &got), 1);
    EXPECT_EQ(got, 0x010203u);
    // Cancelled: the given colour, no message.
    xvt_headless_push_color(COLOR_INVALID);
    EXPECT_EQ(dlg_choose_color(NULL_WIN, 0x0A0B0C, &got), 0);
    EXPECT_EQ(got, 0x0A0B0Cu);
    const auto& shown = xvt_headless_shown();
    ASSERT_EQ(shown.size(), 2u);
    for (const XvtShown& s : shown) {
        EXPECT_EQ(s.kind, SHOWN_COLOR);
        EXPECT_EQ(s.start, "#0a0b0c");
    }
}

}  // namespace
