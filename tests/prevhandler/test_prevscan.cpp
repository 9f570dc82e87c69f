// The thumbnailer's scan of a document stream for its preview and the BMP
// decoding: hand-made documents (a table of good and bad ones), every depth
// in both row orders, and the fitting into the thumbnail.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/bytes.h"
#include "prevhandler/prevscan.h"
#include "prevhandler/prevthumb.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A picture of w x h pixels with a colour per pixel (0xRRGGBB), row 0 at
// the top.
struct Picture {
    int w, h;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

// Four colours in a pattern that tells rows and columns apart.
Picture pattern(int w, int h)
{
    static const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    Picture p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.px.push_back(colours[(x + 2 * y) % 4]);
    return p;
}

// Options of a hand-made BMP file image.
struct BmpForm {
    int bits = 24;
    bool top_down = false;
    uint32_t info_size = 40;
    uint32_t compression = 0;
    std::optional<int32_t> claim_height;  // the height the header claims instead
    std::optional<int32_t> claim_width;
    size_t cut = 0;  // bytes taken off the end
};

// The pattern's picture as a BMP file image. Indexed depths get a table of
// the four colours (index = position in the table); for 1 bit only the
// first two (the pattern then uses x + 2y mod 2).
Bytes bmp_of(const Picture& p, const BmpForm& f)
{
    static const uint32_t table[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    const int entries = f.bits <= 8 ? 1 << f.bits : 0;
    const uint32_t stride = uint32_t((p.w * f.bits + 31) / 32 * 4);
    ByteWriter w;
    w.bytes("BM", 2);
    w.le32(0);  // file size: not used
    w.le32(0);
    w.le32(0);  // pixel offset: not used
    w.le32(f.info_size);
    w.le32(uint32_t(f.claim_width.value_or(p.w)));
    const int32_t h = f.claim_height.value_or(p.h);
    w.le32(uint32_t(f.top_down ? -h : h));
    w.le16(1);
    w.le16(uint16_t(f.bits));
    w.le32(f.compression);
    w.le32(stride * uint32_t(p.h));
    w.le32(0);
    w.le32(0);
    w.le32(uint32_t(entries));
    w.le32(0);
    if (f.info_size <= 4096) w.zeros(f.info_size - 40);  // a larger one is a lie
    for (int i = 0; i < entries; ++i) {
        const uint32_t c = i < 4 ? table[i] : 0;
        w.u8(uint8_t(c));
        w.u8(uint8_t(c >> 8));
        w.u8(uint8_t(c >> 16));
        w.u8(0);
    }
    for (int r = 0; r < p.h; ++r) {
        const int y = f.top_down ? r : p.h - 1 - r;
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < p.w; ++x) {
            const uint32_t c = p.at(x, y);
            if (f.bits <= 8) {
                int index = 0;
                while (table[index] != c) ++index;
                const int per_byte = 8 / f.bits;
                row[size_t(x / per_byte)] |= uint8_t(index << ((per_byte - 1 - x % per_byte) * f.bits));
            } else {
                uint8_t* q = &row[size_t(x) * size_t(f.bits / 8)];
                q[0] = uint8_t(c);
                q[1] = uint8_t(c >> 8);
                q[2] = uint8_t(c >> 16);
            }
        }
        w.bytes(row.data(), row.size());
    }
    Bytes b = w.data();
    b.resize(b.size() - std::min(f.cut, b.size()));
    return b;
}

// A record of the document stream.
struct Rec {
    uint32_t tag;
    uint32_t count;
    Bytes payload;
};

// A document: magic, version, offset table, records.
Bytes document(const std::vector<Rec>& recs, uint32_t version = 257, const char* magic = "XWQQ", uint32_t table = 0)
{
    ByteWriter w;
    w.bytes(magic, 4);
    w.le32(version);
    w.le32(table);
    for (uint32_t i = 0; i < table; ++i) w.le32(1000 + i);
    for (const Rec& r : recs) {
        w.le32(r.tag);
        if ((r.tag & 0x0F00) != 0) w.le32(r.count);
        w.bytes(r.payload.data(), r.payload.size());
    }
    return w.data();
}

Rec preview(const Bytes& bmp)
{
    return Rec{0xE924, uint32_t(bmp.size()), bmp};
}

PrevResult scan(const Bytes& doc, PrevImage* out)
{
    PrevMemory m{doc.data(), doc.size(), 0};
    PrevStream s = prev_stream_memory(&m);
    return prev_read_preview(&s, out);
}

uint32_t rgb_at(const PrevImage& im, int x, int y)
{
    const uint8_t* p = &im.rgb[(size_t(y) * size_t(im.width) + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// The decoded picture is the pattern, pixel for pixel.
::testing::AssertionResult same(const PrevImage& im, const Picture& p)
{
    if (im.width != p.w || im.height != p.h)
        return ::testing::AssertionFailure() << "size " << im.width << " x " << im.height;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (rgb_at(im, x, y) != p.at(x, y))
                return ::testing::AssertionFailure()
                       << "pixel " << x << ", " << y << ": " << std::hex << rgb_at(im, x, y);
    return ::testing::AssertionSuccess();
}

TEST(PrevScan, EveryDepthInBothRowOrdersDecodesToThePicture)
{
    // Odd widths: every row is padded.
    for (int bits : {1, 4, 8, 24, 32})
        for (bool top_down : {false, true}) {
            Picture p = pattern(7, 5);
            if (bits == 1)
                for (int y = 0; y < p.h; ++y)
                    for (int x = 0; x < p.w; ++x) p.px[size_t(y * p.w + x)] = (x + y) % 2 ? 0x00FF00 : 0xFF0000;
            BmpForm f;
            f.bits = bits;
            f.top_down = top_down;
            const Bytes doc = document({{0xF0FE, 0, {}}, preview(bmp_of(p, f)), {0xF0FF, 0, {}}});
            PrevImage im;
            ASSERT_EQ(scan(doc, &im), PREV_FOUND) << bits << (top_down ? " top-down" : " bottom-up");
            EXPECT_TRUE(same(im, p)) << bits << (top_down ? " top-down" : " bottom-up");
        }
}

TEST(PrevScan, ALongerInfoHeaderKeepsTableAndRowsBehindIt)
{
    const Picture p = pattern(6, 3);
    BmpForm f;
    f.bits = 8;
    f.info_size = 108;
    PrevImage im;
    ASSERT_EQ(scan(document({preview(bmp_of(p, f))}), &im), PREV_FOUND);
    EXPECT_TRUE(same(im, p));
}

// Hand-made documents: what the scan must answer, and the picture when it
// finds one.
TEST(PrevScan, HandMadeDocumentsGiveAPictureOrNone)
{
    const Picture p = pattern(5, 4);
    const Bytes good = bmp_of(p, {});
    BmpForm tall;
    tall.claim_height = 40;  // more rows than it holds
    BmpForm wide;
    wide.claim_width = 1 << 30;
    BmpForm huge;
    huge.claim_width = 30000;
    huge.claim_height = 30000;
    BmpForm rle;
    rle.bits = 8;
    rle.compression = 1;
    BmpForm cut;
    cut.cut = 1;
    BmpForm zero;
    zero.claim_height = 0;
    BmpForm info_beyond;
    info_beyond.info_size = 0x7FFFFFF0;
    BmpForm deep;
    deep.bits = 16;
    Bytes tiny = good;
    tiny.resize(30);
    Bytes not_bm = good;
    not_bm[0] = 'X';

    struct Case {
        const char* what;
        Bytes doc;
        PrevResult want;
    };
    Bytes short_record = document({{0xE924, 5000, good}});
    // Records of the document block before the preview: within the scan's
    // bound, and beyond it.
    auto behind_records = [&](int n) {
        std::vector<Rec> recs{{0xF0FE, 0, {}}};
        for (int i = 0; i < n; ++i) recs.push_back({0xE103, 1, {1, 0, 0, 0}});
        recs.push_back(preview(good));
        recs.push_back({0xF0FF, 0, {}});
        return document(recs);
    };
    // A preview record that claims more than one largest picture is
    // stepped over without reading it.
    Bytes oversized = document({{0xE924, 0, {}}, preview(good)});
    put_le32(&oversized[16], 0x7FFFFFF0);
    Bytes table_past_end = document({preview(good)}, 257, "XWQQ");
    table_past_end[8] = 0xFF;  // the offset table's count
    table_past_end[9] = 0xFF;
    const Case cases[] = {
        {"the preview alone", document({preview(good)}), PREV_FOUND},
        {"after an offset table", document({{0xF0FE, 0, {}}, preview(good)}, 257, "XWQQ", 3), PREV_FOUND},
        {"wrong magic", document({preview(good)}, 257, "WWQQ"), PREV_NOT_DOCUMENT},
        {"version 256", document({preview(good)}, 256), PREV_NOT_DOCUMENT},
        {"nothing but the magic", Bytes{'X', 'W', 'Q', 'Q'}, PREV_NOT_DOCUMENT},
        {"empty", Bytes{}, PREV_NOT_DOCUMENT},
        {"no preview record", document({{0xF0FE, 0, {}}, {0xE104, 4, {'a', 'b', 0, 0}}, {0xF0FF, 0, {}}}), PREV_NONE},
        {"0x0312 with count 5 is 10 bytes", document({{0x0312, 5, Bytes(10, 0xAB)}, preview(good)}), PREV_FOUND},
        {"type 0xA stops the scan", document({{0x1A05, 3, Bytes(12, 0)}, preview(good)}), PREV_NONE},
        {"a plain record of type 0 stops the scan", document({{0xE001, 0, {}}, preview(good)}), PREV_NONE},
        {"a record running past the end", document({{0x0201, 1000, Bytes(8, 0)}, preview(good)}), PREV_NONE},
        {"the offset table running past the end", table_past_end, PREV_NONE},
        {"a preview record longer than the file", short_record, PREV_NONE},
        {"more rows than it holds", document({preview(bmp_of(p, tall))}), PREV_NONE},
        {"a width beyond all rows", document({preview(bmp_of(p, wide))}), PREV_NONE},
        {"a huge picture", document({preview(bmp_of(p, huge))}), PREV_NONE},
        {"run-length coded", document({preview(bmp_of(p, rle))}), PREV_NONE},
        {"one byte short", document({preview(bmp_of(p, cut))}), PREV_NONE},
        {"no rows", document({preview(bmp_of(p, zero))}), PREV_NONE},
        {"an info header beyond the record", document({preview(bmp_of(p, info_beyond))}), PREV_NONE},
        {"16 bits", document({preview(bmp_of(p, deep))}), PREV_NONE},
        {"too short for the headers", document({preview(tiny)}), PREV_NONE},
        {"not BM", document({preview(not_bm)}), PREV_NONE},
        // A bad preview is passed over: the scan goes on behind it.
        {"a bad preview, then a good one", document({preview(bmp_of(p, tall)), preview(good)}), PREV_FOUND},
        {"a preview record of 0 bytes, then a good one", document({{0xE924, 0, {}}, preview(good)}), PREV_FOUND},
        {"a preview behind the document block", document({{0xF0FE, 0, {}}, {0xF0FF, 0, {}}, preview(good)}), PREV_NONE},
        {"a preview in an object block", document({{0xF0FE, 0, {}}, {0xF0FF, 0, {}}, {0xF0FE, 0, {}}, preview(good)}),
         PREV_NONE},
        {"a preview behind 4000 records", behind_records(4000), PREV_FOUND},
        {"a preview behind 5000 records", behind_records(5000), PREV_NONE},
        {"a preview record claiming 2 GB", oversized, PREV_NONE},
    };
    for (const Case& c : cases) {
        PrevImage im;
        EXPECT_EQ(scan(c.doc, &im), c.want) << c.what;
        if (c.want == PREV_FOUND) {
            EXPECT_TRUE(same(im, p)) << c.what;
        }
        // Every shorter stream is a truncated document: never more than
        // the whole gives, never a read outside it (the sanitizers watch).
        const size_t step = c.doc.size() > 4096 ? 97 : 7;
        for (size_t n = 0; n < c.doc.size(); n += step) {
            const Bytes part(c.doc.begin(), c.doc.begin() + long(n));
            PrevImage cut_im;
            const PrevResult r = scan(part, &cut_im);
            EXPECT_TRUE(r == PREV_NONE || r == PREV_NOT_DOCUMENT) << c.what << " cut at " << n;
        }
    }
}

TEST(PrevScan, SkippingAndReadingLeaveTheStreamBehindTheRecord)
{
    const Bytes data(100, 0);
    PrevMemory m{data.data(), data.size(), 0};
    PrevStream s = prev_stream_memory(&m);
    ASSERT_TRUE(s.seek(s.data, 8));
    EXPECT_TRUE(prev_skip_record(&s, 0x0312, 5));
    EXPECT_EQ(s.tell(s.data), 18u);
    EXPECT_TRUE(prev_skip_record(&s, 0xD501, 2)) << "points are 16 bytes";
    EXPECT_EQ(s.tell(s.data), 50u);
    EXPECT_FALSE(prev_skip_record(&s, 0xE001, 2)) << "type 0 has no size";
    EXPECT_FALSE(prev_skip_record(&s, 0x1A05, 3)) << "type 10 has no size";
    EXPECT_FALSE(prev_skip_record(&s, 0xE104, 51)) << "past the end";
    PrevImage im;
    EXPECT_FALSE(prev_read_bitmap(&s, 20, &im));
    EXPECT_EQ(s.tell(s.data), 70u) << "behind a record that is no picture";
    EXPECT_FALSE(prev_read_bitmap(&s, 31, &im));
    EXPECT_EQ(s.tell(s.data), 100u) << "at the end after a record longer than the stream";
}

TEST(PrevScan, ThePaletteNeedsItsWholeTable)
{
    const uint8_t table[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    uint8_t out[6] = {};
    ASSERT_TRUE(prev_make_palette(table, sizeof table, 2, out));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
    EXPECT_FALSE(prev_make_palette(table, 7, 2, out));
}

TEST(PrevFit, ThePicturesPlaceInTheThumbnail)
{
    struct Case {
        int bw, bh, tw, th;
        PrevFit want;
    };
    const Case cases[] = {
        {200, 100, 100, 100, {0, 24, 96, 48}},    // shrunk: 0.48
        {50, 50, 100, 100, {0, 0, 96, 96}},       // enlarged to the room
        {100, 200, 100, 100, {24, 0, 48, 96}},    // portrait
        {500, 250, 128, 128, {0, 31, 124, 62}},   // the sample's preview at 128
        {333, 500, 256, 256, {42, 0, 167, 252}},  // a portrait page at 256
        {3, 1000, 128, 128, {0, 0, 0, 0}},        // narrower than a pixel: nothing
        {0, 10, 100, 100, {0, 0, 0, 0}},
        {10, 10, 4, 4, {0, 0, 0, 0}},  // no room inside the inset
        {10, 10, 5, 5, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const PrevFit f = prev_fit(c.bw, c.bh, c.tw, c.th);
        EXPECT_EQ(f.left, c.want.left) << c.bw << " x " << c.bh << " in " << c.tw;
        EXPECT_EQ(f.top, c.want.top) << c.bw << " x " << c.bh << " in " << c.tw;
        EXPECT_EQ(f.width, c.want.width) << c.bw << " x " << c.bh << " in " << c.tw;
        EXPECT_EQ(f.height, c.want.height) << c.bw << " x " << c.bh << " in " << c.tw;
    }
    // The drawn size is never cut short by the scale's rounding: every
    // width fitted by its own room fills it.
    for (int bw = 1; bw < 700; ++bw) EXPECT_EQ(prev_fit(bw, (bw + 2) / 3, 128, 128).width, 124) << bw;
}

TEST(PrevThumbnail, WhiteWithThePictureFittedIn)
{
    PrevImage blank;
    ASSERT_TRUE(prev_thumbnail(nullptr, 16, &blank));
    EXPECT_EQ(blank.width, 16);
    EXPECT_EQ(blank.rgb, std::vector<uint8_t>(16 * 16 * 3, 0xFF)) << "no preview: white";
    EXPECT_FALSE(prev_thumbnail(nullptr, 0, &blank));
    EXPECT_FALSE(prev_thumbnail(nullptr, PREV_MAX_THUMBNAIL + 1, &blank));

    // A 200 x 100 picture, left half black, right half with a black and
    // white checker: shrunk into 100 x 100 the checker averages to grey.
    PrevImage pic;
    pic.width = 200;
    pic.height = 100;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const uint8_t v = x < 100 ? 0 : ((x + y) % 2 ? 0xFF : 0);
            pic.rgb.insert(pic.rgb.end(), {v, v, v});
        }
    PrevImage t;
    ASSERT_TRUE(prev_thumbnail(&pic, 100, &t));
    EXPECT_EQ(rgb_at(t, 10, 50), 0x000000u);
    const uint32_t grey = rgb_at(t, 80, 50);
    EXPECT_NEAR(int(grey & 0xFF), 128, 30) << std::hex << grey;
    for (int y : {0, 23, 72, 99}) EXPECT_EQ(rgb_at(t, 10, y), 0xFFFFFFu) << "above and below the picture " << y;
    for (int x : {96, 99}) EXPECT_EQ(rgb_at(t, x, 50), 0xFFFFFFu) << "right of the picture " << x;
    EXPECT_EQ(rgb_at(t, 0, 24), 0x000000u) << "the picture's first pixel";
    EXPECT_EQ(rgb_at(t, 0, 71), 0x000000u) << "its last row";

    // Enlarged, each pixel is a block of its colour.
    PrevImage two;
    two.width = 2;
    two.height = 1;
    two.rgb = {0xFF, 0, 0, 0, 0, 0xFF};
    ASSERT_TRUE(prev_thumbnail(&two, 20, &t));
    EXPECT_EQ(rgb_at(t, 0, 4), 0xFF0000u);
    EXPECT_EQ(rgb_at(t, 7, 11), 0xFF0000u);
    EXPECT_EQ(rgb_at(t, 8, 11), 0x0000FFu);
    EXPECT_EQ(rgb_at(t, 15, 4), 0x0000FFu);
    EXPECT_EQ(rgb_at(t, 16, 4), 0xFFFFFFu);
}

}  // namespace
