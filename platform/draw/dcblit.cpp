// Block transfers with raster operations between device contexts: every
// operation of the Windows device contexts is a truth table over the bits
// of brush, source and destination (the third byte of its code), applied
// here to the 24 colour bits of each pixel.
#include "platform/draw/dc.h"
#include "platform/draw/dcrop.h"

#include <algorithm>

namespace {

bool image_of(DrawDC* dc, cairo_surface_t*& s)
{
    s = dc_surface(dc);
    return s && cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE;
}

}  // namespace

void dc_fill(DrawDC* dc, uint32_t rgb)
{
    cairo_surface_t* s = dc_surface(dc);
    if (!s) return;
    cairo_t* cr = cairo_create(s);
    RCT clip;
    if (dc_clip_rect(dc, &clip)) {
        cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
        cairo_clip(cr);
    }
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    dc_changed(dc, 0, 0, dc_width(dc), dc_height(dc));
}

int dc_blit(DrawDC* dst, int h, int v, int width, int height, DrawDC* src, int sh, int sv, uint32_t rop,
            uint32_t brush_rgb)
{
    cairo_surface_t *d = nullptr, *s = nullptr;
    if (!image_of(dst, d) || !image_of(src, s)) return -10;
    const int dw = cairo_image_surface_get_width(d), dh = cairo_image_surface_get_height(d);
    const int sw = cairo_image_surface_get_width(s), shh = cairo_image_surface_get_height(s);
    // clip the rectangle against both surfaces
    int x0 = std::max({0, -h, -sh}), y0 = std::max({0, -v, -sv});
    int x1 = std::min({width, dw - h, sw - sh}), y1 = std::min({height, dh - v, shh - sv});
    RCT clip;
    if (dc_clip_rect(dst, &clip)) {
        x0 = std::max(x0, clip.left - h), y0 = std::max(y0, clip.top - v);
        x1 = std::min(x1, clip.right - h), y1 = std::min(y1, clip.bottom - v);
    }
    if (x1 <= x0 || y1 <= y0) return 0;
    const uint8_t table = uint8_t((rop >> 16) & 0xFF);
    cairo_surface_flush(d);
    cairo_surface_flush(s);
    unsigned char* dp = cairo_image_surface_get_data(d);
    const unsigned char* sp = cairo_image_surface_get_data(s);
    const int ds = cairo_image_surface_get_stride(d), ss = cairo_image_surface_get_stride(s);
    const bool same = d == s;
    for (int y = y0; y < y1; y++) {
        // a copy within one surface must not read rows it already wrote
        int yy = (same && v > sv) ? y1 - 1 - (y - y0) : y;
        auto* drow = reinterpret_cast<uint32_t*>(dp + size_t(v + yy) * size_t(ds));
        auto* srow = reinterpret_cast<const uint32_t*>(sp + size_t(sv + yy) * size_t(ss));
        for (int x = x0; x < x1; x++) {
            int xx = (same && h > sh) ? x1 - 1 - (x - x0) : x;
            uint32_t& out = drow[h + xx];
            out = 0xFF000000u | dc_ternary(table, brush_rgb, srow[sh + xx], out);
        }
    }
    cairo_surface_mark_dirty_rectangle(d, h + x0, v + y0, x1 - x0, y1 - y0);
    dc_changed(dst, long(h) + x0, long(v) + y0, long(h) + x1, long(v) + y1);
    return 0;
}
