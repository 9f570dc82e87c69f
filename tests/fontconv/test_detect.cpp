// The chain of detectors: one small file per source type, the files that
// look alike, the names that count, and the type names of the item list.
#include "fconv_fixture.h"
#include "t1_writer.h"

#include <gtest/gtest.h>

namespace {

using namespace fconv_test;

std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b) s += char(v);
    return s;
}

std::string padded(std::string s, size_t size)
{
    s.resize(std::max(s.size(), size), '\0');
    return s;
}

// A 2.x logo: byte 1 is 4, the point range 1..20000, records of 5 bytes
// from byte 15 (the first a path start, the rest codes up to 7 or 9).
std::string old_logo(int first_record, int later_record)
{
    std::string s = bytes({0, 4, 0, 14, 0});  // u16 at 1: 4, u16 at 3: 14 -> 10 points
    s = padded(s, 15);
    s += bytes({first_record, 0, 0, 0, 0});
    for (int i = 0; i < 9; ++i) s += bytes({later_record, 0, 0, 0, 0});
    return s;
}

// An allied-system logo: its magic, then records of 6 bytes at 156.
std::string ik_logo(std::initializer_list<int> kinds)
{
    std::string s = padded(bytes({0x6F, 0x00, 0x20, 0x32}), 156);
    for (int k : kinds) s += bytes({k, 0, 0, 0, 0, 0});
    return s;
}

std::string ik_font(std::string t)
{
    std::string s = padded("", 11) + "POMREL P";
    s = padded(s, 146);
    t.resize(12, ' ');
    return s + t;
}

std::string fds_font(int used)
{
    std::string s(22600, '\0');
    s[20000] = char(used & 0xFF);
    s[20001] = char(used >> 8);
    return s;
}

class Detect : public ConvEnv {
  protected:
    std::string put(const std::string& name, const std::string& data)
    {
        make_dir(root + "/src");
        std::string p = root + "/src/" + name;
        spit(p, data);
        return p;
    }
};

TEST_F(Detect, EachTypeHasItsFile)
{
    t1_test::Font t1;
    t1.glyph("H", t1_test::letter_h(700));
    const struct {
        const char* name;
        std::string data;
        int type;
    } cases[] = {
        {"PFB.pfb", t1_test::pfb_font(t1), FCONV_TYPE_TYPE1},
        {"RAW.t1", t1_test::raw_font(t1), FCONV_TYPE_TYPE1},  // the raw form as well
        {"LOGO.XYZ", old_logo(1, 9), FCONV_TYPE_OLD_LOGO},
        {"LOGOBAD.XYZ", old_logo(1, 8), FCONV_TYPE_NONE},
        {"LOGOSTART.XYZ", old_logo(2, 1), FCONV_TYPE_NONE},
        {"QAL.LGO", ik_logo({11, 12, 15, 0x2D}), FCONV_TYPE_QAL_LOGO},
        {"QALSHORT.LGO", ik_logo({11, 12, 15}), FCONV_TYPE_NONE},
        {"QALBAD.LGO", ik_logo({11, 12, 16, 13}), FCONV_TYPE_NONE},
        {"GRAFI.GRF", bytes({1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1}), FCONV_TYPE_GRAFI_LOGO},
        {"GRAFIBAD.GRF", bytes({1, 1, 0, 2, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1}), FCONV_TYPE_NONE},
        {"GRAFISHORT.GRF", bytes({1, 1, 0, 1}), FCONV_TYPE_NONE},
        {"QALFONT.IK", ik_font("ARIAL.IK"), FCONV_TYPE_QAL_FONT},
        {"QALFONT2.IK", ik_font(std::string("X.IK\0\0\0", 7)), FCONV_TYPE_QAL_FONT},
        {"QALFONT3.IK", ik_font("ARIAL.DK"), FCONV_TYPE_NONE},
        {"FDS.FDS", fds_font(3), FCONV_TYPE_FDS_FONT},
        {"FDSBAD.FDS", fds_font(1001), FCONV_TYPE_NONE},
        {"SHORT.FDS", std::string(21000, '\0'), FCONV_TYPE_NONE},
        {"TEXT.TXT", "just a note\n", FCONV_TYPE_NONE},
        {"EMPTY", "", FCONV_TYPE_NONE},
    };
    for (const auto& c : cases) EXPECT_EQ(fconv_detect_type(put(c.name, c.data).c_str()), c.type) << c.name;
    EXPECT_EQ(fconv_detect_type((root + "/src/MISSING.t1").c_str()), FCONV_TYPE_NONE);
    EXPECT_EQ(fconv_detect_type(""), FCONV_TYPE_NONE);
}

TEST_F(Detect, OldFontsNeedTheirCapitalDatNameAndIndex)
{
    const std::string head = padded(bytes({1, 0, 0, 0, 0, 7, 0, 0, 0, 0, 2}), 40);
    put("X.DAT", head);
    put("Y.DAT", head);
    put("Y.INX", "index");
    put("z.dat", head);
    put("z.INX", "index");
    put("W.DAT", padded(bytes({1, 0, 0, 0, 0, 8}), 40));
    put("W.INX", "index");
    EXPECT_EQ(fconv_detect_type((root + "/src/X.DAT").c_str()), FCONV_TYPE_NONE);  // no index
    EXPECT_EQ(fconv_detect_type((root + "/src/Y.DAT").c_str()), FCONV_TYPE_OLD_FONT);
    EXPECT_EQ(fconv_detect_type((root + "/src/z.dat").c_str()), FCONV_TYPE_NONE);
    EXPECT_EQ(fconv_detect_type((root + "/src/W.DAT").c_str()), FCONV_TYPE_NONE);
}

TEST_F(Detect, OnlyTheBigEndianFormOfTheOwnFilesIsTaken)
{
    FntFile f = fnt_create_empty("X");
    f.index.resize(145);
    f.kerning.assign(145 * 145, 0);
    f.header.char_count = 145;
    make_dir(root + "/src");
    ASSERT_EQ(fnt_write_file((root + "/src/LITTLE.FNT").c_str(), f, FNT_LITTLE_ENDIAN), 0);
    ASSERT_EQ(fnt_write_file((root + "/src/BIG.FNT").c_str(), f, FNT_BIG_ENDIAN), 0);
    f.header.magic = FNT_MAGIC_CONVERTED;
    ASSERT_EQ(fnt_write_file((root + "/src/BIGLOWER.FNT").c_str(), f, FNT_BIG_ENDIAN), 0);
    // (An empty font's zero kerning table passes for an FDS directory.)
    EXPECT_NE(fconv_detect_type((root + "/src/LITTLE.FNT").c_str()), FCONV_TYPE_TREVIX_FONT);
    EXPECT_EQ(fconv_detect_type((root + "/src/BIG.FNT").c_str()), FCONV_TYPE_TREVIX_FONT);
    EXPECT_EQ(fconv_detect_type((root + "/src/BIGLOWER.FNT").c_str()), FCONV_TYPE_TREVIX_FONT);
    // The font is read from its name without extension when that exists:
    // the listed file itself may hold anything.
    put("MAC.SIT", "anything");
    std::rename((root + "/src/BIG.FNT").c_str(), (root + "/src/MAC").c_str());
    EXPECT_EQ(fconv_detect_type((root + "/src/MAC.SIT").c_str()), FCONV_TYPE_TREVIX_FONT);

    std::string logo = padded("QQss", 128);
    logo[4] = 0x04;
    EXPECT_EQ(fconv_detect_type(put("BIG.LGO", logo).c_str()), FCONV_TYPE_TREVIX_LOGO);
    logo[4] = 0x02;
    EXPECT_EQ(fconv_detect_type(put("OTHER.LGO", logo).c_str()), FCONV_TYPE_NONE);
}

TEST_F(Detect, AGrafitronicLookalikeLosesToAnEarlierDetector)
{
    // Bytes 01 01 and fourteen 0/1 bytes, but also a capital .DAT with its
    // index: the 2.x font comes first in the chain.
    put("G.DAT", padded(bytes({1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1}), 40));
    put("G.INX", "index");
    EXPECT_EQ(fconv_detect_type((root + "/src/G.DAT").c_str()), FCONV_TYPE_OLD_FONT);
}

TEST(TypeNames, ShortNamesReadBackFromRows)
{
    EXPECT_EQ(fconv_type_of_name("Type 1 Font"), FCONV_TYPE_TYPE1);
    EXPECT_EQ(fconv_type_of_name("Type 1 Font \t "), FCONV_TYPE_TYPE1);
    EXPECT_EQ(fconv_type_of_name("Morvek 2.x Font"), FCONV_TYPE_OLD_FONT);
    EXPECT_EQ(fconv_type_of_name("Morvek 2.x Fontxx"), FCONV_TYPE_OLD_FONT);  // cut to 15
    EXPECT_EQ(fconv_type_of_name("Grafi. Logo"), FCONV_TYPE_GRAFI_LOGO);
    EXPECT_EQ(fconv_type_of_name("---"), FCONV_TYPE_NONE);
    EXPECT_EQ(fconv_type_of_name(nullptr), FCONV_TYPE_NONE);
    for (int t = 0; t < FCONV_TYPES; ++t) {
        EXPECT_EQ(fconv_type_of_name(fconv_types[t].short_name), t);
        EXPECT_EQ(std::string(fconv_types[t].extension),
                  fconv_types[t].target_dir == FCONV_TARGET_LOGOS ? ".LGO" : ".FNT");
    }
    // Every type but TrueType has its converter.
    for (int t = 0; t < FCONV_TYPES; ++t) EXPECT_EQ(fconv_converter(t) != nullptr, t != FCONV_TYPE_TRUETYPE) << t;
}

}  // namespace
