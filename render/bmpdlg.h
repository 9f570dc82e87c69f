// The bitmap dialog (155): the file of a bitmap object, its size in pixels,
// its size on the page (one of height, width and width factor computed
// from the other two and the file's pixel aspect), position and display
// options. The size arithmetic is here for the dialog and its tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolkit/xvt.h"

constexpr int BMP_DLG = 155;

// Controls of dialog 155.
enum BmpDlgCtl {
    BMPDLG_OK = 1,
    BMPDLG_CANCEL = 2,
    BMPDLG_NAME = 4,
    BMPDLG_X = 5,
    BMPDLG_Y = 6,
    BMPDLG_HEIGHT = 7,
    BMPDLG_WIDTH = 8,
    BMPDLG_SET = 9,
    BMPDLG_PIXEL_HEIGHT = 10,
    BMPDLG_PIXEL_WIDTH = 11,
    BMPDLG_BITS = 12,
    BMPDLG_FACTOR = 13,
    BMPDLG_CALC_HEIGHT = 14,
    BMPDLG_CALC_WIDTH = 15,
    BMPDLG_CALC_FACTOR = 16,
    BMPDLG_HIDE = 17,
    BMPDLG_PREVIEW = 18,
    BMPDLG_REBUILD = 19,
};

// Which value is computed from the other two.
enum : int32_t { BMP_CALC_HEIGHT = 0, BMP_CALC_WIDTH = 1, BMP_CALC_FACTOR = 2 };

// Undo actions of the dialog: "Bitmap einfügen" and "Bitmap ändern".
constexpr int32_t BMP_ACT_INSERT = 27;
constexpr int32_t BMP_ACT_CHANGE = 31;

// The computed value from the other two and the pixel size: height =
// pixel height x width / (factor x pixel width) (0 when the factor or the
// pixel width is 0); width = factor x pixel width x height / pixel height
// (0 when the pixel height is 0); factor = pixel height x width / (pixel
// width x height) (1 when the height or the pixel width is 0).
void bmp_compute_value(int32_t choice, double* height, double* width, double* factor, int32_t pixel_width,
                       int32_t pixel_height);
// The size on the page of a file's pixels at its resolutions (mm); false
// (nothing set) unless both resolutions are above 10 dpi and both pixel
// sizes above 0.
bool bmp_size_from_file(int32_t pixel_width, int32_t pixel_height, int32_t x_dpi, int32_t y_dpi, double* height,
                        double* width);
// The bits with the uncompressed size: "%d  (%.1lf GB)", "%d  (%.1lf MB)" or
// "%d  (%ld kB)".
void bmp_size_text(int32_t bits, int32_t pixel_width, int32_t pixel_height, char* out, size_t size);

// The dialog's callback.
long bmp_dialog_cb(WINDOW dlg, EVENT* ev);
