// The INIT file's sections as the CNC and milling writers read them: the
// line rules, comments, headers by prefix, the first section only, and the
// buffer limit; the opening of the job's INIT file.
#include "plot/drivers/drvutil.h"
#include "../support/files.h"
#include "plotout_fixture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// An in-memory file holding the bytes.
int memfile(const std::string& bytes)
{
    // The file lives in memory only and goes away when its descriptor is closed. The name is a
    // label, so the tests can use the same one again.
    const int fd = memfd_create("initfile", 0);
    if (fd >= 0 && !bytes.empty()) {
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    return fd;
}

// The result and the buffer are checked separately because they can differ: a header without text
// lines counts as found, yet leaves the buffer as it was.
struct SectionCase {
    const char* what;
    std::string file;
    const char* name;
    int size;
    int found;
    std::string text;  // what the buffer holds after the call ("<old>" when untouched)
};

TEST(InitFileSection, LinesCommentsHeadersAndTheBufferLimit)
{
    // Longer than the reader's line limit of 256, so a big buffer receives it as two lines of 256
    // and 44 characters, while a buffer of 256 is full after 255 and the terminating zero.
    const std::string long_line(300, 'x');
    // The size includes the terminating zero. With 6 bytes, ABCD and its CR LF lose the LF, since
    // only five characters fit.
    const SectionCase cases[] = {
        {"text, comment, empty line, text", "$I\r\nG21\r\n;comment\r\n\r\n'also\nG90\n", "I", 256, 1,
         "G21\r\nG90\r\n"},
        {"only the first of two sections", "$I\nA\n$I\nB\n", "I", 256, 1, "A\r\n"},
        {"a longer word opens the section", "$INIT\nA\n$E\nB\n", "I", 256, 1, "A\r\n"},
        {"the section ends at the next header", "$F\n100\n$I\nX\n", "F", 256, 1, "100\r\n"},
        {"names are case-sensitive", "$i\nA\n", "I", 256, 0, "<old>"},
        {"a missing section leaves the default", "$A\nB\n", "I", 256, 0, "<old>"},
        {"a header without text lines leaves the default", "$I\n;c\n$E\nX\n", "I", 256, 1, "<old>"},
        {"names beginning with a dollar", "$S\nno\n$$S\nM3\n", "$S", 256, 1, "M3\r\n"},
        {"lone CRs break lines", "$I\rA\rB", "I", 256, 1, "A\r\nB\r\n"},
        {"300 characters into 256 bytes", "$I\n" + long_line + "\n", "I", 256, 1, std::string(255, 'x')},
        {"a long line goes on as the next line", "$I\n" + long_line + "\n", "I", 1024, 1,
         std::string(256, 'x') + "\r\n" + std::string(44, 'x') + "\r\n"},
        {"the cut may lose the CR LF", "$I\nABCD\n", "I", 6, 1, "ABCD\r"},
        {"an empty file", "", "I", 256, 0, "<old>"},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = memfile(c.file);
        ASSERT_GE(fd, 0);
        // Eight extra bytes behind the stated size are filled with a mark, so a write past the end
        // is seen without damaging other memory.
        std::vector<char> out(size_t(c.size) + 8, '#');
        // The default text needs six bytes with its zero, which just fits the smallest buffer in
        // the table.
        std::strcpy(out.data(), "<old>");
        // A reader that was moved on is rewound.
        lseek(fd, 0, SEEK_END);
        EXPECT_EQ(drv_initfile_section(fd, c.name, out.data(), c.size), c.found);
        EXPECT_EQ(std::string(out.data()), c.text);
        EXPECT_LE(std::strlen(out.data()), size_t(c.size - 1));
        EXPECT_EQ(out[size_t(c.size)], '#') << "nothing written past the buffer";
        // A second section from the same descriptor.
        close(fd);
    }
}

TEST(InitFileSection, SeveralSectionsFromOneOpenFile)
{
    const int fd = memfile("; cutter\n$I\nG21\n$E\nM30\n$F\n1200\n");
    char start[64] = "", end[64] = "", feed[64] = "";
    // The sections are asked for in another order than they have in the file, so each call has to
    // search from the beginning again.
    EXPECT_EQ(drv_initfile_section(fd, "E", end, sizeof end), 1);
    EXPECT_EQ(drv_initfile_section(fd, "I", start, sizeof start), 1);
    EXPECT_EQ(drv_initfile_section(fd, "F", feed, sizeof feed), 1);
    EXPECT_STREQ(start, "G21\r\n");
    EXPECT_STREQ(end, "M30\r\n");
    EXPECT_STREQ(feed, "1200\r\n");
    close(fd);
    // An invalid descriptor counts as a section not found, and the buffer keeps the text of the
    // former call. Callers can thus fill in a default first and read without checking the file.
    EXPECT_EQ(drv_initfile_section(-1, "I", feed, sizeof feed), 0);
    EXPECT_STREQ(feed, "1200\r\n");
}

class InitFileOpen : public PlotOutTest {};

TEST_F(InitFileOpen, TheJobsInitFileOpensByItsFullPath)
{
    plot_job().params.initfile_on = 0;
    // A value that is none of the expected results, so the checks prove that the status is written
    // even when no file is opened.
    int status = 7;
    EXPECT_EQ(drv_initfile_open(&status), -1);
    EXPECT_EQ(status, DRV_INITFILE_OFF);

    test_files::spit(dir_ + "/mill.ini", "$I\nG21\n");
    // The directory and the name are stored apart, and the opening has to join them.
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(dir_.c_str(), &plot_job().params.initfile.dir));
    std::snprintf(plot_job().params.initfile.name, sizeof plot_job().params.initfile.name, "%s", "mill.ini");
    plot_job().params.initfile_on = 1;
    // Noted before the opening so that it can be compared afterwards. The file lies in the test's
    // own directory, so opening it by its bare name would need a change of directory.
    char cwd_before[4096] = "";
    ASSERT_NE(getcwd(cwd_before, sizeof cwd_before), nullptr);
    const int fd = drv_initfile_open(&status);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(status, 0);
    char text[32] = "";
    EXPECT_EQ(drv_initfile_section(fd, "I", text, sizeof text), 1);
    EXPECT_STREQ(text, "G21\r\n");
    drv_initfile_close(fd);
    char cwd_after[4096] = "";
    ASSERT_NE(getcwd(cwd_after, sizeof cwd_after), nullptr);
    EXPECT_STREQ(cwd_before, cwd_after) << "the current directory is not changed";

    // Only the name changes. The switch stays on and the directory exists, so the status has to
    // name the missing file and not a switched-off INIT file.
    std::snprintf(plot_job().params.initfile.name, sizeof plot_job().params.initfile.name, "%s", "missing.ini");
    EXPECT_EQ(drv_initfile_open(&status), -1);
    EXPECT_EQ(status, DRV_INITFILE_NO_FILE);
    // The job is shared, so the switch is put back for whatever runs next.
    plot_job().params.initfile_on = 0;
}

}  // namespace
