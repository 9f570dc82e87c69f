// The in-place editor's state, buffer and character layout: texts opened
// and closed without a window, the records the layout writes checked
// against the test font's boxes.
#include "text_fixture.h"

#include "core/arry.h"
#include "text/tedit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <sstream>

using namespace text_test;

namespace {

struct RunSpec {
    int32_t start;
    double size = 1.0;      // times the object's height
    double x_offset = 0.0;  // character heights
    double slant = 0.0;
};

class TeditTest : public TextEnv {
  protected:
    void TearDown() override
    {
        for (DocObject* o : opened_)
            if (o->tail.text.editor) {
                doc.current_object = o;
                tedit_end(&doc);
            }
        doc.kind = WINKIND_DOCUMENT;
        TextEnv::TearDown();
    }

    // Gives a stored text runs (relative, as a document holds them) and a
    // line record for each of its lines, 1.5 heights apart.
    static void set_runs(DocObject* o, const std::vector<RunSpec>& runs)
    {
        ObjTextTail& t = o->tail.text;
        t.run_count = int32_t(runs.size());
        ASSERT_TRUE(text_grow_runs(nullptr, o));
        for (size_t i = 0; i < runs.size(); ++i) {
            TextAttr& a = t.runs[i];
            std::snprintf(a.font_name, sizeof a.font_name, "%s", o->name);
            a.size_factor = runs[i].size;
            a.width_factor = 1.0;
            a.x_offset = runs[i].x_offset;
            a.slant = runs[i].slant;
            a.colour_value = 0x7000000;
            a.start = runs[i].start;
        }
        ASSERT_TRUE(text_grow_lines(nullptr, o, 0));
        for (int i = 0; i < t.line_count; ++i) t.lines[i].spacing = 1.5;
    }

    TextEditState* open(DocObject* o)
    {
        doc.current_object = o;
        opened_.push_back(o);
        if (tedit_start(&doc) != 1) return nullptr;
        return o->tail.text.editor;
    }

    void close(DocObject* o)
    {
        doc.current_object = o;
        EXPECT_EQ(tedit_end(&doc), 1);
        EXPECT_EQ(o->tail.text.editor, nullptr);
        EXPECT_FALSE(tedit_is_open());
    }

    // Every stored field of a text, as one string.
    static std::string stored(const DocObject* o)
    {
        std::ostringstream s;
        s.precision(17);
        const ObjTextTail& t = o->tail.text;
        s << "x " << o->x << " y " << o->y << " w " << o->width << " h " << o->height << " wf " << o->width_factor
          << " rot " << o->rotation << " slant " << o->slant << " align " << o->text_align << " vref " << o->vref
          << " frame " << o->frame.top << ' ' << o->frame.left << ' ' << o->frame.bottom << ' ' << o->frame.right
          << " arc " << o->arc_angle << " font " << o->name << '/' << o->style_name << " sp " << t.spacing_mode << ' '
          << t.letter_spacing << " it " << t.italic_angle << " ls " << t.line_spacing << " f " << t.top_factor << ' '
          << t.bottom_factor << ' ' << t.left_factor << "\ntext [" << (t.text ? t.text : "(null)") << "]\n";
        s << "lines " << t.line_count << '\n';
        for (int i = 0; i < t.line_count; ++i) {
            const TextLine& l = t.lines[i];
            s << l.width << ' ' << l.spacing << ' ' << l.baseline << ' ' << l.left << ' ' << l.right << ' ' << l.bottom
              << ' ' << l.top << ' ' << l.chars << '\n';
        }
        s << "runs " << t.run_count << '\n';
        for (int i = 0; i < t.run_count; ++i) {
            const TextAttr& a = t.runs[i];
            s << a.font_name << ' ' << a.size_factor << ' ' << a.width_factor << ' ' << a.spacing << ' '
              << a.spacing_mode << ' ' << a.slant << ' ' << a.x_offset << ' ' << a.y_offset << ' ' << a.colour_value
              << ' ' << a.start << '\n';
        }
        const int32_t n = t.tabs ? arry_count(t.tabs) : 0;
        s << "tabs " << n;
        for (int32_t i = 0; i < n; ++i) {
            TabStop stop{};
            text_tab_get(t.tabs, i, &stop);
            s << ' ' << stop.kind << '@' << stop.position;
        }
        return s.str();
    }

    std::vector<DocObject*> opened_;
};

// ------------------------------------------------------------ start and end

struct RoundTrip {
    int32_t vref;
    int32_t align;
};

TEST_F(TeditTest, OpenedAndClosedUnchangedKeepsEveryStoredField)
{
    const RoundTrip cases[] = {{TEXT_VANCHOR_FIRST_BASE, TEXT_ALIGN_LEFT},
                               {TEXT_VANCHOR_BOTTOM, TEXT_ALIGN_LEFT},
                               {TEXT_VANCHOR_LAST_BASE, TEXT_ALIGN_CENTER},
                               {TEXT_VANCHOR_FIRST_BASE, TEXT_ALIGN_RIGHT},
                               {TEXT_VANCHOR_BOTTOM, TEXT_ALIGN_JUSTIFY}};
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(testing::Message() << "vref " << c.vref << " align " << c.align);
        DocObject* o = make_text("AB\r\nH\tAA\r\n12A");
        o->x = 12.5;
        o->y = 40.25;
        o->rotation = 30.0;
        o->slant = 10.0;
        o->vref = c.vref;
        o->text_align = c.align;
        add_tab(o, 0, 30.0);
        set_runs(o, {{0}, {1, 0.5, 0.25, 12.0}, {5, 1.25}});
        const std::string text_before = o->tail.text.text;

        // The first closing fills in what the layout measures.
        ASSERT_NE(open(o), nullptr);
        close(o);
        EXPECT_EQ(text_before, o->tail.text.text);
        EXPECT_EQ(o->tail.text.run_count, 3);
        EXPECT_EQ(o->tail.text.runs[1].size_factor, 0.5);
        EXPECT_EQ(o->tail.text.runs[1].x_offset, 0.25);
        EXPECT_EQ(o->tail.text.runs[2].start, 5);
        EXPECT_EQ(o->rotation, 30.0);
        EXPECT_EQ(o->slant, 10.0);
        EXPECT_EQ(o->tail.text.line_count, 3);
        EXPECT_EQ(o->tail.text.lines[1].spacing, 1.5);
        EXPECT_EQ(o->tail.text.lines[2].chars, 3);

        const std::string first = stored(o);
        ASSERT_NE(open(o), nullptr);
        close(o);
        EXPECT_EQ(first, stored(o));
    }
}

TEST_F(TeditTest, LineEndsAreSingleCarriageReturnsInTheBufferAndComeBackAsPairs)
{
    DocObject* o = make_text("AB\r\nH\r\n\r\nA");
    TextEditState* st = open(o);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(std::string(st->text), "AB\rH\r\rA\r");
    EXPECT_EQ(st->count, 8);
    EXPECT_EQ(o->tail.text.line_count, 4);
    int line = -1, col = -1, idx = -1;
    tedit_pos_to_line(o, 6, &line, &col);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(col, 0);
    tedit_line_to_pos(o, 1, 1, &idx);
    EXPECT_EQ(idx, 4);
    close(o);
    EXPECT_STREQ(o->tail.text.text, "AB\r\nH\r\n\r\nA");
}

TEST_F(TeditTest, ConvertingLineEndsNeverWritesBeyondTheRoom)
{
    struct Case {
        const char* in;
        int to_crlf;
        unsigned size;
        const char* out;
    };
    const Case cases[] = {
        {"A\r\nB\r\n", 0, 16, "A\rB\r"}, {"A\rB\r", 1, 16, "A\r\nB\r\n"}, {"A\rB\r", 1, 6, "A\r\nB\r"},
        {"A\r\nB", 1, 16, "A\r\nB"},     {"\r\r", 1, 4, "\r\n\r"},        {"", 1, 1, ""},
    };
    for (const Case& c : cases) {
        std::vector<char> buf(c.size + 4, 'Z');
        std::memcpy(buf.data(), c.in, std::strlen(c.in) + 1);
        text_convert_newlines(buf.data(), c.to_crlf, c.size);
        EXPECT_STREQ(buf.data(), c.out) << c.in << " " << c.size;
        for (unsigned i = c.size; i < c.size + 4; ++i) EXPECT_EQ(buf[i], 'Z') << "byte " << i << " written";
    }
}

TEST_F(TeditTest, TooLongTextIsRefusedWithAMessageAndLeftAsItIs)
{
    // 10,201 characters and the editor's line end fit; one more does not.
    // CR LF pairs count once.
    struct Case {
        std::string text;
        bool opens;
    };
    std::string pairs;
    for (int i = 0; i < 5100; ++i) pairs += i ? "\r\nA" : "A";  // 15,298 bytes, 10,200 in the editor
    const Case cases[] = {{std::string(TEDIT_MAX_CHARS - 1, 'A'), true},
                          {std::string(TEDIT_MAX_CHARS, 'A'), false},
                          {std::string(40000, 'H'), false},
                          {pairs, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        xvt_headless_clear_shown();
        DocObject* o = make_text(c.text);
        TextEditState* st = open(o);
        EXPECT_EQ(st != nullptr, c.opens);
        if (c.opens) {
            close(o);
            const std::string back = o->tail.text.text;
            const size_t at =
                std::mismatch(back.begin(), back.end(), c.text.begin(), c.text.end()).first - back.begin();
            EXPECT_EQ(at, c.text.size()) << "sizes " << back.size() << " " << c.text.size();
            continue;
        }
        EXPECT_FALSE(tedit_is_open());
        EXPECT_EQ(doc.kind & WINKIND_TEXT_EDIT, 0u);
        EXPECT_EQ(o->tail.text.editor, nullptr);
        EXPECT_TRUE(o->tail.text.text == c.text);
        bool told = false;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.text.find("10202") != std::string::npos) told = true;
        EXPECT_TRUE(told);
    }
}

TEST_F(TeditTest, OnlyOneEditorAtATime)
{
    DocObject* a = make_text("A");
    DocObject* b = make_text("B");
    ASSERT_NE(open(a), nullptr);
    EXPECT_EQ(open(b), nullptr);
    EXPECT_EQ(b->tail.text.editor, nullptr);
    close(a);
}

TEST_F(TeditTest, EmptyWriteBackAndSavingWhileEditing)
{
    DocObject* o = make_text("HA\r\nA");
    TextEditState* st = open(o);
    ASSERT_NE(st, nullptr);
    const std::vector<TextEditChar> before(st->chars, st->chars + st->count);
    // Saving stores the text without the editor's line end and goes on.
    ASSERT_EQ(tedit_write_back(&doc, o, 0), 1);
    EXPECT_STREQ(o->tail.text.text, "HA\r\nA");
    ASSERT_EQ(tedit_write_back(&doc, o, 1), 1);
    EXPECT_EQ(std::string(st->text), "HA\rA\r");
    for (int i = 0; i < st->count; ++i) {
        EXPECT_EQ(st->chars[i].pen_x, before[size_t(i)].pen_x) << i;
        EXPECT_EQ(st->chars[i].right, before[size_t(i)].right) << i;
    }
    close(o);
}

// Stored line positions may lie anywhere in their 32 bits (a damaged undo
// record or file): writing the text back moves each line's extents by its
// baseline's change, computed wide and held at the ends of the 32 bits.
TEST_F(TeditTest, WriteBackTakesStoredLinePositionsAnywhere)
{
    struct Case {
        const char* what;
        int32_t baseline, bottom, top;
    };
    const Case cases[] = {
        {"far below", -INT32_MAX, -INT32_MAX, -INT32_MAX + 5000},
        {"lowest", INT32_MIN, INT32_MIN, INT32_MIN},
        {"far above", INT32_MAX, INT32_MAX - 3000, INT32_MAX},
        {"extents far from the baseline", 0, INT32_MIN, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocObject* o = make_text("HA\r\nA");
        ASSERT_NE(open(o), nullptr);
        ObjTextTail& t = o->tail.text;
        const int nl = std::min(t.line_count, t.line_capacity);
        ASSERT_GT(nl, 0);
        for (int i = 0; i < nl; ++i) {
            t.lines[i].baseline = c.baseline;
            t.lines[i].bottom = c.bottom;
            t.lines[i].top = c.top;
        }
        ASSERT_EQ(tedit_write_back(&doc, o, 0), 1);
        for (int i = 0; i < nl; ++i) {
            const int64_t dy = int64_t(t.lines[i].baseline) - c.baseline;
            EXPECT_EQ(t.lines[i].bottom, std::clamp<int64_t>(c.bottom + dy, -INT32_MAX, INT32_MAX)) << i;
            EXPECT_EQ(t.lines[i].top, std::clamp<int64_t>(c.top + dy, -INT32_MAX, INT32_MAX)) << i;
        }
        EXPECT_STREQ(t.text, "HA\r\nA");
        close(o);
    }
}

// The editor's origin, line spacings and run offsets come back from undo
// records, where a damaged one may hold them anywhere: laying the text out
// and placing the caret hold every position at the ends of the 32 bits
// instead of overflowing.
TEST_F(TeditTest, LayoutTakesStoredPositionsAnywhere)
{
    struct Case {
        const char* what;
        int32_t origin_x, origin_y;
        double line_spacing, x_offset, y_offset;
        int32_t align;
    };
    const Case cases[] = {
        {"origin at the top", 0, INT32_MAX, 15.0, 0.0, 0.0, TEXT_ALIGN_LEFT},
        {"origin at the bottom", 0, -INT32_MAX, 15.0, 0.0, 0.0, TEXT_ALIGN_LEFT},
        {"origin far right, right aligned", INT32_MAX, 0, 15.0, 0.0, 0.0, TEXT_ALIGN_RIGHT},
        {"origin far left, centred", -INT32_MAX, 0, 15.0, 0.0, 0.0, TEXT_ALIGN_CENTER},
        {"huge line spacing", 0, 0, 1e300, 0.0, 0.0, TEXT_ALIGN_LEFT},
        {"huge negative line spacing", 0, INT32_MAX, -1e300, 0.0, 0.0, TEXT_ALIGN_LEFT},
        {"huge offsets", 0, 0, 15.0, 1e300, -1e300, TEXT_ALIGN_LEFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocObject* o = make_text("HA\r\nA\r\nH");
        TextEditState* st = open(o);
        ASSERT_NE(st, nullptr);
        ObjTextTail& t = o->tail.text;
        st->origin_x = c.origin_x;
        st->origin_y = c.origin_y;
        st->alignment = c.align;
        for (int i = 0; i < std::min(t.line_count, t.line_capacity); ++i) t.lines[i].spacing = c.line_spacing;
        for (int i = 0; i < t.run_count; ++i) {
            t.runs[i].x_offset = c.x_offset;
            t.runs[i].y_offset = c.y_offset;
        }
        tedit_layout(&doc, o, -1, -1);
        for (int caret : {0, 1, st->count - 1}) {
            st->caret = caret;
            tedit_place_caret(&doc);
            EXPECT_TRUE(std::isfinite(st->caret_dx) && std::isfinite(st->caret_dy)) << caret;
        }
        for (int i = 0; i < st->count; ++i) {
            const TextEditChar& ch = st->chars[i];
            for (int32_t v : {ch.pen_x, ch.baseline, ch.left, ch.right, ch.bottom, ch.top}) {
                EXPECT_GE(v, -INT32_MAX) << i;
            }
        }
        // Lines follow each other downwards, however far apart.
        for (int i = 1; i < std::min(t.line_count, t.line_capacity); ++i)
            if (c.line_spacing > 0) EXPECT_LE(t.lines[i].baseline, t.lines[i - 1].baseline) << i;
        close(o);
    }
}

// ------------------------------------------------------------------- layout

// Pen x of the records, relative to the origin, 1/1000 mm.
std::vector<int32_t> pens(const TextEditState* st)
{
    std::vector<int32_t> v;
    for (int i = 0; i < st->count; ++i) v.push_back(st->chars[i].pen_x - st->origin_x);
    return v;
}

TEST_F(TeditTest, LayoutOfTheTestFont)
{
    DocObject* o = make_text("AH\r\nA");
    o->x = 5.0;
    o->y = 20.0;
    TextEditState* st = open(o);
    ASSERT_NE(st, nullptr);
    // A: 0..6000 of 9600 units, 7200 advance, at 10 mm: 0..6.25 mm, 7.5 mm;
    // A-H has no kerning: H starts at 7.5 mm plus the pair spacing the
    // font gives, which it also gives for the box left of H.
    const TextEditChar& a = st->chars[0];
    EXPECT_EQ(a.pen_x, 5000);
    EXPECT_EQ(a.baseline, 20000);
    EXPECT_EQ(a.left, 5000);
    EXPECT_EQ(a.right, 11250);
    EXPECT_EQ(a.bottom, 20000);
    EXPECT_EQ(a.top, 30000);
    EXPECT_EQ(st->chars[2].left, st->chars[2].right);  // the line end: zero wide
    EXPECT_EQ(st->chars[2].top - st->chars[2].baseline, 10000);
    // The second line, 15 mm lower, starts at the origin again.
    EXPECT_EQ(st->chars[3].pen_x, 5000);
    EXPECT_EQ(st->chars[3].baseline, 5000);
    const TextLine* l = o->tail.text.lines;
    EXPECT_EQ(l[0].baseline, 20000);
    EXPECT_EQ(l[1].baseline, 5000);
    EXPECT_EQ(l[1].chars, 1);
    EXPECT_DOUBLE_EQ(l[1].width, 7.5);
    DRect box{};
    tedit_bbox(&box, &doc, o);
    EXPECT_DOUBLE_EQ(box.bottom, 5.0);
    EXPECT_DOUBLE_EQ(box.top, 30.0);
    EXPECT_DOUBLE_EQ(box.left, 5.0);
}

TEST_F(TeditTest, LayoutCases)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<RunSpec> runs;
        int32_t align;
        // For each buffer position, the pen relative to the same text laid
        // out with one plain run and left aligned.
        std::vector<int32_t> shift;
    };
    const Case cases[] = {
        // The run goes on into the next line: that line starts shifted too.
        {"x offset on the line's first run moves the whole line",
         "AA\rA",
         {{0, 1.0, 0.2}},
         0,
         {2000, 2000, 2000, 2000, 2000}},
        {"x offset mid-line moves from its run on", "AAA", {{0}, {1, 1.0, 0.2}}, 0, {0, 2000, 2000, 2000}},
        {"x offset of the second line's own run", "A\rAA", {{0}, {2, 1.0, 0.3}}, 0, {0, 0, 3000, 3000, 3000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocObject* plain = make_text(c.text);
        set_runs(plain, {{0}});
        TextEditState* ps = open(plain);
        ASSERT_NE(ps, nullptr);
        const std::vector<int32_t> base = pens(ps);
        close(plain);

        DocObject* o = make_text(c.text);
        o->text_align = c.align;
        set_runs(o, c.runs);
        TextEditState* st = open(o);
        ASSERT_NE(st, nullptr);
        const std::vector<int32_t> got = pens(st);
        ASSERT_EQ(got.size(), c.shift.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i] - base[i], c.shift[i]) << "position " << i;
        close(o);
    }
}

TEST_F(TeditTest, MissingCharacterTakesNoRoom)
{
    DocObject* o = make_text("A?Q\tH");  // no '?' and no 'Q' in the test font
    add_tab(o, 0, 40.0);
    TextEditState* st = open(o);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->chars[1].pen_x, st->chars[2].pen_x);
    EXPECT_EQ(st->chars[2].pen_x, st->chars[3].pen_x);
    EXPECT_EQ(st->chars[1].left, 0);
    EXPECT_EQ(st->chars[1].right, 0);
    // The tab reaches its stop at 40 mm right of the text's x.
    EXPECT_EQ(st->chars[4].pen_x - st->origin_x, 40000);
    close(o);
}

TEST_F(TeditTest, BlockAlignment)
{
    // Line 0 is the widest. Line 1 is one A shorter: its one gap takes up
    // the difference. Line 2 would need gaps wider than 0.8 x the size:
    // normal spacing. Line 3 has one character: not widened.
    DocObject* plain = make_text("AAA\rAA\rAAAAA\rA");
    TextEditState* ps = open(plain);
    ASSERT_NE(ps, nullptr);
    const std::vector<TextEditChar> left(ps->chars, ps->chars + ps->count);
    std::vector<TextLine> left_lines(plain->tail.text.lines, plain->tail.text.lines + 4);
    close(plain);

    DocObject* o = make_text("AAA\rAA\rAAAAA\rA");
    o->text_align = TEXT_ALIGN_JUSTIFY;
    TextEditState* st = open(o);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->widest_line, 2);
    const TextLine* l = o->tail.text.lines;
    // Line 2 is the widest: every other line with more than one character
    // and gaps of at most 8 mm ends where it ends.
    const double diff0 = left_lines[2].width - left_lines[0].width;  // two A: 15 mm and more, 2 gaps
    EXPECT_GT(diff0 / 2, 0.0);
    EXPECT_LE(diff0 / 2, 8.0);
    EXPECT_NEAR(l[0].width, l[2].width, 0.003);
    const double diff1 = left_lines[2].width - left_lines[1].width;  // three A over one gap: above 8 mm
    EXPECT_GT(diff1, 8.0);
    EXPECT_EQ(l[1].width, left_lines[1].width);
    EXPECT_EQ(l[3].width, left_lines[3].width);
    // The first character of each line stays at the origin.
    EXPECT_EQ(st->chars[0].pen_x, left[0].pen_x);
    // Stored positions are the unjustified ones.
    close(o);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(o->tail.text.lines[i].right, plain->tail.text.lines[i].right) << i;
}

TEST_F(TeditTest, CentredLinesShareTheirMiddle)
{
    DocObject* o = make_text("AAA\rA");
    o->text_align = TEXT_ALIGN_CENTER;
    TextEditState* st = open(o);
    ASSERT_NE(st, nullptr);
    const TextLine* l = o->tail.text.lines;
    const int32_t first_pen0 = st->chars[0].pen_x, end0 = st->chars[3].pen_x;
    const int32_t first_pen1 = st->chars[4].pen_x, end1 = st->chars[5].pen_x;
    EXPECT_NEAR((first_pen0 + end0) / 2.0, (first_pen1 + end1) / 2.0, 1.0);
    EXPECT_LT(l[0].left, l[1].left);
    close(o);
}

TEST_F(TeditTest, LayingOutTwiceGivesIdenticalRecords)
{
    for (int32_t align : {0, 1, 2, 3}) {
        DocObject* o = make_text("AB\r\nH\tA,B\r\nA\xAF"
                                 "A\xAE"
                                 "B\r\nBBB");
        add_tab(o, 1, 33.3);
        o->text_align = align;
        set_runs(o, {{0}, {2, 0.7, 0.13, 8.0}, {9, 1.3}});
        o->rotation = 17.0;
        TextEditState* st = open(o);
        ASSERT_NE(st, nullptr);
        const std::vector<TextEditChar> once(st->chars, st->chars + st->count);
        tedit_layout(&doc, o, -1, -1);
        tedit_layout(&doc, o, 5, 5);
        for (size_t i = 0; i < once.size(); ++i) {
            const TextEditChar &a = once[i], &b = st->chars[i];
            EXPECT_TRUE(a.pen_x == b.pen_x && a.baseline == b.baseline && a.left == b.left && a.right == b.right &&
                        a.bottom == b.bottom && a.top == b.top && a.run == b.run && a.units == b.units)
                << "align " << align << " position " << i << ": " << a.pen_x << "/" << b.pen_x << " " << a.left << "/"
                << b.left << " " << a.right << "/" << b.right;
        }
        close(o);
    }
}

}  // namespace
