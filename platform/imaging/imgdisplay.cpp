// Displaying an image on cairo: the image (or its crop) is stretched into a
// pixel rectangle by taking the nearest source pixel for every target pixel
// (what colour-on-colour stretching does), only for the part of the
// rectangle inside the target's clip, and combined with the image's raster
// operation. Bitwise raster operations work on image targets drawn in
// device pixels; on any other target they paint like a copy.
#include "platform/imaging/imgint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

uint32_t pixel_rgb(const ImgLayout& l, const uint8_t* row, int x)
{
    switch (l.bits) {
    case 24:
        return uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
    case 32: {
        const uint8_t* p = row + 4 * x;
        unsigned k = 255u - p[3];
        unsigned r = ((255u - p[0]) * k + 127) / 255, g = ((255u - p[1]) * k + 127) / 255,
                 b = ((255u - p[2]) * k + 127) / 255;
        return r << 16 | g << 8 | b;
    }
    default: {
        int i = l.bits == 8   ? row[x]
                : l.bits == 4 ? ((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4)
                              : (row[x >> 3] >> (7 - (x & 7))) & 1;
        if (i >= l.colours) return 0;
        const uint8_t* e = l.table + 4 * i;
        return uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
    }
    }
}

uint32_t combine(uint32_t rop, uint32_t d, uint32_t s)
{
    switch (rop) {
    case IMG_ROP_SRCPAINT:
        return d | s;
    case IMG_ROP_SRCAND:
        return d & s;
    case IMG_ROP_SRCINVERT:
        return d ^ s;
    case IMG_ROP_NOTSRCCOPY:
        return ~s;
    default:
        return s;
    }
}

// True when user space is device space moved by whole pixels; the shift.
bool whole_pixel_translation(cairo_t* cr, int& dx, int& dy)
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return false;
    double ox = 0, oy = 0;
    cairo_user_to_device(cr, &ox, &oy);
    if (ox != std::floor(ox) || oy != std::floor(oy)) return false;
    dx = int(ox), dy = int(oy);
    return true;
}

// Applies a bitwise raster operation straight on the pixels of an image
// target; false when the target is of another kind.
bool combine_on_target(cairo_t* cr, cairo_surface_t* src, int x, int y, uint32_t rop)
{
    cairo_surface_t* t = cairo_get_target(cr);
    int dx = 0, dy = 0;
    if (cairo_surface_get_type(t) != CAIRO_SURFACE_TYPE_IMAGE || !whole_pixel_translation(cr, dx, dy)) return false;
    cairo_format_t f = cairo_image_surface_get_format(t);
    if (f != CAIRO_FORMAT_RGB24 && f != CAIRO_FORMAT_ARGB32) return false;
    int ox = x + dx, oy = y + dy;
    int tw = cairo_image_surface_get_width(t), th = cairo_image_surface_get_height(t);
    int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    cairo_surface_flush(t);
    uint8_t* td = cairo_image_surface_get_data(t);
    int ts = cairo_image_surface_get_stride(t);
    const uint8_t* sd = cairo_image_surface_get_data(src);
    int ss = cairo_image_surface_get_stride(src);
    for (int r = 0; r < h; r++) {
        int ty = oy + r;
        if (ty < 0 || ty >= th) continue;
        auto* drow = reinterpret_cast<uint32_t*>(td + size_t(ty) * size_t(ts));
        auto* srow = reinterpret_cast<const uint32_t*>(sd + size_t(r) * size_t(ss));
        for (int c = 0; c < w; c++) {
            int tx = ox + c;
            if (tx < 0 || tx >= tw) continue;
            drow[tx] = 0xFF000000u | (combine(rop, drow[tx], srow[c]) & 0xFFFFFF);
        }
    }
    cairo_surface_mark_dirty_rectangle(t, ox, oy, w, h);
    return true;
}

}  // namespace

int IMG_display_bitmap(int handle, cairo_t* cr, int x, int y, int width, int height)
{
    ImgImage* img = img_get(handle);
    ImgLayout l;
    if (!img || !img_layout(img->dib, l)) return IMG_ERR_HANDLE;
    if (!cr || width < 1 || height < 1) return IMG_ERR_ARGUMENT;
    int cx = 0, cy = 0, cw = l.width, ch = l.height;
    if (img->crop_w > 0 && img->crop_h > 0) cx = img->crop_x, cy = img->crop_y, cw = img->crop_w, ch = img->crop_h;

    // the visible part of the rectangle
    double c0x, c0y, c1x, c1y;
    cairo_clip_extents(cr, &c0x, &c0y, &c1x, &c1y);
    int64_t vx0 = std::max<int64_t>(x, int64_t(std::floor(c0x))), vy0 = std::max<int64_t>(y, int64_t(std::floor(c0y)));
    int64_t vx1 = std::min<int64_t>(int64_t(x) + width, int64_t(std::ceil(c1x)));
    int64_t vy1 = std::min<int64_t>(int64_t(y) + height, int64_t(std::ceil(c1y)));
    if (vx1 <= vx0 || vy1 <= vy0) return 0;
    int vw = int(vx1 - vx0), vh = int(vy1 - vy0);

    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, vw, vh);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return IMG_ERR_MEMORY;
    }
    uint8_t* sd = cairo_image_surface_get_data(s);
    int ss = cairo_image_surface_get_stride(s);
    std::vector<int> col(static_cast<size_t>(vw));
    for (int c = 0; c < vw; c++)
        col[size_t(c)] = cx + int(((vx0 + c - x) * 2 + 1) * int64_t(cw) / (int64_t(width) * 2));
    for (int r = 0; r < vh; r++) {
        int sy = cy + int(((vy0 + r - y) * 2 + 1) * int64_t(ch) / (int64_t(height) * 2));
        const uint8_t* row = l.row(sy);
        auto* out = reinterpret_cast<uint32_t*>(sd + size_t(r) * size_t(ss));
        for (int c = 0; c < vw; c++) out[c] = 0xFF000000u | pixel_rgb(l, row, col[size_t(c)]);
    }
    cairo_surface_mark_dirty(s);

    if (img->rop == IMG_ROP_SRCCOPY || !combine_on_target(cr, s, int(vx0), int(vy0), img->rop)) {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, s, double(vx0), double(vy0));
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr, double(vx0), double(vy0), vw, vh);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_surface_destroy(s);
    return 0;
}
