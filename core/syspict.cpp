// Preview pictures, bitmap resources as pictures, the raster-mode blit and
// outlines rendered into pictures (see syspict.h).
#include "core/syspict.h"

#include "core/tempfile.h"
#include "platform/draw/dc.h"
#include "platform/imaging/image.h"
#include "platform/os/bytes.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/res.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Values of the 16-bit version field in a logo's head. The first two kinds store the offset of
// their preview; for LOGO_OLD16 it is computed from the point count.
constexpr int16_t LOGO_OBJECTS = 0x500;
constexpr int16_t LOGO_POINTS = 0x400;
constexpr int16_t LOGO_OLD16 = 0x300;
// Serves as the least size both for the bytes at hand and for the length a bitmap declares.
constexpr size_t BMP_FILE_HEADER = 14;
// Preview files larger than this are not read (a preview is small).
constexpr long long MAX_PREVIEW_FILE = 256ll << 20;

// A kit image drawn 1:1 into a new picture.
PICTURE pict_of_image(int image)
{
    // The image stays the caller's, who deletes it after this call whether or not a picture came
    // back.
    int w = 0, h = 0;
    if (!IMG_bitmap_info(image, &w, &h, nullptr)) return nullptr;
    PICTURE pict = xvt_pict_create_size(w, h);
    cairo_surface_t* s = xvt_pict_surface(pict);
    if (!s) return nullptr;
    cairo_t* cr = cairo_create(s);
    // White goes down first, so transparent parts of the image end up white instead of keeping the
    // surface's initial content.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    IMG_display_bitmap(image, cr, 0, 0, w, h);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return pict;
}

// The whole file, bounded; false when it cannot be read.
bool read_file(const std::string& path, std::vector<uint8_t>& out)
{
    // The size measured here fixes how much is read: a file that shrinks before the read fails,
    // and one that grows is cut at this size.
    const long long size = os_file_size(path.c_str());
    if (size < 0 || size > MAX_PREVIEW_FILE) return false;
    FILE* f = os_fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = true;
    try {
        out.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        // Caught here rather than passed on, so that the file is still closed below.
        ok = false;
    }
    // An empty file counts as read and leaves the vector empty; the bitmap check rejects it later
    // for being too short or null.
    if (ok && size > 0) ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    std::fclose(f);
    return ok;
}

// A relative path lies in directory entry `id` when that entry is set.
std::string in_dir(int id, const char* path)
{
    std::string p = path ? path : "";
    const char* dir = app_dir_table[id];
    // An empty path, an absolute one, and an entry that is empty or starts with '@' leave the path
    // unchanged. Otherwise "a.LGO" with the entry "/data/sym" becomes "/data/sym/a.LGO".
    if (p.empty() || p[0] == '/' || !dir[0] || dir[0] == '@') return p;
    std::string d = dir;
    if (d.back() != '/') d += '/';
    return d + p;
}

// Black pixels of a picture of only black and white become `rgb`.
void colour_mono(DrawDC* dc, uint32_t rgb)
{
    cairo_surface_t* s = dc_surface(dc);
    // Black needs no recolouring.
    if (!s || rgb == 0) return;
    // Cairo requires a flush before its pixels are accessed directly, and the mark_dirty below
    // once they were changed.
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s), w = dc_width(dc), h = dc_height(dc);
    // The whole picture is checked before a pixel is written, so a single other colour leaves it
    // entirely untouched. The top byte of a pixel is masked out and plays no part.
    for (int y = 0; y < h; y++) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < w; x++) {
            const uint32_t c = row[x] & 0xFFFFFF;
            if (c != 0 && c != 0xFFFFFF) return;
        }
    }
    for (int y = 0; y < h; y++) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < w; x++)
            if ((row[x] & 0xFFFFFF) == 0) row[x] = 0xFF000000u | rgb;
    }
    cairo_surface_mark_dirty(s);
}

// The picture scaled to a size (nearest pixel) in a new context.
DrawDC* scaled_dc(PICTURE pict, int width, int height)
{
    cairo_surface_t* src = xvt_pict_surface(pict);
    DrawDC* dc = src ? dc_create_memory(width, height) : nullptr;
    if (!dc) return nullptr;
    cairo_t* cr = cairo_create(dc_surface(dc));
    // The factors map the whole source onto the new size: a picture 10 wide drawn to a width of 20
    // is scaled by 2.
    cairo_scale(cr, double(width) / cairo_image_surface_get_width(src),
                double(height) / cairo_image_surface_get_height(src));
    cairo_set_source_surface(cr, src, 0, 0);
    // Smoothing would mix greys into a black and white picture, and colour_mono would then refuse
    // to colour it.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    // The source replaces the target's pixels instead of being blended with them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(dc_surface(dc));
    return dc;
}

}  // namespace

int64_t sys_logo_preview_offset(const uint8_t* head, size_t have, uint64_t size)
{
    // `have` counts the bytes present in head, while `size` is that of the whole file, so the
    // beginning of a file is enough to find the offset. Each field is read only after `have` is
    // seen to cover it.
    if (!head || have < SYS_LOGO_COUNT_AT) return -1;
    const int16_t version = int16_t(get_le16(head + SYS_LOGO_VERSION_AT));
    int64_t offset = -1;
    if (version == LOGO_POINTS || version == LOGO_OBJECTS) {
        if (have < SYS_LOGO_PREVIEW_AT + 4) return -1;
        offset = int64_t(get_le32(head + SYS_LOGO_PREVIEW_AT));
    } else if (version == LOGO_OLD16) {
        if (have < SYS_LOGO_COUNT_AT + 4) return -1;
        const int32_t count = int32_t(get_le32(head + SYS_LOGO_COUNT_AT));
        if (count < 0) return -1;
        // The preview follows the head and the points. The product is formed in 64 bits, so a
        // large count cannot overflow it.
        offset = SYS_LOGO_OLD16_HEAD + int64_t(SYS_LOGO_OLD16_POINT) * count;
    }
    // An unknown version arrives here with -1. An offset of 0 also means no preview, and the
    // offset has to lie inside the file.
    if (offset <= 0 || uint64_t(offset) >= size) return -1;
    return offset;
}

PICTURE sys_pict_from_bmp(const uint8_t* data, size_t size, uint64_t offset)
{
    // The offset is compared first because size - offset would wrap around if it were larger. With
    // size 100 and offset 90, ten bytes remain, too few for the header.
    if (!data || offset > size || size - offset < BMP_FILE_HEADER) return nullptr;
    const uint8_t* bmp = data + offset;
    if (bmp[0] != 'B' || bmp[1] != 'M') return nullptr;
    // A BMP file states its total length in the four bytes after "BM". Only that many bytes are
    // decoded, so data behind an embedded preview is ignored; a length beyond the data yields no
    // picture.
    const uint64_t length = get_le32(bmp + 2);
    if (length < BMP_FILE_HEADER || length > size - offset) return nullptr;
    const int image = IMG_decompress_bitmap_mem(bmp, size_t(length));
    if (image < 0) return nullptr;
    PICTURE pict = pict_of_image(image);
    IMG_delete_bitmap(image);
    return pict;
}

PICTURE sys_pict_from_file_bytes(const char* name, const uint8_t* data, size_t size)
{
    if (!data) return nullptr;
    // The comparison is case-sensitive: a name with ".lgo" is taken as a plain bitmap starting at
    // byte 0.
    if (name && std::strstr(name, ".LGO")) {
        const int64_t at = sys_logo_preview_offset(data, size, size);
        return at < 0 ? nullptr : sys_pict_from_bmp(data, size, uint64_t(at));
    }
    return sys_pict_from_bmp(data, size, 0);
}

PICTURE sys_make_preview_pict(int resource, const char* path)
{
    // With a resource id the path is ignored. In either case the caller owns the picture and
    // releases it with sys_free_pict.
    if (resource != SYS_PICT_FROM_FILE) {
        const std::string* png = res_find_image(RES_BITMAP, resource);
        if (!png) return nullptr;
        const int image = IMG_decompress_bitmap_mem(reinterpret_cast<const uint8_t*>(png->data()), png->size());
        if (image < 0) return nullptr;
        PICTURE pict = pict_of_image(image);
        IMG_delete_bitmap(image);
        return pict;
    }
    if (!path || !*path) return nullptr;
    std::vector<uint8_t> bytes;
    if (!read_file(in_dir(DIR_SYMBOLS, path), bytes)) return nullptr;
    return sys_pict_from_file_bytes(path, bytes.data(), bytes.size());
}

void sys_free_pict(PICTURE pict)
{
    if (pict) xvt_pict_destroy(pict);
}

int sys_bitmap_res_size(int resource, int* width, int* height)
{
    const std::string* png = res_find_image(RES_BITMAP, resource);
    if (!png) return -10;
    // The image is decoded only to measure it. On a failure the caller's width and height stay
    // untouched.
    const int image = IMG_decompress_bitmap_mem(reinterpret_cast<const uint8_t*>(png->data()), png->size());
    if (image < 0) return -10;
    int w = 0, h = 0;
    IMG_bitmap_info(image, &w, &h, nullptr);
    IMG_delete_bitmap(image);
    if (width) *width = w;
    if (height) *height = h;
    return 0;
}

BitmapDraw* sys_bitmap_draw_create(int resource, COLOR color, int mode_value, int flags)
{
    // Without a path, SYS_PICT_FROM_FILE yields no picture here, so only resources can be used.
    PICTURE pict = sys_make_preview_pict(resource, nullptr);
    if (!pict) return nullptr;
    // The record takes over the picture, and sys_bitmap_draw_free releases both. If the record
    // cannot be allocated, the picture is freed at once.
    auto* r = new (std::nothrow) BitmapDraw{pict, nullptr, flags, int16_t(mode_value), color, 0, 0};
    if (!r) sys_free_pict(pict);
    return r;
}

void sys_bitmap_draw_free(BitmapDraw* record)
{
    if (!record) return;
    sys_free_pict(record->bitmap);
    delete record;
}

uint32_t sys_raster_op(int mode, int mode_value)
{
    // These are Windows ternary raster codes. Their second-highest byte is the result for pattern
    // F0, source CC and destination AA: SRCINVERT is CC xor AA, which gives 66, and SRCPAINT is CC
    // or AA, which gives EE. Modes not listed share the default branch.
    switch (mode) {
    case SYS_BITMAP_DARKEN:
        return mode_value ? 0x00440328u /* SRCERASE */ : 0x00A803A9u;
    case SYS_BITMAP_XNOR:
        return 0x00990066u;
    case SYS_BITMAP_MERGE:
        return mode_value ? 0x00EE0086u /* SRCPAINT */ : 0x00BB0226u /* MERGEPAINT */;
    default:
        return mode_value ? 0x00660046u /* SRCINVERT */ : DC_SRCCOPY;
    }
}

DrawDC* sys_pict_to_dc(PICTURE pict)
{
    int w = 0, h = 0;
    xvt_pict_get_size(pict, &w, &h);
    // Asking for the picture's own size makes scaled_dc a plain 1:1 copy.
    return w > 0 && h > 0 ? scaled_dc(pict, w, h) : nullptr;
}

PICTURE sys_pict_from_dc(DrawDC* dc)
{
    cairo_surface_t* src = dc_surface(dc);
    // The pixels are copied, so the caller may free the context afterwards, as sys_outline_bitmap
    // does.
    if (!src || cairo_surface_get_type(src) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    PICTURE pict = xvt_pict_create_size(dc_width(dc), dc_height(dc));
    cairo_surface_t* s = xvt_pict_surface(pict);
    if (!s) return nullptr;
    cairo_t* cr = cairo_create(s);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return pict;
}

int sys_draw_bitmap_dc(DrawDC* dc, PICTURE pict, PNT source, const RCT* target, COLOR color, int mode_value,
                       int flags)
{
    if (!dc || !pict || !target) return -10;
    const int tw = target->right - target->left, th = target->bottom - target->top;
    // An empty target is a success with nothing to draw, unlike a missing argument.
    if (tw <= 0 || th <= 0) return 0;
    const bool stretch = flags & SYS_BITMAP_STRETCH;
    // The working copy is what gets coloured below, so the caller's picture is unchanged. When
    // stretching, it already has the target's size and the source point is ignored.
    DrawDC* src = stretch ? scaled_dc(pict, tw, th) : sys_pict_to_dc(pict);
    if (!src) return -10;
    colour_mono(src, uint32_t(color) & 0xFFFFFF);
    int h = target->left, v = target->top, sh = stretch ? 0 : source.h, sv = stretch ? 0 : source.v;
    // A negative source start moves the target instead: source.h -5 with a left edge of 10 draws
    // from column 15 and source column 0.
    if (sh < 0) h -= sh, sh = 0;
    if (sv < 0) v -= sv, sv = 0;
    const uint32_t rop = sys_raster_op(flags & SYS_BITMAP_MODE_MASK, mode_value);
    // The width is limited by what is left of the target and of the picture. In that example, a
    // target 40 wide and a picture 30 wide give min(35, 30) = 30. Zero or less means that nothing
    // overlaps, and the result is 0.
    const int w = std::min(tw - (h - target->left), dc_width(src) - sh);
    const int ht = std::min(th - (v - target->top), dc_height(src) - sv);
    int rc = w > 0 && ht > 0 ? dc_blit(dc, h, v, w, ht, src, sh, sv, rop, uint32_t(color) & 0xFFFFFF) : 0;
    dc_free(src);
    return rc;
}

int sys_draw_bitmap(WINDOW win, int, PICTURE pict, PNT source, const RCT* target, COLOR color, int mode_value,
                    int flags)
{
    // No picture is no error here, whereas sys_draw_bitmap_dc answers -10 for it.
    if (!pict) return 0;
    DrawDC* dc = dc_for_window(win);
    if (!dc) return -10;
    const int rc = sys_draw_bitmap_dc(dc, pict, source, target, color, mode_value, flags);
    dc_free(dc);
    return rc;
}

int sys_blit_bitmap(WINDOW win, int kind, const BitmapDraw* record, const RCT* target, DrawDC* device)
{
    if (!record || !record->bitmap) return -10;
    // PNT takes the vertical coordinate first, hence y before x.
    const PNT from{record->source_y, record->source_x};
    // A given device is drawn to directly and stays the caller's; otherwise a context for the
    // window is made and freed for this one call.
    if (device)
        return sys_draw_bitmap_dc(device, record->bitmap, from, target, record->color, record->mode_value,
                                  record->flags);
    return sys_draw_bitmap(win, kind, record->bitmap, from, target, record->color, record->mode_value,
                           record->flags);
}

PICTURE sys_outline_bitmap(const PictOutlinePoint* points, int count, RCT* rect)
{
    // The sign of count tells which way y runs: -4 means four points with y growing downwards, 4
    // means four with y growing upwards.
    const bool down = count < 0;
    const int n = count < 0 ? -count : count;
    if (!points || n == 0) return nullptr;
    int min_x = points[0].x, max_x = min_x, min_y = points[0].y, max_y = min_y;
    for (int i = 1; i < n; i++) {
        min_x = std::min<int>(min_x, points[i].x), max_x = std::max<int>(max_x, points[i].x);
        min_y = std::min<int>(min_y, points[i].y), max_y = std::max<int>(max_y, points[i].y);
    }
    // Both extremes belong to the figure, so x from 3 to 7 makes a width of 5.
    const int w = max_x - min_x + 1, h = max_y - min_y + 1;
    DcMask* figure = dc_mask_create(w, h);
    DcMask* outline = dc_mask_create(w, h);
    std::vector<DcPoint> contour;
    PICTURE pict = nullptr;
    if (figure && outline) {
        auto flush = [&]() {
            if (contour.empty()) return;
            // Repeating the first point closes the contour, so the outline also gets its last
            // edge.
            contour.push_back(contour.front());
            dc_mask_polygon(figure, contour.data(), int(contour.size()));
            dc_mask_polyline(outline, contour.data(), int(contour.size()));
            contour.clear();
        };
        for (int i = 0; i < n; i++) {
            // Code 1 starts a new contour, so the one collected so far is drawn first. At the very
            // first point there is none, and flush does nothing.
            if (points[i].code == 1) flush();
            // Pixel rows: the top row holds the largest y when y grows upwards.
            const int y = down ? points[i].y - min_y : max_y - points[i].y;
            contour.push_back(DcPoint{points[i].x - min_x, y});
        }
        // No further start code follows the last contour, so it has to be drawn here.
        flush();
        // The drawn outline is added to the filled area, so that edge pixels and contours without
        // area show as well.
        dc_mask_merge(figure, outline);
        if (DrawDC* dc = dc_create_memory(w, h)) {
            dc_mask_paint(dc, 0, 0, figure, 0x000000, DC_PAINT_THROUGH);
            pict = sys_pict_from_dc(dc);
            dc_free(dc);
        }
    }
    dc_mask_free(figure);
    dc_mask_free(outline);
    // The rectangle is in the points' own coordinates, with right and bottom exclusive: x 3 to 7
    // and y -2 to 4 give top -2, left 3, bottom 5, right 8. Without a picture it is not written.
    if (pict && rect) *rect = RCT{int16_t(min_y), int16_t(min_x), int16_t(max_y + 1), int16_t(max_x + 1)};
    return pict;
}

NativeDraw* sys_begin_native_draw(WINDOW win)
{
    DrawDC* dc = dc_for_window(win);
    if (!dc) return nullptr;
    DrawDC* memory = dc_create_memory(1, 1);
    auto* d = memory ? new (std::nothrow) NativeDraw{dc, memory} : nullptr;
    // Reached both when the memory context and when the record could not be made; the window's
    // context must not be left behind in either case.
    if (!d) {
        dc_free(dc);
        dc_free(memory);
    }
    return d;
}

void sys_end_native_draw(NativeDraw* draw)
{
    // Null is accepted, so this may follow a begin that failed. Otherwise the record and both its
    // contexts end here.
    if (!draw) return;
    dc_free(draw->dc);
    dc_free(draw->memory);
    delete draw;
}
