// The plot window on a document, opened headless with the program's menu
// bar and window list: a plotter of 1000 x 400 mm media whose port is a
// file, mouse helpers for the preview and the panels, and a count of the
// segments plotted.
#pragma once

#include "app/app.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/headless.h"
#include "plot/plotprev.h"
#include "ui/plotwin/plotwin.h"
#include "ui/plotwin/preview.h"
#include "plotjob_fixture.h"
#include "ui/docwin.h"
#include "ui/menu.h"
#include "ui/panel.h"
#include "../support/files.h"
#include "../support/ui_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

class PlotWindowTest : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        plotwin_state() = PlotWinState{};
        xvt_headless_open(screen_width_, 1024);
        // The task window with the program's menu bar, the menus and the
        // window list, as the program has them when a plot command comes.
        XVT_CONFIG config{};
        config.menu_bar_id = 9001;
        config.taskwin_title = "Morvek7";
        xvt_app_create(0, nullptr, 0, ui_test::task_handler, &config);
        ASSERT_EQ(docwin_list_init(1280), 0);
        ASSERT_EQ(menu_init(), 0);
        app_init_done = 1;
        // 1000 x 400 mm media, 40 units per mm, absolute coordinates.
        describe("CMDLANGUAGE=1\nRESOLUTION=40\nSTRINIT=\"IN;\"\nSTREND=\"SP0;\"\nSTRPENUP=\"PU;\"\n"
                 "STRPENDOWN=\"PD;\"\nXOFFSET=0\nYOFFSET=0\nPORTTYPE=3",
                 1000, 400);
        out_ = dir_ + "/job.plt";
        test_files::spit(out_, "old");
        plot_job().settings.port.kind = PORT_KIND_FILE;
        std::snprintf(plot_job().settings.port.path, sizeof plot_job().settings.port.path, "%s", out_.c_str());
        plot_job().settings.x_offset = plot_job().settings.y_offset = 0;
        plot_job().output.copies_x = plot_job().output.copies_y = 1;
        plot_job().output.job_pos_x = plot_job().output.job_pos_y = 0;
        plot_job().params.scale = 1;
        plot_job().show_objects = 0;
        std::snprintf(doc.title, sizeof doc.title, "%s", "Schild");
        segs_ = bus_subscribe(count_segments, MSG_CLASS_PLOT, 10, 0);
        segments() = 0;
    }
    void TearDown() override
    {
        bus_unsubscribe(segs_);
        if (plotwin_state().win != NULL_WIN) xvt_vobj_destroy(plotwin_state().win);
        app_init_done = 0;
        menu_exit();
        docwin_list_exit();
        // The panels' fonts go before the toolkit's: kept, they would name
        // fonts the next test's toolkit makes at the same addresses.
        panel_exit();
        xvt_headless_close();
        plot_job().print_mode = 0;
        PlotJobTest::TearDown();
    }
    static int& segments()
    {
        static int n = 0;
        return n;
    }
    static int count_segments(uint32_t code, void*, intptr_t)
    {
        if (code == EV_PLOT_SEGMENT_BEGIN) ++segments();
        return 0;
    }
    void paint()
    {
        xvt_dwin_invalidate_rect(plotwin_state().win, nullptr);
        xvt_dwin_update(plotwin_state().win);
    }
    void drag(PNT from, PNT to)
    {
        xvt_headless_mouse(plotwin_state().win, E_MOUSE_DOWN, from.h, from.v);
        xvt_headless_mouse(plotwin_state().win, E_MOUSE_MOVE, short((from.h + to.h) / 2), short((from.v + to.v) / 2));
        xvt_headless_mouse(plotwin_state().win, E_MOUSE_MOVE, to.h, to.v);
        xvt_headless_mouse(plotwin_state().win, E_MOUSE_UP, to.h, to.v);
    }
    void click(int column, int row)
    {
        RCT s{};
        plotwin_segment_rect(&s, column, row);
        const short h = short((s.left + s.right) / 2), v = short((s.top + s.bottom) / 2);
        xvt_headless_mouse(plotwin_state().win, E_MOUSE_DOWN, h, v);
        xvt_headless_mouse(plotwin_state().win, E_MOUSE_UP, h, v);
    }
    // Presses and releases the mouse over a panel item (with Control).
    void press_item(PropPanel* p, int32_t id, bool control = false)
    {
        RCT r{};
        ASSERT_EQ(panel_get_item_rect(p, id, &r), 1) << id;
        const short h = short((r.left + r.right) / 2), v = short((r.top + r.bottom) / 2);
        xvt_headless_mouse(plotwin_state().win, E_MOUSE_DOWN, h, v, false, control);
        xvt_headless_mouse(plotwin_state().win, E_MOUSE_UP, h, v, false, control);
    }
    // Types a value into an edit field of the side panel and presses Enter.
    void type_into(int32_t id, const std::string& text)
    {
        PropPanel* sp = plotwin_state().sidepanel;
        RCT r{};
        ASSERT_EQ(panel_get_item_rect(sp, id, &r), 1) << id;
        xvt_headless_mouse(plotwin_state().win, E_MOUSE_DOWN, short((r.left + r.right) / 2),
                           short((r.top + r.bottom) / 2));
        xvt_headless_mouse(plotwin_state().win, E_MOUSE_UP, short((r.left + r.right) / 2),
                           short((r.top + r.bottom) / 2));
        ASSERT_EQ(sp->items[panel_find_item(sp, id)].id, id);
        ASSERT_EQ(sp->active, panel_find_item(sp, id)) << id;
        xvt_tx_set_sel(sp->items[panel_find_item(sp, id)].text_edit, 0, -1);
        for (char c : text) xvt_headless_key(plotwin_state().win, c);
        xvt_headless_key(plotwin_state().win, K_ENTER);
    }
    bool pressed(PropPanel* p, int32_t id) { return (panel_get_item_flags(p, id) & PITEM_PRESSED) != 0; }
    bool collapsed(PropPanel* p, int32_t id) { return (panel_get_item_flags(p, id) & PITEM_COLLAPSED) != 0; }
    bool disabled(PropPanel* p, int32_t id) { return (panel_get_item_flags(p, id) & PITEM_DISABLED) != 0; }
    std::string field(int32_t id)
    {
        char buf[64] = "";
        panel_get_text(plotwin_state().sidepanel, id, buf, sizeof buf);
        return buf;
    }
    int screen_width_ = 1280;
    std::string out_;
    BusSubscriber* segs_ = nullptr;
};
