// The bitmap and PDF export (see expbitmap.h).
#include "exchange/expbitmap.h"

#include "core/dlg.h"
#include "core/dlgwrap.h"
#include "core/sysui.h"
#include "docfile/docfile.h"
#include "document/doccontext.h"
#include "exchange/expclass.h"
#include "platform/imaging/image.h"
#include "platform/os/osfile.h"

#include <algorithm>

namespace {

// Turns an export type's record and the export flags into one saved picture: exp_bitmap finds the
// type, has the page rendered at the edge exp_bitmap_edge works out, sets the resolution and saves
// through save_replacing. JPEG quality and PDF page size are set in the imaging kit by calls of
// their own, so they must come before the save. exp_bitmap deletes the rendered picture whether or
// not the save succeeded.
constexpr int STR_CANNOT_SAVE = 2004;
constexpr int JPEG_QUALITY = 80;
constexpr double MM_PER_INCH = 25.4;
constexpr double POINTS_PER_MM = 72.0 / MM_PER_INCH;

// Saves the picture beside the target and renames it over the target.
bool save_replacing(int image, const char* path, const ExportBitmapType& type)
{
    OsReplace r;
    if (!os_replace_begin(path, &r)) return false;
    if (IMG_save_bitmap_fd(image, r.fd, type.format) != 0) {
        os_replace_abandon(&r);
        return false;
    }
    return os_replace_commit(&r);
}

}  // namespace

const ExportBitmapType exp_jpg_bitmap{IMG_FMT_JPEG, 24, JPEG_QUALITY};
const ExportBitmapType exp_pdf_bitmap{IMG_FMT_PDF, 24, 0};
const ExportBitmapType exp_tif_bitmap{IMG_FMT_TIFF, 24, 0};
const ExportBitmapType exp_tif_lzw_bitmap{IMG_FMT_TIFF_LZW, 24, 0};
// GIF holds at most 256 colours, hence 8 bits where the other types render 24.
const ExportBitmapType exp_gif_bitmap{IMG_FMT_GIF, 8, 0};
const ExportBitmapType exp_psd_bitmap{IMG_FMT_PSD, 24, 0};
const ExportBitmapType exp_png_bitmap{IMG_FMT_PNG, 24, 0};

int exp_bitmap_edge(int32_t flags)
{
    // Quality 0 gives 500 pixels; flags 0x90 give q = 9 and 5000 pixels.
    const int q = (flags & EXP_BITMAP_QUALITY_MASK) >> EXP_BITMAP_QUALITY_SHIFT;
    return (q + 1) * EXP_BITMAP_EDGE_STEP;
}

int exp_bitmap(DocContext* doc, int id, const char* path, int32_t flags, int* result)
{
    if (result) *result = 0;
    const ExportClass* row = exp_class_lookup(id);
    // The lookup answers the EPS row for an unknown id, so the row's own id must be compared.
    // doc_render_page is a pointer and may be unset.
    if (!doc || !path || !*path || row->id != id || !row->bitmap || !doc_render_page) return 0;
    const ExportBitmapType& type = *row->bitmap;
    sys_wait_cursor();
    if (type.quality > 0) IMGLOW_set_comp_quality(type.quality);
    int64_t size = 0;
    const int32_t image = doc_render_page(doc, &size, exp_bitmap_edge(flags), type.bits, 0);
    if (image >= 0 && size > 0) {
        // The picture is the page: its pixels over the page's size are its
        // resolution.
        int width = 0, height = 0;
        IMG_bitmap_info(image, &width, &height, nullptr);
        // 2970 pixels across a 297 mm page give 2970 x 25.4 / 297 = 254 dpi. A page without a size
        // would divide by zero.
        if (doc->page_width > 0 && doc->page_height > 0)
            IMG_set_resolution(image, width * MM_PER_INCH / doc->page_width, height * MM_PER_INCH / doc->page_height);
        IMG_set_pdf_page(doc->page_width * POINTS_PER_MM, doc->page_height * POINTS_PER_MM);
        const bool saved = save_replacing(image, path, type);
        // Reset so that the next save does not inherit this page's size.
        IMG_set_pdf_page(0, 0);
        if (result) *result = saved ? 1 : -1;
        if (!saved) dlg_message_res_value(STR_CANNOT_SAVE, path);
    }
    if (image >= 0) IMG_delete_bitmap(image);
    sys_normal_cursor();
    return 0;
}

int exp_bitmap_ask_quality(int quality)
{
    return dlg_export_quality(std::clamp(quality, 0, 9), 0);
}
