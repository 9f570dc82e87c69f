// The thumbnail: fitting, scaling, the white square and the PNG form.
#include "prevhandler/prevthumb.h"

#include <algorithm>
#include <csetjmp>
#include <new>
#include <png.h>

namespace {

// Pixels left free on every side of the target.
constexpr int32_t INSET = 2;

// The mean of the source pixels [x0, x1) x [y0, y1) into px.
void box_mean(const PrevImage& src, int64_t x0, int64_t x1, int64_t y0, int64_t y1, uint8_t* px)
{
    // Sums are indexed straight from the picture's vector, so the caller has to keep the box
    // inside the picture and the vector large enough; prev_draw_fitted checks the vector's size
    // and takes the box from span.
    uint64_t sum[3] = {0, 0, 0};
    for (int64_t y = y0; y < y1; ++y) {
        const uint8_t* p = &src.rgb[(size_t(y) * size_t(src.width) + size_t(x0)) * 3];
        for (int64_t x = x0; x < x1; ++x, p += 3) {
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
        }
    }
    const uint64_t n = uint64_t((x1 - x0) * (y1 - y0));
    // Adding half of n rounds to the nearest value instead of down: a sum of 5 over 2 pixels gives
    // (5 + 1) / 2 = 3. The result cannot pass 255, and n is at least 1 because span never gives an
    // empty range.
    for (int c = 0; c < 3; ++c) px[c] = uint8_t((sum[c] + n / 2) / n);
}

// The source span [first, last) of destination pixel i of n over m source
// pixels: at least one pixel.
void span(int64_t i, int64_t n, int64_t m, int64_t* first, int64_t* last)
{
    *first = i * m / n;
    *last = std::max(*first + 1, (i + 1) * m / n);
}

struct PngSink {
    std::vector<uint8_t>* out;
    bool failed;
};

// An exception must not travel through libpng's C frames, so a failed insert is turned into
// png_error, which jumps to the setjmp in prev_png_encode and does not return here.
void png_sink_write(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    try {
        sink->out->insert(sink->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        sink->failed = true;
        png_error(png, "no memory");
    }
}

// Nothing is buffered in the sink. The empty function is still needed, since libpng given a null
// flush falls back to one that takes the io pointer for a FILE.
void png_sink_flush(png_structp) {}

}  // namespace

// A picture of 500 x 250 in a target of 256 x 256 has a room of 252 x 252. As 252 * 500 is not
// below 252 * 250, the width is the tight side: dw = 252 and dh = 250 * 252 / 500 = 126.
PrevFit prev_fit(int32_t picture_width, int32_t picture_height, int32_t target_width, int32_t target_height)
{
    PrevFit fit;
    const int64_t bw = picture_width, bh = picture_height;
    const int64_t iw = int64_t(target_width) - 2 * INSET, ih = int64_t(target_height) - 2 * INSET;
    if (bw < 1 || bh < 1 || iw < 1 || ih < 1) return fit;
    // The smaller scale, compared without division: ih / bh < iw / bw.
    int64_t dw, dh;
    if (ih * bw < iw * bh) {
        dh = ih;
        dw = bw * ih / bh;
    } else {
        dw = iw;
        dh = bh * iw / bw;
    }
    // A very flat picture can lose a side to truncation: 1000 x 1 in a room of 252 gives dh = 252
    // / 1000 = 0. The default fit with width 0 then tells prev_draw_fitted to draw nothing.
    if (dw < 1 || dh < 1) return fit;
    fit.width = int32_t(dw);
    fit.height = int32_t(dh);
    fit.left = int32_t(std::max<int64_t>(0, (iw - dw) / 2));
    fit.top = int32_t(std::max<int64_t>(0, (ih - dh) / 2));
    return fit;
}

// The target's rgb must already hold its width x height x 3 bytes, as prev_thumbnail arranges;
// just the picture's buffer is checked here.
void prev_draw_fitted(const PrevImage& picture, const PrevFit& fit, PrevImage* target)
{
    if (!target || fit.width < 1 || fit.height < 1 || picture.width < 1 || picture.height < 1) return;
    if (picture.rgb.size() < size_t(picture.width) * size_t(picture.height) * 3) return;
    for (int32_t y = 0; y < fit.height; ++y) {
        const int64_t ty = int64_t(fit.top) + y;
        // Clipping skips pixels without changing the spans, so a rectangle reaching over the edge
        // is cut off, not squeezed.
        if (ty < 0 || ty >= target->height) continue;
        int64_t y0, y1;
        // Shrinking 5 rows to 2 gives the spans [0, 2) and [2, 5), without gap or overlap. Growing
        // 2 rows to 5 gives single rows 0, 0, 0, 1, 1.
        span(y, fit.height, picture.height, &y0, &y1);
        for (int32_t x = 0; x < fit.width; ++x) {
            const int64_t tx = int64_t(fit.left) + x;
            if (tx < 0 || tx >= target->width) continue;
            int64_t x0, x1;
            span(x, fit.width, picture.width, &x0, &x1);
            box_mean(picture, x0, x1, y0, y1, &target->rgb[(size_t(ty) * size_t(target->width) + size_t(tx)) * 3]);
        }
    }
}

bool prev_thumbnail(const PrevImage* preview, int32_t size, PrevImage* out)
{
    if (!out || size < 1 || size > PREV_MAX_THUMBNAIL) return false;
    try {
        // White goes in first because drawing touches just the fitted rectangle; a preview that
        // cannot be drawn therefore still yields a white square and true.
        out->rgb.assign(size_t(size) * size_t(size) * 3, 0xFF);
    } catch (const std::bad_alloc&) {
        return false;
    }
    out->width = out->height = size;
    if (preview) prev_draw_fitted(*preview, prev_fit(preview->width, preview->height, size, size), out);
    return true;
}

bool prev_png_encode(const PrevImage& picture, std::vector<uint8_t>* out)
{
    if (!out || picture.width < 1 || picture.height < 1 ||
        picture.rgb.size() < size_t(picture.width) * size_t(picture.height) * 3)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is also null when png could not be made, so one test covers both failures.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    PngSink sink{out, false};
    // libpng reports errors by jumping back here, so this stands before the calls that write.
    // Bytes appended before an error stay in out.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, png_sink_write, png_sink_flush);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < picture.height; ++y)
        png_write_row(png, &picture.rgb[size_t(y) * size_t(picture.width) * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return !sink.failed;
}
