// Saving images as files of the common formats: JPEG, PNG, TIFF (plain and
// LZW), GIF (8 bits with the image's colour table, or a fixed table for
// true colour), Photoshop PSD (our own writer: uncompressed RGB) and PDF
// (through cairo: one page carrying the image).
#include "platform/imaging/imgint.h"
#include "platform/os/osfile.h"

#include <cairo-pdf.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

// The kit-wide settings of the writers.
struct SaveSettings {
    // Scale of 1 to 100, as libjpeg takes it; IMGLOW_set_comp_quality clamps to that range.
    int jpeg_quality = 75;
    double pdf_width = 0, pdf_height = 0;  // points; 0: the image's pixels as points
};
// Shared by every save: the two setters below change it, save_jpeg and save_pdf read it, and a
// value stays in force for later saves until it is set again.
SaveSettings g_save;

// Row y (from the top) as red, green, blue bytes.
void rgb_row(const ImgLayout& l, int y, uint8_t* out)
{
    const uint8_t* in = l.row(y);
    for (int x = 0; x < l.width; x++) {
        uint8_t b, g, r;
        if (l.bits == 24) {
            // The DIB holds a 24-bit pixel as blue, green, red; the line after the branches turns
            // the order round.
            b = in[3 * x], g = in[3 * x + 1], r = in[3 * x + 2];
        } else {
            // Pixels are packed from the high bits of each byte down. At 4 bits, x = 0 gives shift
            // 4 (high half) and x = 1 gives shift 0 (low half); at 8 bits the shift is 0 for every
            // x.
            const int shift = 8 - l.bits - (x * l.bits) % 8;
            int index = (in[x * l.bits / 8] >> shift) & ((1 << l.bits) - 1);
            // A pixel may name a colour past the end of a short table; it then takes the last
            // entry. With a count of 0 this yields -1, which the max below lifts back to 0.
            if (index >= l.colours) index = l.colours - 1;
            const uint8_t* e = l.table + 4 * std::max(index, 0);
            b = e[0], g = e[1], r = e[2];
        }
        out[3 * x] = r, out[3 * x + 1] = g, out[3 * x + 2] = b;
    }
}

// The whole image as top-down RGB.
bool rgb_pixels(const ImgLayout& l, std::vector<uint8_t>& out)
{
    // Running out of memory becomes a plain false, which save_psd turns into IMG_ERR_MEMORY.
    try {
        out.resize(size_t(l.width) * 3 * size_t(l.height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Rows are packed without the padding of the DIB, so pixel i of the image starts at byte 3 *
    // i; save_psd relies on that.
    for (int y = 0; y < l.height; y++) rgb_row(l, y, out.data() + size_t(y) * 3 * size_t(l.width));
    return true;
}

// Takes a finished file image: the writers that fill a vector are done before this runs, so an
// encoding error leaves the descriptor untouched.
int write_all(int fd, const std::vector<uint8_t>& data)
{
    return os_write_full(fd, data.data(), data.size()) ? 0 : img_fail(IMG_ERR_FILE, "the file cannot be written");
}

// libpng hands over the file in pieces of varying length; each is appended to the vector that
// save_png registered as the io pointer.
void png_to_memory(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// libpng requires that its error handler does not return, hence the jump to the setjmp in
// save_png. The message is recorded first, so that branch has just the code to return.
void png_fail(png_structp png, png_const_charp message)
{
    img_fail(IMG_ERR_CORRUPT, "PNG: %s", message);
    png_longjmp(png, 1);
}

// An RGB PNG with its resolution (pHYs, pixels per metre) where known.
int save_png(const ImgLayout& l, const ImgResolution& r, std::vector<uint8_t>& out)
{
    // Allocated before the setjmp, so a jump out of libpng passes over no destructor and the
    // buffer is released on the normal return.
    std::vector<uint8_t> row(size_t(l.width) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One test covers both failures, since info stays null when png is null; the destroy call
    // accepts a null png.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return img_fail(IMG_ERR_MEMORY, "PNG: no memory for the writer");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        // Drops the part of the file already collected before the error.
        out.clear();
        return IMG_ERR_CORRUPT;
    }
    png_set_write_fn(png, &out, png_to_memory, nullptr);
    // Palette and grey images are also written as 8-bit RGB, because rgb_row has already looked up
    // their colours.
    png_set_IHDR(png, info, png_uint_32(l.width), png_uint_32(l.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Has to precede png_write_info, which writes the chunks ahead of the pixel data. With an
    // unknown resolution the chunk is left out.
    if (r.known())
        png_set_pHYs(png, info, png_uint_32(img_dpi_to_dpm(r.x)), png_uint_32(img_dpi_to_dpm(r.y)),
                     PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < l.height; y++) {
        rgb_row(l, y, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 0;
}

// mgr must stay the first member: libjpeg knows just the address of mgr, and jpeg_fail casts it
// back to the whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which would end the process. It must not return to
// libjpeg either, so it jumps to the setjmp in save_jpeg.
void jpeg_fail(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// The JFIF density: dots per inch or per centimetre, whichever whole
// numbers come the closer; unknown, the aspect of square pixels.
void jpeg_density(jpeg_compress_struct& c, const ImgResolution& r)
{
    c.density_unit = 0;
    c.X_density = c.Y_density = 1;
    if (!r.known()) return;
    // Relative rounding error of a density. Below 0.5 it would round to 0, which is no usable
    // density, so that unit counts as infinitely bad.
    const auto off = [](double v) { return v >= 0.5 ? std::fabs(std::round(v) - v) / v : HUGE_VAL; };
    const double per_cm = 1 / 2.54;
    // Example: 76.2 dpi is 30 per centimetre, an almost exact whole number, against an error of
    // 0.2 / 76.2 in inches, so centimetres win. On a tie, as with two infinite errors, the strict
    // comparison keeps inches.
    const bool cm = off(r.x * per_cm) + off(r.y * per_cm) < off(r.x) + off(r.y);
    const double k = cm ? per_cm : 1;
    c.density_unit = cm ? 2 : 1;
    // The field has 16 bits. Capping before lround keeps a huge value from overflowing long; the
    // lower bound of 1 avoids a density of 0.
    c.X_density = UINT16(std::clamp(std::lround(std::min(r.x * k, 65535.0)), 1L, 65535L));
    c.Y_density = UINT16(std::clamp(std::lround(std::min(r.y * k, 65535.0)), 1L, 65535L));
}

int save_jpeg(const ImgLayout& l, const ImgResolution& res, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> row(size_t(l.width) * 3);
    // Zeroed so that jpeg_destroy_compress in the error branch finds a null memory manager if the
    // create call itself fails.
    jpeg_compress_struct c{};
    JpegError err{};
    // The error manager must be in place before jpeg_create_compress, which can already report
    // errors.
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpeg_fail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        std::free(buffer);
        return img_fail(IMG_ERR_CORRUPT, "JPEG: the image cannot be compressed");
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(l.width);
    c.image_height = JDIMENSION(l.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // Needs in_color_space to be set, and resets quality tables and density; the quality and
    // jpeg_density calls therefore come after it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, g_save.jpeg_quality, TRUE);
    jpeg_density(c, res);
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < l.height; y++) {
        rgb_row(l, y, row.data());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // libjpeg stores the final buffer and size during jpeg_finish_compress, so they are read after
    // it. The buffer is malloc memory that the caller has to free.
    out.assign(buffer, buffer + size);
    std::free(buffer);
    return 0;
}

int save_tiff(const ImgLayout& l, const ImgResolution& r, int fd, bool lzw)
{
    // TIFFClose closes the descriptor it was given, so libtiff gets a duplicate and the caller's
    // fd stays open. If TIFFFdOpen fails, the duplicate is still ours to close.
    const int copy = os_dup(fd);
    if (copy < 0) return img_fail(IMG_ERR_FILE, "TIFF: the file cannot be opened");
    TIFF* t = TIFFFdOpen(copy, "export", "w");
    if (!t) {
        close(copy);
        return img_fail(IMG_ERR_FILE, "TIFF: the file cannot be opened");
    }
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(l.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(l.height));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, lzw ? COMPRESSION_LZW : COMPRESSION_NONE);
    // The default strip size is worked out from the row size and the compression, so the tags
    // above must be set first.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    // Unknown, the resolution is only the aspect of square pixels.
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, r.known() ? RESUNIT_INCH : RESUNIT_NONE);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, r.known() ? float(r.x) : 1.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, r.known() ? float(r.y) : 1.0f);
    std::vector<uint8_t> row(size_t(l.width) * 3);
    bool ok = true;
    for (int y = 0; y < l.height && ok; y++) {
        rgb_row(l, y, row.data());
        // Rows go straight to the file instead of through a vector; the first failed row ends the
        // loop, and the handle is still closed below.
        ok = TIFFWriteScanline(t, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(t);
    return ok ? 0 : img_fail(IMG_ERR_FILE, "TIFF: the file cannot be written");
}

// giflib takes any return value other than length as a failed write.
int gif_write(GifFileType* g, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(g->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// The image's indices and colour table (a fixed 6 x 7 x 6 table for true
// colour).
void gif_pixels(const ImgLayout& l, std::vector<GifByteType>& idx, std::vector<GifColorType>& table)
{
    idx.resize(size_t(l.width) * size_t(l.height));
    std::vector<uint8_t> row(size_t(l.width) * 3);
    if (l.bits <= 8) {
        // At least two entries, as a GIF table cannot be smaller; one without a source colour
        // stays black.
        table.resize(size_t(std::max(l.colours, 2)));
        for (int i = 0; i < l.colours; i++)
            table[size_t(i)] = GifColorType{l.table[4 * i + 2], l.table[4 * i + 1], l.table[4 * i]};
    } else {
        // The nesting fixes the index: blue runs fastest, then green in steps of 6, then red in
        // steps of 7 * 6 = 42, giving 252 entries. The index formula below depends on this order.
        for (int r = 0; r < 6; r++)
            for (int g = 0; g < 7; g++)
                for (int b = 0; b < 6; b++)
                    table.push_back(GifColorType{GifByteType(r * 51), GifByteType(g * 255 / 6), GifByteType(b * 51)});
    }
    for (int y = 0; y < l.height; y++) {
        GifByteType* o = idx.data() + size_t(y) * size_t(l.width);
        if (l.bits <= 8) {
            const uint8_t* in = l.row(y);
            for (int x = 0; x < l.width; x++) {
                const int shift = 8 - l.bits - (x * l.bits) % 8;
                const int index = (in[x * l.bits / 8] >> shift) & ((1 << l.bits) - 1);
                o[x] = GifByteType(std::min(index, int(table.size()) - 1));
            }
            continue;
        }
        rgb_row(l, y, row.data());
        for (int x = 0; x < l.width; x++) {
            // Rounds each channel to its nearest level. Red 128 gives 153 / 51 = 3, green 128
            // gives 895 / 255 = 3, blue 0 gives 0: index 3 * 42 + 3 * 6 + 0 = 144. White gives
            // 251, the last entry.
            const int r = (row[3 * x] + 25) / 51, g = (row[3 * x + 1] * 6 + 127) / 255, b = (row[3 * x + 2] + 25) / 51;
            o[x] = GifByteType(r * 42 + g * 6 + b);
        }
    }
}

int save_gif(const ImgLayout& l, std::vector<uint8_t>& out)
{
    std::vector<GifByteType> idx;
    std::vector<GifColorType> table;
    gif_pixels(l, idx, table);
    // GifMakeMapObject refuses a count that is not a power of two, so the table is padded with
    // black: 252 entries become 256.
    int size = 2;
    while (size < int(table.size())) size *= 2;
    table.resize(size_t(size), GifColorType{0, 0, 0});
    int error = 0;
    GifFileType* g = EGifOpen(&out, gif_write, &error);
    if (!g) return img_fail(IMG_ERR_MEMORY, "GIF: %s", GifErrorString(error));
    ColorMapObject* map = GifMakeMapObject(size, table.data());
    bool ok = map && EGifPutScreenDesc(g, l.width, l.height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(g, 0, 0, l.width, l.height, false, nullptr) == GIF_OK;
    for (int y = 0; y < l.height && ok; y++)
        ok = EGifPutLine(g, idx.data() + size_t(y) * size_t(l.width), l.width) == GIF_OK;
    // giflib made its own copy of the map for the screen, so ours is freed whether or not the
    // writing succeeded.
    GifFreeMapObject(map);
    // Runs after a failure too, since it releases g; it also writes the trailer, so its own
    // failure spoils the save.
    if (EGifCloseFile(g, &error) != GIF_OK) ok = false;
    return ok ? 0 : img_fail(IMG_ERR_CORRUPT, "GIF: the image cannot be written");
}

// PSD numbers are big-endian: 1005 (0x03ED) goes out as 03 ED.
void be16(std::vector<uint8_t>& o, unsigned v)
{
    o.push_back(uint8_t(v >> 8)), o.push_back(uint8_t(v));
}
void be32(std::vector<uint8_t>& o, uint32_t v)
{
    be16(o, v >> 16), be16(o, v & 0xFFFF);
}

// Photoshop's resolution resource (1005) where the resolution is known:
// pixels per inch as 16.16 fixed point, shown in inches, on both axes.
void psd_resources(std::vector<uint8_t>& o, const ImgResolution& r)
{
    if (!r.known()) {
        // The section's length field is required even when the section is empty.
        be32(o, 0);
        return;
    }
    // 300 dpi becomes 300 * 65536 = 19660800. The cap at 32767 keeps the product within a signed
    // 32-bit number, and the lower bound keeps it above 0.
    const auto fixed = [](double v) { return uint32_t(std::clamp(std::lround(std::min(v, 32767.0) * 65536), 1L, long(INT32_MAX))); };
    const char sig[] = "8BIM";
    // Length of what follows, without this field: signature, id, empty name, data size, and 16
    // data bytes (two axes of 4 + 2 + 2).
    be32(o, 4 + 2 + 2 + 4 + 16);
    o.insert(o.end(), sig, sig + 4);
    be16(o, 1005);
    be16(o, 0);  // no name, padded to an even length
    be32(o, 16);
    be32(o, fixed(r.x)), be16(o, 1), be16(o, 1);
    be32(o, fixed(r.y)), be16(o, 1), be16(o, 1);
}

// Photoshop: the file header, an empty colour-mode section, the resources
// (the resolution), an empty layer section, then the raw planes red,
// green, blue.
int save_psd(const ImgLayout& l, const ImgResolution& r, std::vector<uint8_t>& out)
{
    // 30000 pixels a side is the limit of PSD version 1, the version written below.
    if (l.width > 30000 || l.height > 30000) return img_fail(IMG_ERR_TOO_LARGE, "PSD: the image is too large");
    std::vector<uint8_t> rgb;
    if (!rgb_pixels(l, rgb)) return IMG_ERR_MEMORY;
    const char sig[] = "8BPS";
    out.assign(sig, sig + 4);
    be16(out, 1);
    out.insert(out.end(), 6, 0);
    be16(out, 3);
    // Height comes before width in this header.
    be32(out, uint32_t(l.height));
    be32(out, uint32_t(l.width));
    be16(out, 8);
    be16(out, 3);  // RGB
    be32(out, 0);
    psd_resources(out, r);
    be32(out, 0);
    be16(out, 0);  // raw data
    const size_t n = size_t(l.width) * size_t(l.height);
    out.reserve(out.size() + 3 * n);
    // Splits the interleaved pixels into planes: pass c collects bytes c, c + 3, c + 6 and so on,
    // the whole image for one colour before the next.
    for (int c = 0; c < 3; c++)
        for (size_t i = 0; i < n; i++) out.push_back(rgb[3 * i + size_t(c)]);
    return 0;
}

// A C++ exception must not travel through cairo's C code, so a failed allocation becomes a status
// that save_pdf finds on the surface.
cairo_status_t pdf_write(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_NO_MEMORY;
    }
    return CAIRO_STATUS_SUCCESS;
}

int save_pdf(int handle, const ImgLayout& l, std::vector<uint8_t>& out)
{
    // Each side falls back by itself, so a page may have a set width and a height taken from the
    // pixels.
    const double w = g_save.pdf_width > 0 ? g_save.pdf_width : l.width;
    const double h = g_save.pdf_height > 0 ? g_save.pdf_height : l.height;
    cairo_surface_t* page = cairo_pdf_surface_create_for_stream(pdf_write, &out, w, h);
    cairo_t* cr = cairo_create(page);
    // Makes one image pixel one drawing unit, so the image fills the page: 600 pixels on a 300
    // point width scale by 0.5. The axes scale separately, so a page of other proportions
    // stretches the image.
    cairo_scale(cr, w / l.width, h / l.height);
    const int rc = IMG_display_bitmap(handle, cr, 0, 0, l.width, l.height);
    cairo_show_page(cr);
    cairo_destroy(cr);
    // Finishing sends the rest of the PDF through pdf_write, so the status is read after it, and
    // before the surface is destroyed.
    cairo_surface_finish(page);
    const cairo_status_t st = cairo_surface_status(page);
    cairo_surface_destroy(page);
    // Checked after the clean-up, so a failed drawing still releases the cairo objects.
    if (rc < 0) return rc;
    return st == CAIRO_STATUS_SUCCESS ? 0 : img_fail(IMG_ERR_FILE, "PDF: %s", cairo_status_to_string(st));
}

}  // namespace

void IMGLOW_set_comp_quality(int quality)
{
    g_save.jpeg_quality = std::clamp(quality, 1, 100);
}

void IMG_set_pdf_page(double width_pt, double height_pt)
{
    // Zero or a negative size returns this side to the pixel fallback in save_pdf.
    g_save.pdf_width = width_pt > 0 ? width_pt : 0;
    g_save.pdf_height = height_pt > 0 ? height_pt : 0;
}

// Returns 0 or a negative error code. The descriptor remains the caller's and is not closed here.
int IMG_save_bitmap_fd(int handle, int fd, int format)
{
    img_clear_error();
    ImgImage* img = img_get(handle);
    ImgLayout l;
    if (!img || !img_layout(img->dib, l)) return img_fail(IMG_ERR_HANDLE, "no image %d", handle);
    // rgb_row handles 24-bit pixels and colour table indices, and has no conversion for
    // four-channel ones.
    if (l.bits == 32) return img_fail(IMG_ERR_UNSUPPORTED, "a CMYK image is saved only after conversion to RGB");
    if (fd < 0) return img_fail(IMG_ERR_ARGUMENT, "no file");
    const ImgResolution res = img_resolution(*img);
    std::vector<uint8_t> out;
    int rc;
    switch (format) {
    case IMG_FMT_TIFF:
    case IMG_FMT_TIFF_LZW:
        // Returns at once because save_tiff has written to fd itself; the other formats fill out
        // and reach write_all.
        return save_tiff(l, res, fd, format == IMG_FMT_TIFF_LZW);
    case IMG_FMT_JPEG:
        rc = save_jpeg(l, res, out);
        break;
    case IMG_FMT_PNG:
        rc = save_png(l, res, out);
        break;
    case IMG_FMT_GIF:
        rc = save_gif(l, out);
        break;
    case IMG_FMT_PSD:
        rc = save_psd(l, res, out);
        break;
    case IMG_FMT_PDF:
        rc = save_pdf(handle, l, out);
        break;
    case IMG_FMT_BMP: {
        try {
            out.resize(IMG_save_size(handle));
        } catch (const std::bad_alloc&) {
            return IMG_ERR_MEMORY;
        }
        rc = IMG_save_bitmap_mem(handle, out.data(), out.size(), IMG_FMT_BMP);
        // A positive result counts as success and is folded to 0, so all formats report alike.
        if (rc > 0) rc = 0;
        break;
    }
    default:
        return img_fail(IMG_ERR_UNSUPPORTED, "format %d cannot be saved", format);
    }
    return rc < 0 ? rc : write_all(fd, out);
}
