// Colour tables: the .CTB and .PAL readers and writers, loading and saving
// files, the recent list.
#include "colour/ctab.h"
#include "core/arry.h"
#include "core/ini.h"
#include "core/mru.h"
#include "core/sysutil.h"
#include "platform/toolkit/headless.h"
#include "../support/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Tests colour tables from text to file and back. Text goes through ctab_read_text into the
// fixture's table and is checked colour by colour, while ctab_write_text and ctab_save turn the
// table back into text or a file. Later tests cover the recent list, the file dialogs and the
// numbered host requests. Files are written to a scratch directory made for each test, and the
// stored samples under this path are only read. A table that is loaded has to be freed before it
// can be loaded again.
const std::string kData = std::string(MORVEK_TEST_DATA) + "/colour/";

class Ctab : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The toolkit comes first, then arrays, lists and tables. TearDown runs the other way and
        // frees the table before anything else, since its colours live in an array of the module
        // that is closed later.
        xvt_headless_open();
        arry_init_module();
        list_mru_init();
        ASSERT_EQ(ctab_init(), 0);
        dir = test_files::make_scratch_dir("ctab");
    }
    void TearDown() override
    {
        ctab_free(&table);
        EXPECT_EQ(ctab_exit(), 0);
        list_mru_exit();
        arry_cleanup_module();
        xvt_headless_close();
        test_files::remove_scratch_dir(dir);
    }
    // Only converts the path, so it also serves for files that do not exist yet or never will.
    FILE_SPEC spec(const std::string& path)
    {
        FILE_SPEC fs{};
        xvt_fsys_convert_str_to_fspec(path.c_str(), &fs);
        return fs;
    }
    // Reads text as a table of the given file name.
    void read(const std::string& text, bool pal, const char* file_name = "t.ctb")
    {
        // Freeing and zeroing first lets one test read several texts in turn, with nothing of the
        // previous table left in the fields.
        ctab_free(&table);
        std::memset(&table, 0, sizeof table);
        ASSERT_EQ(ctab_read_text(&table, text.data(), text.size(), file_name, pal), 0);
    }
    // Hands back a copy of the record. The packed colour and the name are optional results, so
    // null is passed for both. Changing the copy leaves the table as it was.
    ColorSpec colour(int i)
    {
        ColorSpec s{};
        EXPECT_EQ(ctab_get_color(&table, i, &s, nullptr, nullptr), 0);
        return s;
    }
    ColorTable table{};
    std::string dir;
};

TEST_F(Ctab, FixturesReadAndWriteBackByteForByte)
{
    // One sample for each format. The extension decides which reader and writer are used, so the
    // output keeps the sample's name.
    for (const char* name : {"vinyl.ctb", "paints.pal"}) {
        SCOPED_TRACE(name);
        std::memset(&table, 0, sizeof table);
        FILE_SPEC fs = spec(kData + name);
        ASSERT_EQ(ctab_load(&table, &fs), 0);
        EXPECT_GT(ctab_count(&table), 2);
        FILE_SPEC out = spec(dir + "/" + name);
        ASSERT_EQ(ctab_save(&table, &out, 0), 0);
        EXPECT_EQ(test_files::slurp(dir + "/" + name), test_files::slurp(kData + name));
        ctab_free(&table);
    }
}

TEST_F(Ctab, CtbFieldsAndSource)
{
    // Five fields are the least a colour needs, and they give model 1 and value 0. A sixth sets
    // the model and the value becomes 100, while a seventh gives the value itself. The source in
    // the eighth field is replaced by the name of the file being read. In the last line x reads as
    // 0, +3 as 3, and the number too large for 32 bits stops at INT32_MAX. Ten colours are
    // announced, but the table ends with the four that were found.
    read("Tab\r\n10\r\n"
         "Fuenf,1,2,3,4\r\n"
         "Sechs,5,6,7,8,2\r\n"
         "Acht,9,10,11,12,2,55,TABName:fremd.ctb\r\n"
         "Vier,1,2,3\r\n"
         "\r\n"
         "Zahl,x,-7,+3,99999999999\r\n",
         false, "eigen.ctb");
    EXPECT_STREQ(table.name, "Tab");
    ASSERT_EQ(ctab_count(&table), 4) << "the four-field line is skipped";
    struct Want {
        const char* name;
        int32_t c, m, y, k, model, value;
    } want[] = {
        {"Fuenf", 1, 2, 3, 4, 1, 0},
        {"Sechs", 5, 6, 7, 8, 2, 100},
        {"Acht", 9, 10, 11, 12, 2, 55},
        {"Zahl", 0, -7, 3, INT32_MAX, 1, 0},
    };
    for (int i = 0; i < 4; ++i) {
        ColorSpec s = colour(i);
        SCOPED_TRACE(want[i].name);
        EXPECT_STREQ(s.name, want[i].name);
        EXPECT_EQ(+s.c, want[i].c);
        EXPECT_EQ(+s.m, want[i].m);
        EXPECT_EQ(+s.y, want[i].y);
        EXPECT_EQ(+s.k, want[i].k);
        EXPECT_EQ(+s.model, want[i].model);
        EXPECT_EQ(+s.value, want[i].value);
        EXPECT_STREQ(s.source, "TABName:eigen.ctb");
    }
}

TEST_F(Ctab, CtbAnnouncedCount)
{
    // The announced count is an upper limit, so the result is the smaller of that count and the
    // colours present. Text that is no number sets no limit, and a negative number lets nothing
    // in. A heading with Type does not use up the count: with 2 announced and three lines
    // following, A and B are both read. With 2 announced and just two lines following, Typenschild
    // is a colour.
    struct Case {
        const char* what;
        std::string text;
        int want;
    } cases[] = {
        {"five announced, three there", test_files::slurp(kData + "short.ctb"), 3},
        {"fewer announced than there", "T\n2\nA,1,1,1,1\nB,1,1,1,1\nC,1,1,1,1\n", 2},
        {"hexadecimal", "T\n0x2\nA,1,1,1,1\nB,1,1,1,1\nC,1,1,1,1\n", 2},
        {"no number: up to the end", "T\nviele\nA,1,1,1,1\nB,1,1,1,1\nC,1,1,1,1\n", 3},
        {"huge count", "T\n0x7fffffff\nA,1,1,1,1\nB,1,1,1,1\n", 2},
        {"negative count", "T\n-5\nA,1,1,1,1\n", 0},
        {"a Type line is skipped", "T\n2\nName,Type,C,M,Y,K\nA,1,1,1,1\nB,1,1,1,1\n", 2},
        {"a third line without Type is a colour", "T\n2\nA,1,1,1,1\nB,1,1,1,1\n", 2},
        {"a colour naming Type as the only lines announced", "T\n2\nTypenschild,1,1,1,1\nB,1,1,1,1\n", 2},
        {"a Type heading without a count", "T\nx\nName,Type,C,M,Y,K\nA,1,1,1,1\n", 1},
        {"empty file", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        read(c.text, false);
        EXPECT_EQ(ctab_count(&table), c.want);
    }
}

TEST_F(Ctab, LongNamesAreCutToTheRecord)
{
    std::string longname(300, 'N');
    read(longname + "\r\n1\r\n" + std::string(60, 'x') + ",1,2,3,4\r\n", false, std::string(80, 'f').c_str());
    EXPECT_EQ(std::strlen(table.name), size_t(CTAB_LINE_MAX)) << "the first line is read up to 253 characters";
    // the rest of the long line is passed over: line 2 still gives the count
    ASSERT_EQ(ctab_count(&table), 1);
    ColorSpec s = colour(0);
    // strnlen stops at the field's size, so a field without its closing zero would give the full
    // size and fail the check instead of running on. The name field holds 35 bytes, which leaves
    // 34 of the 60 characters. The source is cut in the same way.
    EXPECT_EQ(strnlen(s.name, sizeof s.name), size_t(COLORSPEC_NAME_SIZE - 1));
    EXPECT_EQ(strnlen(s.source, sizeof s.source), size_t(COLORSPEC_SOURCE_SIZE - 1));
    // The fourth number still arrives, so cutting the name does not shift the fields behind it.
    EXPECT_EQ(+s.k, 4);
}

TEST_F(Ctab, ATableNamedTypeKeepsItsFirstColourWhenReadBack)
{
    // Each colour is written with its source, so the first colour line contains the word Type
    // through the file name Types.ctb. Taken for a heading, it would cost the table colour A.
    read("T\r\n2\r\nA,1,2,3,4\r\nB,5,6,7,8\r\n", false, "Types.ctb");
    const std::string text = ctab_write_text(&table, false);
    ASSERT_NE(text.find("TABName:Types.ctb"), std::string::npos);
    read(text, false, "Types.ctb");
    ASSERT_EQ(ctab_count(&table), 2);
    EXPECT_STREQ(colour(0).name, "A");
}

TEST_F(Ctab, CommasInNamesAreWrittenAsUnderscores)
{
    read("T\r\n1\r\nA,1,2,3,4\r\n", false);
    ColorSpec s = colour(0);
    // A comma separates fields. Written as it stands, the name would end at Rot and " matt" would
    // land in the cyan field, moving each number one place on.
    std::strcpy(s.name, "Rot, matt");
    // colour() gave a copy, so the changed record has to be put back into the array before
    // writing.
    arry_set(table.colors, 0, &s);
    std::string text = ctab_write_text(&table, false);
    EXPECT_EQ(text, "T\r\n1\r\nRot_ matt,1,2,3,4,1,0,TABName:t.ctb\r\n");
    read(text, false);
    EXPECT_STREQ(colour(0).name, "Rot_ matt");
}

TEST_F(Ctab, PalLines)
{
    // The name runs to the closing quote, and the opening one may be missing. Blanks, tabs and a
    // stray quote before the numbers are passed over, so the third line still gives 5, 6, 7 and 8.
    // The comment line, the name that is never closed, the line with three numbers and the empty
    // line give no colour.
    read("; Kopf\r\n"
         "\"Gelb\"   0 10 100 0\r\n"
         "ohne Anfang\" \t\"5\t6 7 8\r\n"
         "\"ohne Ende 1 2 3 4\r\n"
         "\"Drei\" 1 2 3\r\n"
         "\r\n",
         true, "farben.PAL");
    EXPECT_STREQ(table.name, "farben.PAL");
    ASSERT_EQ(ctab_count(&table), 2);
    ColorSpec a = colour(0), b = colour(1);
    EXPECT_STREQ(a.name, "Gelb");
    EXPECT_EQ(+a.m, 10);
    EXPECT_EQ(+a.y, 100);
    // A .PAL colour carries no model and no source, unlike one read from a .CTB file, and the
    // table takes its name from the file.
    EXPECT_EQ(+a.model, 0);
    EXPECT_EQ(a.source[0], 0);
    EXPECT_STREQ(b.name, "ohne Anfang");
    EXPECT_EQ(+b.c, 5);
    EXPECT_EQ(+b.k, 8);
}

TEST_F(Ctab, PalReadsAtMostAThousandColours)
{
    std::string text;
    for (int i = 0; i < 1200; ++i) text += "\"F" + std::to_string(i) + "\" 1 2 3 4\r\n";
    read(text, true);
    EXPECT_EQ(ctab_count(&table), 1000);
    // The first thousand are kept and the rest dropped, so the last index is 999 and holds F999.
    EXPECT_STREQ(colour(999).name, "F999");
}

TEST_F(Ctab, PalLayoutKeepsItsColumns)
{
    read("T\r\n3\r\n"
         "Kurz,1,22,100,0\r\n" +
             std::string(34, 'L') +
             ",5,6,7,8\r\n"
             "Gross,1000,-100,0,0\r\n",
         false);
    std::string text = ctab_write_text(&table, true);
    // Each line has 35 characters for the quoted name, 15 for four numbers of width three with a
    // blank between them, and 2 for the line end, which makes 52.
    ASSERT_EQ(text.size(), 3u * 52);
    for (int i = 0; i < 3; ++i) {
        std::string line = text.substr(size_t(i) * 52, 52);
        SCOPED_TRACE(line);
        EXPECT_EQ(line.substr(50), "\r\n");
        EXPECT_EQ(line[0], '"');
        // With the opening quote at 0 and 33 letters after it, the closing quote falls on 34, the
        // last place of the name column. A shorter name leaves a blank there.
        EXPECT_EQ(line[34], i == 1 ? '"' : ' ') << "a long name is cut to 33 characters";
    }
    EXPECT_EQ(text.substr(0, 52), "\"Kurz\"                               1  22 100   0\r\n");
    // The third line starts at 104 and its numbers 35 further on. Width three has room for 999 and
    // -99, so 1000 and -100 are held to these limits and the columns stay in place.
    EXPECT_EQ(text.substr(104 + 35, 15), "999 -99   0   0");
    read(text, true);
    EXPECT_EQ(colour(1).name, std::string(33, 'L'));
    EXPECT_EQ(+colour(1).k, 8);
}

TEST_F(Ctab, PalIsChosenByNameWithoutRegardToCase)
{
    read("T\r\n1\r\nA,1,2,3,4\r\n", false);
    for (const char* name : {"a.pal", "b.PAL", "c.Pal"}) {
        FILE_SPEC fs = spec(dir + "/" + name);
        ASSERT_EQ(ctab_save(&table, &fs, 0), 0);
        // 52 bytes are exactly one .PAL line. The same table as .CTB text would take 35 bytes, so
        // the size alone tells which writer ran.
        EXPECT_EQ(test_files::slurp(dir + "/" + name).size(), 52u) << name;
    }
    FILE_SPEC fs = spec(dir + "/c.Pal");
    ColorTable back{};
    ASSERT_EQ(ctab_load(&back, &fs), 0);
    EXPECT_EQ(ctab_count(&back), 1);
    EXPECT_STREQ(back.name, "c.Pal");
    ctab_free(&back);
}

TEST_F(Ctab, LoadAndSaveResults)
{
    FILE_SPEC fs = spec(kData + "vinyl.ctb");
    EXPECT_EQ(ctab_load(nullptr, &fs), -1);
    FILE_SPEC unnamed = fs;
    unnamed.name[0] = 0;
    EXPECT_EQ(ctab_load(&table, &unnamed), -4);
    FILE_SPEC missing = spec(dir + "/fehlt.ctb");
    EXPECT_EQ(ctab_load(&table, &missing), -1);
    // An unloaded table counts as -1, which keeps it apart from a loaded table without colours,
    // whose count is 0.
    EXPECT_EQ(ctab_count(&table), -1) << "a failed load leaves the table unloaded";
    ASSERT_EQ(ctab_load(&table, &fs), 0);
    // Loading and creating both refuse a table that is already in use, so its colours are not lost
    // by overwriting.
    EXPECT_EQ(ctab_load(&table, &fs), -2);
    EXPECT_EQ(ctab_new(&table), -2);
    ColorTable empty{};
    // The target here is the stored sample itself, so the refusal has to come before anything is
    // written.
    EXPECT_EQ(ctab_save(&empty, &fs, 0), -2);
    ColorSpec probe{};
    std::strcpy(probe.name, "ENZIANBLAU");
    // Only the name is filled in the probe, so the search goes by name. It returns the index of
    // the colour, or -1 when there is none.
    EXPECT_EQ(ctab_find_color(&table, &probe), 1);
    std::strcpy(probe.name, "Lila");
    EXPECT_EQ(ctab_find_color(&table, &probe), -1);
    EXPECT_EQ(ctab_find_color(&empty, &probe), -3);
    EXPECT_EQ(ctab_get_color(&table, 4, nullptr, nullptr, nullptr), -20);
    int32_t packed = 0;
    char name[COLORSPEC_NAME_SIZE];
    EXPECT_EQ(ctab_get_color(&table, 2, nullptr, &packed, name), 0);
    EXPECT_EQ(packed, 0xFFFFFF);
    EXPECT_STREQ(name, "Weiss RGB");
}

TEST_F(Ctab, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    const std::string path = dir + "/alt.ctb";
    test_files::spit(path, "Alt\r\n0\r\n");
    FILE_SPEC fs = spec(kData + "vinyl.ctb");
    ASSERT_EQ(ctab_load(&table, &fs), 0);
    FILE_SPEC out = spec(path);
    // A write cut short by the file-size limit, in a child process.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Going past the limit raises this signal, which would end the child. Ignored, it lets the
        // write fail with an error that ctab_save can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{};
        lim.rlim_cur = lim.rlim_max = 64;
        // A separate exit code keeps a limit that could not be set apart from a save that gave the
        // wrong result, which ends with 1.
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(90);
        xvt_headless_clear_shown();
        int r = ctab_save(&table, &out, 0);
        bool said = !xvt_headless_shown().empty() && xvt_headless_shown().back().kind == SHOWN_ERROR &&
                    xvt_headless_shown().back().text.find("alt.ctb") != std::string::npos;
        // _exit skips the exit handlers and buffered output inherited from the test process, which
        // would otherwise run or appear twice.
        _exit(r == -1 && said ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code has a meaning only if the child ended by itself and not through a signal, so
    // this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "-1 and an error naming the file";
    EXPECT_EQ(test_files::slurp(path), "Alt\r\n0\r\n");
    // A directory that does not exist
    FILE_SPEC nowhere = spec(dir + "/fehlt/neu.ctb");
    EXPECT_EQ(ctab_save(&table, &nowhere, 0), -1);
}

TEST_F(Ctab, SaveQuestion)
{
    FILE_SPEC fs = spec(kData + "vinyl.ctb");
    ASSERT_EQ(ctab_load(&table, &fs), 0);
    FILE_SPEC out = spec(dir + "/neu.ctb");
    xvt_headless_push_answer(2);
    EXPECT_EQ(ctab_save(&table, &out, 1), 1) << "Verwerfen";
    xvt_headless_push_answer(3);
    EXPECT_EQ(ctab_save(&table, &out, 1), -1) << "Abbrechen";
    // Checked before the third answer, because discarding and cancelling must both leave the disk
    // untouched.
    EXPECT_FALSE(test_files::exists(dir + "/neu.ctb"));
    xvt_headless_push_answer(1);
    EXPECT_EQ(ctab_save(&table, &out, 1), 0) << "Sichern";
    EXPECT_TRUE(test_files::exists(dir + "/neu.ctb"));
    ASSERT_GE(xvt_headless_shown().size(), 3u);
    EXPECT_NE(xvt_headless_shown().back().text.find("'neu.ctb'"), std::string::npos);
    // without a name the save dialog comes first; cancelling it cancels
    FILE_SPEC unnamed{};
    // The answer that would save is queued as well, yet the last thing shown is not a question.
    // The cancelled file dialog therefore ends the save before the question is reached.
    xvt_headless_push_answer(1);
    xvt_headless_push_file(nullptr);
    EXPECT_EQ(ctab_save(&table, &unnamed, 1), -1);
    EXPECT_NE(xvt_headless_shown().back().kind, SHOWN_ASK);
}

TEST_F(Ctab, RecentList)
{
    FILE_SPEC x = spec(dir + "/x.ctb"), y = spec(dir + "/y.ctb"), z = spec(dir + "/z.ctb");
    // The second x is dropped and the first keeps its place, leaving x and y. The caller's array
    // is tidied along with the list, which is why its third name is checked.
    FILE_SPEC list[CTAB_RECENT_MAX] = {x, y, x};
    ASSERT_EQ(ctab_recent_set(list, CTAB_RECENT_MAX), 0);
    EXPECT_STREQ(list[2].name, "") << "the names behind the kept entries are cleared";
    FILE_SPEC got[CTAB_RECENT_MAX];
    ASSERT_EQ(ctab_recent_get(got, CTAB_RECENT_MAX), 2);
    EXPECT_STREQ(got[0].name, "x.ctb");
    EXPECT_STREQ(got[1].name, "y.ctb");

    // A file already listed moves to the front instead of appearing twice: x, y becomes y, x, and
    // adding z gives z, y, x.
    ASSERT_EQ(ctab_recent_add(&y), 0);
    ASSERT_EQ(ctab_recent_add(&z), 0);
    // Room for one entry gives the newest one and a result of 1, though three are stored.
    ASSERT_EQ(ctab_recent_get(got, 1), 1);
    EXPECT_STREQ(got[0].name, "z.ctb");
    ASSERT_EQ(ctab_recent_get(got, CTAB_RECENT_MAX), 3);
    EXPECT_STREQ(got[1].name, "y.ctb");
    EXPECT_STREQ(got[2].name, "x.ctb");

    // Twelve more names overrun the list. The oldest fall out at the end, and t11, added last,
    // stands first.
    for (int i = 0; i < 12; ++i) {
        FILE_SPEC f = spec(dir + "/t" + std::to_string(i) + ".ctb");
        ctab_recent_add(&f);
    }
    ASSERT_EQ(ctab_recent_get(got, 20), CTAB_RECENT_MAX);
    EXPECT_STREQ(got[0].name, "t11.ctb");

    FILE_SPEC none[CTAB_RECENT_MAX] = {};
    EXPECT_EQ(ctab_recent_set(none, CTAB_RECENT_MAX), 0);
    EXPECT_EQ(ctab_recent_get(got, 20), CTAB_RECENT_MAX) << "an empty list leaves the list alone";
    FILE_SPEC unnamed{};
    EXPECT_EQ(ctab_recent_add(&unnamed), -1);
}

TEST_F(Ctab, FileDialogsStartInTheTableDirectoryAndRememberIt)
{
    // The dialogs store their directory in this settings file, so it is set before the first one
    // opens and released at the end.
    ini_set_file((dir + "/morvek.ini").c_str());
    test_files::make_dir(dir + "/farben");
    test_files::spit(dir + "/farben/a.ctb", "A\r\n0\r\n");
    FILE_SPEC fs{};
    xvt_headless_push_file((dir + "/farben/a.ctb").c_str());
    ASSERT_EQ(ctab_choose_open_file(&fs), 1);
    EXPECT_STREQ(fs.name, "a.ctb");
    ASSERT_FALSE(xvt_headless_shown().empty());
    // This refers into the list of shown items, which grows with the next dialog, so open is used
    // only before that.
    const XvtShown& open = xvt_headless_shown().back();
    EXPECT_EQ(open.kind, SHOWN_FILE_OPEN);
    ASSERT_EQ(open.filters.size(), 3u);
    EXPECT_EQ(open.filters[1], "Corel-Tabellen (*.PAL)|*.pal");
    DIRECTORY remembered{};
    ini_read_dir("Morvek", "COLTABDIR", &remembered, nullptr);
    EXPECT_EQ(std::string(remembered.path), dir + "/farben");

    // A new name starts in the remembered directory; the save dialog
    // proposes the table's own file, extension and all.
    FILE_SPEC fresh{};
    xvt_headless_push_file(nullptr);
    EXPECT_EQ(ctab_choose_open_file(&fresh), 0);
    EXPECT_NE(xvt_headless_shown().back().start.find(dir + "/farben"), std::string::npos);
    // A copy of the opened file's spec, so the save dialog has a name to propose and fs stays as
    // it was.
    FILE_SPEC save = fs;
    xvt_headless_push_file((dir + "/farben/b.pal").c_str());
    ASSERT_EQ(ctab_choose_save_file(&save), 1);
    EXPECT_STREQ(save.name, "b.pal");
    EXPECT_EQ(xvt_headless_shown().back().kind, SHOWN_FILE_SAVE);
    EXPECT_EQ(xvt_headless_shown().back().filters.size(), 2u);
    EXPECT_NE(xvt_headless_shown().back().start.find(dir + "/farben/a.ctb"), std::string::npos);
    ini_free_file();
}

// The name typed into the save dialog gets the extension of its type:
// kept when it has one of a table's, else the chosen filter's; nothing
// before its last '.' is cut. A name that changed here and names a file
// that exists is asked about again ("Nein" keeps the file and the table's
// name).
TEST_F(Ctab, SavedTablesKeepTheirExtension)
{
    test_files::make_dir(dir + "/t");
    test_files::spit(dir + "/t/da.ctb", "A\r\n0\r\n");
    struct Case {
        const char* typed;
        int filter;
        int answer;  // to the question about the existing file, 0 for none
        const char* saved;
    } cases[] = {
        {"farben2", 0, 0, "farben2.ctb"},
        {"farben2", CTAB_FILTER_PAL, 0, "farben2.pal"},
        {"farben2.", 0, 0, "farben2.ctb"},
        {"Folien.2024", 0, 0, "Folien.2024.ctb"},
        {"paints.PAL", 0, 0, "paints.PAL"},
        {"tabelle.CTB", CTAB_FILTER_PAL, 0, "tabelle.CTB"},
        {"da", 0, 1, "da.ctb"},
        {"da", 0, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " filter " + std::to_string(c.filter));
        xvt_headless_clear_shown();
        // Each case starts from alt.ctb, so a refused choice can be recognised by this name still
        // being there.
        FILE_SPEC save = spec(dir + "/t/alt.ctb");
        const int filter = c.filter;
        // Sets the type as a user would in the open dialog. The name comes from the path pushed
        // next, and the two together decide the extension.
        xvt_headless_push_chooser_play([filter](XvtFileChooser& fc) { fc.filter_index = filter; });
        xvt_headless_push_file((dir + "/t/" + c.typed).c_str());
        // The question's "Ja" (1) or "Nein" (2), wherever the box puts it.
        const char* answer = c.answer == 1 ? "Ja" : "Nein";
        // A step is queued only where the question is expected. The check that no steps are left
        // then proves that it was answered.
        if (c.answer)
            xvt_headless_push_step([answer](WINDOW dlg) {
                for (int id : {1, 2}) {
                    char title[32] = "";
                    xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), title, sizeof title);
                    if (std::strcmp(title, answer) == 0) return xvt_headless_click_id(dlg, id);
                }
            });
        const int chosen = ctab_choose_save_file(&save);
        bool asked = false;
        for (const XvtShown& shown : xvt_headless_shown())
            asked = asked || (shown.kind == SHOWN_DIALOG && shown.text.find("da.ctb") != std::string::npos);
        EXPECT_EQ(asked, c.answer != 0);
        EXPECT_EQ(xvt_headless_steps_left(), 0);
        // A null name stands for the refused case: the result is 0, as when the dialog is
        // cancelled, and the spec is not touched.
        if (!c.saved) {
            EXPECT_EQ(chosen, 0);
            EXPECT_STREQ(save.name, "alt.ctb");
            continue;
        }
        ASSERT_EQ(chosen, 1);
        EXPECT_STREQ(save.name, c.saved);
        EXPECT_EQ(sys_spec_path(&save), dir + "/t/" + c.saved);
    }
}

TEST_F(Ctab, HostRequests)
{
    FILE_SPEC fs = spec(kData + "paints.pal");
    ColorTable* t = nullptr;
    // The request loads the file into a table of its own and hands back the pointer, which the
    // requests up to 0xE03 take as their first argument.
    ASSERT_EQ(ctab_host_request(0xE01, &fs, &t), 0);
    ASSERT_NE(t, nullptr);
    char name[CTAB_NAME_SIZE];
    EXPECT_EQ(ctab_host_request(0xE04, t, name), 0);
    EXPECT_STREQ(name, "paints.pal");
    ArryHeader* colours = nullptr;
    EXPECT_EQ(ctab_host_request(0xE05, t, &colours), 0);
    EXPECT_EQ(arry_count(colours), 3);
    FILE_SPEC back{};
    EXPECT_EQ(ctab_host_request(0xE06, t, &back), 0);
    EXPECT_STREQ(back.name, "paints.pal");
    FILE_SPEC out = spec(dir + "/kopie.pal");
    EXPECT_EQ(ctab_host_request(0xE02, t, &out), 0);
    EXPECT_EQ(test_files::slurp(dir + "/kopie.pal"), test_files::slurp(kData + "paints.pal"));
    EXPECT_EQ(ctab_host_request(0xE03, t, nullptr), 0);
    FILE_SPEC missing = spec(dir + "/fehlt.ctb");
    EXPECT_EQ(ctab_host_request(0xE01, &missing, &t), -1);
    // t still held the old pointer before this call, so null here shows that a failed load clears
    // the result.
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(ctab_host_request(0xE09, &fs, nullptr), 0);
    FILE_SPEC got[CTAB_RECENT_MAX];
    // The room in the array goes in through n. The result is the number of files, here the one
    // added by 0xE09.
    int n = CTAB_RECENT_MAX;
    EXPECT_EQ(ctab_host_request(0xE0A, got, &n), 1);
    EXPECT_EQ(ctab_host_request(0xE0C, nullptr, nullptr), -1);
}

}  // namespace
