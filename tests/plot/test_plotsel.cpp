// The plotter selection and the plotter settings dialogs, played headless
// on three described plotters with a settings file: browsing, cancelling,
// confirming, the port reached from the selection, and the settings in the
// document's unit.
#include "app/app.h"
#include "core/dlg.h"
#include "core/settings.h"
#include "plot/plotkeys.h"
#include "ui/doccontext.h"
#include "plot/plotsel.h"
#include "plot/port.h"
#include "plotdef_fixture.h"
#include "../support/files.h"
#include "../support/window_faces.h"

namespace {

// The blocks are not in name order, so list index 0 is the third block and index 2 the first. Each
// plotter has different FLAGS, which decide the controls the settings dialog offers, and the RINT
// values differ so that a mixed-up tool number shows.
const char* const kDef =
    "NAME=\"Zeichner A\"\nID=10\nCMDLANGUAGE=1\nWIDTH=600\nHEIGHT=1000\nFLAGS=0x10\nPORTTYPE=0\nBAUDRATE=8\n"
    "DATABITS=3\nDEFSPEED=1\nDEFACCEL=2\n"
    "NAME=\"Schneider B\"\nID=20\nCMDLANGUAGE=1\nWIDTH=1200\nHEIGHT=5000\nFLAGS=0x2200\nPORTTYPE=3\n"
    "OPTIONS=1\nRINT1=4\nRINT2=7\nDEFSPEED=2\nDEFACCEL=0\n"
    "NAME=\"Cutter C\"\nID=30\nCMDLANGUAGE=1\nWIDTH=700\nHEIGHT=2000\nFLAGS=0x400\nRINT5=5\nRINT6=6\n";

// The plotter job is global state shared with other tests, so the fixture keeps copies of its
// settings and parameters and puts them back afterwards.
class PlotSelect : public PlotDefTest {
  protected:
    // The order matters: the base SetUp comes first because dir_ is used here, the settings file
    // is named before it is opened, and the descriptions are written before they are indexed. The
    // copies are taken ahead of the first ASSERT, since TearDown runs even when SetUp stops early
    // and would otherwise restore unset values.
    void SetUp() override
    {
        PlotDefTest::SetUp();
        window_faces::install_dialogs();
        kept_settings_ = plot_job().settings;
        kept_params_ = plot_job().params;
        ini_ = dir_ + "/MORVEK7.INI";
        ASSERT_EQ(ini_set_file(ini_.c_str()), 0);
        ASSERT_EQ(app_open_settings(), 0);
        write_def(kDef);
        ASSERT_EQ(drv_def_index(), 0);
        ASSERT_EQ(drv_plotters().count, 3);
        load_settings(10);
        ASSERT_STREQ(plot_current_name(), "Zeichner A");
        xvt_headless_clear_shown();
    }
    // The settings are closed before the job is restored. The current entry goes back to -1
    // because it would otherwise still refer to this test's plotter table.
    void TearDown() override
    {
        settings_exit();
        plot_job().settings = kept_settings_;
        plot_job().params = kept_params_;
        plot_job().current_entry = -1;
        window_faces::remove_all();
        PlotDefTest::TearDown();
    }
    // The table is sorted by name: Cutter C, Schneider B, Zeichner A.
    static void pick(WINDOW dlg, int index) { xvt_headless_select(xvt_win_get_ctl(dlg, 4), index); }
    // The buffer starts as an empty string, so a call that writes nothing yields empty text
    // instead of stray bytes.
    static std::string text(WINDOW dlg, int id)
    {
        char buf[128] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
        return buf;
    }
    static bool visible(WINDOW dlg, int id) { return xvt_vobj_is_visible(xvt_win_get_ctl(dlg, id)); }
    static bool enabled(WINDOW dlg, int id) { return xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, id)); }
    // Reads the file afresh at each call, so a check sees what has been written to disk by then,
    // not what is in memory.
    std::string ini() const { return test_files::slurp(ini_); }

    std::string ini_;
    PlotterSettings kept_settings_;
    PlotParams kept_params_;
};

TEST_F(PlotSelect, CancelAfterBrowsingRestoresTheFirstPlotter)
{
    // Set to 1 beforehand so that the 0 read while Schneider B is selected must come from the
    // selection.
    plot_job().params.measure = 1;
    std::string shown_name;
    double browsed_width = 0;
    int measure_of_b = -1;
    // The step is only queued here and runs while the dialog call below is open. Its captured
    // locals live in this function, so they can be checked after the dialog has closed.
    xvt_headless_push_step([&](WINDOW dlg) {
        EXPECT_EQ(text(dlg, 6), "Zeichner A");
        // Two picks, Cutter C and then Schneider B, make sure that cancelling returns to the
        // plotter active at opening and not just to the one picked before.
        pick(dlg, 0);
        pick(dlg, 1);
        shown_name = text(dlg, 6);
        browsed_width = plot_job().settings.width;
        measure_of_b = plot_job().params.measure;
        xvt_headless_click_id(dlg, 2);
    });
    EXPECT_EQ(dlg_plotter_select(nullptr), 0);
    EXPECT_EQ(shown_name, "Schneider B");
    EXPECT_EQ(browsed_width, 1200);
    EXPECT_EQ(measure_of_b, 0);  // its FLAGS 0x2000 switch dimensioning off
    EXPECT_STREQ(plot_current_name(), "Zeichner A");
    EXPECT_EQ(plot_job().settings.width, 600);
    EXPECT_EQ(plot_job().settings.plotter_id, 10);
    EXPECT_NE(ini().find("AKT_PLOTTER_ID=10"), std::string::npos) << ini();
}

TEST_F(PlotSelect, OkAndDoubleClickConfirmAndTheChoiceSurvivesAReload)
{
    xvt_headless_push_step([&](WINDOW dlg) {
        pick(dlg, 1);
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(dlg_plotter_select(nullptr), 1);
    EXPECT_STREQ(plot_current_name(), "Schneider B");
    EXPECT_NE(ini().find("AKT_PLOTTER_ID=20"), std::string::npos) << ini();
    // With -1 no plotter is named, so getting Schneider B back shows that the stored choice was
    // used.
    load_settings(-1);
    EXPECT_STREQ(plot_current_name(), "Schneider B");

    // The extra true plays a double click, which confirms Cutter C without OK being pressed.
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_select(xvt_win_get_ctl(dlg, 4), 0, true); });
    EXPECT_EQ(dlg_plotter_select(nullptr), 1);
    // No queued step may remain; a leftover one would mean a dialog did not open or closed too
    // early.
    EXPECT_EQ(xvt_headless_steps_left(), 0);
    EXPECT_STREQ(plot_current_name(), "Cutter C");
}

TEST_F(PlotSelect, TheKeyboardMovesThroughTheList)
{
    xvt_headless_push_step([](WINDOW dlg) {
        WINDOW list = xvt_win_get_ctl(dlg, 4);
        EXPECT_EQ(xvt_scr_get_focus_vobj(), list);
        // Home goes to index 0, Cutter C, and one Down to index 1, Schneider B, which Enter then
        // confirms.
        xvt_headless_key(list, K_HOME);
        EXPECT_EQ(xvt_list_get_sel_index(list), 0);
        xvt_headless_key(list, K_DOWN);
        EXPECT_EQ(text(dlg, 6), "Schneider B");
        xvt_headless_key(list, K_ENTER);
    });
    EXPECT_EQ(dlg_plotter_select(nullptr), 1);
    EXPECT_STREQ(plot_current_name(), "Schneider B");
}

TEST_F(PlotSelect, ThePortChosenFromTheSelectionIsThePlottersAndIsSaved)
{
    const std::string out = dir_ + "/auftrag.plt";
    // Steps are used up in the order queued: the first opens the port dialog from the selection,
    // the second fills it in and confirms it, and the third confirms the selection itself.
    xvt_headless_push_step([](WINDOW dlg) {
        pick(dlg, 1);
        xvt_headless_click_id(dlg, 10);
    });
    xvt_headless_push_step([&](WINDOW dlg) {
        EXPECT_EQ(text(dlg, 30), "Schneider B");
        xvt_headless_click_id(dlg, 63);
        xvt_headless_type_id(dlg, 51, "127.0.0.1");
        xvt_headless_type_id(dlg, 52, "9100");
        xvt_headless_click_id(dlg, 1);
    });
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    EXPECT_EQ(dlg_plotter_select(nullptr), 1);
    const PortChannel& p = plot_job().settings.port;
    EXPECT_EQ(p.kind, PORT_KIND_TCP);
    EXPECT_EQ(uint32_t(p.ip_address), 0x7F000001u);
    EXPECT_EQ(p.ip_port, 9100);
    const std::string saved = ini();
    // The searches below start at this plotter's section, so an equal entry in an earlier section
    // cannot satisfy them.
    const size_t section = saved.find("[Schneider B]");
    ASSERT_NE(section, std::string::npos) << saved;
    // The description has PORTTYPE=3, so a 5 here can only come from the choice made in the
    // dialog.
    EXPECT_NE(saved.find("PORTTYPE=5", section), std::string::npos) << saved;
    EXPECT_NE(saved.find("IP_PORT=9100", section), std::string::npos) << saved;
    // Clears the kind in memory, so that the TCP port seen after the reload must have come from
    // the file.
    plot_job().settings.port.kind = PORT_KIND_NONE;
    load_settings(-1);
    EXPECT_EQ(plot_job().settings.port.kind, PORT_KIND_TCP);
    EXPECT_EQ(plot_job().settings.port.ip_port, 9100);
}

TEST_F(PlotSelect, SettingsInTheDocumentsUnitTakenAtOk)
{
    // Zeichner A: no segment distance, the plotter window offered, no tool
    // numbers.
    xvt_headless_push_step([](WINDOW dlg) {
        EXPECT_EQ(text(dlg, 18), "Zeichner A");
        EXPECT_FALSE(enabled(dlg, 8));
        EXPECT_TRUE(visible(dlg, 19));
        EXPECT_FALSE(visible(dlg, 21));
        EXPECT_FALSE(visible(dlg, 23));
        EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 10)));  // speed 1: "mittel"
        EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 15)));  // acceleration 2: "hoch"
        // The plotter's window gives the media: no width or height then.
        EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 19)));
        EXPECT_FALSE(enabled(dlg, 5));
        // Unticking the plotter's window releases the width field, which has to happen before a
        // width can be typed.
        xvt_headless_click_id(dlg, 19);
        EXPECT_TRUE(enabled(dlg, 5));
        // Typed with a decimal comma; leaving the field rewrites it with a point and three
        // decimals.
        xvt_headless_type_id(dlg, 5, "1000,5");
        xvt_headless_focus(xvt_win_get_ctl(dlg, 6));
        EXPECT_EQ(text(dlg, 5), "1000.500");
        xvt_headless_click_id(dlg, 9);
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(dlg_plotter_settings(nullptr), 1);
    EXPECT_DOUBLE_EQ(plot_job().settings.width, 1000.5);
    EXPECT_EQ(plot_job().settings.speed, 0);
    EXPECT_EQ(plot_job().settings.use_plotter_window, 0);
    load_settings(-1);
    EXPECT_DOUBLE_EQ(plot_job().settings.width, 1000.5);

    // In inches the same field shows and takes inches.
    DocRecord doc{};
    doc.unit = 1;
    xvt_headless_push_step([](WINDOW dlg) {
        // 1000 / 25.4 = 39.370, padded with a blank to seven characters.
        EXPECT_EQ(text(dlg, 4), " 39.370");  // 1000 mm
        xvt_headless_type_id(dlg, 4, "10");
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(dlg_plotter_settings(&doc), 1);
    // 10 inches are stored as 10 * 25.4 = 254 mm, so the job stays in millimetres whatever the
    // document's unit; the tolerance allows for rounding in the conversion.
    EXPECT_NEAR(plot_job().settings.height, 254, 1e-4);
}

TEST_F(PlotSelect, StandardThenCancelChangesNothing)
{
    // Both values differ from the description's 600 and 1, so the step can see the defaults arrive
    // in the fields and the checks after Cancel can tell that they were not kept.
    plot_job().settings.width = 333;
    plot_job().settings.speed = 3;
    const double extra0 = drv_dbl_get(0);
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_click_id(dlg, 17);
        EXPECT_EQ(text(dlg, 5), "600.000");
        EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 10)));
        xvt_headless_click_id(dlg, 2);
    });
    EXPECT_EQ(dlg_plotter_settings(nullptr), 0);
    EXPECT_EQ(plot_job().settings.width, 333);
    EXPECT_EQ(plot_job().settings.speed, 3);
    EXPECT_EQ(drv_dbl_get(0), extra0);
}

TEST_F(PlotSelect, ToolNumbersFollowTheDescriptionsFlags)
{
    // The drawing and cutting tools sit in different RINT entries: Schneider B draws with RINT2=7
    // and cuts with RINT1=4, while Cutter C draws with RINT5=5 and cuts with RINT6=6.
    struct Case {
        int id;
        bool labels;
        int draw, cut;
    } cases[] = {{20, true, 7, 4}, {30, false, 5, 6}};
    for (const Case& c : cases) {
        load_settings(c.id);
        xvt_headless_push_step([&](WINDOW dlg) {
            EXPECT_TRUE(visible(dlg, 21));
            EXPECT_TRUE(visible(dlg, 22));
            EXPECT_EQ(visible(dlg, 23), c.labels);
            EXPECT_FALSE(visible(dlg, 19));
            EXPECT_EQ(std::atoi(text(dlg, 21).c_str()), c.draw);
            EXPECT_EQ(std::atoi(text(dlg, 22).c_str()), c.cut);
            xvt_headless_type_id(dlg, 21, "9");
            xvt_headless_click_id(dlg, 1);
        });
        EXPECT_EQ(dlg_plotter_settings(nullptr), 1) << c.id;
        // The array counts from 0 and the description from 1, so RINT2 is rint[1] and RINT5 is
        // rint[4].
        EXPECT_EQ(plot_job().settings.rint[c.id == 20 ? 1 : 4], 9) << c.id;
    }
}

}  // namespace
