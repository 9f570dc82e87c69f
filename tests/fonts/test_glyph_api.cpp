// The glyph API and the protocol paths no real driver covers, against a
// fake driver that provides a directory of its own.
#include "../support/font_fixture.h"

#include "core/msgcodes.h"
#include "fonts/drivers/glyphdrv.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace font_test;

// What the fake driver was asked.
struct FakeLog {
    std::vector<std::string> opened;
    int glyph_requests = 0;
    std::vector<std::pair<int, int>> point_requests;  // first, count
    int closed = 0;
} g_fake;

// Glyphs of the fake font: 'L' has 1500 points, 'H' more than any buffer,
// the space none; codes 65 and 91 have a visible box, 'L' a box too narrow
// to be seen, others no glyph.
int fake_glyph(void*, const char* ch, GlyphInfo* out)
{
    // Counted before any check, so a test that reads the same number before and after a call
    // proves that the driver was not asked at all.
    ++g_fake.glyph_requests;
    uint8_t c = uint8_t(*ch);
    out->units = 1000;
    if (c == ' ') return 0;
    // Success with a count no buffer can hold: the caller has to refuse it, since the driver
    // reports no error. 'N' does the same with a negative count.
    if (c == 'H') {
        out->point_count = INT32_MAX;
        return 0;
    }
    if (c == 'N') {
        out->point_count = -5;
        return 0;
    }
    // The codes let through besides 'L' are 'A' (65) and '[' (91), the two ends of the search in
    // NextVisibleCharacter.
    if (c != 'L' && c != 65 && c != 91) return -20;
    out->point_count = c == 'L' ? 1500 : 4;
    out->xmax = c == 'L' ? 0.005f : 100;  // 'L' too narrow to be seen
    out->ymax = 100;
    return 0;
}

// Each x is the point's index in the whole glyph, not in the chunk, so a wrong offset shows up in
// the values: point 1499 must have x 1499. Only point 0 gets code 1, the others get 2. The count
// is left as it came in, which means that everything asked for was delivered.
int fake_points(void*, const char*, GlyphPoint* buf, int first, int* count)
{
    g_fake.point_requests.emplace_back(first, *count);
    for (int k = 0; k < *count; ++k) buf[k] = GlyphPoint{int16_t(k + first == 0 ? 1 : 2), float(first + k), 0.0f};
    return 0;
}

// Gives the three answers a driver can give: negative is an error that ends the broadcast, 0
// leaves the path to other drivers, 1 takes the font. MISSING is tested first because
// "Fake-Fonts/MISSING" would otherwise be taken by its directory.
int fake_open(const char* path, void** font)
{
    std::string p = path;
    g_fake.opened.push_back(p);
    if (p.find("MISSING") != std::string::npos) return -2;
    if (p.compare(0, 11, "Fake-Fonts/") != 0) return 0;
    // Only the address matters: it gives the font a pointer that is not null and stays valid, and
    // the other callbacks ignore it.
    static int record;
    *font = &record;
    return 1;
}

void fake_close(void*)
{
    ++g_fake.closed;
}

// Glyph names as the allied fonts give them: six characters and a zero each.
const char k_names[] = "  ARROW\0STAR01\0STAR02";

int fake_info(void*, int selector, void* out)
{
    // The size counts the zeros too, the last one included: 8 + 7 + 7 = 22 bytes. The caller needs
    // it first, because the copy below writes that much into its buffer unchecked.
    if (selector == FONT_INFO_NAMES_SIZE) return int(sizeof k_names);
    if (selector == FONT_INFO_NAMES) {
        std::memcpy(out, k_names, sizeof k_names);
        // The number of names, not of bytes.
        return 3;
    }
    if (selector != FONT_INFO_UNITS) return -1;
    if (out) *static_cast<float*>(out) = 1000.0f;
    return 0;
}

// Path and shown name in one string, separated by a comma: the lists show "Fake", while fonts are
// opened under "Fake-Fonts/". Null for the logos keeps the directory out of that list.
const char* fake_virtual_dir(int list)
{
    return list == FONT_LIST_FONTS ? "Fake-Fonts,Fake" : nullptr;
}

// Compares the bare directory, without the slash and file name that fake_open expects.
int fake_match_dir(const char* path)
{
    return std::string(path) == "Fake-Fonts";
}

std::string fake_names()
{
    return "Big;  Small;Ver.2;Big";
}

// Accepts whatever path it gets, so the 0 that a test expects for "Nobody" cannot come from here.
int fake_probe(const char*, int* kind)
{
    *kind = 3;
    return 1;
}

int fake_has_preview(void*)
{
    return 1;
}

// The null entries matter as well: tests rely on a missing spacing callback giving distance 0 and
// a missing get_objects giving null.
const GlyphDriverClass fake_class = {
    .name = "fake",
    .priority = 9000,
    .mask = MSG_CLASS_FONT,
    .open = fake_open,
    .open_logo = nullptr,
    .close = fake_close,
    .info = fake_info,
    .glyph = fake_glyph,
    .spacing = nullptr,
    .points = fake_points,
    .filter = nullptr,
    .probe = fake_probe,
    .cache = nullptr,
    .remove = nullptr,
    .virtual_dir = fake_virtual_dir,
    .match_dir = fake_match_dir,
    .enum_names = fake_names,
    .has_preview = fake_has_preview,
    .get_preview = nullptr,
    .get_objects = nullptr,
    .other = nullptr,
    .start = nullptr,
    .stop = nullptr,
};

class GlyphApi : public FontEnv {
  protected:
    void SetUp() override
    {
        // The log is global and has to be emptied for each test. The driver is registered before
        // font_init so that its directory is among those font_init puts into the list.
        FontEnv::SetUp();
        g_fake = FakeLog{};
        ASSERT_NE(glyphdrv_register(&fake_class), nullptr);
        ASSERT_EQ(font_init(), 0);
    }
    void TearDown() override
    {
        glyphdrv_unregister(&fake_class);
        FontEnv::TearDown();
    }
    FontHandle* open_fake(const char* name, const char* dir = "Fake")
    {
        // font_open gets a writable buffer, and a test reads name_ afterwards to see that the name
        // was left alone.
        std::snprintf(name_, sizeof name_, "%s", name);
        return font_open(FONT_LIST_FONTS, name_, dir, 0);
    }
    char name_[64];
};

TEST_F(GlyphApi, DriverDirectoryFollowsTheStoredOnesWithItsFonts)
{
    EXPECT_EQ(dir_names(FONT_LIST_FONTS), std::vector<std::string>({"Morvek-Fonts", "Fake", "TrueType"}));
    EXPECT_EQ(dir_names(FONT_LIST_LOGOS), std::vector<std::string>({"Morvek-Logos"}));
    // Leading blanks dropped, the duplicate once, names kept with their dots.
    EXPECT_EQ(entries_of(FONT_LIST_FONTS, "Fake"), std::vector<std::string>({"Big", "Small", "Ver.2"}));
    EXPECT_EQ(font_get_kind(FONT_LIST_FONTS, "Fake", "Small"), 5);
    // An empty directory name stands for the first directory, which has no "Small". The next line
    // shows that the beginning of a name is not enough.
    EXPECT_EQ(font_get_kind(FONT_LIST_FONTS, "", "Small"), 0);
    EXPECT_EQ(font_get_kind(FONT_LIST_FONTS, "Fake", "Sma"), 0);
    EXPECT_EQ(font_probe(FONT_LIST_FONTS, "Big", "Fake"), 3);
    EXPECT_EQ(font_probe(FONT_LIST_FONTS, "Nobody", "Fake"), 0);

    // The driver's directory is never stored.
    font_exit();
    EXPECT_EQ(setting("FONTPATH_CNT"), "1");
    EXPECT_EQ(setting("FONTPATH_2"), "<none>");
}

TEST_F(GlyphApi, OpensInTheDriversDirectoryWithTheNameAsItStands)
{
    FontHandle* h = open_fake("Ver.2");
    ASSERT_NE(h, nullptr);
    // Cutting an extension at the dot would turn this name into "Ver" and miss the font.
    EXPECT_STREQ(name_, "Ver.2");
    EXPECT_EQ(g_fake.opened.back(), "Fake-Fonts/Ver.2");
    EXPECT_EQ(h->dir_name, "Fake");
    EXPECT_TRUE(font_has_preview(h));
    EXPECT_EQ(font_get_objects(h), nullptr);
    font_close(h);
    EXPECT_EQ(g_fake.closed, 1);
}

TEST_F(GlyphApi, FontsNoDriverTakesOpenNothing)
{
    EXPECT_EQ(open_fake("Nobody", ""), nullptr);  // the first directory: a file path
    EXPECT_EQ(g_fake.opened.back(), fonts + "/Nobody");
    EXPECT_EQ(open_fake("MISSING"), nullptr);  // a driver's error ends the broadcast
    EXPECT_EQ(open_fake("", "Fake"), nullptr);
    // Neither a refusal nor an error yields a font, so there is nothing to close.
    EXPECT_EQ(g_fake.closed, 0);
}

TEST_F(GlyphApi, BigGlyphGrowsTheBufferAndComesInOneChunk)
{
    FontHandle* h = open_fake("Big");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->capacity, 1000);
    Glyph* g = glyph_new(h, "L", -1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(h->capacity, 1600);
    GlyphPoint* p = nullptr;
    EXPECT_EQ(glyph_read_points(g, &p), 1500);
    // The points lie in the handle's own buffer: the caller does not free them.
    EXPECT_EQ(p, h->points);
    EXPECT_EQ(p[0].code, 1);
    EXPECT_EQ(p[1499].x, 1499.0f);
    EXPECT_EQ(glyph_read_points(g, &p), 0);
    // Still one request after two reads: the second read knew that the glyph was finished without
    // asking the driver.
    EXPECT_EQ(g_fake.point_requests, (std::vector<std::pair<int, int>>{{0, 1500}}));
    glyph_free(g);

    g = glyph_new(h, " ", -1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(glyph_read_points(g, &p), 0);
    glyph_free(g);
    EXPECT_EQ(g_fake.point_requests.size(), 1u);
    font_close(h);
}

TEST_F(GlyphApi, GlyphTooBigForAnyBufferIsRefusedAndTheHandleStaysUsable)
{
    FontHandle* h = open_fake("Big");
    ASSERT_NE(h, nullptr);
    GlyphInfo gi{};
    EXPECT_EQ(glyph_get_info(h, "H", &gi), GLYPH_ERR_NO_ROOM);
    EXPECT_EQ(glyph_get_info(h, "N", &gi), GLYPH_ERR_NO_ROOM);
    EXPECT_EQ(glyph_new(h, "H", -1), nullptr);
    // The refusal comes before the buffer is touched, so the handle keeps its 1000 points of room
    // and 'A' can still be read below.
    EXPECT_EQ(h->capacity, 1000);
    EXPECT_TRUE(g_fake.point_requests.empty());

    Glyph* g = glyph_new(h, "A", -1);
    ASSERT_NE(g, nullptr);
    GlyphPoint* p = nullptr;
    EXPECT_EQ(glyph_read_points(g, &p), 4);
    glyph_free(g);
    font_close(h);
}

TEST_F(GlyphApi, FineSpacingCodesNeverReachTheDriver)
{
    FontHandle* h = open_fake("Big");
    ASSERT_NE(h, nullptr);
    GlyphInfo gi{};
    EXPECT_EQ(glyph_get_info(h, "\xAE", &gi), -20);
    EXPECT_EQ(glyph_get_info(h, "\xAF", &gi), -20);
    EXPECT_EQ(g_fake.glyph_requests, 0);
    EXPECT_EQ(glyph_new(h, "\xAE", -1), nullptr);
    EXPECT_EQ(glyph_read_points(nullptr, nullptr), -10);
    EXPECT_EQ(glyph_get_info(nullptr, "A", &gi), -10);
    EXPECT_EQ(glyph_new(nullptr, "A", -1), nullptr);
    double d = 7;
    EXPECT_EQ(glyph_pair_spacing(nullptr, "A", "A", &d, 1), -10);
    // The distance is cleared even when the call fails, so the 7 set above does not survive.
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(glyph_free(nullptr), 0);
    EXPECT_EQ(font_close(nullptr), 0);
    EXPECT_EQ(font_glyphcache_free(nullptr), -10);
    font_close(h);
}

TEST_F(GlyphApi, DriverWithoutSpacingLeavesItZero)
{
    FontHandle* h = open_fake("Big");
    double d = 7;
    EXPECT_EQ(glyph_pair_spacing(h, "A", "A", &d, 1), 0);
    EXPECT_EQ(d, 0.0);
    font_close(h);
}

TEST_F(GlyphApi, GlyphCacheGivesTheMetricsByTextPosition)
{
    FontHandle* h = open_fake("Big");
    ASSERT_EQ(font_glyphcache_create(h), 0);
    const char text[] = "AL";
    for (int i = 0; i < 2; ++i) {
        GlyphInfo gi{};
        ASSERT_EQ(glyph_get_info(h, text + i, &gi), 0);
        font_glyphcache_add(h, gi);
    }
    // The last argument of glyph_new is the position in the text: 1 finds the second entry added,
    // that of 'L'. The unchanged count shows that the metrics came from the cache.
    int asked = g_fake.glyph_requests;
    Glyph* g = glyph_new(h, text + 1, 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->info.point_count, 1500);
    EXPECT_EQ(g_fake.glyph_requests, asked);
    glyph_free(g);
    EXPECT_EQ(font_glyphcache_free(h), 0);
    EXPECT_EQ(h->glyph_cache, nullptr);
    font_close(h);
}

TEST_F(GlyphApi, NextVisibleCharacter)
{
    FontHandle* h = open_fake("Big");
    // The search starts beside the given code and writes back where it ended. From 65 upwards it
    // passes 'H', 'L' and 'N', which have no usable box, and stops at 91. Without a hit the code
    // is left at the limit, 255 or 32.
    struct Case {
        int from, step, result, code;
    } cases[] = {
        {65, 1, 0, 91},      // nothing between 66 and 90
        {91, -1, 0, 65},     //
        {250, 1, -20, 255},  // none up to the end
        {40, -1, -20, 32},   //
        {64, 1, 0, 65},
    };
    for (const Case& c : cases) {
        int code = c.from;
        EXPECT_EQ(font_next_glyph_char(h, c.step, &code), c.result) << c.from << " " << c.step;
        EXPECT_EQ(code, c.code) << c.from << " " << c.step;
    }
    int code = 65;
    EXPECT_EQ(font_next_glyph_char(nullptr, 1, &code), -10);
    font_close(h);
}

TEST_F(GlyphApi, GlyphNamesFillControlsAndMatchTyping)
{
    FontHandle* h = open_fake("Big");
    ASSERT_NE(h, nullptr);
    // The result is the length of the typed text if some name begins with it, otherwise 0: "STAR"
    // gives 4, while "STAR021" is longer than the name it resembles and gives 0.
    struct Case {
        const char* text;
        int result;
    } cases[] = {{"STAR", 4}, {"STAR02", 6}, {"ARR", 3}, {"STAR03", 0}, {"STAR021", 0}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(font_match_glyph_name(h, c.text), c.result) << c.text;

    RCT r{0, 0, 100, 100};
    WINDOW win = xvt_win_create(
        W_PLAIN, &r, "w", 0, NULL_WIN, 0, EM_ALL, [](WINDOW, EVENT*) -> long { return 0; }, 0);
    WINDOW list = xvt_ctl_create(WC_LBOX, &r, "", win, 0, 0, 10);
    EXPECT_EQ(font_fill_glyph_names(list, h), 0);
    ASSERT_EQ(xvt_list_count_all(list), 3);
    char buf[32];
    EXPECT_STREQ(xvt_list_get_elt(list, 0, buf, sizeof buf), "ARROW");
    EXPECT_STREQ(xvt_list_get_elt(list, 2, buf, sizeof buf), "STAR02");
    xvt_vobj_destroy(win);
    EXPECT_EQ(font_match_glyph_name(nullptr, "A"), -10);
    font_close(h);
}

TEST_F(GlyphApi, RecordsThatAreNotTheProtocolsAreIgnored)
{
    struct {
        MsgHeader head;
        intptr_t words[5];
    } other = {{0x4701, 16}, {0, 0, 0, 0, 0}};
    EXPECT_EQ(glyphdrv_dispatch(&fake_class, FONT_MSG_OPEN, &other), 0);
    EXPECT_EQ(glyphdrv_dispatch(&fake_class, FONT_MSG_OPEN, nullptr), 0);
    // A result of 0 is also what a driver returns for a font it does not take, so only the empty
    // log proves that fake_open was not called.
    EXPECT_TRUE(g_fake.opened.empty());
}

}  // namespace
