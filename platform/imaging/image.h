// The imaging kit: decodes bitmap files (BMP, PNG, JPEG, TIFF, GIF) into
// images held in one table and named by an int handle, saves them as BMP
// file images, converts, transforms and displays them on cairo.
//
// An image is a packed DIB: the 40-byte information header (stored form,
// little-endian), the colour table (4 bytes an entry: blue, green, red, 0)
// and the pixel rows, bottom-up, each padded to 4 bytes. The kit holds 1, 4
// and 8 bits per pixel with a colour table, 24 bits (blue, green, red) and
// 32 bits, which always means CMYK (cyan, magenta, yellow, black; 0 is no
// ink). The two resolution fields of the header hold dots per inch, 0 when
// unknown; BMP files keep dots per metre and are converted on the way in
// and out.
//
// Handles count from 0; a negative value is a failure code (IMG_ERR_*). The
// table is guarded by a lock so that a worker thread may decode and free
// images of its own; one image is used by one thread at a time.
//
// Every decoder checks the sizes it reads before it allocates: an image
// whose pixels would pass the decode limit, or would need far more memory
// than its file can describe, is refused. The text of the last failure of
// the calling thread names the file and the reason (IMG_last_error).
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>

// Failure codes of the kit.
enum {
    IMG_ERR_HANDLE = -2,       // no image of that handle
    IMG_ERR_FILE = -3,         // the file cannot be opened or read
    IMG_ERR_FORMAT = -4,       // no image format the kit knows
    IMG_ERR_UNSUPPORTED = -5,  // a known format in a variant the kit does not read
    IMG_ERR_CORRUPT = -6,      // damaged or inconsistent data
    IMG_ERR_TOO_LARGE = -7,    // the pixels would pass the decode limit
    IMG_ERR_MEMORY = -8,       // no memory
    IMG_ERR_ARGUMENT = -9,     // a bad argument (size, angle, buffer)
    IMG_ERR_BUFFER = -10,      // the caller's buffer is too small
    IMG_ERR_STOPPED = -11,     // the status callback asked the decode to stop
};

// Sizes of the stored forms.
constexpr int IMG_INFO_HEADER_SIZE = 40;
constexpr int IMG_FILE_HEADER_SIZE = 14;

// The information header's values.
struct BmpInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;  // in this program: dots per inch, 0 unknown
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

// The header as stored (40 bytes, little-endian) and back.
void img_put_info_header(uint8_t* out, const BmpInfoHeader& h);
BmpInfoHeader img_get_info_header(const uint8_t* in);

// Bytes of one pixel row, padded to 4 bytes; 0 for a width or depth below 1
// or a row that would pass 2^31 bytes.
uint32_t img_row_stride(int64_t width, int64_t bits);

// A header of the kit's form: size 40, 1 plane, no compression, the image
// size from the stride, colours table entries used and important.
BmpInfoHeader img_make_header(int width, int height, int bits, int x_dpi, int y_dpi, int colours);

// The largest pixel block one image may have (bytes); 1 GiB unless set.
void IMG_set_decode_limit(uint64_t bytes);
uint64_t IMG_get_decode_limit();

// The text of the calling thread's last failure, "" after a success.
const char* IMG_last_error();

// The decoding status of the calling thread: while set, the decoders call
// fn with the number of steps of the whole decode (rows, or bands of rows)
// once a step. It answers IMG_STATUS_GO to go on or IMG_STATUS_STOP to end
// the decode, which then fails with IMG_ERR_STOPPED. A null fn switches the
// callback off.
constexpr int IMG_STATUS_GO = 1;
constexpr int IMG_STATUS_STOP = 255;
typedef int (*ImgStatusFn)(int total, void* user);
void IMG_set_statusbar(ImgStatusFn fn, void* user);

// Decodes a file (format from its first bytes). A new handle, or a failure
// code. Photoshop files are refused with IMG_ERR_UNSUPPORTED.
int IMG_decompress_bitmap(const char* path);
// Decodes an image file held in memory (any format the kit reads; a BMP
// file image is what the program passes).
int IMG_decompress_bitmap_mem(const uint8_t* data, size_t size);
// Decodes a packed DIB (information header first) or a BMP file image;
// the kit keeps its own copy.
int IMG_create_handle(const uint8_t* data, size_t size);
// An image from a cairo surface's pixels (24 bits; alpha over white).
int IMG_create_handle_surface(cairo_surface_t* surface);
// A new image of those values: the colour table given (count entries, blue
// green red 0) or none, pixels filled with the byte fill.
int IMG_create_image(const BmpInfoHeader& h, const uint8_t* table, int count, uint8_t fill);
// Releases the image; 0, or IMG_ERR_HANDLE.
int IMG_delete_bitmap(int handle);
// Number of images held (for tests and the exit trace).
int IMG_count();

// The packed DIB of the image (header, table, rows) and its length; null
// for no image. Valid until the image is changed or freed. Width, height
// and bits go to the outs that are not null.
const uint8_t* IMG_bitmap_info(int handle, int* width, int* height, int* bits);
size_t IMG_dib_length(int handle);
// The image's resolution in dots per inch (values not above 0 are
// skipped): its header holds it rounded, the files the kit writes carry it
// as closely as their format allows.
int IMG_set_resolution(int handle, double x_dpi, double y_dpi);

// Saves the image as a BMP file image (format 1) into the buffer: bytes
// written, or a failure code (IMG_ERR_BUFFER when it does not fit). 32-bit
// images are refused (convert them first).
int IMG_save_bitmap_mem(int handle, uint8_t* buffer, size_t size, int format);
// Bytes IMG_save_bitmap_mem needs; 0 for no image.
size_t IMG_save_size(int handle);

// File formats the kit writes (platform/imaging/imgsave.cpp), by the ids
// the export passes.
enum {
    IMG_FMT_TIFF = 0,
    IMG_FMT_BMP = 1,
    IMG_FMT_GIF = 4,       // 8 bits: the image's colour table, or a fixed one for true colour
    IMG_FMT_TIFF_LZW = 9,
    IMG_FMT_JPEG = 13,
    IMG_FMT_PSD = 41,      // uncompressed RGB
    IMG_FMT_PNG = 43,
    IMG_FMT_PDF = 59,      // one page of the size IMG_set_pdf_page set, carrying the image
};
// Writes the image in the format to the open file at its position, with
// its resolution where the format carries one (TIFF, JPEG, PNG, PSD, BMP;
// a TIFF or JPEG of unknown resolution says so, as square pixels). 0 or a
// failure code (the failure text names the reason).
int IMG_save_bitmap_fd(int handle, int fd, int format);
// The kit-wide JPEG quality (1 .. 100, 75 at start).
void IMGLOW_set_comp_quality(int quality);
// The page size of the PDF writer in points; 0: the image's pixels.
void IMG_set_pdf_page(double width_pt, double height_pt);

// In-place conversions and transforms; 0 or a failure code.
int IMG_cmyk_to_rgb(int handle);
int IMG_resize_bitmap(int handle, int width, int height);
// Turns the image counter-clockwise by hundredths of a degree; the image
// grows to hold the turned one, the new corners white.
int IMG_rotate_bitmap(int handle, int hundredths);
int IMG_flip_bitmapx(int handle);
int IMG_flip_bitmapy(int handle);
// Makes the image 8-bit grey (table entry i = i, i, i).
int IMG_color_gray(int handle);
// A 4-bit image becomes 8 bits of the same size, each pixel its index x 16
// (the nibble in the high half), with the grey table.
int IMG_nibbles_to_grey(int handle);
// A 1-bit image becomes 8-bit grey of the same size: 0 where the pixel's
// colour is dark, 255 where it is bright.
int IMG_bilevel_to_grey(int handle);
// 1 when the image is 8 bits with the grey table (each index its own
// grey), 0 otherwise, or a failure code.
int IMG_is_grey(int handle);
// Lightens the colour table (or the pixels of a 24-bit image): each value v
// becomes level + v x (255 - level) / 255. Channel 0 is all channels.
int IMG_set_lut(int handle, int channel, int level);

// Display state: the part shown (image pixels from the top left; width or
// height 0 resets to the whole image) and the raster operation.
int IMG_set_croprect(int handle, int x, int y, int width, int height);
int IMGLOW_set_rop(int handle, uint32_t rop);
// Stretches the image (or its crop) into the rectangle of the cairo target
// at (x, y) with size (width, height), combined by the raster operation.
int IMG_display_bitmap(int handle, cairo_t* cr, int x, int y, int width, int height);

// The colour table as 256 entries blue, green, red, 0 (1024 bytes; unused
// entries 0): number of entries used, or a failure code.
int IMGLOW_get_palette(int handle, uint8_t* buffer);
// One pixel row (row 0 at the top) in the stored form; length -1 asks for
// the row's byte count. Bytes copied, or a failure code.
int IMGLOW_get_raster(int handle, int row, uint8_t* buffer, int length);
// The header values of a file without decoding its pixels: 0 or a failure
// code.
int IMGLOW_get_fileinfo(const char* path, BmpInfoHeader* out);

// Raster operations the display knows.
constexpr uint32_t IMG_ROP_SRCCOPY = 0x00CC0020;
constexpr uint32_t IMG_ROP_SRCPAINT = 0x00EE0086;   // dst OR src
constexpr uint32_t IMG_ROP_SRCAND = 0x008800C6;     // dst AND src
constexpr uint32_t IMG_ROP_SRCINVERT = 0x00660046;  // dst XOR src
constexpr uint32_t IMG_ROP_NOTSRCCOPY = 0x00330008;
