// The stored dimension lines: the document record 0xE92E byte for byte,
// its reading back with the version rules, records of later versions and
// damaged records, the record inside a whole document, and the undo steps.
#include "meas_fixture.h"

#include "../../support/files.h"

#include "docfile/docfile.h"
#include "docfile/doctable.h"
#include "docfile/doctag.h"
#include "document/undo.h"
#include "platform/os/bytes.h"
#include "ui/doccontext.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using meas_test::MeasTest;
using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------- expected bytes

// An element record laid out by the offsets of the stored form (not by
// the writer's order of calls).
struct Rec {
    // The initial values are those of a new element, so a test sets only the fields in which its
    // element differs.
    uint32_t version = 3, flags = 0;
    double textX = 0, textY = 0, textAngle = 0, angle = 0;
    // The two ends have different values for no pin: -1 at the start, -2 at the end.
    int32_t startObject = -1, endObject = -1, startPin = -1, endPin = -2;
    uint32_t binding = 0, lineColor = 0x07000000;
    double fontHeight = 3;
    uint32_t textColor = 0x07000000;
    std::string font = "Arial", text;
    double sx = 0, sy = 0, ex = 0, ey = 0, lineShift = 0, arrowHeight = 3;
    uint32_t gripColor = 0x0200FF00;
    double tsx = 0, tsy = 0;
    int32_t digits = 3;
    double overshoot = 3, boundShift = 4, arrowWidth = 6, shiftFactor = 1;

    // The extra bytes follow the known fields and are counted in the record's length, as in a
    // record of a later version.
    Bytes bytes(size_t extra = 0) const
    {
        // Everything behind the two strings moves with their lengths, so those fields are placed
        // from r: 100 bytes up to the font name, the name, a length word of 4 bytes and the text.
        // "Arial" with an empty text gives r = 109 and a record of 109 + 152 = 261 bytes.
        const size_t nf = font.size(), nt = text.size(), r = 104 + nf + nt;
        // The buffer starts as zeros, and offsets no line below fills, such as 64 to 75 and 88 to
        // 91, stay so. The comparison of whole blocks thus also requires the writer to put zeros
        // there.
        Bytes b(r + 132 + 5 * 4 + extra, 0);
        auto i32 = [&](size_t at, uint32_t v) { put_le32(&b[at], v); };
        auto f64 = [&](size_t at, double v) { put_le_f64(&b[at], v); };
        // The length word does not count itself: a record of 261 bytes stores 257.
        i32(0, uint32_t(b.size() - 4));
        i32(4, version), i32(8, flags);
        f64(12, textX), f64(20, textY), f64(28, textAngle), f64(36, angle);
        i32(44, uint32_t(startObject)), i32(48, uint32_t(endObject)), i32(52, uint32_t(startPin));
        i32(56, uint32_t(endPin)), i32(60, binding), i32(76, lineColor);
        f64(80, fontHeight), i32(92, textColor);
        // Strings are stored as a length and the bare bytes, without a terminating zero.
        i32(96, uint32_t(nf)), std::memcpy(&b[100], font.data(), nf);
        i32(100 + nf, uint32_t(nt)), std::memcpy(&b[104 + nf], text.data(), nt);
        f64(r, sx), f64(r + 8, sy), f64(r + 16, ex), f64(r + 24, ey), f64(r + 32, lineShift), f64(r + 40, arrowHeight);
        i32(r + 48, gripColor), f64(r + 52, tsx), f64(r + 60, tsy), i32(r + 72, uint32_t(digits));
        f64(r + 92, overshoot), f64(r + 100, boundShift), f64(r + 108, arrowWidth), f64(r + 116, shiftFactor);
        return b;
    }
};

// The block around element records, as offsets 0 to 32 give it.
Bytes block(const std::vector<Bytes>& records, int32_t list_version = 1)
{
    size_t n = 0;
    for (const Bytes& r : records) n += r.size();
    Bytes b(32 + n, 0);
    put_le32(&b[0], 0xE92E);
    // Both length words count only what follows them. With one record of 261 bytes the block has
    // 293 bytes, so 285 stands at offset 4 and 273 at offset 16.
    put_le32(&b[4], uint32_t(b.size() - 8));
    put_le32(&b[8], 1);
    put_le32(&b[16], uint32_t(b.size() - 20));
    put_le32(&b[20], uint32_t(list_version));
    put_le32(&b[28], uint32_t(records.size()));
    size_t at = 32;
    // The comma joins the copy and the advance into one statement; as two statements without
    // braces, the advance would fall outside the loop.
    for (const Bytes& r : records) std::memcpy(&b[at], r.data(), r.size()), at += r.size();
    return b;
}

// Gives a descriptor of a file in memory that the caller closes, or -1 when not all bytes could be
// written. It is rewound because writing leaves it at the end.
int memfile(const Bytes& b)
{
    const int fd = memfd_create("meas", 0);
    if (!b.empty() && write(fd, b.data(), b.size()) != ssize_t(b.size())) return -1;
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// Finding the size moves the descriptor to the end, and pread does not move it back. A failed or
// incomplete read gives an empty result, which then fails the caller's comparison.
Bytes contents(int fd)
{
    const off_t n = lseek(fd, 0, SEEK_END);
    Bytes b(static_cast<size_t>(n > 0 ? n : 0));
    if (n > 0 && pread(fd, b.data(), b.size(), 0) != n) b.clear();
    return b;
}

class MeasFile : public MeasTest {
  protected:
    Bytes written()
    {
        // The writer puts out the whole block including tag and length, whereas meas_doc_read
        // starts behind those 8 bytes; read_body makes up for the difference.
        const int fd = memfd_create("out", 0);
        EXPECT_EQ(meas_doc_write(fd, doc, 0xE92E), 0);
        EXPECT_EQ(lseek(fd, 0, SEEK_CUR), lseek(fd, 0, SEEK_END));
        Bytes b = contents(fd);
        close(fd);
        return b;
    }
    // Reads the body (the block from offset 8) into the document's set;
    // the answer, and where the descriptor was left (from the body's
    // start).
    int read_body(const Bytes& whole, off_t* left = nullptr)
    {
        // The block must have at least the 8 bytes of tag and length that are cut off here.
        const Bytes body(whole.begin() + 8, whole.end());
        const int fd = memfile(body);
        const int rc = meas_doc_read(fd, doc);
        if (left) *left = lseek(fd, 0, SEEK_CUR);
        close(fd);
        // Reading may give the document another set, so the pointer is fetched again. Element
        // pointers taken before the read must not be used after it.
        set = doc->measurements;
        return rc;
    }
};

// ---------------------------------------------------------------- the block

TEST_F(MeasFile, TwoElementsAreWrittenByteForByte)
{
    CMeasurementElement* a = add(10, 20, 110.5, 20);
    a->text = "100.500";
    a->flags = MEAS_SELECTED | MEAS_SCALE_PLOT;
    a->lineShift = 7.25;
    // The label's place is set by hand because the writer stores what the element holds and
    // computes nothing. Element b shows this: its textX and textY are expected as 0 although its
    // line is at x = -5.
    a->textX = 60.25, a->textY = 30.25, a->angle = a->textAngle = 0;
    CMeasurementElement* b = add(-5, 0, -5, 40);
    // The longer name and shorter text give this record another layout: r is 104 + 15 + 2 = 121
    // here against 104 + 5 + 7 = 116 for the first, so fields at fixed places would be noticed.
    b->fontName = "Liberation Sans";
    b->text = "40";
    b->digits = 0;
    b->binding = MEAS_BOUND_START | MEAS_BOUND_END;
    b->startObject = b->endObject = 1234567;
    b->startPin = 0, b->endPin = 6;
    b->textShiftX = -1.5, b->textShiftY = 2.5;
    b->lineColor = 0x03FF0000;

    Rec ra;
    ra.flags = MEAS_SCALE_PLOT;  // the selection is never stored
    ra.text = "100.500", ra.sx = 10, ra.sy = 20, ra.ex = 110.5, ra.ey = 20, ra.lineShift = 7.25;
    ra.textX = 60.25, ra.textY = 30.25;
    Rec rb;
    rb.font = "Liberation Sans", rb.text = "40", rb.digits = 0, rb.binding = 3;
    rb.startObject = rb.endObject = 1234567, rb.startPin = 0, rb.endPin = 6;
    rb.sx = -5, rb.sy = 0, rb.ex = -5, rb.ey = 40, rb.tsx = -1.5, rb.tsy = 2.5, rb.lineColor = 0x03FF0000;

    const Bytes got = written();
    const Bytes want = block({ra.bytes(), rb.bytes()});
    EXPECT_EQ(got, want);
    EXPECT_EQ(a->flags, MEAS_SELECTED | MEAS_SCALE_PLOT) << "the writer keeps the element's own flags";
}

TEST_F(MeasFile, WhatIsWrittenReadsBackEqualAndUnselected)
{
    CMeasurementElement* a = add(1.125, 2.25, 3.5, -4.75);
    a->flags = MEAS_SELECTED | MEAS_NO_FLIP | MEAS_SCALE_PRINT | MEAS_MANUAL_TEXT;
    // The byte E4 is a single-byte character and no valid UTF-8 by itself. It has to come back
    // unchanged, so the text must not be converted on the way.
    a->text = "Breite \xE4";
    a->fontHeight = 5.5, a->arrowHeight = 2, a->arrowWidth = 4, a->digits = 1;
    // Fields without a use of their own are carried along too; dropping them would change a file
    // merely by opening and saving it.
    a->reservedText[2] = "kept";
    a->reserved5 = 77;
    const Bytes first = written();
    ASSERT_EQ(read_body(first), 0);
    ASSERT_EQ(set->list->size(), 1);
    const CMeasurementElement* b = set->list->at(0);
    EXPECT_EQ(b->flags, MEAS_NO_FLIP | MEAS_SCALE_PRINT | MEAS_MANUAL_TEXT);
    EXPECT_EQ(b->text, "Breite \xE4");
    EXPECT_EQ(b->fontHeight, 5.5);
    EXPECT_EQ(b->arrowWidth, 4);
    EXPECT_EQ(b->digits, 1);
    EXPECT_EQ(b->reservedText[2], "kept");
    EXPECT_EQ(b->reserved5, 77);
    EXPECT_EQ(b->startPin, -1);
    EXPECT_EQ(b->endPin, -2);
    // Context and owner are not part of the stored bytes, so the reader has to set them for each
    // element it makes.
    EXPECT_EQ(b->context, doc);
    EXPECT_EQ(b->owner, set);
    EXPECT_EQ(written(), first) << "a second write gives the same bytes";
}

// The version rules of an element record.
TEST_F(MeasFile, OlderRecordsTakeTheDefaultsTheirVersionLacks)
{
    struct Case {
        uint32_t version;
        double arrowWidth;
        int32_t digits;
        double wantWidth;
        int32_t wantDigits;
        double wantOvershoot, wantBoundShift;
    } cases[] = {
        {1, 6.0, 0, 6.0, 3, 3.0, 4.0},  // version 1: the digits word is skipped
        {2, 6.0, 1, 6.0, 1, 3.0, 4.0},  // version 2: digits kept, overshoot and shift reset
        {3, 0.5, 2, 5.0, 2, 8.0, 9.0},  // arrowWidth below 1: twice the arrow height
        {3, 7.0, 0, 7.0, 0, 8.0, 9.0},  // version 3 keeps what it holds
    };
    for (const Case& c : cases) {
        Rec r;
        // The record has the full layout whatever its version, so the rules depend on the version
        // word and not on the length. In the third case the width 0.5 is below 1 and becomes 2 *
        // 2.5 = 5.
        r.version = c.version, r.arrowWidth = c.arrowWidth, r.digits = c.digits, r.arrowHeight = 2.5;
        // The values 8 and 9 differ from the defaults 3 and 4, so a kept value can be told from a
        // reset one.
        r.overshoot = 8, r.boundShift = 9;
        ASSERT_EQ(read_body(block({r.bytes()})), 0);
        // One element in every round also shows that a read replaces the former list and does not
        // add to it.
        ASSERT_EQ(set->list->size(), 1);
        const CMeasurementElement* e = set->list->at(0);
        EXPECT_EQ(e->arrowWidth, c.wantWidth) << c.version;
        EXPECT_EQ(e->digits, c.wantDigits) << c.version;
        EXPECT_EQ(e->extensionOvershoot, c.wantOvershoot) << c.version;
        EXPECT_EQ(e->boundLineShift, c.wantBoundShift) << c.version;
    }
}

TEST_F(MeasFile, ALongerRecordIsSteppedOverToItsEnd)
{
    Rec a, b;
    a.text = "first", a.version = 4;
    b.text = "second", b.sx = 42;
    Bytes longer = a.bytes(37);
    // The filler is not zero, so a reader that stopped at the fields it knows would take A5A5A5A5
    // as the next record's length and fail, not pass by chance.
    for (size_t i = longer.size() - 37; i < longer.size(); ++i) longer[i] = uint8_t(0xA5);
    off_t left = 0;
    const Bytes whole = block({longer, b.bytes()});
    ASSERT_EQ(read_body(whole, &left), 0);
    ASSERT_EQ(set->list->size(), 2);
    EXPECT_EQ(set->list->at(0)->text, "first");
    EXPECT_EQ(set->list->at(1)->text, "second");
    EXPECT_EQ(set->list->at(1)->startX, 42);
    // The position counts from the body's start, hence the 8 bytes less.
    EXPECT_EQ(left, off_t(whole.size() - 8)) << "the descriptor is left behind the body";
}

// Damaged records: the read fails and the descriptor goes back to the
// body's start, so that the document reader steps over the whole record.
TEST_F(MeasFile, ADamagedRecordFailsTheReadAndPutsTheDescriptorBack)
{
    Rec good;
    const Bytes ok = good.bytes();
    auto with_font_length = [&](uint32_t n) {
        Bytes r = ok;
        put_le32(&r[96], n);
        return r;
    };
    const Bytes whole = block({ok});
    Bytes long_list = whole;
    // The list now claims one byte more than the file holds.
    put_le32(&long_list[16], get_le32(&long_list[16]) + 1);
    Bytes short_record = ok;
    put_le32(&short_record[0], 60);  // ends inside the fixed fields
    // In the first three cases a good record comes first, so the read fails with one element
    // already taken in. The length FFFFFFF0 is -16 as a signed number; the other bad length, 261,
    // is the size of the whole record and runs past its end because the name starts at offset 100.
    const struct {
        const char* what;
        Bytes body;
    } cases[] = {
        {"negative string length", block({ok, with_font_length(0xFFFFFFF0u)})},
        {"string past the record", block({ok, with_font_length(uint32_t(ok.size()))})},
        {"record shorter than its fields", block({ok, short_record})},
        {"list of version 2", block({ok}, 2)},
        {"cut short", Bytes(whole.begin(), whole.end() - 9)},
        {"list longer than the file", long_list},
    };
    for (const auto& c : cases) {
        off_t left = -1;
        EXPECT_EQ(read_body(c.body, &left), -20) << c.what;
        EXPECT_EQ(left, 0) << c.what;
    }
    // A list of another version leaves the document without dimension
    // lines.
    read_body(block({ok}, 2));
    EXPECT_EQ(set->list->size(), 0);
}

// ---------------------------------------------------------------- in a document

class MeasDocument : public MeasFile {
  protected:
    Bytes save(DocContext* d)
    {
        const int fd = memfd_create("doc", 0);
        EXPECT_EQ(doc_write_fd(fd, d, DOC_WRITE_SAVE, DOC_MODE_CURRENT), 1);
        Bytes b = contents(fd);
        close(fd);
        return b;
    }
    // A fresh context read from the bytes.
    DocContext* open(const Bytes& b)
    {
        // The context is zeroed and has no set of dimension lines, so a set found after reading
        // was made by the reader. It comes from calloc and is released with free.
        auto* d = static_cast<DocContext*>(std::calloc(1, sizeof(DocRecord)));
        d->kind = WINKIND_DOCUMENT;
        d->stored_preview = -1;
        d->view.scale_x = d->view.scale_y = 2.0;
        // It is noted before the read, so TearDown releases it even if the test stops at a failed
        // ASSERT.
        opened_.push_back(d);
        const int fd = memfile(b);
        // The stream takes over the descriptor, and fclose closes both; a separate close would hit
        // a descriptor no longer owned.
        FILE* f = fdopen(fd, "rb");
        EXPECT_EQ(doc_read(f, d, 0), 1);
        std::fclose(f);
        return d;
    }
    void TearDown() override
    {
        // The opened documents go first, because the base TearDown shuts down the modules that
        // releasing their sets and objects relies on.
        for (DocContext* d : opened_) {
            meas_doc_free(d);
            while (d->last_object) obj_unlink_free(d, d->last_object, 0, 1);
            std::free(d->info_note);
            std::free(d);
        }
        MeasFile::TearDown();
    }
    std::vector<DocContext*> opened_;
};

TEST_F(MeasDocument, DimensionLinesGoThroughASavedDocument)
{
    add(0, 0, 25, 0)->text = "25.000";
    CMeasurementElement* b = add(5, 5, 5, 30);
    // No object 99 exists in this document. The binding's numbers are stored and read as they are,
    // without a search for the object.
    b->binding = MEAS_BOUND_END, b->endObject = 99, b->endPin = 4, b->digits = 1;
    const Bytes saved = save(doc);
    DocContext* d = open(saved);
    ASSERT_NE(d->measurements, nullptr);
    ASSERT_EQ(d->measurements->list->size(), 2);
    EXPECT_EQ(d->measurements->list->at(0)->endX, 25);
    EXPECT_EQ(d->measurements->list->at(1)->endPin, 4);
    EXPECT_EQ(d->measurements->list->at(1)->digits, 1);
    EXPECT_EQ(d->measurements->list->at(1)->context, d);
    EXPECT_EQ(save(d), saved) << "saved again, the document keeps its bytes";
}

// The record is always written: without dimension lines (and in a window
// without a set) the 32 bytes of an empty set stand last in the document
// block, and read back as an empty set.
TEST_F(MeasDocument, ADocumentWithoutDimensionLinesWritesTheEmptySet)
{
    const Bytes with_empty_set = save(doc);
    meas_doc_free(doc);
    const Bytes without_set = save(doc);
    EXPECT_EQ(with_empty_set, without_set);
    const Bytes empty = block({});
    // In these 32 bytes the first length is 32 - 8 = 24 (hex 18) and the second 32 - 20 = 12 (hex
    // 0c), with a record count of 0.
    ASSERT_EQ(empty.size(), 32u);
    EXPECT_EQ(test_files::hex(empty.data(), empty.size()), "2ee90000180000000100000000000000"
                                                           "0c000000010000000000000000000000");
    const uint8_t end[4] = {0xFF, 0xF0, 0, 0};
    const auto at = std::search(without_set.begin(), without_set.end(), empty.begin(), empty.end());
    ASSERT_NE(at, without_set.end());
    EXPECT_TRUE(std::equal(end, end + 4, at + 32)) << "the block end follows the record";
    DocContext* d = open(without_set);
    ASSERT_NE(d->measurements, nullptr);
    EXPECT_EQ(d->measurements->list->size(), 0);
    EXPECT_EQ(save(d), without_set);
    // The set was freed above, so the document gets a new one and the fixture's pointer no longer
    // refers to the old.
    ASSERT_EQ(meas_doc_create(doc), 0);
    set = doc->measurements;
}

// A block the reader refuses is stepped over: the records behind it are
// read as usual.
TEST_F(MeasDocument, TheRecordsAfterARefusedBlockAreRead)
{
    add(0, 0, 10, 0);
    const Bytes saved = save(doc);
    const uint8_t tag[4] = {0x2E, 0xE9, 0, 0};
    const auto at = std::search(saved.begin(), saved.end(), tag, tag + 4);
    ASSERT_NE(at, saved.end());
    const size_t block_at = size_t(at - saved.begin());
    // A remark record right behind the block shows the reader went on.
    const uint32_t n = get_le32(&saved[block_at + 4]);
    // The block ends 8 + n bytes after its tag. The document is cut there, and its remaining bytes
    // are added again behind the remark.
    Bytes patched(saved.begin(), saved.begin() + long(block_at + 8 + n));
    const std::string remark = "noch da";
    uint8_t head[8];
    put_le32(head, TAG_REMARKS);
    // The length includes the terminating zero: 7 characters give 8.
    put_le32(head + 4, uint32_t(remark.size() + 1));
    patched.insert(patched.end(), head, head + 8);
    patched.insert(patched.end(), remark.begin(), remark.end());
    patched.push_back(0);
    patched.insert(patched.end(), saved.begin() + long(block_at + 8 + n), saved.end());
    // Only the list's version changes. The block's length stays right, and that is what lets the
    // reader find the remark after refusing the list. The insertion lies behind this offset and
    // has not moved it.
    put_le32(&patched[block_at + 20], 2);  // list version 2
    DocContext* d = open(patched);
    ASSERT_NE(d->measurements, nullptr);
    EXPECT_EQ(d->measurements->list->size(), 0);
    ASSERT_NE(d->info_note, nullptr);
    EXPECT_STREQ(d->info_note, "noch da");
}

// The smallest document around the record (as the fuzz target builds it):
// header, the document block with its page size, the record and a remark
// behind it.
TEST_F(MeasDocument, AMinimalDocumentAroundTheRecordReads)
{
    Rec r;
    r.text = "7";
    const Bytes record = block({r.bytes()});
    ByteWriter w;
    w.bytes("XWQQ", 4);
    w.le32(257);
    w.le32(1);
    w.le32(0);
    w.le32(TAG_BLOCK_BEGIN);
    w.le32(TAG_PAGE_WIDTH), w.le32(1), w.le_f64(300);
    w.le32(TAG_PAGE_HEIGHT), w.le32(1), w.le_f64(200);
    w.bytes(record.data(), record.size());
    // The length covers both zeros, yet the remark reads as "ok" since the string ends at the
    // first.
    w.le32(TAG_REMARKS), w.le32(4), w.bytes("ok\0\0", 4);
    w.le32(TAG_BLOCK_END);
    DocContext* d = open(w.data());
    ASSERT_NE(d->measurements, nullptr);
    ASSERT_EQ(d->measurements->list->size(), 1);
    EXPECT_EQ(d->measurements->list->at(0)->text, "7");
    ASSERT_NE(d->info_note, nullptr);
    EXPECT_STREQ(d->info_note, "ok");
}

// ---------------------------------------------------------------- undo

TEST_F(MeasFile, UndoAndRedoRestoreTheSetOfEitherSide)
{
    undo_create(doc);
    // This element is added before the step begins, so it belongs to the state undo returns to.
    add(0, 0, 10, 0);
    ASSERT_EQ(meas_undo_begin(doc), 0);
    add(0, 10, 30, 10)->text = "new";
    // The new element and this shift fall between begin and end and form one step: a single undo
    // takes back both.
    set->list->at(0)->lineShift = 5;
    ASSERT_EQ(meas_undo_end(doc), 0);
    undo_undo(doc);
    // Elements are looked up through the list after each undo or redo, as pointers from before may
    // no longer be valid.
    ASSERT_EQ(set->list->size(), 1);
    EXPECT_EQ(set->list->at(0)->lineShift, 0);
    undo_redo(doc);
    ASSERT_EQ(set->list->size(), 2);
    EXPECT_EQ(set->list->at(0)->lineShift, 5);
    EXPECT_EQ(set->list->at(1)->endX, 30);
    undo_destroy(doc);
}

}  // namespace
