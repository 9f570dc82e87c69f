// Tab stops: the advance of a tab for every kind of stop, in the measure
// and in the drawing, scaling and sorting, and the stored array.
#include "text_fixture.h"

#include "platform/os/bytes.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace text_test;

// At 16 mm the test font's A advances exactly 12 mm; 1 and 2 advance 8 mm,
// the comma 4 mm; B's ink starts 2 mm right of its origin.
constexpr double H16 = 16.0;
constexpr double mm16(double units)
{
    return units / U * H16;
}

class Tabs : public TextEnv {
  protected:
    // The left ends of the captured glyphs, in drawing order.
    std::vector<double> glyph_lefts(DocObject* o)
    {
        text_measure(o);
        std::vector<double> out;
        for (const auto& path : paint(o)) out.push_back(low_corner(path).x);
        return out;
    }
    // The tab's advance in mm as the layout takes it from text_tab_advance.
    double tab_mm(DocObject* o, const char* line, int32_t index, double pen_mm, int* result)
    {
        char name[] = "TESTFONT";
        FontHandle* f = font_open(FONT_LIST_FONTS, name, "", 0);
        EXPECT_NE(f, nullptr);
        GlyphInfo g{};
        *result = text_tab_advance(&doc, o, f, o->height, o->width_factor, o->tail.text.spacing_mode,
                                   o->tail.text.letter_spacing, int32_t(std::lround((o->x + pen_mm) * 1000)), &g, line,
                                   index, 0);
        font_close(f);
        return g.units > 0 ? g.advance / g.units * o->height * o->width_factor : 0.0;
    }
};

TEST_F(Tabs, EveryKindOfStop)
{
    const struct {
        const char* name;
        int32_t kind;
        double stop;
        const char* text;
        std::vector<double> lefts;  // the left ends of the glyphs' inks
        double end;                 // the right end of the last glyph's ink
    } cases[] = {
        // A left stop 30 mm right of the text's x: the tab after A (12 mm)
        // advances 18 mm and B's origin lands on the stop.
        {"left", TAB_LEFT, 30, "A\tB", {0, 30 + 2}, 40},
        // A right stop: the number ends at the stop.
        {"right", TAB_RIGHT, 50, "A\t12", {0, 50 - 16, 50 - 8}, 50},
        // A centre stop: the number is centred on it.
        {"centre", TAB_CENTER, 40, "A\t12", {0, 40 - 8, 40}, 48},
        // A decimal stop: the comma's advance is centred on the stop.
        {"decimal", TAB_DECIMAL, 40, "A\t1,2", {0, 40 - 2 - 8, 40 - 2, 40 + 2}, 50},
        // A decimal stop without the decimal character: as a right stop.
        {"decimal, no comma", TAB_DECIMAL, 40, "A\t12", {0, 40 - 16, 40 - 8}, 40},
        // Text that does not fit before a right stop keeps the minimum gap:
        // the pair spacing between A and B (kerning -120 units).
        {"right, too long", TAB_RIGHT, 14, "A\tB", {0, 12 - mm16(120) + 2}, 12 - mm16(120) + 10},
        // A tab right of the last stop takes no room of its own: B keeps its
        // spacing to A, the minimum gap.
        {"beyond the last", TAB_LEFT, 5, "A\tB", {0, 12 - mm16(120) + 2}, 12 - mm16(120) + 10},
    };
    for (const auto& c : cases) {
        DocObject* o = make_text(c.text, "TESTFONT", H16);
        o->x = 20;
        add_tab(o, c.kind, c.stop);
        std::vector<double> lefts = glyph_lefts(o);
        ASSERT_EQ(lefts.size(), c.lefts.size()) << c.name;
        for (size_t i = 0; i < lefts.size(); ++i) EXPECT_NEAR(lefts[i], 20 + c.lefts[i], 1e-6) << c.name << " " << i;
        // The measure ends the line where the drawing ends it.
        EXPECT_NEAR(o->tail.text.line_widths[0], c.end, 1e-6) << c.name;
    }
}

TEST_F(Tabs, TheAdvanceAsAPseudoGlyph)
{
    DocObject* o = make_text("A\tB", "TESTFONT", H16);
    o->x = 7;
    int r = 0;
    EXPECT_EQ(tab_mm(o, "A\tB", 1, 12, &r), 0.0);
    EXPECT_EQ(r, TAB_ERR_NO_STOPS);
    add_tab(o, TAB_LEFT, 30);
    EXPECT_NEAR(tab_mm(o, "A\tB", 1, 12, &r), 18, 1e-6);
    EXPECT_EQ(r, 0);
    // The minimum gap, in mm spacing mode the extra gap.
    EXPECT_NEAR(tab_mm(o, "A\tB", 1, 31, &r), -mm16(120), 1e-6);
    EXPECT_EQ(r, TAB_ERR_NO_STOP_RIGHT);
    o->tail.text.letter_spacing = 1.5;
    EXPECT_NEAR(tab_mm(o, "A\tB", 1, 31, &r), 1.5, 1e-6);
    // A tab at the start of the line has no character before it.
    o->tail.text.letter_spacing = 0;
    EXPECT_NEAR(tab_mm(o, "\tB", 0, 31, &r), 0, 1e-6);

    GlyphInfo g{};
    EXPECT_EQ(text_tab_advance(nullptr, o, nullptr, H16, 1, 0, 0, 0, &g, "\t", 0, 0), TAB_ERR_CONTEXT);
    EXPECT_EQ(text_tab_advance(&doc, nullptr, nullptr, H16, 1, 0, 0, 0, &g, "\t", 0, 0), TAB_ERR_OBJECT);
}

TEST_F(Tabs, LeadingTabsIndentInTheMeasureAsInTheDrawing)
{
    DocObject* o = make_text("\tA\r\nA", "TESTFONT", H16);
    add_tab(o, TAB_LEFT, 24);
    EXPECT_EQ(glyph_lefts(o), (std::vector<double>{24, 0}));
    EXPECT_NEAR(o->tail.text.line_widths[0], 24 + 10, 1e-6);  // A's ink is 10 mm wide
    EXPECT_DOUBLE_EQ(o->tail.text.left_factor, 0.0);
}

TEST_F(Tabs, ScaleAndSort)
{
    DocObject* o = make_text("A");
    o->tail.text.tabs = text_tabs_new();
    ArryHeader* tabs = o->tail.text.tabs;
    const double unsorted[] = {25.5555, 10, 40, 10};
    for (double p : unsorted) ASSERT_EQ(text_tab_set(tabs, arry_count(tabs), TabStop{TAB_RIGHT, p, {}}), 0);
    ASSERT_EQ(text_tabs_sort(o), 0);
    std::vector<double> got;
    for (int32_t i = 0; i < arry_count(tabs); ++i) {
        TabStop s{};
        ASSERT_EQ(text_tab_get(tabs, i, &s), 0);
        got.push_back(s.position);
    }
    EXPECT_EQ(got, (std::vector<double>{10, 10, 25.5555, 40}));

    ASSERT_EQ(text_tabs_scale(o, 3, 2), 0);
    TabStop s{};
    ASSERT_EQ(text_tab_get(tabs, 2, &s), 0);
    EXPECT_NEAR(s.position, 38.333, 1e-9);  // 38.33325 truncated to 0.001 mm
    ASSERT_EQ(text_tab_get(tabs, 3, &s), 0);
    EXPECT_NEAR(s.position, 60, 1e-9);
    EXPECT_EQ(text_tabs_scale(o, 1, 0), -10);
    DocObject* none = make_text("A");
    EXPECT_EQ(text_tabs_scale(none, 1, 2), -10);
    EXPECT_EQ(text_tabs_sort(none), -10);
    EXPECT_EQ(text_tabs_size(none), 0);
}

// --------------------------------------------------------------- stored form

int memfile(const std::vector<uint8_t>& bytes)
{
    int fd = memfd_create("tabs", 0);
    if (!bytes.empty()) {
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

std::vector<uint8_t> file_bytes(int fd)
{
    const off_t end = lseek(fd, 0, SEEK_END);
    std::vector<uint8_t> out(static_cast<size_t>(end));
    EXPECT_EQ(pread(fd, out.data(), out.size(), 0), ssize_t(out.size()));
    return out;
}

TEST_F(Tabs, TheStoredRecordByteByByte)
{
    DocObject* o = make_text("A");
    add_tab(o, TAB_DECIMAL, 12.5, ".");
    add_tab(o, TAB_LEFT, 3.25, "");
    const int fd = memfile({});
    ASSERT_EQ(text_tabs_write(fd, o, TEXT_TAG_TABS), 0);
    const std::vector<uint8_t> b = file_bytes(fd);
    close(fd);
    ASSERT_EQ(b.size(), 8u + 28u + 2u * 15u);
    EXPECT_EQ(get_le32(&b[0]), 0xC927u);
    EXPECT_EQ(get_le32(&b[4]), 28u + 30u);  // the array's stored size
    EXPECT_EQ(get_le32(&b[8]), 0x41525259u);
    EXPECT_EQ(get_le32(&b[16]), 1u);   // type tag
    EXPECT_EQ(get_le32(&b[24]), 2u);   // count
    EXPECT_EQ(get_le32(&b[32]), 15u);  // element size
    // The stops in order of position: kind, position, decimal character.
    EXPECT_EQ(get_le32(&b[36]), uint32_t(TAB_LEFT));
    EXPECT_EQ(get_le_f64(&b[40]), 3.25);
    EXPECT_EQ((std::vector<uint8_t>(b.begin() + 48, b.begin() + 51)), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(get_le32(&b[51]), uint32_t(TAB_DECIMAL));
    EXPECT_EQ(get_le_f64(&b[55]), 12.5);
    EXPECT_EQ(b[63], '.');
    EXPECT_EQ(text_tabs_size(o), 58);

    // Read back into another text, which loses its own stops.
    DocObject* back = make_text("B");
    add_tab(back, TAB_RIGHT, 99);
    const int in = memfile(std::vector<uint8_t>(b.begin() + 8, b.end()));
    ASSERT_EQ(text_tabs_read(in, back, get_le32(&b[4])), 0);
    EXPECT_EQ(lseek(in, 0, SEEK_CUR), off_t(58));
    close(in);
    ASSERT_EQ(text_tabs_count(back), 2);
    TabStop s{};
    ASSERT_EQ(text_tab_get(back->tail.text.tabs, 1, &s), 0);
    EXPECT_EQ(s.kind, TAB_DECIMAL);
    EXPECT_EQ(s.position, 12.5);
    EXPECT_EQ(s.decimal[0], '.');
    const int none = memfile({});
    EXPECT_EQ(text_tabs_write(none, make_text("C"), TEXT_TAG_TABS), -20);
    EXPECT_EQ(lseek(none, 0, SEEK_END), off_t(0));
    close(none);
}

// A stored array is taken only as an array of tab stops that fits its
// record; otherwise the text keeps none, and the descriptor still ends
// after the record.
TEST_F(Tabs, ArraysThatAreNotTabStopsAreRefused)
{
    auto array = [](int32_t type, int32_t count, int32_t elem_size) {
        ByteWriter w;
        for (int32_t v : {0x41525259, 1, type, 0, count, count, elem_size}) w.le32(static_cast<uint32_t>(v));
        w.zeros(size_t(count) * size_t(elem_size));
        return w.data();
    };
    const struct {
        const char* name;
        std::vector<uint8_t> record;
        uint32_t size;  // the record's byte count
        int result;
    } cases[] = {
        {"a list of doubles", array(1, 3, 8), 28 + 24, -20},
        {"another type", array(0, 1, 15), 28 + 15, -20},
        {"longer than its record", array(1, 2, 15), 28 + 15, -20},
        {"not an array", std::vector<uint8_t>(40, 0xEE), 40, -20},
        {"record beyond the file", array(1, 1, 15), 200, -30},
        {"a good one", array(1, 2, 15), 28 + 30, 0},
    };
    for (const auto& c : cases) {
        DocObject* o = make_text("A");
        add_tab(o, TAB_LEFT, 1);
        std::vector<uint8_t> bytes = c.record;
        bytes.resize(std::max<size_t>(bytes.size(), std::min<size_t>(c.size, 64)), 0x55);  // what follows
        bytes.push_back(0x77);
        const int fd = memfile(bytes);
        EXPECT_EQ(text_tabs_read(fd, o, c.size), c.result) << c.name;
        if (c.result != -30) {
            EXPECT_EQ(lseek(fd, 0, SEEK_CUR), off_t(c.size)) << c.name;
        }
        EXPECT_EQ(text_tabs_count(o), c.result == 0 ? 2 : c.result == -30 ? 1 : 0) << c.name;
        close(fd);
    }
}

}  // namespace
