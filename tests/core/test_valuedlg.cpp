// The value dialog, the size dialog "Punktdaten" and the name dialog "Import".
#include "ui/valuedlg.h"

#include "core/dlg.h"
#include "ui/doccontext.h"
#include "dlgfixture.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using ValueDlg = DialogTest;

// ------------------------------------------------------------ one value (177)

TEST_F(ValueDlg, TypedValuesAreConvertedNormalisedAndChecked)
{
    // The start value is shown with three decimals, padded to seven characters. IV_NORM_180 brings
    // 270 to -90, which IV_ANGLE returns in radians as -pi/2; -725 plus two turns is -5. The ends
    // of a range stay as typed: 360 is not turned into 0, nor -180 into 180. "12,5" shows that a
    // decimal comma is accepted.
    struct Case {
        int32_t flags;
        double minimum, maximum, start;
        const char* shown;
        const char* typed;
        double result;
    } cases[] = {
        {IV_LENGTH | IV_LIMITS, 0.01, 5000, 25.4, " 25.400", "2", 2.0},
        {IV_ANGLE | IV_NORM_180, 0, 0, 0.0, "  0.000", "270", -M_PI / 2},
        {IV_NORM_360, 0, 0, 10.0, " 10.000", "-30", 330.0},
        {IV_NORM_360, 0, 0, 10.0, " 10.000", "360", 360.0},
        {IV_NORM_180, 0, 0, 0.0, "  0.000", "-180", -180.0},
        {IV_NORM_180, 0, 0, 0.0, "  0.000", "-725", -5.0},
        {0, 0, 0, 1.5, "  1.500", "12,5", 12.5},
        {IV_START_EMPTY, 0, 0, 1.5, "", "7", 7.0},
    };
    for (const Case& c : cases) {
        std::string shown;
        int first = -1, last = -1;
        // The step is queued first because dlg_input_value returns only after its dialog has
        // closed; the step then runs while the dialog is open. It writes to locals through
        // references, so what it saw can be checked after the call.
        xvt_headless_push_step([&](WINDOW dlg) {
            shown = ctl_text(dlg, 4);
            // The selection has to be read before typing, which replaces the text it belongs to.
            xvt_ctl_get_text_sel(xvt_win_get_ctl(dlg, 4), &first, &last);
            xvt_headless_type_id(dlg, 4, c.typed);
            xvt_headless_click_id(dlg, 1);
        });
        // The value goes in as the start and comes back as the result through the same pointer; a
        // return of 1 means OK was accepted.
        double value = c.start;
        EXPECT_EQ(dlg_input_value(nullptr, -1, -1, &value, c.minimum, c.maximum, c.flags), 1) << c.typed;
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, (int)strlen(c.shown));  // the whole text selected
        EXPECT_NEAR(value, c.result, 1e-7) << c.typed;
    }
    // The count covers all rows above, so none of the typed values was refused on the way.
    EXPECT_EQ(xvt_headless_beeps(), 0);
    // A huge angle comes back in range at once, not after countless turns.
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 4, "1e300");
        xvt_headless_click_id(dlg, 1);
    });
    // The exact angle is not checked, since a double near 1e300 has no meaningful remainder of a
    // turn; what matters is that the result lies within the range.
    double value = 0;
    EXPECT_EQ(dlg_input_value(nullptr, -1, -1, &value, 0, 0, IV_NORM_180), 1);
    EXPECT_GE(value, -180.0);
    EXPECT_LE(value, 180.0);
}

// A length is shown and typed in the document's display unit and comes
// back in millimetres.
TEST_F(ValueDlg, LengthsFollowTheDocumentsUnit)
{
    // One inch is 25.4 mm or 72 points, which gives the three texts shown for the same length. On
    // the way back 2 inches become 50.8 mm, and 36 points are half an inch, 12.7 mm.
    struct Case {
        int32_t unit;
        const char* shown;  // 25.4 mm in that unit
        const char* typed;
        double result_mm;
    } cases[] = {
        {0, " 25.400", "10", 10.0},
        {1, "  1.000", "2", 50.8},
        {2, " 72.000", "36", 12.7},
        {7, " 25.400", "10", 10.0},  // an unknown unit counts as millimetres
    };
    for (const Case& c : cases) {
        // The record is zeroed apart from its unit, the one field this test sets for the dialog.
        DocRecord doc{};
        doc.unit = c.unit;
        std::string shown;
        xvt_headless_push_step([&](WINDOW dlg) {
            shown = ctl_text(dlg, 4);
            xvt_headless_type_id(dlg, 4, c.typed);
            xvt_headless_click_id(dlg, 1);
        });
        // The start is in millimetres whatever the unit, as is the result. Without IV_LIMITS the
        // two zeros passed as limits do not restrict the value.
        double value = 25.4;
        EXPECT_EQ(dlg_input_value(&doc, -1, -1, &value, 0, 0, IV_LENGTH), 1);
        EXPECT_EQ(shown, c.shown) << "unit " << c.unit;
        EXPECT_NEAR(value, c.result_mm, 1e-4) << "unit " << c.unit;
    }
}

TEST_F(ValueDlg, ValueOutsideTheLimitsKeepsTheDialogOpen)
{
    bool open_after_90 = false;
    int first = -1, last = -1;
    // Both attempts happen in a single step because the dialog survives the first one. 90 lies
    // above 85, so OK leaves the window valid; -85 is the lower limit itself and closes it.
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_type_id(dlg, 4, "90");
        xvt_headless_click_id(dlg, 1);
        open_after_90 = xvt_vobj_is_valid(dlg);
        // Read between the attempts: a refusal selects the whole text again, here the two
        // characters of "90", so the next typing replaces it.
        xvt_ctl_get_text_sel(xvt_win_get_ctl(dlg, 4), &first, &last);
        xvt_headless_type_id(dlg, 4, "-85");  // the limits themselves are allowed
        xvt_headless_click_id(dlg, 1);
    });
    double value = 0;
    // Emptying the list first gives the message box a fixed place in it: entry 1, after the value
    // dialog that opened it.
    xvt_headless_clear_shown();
    EXPECT_EQ(dlg_input_value(nullptr, -1, -1, &value, -85, 85, IV_LIMITS), 1);
    EXPECT_TRUE(open_after_90);
    EXPECT_EQ(xvt_headless_beeps(), 1);
    // It says why.
    ASSERT_GE(xvt_headless_shown().size(), 2u);
    EXPECT_EQ(xvt_headless_shown()[1].rid, 9053);
    EXPECT_EQ(xvt_headless_shown()[1].text, "Bitte einen Wert von -85 bis 85 eingeben.");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2);
    EXPECT_DOUBLE_EQ(value, -85);
}

TEST_F(ValueDlg, CancelLeavesTheValueAndLabelsComeFromTheRequest)
{
    std::string label, unit, cancel;
    RCT placed{};
    xvt_headless_push_step([&](WINDOW dlg) {
        label = ctl_text(dlg, 5);
        unit = ctl_text(dlg, 6);
        cancel = ctl_text(dlg, 2);
        RCT r = outer(dlg);
        // The offset is the distance from the present corner to (500, 400), so the dialog moves
        // there and keeps its size.
        xvt_rect_offset(&r, (short)(500 - r.left), (short)(400 - r.top));
        xvt_vobj_move(dlg, &r);
        // The typed 99 must be dropped by Cancel: the call returns 0 and the value stays 3.
        xvt_headless_type_id(dlg, 4, "99");
        xvt_headless_click_id(dlg, 2);
    });
    double value = 3;
    // With IV_LABEL_TEXT the two label arguments are pointers to texts, cast to integers. Without
    // the flag they are string numbers, as in the second call, where -1 leaves the unit empty.
    const char* winkel = "Winkel:";
    const char* grad = "Grad";
    EXPECT_EQ(dlg_input_value(nullptr, (intptr_t)winkel, (intptr_t)grad, &value, 0, 0, IV_LABEL_TEXT), 0);
    EXPECT_DOUBLE_EQ(value, 3);
    EXPECT_EQ(label, "Winkel:");
    EXPECT_EQ(unit, "Grad");
    EXPECT_EQ(cancel, "Abbrechen");
    // Labels by string number; the dialog reopens where it was left.
    xvt_headless_push_step([&](WINDOW dlg) {
        label = ctl_text(dlg, 5);
        unit = ctl_text(dlg, 6);
        placed = outer(dlg);
        // Escape ends the dialog as Cancel does, with a return of 0.
        xvt_headless_key(dlg, K_ESC);
    });
    EXPECT_EQ(dlg_input_value(nullptr, 2118, -1, &value, 0, 0, 0), 0);
    EXPECT_EQ(label, "Weitermachen");
    EXPECT_EQ(unit, "");
    EXPECT_EQ(placed.left, 500);
    EXPECT_EQ(placed.top, 400);
    // The position is kept under a key that begins with the dialog's number, so the second opening
    // finds what the first one left.
    EXPECT_EQ(stored("177_x"), 500);
}

// Reads one pixel as 0xRRGGBB. Rows are found by the surface's stride, which may be wider than the
// picture, and the top byte is masked off because it holds alpha or nothing defined. The surface
// must have 32 bits per pixel, and x and y must lie inside it, as neither is checked.
uint32_t png_px(cairo_surface_t* s, int x, int y)
{
    uint32_t v;
    memcpy(&v, cairo_image_surface_get_data(s) + (size_t)y * cairo_image_surface_get_stride(s) + 4 * x, 4);
    return v & 0xFFFFFF;
}

TEST_F(ValueDlg, ScreenshotOfTheValueDialog)
{
    std::string path = dir_ + "/shot.png";
    RCT ok{}, edit{};
    // The rectangles are taken while the controls exist; after the call the dialog is gone and
    // they serve as coordinates into the saved picture.
    xvt_headless_push_step([&](WINDOW dlg) {
        ok = outer(xvt_win_get_ctl(dlg, 1));
        edit = outer(xvt_win_get_ctl(dlg, 4));
        EXPECT_TRUE(xvt_headless_save_png(dlg, path.c_str()));
        xvt_headless_click_id(dlg, 2);
    });
    double value = 25.4;
    // The label is in a single-byte character set, where \xe4 is the a with two dots.
    const char* label = "L\xe4nge:";
    dlg_input_value(nullptr, (intptr_t)label, -1, &value, 0, 0, IV_LABEL_TEXT);
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    // A dialog unit is one and a half pixels in both directions: 180 * 1.5 = 270 and 70 * 1.5 =
    // 105.
    EXPECT_EQ(cairo_image_surface_get_width(png), 270);  // 180 x 70 dialog units
    EXPECT_EQ(cairo_image_surface_get_height(png), 105);
    EXPECT_EQ(png_px(png, 2, 2), 0xF0F0F0u);          // the dialog's face
    EXPECT_EQ(png_px(png, ok.left, ok.top + 5), 0u);  // the default button's frame
    EXPECT_EQ(png_px(png, ok.left + 1, ok.bottom - 2), 0u);
    EXPECT_EQ(png_px(png, edit.right - 3, edit.top + 3), 0xFFFFFFu);  // the field behind its text
    // Text is proved by counting dark pixels, those whose blue byte is below 0x80. The loops stay
    // one pixel inside the field so that its border does not count, and the low threshold of 15
    // leaves room for different fonts.
    int ink = 0, label_ink = 0;
    for (int y = edit.top + 1; y < edit.bottom - 1; ++y)
        for (int x = edit.left + 1; x < edit.right - 1; ++x) ink += (png_px(png, x, y) & 0xFF) < 0x80;
    // The label has no rectangle of its own here; this fixed area at the upper left is where its
    // text is expected.
    for (int y = 12; y < 27; ++y)
        for (int x = 12; x < 80; ++x) label_ink += (png_px(png, x, y) & 0xFF) < 0x80;
    EXPECT_GT(ink, 15);  // " 25.400"
    EXPECT_GT(label_ink, 15);
    cairo_surface_destroy(png);
}

// ------------------------------------------------------------ size (143)

SizeRequest size_request(int32_t flags = 0)
{
    // The numbers fit together so that results are easy to work out: the natural size is 100 by
    // 50, so a width is twice its height times the factor. Height 50 with factor 1 gives exactly
    // the base width of 100.
    SizeRequest rq{};
    rq.flags = flags;
    rq.x = 10;
    rq.y = 20;
    rq.height = 50;
    rq.base_width = 100;
    rq.factor = 1.0;
    rq.natural_width = 100;
    rq.natural_height = 50;
    snprintf(rq.content, sizeof rq.content, "Pfeil rechts");
    return rq;
}

TEST_F(ValueDlg, SizeDialogComputesTheChosenValue)
{
    // Width = height * 100 / 50 * factor. Height 20 gives 40, or 60 with factor 1.5. Button 11
    // computes the height instead: width 80 gives 40. Button 13 computes the factor in percent:
    // width 150 at height 50 gives 150. A typed factor of 50 % halves the width of 100 to 50.
    struct Case {
        double factor;
        int choose;  // radio button, 0: keep the width computed
        int field;   // the field typed into
        const char* typed;
        int shown_field;
        const char* shown;
    } cases[] = {
        {1.0, 0, 4, "20", 5, " 40.000"},   {1.5, 0, 4, "20", 5, " 60.000"}, {1.0, 11, 5, "80", 4, " 40.000"},
        {1.0, 13, 5, "150", 6, "150.000"}, {1.0, 0, 6, "50", 5, " 50.000"},
    };
    for (const Case& c : cases) {
        SizeRequest rq = size_request();
        rq.factor = c.factor;
        // The base width is the width without the factor, so dividing keeps base width times
        // factor at 100 in each row, for example 66.67 * 1.5.
        rq.base_width = 100 / c.factor;
        std::string shown, height_before_leaving;
        bool width_radio = false;
        xvt_headless_push_step([&](WINDOW dlg) {
            // Read before any click, this shows that the dialog opens with the width as the
            // computed value, which rows with choose 0 rely on.
            width_radio = xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 12));
            if (c.choose) xvt_headless_click_id(dlg, c.choose);
            xvt_headless_type_id(dlg, c.field, c.typed);
            // The other field is read before OK, so the dialog must compute while it is open and
            // not only on closing.
            shown = ctl_text(dlg, c.shown_field);
            xvt_headless_click_id(dlg, 1);
        });
        EXPECT_EQ(dlg_point_data(&rq), 1);
        EXPECT_TRUE(width_radio);
        EXPECT_EQ(shown, c.shown) << c.typed;
    }
}

TEST_F(ValueDlg, SizeDialogGivesBackItsValues)
{
    // SR_PREVIEW makes control 30 visible. The set button, control 14, stays hidden because
    // SR_SET_BUTTON is not given.
    SizeRequest rq = size_request(SR_PREVIEW);
    std::string natural_h, natural_w, height_field, content;
    bool preview_visible = false;
    xvt_headless_push_step([&](WINDOW dlg) {
        natural_h = ctl_text(dlg, 9);
        natural_w = ctl_text(dlg, 10);
        content = ctl_text(dlg, 15);
        preview_visible = xvt_vobj_is_visible(xvt_win_get_ctl(dlg, 30));
        EXPECT_FALSE(xvt_vobj_is_visible(xvt_win_get_ctl(dlg, 14)));  // no "setzen"
        // The entries go from field to field, so each is left when the next one is typed into.
        // That is why "30,5" can later be read back as " 30.500".
        xvt_headless_type_id(dlg, 4, "30,5");
        xvt_headless_type_id(dlg, 6, "200");
        xvt_headless_type_id(dlg, 7, "1");
        xvt_headless_type_id(dlg, 8, "2");
        height_field = ctl_text(dlg, 4);  // rewritten when the field was left
        // Pressing the preview control does not close the dialog; it is handed back as
        // make_preview once OK follows.
        xvt_headless_click_id(dlg, 30);
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(dlg_point_data(&rq), 1);
    EXPECT_EQ(natural_h, " 50.000");
    EXPECT_EQ(natural_w, "100.000");
    EXPECT_EQ(content, "Pfeil rechts");
    EXPECT_TRUE(preview_visible);
    EXPECT_EQ(height_field, " 30.500");
    EXPECT_DOUBLE_EQ(rq.height, 30.5);
    EXPECT_DOUBLE_EQ(rq.factor, 2.0);
    // The width is 30.5 * 2 * 2 = 122 with the 200 % factor; the record takes it without the
    // factor, as 61.
    EXPECT_DOUBLE_EQ(rq.base_width, 30.5 * 100 * 2.0 / 50 / 2.0);
    EXPECT_DOUBLE_EQ(rq.x, 1);
    EXPECT_DOUBLE_EQ(rq.y, 2);
    EXPECT_EQ(rq.make_preview, 1);
}

TEST_F(ValueDlg, SizeDialogRefusesBadSizesAndFactors)
{
    SizeRequest rq = size_request();
    std::vector<std::string> messages;
    bool open_after_factor = false, open_after_height = false;
    int first = -1, last = -1;
    xvt_headless_push_step([&](WINDOW dlg) {
        // With button 13 chosen, 5 goes into the factor field, below the 10 % named in the
        // message. OK then leaves the dialog open and selects that field.
        xvt_headless_click_id(dlg, 13);
        xvt_headless_type_id(dlg, 6, "5");
        xvt_headless_click_id(dlg, 1);  // opens the message box: the next step
        open_after_factor = xvt_vobj_is_valid(dlg);
        xvt_ctl_get_text_sel(xvt_win_get_ctl(dlg, 6), &first, &last);
        xvt_headless_click_id(dlg, 12);
        // A height of 0 counts as no size given. This second refusal must add its own message and
        // again leave the dialog open.
        xvt_headless_type_id(dlg, 4, "0");
        xvt_headless_click_id(dlg, 1);
        open_after_height = xvt_vobj_is_valid(dlg);
        // Cancel at the end shows that neither refused OK has already written to the record: its
        // height is still the one from before.
        xvt_headless_click_id(dlg, 2);
    });
    double before = rq.height;
    EXPECT_EQ(dlg_point_data(&rq), 0);
    EXPECT_DOUBLE_EQ(rq.height, before);
    EXPECT_TRUE(open_after_factor);
    EXPECT_TRUE(open_after_height);
    EXPECT_EQ(first, 0);
    EXPECT_GT(last, 0);
    // The list also holds other windows shown, so only message boxes are picked, in the order they
    // appeared.
    for (const XvtShown& s : xvt_headless_shown())
        if (s.rid == 9053) messages.push_back(s.text);
    EXPECT_EQ(messages, (std::vector<std::string>{"Breitenfaktor nicht im zugelassenen Bereich (10 .. 1000 %) !",
                                                  "Gr\xf6\xdf"
                                                  "e des Symbols nicht angegeben !"}));
}

// What the callback saw and how it should behave. It has to be a global object because the
// callback is a plain function pointer and can capture nothing; each part of the test resets it
// before use.
struct CallbackLog {
    std::vector<int32_t> codes;
    // The number of times OK is to be refused, counted down by the callback.
    int32_t answer_ok = 0;
    bool close_on_set = false;
};
CallbackLog g_log;

// Records each code in order and changes the record on SR_SET, so the test can tell which of the
// new values the dialog takes over.
int32_t size_callback(SizeRequest* rq, int32_t code)
{
    g_log.codes.push_back(code);
    if (code == SR_SET) {
        rq->height *= 2;  // the callback's own size
        rq->base_width = 10;
        // Asks the dialog to close through the record, not through the return value.
        if (g_log.close_on_set) rq->close_request = 1;
    }
    // A nonzero answer keeps the dialog open. With answer_ok at 1 the first OK gets 1 and is
    // refused, the second gets 0 and is accepted.
    if (code == SR_OK) return g_log.answer_ok--;
    return 0;
}

TEST_F(ValueDlg, SizeDialogCallsItsCallback)
{
    g_log = CallbackLog{};
    g_log.answer_ok = 1;  // the first OK is refused by the callback
    SizeRequest rq = size_request(SR_SET_BUTTON | SR_CALLBACK);
    rq.callback = size_callback;
    std::string height, width;
    xvt_headless_push_step([&](WINDOW dlg) {
        // Button 14 sends SR_SET. The height doubles from 50 to 100 and the width field shows 100
        // * 2 = 200, so the callback's base width of 10 does not last.
        xvt_headless_click_id(dlg, 14);
        height = ctl_text(dlg, 4);
        width = ctl_text(dlg, 5);
        xvt_headless_click_id(dlg, 1);
        EXPECT_TRUE(xvt_vobj_is_valid(dlg));
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(dlg_point_data(&rq), 1);
    // The two SR_OK entries are the refused and the accepted press; SR_DESTROY comes last, after
    // the dialog's own work is done.
    EXPECT_EQ(g_log.codes, (std::vector<int32_t>{SR_CREATED, SR_SET, SR_OK, SR_OK, SR_DESTROY}));
    EXPECT_EQ(height, "100.000");
    EXPECT_EQ(width, "200.000");  // recomputed from the new height
    EXPECT_DOUBLE_EQ(rq.height, 100);

    // Pressed by itself after 200 ms; the callback asks to close.
    g_log = CallbackLog{};
    g_log.close_on_set = true;
    rq = size_request(SR_SET_BUTTON | SR_AUTO_SET | SR_CALLBACK);
    rq.callback = size_callback;
    // Two steps bracket the delay. If the button fired at 199 ms already, the dialog would close
    // and the second step would stay in the queue, which the last check of this test would notice.
    xvt_headless_push_step([&](WINDOW) { xvt_headless_advance(199); });
    xvt_headless_push_step([&](WINDOW) { xvt_headless_advance(1); });
    // Closing on the callback's request counts as a cancel, not as OK: the call returns 0 and the
    // height doubled by the callback is not kept.
    EXPECT_EQ(dlg_point_data(&rq), 0);
    EXPECT_EQ(g_log.codes, (std::vector<int32_t>{SR_CREATED, SR_SET, SR_DESTROY}));
    EXPECT_DOUBLE_EQ(rq.height, 50);  // the record's own values are back
    EXPECT_EQ(xvt_headless_steps_left(), 0);
}

TEST_F(ValueDlg, SizeDialogTitleAndLabels)
{
    SizeRequest rq = size_request(SR_TITLE | SR_CONTENT_LABEL);
    // The literal is split because a hex escape takes in every hex digit that follows; an "e"
    // directly after \xdf would become part of it.
    const char* title = "Symbolgr\xf6\xdf"
                        "e";
    rq.title = (intptr_t)title;
    // A string number here, whereas the title is a pointer to text cast to an integer.
    rq.content_label = 2117;
    std::string t, label;
    xvt_headless_push_step([&](WINDOW dlg) {
        t = text_of(dlg);
        label = ctl_text(dlg, 17);
        xvt_headless_key(dlg, K_ESC);
    });
    EXPECT_EQ(dlg_point_data(&rq), 0);
    EXPECT_EQ(t, title);
    EXPECT_EQ(label, "Unterbrechen");
    rq = size_request(SR_NO_CONTENT);
    // Both start as true, so the checks would fail if the step never ran.
    bool label_visible = true, preview_visible = true;
    xvt_headless_push_step([&](WINDOW dlg) {
        label_visible = xvt_vobj_is_visible(xvt_win_get_ctl(dlg, 17));
        preview_visible = xvt_vobj_is_visible(xvt_win_get_ctl(dlg, 30));
        xvt_headless_key(dlg, K_ESC);
    });
    dlg_point_data(&rq);
    EXPECT_FALSE(label_visible);
    EXPECT_FALSE(preview_visible);
}

// ------------------------------------------------------------ name (141)

TEST_F(ValueDlg, NameDialogGivesBackNameAndDirectory)
{
    char name[64] = "Pfeil";
    char dir[32] = "Symbole";
    std::string title, shown_name;
    xvt_headless_push_step([&](WINDOW dlg) {
        title = text_of(dlg);
        shown_name = ctl_text(dlg, 4);
        // 100 characters are more than the 64-byte buffer holds; OK must cut the name to 63 and a
        // terminating zero.
        xvt_headless_type_id(dlg, 4, std::string(100, 'n').c_str());
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(dlg_import_name(1, name, dir, 0, "Logo importieren"), 1);
    EXPECT_EQ(title, "Logo importieren");
    EXPECT_EQ(shown_name, "Pfeil");
    EXPECT_EQ(std::string(name), std::string(63, 'n'));
    EXPECT_STREQ(dir, "");  // no directory list to choose from

    xvt_headless_push_step([&](WINDOW dlg) {
        title = text_of(dlg);
        xvt_headless_type_id(dlg, 4, "Anders");
        xvt_headless_click_id(dlg, 2);
    });
    // Without a title text the string number 2106 supplies the title. Cancel leaves the name as
    // the first call made it.
    EXPECT_EQ(dlg_import_name(0, name, dir, 2106, nullptr), 0);
    EXPECT_EQ(title, "Abbrechen");
    EXPECT_EQ(std::string(name), std::string(63, 'n'));
    EXPECT_EQ(dlg_import_name(0, nullptr, nullptr, 0, "x"), 1);  // Enter: OK, nothing to copy to
}

}  // namespace
