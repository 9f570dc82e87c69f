// The text dialog, the text tool and the text options: the computed value
// by its formulas for the four choices, spacing modes and units; the OK
// checks with their messages; a change recorded as one undo step; Cancel
// putting every field back; the text tool's new text.
#include "text_fixture.h"

#include "freetype_box.h"

#include "core/tempfile.h"
#include "document/select.h"
#include "document/undo.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/headless.h"
#include "text/textdlg.h"
#include "text/textlayout.h"
#include "fonts/fontmgr.h"
#include "ui/tool.h"
#include "ui/viewdrag.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace text_test;

// ------------------------------------------------------ computed value

TEST(TextFit, ComputedValueTable)
{
    // A line of 4 glyphs: advances 3.2 heights, pair spacing -0.1, two
    // fine-spacing codes.
    const TextLineMeasure m{3.2, -0.1, 4, 2};
    const struct {
        const char* what;
        int32_t which;
        TextFitValues in;
        double want;
    } cases[] = {
        // width = w A h + K k h (w) + 0.05 h f w + (n - 1) e
        {"width, mm spacing",
         TEXT_CALC_WIDTH,
         {10, 0, 1.5, 2, 0, false},
         1.5 * 3.2 * 10 + -0.1 * 10 * 1.5 + 0.05 * 10 * 2 * 1.5 + 3 * 2},
        {"width, percent spacing",
         TEXT_CALC_WIDTH,
         {10, 0, 1.5, 50, 1, false},
         1.5 * 3.2 * 10 + -0.1 * 0.5 * 10 * 1.5 + 0.05 * 10 * 2 * 1.5},
        {"width, unscaled pair spacing",
         TEXT_CALC_WIDTH,
         {10, 0, 1.5, 2, 0, true},
         1.5 * 3.2 * 10 + -0.1 * 10 + 0.05 * 10 * 2 * 1.5 + 3 * 2},
        // height = (W - (n - 1) e) / ((0.05 f + A) w + K k (w))
        {"height, mm spacing",
         TEXT_CALC_HEIGHT,
         {0, 100, 1.5, 2, 0, false},
         (100 - 3 * 2) / ((0.05 * 2 + 3.2) * 1.5 + -0.1 * 1.5)},
        {"height, percent, unscaled",
         TEXT_CALC_HEIGHT,
         {0, 100, 1.5, 50, 1, true},
         100 / ((0.05 * 2 + 3.2) * 1.5 + -0.1 * 0.5)},
        // width factor = (W - (n - 1) e [- h K k]) / (A h + 0.05 h f [+ h K k])
        {"width factor",
         TEXT_CALC_WIDTH_FACTOR,
         {10, 80, 1, 2, 0, false},
         (80 - 6.0) / (3.2 * 10 + 0.05 * 10 * 2 + 10 * -0.1)},
        {"width factor, unscaled",
         TEXT_CALC_WIDTH_FACTOR,
         {10, 80, 1, 2, 0, true},
         (80 - 6.0 - 10 * -0.1) / (3.2 * 10 + 0.05 * 10 * 2)},
        // spacing
        {"spacing, mm",
         TEXT_CALC_SPACING,
         {10, 80, 1.5, 0, 0, false},
         (80 - 10 * 1.5 * (0.05 * 2 + 3.2) - 10 * -0.1 * 1.5) / 3},
        {"spacing, percent",
         TEXT_CALC_SPACING,
         {10, 48, 1.5, 0, 1, false},
         100 * (48 - 10 * 1.5 * (0.05 * 2 + 3.2)) / (-0.1 * 10) / 1.5},
        {"spacing, percent, unscaled",
         TEXT_CALC_SPACING,
         {10, 48, 1.5, 0, 1, true},
         100 * (48 - 10 * 1.5 * (0.05 * 2 + 3.2)) / (-0.1 * 10)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TextFitValues v = k.in;
        text_fit_compute(&v, k.which, m, true);
        const double got[] = {v.height, v.width, v.width_factor, v.spacing};
        EXPECT_NEAR(got[k.which], k.want, 1e-9);
        // The computed value makes the text fit: computing the width back
        // gives the width it was computed for.
        if (k.which != TEXT_CALC_WIDTH) {
            TextFitValues back = v;
            text_fit_compute(&back, TEXT_CALC_WIDTH, m, true);
            EXPECT_NEAR(back.width, k.in.width, 1e-9);
        }
    }
}

TEST(TextFit, EdgeCasesAndNeutralValues)
{
    // One glyph of advance 0.5 into 100 mm: 200 mm high.
    TextFitValues v{0, 100, 1, 0, 0, false};
    text_fit_compute(&v, TEXT_CALC_HEIGHT, TextLineMeasure{0.5, 0, 1, 0}, true);
    EXPECT_DOUBLE_EQ(v.height, 200);
    // Divisors of 0 and the cases without pair spacing or a second glyph.
    v = {0, 100, 1, 0, 0, false};
    text_fit_compute(&v, TEXT_CALC_HEIGHT, TextLineMeasure{0, 0, 1, 0}, true);
    EXPECT_EQ(v.height, 0);
    v = {0, 100, 1, 0, 0, false};
    text_fit_compute(&v, TEXT_CALC_WIDTH_FACTOR, TextLineMeasure{0, 0, 1, 0}, true);
    EXPECT_EQ(v.width_factor, 1);
    v = {10, 100, 1, 7, 1, false};
    text_fit_compute(&v, TEXT_CALC_SPACING, TextLineMeasure{3, 0, 3, 0}, true);
    EXPECT_EQ(v.spacing, 100) << "no pair spacing to scale";
    v = {10, 100, 1, 7, 0, false};
    text_fit_compute(&v, TEXT_CALC_SPACING, TextLineMeasure{3, 0, 1, 0}, true);
    EXPECT_EQ(v.spacing, 0) << "one glyph has no gap";
    // Without a measure: the neutral values.
    const double neutral[][2] = {{0, 0}, {0, 0}, {1, 1}, {0, 100}};
    for (int which = 0; which < 4; ++which)
        for (int mode = 0; mode < 2; ++mode) {
            v = {10, 50, 2, 33, mode, false};
            text_fit_compute(&v, which, TextLineMeasure{}, false);
            const double got[] = {v.height, v.width, v.width_factor, v.spacing};
            EXPECT_EQ(got[which], neutral[which][mode]) << which << "/" << mode;
        }
}

TEST(TextFit, UnitsOfTheDocument)
{
    EXPECT_EQ(text_unit_factor(0), 1.0);
    EXPECT_NEAR(25.4 * text_unit_factor(1), 1.0, 1e-7);
    EXPECT_NEAR(25.4 * text_unit_factor(2), 72.0, 1e-6);
}

TEST(TextFit, OkChecksRefuseWithTheirMessages)
{
    const struct {
        const char* what;
        const char* font;
        double height, width_factor;
        int field;
        const char* message;
    } cases[] = {
        {"no font", "", 10, 1, 28, "Es wurde keine Schriftart eingegeben !"},
        {"height 0", "TESTFONT", 0, 1, 5, "Es wurde eine falscheSchrifthöhe eingegeben !"},
        {"height below 0", "TESTFONT", -1, 1, 5, "Es wurde eine falscheSchrifthöhe eingegeben !"},
        {"1001 %", "TESTFONT", 10, 10.01, 7, "Breitenfaktor nicht im zugelassenen Bereich (10 .. 1000 %) !"},
        {"9.99 %", "TESTFONT", 10, 0.0999, 7, "Breitenfaktor nicht im zugelassenen Bereich (10 .. 1000 %) !"},
        {"1000 %", "TESTFONT", 10, 10, 0, ""},
        {"10 %", "TESTFONT", 10, 0.1, 0, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        char msg[320] = "";
        TextFitValues v{k.height, 50, k.width_factor, 0, 0, false};
        EXPECT_EQ(text_dlg_check_values(v, k.font, msg, sizeof msg), k.field);
        EXPECT_STREQ(msg, k.message);
    }
}

// --------------------------------------------------------------- dialog

class TextDialog : public TextEnv {
  protected:
    void SetUp() override
    {
        TextEnv::SetUp();
        std::snprintf(app_dir_table[DIR_TEMP], sizeof app_dir_table[DIR_TEMP], "%s/", root.c_str());
        undo_create(&doc);
        ASSERT_NE(doc.undo, nullptr);
        std::snprintf(doc.object_defaults.font_name, sizeof doc.object_defaults.font_name, "TESTFONT");
        doc.object_defaults.height = H;
        doc.object_defaults.width_factor = 1;
        doc.object_defaults.computed = TEXT_CALC_WIDTH;
        doc.object_defaults.line_spacing = 1.5 * H;
    }
    void TearDown() override
    {
        sel_clear(&doc, 0);
        while (doc.first_object) obj_unlink_free(&doc, doc.first_object, 0, 1);
        undo_destroy(&doc);
        TextEnv::TearDown();
    }
    // A text object of the document, current and selected.
    DocObject* doc_text(const char* s)
    {
        DocObject* o = obj_create(&doc, OBJ_TEXT);
        o->tail.text.text = strdup(s);
        o->width = 1;
        text_count_lines(o);
        text_measure(o);
        sel_add(&doc, o, 1, 0);
        return o;
    }
    static void step(std::function<void(WINDOW)> f)
    {
        static std::function<void(WINDOW)> g;
        g = std::move(f);
        xvt_headless_push_step([](WINDOW dlg) { g(dlg); });
    }
    static void type_done(WINDOW dlg, int id, const char* text)
    {
        xvt_headless_type_id(dlg, id, text);
        xvt_headless_focus(xvt_win_get_ctl(dlg, 9));
    }
    std::vector<std::string> messages()
    {
        std::vector<std::string> out;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.kind != SHOWN_DIALOG || (s.rid != TEXT_DLG_FULL && s.rid != TEXT_DLG_OPTIONS)) out.push_back(s.text);
        xvt_headless_clear_shown();
        return out;
    }
};

// A changed text and height through the dialog: the width is computed,
// the line spacing follows the height, the change is one undo step.
TEST_F(TextDialog, ChangeIsOneUndoStepAndTheWidthIsComputed)
{
    DocObject* o = doc_text("HH");
    const double old_height = o->height;
    step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 4, "HAH");
        type_done(dlg, 5, "20");
        xvt_headless_click_id(dlg, 25);
    });
    ASSERT_EQ(text_edit_dlg(&doc), 1);
    EXPECT_STREQ(o->tail.text.text, "HAH");
    EXPECT_DOUBLE_EQ(o->height, 20);
    EXPECT_DOUBLE_EQ(o->tail.text.line_spacing, 30) << "1.5 heights";
    // H A H at 20 mm: advances 6000 + 7200 + 6000 units, kerning H-A +200.
    EXPECT_NEAR(o->width, (6000 + 7200 + 6000 + 200) / U * 20, 1e-9);
    EXPECT_EQ(doc.object_defaults.height, 20) << "the values become the defaults";
    ASSERT_EQ(doc.undo->count, 1);
    EXPECT_EQ(doc.undo->entries[0].action, TEXT_ACT_CHANGE);
    ASSERT_EQ(undo_undo(&doc), 0);
    EXPECT_STREQ(o->tail.text.text, "HH");
    EXPECT_DOUBLE_EQ(o->height, old_height);
    ASSERT_EQ(undo_redo(&doc), 0);
    EXPECT_STREQ(o->tail.text.text, "HAH");
}

// Height, width and position are calculator fields: an expression ending
// in "=" is replaced by its value, which the dialog then takes.
TEST_F(TextDialog, CalculatorFieldsTakeTheValueOfAnExpression)
{
    DocObject* o = doc_text("HH");
    static std::string height_shown;
    step([](WINDOW dlg) {
        type_done(dlg, 5, "10+5=");
        char buf[64] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 5), buf, sizeof buf);
        height_shown = buf;
        type_done(dlg, 9, "2*(3+4)=");
        xvt_headless_click_id(dlg, 25);
    });
    ASSERT_EQ(text_edit_dlg(&doc), 1);
    EXPECT_EQ(height_shown.find('='), std::string::npos) << height_shown;
    EXPECT_DOUBLE_EQ(o->height, 15);
    EXPECT_DOUBLE_EQ(o->x, 14);
}

// The euro sign is shown as Windows-1252 0x80 and stored as 0xFE.
TEST_F(TextDialog, TheEuroSignIsStoredInItsOemForm)
{
    DocObject* o = doc_text("H\xFE");
    static std::string shown;
    step([](WINDOW dlg) {
        char buf[64] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 4), buf, sizeof buf);
        shown = buf;
        xvt_headless_type_id(dlg, 4, "\x80H");
        xvt_headless_click_id(dlg, 25);
    });
    ASSERT_EQ(text_edit_dlg(&doc), 1);
    EXPECT_EQ(shown, "H\x80");
    EXPECT_STREQ(o->tail.text.text, "\xFEH");
}

// OK refuses, shows its message and keeps the dialog open; Cancel then
// puts every field back.
TEST_F(TextDialog, RefusedOkKeepsTheDialogAndCancelRestores)
{
    DocObject* o = doc_text("HH");
    o->text_align = TEXT_ALIGN_LEFT;
    const DocObject before = *o;
    static std::vector<std::string> seen;
    seen.clear();
    step([this](WINDOW dlg) {
        type_done(dlg, 7, "2000");  // clamped to 1000 %
        xvt_headless_click_id(dlg, 13);
        xvt_headless_type_id(dlg, 28, "NOSUCH");
        xvt_headless_type_id(dlg, 4, "");
        type_done(dlg, 5, "0");
        xvt_headless_click_id(dlg, 25);
        for (const std::string& m : messages()) seen.push_back(m);
        type_done(dlg, 5, "5");
        xvt_headless_click_id(dlg, 25);
        for (const std::string& m : messages()) seen.push_back(m);
        xvt_headless_click_id(dlg, 26);
    });
    EXPECT_EQ(text_edit_dlg(&doc), 0);
    EXPECT_EQ(xvt_headless_steps_left(), 0);
    ASSERT_EQ(seen.size(), 2u) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen[0], "Es wurde eine falscheSchrifthöhe eingegeben !");
    EXPECT_EQ(seen[1], "Es wurde kein Text eingegeben !");
    EXPECT_EQ(o->text_align, before.text_align);
    EXPECT_EQ(o->tail.text.text, before.tail.text.text) << "the same allocation";
    EXPECT_EQ(o->height, before.height);
    EXPECT_EQ(o->width_factor, before.width_factor);
    EXPECT_EQ(doc.undo->count, 0);
}

// OK without a change leaves the object as it was, field for field:
// values with more decimals than the fields show (passed through by the
// keyboard), a run with a colour of its own and the line records; no undo
// step is recorded.
TEST_F(TextDialog, OkWithoutAChangeKeepsEveryFieldRunsAndColoursIncluded)
{
    DocObject* o = doc_text("HA\r\nH");
    o->x = 12.3456789;
    o->y = 45.6789123;
    o->width = 33.3333333;
    o->width_factor = 0.8765432;
    ObjTextTail& t = o->tail.text;
    t.line_spacing = 13.3333333;
    t.italic_angle = 7.1234567;
    t.runs = static_cast<TextAttr*>(std::calloc(1, sizeof(TextAttr)));
    t.run_count = t.run_capacity = 1;
    std::snprintf(t.runs[0].font_name, sizeof t.runs[0].font_name, "TESTFONT");
    t.runs[0].size_factor = t.runs[0].width_factor = 1;
    t.runs[0].colour_value = 0x1E4B8C;
    std::snprintf(t.runs[0].colour.name, sizeof t.runs[0].colour.name, "RAL 5005");
    t.lines = static_cast<TextLine*>(std::calloc(2, sizeof(TextLine)));
    t.line_capacity = 2;
    t.lines[0] = TextLine{1.5, 0, 0, 0, 0, 0, 0, 2, 0};
    t.lines[1] = TextLine{0.6, 1.3333333, 0, 0, 0, 0, 0, 1, 0};
    const std::vector<uint8_t> before = undo_object_state(&doc, o);
    ASSERT_FALSE(before.empty());
    step([](WINDOW dlg) {
        // Every field gets the keyboard and loses it again.
        for (int id : {5, 6, 7, 8, 9, 10, 11, 22, 4}) xvt_headless_focus(xvt_win_get_ctl(dlg, id));
        xvt_headless_click_id(dlg, 25);
    });
    ASSERT_EQ(text_edit_dlg(&doc), 1);
    EXPECT_TRUE(undo_object_state(&doc, o) == before);
    ASSERT_EQ(t.run_count, 1);
    EXPECT_EQ(t.runs[0].colour_value, 0x1E4B8Cu);
    EXPECT_DOUBLE_EQ(t.line_spacing, 13.3333333);
    EXPECT_DOUBLE_EQ(o->x, 12.3456789);
    EXPECT_EQ(doc.undo->count, 0);
}

// What the text dialog sets on a text, as one string: its font (in the
// object and in its first run), size, spacing, place, line spacing, slant,
// alignment, anchor and options.
std::string dialog_fields(const DocObject* o)
{
    const ObjTextTail& t = o->tail.text;
    char s[1024];
    std::snprintf(s, sizeof s,
                  "font %s/%s run %s/%s h %.9g w %.9g wf %.9g sp %.9g/%d x %.9g y %.9g ls %.9g slant %.9g align %d "
                  "vref %d flags %#x",
                  o->name, o->style_name, t.runs ? t.runs[0].font_name : "-", t.runs ? t.runs[0].font_dir : "-",
                  o->height, o->width, o->width_factor, t.letter_spacing, int(t.spacing_mode), o->x, o->y,
                  t.line_spacing, t.italic_angle, int(o->text_align), int(o->vref), unsigned(o->flags));
    return s;
}

// Undo of a change made in the dialog brings back every field it changed,
// and redo every one again, whichever the user changed: the font (whose
// name the text's first run holds too), the alignment, the anchor and
// the kerning through the options, the line spacing and the slant. The
// choices the dialog makes on the object as they are made (the alignment,
// the options) count as much as the fields taken at OK.
TEST_F(TextDialog, UndoOfAChangeBringsBackEveryFieldItChanged)
{
    write_font(fonts, "OTHERFONT.FNT", test_font());
    font_exit();
    ASSERT_EQ(font_init(), 0);
    struct Case {
        const char* what;
        std::function<void(WINDOW)> change;
        bool options;  // the change is made in the options dialog
    } cases[] = {
        {"the font", [](WINDOW dlg) { xvt_headless_type_id(dlg, 28, "OTHERFONT"); }, false},
        {"the alignment \"rechts\"", [](WINDOW dlg) { xvt_headless_click_id(dlg, 14); }, false},
        {"the anchor and the kerning", [](WINDOW dlg) { xvt_headless_click_id(dlg, 29); }, true},
        {"the line spacing", [](WINDOW dlg) { type_done(dlg, 11, "27"); }, false},
        {"the slant", [](WINDOW dlg) { type_done(dlg, 22, "12"); }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DocObject* o = doc_text("HAH");
        std::snprintf(o->name, sizeof o->name, "TESTFONT");
        o->text_align = TEXT_ALIGN_LEFT;
        o->vref = TEXT_VANCHOR_FIRST_BASE;
        ObjTextTail& t = o->tail.text;
        // The font's name in the text's one run as well, as texts set in
        // the editor and the sample's keep it.
        t.runs = static_cast<TextAttr*>(std::calloc(1, sizeof(TextAttr)));
        t.run_count = t.run_capacity = 1;
        std::snprintf(t.runs[0].font_name, sizeof t.runs[0].font_name, "TESTFONT");
        t.runs[0].size_factor = t.runs[0].width_factor = 1;
        const std::string before = dialog_fields(o);
        const int steps = doc.undo->count;
        step([&k](WINDOW dlg) {
            k.change(dlg);
            xvt_headless_click_id(dlg, 25);
        });
        if (k.options)
            xvt_headless_push_step([](WINDOW opt) {
                xvt_headless_click_id(opt, 6);
                xvt_headless_click_id(opt, 7);
                xvt_headless_click_id(opt, 1);
            });
        ASSERT_EQ(text_edit_dlg(&doc), 1);
        const std::string after = dialog_fields(o);
        ASSERT_NE(after, before) << "the dialog changed the text";
        ASSERT_EQ(doc.undo->count, steps + 1);
        ASSERT_EQ(undo_undo(&doc), 0);
        EXPECT_EQ(dialog_fields(o), before) << "undo";
        ASSERT_EQ(undo_redo(&doc), 0);
        EXPECT_EQ(dialog_fields(o), after) << "redo";
    }
}

// A text longer than the dialog's buffer is refused with a message; it is
// never shortened.
TEST_F(TextDialog, ATooLongTextIsRefusedUncut)
{
    const std::string longer(size_t(TEXT_DLG_MAX_CHARS) + 1, 'H');
    DocObject* o = doc_text(longer.c_str());
    EXPECT_EQ(text_edit_dlg(&doc), 0);
    EXPECT_EQ(std::strlen(o->tail.text.text), longer.size());
    const auto m = messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NE(m[0].find("10203"), std::string::npos) << m[0];
}

// The options dialog stores the anchor and the length calculation flag.
TEST_F(TextDialog, OptionsStoreAnchorAndKerningFlag)
{
    DocObject* o = doc_text("HH");
    o->vref = TEXT_VANCHOR_BOTTOM;
    step([](WINDOW dlg) {
        xvt_headless_click_id(dlg, 29);
        xvt_headless_click_id(dlg, 25);
    });
    xvt_headless_push_step([](WINDOW opt) {
        xvt_headless_click_id(opt, 6);
        xvt_headless_click_id(opt, 7);
        xvt_headless_click_id(opt, 1);
    });
    ASSERT_EQ(text_edit_dlg(&doc), 1);
    EXPECT_EQ(o->vref, 2);
    EXPECT_TRUE(o->flags & OBJF_KERN_UNSCALED);

    int32_t anchor = 1;
    xvt_headless_push_step([](WINDOW opt) {
        EXPECT_FALSE(xvt_vobj_is_visible(xvt_win_get_ctl(opt, 7)));
        xvt_headless_click_id(opt, 4);
        xvt_headless_click_id(opt, 2);
    });
    EXPECT_EQ(textopt_dlg(&doc, &anchor, nullptr), 0);
    EXPECT_EQ(anchor, 1) << "Cancel keeps the anchor";
}

// The text tool: Cancel leaves no object and no placement; OK at 0,0
// leaves the text to the pointer with the insertion pending; OK with a
// position inserts it as one undo step.
TEST_F(TextDialog, TheTextToolPlacesANewText)
{
    step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 4, "HA");
        xvt_headless_click_id(dlg, 26);
    });
    EXPECT_EQ(text_tool_place(&doc), 0);
    EXPECT_EQ(doc.first_object, nullptr);
    EXPECT_EQ(doc.placing, 0);
    EXPECT_EQ(doc.undo->count, 0);

    step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 4, "HA");
        xvt_headless_click_id(dlg, 25);
    });
    EXPECT_EQ(text_tool_place(&doc), 1);
    ASSERT_NE(doc.first_object, nullptr);
    EXPECT_STREQ(doc.first_object->tail.text.text, "HA");
    EXPECT_EQ(doc.placing, 1) << "the pointer places it";
    EXPECT_EQ(view_placing_action, TEXT_ACT_INSERT);
    EXPECT_EQ(doc.undo->count, 0);
    doc.placing = 0;
    view_placing_action = 1;

    step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 4, "H");
        xvt_headless_type_id(dlg, 9, "30");
        xvt_headless_type_id(dlg, 10, "40");
        xvt_headless_click_id(dlg, 25);
    });
    EXPECT_EQ(text_tool_place(&doc), 1);
    DocObject* placed = doc.current_object;
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->x, 30);
    EXPECT_EQ(placed->y, 40);
    EXPECT_EQ(doc.placing, 0);
    ASSERT_EQ(doc.undo->count, 1);
    EXPECT_EQ(doc.undo->entries[0].action, TEXT_ACT_INSERT);
}

}  // namespace

namespace {

using namespace text_test;

class SampleLayout : public TextEnv {
  protected:
    FontHandle* open(const char* name)
    {
        char n[32];
        std::snprintf(n, sizeof n, "%s", name);
        return font_open(FONT_LIST_FONTS, n, "", 0);
    }
};

// Without spline steps every glyph point is output as it is, scaled to the
// size and moved to the pen, truncated to whole units; the capacity is
// never passed.
TEST_F(SampleLayout, PointsAtThePenAndTheCapacityHolds)
{
    FontHandle* f = open("TESTFONT");
    ASSERT_NE(f, nullptr);
    DrawPoint6 out[40];
    int32_t n = 0;
    // Size 96 on 9600 units: one unit per hundred.
    ASSERT_EQ(text_layout_sample(f, "H1", 0, 96, 0, out, 40, &n), 0);
    ASSERT_EQ(n, 10);
    const int16_t h[5][3] = {{1, 0, 0}, {2, 48, 0}, {2, 48, 96}, {2, 0, 96}, {2, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(out[i].code, h[i][0]);
        EXPECT_EQ(out[i].x, h[i][1]) << i;
        EXPECT_EQ(out[i].y, h[i][2]) << i;
    }
    const double pen = 60 + text_pair_spacing(f, "H", "1") * 96 / text_font_units(f);
    EXPECT_EQ(out[5].x, int16_t(pen));
    EXPECT_EQ(out[6].x, int16_t(pen + 36));
    // A length of 1 lays out the first character only; the capacity cuts.
    ASSERT_EQ(text_layout_sample(f, "H1", 1, 96, 0, out, 40, &n), 0);
    EXPECT_EQ(n, 5);
    ASSERT_EQ(text_layout_sample(f, "H1", 0, 96, 0, out, 3, &n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(text_layout_sample(nullptr, "H", 0, 96, 0, out, 3, &n), -1);
    font_close(f);
}

// With spline steps a spline run becomes lines through its knots: per
// segment the points at a quarter, a half and three quarters of its
// length, then its end; the point after the run is output as it is.
TEST_F(SampleLayout, SplineRunsAreSampledIntoLines)
{
    FntFile font = fnt_create_empty("SPLFONT");
    font.index.resize(size_t(FNT_CHARS_CREATED));
    font.kerning.assign(size_t(FNT_CHARS_CREATED) * size_t(FNT_CHARS_CREATED), 0);
    add_glyph(font, 'S', {{1, 0, 0}, {5, 4800, 4800}, {5, 9600, 0}, {2, 9600, -4800}}, 9600);
    write_font(fonts, "SPLFONT.FNT", font);
    ASSERT_EQ(font_scan_dirs(FONT_LIST_FONTS), 0);
    FontHandle* f = open("SPLFONT");
    ASSERT_NE(f, nullptr);
    DrawPoint6 out[40];
    int32_t n = 0;
    ASSERT_EQ(text_layout_sample(f, "S", 0, 960, 4, out, 40, &n), 0);
    ASSERT_EQ(n, 10);
    EXPECT_EQ(out[0].code, 1);
    for (int i = 1; i < n; ++i) EXPECT_EQ(out[i].code, 2) << i;
    EXPECT_EQ(out[4].x, 480);
    EXPECT_EQ(out[4].y, 480);
    EXPECT_EQ(out[8].x, 960);
    EXPECT_EQ(out[8].y, 0);
    EXPECT_EQ(out[9].y, -480);
    // The samples lie between the knots, rising then falling.
    EXPECT_GT(out[1].x, 0);
    EXPECT_LT(out[3].x, 480);
    EXPECT_GT(out[2].y, out[1].y);
    EXPECT_GT(out[5].x, 480);
    EXPECT_LT(out[7].y, out[6].y);
    // Without steps the points stay as they are.
    ASSERT_EQ(text_layout_sample(f, "S", 0, 960, 0, out, 40, &n), 0);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(out[1].code, 5);
    font_close(f);
}

}  // namespace

namespace {

using namespace text_test;

class TextPreview : public TextEnv {};

// 200 ms after the dialog opens the preview shows the text's first line
// in the font, filled black on white; the scroll bar steps the sample's
// first character to the next glyph the font has.
TEST_F(TextPreview, ThePreviewDrawsAfterItsDelayAndSteps)
{
    DocObject* o = make_text("HH");
    text_measure(o);
    doc.current_object = o;
    static int black_before, black_after;
    static std::string stepped;
    black_before = black_after = 0;
    xvt_headless_push_step([](WINDOW dlg) {
        WINDOW pv = xvt_win_get_ctl(dlg, 24);
        RCT r;
        xvt_vobj_get_outer_rect(pv, &r);
        auto count_black = [&] {
            cairo_surface_t* shot = xvt_headless_snapshot(dlg);
            cairo_surface_flush(shot);
            const unsigned char* data = cairo_image_surface_get_data(shot);
            const int stride = cairo_image_surface_get_stride(shot);
            int n = 0;
            for (int v = r.top; v < r.bottom; ++v)
                for (int h = r.left; h < r.right; ++h) {
                    uint32_t px;
                    std::memcpy(&px, data + v * stride + h * 4, 4);
                    n += (px & 0xFFFFFF) == 0;
                }
            cairo_surface_destroy(shot);
            return n;
        };
        black_before = count_black();
        xvt_headless_advance(200);
        black_after = count_black();
        xvt_input_scroll(xvt_win_get_ctl(dlg, 80), SC_LINE_DOWN, 0);
        xvt_headless_advance(0);  // lets the event run
        char buf[32] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 39), buf, sizeof buf);
        stepped = buf;
        xvt_headless_click_id(dlg, 26);
    });
    EXPECT_EQ(text_dlg_open(&doc), 0);
    EXPECT_EQ(black_before, 0) << "nothing before the delay";
    // Two boxes filled: a good part of the preview area.
    EXPECT_GT(black_after, 200);
    EXPECT_EQ(stepped, "xH") << "after H the font's next glyph is x";
}

// The preview draws the sample field's characters as themselves in both
// text dialogs and with every kind of font: the euro sign typed there (the
// program's own code page) is the font's euro glyph, not the glyph whose
// code the euro has in the stored texts' code page. The own font's euro is
// tall and narrow, its letter C with cedilla (0x80 of the stored texts)
// wide and flat; the TrueType font's euro is judged by FreeType's.
TEST_F(TextPreview, TheSamplesEuroIsTheFontsEuroInBothDialogs)
{
    FntFile f = test_font();
    add_glyph(f, 0xFE, rect(0, 0, 2400, 7200), 3600);
    add_glyph(f, 0x80, rect(0, 0, 7200, 2400), 8400);
    write_font(fonts, "EUROFONT.FNT", f);
    font_exit();
    ASSERT_EQ(font_init(), 0);
    const freetype_box::Box euro = freetype_box::of(0x20AC);
    ASSERT_LT(euro.xmin, euro.xmax) << freetype_box::DEJAVU << " (fonts-dejavu-core) is missing";
    ASSERT_GT(std::fabs(freetype_box::of(0xC7).ratio() - euro.ratio()), 0.1) << "the euro and the C with cedilla tell apart";
    struct Font {
        const char *name, *dir;
        double ratio;  // the euro's width by its height
    } fonts_[] = {{"EUROFONT", "", 2400.0 / 7200.0}, {"DejaVu Sans", TT_DIR_NAME, euro.ratio()}};
    static double ratio;
    for (const Font& font : fonts_)
        for (const int32_t mode : {0, int32_t(TEXT_DLG_MODE_ATTR)}) {
            SCOPED_TRACE(std::string(font.name) + (mode ? ", the attribute dialog" : ", the text dialog"));
            DocObject* o = make_text("HH", font.name, H, font.dir);
            text_measure(o);
            doc.current_object = o;
            ratio = 0;
            doc.text_dialog_mode = mode;
            xvt_headless_push_step([](WINDOW dlg) {
                xvt_headless_advance(200);  // the font opens
                xvt_headless_type_id(dlg, 39, "\x80");
                xvt_headless_advance(0);
                WINDOW pv = xvt_win_get_ctl(dlg, 24);
                RCT r;
                xvt_vobj_get_outer_rect(pv, &r);
                cairo_surface_t* shot = xvt_headless_snapshot(dlg);
                cairo_surface_flush(shot);
                const unsigned char* data = cairo_image_surface_get_data(shot);
                const int stride = cairo_image_surface_get_stride(shot);
                int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
                for (int v = r.top; v < r.bottom; ++v)
                    for (int h = r.left; h < r.right; ++h) {
                        uint32_t px;
                        std::memcpy(&px, data + v * stride + h * 4, 4);
                        if ((px & 0xFFFFFF) != 0) continue;
                        left = std::min(left, h), right = std::max(right, h);
                        top = std::min(top, v), bottom = std::max(bottom, v);
                    }
                cairo_surface_destroy(shot);
                if (right > left && bottom > top) ratio = double(right - left + 1) / (bottom - top + 1);
                xvt_headless_click_id(dlg, 26);
            });
            EXPECT_EQ(text_dlg_open(&doc), 0);
            EXPECT_NEAR(ratio, font.ratio, 0.05 * font.ratio + 0.02)
                << "the preview's ink is " << ratio << " times as wide as high";
        }
    doc.text_dialog_mode = 0;
}

}  // namespace

// A width typed right after the height was left is taken: with the width
// factor computed, the text is stretched to it. Leaving the height once
// wrote every field anew, the old width too, over the width typed but not
// yet read.
TEST_F(TextDialog, AWidthTypedRightAfterTheHeightIsTaken)
{
    DocObject* o = doc_text("HH");
    step([](WINDOW dlg) {
        type_done(dlg, 5, "20");
        xvt_headless_click_id(dlg, 18);  // the width factor computed; the height takes the focus
        type_done(dlg, 6, "40");
        xvt_headless_click_id(dlg, 25);
    });
    ASSERT_EQ(text_edit_dlg(&doc), 1);
    EXPECT_DOUBLE_EQ(o->height, 20);
    EXPECT_NEAR(o->width, 40, 1e-9);
    EXPECT_NEAR(o->width_factor, 40.0 / 25.0, 1e-9) << "HH at 20 mm is 25 mm wide at factor 1";
}
