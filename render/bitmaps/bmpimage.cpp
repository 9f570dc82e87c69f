/*
 * Puts the imaging kit's calls behind handle-based operations with simple result codes, and moves
 * images between files, memory and palettes. No image state is kept here: header fields are read
 * afresh from the kit's DIB through header_of. The size calculations build on one another, from
 * bmp_stride to bmp_dib_size to the reading and writing of BMP images inside other files.
 * Functions that make a new image leave the source alone and hand the new handle to the caller,
 * while turning, greying and setting a resolution work on the given image.
 */
#include "render/bitmaps/bmpimage.h"

#include "core/log.h"
#include "core/sysutil.h"
#include "platform/os/bytes.h"
#include "platform/toolkit/xvt.h"
#include "render/bitmaps/bmppreview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Room the kit may use beyond the DIB size when it saves into memory.
constexpr size_t SAVE_SLACK = 50000;

// The literal must fit the fixed size with its closing zero or it will not compile, so the copy
// given out is terminated. A longer filter needs a larger BMP_FILE_FILTER_SIZE, and with it larger
// buffers at the callers.
const char FILE_FILTER[BMP_FILE_FILTER_SIZE] =
    "TIFF-Files (*.TIF)|*.tif| JPG-Files (*.JPG)|*.jpg|BMP-Files (*.BMP)|*.bmp|PHOTOSHOP-Files "
    "(*.PSD)|*.PSD|GIF-Files (*.GIF)|*.gif|PNG-Files (*.PNG)|*.png";

// Fills the caller's record and returns its address, or returns null and leaves the record
// untouched. The pointer is valid only as long as that record.
const BmpInfoHeader* header_of(ImageHandle image, BmpInfoHeader& h)
{
    const uint8_t* dib = IMG_bitmap_info(image, nullptr, nullptr, nullptr);
    if (!dib) return nullptr;
    h = img_get_info_header(dib);
    return &h;
}

// Reduces a freshly decoded image towards the preview size limit.
void reduce_to_preview(ImageHandle image)
{
    BmpInfoHeader h;
    if (!header_of(image, h)) return;
    // At least 1, so the division below never meets a zero limit.
    double limit = double(std::max<int64_t>(1, bmp_preview_size_limit()));
    // The root is taken because the factor divides both sides. A 3000 x 1000 image of 9,000,000
    // bytes against a limit of 1,000,000 gives 3 + 1 = 4 and becomes 750 x 250. A size field of 0
    // gives exactly 1 and leaves the image alone.
    double f = std::sqrt(double(uint32_t(h.biSizeImage)) / limit) + 1.0;
    if (!(f > 1.0)) return;
    int w = std::max(1, int(h.biWidth / f)), ht = std::max(1, int(h.biHeight / f));
    IMG_resize_bitmap(image, w, ht);
}

}  // namespace

ImageHandle bmp_load(const FILE_SPEC* fs, int flags)
{
    const std::string path = sys_spec_path(fs);
    if (path.empty()) return IMG_ERR_ARGUMENT;
    ImageHandle image = IMG_decompress_bitmap(path.c_str());
    if (image < 0) {
        log_printf("bmp_load: %s", IMG_last_error());
        return image;
    }
    if (!(flags & BMP_LOAD_KEEP_CMYK) && bmp_bits(image) == 32) {
        ImageHandle rgb = bmp_cmyk_to_rgb(image);
        // The CMYK original is released before the result is tested, so the failure path does not
        // leak it.
        IMG_delete_bitmap(image);
        if (rgb < 0) {
            log_printf("bmp_load: %s: the CMYK image could not be converted", path.c_str());
            return IMG_ERR_MEMORY;
        }
        image = rgb;
    }
    // Comes after the conversion, so the size is judged on the RGB image.
    if (flags & BMP_LOAD_PREVIEW) reduce_to_preview(image);
    return image;
}

int bmp_free(ImageHandle image)
{
    // Any negative value is accepted, so a failure code from a load can be passed in as well.
    if (image >= 0) IMG_delete_bitmap(image);
    return 0;
}

int bmp_get_info(ImageHandle image, BmpInfoHeader* out)
{
    if (image < 0) return -10;
    if (!out) return -20;
    BmpInfoHeader h;
    if (!header_of(image, h)) return -30;
    // Asking for the header can therefore change the image. The vertical resolution is passed as
    // 0, which leaves it as it was.
    if (h.biXPelsPerMeter == 0) {
        IMG_set_resolution(image, BMP_DEFAULT_DPI, 0);
        h.biXPelsPerMeter = BMP_DEFAULT_DPI;
    }
    *out = h;
    return 0;
}

int bmp_file_info(const FILE_SPEC* fs, BmpInfoHeader* out)
{
    if (!out) return -10;
    const std::string path = sys_spec_path(fs);
    if (path.empty()) return -30;
    BmpInfoHeader h;
    if (IMGLOW_get_fileinfo(path.c_str(), &h) < 0) {
        log_printf("bmp_file_info: %s", IMG_last_error());
        return -30;
    }
    // Only the returned record gets the default; the file is not changed.
    if (h.biXPelsPerMeter == 0) h.biXPelsPerMeter = BMP_DEFAULT_DPI;
    *out = h;
    return 0;
}

int bmp_bits(ImageHandle image)
{
    int bits = 0;
    if (image < 0 || !IMG_bitmap_info(image, nullptr, nullptr, &bits)) return -1;
    return bits;
}

int bmp_resolution(ImageHandle image)
{
    BmpInfoHeader h;
    if (image < 0 || !header_of(image, h) || h.biXPelsPerMeter <= 0) return BMP_DEFAULT_DPI;
    return h.biXPelsPerMeter;
}

int bmp_resolution_y(ImageHandle image)
{
    BmpInfoHeader h;
    if (image < 0 || !header_of(image, h) || h.biYPelsPerMeter <= 0) return BMP_DEFAULT_DPI;
    return h.biYPelsPerMeter;
}

int bmp_set_resolution(ImageHandle image, int x_dpi, int y_dpi)
{
    if (image < 0 || IMG_set_resolution(image, x_dpi, y_dpi) < 0) return -10;
    return 0;
}

int bmp_row_bytes(ImageHandle image)
{
    BmpInfoHeader h;
    if (image < 0 || !header_of(image, h)) return -1;
    return bmp_stride(h.biWidth, h.biBitCount);
}

int bmp_stride(int width, int bits)
{
    // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, which take 32 bytes.
    return int(img_row_stride(width, bits));
}

int64_t bmp_dib_size(ImageHandle image)
{
    BmpInfoHeader h;
    if (image < 0 || !header_of(image, h)) return 0;
    // The 54 bytes are the 14-byte file header and the 40-byte information header. An 8-bit image
    // of 100 x 50 gives 5000 + 54 + 1024 = 6078.
    int64_t size = int64_t(bmp_stride(h.biWidth, h.biBitCount)) * h.biHeight + 54;
    // The table is counted at its full length, even when the header names fewer colours.
    if (h.biBitCount < 24) size += 4 * (int64_t(1) << h.biBitCount);
    return size;
}

ImageHandle bmp_copy(ImageHandle image)
{
    if (image < 0) return -1;
    const uint8_t* dib = IMG_bitmap_info(image, nullptr, nullptr, nullptr);
    size_t n = IMG_dib_length(image);
    if (!dib || n == 0) return -1;
    ImageHandle copy = IMG_create_handle(dib, n);
    return copy < 0 ? -1 : copy;
}

ImageHandle bmp_cmyk_to_rgb(ImageHandle image)
{
    if (bmp_bits(image) != 32) return -1;
    ImageHandle copy = bmp_copy(image);
    if (copy < 0) return -1;
    // The conversion works in place, so it is done on a copy, which is deleted again if it fails.
    if (IMG_cmyk_to_rgb(copy) < 0) {
        IMG_delete_bitmap(copy);
        return -1;
    }
    return copy;
}

ImageHandle bmp_create_blank(int width, int height, int bits)
{
    if (bits <= 0 || bmp_stride(width, bits) <= 0 || height <= 0) return -1;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return -1;
    const BmpInfoHeader h = img_make_header(width, height, bits, 0, 0, bits < 24 ? 256 : 0);
    uint8_t table[4 * 256] = {};
    int entries = bits < 24 ? 1 << bits : 0;
    for (int i = 0; i < entries; i++) {
        // Spreads the greys evenly: with 4 bits the step is 17, from 0 to 255. There are at least
        // two entries here, so the divisor is never 0.
        uint8_t v = uint8_t(i * 255 / (entries - 1));
        table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = v;
    }
    // Filling with FF sets every index to the last table entry, which is white, and makes 24-bit
    // pixels white too.
    ImageHandle image = IMG_create_image(h, table, entries, bits < 32 ? 0xFF : 0);
    return image < 0 ? -1 : image;
}

ImageHandle bmp_from_ddb(cairo_surface_t* bitmap)
{
    if (!bitmap) return -1;
    ImageHandle image = IMG_create_handle_surface(bitmap);
    return image < 0 ? -1 : image;
}

ImageHandle bmp_rotate(ImageHandle image, double degrees)
{
    if (image < 0) return image;
    if (!std::isfinite(degrees)) return image;
    // The remainder by a multiple of 360 keeps the direction but makes the value small enough for
    // an int and for the loops below. -90.7 becomes -90 and then 270; 720 ends as 360, not 0.
    double whole = std::trunc(std::fmod(degrees, 360.0 * 1000));
    int angle = int(whole);
    while (angle < 0) angle += 360;
    while (angle > 360) angle -= 360;
    IMG_rotate_bitmap(image, angle * 100);
    return image;
}

ImageHandle bmp_make_grey(ImageHandle image, int percent)
{
    if (image < 0) return image;
    IMG_color_gray(image);
    // The percentage is scaled in whole numbers, so 50 gives 63 and 100 gives 127.
    IMG_set_lut(image, 0, percent * 127 / 100);
    return image;
}

int bmp_get_palette(ImageHandle image, uint8_t* rgb)
{
    if (image < 0) return -10;
    BmpInfoHeader h;
    if (!rgb || !header_of(image, h)) return -20;
    std::vector<uint8_t> table(1024);
    int used = IMGLOW_get_palette(image, table.data());
    if (used < 0) return -10;
    // The caller's buffer is left untouched here although the answer is 0.
    if (h.biClrUsed == 0 || h.biClrUsed > 256) return 0;
    for (int i = 0; i < used; i++) {
        // The kit's entries are four bytes in the order blue, green, red, spare; the spare byte is
        // dropped.
        rgb[3 * i] = table[4 * i + 2];
        rgb[3 * i + 1] = table[4 * i + 1];
        rgb[3 * i + 2] = table[4 * i];
    }
    return 0;
}

int bmp_get_row(ImageHandle image, int row, uint8_t* buffer, int length)
{
    if (image < 0 || !buffer) return -10;
    // With a null buffer the kit only reports the length. The caller's buffer must then hold a
    // whole row, since its size is not known here.
    if (length < 1) length = IMGLOW_get_raster(image, row, nullptr, -1);
    if (length < 1) return -10;
    int n = IMGLOW_get_raster(image, row, buffer, length);
    return n < 0 ? -10 : n;
}

BmpPalette* bmp_create_palette(const uint8_t* dib, int count)
{
    auto* pal = new (std::nothrow) BmpPalette{};
    if (!pal) return nullptr;
    pal->version = 0x300;
    if (count > 0 && dib) {
        count = std::min(count, 256);
        // A DIB header starts with its own size, so the table is found behind headers of any
        // length.
        const uint8_t* table = dib + get_le32(dib);
        pal->count = uint16_t(count);
        for (int i = 0; i < count; i++) {
            pal->entry[i].red = table[4 * i + 2];
            pal->entry[i].green = table[4 * i + 1];
            pal->entry[i].blue = table[4 * i];
        }
        return pal;
    }
    // Also used when a count comes without a DIB. Red and green take eight levels in steps of 32
    // and blue four in steps of 64: entry 75 is 96, 32, 64.
    pal->count = 256;
    for (int i = 0; i < 256; i++) {
        pal->entry[i].red = uint8_t((i % 8) * 32);
        pal->entry[i].green = uint8_t(((i / 8) % 8) * 32);
        pal->entry[i].blue = uint8_t((i / 64) * 64);
    }
    return pal;
}

void bmp_free_palette(BmpPalette* palette)
{
    delete palette;
}

int bmp_dib_colour_count(const uint8_t* dib)
{
    if (!dib) return 0;
    BmpInfoHeader h = img_get_info_header(dib);
    if (h.biClrUsed) return int(std::min<uint32_t>(h.biClrUsed, 0x7FFFFFFF));
    if (h.biBitCount < 24) return h.biBitCount > 16 ? 0 : 1 << h.biBitCount;
    return 0;
}

int bmp_write_dib(FILE* f, ImageHandle image)
{
    if (image < 0 || !f) return 0;
    int64_t size = bmp_dib_size(image);
    if (size <= 0) return 0;
    std::vector<uint8_t> buffer;
    try {
        // The zero fill matters because a fixed number of bytes is written, whatever length the
        // kit reports as saved.
        buffer.assign(size_t(size) + SAVE_SLACK, 0);
    } catch (const std::bad_alloc&) {
        log_printf("pBuffer4Image not allocated");
        return -10;
    }
    ImageHandle rgb = bmp_bits(image) == 32 ? bmp_cmyk_to_rgb(image) : -1;
    int saved = IMG_save_bitmap_mem(rgb >= 0 ? rgb : image, buffer.data(), buffer.size(), 1);
    if (rgb >= 0) bmp_free(rgb);
    if (saved <= 0) {
        log_printf("Could not write DIB, reason: %d", saved);
        return -30;
    }
    // Flushing here brings out errors that buffering would otherwise hide until later.
    if (std::fwrite(buffer.data(), 1, size_t(size), f) != size_t(size) || std::fflush(f) != 0) {
        log_printf("Could not write DIB, reason: %s", "write failed");
        return -20;
    }
    return 0;
}

ImageHandle bmp_read_dib(FILE* f)
{
    if (!f) return -1;
    FileReader in(f);
    uint64_t start = in.position();
    uint8_t head[IMG_FILE_HEADER_SIZE + IMG_INFO_HEADER_SIZE];
    if (!in.bytes(head, IMG_FILE_HEADER_SIZE) || head[0] != 'B' || head[1] != 'M') return -1;
    if (!in.bytes(head + IMG_FILE_HEADER_SIZE, IMG_INFO_HEADER_SIZE)) return -1;
    BmpInfoHeader h = img_get_info_header(head + IMG_FILE_HEADER_SIZE);
    if (h.biSize != 40 || h.biCompression != 0) return -1;
    int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return -1;
    // Widened before the sign is dropped, since the smallest 32-bit value has no positive
    // counterpart.
    int64_t height = std::abs(int64_t(h.biHeight));
    uint32_t stride = img_row_stride(h.biWidth, bits);
    if (stride == 0 || height == 0) return -1;
    uint64_t image = uint64_t(stride) * uint64_t(height);
    // Below 16 bits, a colour count of 0 stands for a full table, 256 entries at 8 bits.
    uint64_t colours = h.biClrUsed == 0 && bits < 16 ? uint64_t(1) << bits : h.biClrUsed;
    if (colours > 256) colours = 0;
    uint64_t block = image + 40 + 4 * colours + 14;
    // The 54 header bytes are already read, so they are added back to what remains before
    // comparing with the whole block.
    if (image > IMG_get_decode_limit() || block > in.remaining() + 54) return -1;
    std::vector<uint8_t> data;
    try {
        data.resize(size_t(block));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Goes back to the start because the decoder needs the headers together with the pixels.
    if (!in.seek(start) || !in.bytes(data.data(), data.size())) return -1;
    ImageHandle result = IMG_decompress_bitmap_mem(data.data(), data.size());
    uint64_t next = start + block;
    if (result >= 0) {
        // After a successful decode the step comes from the new image's own size; after a failed
        // one, from the header's figures.
        next = start + uint64_t(bmp_dib_size(result));
    } else {
        log_printf("bmp_read_dib: %s", IMG_last_error());
        result = -1;
    }
    std::fseek(f, long(next), SEEK_SET);
    return result;
}

int bmp_file_filter(char* buffer)
{
    if (buffer) std::memcpy(buffer, FILE_FILTER, BMP_FILE_FILTER_SIZE);
    return 0;
}
