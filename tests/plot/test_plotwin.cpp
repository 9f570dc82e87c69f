// The plot window on a document: opened headless, the job dragged to a new
// place and size, two segments selected, and the job started; what reaches
// the plotter's port is read back.
#include "core/ini.h"
#include "core/printset.h"
#include "platform/print/printers.h"
#include "plot/print/print.h"
#include "plot/print/wprn.h"
#include "plot/drivers/drvdlg.h"
#include "plot/override.h"
#include "document/objframe.h"
#include "document/select.h"
#include "plotwin_fixture.h"

#include <functional>

namespace {

TEST_F(PlotWindowTest, PlaceSizeSelectAndPlot)
{
    add(outline({rect(0, 0, 400, 100)}));
    ASSERT_EQ(plotpara_start(&doc), 1);
    ASSERT_NE(plotwin_state().win, NULL_WIN);
    EXPECT_EQ(plot_job().window_open, 1);
    EXPECT_DOUBLE_EQ(plot_job().media_x, 1000);
    paint();
    const double k = plotwin_state().preview_scale;
    ASSERT_GT(k, 0);
    // The job is the 400 x 300 mm page. Drag its frame about 100 mm right.
    const RCT f = plotwin_state().first_frame;
    const short step = short(100 / k);
    drag(PNT{short(f.bottom - 5), short(f.left + 5)}, PNT{short(f.bottom - 5), short(f.left + 5 + step)});
    const double x = plot_job().output.job_pos_x;
    EXPECT_NEAR(x, 100, plotwin_state().snap_step + k);
    paint();
    // Pull the handle right until the job is about 2500 mm long: three columns.
    const RCT hd = plotwin_state().resize_handle;
    const PNT grip{short((hd.top + hd.bottom) / 2), short((hd.left + hd.right) / 2)};
    drag(grip, PNT{grip.v, short(grip.h + short(2100 / k))});
    EXPECT_NEAR(plot_job().params.job_width / plot_job().params.job_height, 400.0 / 300, 1e-9);
    const double scale = plot_job().params.scale;
    EXPECT_LT(scale, 1);
    paint();
    ASSERT_GE(plot_job().params.seg_columns, 3);
    click(0, 0);
    click(2, 0);
    ASSERT_EQ(plotwin_start_job(), 1);
    EXPECT_EQ(segments(), 2);
    // Two segments plotted: the first starts at the job position and runs
    // to the segment's end at 1000 mm; in the third the outline ends at
    // position + 400 mm / scale, 2000 mm being the segment's start.
    const std::string bytes = test_files::slurp(out_);
    EXPECT_EQ(bytes.rfind("IN;", 0), 0u) << bytes;
    const long start = std::lround(x * 40), first_end = std::lround((1000 - x) * 40);
    const long third_end = std::lround((x + 400 / scale - 2000) * 40);
    const size_t at = bytes.find("PA" + std::to_string(start) + ",0;");
    ASSERT_NE(at, std::string::npos) << bytes;
    EXPECT_NE(bytes.find("PD" + std::to_string(first_end) + ",0;", at), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("PD" + std::to_string(third_end) + ",0,0,"), std::string::npos) << bytes;
    EXPECT_DOUBLE_EQ(plot_job().params.scale, scale);
    EXPECT_DOUBLE_EQ(plot_job().output.job_pos_x, x);
}

// The plot job reaches its window only through the slots the window floor
// fills: emptied, the job opens no window, sees neither a window nor a side
// panel and refuses a module's window requests; filled again, each call
// reaches the window, and a closed window is none again.
TEST_F(PlotWindowTest, TheJobReachesItsWindowThroughTheSlots)
{
    // Before any window the filled slots answer none.
    EXPECT_EQ(plot_window_handle(), NULL_WIN);
    EXPECT_EQ(plot_window_side_panel(), nullptr);
    plotwin_serve_end();
    double scale = -1;
    const int opened = plot_window_open(&doc);
    const WINDOW win = plotwin_state().win;
    const int refused = plot_module_command(0x1015, &scale, nullptr);
    plotwin_serve();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(win, NULL_WIN);
    EXPECT_EQ(refused, -1);
    EXPECT_EQ(scale, -1);

    ASSERT_EQ(plot_window_open(&doc), 1);
    ASSERT_NE(plotwin_state().win, NULL_WIN);
    // The open window answers with itself (the parent of the writers'
    // dialogs) and with its side panel (where the modules' switches go).
    EXPECT_EQ(plot_window_handle(), plotwin_state().win);
    PropPanel* side = plot_window_side_panel();
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side, plotwin_state().sidepanel);
    paint();
    EXPECT_EQ(plot_module_command(0x1015, &scale, nullptr), 0);
    EXPECT_GT(scale, 0);
    EXPECT_DOUBLE_EQ(scale, plotwin_state().preview_scale);
    ASSERT_EQ(plot_panel_live(side), 1);
    // A module's switch keeps its id, shows its text and its state.
    plot_panel_append_switch(side, 4711, "Schalter", false);
    const int32_t at = panel_find_item(side, 4711);
    ASSERT_GE(at, 0);
    EXPECT_STREQ(side->items[at].value.text, "Schalter");
    plot_panel_switch_text(side, 4711, "Anders");
    plot_panel_check(side, 4711, 1);
    EXPECT_STREQ(side->items[at].value.text, "Anders");
    EXPECT_NE(panel_get_item_flags(side, 4711) & PITEM_PRESSED, 0u);
    const int32_t given = plot_panel_append_icon_switch(side, 86, "Marker");
    EXPECT_GE(panel_find_item(side, given), 0);
    EXPECT_EQ(plotwin_side_item_hidden(PSP_POS_X), 0);

    // A null panel is none: the window does not reach for it.
    EXPECT_EQ(plot_panel_live(nullptr), 0);
    EXPECT_EQ(plot_panel_append_icon_switch(nullptr, 86, "Marker"), -1);
    plot_panel_append_switch(nullptr, 4712, "Schalter", true);
    plot_panel_switch_text(nullptr, 4712, "Anders");
    plot_panel_check(nullptr, 4712, 1);
    plot_panel_redraw(nullptr, 2);
    // Emptied slots leave the live panel alone and answer as none, the
    // window and its panel included.
    plotwin_serve_end();
    const int live = plot_panel_live(side);
    const int32_t icon = plot_panel_append_icon_switch(side, 86, "Marker");
    plot_panel_check(side, 4711, 0);
    const WINDOW emptied_win = plot_window_handle();
    PropPanel* const emptied_side = plot_window_side_panel();
    plotwin_serve();
    EXPECT_EQ(live, 0);
    EXPECT_EQ(icon, -1);
    EXPECT_NE(panel_get_item_flags(side, 4711) & PITEM_PRESSED, 0u);
    EXPECT_EQ(emptied_win, NULL_WIN);
    EXPECT_EQ(emptied_side, nullptr);
    EXPECT_EQ(plot_window_handle(), plotwin_state().win);

    // Closed, the window and its side panel are gone for the job too.
    ASSERT_EQ(plotwin_close(plotwin_state().win), 1);
    EXPECT_EQ(plot_window_handle(), NULL_WIN);
    EXPECT_EQ(plot_window_side_panel(), nullptr);
}

// Print mode lasts as long as its window. A plot window opened after it
// plots, whoever opens it (the plot command, QuickPlot through the slot),
// and sends what the first plot window sent; the plot command while the
// print window is open leaves that window printing.
TEST_F(PlotWindowTest, PrintModeEndsWithItsWindow)
{
    ASSERT_EQ(out_dc_init(), 0);
    sys_printer_set_source([] { return std::vector<SysPrinter>(); });
    sys_printer_restore("");
    const std::string printed = dir_ + "/druck.pdf";
    wprn_set_output_file(printed.c_str());
    add(outline({rect(10, 10, 110, 60), rect(150, 20, 300, 200)}));
    const auto start_label = [] { return std::string(plotwin_state().sidepanel->items[PSP_START].value.text); };
    // The window the opener opens: it plots, and what reaches the plotter.
    const auto plotted = [&](const char* opener, const std::function<int()>& open) {
        SCOPED_TRACE(opener);
        test_files::spit(out_, "");
        EXPECT_EQ(open(), 1);
        EXPECT_EQ(plot_job().print_mode, 0);
        EXPECT_EQ(prn_job().active, 0);
        EXPECT_EQ(start_label(), "Plotten");
        EXPECT_EQ(plot_job().window.plot_copy->output_kind & OUT_PLOTTER, OUT_PLOTTER);
        EXPECT_EQ(plotwin_start_job(), 1);
        xvt_vobj_destroy(plotwin_state().win);
        return test_files::slurp(out_);
    };
    const std::string first = plotted("the plot command", [&] { return plotwin_open(&doc, false); });
    ASSERT_NE(first.find("PD"), std::string::npos) << first;

    ASSERT_EQ(plotwin_open(&doc, true), 1);
    EXPECT_EQ(prn_job().active, 1);
    EXPECT_EQ(start_label(), "Drucken");
    EXPECT_EQ(plotwin_start_job(), 1);
    EXPECT_TRUE(test_files::exists(printed)) << "printed to the file";
    EXPECT_EQ(plotwin_open(&doc, false), 0) << "the plot command while the print window is open";
    EXPECT_EQ(plot_job().print_mode, 1);
    EXPECT_EQ(prn_job().active, 1);
    EXPECT_EQ(start_label(), "Drucken");
    xvt_vobj_destroy(plotwin_state().win);
    EXPECT_EQ(plot_job().print_mode, 0);
    EXPECT_EQ(prn_job().record, nullptr);

    EXPECT_EQ(plotted("QuickPlot's way, the slot", [&] { return plot_window_open(&doc); }), first);
    EXPECT_EQ(plotted("the plot command", [&] { return plotwin_open(&doc, false); }), first);
    wprn_set_output_file(nullptr);
    sys_printer_set_source(os_printer_list);
    out_dc_exit();
}

// A writer's option dialog opens centred at the foot of the plot window
// when it has no place of its own kept.
TEST_F(PlotWindowTest, AWritersDialogOpensAtTheFootOfThePlotWindow)
{
    constexpr int kZAxisDialog = 196;
    ini_write_int("DialogPos", "196_x", 0);
    ini_write_int("DialogPos", "196_y", 0);
    ASSERT_EQ(plotpara_start(&doc), 1);
    const WINDOW plot = plotwin_state().win;
    RCT area{};
    ASSERT_TRUE(xvt_vobj_get_client_rect(plot, &area));
    RCT seen{};
    xvt_headless_push_step([&](WINDOW dlg) {
        RCT own{};
        xvt_vobj_get_client_rect(dlg, &own);
        PNT corners[2] = {{own.top, own.left}, {own.bottom, own.right}};
        xvt_vobj_translate_points(dlg, plot, corners, 2);
        seen = RCT{corners[0].v, corners[0].h, corners[1].v, corners[1].h};
    });
    DrvFieldDialog d{kZAxisDialog, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0};
    drv_field_dlg_run(&d);
    EXPECT_EQ(xvt_headless_steps_left(), 0);
    ASSERT_GT(seen.right, seen.left) << "the dialog opened";
    EXPECT_EQ(seen.bottom, area.bottom - 5);
    EXPECT_LE(std::abs((seen.left + seen.right) - (area.left + area.right)), 2);
}

// Closing the plot window gives the keys back to the document's window, so
// that its menu commands (Ctrl+P once more) work without a click, and no job
// refers to the copy it frees.
TEST_F(PlotWindowTest, ClosingHandsTheFocusBackAndLeavesNoJobOnTheCopy)
{
    RCT place{50, 50, 400, 600};
    WINDOW task = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
    WINDOW own = xvt_win_create(W_DOC, &place, "Dokument", 0, task, 0, EM_ALL, [](WINDOW, EVENT*) -> long { return 0; }, 0);
    ASSERT_NE(own, NULL_WIN);
    const WINDOW before = doc.window;
    doc.window = own;
    ASSERT_EQ(plotpara_start(&doc), 1);
    EXPECT_NE(xvt_scr_get_focus_vobj(), own) << "the plot window has the keys while it is open";
    plot_job().params.job_ctx = plot_job().window.plot_copy;  // as a job of the window leaves it
    plot_job().params.progress_total = 10;
    ASSERT_EQ(plotwin_close(plotwin_state().win), 1);
    EXPECT_EQ(xvt_scr_get_focus_vobj(), own);
    EXPECT_EQ(plot_job().params.job_ctx, nullptr) << "no job refers to the freed copy";
    plot_progress_step();  // an export's drawing after the window closed
    doc.window = before;
    xvt_vobj_destroy(own);
}

// A menu command of the plot window ("Alles anwählen") runs on the plot
// copy, which has no document window's status line to show.
TEST_F(PlotWindowTest, AMenuKeyInThePlotWindowLeavesTheCopyAlone)
{
    doc.view_flags |= VIEW_STATUS;
    ASSERT_EQ(plotpara_start(&doc), 1);
    const WINDOW win = plotwin_state().win;
    xvt_headless_focus(win);
    xvt_input_menu(win, 516, false, false);
    while (xvt_pending_count() > 0) xvt_app_process_pending_events();
    EXPECT_TRUE(xvt_vobj_is_valid(win));
    EXPECT_EQ(plotwin_state().win, win);
}

// The side panel's field that holds the keyboard when the window opens
// keeps a text field's own keys: Control with A selects its text, and
// neither that nor the clipboard's keys reach the document (its selection
// and its objects stay as they were, also after the window closed).
TEST_F(PlotWindowTest, AFieldsOwnKeysInThePlotWindowLeaveTheDocumentAlone)
{
    // A document in a window of its own, which the plot window's menu
    // bar stands for.
    DocContext* d = docwin_create(nullptr, DOC_NO_LAYOUT);
    ASSERT_NE(d, nullptr);
    for (double x : {0.0, 100.0, 200.0}) {
        DocObject* o = obj_create(d, OBJ_VECTOR);
        ASSERT_NE(o, nullptr);
        o->flags |= OBJF_OUTLINE;
        o->outline = outline({rect(x, 0, x + 50, 50)});
        obj_recompute(d, o);
    }
    sel_add(d, d->first_object->next, 1, 0);
    ASSERT_EQ(plotpara_start(d), 1);
    const WINDOW win = plotwin_state().win;
    xvt_headless_focus(win);
    const TXEDIT field = xvt_tx_get_active(win);
    ASSERT_NE(field, BAD_TXEDIT) << "a field holds the keyboard";
    xvt_tx_set_sel(field, 0, 0);
    for (const int key : {'A', 'C', 'X', 'V', 'A'}) xvt_input_key(win, key, false, true, false);
    while (xvt_pending_count() > 0) xvt_app_process_pending_events();
    char text[64] = "";
    xvt_tx_get_text(field, text, sizeof text);
    int first = -1, last = -1;
    xvt_tx_get_sel(field, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, int(std::strlen(text))) << "the field's text is selected: " << text;
    auto selection = [&] {
        std::vector<DocObject*> out;
        for (DocObject* o = d->first_object; o; o = o->next)
            if (sel_is_selected(d, o)) out.push_back(o);
        return out;
    };
    EXPECT_EQ(selection(), std::vector<DocObject*>{d->first_object->next});
    EXPECT_EQ(d->object_count, 3);
    ASSERT_EQ(plotwin_close(win), 1);
    EXPECT_EQ(selection(), std::vector<DocObject*>{d->first_object->next});
    EXPECT_EQ(d->selected_count, 1);
    xvt_vobj_destroy(d->window);
    xvt_app_process_pending_events();
}

TEST_F(PlotWindowTest, ASecondWindowOpensAtTheLastPlace)
{
    ASSERT_EQ(plotpara_start(&doc), 1);
    RCT moved{100, 120, 700, 1000};
    xvt_vobj_move(plotwin_state().win, &moved);
    RCT first{};
    xvt_vobj_get_outer_rect(plotwin_state().win, &first);
    ASSERT_EQ(plotwin_close(plotwin_state().win), 1);
    EXPECT_EQ(plot_job().window_open, 0);
    EXPECT_EQ(plotwin_state().win, NULL_WIN);
    EXPECT_EQ(plot_job().window.plot_copy, nullptr);
    ASSERT_EQ(plotpara_start(&doc), 1);
    RCT second{};
    xvt_vobj_get_outer_rect(plotwin_state().win, &second);
    EXPECT_EQ(second.left, first.left);
    EXPECT_EQ(second.top, first.top);
    EXPECT_EQ(second.right, first.right);
    EXPECT_EQ(second.bottom, first.bottom);
}

TEST_F(PlotWindowTest, TooSmallIsMadeLargeEnoughAndThePositionStaysOnTheMedia)
{
    plot_job().output.job_pos_x = 5000;  // from an earlier, longer media
    ASSERT_EQ(plotpara_start(&doc), 1);
    EXPECT_DOUBLE_EQ(plot_job().output.job_pos_x, 1000);
    RCT small{50, 50, 250, 250};
    xvt_vobj_move(plotwin_state().win, &small);
    xvt_app_process_pending_events();
    xvt_app_process_pending_events();
    RCT client{};
    xvt_vobj_get_client_rect(plotwin_state().win, &client);
    EXPECT_GE(client.right - client.left, 380);
    EXPECT_GE(client.bottom - client.top, 540);
}

}  // namespace
