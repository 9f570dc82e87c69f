// Line splitting and counting of a text object's text.
#include "text/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the splitter to its end and copies each span out of the text, so a test can compare whole
// lists of lines; the spans hold no line-end characters.
std::vector<std::string> split(const char* text)
{
    std::vector<std::string> out;
    TextLineSplitter s;
    TextLineSpan line;
    text_lines_begin(&s, text);
    while (text_lines_next(&s, &line)) {
        out.emplace_back(text + line.start, line.length);
        // A span is the last one exactly when the terminating zero follows it: in "ab\r\n" the
        // span "ab" is followed by '\r', so only the empty line after it is last.
        EXPECT_EQ(line.last, text[line.start + line.length] == 0) << out.back();
    }
    return out;
}

TEST(TextLines, TheFirstLineEndFixesTheStyle)
{
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {""}},
        {"ab", {"ab"}},
        {"ab\r\ncd", {"ab", "cd"}},
        {"ab\n\rcd", {"ab", "cd"}},
        {"ab\rcd", {"ab", "cd"}},
        {"ab\ncd", {"ab", "cd"}},
        {"ab\r\n", {"ab", ""}},
        // CR LF first: a later lone LF or CR still ends a line.
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        // A lone CR first: CR LF is then two line ends.
        {"a\rb\r\nc", {"a", "b", "", "c"}},
        // LF CR first: CR LF is CR, then LF CR.
        {"a\n\rb\r\n\rc", {"a", "b", "", "c"}},
        {"\r\n\r\n", {"", "", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(split(c.text), c.lines) << c.text;
}

// Owns a text object on the stack. The text is a heap copy because counting cuts it in place and a
// test overwrites it; the destructor frees just the text and the line widths, so a test that makes
// other arrays grow frees those itself.
struct CountObject {
    DocObject obj{};
    explicit CountObject(const char* text)
    {
        obj.type = OBJ_TEXT;
        if (text) obj.tail.text.text = strdup(text);
    }
    ~CountObject()
    {
        std::free(obj.tail.text.text);
        std::free(obj.tail.text.line_widths);
    }
};

// Unlike the splitter, which gives three empty lines for "\r\n\r\n", the count drops line ends at
// the end of the text and arrives at 0 lines. Leading and inner empty lines stay. Spaces and line
// ends are not in the nonblank count: "A B\r\nC D" has 4.
TEST(TextCount, TrailingEmptyLinesAreCutFromTheText)
{
    const struct {
        const char* text;
        const char* kept;
        int32_t lines;
        int32_t nonblank;
    } cases[] = {
        {"AB\r\n\r\n", "AB", 1, 2},   {"AB\n\n", "AB", 1, 2},  // every style loses only its line ends
        {"AB\r\r", "AB", 1, 2},       {"A B\r\nC D\r\n", "A B\r\nC D", 2, 4},
        {"\r\nAB", "\r\nAB", 2, 2},   {"AB\r\n\r\nCD", "AB\r\n\r\nCD", 3, 4},
        {"\r\n\r\n", "", 0, 0},       {"", "", 0, 0},
        {"\t \xAF", "\t \xAF", 1, 2},  // tabs and fine-spacing codes are not blanks
    };
    for (const auto& c : cases) {
        CountObject o(c.text);
        // Starting at -1 shows that an expected 0 was really written by the call.
        int32_t lines = -1, nonblank = -1;
        ASSERT_EQ(text_count(&o.obj, &nonblank, &lines), 0) << c.text;
        EXPECT_STREQ(o.obj.tail.text.text, c.kept);
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_EQ(nonblank, c.nonblank) << c.text;
    }
}

TEST(TextCount, RefusesWhatIsNoText)
{
    int32_t n = 0;
    EXPECT_EQ(text_count(nullptr, &n, &n), -1);
    CountObject frame("x");
    frame.obj.type = OBJ_FRAME;
    EXPECT_EQ(text_count(&frame.obj, &n, &n), -2);
    CountObject none(nullptr);
    EXPECT_EQ(text_count(&none.obj, &n, &n), -3);
    CountObject text("x");
    EXPECT_EQ(text_count(&text.obj, nullptr, nullptr), -4);
}

// The widths hold one value per line: a new count drops widths of the old.
TEST(TextCount, CountingLinesDropsWidthsOfAnotherCount)
{
    CountObject o("A\r\nB");
    // Matches the two lines of the text, so the first recount finds no change and must keep the
    // widths.
    o.obj.tail.text.line_count = 2;
    o.obj.tail.text.line_widths = static_cast<double*>(std::calloc(2, sizeof(double)));
    text_count_lines(&o.obj);
    EXPECT_NE(o.obj.tail.text.line_widths, nullptr);
    // Fits the buffer: the old text took 5 bytes with its zero, the new one takes 3.
    std::strcpy(o.obj.tail.text.text, "AB");
    text_count_lines(&o.obj);
    EXPECT_EQ(o.obj.tail.text.line_count, 1);
    EXPECT_EQ(o.obj.tail.text.line_widths, nullptr);
}

TEST(TextGrow, RoomForRunsAndLinesIsZeroed)
{
    CountObject o("x");
    ObjTextTail& t = o.obj.tail.text;
    t.run_count = 2;
    ASSERT_EQ(text_grow_runs(nullptr, &o.obj), 1);
    // 2 runs in use plus 5; the next call goes from 7 to 12 although run_count is still 2.
    EXPECT_EQ(t.run_capacity, 7);
    EXPECT_EQ(t.runs[6].start, 0);
    ASSERT_EQ(text_grow_runs(nullptr, &o.obj), 1);
    EXPECT_EQ(t.run_capacity, 12);
    EXPECT_EQ(t.runs[11].size_factor, 0.0);
    t.line_count = 3;
    ASSERT_EQ(text_grow_lines(nullptr, &o.obj, 2), 1);
    // 3 lines in use, 2 asked for and 5 more; asking for 0 afterwards still adds 5.
    EXPECT_EQ(t.line_capacity, 10);
    ASSERT_EQ(text_grow_lines(nullptr, &o.obj, 0), 1);
    EXPECT_EQ(t.line_capacity, 15);
    EXPECT_EQ(t.lines[14].chars, 0);
    // CountObject's destructor does not free these two arrays.
    std::free(t.runs);
    std::free(t.lines);
}

}  // namespace
