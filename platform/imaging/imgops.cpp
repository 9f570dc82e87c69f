// The imaging kit's conversions and transforms, all in place on the image
// of a handle: CMYK to RGB, resizing, rotating, mirroring, grey and the
// lightening look-up table.
#include "platform/imaging/imgint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Changes the image of a handle in place: its colours, size, angle, mirroring and brightness, or
// just its crop and raster operation. Calls that touch pixels get the record and its layout from
// image_of. Mirroring and lightening write into the existing bytes, while a new size, angle or
// depth is built as a second DIB, read from the old one and moved in once complete. Pixels of
// images with a table are handled as indexes, the others as groups of bytes.
int index_at(const uint8_t* row, int x, int bits)
{
    if (bits == 8) return row[x];
    if (bits == 4) return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    // The leftmost pixel sits in the highest bit: x = 10 is in byte 1, shifted right by 5.
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

void set_index(uint8_t* row, int x, int bits, int v)
{
    if (bits == 8) {
        row[x] = uint8_t(v);
    } else if (bits == 4) {
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? uint8_t((b & 0xF0) | (v & 0x0F)) : uint8_t((b & 0x0F) | ((v & 0x0F) << 4));
    } else {
        uint8_t& b = row[x >> 3];
        uint8_t m = uint8_t(0x80 >> (x & 7));
        b = v ? uint8_t(b | m) : uint8_t(b & ~m);
    }
}

// Bytes of a pixel for 24 and 32 bits, 0 for images with a table.
int pixel_bytes(const ImgLayout& l)
{
    return l.bits >= 24 ? l.bits / 8 : 0;
}

// The table entry nearest white (the background of new corners).
int whitest(const ImgLayout& l)
{
    int best = 0, best_sum = -1;
    for (int i = 0; i < l.colours; i++) {
        int s = l.table[4 * i] + l.table[4 * i + 1] + l.table[4 * i + 2];
        if (s > best_sum) best = i, best_sum = s;
    }
    return best;
}

// A new DIB of the same depth, table and resolution and of a new size.
int same_kind(const ImgLayout& src, int width, int height, std::vector<uint8_t>& dib, ImgLayout& out)
{
    int rc = img_new_dib(dib, width, height, src.bits, src.colours, "image", 0);
    if (rc < 0) return rc;
    img_layout(dib, out);
    std::memcpy(out.table, src.table, 4 * size_t(src.colours));
    BmpInfoHeader h =
        img_make_header(width, height, src.bits, src.h.biXPelsPerMeter, src.h.biYPelsPerMeter, src.colours);
    // img_new_dib was not given the resolution, so the header is written again; out.h is a copy
    // inside the layout and has to be set too.
    img_put_info_header(dib.data(), h);
    out.h = h;
    return 0;
}

// Copies pixel (sx, sy) of src to (dx, dy) of dst (same depth).
inline void copy_pixel(const ImgLayout& s, int sx, int sy, ImgLayout& d, int dx, int dy)
{
    int pb = pixel_bytes(s);
    if (pb)
        std::memcpy(d.row(dy) + size_t(dx) * pb, s.row(sy) + size_t(sx) * pb, size_t(pb));
    else
        set_index(d.row(dy), dx, s.bits, index_at(s.row(sy), sx, s.bits));
}

// The layout points into img->dib, so it holds only until that vector is replaced; finish reading
// through it before moving a new DIB in. Null stands for an unknown handle as well as for a DIB
// whose sizes do not add up.
ImgImage* image_of(int handle, ImgLayout& l)
{
    ImgImage* img = img_get(handle);
    if (!img || !img_layout(img->dib, l)) return nullptr;
    return img;
}

// Weights of the source pixels that cover destination pixel i when n source
// pixels are laid over m destination pixels (box filter).
struct Span {
    int first = 0;
    std::vector<float> w;
};
// Entry i covers the source range from i * n / m to (i + 1) * n / m, and its weights sum to about
// 1. From 3 to 2 pixels, entry 0 spans 0 to 1.5 and takes pixels 0 and 1 with weights 2/3 and 1/3;
// entry 1 takes pixels 1 and 2 with 1/3 and 2/3.
std::vector<Span> spans(int n, int m)
{
    std::vector<Span> out(static_cast<size_t>(m));
    double scale = double(n) / m;
    for (int i = 0; i < m; i++) {
        double a = i * scale, b = (i + 1) * scale;
        if (b - a < 1.0) {  // enlarging: the nearest source pixel
            double c = std::min(double(n - 1), std::floor((a + b) / 2));
            out[size_t(i)].first = int(c);
            out[size_t(i)].w = {1.0f};
            continue;
        }
        // Ceil minus one leaves out a pixel that merely starts at b: b = 2 ends at pixel 1. The
        // minimum guards against b rounding to just above n.
        int f = int(std::floor(a)), l = std::min(n - 1, int(std::ceil(b)) - 1);
        Span& s = out[size_t(i)];
        s.first = f;
        for (int k = f; k <= l; k++) {
            double lo = std::max(a, double(k)), hi = std::min(b, double(k + 1));
            s.w.push_back(float((hi - lo) / (b - a)));
        }
    }
    return out;
}

int resize_direct(ImgImage* img, const ImgLayout& s, int width, int height)
{
    std::vector<uint8_t> dib;
    ImgLayout d;
    int rc = same_kind(s, width, height, dib, d);
    if (rc < 0) return rc;
    int pb = pixel_bytes(s);
    if (!pb) {  // colour table: the nearest pixel keeps the table
        for (int y = 0; y < height; y++) {
            // Takes the source row under the middle of the target row, in integers: from 10 rows
            // to 4 these are 1, 3, 6 and 8. The 64-bit product keeps large sizes from overflowing.
            int sy = int((int64_t(y) * 2 + 1) * s.height / (int64_t(height) * 2));
            for (int x = 0; x < width; x++) {
                int sx = int((int64_t(x) * 2 + 1) * s.width / (int64_t(width) * 2));
                copy_pixel(s, sx, sy, d, x, y);
            }
        }
    } else {
        std::vector<Span> xs = spans(s.width, width), ys = spans(s.height, height);
        std::vector<float> acc(size_t(width) * pb);
        for (int y = 0; y < height; y++) {
            std::fill(acc.begin(), acc.end(), 0.0f);
            const Span& sy = ys[size_t(y)];
            // Adds up the source rows under this target row, narrowed by the horizontal weights
            // and scaled by the vertical one; rounding waits until the sum is complete, so errors
            // do not pile up.
            for (size_t k = 0; k < sy.w.size(); k++) {
                const uint8_t* r = s.row(sy.first + int(k));
                for (int x = 0; x < width; x++) {
                    const Span& sx = xs[size_t(x)];
                    for (int c = 0; c < pb; c++) {
                        float v = 0;
                        for (size_t j = 0; j < sx.w.size(); j++) v += sx.w[j] * r[(sx.first + int(j)) * pb + c];
                        acc[size_t(x) * pb + c] += sy.w[k] * v;
                    }
                }
            }
            uint8_t* o = d.row(y);
            for (size_t i = 0; i < acc.size(); i++) o[i] = uint8_t(std::clamp(std::lround(acc[i]), 0l, 255l));
        }
    }
    img->dib = std::move(dib);
    return 0;
}

// Walks the target and fetches the source pixel for each position. quarter is 1, 2 or 3; the odd
// ones swap width and height. With a 3 x 2 source, quarter 1 fills target (0, 0) from (2, 0), the
// top right corner, and quarter 3 from (0, 1), the bottom left.
int rotate_right_angle(ImgImage* img, const ImgLayout& s, int quarter)
{
    int w = quarter == 2 ? s.width : s.height, h = quarter == 2 ? s.height : s.width;
    std::vector<uint8_t> dib;
    ImgLayout d;
    int rc = same_kind(s, w, h, dib, d);
    if (rc < 0) return rc;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            int sx, sy;
            if (quarter == 1)
                sx = s.width - 1 - y, sy = x;  // a quarter turn counter-clockwise
            else if (quarter == 2)
                sx = s.width - 1 - x, sy = s.height - 1 - y;
            else
                sx = y, sy = s.height - 1 - x;
            copy_pixel(s, sx, sy, d, x, y);
        }
    }
    img->dib = std::move(dib);
    return 0;
}

// Turns about the centres of both images, going from the target back to the source so that no
// holes appear. The direction agrees with rotate_right_angle: positive angles turn
// counter-clockwise.
int rotate_any(ImgImage* img, const ImgLayout& s, double degrees)
{
    double a = degrees * M_PI / 180.0, c = std::cos(a), sn = std::sin(a);
    double fw = std::fabs(s.width * c) + std::fabs(s.height * sn);
    double fh = std::fabs(s.width * sn) + std::fabs(s.height * c);
    // The small deduction stops rounding noise from adding an empty column or row. 100 x 50 at 30
    // degrees needs 111.6 by 93.3, so it becomes 112 x 94.
    int w = std::max(1, int(std::ceil(fw - 1e-6))), h = std::max(1, int(std::ceil(fh - 1e-6)));
    std::vector<uint8_t> dib;
    ImgLayout d;
    int rc = same_kind(s, w, h, dib, d);
    if (rc < 0) return rc;
    int pb = pixel_bytes(s);
    uint8_t blank = s.bits == 32 ? 0 : 255;  // no ink, or white
    int blank_index = pb ? 0 : whitest(s);
    double scx = s.width / 2.0, scy = s.height / 2.0, dcx = w / 2.0, dcy = h / 2.0;
    for (int y = 0; y < h; y++) {
        uint8_t* o = d.row(y);
        for (int x = 0; x < w; x++) {
            double dx = x + 0.5 - dcx, dy = y + 0.5 - dcy;
            double sx = dx * c - dy * sn + scx, sy = dx * sn + dy * c + scy;
            int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            bool in = ix >= 0 && iy >= 0 && ix < s.width && iy < s.height;
            if (!pb) {
                // Index images take the nearest pixel, as a mix of two table indexes could name an
                // unrelated colour.
                set_index(o, x, s.bits, in ? index_at(s.row(iy), ix, s.bits) : blank_index);
                continue;
            }
            if (!in) {
                std::memset(o + size_t(x) * pb, blank, size_t(pb));
                continue;
            }
            // bilinear between the four neighbours, edges clamped
            double fx = sx - 0.5, fy = sy - 0.5;
            // Pixel centres lie at half units, hence the shift: sx = 2.75 gives fx = 2.25, a blend
            // of 3/4 of pixel 2 and 1/4 of pixel 3. At sx = 0.2, fx is negative and the clamps
            // leave pixel 0 alone.
            int x0 = std::clamp(int(std::floor(fx)), 0, s.width - 1),
                y0 = std::clamp(int(std::floor(fy)), 0, s.height - 1);
            int x1 = std::min(x0 + 1, s.width - 1), y1 = std::min(y0 + 1, s.height - 1);
            double tx = std::clamp(fx - x0, 0.0, 1.0), ty = std::clamp(fy - y0, 0.0, 1.0);
            const uint8_t *r0 = s.row(y0), *r1 = s.row(y1);
            for (int k = 0; k < pb; k++) {
                double v = (r0[x0 * pb + k] * (1 - tx) + r0[x1 * pb + k] * tx) * (1 - ty) +
                           (r1[x0 * pb + k] * (1 - tx) + r1[x1 * pb + k] * tx) * ty;
                o[size_t(x) * pb + k] = uint8_t(std::clamp(std::lround(v), 0l, 255l));
            }
        }
    }
    img->dib = std::move(dib);
    return 0;
}

// The weights add up to 1000 and the 500 rounds, so white stays 255 and pure red gives 76. The
// arguments come in the order blue, green, red, as the bytes lie in the DIB.
uint8_t luma(int b, int g, int r)
{
    return uint8_t((299 * r + 587 * g + 114 * b + 500) / 1000);
}

}  // namespace

int IMG_cmyk_to_rgb(int handle)
{
    ImgLayout s;
    ImgImage* img = image_of(handle, s);
    if (!img) return IMG_ERR_HANDLE;
    if (s.bits != 32) return IMG_ERR_ARGUMENT;
    std::vector<uint8_t> dib;
    int rc = img_new_dib(dib, s.width, s.height, 24, 0, "image", 0);
    if (rc < 0) return rc;
    ImgLayout d;
    img_layout(dib, d);
    for (int y = 0; y < s.height; y++) {
        const uint8_t* i = s.row(y);
        uint8_t* o = d.row(y);
        for (int x = 0; x < s.width; x++, i += 4, o += 3) {
            // k is the light that black lets through; full black makes all three results 0. Cyan
            // 100 with black 128 gives red (155 * 127 + 127) / 255 = 77. Source bytes run cyan,
            // magenta, yellow, black, target bytes blue, green, red.
            unsigned k = 255u - i[3];
            o[2] = uint8_t(((255u - i[0]) * k + 127) / 255);
            o[1] = uint8_t(((255u - i[1]) * k + 127) / 255);
            o[0] = uint8_t(((255u - i[2]) * k + 127) / 255);
        }
    }
    img_put_info_header(dib.data(),
                        img_make_header(s.width, s.height, 24, s.h.biXPelsPerMeter, s.h.biYPelsPerMeter, 0));
    img->dib = std::move(dib);
    return 0;
}

int IMG_resize_bitmap(int handle, int width, int height)
{
    ImgLayout s;
    ImgImage* img = image_of(handle, s);
    if (!img) return IMG_ERR_HANDLE;
    if (width < 1 || height < 1) return img_fail(IMG_ERR_ARGUMENT, "bad size %d x %d", width, height);
    if (width == s.width && height == s.height) return 0;
    int rc = resize_direct(img, s, width, height);
    // The crop rectangle counts pixels of the old size and could reach outside the new one. After
    // a failure the old image stays, and so does its crop.
    if (rc == 0) img->crop_w = img->crop_h = 0;
    return rc;
}

int IMG_rotate_bitmap(int handle, int hundredths)
{
    ImgLayout s;
    ImgImage* img = image_of(handle, s);
    if (!img) return IMG_ERR_HANDLE;
    // The remainder keeps its sign, so -9000 has to be lifted to 27000, quarter 3, while 45000
    // becomes 9000, quarter 1. Whole quarters just move pixels and avoid interpolation.
    int a = hundredths % 36000;
    if (a < 0) a += 36000;
    if (a == 0) return 0;
    int rc = a % 9000 == 0 ? rotate_right_angle(img, s, a / 9000) : rotate_any(img, s, a / 100.0);
    if (rc == 0) img->crop_w = img->crop_h = 0;
    return rc;
}

int IMG_flip_bitmapx(int handle)
{
    ImgLayout l;
    ImgImage* img = image_of(handle, l);
    if (!img) return IMG_ERR_HANDLE;
    int pb = pixel_bytes(l);
    for (int y = 0; y < l.height; y++) {
        uint8_t* r = l.row(y);
        for (int a = 0, b = l.width - 1; a < b; a++, b--) {
            if (pb) {
                for (int k = 0; k < pb; k++) std::swap(r[a * pb + k], r[b * pb + k]);
            } else {
                // Both are read before either is written, because the two pixels may share a byte.
                int va = index_at(r, a, l.bits), vb = index_at(r, b, l.bits);
                set_index(r, a, l.bits, vb);
                set_index(r, b, l.bits, va);
            }
        }
    }
    return 0;
}

int IMG_flip_bitmapy(int handle)
{
    ImgLayout l;
    ImgImage* img = image_of(handle, l);
    if (!img) return IMG_ERR_HANDLE;
    std::vector<uint8_t> tmp(l.stride);
    for (int a = 0, b = l.height - 1; a < b; a++, b--) {
        std::memcpy(tmp.data(), l.row(a), l.stride);
        std::memcpy(l.row(a), l.row(b), l.stride);
        std::memcpy(l.row(b), tmp.data(), l.stride);
    }
    return 0;
}

namespace {

// Replaces the image by an 8-bit grey image of the same size whose pixel
// x of row y is grey(row, x) of the old one.
template <class Grey>
int to_grey(ImgImage* img, const ImgLayout& s, Grey grey)
{
    std::vector<uint8_t> dib;
    int rc = img_new_dib(dib, s.width, s.height, 8, 256, "image", 0);
    if (rc < 0) return rc;
    ImgLayout d;
    img_layout(dib, d);
    img_grey_table(d);
    for (int y = 0; y < s.height; y++) {
        const uint8_t* i = s.row(y);
        uint8_t* o = d.row(y);
        for (int x = 0; x < s.width; x++) o[x] = grey(i, x);
    }
    img_put_info_header(dib.data(),
                        img_make_header(s.width, s.height, 8, s.h.biXPelsPerMeter, s.h.biYPelsPerMeter, 256));
    // The callback reads the old rows, and perhaps the old table, so the old DIB may go only after
    // its last call.
    img->dib = std::move(dib);
    return 0;
}

}  // namespace

int IMG_color_gray(int handle)
{
    ImgLayout s;
    ImgImage* img = image_of(handle, s);
    if (!img) return IMG_ERR_HANDLE;
    if (s.bits == 32) {
        int rc = IMG_cmyk_to_rgb(handle);
        if (rc < 0) return rc;
        // The conversion replaced the DIB, so the old layout no longer holds and is taken again;
        // img still names the same record.
        image_of(handle, s);
    }
    return to_grey(img, s, [&](const uint8_t* i, int x) {
        if (s.bits == 24) return luma(i[3 * x], i[3 * x + 1], i[3 * x + 2]);
        const uint8_t* e = s.table + 4 * index_at(i, x, s.bits);
        return luma(e[0], e[1], e[2]);
    });
}

int IMG_nibbles_to_grey(int handle)
{
    ImgLayout s;
    ImgImage* img = image_of(handle, s);
    if (!img) return IMG_ERR_HANDLE;
    if (s.bits != 4) return img_fail(IMG_ERR_ARGUMENT, "not a 4-bit image");
    return to_grey(img, s, [](const uint8_t* i, int x) { return uint8_t(index_at(i, x, 4) << 4); });
}

int IMG_bilevel_to_grey(int handle)
{
    ImgLayout s;
    ImgImage* img = image_of(handle, s);
    if (!img) return IMG_ERR_HANDLE;
    if (s.bits != 1) return img_fail(IMG_ERR_ARGUMENT, "not a 1-bit image");
    // These levels stand for entries the table lacks. An entry that is present snaps to black or
    // white by its brightness, so an image whose index 0 is white keeps its look.
    uint8_t level[2] = {0, 255};
    for (int k = 0; k < 2 && k < s.colours; k++) {
        const uint8_t* e = s.table + 4 * k;
        level[k] = luma(e[0], e[1], e[2]) < 128 ? 0 : 255;
    }
    return to_grey(img, s, [&](const uint8_t* i, int x) { return level[index_at(i, x, 1)]; });
}

int IMG_is_grey(int handle)
{
    ImgLayout s;
    if (!image_of(handle, s)) return IMG_ERR_HANDLE;
    if (s.bits != 8) return 0;
    for (int k = 0; k < s.colours; k++) {
        const uint8_t* e = s.table + 4 * k;
        // Grey colours alone are not enough: entry k must be exactly k, so that a pixel byte is
        // its own grey level.
        if (e[0] != k || e[1] != k || e[2] != k) return 0;
    }
    return 1;
}

int IMG_set_lut(int handle, int channel, int level)
{
    ImgLayout l;
    ImgImage* img = image_of(handle, l);
    if (!img) return IMG_ERR_HANDLE;
    if (channel != 0 || level < 0 || level > 255) return IMG_ERR_ARGUMENT;
    uint8_t map[256];
    // Squeezes 0..255 into level..255: with level 100, 0 becomes 100, 128 becomes 177 and 255
    // stays. Level 0 changes nothing. A second call works on the result of the first.
    for (int v = 0; v < 256; v++) map[v] = uint8_t(level + v * (255 - level) / 255);
    if (l.bits <= 8) {
        // Pixels keep their indexes and just the table changes, so a grey ramp lightened with a
        // level above 0 no longer passes IMG_is_grey.
        for (int i = 0; i < l.colours; i++)
            for (int k = 0; k < 3; k++) l.table[4 * i + k] = map[l.table[4 * i + k]];
    } else if (l.bits == 24) {
        for (int y = 0; y < l.height; y++) {
            uint8_t* r = l.row(y);
            for (int x = 0; x < 3 * l.width; x++) r[x] = map[r[x]];
        }
    } else {  // CMYK: less ink
        for (int y = 0; y < l.height; y++) {
            uint8_t* r = l.row(y);
            // Ink runs opposite to light, so the map is applied to its complement: with level 100,
            // ink 255 drops to 155 and ink 0 stays 0.
            for (int x = 0; x < 4 * l.width; x++) r[x] = uint8_t(255 - map[255 - r[x]]);
        }
    }
    return 0;
}

int IMG_set_croprect(int handle, int x, int y, int width, int height)
{
    ImgLayout l;
    ImgImage* img = image_of(handle, l);
    if (!img) return IMG_ERR_HANDLE;
    if (width <= 0 || height <= 0) {
        img->crop_x = img->crop_y = img->crop_w = img->crop_h = 0;
        return 0;
    }
    int x0 = std::clamp(x, 0, l.width), y0 = std::clamp(y, 0, l.height);
    // The sum is made in 64 bits, since x + width may overflow an int. In an image 100 wide, x =
    // -10 with width 50 leaves columns 0 to 39.
    int x1 = std::clamp(int(std::min<int64_t>(int64_t(x) + width, l.width)), 0, l.width);
    int y1 = std::clamp(int(std::min<int64_t>(int64_t(y) + height, l.height)), 0, l.height);
    // A rectangle wholly outside the image is refused and the former crop stays in force.
    if (x1 <= x0 || y1 <= y0) return IMG_ERR_ARGUMENT;
    img->crop_x = x0, img->crop_y = y0, img->crop_w = x1 - x0, img->crop_h = y1 - y0;
    return 0;
}

int IMGLOW_set_rop(int handle, uint32_t rop)
{
    ImgImage* img = img_get(handle);
    if (!img) return IMG_ERR_HANDLE;
    img->rop = rop ? rop : IMG_ROP_SRCCOPY;
    return 0;
}
