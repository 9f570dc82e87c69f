// The document as a picture: the page rendered through the window paint
// into an image of the page's proportions, the view given back exactly,
// the paint messages around it; stored BMP blocks read back; the
// placeholder's frame and diagonals.
#include "docwin_fixture.h"

#include "../support/files.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/bus.h"
#include "core/msgcodes.h"
#include "platform/draw/dc.h"
#include "render/bitmaps/bmpimage.h"
#include "ui/doccontext.h"
#include "ui/docpreview.h"
#include "ui/docwin.h"

using namespace docwin_test;

namespace {

// One pixel of an image as 0xRRGGBB, through the image services' rows and
// colour table (row 0 at the top).
uint32_t pixel(ImageHandle image, int x, int y)
{
    const int bits = bmp_bits(image);
    std::vector<uint8_t> row(size_t(bmp_row_bytes(image)));
    bmp_get_row(image, y, row.data(), int(row.size()));
    if (bits == 24) {
        // A 24-bit row keeps each pixel as blue, green, red, so p[2] goes into the top byte to
        // make 0xRRGGBB.
        const uint8_t* p = &row[size_t(x) * 3];
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    uint8_t table[3 * 256] = {};
    bmp_get_palette(image, table);
    // Below 24 bits several pixels share a byte, the leftmost in the highest bits. With 4 bits and
    // x = 5, per_byte is 2, so the byte is row[2] and the shift (2 - 1 - 1) * 4 = 0 picks its low
    // half. With 8 bits the shift is 0 for every x. The table holds red, green, blue per index.
    const int per_byte = 8 / bits;
    const int index = (row[size_t(x / per_byte)] >> ((per_byte - 1 - x % per_byte) * bits)) & ((1 << bits) - 1);
    return uint32_t(table[3 * index]) << 16 | uint32_t(table[3 * index + 1]) << 8 | table[3 * index + 2];
}

// Holds a copy of the record, not the bus pointer, so the tests can look at it after the call that
// sent it has returned.
struct PaintMessage {
    uint32_t code;
    DrawEventRecord rec;
};
// Shared by the handler and the test body; it has to be cleared before each action whose messages
// are counted.
std::vector<PaintMessage> paint_messages;

int on_paint(uint32_t code, void* data, intptr_t)
{
    // The code is checked before the cast because only these two messages are known here to carry
    // a DrawEventRecord.
    if (code == WIN_MSG_DIB_PAINT_BEGIN || code == WIN_MSG_DIB_PAINT_END)
        paint_messages.push_back({code, *static_cast<DrawEventRecord*>(data)});
    return 0;
}

class DocPreview : public DocWinTest {
  protected:
    // A document window with a page of that size.
    DocContext* page_doc(double width, double height)
    {
        DocContext* d = window_doc(400, 300);
        if (!d) return nullptr;
        d->page_width = width;
        d->page_height = height;
        // The page size is written straight into the context, so the layout has to be worked out
        // again afterwards. A size of 0 passes through here as well, which the refusal test uses.
        view_layout(d, 0);
        return d;
    }
};

TEST_F(DocPreview, ThePictureHasThePagesProportionsOnItsLongestEdge)
{
    struct Case {
        double width, height;
        int edge, bits;
        int want_w, want_h, want_bits;
    };
    // The longer page side gets the edge length and the other follows in proportion, cut off and
    // not rounded: 200 * 500 / 300 = 333.3 gives 333, and 210 * 128 / 297 = 90.5 gives 90. The
    // strip would come to 1 * 200 / 1000 = 0.2, which is raised to 1. An edge or depth of 0 or
    // less means 500 and 8.
    const Case cases[] = {
        {300, 200, 0, 0, 500, 333, 8},    // landscape at the defaults
        {200, 300, 0, 0, 333, 500, 8},    // portrait
        {300, 300, -5, -1, 500, 500, 8},  // square; negative values are the defaults
        {1000, 1, 200, 24, 200, 1, 24},   // a strip keeps one row
        {297, 210, 128, 4, 128, 90, 4},   // A4 landscape, small, 16 colours
        {210, 297, 64, 1, 45, 64, 1},     // A4 portrait, black and white
    };
    for (const Case& c : cases) {
        DocContext* d = page_doc(c.width, c.height);
        ASSERT_NE(d, nullptr);
        // Starts at a value no image can have, so a size that was never written cannot match
        // below.
        int64_t size = -1;
        const ImageHandle image = docwin_render_dib(d, &size, c.edge, c.bits, 0);
        ASSERT_GE(image, 0) << c.width << " x " << c.height;
        BmpInfoHeader h{};
        ASSERT_EQ(bmp_get_info(image, &h), 0);
        EXPECT_EQ(h.biWidth, c.want_w) << c.width << " x " << c.height;
        EXPECT_EQ(h.biHeight, c.want_h) << c.width << " x " << c.height;
        EXPECT_EQ(bmp_bits(image), c.want_bits);
        EXPECT_EQ(size, bmp_dib_size(image));
        bmp_free(image);
        close(d);
    }
}

TEST_F(DocPreview, APageWithoutSizeOrNoContextGivesNoPicture)
{
    // Starts at 7 so that the 0 expected after the refusals must have been written by them.
    int64_t size = 7;
    EXPECT_EQ(docwin_render_dib(nullptr, &size, 0, 0, 0), -1);
    DocContext* d = page_doc(0, 200);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(docwin_render_dib(d, &size, 0, 0, 0), -1);
    EXPECT_EQ(size, 0);
    // With a width the page can be drawn, which leaves the bit depth as the only ground for the
    // last refusal.
    d->page_width = 300;
    EXPECT_EQ(docwin_render_dib(d, &size, 0, 16, 0), -1) << "no 16-bit pictures";
    close(d);
}

TEST_F(DocPreview, TheObjectsArePaintedWhereThePageHasThemInTheirColours)
{
    DocContext* d = page_doc(300, 200);
    ASSERT_NE(d, nullptr);
    set_view(d, 40, 20, 3.0);  // the window shows only part of the page
    ASSERT_NE(add_object(d, {box(30, 20, 90, 80)}, 0xFF0000), nullptr);
    ASSERT_NE(add_object(d, {box(200, 120, 280, 190)}, 0x0000FF), nullptr);
    // Runs both ways of storing colour: 24 bits directly, 8 bits through the colour table.
    for (int bits : {24, 8}) {
        const ImageHandle image = docwin_render_dib(d, nullptr, 300, bits, 0);
        ASSERT_GE(image, 0);
        // 300 x 200 pixels: one pixel a millimetre, y down.
        auto at = [&](double x, double y) { return pixel(image, int(x), 199 - int(y)); };
        // The two coloured points are the middles of the boxes, the white ones lie between, left
        // of and above them. Page y = 50 is image row 149; without the flip, row 50 would show y =
        // 149, which is white at x = 60.
        EXPECT_EQ(at(60, 50), 0xFF0000u) << bits;
        EXPECT_EQ(at(240, 155), 0x0000FFu) << bits;
        EXPECT_EQ(at(150, 100), 0xFFFFFFu) << bits;
        EXPECT_EQ(at(20, 50), 0xFFFFFFu) << bits;
        EXPECT_EQ(at(60, 95), 0xFFFFFFu) << bits;
        bmp_free(image);
    }
    close(d);
}

TEST_F(DocPreview, TheViewIsGivenBackExactlyAndTheWindowRepainted)
{
    DocContext* d = page_doc(300, 200);
    ASSERT_NE(d, nullptr);
    set_view(d, 12.5, 7.25, 2.5);
    ASSERT_NE(add_object(d, {box(30, 20, 90, 80)}, 0xFF0000), nullptr);
    // Flags and mode are put into a chosen state, so the comparison below does not depend on how
    // the window happened to open.
    d->view_flags &= ~uint32_t(VIEW_CACHE);
    d->draw_mode = DRAW_OUTLINE;
    d->full_repaint = 0;
    // Painted before anything is noted, so the object's box copied below is the one for the
    // window's own scale.
    paint_now(d);
    const ViewTransform before = d->view;
    const uint32_t flags = d->view_flags;
    const int32_t mode = d->draw_mode;
    DrawDC* const own = d->draw_dc;
    const DocObject* o = d->first_object;
    int16_t rect[4];
    std::memcpy(rect, o->screen_rect, sizeof rect);

    const ImageHandle image = docwin_render_dib(d, nullptr, 0, 0, 0);
    ASSERT_GE(image, 0);
    bmp_free(image);
    // Compares bytes, so a view worked out again with a tiny rounding difference would fail; the
    // old values themselves have to come back.
    EXPECT_EQ(std::memcmp(&d->view, &before, sizeof before), 0) << "zoom, origin, scale and client rectangle";
    EXPECT_EQ(d->view_flags, flags);
    EXPECT_EQ(d->draw_mode, mode);
    EXPECT_EQ(d->draw_dc, own);
    EXPECT_EQ(std::memcmp(rect, o->screen_rect, sizeof rect), 0) << "the object's window box for the window's scale";
    EXPECT_TRUE(xvt_dwin_is_update_needed(d->window, &d->view.client_rect)) << "the window is repainted";
    close(d);
}

TEST_F(DocPreview, ThePaintMessagesCarryThePicturesTargetAndTheExportMark)
{
    DocContext* d = page_doc(300, 200);
    ASSERT_NE(d, nullptr);
    // Painted before subscribing, so that the window's first paint does not mix with the messages
    // counted below.
    paint_now(d);
    BusSubscriber* sub = bus_subscribe(on_paint, MSG_CLASS_WINDOW, 10, 0);
    for (int flags : {0, DOCWIN_DIB_MARK}) {
        paint_messages.clear();
        const ImageHandle image = docwin_render_dib(d, nullptr, 0, 0, flags);
        ASSERT_GE(image, 0);
        bmp_free(image);
        // An ASSERT because both entries are indexed next; exactly one begin and one end are
        // allowed per picture.
        ASSERT_EQ(paint_messages.size(), 2u);
        EXPECT_EQ(paint_messages[0].code, WIN_MSG_DIB_PAINT_BEGIN);
        EXPECT_EQ(paint_messages[1].code, WIN_MSG_DIB_PAINT_END);
        for (const PaintMessage& m : paint_messages) {
            EXPECT_EQ(m.rec.tag, MSGREC_DRAW_TAG);
            EXPECT_EQ(m.rec.doc, d);
            EXPECT_EQ(m.rec.obj, nullptr);
            EXPECT_EQ(m.rec.win, d->window);
            ASSERT_NE(m.rec.draw_target, nullptr);
            EXPECT_EQ(m.rec.mode & DOCWIN_DIB_RECORD_FLAG, flags ? DOCWIN_DIB_RECORD_FLAG : 0);
        }
    }
    // The window's own paint names the window's pixels, not an image of
    // the page's size.
    paint_messages.clear();
    repaint(d);
    ASSERT_FALSE(paint_messages.empty());
    EXPECT_EQ(paint_messages[0].rec.mode & DOCWIN_DIB_RECORD_FLAG, 0);
    bus_unsubscribe(sub);
    close(d);
}

TEST_F(DocPreview, TheBlockReaderAlwaysEndsBehindTheBlock)
{
    // The width of 7 makes padded rows: 7 * 3 = 21 bytes, filled up to 24.
    const ImageHandle made = bmp_create_blank(7, 5, 24);
    ASSERT_GE(made, 0);
    char* bytes = nullptr;
    size_t length = 0;
    FILE* mem = open_memstream(&bytes, &length);
    ASSERT_EQ(bmp_write_dib(mem, made), 0);
    // Closing the memory stream brings bytes and length up to date, so the string may only be
    // built after it. The buffer then belongs to the caller, hence the free.
    std::fclose(mem);
    const std::string bmp(bytes, length);
    std::free(bytes);
    bmp_free(made);

    const std::string path = root + "/blocks.bin";
    // Offsets in the file: filler up to 10, a block without a picture from 10 to 110, the BMP from
    // 110, then four bytes behind it.
    std::string file = std::string(10, 'x') + std::string(100, 'Q') + bmp + "tail";
    test_files::spit(path, file);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, 10, SEEK_SET), 0);
    EXPECT_EQ(docwin_read_bmp_block(f, 100), -1) << "no BM";
    EXPECT_EQ(std::ftell(f), 110);
    // No seek before this call: the refused block must have left the stream exactly at the BMP.
    const ImageHandle image = docwin_read_bmp_block(f, int64_t(bmp.size()));
    ASSERT_GE(image, 0);
    BmpInfoHeader h{};
    ASSERT_EQ(bmp_get_info(image, &h), 0);
    EXPECT_EQ(h.biWidth, 7);
    EXPECT_EQ(h.biHeight, 5);
    bmp_free(image);
    EXPECT_EQ(std::ftell(f), long(110 + bmp.size()));
    // A block said to be longer than the file: nothing read, the position
    // still moves by the size.
    const long at = std::ftell(f);
    EXPECT_EQ(docwin_read_bmp_block(f, int64_t(1) << 40), -1);
    EXPECT_EQ(std::ftell(f), at + (long(1) << 40));
    ASSERT_EQ(std::fseek(f, 110, SEEK_SET), 0);
    // The single byte at 110 is the B of the signature, so the length alone has to stop the
    // reader.
    EXPECT_EQ(docwin_read_bmp_block(f, 1), -1) << "too short for BM";
    EXPECT_EQ(std::ftell(f), 111);
    std::fclose(f);

    // A stream in memory (as a document's inner stream is read) serves too.
    FILE* m = fmemopen(const_cast<char*>(file.data()), file.size(), "rb");
    // The stream works on the string's own buffer, so the string must outlive it; opened for
    // reading, it does not write through the cast.
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(std::fseek(m, 110, SEEK_SET), 0);
    const ImageHandle again = docwin_read_bmp_block(m, int64_t(bmp.size()));
    EXPECT_GE(again, 0);
    bmp_free(again);
    EXPECT_EQ(std::ftell(m), long(110 + bmp.size()));
    std::fclose(m);
}

TEST_F(DocPreview, ThePlaceholderIsAFrameWithBothDiagonals)
{
    DocContext* d = page_doc(300, 200);
    ASSERT_NE(d, nullptr);
    set_view(d, 0, 0, 1.0);
    DrawDC* target = dc_create_memory(d->view.client_rect.right + 10, d->view.client_rect.bottom + 10);
    ASSERT_NE(target, nullptr);
    d->draw_dc = target;
    const DRect world{60, 20, 20, 80};  // top, left, bottom, right
    docwin_draw_cross_frame(d, nullptr, &world);
    // World y grows upwards and window y downwards, so the corners are sorted with min and max
    // before they are used as pixels.
    const RCT r = view_world_to_window_rect(d, world);
    const int l = std::min(r.left, r.right), t = std::min(r.top, r.bottom);
    const int rr = std::max(r.left, r.right), b = std::max(r.top, r.bottom);
    // The box must be big enough that the points three pixels from an edge stay clear of the other
    // lines.
    ASSERT_GT(rr - l, 20);
    ASSERT_GT(b - t, 20);
    std::vector<uint32_t> px(dc_bits_size(target) / 4);
    ASSERT_EQ(dc_get_bits(target, px.data(), px.size() * 4), 0);
    const int w = dc_width(target);
    auto black = [&](int x, int y) { return (px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) == 0; };
    EXPECT_TRUE(black(l, t) && black(rr, t) && black(l, b) && black(rr, b)) << "corners";
    EXPECT_TRUE(black((l + rr) / 2, t) && black((l + rr) / 2, b) && black(l, (t + b) / 2)) << "sides";
    // Both diagonals cross in the middle; a point beside it stays white.
    const int cx = (l + rr) / 2, cy = (t + b) / 2;
    // Rounding may put the crossing a pixel beside the computed middle, so the 3 x 3 pixels around
    // it are searched.
    bool crossing = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) crossing = crossing || black(cx + dx, cy + dy);
    EXPECT_TRUE(crossing);
    EXPECT_FALSE(black(cx, t + 3));
    EXPECT_FALSE(black(l - 3, t - 3));
    // The document only borrowed the target; it is taken out before it is freed, so that closing
    // cannot meet a dangling pointer.
    d->draw_dc = nullptr;
    dc_free(target);
    close(d);
}

}  // namespace
