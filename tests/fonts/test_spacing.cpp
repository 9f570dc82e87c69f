// The spacing-table editor on the headless toolkit: stepping of values and
// characters, grid clicks, the drag of the right letter, reset, load, save
// and close, and the sample's scale and glyph points.
#include "../support/font_fixture.h"

#include "core/msgcodes.h"
#include "fonts/fontdlg.h"
#include "fonts/fontinfo.h"
#include "fonts/spacesample.h"
#include "fonts/spacewin.h"
#include "fonts/spacing.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace font_test;

// A square contour at x.
std::vector<FntPoint> box(int16_t size, int16_t at = 0)
{
    return {{1, at, 0}, {3, int16_t(at + size), 0}, {3, int16_t(at + size), size}, {2, at, size}};
}

// The sample font with glyphs for the codes the cases step through.
FntFile rich_font(int chars = FNT_CHARS_CREATED)
{
    FntFile f = sample_font(chars);
    for (uint8_t c : {uint8_t('K'), uint8_t('e'), uint8_t('5'), uint8_t(21), uint8_t('('), uint8_t(168)})
        add_glyph(f, c, box(800), 1000);
    const size_t n = size_t(chars);
    f.kerning[size_t(FntCharMap['K']) * n + FntCharMap['e']] = -3;
    return f;
}

// A table whose glyphs are the given codes.
FontInfoTable table_with(std::initializer_list<int> codes)
{
    FontInfoTable t;
    t.count = FNT_CHARS_CREATED;
    t.index.resize(size_t(t.count));
    t.kerning.assign(size_t(t.count) * size_t(t.count), 0);
    for (int c : codes)
        if (FntCharMap[size_t(c)] < t.count) t.index[FntCharMap[size_t(c)]].point_count = 4;
    return t;
}

TEST(SpacingArithmetic, ValueSteppingAndClamps)
{
    struct Case {
        double value, height;
        int key;
        double expected;
    } cases[] = {
        {0, 240, K_UP, 1},       {0, 240, K_DOWN, -1},       {0, 240, K_PREV, 10},
        {0, 240, K_NEXT, -10},   {0, 12, K_END, 127 * 0.05}, {0, 240, K_LEND, 127},
        {5, 240, K_HOME, -128},  {5, 240, K_LHOME, -128},    {-125 * 0.05, 12, K_NEXT, -128 * 0.05},
        {126, 240, K_PREV, 127}, {127, 240, K_UP, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " key " + std::to_string(c.key));
        EXPECT_NEAR(spe_step_value(c.value, c.height, c.key), c.expected, 1e-9);
    }
}

TEST(SpacingArithmetic, TypedFieldsFormatInTheDisplayUnit)
{
    double v = 25.4;
    uint8_t c = 0x81;  // OEM "ü"
    EditField length;
    length.kind = EF_LENGTH, length.width = 8, length.precision = 3, length.number = &v;
    EditField ch;
    ch.kind = EF_CHARACTER, ch.character = &c;
    char buf[64];
    struct Case {
        const EditField* f;
        double value, unit;
        const char* text;
    } cases[] = {
        {&length, 25.4, 0.039370078, "   1.000 "},  // inches
        {&length, -3, 1.0, "  -3.000 "},
        {&length, 1e6, 1.0, "zu groß"},
        {&ch, 0, 1.0, "\xfc"},  // shown in the program's characters
    };
    for (const Case& k : cases) {
        v = k.value;
        edit_field_format(k.f, k.unit, buf, sizeof buf);
        EXPECT_STREQ(buf, k.text);
    }
}

TEST(SpacingArithmetic, CharacterSteppingSkipsCodesWithoutGlyph)
{
    const FontInfoTable t = table_with({32, 33, 53, 21, 40, 168, 252, 65});
    struct Case {
        int code, key, expected;
    } cases[] = {
        {53, K_PREV, 21},   // 32 codes back past 0 reach the one code below 32 with a glyph
        {40, K_PREV, 168},  // 8, 232 and 200 have none
        {32, K_DOWN, 252},  // the highest code with a glyph, counting from 255
        {252, K_UP, 32},    // 255 wraps to 32
        {33, K_NEXT, 65},   // one row forward
        {65, K_HOME, 32},  {65, K_LHOME, 32}, {65, K_END, 53},  // 255 has no glyph: as Down
        {65, K_LEND, 53},
    };
    for (const Case& c : cases) EXPECT_EQ(spe_step_code(&t, c.code, c.key), c.expected) << c.code << " " << c.key;
    // The euro sign and code 231 lie beyond a 145-glyph font.
    FontInfoTable small = table_with({254, 231, 65});
    small.count = 145;
    EXPECT_FALSE(spe_has_glyph(&small, 254));
    EXPECT_FALSE(spe_has_glyph(&small, 231));
    EXPECT_TRUE(spe_has_glyph(&small, 65));
}

TEST(SpacingArithmetic, GridCells)
{
    bool left = true;
    EXPECT_EQ(spe_grid_code(PNT{short(5 + 18 * 1 + 3), short(5 + 15 * 2 + 9)}, &left), 66);
    EXPECT_FALSE(left);
    EXPECT_EQ(spe_grid_code(PNT{short(5 + 18 * 1 + 3), short(5 + 15 * 2 + 7)}, &left), 66);
    EXPECT_TRUE(left);
    EXPECT_EQ(spe_grid_code(PNT{6, 6}, &left), 32);
    EXPECT_EQ(spe_grid_code(PNT{short(5 + 18 * 6 + 17), short(5 + 15 * 31 + 14)}, &left), 255);
    EXPECT_EQ(spe_grid_code(PNT{short(5 + 18 * 7 + 1), 10}, &left), -1);
    EXPECT_EQ(spe_grid_code(PNT{10, short(5 + 15 * 32 + 1)}, &left), -1);
}

// Another font's table with another glyph count: the glyphs both have take
// its entries, the others keep theirs, and nothing is read or written
// beyond either table.
TEST(SpacingArithmetic, TableOfAnotherGlyphCount)
{
    for (auto [mine, theirs] : {std::pair{146, 145}, std::pair{145, 146}}) {
        FontInfoTable w = table_with({}), o = table_with({});
        w.count = mine, o.count = theirs;
        w.kerning.assign(size_t(mine * mine), 7);
        o.kerning.assign(size_t(theirs * theirs), -2);
        o.kerning.shrink_to_fit();
        w.kerning.shrink_to_fit();
        spe_take_kerning(&w, o);
        ASSERT_EQ(w.kerning.size(), size_t(mine * mine));
        for (int i = 0; i < mine; ++i)
            for (int j = 0; j < mine; ++j) {
                const int expected = (i < 145 && j < 145) ? -2 : 7;
                ASSERT_EQ(w.kerning[size_t(i * mine + j)], expected) << mine << ": " << i << "," << j;
            }
    }
}

TEST(SpacingSample, BufferSizing)
{
    struct Case {
        int f, d;
    } cases[] = {{1000, 4}, {0, 4}, {2720, 4}, {2721, 3}, {10912, 1}, {10913, 0}};
    for (const Case& c : cases) EXPECT_EQ(spe_buffer_factor(c.f), c.d) << c.f;
    // 1000 points: 24240 bytes a buffer, room for 4040 points.
    EXPECT_EQ((6 * 1000 + 60) * spe_buffer_factor(1000), 24240);
}

class SpacingEditorTest : public FontEnv {
  protected:
    void SetUp() override
    {
        FontEnv::SetUp();
        write_font(fonts, "OWN.FNT", rich_font());
        write_font(fonts, "OLD.FNT", rich_font(145));
        FntFile curves = sample_font();
        // A corner, a curve point and the contour's end: one curve run of
        // two segments.
        add_glyph(curves, 'C', {{1, 0, 0}, {3, 1000, 0}, {5, 1000, 1000}, {2, 0, 1000}}, 1200);
        write_font(fonts, "CURVES.FNT", curves);
        ASSERT_EQ(font_init(), 0);
        spe_set_remembered_pair('K', 'e');  // as at program start
    }
    void TearDown() override
    {
        for (WINDOW w : open_editors()) xvt_vobj_destroy(w);
        FontEnv::TearDown();
    }
    static std::vector<WINDOW> open_editors()
    {
        std::vector<WINDOW> out;
        WINDOW all[64];
        const int n = std::min(xvt_win_list(NULL_WIN, all, 64), 64);
        for (int i = 0; i < n; ++i)
            if (spe_of(all[i])) out.push_back(all[i]);
        return out;
    }
    SpacingEditor* open(const char* name)
    {
        EXPECT_EQ(fnt_spacing_editor(name, ""), 0);
        std::vector<WINDOW> w = open_editors();
        return w.empty() ? nullptr : spe_of(w.back());
    }
    static std::string field(SpacingEditor* e, int i)
    {
        char buf[64] = "";
        xvt_tx_get_text(e->fields[i].edit, buf, sizeof buf);
        std::string s = buf;
        while (!s.empty() && s.front() == ' ') s.erase(s.begin());
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    static void key(SpacingEditor* e, int k, bool shift = false) { xvt_headless_key(e->window, k, shift); }
    // Makes field i current as a click into it does.
    static void click_field(SpacingEditor* e, int i)
    {
        RCT r;
        xvt_tx_get_rect(e->fields[i].edit, &r);
        xvt_headless_mouse(e->window, E_MOUSE_DOWN, short(r.left + 3), short(r.top + 3));
        xvt_headless_mouse(e->window, E_MOUSE_UP, short(r.left + 3), short(r.top + 3));
    }
    // Types the text into field i over what it holds and leaves it by Tab.
    static void type_field(SpacingEditor* e, int i, const char* text)
    {
        click_field(e, i);
        xvt_tx_set_sel(e->fields[i].edit, 0, -1);
        for (const char* p = text; *p; ++p) key(e, uint8_t(*p));
        key(e, K_TAB);
    }
    // Picks the font in the font choice dialog's list and confirms.
    static void choose_font(WINDOW dlg, const char* name)
    {
        WINDOW list = xvt_win_get_ctl(dlg, FSD_LIST);
        char buf[128];
        for (int i = 0; i < xvt_list_count_all(list); ++i)
            if (xvt_list_get_elt(list, i, buf, sizeof buf) && std::strcmp(buf, name) == 0) xvt_headless_select(list, i);
        xvt_headless_click_id(dlg, FONT_DLG_OK);
    }
    static void yes_no(int button)
    {
        xvt_headless_push_step([button](WINDOW dlg) { xvt_headless_click_id(dlg, button); });
    }
    static int shown_count_with(const char* part)
    {
        int n = 0;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.text.find(part) != std::string::npos) ++n;
        return n;
    }
    int8_t stored_entry(const char* font, uint8_t l, uint8_t r)
    {
        FntFile f;
        std::string why;
        EXPECT_TRUE(fnt_read_file((fonts + "/" + font + ".FNT").c_str(), &f, &why)) << why;
        const size_t n = f.index.size();
        return f.kerning[FntCharMap[l] * n + FntCharMap[r]];
    }
};

TEST_F(SpacingEditorTest, OpensOnTheRememberedPairWithTypedFields)
{
    SpacingEditor* e = open("OWN");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->chars[0], 'K');
    EXPECT_EQ(e->chars[1], 'e');
    EXPECT_EQ(field(e, SPE_FIELD_LEFT), "K");
    EXPECT_EQ(field(e, SPE_FIELD_RIGHT), "e");
    EXPECT_EQ(field(e, SPE_FIELD_HEIGHT), "240.000");
    EXPECT_EQ(field(e, SPE_FIELD_VALUE), "-3.000");
    // The height follows a new value; the entry stays.
    type_field(e, SPE_FIELD_HEIGHT, "12");
    EXPECT_EQ(field(e, SPE_FIELD_VALUE), "-0.150");
    EXPECT_NEAR(e->value, -0.15, 1e-12);
    type_field(e, SPE_FIELD_VALUE, "0,3");
    EXPECT_NEAR(e->value, 0.3, 1e-12);
    type_field(e, SPE_FIELD_HEIGHT, "240");
    EXPECT_NEAR(e->value, 6.0, 1e-9);
    // A height of 1e6 millimetres or more shows "zu groß".
    e->height = 2e6;
    edit_field_show(e->window, &e->fields[SPE_FIELD_HEIGHT], e->unit);
    EXPECT_EQ(field(e, SPE_FIELD_HEIGHT), "zu groß");
    e->height = 240;
    // Labels.
    EXPECT_STREQ(e->fields[SPE_FIELDS + SPE_FIELD_VALUE].text, "Spationierung:");
}

TEST_F(SpacingEditorTest, KeysStepTheValueAndTheCharacters)
{
    SpacingEditor* e = open("OWN");
    ASSERT_NE(e, nullptr);
    click_field(e, SPE_FIELD_VALUE);
    // Home and End in both codes the toolkit may give.
    for (auto [k, v] : {std::pair{K_END, 127.0}, std::pair{K_HOME, -128.0}, std::pair{K_LEND, 127.0},
                        std::pair{K_LHOME, -128.0}, std::pair{K_PREV, -118.0}, std::pair{K_UP, -117.0}}) {
        key(e, k);
        EXPECT_DOUBLE_EQ(e->value, v) << k;
    }
    EXPECT_TRUE(e->dirty);
    EXPECT_EQ(field(e, SPE_FIELD_VALUE), "-117.000");
    // Page Up on '5' in the left field reaches code 21.
    type_field(e, SPE_FIELD_LEFT, "5");
    EXPECT_EQ(e->chars[0], '5');
    // Leaving the left letter stored the stepped pair into the working copy.
    EXPECT_EQ(e->font.kerning[FntCharMap['K'] * 146 + FntCharMap['e']], -117);
    EXPECT_TRUE(e->modified);
    click_field(e, SPE_FIELD_LEFT);
    key(e, K_PREV);
    EXPECT_EQ(e->chars[0], 21);
    // A letter without glyph is not taken.
    type_field(e, SPE_FIELD_RIGHT, "Z");
    EXPECT_EQ(e->chars[1], 'e');
    EXPECT_EQ(field(e, SPE_FIELD_RIGHT), "e");
}

// The parts of the editor stand apart: each label's text ends before the
// next field begins, every control lies inside the client area, and only
// the sample takes the space below the row of fields, beside the buttons.
TEST_F(SpacingEditorTest, LayoutKeepsEveryPartApart)
{
    SpacingEditor* e = open("OWN");
    ASSERT_NE(e, nullptr);
    RCT client;
    xvt_vobj_get_client_rect(e->window, &client);
    struct Part {
        std::string name;
        RCT r;
    };
    std::vector<Part> parts;
    for (int i = 0; i < SPE_FIELDS; ++i) {
        parts.push_back({"field " + std::to_string(i), spe_field_rect(e, i)});
        parts.push_back({"label " + std::to_string(i), spe_label_rect(e, i)});
    }
    for (int id = 0; id < SPE_BUTTONS; ++id) {
        RCT r;
        xvt_vobj_get_outer_rect(e->buttons[id], &r);
        parts.push_back({"button " + std::to_string(id), r});
    }
    for (int k = 0; k < 3; ++k) {
        RCT r;
        xvt_vobj_get_outer_rect(e->scrolls[k], &r);
        parts.push_back({"scroll " + std::to_string(k), r});
    }
    parts.push_back({"sample", e->sample});
    for (size_t i = 0; i < parts.size(); ++i) {
        const RCT& a = parts[i].r;
        EXPECT_GT(a.right, a.left) << parts[i].name;
        EXPECT_TRUE(a.left >= client.left && a.top >= client.top && a.right <= client.right &&
                    a.bottom <= client.bottom)
            << parts[i].name << " leaves the window";
        for (size_t j = i + 1; j < parts.size(); ++j) {
            const RCT& b = parts[j].r;
            const bool apart = std::min(a.right, b.right) <= std::max(a.left, b.left) ||
                               std::min(a.bottom, b.bottom) <= std::max(a.top, b.top);
            EXPECT_TRUE(apart) << parts[i].name << " covers " << parts[j].name;
        }
    }
}

TEST_F(SpacingEditorTest, GridClickSwapAndMemory)
{
    SpacingEditor* e = open("OWN");
    ASSERT_NE(e, nullptr);
    xvt_headless_mouse(e->window, E_MOUSE_DOWN, 5 + 15 * 2 + 9, 5 + 18 * 1 + 3);
    xvt_headless_mouse(e->window, E_MOUSE_UP, 5 + 15 * 2 + 9, 5 + 18 * 1 + 3);
    EXPECT_EQ(e->chars[1], 66);
    xvt_headless_mouse(e->window, E_MOUSE_DOWN, 5 + 15 * 1 + 2, 5 + 18 * 1 + 3);  // 'A', left part
    EXPECT_EQ(e->chars[0], 'A');
    EXPECT_DOUBLE_EQ(e->value, -3.0);  // the sample font's A-B pair
    xvt_headless_click_id(e->window, SPE_BTN_SWAP);
    EXPECT_EQ(e->chars[0], 'B');
    EXPECT_EQ(e->chars[1], 'A');
    EXPECT_DOUBLE_EQ(e->value, 0.0);
    xvt_headless_click_id(e->window, SPE_BTN_SWAP);
    xvt_headless_click_id(e->window, SPE_BTN_TO_MEMORY);
    EXPECT_EQ(field(e, SPE_FIELD_MEMORY), "-3.000");
    xvt_headless_click_id(e->window, SPE_BTN_SWAP);
    xvt_headless_click_id(e->window, SPE_BTN_FROM_MEMORY);
    EXPECT_DOUBLE_EQ(e->value, -3.0);
    EXPECT_TRUE(e->dirty);
    // The scroll bars step the value and the characters.
    auto scroll = [e](int id, SCROLL_CONTROL what) {
        EVENT ev{};
        ev.type = E_CONTROL;
        ev.v.ctl.id = id;
        ev.v.ctl.ci.type = WC_VSCROLL;
        ev.v.ctl.ci.win = xvt_win_get_ctl(e->window, id);
        ev.v.ctl.ci.v.scroll.what = what;
        xvt_win_dispatch_event(e->window, &ev);
    };
    ASSERT_NE(xvt_win_get_ctl(e->window, SPE_SCROLL_VALUE), NULL_WIN);
    scroll(SPE_SCROLL_VALUE, SC_PAGE_UP);
    EXPECT_DOUBLE_EQ(e->value, 7.0);
    scroll(SPE_SCROLL_VALUE, SC_LINE_DOWN);
    EXPECT_DOUBLE_EQ(e->value, 6.0);
    ASSERT_EQ(e->chars[0], 'B');
    ASSERT_EQ(e->chars[1], 'A');
    scroll(SPE_SCROLL_RIGHT, SC_LINE_UP);
    scroll(SPE_SCROLL_RIGHT, SC_LINE_UP);  // past 'B' the next code with a glyph
    EXPECT_EQ(e->chars[1], 'K');
    scroll(SPE_SCROLL_LEFT, SC_LINE_DOWN);
    scroll(SPE_SCROLL_LEFT, SC_LINE_DOWN);  // before 'A': '5'
    EXPECT_EQ(e->chars[0], '5');
}

TEST_F(SpacingEditorTest, DraggingTheRightLetterSetsWholeEntries)
{
    SpacingEditor* e = open("OWN");
    ASSERT_NE(e, nullptr);
    type_field(e, SPE_FIELD_VALUE, "0");
    // One entry spans 3 pixels: scale = 3 x 240 / 9600.
    e->scale = 3.0 * 240.0 / 9600.0;
    spe_render_letter(e, SPE_SIDE_LEFT);
    spe_render_letter(e, SPE_SIDE_RIGHT);
    xvt_dwin_update(e->window);
    ASSERT_NE(e->picture[SPE_SIDE_RIGHT], nullptr);
    const RCT r = e->right_rect;
    const short x = short((r.left + r.right) / 2), y = short((r.top + r.bottom) / 2);
    xvt_headless_mouse(e->window, E_MOUSE_DOWN, x, y);
    ASSERT_TRUE(e->dragging);
    xvt_headless_mouse(e->window, E_MOUSE_MOVE, short(x + 7), y);
    EXPECT_DOUBLE_EQ(e->shown, 2.0);
    EXPECT_EQ(e->right_rect.left, r.left + 6);
    xvt_headless_mouse(e->window, E_MOUSE_UP, short(x + 7), y);
    EXPECT_FALSE(e->dragging);
    EXPECT_DOUBLE_EQ(e->value, 2.0);
    EXPECT_TRUE(e->dirty);
    EXPECT_EQ(field(e, SPE_FIELD_VALUE), "2.000");
    // Further than 127 entries stops at 127.
    xvt_dwin_update(e->window);
    const RCT r2 = e->right_rect;
    xvt_headless_mouse(e->window, E_MOUSE_DOWN, short(r2.left + 1), short((r2.top + r2.bottom) / 2));
    xvt_headless_mouse(e->window, E_MOUSE_MOVE, short(r2.left + 1 + 600), short((r2.top + r2.bottom) / 2));
    xvt_headless_mouse(e->window, E_MOUSE_UP, short(r2.left + 1 + 600), short((r2.top + r2.bottom) / 2));
    EXPECT_DOUBLE_EQ(e->value, 127.0);
}

TEST_F(SpacingEditorTest, ResetSaveAndClose)
{
    SpacingEditor* e = open("OWN");
    ASSERT_NE(e, nullptr);
    WINDOW win = e->window;
    click_field(e, SPE_FIELD_VALUE);
    key(e, K_UP);
    EXPECT_DOUBLE_EQ(e->value, -2.0);
    xvt_headless_click_id(win, SPE_BTN_DONE);  // stores the pair, then asks
    // The first close asked (and the headless default is "Ja": saved).
    EXPECT_EQ(shown_count_with("speichern"), 1);
    EXPECT_FALSE(xvt_vobj_is_valid(win));
    EXPECT_EQ(stored_entry("OWN", 'K', 'e'), -2);

    // A changed pair, then the table reset ("Ja"): closing asks nothing
    // and the font keeps its table.
    e = open("OWN");
    ASSERT_NE(e, nullptr);
    win = e->window;
    click_field(e, SPE_FIELD_VALUE);
    key(e, K_NEXT);
    type_field(e, SPE_FIELD_LEFT, "A");
    EXPECT_TRUE(e->modified);
    yes_no(2);  // "Ja" (the default is "Nein")
    xvt_headless_click_id(win, SPE_BTN_RESET_TABLE);
    EXPECT_FALSE(e->modified);
    EXPECT_FALSE(e->dirty);
    xvt_headless_clear_shown();
    xvt_headless_click_id(win, SPE_BTN_DONE);
    EXPECT_EQ(shown_count_with("speichern"), 0);
    EXPECT_FALSE(xvt_vobj_is_valid(win));
    EXPECT_EQ(stored_entry("OWN", 'K', 'e'), -2);
    // The pair survives the editor.
    uint8_t l = 0, r = 0;
    spe_remembered_pair(&l, &r);
    EXPECT_EQ(l, 'A');
    EXPECT_EQ(r, 'e');

    // "Abbrechen" keeps the window; "Nein" discards.
    e = open("OWN");
    ASSERT_NE(e, nullptr);
    win = e->window;
    click_field(e, SPE_FIELD_VALUE);
    key(e, K_UP);
    xvt_headless_push_answer(3);
    xvt_headless_close_box(win);
    ASSERT_TRUE(xvt_vobj_is_valid(win));
    xvt_headless_push_answer(2);
    xvt_headless_close_box(win);
    EXPECT_FALSE(xvt_vobj_is_valid(win));
    EXPECT_EQ(stored_entry("OWN", 'A', 'e'), 0);

    // "Sichern" asks and writes.
    e = open("OWN");
    ASSERT_NE(e, nullptr);
    click_field(e, SPE_FIELD_VALUE);
    key(e, K_END);
    yes_no(1);
    xvt_headless_click_id(e->window, SPE_BTN_SAVE);
    EXPECT_FALSE(e->modified);
    EXPECT_EQ(stored_entry("OWN", 'A', 'e'), 127);
}

// The program's quit closes the editors: "Abbrechen" vetoes it.
TEST_F(SpacingEditorTest, QuitClosesEditorsOrIsVetoed)
{
    SpacingEditor* e = open("OWN");
    ASSERT_NE(e, nullptr);
    WINDOW win = e->window;
    click_field(e, SPE_FIELD_VALUE);
    key(e, K_UP);
    xvt_headless_push_answer(3);
    EXPECT_LT(bus_broadcast(APP_MSG_QUERY_CLOSE, nullptr, 0), 0);
    ASSERT_TRUE(xvt_vobj_is_valid(win));
    xvt_headless_push_answer(2);
    EXPECT_GE(bus_broadcast(APP_MSG_QUERY_CLOSE, nullptr, 0), 0);
    EXPECT_FALSE(xvt_vobj_is_valid(win));
}

TEST_F(SpacingEditorTest, LoadingTheTableOfAFontWithAnotherGlyphCount)
{
    // A 146-glyph font takes the table of a 145-glyph one and back.
    FntFile old = rich_font(145);
    old.kerning[size_t(FntCharMap['A']) * 145 + FntCharMap['K']] = 9;
    write_font(fonts, "OLD.FNT", old);
    FntFile own = rich_font();
    own.kerning[size_t(FntCharMap['A']) * 146 + 145] = 5;  // A and the euro sign
    write_font(fonts, "OWN.FNT", own);
    for (auto [edited, other] : {std::pair{"OWN", "OLD"}, std::pair{"OLD", "OWN"}}) {
        SCOPED_TRACE(edited);
        SpacingEditor* e = open(edited);
        ASSERT_NE(e, nullptr);
        const size_t n = size_t(e->font.count);
        const std::vector<int8_t> before = e->font.kerning;
        xvt_headless_push_step([other](WINDOW dlg) { choose_font(dlg, other); });
        yes_no(1);
        xvt_headless_click_id(e->window, SPE_BTN_LOAD);
        EXPECT_EQ(xvt_headless_steps_left(), 0);
        EXPECT_TRUE(e->modified);
        ASSERT_EQ(e->font.kerning.size(), n * n);
        const size_t a = FntCharMap['A'], k = FntCharMap['K'];
        EXPECT_EQ(e->font.kerning[a * n + k], std::string(edited) == "OWN" ? 9 : 0);
        EXPECT_EQ(e->font.kerning[FntCharMap['K'] * n + FntCharMap['e']], -3);
        if (n == 146) {
            EXPECT_EQ(e->font.kerning[a * n + 145], 5);  // kept: the other font has no glyph 145
        }
        xvt_headless_push_answer(2);
        xvt_headless_click_id(e->window, SPE_BTN_DONE);
    }
}

TEST_F(SpacingEditorTest, ChoosingAFontWithoutOneAndOtherFonts)
{
    // Cancel in the font choice.
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, FONT_DLG_CANCEL); });
    EXPECT_EQ(fnt_spacing_editor("", ""), -1);
    // "Paare bearbeiten" with a chosen font opens the editor; the dialog's
    // caption is "Spatiotabelle ändern...".
    std::string caption;
    xvt_headless_push_step([&caption](WINDOW dlg) {
        char buf[128] = "";
        xvt_vobj_get_title(dlg, buf, sizeof buf);
        caption = buf;
        choose_font(dlg, "OWN");
    });
    EXPECT_EQ(fnt_spacing_editor("", ""), 0);
    EXPECT_EQ(caption, "Spatiotabelle ändern...");
    EXPECT_EQ(open_editors().size(), 1u);
    // A font that is not listed is not an own font.
    EXPECT_EQ(fnt_spacing_editor("NONE", ""), 2);
}

TEST_F(SpacingEditorTest, SampleScaleAndCurvePoints)
{
    // The sample font's glyphs with points: A (scale 2: 0..2000, advance
    // 2400), B and the euro sign (advance 800): left extent 800 - 5120,
    // width needed 2400 + 2400 + 5080 + 4320 = 14200.
    FontInfoTable t;
    ASSERT_NE(get_fontinfo("CURVES", "", &t), nullptr);
    SpacingEditor e;
    e.font = t;
    e.sample = RCT{192, 5, 392, 420};
    EXPECT_EQ(spe_sample_scale(&e), 10);
    EXPECT_DOUBLE_EQ(e.left_extent, -4320.0);
    EXPECT_NEAR(e.scale, 405.0 / 14200.0, 1e-12);
    EXPECT_EQ(e.base_line, 387);

    const uint8_t c = 'C';
    PictOutlinePoint pts[64];
    struct Case {
        int steps, count;
    } cases[] = {{3, 2 + 3 + 3}, {2, 2 + 2 + 2}, {1, 4}, {0, 4}};
    for (const Case& k : cases) {
        int n = -1;
        ASSERT_EQ(spe_outline_points(&t, &c, 1, 0.01, k.steps, pts, 64, &n), 0);
        EXPECT_EQ(n, k.count) << k.steps;
        // The run's end is the contour's last point.
        EXPECT_EQ(pts[n - 1].x, 0);
        EXPECT_EQ(pts[n - 1].y, 10);
    }
    int n = 0;
    ASSERT_EQ(spe_outline_points(&t, &c, 1, 0.01, 3, pts, 64, &n), 0);
    // Two points inside the first segment, then its end (10, 10), with
    // code 2.
    EXPECT_EQ(pts[4].code, 2);
    EXPECT_EQ(pts[4].x, 10);
    EXPECT_EQ(pts[4].y, 10);
    EXPECT_GT(pts[2].y, 0);
    EXPECT_LT(pts[3].y, 10);
    // Output stops at the capacity.
    ASSERT_EQ(spe_outline_points(&t, &c, 1, 0.01, 3, pts, 5, &n), 0);
    EXPECT_EQ(n, 5);
    // Two letters: the second starts after the first's advance.
    const uint8_t two[2] = {'C', 'C'};
    ASSERT_EQ(spe_outline_points(&t, two, 2, 0.01, 0, pts, 64, &n), 0);
    ASSERT_EQ(n, 8);
    EXPECT_EQ(pts[4].x, 12);
}

TEST_F(SpacingEditorTest, SampleShowsTheLettersAndTheSpace)
{
    SpacingEditor* e = open("OWN");
    ASSERT_NE(e, nullptr);
    xvt_dwin_update(e->window);
    auto dark_in = [&](const RCT& r) {
        cairo_surface_t* shot = xvt_headless_snapshot(e->window);
        cairo_surface_flush(shot);
        const unsigned char* data = cairo_image_surface_get_data(shot);
        const int stride = cairo_image_surface_get_stride(shot);
        int dark = 0;
        for (int v = r.top; v < r.bottom; ++v)
            for (int h = r.left; h < r.right; ++h) {
                const uint32_t px = *reinterpret_cast<const uint32_t*>(data + v * stride + h * 4);
                if (((px >> 16) & 0xFF) < 80) ++dark;
            }
        cairo_surface_destroy(shot);
        return dark;
    };
    const RCT inside{short(e->sample.top + 2), short(e->sample.left + 2), short(e->base_line - 1),
                     short(e->sample.right - 2)};
    const int both = dark_in(inside);
    EXPECT_GT(both, 50);
    // The space as right letter: only the left letter is drawn.
    xvt_headless_mouse(e->window, E_MOUSE_DOWN, 5 + 12, 5 + 3);  // code 32, right part
    EXPECT_EQ(e->chars[1], ' ');
    EXPECT_EQ(e->picture[SPE_SIDE_RIGHT], nullptr);
    xvt_dwin_update(e->window);
    const int one = dark_in(inside);
    EXPECT_GT(one, 10);
    EXPECT_LT(one, both);
}

}  // namespace
