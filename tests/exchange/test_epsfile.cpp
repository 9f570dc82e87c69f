// Reading EPS files (box, sections, refusals), the lines that place a file
// on the page, and the stored form of the EPS object's data block.
#include "../support/eps_files.h"
#include "../support/files.h"

#include "exchange/epsobj.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the EPS reader against small files whose bytes the tests write themselves, so each
// expected box, offset and return code follows from the text. The fixture supplies a scratch
// directory, and its helper turns a name and bytes into a path for the parser. The placement and
// data block tests need no file and run without the fixture: they compare generated PostScript
// lines and single bytes of the stored block.
class EpsFile : public ::testing::Test {
  protected:
    std::string dir = test_files::make_scratch_dir("epsfile");
    std::string file(const std::string& name, const std::string& bytes)
    {
        test_files::spit(dir + "/" + name, bytes);
        return dir + "/" + name;
    }
};

struct BoxCase {
    const char* what;
    std::string text;
    int rc;
    DRect box;  // top, left, bottom, right (mm)
};

TEST_F(EpsFile, BoxesOfPlainFilesAndRefusals)
{
    // A PostScript point is 1/72 inch, so 72 points are 25.4 mm. The file gives left, bottom,
    // right, top, while DRect starts with the top: 10 20 82 164 becomes {164, 10, 20, 82} times
    // mm.
    const double mm = 25.4 / 72;
    const std::vector<BoxCase> cases = {
        {"a plain box", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 144\n", 0, {50.8, 0, 0, 25.4}},
        {"an empty box, then the page box",
         "%!PS-Adobe-3.0 EPSF-3.0\r%%BoundingBox: 0 0 0 0\r%%Pages: 1\r%%PageBoundingBox: 0 0 595 842\r",
         0,
         {842 * mm, 0, 0, 595 * mm}},
        {"the page box first", "%!PS-Adobe-2.0\n%%PageBoundingBox: 0 0 10 10\n%%BoundingBox: 0 0 0 0\n", 0,
         {10 * mm, 0, 0, 10 * mm}},
        {"a key in another case only", "%!PS-Adobe-2.0\n%%boundingbox: 0 0 10 10\n", 0, {0, 0, 0, 0}},
        {"blanks before the numbers", "%!PS-Adobe-3.0\n%%BoundingBox:  10  20   82 164\n", 0,
         {164 * mm, 10 * mm, 20 * mm, 82 * mm}},
        {"(atend) ends the search with no box", "%!PS-Adobe-3.0\n%%BoundingBox: (atend)\n%%BoundingBox: 0 0 9 9\n",
         0, {0, 0, 0, 0}},
        {"PDF is not PostScript", "%PDF-1.4\n%%BoundingBox: 0 0 72 72\n", -30, {0, 0, 0, 0}},
        {"an empty file", "", -30, {0, 0, 0, 0}},
    };
    for (const BoxCase& c : cases) {
        EpsFileInfo info;
        EXPECT_EQ(eps_parse_header(file("t.eps", c.text).c_str(), &info), c.rc) << c.what;
        // The box is compared for refused files too, so a return of -30 must still leave a box of
        // zeros.
        EXPECT_NEAR(info.box.top, c.box.top, 1e-6) << c.what;
        EXPECT_NEAR(info.box.left, c.box.left, 1e-6) << c.what;
        EXPECT_NEAR(info.box.bottom, c.box.bottom, 1e-6) << c.what;
        EXPECT_NEAR(info.box.right, c.box.right, 1e-6) << c.what;
        if (c.rc == 0) {
            EXPECT_EQ(info.ps_offset, 0);
            EXPECT_EQ(info.ps_length, int32_t(c.text.size()));
        }
    }
    EpsFileInfo info;
    EXPECT_EQ(eps_parse_header((dir + "/nicht-da.eps").c_str(), &info), -10);
}

TEST_F(EpsFile, ABinaryHeaderGivesItsSectionsAndTheBoxIsSearchedInThePostScriptPart)
{
    std::string ps = eps_files::filled_box(0, 0, 144, 72);
    // Padding to 1000 bytes fixes the layout: the header takes bytes 0 to 31, the PostScript 32 to
    // 1031, and the TIFF starts at 1032.
    ps.resize(1000, '\n');
    const std::string tiff = eps_files::tiff_bytes(dir + "/p.tif", 8, 4);
    ASSERT_FALSE(tiff.empty());
    const std::string bytes = eps_files::binary_eps(ps, tiff);
    EpsFileInfo info;
    ASSERT_EQ(eps_parse_header(file("b.eps", bytes).c_str(), &info), 0);
    EXPECT_EQ(info.ps_offset, 32);
    EXPECT_EQ(info.ps_length, 1000);
    EXPECT_EQ(info.tiff_offset, 1032);
    EXPECT_EQ(info.tiff_length, int32_t(tiff.size()));
    EXPECT_NEAR(info.box.right, 50.8, 1e-9);
    EXPECT_NEAR(info.box.top, 25.4, 1e-9);
    EXPECT_EQ(eps_parse_memory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &info), 0);
    EXPECT_EQ(info.ps_length, 1000);

    // Sections that lie outside the file are refused before anything is read.
    std::string lying = bytes;
    eps_files::put32(lying, 8, 5000);
    EXPECT_EQ(eps_parse_header(file("l.eps", lying).c_str(), &info), -30);
    lying = bytes;
    // Offset 20 holds the start of the TIFF section. Added to the section's length in signed
    // 32-bit arithmetic, 0x7FFFFFF0 would overflow, so the range check has to cope with such a
    // start.
    eps_files::put32(lying, 20, 0x7FFFFFF0);
    EXPECT_EQ(eps_parse_header(file("l.eps", lying).c_str(), &info), -30);
    EXPECT_EQ(eps_parse_header(file("k.eps", bytes.substr(0, 20)).c_str(), &info), -30) << "a cut header";
}

TEST_F(EpsFile, LinesEndAfterTheirBreakOrWhenTheBufferIsFull)
{
    FILE* f = std::fopen(file("lines", "ab\rcd\nefghij").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Room for four characters and the closing zero, so "efghij" comes back as "efgh" and then
    // "ij". The count returned includes the line break, and 0 means the end of the file.
    char buf[5];
    EXPECT_EQ(eps_read_line(f, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "ab\r");
    EXPECT_EQ(eps_read_line(f, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "cd\n");
    EXPECT_EQ(eps_read_line(f, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "efgh");
    EXPECT_EQ(eps_read_line(f, buf, sizeof buf), 2);
    EXPECT_EQ(eps_read_line(f, buf, sizeof buf), 0);
    std::fclose(f);
    EXPECT_STREQ(eps_skip_blanks("  \t1"), "\t1");
}

TEST(EpsPlacement, ScaleAndTurnedPageAndTheDocumentLine)
{
    char lines[4][128];
    const DRect file_box{72 / EPS_POINTS_PER_MM, 0, 0, 144 / EPS_POINTS_PER_MM};
    const DRect box{25.4 + 10, 10, 10, 50.8 + 10};
    ASSERT_EQ(eps_placement_lines(file_box, box, false, EPS_POINTS_PER_MM, EPS_POINTS_PER_MM, lines), 3);
    EXPECT_STREQ(lines[0], "28.35 28.35 translate");
    EXPECT_STREQ(lines[1], "1.00 1.00 scale");
    EXPECT_STREQ(lines[2], "-0.00 -0.00 translate");
    // Turned by 90 degrees, the file's width runs along the target's height: 25.4 / 144 gives 0.18
    // and 50.8 / 72 gives 0.71. With one unit per mm the origin moves to the target's top left
    // corner, 10 and 35.4.
    ASSERT_EQ(eps_placement_lines(file_box, box, true, 1, 1, lines), 4);
    EXPECT_STREQ(lines[0], "10.00 35.40 translate");
    EXPECT_STREQ(lines[1], "-90 rotate");
    EXPECT_STREQ(lines[2], "0.18 0.71 scale");
    // A file name cannot add lines to the PostScript.
    char line[128];
    eps_document_line("/tmp/a\nshowpage\r%x\x01.eps", line, sizeof line);
    EXPECT_STREQ(line, "%%BeginDocument: /tmp/a?showpage?%x?.eps");
}

TEST(EpsData, TheStoredBlockFieldByField)
{
    uint8_t block[EPS_DATA_SIZE];
    // Filling with 'x' leaves no zero in the path field, which forces the cut on reading, and
    // later shows any byte that eps_data_write fails to set.
    std::memset(block, 'x', sizeof block);
    EpsObjData d{};
    eps_data_read(block, &d);
    EXPECT_EQ(std::strlen(d.path), 511u) << "a path without its zero is cut at 511 characters";
    d.version = 1;
    std::strcpy(d.path, "/home/a/Logo.eps");
    d.options = 0;
    eps_data_write(d, block);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block + 4)), "/home/a/Logo.eps");
    // The path has 16 characters and starts at byte 4, so its closing zero is byte 20.
    EXPECT_EQ(block[4 + 16], 0);
    EXPECT_EQ(block[515], 0) << "the path field is cleared behind the text";
    for (int i = 516; i < 520; ++i) EXPECT_EQ(block[i], 0);
    for (int i = 520; i < 524; ++i) EXPECT_EQ(block[i], 0xFF) << "the preview is stored as -1";
    EpsObjData back;
    eps_data_read(block, &back);
    EXPECT_EQ(back.version, 1);
    EXPECT_STREQ(back.path, d.path);
}

}  // namespace
