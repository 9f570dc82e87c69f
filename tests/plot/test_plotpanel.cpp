// The plot window's panels and its life: items by plotter and mode, the
// switches and typed values driving the job, live values while the job is
// dragged, the progress bar of a real job, the menu commands through the
// dispatcher, closing while the port is busy, the driver refusing the
// window, and the window list, title and key hook.
#include "core/dlgcombo.h"
#include "plot/plotjob.h"
#include "plot/plotopts.h"
#include "plot/toolcomp.h"
#include "plotwin_fixture.h"
#include "cut_readers.h"
#include "render/vcache_store.h"
#include "ui/viewfill.h"
#include "../support/need_tool.h"
#include "../support/png_pixels.h"
#include "../colour/grad_records.h"
#include "document/moddata.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kPlotter = "CMDLANGUAGE=1\nRESOLUTION=40\nSTRINIT=\"IN;\"\nSTREND=\"SP0;\"\nSTRPENUP=\"PU;\"\n"
                                 "STRPENDOWN=\"PD;\"\nXOFFSET=0\nYOFFSET=0\nPORTTYPE=3\n";

// ---------------------------------------------------------------- items

TEST_F(PlotWindowTest, PanelsCarryEveryItemWithTheirTextsAndLists)
{
    ASSERT_EQ(plotpara_start(&doc), 1);
    PropPanel* tb = plotwin_state().toolbar;
    PropPanel* sp = plotwin_state().sidepanel;
    ASSERT_NE(tb, nullptr);
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(tb->count, PTB_COUNT_WIDE);
    EXPECT_EQ(sp->count, PSP_COUNT);
    for (int32_t id = 0; id < PTB_COUNT_WIDE; ++id) EXPECT_GE(panel_find_item(tb, id), 0) << id;
    // Creation order: sizes, then the switches with the marks after
    // "Umrandung", then the buttons.
    std::vector<int32_t> order;
    for (int32_t i = 0; i < tb->count; ++i) order.push_back(tb->items[i].id);
    EXPECT_EQ(order, (std::vector<int32_t>{0,  1,  2,  3,  4,  5,  6,  7,  8,  30, 31, 32, 9,  10, 11, 12, 13,
                                           14, 28, 29, 15, 16, 17, 18, 33, 19, 20, 21, 22, 23, 24, 25, 26, 27}));
    char tip[64];
    EXPECT_STREQ(xvt_res_get_str(tb->items[panel_find_item(tb, PTB_AUTO_FEED)].tooltip, tip, sizeof tip),
                 "Automatischer Transport");
    EXPECT_STREQ(sp->items[PSP_START].value.text, "Plotten");
    // The stop button says what it does: it closes the window, during a job
    // it interrupts the job. Both buttons answer their access keys.
    EXPECT_STREQ(sp->items[PSP_STOP].value.text, "Schließen");
    EXPECT_EQ(sp->items[PSP_START].access, 'p');
    EXPECT_EQ(sp->items[PSP_STOP].access, 's');
    plotwin_set_running(1);
    EXPECT_STREQ(sp->items[PSP_STOP].value.text, "Unterbrechen");
    plotwin_set_running(0);
    EXPECT_STREQ(sp->items[PSP_STOP].value.text, "Schließen");
    // The panels sit around the preview.
    const RCT a = plotwin_state().preview_area;
    EXPECT_EQ(a.top, tb->rect.bottom + 5);
    EXPECT_EQ(a.right, sp->rect.left - 5);
    EXPECT_EQ(sp->rect.top, tb->rect.bottom);

    const struct {
        int32_t item;
        std::vector<std::string> texts;
        int chosen;
    } lists[] = {
        {PSP_SPEED,
         {"Standard-Geschwindigkeit", "hohe Geschwindigkeit", "mittlere Geschwindigkeit", "niedrige Geschwindigkeit"},
         3},
        {PSP_QUALITY,
         {"hohe Qualität", "Qualität Stufe 8", "Qualität Stufe 7", "Qualität Stufe 6", "Qualität Stufe 5",
          "Qualität Stufe 4", "Qualität Stufe 3", "Qualität Stufe 2", "niedrige Qualität"},
         9 - 5},
        {PSP_MEASURE,
         {"Keine Vermaßung", "Vermaßung Stufe 1", "Vermaßung Stufe 2", "Vermaßung Stufe 3", "Vermaßung Stufe 4"},
         0},
        {PSP_FILTER, {"Alle Objekte"}, 0},
    };
    for (const auto& l : lists) {
        std::vector<std::string> got;
        for (int i = 0; i < plotwin_list_count(l.item); ++i) got.emplace_back(plotwin_list_entry(l.item, i));
        EXPECT_EQ(got, l.texts) << l.item;
        EXPECT_EQ(sp->items[l.item].value.i, l.chosen) << l.item;
    }
}

class NarrowScreen : public PlotWindowTest {
  public:
    NarrowScreen() { screen_width_ = 640; }
};

TEST_F(NarrowScreen, TheToolBarHasNoSegmentCounts)
{
    ASSERT_EQ(plotpara_start(&doc), 1);
    PropPanel* tb = plotwin_state().toolbar;
    EXPECT_EQ(tb->count, PTB_COUNT_NARROW);
    for (int32_t id : {PTB_SEG_LABEL, PTB_SEGS_X, PTB_SEGS_Y}) EXPECT_LT(panel_find_item(tb, id), 0) << id;
    EXPECT_GE(panel_find_item(tb, PTB_DIMENSIONS), 0);
}

// Which items the plotter's description and print mode collapse.
TEST_F(PlotWindowTest, ItemsCollapseByPlotterAndMode)
{
    const struct {
        const char* keys;
        bool printing;
        std::vector<int32_t> tb_gone, tb_there, sp_gone, sp_there;
    } cases[] = {
        // No own feed: the feed items go.
        {"",
         false,
         {PTB_AUTO_FEED, PTB_FEED_AT_END, PTB_CUT_OFF},
         {PTB_SPOOL, PTB_INITFILE, PTB_ROTATE},
         {PSP_GO_ORIGIN},
         {PSP_TOOL, PSP_SPEED}},
        {"OPTIONS=1", false, {PTB_CUT_OFF}, {PTB_AUTO_FEED, PTB_FEED_AT_END}, {}, {}},
        {"OPTIONS=3", false, {}, {PTB_AUTO_FEED, PTB_FEED_AT_END, PTB_CUT_OFF}, {}, {}},
        {"FLAGS=2048", false, {PTB_SPOOL}, {}, {}, {}},
        {"FLAGS=131072", false, {PTB_INITFILE, PTB_INITFILE_NAME}, {}, {}, {}},
        {"FLAGS=256", false, {}, {}, {}, {PSP_GO_ORIGIN}},
        // Printing without the print driver's options.
        {"OPTIONS=3",
         true,
         {PTB_ROTATE, PTB_NO_SEGMENTATION, PTB_BORDER, PTB_TEST_CUT, PTB_SEGMENT_LINE, PTB_SPOOL, PTB_AUTO_FEED,
          PTB_FEED_AT_END, PTB_CUT_OFF, PTB_INITFILE},
         {PTB_MIRROR},
         {PSP_TOOL, PSP_SPEED, PSP_ACCEL},
         {PSP_QUALITY}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + (c.printing ? " printing" : ""));
        describe(std::string(kPlotter) + c.keys, 1000, 400);
        plot_job().print_mode = c.printing;
        ASSERT_EQ(plotpara_start(&doc), 1);
        PropPanel* tb = plotwin_state().toolbar;
        PropPanel* sp = plotwin_state().sidepanel;
        for (int32_t id : c.tb_gone) EXPECT_TRUE(collapsed(tb, id)) << id;
        for (int32_t id : c.tb_there) EXPECT_FALSE(collapsed(tb, id)) << id;
        for (int32_t id : c.sp_gone) EXPECT_TRUE(collapsed(sp, id)) << id;
        for (int32_t id : c.sp_there) EXPECT_FALSE(collapsed(sp, id)) << id;
        EXPECT_TRUE(collapsed(sp, PSP_MODULE_LIST));
        // "Nullpunkt zurücksetzen" starts its row when "Nullpunkt
        // anfahren" is not there.
        EXPECT_EQ((panel_get_item_flags(sp, PSP_RESET_ORIGIN) & PITEM_NEW_ROW) != 0, collapsed(sp, PSP_GO_ORIGIN));
        // The pages show only while printing.
        EXPECT_EQ((panel_get_item_flags(sp, PSP_PAGES) & PITEM_HIDDEN) != 0, !c.printing);
        EXPECT_STREQ(sp->items[PSP_START].value.text, c.printing ? "Drucken" : "Plotten");
        // The tool bar's items lie apart, also when an item that starts a
        // row is not there (the media sizes stay readable).
        for (int32_t i = 0; i < tb->count; ++i)
            for (int32_t j = i + 1; j < tb->count; ++j) {
                const PropPanelItem &a = tb->items[i], &b = tb->items[j];
                if ((a.flags | b.flags) & (PITEM_UNPLACED | PITEM_COLLAPSED)) continue;
                RCT both{};
                EXPECT_FALSE(xvt_rect_intersect(&both, &a.rect, &b.rect))
                    << "tool bar items " << a.id << " and " << b.id << " overlap";
            }
        xvt_vobj_destroy(plotwin_state().win);
        plot_job().print_mode = 0;
    }
}

TEST_F(PlotWindowTest, EndlessMediaShowNoSizeAndDoNotHoldThePosition)
{
    const struct {
        const char* flags;
        int32_t blank, shown;
        double x, y;  // the position kept
    } cases[] = {
        {"FLAGS=1", PTB_MEDIA_LENGTH, PTB_MEDIA_WIDTH, 5000, 400},
        {"FLAGS=4194304", PTB_MEDIA_WIDTH, PTB_MEDIA_LENGTH, 1000, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        describe(std::string(kPlotter) + c.flags, 1000, 400);
        plot_job().output.job_pos_x = plot_job().output.job_pos_y = 5000;
        ASSERT_EQ(plotpara_start(&doc), 1);
        EXPECT_DOUBLE_EQ(plot_job().output.job_pos_x, c.x);
        EXPECT_DOUBLE_EQ(plot_job().output.job_pos_y, c.y);
        PropPanel* tb = plotwin_state().toolbar;
        EXPECT_NE(panel_get_item_flags(tb, c.blank) & PITEM_NO_VALUE, 0u);
        EXPECT_EQ(panel_get_item_flags(tb, c.shown) & PITEM_NO_VALUE, 0u);
        xvt_vobj_destroy(plotwin_state().win);
    }
}

// ---------------------------------------------------------------- switches

TEST_F(PlotWindowTest, ToolBarSwitchesSetThePlotSettings)
{
    describe(std::string(kPlotter) + "OPTIONS=3", 1000, 400);
    plot_job().settings.options = PLOPT_OWN_FEED | PLOPT_CUT_OFF | PLOPT_FEED_AFTER;
    plot_job().params.legend_on = 1;
    add(outline({rect(100, 50, 200, 150)}));
    ASSERT_EQ(plotpara_start(&doc), 1);
    PropPanel* tb = plotwin_state().toolbar;
    EXPECT_TRUE(pressed(tb, PTB_AUTO_FEED));
    EXPECT_TRUE(pressed(tb, PTB_LEGEND));
    EXPECT_TRUE(disabled(tb, PTB_SEGMENT_LINE)) << "only without automatic feed";

    // "Automatischer Transport" off takes "Transport am Jobende" and
    // "Abschneiden" with it.
    press_item(tb, PTB_AUTO_FEED);
    EXPECT_EQ(plot_job().settings.options & (PLOPT_OWN_FEED | PLOPT_CUT_OFF | PLOPT_FEED_AFTER), 0);
    EXPECT_FALSE(pressed(tb, PTB_FEED_AT_END));
    EXPECT_FALSE(pressed(tb, PTB_CUT_OFF));
    EXPECT_TRUE(disabled(tb, PTB_CUT_OFF));
    EXPECT_FALSE(disabled(tb, PTB_SEGMENT_LINE));

    // Registration marks switch the legend off and need 14 mm margins.
    press_item(tb, PTB_REG_MARKS);
    EXPECT_NE(plot_job().params.flags & PPF_REG_MARKS, 0u);
    EXPECT_EQ(plot_job().params.legend_on, 0);
    EXPECT_FALSE(pressed(tb, PTB_LEGEND));
    EXPECT_DOUBLE_EQ(plot_job().params.margin_box.left, 14);
    EXPECT_DOUBLE_EQ(plot_job().total_x, 400 + 28);
    // ... and the dimensioning list is locked at "Keine Vermaßung".
    EXPECT_TRUE(disabled(plotwin_state().sidepanel, PSP_MEASURE));
    press_item(tb, PTB_REG_MARKS);
    EXPECT_FALSE(disabled(plotwin_state().sidepanel, PSP_MEASURE));

    // "Objekte auf Nullpunkt" makes the job the objects' box; mirrored and
    // unrotated, the job origin is negative.
    press_item(tb, PTB_TO_ORIGIN);
    EXPECT_EQ(plot_job().params.margin_mode, 1);
    EXPECT_NEAR(plot_job().params.mirror_width, 100, 1e-6);
    EXPECT_NEAR(plot_job().params.job_origin_x, 100, 1e-6);
    press_item(tb, PTB_MIRROR);
    EXPECT_EQ(plot_job().output.mirror, 1);
    EXPECT_NEAR(plot_job().params.job_origin_x, -100, 1e-6);
    // The tool bar shows the job size the switch made.
    EXPECT_NEAR(tb->items[panel_find_item(tb, PTB_MIRROR_WIDTH)].value.d, 100, 1e-6);

    // "Segmentierung zwischen Elementen" sets the flag and its field.
    press_item(tb, PTB_NO_SEGMENTATION);
    EXPECT_NE(plot_job().params.flags & PPF_NO_SEGMENTATION, 0u);
    EXPECT_EQ(plot_job().params.no_segmentation, 1);
}

TEST_F(PlotWindowTest, MaximumCopiesFillTheMediaOrWithControlScaleOneCopy)
{
    ASSERT_EQ(plotpara_start(&doc), 1);
    PropPanel* tb = plotwin_state().toolbar;
    // The 400 x 300 mm page on 1000 x 400 mm media: two along, one across.
    press_item(tb, PTB_MAX_COPIES);
    EXPECT_EQ(plot_job().output.copies_x, 2);
    EXPECT_EQ(plot_job().output.copies_y, 1);
    EXPECT_DOUBLE_EQ(plot_job().params.scale, 1);
    EXPECT_EQ(field(PSP_COPIES_X), "2");
    EXPECT_DOUBLE_EQ(tb->items[panel_find_item(tb, PTB_TOTAL_X)].value.d, 800);
    // With Control one copy fills the media.
    press_item(tb, PTB_MAX_COPIES, true);
    EXPECT_EQ(plot_job().output.copies_x, 1);
    EXPECT_EQ(plot_job().output.copies_y, 1);
    EXPECT_NEAR(plot_job().params.job_height, 400, 1e-6);
    EXPECT_NEAR(plot_job().params.scale, 0.75, 1e-9);
    EXPECT_EQ(plot_job().window.plot_copy->control_down, 0) << "the modifier is not kept";
}

TEST_F(PlotWindowTest, ControlClickOnInitFileOpensTheChoiceAndShowsItsResult)
{
    ASSERT_EQ(plotpara_start(&doc), 1);
    PropPanel* tb = plotwin_state().toolbar;
    const std::string init = dir_ + "/HPGL.INI";
    test_files::spit(init, "IN;");
    xvt_headless_push_file(init.c_str());
    press_item(tb, PTB_INITFILE, true);
    EXPECT_EQ(plot_job().params.initfile_on, 1);
    EXPECT_STREQ(plot_job().params.initfile.name, "HPGL.INI");
    EXPECT_TRUE(pressed(tb, PTB_INITFILE));
    EXPECT_STREQ(tb->items[panel_find_item(tb, PTB_INITFILE_NAME)].value.text, "HPGL.INI");
    // A plain click switches it off; the name goes from the field.
    press_item(tb, PTB_INITFILE);
    EXPECT_EQ(plot_job().params.initfile_on, 0);
    EXPECT_STREQ(tb->items[panel_find_item(tb, PTB_INITFILE_NAME)].value.text, "");
    // A cancelled choice leaves it off even though the click pressed it.
    xvt_headless_push_file(nullptr);
    press_item(tb, PTB_INITFILE, true);
    EXPECT_EQ(plot_job().params.initfile_on, 0);
    EXPECT_FALSE(pressed(tb, PTB_INITFILE));
}

// ---------------------------------------------------------------- typed values

TEST_F(PlotWindowTest, TypedValuesMoveScaleAndCopyTheJob)
{
    add(outline({rect(0, 0, 400, 100)}));
    ASSERT_EQ(plotpara_start(&doc), 1);
    const int beeps = xvt_headless_beeps();

    type_into(PSP_POS_X, "250");
    EXPECT_DOUBLE_EQ(plot_job().output.job_pos_x, 250);
    // Beyond the media length: the length, with a beep.
    type_into(PSP_POS_X, "1500");
    EXPECT_DOUBLE_EQ(plot_job().output.job_pos_x, 1000);
    EXPECT_EQ(xvt_headless_beeps(), beeps + 1);
    EXPECT_EQ(field(PSP_POS_X), "1000.000");

    // A height makes the scale; the width follows in proportion.
    type_into(PSP_HEIGHT, "150");
    EXPECT_DOUBLE_EQ(plot_job().params.scale, 2);
    EXPECT_DOUBLE_EQ(plot_job().params.job_width, 200);
    EXPECT_EQ(field(PSP_WIDTH), "200.000");
    EXPECT_EQ(field(PSP_SCALE), "2.000");
    // Leaving a field that still shows the value changes nothing.
    type_into(PSP_WIDTH, "200.000");
    EXPECT_DOUBLE_EQ(plot_job().params.scale, 2);
    // Height 0 resets the scale.
    type_into(PSP_HEIGHT, "0");
    EXPECT_DOUBLE_EQ(plot_job().params.scale, 1);
    EXPECT_DOUBLE_EQ(plot_job().params.job_height, 300);
    // A negative scale counts as its size, 0 as 1.
    type_into(PSP_SCALE, "-4");
    EXPECT_DOUBLE_EQ(plot_job().params.scale, 4);
    type_into(PSP_SCALE, "0");
    EXPECT_DOUBLE_EQ(plot_job().params.scale, 1);

    // Copies that reach 51 segments along x beep and are not tiled into
    // the preview; the job cannot start with them.
    type_into(PSP_POS_X, "0");
    type_into(PSP_COPIES_X, "3");
    EXPECT_EQ(plot_job().output.copies_x, 3);
    EXPECT_DOUBLE_EQ(plot_job().total_x, 1200);
    EXPECT_EQ(plot_job().params.seg_columns, 2);
    const int before = xvt_headless_beeps();
    type_into(PSP_COPIES_X, "130");
    EXPECT_EQ(xvt_headless_beeps(), before + 1);
    EXPECT_GE(plot_job().params.seg_columns, 51);
    EXPECT_FALSE(plotwin_start_job());
    EXPECT_EQ(segments(), 0);
    // The reset button brings one copy back.
    press_item(plotwin_state().sidepanel, PSP_RESET_COPIES);
    EXPECT_EQ(plot_job().output.copies_x, 1);
    EXPECT_EQ(field(PSP_COPIES_X), "1");
}

TEST_F(PlotWindowTest, TheFilterMakesTheJobASubset)
{
    add(outline({rect(0, 0, 50, 50)}));
    DocObject* second = add(outline({rect(100, 100, 150, 150)}));
    doc.current_object = second;
    ASSERT_EQ(plotpara_start(&doc), 1);
    ASSERT_GE(plotwin_list_count(PSP_FILTER), 2);
    EXPECT_STREQ(plotwin_list_entry(PSP_FILTER, 1), "Selektierte Objekte");
    panel_combo_cb(nullptr, 1, 1);  // no control: nothing
    plotwin_sidepanel_cb(plotwin_state().sidepanel, PSP_FILTER, PANEL_REASON_SELECT, 1, 0);
    EXPECT_EQ(plot_job().window.filter, 1);
    EXPECT_EQ(plot_job().output.tool_mode, 1);
    EXPECT_EQ(plotwin_state().selection_chosen, 1);
    plotwin_sidepanel_cb(plotwin_state().sidepanel, PSP_QUALITY, PANEL_REASON_SELECT, 0, 0);
    EXPECT_EQ(plot_job().quality, 9);
    plotwin_sidepanel_cb(plotwin_state().sidepanel, PSP_SPEED, PANEL_REASON_SELECT, 1, 0);
    EXPECT_EQ(plot_job().settings.speed, 2);
    doc.current_object = nullptr;
}

// The user chooses in the side panel's drop-down lists themselves: the
// choice goes through the window's events to the panel's callback.
TEST_F(PlotWindowTest, TheSidePanelsListsAreChosenOnScreen)
{
    add(outline({rect(0, 0, 50, 50)}));
    DocObject* second = add(outline({rect(100, 100, 150, 150)}));
    doc.current_object = second;
    ASSERT_EQ(plotpara_start(&doc), 1);
    PropPanel* sp = plotwin_state().sidepanel;
    auto control = [&](int32_t item) {
        const OwnerDrawList* c = sp->items[panel_find_item(sp, item)].combo;
        return c ? c->hwnd : NULL_WIN;
    };
    for (int32_t item : {PSP_FILTER, PSP_SPEED, PSP_QUALITY, PSP_MEASURE}) {
        WINDOW ctl = control(item);
        ASSERT_NE(ctl, NULL_WIN) << item;
        EXPECT_EQ(xvt_vobj_get_parent(ctl), plotwin_state().win);
        EXPECT_EQ(xvt_list_count_all(ctl), plotwin_list_count(item)) << item;
        EXPECT_EQ(xvt_list_get_sel_index(ctl), sp->items[panel_find_item(sp, item)].value.i) << item;
    }
    // The control sits where the panel placed its item.
    RCT item_rect{}, ctl_rect{};
    ASSERT_EQ(panel_get_item_rect(sp, PSP_QUALITY, &item_rect), 1);
    xvt_vobj_get_outer_rect(control(PSP_QUALITY), &ctl_rect);
    EXPECT_EQ(ctl_rect.left, item_rect.left);
    EXPECT_EQ(ctl_rect.top, item_rect.top);

    xvt_headless_select(control(PSP_FILTER), 1);
    EXPECT_EQ(plot_job().window.filter, 1);
    EXPECT_EQ(plotwin_state().selection_chosen, 1);
    xvt_headless_select(control(PSP_QUALITY), 0);
    EXPECT_EQ(plot_job().quality, 9);
    xvt_headless_select(control(PSP_SPEED), 1);
    EXPECT_EQ(plot_job().settings.speed, 2);
    // The chosen entry shows in the control's field.
    char text[64] = "";
    EXPECT_STREQ(xvt_vobj_get_title(control(PSP_QUALITY), text, sizeof text), "hohe Qualität");
    doc.current_object = nullptr;
}

// ---------------------------------------------------------------- drags

TEST_F(PlotWindowTest, TheSidePanelFollowsADragLive)
{
    add(outline({rect(0, 0, 400, 100)}));
    ASSERT_EQ(plotpara_start(&doc), 1);
    paint();
    PropPanel* sp = plotwin_state().sidepanel;
    const double k = plotwin_state().preview_scale;
    const RCT f = plotwin_state().first_frame;
    const short v = short(f.bottom - 5), h = short(f.left + 5);
    xvt_headless_mouse(plotwin_state().win, E_MOUSE_DOWN, h, v);
    xvt_headless_mouse(plotwin_state().win, E_MOUSE_MOVE, short(h + 10), v);
    xvt_headless_mouse(plotwin_state().win, E_MOUSE_MOVE, short(h + short(200 / k)), v);
    // While dragging the position is a plain number showing the position.
    const PropPanelItem& x = sp->items[panel_find_item(sp, PSP_POS_X)];
    EXPECT_EQ(x.type, PANEL_NUMBER);
    EXPECT_GT(plot_job().output.job_pos_x, 150);
    EXPECT_DOUBLE_EQ(x.value.d, plot_job().output.job_pos_x);
    xvt_headless_mouse(plotwin_state().win, E_MOUSE_UP, short(h + short(200 / k)), v);
    EXPECT_EQ(x.type, PANEL_TEXT_EDIT);
    char want[32];
    std::snprintf(want, sizeof want, "%.3f", plot_job().output.job_pos_x);
    EXPECT_EQ(field(PSP_POS_X), want);

    // Resizing shows the sizes, the scale and the totals as they go.
    paint();
    const RCT hd = plotwin_state().resize_handle;
    const PNT grip{short((hd.top + hd.bottom) / 2), short((hd.left + hd.right) / 2)};
    xvt_headless_mouse(plotwin_state().win, E_MOUSE_DOWN, grip.h, grip.v);
    xvt_headless_mouse(plotwin_state().win, E_MOUSE_MOVE, short(grip.h + 10), grip.v);
    xvt_headless_mouse(plotwin_state().win, E_MOUSE_MOVE, short(grip.h + short(400 / k)), grip.v);
    const PropPanelItem& scale = sp->items[panel_find_item(sp, PSP_SCALE)];
    EXPECT_EQ(scale.type, PANEL_NUMBER);
    EXPECT_LT(plot_job().params.scale, 1);
    EXPECT_DOUBLE_EQ(scale.value.d, plot_job().params.scale);
    EXPECT_DOUBLE_EQ(sp->items[panel_find_item(sp, PSP_WIDTH)].value.d, plot_job().params.job_width);
    PropPanel* tb = plotwin_state().toolbar;
    EXPECT_DOUBLE_EQ(tb->items[panel_find_item(tb, PTB_TOTAL_X)].value.d, plot_job().total_x);
    EXPECT_EQ(tb->items[panel_find_item(tb, PTB_SEGS_X)].value.i, plot_job().params.seg_columns);
    xvt_headless_mouse(plotwin_state().win, E_MOUSE_UP, short(grip.h + short(400 / k)), grip.v);
    EXPECT_EQ(scale.type, PANEL_TEXT_EDIT);
}

// ---------------------------------------------------------------- the job

// The progress bar as it was after every path the job sent, and the
// panels' state meanwhile.
struct ProgressSeen {
    std::vector<int> percent;
    bool shown = true, panels_off = true, stop_on = true;
};
ProgressSeen* g_progress = nullptr;

int watch_progress(uint32_t code, void*, intptr_t)
{
    PropPanel* sp = plotwin_state().sidepanel;
    if (code != EV_PLOT_PATH_END || !g_progress || !sp) return 0;
    g_progress->percent.push_back(sp->items[PSP_PROGRESS].value.i);
    g_progress->shown = g_progress->shown && !(panel_get_item_flags(sp, PSP_PROGRESS) & PITEM_HIDDEN);
    g_progress->panels_off = g_progress->panels_off && (panel_get_item_flags(sp, PSP_START) & PITEM_DISABLED) &&
                             (panel_get_item_flags(plotwin_state().toolbar, PTB_MIRROR) & PITEM_DISABLED);
    g_progress->stop_on = g_progress->stop_on && !(panel_get_item_flags(sp, PSP_STOP) & PITEM_DISABLED);
    return 0;
}

TEST_F(PlotWindowTest, TheProgressBarFollowsTheJob)
{
    for (int i = 0; i < 8; ++i) add(outline({rect(10 + 40 * i, 10, 40 + 40 * i, 40)}));
    ASSERT_EQ(plotpara_start(&doc), 1);
    ProgressSeen seen;
    g_progress = &seen;
    BusSubscriber* sub = bus_subscribe(watch_progress, MSG_CLASS_PLOT, 5, 0);
    press_item(plotwin_state().sidepanel, PSP_START);
    bus_unsubscribe(sub);
    g_progress = nullptr;
    // The job went to the plotter's port (a file here): eight squares.
    const std::string bytes = test_files::slurp(out_);
    EXPECT_EQ(bytes.rfind("IN;", 0), 0u) << bytes;
    ASSERT_EQ(seen.percent.size(), 8u);
    for (size_t i = 0; i < seen.percent.size(); ++i)
        EXPECT_EQ(seen.percent[i], int(100 * (i + 1) / 8)) << "after path " << i;
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.panels_off) << "the panels are disabled while the job runs";
    EXPECT_TRUE(seen.stop_on) << "but for the stop button";
    // Afterwards the bar is gone and the panels work again.
    PropPanel* sp = plotwin_state().sidepanel;
    EXPECT_NE(panel_get_item_flags(sp, PSP_PROGRESS) & PITEM_HIDDEN, 0u);
    EXPECT_EQ(panel_get_item_flags(sp, PSP_START) & PITEM_DISABLED, 0u);
    EXPECT_EQ(plot_job().output.running, 0);
}

int close_mid_job(uint32_t code, void*, intptr_t)
{
    // The close box while the job runs; the job runner lets the window have
    // its events meanwhile.
    // Would the port be asked about, the answer is "Unterbrechen".
    if (code == EV_PLOT_PATH_END && plotwin_state().win != NULL_WIN && !plot_job().output.plot_abort) {
        xvt_headless_push_answer(2);
        xvt_headless_close_box(plotwin_state().win);
        xvt_app_process_pending_events();
    }
    return 0;
}

TEST_F(PlotWindowTest, ClosingDuringAJobInterruptsItAndKeepsTheWindow)
{
    for (int i = 0; i < 8; ++i) add(outline({rect(10 + 40 * i, 10, 40 + 40 * i, 40)}));
    ASSERT_EQ(plotpara_start(&doc), 1);
    const WINDOW win = plotwin_state().win;
    BusSubscriber* sub = bus_subscribe(close_mid_job, MSG_CLASS_PLOT, 5, 0);
    ASSERT_EQ(plotwin_start_job(), 1);
    bus_unsubscribe(sub);
    EXPECT_EQ(plotwin_state().win, win) << "the job's copy outlives the job";
    EXPECT_NE(plot_job().window.plot_copy, nullptr);
    EXPECT_LT(count(EV_PLOT_PATH_END), 8u) << "the job was interrupted";
    // Idle, the close box closes.
    xvt_headless_close_box(win);
    xvt_app_process_pending_events();
    EXPECT_EQ(plotwin_state().win, NULL_WIN);
}

int escape_mid_job(uint32_t code, void*, intptr_t)
{
    // Escape in the window while the job runs: its stop, the question
    // answered "Unterbrechen".
    if (code == EV_PLOT_PATH_END && plotwin_state().win != NULL_WIN && !plot_job().output.plot_abort) {
        xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
        xvt_headless_key(plotwin_state().win, K_ESC);
        xvt_app_process_pending_events();
    }
    return 0;
}

TEST_F(PlotWindowTest, EscapeDuringAJobInterruptsIt)
{
    for (int i = 0; i < 8; ++i) add(outline({rect(10 + 40 * i, 10, 40 + 40 * i, 40)}));
    ASSERT_EQ(plotpara_start(&doc), 1);
    const WINDOW win = plotwin_state().win;
    xvt_headless_clear_shown();
    BusSubscriber* sub = bus_subscribe(escape_mid_job, MSG_CLASS_PLOT, 5, 0);
    ASSERT_EQ(plotwin_start_job(), 1);
    bus_unsubscribe(sub);
    size_t questions = 0;
    for (const XvtShown& s : xvt_headless_shown()) questions += s.kind == SHOWN_DIALOG && s.rid == 146;
    EXPECT_EQ(questions, 1u) << "the stop's question";
    EXPECT_EQ(plot_job().output.stopped, 1) << "the job was interrupted";
    EXPECT_LT(count(EV_PLOT_PATH_END), 8u);
    EXPECT_EQ(plotwin_state().win, win);
    // Idle, Escape leaves the window as it is.
    xvt_headless_key(win, K_ESC);
    xvt_app_process_pending_events();
    EXPECT_EQ(plotwin_state().win, win);
}

TEST_F(PlotWindowTest, TheKnifeAtJobStartFollowsTheToolCount)
{
    const struct {
        const char* keys;
        int tool;
        int16_t cut;
        bool by_colour;
    } cases[] = {
        {"FLAGS=64\nPENCOUNT=1", 1, 1, false},
        {"FLAGS=64\nPENCOUNT=1", 0, 0, false},
        {"FLAGS=64\nPENCOUNT=2", 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        describe(std::string(kPlotter) + c.keys, 1000, 400);
        ASSERT_EQ(plotpara_start(&doc), 1);
        EXPECT_EQ((plot_job().desc.flags & PDF_TOOL_BY_COLOUR) != 0, c.by_colour);
        plot_job().window.tool = c.tool;
        ASSERT_EQ(plotwin_start_job(), 1);
        EXPECT_EQ(plot_job().settings.cut, c.cut);
        xvt_vobj_destroy(plotwin_state().win);
    }
}

// ---------------------------------------------------------------- life

TEST_F(PlotWindowTest, TheWindowIsListedTitledAndChainsTheKeyHook)
{
    auto app_hook = [](WINDOW, long, intptr_t, intptr_t, long*) -> long { return 1; };
    xvt_vobj_set_attr(NULL_WIN, ATTR_NATIVE_HOOK, reinterpret_cast<long>(+app_hook));
    struct PanelSeen {
        uint32_t code;
        PropPanel* panel;
    };
    static std::vector<PanelSeen> panels;
    panels.clear();
    BusSubscriber* sub = bus_subscribe(
        [](uint32_t code, void* rec, intptr_t) {
            if (code == EV_PLOT_PANEL_BEGIN || code == EV_PLOT_PANEL_END)
                panels.push_back({code, static_cast<MsgWindowRec*>(rec)->panel});
            return 0;
        },
        MSG_CLASS_PLOT, 10, 0);
    ASSERT_EQ(plotpara_start(&doc), 1);
    bus_unsubscribe(sub);
    const WINDOW win = plotwin_state().win;
    ASSERT_NE(docwin_list_name(win), nullptr);
    EXPECT_STREQ(docwin_list_name(win), "Schild --> P");
    EXPECT_STREQ(plot_job().window.plot_copy->title, "Schild --> P");
    EXPECT_EQ(docwin_context_of(win), plot_job().window.plot_copy);
    EXPECT_EQ(xvt_vobj_get_attr(NULL_WIN, ATTR_NATIVE_HOOK), reinterpret_cast<long>(plot_key_hook));
    // The side panel goes with the first message (the modules append
    // their switches to it), the tool bar with the second.
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[0].code, EV_PLOT_PANEL_BEGIN);
    EXPECT_EQ(panels[0].panel, plotwin_state().sidepanel);
    EXPECT_EQ(panels[1].panel, plotwin_state().toolbar);
    // The focus is in the job position.
    EXPECT_EQ(plotwin_state().sidepanel->active, panel_find_item(plotwin_state().sidepanel, PSP_POS_X));
    // The stop button closes the idle window and gives everything back.
    press_item(plotwin_state().sidepanel, PSP_STOP);
    EXPECT_EQ(plotwin_state().win, NULL_WIN);
    EXPECT_EQ(docwin_list_name(win), nullptr);
    EXPECT_EQ(xvt_vobj_get_attr(NULL_WIN, ATTR_NATIVE_HOOK), reinterpret_cast<long>(+app_hook));
    EXPECT_EQ(plotwin_state().toolbar, nullptr);
    xvt_vobj_set_attr(NULL_WIN, ATTR_NATIVE_HOOK, 0);
}

TEST_F(PlotWindowTest, ClosingWithTheBusyPortAsksFirst)
{
    ASSERT_EQ(plotpara_start(&doc), 1);
    ASSERT_EQ(plot_job().port_io.open(&plot_job().settings.port, 20, 450), 0);
    ASSERT_GE(plot_job().settings.port.handle, 0);
    xvt_headless_clear_shown();
    xvt_headless_push_answer(1);  // "Weitermachen"
    EXPECT_EQ(plotwin_close(plotwin_state().win), 0);
    ASSERT_NE(plotwin_state().win, NULL_WIN);
    EXPECT_EQ(plot_job().window_open, 1);
    ASSERT_EQ(xvt_headless_shown().size(), 1u);
    EXPECT_EQ(xvt_headless_shown()[0].text, "Es werden noch Daten zum Plotter gesendet !  Unterbrechen ?");
    // The close box asks the same; "Unterbrechen" closes port and window.
    xvt_headless_push_answer(2);
    xvt_headless_close_box(plotwin_state().win);
    xvt_app_process_pending_events();
    EXPECT_EQ(plotwin_state().win, NULL_WIN);
    EXPECT_EQ(plot_job().settings.port.handle, -1);
    EXPECT_EQ(plot_job().window_open, 0);
}

TEST_F(PlotWindowTest, MenuCommandsReachTheWindowThroughTheDispatcher)
{
    ASSERT_EQ(plotpara_start(&doc), 1);
    const WINDOW win = plotwin_state().win;
    xvt_headless_focus(win);
    // 1793 "Init-Datei..."
    const std::string init = dir_ + "/CUT.INI";
    test_files::spit(init, "IN;");
    xvt_headless_push_file(init.c_str());
    xvt_headless_menu(win, 1793);
    xvt_app_process_pending_events();
    EXPECT_EQ(plot_job().params.initfile_on, 1);
    EXPECT_STREQ(plot_job().params.initfile.name, "CUT.INI");
    EXPECT_TRUE(pressed(plotwin_state().toolbar, PTB_INITFILE));
    // 1794 "Legende..." opens the document dialog; 1797 the options.
    xvt_headless_clear_shown();
    xvt_headless_menu(win, 1794);
    xvt_headless_menu(win, 1797);
    xvt_app_process_pending_events();
    // The document dialog is the open dialog; cancelled here.
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_EQ(xvt_headless_shown()[0].kind, SHOWN_FILE_OPEN);
    EXPECT_EQ(xvt_headless_shown()[0].answer, 0);
    // Then the options dialog, closed by its default button.
    ASSERT_EQ(xvt_headless_shown().size(), 2u);
    EXPECT_EQ(xvt_headless_shown()[1].kind, SHOWN_DIALOG);
    EXPECT_EQ(xvt_headless_shown()[1].rid, 157);
    EXPECT_EQ(plot_job().params.legend_on, 0);
    // 1795 "Werkzeug-Tabelle..." shows the tool table dialog.
    std::string dialog;
    xvt_headless_push_step([&](WINDOW dlg) {
        char title[64] = "";
        xvt_vobj_get_title(dlg, title, sizeof title);
        dialog = title;
    });
    xvt_headless_menu(win, 1795);
    xvt_app_process_pending_events();
    EXPECT_EQ(dialog, "Werkzeugtabelle");
    // The same commands from the dispatcher, with the plot window in focus.
    xvt_headless_push_file(nullptr);
    menu_command(win, 1793, false, false);
    EXPECT_EQ(plot_job().params.initfile_on, 1) << "a cancelled choice keeps the file";
    // A module that answers takes the command first.
    BusSubscriber* sub = bus_subscribe(
        [](uint32_t code, void* rec, intptr_t) {
            return code == MENU_MSG_COMMAND && static_cast<MsgRecMenu*>(rec)->command == 261 ? 1 : 0;
        },
        MSG_CLASS_MENU, 10, 0);
    xvt_headless_menu(win, 261);
    xvt_app_process_pending_events();
    EXPECT_EQ(plotwin_state().win, win);
    bus_unsubscribe(sub);
    xvt_headless_menu(win, 261);
    xvt_app_process_pending_events();
    EXPECT_EQ(plotwin_state().win, NULL_WIN);
}

int g_phases[3];

int16_t refusing_phase(void*, int32_t n)
{
    if (n >= 1 && n <= 2) ++g_phases[n];
    return n == 1 ? 0 : 1;
}

TEST_F(PlotWindowTest, ARefusedPhaseLeavesNoWindow)
{
    const int windows = xvt_count_top_windows();
    std::fill(std::begin(g_phases), std::end(g_phases), 0);
    // The driver's phase hook goes in once the window is listed (the
    // binding before installs the description's hooks).
    auto listener = [](WINDOW, int code) {
        if (code == DOCWIN_LIST_ADDED) plot_job().hooks.drv_phase = refusing_phase;
        return 0;
    };
    ASSERT_EQ(docwin_list_listen(listener), 0);
    EXPECT_EQ(plotpara_start(&doc), 0);
    docwin_list_unlisten(listener);
    EXPECT_EQ(g_phases[1], 1);
    EXPECT_EQ(g_phases[2], 1) << "the driver's phases end with the window";
    EXPECT_EQ(plot_job().hooks.drv_phase, nullptr);
    EXPECT_EQ(xvt_count_top_windows(), windows);
    EXPECT_EQ(plotwin_state().win, NULL_WIN);
    EXPECT_EQ(plot_job().window.plot_copy, nullptr);
    EXPECT_EQ(plot_job().window_open, 0);
    EXPECT_EQ(plotwin_state().toolbar, nullptr);
    EXPECT_EQ(docwin_list_first(), NULL_WIN);
    // The next window opens as usual.
    ASSERT_EQ(plotpara_start(&doc), 1);
}

// ---------------------------------------------------------------- objects

// How dark the preview is at a point: 0 white .. 765 black.
int darkness(COLOR c)
{
    return 765 - int((c >> 16) & 0xFF) - int((c >> 8) & 0xFF) - int(c & 0xFF);
}

TEST_F(PlotWindowTest, TheJobFramesShowTheObjectsAsTheyArePlotted)
{
    ASSERT_EQ(out_screen_init(), 0);
    doc.output_kind = OUT_SCREEN;
    // A bar along the left fifth of the 400 mm page.
    DocObject* bar = add(outline({rect(20, 50, 80, 250)}));
    // The outline at its own size, as the object model keeps it.
    bar->width = bar->frame.right - bar->frame.left;
    bar->height = bar->frame.top - bar->frame.bottom;
    bar->tail.sym.orig_width = bar->width;
    bar->tail.sym.orig_height = bar->height;
    const double src[4] = {bar->frame.left, bar->frame.bottom, bar->frame.right, bar->frame.top};
    std::copy(std::begin(src), std::end(src), bar->tail.sym.src_box);
    plot_job().show_objects = 1;
    plot_job().params.preview = 1;
    ASSERT_EQ(plotpara_start(&doc), 1);
    paint();
    const RCT f = plotwin_state().first_frame;
    const double k = plotwin_state().preview_scale;  // mm per pixel
    const int left_edge = f.left + int(20 / k), right_edge = f.left + int(80 / k);
    const int mirrored_left = f.left + int((400 - 80) / k), mirrored_right = f.left + int((400 - 20) / k);
    // Along the row through the bar's middle (150 mm up the job).
    int row = f.bottom - int(150 / k);
    auto drawn_near = [&](int h) {
        int best = 0;
        for (int dh = -1; dh <= 1; ++dh)
            for (int dv = -1; dv <= 1; ++dv)
                best = std::max(best, darkness(xvt_headless_pixel(plotwin_state().win, h + dh, row + dv)));
        return best > 300;
    };
    EXPECT_TRUE(drawn_near(left_edge));
    EXPECT_TRUE(drawn_near(right_edge));
    EXPECT_FALSE(drawn_near((left_edge + right_edge) / 2)) << "an outline, not filled";
    EXPECT_FALSE(drawn_near(mirrored_left));
    // Mirrored, the bar lies at the other end of the job.
    press_item(plotwin_state().toolbar, PTB_MIRROR);
    paint();
    EXPECT_TRUE(drawn_near(mirrored_left));
    EXPECT_TRUE(drawn_near(mirrored_right));
    EXPECT_FALSE(drawn_near(left_edge));
    // Rotated as well: mirrored twice is plain, and x and y change places.
    press_item(plotwin_state().toolbar, PTB_ROTATE);
    paint();
    const RCT r = plotwin_state().first_frame;
    EXPECT_EQ(r.right - r.left, int(300 / k)) << "the page lies on its side";
    row = r.bottom - int(50 / k);
    EXPECT_TRUE(drawn_near(r.left + int(50 / k)));
    EXPECT_TRUE(drawn_near(r.left + int(250 / k)));
    EXPECT_FALSE(drawn_near(r.left + int(150 / k)));
    press_item(plotwin_state().toolbar, PTB_ROTATE);
    paint();
    row = f.bottom - int(150 / k);
    // The document keeps its own window, view and sinks.
    EXPECT_EQ(doc.window, NULL_WIN);
    EXPECT_EQ(doc.draw.move_to, nullptr);
    // Without "Objekte anzeigen" the frame stays empty.
    press_item(plotwin_state().toolbar, PTB_SHOW_OBJECTS);
    EXPECT_EQ(plot_job().show_objects, 0);
    paint();
    EXPECT_FALSE(drawn_near(mirrored_left));
    out_screen_exit();
}

// The boxes of the paths a plot file cuts (hp2xx's paths, from the corner
// of all they cover, in plotter units of 1/40 mm) in the pixels of a
// preview frame of k mm per pixel, the largest (the page's edge, on which
// the frame lies) left out.
std::vector<RCT> cut_boxes(const cut::Paths& paths, RCT f, double k)
{
    std::vector<RCT> boxes;
    for (const cut::Path& path : paths) {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const cut::Pt& q : path) {
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        boxes.push_back(RCT{short(std::lround(f.bottom - y1 / 40 / k)), short(std::lround(f.left + x0 / 40 / k)),
                            short(std::lround(f.bottom - y0 / 40 / k)), short(std::lround(f.left + x1 / 40 / k))});
    }
    const auto area = [](const RCT& r) { return (r.right - r.left) * (r.bottom - r.top); };
    if (!boxes.empty())
        boxes.erase(std::max_element(boxes.begin(), boxes.end(),
                                     [&](const RCT& a, const RCT& b) { return area(a) < area(b); }));
    return boxes;
}

// Checks a preview frame against the boxes the file cuts: every box inked
// at the middle of each edge, and no ink inside the frame outside the
// boxes and the frame's resize handle.
void expect_preview_cuts(const PngPixels& px, RCT f, RCT handle, const std::vector<RCT>& boxes)
{
    auto inked = [&](int h, int v) {
        int best = 0;
        for (int dh = -1; dh <= 1; ++dh)
            for (int dv = -1; dv <= 1; ++dv) best = std::max(best, darkness(px.at(h + dh, v + dv)));
        return best > 300;
    };
    for (const RCT& b : boxes) {
        const int mh = (b.left + b.right) / 2, mv = (b.top + b.bottom) / 2;
        EXPECT_TRUE(inked(b.left, mv) && inked(b.right, mv) && inked(mh, b.top) && inked(mh, b.bottom))
            << "the cut box " << b.left << "," << b.top << " - " << b.right << "," << b.bottom
            << " is not drawn in the preview";
    }
    const auto near = [](const RCT& r, int h, int v, int by) {
        return h >= r.left - by && h <= r.right + by && v >= r.top - by && v <= r.bottom + by;
    };
    int stray = 0;
    for (int v = f.top + 2; v <= f.bottom - 2; ++v)
        for (int h = f.left + 2; h <= f.right - 2; ++h) {
            bool cut = near(handle, h, v, 1);
            for (const RCT& b : boxes) cut = cut || near(b, h, v, 2);
            if (!cut && darkness(px.at(h, v)) > 300) ++stray;
        }
    EXPECT_EQ(stray, 0) << "the preview inks what the file does not cut (" << stray << " pixels)";
}

// The preview shows what the file gets, plain, mirrored, turned and both:
// filled (as the window starts), as outlines, and as outlines with the
// document window's image store on. Every rectangle the file cuts (read by
// hp2xx) is inked where the file puts it on the media, at the middle of
// each of its edges, and the preview inks nothing the file does not cut.
TEST_F(PlotWindowTest, ThePreviewShowsWhatTheFileGetsMirroredAndTurned)
{
    NEED_TOOL(hp2xx::available(), "hp2xx (package hp2xx)");
    ASSERT_EQ(out_screen_init(), 0);
    ASSERT_EQ(view_fill_init(), 0);
    doc.output_kind = OUT_SCREEN;
    // The page's edge in white (which the preview draws light), by which
    // the file's paths are placed on the media; two black bars away from
    // the middle of the 400 x 300 mm page, one in it.
    for (const DRect& b : {DRect{300, 0, 0, 400}, DRect{280, 20, 200, 90}, DRect{90, 300, 30, 380},
                           DRect{170, 150, 120, 210}}) {
        DocObject* bar = add(outline({rect(b.left, b.bottom, b.right, b.top)}), b.left == 0 ? 0xFFFFFF : 0);
        PathLayer* layer = nullptr;
        cnta_get_layer(bar->outline, 0, &layer);
        layr_set_colour(layer, &bar->color_spec);
        bar->width = bar->tail.sym.orig_width = bar->frame.right - bar->frame.left;
        bar->height = bar->tail.sym.orig_height = bar->frame.top - bar->frame.bottom;
        const double src[4] = {bar->frame.left, bar->frame.bottom, bar->frame.right, bar->frame.top};
        std::copy(std::begin(src), std::end(src), bar->tail.sym.src_box);
    }
    plot_job().show_objects = 1;
    ASSERT_EQ(plotpara_start(&doc), 1);
    struct Way {
        const char* what;
        bool mirror, rotate;
    } const ways[] = {{"plain", false, false}, {"mirrored", true, false}, {"turned", false, true}, {"both", true, true}};
    struct Preview {
        const char* what;
        int32_t draw_mode;
        int16_t outlines;  // the side panel's "Vorschau"
        const char* store;
    } const previews[] = {{"filled", DRAW_FILLED, 0, "VIEWCACHE_USE=0\n"},
                          {"outlines", DRAW_OUTLINE, 1, "VIEWCACHE_USE=0\n"},
                          {"outlines with the image store", DRAW_OUTLINE, 1,
                           "VIEWCACHE_USE=1\nVIEWCACHE_DRAWPOINTLIMIT=0\n"}};
    std::vector<std::string> streams;
    std::vector<std::vector<PngPixels>> shots;
    std::vector<RCT> frames, handles;
    for (const Way& w : ways) {
        if ((plot_job().output.mirror != 0) != w.mirror) press_item(plotwin_state().toolbar, PTB_MIRROR);
        if ((plot_job().output.axis_swap != 0) != w.rotate) press_item(plotwin_state().toolbar, PTB_ROTATE);
        ASSERT_EQ(plot_job().output.mirror != 0, w.mirror);
        ASSERT_EQ(plot_job().output.axis_swap != 0, w.rotate);
        shots.emplace_back();
        for (const Preview& p : previews) {
            test_files::spit(dir_ + "/MORVEK7.INI", std::string("[Morvek]\n") + p.store);
            ASSERT_EQ(ini_set_file((dir_ + "/MORVEK7.INI").c_str()), 0);
            ASSERT_EQ(vcache_store_init(), 0);
            doc.draw_mode = p.draw_mode;
            plot_job().params.preview = p.outlines;
            paint();
            const std::string png = dir_ + "/preview.png";
            ASSERT_TRUE(xvt_headless_save_png(plotwin_state().win, png.c_str()));
            shots.back().emplace_back();
            std::string err;
            ASSERT_TRUE(png_read_pixels(png, shots.back().back(), &err)) << err;
        }
        frames.push_back(plotwin_state().first_frame);
        handles.push_back(plotwin_state().resize_handle);
        ASSERT_EQ(plotwin_start_job(), 1);
        streams.push_back(test_files::slurp(out_));
    }
    vcache_store_exit();
    view_fill_exit();
    out_screen_exit();
    std::string why;
    const std::vector<cut::Paths> cut = cut::hpgl(streams, dir_, &why);
    ASSERT_TRUE(why.empty()) << why;
    for (size_t i = 0; i < std::size(ways); ++i) {
        const std::vector<RCT> boxes = cut_boxes(cut[i], frames[i], plotwin_state().preview_scale);
        ASSERT_EQ(boxes.size(), 3u) << ways[i].what;
        for (size_t j = 0; j < std::size(previews); ++j) {
            SCOPED_TRACE(std::string(ways[i].what) + ", " + previews[j].what);
            expect_preview_cuts(shots[i][j], frames[i], handles[i], boxes);
        }
    }
}

// A gradient-filled object in the filled preview (as the print window
// shows the job): its colours as the document window shows them, red at
// its left and blue at its right, not each run through the object's own
// colour.
TEST_F(PlotWindowTest, TheFilledPreviewShowsAGradientInItsColours)
{
    ASSERT_EQ(out_screen_init(), 0);
    ASSERT_EQ(view_fill_init(), 0);
    ASSERT_EQ(grad_init(), 0);
    doc.output_kind = OUT_SCREEN;
    doc.draw_mode = DRAW_FILLED;
    // A bar of 300 x 100 mm in yellow, filled from red (left) to blue.
    DocObject* bar = add(outline({rect(50, 100, 350, 200)}), 0xFFFF00);
    bar->width = bar->tail.sym.orig_width = bar->frame.right - bar->frame.left;
    bar->height = bar->tail.sym.orig_height = bar->frame.top - bar->frame.bottom;
    const double src[4] = {bar->frame.left, bar->frame.bottom, bar->frame.right, bar->frame.top};
    std::copy(std::begin(src), std::end(src), bar->tail.sym.src_box);
    GradWork w = grad_records::record({{0, 0x0000FF}, {100, 0xFF0000}});  // COLORREFs: red, blue
    w.head.param[0] = 90;
    ASSERT_EQ(grad_store(bar, w), 0);
    plot_job().show_objects = 1;
    plot_job().params.preview = 0;
    ASSERT_EQ(plotpara_start(&doc), 1);
    paint();
    const std::string png = dir_ + "/gradient.png";
    ASSERT_TRUE(xvt_headless_save_png(plotwin_state().win, png.c_str()));
    PngPixels px;
    ASSERT_TRUE(png_read_pixels(png, px));
    const RCT f = plotwin_state().first_frame;
    const double k = plotwin_state().preview_scale;  // mm per pixel
    const int row = f.bottom - int(150 / k);
    const auto rgb = [&](double x_mm) { return px.at(f.left + int(x_mm / k), row); };
    for (double x : {70.0, 90.0}) {
        const uint32_t c = rgb(x);
        EXPECT_GT(int(c >> 16 & 0xFF), 150) << std::hex << c << " at " << x << " mm: red";
        EXPECT_LT(int(c >> 8 & 0xFF), 100) << std::hex << c << " at " << x << " mm";
        EXPECT_LT(int(c & 0xFF), 120) << std::hex << c << " at " << x << " mm";
    }
    for (double x : {310.0, 330.0}) {
        const uint32_t c = rgb(x);
        EXPECT_LT(int(c >> 16 & 0xFF), 120) << std::hex << c << " at " << x << " mm";
        EXPECT_LT(int(c >> 8 & 0xFF), 100) << std::hex << c << " at " << x << " mm";
        EXPECT_GT(int(c & 0xFF), 150) << std::hex << c << " at " << x << " mm: blue";
    }
    module_data_free_all(&bar->module_data);
    grad_exit();
    view_fill_exit();
    out_screen_exit();
}

}  // namespace
