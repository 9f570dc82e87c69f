// TIFF files through libtiff (first image of the file): 8-bit CMYK stays
// 32-bit CMYK, bilevel images stay 1 bit, 8-bit grey and palette images
// keep a colour table; every other kind is read through libtiff's RGBA
// reader into 24 bits, laid over white.
#include "platform/imaging/imgint.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// State shared by the libtiff callbacks: the caller's bytes, which are borrowed and not copied,
// the read position, and the first error text. libtiff keeps its address, so it has to outlive the
// TIFF handle.
struct MemTiff {
    const uint8_t* data;
    size_t size;
    uint64_t pos;
    char message[1024];
};

tmsize_t read_proc(thandle_t h, void* buf, tmsize_t n)
{
    auto* m = static_cast<MemTiff*>(h);
    // This test comes first so that the unsigned subtraction below cannot wrap when a seek went
    // past the end. A short read is allowed: with size 100, pos 90 and n 20, 10 bytes are
    // delivered.
    if (n < 0 || m->pos >= m->size) return 0;
    size_t k = std::min<uint64_t>(uint64_t(n), m->size - m->pos);
    std::memcpy(buf, m->data + m->pos, k);
    m->pos += k;
    return tmsize_t(k);
}
tmsize_t write_proc(thandle_t, void*, tmsize_t)
{
    return 0;
}
toff_t seek_proc(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<MemTiff*>(h);
    uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    // A sum beyond 64 bits is refused instead of wrapping to a low position. A position past the
    // end is accepted; read_proc then delivers 0 bytes.
    if (off > UINT64_MAX - base) return toff_t(-1);
    m->pos = base + off;
    return m->pos;
}
// The buffer belongs to the caller of img_read_tiff, so closing releases nothing.
int close_proc(thandle_t)
{
    return 0;
}
toff_t size_proc(thandle_t h)
{
    return static_cast<MemTiff*>(h)->size;
}
int map_proc(thandle_t h, void** base, toff_t* size)
{
    auto* m = static_cast<MemTiff*>(h);
    *base = const_cast<uint8_t*>(m->data);
    *size = m->size;
    return 1;
}
void unmap_proc(thandle_t, void*, toff_t) {}

// Keeps the first message, since later ones tend to be consequences of it; vsnprintf cuts it at
// 1023 characters. Returning 1 tells libtiff the error is handled, so its global handler stays
// silent.
int error_handler(TIFF*, void* user, const char*, const char* fmt, va_list ap)
{
    auto* m = static_cast<MemTiff*>(user);
    if (!m->message[0]) std::vsnprintf(m->message, sizeof m->message, fmt, ap);
    return 1;
}
int warning_handler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// The tag values that decide how the image is read. Width and height stay 0 when their tags are
// absent, which img_read_tiff then refuses.
struct TiffFacts {
    uint32_t width = 0, height = 0;
    uint16_t bps = 1, spp = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, inkset = INKSET_CMYK;
    bool tiled = false;
    int x_dpi = 0, y_dpi = 0;
};

// Gives whole dots per inch, or 0 for unknown, also when the unit is neither inch nor centimetre.
// 118.11 per centimetre becomes 299.9994, and adding 0.5 before the cut gives 300.
int dpi_of(float v, uint16_t unit)
{
    // Written as !(v > 0) so that NaN is caught too; the upper bound keeps the conversion to int
    // in range.
    if (!(v > 0) || v > 1e6f) return 0;
    if (unit == RESUNIT_CENTIMETER) return int(v * 2.54f + 0.5f);
    if (unit == RESUNIT_INCH) return int(v + 0.5f);
    return 0;
}

TiffFacts facts(TIFF* t)
{
    TiffFacts f;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &f.width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &f.height);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &f.bps);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &f.spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &f.planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_INKSET, &f.inkset);
    // Without this, a missing tag would leave 0, which is PHOTOMETRIC_MINISWHITE, and the image
    // could pass as bilevel or grey. 0xFFFF matches no direct route, so it goes to the RGBA
    // reader.
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &f.photometric)) f.photometric = 0xFFFF;
    f.tiled = TIFFIsTiled(t) != 0;
    float xr = 0, yr = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &xr)) f.x_dpi = dpi_of(xr, unit);
    if (TIFFGetField(t, TIFFTAG_YRESOLUTION, &yr)) f.y_dpi = dpi_of(yr, unit);
    return f;
}

enum Route { ROUTE_CMYK, ROUTE_BILEVEL, ROUTE_GREY, ROUTE_PALETTE, ROUTE_RGBA };

Route route_of(const TiffFacts& f)
{
    // Tiles must be ruled out first, because read_lines works by scanlines and libtiff does not
    // read tiled images that way.
    if (f.tiled) return ROUTE_RGBA;
    // More than four samples are accepted: read_lines copies the first four of each pixel and
    // drops the extra ones.
    if (f.photometric == PHOTOMETRIC_SEPARATED && f.inkset == INKSET_CMYK && f.bps == 8 && f.spp >= 4)
        return ROUTE_CMYK;
    if (f.spp == 1 && f.bps == 1 &&
        (f.photometric == PHOTOMETRIC_MINISWHITE || f.photometric == PHOTOMETRIC_MINISBLACK))
        return ROUTE_BILEVEL;
    if (f.spp == 1 && f.bps == 8 &&
        (f.photometric == PHOTOMETRIC_MINISWHITE || f.photometric == PHOTOMETRIC_MINISBLACK))
        return ROUTE_GREY;
    if (f.spp == 1 && f.bps == 8 && f.photometric == PHOTOMETRIC_PALETTE) return ROUTE_PALETTE;
    return ROUTE_RGBA;
}

// The depth also decides the colour table: img_read_tiff makes 1 << bits entries for 8 bits or
// fewer.
int bits_of(Route r)
{
    return r == ROUTE_CMYK ? 32 : r == ROUTE_BILEVEL ? 1 : r == ROUTE_RGBA ? 24 : 8;
}

// Reads the scanlines of a strip image into the DIB; 0 or -1.
int read_lines(TIFF* t, const TiffFacts& f, Route r, ImgLayout& l)
{
    tmsize_t line = TIFFScanlineSize(t);
    if (line <= 0) return -1;
    std::vector<uint8_t> buf(size_t(line), 0);
    bool separate = r == ROUTE_CMYK && f.planar == PLANARCONFIG_SEPARATE;
    int samples = separate ? 4 : 1;
    // With separate planes, each pass reads one whole plane and fills byte s of every 4-byte
    // pixel. Rows run inside planes because the file stores them so, and compressed strips decode
    // in order. Interleaved data needs one pass.
    for (int s = 0; s < samples; s++) {
        for (uint32_t y = 0; y < f.height; y++) {
            // The total counts row reads, so 100 rows in separate planes make 400 steps. A false
            // result ends the read as a failure.
            if (!img_status(int(f.height) * samples)) return -1;
            if (TIFFReadScanline(t, buf.data(), y, uint16_t(s)) < 0) return -1;
            uint8_t* d = l.row(int(y));
            if (r == ROUTE_CMYK && separate) {
                size_t n = std::min<size_t>(f.width, size_t(line));
                for (size_t x = 0; x < n; x++) d[4 * x + size_t(s)] = buf[x];
            } else if (r == ROUTE_CMYK) {
                size_t n = std::min<size_t>(f.width, size_t(line) / f.spp);
                // Source and target steps differ: with 5 samples, pixel 2 is read at byte 10 and
                // stored at byte 8.
                for (size_t x = 0; x < n; x++) std::memcpy(d + 4 * x, &buf[x * f.spp], 4);
            } else {
                // Bilevel, grey and palette rows already have the DIB's packing; the smaller
                // length keeps the copy inside both buffers.
                std::memcpy(d, buf.data(), std::min<size_t>(size_t(line), l.stride));
            }
        }
    }
    return 0;
}

void fill_table(TIFF* t, const TiffFacts& f, Route r, ImgLayout& l)
{
    if (r == ROUTE_PALETTE) {
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        // libtiff owns the three arrays, so they are not freed. Each has 256 entries, as this
        // route requires 8 bits per sample.
        if (TIFFGetField(t, TIFFTAG_COLORMAP, &red, &green, &blue)) {
            for (int i = 0; i < 256; i++) {
                // Entries are stored blue, green, red. The colour map holds 16-bit values and the
                // high byte is kept, so 0x8000 becomes 128.
                l.table[4 * i] = uint8_t(blue[i] >> 8);
                l.table[4 * i + 1] = uint8_t(green[i] >> 8);
                l.table[4 * i + 2] = uint8_t(red[i] >> 8);
            }
        }
        return;
    }
    img_grey_table(l);
    // Pixels are left as stored and the table is reversed instead: with 256 colours entry 0 swaps
    // with 255 and 127 with 128; with 2 colours the pair swaps.
    if (f.photometric == PHOTOMETRIC_MINISWHITE) {
        for (int i = 0; i < l.colours / 2; i++)
            for (int k = 0; k < 4; k++) std::swap(l.table[4 * i + k], l.table[4 * (l.colours - 1 - i) + k]);
    }
}

// libtiff's RGBA reader, in bands of rows, laid over white into 24 bits.
int read_rgba(TIFF* t, const TiffFacts& f, ImgLayout& l, MemTiff& m)
{
    TIFFRGBAImage img;
    char emsg[1024] = {0};  // the size libtiff writes into
    if (!TIFFRGBAImageOK(t, emsg) || !TIFFRGBAImageBegin(&img, t, 0, emsg)) {
        // A message already caught by error_handler is kept; otherwise libtiff's reason in emsg is
        // passed on for the caller's report.
        if (!m.message[0]) std::snprintf(m.message, sizeof m.message, "%s", emsg);
        return -1;
    }
    // libtiff's default puts the bottom row first; with this, raster row k of a band is image row
    // y + k.
    img.req_orientation = ORIENTATION_TOPLEFT;
    // a band of at most 64 rows, never more rows than the image has: the
    // band of a very wide image of one row stays the size of that row
    const uint32_t band = std::min<uint32_t>(64, f.height);
    std::vector<uint32_t> raster(size_t(f.width) * band);
    int rc = 0;
    for (uint32_t y = 0; y < f.height && rc == 0; y += band) {
        uint32_t rows = std::min(band, f.height - y);
        // The number of bands, rounded up: 130 rows in bands of 64 make 3, the last with 2 rows.
        if (!img_status(int((f.height + band - 1) / band))) {
            rc = -1;
            break;
        }
        // TIFFRGBAImageGet takes just a size, so the band's first row has to be set here on each
        // turn.
        img.row_offset = int(y);
        img.col_offset = 0;
        if (!TIFFRGBAImageGet(&img, raster.data(), f.width, rows)) {
            rc = -1;
            break;
        }
        for (uint32_t k = 0; k < rows; k++) {
            const uint32_t* s = raster.data() + size_t(k) * f.width;
            uint8_t* d = l.row(int(y + k));
            for (uint32_t x = 0; x < f.width; x++) {
                uint32_t p = s[x];
                unsigned a = TIFFGetA(p);
                // Associated alpha means the colour is already multiplied by it, so only the white
                // share is added: v 100 with a 128 gives 227. The minimum caps colours larger than
                // their alpha allows.
                bool assoc = img.alpha == EXTRASAMPLE_ASSOCALPHA;
                auto over = [&](unsigned v) {
                    return assoc ? uint8_t(std::min(255u, v + (255 - a))) : img_over_white(v, a);
                };
                d[3 * x] = over(TIFFGetB(p));
                d[3 * x + 1] = over(TIFFGetG(p));
                d[3 * x + 2] = over(TIFFGetR(p));
            }
        }
    }
    // The loop leaves by break on failure, so this releases libtiff's state on both outcomes.
    TIFFRGBAImageEnd(&img);
    return rc;
}

}  // namespace

// Opens the bytes, gathers the facts, picks a route, then either fills head (header_only, dib
// untouched) or builds dib (head untouched). Returns 0 or the result of the failing step.
int img_read_tiff(const uint8_t* d, size_t n, const char* name, std::vector<uint8_t>& dib, bool header_only,
                  BmpInfoHeader& head)
{
    MemTiff m{d, n, 0, {0}};
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) return img_fail(IMG_ERR_MEMORY, "%s: no memory for the TIFF reader", name);
    // Limits a single libtiff allocation in proportion to the file, so a tiny damaged file cannot
    // claim huge memory. 1000 bytes get the 16 MiB floor, 10000 bytes get 40960000; the decode
    // limit caps both.
    uint64_t cap = std::min<uint64_t>(IMG_get_decode_limit(), std::max<uint64_t>(uint64_t(16) << 20, n * 4096ull));
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(cap));
    TIFFOpenOptionsSetErrorHandlerExtR(opts, error_handler, &m);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, warning_handler, &m);
    // The m in the mode turns memory mapping off, so the data comes through read_proc and
    // seek_proc.
    TIFF* t = TIFFClientOpenExt(name, "rm", &m, read_proc, write_proc, seek_proc, close_proc, size_proc, map_proc,
                                unmap_proc, opts);
    // libtiff has taken over the settings by now, so the options can go whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(opts);
    if (!t) return img_fail(IMG_ERR_CORRUPT, "%s: damaged TIFF file (%s)", name, m.message);
    TiffFacts f = facts(t);
    Route r = route_of(f);
    int bits = bits_of(r);
    int entries = bits <= 8 ? 1 << bits : 0;
    int rc = 0;
    // Must precede the casts to int below, for the header as well as the full read.
    if (f.width < 1 || f.height < 1 || f.width > 0x7FFFFFFF || f.height > 0x7FFFFFFF) {
        rc = img_fail(IMG_ERR_CORRUPT, "%s: bad image size in the TIFF file", name);
    } else if (header_only) {
        head = img_make_header(int(f.width), int(f.height), bits, f.x_dpi, f.y_dpi, entries);
    } else if ((rc = img_new_dib(dib, int(f.width), int(f.height), bits, entries, name, n)) == 0) {
        ImgLayout l;
        img_layout(dib, l);
        if (bits <= 8) fill_table(t, f, r, l);
        int got = r == ROUTE_RGBA ? read_rgba(t, f, l, m) : read_lines(t, f, r, l);
        if (got < 0) {
            rc = img_fail(IMG_ERR_CORRUPT, "%s: damaged or unsupported TIFF file (%s)", name, m.message);
            // Drops the partly filled image so that a failed read leaves no pixels behind.
            dib.clear();
        } else {
            // img_new_dib was not given the resolution, so the header is written again with it.
            img_put_info_header(dib.data(), img_make_header(l.width, l.height, bits, f.x_dpi, f.y_dpi, entries));
        }
    }
    TIFFClose(t);
    return rc;
}
