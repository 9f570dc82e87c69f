// Inside the imaging kit: the image record, the handle table and the
// decoders of the single formats. Not for callers outside platform/imaging.
#pragma once

#include "platform/imaging/image.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

// One image of the table.
struct ImgImage {
    std::vector<uint8_t> dib;                            // packed DIB: header, colour table, rows bottom-up
    int crop_x = 0, crop_y = 0, crop_w = 0, crop_h = 0;  // crop_w 0: whole image
    uint32_t rop = IMG_ROP_SRCCOPY;
    double x_dpi = 0, y_dpi = 0;  // as IMG_set_resolution gave it, unrounded; 0: the header's
};

// The resolution an image is saved with (dots per inch): as set, else as
// its header holds it; 0 on an axis where it is not known.
struct ImgResolution {
    double x = 0, y = 0;
    bool known() const { return x > 0 && y > 0; }
};
ImgResolution img_resolution(const ImgImage& img);

// A packed DIB taken apart; pointers into the DIB's bytes.
struct ImgLayout {
    BmpInfoHeader h;
    int width = 0, height = 0, bits = 0;
    int colours = 0;      // entries of the colour table
    uint32_t stride = 0;  // bytes of a row
    uint8_t* table = nullptr;
    uint8_t* pixels = nullptr;
    // Row y counted from the top.
    uint8_t* row(int y) const { return pixels + size_t(height - 1 - y) * stride; }
};

// Failure text of the calling thread; returns the code for a one-line
// "return img_fail(IMG_ERR_..., ...)".
int img_fail(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
void img_clear_error();
// One step of a decode of `total` steps: asks the status callback of the
// calling thread (IMG_set_statusbar); false when it asked to stop.
bool img_status(int total);

// Entries of the colour table a header asks for (clrUsed, else 2^bits below
// 16 bits; never more than 2^bits, never more than 256).
int img_table_entries(const BmpInfoHeader& h);
// Takes the DIB apart; false when its sizes do not agree with its length.
bool img_layout(std::vector<uint8_t>& dib, ImgLayout& out);

// Makes a packed DIB of that size and depth with a zero colour table of
// `colours` entries and zero pixels. `input_size` is the length of the
// encoded data it comes from (0: not from a file): a block larger than the
// decode limit, or than the data can plausibly describe, is refused with a
// failure text naming `name`. 0 or a failure code.
int img_new_dib(std::vector<uint8_t>& dib, int width, int height, int bits, int colours, const char* name,
                uint64_t input_size);
// Fills the colour table with a grey ramp (first entry black, last white).
void img_grey_table(ImgLayout& l);

// Puts a DIB into the table: its handle, or a failure code.
int img_register(std::vector<uint8_t>&& dib);
// The image of a handle, null when none.
ImgImage* img_get(int handle);

// A decoder's one pass over data in memory: the image into `dib`, or with
// header_only only its header into `head`. 0 or a failure code (the failure
// text names `name`).
using ImgReadFn = int (*)(const uint8_t* data, size_t size, const char* name, std::vector<uint8_t>& dib,
                          bool header_only, BmpInfoHeader& head);
int img_read_bmp(const uint8_t* data, size_t size, const char* name, std::vector<uint8_t>& dib, bool header_only,
                 BmpInfoHeader& head);
int img_read_png(const uint8_t* data, size_t size, const char* name, std::vector<uint8_t>& dib, bool header_only,
                 BmpInfoHeader& head);
int img_read_jpeg(const uint8_t* data, size_t size, const char* name, std::vector<uint8_t>& dib, bool header_only,
                  BmpInfoHeader& head);
int img_read_tiff(const uint8_t* data, size_t size, const char* name, std::vector<uint8_t>& dib, bool header_only,
                  BmpInfoHeader& head);
int img_read_gif(const uint8_t* data, size_t size, const char* name, std::vector<uint8_t>& dib, bool header_only,
                 BmpInfoHeader& head);
// A BMP image from memory (the whole image): 0 or a failure code.
int img_decode_bmp(const uint8_t* data, size_t size, const char* name, std::vector<uint8_t>& dib);

// A one-pass decoder's whole image, and its header alone.
inline int img_read_image(ImgReadFn read, const uint8_t* data, size_t size, const char* name, std::vector<uint8_t>& dib)
{
    BmpInfoHeader unused;
    return read(data, size, name, dib, false, unused);
}
inline int img_read_header(ImgReadFn read, const uint8_t* data, size_t size, const char* name, BmpInfoHeader& h)
{
    std::vector<uint8_t> none;
    return read(data, size, name, none, true, h);
}

// Dots per metre (BMP files) to dots per inch and back, rounded.
int img_dpm_to_dpi(int32_t dpm);
int32_t img_dpi_to_dpm(double dpi);

// Colour of a 24-bit pixel over white for an alpha value.
inline uint8_t img_over_white(unsigned v, unsigned alpha)
{
    return uint8_t((v * alpha + 255u * (255u - alpha) + 127u) / 255u);
}
