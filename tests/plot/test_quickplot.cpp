// QuickPlot from the File menu: the text dialog on the hidden document,
// then the plot window for its one object; the text object is reused by
// the next run, and a cancelled dialog opens no window.
#include "core/ini.h"
#include "core/tempfile.h"
#include "core/settings.h"
#include "fonts/fontmgr.h"
#include "plot/plotoutside.h"
#include "plot/quickplot.h"
#include "plotwin_fixture.h"
#include "../text/text_fixture.h"

#include <sys/stat.h>

namespace {

constexpr int TEXT_FIELD = 4, TEXT_HEIGHT = 5, TEXT_WIDTH_COMPUTED = 17, TEXT_OK = 25, TEXT_CANCEL = 26,
              TEXT_FONT_NAME = 28;

// The box of the points the text's painter hands out (outside any job).
DRect drawn_outline(DocObject* text)
{
    static DRect box;
    box = drect_empty();
    DocRecord d{};
    xform_init(&d.xform);
    d.kind = WINKIND_DOCUMENT;
    d.output_kind = 0;  // no collector: the points reach the callbacks only
    d.draw_mode = DRAW_OUTLINE;
    d.draw.move_to = [](DocContext*, const PathPoint* p) { drect_add(box, p->x, p->y); };
    d.draw.draw_to = [](DocContext*, const PathPoint* p) { drect_add(box, p->x, p->y); };
    text_outline(&d, text);
    return box;
}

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


// Large lettering from QuickPlot Text in the font the program ships: the
// job, which is the QuickPlot page, holds the whole outline the painter
// draws (the round letters' overshoot below the baseline grows with the
// height: 17.6 mm of the C and the 3 at 560 mm), so that nothing is cut
// away without a word; the question comes exactly where the outline does
// not fit the plotter's 590 mm across (at 570 mm and 2 m).
TEST_F(QuickPlot, LargeLetteringIsCutWholeOrNamedBeyondThePlottersArea)
{
    font_exit();
    const std::string fonts = app_dir_table[DIR_FONTS];
    std::remove((fonts + "/TESTFONT.FNT").c_str());
    test_files::spit(fonts + "/NIMBUSSANS.FNT",
                     test_files::slurp(std::string(MORVEK_DATA_BUILD_DIR) + "/Fonts/NIMBUSSANS.FNT"));
    ASSERT_EQ(font_init(), 0);
    describe("CMDLANGUAGE=1\nRESOLUTION=40\nSTRINIT=\"IN;\"\nSTREND=\"SP0;\"\nSTRPENUP=\"PU;\"\n"
             "STRPENDOWN=\"PD;\"\nXOFFSET=0\nYOFFSET=0\nPORTTYPE=3\nFLAGS=1",
             5000, 590);
    DocContext* qp = quickplot_doc();
    ASSERT_NE(qp, nullptr);
    const struct {
        double height;
        bool fits;
    } cases[] = {{50, true}, {400, true}, {560, true}, {570, false}, {2000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        const std::string height = std::to_string(c.height);
        xvt_headless_push_step([&](WINDOW dlg) {
            xvt_headless_type_id(dlg, TEXT_FIELD, "ABC 123");
            xvt_headless_type_id(dlg, TEXT_FONT_NAME, "NIMBUSSANS");
            xvt_headless_click_id(dlg, TEXT_WIDTH_COMPUTED);
            xvt_headless_type_id(dlg, TEXT_HEIGHT, height.c_str());
            xvt_headless_focus(xvt_win_get_ctl(dlg, TEXT_FIELD));
            xvt_headless_click_id(dlg, TEXT_OK);
        });
        ASSERT_EQ(quickplot_command(1), 1);
        DocObject* text = qp->first_object;
        ASSERT_NE(text, nullptr);
        ASSERT_STREQ(text->name, "NIMBUSSANS");
        // The outline as the painter draws it, its curves' knots included.
        const DRect drawn = drawn_outline(text);
        const double C_OVERSHOOT = 302.0 / 9600;  // the C's and the 3's lowest point below the baseline
        EXPECT_NEAR(drawn.top - drawn.bottom, (9758.0 + 302.0) / 9600 * c.height, 0.001 * c.height);
        EXPECT_GE(drawn.bottom, -0.01) << "below the page: cut away";
        EXPECT_GE(drawn.left, -0.01);
        EXPECT_LE(drawn.top, qp->page_height + 0.01) << "above the page";
        EXPECT_LE(drawn.right, qp->page_width + 0.01);
        EXPECT_NEAR(drawn.bottom, 0, 0.001 * c.height) << "the page starts where the outline does";
        // The job is the page.
        EXPECT_NEAR(plot_job().params.mirror_height, qp->page_height, 1e-9);
        EXPECT_NEAR(plot_job().params.job_origin_y, 0, 1e-9);
        EXPECT_NEAR(text->y, C_OVERSHOOT * c.height, 0.01) << "the baseline lies above the page's edge";
        // Beyond the 590 mm across: named.
        EXPECT_EQ(plot_outside_objects(plot_job().window.plot_copy).size(), c.fits ? 0u : 1u);
        xvt_vobj_destroy(plotwin_state().win);
        ASSERT_EQ(plotwin_state().win, NULL_WIN);
    }
    for (const std::string& f : xvt_headless_faults()) ADD_FAILURE() << f;
}

}  // namespace
