/*
 * Checks small system helpers: cutting a text at a blank, rotating a point, changing between the
 * Windows and OEM character sets, ending on a fatal error and making directories. The text and
 * point helpers change the caller's variables in place, so a test reads its own buffer back after
 * the call. The directory tests get a fresh scratch tree from their fixture and tell the outcomes
 * apart by return code: 0 for made, 1 for already there, negative for refused.
 */
#include "core/sysutil.h"
#include "tests/support/files.h"

#include "platform/os/osdir.h"
#include "platform/os/osfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <string>
#include <unistd.h>

TEST(SysTrimRight, CutsAtBlanksFromTheSecondCharacter)
{
    // The cut falls at the first blank or line end after the first character, not just at trailing
    // ones, so "two words" becomes "two". The result does not tell whether something was cut: it
    // is 1 for a text with content, even the unchanged "LETTERS", and 0 for an empty one or null.
    struct Case {
        const char* in;
        const char* out;
        int ret;
    } cases[] = {
        {"LETTERS", "LETTERS", 1}, {"NAME\r\n", "NAME", 1},
        {"two words", "two", 1},   {"AB   ", "AB", 1},
        {" X", " X", 1},  // the first character is never looked at
        {"A B C", "A", 1},         {"", "", 0},
    };
    for (const auto& c : cases) {
        char buf[32];
        std::strcpy(buf, c.in);
        EXPECT_EQ(sys_trim_right(buf), c.ret) << c.in;
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    EXPECT_EQ(sys_trim_right(nullptr), 0);
}

TEST(SysRotatePoint, QuarterTurnsAboutACentre)
{
    // Angles are in degrees and turn the x axis towards the y axis. In the last case (3,4) lies
    // (2,3) from the centre (1,1); turned by -90 that becomes (3,-2), which gives (4,-1).
    double x = 1, y = 0;
    EXPECT_EQ(sys_rotate_point(x, y, 90, 0, 0), 1);
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, 1, 1e-9);
    x = 12, y = 5;
    sys_rotate_point(x, y, 180, 10, 5);
    EXPECT_NEAR(x, 8, 1e-9);
    EXPECT_NEAR(y, 5, 1e-9);
    x = 3, y = 4;
    sys_rotate_point(x, y, -90, 1, 1);
    EXPECT_NEAR(x, 4, 1e-9);
    EXPECT_NEAR(y, -1, 1e-9);
}

// Independent reference for the conversion under test. Failures come back as marker texts, which
// cannot equal the expected conversion and so show up in the comparison.
static std::string iconv_conv(const char* from, const char* to, const std::string& in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) return "<no iconv>";
    std::string out(in.size() * 4 + 4, '\0');
    char* inp = const_cast<char*>(in.data());
    size_t inleft = in.size();
    char* outp = out.data();
    size_t outleft = out.size();
    size_t r = iconv(cd, &inp, &inleft, &outp, &outleft);
    iconv_close(cd);
    if (r == (size_t)-1) return "<none>";
    // iconv lowers outleft by what it wrote, so the difference is the length of the result.
    out.resize(out.size() - outleft);
    return out;
}

TEST(SysOemAnsi, GermanTextMatchesIconvAndEuroSurvives)
{
    // The e after \xDF is written as \x65 because a hex escape takes in all hex digits that
    // follow, and a plain e is one.
    const std::string ansi = "\xC4pfel f\xFCr Gr\xF6\xDF\x65 3 \x80";  // Äpfel für Größe 3 €
    std::string buf = ansi;
    EXPECT_EQ(sys_ansi_to_oem(buf.data()), int(ansi.size()));
    // Everything but the euro sign is plain CP850, as iconv has it.
    EXPECT_EQ(buf.substr(0, buf.size() - 1), iconv_conv("CP1252", "CP850", ansi.substr(0, ansi.size() - 1)));
    EXPECT_NE(uint8_t(buf.back()), uint8_t('?'));  // the euro sign is carried, not lost
    EXPECT_EQ(sys_oem_to_ansi(buf.data()), int(ansi.size()));
    EXPECT_EQ(buf, ansi);

    // A genuine thorn shares the euro's OEM byte and comes back as a euro.
    char thorn[] = "\xFE";
    sys_ansi_to_oem(thorn);
    sys_oem_to_ansi(thorn);
    EXPECT_EQ(uint8_t(thorn[0]), 0x80);
    EXPECT_EQ(sys_ansi_to_oem(nullptr), 0);
}

TEST(SysFatalError, ReportsCodesAndEnds)
{
    // The call ends the process, so it runs in a child. The text is a regular expression matched
    // against the child's error output, hence the escaped parentheses.
    EXPECT_EXIT(app_fatal_error(1012, 1), testing::ExitedWithCode(EXIT_FAILURE),
                "fatal error # 1012 \\(1\\) ! CONTACT YOUR DEALER FOR SUPPORT");
}

class SysMakeDirs : public testing::Test {
  protected:
    void SetUp() override
    {
        std::string tmpl = test_files::temp_root() + "/morvek-mkdirs-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        // Set only once the directory exists: if mkdtemp fails, root stays empty and TearDown
        // removes nothing.
        root = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }
    std::string root;
};

TEST_F(SysMakeDirs, CreatesMissingLevelsAndReportsExisting)
{
    std::string deep = root + "/a/b/c";
    EXPECT_EQ(sys_make_dirs(deep.c_str()), 0);
    EXPECT_TRUE(os_dir_exists(deep.c_str()));
    EXPECT_EQ(sys_make_dirs(deep.c_str()), 1);
    EXPECT_EQ(sys_make_dirs(root.c_str()), 1);
    // Names outside ASCII reach the file system as UTF-8.
    std::string umlaut = root + "/Schilder f\xFCr M\xFCller";
    EXPECT_EQ(sys_make_dirs(umlaut.c_str()), 0);
    // Checked with the raw UTF-8 bytes: the single byte 0xFC of the given name must be the pair
    // 0xC3 0xBC on disk.
    EXPECT_EQ(access((root + "/Schilder f\xC3\xBCr M\xC3\xBCller").c_str(), F_OK), 0);
}

TEST_F(SysMakeDirs, RefusesWhatCannotBeADirectory)
{
    std::string file = root + "/plain";
    FILE* f = os_fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(sys_make_dirs(file.c_str()), -1);                                  // a file of that name
    EXPECT_EQ(sys_make_dirs((file + "/sub").c_str()), -1);                       // below a file
    // Linux file systems commonly limit one name to 255 bytes, so 300 are refused.
    EXPECT_EQ(sys_make_dirs((root + "/" + std::string(300, 'n')).c_str()), -1);  // name too long
    // Root may create directories at the top level, and then the call succeeds; other users get
    // -2, distinct from the -1 of the cases above.
    EXPECT_EQ(sys_make_dirs("/morvek-no-such-root-dir-ever/x"), getuid() == 0 ? 0 : -2);
    if (getuid() == 0) rmdir("/morvek-no-such-root-dir-ever/x"), rmdir("/morvek-no-such-root-dir-ever");
    EXPECT_EQ(sys_make_dirs(""), -1);
}
