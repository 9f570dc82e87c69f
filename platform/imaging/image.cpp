// The imaging kit's table of images, the packed DIB form, the BMP file image
// in memory and the dispatch of file decoding by the file's first bytes.
#include "platform/imaging/image.h"

#include "platform/imaging/imgint.h"
#include "platform/os/bytes.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace {

// Keeps images as packed DIB byte vectors in one table whose slot number is the handle. Encoded
// data is matched to a reader by its first bytes, the reader fills a DIB vector, and img_register
// moves that vector into the table, where the query, save and delete calls find it again. The
// geometry is not stored: img_layout works it out from the header on each use and checks it
// against the vector's size. The table is shared by all threads under a mutex, while the error
// text and the status callback belong to the calling thread. Failures travel as negative codes,
// with the text left by img_fail.
std::mutex table_lock;
std::vector<std::unique_ptr<ImgImage>> table;
uint64_t decode_limit = uint64_t(1) << 30;
thread_local std::string last_error;
thread_local ImgStatusFn status_fn = nullptr;
thread_local void* status_user = nullptr;
// Remembers a stop answer, so that img_status keeps returning false until decode clears it.
thread_local bool status_stopped = false;

// Encoded data of at most this many bytes may always describe a pixel block
// of DECODE_FLOOR bytes; larger blocks need DECODE_RATIO bytes of pixels per
// byte of data at most (beyond what any of the formats can pack).
constexpr uint64_t DECODE_FLOOR = uint64_t(16) << 20;
constexpr uint64_t DECODE_RATIO = 4096;
// Handles the table gives out at most.
constexpr size_t MAX_HANDLES = 1 << 20;

}  // namespace

// ------------------------------------------------------------------ errors

int img_fail(int code, const char* format, ...)
{
    // A longer text, for instance one with a very long path, is cut at 511 characters and still
    // ends in a zero byte.
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    last_error = buf;
    // Handing the code back lets a caller set the text and fail in one return statement.
    return code;
}

// Called first by the decode and save entry points, so that the text of an earlier failure does
// not outlast a later success.
void img_clear_error()
{
    last_error.clear();
}

// Sets the callback for the calling thread alone. The user pointer is kept as given, so it must
// stay valid while the callback is set.
void IMG_set_statusbar(ImgStatusFn fn, void* user)
{
    status_fn = fn;
    status_user = user;
}

// False tells the decoder to give up; without a callback the answer is true.
bool img_status(int total)
{
    if (!status_fn) return true;
    // The flag is tested first, so after one stop the callback is not asked again, however often
    // the decoder still calls.
    if (status_stopped || status_fn(total, status_user) == IMG_STATUS_STOP) status_stopped = true;
    return !status_stopped;
}

// The pointer leads into the thread's own string and goes stale at its next failure or clearing;
// copy the text to keep it.
const char* IMG_last_error()
{
    return last_error.c_str();
}

// Takes effect in later img_new_dib calls; images already in the table are not measured again.
void IMG_set_decode_limit(uint64_t bytes)
{
    decode_limit = bytes;
}

uint64_t IMG_get_decode_limit()
{
    return decode_limit;
}

// ------------------------------------------------------------------ header

void img_put_info_header(uint8_t* p, const BmpInfoHeader& h)
{
    // Each field goes to a fixed offset, so struct padding plays no part. The signed fields keep
    // their bits through uint32_t. The last field ends at byte 40, which is the room p must have.
    put_le32(p, h.biSize);
    put_le32(p + 4, uint32_t(h.biWidth));
    put_le32(p + 8, uint32_t(h.biHeight));
    put_le16(p + 12, h.biPlanes);
    put_le16(p + 14, h.biBitCount);
    put_le32(p + 16, h.biCompression);
    put_le32(p + 20, h.biSizeImage);
    put_le32(p + 24, uint32_t(h.biXPelsPerMeter));
    put_le32(p + 28, uint32_t(h.biYPelsPerMeter));
    put_le32(p + 32, h.biClrUsed);
    put_le32(p + 36, h.biClrImportant);
}

// Checks neither the length nor the values: the caller must be sure of 40 bytes and judge the
// fields itself, as img_layout does.
BmpInfoHeader img_get_info_header(const uint8_t* p)
{
    BmpInfoHeader h;
    h.biSize = get_le32(p);
    h.biWidth = int32_t(get_le32(p + 4));
    h.biHeight = int32_t(get_le32(p + 8));
    h.biPlanes = get_le16(p + 12);
    h.biBitCount = get_le16(p + 14);
    h.biCompression = get_le32(p + 16);
    h.biSizeImage = get_le32(p + 20);
    h.biXPelsPerMeter = int32_t(get_le32(p + 24));
    h.biYPelsPerMeter = int32_t(get_le32(p + 28));
    h.biClrUsed = get_le32(p + 32);
    h.biClrImportant = get_le32(p + 36);
    return h;
}

uint32_t img_row_stride(int64_t width, int64_t bits)
{
    if (width < 1 || bits < 1) return 0;
    // Rounds the row up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 =
    // 4 words, so 16 bytes.
    uint64_t s = (uint64_t(width) * uint64_t(bits) + 31) / 32 * 4;
    return s > 0x7FFFFFFFu ? 0 : uint32_t(s);
}

// Trusts biClrUsed only within 1 .. 2^bits and takes the full table otherwise: at 4 bits, 10 gives
// 10, while 0 or 300 gives 16.
int img_table_entries(const BmpInfoHeader& h)
{
    if (h.biBitCount > 8) return 0;
    int full = 1 << h.biBitCount;
    if (h.biClrUsed == 0 || h.biClrUsed > uint32_t(full)) return full;
    return int(h.biClrUsed);
}

BmpInfoHeader img_make_header(int width, int height, int bits, int x_dpi, int y_dpi, int colours)
{
    BmpInfoHeader h{};
    h.biSize = IMG_INFO_HEADER_SIZE;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = uint16_t(bits);
    h.biCompression = 0;
    // Multiplied in 64 bits and then cut to 32; img_new_dib refuses blocks above 0xFFFFFFFF, so
    // nothing is lost for a DIB it made.
    h.biSizeImage = uint32_t(uint64_t(img_row_stride(width, bits)) * uint64_t(height));
    h.biXPelsPerMeter = x_dpi;
    h.biYPelsPerMeter = y_dpi;
    h.biClrUsed = uint32_t(colours);
    h.biClrImportant = uint32_t(colours);
    return h;
}

// Rounds to whole dots: 2835 per metre x 0.0254 = 72.009 gives 72. Zero and negative values count
// as unknown.
int img_dpm_to_dpi(int32_t dpm)
{
    if (dpm <= 0) return 0;
    return int(std::lround(double(dpm) * 0.0254));
}

int32_t img_dpi_to_dpm(double dpi)
{
    // The negated test also catches NaN, for which every comparison is false.
    if (!(dpi > 0)) return 0;
    // 96 / 0.0254 = 3779.5 is stored as 3780; a result beyond the header field is capped at
    // INT32_MAX.
    return int32_t(std::min(std::lround(dpi / 0.0254), long(INT32_MAX)));
}

// 16 bits is absent because the BMP decoder widens such pixels to 24 bits before they are stored.
static bool depth_held(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

// Fills l from the header and fails when the bytes cannot hold what the header claims. The table
// and pixel pointers lead into dib's buffer, so anything that reallocates the vector makes them
// stale and calls for a new layout.
bool img_layout(std::vector<uint8_t>& dib, ImgLayout& l)
{
    if (dib.size() < size_t(IMG_INFO_HEADER_SIZE)) return false;
    l.h = img_get_info_header(dib.data());
    if (l.h.biWidth < 1 || l.h.biHeight < 1 || !depth_held(l.h.biBitCount)) return false;
    l.width = l.h.biWidth;
    l.height = l.h.biHeight;
    l.bits = l.h.biBitCount;
    l.colours = img_table_entries(l.h);
    l.stride = img_row_stride(l.width, l.bits);
    if (l.stride == 0) return false;
    // Summed in 64 bits so that a huge stride times height cannot wrap and pass the test below. A
    // 2 x 2 image at 8 bits with a full table needs 40 + 1024 + 8 = 1072 bytes; a longer vector is
    // accepted too.
    uint64_t need = IMG_INFO_HEADER_SIZE + 4ull * uint64_t(l.colours) + uint64_t(l.stride) * uint64_t(l.height);
    if (need > dib.size()) return false;
    l.table = dib.data() + IMG_INFO_HEADER_SIZE;
    // The rows follow the entries the header claims, so changing biClrUsed in a stored header
    // would shift the pixels.
    l.pixels = l.table + 4 * l.colours;
    return true;
}

// Checks the size, then makes a zeroed DIB with its header in place. The colours argument must
// equal what img_table_entries reads back, or the layout would put the pixels elsewhere: 0 at 8
// bits would be read back as 256.
int img_new_dib(std::vector<uint8_t>& dib, int width, int height, int bits, int colours, const char* name,
                uint64_t input_size)
{
    if (width < 1 || height < 1 || !depth_held(bits))
        return img_fail(IMG_ERR_UNSUPPORTED, "%s: an image of %d x %d pixels at %d bits cannot be held", name, width,
                        height, bits);
    uint32_t stride = img_row_stride(width, bits);
    uint64_t block = uint64_t(stride) * uint64_t(height);
    // The last test keeps the block within the 32-bit biSizeImage even when the decode limit is
    // set higher.
    if (stride == 0 || block > decode_limit || block > 0xFFFFFFFFull)
        return img_fail(IMG_ERR_TOO_LARGE, "%s: the image of %d x %d pixels is too large", name, width, height);
    // A 1000-byte file claiming a block of 20,000,000 bytes is above the floor, and 20,000,000 /
    // 4096 = 4882 exceeds 1000, so it is refused. An input_size of 0 skips this test, for images
    // not made from encoded data.
    if (input_size > 0 && block > DECODE_FLOOR && block / DECODE_RATIO > input_size)
        return img_fail(IMG_ERR_CORRUPT, "%s: the file claims %d x %d pixels, far more than its %llu bytes can hold",
                        name, width, height, (unsigned long long)input_size);
    try {
        // The zeros matter: table entries not given stay black, and pixels a decoder does not
        // reach keep the value 0.
        dib.assign(IMG_INFO_HEADER_SIZE + 4 * size_t(colours) + size_t(block), 0);
    } catch (const std::bad_alloc&) {
        return img_fail(IMG_ERR_MEMORY, "%s: no memory for an image of %d x %d pixels", name, width, height);
    }
    // The resolution starts as unknown; a caller that knows it writes the header again afterwards.
    BmpInfoHeader h = img_make_header(width, height, bits, 0, 0, colours);
    img_put_info_header(dib.data(), h);
    return 0;
}

void img_grey_table(ImgLayout& l)
{
    for (int i = 0; i < l.colours; i++) {
        // Spreads 0 .. 255 evenly: 16 entries rise in steps of 17, 2 entries are 0 and 255. A
        // single entry is split off because it would divide by zero.
        uint8_t v = l.colours > 1 ? uint8_t(i * 255 / (l.colours - 1)) : 0;
        uint8_t* e = l.table + 4 * i;
        e[0] = e[1] = e[2] = v;
        e[3] = 0;
    }
}

// ------------------------------------------------------------------ table

int img_register(std::vector<uint8_t>&& dib)
{
    // The record is allocated before the lock is taken, so other threads do not wait for it.
    std::unique_ptr<ImgImage> img;
    try {
        img = std::make_unique<ImgImage>();
    } catch (const std::bad_alloc&) {
        return img_fail(IMG_ERR_MEMORY, "no memory for an image record");
    }
    // From here the record owns the pixels: if a later step fails they are freed with it, and the
    // caller's vector no longer has them.
    img->dib = std::move(dib);
    std::lock_guard<std::mutex> lock(table_lock);
    // The lowest free slot is used first, so the number of a deleted image can come back for
    // another one. Callers must forget a handle once they delete it.
    for (size_t i = 0; i < table.size(); i++) {
        if (!table[i]) {
            table[i] = std::move(img);
            return int(i);
        }
    }
    // Reached only when no slot is free, so the limit counts images open at once, not images ever
    // made.
    if (table.size() >= MAX_HANDLES) return img_fail(IMG_ERR_MEMORY, "too many images are open");
    try {
        table.push_back(std::move(img));
    } catch (const std::bad_alloc&) {
        return img_fail(IMG_ERR_MEMORY, "no memory for an image record");
    }
    return int(table.size() - 1);
}

// Null for a negative, unknown or deleted handle. The lock covers the look-up alone; the record is
// allocated apart from the table, so the pointer survives the table's growth and ends only when
// that handle is deleted.
ImgImage* img_get(int handle)
{
    if (handle < 0) return nullptr;
    std::lock_guard<std::mutex> lock(table_lock);
    if (size_t(handle) >= table.size()) return nullptr;
    return table[size_t(handle)].get();
}

int IMG_delete_bitmap(int handle)
{
    // Declared outside the locked block so that the pixels are freed after the lock is released.
    std::unique_ptr<ImgImage> gone;
    {
        std::lock_guard<std::mutex> lock(table_lock);
        if (handle < 0 || size_t(handle) >= table.size() || !table[size_t(handle)]) return IMG_ERR_HANDLE;
        // The slot stays in the table as null, which keeps the other handles valid and marks it
        // for reuse.
        gone = std::move(table[size_t(handle)]);
    }
    return 0;
}

// Counts filled slots, since the table's size also includes the emptied ones.
int IMG_count()
{
    std::lock_guard<std::mutex> lock(table_lock);
    int n = 0;
    for (const auto& p : table) n += p ? 1 : 0;
    return n;
}

// ------------------------------------------------------------------ making images

int IMG_create_image(const BmpInfoHeader& h, const uint8_t* colours, int count, uint8_t fill)
{
    std::vector<uint8_t> dib;
    // The table is full size whatever count says; entries the caller does not give stay black.
    int entries = h.biBitCount <= 8 ? 1 << h.biBitCount : 0;
    int rc = img_new_dib(dib, h.biWidth, h.biHeight, h.biBitCount, entries, "new image", 0);
    if (rc < 0) return rc;
    ImgLayout l;
    // The result needs no test, as img_new_dib has just sized the vector to its header.
    img_layout(dib, l);
    // A count of 300 at 8 bits is cut to 256, and above 8 bits entries is 0, so nothing is copied.
    if (colours && count > 0) std::memcpy(l.table, colours, 4 * size_t(std::min(count, entries)));
    std::memset(l.pixels, fill, size_t(l.stride) * size_t(l.height));
    // Written a second time to bring in the resolution, which img_new_dib left at 0.
    BmpInfoHeader nh = img_make_header(l.width, l.height, l.bits, h.biXPelsPerMeter, h.biYPelsPerMeter, entries);
    img_put_info_header(dib.data(), nh);
    return img_register(std::move(dib));
}

// Tries the data as the kit's own DIB first and hands the rest, such as BMP files and top-down or
// compressed DIBs, to the BMP decoder.
int IMG_create_handle(const uint8_t* data, size_t size)
{
    img_clear_error();
    if (!data || size < 2) return img_fail(IMG_ERR_ARGUMENT, "no image data");
    std::vector<uint8_t> dib;
    // A packed DIB of the kit's own form (as IMG_bitmap_info hands it out)
    // is taken as it is: 32 bits stay CMYK.
    if (size >= size_t(IMG_INFO_HEADER_SIZE) && !(data[0] == 'B' && data[1] == 'M')) {
        BmpInfoHeader h = img_get_info_header(data);
        // The header is kept as it stands, so its resolution fields are read as dots per inch
        // here, while the decoder below converts them from dots per metre.
        if (h.biSize == uint32_t(IMG_INFO_HEADER_SIZE) && h.biCompression == 0 && h.biHeight > 0 &&
            depth_held(h.biBitCount)) {
            try {
                dib.assign(data, data + size);
            } catch (const std::bad_alloc&) {
                return img_fail(IMG_ERR_MEMORY, "no memory for a copy of an image");
            }
            ImgLayout l;
            // Data too short for its header falls through to the decoder, which judges it anew.
            if (img_layout(dib, l)) return img_register(std::move(dib));
            dib.clear();
        }
    }
    int rc = img_decode_bmp(data, size, "image in memory", dib);
    if (rc < 0) return rc;
    return img_register(std::move(dib));
}

int IMG_create_handle_surface(cairo_surface_t* surface)
{
    img_clear_error();
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return img_fail(IMG_ERR_ARGUMENT, "no image surface");
    // Finishes any drawing cairo still has pending before the pixels are read directly.
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    cairo_format_t fmt = cairo_image_surface_get_format(surface);
    // Both formats hold a pixel as one 32-bit word in host order, which the shifts below rely on.
    if (fmt != CAIRO_FORMAT_ARGB32 && fmt != CAIRO_FORMAT_RGB24)
        return img_fail(IMG_ERR_UNSUPPORTED, "surface format %d cannot be taken", int(fmt));
    std::vector<uint8_t> dib;
    int rc = img_new_dib(dib, w, h, 24, 0, "surface", 0);
    if (rc < 0) return rc;
    ImgLayout l;
    img_layout(dib, l);
    const uint8_t* src = cairo_image_surface_get_data(surface);
    int sstride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; y++) {
        const uint32_t* s = reinterpret_cast<const uint32_t*>(src + size_t(y) * size_t(sstride));
        // Cairo's rows and l.row both count from the top, so y serves for both.
        uint8_t* d = l.row(y);
        for (int x = 0; x < w; x++) {
            uint32_t p = s[x];
            // The top byte of an RGB24 pixel is unused, so such a pixel counts as opaque.
            unsigned a = fmt == CAIRO_FORMAT_ARGB32 ? p >> 24 : 255;
            // premultiplied: colour + white x (1 - alpha)
            d[3 * x] = uint8_t(std::min(255u, (p & 0xFF) + (255 - a)));
            // Black at alpha 128 becomes 0 + 127 = 127. The cap stops a colour byte larger than
            // its alpha from wrapping past 255.
            d[3 * x + 1] = uint8_t(std::min(255u, ((p >> 8) & 0xFF) + (255 - a)));
            d[3 * x + 2] = uint8_t(std::min(255u, ((p >> 16) & 0xFF) + (255 - a)));
        }
    }
    return img_register(std::move(dib));
}

// ------------------------------------------------------------------ queries

const uint8_t* IMG_bitmap_info(int handle, int* width, int* height, int* bits)
{
    ImgImage* img = img_get(handle);
    ImgLayout l;
    // The outs stay untouched when there is no image.
    if (!img || !img_layout(img->dib, l)) return nullptr;
    if (width) *width = l.width;
    if (height) *height = l.height;
    if (bits) *bits = l.bits;
    return img->dib.data();
}

// Can exceed what the header calls for, since IMG_create_handle keeps bytes that trail a packed
// DIB.
size_t IMG_dib_length(int handle)
{
    ImgImage* img = img_get(handle);
    return img ? img->dib.size() : 0;
}

int IMG_set_resolution(int handle, double x_dpi, double y_dpi)
{
    ImgImage* img = img_get(handle);
    if (!img) return IMG_ERR_HANDLE;
    // (a value beyond the header's range is none)
    if (!(x_dpi < INT32_MAX)) x_dpi = 0;
    // NaN fails the comparison as well and becomes 0, which the tests below skip, leaving the old
    // value.
    if (!(y_dpi < INT32_MAX)) y_dpi = 0;
    // At least 1, because 0 in the header would mean unknown: 0.3 is stored as 1 there, while the
    // record keeps 0.3.
    const auto whole = [](double v) { return uint32_t(std::max(std::lround(v), 1L)); };
    if (x_dpi > 0) {
        put_le32(img->dib.data() + 24, whole(x_dpi));
        img->x_dpi = x_dpi;
    }
    if (y_dpi > 0) {
        put_le32(img->dib.data() + 28, whole(y_dpi));
        img->y_dpi = y_dpi;
    }
    return 0;
}

ImgResolution img_resolution(const ImgImage& img)
{
    ImgResolution r;
    if (img.dib.size() < IMG_INFO_HEADER_SIZE) return r;
    const BmpInfoHeader h = img_get_info_header(img.dib.data());
    // The exact value from IMG_set_resolution wins over the header's whole number; a negative
    // header value counts as unknown.
    r.x = img.x_dpi > 0 ? img.x_dpi : std::max(h.biXPelsPerMeter, 0);
    r.y = img.y_dpi > 0 ? img.y_dpi : std::max(h.biYPelsPerMeter, 0);
    return r;
}

int IMGLOW_get_palette(int handle, uint8_t* buffer)
{
    ImgImage* img = img_get(handle);
    ImgLayout l;
    if (!img || !img_layout(img->dib, l)) return IMG_ERR_HANDLE;
    if (!buffer) return IMG_ERR_ARGUMENT;
    // All 1024 bytes are cleared first, so a 16-entry table leaves 960 zero bytes behind its own
    // 64.
    std::memset(buffer, 0, 1024);
    std::memcpy(buffer, l.table, 4 * size_t(l.colours));
    return l.colours;
}

int IMGLOW_get_raster(int handle, int row, uint8_t* buffer, int length)
{
    ImgImage* img = img_get(handle);
    ImgLayout l;
    if (!img || !img_layout(img->dib, l)) return IMG_ERR_HANDLE;
    // Comes before the argument checks, so the size can be asked with a null buffer and any row.
    if (length == -1) return int(l.stride);
    if (!buffer || length < 1 || row < 0 || row >= l.height) return IMG_ERR_ARGUMENT;
    // A short buffer gets the start of the row; a long one gets the stride, padding included.
    size_t n = std::min<size_t>(size_t(length), l.stride);
    std::memcpy(buffer, l.row(row), n);
    return int(n);
}

// ------------------------------------------------------------------ saving

size_t IMG_save_size(int handle)
{
    ImgImage* img = img_get(handle);
    ImgLayout l;
    if (!img || !img_layout(img->dib, l)) return 0;
    // A 2 x 2 image at 24 bits has a stride of 8 and gives 14 + 40 + 0 + 16 = 70 bytes.
    return IMG_FILE_HEADER_SIZE + IMG_INFO_HEADER_SIZE + 4 * size_t(l.colours) + size_t(l.stride) * size_t(l.height);
}

int IMG_save_bitmap_mem(int handle, uint8_t* buffer, size_t size, int format)
{
    img_clear_error();
    ImgImage* img = img_get(handle);
    ImgLayout l;
    if (!img || !img_layout(img->dib, l)) return img_fail(IMG_ERR_HANDLE, "no image %d", handle);
    if (format != 1) return img_fail(IMG_ERR_UNSUPPORTED, "format %d cannot be saved", format);
    if (l.bits == 32) return img_fail(IMG_ERR_UNSUPPORTED, "a CMYK image is saved only after conversion to RGB");
    size_t total = IMG_save_size(handle);
    if (!buffer || total > size) return img_fail(IMG_ERR_BUFFER, "the buffer of %zu bytes is too small", size);
    // The byte count is returned as an int, where a larger total would look like a failure code.
    // The refusals all come before the first write, so a failed call leaves the buffer as it was.
    if (total > 0x7FFFFFFF) return img_fail(IMG_ERR_TOO_LARGE, "the image is too large for a BMP file");
    size_t offset = IMG_FILE_HEADER_SIZE + IMG_INFO_HEADER_SIZE + 4 * size_t(l.colours);
    buffer[0] = 'B';
    buffer[1] = 'M';
    put_le32(buffer + 2, uint32_t(total));
    put_le32(buffer + 6, 0);
    put_le32(buffer + 10, uint32_t(offset));
    // A fresh header, because the file needs dots per metre where the stored one has dots per
    // inch.
    BmpInfoHeader h = img_make_header(l.width, l.height, l.bits, 0, 0, l.colours);
    const ImgResolution r = img_resolution(*img);
    h.biXPelsPerMeter = img_dpi_to_dpm(r.x);
    h.biYPelsPerMeter = img_dpi_to_dpm(r.y);
    img_put_info_header(buffer + IMG_FILE_HEADER_SIZE, h);
    // Table and rows lie side by side, bottom-up in both forms, so one copy moves them together.
    std::memcpy(buffer + IMG_FILE_HEADER_SIZE + IMG_INFO_HEADER_SIZE, l.table,
                4 * size_t(l.colours) + size_t(l.stride) * size_t(l.height));
    return int(total);
}

// ------------------------------------------------------------------ files

namespace {

// FMT_PSD has no reader in k_readers; it is recognised so that reader_of can name it in its
// refusal.
enum ImgFormat { FMT_UNKNOWN, FMT_BMP, FMT_PNG, FMT_JPEG, FMT_TIFF, FMT_GIF, FMT_PSD };

}  // namespace

// Each test checks the length before it looks at the bytes, so empty or very short data ends as
// FMT_UNKNOWN.
static ImgFormat sniff(const uint8_t* d, size_t n)
{
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') return FMT_BMP;
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return FMT_PNG;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return FMT_JPEG;
    if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0)) return FMT_TIFF;
    // The BigTIFF signature, with 43 ('+') in place of 42 ('*') in either byte order.
    if (n >= 4 && (std::memcmp(d, "II+\0", 4) == 0 || std::memcmp(d, "MM\0+", 4) == 0)) return FMT_TIFF;
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return FMT_GIF;
    if (n >= 4 && std::memcmp(d, "8BPS", 4) == 0) return FMT_PSD;
    return FMT_UNKNOWN;
}

namespace {

// The decoder of one readable format: the whole image and the header alone.
struct ImgFormatReader {
    ImgFormat format;
    ImgReadFn read;
};

// A new readable format needs a value in ImgFormat, a test in sniff and a row here.
const ImgFormatReader k_readers[] = {
    {FMT_BMP, img_read_bmp},   {FMT_PNG, img_read_png}, {FMT_JPEG, img_read_jpeg},
    {FMT_TIFF, img_read_tiff}, {FMT_GIF, img_read_gif},
};

}  // namespace

// The reader of the format the data's first bytes name; null, with the
// failure code in *rc, for data of a format that cannot be read.
static const ImgFormatReader* reader_of(const uint8_t* data, size_t size, const char* name, int* rc)
{
    const ImgFormat f = sniff(data, size);
    for (const ImgFormatReader& k : k_readers)
        if (k.format == f) return &k;
    *rc = f == FMT_PSD ? img_fail(IMG_ERR_UNSUPPORTED, "%s: Photoshop files (PSD) cannot be read", name)
                       : img_fail(IMG_ERR_FORMAT, "%s: not an image file of a known format", name);
    return nullptr;
}

static int decode_format(const uint8_t* data, size_t size, const char* name, std::vector<uint8_t>& dib)
{
    int rc = 0;
    const ImgFormatReader* k = reader_of(data, size, name, &rc);
    return k ? img_read_image(k->read, data, size, name, dib) : rc;
}

// Decodes; a decode the status callback stopped fails with IMG_ERR_STOPPED
// whatever the decoder made of it.
static int decode(const uint8_t* data, size_t size, const char* name, std::vector<uint8_t>& dib)
{
    // A stop remembered from earlier work on this thread must not end this decode.
    status_stopped = false;
    int rc = decode_format(data, size, name, dib);
    if (status_stopped) {
        status_stopped = false;
        dib.clear();
        return img_fail(IMG_ERR_STOPPED, "%s: decoding was stopped", name);
    }
    return rc;
}

// Reads the whole file; 0 or a failure code.
static int slurp(const char* path, std::vector<uint8_t>& out)
{
    FILE* f = os_fopen(path, "rb");
    if (!f) return img_fail(IMG_ERR_FILE, "%s: the file cannot be opened", path);
    long long size = os_file_size(path);
    int rc = 0;
    if (size < 0) {
        rc = img_fail(IMG_ERR_FILE, "%s: the file cannot be read", path);
    } else {
        try {
            out.resize(size_t(size));
            // An empty file skips the read and succeeds with no bytes; the format check then
            // refuses it.
            if (size > 0 && std::fread(out.data(), 1, size_t(size), f) != size_t(size))
                rc = img_fail(IMG_ERR_FILE, "%s: the file cannot be read", path);
        } catch (const std::bad_alloc&) {
            rc = img_fail(IMG_ERR_MEMORY, "%s: no memory to read the file", path);
        }
    }
    // Failed reads and the caught bad_alloc also come through here, so the file is closed on each
    // path.
    std::fclose(f);
    return rc;
}

int IMG_decompress_bitmap(const char* path)
{
    img_clear_error();
    if (!path || !*path) return img_fail(IMG_ERR_ARGUMENT, "no file name");
    std::vector<uint8_t> data;
    int rc = slurp(path, data);
    if (rc < 0) return rc;
    std::vector<uint8_t> dib;
    rc = decode(data.data(), data.size(), path, dib);
    if (rc < 0) return rc;
    // Frees the file's bytes before the image is registered; clear() would keep the memory
    // allocated.
    data = std::vector<uint8_t>();
    return img_register(std::move(dib));
}

int IMG_decompress_bitmap_mem(const uint8_t* data, size_t size)
{
    img_clear_error();
    if (!data) return img_fail(IMG_ERR_ARGUMENT, "no image data");
    std::vector<uint8_t> dib;
    int rc = decode(data, size, "image in memory", dib);
    if (rc < 0) return rc;
    return img_register(std::move(dib));
}

int IMGLOW_get_fileinfo(const char* path, BmpInfoHeader* out)
{
    img_clear_error();
    if (!path || !out) return img_fail(IMG_ERR_ARGUMENT, "no file name or record");
    std::vector<uint8_t> data;
    int rc = slurp(path, data);
    if (rc < 0) return rc;
    BmpInfoHeader h{};
    // When no reader fits, reader_of puts the failure into rc, so rc holds the outcome either way.
    if (const ImgFormatReader* k = reader_of(data.data(), data.size(), path, &rc))
        rc = img_read_header(k->read, data.data(), data.size(), path, h);
    if (rc == 0) *out = h;
    return rc;
}
