// The plot window on the shipped cutting plotter: the preview shows the
// roll across the whole area with the job at a size one can work with, and
// the side panel's lists and switches show their texts whole.
#include "plotwin_fixture.h"
#include "plot/plotdef.h"

#include <cstring>

namespace {

class PlotWindowLayout : public PlotWindowTest {
  protected:
    void SetUp() override
    {
        PlotWindowTest::SetUp();
        drv_def_free();
        use_dir(shipped_dir());
        ASSERT_EQ(drv_def_index(), 0);
        ASSERT_GE(drv_def_load(100, 0), 0);
        ASSERT_EQ(plot_select_plotter(100, 1, 1), 1);
        plot_job().settings.port.kind = PORT_KIND_FILE;
        std::snprintf(plot_job().settings.port.path, sizeof plot_job().settings.port.path, "%s", out_.c_str());
        // The sign: 600 x 300 mm.
        doc.page_width = 600;
        doc.page_height = 300;
        add(outline({rect(0, 0, 600, 300)}));
        xvt_headless_clear_shown();
    }
};

TEST_F(PlotWindowLayout, TheRollFillsThePreviewAndTheJobIsLarge)
{
    ASSERT_EQ(plotpara_start(&doc), 1);
    paint();
    EXPECT_TRUE(xvt_headless_shown().empty()) << xvt_headless_shown().front().text;
    const RCT area = plotwin_state().preview_area, job = plotwin_state().first_frame,
              media = plotwin_state().media_rect;
    const int aw = area.right - area.left, ah = area.bottom - area.top;
    ASSERT_GT(aw, 100);
    // The 600 mm job on a roll 600 mm wide: one segment, the job frame at
    // least two thirds of the preview's width, the roll across all of it.
    EXPECT_EQ(plot_job().params.seg_columns, 1);
    EXPECT_EQ(plot_job().params.seg_rows, 1);
    EXPECT_GE(job.right - job.left, aw * 2 / 3) << job.left << ".." << job.right << " of " << aw;
    EXPECT_GE(job.bottom - job.top, ah / 3);
    EXPECT_GE(media.right - media.left, aw - 2);
}

TEST_F(PlotWindowLayout, ListsAndSwitchesShowTheirWholeTexts)
{
    ASSERT_EQ(plotpara_start(&doc), 1);
    PropPanel* sp = plotwin_state().sidepanel;
    // A switch of a module whose label is longer than an item's value.
    PropPanelItem sw{};
    sw.id = 900;
    sw.type = PANEL_TEXT_BUTTON;
    sw.flags = PITEM_NEW_ROW | PITEM_TOGGLE;
    sw.width = 86;
    sw.tooltip_text = "Werkzeugkompensation: 2.000 mm";
    std::memcpy(sw.value.text, sw.tooltip_text, PANEL_TEXT_MAX);
    const int32_t given = panel_append_item(sp, &sw);
    ASSERT_GE(given, 0);
    plotwin_layout(plotwin_state().win);
    paint();
    WINDOW win = plotwin_state().win;
    panel_set_font(win);
    for (int32_t id : {PSP_SPEED, PSP_ACCEL, PSP_MEASURE}) {
        RCT r{};
        ASSERT_EQ(panel_get_item_rect(sp, id, &r), 1);
        for (int i = 0; i < plotwin_list_count(id); ++i) {
            const char* e = plotwin_list_entry(id, i);
            EXPECT_GE(r.right - r.left, xvt_dwin_get_text_width(win, e, -1) + 24) << e;
        }
    }
    const PropPanelItem& it = sp->items[panel_find_item(sp, given)];
    char shown[128] = "";
    panel_item_format(&it, shown, sizeof shown);
    EXPECT_STREQ(shown, "Werkzeugkompensation: 2.000 mm");
    EXPECT_GE(it.rect.right - it.rect.left, xvt_dwin_get_text_width(win, shown, -1));
}

}  // namespace
