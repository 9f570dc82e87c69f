// The lead-in tabs in a window: the plot window's menu item
// "Anschnittfahnen..." (added for plotter output only) opens the dialog,
// the side panel's switch added through the host's panel requests toggles
// the tabs with a plain click and opens the dialog with Control.
#include "../support/ui_session.h"

#include "core/ini.h"
#include "core/msgcodes.h"
#include "plot/plot.h"
#include "render/out.h"
#include "tools/leadin.h"
#include "document/plugin.h"
#include "ui/panel.h"

#include <fstream>

namespace {

class LeadinWindow : public ui_test::UiSession {
  protected:
    void SetUp() override
    {
        UiSession::SetUp();
        ini = root + "/morvek.ini";
        std::ofstream(ini) << "[Modules]\nExtra1=1\n";
        ASSERT_EQ(ini_set_file(ini.c_str()), 0);
        plot_job().print_mode = 0;
        // The panels answer the host's panel requests, as the program's
        // panel start sets up.
        plugin_host_set_group(HOST_PANEL, panel_host_request);
        ASSERT_EQ(leadin_init(), 0);
        ASSERT_NE(leadin_record(), nullptr);
        d = new_doc();
        ASSERT_NE(d, nullptr);
    }
    void TearDown() override
    {
        leadin_exit();
        plugin_host_set_group(HOST_PANEL, nullptr);
        UiSession::TearDown();
        ini_free_file();
    }
    void window_open()
    {
        OutputEventRecord rec{MSGREC_OUTPUT, int32_t(sizeof(OutputEventRecord)), d, 0, nullptr, 0};
        bus_broadcast(EV_PLOT_WINDOW_OPEN, &rec, 0);
    }
    int changed(PropPanel* p, int32_t item, int16_t value, int16_t control)
    {
        MsgWindowRec rec{MSGREC_WINDOW, int32_t(sizeof(MsgWindowRec)), d, 0, p, item, value, control, 0};
        return bus_broadcast(PANEL_MSG_ITEM_CHANGED, &rec, 0);
    }
    DocContext* d = nullptr;
    std::string ini;
};

TEST_F(LeadinWindow, TheMenuItemOpensTheDialog)
{
    // The window's menu as a plot window has it: with the Output popup.
    menu_apply_master(d->window);
    window_open();
    const int16_t id = leadin_record()->menu_command;
    ASSERT_GT(id, 0);
    char title[128] = "";
    xvt_menu_get_item_title(d->window, id, title, sizeof title);
    EXPECT_STREQ(title, "Anschnittfahnen...");
    xvt_headless_push_step([](WINDOW w) {
        xvt_headless_type_id(w, 10, "7,5");
        xvt_headless_click_id(w, 1);
    });
    xvt_headless_menu(d->window, id);
    xvt_app_process_pending_events();
    EXPECT_EQ(leadin_record()->length, 7.5);
    EXPECT_EQ(xvt_headless_steps_left(), 0);
    bus_broadcast(EV_PLOT_WINDOW_CLOSE, nullptr, 0);
    EXPECT_EQ(leadin_record()->menu_command, 0);

    plot_job().print_mode = 1;  // a print window gets no item
    window_open();
    EXPECT_EQ(leadin_record()->menu_command, 0);
    plot_job().print_mode = 0;
}

TEST_F(LeadinWindow, ThePanelSwitchTogglesAndControlOpensTheDialog)
{
    PropPanel* p = panel_new(d->window, 0, 0, nullptr);
    ASSERT_NE(p, nullptr);
    leadin_record()->active = 1;
    MsgWindowRec begin{MSGREC_WINDOW, int32_t(sizeof(MsgWindowRec)), d, 0, p, 0, 0, 0, 0};
    bus_broadcast(EV_PLOT_PANEL_BEGIN, &begin, 0);
    ASSERT_EQ(leadin_record()->panel, p);
    const int32_t item = leadin_record()->panel_item;
    const int32_t at = panel_find_item(p, item);
    ASSERT_GE(at, 0);
    EXPECT_STREQ(p->items[at].tooltip_text, "Anschnittfahnen: 3.000");
    EXPECT_EQ(std::string("Anschnittfahnen: 3.000").rfind(p->items[at].value.text, 0), 0u)
        << "the switch shows as much of the text as it holds";
    EXPECT_TRUE(p->items[at].flags & PITEM_PRESSED) << "the switch shows the tabs on";

    EXPECT_EQ(changed(p, item, 0, 0), 1) << "a plain click is the module's";
    EXPECT_EQ(leadin_record()->active, 0);
    xvt_headless_push_step([](WINDOW w) { xvt_headless_click_id(w, 2); });
    changed(p, item, 1, 1);
    EXPECT_EQ(xvt_headless_steps_left(), 0) << "Control opened the dialog";
    EXPECT_EQ(leadin_record()->active, 0) << "and left the switch as it was";
    EXPECT_EQ(changed(p, item + 1000, 1, 0), 0) << "another item is not the module's";
    panel_free(p);
}

}  // namespace
