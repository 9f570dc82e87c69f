// Bitmap objects: the painter and the frame of bitmap objects, the header
// of their files and the preview check when a document opens; the icon
// strips; the bitmap dialog (render/bmpdlg.cpp) and the bitmap-fill module
// (render/bmpfill.cpp). The image services, the bitmap cache and the
// preview cache have headers of their own under render/bitmaps/.
//
// Cache keys: the decoded image of a bitmap object is kept in the bitmap
// cache under the path of its file; an image decoded with its CMYK kept
// (PostScript output) under "CMYK:" and the path, so that the screen never
// finds a CMYK image. User-interface thread only.
#pragma once

#include "render/bitmaps/bmpcache.h"
#include "render/bitmaps/bmppreview.h"

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;
struct DocObject;
struct DRect;

// The draw mode that only computes a bitmap object's frame.
constexpr int32_t BMP_DRAW_FRAME_ONLY = 98;
// View flag of a plot context that writes PostScript.
constexpr uint32_t BMP_VIEW_POSTSCRIPT = 0x20000;
// Painter flag: keep the image out of the direct window path (the
// plug-in host's draw request).
constexpr int BMP_DRAW_NOT_DIRECT = 0x1000;
// Painter flag: no page clip of the PostScript writer's own.
constexpr int BMP_DRAW_NO_PAGE_CLIP = 0x100;
// Flags of the PostScript image block of a bitmap object.
constexpr int BMP_PS_FLAGS = 0x300;
// Bit 0 of the bitmap object's flag word flags2: drawn greyed.
constexpr uint32_t OBJF2_BMP_GREY = 0x1;

// Painter of bitmap objects (object type 4): prints, writes PostScript,
// draws on screen or, in draw mode BMP_DRAW_FRAME_ONLY, sets the frame
// from the placed corners. `print_data` goes to the print job's bitmap
// output, which returns the printed rectangle through `out` when given;
// with BMP_DRAW_NOT_DIRECT on screen it points to the raster operation
// (a uint32_t) the image is drawn with.
void bmp_draw_object(DocContext* doc, DocObject* obj, const void* print_data, DRect* out, int flags);
// Sets a bitmap object's frame from its position, height, width and width
// factor.
void bmp_object_bbox(DocObject* obj);
// Reads the header of the given file (null: the object's file): pixel
// width, height and bits (-1 each when unreadable), the x resolution when
// above 0, the y resolution from the file's y value, else its x value,
// when above 0. 1 when readable, else 0. Outputs may be null.
int bmp_object_file_info(DocContext* doc, DocObject* obj, const FILE_SPEC* fs, int32_t* width, int32_t* height,
                         int32_t* bits, int32_t* x_dpi, int32_t* y_dpi);
// On opening a document: an object that draws from its preview whose
// preview is stale or missing asks (string 2340) whether to rebuild it. 1
// when the object's file header is readable, else 0.
int bmp_check_preview(DocContext* doc, DocObject* obj);

// The bitmap dialog (155) for the document's first selected object; 1
// when it was accepted.
int16_t bmp_edit_object(DocContext* doc);
// Dialog 155 on a new bitmap object that the bitmap tool made current
// (ui/bmptool.h places it): 1 for OK, 0 otherwise.
int bmp_insert_dialog(DocContext* doc);
// Runs dialog 155 on the first selected object: 1 for OK, 0 otherwise.
int bmp_open_object_dialog(DocContext* doc);
// The bitmap file-open dialog: 2 when a file was chosen (the file record
// and the filter index then hold the choice).
int bmp_open_dialog(FILE_SPEC* fs, int* filter_index);

// Start and end of the bitmap-fill module; 0.
int bmp_fill_init();
int bmp_fill_exit();

// An icon strip: one bitmap resource of equal cells in rows of ten.
struct IconStrip {
    PICTURE pict;  // null when the resource could not be loaded
    int32_t cell_width;
    int32_t cell_height;
};
// Cells per row of a strip.
constexpr int BMP_STRIP_COLUMNS = 10;
// Loads the strip of a bitmap resource; null when out of memory (a record
// without picture and cell sizes 0 when the resource could not be loaded).
IconStrip* bmp_strip_load(int bitmap, int cell_width, int cell_height);
// Frees the strip: 0, -1 for null.
int bmp_strip_free(IconStrip* strip);
// The top-left pixel of cell n in the strip's picture.
PNT bmp_strip_cell(const IconStrip* strip, int cell);
// Draws cell n with its top-left corner at the rectangle's top-left corner
// (item 0: the window itself). 0, -10 for a null strip.
int bmp_strip_draw(IconStrip* strip, int item, int cell, WINDOW window, const RCT* rect, COLOR colour, int mode);
// Hands the picture, the cell's corner and the rectangle to the picture
// blit with the colour and the raster mode.
int bmp_strip_blit(WINDOW window, int item, IconStrip* strip, PNT source, const RCT* rect, COLOR colour, int mode);
// Hooks run after a strip is loaded and before it is freed; 0.
int bmp_strip_init_hook(IconStrip* strip);
int bmp_strip_exit_hook(IconStrip* strip);
