// Stored forms of texts: the whole run and line records, and the tagged
// records of a text object in the native document, byte by byte and
// written and read back.
#include "text_fixture.h"

#include "platform/os/bytes.h"
#include "text/textstore.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace text_test;

// Fills a run so that the stored form can be told apart field by field: k varies the names, the
// factors, the colour and the start, so runs made with different k differ. With k = 1 every
// numeric field is non-zero, so one that a reader leaves out of a zeroed record shows up; with k =
// 0 the spacing, its mode and the start are zero.
TextAttr sample_run(int k)
{
    TextAttr a{};
    std::snprintf(a.font_name, sizeof a.font_name, "Schrift %d", k);
    std::snprintf(a.font_dir, sizeof a.font_dir, "Ordner");
    a.size_factor = 1.5 + k;
    a.width_factor = 0.8;
    a.spacing = 0.02 * k;
    a.spacing_mode = k & 1;
    a.slant = 12.5;
    a.reserved = 0.125;
    a.x_offset = 0.25;
    a.y_offset = -0.5;
    a.colour_value = 0x07000000u + uint32_t(k);
    std::snprintf(a.colour.name, sizeof a.colour.name, "Rot %d", k);
    a.colour.c = 1;
    a.colour.m = 2 + k;
    a.colour.y = 3;
    a.colour.k = 4;
    a.colour.model = COLOR_MODEL_CMYK;
    a.colour.value = 77;
    // A colour-table name longer than a document keeps.
    std::memset(a.colour.source, 'T', sizeof a.colour.source - 1);
    // The start gives away which run a record came from: 0, 3 and 6 for k = 0, 1 and 2, and 27 for
    // k = 9, which the test of damaged records looks for.
    a.start = 3 * k;
    return a;
}

// Runs are compared through their written bytes, not through memory: padding in the struct plays
// no part, and a field counts exactly as far as text_attr_write writes it.
std::vector<uint8_t> stored(const TextAttr& a)
{
    ByteWriter w;
    text_attr_write(w, a);
    return w.data();
}

TEST(TextRecords, ARunIs479BytesFieldByField)
{
    const TextAttr a = sample_run(1);
    ByteWriter w;
    text_attr_write(w, a);
    const std::vector<uint8_t>& b = w.data();
    // The offsets below add up to this size: 256 bytes of font name and 32 of folder reach 288,
    // the colour starts at 352 and takes 123 bytes, and the 4 bytes of the start at 475 end at
    // 479. The fields are packed, so the slant, a double, stands at 316 behind a 4-byte mode.
    ASSERT_EQ(b.size(), TEXT_ATTR_STORED_SIZE);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[0]), "Schrift 1");
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[256]), "Ordner");
    EXPECT_EQ(get_le_f64(&b[288]), 2.5);
    EXPECT_EQ(get_le_f64(&b[296]), 0.8);
    EXPECT_EQ(get_le_f64(&b[304]), 0.02);
    EXPECT_EQ(get_le32(&b[312]), 1u);
    EXPECT_EQ(get_le_f64(&b[316]), 12.5);
    EXPECT_EQ(get_le_f64(&b[324]), 0.125);
    EXPECT_EQ(get_le_f64(&b[332]), 0.25);
    EXPECT_EQ(get_le_f64(&b[340]), -0.5);
    EXPECT_EQ(get_le32(&b[348]), 0x07000001u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[352]), "Rot 1");
    // Within the colour a 35-byte name comes first, then 4-byte words: c at 35, m at 39, and the
    // model, the fifth word, at 51. The colour-table name follows at 59.
    EXPECT_EQ(get_le32(&b[352 + 35 + 4]), 3u);   // the colour's m
    EXPECT_EQ(get_le32(&b[352 + 35 + 16]), 1u);  // its model
    EXPECT_EQ(b[352 + 59], 'T');                 // its colour-table name
    EXPECT_EQ(get_le32(&b[475]), 3u);

    // The way back is checked by writing the run again: back starts zeroed, so a field the reader
    // skipped would be written as zero and differ from b.
    BufferReader r(b.data(), b.size());
    TextAttr back{};
    ASSERT_TRUE(text_attr_read(r, back));
    EXPECT_EQ(stored(back), b);
}

// The reader asks text_tags_take_bytes only for tags the quick pre-check
// lets through: it must let through every record of a text.
TEST(TextRecords, ThePreCheckPassesEveryTextRecord)
{
    // Goes through the whole 16-bit tag range. The tab tag is named beside text_tag_plain, so it
    // is checked whatever that function says of it. The test works in one direction: the pre-check
    // may also let through tags that are not a text's.
    int passed = 0;
    for (uint32_t tag = 0; tag <= 0xFFFF; ++tag) {
        if (!text_tag_plain(tag) && tag != TEXT_TAG_TABS) continue;
        EXPECT_TRUE(text_tag_maybe(tag)) << std::hex << tag;
        ++passed;
    }
    // Guards against a loop that skipped every tag and so passed without checking one.
    EXPECT_GT(passed, 0);
}

TEST(TextRecords, ALineIs44Bytes)
{
    // Two doubles and seven 32-bit words make 16 + 28 = 44 bytes. The values all differ and some
    // are negative, so swapped fields or a lost sign show.
    const TextLine l{12.75, 1.25, -3000, 150, 9000, -2000, 8000, 17, 5};
    ByteWriter w;
    text_line_write(w, l);
    const std::vector<uint8_t>& b = w.data();
    ASSERT_EQ(b.size(), TEXT_LINE_STORED_SIZE);
    EXPECT_EQ(get_le_f64(&b[0]), 12.75);
    EXPECT_EQ(get_le_f64(&b[8]), 1.25);
    const int32_t words[] = {-3000, 150, 9000, -2000, 8000, 17, 5};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(int32_t(get_le32(&b[16 + 4 * i])), words[i]) << i;
    BufferReader r(b.data(), b.size());
    TextLine back{};
    ASSERT_TRUE(text_line_read(r, back));
    EXPECT_EQ(back.width, l.width);
    EXPECT_EQ(back.spacing, l.spacing);
    // Here the members are taken by name, which ties each one to its place in the words above;
    // comparing two structs built in the same order would not.
    const int32_t got[] = {back.baseline, back.left, back.right, back.bottom, back.top, back.chars, back.spare};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], words[i]) << i;
}

TEST(TextRecords, DamagedRecordsAreRefused)
{
    ByteWriter w;
    text_attr_write(w, sample_run(2));
    std::vector<uint8_t> good = w.data();
    const struct {
        const char* name;
        size_t at;
        std::vector<uint8_t> bytes;  // written at `at`; empty: the record is cut there
    } cases[] = {
        {"short", 478, {}},
        {"font name without its zero", 0, std::vector<uint8_t>(256, 'F')},
        {"size factor not a number", 288, {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}},
        {"infinite y offset", 340, {0, 0, 0, 0, 0, 0, 0xF0, 0x7F}},
    };
    for (const auto& c : cases) {
        // Each case damages a fresh copy of the good record, so a refusal can come from that one
        // damage alone. The first case cuts the record to 478 bytes, one short of a whole run.
        std::vector<uint8_t> b = good;
        if (c.bytes.empty())
            b.resize(c.at);
        else
            std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + long(c.at));
        BufferReader r(b.data(), b.size());
        // The target already holds a run, with start 27, while the record on offer has start 6. A
        // reader that stored the start before refusing the record would leave 6 behind.
        TextAttr a = sample_run(9);
        EXPECT_FALSE(text_attr_read(r, a)) << c.name;
        EXPECT_EQ(a.start, 27) << c.name << ": nothing taken";
    }
    std::vector<uint8_t> line(44, 0);
    // The line is all zeros but for its second double, the spacing, so that number is what gets it
    // refused.
    put_le_f64(&line[8], std::numeric_limits<double>::quiet_NaN());
    BufferReader r(line.data(), line.size());
    TextLine l{};
    EXPECT_FALSE(text_line_read(r, l));
}

// ---------------------------------------------------------- tagged records

int memfile(const std::vector<uint8_t>& bytes = {})
{
    // An anonymous file in memory: it needs no path and vanishes when the caller closes the
    // descriptor, which each test does itself.
    int fd = memfd_create("text", 0);
    if (!bytes.empty()) {
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Writing leaves the offset at the end; the caller gets the file positioned at its first byte.
    lseek(fd, 0, SEEK_SET);
    return fd;
}

std::vector<uint8_t> file_bytes(int fd)
{
    // The end offset is the size. The descriptor stays at the end afterwards, since pread takes
    // its own offset and does not move it.
    const off_t end = lseek(fd, 0, SEEK_END);
    std::vector<uint8_t> out(static_cast<size_t>(end));
    EXPECT_EQ(pread(fd, out.data(), out.size(), 0), ssize_t(out.size()));
    return out;
}

class TextTags : public TextEnv {
  protected:
    // Reads every record of the descriptor into the object as the document
    // reader does: tag, count, then the text's reader.
    std::vector<int> read_all(int fd, DocObject* o)
    {
        lseek(fd, 0, SEEK_SET);
        std::vector<int> results;
        // One state serves the whole descriptor, so what the reader keeps in it carries over from
        // one record to the next.
        TextTagState st;
        uint8_t head[8];
        // The loop ends at the end of the file, or at a rest too short for the 8-byte head.
        while (read(fd, head, 8) == 8) {
            results.push_back(text_tags_read(fd, o, &st, get_le32(head), get_le32(head + 4)));
            // After a tag that is not a text's the payload is still unread, and after a short one
            // the file is used up; going on would take payload bytes for the next head. Damaged
            // records do not stop the loop.
            if (results.back() == TEXT_TAG_NOT_TEXT || results.back() == TEXT_TAG_ERR_SHORT) break;
        }
        return results;
    }
    DocObject* blank()
    {
        // Strips the defaults make_text gives, so that what a test finds afterwards came from the
        // records. The text pointer is cleared once freed, so that nothing reaches the released
        // memory through it.
        DocObject* o = make_text("");
        std::free(o->tail.text.text);
        o->tail.text.text = nullptr;
        o->name[0] = 0;
        o->tail.text.line_spacing = 0;
        return o;
    }
};

// A record: tag, count, payload.
struct Rec {
    ByteWriter w;
    // The count is in values, not bytes: 1 here stands for 4 bytes of payload, in f64 for 8.
    // Returning the record lets calls be chained into one file.
    Rec& i32(uint32_t tag, int32_t v)
    {
        w.le32(tag);
        w.le32(1);
        w.le32(uint32_t(v));
        return *this;
    }
    Rec& f64(uint32_t tag, double v)
    {
        w.le32(tag);
        w.le32(1);
        w.le_f64(v);
        return *this;
    }
    // The count covers the text, its zero and any padding: "ABC" with 4 gives three letters and
    // one zero. It must not be less than the length of s, or the unsigned difference wraps round
    // to a huge run of zeros.
    Rec& str(uint32_t tag, const std::string& s, uint32_t count)
    {
        w.le32(tag);
        w.le32(count);
        w.bytes(s.data(), s.size());
        w.zeros(count - s.size());
        return *this;
    }
};

TEST_F(TextTags, ATextWithoutRunsByteByByte)
{
    DocObject* o = make_text("Hi\r\nyou", "ABC", 10, "");
    // The eight numbers set here all differ, so a value written under another one's tag shows in
    // the comparison.
    o->tail.text.spacing_mode = 1;
    o->tail.text.letter_spacing = 90;
    o->tail.text.italic_angle = 7.5;
    o->tail.text.line_spacing = 14;
    o->href = 0;
    o->vref = 2;
    o->tail.text.top_factor = 0.75;
    o->tail.text.bottom_factor = -0.25;
    const int fd = memfile();
    ASSERT_EQ(text_tags_write(fd, o), 0);
    Rec want;
    // The whole file is compared, so the order of the records counts as well as their content. The
    // text has 7 characters with its line break, and the zero makes 8.
    want.str(0xD402, "ABC", 4)  // three characters and the zero: an even count
        .str(0xD43B, "", 2)     // the empty text: the zero and a pad byte
        .str(0xC401, "Hi\r\nyou", 8)
        .i32(0xC102, 1)
        .f64(0xC203, 90)
        .f64(0xC208, 7.5)
        .f64(0xC204, 14)
        .i32(0xD12A, 0)
        .i32(0xD12B, 2)
        .f64(0xC21F, 0.75)
        .f64(0xC220, -0.25);
    EXPECT_EQ(file_bytes(fd), want.w.data());
    close(fd);

    // A text that is empty writes no text record.
    DocObject* empty = make_text("");
    const int e = memfile();
    ASSERT_EQ(text_tags_write(e, empty), 0);
    const std::vector<uint8_t> b = file_bytes(e);
    close(e);
    for (size_t at = 0; at + 4 <= b.size();) {
        const uint32_t tag = get_le32(&b[at]);
        EXPECT_NE(tag, 0xC401u);
        const uint32_t count = get_le32(&b[at + 4]);
        // Steps over the 8-byte head and the payload. Bits 8 to 11 of the tag give the size of a
        // value: 2 means 8 bytes, 4 means single characters, anything else 4 bytes. So 0xC204 with
        // count 1 takes 16 bytes, and 0xD402 with count 4 takes 12.
        at += 8 + count * ((tag >> 8 & 0xF) == 2 ? 8 : (tag >> 8 & 0xF) == 4 ? 1 : 4);
    }
}

TEST_F(TextTags, RunsLinesAndStopsComeBackEqual)
{
    DocObject* o = make_text("Schild\r\nzwei", "TESTFONT", 12.5, "Fonts");
    ObjTextTail& t = o->tail.text;
    t.spacing_mode = 0;
    t.letter_spacing = 0.4;
    t.line_spacing = 18;
    o->href = 1;
    o->vref = 3;
    t.runs = static_cast<TextAttr*>(std::calloc(2, sizeof(TextAttr)));
    t.runs[0] = sample_run(0);
    t.runs[1] = sample_run(1);
    t.run_count = t.run_capacity = 2;
    t.lines = static_cast<TextLine*>(std::calloc(2, sizeof(TextLine)));
    // Of a line, the width, spacing, left edge and character count are compared after reading,
    // four records to a line; the other members stay zero here.
    t.lines[0] = TextLine{3.5, 0, 0, 120, 0, 0, 0, 6, 0};
    t.lines[1] = TextLine{2.25, 1.4, 0, -40, 0, 0, 0, 4, 0};
    t.line_capacity = 2;
    add_tab(o, TAB_DECIMAL, 33.5);
    add_tab(o, TAB_CENTER, 12);
    const int fd = memfile();
    ASSERT_EQ(text_tags_write(fd, o), 0);

    DocObject* back = blank();
    const std::vector<int> results = read_all(fd, back);
    close(fd);
    for (int r : results) EXPECT_EQ(r, TEXT_TAG_TAKEN);
    // 62 records: the 11 that a text without runs also has, 20 for each run, as many as sample_run
    // fills fields, 4 for each line, and three single ones.
    EXPECT_EQ(results.size(), size_t(11 + 1 + 1 + 2 * 20 + 1 + 2 * 4));
    const ObjTextTail& u = back->tail.text;
    EXPECT_STREQ(back->name, "TESTFONT");
    EXPECT_STREQ(back->style_name, "Fonts");
    EXPECT_STREQ(u.text, "Schild\r\nzwei");
    EXPECT_EQ(u.spacing_mode, 0);
    EXPECT_EQ(u.letter_spacing, 0.4);
    EXPECT_EQ(u.line_spacing, 18);
    EXPECT_EQ(back->href, 1);
    EXPECT_EQ(back->vref, 3);
    ASSERT_EQ(u.run_count, 2);
    ASSERT_GE(u.run_capacity, 2);
    for (int i = 0; i < 2; ++i) {
        TextAttr want = t.runs[i];
        // A document keeps 61 characters of the colour-table name, and not
        // the bytes after the name's zero.
        std::memset(want.colour.source + TEXT_RUN_SOURCE_CHARS, 0, sizeof want.colour.source - TEXT_RUN_SOURCE_CHARS);
        EXPECT_EQ(stored(u.runs[i]), stored(want)) << "run " << i;
    }
    // Editing makes room behind the runs read, which stay as they are.
    const std::vector<uint8_t> first = stored(u.runs[0]), second = stored(u.runs[1]);
    ASSERT_EQ(text_grow_runs(nullptr, back), 1);
    // Room for at least five more runs behind the two; the last of the new places must be zeroed.
    ASSERT_GE(u.run_capacity, 7);
    EXPECT_EQ(stored(u.runs[0]), first);
    EXPECT_EQ(stored(u.runs[1]), second);
    EXPECT_EQ(stored(u.runs[u.run_capacity - 1]), stored(TextAttr{}));
    ASSERT_EQ(u.line_count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(u.lines[i].width, t.lines[i].width);
        EXPECT_EQ(u.lines[i].spacing, t.lines[i].spacing);
        EXPECT_EQ(u.lines[i].left, t.lines[i].left);
        EXPECT_EQ(u.lines[i].chars, t.lines[i].chars);
    }
    ASSERT_EQ(text_tabs_count(back), 2);
    for (int i = 0; i < 2; ++i) {
        TabStop a{}, b{};
        text_tab_get(t.tabs, i, &a);
        text_tab_get(u.tabs, i, &b);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.position, b.position);
    }
}

// Records that make no sense are stepped over; the reader stays in step
// with the records that follow and the text keeps what it had.
TEST_F(TextTags, DamagedRecordsAreSteppedOver)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        Rec damaged;
        int result;
    } cases[] = {
        {"a slant that is not a number", Rec().f64(0xC208, nan), TEXT_TAG_ERR_DAMAGED},
        {"more runs than the file can hold", Rec().i32(0xC109, 100000), TEXT_TAG_ERR_DAMAGED},
        {"a negative line count", Rec().i32(0xC11A, -1), TEXT_TAG_ERR_DAMAGED},
        {"a number without value",
         [] {
             // The helpers write a count of 1, so this head is put together by hand: count 0 and
             // no payload, with the next record following at once.
             Rec r;
             r.w.le32(0xC204);
             r.w.le32(0);
             return r;
         }(),
         TEXT_TAG_ERR_DAMAGED},
        {"a run tag before any run", Rec().f64(0xC20B, 3), TEXT_TAG_TAKEN},
    };
    for (const auto& c : cases) {
        ByteWriter bytes;
        bytes.bytes(c.damaged.w.data().data(), c.damaged.w.size());
        // A good record behind each damaged one: if the reader consumed a byte too many or too
        // few, this tag would be misread and the line spacing would not become 21.
        const Rec after = Rec().f64(0xC204, 21);
        bytes.bytes(after.w.data().data(), after.w.size());
        DocObject* o = make_text("A");
        o->tail.text.italic_angle = 3;
        const int fd = memfile(bytes.data());
        const std::vector<int> results = read_all(fd, o);
        close(fd);
        ASSERT_EQ(results.size(), 2u) << c.name;
        EXPECT_EQ(results[0], c.result) << c.name;
        EXPECT_EQ(results[1], TEXT_TAG_TAKEN) << c.name;
        // The slant set before reading must survive; in the first case the not-a-number would
        // otherwise have replaced it.
        EXPECT_EQ(o->tail.text.italic_angle, 3) << c.name;
        EXPECT_EQ(o->tail.text.line_spacing, 21) << c.name;
        EXPECT_EQ(o->tail.text.run_count, 0) << c.name;
        EXPECT_GE(o->tail.text.line_count, 0) << c.name;
    }

    // A payload the file does not hold.
    Rec cut;
    // The head announces 50 characters but 3 follow. The old text must stay in place, so it cannot
    // be given up before the new one is completely read.
    cut.w.le32(0xC401);
    cut.w.le32(50);
    cut.w.bytes("abc", 3);
    DocObject* o = make_text("A");
    int fd = memfile(cut.w.data());
    EXPECT_EQ(read_all(fd, o), (std::vector<int>{TEXT_TAG_ERR_SHORT}));
    EXPECT_STREQ(o->tail.text.text, "A");
    close(fd);

    // A tag that is not a text's, and an object that is not a text.
    fd = memfile(Rec().i32(0xD101, 1).w.data());
    EXPECT_EQ(read_all(fd, o), (std::vector<int>{TEXT_TAG_NOT_TEXT}));
    // Just the head is consumed, which leaves the payload to whoever handles the tag.
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), off_t(8)) << "nothing of the payload read";
    close(fd);
    DocObject frame{};
    frame.type = OBJ_FRAME;
    fd = memfile(Rec().f64(0xC204, 5).w.data());
    EXPECT_EQ(read_all(fd, &frame), (std::vector<int>{TEXT_TAG_ERR_OBJECT}));
    // Unlike a foreign tag, a text's tag on another kind of object has its payload stepped over: 8
    // bytes of head and 8 of the double.
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), off_t(16));
    close(fd);
}

TEST_F(TextTags, TheTextIsRecountedAfterItArrives)
{
    DocObject* o = blank();
    // Nine characters and the zero make the count of 10. The line break at the end is dropped, so
    // three lines are counted, not four.
    const int fd = memfile(Rec().str(0xC401, "A\r\nB\r\nC\r\n", 10).w.data());
    EXPECT_EQ(read_all(fd, o), (std::vector<int>{TEXT_TAG_TAKEN}));
    close(fd);
    EXPECT_STREQ(o->tail.text.text, "A\r\nB\r\nC");
    EXPECT_EQ(o->tail.text.line_count, 3);

    // A text arriving after line records made for fewer lines: the records
    // get room for every line, the counted ones keep their values.
    DocObject* late = blank();
    Rec r;
    r.i32(0xC11A, 1);
    const std::string eight = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8";
    // The text has 22 characters, 8 digits and 7 line breaks, and the count is 23 with the zero.
    // It comes behind a record that announced one line, so the room made for that one has to grow
    // to eight.
    const int lines = memfile(r.str(0xC401, eight, uint32_t(eight.size() + 1)).w.data());
    read_all(lines, late);
    close(lines);
    const ObjTextTail& t = late->tail.text;
    EXPECT_EQ(t.line_count, 8);
    ASSERT_NE(t.lines, nullptr);
    EXPECT_GE(t.line_capacity, t.line_count);
}

}  // namespace
