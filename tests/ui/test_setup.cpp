// The port settings dialog and the registration-mark dialog, played
// headless on a channel record and a mark request, with a settings file of
// their own.
#include "ui/setup.h"
#include "ui/dialoghost.h"
#include "ui/valuedlg.h"
#include "document/plugin.h"

#include "app/app.h"
#include "core/appinfo.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/settings.h"
#include "platform/os/osport.h"
#include "platform/toolkit/headless.h"
#include "plot/port.h"
#include "../support/files.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Each test queues a step with xvt_headless_push_step, a lambda that plays the user, and then
// calls the dialog function. The dialog runs that step with its own window, and the step has to
// end with a click or key that closes it. The call then returns 1 for OK or 0 for cancel, and the
// test compares the caller's record and the settings file with what was entered. Every test starts
// from the same serial channel record in port_ and a fresh temporary directory. SetUp builds the
// layers from the headless toolkit up to the settings, and TearDown takes them down in reverse.
class SetupDialogs : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string tmpl = test_files::temp_root() + "/morvek_setupXXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer of the
        // string, and dir_ can be taken from tmpl only afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        xvt_headless_open(1280, 1024);
        ASSERT_EQ(init_app_record(), 0);
        ini_ = dir_ + "/MORVEK7.INI";
        // The file is named before app_open_settings runs, so the settings are opened with this
        // test's own file already in place.
        ASSERT_EQ(ini_set_file(ini_.c_str()), 0);
        ASSERT_EQ(app_open_settings(), 0);
        port_ = PortChannel{};
        port_.kind = PORT_KIND_SERIAL;
        // These flags offer serial, parallel, file and TCP/IP but not USB; the test of the offered
        // kinds walks through other values.
        port_.flags = 0x0f;
        port_.handle = port_.answer_handle = -1;
        // The settings are list positions, not values: position 8 of the baud list is 9600 and
        // position 9 is 19200.
        port_.baud_index = 8;
        port_.data_bits_index = 3;
        port_.hard_handshake = 1;
        port_.handshake_line = 1;
    }
    void TearDown() override
    {
        settings_exit();
        ini_close();
        app_free_record();
        // Faults are read while the toolkit is still open, but after the settings are closed, so a
        // fault raised during that shutdown also fails the test.
        EXPECT_TRUE(xvt_headless_faults().empty());
        xvt_headless_close();
        std::error_code ec;
        // The error code overload keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(dir_, ec);
    }
    static std::string text(WINDOW dlg, int id)
    {
        // The buffer starts empty, so a call that writes nothing gives an empty text instead of
        // stray bytes.
        char buf[200] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
        return buf;
    }
    static bool visible(WINDOW dlg, int id) { return xvt_vobj_is_visible(xvt_win_get_ctl(dlg, id)); }
    static bool enabled(WINDOW dlg, int id) { return xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, id)); }
    static bool checked(WINDOW dlg, int id) { return xvt_ctl_is_checked(xvt_win_get_ctl(dlg, id)); }
    static int sel(WINDOW dlg, int id) { return xvt_list_get_sel_index(xvt_win_get_ctl(dlg, id)); }
    // Reads the file itself, so a check sees what was really written and not a value held in
    // memory.
    std::string ini() const { return test_files::slurp(ini_); }

    std::string dir_, ini_;
    PortChannel port_{};
};

TEST_F(SetupDialogs, PortDialogShowsTheRecordAndEnablesOnlyItsKind)
{
    port_.ip_address = int32_t(0xC0A80105u);
    port_.ip_port = 9100;
    xvt_headless_push_step([](WINDOW dlg) {
        EXPECT_EQ(text(dlg, 30), "Cutter");
        EXPECT_TRUE(checked(dlg, 60));
        EXPECT_EQ(sel(dlg, 8), 8);  // 9600
        EXPECT_EQ(sel(dlg, 10), 3);
        // hard_handshake 1 appears as list position 0, so the flag and the position must not be
        // mixed up.
        EXPECT_EQ(sel(dlg, 12), 0);  // hardware
        // Button 19 stands for handshake_line 1; its counterpart, button 20, stores 0.
        EXPECT_TRUE(checked(dlg, 19));
        EXPECT_TRUE(enabled(dlg, 7));
        EXPECT_FALSE(enabled(dlg, 51));
        EXPECT_FALSE(enabled(dlg, 40));
        EXPECT_EQ(text(dlg, 51), "192.168.001.005");
        EXPECT_EQ(text(dlg, 52), "9100");
        EXPECT_EQ(text(dlg, 7), "/dev/ttyS0");
        EXPECT_FALSE(visible(dlg, 1100));  // no USB kind offered
        EXPECT_FALSE(visible(dlg, 41));
        // The USB button stays visible but greyed, while the fields that belong to USB are hidden
        // altogether.
        EXPECT_FALSE(enabled(dlg, 64));
        // The button for the standard values needs a default record or a reset procedure, and this
        // call passes null for both.
        EXPECT_FALSE(enabled(dlg, 29));  // no defaults
        // Xon-Xoff leaves no handshake line to choose.
        xvt_headless_select(xvt_win_get_ctl(dlg, 12), 1);
        EXPECT_FALSE(enabled(dlg, 19));
        // TCP/IP: the address fields, nothing of the serial line.
        xvt_headless_click_id(dlg, 63);
        EXPECT_TRUE(checked(dlg, 63));
        EXPECT_FALSE(checked(dlg, 60));
        EXPECT_TRUE(enabled(dlg, 51));
        EXPECT_FALSE(enabled(dlg, 8));
        EXPECT_EQ(xvt_scr_get_focus_vobj(), xvt_win_get_ctl(dlg, 51));
        xvt_headless_click_id(dlg, 2);
    });
    EXPECT_EQ(setup_port_dialog(&port_, nullptr, "Cutter", nullptr), 0);
    // The step had switched to Xon-Xoff and TCP/IP before it cancelled, so unchanged fields here
    // show that the dialog edits a copy.
    EXPECT_EQ(port_.kind, PORT_KIND_SERIAL);  // cancelled: nothing taken
    EXPECT_EQ(port_.hard_handshake, 1);
}

TEST_F(SetupDialogs, IpAddressesAreReadAsFourBytes)
{
    struct Case {
        const char* typed;
        uint32_t stored;
    } cases[] = {{"10.0.0.7", 0x0A000007u}, {"192.168.1", 0xC0A80100u}, {"300.1.2.3", 0x2C010203u},
                 {"127.000.000.001", 0x7F000001u}};
    for (const Case& c : cases) {
        // The record is carried from case to case, so from the second one on the dialog opens as
        // TCP/IP with the previous address, which the typed text has to replace.
        xvt_headless_push_step([&](WINDOW dlg) {
            xvt_headless_click_id(dlg, 63);
            xvt_headless_type_id(dlg, 51, c.typed);
            xvt_headless_type_id(dlg, 52, "4242");
            // Enter in an edit field confirms the dialog just as a click on OK does, hence the
            // result 1 below.
            xvt_headless_key(xvt_win_get_ctl(dlg, 52), K_ENTER);
        });
        EXPECT_EQ(setup_port_dialog(&port_, nullptr, "", nullptr), 1) << c.typed;
        EXPECT_EQ(uint32_t(port_.ip_address), c.stored) << c.typed;
        EXPECT_EQ(port_.ip_port, 4242);
        EXPECT_EQ(port_.kind, PORT_KIND_TCP);
    }
}

TEST_F(SetupDialogs, KindsOfferedFollowTheRecord)
{
    // Flags of 0 mean serial alone, not nothing. Once some bit is set, serial needs its own bit
    // too: 0x08 offers only TCP/IP. USB comes with 0x10, the one bit that 0x1f adds to 0x0f.
    struct Case {
        int32_t flags;
        bool serial, parallel, file, tcp, usb;
    } cases[] = {{0, true, false, false, false, false},
                 {0x0f, true, true, true, true, false},
                 {0x1f, true, true, true, true, true},
                 {0x08, false, false, false, true, false}};
    for (const Case& c : cases) {
        port_.flags = c.flags;
        xvt_headless_push_step([&](WINDOW dlg) {
            EXPECT_EQ(enabled(dlg, 60), c.serial) << c.flags;
            EXPECT_EQ(enabled(dlg, 61), c.parallel) << c.flags;
            EXPECT_EQ(enabled(dlg, 62), c.file) << c.flags;
            EXPECT_EQ(enabled(dlg, 63), c.tcp) << c.flags;
            EXPECT_EQ(enabled(dlg, 64), c.usb) << c.flags;
            EXPECT_EQ(visible(dlg, 41), c.usb) << c.flags;
            EXPECT_EQ(visible(dlg, 43), c.usb) << c.flags;
            xvt_headless_click_id(dlg, 2);
        });
        setup_port_dialog(&port_, nullptr, "", nullptr);
    }
}

TEST_F(SetupDialogs, SerialDeviceIsTypedOrChosenAndStoredWithItsSettings)
{
    int master = -1, slave = -1;
    char name[128] = "";
    // A pseudo terminal stands in for a serial line, so the test needs no hardware; name receives
    // the path of the slave side, which is then typed as the device.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // Starting as a file channel shows that path is shared by both kinds: it first fills the file
    // field, and after OK it holds the device name instead.
    port_.kind = PORT_KIND_FILE;
    std::snprintf(port_.path, sizeof port_.path, "%s", "/tmp/alt.plt");
    xvt_headless_push_step([&](WINDOW dlg) {
        EXPECT_EQ(text(dlg, 40), "/tmp/alt.plt");
        xvt_headless_click_id(dlg, 60);
        EXPECT_EQ(xvt_scr_get_focus_vobj(), xvt_win_get_ctl(dlg, 7));
        xvt_headless_type_id(dlg, 7, name);
        xvt_headless_select(xvt_win_get_ctl(dlg, 8), 9);   // 19200
        xvt_headless_select(xvt_win_get_ctl(dlg, 11), 1);  // even
        xvt_headless_click_id(dlg, 20);                    // DSR
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(setup_port_dialog(&port_, nullptr, "", nullptr), 1);
    EXPECT_EQ(port_.kind, PORT_KIND_SERIAL);
    EXPECT_STREQ(port_.path, name);
    EXPECT_EQ(port_.baud_index, 9);
    EXPECT_EQ(port_.parity_index, 1);
    EXPECT_EQ(port_.handshake_line, 0);
    // The line opens with what was chosen.
    EXPECT_EQ(port_open(&port_, 20, 20), 0);
    // The slave descriptor refers to the same terminal that port_open opened by name, so it
    // reports the speed set there: position 9 gives 19200.
    EXPECT_EQ(os_serial_get_baud(slave), 19200);
    port_close(&port_);
    close(slave);
    close(master);

    // A device of the list: /dev/ttyS<n> is also the port number.
    xvt_headless_push_step([](WINDOW dlg) {
        WINDOW list = xvt_win_get_ctl(dlg, 7);
        for (int i = 0; i < xvt_list_count_all(list); ++i) {
            char e[128] = "";
            xvt_list_get_elt(list, i, e, sizeof e);
            if (std::string(e) == "/dev/ttyS2") xvt_headless_select(list, i);
        }
        // The list holds only devices this machine has, so ttyS2 may not be in it. Typing the name
        // as well makes the outcome the same either way.
        xvt_headless_type_id(dlg, 7, "/dev/ttyS2");
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(setup_port_dialog(&port_, nullptr, "", nullptr), 1);
    EXPECT_STREQ(port_.path, "/dev/ttyS2");
    EXPECT_EQ(port_.port_number, 2);
}

TEST_F(SetupDialogs, TheDeviceListShowsTheSerialLinesThatExist)
{
    // Plain files are enough to be listed. The wanted order sorts by number within a family, so
    // ttyS2 comes before ttyS10, which a plain text sort would reverse. The by-id names come last,
    // and tty0 and lp0 are left out.
    for (const char* f : {"ttyS10", "ttyS2", "ttyUSB0", "ttyACM1", "tty0", "lp0"})
        std::ofstream(dir_ + "/" + f).put('\n');
    std::filesystem::create_directories(dir_ + "/serial/by-id");
    std::ofstream(dir_ + "/serial/by-id/usb-Plotter_0001-if00-port0").put('\n');
    const std::vector<std::string> want = {dir_ + "/ttyS2", dir_ + "/ttyS10", dir_ + "/ttyUSB0", dir_ + "/ttyACM1",
                                           dir_ + "/serial/by-id/usb-Plotter_0001-if00-port0"};
    EXPECT_EQ(os_serial_devices(dir_.c_str()), want);
    // A directory that does not exist gives an empty list, not an error.
    EXPECT_TRUE(os_serial_devices((dir_ + "/none").c_str()).empty());
}

TEST_F(SetupDialogs, StandardFromARecordOrAProcedure)
{
    PortChannel def = port_;
    def.kind = PORT_KIND_TCP;
    def.ip_address = int32_t(0x0A000001u);
    def.ip_port = 9100;
    // A default record is shown; the caller's record changes only at OK.
    xvt_headless_push_step([&](WINDOW dlg) {
        EXPECT_TRUE(enabled(dlg, 29));
        xvt_headless_click_id(dlg, 29);
        EXPECT_TRUE(checked(dlg, 63));
        EXPECT_EQ(text(dlg, 51), "010.000.000.001");
        // Checked while the dialog is still open: the fields already show the default record, but
        // the caller's record is untouched until OK.
        EXPECT_EQ(port_.kind, PORT_KIND_SERIAL);
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(setup_port_dialog(&port_, &def, "", nullptr), 1);
    EXPECT_EQ(port_.kind, PORT_KIND_TCP);
    EXPECT_EQ(port_.ip_port, 9100);

    // A procedure resets the record at once.
    static PortChannel* reset_to = nullptr;
    // The procedure passed below captures nothing, so it reaches def through this static pointer.
    reset_to = &def;
    def.kind = PORT_KIND_PARALLEL;
    def.parallel_number = 2;
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_click_id(dlg, 29);
        EXPECT_TRUE(checked(dlg, 61));
        EXPECT_EQ(sel(dlg, 13), 2);
        xvt_headless_click_id(dlg, 2);
    });
    setup_port_dialog(&port_, nullptr, "", [](PortChannel* p) {
        const PortChannel keep = *p;
        *p = *reset_to;
        // Everything is replaced except the handle, which belongs to the channel's open line and
        // not to its settings.
        p->handle = keep.handle;
    });
    // The dialog was cancelled, yet the change stays, because the procedure wrote straight into
    // the caller's record.
    EXPECT_EQ(port_.kind, PORT_KIND_PARALLEL);
}

TEST_F(SetupDialogs, MarkDistancesAndCountsOutsideTheirRangeAreRefused)
{
    // Both ends of each range are accepted: 30 and 1300 for the distances, 2 and 64 for the count.
    // The refused cases lie just outside, and 29,9 is typed with a decimal comma. Each has one bad
    // field, so the focus and the message can be tied to it.
    struct Case {
        const char *x, *y, *count;
        bool taken;
        int refused;      // the field that keeps the focus
        const char* why;  // what the dialog says then
    } cases[] = {{"30", "1300", "2", true, 0, nullptr},
                 {"1300", "30", "64", true, 0, nullptr},
                 {"29,9", "60", "3", false, 3, "Bitte einen Wert von 30 bis 1300 eingeben."},
                 {"540", "1300.1", "3", false, 4, "Bitte einen Wert von 30 bis 1300 eingeben."},
                 {"540", "60", "1", false, 5, "Bitte einen Wert von 2 bis 64 eingeben."},
                 {"540", "60", "65", false, 5, "Bitte einen Wert von 2 bis 64 eingeben."}};
    for (const Case& c : cases) {
        MarkerParams m{};
        m.dist_x = 540;
        m.dist_y = 60;
        m.count = 3;
        // The beep counter runs on through the cases, so only the difference from this value
        // counts.
        const int beeps = xvt_headless_beeps();
        xvt_headless_push_step([&](WINDOW dlg) {
            EXPECT_FALSE(visible(dlg, 7));
            EXPECT_TRUE(visible(dlg, 5));
            xvt_headless_type_id(dlg, 3, c.x);
            xvt_headless_type_id(dlg, 4, c.y);
            xvt_headless_type_id(dlg, 5, c.count);
            xvt_headless_click_id(dlg, 1);
            if (!c.taken) {
                EXPECT_EQ(xvt_scr_get_focus_vobj(), xvt_win_get_ctl(dlg, c.refused)) << c.x;
                // A refusal leaves the dialog open, so the step has to cancel it, which gives the
                // result 0.
                xvt_headless_click_id(dlg, 2);
            }
        });
        // What was shown is cleared for each case, so the messages collected below come from this
        // one alone.
        xvt_headless_clear_shown();
        EXPECT_EQ(setup_marker_dialog(&m), c.taken ? 1 : 0) << c.x << " " << c.y << " " << c.count;
        EXPECT_EQ(xvt_headless_beeps() - beeps, c.taken ? 0 : 1) << c.x;
        std::vector<std::string> said;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.kind == SHOWN_DIALOG && s.rid == 9053) said.push_back(s.text);
        EXPECT_EQ(said, c.why ? std::vector<std::string>{c.why} : std::vector<std::string>{}) << c.x;
        if (c.taken) {
            EXPECT_EQ(m.dist_x, std::atof(c.x));
            EXPECT_EQ(m.count, std::atoi(c.count));
            EXPECT_NE(ini().find("MARKER_COUNT=" + std::string(c.count)), std::string::npos) << ini();
        }
    }
}

TEST_F(SetupDialogs, MarkShapeAndTheStoredValuesWithoutADialog)
{
    MarkerParams m{};
    // Asking for the shape hides the count field and shows the shape buttons: 7 is shape 0,
    // checked at the start, and 8 is shape 1.
    m.flags = MARKER_ASK_SHAPE;
    m.dist_x = 100;
    m.dist_y = 200;
    xvt_headless_push_step([](WINDOW dlg) {
        EXPECT_FALSE(visible(dlg, 5));
        EXPECT_FALSE(visible(dlg, 6));
        EXPECT_TRUE(visible(dlg, 9));
        EXPECT_TRUE(checked(dlg, 7));
        xvt_headless_click_id(dlg, 8);
        xvt_headless_advance(250);  // the previews are painted
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(setup_marker_dialog(&m), 1);
    EXPECT_EQ(m.shape, 1);

    // Flags 2 and 4: what the settings hold (or the defaults), no dialog.
    xvt_headless_clear_shown();
    MarkerParams fresh{};
    fresh.flags = MARKER_LOAD | MARKER_NO_DIALOG;
    // The OK above may have stored values, so the keys are written with null to clear them; the
    // defaults 540, 60, 3 and shape 0 must then appear.
    ini_write_string(app_get_ini_section(), "MARKER_X", nullptr);
    ini_write_string(app_get_ini_section(), "MARKER_Y", nullptr);
    ini_write_string(app_get_ini_section(), "MARKER_COUNT", nullptr);
    ini_write_string(app_get_ini_section(), "MARKER_TYPE", nullptr);
    EXPECT_EQ(setup_marker_dialog(&fresh), 1);
    EXPECT_EQ(fresh.dist_x, 540);
    EXPECT_EQ(fresh.dist_y, 60);
    EXPECT_EQ(fresh.count, 3);
    EXPECT_EQ(fresh.shape, 0);
    EXPECT_TRUE(xvt_headless_shown().empty());
    ini_write_int(app_get_ini_section(), "MARKER_X", 700);
    ini_write_int(app_get_ini_section(), "MARKER_TYPE", 1);
    // The same record is passed again still holding 540, so the 700 shows that stored values
    // replace what the caller had.
    EXPECT_EQ(setup_marker_dialog(&fresh), 1);
    EXPECT_EQ(fresh.dist_x, 700);
    EXPECT_EQ(fresh.shape, 1);
}


// A module's requests for these dialogs and the value dialog, through the
// host entry point once the windows' floor serves them.
TEST_F(SetupDialogs, ModulesReachTheDialogsThroughTheHost)
{
    ASSERT_EQ(dialog_host_init(), 0);
    PluginHostFn host = plugin_host_entry();
    // The value starts at 5 with limits 1 and 100, so the 42 typed below is within them.
    HostValueRec v{HOSTREC_VALUE, sizeof v, "Abstand", nullptr, "mm", 5.0, 1.0, 100.0, IV_LIMITS};
    std::string label;
    xvt_headless_push_step([&](WINDOW dlg) {
        label = text(dlg, 5);
        xvt_headless_type_id(dlg, 4, "42");
        xvt_headless_click_id(dlg, 1);
    });
    // The host passes on the dialog's own answer, 1 or 0, and keeps -1 for a request it does not
    // carry out.
    EXPECT_EQ(host(0x102, &v, nullptr), 1);
    EXPECT_EQ(label, "Abstand") << "the label is a text";
    EXPECT_DOUBLE_EQ(v.value, 42.0);
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    EXPECT_EQ(host(0x102, &v, nullptr), 0);
    EXPECT_DOUBLE_EQ(v.value, 42.0) << "cancelled: kept";
    HostSetupRec port{HOSTREC_SETUP, sizeof port, &port_, nullptr, "Modulport", nullptr};
    xvt_headless_push_step([](WINDOW dlg) {
        EXPECT_EQ(text(dlg, 30), "Modulport");
        xvt_headless_click_id(dlg, 63);
        xvt_headless_type_id(dlg, 51, "10.0.0.9");
        xvt_headless_type_id(dlg, 52, "9100");
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(host(0x108, &port, nullptr), 1);
    EXPECT_EQ(port_.kind, PORT_KIND_TCP);
    EXPECT_EQ(uint32_t(port_.ip_address), 0x0A000009u);
    // With these flags no dialog opens, so this request needs no queued step.
    MarkerParams m{};
    m.flags = MARKER_LOAD | MARKER_NO_DIALOG;
    HostSetupRec marks{HOSTREC_SETUP, sizeof marks, nullptr, nullptr, nullptr, &m};
    EXPECT_EQ(host(0x110, &marks, nullptr), 1);
    EXPECT_EQ(m.count, 3);
    // Wrong records and missing parts change nothing.
    HostSetupRec short_rec = marks;
    // The size field is checked before the record is used: 12 bytes is too short for this record,
    // so the request fails although its contents are valid.
    short_rec.size = 12;
    EXPECT_EQ(host(0x110, &short_rec, nullptr), -1);
    EXPECT_EQ(host(0x108, &marks, nullptr), -1) << "no port record";
    // A setup record sent with the value request is refused by its kind, and 0x10F below is
    // refused as a request even with a good value record.
    EXPECT_EQ(host(0x102, &marks, nullptr), -1);
    EXPECT_EQ(host(0x10F, &v, nullptr), -1);
    ASSERT_EQ(dialog_host_exit(), 0);
    // The same record and request worked before dialog_host_exit, so the refusal comes from the
    // withdrawn dialogs alone.
    EXPECT_EQ(host(0x102, &v, nullptr), -1) << "the group is the host's own again";
}

}  // namespace
