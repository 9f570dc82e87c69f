// JPEG files through libjpeg-turbo: grey images keep a grey table (8 bits),
// colour images become 24 bits, CMYK and YCCK images stay 32-bit CMYK
// (Adobe's inverted CMYK is turned back to ink values).
#include "platform/imaging/imgint.h"

#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstring>

namespace {

// Scans a progressive file may have before it counts as damaged (real files
// have about a dozen; thousands only make decoding crawl).
constexpr int MAX_SCANS = 500;
// libjpeg's working memory beyond its row buffers (the coefficients of a
// progressive file: two bytes a sample, at most about twice the pixels):
// this much plus twice the pixels' block; a file that needs more is refused
// instead of read into swap.
constexpr long JPEG_WORK_FLOOR = 16L << 20;

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void error_exit(j_common_ptr cinfo)
{
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    if (cinfo->err->msg_code == JERR_NO_BACKING_STORE)
        std::snprintf(e->message, sizeof e->message, "it needs more working memory than its picture justifies");
    else
        (*cinfo->err->format_message)(cinfo, e->message);
    longjmp(e->jump, 1);
}

void output_message(j_common_ptr) {}

void progress(j_common_ptr cinfo)
{
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > MAX_SCANS) {
        auto* e = reinterpret_cast<JpegError*>(cinfo->err);
        std::snprintf(e->message, sizeof e->message, "more than %d scans", MAX_SCANS);
        longjmp(e->jump, 1);
    }
}

int dpi(const jpeg_decompress_struct& c, bool x)
{
    int v = x ? c.X_density : c.Y_density;
    if (c.density_unit == 1) return v;
    if (c.density_unit == 2) return int(v * 2.54 + 0.5);
    return 0;
}

int out_bits(const jpeg_decompress_struct& c)
{
    if (c.jpeg_color_space == JCS_GRAYSCALE) return 8;
    if (c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK) return 32;
    return 24;
}

// Inside the error frame; owns nothing a longjmp could leak.
int read_jpeg(jpeg_decompress_struct& c, const uint8_t* d, size_t n, const char* name, std::vector<uint8_t>& dib,
              bool header_only, BmpInfoHeader& head)
{
    jpeg_mem_src(&c, d, (unsigned long)n);
    jpeg_read_header(&c, TRUE);
    int bits = out_bits(c);
    int entries = bits == 8 ? 256 : 0;
    if (header_only) {
        head = img_make_header(int(c.image_width), int(c.image_height), bits, dpi(c, true), dpi(c, false), entries);
        return 0;
    }
    c.out_color_space = bits == 8 ? JCS_GRAYSCALE : bits == 32 ? JCS_CMYK : JCS_EXT_BGR;
    int rc = img_new_dib(dib, int(c.image_width), int(c.image_height), bits, entries, name, n);
    if (rc < 0) return rc;
    ImgLayout l;
    img_layout(dib, l);
    if (bits == 8) img_grey_table(l);
    c.mem->max_memory_to_use = JPEG_WORK_FLOOR + 2 * long(dib.size());
    jpeg_start_decompress(&c);
    if (int(c.output_width) != l.width || int(c.output_height) != l.height || int(c.output_components) * 8 != bits)
        ERREXIT(&c, JERR_BAD_LENGTH);
    while (c.output_scanline < c.output_height) {
        if (!img_status(int(c.output_height))) return IMG_ERR_STOPPED;
        JSAMPROW row = l.row(int(c.output_scanline));
        jpeg_read_scanlines(&c, &row, 1);
    }
    if (bits == 32 && c.saw_Adobe_marker) {
        for (int y = 0; y < l.height; y++) {
            uint8_t* r = l.row(y);
            for (int x = 0; x < 4 * l.width; x++) r[x] = uint8_t(255 - r[x]);
        }
    }
    jpeg_finish_decompress(&c);
    BmpInfoHeader h = img_make_header(l.width, l.height, bits, dpi(c, true), dpi(c, false), entries);
    img_put_info_header(dib.data(), h);
    return 0;
}

}  // namespace

int img_read_jpeg(const uint8_t* d, size_t n, const char* name, std::vector<uint8_t>& dib, bool header_only,
                  BmpInfoHeader& head)
{
    if (n > 0xFFFFFFFFul) return img_fail(IMG_ERR_TOO_LARGE, "%s: the JPEG file is too large", name);
    jpeg_decompress_struct c;
    JpegError err;
    jpeg_progress_mgr prog;
    std::memset(&c, 0, sizeof c);
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = error_exit;
    err.mgr.output_message = output_message;
    err.message[0] = 0;
    int rc;
    if (setjmp(err.jump)) {
        rc = img_fail(IMG_ERR_CORRUPT, "%s: damaged JPEG file (%s)", name, err.message);
        dib.clear();
    } else {
        jpeg_create_decompress(&c);
        prog.progress_monitor = progress;
        c.progress = &prog;
        rc = read_jpeg(c, d, n, name, dib, header_only, head);
    }
    jpeg_destroy_decompress(&c);
    return rc;
}
