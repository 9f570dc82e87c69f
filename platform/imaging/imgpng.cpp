// PNG files through libpng: palette images of up to 8 bits and grey images
// keep a colour table (1 bit as 1 bit, else 8 bits); colour images become
// 24 bits; transparency is laid over white. 16-bit samples are cut to 8.
#include "platform/imaging/imgint.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
    const char* name;
    char message[200];
    int height = 0;  // rows of the image, for the status steps
};

void read_cb(png_structp png, png_bytep out, png_size_t n)
{
    auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
    if (n > s->size - s->pos) png_error(png, "the file is cut short");
    std::memcpy(out, s->data + s->pos, n);
    s->pos += n;
}

// After every row (of every pass of an interlaced file): the status step.
void row_cb(png_structp png, png_uint_32, int)
{
    auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
    if (!img_status(s->height)) png_error(png, "stopped");
}

void error_cb(png_structp png, png_const_charp msg)
{
    auto* s = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(s->message, sizeof s->message, "%s", msg);
    png_longjmp(png, 1);
}

void warning_cb(png_structp, png_const_charp) {}

int dpi_of(png_structp png, png_infop info, bool x)
{
    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    if (!png_get_pHYs(png, info, &rx, &ry, &unit) || unit != PNG_RESOLUTION_METER) return 0;
    png_uint_32 v = x ? rx : ry;
    return v > 0x7FFFFFFF ? 0 : img_dpm_to_dpi(int32_t(v));
}

// The reading, inside the libpng error frame. Nothing here may own memory
// that a longjmp would leak: the DIB lives in the caller.
// Buffers of the reading, owned outside the libpng error frame.
struct PngRows {
    std::vector<png_bytep> rows;
    std::vector<uint8_t> wide;
};

// The side data of a PNG file (texts, profiles, private chunks) is never
// shown, so libpng passes over it without reading it into memory: a small
// file whose text chunk claims gigabytes costs nothing. Only the chunks the
// picture needs are read (header, palette, transparency, resolution, data),
// and what libpng may still keep is bounded.
constexpr png_alloc_size_t PNG_CHUNK_MAX = 8u << 20;
constexpr png_uint_32 PNG_KEPT_CHUNKS_MAX = 64;

void limit_png(png_structp png)
{
    png_set_user_limits(png, 0x7FFFFFFF / 4, 0x7FFFFFFF / 4);
    png_set_chunk_malloc_max(png, PNG_CHUNK_MAX);
    png_set_chunk_cache_max(png, PNG_KEPT_CHUNKS_MAX);
    // every ancillary chunk libpng knows, and every unknown chunk, is
    // skipped; then the resolution is read again
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte wanted[] = {'p', 'H', 'Y', 's', '\0'};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, wanted, 1);
}

int read_png(png_structp png, png_infop info, PngSource& src, std::vector<uint8_t>& dib, PngRows& buf, bool header_only,
             BmpInfoHeader& head)
{
    png_set_read_fn(png, &src, read_cb);
    limit_png(png);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || trns;
    bool grey = (type & PNG_COLOR_MASK_COLOR) == 0;
    bool palette = type == PNG_COLOR_TYPE_PALETTE;
    int out_bits = alpha ? 24 : palette ? (depth == 1 ? 1 : 8) : grey ? (depth == 1 ? 1 : 8) : 24;
    int entries = out_bits <= 8 ? 1 << out_bits : 0;
    if (header_only) {
        head = img_make_header(int(w), int(h), out_bits, dpi_of(png, info, true), dpi_of(png, info, false), entries);
        return 0;
    }
    int rc = img_new_dib(dib, int(w), int(h), out_bits, entries, src.name, src.size);
    if (rc < 0) return rc;
    ImgLayout l;
    img_layout(dib, l);

    if (depth == 16) png_set_strip_16(png);
    if (out_bits == 24) {
        png_set_expand(png);  // palette and tRNS to RGB(A), low grey depths to 8
        if (grey) png_set_gray_to_rgb(png);
        if (!alpha) png_set_bgr(png);
    } else if (grey && depth != 1) {
        png_set_expand_gray_1_2_4_to_8(png);
    } else if (palette && depth < 8 && depth != 1) {
        png_set_packing(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    size_t rowbytes = png_get_rowbytes(png, info);
    if (out_bits <= 8) {
        if (palette) {
            png_colorp pal = nullptr;
            int n = 0;
            png_get_PLTE(png, info, &pal, &n);
            for (int i = 0; i < n && i < entries; i++) {
                l.table[4 * i] = pal[i].blue;
                l.table[4 * i + 1] = pal[i].green;
                l.table[4 * i + 2] = pal[i].red;
            }
        } else {
            img_grey_table(l);
        }
    }
    if (rowbytes > l.stride && out_bits != 24) png_error(png, "unexpected row size");
    // Rows go straight into the DIB (24-bit rows with alpha are laid over
    // white in place afterwards, so they need room for 4 bytes a pixel).
    std::vector<png_bytep>& rows = buf.rows;
    std::vector<uint8_t>& wide = buf.wide;
    rows.assign(h, nullptr);
    if (rowbytes > l.stride) {
        wide.assign(rowbytes * size_t(h), 0);
        for (png_uint_32 y = 0; y < h; y++) rows[y] = wide.data() + rowbytes * y;
    } else {
        for (png_uint_32 y = 0; y < h; y++) rows[y] = l.row(int(y));
    }
    src.height = int(h);
    png_set_read_status_fn(png, row_cb);
    png_read_image(png, rows.data());
    if (!wide.empty()) {
        int channels = int(rowbytes / w);  // 4 with alpha
        for (png_uint_32 y = 0; y < h; y++) {
            const uint8_t* s = rows[y];
            uint8_t* d = l.row(int(y));
            for (png_uint_32 x = 0; x < w; x++, s += channels) {
                unsigned a = channels == 4 ? s[3] : 255;
                d[3 * x] = img_over_white(s[2], a);
                d[3 * x + 1] = img_over_white(s[1], a);
                d[3 * x + 2] = img_over_white(s[0], a);
            }
        }
    }
    BmpInfoHeader nh =
        img_make_header(int(w), int(h), out_bits, dpi_of(png, info, true), dpi_of(png, info, false), entries);
    img_put_info_header(dib.data(), nh);
    return 0;
}

}  // namespace

int img_read_png(const uint8_t* d, size_t n, const char* name, std::vector<uint8_t>& dib, bool header_only,
                 BmpInfoHeader& head)
{
    PngSource src{d, n, 0, name, {0}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, error_cb, warning_cb);
    if (!png) return img_fail(IMG_ERR_MEMORY, "%s: no memory for the PNG reader", name);
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return img_fail(IMG_ERR_MEMORY, "%s: no memory for the PNG reader", name);
    }
    int rc;
    PngRows buf;
    if (setjmp(png_jmpbuf(png))) {
        rc = img_fail(IMG_ERR_CORRUPT, "%s: damaged PNG file (%s)", name, src.message);
        dib.clear();
    } else {
        rc = read_png(png, info, src, dib, buf, header_only, head);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return rc;
}
