// The allied font system: its container files, its font library and its
// glyph driver, on containers made with the program's own writer.
#include "../support/font_fixture.h"
#include "../support/ik_fixture.h"

#include "core/msgcodes.h"
#include "fonts/drivers/ik.h"
#include "platform/os/osfile.h"
#include "render/draw.h"
#include "text/textdlg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace font_test;
using namespace ik_test;

// Reads in binary mode, so the bytes come back untranslated. A file that can't be opened yields an
// empty vector rather than an error.
std::vector<uint8_t> file_bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Replaces the whole file: truncation matters because some damaged images are shorter than the
// good one, and an old tail would hide the damage.
void put_bytes(const std::string& path, const std::vector<uint8_t>& b)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

class DkContainer : public FontEnv {};

// A word holds three characters as a * 1600 + b * 40 + c, with blank as 0, 'A' to 'Z' as 1 to 26,
// '$' 27, '.' 28 and the digits from 30. "ABC" gives 1600 + 80 + 3 = 1683, and "A$9" gives 1600 +
// 27 * 40 + 39 = 2719.
TEST(DkRad50, PacksAndUnpacks)
{
    struct Case {
        const char* text;
        uint16_t word;
        const char* back;
    };
    // Characters outside the set don't survive the round trip. The lower-case "a" packs as blank,
    // so "a.Z" is 28 * 40 + 26 = 1146. "A!B" gives 40, which reads back as " A ": the 'A' ends up
    // in the middle place and the 'B' is lost.
    const Case cases[] = {
        {"ABC", 1683, "ABC"}, {"A$9", 2719, "A$9"}, {"A!B", 40, " A "}, {"  1", 31, "  1"}, {"a.Z", 1146, " .Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rad50_pack(c.text), c.word) << c.text;
        // The zeroed fourth byte ends the string for the comparison, since three characters fill
        // the rest.
        char three[4] = {};
        rad50_unpack(c.word, three);
        EXPECT_STREQ(three, c.back) << c.text;
    }
    EXPECT_EQ(swap16(0x1234), 0x3412);
}

// Name and extension come back padded with blanks to 8 and 3 characters, without the directory.
// The comparison is exact, so the padding is part of the result.
TEST(DkSplitName, EightDotThree)
{
    struct Case {
        const char* file;
        const char* name;
        const char* ext;
    };
    // The dot in "/a.b/" must not be taken for the start of the extension. A name longer than
    // eight characters is cut there and its extension comes back blank. A character such as '-'
    // ends the name early and also leaves the extension blank.
    const Case cases[] = {{"/a.b/ARIAL.IK", "ARIAL   ", "IK "},
                          {"POMREL.DK", "POMREL  ", "DK "},
                          {"VERYLONGNAME.IK", "VERYLONG", "   "},
                          {"A-B.IK", "A       ", "   "}};
    for (const Case& c : cases) {
        char name[9] = {}, ext[4] = {};
        dk_split_name(name, ext, c.file);
        EXPECT_STREQ(name, c.name) << c.file;
        EXPECT_STREQ(ext, c.ext) << c.file;
    }
}

TEST_F(DkContainer, BlocksSlotsAndHeaderCounts)
{
    std::string path = root + "/deep/" + std::string(90, 'd') + "/T.IK";  // longer than the format's 80
    make_dir(root + "/deep/" + std::string(90, 'd'));
    DkWriter w;
    dk_create(&w, path.c_str());
    std::vector<int16_t> data(17, 7);
    // b and c share a name and differ in type only. They must stay two entries, because name and
    // type together form the key.
    DkEntryName a = entry("AAA", 0), b = entry("BBB", 0), c = entry("BBB", 100);
    ASSERT_EQ(dk_write_entry(&w, &a, data.data(), 16), 0);
    EXPECT_EQ(get_le16(w.bytes.data() + DK_OFF_NEXT_BLOCK), 90);  // 16 words: one block
    ASSERT_EQ(dk_write_entry(&w, &b, data.data(), 17), 0);
    EXPECT_EQ(get_le16(w.bytes.data() + DK_OFF_NEXT_BLOCK), 92);  // 17 words: two
    ASSERT_EQ(dk_write_entry(&w, &c, data.data(), 3), 0);
    ASSERT_TRUE(dk_save(&w));

    DkFile dk;
    ASSERT_EQ(dk_open(&dk, path.c_str()), 0);
    // Three slots are in use, while the header count below is 2: c has type 100 and is left out of
    // it.
    EXPECT_EQ(dk.slots, 3);
    EXPECT_EQ(dk_header_count(dk.header), 2);  // only type 0 counts
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dk.header + DK_OFF_TEXT_COUNT), 5), "    2");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dk.header + 11), 8), "POMREL P");
    // Three entries were written but the container was saved once, and the counter stands at 1.
    EXPECT_EQ(get_le16(dk.header + DK_OFF_WRITES), 1);
    int16_t buf[20];
    int len = 0;
    EXPECT_EQ(dk_read_entry(&dk, &b, 20, buf, &len), 0);
    EXPECT_EQ(len, 17);
    EXPECT_EQ(buf[16], 7);
    // With room for 16 words the 17-word entry is refused, yet len still reports the full length,
    // so a caller can learn how much space it needs.
    EXPECT_EQ(dk_read_entry(&dk, &b, 16, buf, &len), DK_READ_TOO_LONG);
    EXPECT_EQ(len, 17);
    DkEntryName none = entry("ZZZ", 0);
    EXPECT_EQ(dk_read_entry(&dk, &none, 20, buf, &len), DK_READ_MISSING);
    dk_close(&dk);

    // The last entry deleted: the writer removes the container.
    ASSERT_TRUE(dk_load(&w, path.c_str()));
    // The writer was loaded again from the file, so the deletions work on the saved directory and
    // not on what the first save left in memory.
    for (DkEntryName* e : {&a, &b, &c}) ASSERT_EQ(dk_delete_entry(&w, e), 0);
    ASSERT_TRUE(dk_save(&w));
    EXPECT_FALSE(os_file_exists(path.c_str()));
}

// Fills the directory, then frees one slot at a time, so that at each write there is just one slot
// the writer can take. Slots 10 and 20 get lengths of their own (3 and 40 words) and the others
// hold one word, which makes the reuse visible in the slot words.
TEST_F(DkContainer, FreeSlotsAreReusedByFitAndAFullDirectoryAppends)
{
    DkWriter w;
    dk_create(&w, (root + "/F.IK").c_str());
    std::vector<int16_t> data(64, 1);
    auto name_of = [](int i) { return "N" + std::to_string(i); };
    for (int i = 0; i < DK_SLOTS; ++i) {
        DkEntryName e = entry(name_of(i), 0);
        ASSERT_EQ(dk_write_entry(&w, &e, data.data(), i == 10 ? 3 : i == 20 ? 40 : 1), 0) << i;
    }
    DkEntryName extra = entry("EXTRA", 0);
    EXPECT_EQ(dk_write_entry(&w, &extra, data.data(), 1), -1);  // full, nothing free
    // A directory slot is five little-endian words, 10 bytes. Word 0 begins the name or marks the
    // slot as free, word 3 is the first data block and word 4 the length in words.
    auto slot_word = [&](int s, int k) { return get_le16(w.bytes.data() + DK_DIR_OFFSET + s * 10 + k * 2); };

    // A free slot of old length 3 (one block) and none larger: the 40-word
    // entry takes that slot and its data goes to the end.
    DkEntryName ten = entry(name_of(10), 0);
    ASSERT_EQ(dk_delete_entry(&w, &ten), 0);
    uint16_t next = get_le16(w.bytes.data() + DK_OFF_NEXT_BLOCK);
    ASSERT_EQ(dk_write_entry(&w, &extra, data.data(), 40), 0);
    EXPECT_EQ(slot_word(10, 3), next);
    EXPECT_EQ(slot_word(10, 4), 40);
    // 40 words need three blocks of 16, since two hold only 32. The next free block therefore
    // moves on by 3, although the slot itself was an old one.
    EXPECT_EQ(get_le16(w.bytes.data() + DK_OFF_NEXT_BLOCK), next + 3);

    // A free slot big enough is reused with its blocks.
    DkEntryName twenty = entry(name_of(20), 0);
    uint16_t start20 = slot_word(20, 3);
    ASSERT_EQ(dk_delete_entry(&w, &twenty), 0);
    EXPECT_EQ(slot_word(20, 0), DK_FREE_SLOT);
    DkEntryName again = entry("AGAIN", 0);
    next = get_le16(w.bytes.data() + DK_OFF_NEXT_BLOCK);
    // 33 words also need three blocks, just what the old 40-word entry took up. The data fits in
    // place: the slot keeps its start block and the next free block stays where it was.
    ASSERT_EQ(dk_write_entry(&w, &again, data.data(), 33), 0);
    EXPECT_EQ(slot_word(20, 3), start20);
    EXPECT_EQ(get_le16(w.bytes.data() + DK_OFF_NEXT_BLOCK), next);
}

// The entries are written out of key order, and one is deleted again, so neither the order of
// writing nor a stale slot can produce the expected list.
TEST_F(DkContainer, EnumeratesInKeyOrderSkippingFreeSlots)
{
    std::string path = root + "/E.IK";
    DkWriter w;
    dk_create(&w, path.c_str());
    int16_t d[1] = {1};
    for (auto [n, t] :
         std::vector<std::pair<const char*, uint16_t>>{{"AB", 0}, {"B", 0}, {"A", 100}, {"A", 0}, {"GONE", 0}}) {
        DkEntryName e = entry(n, t);
        dk_write_entry(&w, &e, d, 1);
    }
    DkEntryName gone = entry("GONE", 0);
    dk_delete_entry(&w, &gone);
    ASSERT_TRUE(dk_save(&w));
    DkFile dk;
    ASSERT_EQ(dk_open(&dk, path.c_str()), 0);
    // Keys compare the little-endian name words byte by byte: "AB" (1680 =
    // 0x0690) sorts after "B" (3200 = 0x0C80) since 0x90 > 0x80.
    DkEntryName key{};
    // The key is both input and output: each call moves it on to the next entry, and a negative
    // result ends the loop. Entries with the same name come out by type, so "A" with type 0
    // precedes "A" with type 100.
    std::vector<std::string> seen;
    while (dk_next_entry(&dk, &key) >= 0) seen.push_back(std::string(key.name) + "/" + std::to_string(key.type));
    EXPECT_EQ(seen, (std::vector<std::string>{"A     /0", "A     /100", "B     /0", "AB    /0"}));
    dk_close(&dk);
}

// Damage to the header is found on opening, while a directory entry that doesn't match the data is
// found only when that entry is read. Both must end in a status.
TEST_F(DkContainer, RefusesDamagedFilesAndLyingEntries)
{
    std::string path = root + "/L.IK";
    DkWriter w;
    dk_create(&w, path.c_str());
    std::vector<int16_t> d(40, 3);
    DkEntryName e = entry("X", 0);
    dk_write_entry(&w, &e, d.data(), 40);
    ASSERT_TRUE(dk_save(&w));
    std::vector<uint8_t> good = file_bytes(path);

    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
        int open_status;
        int read_status;
    };
    // The offsets reach into the first slot: bytes 6 and 7 are its start block, byte 8 the low
    // half of its length. Start block 0 makes the slot count as unused. Length 50 needs a fourth
    // block where the 40 words took three. A high byte of 0x7F puts the start at block 0x7F00 or
    // later. The truncated file keeps 10 data bytes, 5 of the 40 words.
    const Case cases[] = {
        {"sound", [](std::vector<uint8_t>&) {}, 0, 0},
        {"no ESC", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, DK_ERR_HEADER, 0},
        {"short header", [](std::vector<uint8_t>& b) { b.resize(2000); }, DK_ERR_HEADER, 0},
        {"no used slot", [](std::vector<uint8_t>& b) { b[DK_DIR_OFFSET + 6] = b[DK_DIR_OFFSET + 7] = 0; }, DK_ERR_EMPTY,
         0},
        {"length past the end", [](std::vector<uint8_t>& b) { b[DK_DIR_OFFSET + 8] = 50; }, 0, DK_READ_FAILED},
        {"block past the end", [](std::vector<uint8_t>& b) { b[DK_DIR_OFFSET + 7] = 0x7F; }, 0, DK_READ_FAILED},
        {"truncated data", [](std::vector<uint8_t>& b) { b.resize(DK_HEADER_SIZE + 10); }, 0, DK_READ_FAILED},
    };
    for (const Case& c : cases) {
        // Works on a fresh copy, so that one case's damage doesn't carry over into the next.
        std::vector<uint8_t> b = good;
        c.damage(b);
        put_bytes(path, b);
        DkFile dk;
        EXPECT_EQ(dk_open(&dk, path.c_str()), c.open_status) << c.what;
        EXPECT_EQ(file_bytes(path), b) << c.what << ": opening never changes the file";
        if (c.open_status != 0) {
            // A failed open leaves no file handle behind, which is why the loop goes on without
            // dk_close.
            EXPECT_EQ(dk.file, -1) << c.what;
            continue;
        }
        // Room for 60 words, more than the claimed 50, so the failure comes from the file's size
        // and not from DK_READ_TOO_LONG.
        int16_t buf[60];
        int len = 0;
        EXPECT_EQ(dk_read_entry(&dk, &e, 60, buf, &len), c.read_status) << c.what;
        dk_close(&dk);
    }
    DkFile dk;
    EXPECT_EQ(dk_open(&dk, (root + "/none.IK").c_str()), DK_ERR_NOT_FOUND);
}

// ---------------------------------------------------------------- library

class IkLibrary : public FontEnv {
  protected:
    // The base fixture must run first, because lib is built from the root it provides. The
    // directory starts out empty: a test that needs a library container writes one itself.
    void SetUp() override
    {
        FontEnv::SetUp();
        lib = root + "/lib";
        make_dir(lib);
    }
    // Runs even when an ASSERT has left the test early, so no open library leaks into the next
    // test. Several tests have already shut the library down by then, so ik_lib_exit must bear a
    // second call.
    void TearDown() override
    {
        ik_lib_exit();
        FontEnv::TearDown();
    }
    std::string lib;
};

// A result of 1 from ik_lib_init means that a character set was loaded, 0 that there is none. The
// set maps a character code to a glyph entry name, right-aligned in six characters: 'A' with "101"
// becomes "   101".
TEST_F(IkLibrary, CharacterSetInOneOrThreeParts)
{
    for (int n : {95, 96}) {
        // 95 codes counted from 32 end at '~' (126). Code 127, written here as 32 + 95, is the
        // ninety-sixth and belongs only to the longer set.
        write_library(lib + "/POMREL.DK", n, "01", {{'A', "101"}, {'~', "709"}, {32 + 95, "999"}});
        ASSERT_EQ(ik_lib_init(lib.c_str()), 1) << n;
        EXPECT_STREQ(ik_char_entry('A'), "   101") << n;
        EXPECT_STREQ(ik_char_entry('~'), "   709") << n;
        // Code 21 has an entry although the list above doesn't mention it, while code 20 just
        // below gives null. Callers must therefore check the pointer.
        EXPECT_STREQ(ik_char_entry(21), "   631");
        EXPECT_EQ(ik_char_entry(20), nullptr);
        // The library has to be closed here, so that the next round reads the container written
        // anew under the same name.
        ik_lib_exit();
    }
    // A part missing: no character set, but the library works.
    DkWriter w;
    // The container on disk is the one from the last round, with 96 characters.
    ASSERT_TRUE(dk_load(&w, (lib + "/POMREL.DK").c_str()));
    DkEntryName p1 = entry("CHSI01", 100);
    dk_delete_entry(&w, &p1);
    dk_save(&w);
    EXPECT_EQ(ik_lib_init(lib.c_str()), 0);
    EXPECT_EQ(ik_lib_charset_status(), -3);
}

TEST_F(IkLibrary, GlyphNamesFromTextAndPointsAcrossParts)
{
    ASSERT_EQ(ik_lib_init(lib.c_str()), 0);  // no library container
    std::string path = root + "/LOGO.IK";
    DkWriter w;
    dk_create(&w, path.c_str());
    std::vector<Pt> pts;
    // The x value equals the point's index and y is its negative. A read that starts at the wrong
    // point, or goes wrong between two parts of the glyph data, shows up at once in the
    // coordinates.
    for (int i = 0; i < 394; ++i) pts.push_back({IK_PT_CORNER, int16_t(i), int16_t(-i)});
    pts[0].code = IK_PT_FIRST;
    put_glyph(w, six("A"), pts, 0, 400);
    put_glyph(w, six("STAR"), square(0, 0, 10), 0, 10);
    ASSERT_TRUE(dk_save(&w));
    // With true the glyphs are found by their own names, so this works although no character set
    // is loaded.
    int n = ik_open(path.c_str(), nullptr, true);
    ASSERT_GE(n, 0);
    int st = 0;
    EXPECT_STREQ(ik_glyph_name(ik_find_open(n), "A", 0, &st), "     A");
    // Entry names hold six characters. A text of seven gives an empty name and status 1, instead
    // of being cut to a name that might belong to another glyph.
    EXPECT_STREQ(ik_glyph_name(ik_find_open(n), "SEVENCH", 0, &st), "");
    EXPECT_EQ(st, 1);

    IkGlyphMetrics m;
    ASSERT_TRUE(ik_glyph_metrics(n, "A", &m, &st));
    EXPECT_EQ(m.count, 394);
    EXPECT_EQ(m.xmax, 393);
    EXPECT_EQ(m.ymin, -393);
    GlyphPoint buf[10];
    int got = 0;
    // Asks for 10 points from index 190, and must get the points with x from 190 to 199.
    ASSERT_TRUE(ik_read_points(n, "A", buf, 190, 10, &got));
    EXPECT_EQ(got, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(buf[i].x, 190 + i);
    // Only the points 390 to 393 are left, so the read succeeds with 4. A start at 394, which
    // equals the point count, is a failure and not an empty success.
    ASSERT_TRUE(ik_read_points(n, "A", buf, 390, 10, &got));
    EXPECT_EQ(got, 4);
    EXPECT_FALSE(ik_read_points(n, "A", buf, 394, 10, &got));

    char names[7 * 4] = {};
    // Request 2 gives the bytes needed for the name list: two names of six characters, each with
    // its end byte, make 14. Request 3 fills the list and returns the number of names.
    EXPECT_EQ(ik_font_info(2, ik_find_open(n), nullptr), 14);
    EXPECT_EQ(ik_font_info(3, ik_find_open(n), names), 2);
    std::vector<std::string> listed = {names, names + 7};
    // Sorted before the comparison, so the test doesn't depend on the order in which the names are
    // listed.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"     A", "  STAR"}));
    // Request 1 takes a path instead of an open font. It gives 2 here, where glyphs go by name,
    // and 1 for the fonts below that go through the character set.
    EXPECT_EQ(ik_font_info(1, path.c_str(), nullptr), 2);
    EXPECT_EQ(ik_close(n), 0);
    // The number is no longer open after the first close, and a second close reports that with 2.
    EXPECT_EQ(ik_close(n), 2);
}

// Runs kerning from the character pair through the character set to the companion's values, once
// with character codes as the table's keys and once with classes.
TEST_F(IkLibrary, SpacingFamiliesAndClasses)
{
    struct Case {
        const char* what;
        std::string cc;
        std::string family;
        std::map<std::pair<int, int>, int16_t> values;
        int left, right, expect;
    };
    // The two keys of a value are row and column codes. In the class case they are class + 31, so
    // class 7 is written as 38 and class 2 as 33, in place of 'A' (65) and 'V' (86).
    const Case cases[] = {
        // "01": codes directly; the family's first digits missing.
        {"codes", "01", "PSI104", {{{'A', 'V'}, -120}}, 'A', 'V', -120},
        // "00": both codes through the class table; 'A' has class 7:
        // part 1, row 1; 'V' class 2 is column 33 - 32.
        {"classes", "00", "PSI101", {{{7 + 31, 2 + 31}, -77}}, 'A', 'V', -77},
    };
    for (const Case& c : cases) {
        write_library(lib + "/POMREL.DK", 95, c.cc, {{'A', "101"}, {'V', "122"}}, {{'A', 7}, {'V', 2}});
        ASSERT_EQ(ik_lib_init(lib.c_str()), 1);
        std::string font = root + "/F.IK";
        DkWriter w;
        dk_create(&w, font.c_str());
        put_glyph(w, "   101", square(0, 0, 100), 0, 100);
        put_glyph(w, "   122", square(0, 0, 100), 0, 100);
        ASSERT_TRUE(dk_save(&w));
        // ik_open gets only the path of F.IK. The spacing file is found because it lies beside the
        // font under the same base name, with the extension DK.
        write_companion(root + "/F.DK", c.family, c.values, c.cc);
        int n = ik_open(font.c_str(), nullptr, false);
        ASSERT_GE(n, 0);
        double v = 0;
        EXPECT_EQ(ik_kerning(n, char(c.left), char(c.right), &v, 1), 1) << c.what;
        EXPECT_EQ(v, c.expect) << c.what;
        // Pairs have an order: a value for "AV" says nothing about "VA". v still holds the value
        // from the call before, so 0 proves that this call wrote it.
        ik_kerning(n, char(c.right), char(c.left), &v, 1);
        EXPECT_EQ(v, 0) << c.what;
        // The last argument chooses the group of families: 1 looks among PSI1, 0 among PSI0, which
        // the companion lacks.
        EXPECT_EQ(ik_kerning(n, char(c.left), char(c.right), &v, 0), 0) << c.what << ": no PSI0 family";
        EXPECT_EQ(ik_font_info(1, font.c_str(), nullptr), 1) << c.what;
        ik_lib_exit();
    }
}

// ---------------------------------------------------------------- driver

class IkDriver : public IkLibrary {
  protected:
    // Starts the library on an empty directory, which gives 0: no character set, but logo fonts
    // opened by name work. Tests that need a character set write one and start the library again.
    void SetUp() override
    {
        IkLibrary::SetUp();
        ASSERT_EQ(ik_lib_init(lib.c_str()), 0);
    }
    // Writes a container with the single glyph "G" and opens it by name. The caller must check for
    // null and close the handle, and should do so before the next call, which rewrites the same
    // file.
    IkFontHandle* logo(const std::vector<Pt>& pts, int16_t lref = 0, int16_t rref = 0)
    {
        std::string path = root + "/G.IK";
        DkWriter w;
        dk_create(&w, path.c_str());
        put_glyph(w, six("G"), pts, lref, rref);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so can't be used in a
        // function that returns one.
        EXPECT_TRUE(dk_save(&w));
        return ik_font_handle_open(path.c_str(), true);
    }
    // Turns the delivered point codes into a string of digits, so a whole outline compares in one
    // line: "132" is a contour start, a corner and a last point.
    static std::string codes(const GlyphPoint* p, int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i) s += char('0' + p[i].code);
        return s;
    }
};

// Makes one start point followed by the given number of curve points, without a closing point. x
// runs from 0 to 99 and starts over while y goes up by one, which keeps the coordinates small even
// for 400 points.
std::vector<Pt> curve_contour(int curves, int16_t x0 = 0)
{
    std::vector<Pt> pts = {{IK_PT_FIRST, x0, 0}};
    for (int i = 0; i < curves; ++i) pts.push_back({IK_PT_CURVE, int16_t(x0 + i % 100), int16_t(i / 100)});
    return pts;
}

// The driver subtracts the smallest x, here 150, from the box and the points alike, so 150 to 2650
// becomes 0 to 2500. y stays as it is, below zero too. The advance is the width of the box.
TEST_F(IkDriver, GlyphBoxIsShiftedToZero)
{
    IkFontHandle* h = logo({{IK_PT_FIRST, 150, 0}, {IK_PT_CORNER, 150, 900}, {IK_PT_LAST, 2650, -40}});
    ASSERT_NE(h, nullptr);
    GlyphInfo g{};
    ASSERT_EQ(ik_driver_glyph(h, "G", &g), 0);
    EXPECT_EQ(g.point_count, 3);
    EXPECT_EQ(g.units, 10000.0f);
    EXPECT_EQ(g.advance, 2500);
    EXPECT_EQ(g.xmin, 0);
    EXPECT_EQ(g.xmax, 2500);
    EXPECT_EQ(g.ymin, -40);
    EXPECT_EQ(g.ymax, 900);
    GlyphPoint p[3];
    // count goes in as the room in the buffer and comes back as the number of points delivered.
    int count = 3;
    ASSERT_EQ(ik_driver_points(h, "G", p, 0, &count), 0);
    EXPECT_EQ(codes(p, 3), "132");
    EXPECT_EQ(p[0].x, 0);
    EXPECT_EQ(p[2].x, 2500);
    EXPECT_EQ(ik_driver_glyph(h, "H", &g), -1);
    ik_font_handle_close(h);

    // A glyph without width, with both points at x = 70, still gets an advance of 1 and not 0.
    h = logo({{IK_PT_FIRST, 70, 0}, {IK_PT_LAST, 70, 500}});
    ASSERT_EQ(ik_driver_glyph(h, "G", &g), 0);
    EXPECT_EQ(g.advance, 1);
    ik_font_handle_close(h);
}

// The driver rewrites the codes of curve points: a contour made only of curves is marked as
// closed, a very long run is divided, and a run that doesn't fit into the request is left for the
// next one.
TEST_F(IkDriver, CurveRunsAreSplitClosedAndKeptWhole)
{
    struct Case {
        const char* what;
        std::vector<Pt> pts;
        int first, count;
        int expect_count;
        std::string expect;  // codes of the delivered points
    };
    // 21 points: the start and 20 curve points. The same contour is tested with another one after
    // it and at the very end of the glyph.
    std::vector<Pt> closed = curve_contour(20);
    std::vector<Pt> next = closed;
    next.push_back({IK_PT_FIRST, 0, 0});
    next.push_back({IK_PT_LAST, 5, 5});
    // One corner in the middle means that the curves no longer fill the contour, so the closed
    // mark '4' must not appear.
    std::vector<Pt> with_corner = next;
    with_corner[10].code = IK_PT_CORNER;
    std::vector<Pt> long_run = curve_contour(400);
    long_run.erase(long_run.begin());
    long_run.insert(long_run.begin(), {IK_PT_CORNER, 0, 0});  // no contour start: no closed run
    // Point 0 and the corners 1 to 87 make 88 points. The curve run covers 88 to 287, so a request
    // for 100 points would cut it after 12.
    std::vector<Pt> tail = curve_contour(287);
    for (int i = 1; i <= 87; ++i) tail[size_t(i)].code = IK_PT_CORNER;
    tail.push_back({IK_PT_LAST, 0, 0});  // 289 points; 88 corners, then 12 curves in the first 100
    for (int i = 0; i < 11; ++i) tail.push_back({IK_PT_CORNER, 1, 1});  // 300
    // In the closed cases the first curve point becomes '4' and the other 19 stay '5'. In the run
    // of 400, the points 181 and 362 turn into corners: 1 + 180 + 1 + 180 + 1 + 38 = 401, so
    // points are changed and none is added. For the run kept whole, 88 points come back instead of
    // 100. A request from point 5 gets the remaining 16 of 21 and no closed mark, as it doesn't
    // begin at the contour's start.
    const Case cases[] = {
        {"closed curve", next, 0, 100, 23, "14" + std::string(19, '5') + "12"},
        {"corner among", with_corner, 0, 100, 23, "1" + std::string(9, '5') + "3" + std::string(10, '5') + "12"},
        {"closed at the end", closed, 0, 100, 21, "14" + std::string(19, '5')},
        {"400 curves", long_run, 0, 401, 401,
         "3" + std::string(180, '5') + "3" + std::string(180, '5') + "3" + std::string(38, '5')},
        {"run kept whole", tail, 0, 100, 88, "1" + std::string(87, '3')},
        {"request starts in a run", closed, 5, 100, 16, std::string(16, '5')},
    };
    for (const Case& c : cases) {
        IkFontHandle* h = logo(c.pts);
        ASSERT_NE(h, nullptr) << c.what;
        std::vector<GlyphPoint> buf(size_t(c.count));
        int count = c.count;
        ASSERT_EQ(ik_driver_points(h, "G", buf.data(), c.first, &count), 0) << c.what;
        EXPECT_EQ(count, c.expect_count) << c.what;
        EXPECT_EQ(codes(buf.data(), count), c.expect) << c.what;
        ik_font_handle_close(h);
    }
}

// The driver moves outlines to x = 0 and reports the bare box as advance, so the bearings must
// come back through the pair spacing: kerning plus the right bearing of the first glyph plus the
// left bearing of the second.
TEST_F(IkDriver, SpacingHoldsTheWholeGap)
{
    write_library(lib + "/POMREL.DK", 95, "01", {{'A', "101"}, {'V', "122"}});
    // The fixture has already started the library on the empty directory. This second start picks
    // up the container just written.
    ASSERT_EQ(ik_lib_init(lib.c_str()), 1);
    std::string font = root + "/S.IK";
    DkWriter w;
    dk_create(&w, font.c_str());
    // The square spans 30 to 130 and the right reference lies at 150, which leaves 20 on the
    // right.
    put_glyph(w, "   101", square(30, 0, 100), 0, 150);  // left bearing 30, right 20
    put_glyph(w, "   122", square(10, 0, 100), 0, 140);  // left bearing 10
    ASSERT_TRUE(dk_save(&w));
    write_companion(root + "/S.DK", "PSI101", {{{'A', 'V'}, -50}});
    IkFontHandle* h = ik_font_handle_open(font.c_str(), false);
    ASSERT_NE(h, nullptr);
    double out = 0;
    EXPECT_EQ(ik_driver_spacing(h, "A", "V", &out, 1), 0);
    EXPECT_EQ(out, -50 + 20 + 10);
    EXPECT_EQ(ik_driver_spacing(h, "A", "", &out, 1), 0);
    EXPECT_EQ(out, 0);  // found, nothing added at the end of the text
    // 'Q' isn't among the characters written to the library, so the pair is a failure and not a
    // gap of 0.
    EXPECT_EQ(ik_driver_spacing(h, "Q", "V", &out, 1), -1);
    EXPECT_EQ(ik_driver_info(1, font.c_str(), nullptr), 1);
    ik_font_handle_close(h);
}

// Takes the allied driver through the font manager and the text layout, from a late library start
// to kerned positions. The library container lies in the user's font directory here, not in lib.
TEST_F(IkDriver, OnTheBusWithTheFontManager)
{
    write_library(fonts + "/POMREL.DK", 95, "01", {{'A', "101"}, {'V', "122"}, {'T', "120"}, {'R', "118"}});
    DkWriter w;
    dk_create(&w, (fonts + "/ALLIED.IK").c_str());
    for (const char* n : {"   101", "   122", "   120", "   118"}) put_glyph(w, n, square(10, 0, 100), 0, 120);
    ASSERT_TRUE(dk_save(&w));
    write_companion(fonts + "/ALLIED.DK", "PSI101", {{{'A', 'V'}, -40}});
    // The driver starts before the program's directories are known; the
    // library is found in the user's font directory once a font is asked for.
    app_dir_table[DIR_FONTS][0] = '\0';
    // The driver must start without a library. The character set status is then nonzero, and the
    // start itself still succeeds.
    ASSERT_EQ(ik_init(), 0);
    EXPECT_NE(ik_lib_charset_status(), 0);
    std::snprintf(app_dir_table[DIR_FONTS], 256, "%s", fonts.c_str());
    ASSERT_EQ(font_init(), 0);
    std::vector<std::string> listed = entries_of(FONT_LIST_FONTS, "Morvek-Fonts");
    EXPECT_NE(std::find(listed.begin(), listed.end(), "ALLIED.IK"), listed.end()) << testing::PrintToString(listed);
    EXPECT_EQ(font_probe(FONT_LIST_FONTS, "ALLIED", ""), 1);
    char name[] = "ALLIED";
    FontHandle* h = font_open(FONT_LIST_FONTS, name, "", 0);
    ASSERT_NE(h, nullptr);
    GlyphInfo g{};
    ASSERT_EQ(glyph_get_info(h, "A", &g), 0);
    EXPECT_EQ(g.advance, 100);
    double av = 0, at = 0;
    glyph_pair_spacing(h, "A", "V", &av, 1);
    glyph_pair_spacing(h, "A", "T", &at, 1);
    // "AT" has no kerning value, so only the bearings remain: 10 + 10 = 20. "AV" adds -40 to that
    // and gives -20.
    EXPECT_EQ(at, 20);
    EXPECT_EQ(av, -20);

    // "AVATAR" set by the text layout: the pair "AV" is kerned (-40), "AT"
    // is not; each glyph is 100 units wide with its 10 + 10 bearings in
    // the pair spacing. Size 10000: one unit per unit.
    DrawPoint6 out[64];
    int32_t n = 0;
    ASSERT_EQ(text_layout_sample(h, "AVATAR", 0, 10000, 0, out, 64, &n), 0);
    // Six squares of four points each, hence every fourth point begins a letter.
    ASSERT_EQ(n, 24);
    // Each start is the one before plus the width 100 plus the pair's gap. "AV" gives 0 + 100 - 20
    // = 80; "VA" has no value of its own and gives 80 + 100 + 20 = 200. The remaining pairs add
    // 120 each.
    const int16_t starts[6] = {0, 80, 200, 320, 440, 560};  // the contours' first points
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[4 * i].x, starts[i]) << "AVATAR"[i];
    font_close(h);

    // Deleting a .FNT is not reported as failed by the allied driver.
    FontDriverMsg m;
    font_msg_init(&m);
    m.p0 = reinterpret_cast<intptr_t>("OTHER.FNT");
    EXPECT_EQ(glyphdrv_dispatch(&ik_driver_class, FONT_MSG_DELETE, &m), 0);
    // The file with the driver's own extension does get the failure status, unlike the .FNT above.
    m.p0 = reinterpret_cast<intptr_t>("ALLIED.IK");
    EXPECT_EQ(glyphdrv_dispatch(&ik_driver_class, FONT_MSG_DELETE, &m), -1);
    char filters[256] = "";
    for (int list : {FONT_LIST_FONTS, FONT_LIST_LOGOS}) {
        // Emptied for each list, so the comparison sees only what this message put there.
        filters[0] = '\0';
        font_msg_init(&m);
        m.p2 = reinterpret_cast<intptr_t>(filters);
        m.p3 = list;
        m.p4 = sizeof filters;
        glyphdrv_dispatch(&ik_driver_class, FONT_MSG_FILTERS, &m);
        EXPECT_STREQ(filters, "*.IK,0x0005");
    }
    // Ends the driver before the fixture's TearDown, which then shuts down the library once more.
    ik_exit();
}

// Covers two kinds of damage: one glyph entry that lies inside a font that opens, and a file that
// isn't a container at all.
TEST_F(IkDriver, LogosByNameAndDamagedFilesThroughTheFontManager)
{
    DkWriter w;
    dk_create(&w, (logos + "/SIGNS.IK").c_str());
    put_glyph(w, six("STAR"), square(50, 0, 400), 0, 0);
    put_glyph(w, six("ARROW"), square(0, 0, 100), 0, 0);
    ASSERT_TRUE(dk_save(&w));
    // A font whose glyph entry claims more data than the file holds.
    dk_create(&w, (fonts + "/LIAR.IK").c_str());
    put_glyph(w, six("A"), square(0, 0, 100), 0, 100);
    // Changes the low byte of the length in the first slot, which belongs to the only glyph. The
    // entry now claims at least 240 words, far more than a square needs, while the header stays
    // valid.
    w.bytes[DK_DIR_OFFSET + 8] = 0xF0;
    ASSERT_TRUE(dk_save(&w));
    // The file is long enough, but it doesn't begin with ESC, so the header check refuses it.
    put_bytes(fonts + "/BROKEN.IK", std::vector<uint8_t>(3000, 'x'));
    ASSERT_EQ(ik_init(), 0);
    ASSERT_EQ(font_init(), 0);

    EXPECT_EQ(font_probe(FONT_LIST_LOGOS, "SIGNS", ""), 2) << "glyphs chosen by name";
    char name[] = "SIGNS";
    FontHandle* h = font_open(FONT_LIST_LOGOS, name, "", 0);
    ASSERT_NE(h, nullptr);
    GlyphInfo g{};
    ASSERT_EQ(glyph_get_info(h, "STAR", &g), 0);
    // The square lies from 50 to 450 in the container; moved to zero it ends at 400.
    EXPECT_EQ(g.xmax, 400);
    EXPECT_NE(glyph_get_info(h, "MOON", &g), 0);
    char names[32] = {};
    EXPECT_EQ(font_get_info(FONT_INFO_NAMES_SIZE, h, nullptr), 14);
    EXPECT_EQ(font_get_info(FONT_INFO_NAMES, h, names), 2);
    font_close(h);

    char liar[] = "LIAR";
    h = font_open(FONT_LIST_FONTS, liar, "", 0);
    // Opening succeeds because it doesn't look at the glyph data. The wrong length comes to light
    // when the glyph is asked for.
    ASSERT_NE(h, nullptr);
    EXPECT_NE(glyph_get_info(h, "A", &g), 0) << "the lying entry is a status, not a read past the file";
    font_close(h);

    char broken[] = "BROKEN";
    EXPECT_EQ(font_open(FONT_LIST_FONTS, broken, "", 0), nullptr);
    std::vector<std::string> told = warnings();
    // Exactly one warning: the broken container is reported to the user, while the missing glyph
    // and the lying entry gave only a status.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("BROKEN.IK"), std::string::npos) << told[0];
    ik_exit();
}

}  // namespace
