// The page-layout dialog (128) and the document info dialog (168).
#include "../support/ui_session.h"

#include "core/settings.h"
#include "docfile/doclayout.h"
#include "platform/toolkit/headless.h"

#include <cstring>
#include <string>

namespace {

std::string text_of(WINDOW dlg, int id)
{
    char buf[128] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
    return buf;
}

bool enabled(WINDOW dlg, int id)
{
    return xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, id));
}

class PageLayout : public ui_test::UiSession {
  protected:
    DocContext* d = nullptr;
    void SetUp() override
    {
        UiSession::SetUp();
        d = new_doc();
        ASSERT_NE(d, nullptr);
        if (app_options) app_options->layout_size_swap = 0;
        saved_unit = settings_unit;
        std::memcpy(saved_creator, settings_creator, sizeof saved_creator);
    }
    // OK changes the program's unit and editor: put back for later tests.
    void TearDown() override
    {
        settings_unit = saved_unit;
        std::memcpy(settings_creator, saved_creator, sizeof saved_creator);
        UiSession::TearDown();
    }
    int saved_unit = 0;
    char saved_creator[sizeof settings_creator] = {};
    bool message_shown(const char* text)
    {
        for (const XvtShown& s : xvt_headless_shown())
            if (s.text.find(text) != std::string::npos && s.text.find("Ränder") == std::string::npos) return true;
        return false;
    }
};

// A new document: both sizes blank and OK, "Optionen" and "Farbe" off
// until both sizes are above 0; "-210" is taken as 210.
TEST_F(PageLayout, NewDocumentNeedsBothSizes)
{
    d->page_width = d->page_height = -1;
    d->margin_top = d->margin_bottom = d->margin_left = d->margin_right = 0;
    xvt_headless_push_step([](WINDOW dlg) {
        EXPECT_EQ(text_of(dlg, 4), "      ");
        EXPECT_EQ(text_of(dlg, 5), "      ");
        EXPECT_FALSE(enabled(dlg, 1));
        EXPECT_FALSE(enabled(dlg, 27));
        xvt_headless_type_id(dlg, 21, "5");  // before any size: becomes -1, stored as 0
        xvt_headless_type_id(dlg, 4, "150");
        EXPECT_FALSE(enabled(dlg, 1));
        xvt_headless_type_id(dlg, 5, "-210");
        EXPECT_TRUE(enabled(dlg, 1));
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(doc_layout_dialog(d), 1);
    EXPECT_EQ(d->page_width, 210);
    EXPECT_EQ(d->page_height, 150);
    EXPECT_EQ(d->margin_left, 0);
}

// Inch shows 254 mm as 10.000; after "Punkt" the field shows 720.000 once
// it is rewritten (when it loses the focus).
TEST_F(PageLayout, UnitsShowTheLengths)
{
    d->page_width = 254;
    d->page_height = 100;
    d->unit = 1;
    xvt_headless_push_step([](WINDOW dlg) {
        EXPECT_EQ(text_of(dlg, 5).find("10.000") != std::string::npos, true) << text_of(dlg, 5);
        xvt_headless_click_id(dlg, 8);
        xvt_headless_focus(xvt_win_get_ctl(dlg, 5));
        xvt_headless_focus(xvt_win_get_ctl(dlg, 4));
        EXPECT_NE(text_of(dlg, 5).find("720.000"), std::string::npos) << text_of(dlg, 5);
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(doc_layout_dialog(d), 1);
    EXPECT_EQ(d->unit, 2);
    EXPECT_EQ(d->page_width, 254);
}

// A top margin of 300 on a 200 mm page becomes 200 with message 2015;
// "Abbrechen" leaves the document as it was.
TEST_F(PageLayout, MarginBeyondThePageIsClampedAndCancelKeepsAll)
{
    d->page_width = 300;
    d->page_height = 200;
    d->unit = 0;
    d->margin_top = 5;
    xvt_headless_clear_shown();
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 19, "300");
        EXPECT_NE(text_of(dlg, 19).find("200.000"), std::string::npos) << text_of(dlg, 19);
        xvt_headless_click_id(dlg, 2);
    });
    EXPECT_EQ(doc_layout_dialog(d), 0);
    EXPECT_TRUE(message_shown("ungültige Randeinstellung !"));
    EXPECT_EQ(d->margin_top, 5);
}

// Info texts are cut to their limits: editor 20, date 10, texts 40.
TEST_F(PageLayout, InfoTextsAreCut)
{
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 4, "Ein sehr langer Bearbeitername");
        xvt_headless_type_id(dlg, 5, "13.12.2026 und mehr");
        xvt_headless_type_id(dlg, 7, std::string(60, 'x').c_str());
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(doc_layout_info(d), 1);
    EXPECT_EQ(std::string(d->creator), "Ein sehr langer Bear");
    EXPECT_EQ(std::string(d->created), "13.12.2026");
    ASSERT_NE(d->info_texts[0], nullptr);
    EXPECT_EQ(std::strlen(d->info_texts[0]), 40u);
    EXPECT_EQ(d->info_texts[1], nullptr);  // empty: nothing made
}

}  // namespace
