// The .FNT glyph driver, through the glyph API and on its own.
#include "../support/font_fixture.h"

#include "core/msgcodes.h"
#include "fonts/drivers/fnt.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <string>
#include <vector>

namespace {

using namespace font_test;

// Every test here starts with two fonts on disk, SAMPLE with 146 glyphs and OLD with 145, written
// before font_init runs. The test that adds BAD.FNT later has to call font_scan_dirs itself. Some
// tests go through the handle from open_font, others call the fnt_ functions directly with a path.
class FntDriver : public FontEnv {
  protected:
    void SetUp() override
    {
        FontEnv::SetUp();
        FntFile f = sample_font();
        f.index[0].scale = 0.0f;  // the space: read as 1
        write_font(fonts, "SAMPLE.FNT", f);
        write_font(fonts, "OLD.FNT", sample_font(145));
        ASSERT_EQ(font_init(), 0);
    }
    // An extension in the name is cut off in the string that font_open receives, so it gets the
    // writable name_ and not a literal. The buffer outlives the call, which lets a test look at
    // what is left in it.
    FontHandle* open_font(const char* name)
    {
        std::snprintf(name_, sizeof name_, "%s", name);
        return font_open(FONT_LIST_FONTS, name_, "", 0);
    }
    // Every point of a character's glyph, read through the API.
    static std::vector<GlyphPoint> points_of(FontHandle* h, const char* ch)
    {
        std::vector<GlyphPoint> out;
        Glyph* g = glyph_new(h, ch, -1);
        if (!g) return out;
        GlyphPoint* p = nullptr;
        // Points come in blocks of n, and each block is copied out before the next read and before
        // glyph_free. Zero and negative results both end the loop, so a failed read shows only as
        // too few points; callers must check the size.
        for (int n; (n = glyph_read_points(g, &p)) > 0;) out.insert(out.end(), p, p + n);
        glyph_free(g);
        return out;
    }
    char name_[64];
};

TEST_F(FntDriver, ServesMetricsPointsAndSpacing)
{
    FontHandle* h = open_font("SAMPLE");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->capacity, 1000);
    GlyphInfo a{};
    ASSERT_EQ(glyph_get_info(h, "A", &a), 0);
    EXPECT_EQ(a.point_count, 4);
    EXPECT_FLOAT_EQ(a.units, 4800.0f);  // 9600 / scale 2
    EXPECT_FLOAT_EQ(a.advance, 1200.0f);
    EXPECT_FLOAT_EQ(a.xmax, 1000.0f);
    EXPECT_FLOAT_EQ(a.ymax, 1000.0f);
    EXPECT_FLOAT_EQ(a.left_space, 50.0f);
    EXPECT_FLOAT_EQ(a.right_space, 60.0f);

    // The stored first point has code 2; the driver delivers a move.
    std::vector<GlyphPoint> pts = points_of(h, "A");
    ASSERT_EQ(pts.size(), 4u);
    std::vector<int> codes;
    for (const GlyphPoint& p : pts) codes.push_back(p.code);
    // The last point keeps its code 2, so the change to a move applies to the first point alone
    // and not to every stored 2.
    EXPECT_EQ(codes, std::vector<int>({1, 3, 3, 2}));
    EXPECT_FLOAT_EQ(pts[2].x, 1000.0f);
    EXPECT_FLOAT_EQ(pts[2].y, 1000.0f);

    // SetUp stored scale 0 for the space. Read as 1 it gives 9600 / 1 = 9600 units, where a plain
    // division would be by zero. Having no points is not an error: reading them returns 0.
    GlyphInfo space{};
    ASSERT_EQ(glyph_get_info(h, " ", &space), 0);
    EXPECT_EQ(space.point_count, 0);
    EXPECT_FLOAT_EQ(space.units, 9600.0f);
    Glyph* g = glyph_new(h, " ", -1);
    GlyphPoint* p = nullptr;
    EXPECT_EQ(glyph_read_points(g, &p), 0);
    glyph_free(g);

    // Order matters in a pair: A before B is tightened by 120, B before A is not. A code without a
    // glyph gives a different result on each side, for example \x01 is -10 on the left and -20 on
    // the right.
    struct Pair {
        const char *l, *r;
        int result;
        double spacing;
    } pairs[] = {
        {"A", "B", 0, -120.0}, {"B", "A", 0, 0.0},    {" ", "A", 0, 0.0},    {"A", "\xAE", -30, 0.0},
        {"\xAF", "A", -20, 0}, {"\x01", "A", -10, 0}, {"A", "\x01", -20, 0},
    };
    for (const Pair& c : pairs) {
        // Starting at 99 proves that the call always stores a spacing: the rows that fail must
        // still leave 0 here.
        double d = 99;
        EXPECT_EQ(glyph_pair_spacing(h, c.l, c.r, &d, 1), c.result) << c.l << c.r;
        EXPECT_EQ(d, c.spacing) << c.l << c.r;
    }

    // \xFE succeeds because SAMPLE has 146 glyphs and code 254 maps to index 145, the last one.
    struct Glyphs {
        const char* ch;
        int result;
    } glyphs[] = {{"C", -20}, {"\x01", -10}, {"\xAE", -20}, {"\xFE", 0}};
    for (const Glyphs& c : glyphs) {
        GlyphInfo gi{};
        // The cast to uint8_t makes the message show 254 for \xFE even where char is signed.
        EXPECT_EQ(glyph_get_info(h, c.ch, &gi), c.result) << int(uint8_t(c.ch[0]));
    }

    // The units of the whole font are not divided by a glyph's scale, so this is 9600 although A
    // reports 4800.
    float units = 0;
    EXPECT_EQ(font_get_info(FONT_INFO_UNITS, h, &units), 0);
    EXPECT_EQ(units, 9600.0f);
    EXPECT_EQ(font_get_info(FONT_INFO_NAMES, h, nullptr), -1);
    EXPECT_EQ(font_get_info(1, h, nullptr), 1);
    EXPECT_EQ(font_get_info(5, h, nullptr), 5);
    EXPECT_EQ(font_close(h), 0);
}

TEST_F(FntDriver, FontOf145GlyphsHasNoEuroSign)
{
    FontHandle* h = open_font("OLD");
    ASSERT_NE(h, nullptr);
    GlyphInfo gi{};
    // Codes 254 and 231 both map to glyph 145, but 145 glyphs end at index 144. The result -15
    // sets this apart from a code that has no glyph in any font.
    EXPECT_EQ(glyph_get_info(h, "\xFE", &gi), -15);
    EXPECT_EQ(glyph_get_info(h, "\xE7", &gi), -15);
    // For a pair the same -15 comes back, and d is reset from 5 to 0.
    double d = 5;
    EXPECT_EQ(glyph_pair_spacing(h, "A", "\xFE", &d, 1), -15);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(glyph_get_info(h, "A", &gi), 0);
    font_close(h);
}

TEST_F(FntDriver, NameWithExtensionIsCutInTheCallersString)
{
    FontHandle* h = open_font("SAMPLE.FNT");
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(name_, "SAMPLE");
    EXPECT_EQ(h->name, "SAMPLE");
    font_close(h);
    EXPECT_EQ(open_font("NOSUCH"), nullptr);
}

TEST_F(FntDriver, AppendsItsExtensionOnlyWhenTheFileNameHasNoDot)
{
    make_dir(root + "/v1.2");
    write_font(root + "/v1.2", "SAMPLE.FNT", sample_font());
    write_font(root + "/v1.2", "ODD.EXT", sample_font());
    struct Case {
        std::string path;
        bool opens;
    } cases[] = {
        {root + "/v1.2/SAMPLE", true},  // a '.' in a directory name does not count
        {root + "/v1.2/SAMPLE.FNT", true},
        {root + "/v1.2/ODD.EXT", true},  // taken as it stands
        {root + "/v1.2/ODD", false},
    };
    for (const Case& c : cases) {
        FntOpenFont* f = fnt_open(c.path.c_str());
        EXPECT_EQ(f != nullptr, c.opens) << c.path;
        // The last row passes null here, so fnt_close has to accept it.
        fnt_close(f);
    }
}

TEST_F(FntDriver, PointRequestsFromAnyPointAndShrunkenFiles)
{
    std::string path = fonts + "/SAMPLE.FNT";
    FntOpenFont* f = fnt_open(path.c_str());
    ASSERT_NE(f, nullptr);
    GlyphPoint buf[16];
    // count works both ways: it goes in as the room in buf and comes back as the number delivered.
    // B has 8 points, so from point 2 on 8 - 2 = 6 remain.
    int count = 16;
    ASSERT_EQ(fnt_glyph_points(f, "B", buf, 2, &count), 0);
    EXPECT_EQ(count, 6);        // lowered to what is left of 8
    EXPECT_EQ(buf[0].code, 3);  // not the first point: codes unchanged
    count = 3;
    ASSERT_EQ(fnt_glyph_points(f, "B", buf, 0, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(buf[0].code, 1);

    // The file loses its points area while the font is open: an error, never
    // zero-filled points.
    ASSERT_EQ(truncate(path.c_str(), 109 + 146 * 30 + 146 * 146 + 6), 0);
    count = 4;
    EXPECT_EQ(fnt_glyph_points(f, "B", buf, 0, &count), -20);
    EXPECT_EQ(count, 0);
    fnt_close(f);
}

TEST_F(FntDriver, DamagedFontIsNotOpenedAndTheUserIsToldOnce)
{
    FntFile bad = sample_font();
    write_font(fonts, "BAD.FNT", bad);
    std::string path = fonts + "/BAD.FNT";
    std::string bytes = slurp(path);
    // The glyph count is a 16-bit value in bytes 6 and 7, so both are cleared.
    bytes[6] = 0;  // char_count 0
    bytes[7] = 0;
    spit(path, bytes);
    font_scan_dirs(FONT_LIST_FONTS);
    // Taken after the scan, so that the later comparison shows only what the failed opens did to
    // the list.
    std::vector<std::string> before = entries_of(FONT_LIST_FONTS, "Morvek-Fonts");

    EXPECT_EQ(open_font("BAD"), nullptr);
    // The second attempt must fail like the first but add no further message.
    EXPECT_EQ(open_font("BAD"), nullptr);
    std::vector<std::string> told = warnings();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(path), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("Zeichenzahl 0"), std::string::npos) << told[0];
    EXPECT_EQ(slurp(path), bytes);
    EXPECT_EQ(entries_of(FONT_LIST_FONTS, "Morvek-Fonts"), before);
    FontHandle* h = open_font("SAMPLE");
    EXPECT_NE(h, nullptr);
    font_close(h);
}

TEST_F(FntDriver, FiltersForTheFontListOnly)
{
    struct Case {
        int list;
        const char* before;
        size_t size;
        const char* after;
    } cases[] = {
        {0, "", 64, "*.FNT,0x000F"},
        {0, "*.X,0x1", 64, "*.X,0x1;*.FNT,0x000F"},
        {1, "", 64, ""},
        {0, "", 12, ""},  // no room: left as it is
    };
    // The filter text has 12 characters and needs 13 bytes with its terminating zero, so a size of
    // 12 is one short. The result is 0 in every row; only the text tells whether something was
    // added.
    for (const Case& c : cases) {
        char text[64];
        std::snprintf(text, sizeof text, "%s", c.before);
        FontDriverMsg m;
        font_msg_init(&m);
        m.p2 = reinterpret_cast<intptr_t>(text);
        m.p3 = c.list;
        m.p4 = intptr_t(c.size);
        EXPECT_EQ(fnt_driver(FONT_MSG_FILTERS, &m, 0), 0);
        EXPECT_STREQ(text, c.after) << c.list << " " << c.before;
    }
    FontDriverMsg m;
    font_msg_init(&m);
    // p2 carries a value in and the answer out: 3 goes in and -1 comes back.
    m.p2 = 3;
    float units = 0;
    m.p4 = reinterpret_cast<intptr_t>(&units);
    fnt_driver(FONT_MSG_INFO, &m, 0);
    EXPECT_EQ(m.p2, -1);
}

TEST_F(FntDriver, DeletingMovesTheFileToTheTrashAndDropsTheEntry)
{
    // Read before deleting, since afterwards only the copy in the trash is there to compare with.
    std::string before = slurp(fonts + "/SAMPLE.FNT");
    EXPECT_EQ(font_delete(FONT_LIST_FONTS, "SAMPLE", "Morvek-Fonts", 0), 0);
    EXPECT_FALSE(exists(fonts + "/SAMPLE.FNT"));
    EXPECT_EQ(slurp(root + "/data/Trash/files/SAMPLE.FNT"), before);
    std::string info = slurp(root + "/data/Trash/info/SAMPLE.FNT.trashinfo");
    EXPECT_NE(info.find("Path=" + fonts + "/SAMPLE.FNT\n"), std::string::npos) << info;
    EXPECT_EQ(entries_of(FONT_LIST_FONTS, "Morvek-Fonts"), std::vector<std::string>({"OLD.FNT"}));
    EXPECT_TRUE(warnings().empty());

    // Gone already: the user is told and nothing else changes.
    EXPECT_EQ(font_delete(FONT_LIST_FONTS, "SAMPLE", "Morvek-Fonts", 0), -20);
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_EQ(warnings()[0], "Datei konnte nicht gelöscht werden!");
    EXPECT_EQ(entries_of(FONT_LIST_FONTS, "Morvek-Fonts"), std::vector<std::string>({"OLD.FNT"}));
    // An empty name has its own result, -10. A name with a directory part gives -20, like a file
    // that is gone, and OLD.FNT stays where it is.
    EXPECT_EQ(fnt_delete_file("", "", 0), -10);
    EXPECT_EQ(fnt_delete_file("../OLD", "", 0), -20);
    EXPECT_TRUE(exists(fonts + "/OLD.FNT"));
}

TEST_F(FntDriver, ReadsTheGlyphCountOfAnOpenFile)
{
    int fd = ::open((fonts + "/OLD.FNT").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fnt_read_count(fd), 145);
    close(fd);
    // Fifty bytes are less than the 109-byte header. Bytes 6 and 7 do exist, but 'xx' would read
    // as 0x7878 = 30840 glyphs; the answer must be -1.
    spit(root + "/short", std::string(50, 'x'));
    fd = ::open((root + "/short").c_str(), O_RDONLY);
    EXPECT_EQ(fnt_read_count(fd), -1);
    close(fd);
    EXPECT_EQ(fnt_read_count(-1), -1);
}

TEST_F(FntDriver, CopiesForTheCache)
{
    // Both paths are given without extension and .FNT is added to each. The result is the number
    // of bytes copied, or -1 when the source is missing.
    EXPECT_EQ(fnt_copy_file((fonts + "/SAMPLE").c_str(), (root + "/COPY").c_str()),
              (long long)slurp(fonts + "/SAMPLE.FNT").size());
    EXPECT_EQ(slurp(root + "/COPY.FNT"), slurp(fonts + "/SAMPLE.FNT"));
    EXPECT_EQ(fnt_copy_file((fonts + "/NOSUCH").c_str(), (root + "/C2").c_str()), -1);
}

}  // namespace
