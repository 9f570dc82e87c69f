// Letters, kerning tables and new fonts written into own fonts, read back
// through the .FNT glyph driver.
#include "../support/font_fixture.h"

#include "fonts/fontdlg.h"
#include "fonts/fontinfo.h"
#include "fonts/spacing.h"
#include "platform/os/bytes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <random>
#include <sys/wait.h>

namespace {

using namespace font_test;

// A square loop of the size at (x, y), as the point editor holds it (a
// filler between the corners must not be written).
std::vector<LetterPoint> square_loop(double x, double y, double size)
{
    return {{1, x, y}, {3, x + size, y}, {15, x + size, y}, {3, x + size, y + size}, {3, x, y + size}};
}

// A letter in a frame at (10, 5), 20 mm high and 15 mm wide: an outer
// square and a hole, the contour inside the frame.
LetterDraft letter(uint8_t ch)
{
    LetterDraft l;
    l.character = ch;
    l.x1 = 10;
    l.y1 = 5;
    l.width = 15;
    l.height = 20;
    l.left_space = 1;
    l.right_space = 0.5;
    l.loops = {square_loop(11, 6, 10), square_loop(13, 8, 2)};
    l.loops[0].push_back({4, 12, 18});  // a curve point
    l.loops[0].push_back({2, 11, 17});
    l.xmin = 11, l.xmax = 21, l.ymin = 6, l.ymax = 18;
    return l;
}

class FontInfo : public FontEnv {
  protected:
    void SetUp() override
    {
        FontEnv::SetUp();
        write_font(fonts, "OWN.FNT", sample_font());
        write_font(fonts, "OLD.FNT", sample_font(145));
        ASSERT_EQ(font_init(), 0);
    }
    std::string path(const char* name) { return fonts + "/" + name + ".FNT"; }
    FntFile read(const char* name)
    {
        FntFile f;
        std::string why;
        EXPECT_TRUE(fnt_read_file(path(name).c_str(), &f, &why)) << why;
        return f;
    }
    // The glyph's points and information through the driver.
    static std::vector<GlyphPoint> driver_points(const char* font, uint8_t ch, GlyphInfo* gi)
    {
        char name[64], s[2] = {char(ch), 0};
        std::snprintf(name, sizeof name, "%s", font);
        std::vector<GlyphPoint> out;
        FontHandle* h = font_open(FONT_LIST_FONTS, name, "", 0);
        if (!h) return out;
        EXPECT_EQ(glyph_get_info(h, s, gi), 0);
        if (Glyph* g = glyph_new(h, s, -1)) {
            GlyphPoint* p = nullptr;
            for (int n; (n = glyph_read_points(g, &p)) > 0;) out.insert(out.end(), p, p + n);
            glyph_free(g);
        }
        font_close(h);
        return out;
    }
    // The kerning question ("Nein" is its first button).
    static void answer(int button)
    {
        xvt_headless_push_step([button](WINDOW dlg) { xvt_headless_click_id(dlg, button); });
    }
    static std::vector<FntPoint> glyph_slots(const FntFile& f, uint8_t ch)
    {
        const FntCharRecord& r = f.index[FntCharMap[ch]];
        if (r.point_count <= 0) return {};
        return {f.points.begin() + (r.first_point - 1), f.points.begin() + (r.first_point - 1 + r.point_count)};
    }
};

TEST_F(FontInfo, LettersReadBackThroughTheDriver)
{
    struct Case {
        const char* font;
        uint8_t ch;
    } cases[] = {{"OWN", 'C'}, {"OWN", 'A'}, {"OLD", 254}, {"OLD", 'B'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + std::to_string(c.ch));
        const FntFile before = read(c.font);
        ASSERT_EQ(fnt_store_glyph(c.font, "", letter(c.ch)), 0);
        const FntFile after = read(c.font);
        ASSERT_EQ(after.index.size(), 146u);
        const FntCharRecord& r = after.index[FntCharMap[c.ch]];
        // f = 32000 / 20 = 1600.
        EXPECT_FLOAT_EQ(r.scale, 0.3f);
        EXPECT_EQ(r.advance, 24000);
        EXPECT_EQ(r.left_space, 1600);
        EXPECT_EQ(r.right_space, 800);
        EXPECT_EQ(r.xmin, 1600);
        EXPECT_EQ(r.xmax, 17600);
        EXPECT_EQ(r.ymax, 20800);
        GlyphInfo gi{};
        std::vector<GlyphPoint> pts = driver_points(c.font, c.ch, &gi);
        EXPECT_EQ(gi.point_count, 10);
        EXPECT_FLOAT_EQ(gi.units, 32000.0f);
        EXPECT_FLOAT_EQ(gi.advance, 24000.0f);
        std::vector<int> codes;
        for (const GlyphPoint& p : pts) codes.push_back(p.code);
        EXPECT_EQ(codes, std::vector<int>({1, 3, 3, 3, 4, 2, 1, 3, 3, 2}));
        ASSERT_EQ(pts.size(), 10u);
        EXPECT_FLOAT_EQ(pts[4].x, 3200.0f);
        EXPECT_FLOAT_EQ(pts[4].y, 20800.0f);
        EXPECT_FLOAT_EQ(pts[8].x, 8000.0f);
        EXPECT_FLOAT_EQ(pts[8].y, 8000.0f);
        // Every other glyph keeps its points and record.
        for (uint8_t other : {uint8_t('A'), uint8_t('B'), uint8_t(' '), uint8_t(254)}) {
            if (other == c.ch || FntCharMap[other] >= before.index.size()) continue;
            EXPECT_EQ(glyph_slots(after, other).size(), glyph_slots(before, other).size());
            std::vector<FntPoint> a = glyph_slots(after, other), b = glyph_slots(before, other);
            if (!a.empty()) {
                EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(FntPoint)), 0) << int(other);
            }
            EXPECT_EQ(after.index[FntCharMap[other]].advance, before.index[FntCharMap[other]].advance);
        }
        // The old kerning pair stays; a grown font's new entries are 0.
        const size_t n = 146, a = FntCharMap['A'], bb = FntCharMap['B'];
        EXPECT_EQ(after.kerning[a * n + bb], -3);
        if (before.index.size() == 145) {
            EXPECT_EQ(after.header.version, FNT_VERSION_GROWN);
            for (size_t i = 0; i < n; ++i) EXPECT_EQ(after.kerning[i * n + 145] | after.kerning[145 * n + i], 0);
        }
    }
}

TEST_F(FontInfo, StoringTwiceLeavesOneCopyAndLaterLettersMoveDown)
{
    ASSERT_EQ(fnt_store_glyph("OWN", "", letter('C')), 0);
    ASSERT_EQ(fnt_store_glyph("OWN", "", letter('D')), 0);
    const FntFile once = read("OWN");
    ASSERT_EQ(fnt_store_glyph("OWN", "", letter('C')), 0);
    const FntFile twice = read("OWN");
    EXPECT_EQ(twice.header.point_total, once.header.point_total);
    EXPECT_EQ(twice.index[FntCharMap['D']].first_point, once.index[FntCharMap['C']].first_point);
    std::vector<FntPoint> d1 = glyph_slots(once, 'D'), d2 = glyph_slots(twice, 'D');
    ASSERT_EQ(d1.size(), d2.size());
    EXPECT_EQ(std::memcmp(d1.data(), d2.data(), d1.size() * sizeof(FntPoint)), 0);
    GlyphInfo gi{};
    EXPECT_EQ(driver_points("OWN", 'A', &gi).size(), 4u);
}

// A font may let glyphs share points (a damaged one may let them overlap):
// a new letter written over one of them leaves the others' outlines as
// they were, and the font reads back.
TEST_F(FontInfo, ANewLetterKeepsPointsOtherGlyphsShare)
{
    struct Case {
        const char* what;
        int first_shift, count_less;  // the sharing glyph's range against A's
    } const cases[] = {{"the same points", 0, 0}, {"A's later points", 1, 1}, {"A's earlier points", 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FntFile f = sample_font();
        const FntCharRecord& a = f.index[FntCharMap['A']];
        FntCharRecord& d = f.index[FntCharMap['D']];
        d = a;
        d.first_point = int16_t(a.first_point + c.first_shift);
        d.point_count = int16_t(a.point_count - c.count_less);
        const std::vector<FntPoint> d_before = glyph_slots(f, 'D'), b_before = glyph_slots(f, 'B');
        ASSERT_EQ(fnt_put_glyph(&f, letter('A')), 0);
        ByteWriter w;
        fnt_write(f, FNT_LITTLE_ENDIAN, w);
        BufferReader r(w.data().data(), w.size());
        FntFile back;
        std::string why;
        ASSERT_TRUE(fnt_read(r, FNT_LITTLE_ENDIAN, &back, &why)) << why;
        for (auto [ch, before] : {std::pair{'D', d_before}, std::pair{'B', b_before}}) {
            const std::vector<FntPoint> after = glyph_slots(back, uint8_t(ch));
            ASSERT_EQ(after.size(), before.size()) << ch;
            EXPECT_EQ(std::memcmp(after.data(), before.data(), after.size() * sizeof(FntPoint)), 0) << ch;
        }
        EXPECT_EQ(glyph_slots(back, 'A').size(), 10u);
    }
}

// The records count points in 16 bits: a letter whose points would end
// beyond them is refused, and the user is told; the font stays as it was.
TEST_F(FontInfo, ALetterBeyondTheFontsRoomIsRefused)
{
    FntFile full = sample_font();
    FntCharRecord& d = full.index[FntCharMap['D']];
    d = full.index[FntCharMap['A']];
    d.first_point = int16_t(full.points.size() + 1);
    d.point_count = int16_t(32760 - full.points.size());
    full.points.resize(32760, FntPoint{3, 0, 0});
    full.header.point_total = 32760;
    FntFile copy = full;
    EXPECT_EQ(fnt_put_glyph(&copy, letter('C')), -2);
    write_font(fonts, "FULL.FNT", full);
    const std::string before = test_files::slurp(path("FULL"));
    EXPECT_EQ(fnt_store_glyph("FULL", "", letter('C')), -1);
    EXPECT_TRUE(test_files::slurp(path("FULL")) == before) << "the font was written";
    bool told = false;
    for (const XvtShown& s : xvt_headless_shown()) told = told || s.text.find("keinen Platz mehr") != std::string::npos;
    EXPECT_TRUE(told);
}

TEST_F(FontInfo, LoopEndsAndTheSpace)
{
    LetterDraft l = letter('E');
    l.loops = {{{1, 11, 6}, {3, 15, 6}, {3, 15, 10}, {1, 12, 9}},  // last point a move: dropped
               {{1, 11, 6}, {3, 15, 6}, {3, 15, 6}}};              // last point repeats: no close
    ASSERT_EQ(fnt_store_glyph("OWN", "", l), 0);
    FntFile f = read("OWN");
    std::vector<int> codes;
    for (const FntPoint& p : glyph_slots(f, 'E')) codes.push_back(p.code);
    EXPECT_EQ(codes, std::vector<int>({1, 3, 3, 1, 3}));

    LetterDraft sp = letter(' ');
    ASSERT_EQ(fnt_store_glyph("OWN", "", sp), 0);
    f = read("OWN");
    const FntCharRecord& r = f.index[FNT_SPACE_GLYPH];
    EXPECT_EQ(r.point_count, 0);
    EXPECT_EQ(r.advance, 24000);
    EXPECT_EQ(r.xmin, 0);
    EXPECT_EQ(r.ymin, 0);
    EXPECT_EQ(r.xmax, 24000);
    EXPECT_EQ(r.ymax, 32000);
    EXPECT_FLOAT_EQ(r.scale, 0.3f);
    EXPECT_EQ(fnt_store_glyph("OWN", "", letter(1)), -1);  // no glyph for the code
}

TEST_F(FontInfo, KerningTable)
{
    FntFile f = sample_font();
    FntCharRecord &a = f.index[FntCharMap['A']], &b = f.index[FntCharMap['B']];
    a.right_space = 500, a.scale = 0.3f, b.left_space = 1000, b.scale = 0.3f;
    fnt_kerning_compute(&f, FNT_SPACING_LETTER, FntCharMap['A']);
    EXPECT_EQ(f.kerning[FntCharMap['A'] * 146 + FntCharMap['B']], 11);
    b.left_space = 20000 - 500;
    fnt_kerning_compute(&f, FNT_SPACING_FONT, 0);
    EXPECT_EQ(f.kerning[FntCharMap['A'] * 146 + FntCharMap['B']], 127);

    // "Nein" leaves the table; mode 1 on the euro sign of a 145-glyph font
    // changes nothing; "Ja" on the whole table writes it.
    const FntFile old = read("OLD");
    answer(1);
    EXPECT_EQ(fnt_spacing_calc("OWN", "", FNT_SPACING_FONT, 'A'), 1);
    answer(2);
    EXPECT_EQ(fnt_spacing_calc("OLD", "", FNT_SPACING_LETTER, 254), 0);
    EXPECT_EQ(read("OLD").kerning, old.kerning);
    answer(2);
    EXPECT_EQ(fnt_spacing_calc("OWN", "", FNT_SPACING_FONT, 'A'), 0);
    EXPECT_EQ(read("OWN").kerning[FntCharMap['A'] * 146 + FntCharMap['B']], 3);  // 60 * 2 / 40 + 0
}

// Without a font the spacing command asks for one (dialog 161); its
// calculation modes recompute the table and open no editor.
TEST_F(FontInfo, SpacingCommandChoosesAFontAndComputes)
{
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, FONT_DLG_CANCEL); });
    EXPECT_EQ(fnt_spacing_editor("", ""), -1);
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, FSD_NAME, "own");
        xvt_headless_click_id(dlg, FSD_MODE_FONT);
        xvt_headless_click_id(dlg, FONT_DLG_OK);
    });
    answer(2);  // "Ja" to the question
    EXPECT_EQ(fnt_spacing_editor("", ""), 0);
    EXPECT_EQ(xvt_headless_steps_left(), 0);
    EXPECT_EQ(read("OWN").kerning[FntCharMap['A'] * 146 + FntCharMap['B']], 3);  // 60 * 2 / 40
}

TEST_F(FontInfo, FontInfoTableAndNewFonts)
{
    FontInfoTable* t = get_fontinfo("OLD", "", nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->count, 145);
    EXPECT_STREQ(t->font_name, "OLD");
    EXPECT_EQ(fnt_has_glyph(t, 'A'), 1);
    EXPECT_EQ(fnt_has_glyph(t, ' '), 1);
    EXPECT_EQ(fnt_has_glyph(t, 'C'), 0);
    EXPECT_EQ(fnt_has_glyph(t, 254), 0);  // beyond the table
    t->kerning[5] = 42;
    EXPECT_EQ(fnt_write_fontinfo(t), 1);
    EXPECT_EQ(read("OLD").kerning[5], 42);
    EXPECT_EQ(get_fontinfo("NONE", "", nullptr), nullptr);

    EXPECT_EQ(fnt_create("../EVIL", ""), -10);
    EXPECT_EQ(fnt_create("a/b", ""), -10);
    ASSERT_EQ(fnt_create("NEU", ""), 0);
    EXPECT_EQ(read("NEU").index.size(), 146u);
    ASSERT_EQ(fnt_store_glyph("NEU", "", letter('x')), 0);
    GlyphInfo gi{};
    EXPECT_EQ(driver_points("NEU", 'x', &gi).size(), 10u);
}

TEST_F(FontInfo, DamagedFontIsReportedAndKept)
{
    const std::string p = path("OWN");
    std::string bytes = slurp(p);
    bytes.resize(200);  // the index runs past the end
    spit(p, bytes);
    EXPECT_EQ(fnt_store_glyph("OWN", "", letter('C')), -1);
    EXPECT_EQ(slurp(p), bytes);
    bool named = false;
    for (const XvtShown& s : xvt_headless_shown()) named |= s.text.find("OWN.FNT") != std::string::npos;
    EXPECT_TRUE(named);
}

// A store killed at any moment leaves the old font or the whole new one.
TEST_F(FontInfo, KilledStoreLeavesOldOrNewFont)
{
    const std::string p = path("OWN");
    const std::string old_bytes = slurp(p);
    const FntFile old_font = read("OWN");
    ASSERT_EQ(fnt_store_glyph("OWN", "", letter('C')), 0);
    const std::string new_bytes = slurp(p);
    ASSERT_NE(old_bytes, new_bytes);
    std::mt19937 rng(7);
    int seen_new = 0;
    for (int round = 0; round < 40; ++round) {
        spit(p, old_bytes);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                fnt_store_glyph("OWN", "", letter('C'));
                fnt_write_file(p.c_str(), old_font);  // again, so every moment of a store is hit
            }
        }
        usleep(std::uniform_int_distribution<useconds_t>(100, 20000)(rng));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string now = slurp(p);
        EXPECT_TRUE(now == old_bytes || now == new_bytes) << "round " << round << ", " << now.size() << " bytes";
        seen_new += now == new_bytes;
    }
    RecordProperty("new_fonts_seen", seen_new);
}

}  // namespace
