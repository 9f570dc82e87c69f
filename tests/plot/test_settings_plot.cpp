// The plot and tablet keys: the main section's plot keys, the tablet keys
// and the current plotter's own section.
#include "core/settings.h"

#include "app/app.h"
#include "core/appinfo.h"
#include "../core/core_fixture.h"
#include "core/ini.h"
#include "core/sysutil.h"
#include "core/tempfile.h"
#include "tablet/tablet.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotwin.h"
#include "plot/port.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace core_test;

// The current plotter's working settings and the plot records its section
// fills, as one comparable text.
std::string plotter_state()
{
    // The fields go through default stream formatting, which keeps six significant digits, so two
    // states that differ only beyond that compare equal. Plotter name and id are part of the text,
    // so a reload that picks another plotter shows up as a difference too.
    std::ostringstream s;
    const PlotterSettings& p = plot_job().settings;
    const PortChannel& c = p.port;
    s << plot_current_name() << '|' << plot_job().plotter_id << '|' << c.baud_index << ',' << c.data_bits_index << ','
      << c.stop_bits_index << ',' << c.parity_index << ',' << c.hard_handshake << ',' << c.handshake_line << ','
      << c.port_number << ',' << c.parallel_number << ',' << c.kind << ',' << c.ip_address << ',' << c.ip_port << ','
      << c.path << ',' << c.xon_char << ',' << c.xoff_char << '|' << p.x_offset << ',' << p.y_offset << ',' << p.cut
      << ',' << p.width << ',' << p.height << ',' << p.use_plotter_window << ',' << p.stripe_dist << ',' << p.speed
      << ',' << p.accel << ',' << p.options << '|';
    for (int v : p.rint) s << v << ',';
    s << p.flags << '|' << plot_job().params.arc_min_angle << '|';
    // The extra values sit behind a pointer and their number lives in the description, not in the
    // settings. The null test comes first in the condition, so a plotter without such values adds
    // nothing to the text.
    for (int i = 0; p.extra && i < plot_job().desc.dbl_count; ++i) s << p.extra[i] << ',';
    s << '|' << plot_job().window.def_tool << ',' << plot_job().window.tool_list.dir.path << '/'
      << plot_job().window.tool_list.name << '|' << plot_job().params.initfile_on << ','
      << plot_job().params.initfile.dir.path << '/' << plot_job().params.initfile.name;
    return s.str();
}

// Each test runs against an INI file in its own scratch directory. Plotter descriptions are not
// loaded by SetUp: a test that wants a plotter section to be read must call with_plotters() before
// load_settings().
class SettingsPlot : public ScratchTest {
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(make_scratch("settings-plot"));
        ASSERT_EQ(init_app_record(), 0);
        ASSERT_EQ(app_open_settings(), 0);
        ASSERT_EQ(ini_set_file(path.c_str()), 0);
        // The records are globals shared by the whole test program, so they are put back to their
        // initial state before each test as well as after it.
        reset_records();
    }
    void TearDown() override
    {
        // Teardown releases the plotter table and the records while the settings and the app
        // record still exist, then closes those in the reverse order of SetUp.
        drv_def_free();
        reset_records();
        ini_close();
        settings_exit();
        app_free_record();
        remove_scratch();
    }
    void reset_records()
    {
        // Covers the plot job, the tablet settings and the tablet's port channel. Globals such as
        // app_options or settings_unit are not touched, so a test that changes them cannot count
        // on this call to restore them.
        plot_job_reset();
        tablet_record().settings = TabletSettings{};
        port_channel(PORT_CHANNEL_TABLET) = PortChannel{};
    }
    // Two described plotters with the same keys, read from a description
    // file in the program's data directory.
    void with_plotters()
    {
        // The numbering differs between the two files: DBLVAL[1] here ends up in extra[0], which
        // the INI file calls DBL0, while RINT1 is rint[0] in both. OPTIONS=1 with OPTIONSDEFAULT=4
        // gives settings.options 4.
        const char* keys = "WIDTH=610\nHEIGHT=5000\nFLAGS=0x44\nCOMFLAGS=3\nDEFSPEED=1\nDEFACCEL=2\n"
                           "DEFTOOL=3\nBAUDRATE=8\nDATABITS=3\nSTOPBITS=0\nPARITY=0\nPORT=1\nXONCHAR=21\n"
                           "XOFFCHAR=23\nOPTIONS=1\nOPTIONSDEFAULT=4\nRINT1=11\nDBLCNT=2\nDBLVAL[1]=1.5\n"
                           "DBLVAL[2]=2.5\n";
        // Cutter XY is written before Alpha, yet the test with an unknown id expects Alpha as the
        // first plotter. The order of the table is therefore not the order of this file.
        spit(dir + "/plotter.def", std::string("NAME=\"Cutter XY\"\nID=12\n") + keys + "NAME=\"Alpha\"\nID=7\n" + keys);
        std::snprintf(app_info->default_dir, sizeof app_info->default_dir, "%s", dir.c_str());
        ASSERT_EQ(drv_def_index(), 0);
        ASSERT_EQ(drv_plotters().count, 2);
    }
};

}  // namespace

TEST_F(SettingsPlot, MainSectionKeysAndTheirDefaults)
{
    // No id is forced with -1, so the choice is left to the INI file. Nothing has been written to
    // that file yet, so the values checked below are the defaults that loading fills in.
    load_settings(-1);
    EXPECT_EQ(plot_job().params.measure, 0);
    EXPECT_EQ(plot_job().params.legend_on, 0);
    EXPECT_EQ(plot_job().params.fill_distance, 0.25);
    EXPECT_EQ(plot_job().params.return_pos, 0);
    EXPECT_EQ(plot_job().window.weed_dist, 10.0);
    EXPECT_EQ(plot_job().window.weed_type, 0);
    EXPECT_EQ(plot_job().window.weed_flags, 1);
    EXPECT_EQ(plot_job().window.weed_dist_per_obj, 50.0);
    EXPECT_EQ(plot_job().window.weed_dist_around_obj, 2.0);
    EXPECT_EQ(tablet_record().settings.type_id, -1);
    EXPECT_EQ(tablet_record().settings.configured, 0);
    EXPECT_EQ(tablet_record().settings.width, 300.0);
    EXPECT_EQ(tablet_record().settings.height, 300.0);
    EXPECT_EQ(tablet_record().settings.resolution, 0.0);
    // A reference to the global channel, not a copy: the checks after the next load read the new
    // values through it.
    const PortChannel& t = port_channel(PORT_CHANNEL_TABLET);
    EXPECT_EQ(t.baud_index, 8);
    EXPECT_EQ(t.data_bits_index, 3);
    EXPECT_EQ(t.stop_bits_index, 2);
    EXPECT_EQ(t.parity_index, 0);
    EXPECT_EQ(t.hard_handshake, 1);
    EXPECT_EQ(t.port_number, 0);
    EXPECT_EQ(t.xon_char, 17);
    EXPECT_EQ(t.xoff_char, 19);

    // Values read with their corrections.
    spit(path, "[Morvek]\nTAB_RES=200\nTAB_ID=0\nTAB_HARDPROT=0\nLEGEND_ON=1\nMEASURE=1\n"
               "[Cutter XY]\nBAUDRATE=3\n");
    // A leftover value is planted so that the later check for 0 proves that loading clears the
    // handshake line when TAB_HARDPROT is 0, and does not merely leave it alone.
    port_channel(PORT_CHANNEL_TABLET).handshake_line = 5;
    load_settings(-1);
    // The file holds the reciprocal of the resolution: 1 / 200 = 0.005. Without the key the field
    // stays 0.0, as checked above.
    EXPECT_DOUBLE_EQ(tablet_record().settings.resolution, 0.005);
    // TAB_ID=0 already counts as a configured tablet; the unconfigured state is the type id -1.
    EXPECT_EQ(tablet_record().settings.configured, 1);
    EXPECT_EQ(t.hard_handshake, 0);
    EXPECT_EQ(t.handshake_line, 0);
    EXPECT_EQ(plot_job().params.legend_on, 0);  // no legend file
    EXPECT_EQ(plot_job().params.measure, 1);
    EXPECT_EQ(plot_job().current_entry, -1);  // no plotter table: no plotter section is read
    // The file does have a [Cutter XY] section with BAUDRATE=3, but with_plotters() was not
    // called, so the index keeps its reset value 0.
    EXPECT_EQ(plot_job().settings.port.baud_index, 0);

    // Here LEGEND names a file, so the switch survives loading. The test never creates that file,
    // so the name alone is enough.
    spit(path, "[Morvek]\nLEGEND_ON=1\nLEGEND=/home/sign/legende.MOR\n");
    load_settings(-1);
    EXPECT_EQ(plot_job().params.legend_on, 1);
    EXPECT_STREQ(plot_job().params.legend_file.name, "legende.MOR");

    // TAB_RES is only read.
    save_settings();
    EXPECT_EQ(slurp(path).find("TAB_RES"), std::string::npos);
}

TEST_F(SettingsPlot, HandWrittenPlotterSectionReadsOverTheDescription)
{
    // The table has to be indexed before loading, because the plotter's name from the description
    // is what leads to its INI section.
    with_plotters();
    // The section name is in lower case on purpose: it must still match the description's "Cutter
    // XY". Keys left out, such as HEIGHT or DATABITS, are the ones that must come from elsewhere.
    spit(path, "[Morvek]\n"
               "AKT_PLOTTER_ID=12\n"
               "[cutter xy]\n"
               "BAUDRATE=9\n"
               "HARDPROT=0\n"
               "PORTTYPE=5\n"
               "IP_ADRESS=-1062731519\n"
               "IP_PORT=9100\n"
               "NETQUEUE=schneider\n"
               "XOFFSET=5.5\n"
               "CUT=0\n"
               "WIDTH=1200\n"
               "SPEED=2\n"
               "RINT3=44\n"
               "FLAGS=65536\n"
               "ARCMINANGLE=0.5\n"
               "DBL1=7.25\n"
               "DEF_TOOL=9\n"
               "INITFILE_ON=1\n"
               "[Alpha]\n"
               "BAUDRATE=2\n");
    load_settings(-1);
    const PlotterSettings& s = plot_job().settings;
    const PortChannel& c = s.port;
    EXPECT_STREQ(plot_current_name(), "Cutter XY");
    EXPECT_EQ(plot_job().plotter_id, 12);
    EXPECT_EQ(s.plotter_id, 12);
    // From the section.
    EXPECT_EQ(c.baud_index, 9);
    EXPECT_EQ(c.hard_handshake, 0);
    EXPECT_EQ(c.kind, 5);
    // The key is stored as a signed 32-bit number: -1062731519 + 4294967296 = 3232235777, which is
    // 0xC0A80101. The cast undoes the sign for the comparison.
    EXPECT_EQ(uint32_t(c.ip_address), 0xC0A80101u);  // 192.168.1.1
    EXPECT_EQ(c.ip_port, 9100);
    EXPECT_STREQ(c.path, "schneider");
    EXPECT_EQ(s.x_offset, 5.5);
    EXPECT_EQ(s.cut, 0);
    EXPECT_EQ(s.width, 1200.0);
    EXPECT_EQ(s.speed, 2);
    EXPECT_EQ(s.rint[2], 44);
    // The section's number replaces the description's 0x44 as a whole; the bits are not merged.
    // The handshake line checked further down still follows the description.
    EXPECT_EQ(s.flags, 65536);
    EXPECT_EQ(plot_job().params.arc_min_angle, 0.5);
    EXPECT_EQ(plot_job().window.def_tool, 9);
    // From the description where the section says nothing.
    EXPECT_EQ(c.data_bits_index, 3);
    EXPECT_EQ(c.port_number, 1);
    // HARDPROT=0 switched the hardware handshake off, but the choice of line is kept separately
    // and stays as described.
    EXPECT_EQ(c.handshake_line, 1);  // CTS bit of the description
    EXPECT_EQ(c.xon_char, 21);
    EXPECT_EQ(c.xoff_char, 23);
    // Neither the section nor the description text sets a y offset, so 10.0 is a built-in default.
    // The same goes for the stripe distance of 20.0 below.
    EXPECT_EQ(s.y_offset, 10.0);
    EXPECT_EQ(s.height, 5000.0);
    EXPECT_EQ(s.accel, 2);
    EXPECT_EQ(s.options, 0x4);
    EXPECT_EQ(s.stripe_dist, 20.0);
    EXPECT_EQ(s.rint[0], 11);
    // The settings do not own these values: the pointer leads into the description's working
    // array. DBL1=7.25 then overwrites only the second element, 2.5, and the first keeps 1.5.
    ASSERT_EQ(s.extra, plot_job().desc.dbl_work);
    EXPECT_EQ(s.extra[0], 1.5);
    EXPECT_EQ(s.extra[1], 7.25);
    // No init file: the switch is off.
    EXPECT_EQ(plot_job().params.initfile_on, 0);
    EXPECT_STREQ(settings_plot_caption, "Plotten - Cutter XY");

    // Written back into the plotter's section; the other plotter's section
    // and a tool without a tool list stay as they are.
    ASSERT_EQ(save_settings(), 0);
    std::string saved = slurp(path);
    // The input held only the id; saving adds the name in the description's spelling.
    EXPECT_NE(saved.find("AKT_PLOTTER_NAME=Cutter XY\n"), std::string::npos);
    // Header and first key are searched as one piece, so this also proves that the section kept
    // its hand-written spelling and its key order.
    EXPECT_NE(saved.find("[cutter xy]\nBAUDRATE=9\n"), std::string::npos);
    // This key was not in the section. It comes from the description's first value and is written
    // with six decimals.
    EXPECT_NE(saved.find("DBL0=1.500000\n"), std::string::npos);
    EXPECT_NE(saved.find("DEF_TOOL=9\n"), std::string::npos);
    EXPECT_EQ(saved.find("TOOLLIST"), std::string::npos);
    // The hand-written line is also the last place where the key occurs, so saving added no second
    // line after it and did not reformat 0.5.
    EXPECT_EQ(saved.find("ARCMINANGLE=0.5\n"), saved.rfind("ARCMINANGLE"));
    EXPECT_NE(saved.find("[Alpha]\nBAUDRATE=2\n"), std::string::npos);
    // A section under the description's spelling would be a duplicate of [cutter xy].
    EXPECT_EQ(saved.find("[Cutter XY]"), std::string::npos);

    // Read back: the same settings, and saving again changes nothing.
    std::string want = plotter_state();
    reset_records();
    // With -1 the plotter is found again only through the id stored in the file, so this covers
    // the saved selection as well.
    load_settings(-1);
    EXPECT_EQ(plotter_state(), want);
    save_settings();
    EXPECT_EQ(slurp(path), saved);
}

TEST_F(SettingsPlot, PlotterChosenByTheCallerOrTheFirstOne)
{
    with_plotters();
    spit(path, "[Morvek]\nAKT_PLOTTER_ID=99\n[Alpha]\nWIDTH=330\n");
    load_settings(-1);  // no plotter has the id: the first one is taken
    EXPECT_EQ(plot_job().plotter_id, 7);
    EXPECT_STREQ(plot_current_name(), "Alpha");
    EXPECT_EQ(plot_job().settings.width, 330.0);
    // An id given by the caller wins over the 99 in the file, and saving then stores that id.
    load_settings(12);
    EXPECT_EQ(plot_job().plotter_id, 12);
    // Alpha's 330 was loaded just before, so this also shows that nothing from the previous
    // plotter carries over.
    EXPECT_EQ(plot_job().settings.width, 610.0);  // the description's, its section has none
    save_settings();
    std::string saved = slurp(path);
    EXPECT_NE(saved.find("AKT_PLOTTER_ID=12\n"), std::string::npos);
    // The file had no section for this plotter, so saving creates one, named as in the
    // description.
    EXPECT_NE(saved.find("[Cutter XY]\n"), std::string::npos);
    EXPECT_EQ(saved.find("DEF_TOOL"), std::string::npos);  // no tool list: no default tool
}

TEST_F(SettingsPlot, ProgramWrittenPlotterSettingsReadBackIdentically)
{
    with_plotters();
    // Loading must come before the assignments below: it points s.extra at the two values of the
    // description, which the test then writes through.
    load_settings(12);
    PlotterSettings& s = plot_job().settings;
    PortChannel& c = s.port;
    c.baud_index = 10;
    c.data_bits_index = 2;
    c.stop_bits_index = 1;
    c.parity_index = 2;
    c.hard_handshake = 1;
    c.handshake_line = 0;
    c.port_number = 3;
    c.parallel_number = 1;
    c.kind = 3;
    c.ip_address = 0x0A000001;
    c.ip_port = 515;
    std::strcpy(c.path, "/dev/usb/lp0");
    s.x_offset = 0;
    s.y_offset = -2.5;
    s.cut = 1;
    s.width = 720;
    s.height = 0.001;
    s.use_plotter_window = 1;
    // Zero is a real value and must not be taken for a missing key: a lost 0 would come back as
    // the default 20. The zeros for accel and rint[0] guard the same against the description's 2
    // and 11.
    s.stripe_dist = 0;
    s.speed = 3;
    s.accel = 0;
    s.options = 0x13;
    for (int i = 0; i < 6; ++i) s.rint[i] = -i * 1000;
    // The top bit makes the number negative: 0x80000001 is -2147483647 as a signed 32-bit value,
    // and that is the text expected in the file.
    s.flags = int32_t(0x80000001u);
    s.extra[0] = -0.125;
    s.extra[1] = 1e6;
    plot_job().window.def_tool = 4;
    // In memory the name holds the single byte FC for the umlaut; the file must hold it as the
    // UTF-8 pair C3 BC. The state comparison after reloading proves the way back.
    sys_path_to_filespec("/home/sign/Werkzeuge f\xFCr Folie.TLS", &plot_job().window.tool_list);
    plot_job().params.initfile_on = 1;
    sys_path_to_filespec("/home/sign/init.plt", &plot_job().params.initfile);
    ASSERT_EQ(save_settings(), 0);
    std::string saved = slurp(path);
    EXPECT_NE(saved.find("TOOLLIST=/home/sign/Werkzeuge f\xC3\xBCr Folie.TLS\n"), std::string::npos);
    EXPECT_NE(saved.find("FLAGS=-2147483647\n"), std::string::npos);
    std::string want = plotter_state();

    reset_records();
    load_settings(-1);
    EXPECT_EQ(plotter_state(), want);

    // An emptied queue and init file remove their keys: the description's
    // values and a switched-off init file come back.
    plot_job().settings.port.path[0] = 0;
    plot_job().params.initfile = FILE_SPEC{};
    save_settings();
    saved = slurp(path);
    EXPECT_EQ(saved.find("NETQUEUE"), std::string::npos);
    // The equals sign keeps the search from matching INITFILE_ON, which is a separate key.
    EXPECT_EQ(saved.find("INITFILE="), std::string::npos);
    // There is no reset_records() before this load, so loading itself has to replace the values
    // still in memory, including the switch that is still 1.
    load_settings(-1);
    EXPECT_EQ(plot_job().params.initfile_on, 0);
    EXPECT_STREQ(plot_job().settings.port.path, "");
}

// Every key the program writes, with values that are not their defaults,
// saved into an empty file: the bytes must stay those of the kept file
// (the program directory stands as @PROGRAM_DIR@ there). Reading the kept
// file and saving it again gives the same bytes too.
TEST_F(SettingsPlot, FullFileIsWrittenByteForByte)
{
    with_plotters();
    load_settings(12);
    GlobalOptions* o = app_options;
    o->global_flags = 0x2301;
    o->imp_type = 6;
    std::strcpy(o->imp_dir.path, "/home/sign/Importe f\xFCr 2026");
    std::strcpy(o->last_template, "/home/sign/Vorlagen/Schild.MOR");
    o->draw_white_as_gray = 1;
    o->colorbar_visible = 0;
    std::strcpy(settings_spool_dir.path, "/var/spool/morvek7");
    std::strcpy(settings_doc_dir.path, "/home/sign/Auftr\xE4ge");
    std::strcpy(settings_exp_dir.path, "/home/sign/Export");
    std::strcpy(app_dir_table[DIR_FONTS], "/usr/share/morvek7/Fonts");
    std::strcpy(app_dir_table[DIR_SYMBOLS], "/usr/share/morvek7/Logos");
    settings_exp_type = 4;
    settings_show_preview = 1;
    settings_save_preview = 1;
    settings_unit = 2;
    settings_refpoint = 0;
    std::strcpy(settings_creator, "Schilder M\xFCller");
    plot_job().copydist_x = 2.25;
    plot_job().copydist_y = -1e-6;
    plot_job().segoverlap_x = 10;
    plot_job().segoverlap_y = 0.5;
    plot_job().segcut_x = 1;
    plot_job().segcut_y = 1;
    plot_job().quality = 12;  // clamped before writing
    plot_job().params.measure = 2;
    // The switch and its file belong together: with no file name, loading turns the legend off and
    // the second half of the test would save different bytes. The same holds for initfile_on
    // below.
    plot_job().params.legend_on = 1;
    sys_path_to_filespec("/home/sign/legende.MOR", &plot_job().params.legend_file);
    plot_job().params.fill_distance = 0.4;
    plot_job().params.return_pos = 3;
    plot_job().window.weed_dist = 12.5;
    plot_job().window.weed_type = 2;
    plot_job().window.weed_flags = 6;
    plot_job().window.weed_dist_per_obj = 40;
    plot_job().window.weed_dist_around_obj = 1.25;
    tablet_record().settings.type_id = 4;
    tablet_record().settings.width = 457.2;
    tablet_record().settings.height = 304.8;
    PortChannel& tab = port_channel(PORT_CHANNEL_TABLET);
    tab.baud_index = 9;
    tab.data_bits_index = 2;
    tab.stop_bits_index = 0;
    tab.parity_index = 1;
    tab.hard_handshake = 0;
    tab.port_number = 3;
    PlotterSettings& s = plot_job().settings;
    PortChannel& c = s.port;
    c.baud_index = 10;
    c.data_bits_index = 2;
    c.stop_bits_index = 1;
    c.parity_index = 2;
    c.hard_handshake = 1;
    c.handshake_line = 1;
    c.port_number = 3;
    c.parallel_number = 1;
    c.kind = 3;
    c.ip_address = 0x0A000001;
    c.ip_port = 515;
    std::strcpy(c.path, "lp-werkstatt");
    s.x_offset = 0.5;
    s.y_offset = -2.5;
    s.cut = 1;
    s.width = 720;
    s.height = 0.001;
    s.use_plotter_window = 1;
    s.stripe_dist = 15;
    s.speed = 3;
    s.accel = 7;
    s.options = 0x13;
    // The added 1 gives 1, -999, -1999 and so on to -4999, so none of the six values is zero.
    for (int i = 0; i < 6; ++i) s.rint[i] = -i * 1000 + 1;
    s.flags = int32_t(0x80000001u);
    s.extra[0] = -0.125;
    s.extra[1] = 1e6;
    plot_job().window.def_tool = 4;
    sys_path_to_filespec("/home/sign/Werkzeuge f\xFCr Folie.TLS", &plot_job().window.tool_list);
    plot_job().params.initfile_on = 1;
    sys_path_to_filespec("/home/sign/init.plt", &plot_job().params.initfile);
    ASSERT_EQ(save_settings(), 0);

    const std::string program = app_get_program_dir();
    // Works on its own copy of the text. The loop starts again from the beginning after each
    // replacement, so it ends only if the program directory is not empty and does not occur inside
    // the marker.
    auto with_marker = [&](std::string text) {
        for (size_t at; (at = text.find(program)) != std::string::npos;)
            text.replace(at, program.size(), "@PROGRAM_DIR@");
        return text;
    };
    const std::string kept = slurp(std::string(MORVEK_TEST_DATA) + "/settings/full.ini");
    // Stops here if the kept file yields no text, before it is compared or used as input.
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(with_marker(slurp(path)), kept);

    // The kept file read and saved again.
    std::string text = kept;
    // The 13 is the length of @PROGRAM_DIR@ and must change with the marker.
    for (size_t at; (at = text.find("@PROGRAM_DIR@")) != std::string::npos;) text.replace(at, 13, program);
    spit(path, text);
    reset_records();
    // The table is indexed a second time; the count of two checked in there shows that the entries
    // are replaced, not added to the old ones.
    with_plotters();
    load_settings(-1);
    ASSERT_EQ(save_settings(), 0);
    EXPECT_EQ(with_marker(slurp(path)), kept);
}
