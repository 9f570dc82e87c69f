// The plotter description file: the index of plotters, one device's
// section loaded into the description, the string pool and bad input.
#include "plotdef_fixture.h"

#include "plot/plotwin.h"
#include "plot/tooltab.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

namespace {

// A message is this text, the key and a closing quote; the tests compare it whole, so the wording
// counts.
const std::string kError = "error converting tag '";

// Each case loads a section of its own into the one shared description and then looks at the
// fields its keys set. Good input must stay silent, also where a key is unknown or a line has no
// equals sign.
TEST_F(PlotDefTest, ValuesAreReadAsTheFileWritesThem)
{
    struct Case {
        const char* what;
        const char* keys;
        std::function<void()> check;
    };
    // A reference and not a copy: the checks below run after each load and must see what that load
    // has written.
    const PlotterDesc& d = plot_job().desc;
    const Case cases[] = {
        {"blanks and a comment after a number", "FLAGS=0x10000     ; Rollenplotter",
         [&] { EXPECT_EQ(d.flags, 0x10000); }},
        {"keys in any case, blanks around the =", "width = 610.5\nHeight= 20",
         [&] {
             EXPECT_EQ(d.width, 610.5);
             EXPECT_EQ(d.height, 20.0);
         }},
        {"leading spaces", "     RESOLUTION=40", [&] { EXPECT_EQ(d.resolution, 40.0); }},
        {"a leading tab is no blank: the key is unknown", "\tRESOLUTION=40", [&] { EXPECT_EQ(d.resolution, 0.0); }},
        {"octal and hexadecimal", "DEFTOOL=010\nCMDLANGUAGE=0x1F",
         [&] {
             // Numbers follow the C notation: a leading 0 means octal, so 010 is 8, and 0x1F is
             // 31.
             EXPECT_EQ(d.def_tool, 8);
             EXPECT_EQ(d.cmd_language, 31);
         }},
        {"bit patterns up to 32 bits", "FLAGS=0xFFFFFFFF", [&] { EXPECT_EQ(d.flags, -1); }},
        {"a char key keeps the low byte", "XONCHAR=0x111\nXOFFCHAR=19",
         [&] {
             // 0x111 is 273; its low eight bits are 0x11, 17. The excess is dropped without a
             // message, unlike a number too large for FLAGS.
             EXPECT_EQ(d.xon, 0x11);
             EXPECT_EQ(d.xoff, 19);
         }},
        {"an escape and the rest of the string", "STRINIT=\"\\x1BIN;\"",
         [&] { EXPECT_EQ(bytes(d.str_init), std::string("\x1BIN;")); }},
        {"a zero byte inside a string keeps the length", "STRPENUP=\"A\\x00B\" trailing text ignored",
         [&] { EXPECT_EQ(bytes(d.str_pen_up), std::string("A\0B", 3)); }},
        {"escape digits in either case, a non-digit counts 0", "STREND=\"\\x4a\\x4A\\xZ1\"",
         [&] { EXPECT_EQ(bytes(d.str_end), std::string("JJ\x01", 3)); }},
        {"a semicolon between quotes is kept", "STRABORT=\"PU;SP0;\" ; Ende",
         [&] { EXPECT_EQ(bytes(d.str_abort), "PU;SP0;"); }},
        {"an empty string is the shared empty string", "STRINIT=\"\"\nSTREND=\"\"",
         [&] {
             // The pointers are compared here, not the texts: two empty strings and a key that was
             // never given share one address, so an unset fixed string can be read without a check
             // for null.
             EXPECT_EQ(d.str_init, d.str_end);
             EXPECT_EQ(d.str_init, d.str_pen_down);
             EXPECT_STREQ(d.str_init, "");
         }},
        {"unknown keys and lines without = are ignored", "COLOUR=7\nRESOLUTION 40\nRESOLUTION=8",
         [&] { EXPECT_EQ(d.resolution, 8.0); }},
        {"defaults of a section", "",
         [&] {
             EXPECT_EQ(d.x_offset, 10.0);
             EXPECT_EQ(d.y_offset, 10.0);
             EXPECT_EQ(d.xon, 17);
             EXPECT_EQ(d.xoff, 19);
             EXPECT_EQ(d.timeout, 450);
             // Unlike the fixed strings, the table of the pens is null until PENCOUNT has made it,
             // so a reader must look at the count first.
             EXPECT_EQ(d.pen_select, nullptr);
             EXPECT_EQ(d.dbl_count, 0);
             EXPECT_STREQ(d.str_init, "");
         }},
        {"a later key of the same name wins", "RINT2=5\nRINT2=6", [&] { EXPECT_EQ(d.rint[1], 6); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load_one(c.keys);
        c.check();
        EXPECT_TRUE(messages().empty());
    }
}

// Indices in the file start at 1, and a key without one means the first: DBLVAL is DBLVAL[1]. An
// index outside the count is dropped without a message. Speeds and accelerations have a further
// row for index 0, which STRSETPEN and STRSPECIAL do not have.
TEST_F(PlotDefTest, PerPenKeysAddressTheirRows)
{
    load_one("PENCOUNT=2\n"
             "STRSETPEN[1]=\"SP1;\"\nSTRSETPEN[2]=\"SP2;\"\nSTRSETPEN[3]=\"SP3;\"\nSTRSETPEN[0]=\"SP0;\"\n"
             "STRPENNAME[2]=\"Stift\"\n"
             "STRSPEED1=\"VS1;\"\nSTRSPEED3[2]=\"VS23;\"\nSTRSPEED1[0]=\"VS01;\"\nSTRSPEED2CUT=\"VS22;\"\n"
             "STRSPEED3DRAW=\"VS13;\"\nSTRACCEL2[1]=\"AS2;\"\nSTRACCEL1[-1]=\"AS;\"\n"
             "CNTSPECIAL=1\nSTRSPECIAL[1]=\"I\"\nSTRSPECIAL[2]=\"J\"\nSTRSPECIAL[0]=\"K\"\n"
             "DBLCNT=2\nDBLVAL[2]=2.5\nDBLVAL=1.5\nDBLVAL[3]=9\n");
    const PlotterDesc& d = plot_job().desc;
    ASSERT_EQ(d.pen_count, 2);
    EXPECT_STREQ(d.pen_select[0], "SP1;");
    EXPECT_STREQ(d.pen_select[1], "SP2;");  // [3] and [0] lie outside the pens
    EXPECT_EQ(d.pen_names[0], nullptr);
    EXPECT_STREQ(d.pen_names[1], "Stift");
    // Rows of three: pen 1, pen 2, then the row of index 0.
    const char* want_speed[9] = {"VS1;", nullptr, "VS13;", nullptr, "VS22;", "VS23;", "VS01;", nullptr, nullptr};
    // The place is (pen - 1) * 3 + level - 1: STRSPEED3[2] is 3 + 2 = 5. Index 0 uses the row
    // behind the last pen, so STRSPEED1[0] is at 6 with two pens. The ending DRAW stands for pen 1
    // and CUT for pen 2, so STRSPEED2CUT is at 3 + 1 = 4.
    for (int i = 0; i < 9; ++i) {
        if (want_speed[i])
            EXPECT_STREQ(d.speed[i], want_speed[i]) << i;
        else
            EXPECT_EQ(d.speed[i], nullptr) << i;
    }
    EXPECT_STREQ(d.accel[1], "AS2;");
    // One accepted key fills one place. The index -1 must leave no trace, neither in another row
    // nor in the one for index 0.
    for (int i : {0, 2, 3, 4, 5, 6, 7, 8}) EXPECT_EQ(d.accel[i], nullptr) << i;
    ASSERT_EQ(d.special_count, 1);
    EXPECT_STREQ(d.special[0], "I");
    ASSERT_EQ(d.dbl_count, 2);
    EXPECT_EQ(d.dbl_values[0], 1.5);
    EXPECT_EQ(d.dbl_values[1], 2.5);
    EXPECT_TRUE(messages().empty());

    // The working copy: filled when the plotter is selected.
    EXPECT_EQ(drv_dbl_get(1), 0.0);
    // Loading fills the description only; selecting copies the values to the settings, where
    // drv_dbl_get and drv_dbl_set work on them.
    ASSERT_EQ(plot_select_plotter(1, 1, 1), 1);
    EXPECT_EQ(drv_dbl_get(0), 1.5);
    EXPECT_EQ(drv_dbl_get(1), 2.5);
    EXPECT_EQ(drv_dbl_set(1, 7.0), 0);
    EXPECT_EQ(plot_job().settings.extra[1], 7.0);
    // The change stays in the working copy, so the description still has what the file says.
    EXPECT_EQ(d.dbl_values[1], 2.5);
    // An index outside the count reads as 0.0 and refuses a write with -1, so the reader cannot
    // tell a missing value from a stored zero.
    EXPECT_EQ(drv_dbl_get(2), 0.0);
    EXPECT_EQ(drv_dbl_get(-1), 0.0);
    EXPECT_EQ(drv_dbl_set(2, 1.0), -1);
    EXPECT_EQ(drv_dbl_set(-1, 1.0), -1);
}

// The tables are made when PENCOUNT is read, so pen keys before it have no place to go. A second
// PENCOUNT makes new, empty tables: SP9 was stored under the count of 1 and is gone under the
// count of 3.
TEST_F(PlotDefTest, PenKeysBeforeTheirCountAreIgnoredAndANewCountStartsAfresh)
{
    load_one("STRSETPEN[1]=\"SP1;\"\nSTRSPEED1=\"VS1;\"\nPENCOUNT=1\nSTRSETPEN[1]=\"SP9;\"\nPENCOUNT=3\n");
    const PlotterDesc& d = plot_job().desc;
    ASSERT_EQ(d.pen_count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d.pen_select[i], nullptr);
    // Three pens and the row for index 0 with three levels each make twelve places.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(d.speed[i], nullptr);
}

// A value that cannot be read gives one message and leaves the field at its default, be it 0,
// 10.0, 17 or the empty string. Refused are words, nan, an empty value, numbers beyond the type
// (0x100000000 needs 33 bits, 1e999 overflows a double), strings without both quotes and counts
// that are negative or too large.
TEST_F(PlotDefTest, BadValuesNameTheirKeyAndKeepTheDefault)
{
    struct Case {
        const char* line;
        const char* key;  // named in the message
        std::function<void()> check;
    };
    const PlotterDesc& d = plot_job().desc;
    const Case cases[] = {
        {"FLAGS=zero", "FLAGS", [&] { EXPECT_EQ(d.flags, 0); }},
        {"FLAGS=0x100000000", "FLAGS", [&] { EXPECT_EQ(d.flags, 0); }},
        {"WIDTH=breit", "WIDTH", [&] { EXPECT_EQ(d.width, 0.0); }},
        {"RESOLUTION=nan", "RESOLUTION", [&] { EXPECT_EQ(d.resolution, 0.0); }},
        {"RESOLUTION=1e999", "RESOLUTION", [&] { EXPECT_EQ(d.resolution, 0.0); }},
        {"XOFFSET=", "XOFFSET", [&] { EXPECT_EQ(d.x_offset, 10.0); }},
        {"XONCHAR=q", "XONCHAR", [&] { EXPECT_EQ(d.xon, 17); }},
        {"TIMEOUT=lang", "TIMEOUT", [&] { EXPECT_EQ(d.timeout, 450); }},
        {"STRINIT=IN;", "STRINIT", [&] { EXPECT_STREQ(d.str_init, ""); }},
        {"STRINIT=\"IN;", "STRINIT", [&] { EXPECT_STREQ(d.str_init, ""); }},
        {"STRINIT=\"IN\\x1", "STRINIT", [&] { EXPECT_STREQ(d.str_init, ""); }},
        {"PENCOUNT=-1", "PENCOUNT", [&] { EXPECT_EQ(d.pen_count, 0); }},
        {"PENCOUNT=2000000000", "PENCOUNT",
         [&] {
             // The count and its table go together: a refused count must stay 0, or a loop over
             // the pens would run through a null table.
             EXPECT_EQ(d.pen_count, 0);
             EXPECT_EQ(d.pen_select, nullptr);
         }},
        {"CNTSPECIAL=-5", "CNTSPECIAL", [&] { EXPECT_EQ(d.special_count, 0); }},
        {"CNTSPECIAL=70000", "CNTSPECIAL", [&] { EXPECT_EQ(d.special, nullptr); }},
        {"DBLCNT=-2", "DBLCNT", [&] { EXPECT_EQ(d.dbl_count, 0); }},
        {"DBLCNT=1000000", "DBLCNT",
         [&] {
             EXPECT_EQ(d.dbl_count, 0);
             EXPECT_EQ(d.dbl_values, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // RINT1 stands behind the bad line to show that the rest of the section is still read.
        load_one(std::string(c.line) + "\nRINT1=4");
        // The whole list is compared, so a second message or one with another key fails as well.
        EXPECT_EQ(messages(), std::vector<std::string>{kError + c.key + "'"});
        c.check();
        EXPECT_EQ(d.rint[0], 4) << "reading goes on";
    }
}

// POOLLEN and PLOTTERMAX stand before the first section and are read while the index is built.
// That is where the message comes; the load after it works with the default pool of 1024 bytes.
TEST_F(PlotDefTest, IndexKeysAreCheckedToo)
{
    struct Case {
        const char* head;
        const char* key;
    } cases[] = {
        {"POOLLEN=-1\n", "POOLLEN"},
        {"POOLLEN=99999999\n", "POOLLEN"},
        {"PLOTTERMAX=viele\n", "PLOTTERMAX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        write_def(std::string(c.head) + "NAME=\"P\"\nID=1\nSTRINIT=\"IN;\"\n");
        ASSERT_EQ(drv_def_index(), 0);
        EXPECT_EQ(messages(), std::vector<std::string>{kError + c.key + "'"});
        ASSERT_EQ(drv_def_load(1, 0), 0);
        EXPECT_STREQ(plot_job().desc.str_init, "IN;");  // the default pool holds it
        EXPECT_EQ(plot_job().desc.pool_len, 1024);
    }
    // A section with a bad name and a bad id is still listed, with an empty name and id 0. The
    // empty name sorts first, which is why it is entry 0.
    write_def("NAME=P\nID=x\nNAME=\"Q\"\nID=2\n");
    ASSERT_EQ(drv_def_index(), 0);
    EXPECT_EQ(messages(), (std::vector<std::string>{kError + "NAME'", kError + "ID'"}));
    ASSERT_EQ(drv_plotters().count, 2);
    EXPECT_STREQ(drv_plotters().entries[0].name, "");
    EXPECT_EQ(drv_plotters().entries[0].id, 0);
    EXPECT_EQ(drv_plotters().entries[1].id, 2);
}

// The limit is kept between 10 and 128: a file that asks for 5 gets 10, and one that asks for 500
// gets 128. Sections beyond the limit are left out without failing the index.
TEST_F(PlotDefTest, ThePlotterLimitIsClampedAndOnlyReadBeforeTheFirstSection)
{
    auto sections = [](int n) {
        std::string s;
        // Counting from 1000 gives all names the same length, so their sorted order is that of
        // their ids. With plain numbers "P10" would come before "P2" and the check of the last id
        // would not hold.
        for (int i = 0; i < n; ++i) s += "NAME=\"P" + std::to_string(1000 + i) + "\"\nID=" + std::to_string(i) + "\n";
        return s;
    };
    struct Case {
        std::string head;
        int sections, listed;
    } cases[] = {
        {"", 12, 10},
        {"PLOTTERMAX=5\n", 12, 10},
        {"PLOTTERMAX=500\n", 140, 128},
        {"PLOTTERMAX=20\n", 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        write_def(c.head + sections(c.sections));
        ASSERT_EQ(drv_def_index(), 0);
        EXPECT_EQ(drv_plotters().count, c.listed);
        EXPECT_EQ(drv_plotters().entries[c.listed - 1].id, c.listed - 1);
        // There is one more entry than the count, with an empty name, so reading just behind the
        // list is allowed.
        EXPECT_EQ(drv_plotters().entries[c.listed].name[0], 0) << "the spare entry";
    }
    // Here the limit of 20 follows the first section and is ignored, so of fifteen sections ten
    // are listed.
    write_def(sections(1) + "PLOTTERMAX=20\n" + sections(14));
    ASSERT_EQ(drv_def_index(), 0);
    EXPECT_EQ(drv_plotters().count, 10);
}

// Names are ordered by their bytes taken as unsigned: capitals come before small letters and 0xE4
// after both. A name is cut to 31 characters, and equal names both stay, in the order of the file.
TEST_F(PlotDefTest, TheTableIsSortedByNameAndDuplicatesStay)
{
    write_def("NAME=\"b\"\nID=1\nRINT1=1\n"
              "NAME=\"\xE4rger\"\nID=2\nRINT1=2\n"
              "NAME=\"B\"\nID=3\nRINT1=3\n"
              "NAME=\"B\"\nID=4\nRINT1=4\n"
              "NAME=\"a\"\nID=3\nRINT1=5\n"
              "NAME=\"Ein sehr langer Name mit mehr als 31 Zeichen\"\nID=6\n");
    ASSERT_EQ(drv_def_index(), 0);
    ASSERT_EQ(drv_plotters().count, 6);
    std::vector<std::string> names;
    for (int i = 0; i < drv_plotters().count; ++i) names.push_back(drv_plotters().entries[i].name);
    EXPECT_EQ(names, (std::vector<std::string>{"B", "B", "Ein sehr langer Name mit mehr a", "a", "b", "\xE4rger"}));
    // Id 3 twice: the first entry in sorted order wins.
    EXPECT_EQ(drv_def_load(3, 0), 0);
    EXPECT_EQ(plot_job().desc.rint[0], 3);
    // An unknown id is refused when the second argument is 0; when it is 1 the first entry of the
    // table is loaded instead. The result of a load is the entry's place in the table, not its id.
    EXPECT_EQ(drv_def_load(5, 0), -1);
    EXPECT_EQ(drv_def_load(5, 1), 0);
    EXPECT_EQ(plot_job().desc.rint[0], 3);
    // The section is found again in the file although sorting has moved it: id 2 is second in the
    // file and last, at 5, in the table.
    EXPECT_EQ(drv_def_load(2, 0), 5);
    EXPECT_EQ(plot_job().desc.rint[0], 2);
}

// A section runs from behind its ID line to the next NAME. So RINT1 is dropped both before the
// first name and between NAME and ID, and RINT3, which follows the name of B, belongs neither to A
// nor to B.
TEST_F(PlotDefTest, KeysBetweenNameAndIdAndAfterTheNextNameBelongToNoSection)
{
    write_def("RINT1=9\nNAME=\"A\"\nRINT1=1\nID=1\nRINT2=2\nNAME=\"B\"\nRINT3=3\nID=2\nRINT4=4\n");
    ASSERT_EQ(drv_def_index(), 0);
    ASSERT_EQ(drv_def_load(1, 0), 0);
    // Only RINT2 stands inside A; all six values are compared so that a key of the neighbouring
    // section would show.
    const int32_t want_a[6] = {0, 2, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(want_a, want_a + 6, plot_job().desc.rint));
    ASSERT_EQ(drv_def_load(2, 0), 1);
    const int32_t want_b[6] = {0, 0, 0, 4, 0, 0};
    EXPECT_TRUE(std::equal(want_b, want_b + 6, plot_job().desc.rint));
}

// The last string in the list mixes line ends and so leaves empty lines between the keys, which
// must be passed over. The loads matter as much as the index, because both have to agree on where
// a section begins.
TEST_F(PlotDefTest, LineEndsOfAnyKindAndALastLineWithoutOne)
{
    for (const char* eol : {"\n", "\r\n", "\r", "\n\r\n\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(eol)));
        const std::string e = eol;
        write_def("NAME=\"A\"" + e + "ID=1" + e + "RINT1=1" + e + "NAME=\"B\"" + e + "ID=2" + e + "RINT2=2");
        ASSERT_EQ(drv_def_index(), 0);
        ASSERT_EQ(drv_def_load(1, 0), 0);
        EXPECT_EQ(plot_job().desc.rint[0], 1);
        ASSERT_EQ(drv_def_load(2, 0), 1);
        EXPECT_EQ(plot_job().desc.rint[1], 2) << "the last line counts without a line break";
    }
    // An ID line at the very end: the section is empty.
    write_def("NAME=\"A\"\nID=7");
    ASSERT_EQ(drv_def_index(), 0);
    EXPECT_EQ(drv_plotters().entries[0].id, 7);
    // The section's start is then the end of the file; the load must still succeed, returning
    // place 0, with nothing but defaults.
    EXPECT_EQ(drv_def_load(7, 0), 0);
}

TEST_F(PlotDefTest, ALongLineIsReadOnAsAFurtherLine)
{
    // 1023 characters make a line; what follows is a line of its own.
    load_one(std::string(1023, 'x') + "RINT1=5\n" + std::string(3000, 'y') + "=1\nRINT2=6");
    // RINT1 follows the 1023 filling characters directly, so it can only be found if a new line
    // begins there. The 3000 further on break into 1023, 1023 and 954, and the last piece with
    // "=1" is an unknown key.
    EXPECT_EQ(plot_job().desc.rint[0], 5);
    EXPECT_EQ(plot_job().desc.rint[1], 6);
}

// Forty strings do not fit into 128 bytes. A full pool is no error and gives no message: the entry
// stays null, a fixed string stays empty and the count of the values stays 0. Code that uses the
// description must therefore expect a pen without a string even below pen_count.
TEST_F(PlotDefTest, AFullPoolLeavesFurtherStringsUnset)
{
    std::string keys = "PENCOUNT=40\n";
    for (int i = 1; i <= 40; ++i) keys += "STRSETPEN[" + std::to_string(i) + "]=\"SP" + std::to_string(i) + ";\"\n";
    keys += "STRINIT=\"IN;\"\nDBLCNT=4\nDBLVAL[1]=3\n";
    write_def("POOLLEN=128\nNAME=\"P\"\nID=1\n" + keys);
    ASSERT_EQ(drv_def_index(), 0);
    ASSERT_EQ(drv_def_load(1, 0), 0);
    const PlotterDesc& d = plot_job().desc;
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(d.pen_count, 40);
    EXPECT_STREQ(d.pen_select[0], "SP1;");
    // How many strings fit depends on what the pool needs for each, so only the bounds are
    // checked. Those stored must be whole, as a string is never cut to fit.
    int stored = 0;
    for (int i = 0; i < 40; ++i) {
        if (!d.pen_select[i]) continue;
        ++stored;
        EXPECT_EQ(bytes(d.pen_select[i]), "SP" + std::to_string(i + 1) + ";");
    }
    EXPECT_GT(stored, 1);
    EXPECT_LT(stored, 40);
    EXPECT_EQ(d.pen_select[39], nullptr);
    EXPECT_STREQ(d.str_init, "") << "a fixed string stays the empty string";
    EXPECT_EQ(d.dbl_count, 0) << "no room for the values";
    // The fill level may pass the given length by up to 16 bytes, so it must not be compared with
    // pool_len alone.
    EXPECT_LE(d.pool_used, d.pool_len + 16);
    // The next load starts with an empty pool.
    write_def("POOLLEN=128\nNAME=\"P\"\nID=1\nSTRINIT=\"IN;\"\n");
    ASSERT_EQ(drv_def_index(), 0);
    ASSERT_EQ(drv_def_load(1, 0), 0);
    EXPECT_STREQ(plot_job().desc.str_init, "IN;");
}

// Without a source the pool hands out zeroed bytes, with one it copies as many as the length says.
// Blocks start on a boundary that suits a double, since the values of DBLVAL are kept there too.
TEST_F(PlotDefTest, PoolBlocks)
{
    load_one("");
    char* zeros = drv_pool_alloc(nullptr, 24);
    ASSERT_NE(zeros, nullptr);
    EXPECT_TRUE(std::all_of(zeros, zeros + 24, [](char c) { return c == 0; }));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(zeros) % alignof(double), 0u);
    // An empty string takes no room: the shared one is returned, the same address the unset
    // strings have.
    EXPECT_EQ(drv_pool_alloc("", 0), plot_job().desc.str_init);
    char* ab = drv_pool_alloc("a\0b", 3);
    ASSERT_NE(ab, nullptr);
    // The length is stored with the block, so the zero byte in the middle does not end the string.
    // For a pointer from elsewhere the length is counted up to the zero, here 16, and null has
    // length 0.
    EXPECT_EQ(drv_str_len(ab), 3);
    EXPECT_EQ(std::string(ab, 3), std::string("a\0b", 3));
    EXPECT_EQ(drv_str_len("outside the pool"), 16);
    EXPECT_EQ(drv_str_len(nullptr), 0);
    // 1024 bytes in all: a block that does not fit is refused.
    EXPECT_EQ(drv_pool_alloc(nullptr, 2000), nullptr);
    // The first 500 bytes fit and the second do not: 24 + 3 + 500 + 500 is 1027 before anything
    // the pool adds. The refused 2000 took nothing away from what was left.
    EXPECT_NE(drv_pool_alloc(nullptr, 500), nullptr);
    EXPECT_EQ(drv_pool_alloc(nullptr, 500), nullptr);
}

// A missing file is told to the user, while a file without any NAME only returns its own code. In
// both cases the table is null with count 0, and even a load that may fall back to the first entry
// fails, as there is none.
TEST_F(PlotDefTest, WithoutAFileOrWithoutSectionsThereAreNoPlotters)
{
    EXPECT_EQ(drv_def_index(), DRVDEF_MISSING);
    EXPECT_EQ(messages(), std::vector<std::string>{"Plotterdefinitions-Datei nicht gefunden !"});
    EXPECT_EQ(drv_plotters().count, 0);
    EXPECT_EQ(drv_plotters().entries, nullptr);
    EXPECT_EQ(drv_def_load(-1, 1), -1);
    EXPECT_EQ(plot_select_plotter(-1, 1, 1), 0);

    write_def("PLOTTERMAX=20\nPOOLLEN=100\n; nur Kommentar\n");
    EXPECT_EQ(drv_def_index(), DRVDEF_NO_NAME);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(drv_plotters().entries, nullptr);
    EXPECT_EQ(drv_def_load(0, 1), -1);

    // A file removed after the start: loads fail, the description stays.
    load_one("RINT1=3");
    // The index stays in memory, but each load reads the file again, so it fails once the file has
    // gone. The description of the last good load is kept.
    std::filesystem::remove(dir_ + "/plotter.def");
    EXPECT_EQ(drv_def_load(1, 1), -1);
    EXPECT_EQ(plot_job().desc.rint[0], 3);
}

// Goes through the real description file instead of a written one, so a change to that file can
// fail here. Numbers 1 to 53 without 5 make the 52 sections, one for each command language.
TEST_F(PlotDefTest, EveryShippedSectionLoadsCleanly)
{
    use_dir(shipped_dir());
    ASSERT_EQ(drv_def_index(), 0);
    EXPECT_EQ(drv_plotters().count, 52);
    std::set<int> ids, languages;
    for (int i = 0; i < drv_plotters().count; ++i) {
        const PlotterEntry e = drv_plotters().entries[i];
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(ids.insert(e.id).second) << "ids are unique";
        // The load must return the place it was asked for; if two entries shared an id, the second
        // would come back with the place of the first.
        ASSERT_EQ(drv_def_load(e.id, 0), i);
        const PlotterDesc& d = plot_job().desc;
        EXPECT_TRUE(languages.insert(d.cmd_language).second);
        // The language's number follows the kind of the machine.
        const std::string name = e.name;
        // The number follows the first blank of the name; stoi stops at the blank behind it, so
        // "01 HPGL" is 1.
        EXPECT_EQ(std::stoi(name.substr(name.find(' ') + 1)), d.cmd_language);
        EXPECT_GT(d.resolution, 0.0);
        EXPECT_GT(d.width, 0.0);
        EXPECT_GT(d.quality_factor, 0.0);
        EXPECT_LE(d.pool_used, d.pool_len + 16);
        // A null here would mean a pen without its string, either not given in the file or refused
        // by a full pool.
        for (int p = 0; p < d.pen_count; ++p) EXPECT_NE(d.pen_select[p], nullptr);
    }
    EXPECT_TRUE(messages().empty());
    std::set<int> want;
    for (int l = 1; l <= 53; ++l)
        if (l != 5) want.insert(l);
    EXPECT_EQ(languages, want);
    EXPECT_STREQ(drv_plotters().entries[0].name, "Schneideplotter 01 HPGL");
}

// Each shipped description is named by the kind of its machine, the
// number of its command language and the language's kind, so that a user
// can tell them apart; the plot window of a cutter starts with the knife
// chosen, a pen plotter has no knife.
TEST_F(PlotDefTest, ShippedDescriptionsNameTheirKindAndChooseItsTool)
{
    use_dir(shipped_dir());
    ASSERT_EQ(drv_def_index(), 0);
    std::set<std::string> names;
    for (int i = 0; i < drv_plotters().count; ++i) {
        const std::string name = drv_plotters().entries[i].name;
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second) << "names are unique";
        ASSERT_EQ(drv_def_load(drv_plotters().entries[i].id, 0), i);
        // Selecting after the load fills the settings, among them settings.cut, which the checks
        // below compare with the list of tools.
        ASSERT_EQ(plot_select_plotter(drv_plotters().entries[i].id, 0, 1), 1);
        const PlotterDesc& d = plot_job().desc;
        const std::string kind = name.substr(0, name.find(' '));
        const std::string language = name.substr(name.rfind(' ') + 1);
        // Adding 100 and dropping the first digit fills the number to two places: 9 becomes 109
        // and then "09". As the kind ends at the first blank and the language starts after the
        // last, the comparison also rules out further words.
        EXPECT_EQ(name, kind + " " + std::to_string(100 + d.cmd_language).substr(1) + " " + language)
            << "the kind, the language's number and one word for the language";
        // As the plot window lists the tools: one a pen with several.
        if (d.pen_count >= 2) plot_job().desc.flags |= PDF_TOOL_BY_COLOUR;
        // The names are built from the description's flags, so the flag for several pens must be
        // set before. d refers to the same description and sees the change.
        tool_names_build();
        const PlotWindow& w = plot_job().window;
        std::vector<std::string> tools;
        for (int t = 0; t < w.tool_entry_count; ++t) tools.push_back(w.tool_entries[t].text);
        if (d.flags & PDF_CUT) {
            EXPECT_EQ(kind, "Schneideplotter");
            ASSERT_EQ(plot_job().settings.cut, 1);
            // Checked with an assertion because the next line uses the value as an index.
            ASSERT_LT(size_t(plot_job().settings.cut), tools.size());
            EXPECT_EQ(tools[size_t(plot_job().settings.cut)], "Messer") << "the knife is chosen";
            if (d.pen_count >= 2) {
                // With several pens the automatic choice takes place 0 of the list and the tools
                // move up by one. So the knife is entry 1 in the list while def_tool, which counts
                // the tools from 0, is 0.
                EXPECT_EQ(tools, (std::vector<std::string>{"Autom. Werkzeugwahl", "Messer", "Stift"}));
                EXPECT_EQ(d.def_tool, 0) << "the knife, tool 1";
            } else {
                // With a single tool there is no automatic entry; the list is pen and knife, and
                // def_tool is 1, the same number as the knife's place.
                EXPECT_EQ(tools, (std::vector<std::string>{"Stift", "Messer"}));
                EXPECT_EQ(d.def_tool, 1) << "the cutting tool";
            }
        } else if (d.flags & PDF_DRAW) {
            EXPECT_EQ(kind, "Stiftplotter");
            EXPECT_EQ(plot_job().settings.cut, 0);
            EXPECT_FALSE(tools.empty());
            EXPECT_EQ(std::count(tools.begin(), tools.end(), "Messer"), 0) << "a pen plotter has no knife";
        } else {
            // A machine with neither flag gets no choice between pen and knife: its list is empty
            // unless it has at least two tools. The name is compared in the file's one-byte
            // encoding, where 0xE4 is the umlaut.
            EXPECT_TRUE(kind == "Tischfr\xe4se" || kind == "Stanzmaschine");
            EXPECT_EQ(tools.empty(), d.pen_count < 2) << "its tools when it has several";
        }
    }
}

}  // namespace
