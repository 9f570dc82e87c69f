// The general settings dialog played headless: what OK hands to the
// program and writes, what Abbrechen leaves, and the directory lists and
// the tablet's port reached from it.
#include "../support/font_fixture.h"

#include "core/dlg.h"
#include "core/settings.h"
#include "tablet/tablet.h"
#include "fonts/fontdlg.h"
#include "plot/port.h"
#include "ui/setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace font_test;

// Plays the general settings dialog through queued steps that address controls by these numbers,
// then compares the unit, the tablet record, the font directories and the settings file with what
// was entered. The dialog edits a working copy that reaches the program only at OK. The dialogs
// opened from it take a step of their own, queued inside the outer step just before the click that
// opens them. Directory changes go into the working copy, whereas the tablet's port dialog writes
// its channel directly.
enum { OK = 1, CANCEL = 2, INCH = 5, POINT = 6, FONT_DIRS = 7, SET_FONT_DIRS = 16, COSTING = 21 };
enum { TABLET_PORT = 100, TABLET_TYPE = 101, TABLET_WIDTH = 102, TABLET_HEIGHT = 103 };

// The unit, the tablet record and the tablet's port channel are global to the program, so the
// fixture saves them, sets known values and puts them back for the next test.
class GeneralSettings : public FontEnv {
  protected:
    void SetUp() override
    {
        // The base class runs first because the font written next goes into the directory it
        // provides.
        FontEnv::SetUp();
        write_font(fonts, "SAMPLE.FNT", sample_font());
        ASSERT_EQ(settings_init(), 0);
        ASSERT_EQ(settings_add_table(&tablet_table), 0);
        ASSERT_EQ(font_init(), 0);
        // Saved only after the settings and fonts are started, so the copies include whatever
        // starting them loaded.
        saved_tablet_ = tablet_record().settings;
        saved_port_ = port_channel(PORT_CHANNEL_TABLET);
        saved_unit_ = settings_unit;
        // A known start: a configured GTCO tablet, 300 wide and 200 high, with millimetres as the
        // unit.
        tablet_record().settings = TabletSettings{TABLET_GTCO, 1, 300, 200, 0};
        settings_unit = 0;
    }
    void TearDown() override
    {
        EXPECT_TRUE(xvt_headless_faults().empty());
        tablet_record().settings = saved_tablet_;
        port_channel(PORT_CHANNEL_TABLET) = saved_port_;
        settings_unit = saved_unit_;
        font_exit();
        settings_exit();
        // The base class comes last, after the fonts and settings that were started on top of it.
        FontEnv::TearDown();
    }
    static std::vector<std::string> items(WINDOW dlg, int id)
    {
        std::vector<std::string> out;
        WINDOW l = xvt_win_get_ctl(dlg, id);
        char buf[300];
        // One buffer serves every entry; each text is copied into its own string before the next
        // call overwrites it.
        for (int i = 0; i < xvt_list_count_all(l); ++i) out.push_back(xvt_list_get_elt(l, i, buf, sizeof buf));
        return out;
    }
    static std::vector<std::string> dir_names(int list)
    {
        std::vector<std::string> out;
        ArryHeader* dirs = font_dirs_get(list);
        // The list may be null, which gives an empty result. Each entry is copied into d, and the
        // list itself stays with the font code.
        for (int i = 0; dirs && i < arry_count(dirs); ++i) {
            FontDir d;
            arry_get(dirs, i, &d);
            out.push_back(d.name);
        }
        return out;
    }

    TabletSettings saved_tablet_{};
    PortChannel saved_port_{};
    int saved_unit_ = 0;
};

TEST_F(GeneralSettings, OkHandsTheWorkingCopyToTheProgramAndWritesIt)
{
    xvt_headless_push_step([](WINDOW dlg) {
        EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 4))) << "mm";
        EXPECT_FALSE(xvt_vobj_is_visible(xvt_win_get_ctl(dlg, COSTING)));
        std::vector<std::string> types = items(dlg, TABLET_TYPE);
        // The first row means no tablet and the eight types follow, so a type's row is its number
        // plus one. The same offset is used for the selections below.
        ASSERT_EQ(types.size(), 9u);
        EXPECT_EQ(types[0], "- kein Digitizer -");
        EXPECT_EQ(types[8], "Aristo  5-Button");
        EXPECT_EQ(xvt_list_get_sel_index(xvt_win_get_ctl(dlg, TABLET_TYPE)), TABLET_GTCO + 1);
        char buf[64] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, TABLET_WIDTH), buf, sizeof buf);
        EXPECT_EQ(std::string(buf), "300.000");
        EXPECT_EQ(items(dlg, FONT_DIRS), dir_names(FONT_LIST_FONTS));
        xvt_headless_click_id(dlg, INCH);
        xvt_headless_select(xvt_win_get_ctl(dlg, TABLET_TYPE), TABLET_SUMMASKETCH + 1);
        xvt_headless_type_id(dlg, TABLET_WIDTH, "457,2");
        xvt_headless_type_id(dlg, TABLET_HEIGHT, "304.8");
        xvt_headless_click_id(dlg, OK);
    });
    EXPECT_EQ(setup_general_dialog(nullptr), 1);
    EXPECT_EQ(settings_unit, 1);
    EXPECT_EQ(tablet_record().settings.type_id, TABLET_SUMMASKETCH);
    EXPECT_EQ(tablet_record().settings.configured, 1);
    EXPECT_DOUBLE_EQ(tablet_record().settings.width, 457.2) << "a decimal comma is a decimal point";
    EXPECT_DOUBLE_EQ(tablet_record().settings.height, 304.8);
    EXPECT_EQ(setting("UNIT"), "1");
    EXPECT_EQ(setting("TAB_ID"), "5");
}

TEST_F(GeneralSettings, CancelLeavesEverythingEvenAfterAConfirmedPortDialog)
{
    const std::vector<std::string> before = dir_names(FONT_LIST_FONTS);
    std::string typed_port;
    // The inner steps are queued while this one runs. The click that opens an inner dialog returns
    // when that dialog has closed, and this step then goes on with the outer window.
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_click_id(dlg, POINT);
        xvt_headless_select(xvt_win_get_ctl(dlg, TABLET_TYPE), 0);
        // the directory dialog: the first directory deleted, then OK
        xvt_headless_push_step([](WINDOW paths) {
            xvt_headless_select(xvt_win_get_ctl(paths, FPD_LIST), 0);
            xvt_headless_click_id(paths, FPD_DELETE);
            xvt_headless_click_id(paths, FONT_DLG_OK);
        });
        xvt_headless_click_id(dlg, SET_FONT_DIRS);
        // One directory was deleted in the dialog, so its list is one shorter than the program's,
        // which has not changed yet.
        EXPECT_EQ(items(dlg, FONT_DIRS).size() + 1, dir_names(FONT_LIST_FONTS).size())
            << "the list shows the working copy";
        // the tablet's port dialog, confirmed
        xvt_headless_push_step([&](WINDOW port) {
            char title[128] = "";
            xvt_vobj_get_title(xvt_win_get_ctl(port, 30), title, sizeof title);
            typed_port = title;
            xvt_headless_click_id(port, 60);                    // serial
            xvt_headless_select(xvt_win_get_ctl(port, 8), 9);  // 19200
            xvt_headless_click_id(port, 1);
        });
        // Set to 0 first, so that the 9 found afterwards can only come from the port dialog.
        port_channel(PORT_CHANNEL_TABLET).baud_index = 0;
        xvt_headless_click_id(dlg, TABLET_PORT);
        EXPECT_EQ(port_channel(PORT_CHANNEL_TABLET).baud_index, 9) << "the port dialog took its values";
        xvt_headless_click_id(dlg, CANCEL);
    });
    // The port dialog ended with OK inside this one, so its 1 must not replace the 0 of the outer
    // cancel.
    EXPECT_EQ(setup_general_dialog(nullptr), 0) << "the answer is the general dialog's, not the port dialog's";
    EXPECT_EQ(typed_port, "- kein Digitizer -") << "the port dialog is titled with the type chosen here";
    EXPECT_EQ(settings_unit, 0);
    EXPECT_EQ(tablet_record().settings.type_id, TABLET_GTCO);
    EXPECT_EQ(dir_names(FONT_LIST_FONTS), before);
}

TEST_F(GeneralSettings, ChangedDirectoriesReplaceTheListAtOk)
{
    const std::vector<std::string> before = dir_names(FONT_LIST_FONTS);
    // With at least two directories, the comparison at the end also shows that the entries after
    // the first keep their names and order.
    ASSERT_GE(before.size(), 2u);
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_push_step([](WINDOW paths) {
            xvt_headless_select(xvt_win_get_ctl(paths, FPD_LIST), 0);
            // Typing a name changes the selected entry in place, so the list keeps its length.
            xvt_headless_type_id(paths, FPD_NAME, "Eigene");
            xvt_headless_click_id(paths, FONT_DLG_OK);
        });
        xvt_headless_click_id(dlg, SET_FONT_DIRS);
        EXPECT_EQ(items(dlg, FONT_DIRS).front(), "Eigene");
        xvt_headless_click_id(dlg, OK);
    });
    EXPECT_EQ(setup_general_dialog(nullptr), 1);
    std::vector<std::string> want = before;
    want.front() = "Eigene";
    EXPECT_EQ(dir_names(FONT_LIST_FONTS), want);
    // The commas on both sides make sure the name is a whole field of the first stored entry and
    // not part of a longer one.
    EXPECT_NE(setting("FONTPATH_1").find(",Eigene,"), std::string::npos) << "the settings file holds the new name";
}

TEST_F(GeneralSettings, ATypeOnlyTheSettingsFileNamesIsKept)
{
    tablet_record().settings.type_id = TABLET_SUMMA_PLAIN;
    xvt_headless_push_step([](WINDOW dlg) {
        // This type has no row in the list, so nothing is selected. OK must then leave the stored
        // type alone instead of working one out from -1.
        EXPECT_EQ(xvt_list_get_sel_index(xvt_win_get_ctl(dlg, TABLET_TYPE)), -1);
        xvt_headless_click_id(dlg, OK);
    });
    EXPECT_EQ(setup_general_dialog(nullptr), 1);
    EXPECT_EQ(tablet_record().settings.type_id, TABLET_SUMMA_PLAIN);
}

}  // namespace
