// QuickPlot from the File menu: the text dialog on the hidden document,
// then the plot window for its one object; the text object is reused by
// the next run, and a cancelled dialog opens no window.
#include "core/ini.h"
#include "core/tempfile.h"
#include "core/settings.h"
#include "fonts/fontmgr.h"
#include "plot/quickplot.h"
#include "plotwin_fixture.h"
#include "../text/text_fixture.h"

#include <sys/stat.h>

namespace {

constexpr int TEXT_FIELD = 4, TEXT_HEIGHT = 5, TEXT_WIDTH_COMPUTED = 17, TEXT_OK = 25, TEXT_CANCEL = 26;

class QuickPlot : public PlotWindowTest {
  protected:
    void SetUp() override
    {
        PlotWindowTest::SetUp();
        ASSERT_EQ(settings_init(), 0);
        ASSERT_EQ(ini_set_file((dir_ + "/morvek.ini").c_str()), 0);
        // The test font as the only font of the installation.
        const std::string fonts = dir_ + "/fonts";
        mkdir(fonts.c_str(), 0700);
        std::snprintf(app_dir_table[DIR_FONTS], 256, "%s", fonts.c_str());
        ASSERT_EQ(fnt_write_file((fonts + "/TESTFONT.FNT").c_str(), text_test::test_font()), 0);
        ASSERT_EQ(font_init(), 0);
        ASSERT_EQ(quickplot_init(), 0);
    }
    void TearDown() override
    {
        if (plotwin_state().win != NULL_WIN) xvt_vobj_destroy(plotwin_state().win);
        quickplot_exit();
        font_exit();
        ini_close();
        settings_exit();
        plot_job().output.quickplot_job = 0;
        PlotWindowTest::TearDown();
    }
    static std::string field(WINDOW dlg, int id)
    {
        char buf[256] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
        return buf;
    }
};

TEST_F(QuickPlot, TheTextIsCutInThePlotWindowAndTheNextRunStartsFromIt)
{
    DocContext* qp = quickplot_doc();
    ASSERT_NE(qp, nullptr);
    EXPECT_EQ(qp->kind & 0x800u, 0x800u);
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, TEXT_FIELD, "AB");
        xvt_headless_click_id(dlg, TEXT_WIDTH_COMPUTED);
        xvt_headless_type_id(dlg, TEXT_HEIGHT, "20");
        xvt_headless_focus(xvt_win_get_ctl(dlg, TEXT_FIELD));
        xvt_headless_click_id(dlg, TEXT_OK);
    });
    // File > QuickPlot Text from the task window's menu.
    const WINDOW task = WINDOW(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
    xvt_headless_menu(task, 266);
    xvt_app_process_pending_events();
    for (const std::string& f : xvt_headless_faults()) ADD_FAILURE() << f;
    ASSERT_NE(plotwin_state().win, NULL_WIN) << "the plot window opens for the text";
    EXPECT_EQ(plot_job().output.quickplot_job, 1);
    ASSERT_NE(qp->first_object, nullptr);
    DocObject* text = qp->first_object;
    EXPECT_EQ(text->type, OBJ_TEXT);
    EXPECT_EQ(text->next, nullptr) << "the text is the document's only object";
    EXPECT_STREQ(text->tail.text.text, "AB");
    EXPECT_STREQ(qp->title, "QuickPlot Text...");
    EXPECT_DOUBLE_EQ(qp->page_width, text->bbox.right);
    xvt_vobj_destroy(plotwin_state().win);
    ASSERT_EQ(plotwin_state().win, NULL_WIN);

    // The second run starts from the first text, in the same object; a
    // cancelled dialog opens no window.
    std::string shown;
    xvt_headless_push_step([&](WINDOW dlg) {
        shown = field(dlg, TEXT_FIELD);
        xvt_headless_click_id(dlg, TEXT_CANCEL);
    });
    EXPECT_EQ(quickplot_command(1), 0);
    EXPECT_EQ(shown, "AB");
    EXPECT_EQ(qp->first_object, text);
    EXPECT_EQ(plotwin_state().win, NULL_WIN);
    EXPECT_EQ(plot_job().output.quickplot_job, 0);
}

}  // namespace
