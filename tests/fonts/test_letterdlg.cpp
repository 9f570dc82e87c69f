// The letter dialog (170) on the headless toolkit, in both directions.
#include "../support/font_fixture.h"

#include "document/doccontext.h"
#include "document/view.h"
#include "fonts/fontdlg.h"
#include "fonts/letterdlg.h"
#include "ui/valuedlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace font_test;

class LetterDialog : public FontEnv {
  protected:
    void SetUp() override
    {
        FontEnv::SetUp();
        write_font(fonts, "SAMPLE.FNT", sample_font());
        write_font(fonts, "OLD.FNT", sample_font(145));
        ASSERT_EQ(font_init(), 0);
        p.height = 20;
        p.width = 15;
        p.character = 'A';
        std::snprintf(p.font_name, sizeof p.font_name, "SAMPLE");
    }
    void TearDown() override
    {
        EXPECT_TRUE(xvt_headless_faults().empty()) << xvt_headless_faults().front();
        FontEnv::TearDown();
    }
    static std::string text(WINDOW dlg, int id)
    {
        char buf[300] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
        return buf;
    }
    // The dialog's step, then the buttons that answer the messages and
    // questions it shows, in order (a question with "Nein" as default has
    // it as its first button); what they said is kept in `asked`.
    int run(std::function<void(WINDOW)> step, std::vector<int> buttons = {})
    {
        xvt_headless_push_step(step);
        for (int b : buttons)
            xvt_headless_push_step([this, b](WINDOW dlg) {
                asked.push_back(xvt_headless_shown().back().text);
                xvt_headless_click_id(dlg, b);
            });
        return fnt_letter_dlg(&p);
    }
    LetterParams p;
    std::vector<std::string> asked;
};

TEST_F(LetterDialog, StoringTakesTheLastLetterAndAsksBeforeOverwriting)
{
    const int r = run([&](WINDOW dlg) {
        EXPECT_FALSE(xvt_vobj_is_visible(xvt_win_get_ctl(dlg, LTD_METRICS)));
        EXPECT_EQ(text(dlg, LTD_VALUES_LABEL), "Spationierung:");
        xvt_headless_type_id(dlg, LTD_LETTER, "AB");
        EXPECT_EQ(text(dlg, LTD_LETTER), "B");
        xvt_headless_type_id(dlg, LTD_HEIGHT, "0");
        xvt_headless_click_id(dlg, FONT_DLG_OK);  // refused, stays open
        xvt_headless_type_id(dlg, LTD_HEIGHT, "30");
        xvt_headless_type_id(dlg, LTD_VALUE1, "2,5");
        xvt_headless_click_id(dlg, LTD_MODE0 + 2);
        xvt_headless_click_id(dlg, FONT_DLG_OK);
    }, {1, 2});  // the height's message, then "Ja" to overwriting
    EXPECT_EQ(r, 1);
    EXPECT_EQ(asked, std::vector<std::string>({"Falsche Buchstabenh\xf6he !", "Existierenden Buchstaben \xfc"
                                                                             "berschreiben ?"}));
    EXPECT_EQ(p.character, 'B');
    EXPECT_DOUBLE_EQ(p.height, 30);
    EXPECT_DOUBLE_EQ(p.left_space, 2.5);
    EXPECT_EQ(p.spacing_mode, 2);
    EXPECT_EQ(p.create_font, 0);
    EXPECT_STREQ(p.font_name, "SAMPLE");
}

TEST_F(LetterDialog, EuroSignAndNewFonts)
{
    // The euro sign has no glyph in a 145-glyph font: no overwrite question.
    int r = run([&](WINDOW dlg) {
        xvt_headless_type_id(dlg, LTD_NAME, "OLD");
        xvt_headless_type_id(dlg, LTD_LETTER, "\x80");
        EXPECT_EQ(text(dlg, LTD_LETTER), "\x80");
        xvt_headless_click_id(dlg, FONT_DLG_OK);
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(p.character, LETTER_EURO);
    EXPECT_TRUE(asked.empty());
    // A font that does not exist: created after "Ja"; "Nein" keeps it open.
    r = run([&](WINDOW dlg) {
        xvt_headless_type_id(dlg, LTD_NAME, "NEUE");
        xvt_headless_click_id(dlg, FONT_DLG_OK);
        xvt_headless_click_id(dlg, FONT_DLG_OK);
    }, {2, 1});  // "Neue Schrift anlegen ?": "Nein", then "Ja"
    EXPECT_EQ(r, 1);
    EXPECT_EQ(p.create_font, 1);
    EXPECT_STREQ(p.font_name, "NEUE");
    // A name that is not a plain file name is refused.
    r = run([&](WINDOW dlg) {
        xvt_headless_type_id(dlg, LTD_NAME, "../X");
        xvt_headless_click_id(dlg, FONT_DLG_OK);
        xvt_headless_click_id(dlg, FONT_DLG_CANCEL);
    }, {1});
    EXPECT_EQ(asked.back(), "Es wurde keine Schriftart eingegeben !");
    EXPECT_EQ(r, 0);
}

TEST_F(LetterDialog, ReadingFollowsTheGlyphsProportions)
{
    p.read_mode = 1;
    p.height = 10;
    const int r = run([&](WINDOW dlg) {
        char caption[100] = "";
        xvt_vobj_get_title(dlg, caption, sizeof caption);
        EXPECT_STREQ(caption, "Buchstabe lesen...");
        EXPECT_EQ(text(dlg, LTD_VALUES_LABEL), "Position:");
        EXPECT_FALSE(xvt_vobj_is_visible(xvt_win_get_ctl(dlg, LTD_DUPLICATE)));
        // 'A': advance 1200 of 4800 units.
        EXPECT_EQ(text(dlg, LTD_WIDTH), "  2.500");
        xvt_headless_type_id(dlg, LTD_WIDTH, "3");
        EXPECT_EQ(text(dlg, LTD_HEIGHT), " 12.000");
        xvt_headless_type_id(dlg, LTD_LETTER, " ");
        xvt_headless_click_id(dlg, FONT_DLG_OK);
        xvt_headless_type_id(dlg, LTD_LETTER, "A");
        xvt_headless_click_id(dlg, LTD_METRICS);
        xvt_headless_click_id(dlg, FONT_DLG_OK);
    }, {1});
    EXPECT_EQ(asked, std::vector<std::string>({"Buchstabe existiert nicht !"}));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(p.use_metrics, 1);
    EXPECT_NEAR(p.height, 12, 1e-9);  // the height followed the width
}

// "Duplizieren" copies the chosen font under the name given in the name
// dialog (141); the copy becomes the chosen font. A name that is not a
// plain file name is refused and nothing is written.
TEST_F(LetterDialog, DuplicatingTheChosenFont)
{
    fnt_set_name_dialog(dlg_import_name);
    std::string title;
    auto name_step = [&title](const char* name) {
        xvt_headless_push_step([&title, name](WINDOW dlg) {
            char buf[256] = "";
            xvt_vobj_get_title(dlg, buf, sizeof buf);
            title = buf;
            xvt_vobj_set_title(xvt_win_get_ctl(dlg, 4), name);
            xvt_headless_click_id(dlg, 1);
        });
    };
    std::string shown_name;
    xvt_headless_push_step([&](WINDOW dlg) {
        EXPECT_TRUE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, LTD_DUPLICATE)));
        xvt_headless_click_id(dlg, LTD_DUPLICATE);
        shown_name = text(dlg, LTD_NAME);
        xvt_headless_click_id(dlg, FONT_DLG_CANCEL);
    });
    name_step("KOPIE.FNT");
    EXPECT_EQ(fnt_letter_dlg(&p), 0);
    EXPECT_EQ(title, "Name für Kopie der Schrift 'SAMPLE' ?");
    EXPECT_EQ(shown_name, "KOPIE");
    EXPECT_EQ(slurp(fonts + "/KOPIE.FNT"), slurp(fonts + "/SAMPLE.FNT"));
    EXPECT_EQ(font_get_kind(FONT_LIST_FONTS, dir_names(FONT_LIST_FONTS)[0].c_str(), "KOPIE") & 8, 8);

    char name[64] = "SAMPLE", dir[32] = "";
    for (const char* bad : {"../AUSSEN", "SUB/AUSSEN"}) {
        name_step(bad);
        EXPECT_EQ(fnt_duplicate_font(name, dir), -10) << bad;
        EXPECT_STREQ(name, "SAMPLE");
    }
    EXPECT_EQ(names_in(root + "/data/morvek7/MorData").size(), 2u);  // Fonts and Logos only
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    EXPECT_EQ(fnt_duplicate_font(name, dir), -1);
    fnt_set_name_dialog(nullptr);
    EXPECT_EQ(fnt_duplicate_font(name, dir), -1);
}

TEST_F(LetterDialog, InchUnits)
{
    DocContext doc{};
    doc.unit = UNIT_INCH;
    p.doc = &doc;
    p.height = 25.4;
    const int r = run([&](WINDOW dlg) {
        EXPECT_EQ(text(dlg, LTD_HEIGHT), "  1.000");
        xvt_headless_type_id(dlg, LTD_WIDTH, "0.5");
        xvt_headless_click_id(dlg, FONT_DLG_CANCEL);
    });
    EXPECT_EQ(r, 0);
    EXPECT_DOUBLE_EQ(p.height, 25.4);  // cancel keeps the record
}

}  // namespace
