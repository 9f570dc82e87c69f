// A letter written into a font the converter made from a real Type 1 font
// of Debian (fonts-urw-base35), cut to the 145 glyphs that the converter's
// other source types write: the font grows to 146 glyphs, the euro sign
// comes in, every converted glyph keeps its points and record.
#include "fconv_fixture.h"

#include "fonts/fntfile.h"
#include "fonts/fontinfo.h"

#include <cstring>

namespace {

using namespace fconv_test;

class LetterIntoConverted : public ConvEnv {};

// The converted font without its euro sign (glyph 145, whose points come
// last): a font of 145 glyphs.
FntFile without_euro(const FntFile& f)
{
    FntFile cut = f;
    if (f.index.size() != 146u) {
        ADD_FAILURE() << "the converted font has " << f.index.size() << " glyphs, not 146";
        return cut;
    }
    const FntCharRecord& e = f.index[145];
    EXPECT_GT(e.point_count, 0);
    EXPECT_EQ(size_t(e.first_point - 1 + e.point_count), f.points.size());
    cut.points.resize(size_t(e.first_point - 1));
    cut.index.resize(145);
    cut.kerning.clear();
    for (size_t g = 0; g < 145; ++g)
        cut.kerning.insert(cut.kerning.end(), f.kerning.begin() + long(g * 146), f.kerning.begin() + long(g * 146 + 145));
    cut.header.char_count = 145;
    cut.header.point_total = uint32_t(cut.points.size());
    return cut;
}

TEST_F(LetterIntoConverted, EuroSignGrowsTheFontAndKeepsEveryGlyph)
{
    std::string why;
    ASSERT_TRUE(converted(convert(k_urw + "/NimbusSans-Regular.t1", "NIMBUS.FNT", &why))) << why;
    const std::string path = out + "/NIMBUS.FNT";
    FntFile converted;
    ASSERT_TRUE(fnt_read_file(path.c_str(), &converted, &why)) << why;
    ASSERT_EQ(fnt_write_file(path.c_str(), without_euro(converted)), 0);
    FntFile before;
    ASSERT_TRUE(fnt_read_file(path.c_str(), &before, &why)) << why;
    ASSERT_EQ(before.index.size(), 145u);

    LetterDraft euro;
    euro.character = 254;
    euro.width = 15;
    euro.height = 20;
    euro.loops = {{{1, 1, 1}, {3, 14, 1}, {5, 14, 19}, {5, 7, 19}, {2, 1, 10}}};
    euro.xmin = 1, euro.xmax = 14, euro.ymin = 1, euro.ymax = 19;
    FntFile grown = before;
    ASSERT_EQ(fnt_put_glyph(&grown, euro), 0);
    ASSERT_EQ(fnt_write_file(path.c_str(), grown), 0);
    FntFile after;
    ASSERT_TRUE(fnt_read_file(path.c_str(), &after, &why)) << why;

    ASSERT_EQ(after.index.size(), 146u);
    EXPECT_EQ(after.header.version, FNT_VERSION_GROWN);
    const FntCharRecord& e = after.index[145];
    EXPECT_EQ(e.point_count, 5);
    EXPECT_EQ(e.advance, 24000);
    for (size_t g = 0; g < 145; ++g) {
        const FntCharRecord &a = before.index[g], &b = after.index[g];
        ASSERT_EQ(a.point_count, b.point_count) << g;
        EXPECT_EQ(a.advance, b.advance) << g;
        EXPECT_EQ(a.first_point, b.first_point) << g;
        if (a.point_count > 0) {
            EXPECT_EQ(std::memcmp(&before.points[size_t(a.first_point - 1)], &after.points[size_t(b.first_point - 1)],
                                  size_t(a.point_count) * sizeof(FntPoint)),
                      0)
                << g;
        }
        for (size_t h = 0; h < 145; ++h) ASSERT_EQ(before.kerning[g * 145 + h], after.kerning[g * 146 + h]);
        EXPECT_EQ(after.kerning[g * 146 + 145], 0);
    }
    // The kerning row and column of the euro sign have nothing to do in the
    // font as it was.
    FntFile old = before;
    fnt_kerning_compute(&old, FNT_SPACING_LETTER, 145);
    EXPECT_EQ(old.kerning, before.kerning);
}

}  // namespace
