// Fonts and logos in big-endian byte order: written by the program's own
// writers in that order from real converted files, converted back to the
// very same bytes.
#include "source_writers.h"

#include "fontconv/fconvfonts.h"
#include "fontconv/fconvlogos.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace fconv_test;
using namespace logo_sources;
using source_writers::big_endian_logo;

// Sources made by a test go to src and results to out, so a refused conversion can be checked by
// looking for its target alone.
class Swapped : public ConvEnv {
  protected:
    void SetUp() override
    {
        ConvEnv::SetUp();
        make_dir(root + "/src");
    }
};

TEST_F(Swapped, BigEndianFontConvertsBackToTheSameBytes)
{
    std::string why;
    ASSERT_TRUE(converted(convert(k_urw + "/NimbusSans-Regular.t1", "LE.FNT", &why))) << why;
    FntFile f;
    ASSERT_TRUE(fnt_read_file((out + "/LE.FNT").c_str(), &f, &why)) << why;
    ASSERT_EQ(fnt_write_file((root + "/src/BE.FNT").c_str(), f, FNT_BIG_ENDIAN), 0);
    const std::string be = slurp(root + "/src/BE.FNT");
    // The little-endian file opens with "ffQQ"; turned round as one four-byte value that becomes
    // "QQff".
    ASSERT_EQ(be.substr(0, 4), "QQff");
    ASSERT_EQ(fconv_swapped_font((root + "/src/BE.FNT").c_str(), (out + "/BACK.FNT").c_str(), &why), 0) << why;
    // Compared with == inside EXPECT_TRUE, so a mismatch reports only false and does not print two
    // binary files.
    EXPECT_TRUE(slurp(out + "/BACK.FNT") == slurp(out + "/LE.FNT"));

    // Another magic with version 256 and 145 characters: kept.
    std::string other = be;
    other.replace(0, 4, "ABCD");
    spit(root + "/src/OTHER.FNT", other);
    ASSERT_EQ(fconv_swapped_font((root + "/src/OTHER.FNT").c_str(), (out + "/OTHER.FNT").c_str(), &why), 0) << why;
    // The magic is swapped like any four-byte value and not replaced by a fixed one, so "ABCD"
    // comes out as "DCBA".
    EXPECT_EQ(slurp(out + "/OTHER.FNT").substr(0, 4), "DCBA");

    // Points beyond the end: refused, naming the file.
    spit(root + "/src/CUT.FNT", be.substr(0, be.size() - 600));
    EXPECT_EQ(fconv_swapped_font((root + "/src/CUT.FNT").c_str(), (out + "/CUT.FNT").c_str(), &why), FCONV_ERR_SOURCE);
    EXPECT_NE(why.find(root + "/src/CUT.FNT"), std::string::npos) << why;
    EXPECT_FALSE(exists(out + "/CUT.FNT"));
}

TEST_F(Swapped, BigEndianLogoConvertsBackToTheSameBytes)
{
    ft_source::Face face(ft_source::k_liberation);
    ASSERT_TRUE(face.ok()) << ft_source::k_liberation << " (fonts-liberation2)";
    spit(root + "/src/G.IKL", ik_logo(ik_records(face.glyph('g'))));
    std::string why;
    ASSERT_EQ(fconv_ik_logo((root + "/src/G.IKL").c_str(), (out + "/G.LGO").c_str(), &why), 0) << why;
    const std::string le = slurp(out + "/G.LGO");
    spit(root + "/src/GBE.LGO", big_endian_logo(le));
    // The type must be recognised from the swapped file as it stands, before anything has
    // converted it.
    ASSERT_EQ(fconv_detect_type((root + "/src/GBE.LGO").c_str()), FCONV_TYPE_TREVIX_LOGO);
    ASSERT_EQ(fconv_swapped_logo((root + "/src/GBE.LGO").c_str(), (out + "/BACK.LGO").c_str(), &why), 0) << why;
    const std::string back = slurp(out + "/BACK.LGO");
    // Checked apart from the contents because a failure here prints both sizes, while the next
    // comparison can only say false.
    EXPECT_EQ(back.size(), le.size());
    EXPECT_TRUE(back == le);
    // "BM" opens a Windows bitmap, so this shows that the preview in the restored logo still
    // begins as one.
    EXPECT_EQ(preview_of(back).substr(0, 2), "BM");

    const std::string be = big_endian_logo(le);
    // A logo only five bytes short must already be refused, with neither a target nor a temporary
    // file left.
    spit(root + "/src/CUT.LGO", be.substr(0, be.size() - 5));
    EXPECT_EQ(fconv_swapped_logo((root + "/src/CUT.LGO").c_str(), (out + "/CUT.LGO").c_str(), &why), FCONV_ERR_SOURCE);
    EXPECT_NE(why.find(root + "/src/CUT.LGO"), std::string::npos) << why;
    EXPECT_FALSE(exists(out + "/CUT.LGO"));
    EXPECT_TRUE(temp_files_left().empty());
}

}  // namespace
