// The document as a picture: page rendering into an image, stored BMP
// blocks, the placeholder picture.
#include "ui/docpreview.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/bus.h"
#include "core/msgcodes.h"
#include "document/objframe.h"
#include "platform/draw/dc.h"
#include "platform/imaging/image.h"
#include "platform/os/bytes.h"
#include "render/bitmaps/bmpimage.h"
#include "render/vcache.h"
#include "ui/doccontext.h"
#include "ui/docpaint.h"
#include "ui/docwin.h"
#include "document/view.h"

namespace {

// The defaults of docwin_render_dib.
constexpr int DEFAULT_EDGE = 500;
constexpr int DEFAULT_BITS = 8;
// The longest edge a picture may have: beyond it the image kit's limits
// and the 16-bit window coordinates of the paint would be passed.
constexpr int MAX_EDGE = 16000;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t BLACK = 0x000000;

// ---------------------------------------------------------------- borrowed view

// The view fields the rendering borrows, with the drawing target. The
// repaint mark is not given back: the whole window is repainted after.
struct BorrowedView {
    uint32_t view_flags;
    int32_t draw_mode;
    double origin_x, origin_y;
    double scale_x, scale_y;
    RCT client_rect;
    DrawDC* draw_dc;
};

BorrowedView borrow(const DocContext* doc)
{
    return BorrowedView{doc->view_flags,   doc->draw_mode,    doc->view.origin_x,    doc->view.origin_y,
                        doc->view.scale_x, doc->view.scale_y, doc->view.client_rect, doc->draw_dc};
}

void give_back(DocContext* doc, const BorrowedView& v)
{
    doc->view_flags = v.view_flags;
    doc->draw_mode = v.draw_mode;
    doc->view.origin_x = v.origin_x;
    doc->view.origin_y = v.origin_y;
    doc->view.scale_x = v.scale_x;
    doc->view.scale_y = v.scale_y;
    doc->view.client_rect = v.client_rect;
    doc->draw_dc = v.draw_dc;
}

// The view that fits the page into the picture.
void fit_page(DocContext* doc, DrawDC* target, int width, int height)
{
    doc->view_flags |= VIEW_CACHE | VIEW_BITMAP;
    doc->draw_mode = DRAW_FILLED;
    doc->full_repaint = 1;
    doc->view.origin_x = doc->view.origin_y = 0;
    doc->view.client_rect = RCT{0, 0, short(height), short(width)};
    doc->view.scale_x = width / doc->page_width;
    doc->view.scale_y = height / doc->page_height;
    doc->draw_dc = target;
}

// The objects painted into the target, between the paint messages.
void paint_into(DocContext* doc, DrawDC* target, int flags)
{
    obj_calc_all_bboxes(doc);
    void* cache = vcache_save_all(doc);
    DrawEventRecord rec = docwin_draw_record(doc, nullptr, target);
    if (flags & DOCWIN_DIB_MARK) rec.mode |= DOCWIN_DIB_RECORD_FLAG;
    bus_broadcast(WIN_MSG_DIB_PAINT_BEGIN, &rec, 0);
    docwin_paint(doc, 0);
    bus_broadcast(WIN_MSG_DIB_PAINT_END, &rec, 0);
    if (cache) vcache_restore_all(doc, cache);
}

// ---------------------------------------------------------------- depth

uint32_t rgb_at(const std::vector<uint8_t>& px, size_t i)
{
    uint32_t v;
    std::memcpy(&v, &px[i * 4], 4);
    return v & 0xFFFFFF;
}

int channel_distance(uint32_t a, uint32_t b)
{
    const int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
    const int db = int(a & 0xFF) - int(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// The fixed table of a depth for pictures with more colours than it
// holds: black and white; the sixteen standard colours; a 6 x 6 x 6
// colour cube followed by a grey ramp.
std::vector<uint32_t> fixed_table(int bits)
{
    if (bits == 1) return {BLACK, WHITE};
    if (bits == 4)
        return {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    std::vector<uint32_t> t;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) t.push_back(uint32_t(r * 51) << 16 | uint32_t(g * 51) << 8 | uint32_t(b * 51));
    for (int i = 1; i <= 40; ++i) {
        const uint32_t v = uint32_t(i * 255 / 41);
        t.push_back(v << 16 | v << 8 | v);
    }
    return t;
}

// The picture's own colours, sorted, when they fit the depth's table, else
// the fixed table. A rendered page is mostly runs of one colour: a pixel
// like the one before it is no new colour, and the few colours found are
// looked up in their sorted table.
std::vector<uint32_t> colour_table(const std::vector<uint8_t>& px, size_t pixels, int bits)
{
    const size_t room = size_t(1) << bits;
    std::vector<uint32_t> own;
    own.reserve(room);
    for (size_t i = 0; i < pixels; ++i) {
        const uint32_t c = rgb_at(px, i);
        if (i > 0 && c == rgb_at(px, i - 1)) continue;
        const auto at = std::lower_bound(own.begin(), own.end(), c);
        if (at != own.end() && *at == c) continue;
        if (own.size() == room) return fixed_table(bits);
        own.insert(at, c);
    }
    return own;
}

// A packed DIB of `bits` (1, 4 or 8) from the target's pixels, as a new
// image of the kit; -1 when it cannot be made.
int32_t indexed_image(DrawDC* target, int bits)
{
    const int width = dc_width(target), height = dc_height(target);
    const size_t pixels = size_t(width) * size_t(height);
    std::vector<uint8_t> px(dc_bits_size(target));
    if (dc_get_bits(target, px.data(), px.size()) != 0) return -1;
    const std::vector<uint32_t> table = colour_table(px, pixels, bits);
    const uint32_t stride = img_row_stride(width, bits);
    const size_t entries = size_t(1) << bits;
    const size_t header = IMG_INFO_HEADER_SIZE + 4 * entries;
    std::vector<uint8_t> dib(header + size_t(stride) * size_t(height));

    img_put_info_header(dib.data(), img_make_header(width, height, bits, 0, 0, int(entries)));
    for (size_t i = 0; i < table.size(); ++i) {
        uint8_t* e = &dib[IMG_INFO_HEADER_SIZE + 4 * i];
        e[0] = uint8_t(table[i]);
        e[1] = uint8_t(table[i] >> 8);
        e[2] = uint8_t(table[i] >> 16);
    }

    // The entry of each colour met, the last one at hand.
    std::unordered_map<uint32_t, uint8_t> index;
    uint32_t last_colour = 0;
    uint8_t last_entry = 0;
    bool have_last = false;
    auto nearest = [&](uint32_t c) {
        if (have_last && c == last_colour) return last_entry;
        auto it = index.find(c);
        uint8_t entry = 0;
        if (it != index.end()) {
            entry = it->second;
        } else {
            size_t best = 0;
            for (size_t i = 1; i < table.size(); ++i)
                if (channel_distance(c, table[i]) < channel_distance(c, table[best])) best = i;
            entry = uint8_t(best);
            index.emplace(c, entry);
        }
        have_last = true;
        last_colour = c;
        last_entry = entry;
        return entry;
    };
    const int per_byte = 8 / bits;
    for (int y = 0; y < height; ++y) {
        // Rows bottom-up.
        uint8_t* row = &dib[header + size_t(stride) * size_t(height - 1 - y)];
        for (int x = 0; x < width; ++x) {
            const uint8_t v = nearest(rgb_at(px, size_t(y) * size_t(width) + size_t(x)));
            const int shift = (per_byte - 1 - x % per_byte) * bits;
            row[x / per_byte] |= uint8_t(v << shift);
        }
    }
    const int image = IMG_create_handle(dib.data(), dib.size());
    return image < 0 ? -1 : image;
}

// The picture as an image of the requested depth: 24 bits as the target
// holds it, 1, 4 and 8 bits with a colour table.
int32_t picture_of(DrawDC* target, int bits)
{
    if (bits == 24) return bmp_from_ddb(dc_surface(target));
    if (bits == 1 || bits == 4 || bits == 8) return indexed_image(target, bits);
    return -1;
}

}  // namespace

bool docwin_dib_size(const DocContext* doc, int edge, int* width, int* height)
{
    if (!doc || !width || !height) return false;
    const double pw = doc->page_width, ph = doc->page_height;
    if (!(pw > 0) || !(ph > 0) || !std::isfinite(pw) || !std::isfinite(ph)) return false;
    double w, h;
    if (ph < pw) {
        w = edge;
        h = edge * ph / pw;
    } else {
        w = pw * edge / ph;
        h = edge;
    }
    *width = std::max(1, int(w));
    *height = std::max(1, int(h));
    return true;
}

int32_t docwin_render_dib(DocContext* doc, int64_t* size, int edge, int bits, int flags)
{
    if (!doc) return -1;
    if (edge <= 0) edge = DEFAULT_EDGE;
    if (bits <= 0) bits = DEFAULT_BITS;
    if (size) *size = 0;
    int width = 0, height = 0;
    if (edge > MAX_EDGE || !docwin_dib_size(doc, edge, &width, &height)) return -1;

    // No screen palette here: the picture is drawn in true colour and
    // reduced to the requested depth afterwards.
    DrawDC* target = dc_create_memory(width, height);
    if (!target) return -1;
    dc_fill_white(target);

    const BorrowedView saved = borrow(doc);
    fit_page(doc, target, width, height);
    paint_into(doc, target, flags);
    give_back(doc, saved);
    obj_calc_all_bboxes(doc);
    docwin_invalidate(doc);

    const int32_t image = picture_of(target, bits);
    dc_free(target);
    if (image >= 0 && size) *size = bmp_dib_size(image);
    return image;
}

int32_t docwin_read_bmp_block(FILE* f, int64_t size)
{
    if (!f) return -1;
    const long at = std::ftell(f);
    if (at < 0 || size < 0) return -1;
    int32_t image = -1;
    // What is left of the file bounds the block before anything is
    // allocated: a lying size costs no memory.
    bool fits = false;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long end = std::ftell(f);
        fits = size >= 2 && end >= at && size <= end - at;
    }
    if (std::fseek(f, at, SEEK_SET) != 0) fits = false;
    if (fits) {
        std::vector<uint8_t> block;
        try {
            block.resize(size_t(size));
        } catch (const std::bad_alloc&) {
            block.clear();
        }
        if (!block.empty() && std::fread(block.data(), 1, block.size(), f) == block.size() && block[0] == 'B' &&
            block[1] == 'M') {
            const int decoded = IMG_decompress_bitmap_mem(block.data(), block.size());
            image = decoded < 0 ? -1 : decoded;
        }
    }
    std::fseek(f, long(std::min<int64_t>(size, INT64_MAX - at) + at), SEEK_SET);
    return image;
}

void docwin_draw_cross_frame(DocContext* doc, DocObject*, const DRect* rect)
{
    if (!doc || !rect) return;
    const RCT r = view_world_to_window_rect(doc, *rect);
    DrawDC* target = doc->draw_dc;
    DrawDC* made = nullptr;
    if (!target && doc->window) target = made = dc_for_window(doc->window);
    if (!target) return;
    const int32_t l = std::min(r.left, r.right), t = std::min(r.top, r.bottom);
    const int32_t rr = std::max(r.left, r.right), b = std::max(r.top, r.bottom);
    const DcPoint pts[9] = {{l, t}, {rr, t}, {rr, b}, {l, b}, {l, t}, {l, t}, {rr, b}, {l, b}, {rr, t}};
    const int counts[3] = {5, 2, 2};
    dc_poly_polyline(target, pts, counts, 3, false, BLACK, BLACK);
    dc_free(made);
}
