/*
 * Checks the settings-file functions against real files in a scratch directory, by what they
 * return and by the bytes they leave on disk. Most cases put a file in place with spit, read or
 * write through the ini calls and fetch the result with slurp. Text crosses two encodings on the
 * way: callers use Windows-1252, while the saved file is UTF-8. The current file is state shared
 * by the calls, so the fixture sets it before a test and closes it afterwards. The key-table part
 * at the end moves values between such a file and variables at file scope.
 */
#include "core/ini.h"

#include "core/appinfo.h"

#include "core_fixture.h"
#include "../support/need_tool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace core_test;

class Ini : public ScratchTest {
  protected:
    void SetUp() override
    {
        // A fatal failure inside make_scratch returns from that helper alone. The macro makes
        // SetUp stop too, so no test runs without its directory.
        ASSERT_NO_FATAL_FAILURE(make_scratch("ini"));
        ASSERT_EQ(ini_set_file(path.c_str()), 0);
    }
    void TearDown() override
    {
        // Closing comes before the removal because it writes out a batch that is still open, and
        // for that the directory must exist.
        ini_close();
        remove_scratch();
    }
    // The default NONE tells a missing key from an empty value, which comes back as "". The call
    // must return 0 even when the default is used, so this helper does not suit reads after
    // ini_close, which return -10.
    std::string read(const char* section, const char* key, const char* def = "NONE")
    {
        char buf[300];
        EXPECT_EQ(ini_read_string(section, key, buf, sizeof buf, def), 0);
        return buf;
    }
};

}  // namespace

TEST_F(Ini, HandWrittenFileReadsAsAProfile)
{
    // The byte order mark sits directly before the first comment line and must not spoil what
    // follows. The orphan line stands before any section header, so no section may claim it.
    spit(path,
         "\xEF\xBB\xBF; settings of the shop PC\r\n"
         "orphan=not in a section\r\n"
         "[Morvek]\r\n"
         "  UNIT =  2  \r\n"
         "unit=1\r\n"                             // a second line of the same key: the first counts
         "DocDir=/home/sign/Auftr\xC3\xA4ge\r\n"  // UTF-8 on disk
         "; PS_LIMIT=5\r\n"
         "no equals sign here\r\n"
         "\tCREATOR\t=\tAtelier M\xC3\xBCller\t\r\n"
         "QUOTED=\"  padded  \"\r\n"
         "SINGLE='x'\r\n"
         "HALF=\"open\r\n"
         "EMPTY=\r\n"
         "EQ=a=b\r\n"
         "\r\n"
         "[ plotter one ]\r\n"
         "BAUDRATE=9600\r\n"
         "[MORVEK]\r\n"  // the same section again: the first counts
         "LATE=1\r\n"
         "UNIT=0\r\n");
    // NONE in the last column means the key must not be found. UTF-8 bytes C3 A4 on disk come back
    // as the single byte E4. Blanks around names and values go, but those inside quotes stay, and
    // quotes are taken off only as a pair, so HALF keeps its opening one. LATE is in the file but
    // under the repeated section, which is ignored.
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    } cases[] = {
        {"Morvek", "UNIT", "2"},
        {"morvek", "Unit", "2"},
        {"Morvek", "DOCDIR", "/home/sign/Auftr\xE4ge"},
        {"Morvek", "CREATOR", "Atelier M\xFCller"},
        {"Morvek", "PS_LIMIT", "NONE"},
        {"Morvek", "no equals sign here", "NONE"},
        {"Morvek", "QUOTED", "  padded  "},
        {"Morvek", "SINGLE", "x"},
        {"Morvek", "HALF", "\"open"},
        {"Morvek", "EMPTY", ""},
        {"Morvek", "EQ", "a=b"},
        {"Morvek", "orphan", "NONE"},
        {"Morvek", "LATE", "NONE"},
        {"plotter one", "baudrate", "9600"},
        {"Nowhere", "UNIT", "NONE"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.section, c.key), c.want) << c.section << "/" << c.key;

    int v = 0;
    EXPECT_EQ(ini_read_int("Morvek", "UNIT", &v, -1), 0);
    EXPECT_EQ(v, 2);
    // The default 77 differs from the 2 already in v, so a value left over from the read before
    // cannot pass for it.
    EXPECT_EQ(ini_read_int("Morvek", "EMPTY", &v, 77), 0);  // an empty value reads as the default
    EXPECT_EQ(v, 77);
}

TEST_F(Ini, WindowsFileInItsOwnCodePage)
{
    // The letter e is written \x65 because a hex escape swallows all hex digits that follow it:
    // \xDF followed by a plain e would be taken as one number, 0xDFE.
    spit(path, "[Morvek]\r\nCREATOR=Gr\xF6\xDF\x65 \x80\r\n");  // not UTF-8: Windows-1252
    EXPECT_EQ(read("Morvek", "CREATOR"), "Gr\xF6\xDF\x65 \x80");
    // Writing one key converts the whole file. CREATOR is not touched by the call, yet its F6
    // becomes C3 B6 and its 80 becomes E2 82 AC.
    ini_write_int("Morvek", "UNIT", 1);
    // Rewritten as UTF-8 with its CR LF line ends kept.
    EXPECT_EQ(slurp(path), "[Morvek]\r\nCREATOR=Gr\xC3\xB6\xC3\x9F\x65 \xE2\x82\xAC\r\nUNIT=1\r\n");
    // The caller gets the same bytes as before the conversion, so the change of encoding on disk
    // does not show through the interface.
    EXPECT_EQ(read("Morvek", "CREATOR"), "Gr\xF6\xDF\x65 \x80");
}

TEST_F(Ini, WrittenValuesReadBackIdentically)
{
    // The section under test stands between two others, so a key put in the wrong place or a lost
    // blank line shows in the byte checks below. X is there already and must be replaced where it
    // is.
    spit(path, "; keep me\n[Other]\nA=1\n\n[Morvek]\nX=old\n\n[Last]\nZ=9\n");
    // Written plainly, several of these would not survive the reader: it trims outer blanks and
    // strips a pair of quotes. The writer has to protect them so that the text comes back byte for
    // byte.
    const char* texts[][2] = {
        {"X", "new"},
        {"PATH", "/home/sign/Schilder f\xFCr M\xFCller/"},
        {"PAD", "  two blanks  "},
        {"QUOTES", "\"quoted\""},
        {"SEMI", ";not a comment"},
        {"LONGTEXT", "0123456789012345678901234567890123456789012345678901234567890123456789"},
    };
    for (auto& t : texts) EXPECT_EQ(ini_write_string("Morvek", t[0], t[1]), 0);
    ini_write_int("Morvek", "NEG", -1);
    ini_write_long("Morvek", "BIG", 2147483647);
    // A truth value is normalised on its way through the file: 5 goes in and 1 comes back.
    ini_write_bool("Morvek", "FLAG", 5);
    ini_write_double("Morvek", "DIST", 0.025);
    // This section does not exist yet, so the write has to create it behind the last one, with a
    // blank line between.
    ini_write_double("New Section", "HUGE", -1e200);

    for (auto& t : texts) EXPECT_EQ(read("Morvek", t[0]), t[1]) << t[0];
    int i = 0;
    int32_t l = 0;
    int16_t f = 0;
    double d = 0, h = 0;
    ini_read_int("Morvek", "NEG", &i, 0);
    ini_read_long("Morvek", "BIG", &l, 0);
    ini_read_bool("Morvek", "FLAG", &f, 0);
    ini_read_double("Morvek", "DIST", &d, 0);
    ini_read_double("New Section", "HUGE", &h, 0);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(l, 2147483647);
    EXPECT_EQ(f, 1);
    EXPECT_EQ(read("Morvek", "DIST"), "0.025000");
    EXPECT_DOUBLE_EQ(d, 0.025);
    EXPECT_DOUBLE_EQ(h, -1e200);

    // The rest of the file is untouched; new keys go to the end of their section.
    std::string bytes = slurp(path);
    // With a start position of 0, rfind can match nowhere but at the beginning, so this is a test
    // for a prefix.
    EXPECT_EQ(bytes.rfind("; keep me\n[Other]\nA=1\n\n[Morvek]\nX=new\nPATH=", 0), 0u) << bytes;
    // DIST was the last key written to its section, so it must be followed by the old blank line
    // and then [Last].
    EXPECT_NE(bytes.find("DIST=0.025000\n\n[Last]\nZ=9\n\n[New Section]\nHUGE=-"), std::string::npos) << bytes;
}

TEST_F(Ini, EmptyTextRemovesTheKey)
{
    spit(path, "[Morvek]\nA=1\nB=2\nb=3\n[Plot]\nB=4\n");
    // Key names match without regard to case, so B=2 and b=3 are lines of one key. If just the
    // first went, the next read would bring up the 3. The B of [Plot] belongs to another section
    // and stays.
    EXPECT_EQ(ini_write_string("Morvek", "B", ""), 0);
    EXPECT_EQ(read("Morvek", "B"), "NONE");  // every line of the key goes
    EXPECT_EQ(read("Plot", "B"), "4");
    // A null text removes the key as an empty one does. The header of the section stays although
    // its last key is gone.
    EXPECT_EQ(ini_write_string("Morvek", "A", nullptr), 0);
    EXPECT_EQ(slurp(path), "[Morvek]\n[Plot]\nB=4\n");
    ini_write_string("Nowhere", "A", "");  // removing from a missing section changes nothing
    EXPECT_EQ(slurp(path), "[Morvek]\n[Plot]\nB=4\n");
}

TEST_F(Ini, TextsCannotChangeTheFilesStructure)
{
    // CR and LF each turn into one blank, which is why two blanks follow evil in the value read
    // back. The whole text stays on one line and cannot open a section or add a UNIT key.
    ini_write_string("Morvek", "NAME", "evil\r\n[Morvek]\nUNIT=2");
    EXPECT_EQ(read("Morvek", "UNIT"), "NONE");
    EXPECT_EQ(read("Morvek", "NAME"), "evil  [Morvek] UNIT=2");
    // These names hold characters that the format itself uses. If they were written as given, K=V
    // would read back as a key K and Mor]vek as a section Mor, so the checks below look for those
    // shorter names.
    ini_write_string("Morvek", "K=V", "1");
    ini_write_string("Mor]vek", "K", "1");
    ini_write_string("Morvek", "K\nL", "1");
    EXPECT_EQ(read("Morvek", "K"), "NONE");
    EXPECT_EQ(read("Mor", "K"), "NONE");
}

TEST_F(Ini, TypedReadsOfMissingAndOddValues)
{
    spit(path, "[S]\nZERO=0\nSEVEN=7\nNEG=-3\nWORD=abc\nCOMMA=2,5\nMARK=NONE\nLEAD=  42xyz\nHUGE=99999999999999\n");
    // The default 9 and the starting value 4 are no truth values, so the result shows where it
    // came from. A missing key and the text NONE both give the default and -1. Of the numbers, 7
    // reads as 1 but -3 as 0, and a word counts as 0.
    struct BoolCase {
        const char* key;
        int16_t out;
        int ret;
    } bools[] = {
        {"MISSING", 9, -1}, {"ZERO", 0, 0}, {"SEVEN", 1, 0}, {"NEG", 0, 0}, {"WORD", 0, 0}, {"MARK", 9, -1},
    };
    for (const auto& c : bools) {
        int16_t out = 4;
        EXPECT_EQ(ini_read_bool("S", c.key, &out, 9), c.ret) << c.key;
        EXPECT_EQ(out, c.out) << c.key;
    }
    // A word leaves the output as it was, here 11, and still returns 0; the default is for missing
    // keys and NONE. Leading blanks are skipped and reading stops at the first character that is
    // no digit, so "  42xyz" gives 42. A number too big for 32 bits ends at the upper limit.
    struct LongCase {
        const char* key;
        int32_t out;
        int ret;
    } longs[] = {
        {"MISSING", 5, -1}, {"NEG", -3, 0}, {"WORD", 11, 0}, {"LEAD", 42, 0}, {"HUGE", 2147483647, 0}, {"MARK", 5, -1},
    };
    for (const auto& c : longs) {
        int32_t out = 11;
        EXPECT_EQ(ini_read_long("S", c.key, &out, 5), c.ret) << c.key;
        EXPECT_EQ(out, c.out) << c.key;
    }
    // The decimal sign is a point: reading 2,5 stops at the comma and gives 2.0. As with the long
    // values, a word leaves the output alone, here at 8.0.
    struct DoubleCase {
        const char* key;
        double out;
        int ret;
    } doubles[] = {
        {"MISSING", 1.5, -1},
        {"COMMA", 2.0, 0},
        {"WORD", 8.0, 0},
        {"NEG", -3.0, 0},
    };
    for (const auto& c : doubles) {
        double out = 8.0;
        EXPECT_EQ(ini_read_double("S", c.key, &out, 1.5), c.ret) << c.key;
        EXPECT_EQ(out, c.out) << c.key;
    }
    // The int read follows other rules than the three types around it. It returns 0 even for a
    // missing key, so a caller cannot tell that the default was used, and both a word and NONE
    // give 0 instead of the old value or the default.
    struct IntCase {
        const char* key;
        int out;
    } ints[] = {
        {"MISSING", -1}, {"SEVEN", 7}, {"NEG", -3}, {"WORD", 0}, {"LEAD", 42}, {"MARK", 0},
    };
    for (const auto& c : ints) {
        int out = 123;
        EXPECT_EQ(ini_read_int("S", c.key, &out, -1), 0) << c.key;
        EXPECT_EQ(out, c.out) << c.key;
    }
    // With no place to put the result the call is refused, although the key exists.
    EXPECT_EQ(ini_read_int("S", "SEVEN", nullptr, 0), -1);

    // Five bytes hold four characters and the terminator, so the fourteen nines are cut to 9999
    // and not written past the end.
    char small[5];
    ini_read_string("S", "HUGE", small, sizeof small, "");
    EXPECT_STREQ(small, "9999");
    // A null default counts as empty text, so the buffer is cleared of the 9999 from the call
    // before.
    ini_read_string("S", "MISSING", small, sizeof small, nullptr);
    EXPECT_STREQ(small, "");
}

TEST_F(Ini, NoFileMeansDefaultsAndNoFileSetMeansRefusal)
{
    EXPECT_EQ(read("Morvek", "UNIT", "dflt"), "dflt");
    int16_t f = 3;
    // The bool read reports that it fell back on the default, while the string read above returns
    // 0 in the same state.
    EXPECT_EQ(ini_read_bool("Morvek", "X", &f, 3), -1);
    ini_close();
    char buf[8];
    // Without a current file the string calls answer -10. The typed reads below still deliver
    // their defaults, with the return values they give for a missing key: 0 for int and -1 for
    // double.
    EXPECT_EQ(ini_read_string("Morvek", "UNIT", buf, sizeof buf, "x"), -10);
    EXPECT_EQ(ini_write_string("Morvek", "UNIT", "1"), -10);
    int v = 0;
    EXPECT_EQ(ini_read_int("Morvek", "UNIT", &v, 6), 0);
    EXPECT_EQ(v, 6);
    double d = 0;
    EXPECT_EQ(ini_read_double("Morvek", "UNIT", &d, 2.5), -1);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(ini_get_file(), nullptr);
}

TEST_F(Ini, WritesCreateTheDirectoryAndReplaceTheFileWhole)
{
    // Neither config nor morvek7 exists below the scratch directory, so two levels have to be
    // made.
    std::string nested = dir + "/config/morvek7/MORVEK7.INI";
    ASSERT_EQ(ini_set_file(nested.c_str()), 0);
    ini_write_int("Morvek", "UNIT", 2);
    EXPECT_EQ(slurp(nested), "[Morvek]\nUNIT=2\n");
    struct stat st;
    ASSERT_EQ(stat(nested.c_str(), &st), 0);
    // The mode is set after the first write and checked after the second, which puts a new file in
    // the place of this one and has to carry the mode over.
    chmod(nested.c_str(), 0600);
    ini_write_int("Morvek", "UNIT", 1);
    ASSERT_EQ(stat(nested.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the file keeps its permissions
    // No temporary files are left beside it.
    std::string listing;
    // The option -A also lists names that begin with a dot, so a hidden temporary file would show
    // up too.
    FILE* p = popen(("ls -A '" + dir + "/config/morvek7'").c_str(), "r");
    char line[256];
    while (fgets(line, sizeof line, p)) listing += line;
    pclose(p);
    EXPECT_EQ(listing, "MORVEK7.INI\n");
}

TEST_F(Ini, FailedWriteLeavesTheOldFile)
{
    if (getuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    spit(path, "[Morvek]\nUNIT=1\n");
    // Mode 0500 lets the directory be read and entered but takes no new or renamed entries. The
    // settings file itself stays writable, so a writer that opened it in place would change it and
    // fail the check.
    chmod(dir.c_str(), 0500);
    ini_write_int("Morvek", "UNIT", 2);
    // Write access must be back before TearDown, which could not delete the file otherwise.
    chmod(dir.c_str(), 0700);
    EXPECT_EQ(slurp(path), "[Morvek]\nUNIT=1\n");
}

TEST_F(Ini, FailedWriteIntoAFileAsDirectoryChangesNothing)
{
    // A plain file stands where a directory would be needed, so creating anything below it fails
    // for root as well. Unlike the read-only directory, this case needs no skip.
    spit(dir + "/blocker", "x");
    std::string bad = dir + "/blocker/MORVEK7.INI";
    ASSERT_EQ(ini_set_file(bad.c_str()), 0);
    EXPECT_EQ(ini_write_int("Morvek", "UNIT", 2), 0);  // writes report no failure
    EXPECT_EQ(slurp(dir + "/blocker"), "x");
}

TEST_F(Ini, OpenSeedsTheUsersFileFromTheShippedOne)
{
    // The record comes first because app_info, through which the two paths are set below, is
    // filled in by hand here.
    ASSERT_EQ(init_app_record(), 0);
    std::string shipped = dir + "/shipped";
    mkdir(shipped.c_str(), 0755);
    spit(shipped + "/MORVEK7.INI", "[Morvek]\r\nUNIT=1\r\n");
    std::snprintf(app_info->default_dir, sizeof app_info->default_dir, "%s", shipped.c_str());
    std::string user = dir + "/user/MORVEK7.INI";
    std::snprintf(app_info->ini_path, sizeof app_info->ini_path, "%s", user.c_str());
    // The current file changes from the fixture's path to the one in ini_path. The directory user
    // does not exist yet, so the open has to make it and copy the shipped file from default_dir.
    ASSERT_EQ(ini_open(), 0);
    EXPECT_STREQ(ini_get_file(), user.c_str());
    EXPECT_EQ(read("Morvek", "UNIT"), "1");
    // The 2 marks the user's file. Were the shipped one copied again by the second open, UNIT
    // would read 1.
    ini_write_int("Morvek", "UNIT", 2);
    EXPECT_EQ(slurp(shipped + "/MORVEK7.INI"), "[Morvek]\r\nUNIT=1\r\n");  // never written
    ASSERT_EQ(ini_open(), 0);                                              // an existing user file is not replaced
    EXPECT_EQ(read("Morvek", "UNIT"), "2");
    app_free_record();
}

TEST_F(Ini, BatchWritesTheFileOnceAtTheEnd)
{
    spit(path, "[Morvek]\r\nA=1\r\n");
    ASSERT_EQ(ini_batch_begin(), 0);
    ini_write_int("Morvek", "A", 2);
    // Batches count their starts. This second one needs its own end, so the first ini_batch_end
    // below returns 0 but leaves the file alone, and the outer end does the writing.
    ASSERT_EQ(ini_batch_begin(), 0);  // nested
    ini_write_string("Plot", "B", "x");
    EXPECT_EQ(ini_batch_end(), 0);
    EXPECT_EQ(read("Morvek", "A"), "2");            // reads see the batch
    EXPECT_EQ(slurp(path), "[Morvek]\r\nA=1\r\n");  // the file does not yet
    EXPECT_EQ(ini_batch_end(), 0);
    // The new section takes over the CR LF line ends of the file, also for the blank line put
    // before it.
    EXPECT_EQ(slurp(path), "[Morvek]\r\nA=2\r\n\r\n[Plot]\r\nB=x\r\n");
    // Both starts have been matched by now, so a further end has no batch to close.
    EXPECT_EQ(ini_batch_end(), -10);

    // Closing the file ends an open batch with its changes written.
    ini_batch_begin();
    ini_write_int("Morvek", "A", 3);
    ini_close();
    EXPECT_EQ(slurp(path), "[Morvek]\r\nA=3\r\n\r\n[Plot]\r\nB=x\r\n");
    // The close also dropped the current file, and a batch cannot start without one.
    EXPECT_EQ(ini_batch_begin(), -10);
}

TEST_F(Ini, AFileThatCannotBeReadIsNotReplaced)
{
    // Too big to be a settings file: read as empty, never overwritten.
    std::string big = "[Morvek]\nUNIT=1\n" + std::string(17 << 20, ';');
    // The filler is 17 MiB of semicolons, one long comment line behind a valid UNIT=1. That UNIT
    // still reads as missing shows that the file is turned down as a whole and not cut at some
    // size.
    spit(path, big);
    EXPECT_EQ(read("Morvek", "UNIT"), "NONE");
    // The write call returns 0 even when it fails, so the message on stderr is the one sign of the
    // refusal.
    testing::internal::CaptureStderr();
    ini_write_int("Morvek", "UNIT", 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be written"), std::string::npos);
    EXPECT_EQ(slurp(path).size(), big.size());

    // A directory in place of the file.
    std::string d = dir + "/asdir";
    mkdir(d.c_str(), 0700);
    // Setting the file does not look at what the path names; a directory is accepted here, and the
    // write has to cope with it.
    ASSERT_EQ(ini_set_file(d.c_str()), 0);
    ini_write_int("Morvek", "UNIT", 2);
    struct stat st;
    ASSERT_EQ(stat(d.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(Ini, ALinkedFileIsWrittenWhereTheLinkPoints)
{
    std::string real = dir + "/dotfiles-MORVEK7.INI";
    spit(real, "[Morvek]\nUNIT=1\n");
    ASSERT_EQ(symlink(real.c_str(), path.c_str()), 0);
    ini_write_int("Morvek", "UNIT", 2);
    struct stat st;
    // lstat looks at the link itself, where stat would follow it and report a plain file.
    // Replacing the file at path directly would have turned the link into a copy and left the real
    // file with the old UNIT.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(slurp(real), "[Morvek]\nUNIT=2\n");
}

// Python's configparser reads what the program wrote: an independent check
// of the format and of its UTF-8 text.
TEST_F(Ini, WrittenFileReadsInAnIndependentParser)
{
    NEED_TOOL(std::system("python3 -c 'import configparser' >/dev/null 2>&1") == 0, "python3");
    ini_write_string("Morvek", "DOCDIR", "/home/sign/Auftr\xE4ge f\xFCr M\xFCller");
    ini_write_int("Morvek", "UNIT", -1);
    ini_write_double("Morvek", "MARKER_SIZE", 1.5);
    ini_write_string("Plotter XY", "NETQUEUE", "lp0 \x80");
    // Written after the [Plotter XY] section was made, the key must still land in [Morvek]; the
    // expected output lists it there. Its semicolon stands inside a value and must not start a
    // comment.
    ini_write_string("Morvek", "CREATOR", "Schilder & Co; Nr=5");
    // The parser is set up to hide nothing: strict makes it fail on a repeated section or key,
    // optionxform=str keeps the case of the keys, which it would lower otherwise, and without
    // inline prefixes the "; Nr=5" stays in the value. Output goes through the byte buffer so that
    // the locale cannot change its encoding.
    std::string script =
        "import configparser,sys\n"
        "c=configparser.RawConfigParser(strict=True,comment_prefixes=(';',),inline_comment_prefixes=None)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1],encoding='utf-8')\n"
        "for s in c.sections():\n"
        "  for k,v in c.items(s): sys.stdout.buffer.write(('%s/%s=%s\\n'%(s,k,v)).encode('utf-8'))\n";
    spit(dir + "/dump.py", script);
    FILE* p = popen(("python3 '" + dir + "/dump.py' '" + path + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char line[512];
    while (fgets(line, sizeof line, p)) out += line;
    // A status of 0 shows that Python ended normally; a parse or decoding error would raise an
    // exception and end it with another status.
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(out, "Morvek/DOCDIR=/home/sign/Auftr\xC3\xA4ge f\xC3\xBCr M\xC3\xBCller\n"
                   "Morvek/UNIT=-1\n"
                   "Morvek/MARKER_SIZE=1.500000\n"
                   "Morvek/CREATOR=Schilder & Co; Nr=5\n"
                   "Plotter XY/NETQUEUE=lp0 \xE2\x82\xAC\n");
}

// What interrupted saves left beside the settings file goes at the next
// start; nothing else does.
TEST_F(Ini, LeftoversOfInterruptedSavesAreRemoved)
{
    // The two entries are the access and the modification time. Age is what separates an abandoned
    // file from a save that is still going on.
    const struct timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    // The times are set after the writing, because writing the file sets its modification time to
    // now.
    auto place = [&](const std::string& name, bool old) {
        spit(dir + "/" + name, "[Morvek]\nUNIT=1\n");
        if (old) {
            EXPECT_EQ(utimensat(AT_FDCWD, (dir + "/" + name).c_str(), hour_ago, 0), 0);
        }
    };
    // A leftover has the exact name of the settings file, a dot and six letters or digits. Ab3xY
    // is one short, Ab3xYzz one too long, Ab3x-z holds a hyphen, and the lower-case name is
    // another file. The suffix qwerty fits, but that file is new.
    struct Case {
        const char* name;
        bool old;
        bool removed;
    } cases[] = {
        {"MORVEK7.INI.Ab3xYz", true, true},  {"MORVEK7.INI.000000", true, true},   {"MORVEK7.INI.Ab3xY", true, false},
        {"MORVEK7.INI.Ab3x-z", true, false}, {"MORVEK7.INI.Ab3xYzz", true, false}, {"morvek7.ini.Ab3xYz", true, false},
        {"OTHER.INI.Ab3xYz", true, false},   {"MORVEK7.INI.qwerty", false, false},  // a save of this run
    };
    for (const Case& c : cases) place(c.name, c.old);
    // A link and a directory of the pattern stay, and what the link names.
    place("target", true);
    // The suffixes linked and dir123 have the right length and characters. The target is an old
    // plain file, so a check that followed the link would take it for a leftover.
    ASSERT_EQ(symlink((dir + "/target").c_str(), (dir + "/MORVEK7.INI.linked").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/MORVEK7.INI.dir123").c_str(), 0700), 0);
    bool foreign = false;
    // Giving a file to another user needs root, so this case is left out in an ordinary run. The
    // file is old and fits the pattern, and only its owner keeps it from being removed.
    if (getuid() == 0) {
        place("MORVEK7.INI.nobody", true);
        foreign = chown((dir + "/MORVEK7.INI.nobody").c_str(), 65534, 65534) == 0;
    }
    // The settings file itself is made old as well; its age must not cost it its place.
    place("MORVEK7.INI", true);

    // Two rows of the table are marked as removed, and nothing placed beside them may add to the
    // count.
    EXPECT_EQ(ini_remove_leftovers(), 2);
    for (const Case& c : cases) EXPECT_EQ(exists(dir + "/" + c.name), !c.removed) << c.name;
    EXPECT_TRUE(exists(dir + "/MORVEK7.INI.linked"));
    EXPECT_TRUE(exists(dir + "/target"));
    EXPECT_TRUE(exists(dir + "/MORVEK7.INI.dir123"));
    if (foreign) {
        EXPECT_TRUE(exists(dir + "/MORVEK7.INI.nobody"));
    }
    EXPECT_EQ(read("Morvek", "UNIT"), "1");
}

// The key-table engine on its own: rows of two tables, one over a record,
// a numbered list, a kept default, a read-only row, a condition and a row
// placed among another table's rows.
namespace {

// The name holds seven characters and the terminator, which "abcdefg" fills exactly when the table
// is saved.
struct Rec {
    int32_t count;
    char name[8];
};
Rec g_rec;
bool g_rec_alive = true;
// second_table reaches its record through this function. A null answer leaves out the whole table,
// even its row F, which points at a global and not into the record.
void* rec_record()
{
    return g_rec_alive ? &g_rec : nullptr;
}
int32_t g_a, g_kept, g_list[3], g_written_when;
int16_t g_flag;
double g_ratio;
bool g_when = false;
int g_loaded_arg = 0;

// The condition speaks up at the saving stage only. Loading goes on whatever g_when says, so WHEN
// gets its default there and is written as 0 once g_when is true.
IniAnswer only_when(IniStage stage, const IniKey&, IniWalk&)
{
    return stage == INI_SAVING && !g_when ? INI_SKIP : INI_GO_ON;
}

// Rows point straight at their variables. The list row stands for three keys numbered from 1, so
// L1 to L3 belong to g_list[0] to g_list[2]. KEPT leaves its variable alone when the key is
// missing, and RATIO is loaded but not saved.
const IniKey first_keys[] = {
    ini_int("A", &g_a, 7),
    ini_int("KEPT", &g_kept, 0, INI_RW | INI_KEEP),
    ini_double("RATIO", &g_ratio, 0.5, INI_READ_ONLY),
    ini_list(ini_int("L%d", g_list, 9), 3, 1),
    ini_int("WHEN", &g_written_when, 0, INI_RW, only_when),
};
const IniKey second_keys[] = {
    ini_after(ini_flag("F", &g_flag, 1), "A"),
    ini_int("COUNT", INI_FIELD(Rec, count), 3),
    ini_text("NAME", INI_FIELD(Rec, name), sizeof(Rec::name), "none"),
};
// The function at the end receives the last argument of ini_load_keys, so the 5 passed by the
// first load arrives in g_loaded_arg.
const IniTable first_table = ini_table(first_keys, nullptr, [](int arg) { g_loaded_arg = arg; });
const IniTable second_table = ini_table(second_keys, rec_record);
const IniTable* const both[] = {&first_table, &second_table};

}  // namespace

TEST_F(Ini, KeyTablesReadAndWriteTheirRowsInPlace)
{
    // Missing keys: the defaults, the kept value, nothing of the condition.
    g_kept = 42;
    // These variables outlive a single run of the test, so the state it relies on is set here and
    // not taken from their initial values.
    g_rec_alive = true;
    ini_load_keys("S", both, 2, 5);
    EXPECT_EQ(g_a, 7);
    EXPECT_EQ(g_kept, 42);
    EXPECT_EQ(g_ratio, 0.5);
    // Three list entries at the default of 9 make 27.
    EXPECT_EQ(g_list[0] + g_list[1] + g_list[2], 27);
    EXPECT_EQ(g_flag, 1);
    EXPECT_EQ(g_rec.count, 3);
    EXPECT_STREQ(g_rec.name, "none");
    EXPECT_EQ(g_loaded_arg, 5);

    // A fresh section gets the rows in their places; read-only rows and a
    // condition that says no are left out.
    g_list[1] = -4;
    std::strcpy(g_rec.name, "abcdefg");
    ini_save_keys("S", both, 2, 0);
    // F and the rows behind it in its table follow A.
    EXPECT_EQ(slurp(path), "[S]\nA=7\nF=1\nCOUNT=3\nNAME=abcdefg\nKEPT=42\nL1=9\nL2=-4\nL3=9\n");
    g_when = true;
    ini_save_keys("S", both, 2, 0);
    EXPECT_EQ(slurp(path), "[S]\nA=7\nF=1\nCOUNT=3\nNAME=abcdefg\nKEPT=42\nL1=9\nL2=-4\nL3=9\nWHEN=0\n");
    g_when = false;

    // Values in the file; a table whose record is gone is left out.
    spit(path, "[S]\nA=1\nKEPT=x\nRATIO=2.5\nL3=12\nF=0\nCOUNT=8\n");
    g_rec_alive = false;
    // The file says COUNT=8, so a count that stays 0 shows that the load did not reach the record.
    g_rec.count = 0;
    ini_load_keys("S", both, 2, 0);
    EXPECT_EQ(g_a, 1);
    // Keeping the old value is for a missing key. KEPT=x is present, so the 42 is overwritten.
    EXPECT_EQ(g_kept, 0) << "a value that is no number reads as 0";
    EXPECT_EQ(g_ratio, 2.5);
    EXPECT_EQ(g_list[2], 12);
    EXPECT_EQ(g_flag, 1) << "the whole table is left out";
    EXPECT_EQ(g_rec.count, 0);
    g_rec_alive = true;
    // The same file is loaded again with the record back, and F and COUNT now arrive. This shows
    // that the missing record held them back before, and not the file.
    ini_load_keys("S", both, 2, 0);
    EXPECT_EQ(g_flag, 0);
    EXPECT_EQ(g_rec.count, 8);
}
