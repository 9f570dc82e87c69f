#include "platform/draw/dc.h"

#include "platform/toolkit/backend.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

struct DrawDC {
    WINDOW window = NULL_WIN;          // a window's pixels, or
    cairo_surface_t* image = nullptr;  // an offscreen image of our own
};

namespace {

cairo_surface_t* surface_of(const DrawDC* dc)
{
    if (!dc) return nullptr;
    return dc->window ? xvt_win_surface(dc->window) : dc->image;
}

cairo_surface_t* white_image(int width, int height)
{
    if (width < 1 || height < 1) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    return s;
}

void set_rgb(cairo_t* cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

short clamp16(long v)
{
    return static_cast<short>(std::clamp<long>(v, SHRT_MIN, SHRT_MAX));
}

// Tells the toolkit that the pixels in [left, right) x [top, bottom) of a
// window changed.
void changed(const DrawDC* dc, long left, long top, long right, long bottom)
{
    if (!dc->window) return;
    XvtBackend* b = xvt_toolkit_backend();
    if (!b) return;
    RCT r;
    r.left = clamp16(left);
    r.top = clamp16(top);
    r.right = clamp16(right);
    r.bottom = clamp16(bottom);
    b->pixels_changed(dc->window, r);
}

// A cairo context on the context's pixels; a window's keeps to the
// window's clipping rectangle, as the window's own drawing does.
cairo_t* open_cr(DrawDC* dc, cairo_surface_t* s)
{
    cairo_t* cr = cairo_create(s);
    RCT clip;
    if (dc_clip_rect(dc, &clip)) {
        cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
        cairo_clip(cr);
    }
    return cr;
}

// A path coordinate: the pixel centre, kept inside the range cairo's fixed
// point arithmetic holds (far beyond any window).
double coord(double c)
{
    constexpr double LIMIT = 4.0e6;
    if (!(c == c)) return 0.5;
    return std::clamp(c, -LIMIT, LIMIT) + 0.5;
}

// The figures of one layer as one cairo path.
template <typename P>
int draw_figures(DrawDC* dc, const P* pts, const int* counts, int figures, bool filled, uint32_t fill_rgb,
                 uint32_t pen_rgb, bool smooth)
{
    cairo_surface_t* s = surface_of(dc);
    if (!s) return -10;
    if (!pts || !counts || figures <= 0) return 0;
    cairo_t* cr = open_cr(dc, s);
    cairo_set_antialias(cr, smooth ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    double left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    size_t at = 0;
    for (int f = 0; f < figures; ++f) {
        const int n = counts[f];
        for (int i = 0; i < n; ++i, ++at) {
            const double h = coord(double(pts[at].h));
            const double v = coord(double(pts[at].v));
            if (i == 0)
                cairo_move_to(cr, h, v);
            else
                cairo_line_to(cr, h, v);
            if (!any) left = right = h, top = bottom = v;
            left = std::min(left, h), right = std::max(right, h);
            top = std::min(top, v), bottom = std::max(bottom, v);
            any = true;
        }
        if (filled && n > 0) cairo_close_path(cr);
    }
    if (filled) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        set_rgb(cr, fill_rgb);
        cairo_fill_preserve(cr);
    }
    cairo_set_line_width(cr, 1.0);
    set_rgb(cr, pen_rgb);
    cairo_stroke(cr);
    cairo_destroy(cr);
    if (any) changed(dc, long(left) - 2, long(top) - 2, long(right) + 3, long(bottom) + 3);
    return 0;
}

}  // namespace

DrawDC* dc_for_window(WINDOW win)
{
    if (!win || !xvt_win_surface(win)) return nullptr;
    DrawDC* dc = new (std::nothrow) DrawDC;
    if (dc) dc->window = win;
    return dc;
}

DrawDC* dc_create_memory(int width, int height)
{
    cairo_surface_t* s = white_image(width, height);
    if (!s) return nullptr;
    DrawDC* dc = new (std::nothrow) DrawDC;
    if (!dc) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    dc->image = s;
    return dc;
}

void dc_free(DrawDC* dc)
{
    if (!dc) return;
    if (dc->image) cairo_surface_destroy(dc->image);
    delete dc;
}

int dc_width(const DrawDC* dc)
{
    cairo_surface_t* s = surface_of(dc);
    return s ? cairo_image_surface_get_width(s) : 0;
}

int dc_height(const DrawDC* dc)
{
    cairo_surface_t* s = surface_of(dc);
    return s ? cairo_image_surface_get_height(s) : 0;
}

int dc_bits_per_pixel(const DrawDC* dc)
{
    return surface_of(dc) ? 32 : 0;
}

uint32_t dc_nearest_colour(const DrawDC*, uint32_t rgb)
{
    return rgb & 0xFFFFFF;
}

cairo_surface_t* dc_surface(DrawDC* dc)
{
    return surface_of(dc);
}

int dc_poly_polyline(DrawDC* dc, const DcPoint* pts, const int* counts, int figures, bool filled, uint32_t fill_rgb,
                     uint32_t pen_rgb)
{
    return draw_figures(dc, pts, counts, figures, filled, fill_rgb, pen_rgb, false);
}

int dc_poly_polyline_f(DrawDC* dc, const DcPointF* pts, const int* counts, int figures, bool filled, uint32_t fill_rgb,
                       uint32_t pen_rgb)
{
    return draw_figures(dc, pts, counts, figures, filled, fill_rgb, pen_rgb, true);
}

void dc_fill_white(DrawDC* dc)
{
    cairo_surface_t* s = surface_of(dc);
    if (!s) return;
    cairo_t* cr = open_cr(dc, s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    changed(dc, 0, 0, dc_width(dc), dc_height(dc));
}

void dc_copy_transparent(DrawDC* dst, int h, int v, DrawDC* src)
{
    cairo_surface_t* d = surface_of(dst);
    cairo_surface_t* s = surface_of(src);
    if (!d || !s || s == d) return;
    const int w = cairo_image_surface_get_width(s);
    const int hgt = cairo_image_surface_get_height(s);
    // The mask: opaque where the source is not white.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, hgt);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return;
    }
    cairo_surface_flush(s);
    cairo_surface_flush(mask);
    const unsigned char* sp = cairo_image_surface_get_data(s);
    unsigned char* mp = cairo_image_surface_get_data(mask);
    const int ss = cairo_image_surface_get_stride(s);
    const int ms = cairo_image_surface_get_stride(mask);
    for (int y = 0; y < hgt; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(sp + size_t(y) * size_t(ss));
        unsigned char* m = mp + size_t(y) * size_t(ms);
        for (int x = 0; x < w; ++x) m[x] = (row[x] & 0xFFFFFF) == 0xFFFFFF ? 0 : 255;
    }
    cairo_surface_mark_dirty(mask);
    cairo_t* cr = open_cr(dst, d);
    cairo_set_source_surface(cr, s, h, v);
    cairo_mask_surface(cr, mask, h, v);
    cairo_destroy(cr);
    cairo_surface_destroy(mask);
    changed(dst, h, v, long(h) + w, long(v) + hgt);
}

size_t dc_bits_size(const DrawDC* dc)
{
    if (!dc || !dc->image) return 0;
    return size_t(dc_width(dc)) * size_t(dc_height(dc)) * 4;
}

int dc_get_bits(DrawDC* dc, void* out, size_t size)
{
    if (!dc || !dc->image || !out) return -10;
    if (size != dc_bits_size(dc)) return -20;
    cairo_surface_flush(dc->image);
    const unsigned char* p = cairo_image_surface_get_data(dc->image);
    const int stride = cairo_image_surface_get_stride(dc->image);
    const size_t row = size_t(dc_width(dc)) * 4;
    for (int y = 0; y < dc_height(dc); ++y)
        std::memcpy(static_cast<unsigned char*>(out) + size_t(y) * row, p + size_t(y) * size_t(stride), row);
    return 0;
}

int dc_set_bits(DrawDC* dc, const void* bits, size_t size)
{
    if (!dc || !dc->image || !bits) return -10;
    if (size != dc_bits_size(dc)) return -20;
    cairo_surface_flush(dc->image);
    unsigned char* p = cairo_image_surface_get_data(dc->image);
    const int stride = cairo_image_surface_get_stride(dc->image);
    const size_t row = size_t(dc_width(dc)) * 4;
    for (int y = 0; y < dc_height(dc); ++y)
        std::memcpy(p + size_t(y) * size_t(stride), static_cast<const unsigned char*>(bits) + size_t(y) * row, row);
    cairo_surface_mark_dirty(dc->image);
    return 0;
}

int dc_resize(DrawDC* dc, int width, int height)
{
    if (!dc || !dc->image || width < 1 || height < 1) return -10;
    cairo_surface_t* s = white_image(width, height);
    if (!s) return -20;
    cairo_surface_destroy(dc->image);
    dc->image = s;
    return 0;
}

bool dc_clip_rect(const DrawDC* dc, RCT* out)
{
    return dc && dc->window && xvt_dwin_get_clip(dc->window, out);
}

void dc_changed(DrawDC* dc, long left, long top, long right, long bottom)
{
    if (dc && right > left && bottom > top) changed(dc, left, top, right, bottom);
}
