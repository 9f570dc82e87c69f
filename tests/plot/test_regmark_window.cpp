// The registration marks in the real plot window: its menu item and the
// side panel's check item appear when the window of a mark cutter opens,
// the check item switches the marks, and the cut of the job carries the
// SET MARKER block after the user confirmed the marks.
#include "core/settings.h"
#include "plot/drivers/regmark.h"
#include "plot/plotjob.h"
#include "plotwin_fixture.h"

namespace {

class RegMarkWindow : public PlotWindowTest {
  protected:
    void SetUp() override
    {
        PlotWindowTest::SetUp();
        ASSERT_EQ(settings_init(), 0);
        app_options->marker_size = 1.5;
        app_options->marker_doc_dist = 5;
        describe("CMDLANGUAGE=45\nRESOLUTION=40\nSTRINIT=\"IN;\"\nSTREND=\"SP0;\"\nSTRPENUP=\"PU;\"\n"
                 "STRPENDOWN=\"PD;\"\nXOFFSET=0\nYOFFSET=0\nPORTTYPE=3\nRINT4=1",
                 1000, 400);
        plot_job().settings.port.kind = PORT_KIND_FILE;
        std::snprintf(plot_job().settings.port.path, sizeof plot_job().settings.port.path, "%s", out_.c_str());
    }
    void TearDown() override
    {
        PlotWindowTest::TearDown();
        settings_exit();
    }
};

TEST_F(RegMarkWindow, TheWindowOffersTheMarksAndTheCutCarriesThem)
{
    add(outline({rect(0, 0, 100, 50)}));
    ASSERT_EQ(plotpara_start(&doc), 1);
    auto* b = static_cast<MarkBlock*>(plot_job().params.writer_record);
    ASSERT_NE(b, nullptr);
    // The menu item of string 2341 in the window's menu.
    ASSERT_NE(b->menu_item, 0);
    const MENU_ITEM* item = menu_find_item(plotwin_state().win, b->menu_item);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->text, "Summagraphics Marker...");
    // The side panel's check item, pressed as RINT4 says.
    ASSERT_EQ(b->panel, plotwin_state().sidepanel);
    ASSERT_GE(b->panel_item, 0);
    EXPECT_TRUE(pressed(plotwin_state().sidepanel, b->panel_item));
    EXPECT_DOUBLE_EQ(b->shift, 6.5);
    paint();
    press_item(plotwin_state().sidepanel, b->panel_item);
    EXPECT_EQ(b->marks_on, 0) << "the check item switches the marks off";
    EXPECT_EQ(b->shift, 0);
    press_item(plotwin_state().sidepanel, b->panel_item);
    EXPECT_EQ(b->marks_on, 1);

    // The cut: the marks, "Ja", then the job.
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    plot_job_run(plot_job().window.plot_copy);
    const std::string job = test_files::slurp(out_);
    EXPECT_EQ(job.rfind("\x1b;@:\r\nSET MARKER_X_DIS=2400\r\nSET MARKER_Y_DIS=21660\r\n", 0), 0u) << job;
    EXPECT_NE(job.find("LOAD_MARKERS\r\nEND.\r\nIN;"), std::string::npos) << job;
    EXPECT_EQ(job.substr(job.size() - 4), "SP0;");
}

// The menu item opens the "Marker" dialog: what the user confirms there is
// the window's layout and is stored, so the next window starts from it.
TEST_F(RegMarkWindow, TheMarkDialogSetsAndStoresTheLayout)
{
    add(outline({rect(0, 0, 100, 50)}));
    ASSERT_EQ(plotpara_start(&doc), 1);
    auto* b = static_cast<MarkBlock*>(plot_job().params.writer_record);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->menu_item, 0);
    xvt_headless_clear_shown();
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 3, "700");
        xvt_headless_type_id(dlg, 4, "90");
        xvt_headless_type_id(dlg, 5, "4");
        xvt_headless_click_id(dlg, 1);
    });
    xvt_headless_focus(plotwin_state().win);
    xvt_headless_menu(plotwin_state().win, b->menu_item);
    xvt_app_process_pending_events();
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_EQ(xvt_headless_shown()[0].kind, SHOWN_DIALOG);
    EXPECT_EQ(xvt_headless_shown()[0].rid, 189);
    EXPECT_EQ(b->dist_x, 700);
    EXPECT_EQ(b->dist_y, 90);
    EXPECT_EQ(b->count, 4);

    ASSERT_EQ(plotwin_close(plotwin_state().win), 1);
    ASSERT_EQ(plotpara_start(&doc), 1);
    b = static_cast<MarkBlock*>(plot_job().params.writer_record);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->dist_x, 700);
    EXPECT_EQ(b->dist_y, 90);
    EXPECT_EQ(b->count, 4);
}

}  // namespace
