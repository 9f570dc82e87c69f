// BMP files and packed DIBs: the core, information and later headers, 1, 4
// and 8 bits with a colour table, 16 and 32 bits with or without bit masks
// (held as 24 bits), 24 bits, and run-length coded 4 and 8 bit images. Every
// size and offset is checked against the data before anything is sized.
#include "platform/imaging/imgint.h"
#include "platform/os/bytes.h"

#include <algorithm>
#include <cstring>

namespace {

// Decodes BMP data in two stages: the headers, whatever their version, are reduced to one BmpHead,
// and the pixels are then read by its values into a DIB of the kit's form. locate finds the
// header, parse_head checks it, img_new_dib makes the target, and decode_rle or copy_rows fills
// it. A header-only read stops after parse_head and so passes the same header checks. The offsets
// in BmpHead count from the start of the data.
enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

// What the headers of a BMP say, whatever their version.
struct BmpHead {
    int32_t width = 0, height = 0;  // height positive: rows bottom-up
    // Set when the stored height was negative; height itself is then made positive.
    bool top_down = false;
    int bits = 0;
    uint32_t compression = 0;
    int32_t x_dpm = 0, y_dpm = 0;
    uint32_t clr_used = 0;
    size_t table_at = 0;  // offset of the colour table in the data
    int table_entry = 4;  // bytes of one entry (3 for the core header)
    int colours = 0;      // entries present
    // Below the data's length once parse_head succeeds, which copy_rows needs for its subtraction.
    size_t pixels_at = 0;
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue
};

// Reads the headers at `at` (the information header). 0 or a failure code.
int parse_head(const uint8_t* d, size_t n, size_t at, size_t pixel_offset, const char* name, BmpHead& b)
{
    if (at + 4 > n) return img_fail(IMG_ERR_CORRUPT, "%s: the bitmap header is cut short", name);
    uint32_t hsize = get_le32(d + at);
    // 12 bytes is the core header; the information header and its later, longer forms lie within
    // 16 .. 124.
    if (hsize != 12 && (hsize < 16 || hsize > 124))
        return img_fail(IMG_ERR_UNSUPPORTED, "%s: unknown bitmap header of %u bytes", name, hsize);
    if (at + hsize > n) return img_fail(IMG_ERR_CORRUPT, "%s: the bitmap header is cut short", name);
    const uint8_t* p = d + at;
    if (hsize == 12) {
        // The core header has 16-bit sizes without a sign, so it cannot describe a top-down image.
        b.width = get_le16(p + 4);
        b.height = get_le16(p + 6);
        b.bits = get_le16(p + 10);
        b.table_entry = 3;
    } else {
        // Copying into a zeroed block makes the fields a short header lacks read as 0. The last
        // field used ends at byte 52, so 64 bytes are enough.
        uint8_t h[64] = {};
        std::memcpy(h, p, std::min<size_t>(hsize, sizeof h));
        b.width = int32_t(get_le32(h + 4));
        b.height = int32_t(get_le32(h + 8));
        b.bits = get_le16(h + 14);
        b.compression = hsize >= 20 ? get_le32(h + 16) : 0;
        b.x_dpm = int32_t(get_le32(h + 24));
        b.y_dpm = int32_t(get_le32(h + 28));
        b.clr_used = get_le32(h + 32);
        // Headers of 52 bytes and more carry the masks inside; after a 40-byte header they follow
        // separately and are read further down.
        if (hsize >= 52) {
            for (int i = 0; i < 3; i++) b.masks[i] = get_le32(h + 40 + 4 * i);
        }
    }
    if (b.height < 0) {
        // INT32_MIN has no positive counterpart, so negating it would overflow.
        if (b.height == INT32_MIN) return img_fail(IMG_ERR_CORRUPT, "%s: bad image height", name);
        b.height = -b.height;
        b.top_down = true;
    }
    if (b.width < 1 || b.height < 1)
        return img_fail(IMG_ERR_CORRUPT, "%s: bad image size %d x %d", name, b.width, b.height);
    if (b.bits != 1 && b.bits != 4 && b.bits != 8 && b.bits != 16 && b.bits != 24 && b.bits != 32)
        return img_fail(IMG_ERR_UNSUPPORTED, "%s: %d bits per pixel are not supported", name, b.bits);
    bool masked = b.compression == BI_BITFIELDS || b.compression == BI_ALPHABITFIELDS;
    // Each run-length coding goes with its own depth, and bit masks go with 16 or 32 bits only.
    bool ok = b.compression == BI_RGB || (b.compression == BI_RLE8 && b.bits == 8) ||
              (b.compression == BI_RLE4 && b.bits == 4) || (masked && (b.bits == 16 || b.bits == 32));
    if (!ok) return img_fail(IMG_ERR_UNSUPPORTED, "%s: compression %u is not supported", name, b.compression);
    if (b.top_down && (b.compression == BI_RLE8 || b.compression == BI_RLE4))
        return img_fail(IMG_ERR_CORRUPT, "%s: a run-length image cannot be top-down", name);

    size_t after = at + hsize;
    if (masked && hsize == 40) {
        // The fourth mask, for alpha, is stepped over and not read.
        size_t m = b.compression == BI_ALPHABITFIELDS ? 16 : 12;
        if (after + m > n) return img_fail(IMG_ERR_CORRUPT, "%s: the bit masks are cut short", name);
        for (int i = 0; i < 3; i++) b.masks[i] = get_le32(d + after + 4 * i);
        after += m;
    }
    // Without masks, 16 bits mean 5 each for red, green and blue, with the top bit unused.
    if (!masked && b.bits == 16) b.masks[0] = 0x7C00, b.masks[1] = 0x03E0, b.masks[2] = 0x001F;
    if (!masked && b.bits == 32) b.masks[0] = 0xFF0000, b.masks[1] = 0xFF00, b.masks[2] = 0xFF;

    b.table_at = after;
    if (b.bits <= 8) {
        uint32_t full = 1u << b.bits;
        uint32_t want = (b.clr_used == 0 || b.clr_used > full) ? full : b.clr_used;
        // The table may not run into the stated pixel offset or past the data; a packed DIB has
        // offset 0, so only the data's end bounds it.
        size_t end = pixel_offset > after ? std::min(pixel_offset, n) : n;
        size_t room = end > after ? (end - after) / size_t(b.table_entry) : 0;
        // Takes the entries that fit: 30 bytes of room at 4 bytes each give 7, even if 16 are
        // claimed.
        b.colours = int(std::min<size_t>(want, room));
        if (b.colours == 0) return img_fail(IMG_ERR_CORRUPT, "%s: the colour table is missing", name);
        after += size_t(b.colours) * size_t(b.table_entry);
    }
    // An offset that points into the headers or the table, or the 0 of a packed DIB, is replaced
    // by the table's end.
    b.pixels_at = pixel_offset >= after ? pixel_offset : after;
    if (b.pixels_at >= n) return img_fail(IMG_ERR_CORRUPT, "%s: the pixel data is missing", name);
    return 0;
}

// Position and width of a mask's bits, for scaling to 8 bits.
struct MaskShift {
    int shift = 0;
    int width = 0;
};
// Counts the zero bits below the mask, then the run of ones: 0x03E0 gives shift 5 and width 5. An
// empty mask returns early, as the first loop would never end on it.
MaskShift mask_shift(uint32_t m)
{
    MaskShift s;
    if (!m) return s;
    while (!(m & 1)) m >>= 1, s.shift++;
    while (m & 1) m >>= 1, s.width++;
    return s;
}
uint8_t take(uint32_t v, uint32_t mask, MaskShift s)
{
    // A channel without a mask is 0; going on would divide by a max of 0.
    if (!s.width) return 0;
    uint32_t x = (v & mask) >> s.shift;
    // Shifting a 32-bit value by 32 is undefined, so the full-width mask is handled apart.
    uint32_t max = s.width >= 32 ? 0xFFFFFFFFu : (1u << s.width) - 1;
    // Scales to 0 .. 255 with rounding: of 5 bits, 31 gives 255 and 16 gives (4080 + 15) / 31 =
    // 132. The product needs 64 bits for wide masks.
    return uint8_t((uint64_t(x) * 255 + max / 2) / max);
}

int copy_rows(const uint8_t* d, size_t n, const BmpHead& b, const char* name, ImgLayout& l)
{
    uint32_t src_stride = img_row_stride(b.width, b.bits);
    size_t last_row = (size_t(b.width) * size_t(b.bits) + 7) / 8;
    // The last row counts without its padding, so a file that ends right after its last pixel is
    // accepted: 5 pixels at 24 bits need 15 bytes there, not 16.
    uint64_t need = uint64_t(src_stride) * uint64_t(b.height - 1) + last_row;
    if (src_stride == 0 || need > n - b.pixels_at)
        return img_fail(IMG_ERR_CORRUPT, "%s: the pixel data is cut short", name);
    MaskShift s[3] = {mask_shift(b.masks[0]), mask_shift(b.masks[1]), mask_shift(b.masks[2])};
    for (int y = 0; y < b.height; y++) {
        if (!img_status(b.height)) return IMG_ERR_STOPPED;
        int file_row = b.top_down ? y : b.height - 1 - y;  // file row holding image row y (from top)
        const uint8_t* src = d + b.pixels_at + size_t(file_row) * src_stride;
        // Keeps the copy inside the data when the last row lacks its padding.
        size_t avail = std::min<size_t>(src_stride, n - size_t(src - d));
        uint8_t* dst = l.row(y);
        if (b.bits <= 8 || b.bits == 24) {
            std::memcpy(dst, src, std::min<size_t>(avail, l.stride));
        } else if (b.bits == 16) {
            for (int x = 0; x < b.width; x++) {
                uint32_t v = get_le16(src + 2 * x);
                // The masks are ordered red, green, blue, but the stored pixel starts with blue,
                // hence index 2 first.
                dst[3 * x] = take(v, b.masks[2], s[2]);
                dst[3 * x + 1] = take(v, b.masks[1], s[1]);
                dst[3 * x + 2] = take(v, b.masks[0], s[0]);
            }
        } else {
            for (int x = 0; x < b.width; x++) {
                uint32_t v = get_le32(src + 4 * x);
                dst[3 * x] = take(v, b.masks[2], s[2]);
                dst[3 * x + 1] = take(v, b.masks[1], s[1]);
                dst[3 * x + 2] = take(v, b.masks[0], s[0]);
            }
        }
    }
    return 0;
}

// Pixels outside the image are dropped, so a run past the right edge does not spill into the next
// row.
void put_index(ImgLayout& l, int x, int y, int v)
{
    if (x < 0 || x >= l.width || y < 0 || y >= l.height) return;
    uint8_t* r = l.row(y);
    if (l.bits == 8) {
        r[x] = uint8_t(v);
    } else {
        uint8_t& byte = r[x / 2];
        // Even x is the high nibble, and the other nibble is kept: writing 5 at x = 1 over 0xA0
        // gives 0xA5.
        byte = (x & 1) ? uint8_t((byte & 0xF0) | (v & 0x0F)) : uint8_t((byte & 0x0F) | (v << 4));
    }
}

// Run-length coded 4 and 8 bit data, rows from the bottom.
int decode_rle(const uint8_t* d, size_t n, const BmpHead& b, ImgLayout& l)
{
    bool four = b.bits == 4;
    size_t i = b.pixels_at;
    int x = 0, row = 0;  // row counted from the bottom
    // Codes come in byte pairs. Data that ends early is no failure: the remaining pixels keep
    // index 0.
    while (i + 1 < n && row < b.height) {
        int count = d[i], value = d[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count; k++, x++) {
                // A 4-bit run alternates the two nibbles, high one first: count 3 with value 0x5A
                // gives 5, A, 5.
                int v = four ? ((k & 1) ? value & 0x0F : value >> 4) : value;
                put_index(l, x, b.height - 1 - row, v);
            }
        } else if (value == 0) {
            x = 0, row++;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (i + 1 >= n) break;
            // A jump to the right and up; the pixels skipped keep index 0.
            x += d[i], row += d[i + 1];
            i += 2;
        } else {
            // Here value is a count of literal pixels: 5 of them at 4 bits take 3 bytes.
            size_t bytes = four ? (size_t(value) + 1) / 2 : size_t(value);
            if (i + bytes > n) break;
            for (int k = 0; k < value; k++, x++) {
                int v = four ? ((k & 1) ? d[i + k / 2] & 0x0F : d[i + k / 2] >> 4) : d[i + k];
                put_index(l, x, b.height - 1 - row, v);
            }
            // Literal data is padded to an even length, so 3 bytes move i on by 4.
            i += (bytes + 1) & ~size_t(1);
        }
    }
    return 0;
}

// Where the information header starts and where the pixels are said to be.
int locate(const uint8_t* d, size_t n, const char* name, size_t& at, size_t& pixel_offset)
{
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') {
        // The extra 4 bytes are the header size, which parse_head reads first.
        if (n < size_t(IMG_FILE_HEADER_SIZE) + 4)
            return img_fail(IMG_ERR_CORRUPT, "%s: the bitmap file header is cut short", name);
        at = IMG_FILE_HEADER_SIZE;
        pixel_offset = get_le32(d + 10);
    } else {
        at = 0;
        pixel_offset = 0;
    }
    return 0;
}

}  // namespace

int img_decode_bmp(const uint8_t* d, size_t n, const char* name, std::vector<uint8_t>& dib)
{
    size_t at = 0, pixel_offset = 0;
    BmpHead b;
    int rc = locate(d, n, name, at, pixel_offset);
    if (rc == 0) rc = parse_head(d, n, at, pixel_offset, name, b);
    if (rc < 0) return rc;
    int out_bits = b.bits <= 8 ? b.bits : 24;
    // The table is full size even if the file has fewer entries, so whatever index a pixel holds
    // has a colour, black where the file gives none.
    int entries = out_bits <= 8 ? 1 << out_bits : 0;
    rc = img_new_dib(dib, b.width, b.height, out_bits, entries, name, n);
    if (rc < 0) return rc;
    ImgLayout l;
    img_layout(dib, l);
    for (int i = 0; i < b.colours; i++) {
        const uint8_t* e = d + b.table_at + size_t(i) * size_t(b.table_entry);
        l.table[4 * i] = e[0];
        l.table[4 * i + 1] = e[1];
        l.table[4 * i + 2] = e[2];
    }
    if (b.compression == BI_RLE8 || b.compression == BI_RLE4)
        rc = decode_rle(d, n, b, l);
    else
        rc = copy_rows(d, n, b, name, l);
    if (rc < 0) {
        dib.clear();
        return rc;
    }
    // Rewrites the header because the resolution, converted to dots per inch, was not passed to
    // img_new_dib.
    BmpInfoHeader h =
        img_make_header(l.width, l.height, out_bits, img_dpm_to_dpi(b.x_dpm), img_dpm_to_dpi(b.y_dpm), entries);
    img_put_info_header(dib.data(), h);
    return 0;
}

// Reports the file's own depth and compression, not those of the decoded image: a 16-bit file says
// 16 here but decodes to 24.
static int info_bmp(const uint8_t* d, size_t n, const char* name, BmpInfoHeader& h)
{
    size_t at = 0, pixel_offset = 0;
    BmpHead b;
    int rc = locate(d, n, name, at, pixel_offset);
    if (rc == 0) rc = parse_head(d, n, at, pixel_offset, name, b);
    if (rc < 0) return rc;
    h = img_make_header(b.width, b.height, b.bits, img_dpm_to_dpi(b.x_dpm), img_dpm_to_dpi(b.y_dpm),
                        b.bits <= 8 ? b.colours : 0);
    h.biCompression = b.compression;
    return 0;
}

// Fills head or dib according to header_only and leaves the other as it was.
int img_read_bmp(const uint8_t* d, size_t n, const char* name, std::vector<uint8_t>& dib, bool header_only,
                 BmpInfoHeader& head)
{
    return header_only ? info_bmp(d, n, name, head) : img_decode_bmp(d, n, name, dib);
}
