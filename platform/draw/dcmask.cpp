// Masks of the filled display: one-bit images kept as cairo A8 surfaces,
// drawn without smoothing, and the colour painted through them.
#include "platform/draw/dc.h"
#include "platform/draw/dcrop.h"

#include <algorithm>
#include <new>

struct DcMask {
    cairo_surface_t* image = nullptr;
};

namespace {

// Kept inside what cairo's fixed-point coordinates hold, far beyond any
// mask.
double coord(int32_t c)
{
    constexpr int32_t LIMIT = 4000000;
    return double(std::clamp(c, -LIMIT, LIMIT)) + 0.5;
}

cairo_t* open_mask(DcMask* mask)
{
    cairo_t* cr = cairo_create(mask->image);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    return cr;
}

void trace(cairo_t* cr, const DcPoint* pts, int count)
{
    for (int i = 0; i < count; ++i) {
        if (i == 0)
            cairo_move_to(cr, coord(pts[i].h), coord(pts[i].v));
        else
            cairo_line_to(cr, coord(pts[i].h), coord(pts[i].v));
    }
}

// The area of the mask placed at (h, v) that the context shows: [x0, x1) x
// [y0, y1) in mask pixels; false when nothing.
bool visible_part(DrawDC* dc, cairo_surface_t* s, int h, int v, const DcMask* mask, int& x0, int& y0, int& x1, int& y1)
{
    x0 = std::max(0, -h);
    y0 = std::max(0, -v);
    x1 = std::min(dc_mask_width(mask), cairo_image_surface_get_width(s) - h);
    y1 = std::min(dc_mask_height(mask), cairo_image_surface_get_height(s) - v);
    RCT clip;
    if (dc_clip_rect(dc, &clip)) {
        x0 = std::max(x0, clip.left - h), y0 = std::max(y0, clip.top - v);
        x1 = std::min(x1, clip.right - h), y1 = std::min(y1, clip.bottom - v);
    }
    return x1 > x0 && y1 > y0;
}

// Any operation, pixel by pixel: set mask pixels are a white source.
void paint_ternary(cairo_surface_t* s, int h, int v, const DcMask* mask, uint32_t rgb, uint32_t rop, int x0, int y0,
                   int x1, int y1)
{
    const uint8_t table = uint8_t((rop >> 16) & 0xFF);
    cairo_surface_flush(s);
    cairo_surface_flush(mask->image);
    unsigned char* dp = cairo_image_surface_get_data(s);
    const unsigned char* mp = cairo_image_surface_get_data(mask->image);
    const int ds = cairo_image_surface_get_stride(s), ms = cairo_image_surface_get_stride(mask->image);
    for (int y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(dp + size_t(v + y) * size_t(ds));
        const unsigned char* m = mp + size_t(y) * size_t(ms);
        for (int x = x0; x < x1; ++x) {
            uint32_t& out = row[h + x];
            out = 0xFF000000u | dc_ternary(table, rgb, m[x] ? 0xFFFFFFu : 0u, out);
        }
    }
    cairo_surface_mark_dirty_rectangle(s, h + x0, v + y0, x1 - x0, y1 - y0);
}

}  // namespace

DcMask* dc_mask_create(int width, int height)
{
    cairo_surface_t* s = dc_new_image(CAIRO_FORMAT_A8, width, height);
    if (!s) return nullptr;
    DcMask* m = new (std::nothrow) DcMask;
    if (!m) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    m->image = s;  // a new image surface is cleared
    return m;
}

void dc_mask_free(DcMask* mask)
{
    if (!mask) return;
    cairo_surface_destroy(mask->image);
    delete mask;
}

int dc_mask_width(const DcMask* mask)
{
    return mask ? cairo_image_surface_get_width(mask->image) : 0;
}

int dc_mask_height(const DcMask* mask)
{
    return mask ? cairo_image_surface_get_height(mask->image) : 0;
}

int dc_mask_polygon(DcMask* mask, const DcPoint* pts, int count)
{
    if (!mask) return -10;
    if (!pts || count < 3) return 0;
    cairo_t* cr = open_mask(mask);
    trace(cr, pts, count);
    cairo_close_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    // With whole pixels only, the alpha exclusive-or toggles each one.
    cairo_set_operator(cr, CAIRO_OPERATOR_XOR);
    cairo_fill(cr);
    cairo_destroy(cr);
    return 0;
}

int dc_mask_polyline(DcMask* mask, const DcPoint* pts, int count)
{
    if (!mask) return -10;
    if (!pts || count < 2) return 0;
    cairo_t* cr = open_mask(mask);
    trace(cr, pts, count);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return 0;
}

int dc_mask_merge(DcMask* dst, const DcMask* src)
{
    if (!dst || !src) return -10;
    cairo_t* cr = cairo_create(dst->image);
    cairo_set_source_surface(cr, src->image, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return 0;
}

bool dc_mask_is_set(const DcMask* mask, int h, int v)
{
    if (!mask || h < 0 || v < 0 || h >= dc_mask_width(mask) || v >= dc_mask_height(mask)) return false;
    cairo_surface_flush(mask->image);
    const unsigned char* p = cairo_image_surface_get_data(mask->image);
    return p[size_t(v) * size_t(cairo_image_surface_get_stride(mask->image)) + size_t(h)] != 0;
}

int dc_mask_paint(DrawDC* dc, int h, int v, const DcMask* mask, uint32_t rgb, uint32_t rop)
{
    cairo_surface_t* s = dc_surface(dc);
    if (!s || !mask) return -10;
    int x0, y0, x1, y1;
    if (!visible_part(dc, s, h, v, mask, x0, y0, x1, y1)) return 0;
    rgb &= 0xFFFFFF;
    if (rop == DC_DSTCOPY) return 0;
    if (rop == DC_PAINT_THROUGH) {
        cairo_t* cr = cairo_create(s);
        cairo_rectangle(cr, h + x0, v + y0, x1 - x0, y1 - y0);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
        cairo_mask_surface(cr, mask->image, h, v);
        cairo_destroy(cr);
    } else {
        paint_ternary(s, h, v, mask, rgb, rop, x0, y0, x1, y1);
    }
    dc_changed(dc, long(h) + x0, long(v) + y0, long(h) + x1, long(v) + y1);
    return 0;
}

// The truth table of "not (destination xor pen)" where the mask is set and
// the destination elsewhere (brush P, mask S, destination D).
constexpr uint32_t ROP_MASKED_NOT_XOR_PEN = 0x00A60000;

int dc_line_not_xor(DrawDC* dc, DcPoint a, DcPoint b, uint32_t pen_rgb)
{
    if (!dc || !dc_surface(dc)) return -10;
    DcMask* mask = dc_mask_create(dc_width(dc), dc_height(dc));
    if (!mask) return -20;
    const DcPoint line[2] = {a, b};
    dc_mask_polyline(mask, line, 2);
    // a line of one point still marks its pixel
    if (a.h == b.h && a.v == b.v) {
        const DcPoint dot[5] = {a, {a.h + 1, a.v}, {a.h + 1, a.v + 1}, {a.h, a.v + 1}, a};
        dc_mask_polygon(mask, dot, 5);
    }
    const int rc = dc_mask_paint(dc, 0, 0, mask, pen_rgb, ROP_MASKED_NOT_XOR_PEN);
    dc_mask_free(mask);
    return rc;
}
