// Import type detection: which language a file is written in, which program
// wrote a PostScript file, and where its conversion starts.
#include "import_env.h"

#include "exchange/imphpgl.h"
#include "platform/toolkit/headless.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using import_test::ImportEnv;

// Writes short inputs to a file, runs imp_detect_type on them and compares the job's type, creator
// row and name, and data start with what the bytes call for. Most tests go through
// ImpDetect::detect, which builds a fresh job around the input; the cases for a missing folder or
// file build the job themselves. The last tests call the HPGL tokenizer directly, without a file
// or a job. Every string built here ends with a newline, so its size is also the offset just
// behind its last line.
std::string lines(std::initializer_list<const char*> l)
{
    std::string s;
    for (const char* t : l) s += std::string(t) + "\n";
    return s;
}

class ImpDetect : public ImportEnv {
  protected:
    // The job is overwritten as a whole, so anything a caller sets in it beforehand is lost. Each
    // call writes to the same file name.
    int detect(const std::string& bytes, ImportJob* job)
    {
        *job = job_for(write_input("input.dat", bytes));
        return imp_detect_type(job);
    }
};

// Where a start marker ends the header, the drawing begins right behind that line, so the expected
// offset is the size of the whole text. The rows found without a marker start at 0.
TEST_F(ImpDetect, PostScriptCreatorsByRowOrderAndMarkers)
{
    const std::string ai11 = lines({"%!PS-Adobe-3.0", "%%Creator: Adobe Illustrator(R) 11", "%%EndPageSetup"});
    const std::string fh9 = lines({"%!PS-Adobe-2.0", "%%Creator: FreeHand 9", "%%Note:"});
    const std::string fh = lines({"%!PS-Adobe-2.0", "%%Creator: Aldus FreeHand", "%%EndSetup"});
    const std::string deferred_then_other =
        lines({"%!PS-Adobe-2.0", "%%Creator: Sign Layout Export 3", "%%For: somebody", "%%Title: made by CATIA"});
    const std::string deferred_twice = lines({"%!PS-Adobe-2.0", "%%Creator: Sign Layout Export", "%%Title: MorVec"});
    const std::string deferred_alone = lines({"%!PS-Adobe-2.0", "%%Creator: Sign Layout Export 3", "0 0 M"});
    const std::string own = lines({"%!PS-Adobe-3.0 EPSF-3.0", "%%Creator: Morvek7", "0 0 M"});
    const std::string mixed_case = lines({"%!PS-Adobe-3.0", "%%Creator: GenericEPS", "%%EndSetup"});
    struct Case {
        const char* what;
        // A reference, so the strings above must live as long as the table.
        const std::string& bytes;
        int row;
        const char* name;
        size_t data_start;  // bytes of the lines in front of the drawing
    };
    const Case cases[] = {
        // Row 0 comes before row 8, which "ILLUSTRATOR" would also match.
        {"Illustrator 11", ai11, 0, "Adobe Illustrator", ai11.size()},
        {"FreeHand 9", fh9, 8, "Freehand 9.x", fh9.size()},
        {"FreeHand", fh, 13, "Aldus FreeHand", fh.size()},
        // Row 4 gives way to a later hit on any row, itself included.
        {"row 4 then CATIA", deferred_then_other, 3, "CATIA", 0},
        {"row 4 twice", deferred_twice, 4, "MorVec", 0},
        {"row 4 alone", deferred_alone, 4, "Sign layout export", 0},
        {"this program", own, 1, "MORVEK7", 0},
        // "GenericEPS" is mixed case and never matches an upper-cased line;
        // the plain header then gives row 5.
        {"mixed-case pattern", mixed_case, 5, "FreeHand 7.x", 0},
    };
    for (const Case& c : cases) {
        ImportJob job{};
        ASSERT_EQ(detect(c.bytes, &job), 0) << c.what;
        EXPECT_EQ(job.type, IMP_TYPE_EPS) << c.what;
        EXPECT_EQ(job.creator_index, c.row) << c.what;
        EXPECT_STREQ(job.creator_name, c.name) << c.what;
        EXPECT_EQ(job.detected.data_start, int32_t(c.data_start)) << c.what;
        // Plain text has no header that gives a length, so it stays 0; the binary form below does
        // fill it.
        EXPECT_EQ(job.detected.ps_length, 0) << c.what;
    }
}

// "CONVERTEPS_ASMOR" is read at each detection: a missing key and 0 are
// off, a number above 0 is on.
TEST_F(ImpDetect, TheOwnCurvesSwitchIsReadAtEachDetection)
{
    const std::string eps = lines({"%!PS-Adobe-3.0", "%%Creator: Adobe Illustrator(R) 11", "%%EndPageSetup"});
    // The missing key has to come first: once a value is set, later rounds would still find it.
    // The 7 shows that the result is a switch, 1, and not the number itself.
    for (const auto& [value, want] :
         std::vector<std::pair<const char*, int>>{{nullptr, 0}, {"1", 1}, {"0", 0}, {"7", 1}}) {
        if (value) set_key("CONVERTEPS_ASMOR", value);
        ImportJob job{};
        ASSERT_EQ(detect(eps, &job), 0);
        EXPECT_EQ(job.detected.own_curves, want) << (value ? value : "missing");
    }
}

// The creator line names version 5.0, but without a start marker that row does not count. The name
// then comes from the row of the plain header, so it can differ from the version in the file.
TEST_F(ImpDetect, FreeHandWithoutMarkersFallsBackToThePlainHeader)
{
    ImportJob job{};
    ASSERT_EQ(detect(lines({"%!PS-Adobe-3.0", "%%Creator: FreeHand 5.0", "0 0 m"}), &job), 0);
    EXPECT_EQ(job.type, IMP_TYPE_EPS);
    EXPECT_EQ(job.creator_index, 5);
    EXPECT_STREQ(job.creator_name, "FreeHand 7.x");
    EXPECT_EQ(job.detected.data_start, 0);
}

TEST_F(ImpDetect, BinaryEpsIsSearchedFromItsSection)
{
    const std::string ps = lines({"%!PS-Adobe-3.0 EPSF-3.0", "%%Creator: Adobe Illustrator(R) 11", "%%EndPageSetup",
                                  "0 0 mo 10 0 li", "%%PageTrailer"});
    const std::string front = lines({"%%EndPageSetup"});  // a marker before the section does not count
    // A 30-byte header: four magic bytes, then the section's offset at 4 and its length at 8, both
    // with the low byte first. The rest stays zero.
    std::string head(30, '\0');
    // The front line is 15 bytes long, so the section starts at 30 + 15 = 45, and its own length
    // is 103.
    const uint32_t offset = 30 + uint32_t(front.size()), length = uint32_t(ps.size());
    const uint8_t magic[4] = {0xC5, 0xD0, 0xD3, 0xC6};
    for (int i = 0; i < 4; ++i) {
        head[i] = char(magic[i]);
        head[4 + i] = char(offset >> (8 * i));
        head[8 + i] = char(length >> (8 * i));
    }
    ImportJob job{};
    ASSERT_EQ(detect(head + front + ps + "trailing bytes of a TIFF preview", &job), 0);
    EXPECT_EQ(job.creator_index, 0);
    const size_t marker_end = ps.find("0 0 mo");
    // Offsets count from the start of the file, not of the section: the three header lines take 74
    // bytes, so the data starts at 45 + 74 = 119, leaving a length of 103 - 74 = 29. The preview
    // bytes behind the section are not counted.
    EXPECT_EQ(job.detected.data_start, int32_t(offset + marker_end));
    // The PostScript length counts from the data start.
    EXPECT_EQ(job.detected.ps_length, int32_t(length - marker_end));
}

TEST_F(ImpDetect, OtherLanguages)
{
    std::string fds;
    for (int i = 0; i < 11; ++i) fds += "header line " + std::to_string(i) + "\r\n\r\n";
    const std::string fds_ok = fds + "\n\n-------------\n12 1 1\n";
    const std::string fds_short = fds + "-- \n";
    const std::string fds_not_dashed = fds + "no dashes\n12 1 1\n";
    // The length of 10 takes in the zero that ends the literal, and the detection asks for it: the
    // counterpart below has an X in that place and is refused at the same total of 80 bytes.
    std::string scanvec("SCANVEC!!", 10);
    scanvec += std::string(70, '\x01');
    std::string not_scanvec = "SCANVEC!!X" + std::string(70, '\x01');
    const std::string dxf = lines({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "10", "0"});
    const std::string dxf_one_hit = lines({"0", "SECTION", "2", "TABLES", "0", "ENDSEC"});
    struct Case {
        const char* what;
        std::string bytes;
        int result;
        int32_t type;
        int32_t data_start;
    };
    // Near misses stand beside the hits. Two known HPGL commands are too few and three are enough,
    // even without separators. A DXF text needs more than a section's frame. FDS still counts when
    // nothing follows its dashed line; the data start is then the file's size. A refused file
    // leaves the type at none and the start at 0.
    const Case cases[] = {
        {"DXF", dxf, 0, IMP_TYPE_DXF, 0},
        {"DXF keywords too few", dxf_one_hit, -1, IMP_TYPE_NONE, 0},
        {"HPGL", "IN;SP1;PU0,0;PD100,0;", 0, IMP_TYPE_HPGL, 0},
        {"HPGL with two known commands", "IN;SP1;", -1, IMP_TYPE_NONE, 0},
        {"HPGL run together", "INSP1PU0,0", 0, IMP_TYPE_HPGL, 0},
        // Eleven lines with blank lines between them, a dashed twelfth.
        {"FDS", fds_ok, 0, IMP_TYPE_FDS, int32_t(fds_ok.find("12 1 1"))},
        {"FDS ends at its twelfth line", fds_short, 0, IMP_TYPE_FDS, int32_t(fds_short.size())},
        {"FDS twelfth line not dashed", fds_not_dashed, -1, IMP_TYPE_NONE, 0},
        {"SCANVEC", scanvec, 0, IMP_TYPE_SCANVEC, 0},
        {"SCANVEC name not ended", not_scanvec, -1, IMP_TYPE_NONE, 0},
        {"SCANVEC too short", scanvec.substr(0, 73), -1, IMP_TYPE_NONE, 0},
        {"empty", "", -1, IMP_TYPE_NONE, 0},
    };
    for (const Case& c : cases) {
        ImportJob job{};
        EXPECT_EQ(detect(c.bytes, &job), c.result) << c.what;
        EXPECT_EQ(job.type, c.type) << c.what;
        // The creator row belongs to PostScript; for all other inputs it is -1, so it cannot be
        // mistaken for row 0.
        EXPECT_EQ(job.creator_index, -1) << c.what;
        EXPECT_EQ(job.detected.data_start, c.data_start) << c.what;
    }
}

// A missing folder and a missing file give different codes. The current folder is compared after
// two failures and one success, so each of these ways out has to restore it. The conversion
// differs: it leaves the output folder current.
TEST_F(ImpDetect, UnreachableInputAndTheCurrentFolder)
{
    char before[4096];
    ASSERT_TRUE(getcwd(before, sizeof before));
    ImportJob job = job_for(root + "/missing/file.dxf");
    EXPECT_EQ(imp_detect_type(&job), IMP_DETECT_NO_FOLDER);
    job = job_for(root + "/file.dxf");
    EXPECT_EQ(imp_detect_type(&job), IMP_DETECT_NO_FILE);
    EXPECT_EQ(detect("IN;PU;PD;", &job), 0);
    char after[4096];
    ASSERT_TRUE(getcwd(after, sizeof after));
    EXPECT_STREQ(before, after);
}

TEST_F(ImpDetect, NoMemoryForAProbeIsReportedAndDetectionFails)
{
    xvt_headless_open();
    xvt_headless_clear_shown();
    imp_test_refuse_memory(true);
    ImportJob job{};
    const int rc = detect(lines({"0", "SECTION", "2", "ENTITIES", "0", "LINE"}), &job);
    // Switched off before the first check, so a failure there cannot leave memory refused for
    // later tests.
    imp_test_refuse_memory(false);
    EXPECT_EQ(rc, IMP_DETECT_MEMORY);
    EXPECT_EQ(job.type, IMP_TYPE_NONE);
    ASSERT_EQ(xvt_headless_shown().size(), 1u);
    EXPECT_NE(xvt_headless_shown()[0].text.find("Speicher"), std::string::npos) << xvt_headless_shown()[0].text;
    xvt_headless_close();
}

// Tokens are stored from slot 1 on. A run of letters splits only into commands that are known:
// PUPD gives two tokens, while XYPU stays whole because XY is none. A sign or a decimal point
// belongs to its number. The flag is 1 when a separator follows the last token.
TEST(ImpHpglTokenize, SplitsLettersAndNumbers)
{
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
        int terminated;
    };
    const Case cases[] = {
        {"IN;PU0,0;PD400,0,400,400;", {"IN", "PU", "0", "0", "PD", "400", "0", "400", "400"}, 1},
        {"PUPD10", {"PU", "PD", "10"}, 0},
        {"XYPU", {"XYPU"}, 0},
        {"  ;;PA-1.5,+2", {"PA", "-1.5", "+2"}, 0},
        {"SP1;LBText 5,", {"SP", "1", "LBText", "5"}, 1},
        {"\x03\xfc;", {}, 0},  // nothing to split: no terminator either
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        ImpSlot slots[IMP_SLOTS];
        // Neither of the expected values, so a call that leaves it unset fails.
        int16_t terminated = -1;
        const int n = imp_hpgl_tokenize(c.text, slots, &terminated);
        std::vector<std::string> got;
        for (int i = 1; i <= n; ++i) got.push_back(slots[i]);
        EXPECT_EQ(got, c.tokens) << c.text;
        EXPECT_EQ(terminated, c.terminated) << c.text;
    }
}

TEST(ImpHpglTokenize, LongTextsAndTokensAreCut)
{
    ImpSlot slots[IMP_SLOTS];
    int16_t terminated = 0;
    // A token longer than a slot keeps its first 200 characters.
    std::string digits(600, '7');
    int n = imp_hpgl_tokenize(digits.c_str(), slots, &terminated);
    // The 400 characters over the limit are dropped and do not become a second token.
    ASSERT_EQ(n, 1);
    EXPECT_EQ(std::string(slots[1]), std::string(200, '7'));
    // More tokens than a call stores: it stops after 200 and stores one more.
    std::string many;
    // 1000 characters, below the limit on the text's length, so it is the number of tokens that
    // stops the call.
    for (int i = 0; i < 500; ++i) many += "1,";
    n = imp_hpgl_tokenize(many.c_str(), slots, &terminated);
    EXPECT_EQ(n, IMP_HPGL_TOKENS_MAX);
    // Only the first 1023 characters are read.
    std::string text = std::string(1020, ';') + "PU12345";
    n = imp_hpgl_tokenize(text.c_str(), slots, &terminated);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(slots[2], "1");
}

}  // namespace
