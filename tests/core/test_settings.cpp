/*
 * Runs the settings load and save against a scratch ini file and checks the globals they fill and
 * the text they write. A test either puts ini text into the file and calls load_settings, or sets
 * the globals and calls save_settings. The results sit in shared records (app_options, plot_job(),
 * tablet_record(), the tablet's port channel and the settings_ variables), so the fixture sets
 * them up before each test and shuts them down afterwards. For round trips, state() flattens these
 * records into one text, and two such texts are compared.
 */
#include "core/settings.h"

#include "app/app.h"
#include "core/appinfo.h"
#include "core_fixture.h"
#include "core/ini.h"
#include "core/sysutil.h"
#include "core/tempfile.h"
#include "tablet/tablet.h"
#include "plot/plot.h"
#include "plot/plotwin.h"
#include "plot/port.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace core_test;

// The plot and tablet records that the main section fills.
std::string plot_state()
{
    // The separators keep neighbouring values apart: without them 1 and 23 would give the same
    // text as 12 and 3. Doubles go through the stream's default precision of six significant
    // digits, so a difference beyond the sixth digit does not show in a comparison.
    std::ostringstream s;
    const PlotParams& p = plot_job().params;
    const PlotWindow& w = plot_job().window;
    const TabletSettings& t = tablet_record().settings;
    const PortChannel& c = port_channel(PORT_CHANNEL_TABLET);
    s << p.measure << '|' << p.legend_on << ',' << p.legend_file.dir.path << ',' << p.legend_file.name << '|'
      << p.fill_distance << '|' << p.return_pos << '|' << w.weed_dist << ',' << w.weed_type << ',' << w.weed_flags
      << ',' << w.weed_dist_per_obj << ',' << w.weed_dist_around_obj << '|' << t.type_id << ',' << t.configured << ','
      << t.width << ',' << t.height << ',' << t.resolution << '|' << c.baud_index << ',' << c.data_bits_index << ','
      << c.stop_bits_index << ',' << c.parity_index << ',' << c.hard_handshake << ',' << c.port_number << ','
      << c.xon_char << ',' << c.xoff_char << ',' << c.handshake_line;
    return s.str();
}

// Everything load_settings fills, as one comparable text.
std::string state()
{
    std::ostringstream s;
    const GlobalOptions* o = app_options;
    s << o->global_flags << '|' << o->imp_type << '|' << o->imp_dir.path << '|';
    // Empty labels leave their comma too, so a label that lands in the wrong slot changes the
    // text: "Kunde" in slot 0 gives "Kunde,,", in slot 1 ",Kunde,".
    for (auto& l : o->doc_info_label) s << l << ',';
    s << o->file_port << '|' << o->marker_size << '|' << o->marker_edge_dist << '|' << o->marker_doc_dist << '|'
      << o->last_template << '|' << o->import_unit_hpgl_x << '|' << o->import_unit_hpgl_y << '|'
      << o->write_double_points << '|' << o->layout_size_swap << o->frame_size_swap << o->hpgl_swap_pr
      << o->draw_white_as_gray << o->colorbar_visible << '|' << settings_spool_dir.path << '|' << settings_doc_dir.path
      << '|' << settings_exp_dir.path << '|' << settings_exp_type << '|' << settings_show_preview
      << settings_save_preview << '|' << settings_unit << settings_refpoint << settings_line_xor << '|'
      << settings_creator << '|' << settings_ps_limit << '|' << plot_job().plotter_id << '|' << plot_job().copydist_x
      << ',' << plot_job().copydist_y << ',' << plot_job().segoverlap_x << ',' << plot_job().segoverlap_y << '|'
      << plot_job().segcut_x << plot_job().segcut_y << plot_job().segmark_onzero << '|' << plot_job().quality << '|'
      << plot_state() << '|' << app_dir_table[DIR_FONTS] << '|'
      << app_dir_table[DIR_SYMBOLS];  // last: the start fills it in
    return s.str();
}

// googletest makes a new fixture object for each test, but the records under test are globals that
// outlive it. SetUp and TearDown therefore bracket each test with a new scratch directory,
// application record and settings.
class Settings : public ScratchTest {
  protected:
    // The order counts: the scratch directory comes first because the ini file lies in it, and the
    // application record is set up before the settings are opened. An ASSERT inside make_scratch
    // leaves only make_scratch, so ASSERT_NO_FATAL_FAILURE is needed to end SetUp as well.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(make_scratch("settings"));
        ASSERT_EQ(init_app_record(), 0);
        ASSERT_EQ(app_open_settings(), 0);
        // From here on the ini functions work on the same file that the tests write with spit and
        // read with slurp.
        ASSERT_EQ(ini_set_file(path.c_str()), 0);
        // The table is a global, so a directory left by an earlier test could pass for one that
        // the load has set. Zeroing it makes the "@" checked below a result of the load.
        std::memset(app_dir_table, 0, sizeof app_dir_table);
        // MissingKeysTakeTheirDefaults expects this number again after a load without PS_LIMIT, so
        // the two places must change together.
        settings_ps_limit = 70000;
    }
    // Takes things down against the order of SetUp: the ini file is closed before its directory is
    // removed. googletest also calls this after a fatal failure in SetUp, so it can meet a state
    // that is only half built.
    void TearDown() override
    {
        ini_close();
        settings_exit();
        app_free_record();
        remove_scratch();
    }
};

}  // namespace

TEST_F(Settings, MissingKeysTakeTheirDefaults)
{
    // The -1 says that the caller names no plotter. With no AKT_PLOTTER_ID to read either,
    // plotter_id is -1 afterwards.
    load_settings(-1);
    const GlobalOptions* o = app_options;
    // "@" marks a directory as not given, which differs from an empty text. sys_init_data_dirs
    // later puts a real place there, as the round trip of the hand-written file shows.
    EXPECT_STREQ(app_dir_table[DIR_FONTS], "@");
    EXPECT_STREQ(app_dir_table[DIR_SYMBOLS], "@");
    // The folders of the user's files start in the documents folder.
    EXPECT_EQ(std::string(settings_spool_dir.path), os_documents_dir());
    EXPECT_EQ(std::string(o->imp_dir.path), os_documents_dir());
    EXPECT_EQ(o->colorbar_visible, 1);
    EXPECT_EQ(o->marker_size, 1.5);
    EXPECT_EQ(o->marker_doc_dist, 5.0);
    EXPECT_EQ(o->import_unit_hpgl_x, 0.025);
    EXPECT_EQ(o->file_port, 1);
    EXPECT_EQ(settings_unit, 0);
    EXPECT_EQ(settings_refpoint, 1);
    EXPECT_EQ(plot_job().quality, 5);
    EXPECT_EQ(plot_job().plotter_id, -1);
    EXPECT_EQ(settings_ps_limit, 70000);
    EXPECT_STREQ(settings_plot_caption, "Plotten - ");
}

// Earlier versions wrote the program's directory as the folder of the
// user's files (installed: <prefix>/bin). A folder of the program (its
// directory, the data it ships, its data and temporary directories) holds
// none of the user's files: such a key reads as not given, the documents
// folder of user-dirs.dirs (the pictures for the bitmaps), and a folder of
// the user's stays as it was.
TEST_F(Settings, FoldersOfTheProgramAreNoFoldersOfTheUsersFiles)
{
    // Paths in memory hold one byte per character, here 0xE4 for the umlaut. A \x escape takes in
    // every hex digit that follows it, so it works in these literals only because the next letter,
    // g, is none; a following a to f would need a split literal.
    const std::string home = dir + "/home", docs = home + "/Dokumente", pics = home + "/Bilder";
    const std::string temp = dir + "/tmp", mine = dir + "/Auftr\xE4ge";
    // The names go to the shell in the file system's own encoding, and the quotes keep a path with
    // blanks together. With -p, mkdir accepts folders that exist already and creates parents as
    // needed.
    for (const std::string& d : {home, home + "/.config", docs, pics, temp, mine, std::string(app_get_data_dir())})
        std::system(("mkdir -p '" + os_path_to_native(d) + "'").c_str());
    spit(home + "/.config/user-dirs.dirs",
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    // $HOME in user-dirs.dirs is resolved against this HOME, which makes the expected folder the
    // scratch Dokumente. Both variables have to be set before the first load and stay set through
    // the loop.
    EnvVar h("HOME", home.c_str()), c("XDG_CONFIG_HOME", (home + "/.config").c_str());
    // The table entry ends in a slash while the case below stores the same folder without one, so
    // the load has to recognise it in spite of the slash.
    std::snprintf(app_dir_table[DIR_TEMP], sizeof app_dir_table[DIR_TEMP], "%s/", temp.c_str());
    // Each row pairs the text in the file with the folder that the load must deliver. Only the row
    // with mine keeps its folder. The program directory appears with and without a closing slash,
    // and an empty value counts like a key that is not there.
    const struct {
        std::string stored;
        std::string read;
    } cases[] = {
        {app_get_program_dir(), docs},
        {std::string(app_get_program_dir()) + "/", docs},
        {app_get_data_dir(), docs},
        {temp, docs},
        {mine, mine},
        {"", docs},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.stored);
        const std::string text = os_path_to_native(k.stored);
        spit(path, "[Morvek]\nSPOOLDIR=" + text + "\nDOCDIR=" + text + "\nEXPDIR=" + text + "\nIMPDIR=" + text +
                       "\nBMPDIR=" + text + "\n");
        load_settings(-1);
        for (const DIRECTORY* d : {&settings_spool_dir, &settings_doc_dir, &settings_exp_dir, &app_options->imp_dir})
            EXPECT_EQ(std::string(d->path), k.read);
        // The bitmap folder has a load call of its own, and the null says that the file type is
        // not wanted.
        DIRECTORY bmp{};
        settings_load_bmpdir(&bmp, nullptr);
        // The bitmaps fall back to the pictures, not to the documents. A row that expects docs for
        // the other four folders therefore expects pics here, and mine stays mine.
        EXPECT_EQ(std::string(bmp.path), k.read == docs ? pics : k.read);
    }
}

TEST_F(Settings, ValuesOutsideTheirRangesAreCorrected)
{
    // The targets are addresses taken once, before the first load. The table works only as long as
    // plot_job() and the settings variables stay in the same place while load_settings fills them.
    struct Case {
        const char* key;
        const char* value;
        int* target;
        int want;
    } cases[] = {
        {"UNIT", "5", &settings_unit, 0},
        {"UNIT", "2", &settings_unit, 2},
        {"UNIT", "-1", &settings_unit, 0},
        {"IREFV", "3", &settings_refpoint, 1},
        {"IREFV", "0", &settings_refpoint, 0},
        {"PLOT_QUALITY", "0", &plot_job().quality, 5},
        {"PLOT_QUALITY", "12", &plot_job().quality, 9},
        {"PLOT_QUALITY", "-4", &plot_job().quality, 1},
        {"PLOT_QUALITY", "7", &plot_job().quality, 7},
        {"SHOWPREVIEW", "-2", &settings_show_preview, 1},
    };
    // Two kinds of correction show in the table. UNIT and IREFV fall back to their defaults (5
    // gives 0, 3 gives 1), while PLOT_QUALITY is drawn to the nearer end of 1 to 9 (12 gives 9, -4
    // gives 1), except that 0 gives the default 5. UNIT=-1 follows UNIT=2, so its 0 cannot be left
    // over from the row before.
    for (const auto& c : cases) {
        spit(path, std::string("[Morvek]\n") + c.key + "=" + c.value + "\n");
        load_settings(-1);
        EXPECT_EQ(*c.target, c.want) << c.key << "=" << c.value;
    }
    // Switches differ in how they take a negative number: DRAWWHITEASGRAY=-1 reads as 0, while
    // SHOWPREVIEW=-2 above reads as 1. COLORBARVISIBILE is the spelling that the load finds; the
    // default is 1, so the 0 proves that the key was read.
    spit(path, "[Morvek]\nDRAWWHITEASGRAY=-1\nLAYOUT_SIZE_SWAP=3\nCOLORBARVISIBILE=0\n");
    load_settings(-1);
    EXPECT_EQ(app_options->draw_white_as_gray, 0);
    EXPECT_EQ(app_options->layout_size_swap, 1);
    EXPECT_EQ(app_options->colorbar_visible, 0);
}

TEST_F(Settings, PlotterIdFromTheFileOrTheCaller)
{
    spit(path, "[Morvek]\nAKT_PLOTTER_ID=12\n");
    load_settings(-1);
    EXPECT_EQ(plot_job().plotter_id, 12);
    // The file still says 12. An id from the caller goes before the one in the file, and only -1
    // lets the file decide.
    load_settings(3);
    EXPECT_EQ(plot_job().plotter_id, 3);
}

TEST_F(Settings, HandWrittenFileSavedAndReadBackIdentically)
{
    // The text holds what editing by hand brings in: a comment line, the section name in lower
    // case, blanks around keys and values, CRLF line ends and a second DOCDIR, of which the first
    // counts. Names with umlauts are in UTF-8.
    spit(path, "; Morvek settings, edited by hand\r\n"
               "[morvek]\r\n"
               "  SPOOLDIR = /var/spool/morvek \r\n"
               "DOCDIR=/home/sign/Auftr\xC3\xA4ge\r\n"
               "DOCDIR=/ignored/second\r\n"
               "FONTDIR=/usr/share/morvek7/fonts\r\n"
               "IMPDIR=/home/sign/import\r\n"
               "IMPTYPE=4\r\n"
               "EXPDIR=/home/sign/export\r\n"
               "EXPTYPE=2\r\n"
               "DOC_INFOLABEL_1=Kunde\r\n"
               "DOC_INFOLABEL_8=Auftrag Nr. und mehr als zwanzig\r\n"
               "WRITE_DOUBLE_POINTS=1\r\n"
               "IMPORT_UNIT_HPGL_X=0.025000\r\n"
               "IMPORT_UNIT_HPGL_Y=0,04\r\n"
               "MARKER_SIZE=2.5\r\n"
               "LAST_TEMPLATE=/home/sign/vorlage.MOR\r\n"
               "GLOBAL_FLAGS=  17\r\n"
               "HPGL_SWAP_PR=1\r\n"
               "DRAWWHITEASGRAY=1\r\n"
               "COLORBARVISIBILE=0\r\n"
               "SHOWPREVIEW=1\r\n"
               "UNIT=1\r\n"
               "IREFV=2\r\n"
               "LINEXOR=1\r\n"
               "CREATOR=Schilder M\xC3\xBCller\r\n"
               "PS_LIMIT=12345\r\n"
               "AKT_PLOTTER_ID=4\r\n"
               "PLOT_COPYDIST_X=3.5\r\n"
               "PLOT_SEGOVERLAP_Y=1\r\n"
               "PLOT_SEGCUT_X=1\r\n"
               "PLOT_SEGMARK_ONZERO=1\r\n"
               "PLOT_QUALITY=8\r\n"
               "LEGEND_ON=1\r\n"
               "MEASURE=1\r\n"
               "PLOT_WEED_TYPE=2\r\n"
               "TAB_ID=2\r\n"
               "MRU_DOC_0=/home/sign/a.MOR\r\n"
               "\r\n"
               "[Plotter XY]\r\n"
               "BAUDRATE=9600\r\n");
    load_settings(-1);
    const GlobalOptions* o = app_options;
    EXPECT_STREQ(settings_spool_dir.path, "/var/spool/morvek");
    // The two UTF-8 bytes C3 A4 of the file become the single byte E4 in memory, and saving has to
    // turn them back.
    EXPECT_STREQ(settings_doc_dir.path, "/home/sign/Auftr\xE4ge");
    EXPECT_STREQ(app_dir_table[DIR_FONTS], "/usr/share/morvek7/fonts");
    EXPECT_STREQ(app_dir_table[DIR_SYMBOLS], "@");
    // The keys count from 1 and the array from 0, so DOC_INFOLABEL_1 lands in slot 0 and
    // DOC_INFOLABEL_8 in slot 7.
    EXPECT_STREQ(o->doc_info_label[0], "Kunde");
    EXPECT_STREQ(o->doc_info_label[7], "Auftrag Nr. und meh");  // 20 characters with the end
    EXPECT_EQ(o->import_unit_hpgl_y, 0.0);                      // "%lf" stops at the comma
    EXPECT_EQ(o->global_flags, 17);
    EXPECT_STREQ(settings_creator, "Schilder M\xFCller");
    EXPECT_EQ(settings_ps_limit, 12345);
    EXPECT_EQ(plot_job().copydist_x, 3.5);
    EXPECT_EQ(plot_job().segcut_x, 1);

    // Taken while the symbols directory is still "@". The next call replaces it, which is why the
    // comparison below leaves that last field out.
    std::string before = state();
    sys_init_data_dirs();  // as at start: the unset symbols directory gets its place
    std::string symbols = app_dir_table[DIR_SYMBOLS];
    // The save has to follow sys_init_data_dirs, so that the file receives the real symbols
    // directory and the second load can return it.
    EXPECT_EQ(save_settings(), 0);
    std::string saved = slurp(path);
    EXPECT_NE(saved.find("\r\n"), std::string::npos);             // line ends kept
    // The file came in with LEGEND_ON=1. As before and after agree on legend_on, the load must
    // have switched it off already, not only the save.
    EXPECT_NE(saved.find("LEGEND_ON=0\r\n"), std::string::npos);  // no legend file: legend off
    // The two lines are still neighbours, as in the text above: a key that exists is rewritten
    // where it stands and not moved to the end of the section.
    EXPECT_NE(saved.find("MEASURE=1\r\nPLOT_WEED_TYPE=2\r\n"), std::string::npos);
    EXPECT_NE(saved.find("TAB_ID=2\r\nMRU_DOC_0=/home/sign/a.MOR\r\n"), std::string::npos);
    // Without a plotter table no plotter is current: its section stays as it is.
    EXPECT_NE(saved.find("[Plotter XY]\r\nBAUDRATE=9600\r\n"), std::string::npos);
    EXPECT_EQ(saved.find("AKT_PLOTTER_NAME"), std::string::npos);
    EXPECT_NE(saved.find("APPLDIR="), std::string::npos);
    EXPECT_EQ(saved.find("[Morvek]"), std::string::npos);  // written into the existing section

    load_settings(-1);
    std::string after = state();
    // Cuts both texts at their last '|' and so drops the symbols directory, which is "@" in before
    // and a real path in after. This works only while state() writes that field last and the path
    // contains no '|'.
    EXPECT_EQ(after.substr(0, after.rfind('|')), before.substr(0, before.rfind('|')));
    EXPECT_EQ(std::string(app_dir_table[DIR_SYMBOLS]), symbols);

    // Saving what was read changes nothing more.
    save_settings();
    EXPECT_EQ(slurp(path), saved);
}

// The MRU rows hand the stored entries to the keepers that filled the
// slots and write what the keepers hold; without keepers they read and
// write nothing. A table handed over twice is walked once.
TEST_F(Settings, RecentListsGoThroughTheirKeepers)
{
    // Static, because the lambdas below capture nothing and can still reach static variables.
    // Statics keep their text when the test is repeated in one process, so they are cleared first.
    static std::string docs_seen, ctabs_seen;
    docs_seen.clear();
    ctabs_seen.clear();
    // The first function receives the entries at a load, the second supplies them at a save. This
    // list is passed without a length and is cleared here as nine entries; the colour table
    // functions below are given their length as n.
    settings_set_recent_docs([](const FILE_SPEC* list) { docs_seen = list[0].name; },
                             [](FILE_SPEC* list) {
                                 std::memset(list, 0, 9 * sizeof(FILE_SPEC));
                                 std::snprintf(list[0].name, sizeof list[0].name, "b.MOR");
                                 return 0;
                             });
    settings_set_recent_ctabs(
        [](FILE_SPEC* list, int n) {
            ctabs_seen = std::string(list[0].name) + "/" + std::to_string(n);
            return 0;
        },
        [](FILE_SPEC* list, int n) {
            std::snprintf(list[0].name, sizeof list[0].name, "farben.tab");
            return n;
        });
    // Handing over a table that is already registered must succeed with 0 and add nothing. The
    // count of TAB_ID in the saved file is checked for this at the end of the first half.
    ASSERT_EQ(settings_add_table(&tablet_table), 0);  // handed over already
    spit(path, "[Morvek]\nMRU_DOC_0=/home/sign/a.MOR\nMRU_CTAB_0=/home/sign/alt.tab\nTAB_ID=2\n");
    load_settings(-1);
    // The stored path is split on the way in: name holds only the last part, without /home/sign.
    EXPECT_EQ(docs_seen, "a.MOR");
    EXPECT_EQ(ctabs_seen, "alt.tab/10");
    ASSERT_EQ(save_settings(), 0);
    std::string saved = slurp(path);
    // The keeper set a name and left the directory empty, so the name alone is written, in place
    // of the full path that the file had.
    EXPECT_NE(saved.find("MRU_DOC_0=b.MOR"), std::string::npos) << saved;
    EXPECT_NE(saved.find("MRU_CTAB_0=farben.tab"), std::string::npos) << saved;
    // Searching from the front and from the back ends at the same place when TAB_ID occurs once.
    EXPECT_EQ(saved.find("TAB_ID"), saved.rfind("TAB_ID"));

    settings_set_recent_docs(nullptr, nullptr);
    settings_set_recent_ctabs(nullptr, nullptr);
    // Emptied so that the check after the load can tell whether the old keeper was still called.
    docs_seen.clear();
    spit(path, "[Morvek]\nMRU_DOC_0=/home/sign/a.MOR\n");
    load_settings(-1);
    EXPECT_EQ(docs_seen, "");
    ASSERT_EQ(save_settings(), 0);
    // Only the colour table key can prove that nothing was written, since the file already
    // contains MRU_DOC_0 from the text above.
    EXPECT_EQ(slurp(path).find("MRU_CTAB_0"), std::string::npos);
}

TEST_F(Settings, ProgramWrittenFileReadsBackIdentically)
{
    GlobalOptions* o = app_options;
    o->global_flags = 0x1234;
    o->imp_type = 3;
    // The path has blanks and an umlaut, which both have to survive the way into the file and
    // back.
    std::strcpy(o->imp_dir.path, "/home/sign/Importe f\xFCr 2026");
    std::strcpy(o->last_template, "/home/sign/t.MOR");
    o->draw_white_as_gray = 1;
    o->colorbar_visible = 0;
    std::strcpy(settings_spool_dir.path, "/var/spool/morvek7");
    std::strcpy(settings_doc_dir.path, "/home/sign/docs");
    std::strcpy(settings_exp_dir.path, "/home/sign/exp");
    std::strcpy(app_dir_table[DIR_FONTS], "/f");
    std::strcpy(app_dir_table[DIR_SYMBOLS], "/s");
    settings_exp_type = 5;
    settings_show_preview = 1;
    settings_save_preview = 1;
    settings_unit = 2;
    settings_refpoint = 0;
    // 0x80 lies outside ASCII like the umlauts and must come back as the same single byte.
    std::strcpy(settings_creator, "Werbetechnik \x80");
    plot_job().plotter_id = 9;
    plot_job().copydist_x = 2.25;
    // This needs six decimals in the file: 0.000001 reads back as it was, with five decimals it
    // would come back as 0.
    plot_job().copydist_y = 1e-6;
    plot_job().segoverlap_x = 10;
    plot_job().segoverlap_y = 0.5;
    plot_job().segcut_x = 1;
    plot_job().segcut_y = 0;
    plot_job().quality = 3;
    // Keys that are only read come back as their defaults.
    o->marker_size = 1.5;
    o->marker_doc_dist = 5;
    o->import_unit_hpgl_x = o->import_unit_hpgl_y = 0.025;
    settings_line_xor = 0;
    plot_job().segmark_onzero = 0;
    plot_job().params.measure = 2;
    // The switch survives only together with the legend file set on the next line. Without one
    // LEGEND_ON is saved as 0, as the hand-written file shows.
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
    tablet_record().settings.resolution = 0;  // only read
    // A reference is needed here: on a copy the assignments below would not reach the channel that
    // save_settings writes.
    PortChannel& tab = port_channel(PORT_CHANNEL_TABLET);
    tab.baud_index = 9;
    tab.data_bits_index = 2;
    tab.stop_bits_index = 0;
    tab.parity_index = 1;
    tab.hard_handshake = 0;
    tab.port_number = 3;
    // Set by every read.
    tablet_record().settings.configured = 1;
    tab.xon_char = 17;
    tab.xoff_char = 19;
    tab.handshake_line = 0;
    ASSERT_EQ(save_settings(), 0);
    // Taken after the save, so that anything the save itself settles in the records belongs to the
    // expected text.
    std::string want = state();

    // Forget everything, then read it back.
    app_open_settings();
    std::memset(app_dir_table, 0, sizeof app_dir_table);
    settings_spool_dir.path[0] = settings_doc_dir.path[0] = settings_exp_dir.path[0] = settings_creator[0] = 0;
    // None of these five was saved as -7, so a key that does not come back shows up in the
    // comparison.
    settings_exp_type = settings_show_preview = settings_save_preview = settings_unit = settings_refpoint = -7;
    // The reset has to come before the -7 values, or it could wipe them out again.
    plot_job_reset();
    plot_job().copydist_x = plot_job().copydist_y = plot_job().segoverlap_x = plot_job().segoverlap_y = -7;
    plot_job().quality = -7;
    tablet_record().settings = TabletSettings{};
    port_channel(PORT_CHANNEL_TABLET) = PortChannel{};
    // With -1 the plotter id 9 has to come from the file.
    load_settings(-1);
    app_options->file_port = 0;  // set by the read; not part of what was saved
    std::string got = state();
    EXPECT_EQ(got, want);
}

TEST_F(Settings, DirectoriesOffRemovableMediaAreWrittenAsTheyAre)
{
    // The answer is no for a plain directory, for the mount of a virtual file system and for a
    // path that does not exist.
    EXPECT_FALSE(os_path_on_removable_media(dir.c_str()));
    EXPECT_FALSE(os_path_on_removable_media("/proc"));
    EXPECT_FALSE(os_path_on_removable_media("/no/such/dir"));
    DIRECTORY bmp{};
    std::strcpy(bmp.path, dir.c_str());
    // The save gets the caller's record and leaves the path in it alone; the next check relies on
    // this.
    EXPECT_EQ(settings_save_bmpdir(&bmp, 4), 0);
    EXPECT_STREQ(bmp.path, dir.c_str());
    DIRECTORY got{};
    // Starts at -1, a type that was not saved, so the 4 below must come from the load.
    int type = -1;
    EXPECT_EQ(settings_load_bmpdir(&got, &type), 0);
    EXPECT_STREQ(got.path, dir.c_str());
    EXPECT_EQ(type, 4);

    // An empty directory is stored as the save directory, a folder of the
    // program's own data: it is read as no folder of the user's files.
    bmp.path[0] = 0;
    std::system(("mkdir -p '" + os_path_to_native(app_get_data_dir()) + "'").c_str());
    settings_save_bmpdir(&bmp, 0);
    char stored[512] = "";
    // Reads the key directly, because settings_load_bmpdir would replace the save directory with
    // the pictures folder and hide what was stored.
    ini_read_string("Morvek", "BMPDIR", stored, sizeof stored, "");
    EXPECT_STREQ(stored, app_get_save_dir());
    // got still holds the scratch directory from the first load, so the pictures folder checked
    // next has to be written over it.
    settings_load_bmpdir(&got, &type);
    EXPECT_EQ(std::string(got.path), os_pictures_dir());
}

// Before a bitmap directory was used, the bitmap file choice starts in the
// user's pictures (the folder that user-dirs.dirs names), without them at
// home, never in the program's own directory; a used one is kept.
TEST_F(Settings, TheBitmapChoiceStartsInThePictures)
{
    const std::string home = dir + "/home", config = dir + "/config", pictures = home + "/Fotos";
    // home stands before pictures in the list because it is the parent folder.
    for (const std::string& d : {home, config, pictures}) ASSERT_EQ(os_mkdir(d.c_str(), 0700), 0);
    EnvVar h("HOME", home.c_str()), c("XDG_CONFIG_HOME", config.c_str());
    DIRECTORY got{};
    int type = -1;
    // No user-dirs.dirs exists yet, so this load falls back to HOME itself, and the type is 0.
    settings_load_bmpdir(&got, &type);
    EXPECT_EQ(std::string(got.path), home);
    EXPECT_EQ(type, 0);
    // The stream is a temporary that closes at the end of the statement, so the whole file is on
    // disk before the next load reads it.
    std::ofstream(config + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                 "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n";
    // The same call now gives another folder, so the lookup may not hold on to its earlier answer.
    settings_load_bmpdir(&got, &type);
    EXPECT_EQ(std::string(got.path), pictures);
    DIRECTORY used{};
    std::snprintf(used.path, sizeof used.path, "%s", dir.c_str());
    // Once a folder is stored it goes before the pictures folder, although user-dirs.dirs still
    // names one.
    settings_save_bmpdir(&used, 3);
    settings_load_bmpdir(&got, &type);
    EXPECT_EQ(std::string(got.path), dir);
    EXPECT_EQ(type, 3);
}

// No load runs here: the texts are in place after SetUp. Some are printf formats whose arguments
// must fit, a long for "%ld Punkte" and an int for "%d Objekte".
TEST_F(Settings, OptionTextsFromTheStringTable)
{
    const GlobalOptions* o = app_options;
    EXPECT_STREQ(o->kind_names[0], "Rahmen");
    EXPECT_STREQ(o->kind_names[3], "%ld Punkte");
    EXPECT_STREQ(o->kind_names[6], "%d Objekte");
    EXPECT_STREQ(o->unit_suffix[0], " mm");
    EXPECT_STREQ(o->unit_suffix[1], " \"");
    EXPECT_STREQ(o->unit_format[1], "%.1f");
    EXPECT_STREQ(o->doc_ext, "MOR");
    EXPECT_STREQ(o->text_ext, "MOX");
}
