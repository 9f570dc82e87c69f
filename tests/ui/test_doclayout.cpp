// The page-layout dialog (128) and the document info dialog (168).
#include "../support/ui_session.h"

#include "core/settings.h"
#include "docfile/doclayout.h"
#include "document/objframe.h"
#include "document/undo.h"
#include "ui/docopen.h"
#include "platform/toolkit/headless.h"

#include <cstring>
#include <functional>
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

// "Layout..." on an open document: a page changed there is an edit like
// any other (the modified mark, one undo step that redo takes again, the
// question on closing); OK without a change, or a cancel, is none.
TEST_F(PageLayout, ThePageChangedThroughTheMenuIsOneUndoableEdit)
{
    d->page_width = 600;
    d->page_height = 300;
    d->margin_left = 10;
    obj_create_page(d, 600, 300);
    d->sheet_in_use = 1;
    ASSERT_NE(d->sheet_object, nullptr);
    docwin_set_modified(d, 0);
    const auto layout = [&](std::function<void(WINDOW)> step) {
        static std::function<void(WINDOW)> pending;
        pending = std::move(step);
        xvt_headless_push_step([](WINDOW dlg) { pending(dlg); });
        xvt_headless_focus(d->window);
        menu_command(d->window, 262, false, false);
        xvt_app_process_pending_events();
        EXPECT_EQ(xvt_headless_steps_left(), 0);
    };
    struct Case {
        const char* what;
        std::function<void(WINDOW)> step;
    } unchanged[] = {
        {"OK as it was", [](WINDOW dlg) { xvt_headless_click_id(dlg, 1); }},
        {"a size typed, then cancelled",
         [](WINDOW dlg) {
             xvt_headless_type_id(dlg, 5, "800");
             xvt_headless_click_id(dlg, 2);
         }},
    };
    for (const Case& c : unchanged) {
        SCOPED_TRACE(c.what);
        layout(c.step);
        EXPECT_EQ(d->doc_flags & DOC_MODIFIED, 0u);
        EXPECT_EQ(undo_undo(d), -1) << "no step to undo";
        EXPECT_EQ(d->page_width, 600);
    }

    layout([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 5, "800");
        xvt_headless_type_id(dlg, 4, "400");
        xvt_headless_type_id(dlg, 21, "25");
        xvt_headless_click_id(dlg, 14);  // the page frame off
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(d->page_width, 800);
    EXPECT_EQ(d->page_height, 400);
    EXPECT_NE(d->doc_flags & DOC_MODIFIED, 0u) << "the changed page marks the document";
    EXPECT_NE(title(d->window).find('*'), std::string::npos) << title(d->window);

    docwin_set_modified(d, 0);
    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(d->page_width, 600);
    EXPECT_EQ(d->page_height, 300);
    EXPECT_EQ(d->margin_left, 10);
    EXPECT_EQ(d->sheet_in_use, 1);
    EXPECT_EQ(d->sheet_object->width, 600) << "the page object goes back with the page";
    EXPECT_EQ(d->sheet_object->height, 300);
    EXPECT_NE(d->doc_flags & DOC_MODIFIED, 0u);
    EXPECT_EQ(undo_undo(d), -1) << "one step, no more";
    ASSERT_EQ(undo_redo(d), 0);
    EXPECT_EQ(d->page_width, 800);
    EXPECT_EQ(d->page_height, 400);
    EXPECT_EQ(d->margin_left, 25);
    EXPECT_EQ(d->sheet_in_use, 0);
    EXPECT_EQ(d->sheet_object->width, 800);

    // Closing asks; "Abbrechen" keeps the window and the new page.
    xvt_headless_clear_shown();
    xvt_headless_push_answer(3);
    EXPECT_EQ(docwin_close(d), 0);
    ASSERT_EQ(xvt_headless_shown().size(), 1u);
    EXPECT_EQ(xvt_headless_shown()[0].kind, SHOWN_ASK);
    EXPECT_EQ(d->page_width, 800);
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
