// Bitmap objects: their frame, the header of their file, the preview check
// when a document opens, and the painter of object type 4 (see bmp.h).
#include "render/bmp.h"

#include "core/dlg.h"
#include "core/sysutil.h"
#include "document/doccontext.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/view.h"
#include "document/xform.h"
#include "platform/draw/dc.h"
#include "render/outservice.h"
#include "render/prnrec.h"
#include "render/vcache.h"

#include <cmath>
#include <string>

namespace {

constexpr int STR_PREVIEW_CHANGED = 2340;
constexpr uint32_t SRCCOPY = 0x00CC0020;

// The cache key of the object's file, and the key of its CMYK image: the
// screen never finds a CMYK image under its own key.
std::string file_key(const DocObject* obj)
{
    FILE_SPEC fs{};
    obj_file_spec(obj, &fs);
    return sys_spec_path(&fs);
}
std::string cmyk_key(const DocObject* obj)
{
    return "CMYK:" + file_key(obj);
}

// Which output the painter serves.
enum class Output { none, screen, print, postscript, measure };

// The order of the tests sets the precedence. The frame-only draw mode wins over the window kind,
// and a context without WINKIND_PLOT counts as screen even while a print job is active. In a plot
// context a running job comes before the PostScript flag; with neither, nothing is drawn.
Output output_of(const DocContext* doc)
{
    if (doc->draw_mode == BMP_DRAW_FRAME_ONLY) return Output::measure;
    if (!(doc->kind & WINKIND_PLOT)) return Output::screen;
    if (prn_job().active) return Output::print;
    if (doc->view_flags & BMP_VIEW_POSTSCRIPT) return Output::postscript;
    return Output::none;
}

// The image of the object for the output: the preview when asked for on
// screen, else the decoded file through the cache.
ImageHandle image_of(DocContext*, DocObject* obj, Output out, int load_flags)
{
    FILE_SPEC fs{};
    obj_file_spec(obj, &fs);
    // The preview is a shortcut for the screen alone. A negative handle means there is none to
    // use, and the code falls through to the full file.
    if (out == Output::screen && (obj->flags2 & OBJF2_BMP_PREVIEW)) {
        const ImageHandle preview = bmp_preview_get(&fs, 0);
        if (preview >= 0) return preview;
    }
    if (load_flags & BMP_LOAD_KEEP_CMYK) {
        const ImageHandle image = bmp_load(&fs, load_flags);
        if (image >= 0) bmp_cache_put(cmyk_key(obj).c_str(), image);
        return image;
    }
    const std::string key = file_key(obj);
    ImageHandle image = bmp_cache_get(key.c_str());
    if (image >= 0) return image;
    image = bmp_load(&fs, load_flags);
    // A failed decode is not stored, so the next draw tries the file again.
    if (image >= 0) bmp_cache_put(key.c_str(), image);
    return image;
}

// The object's frame corners (0, 0) and (w, h) through its placement and
// the chain of transforms around it.
DRect placed_box(DocContext* doc, DocObject* obj)
{
    // The frame supplies just its size here, because the pushed transform brings the placement.
    const double w = obj->frame.right - obj->frame.left, h = obj->frame.top - obj->frame.bottom;
    Xform saved{};
    int32_t flags = 0;
    xform_push_object(doc, obj, &saved, &flags);
    double x0 = 0, y0 = 0, x1 = w, y1 = h;
    xform_apply_point(doc, obj, &x0, &y0, XFA_CHAIN_ONLY);
    xform_apply_point(doc, obj, &x1, &y1, XFA_CHAIN_ONLY);
    // The pop takes the saved transform and flags of the matching push. Without it this object's
    // placement would stay in force for whatever is transformed next.
    xform_pop(doc, &saved, flags);
    // The order is top, left, bottom, right, so the second point gives top and right. The corners
    // are not sorted: a transform that turns the object can leave left greater than right.
    return DRect{y1, x0, y0, x1};
}

// Draws the image on the screen target of the document.
void draw_screen(DocContext* doc, ImageHandle image, DRect box, int flags, uint32_t rop)
{
    // The plot window shows the box as the job maps it.
    if ((doc->kind & WINKIND_PLOT_DOCUMENT) && out_plot_view_box(&box)) bmp_rotate(image, 90);
    // Targets are tried in order: the view cache's, the document's own, then one made for the
    // window. The pointer made stays null unless the DC was created here, so a borrowed one is not
    // freed at the end.
    DrawDC* target = vcache_target_dc(nullptr);
    DrawDC* made = nullptr;
    if (!target) target = doc->draw_dc;
    if (!target && doc->window) target = made = dc_for_window(doc->window);
    // A plain document window takes the box in world coordinates. Plot documents, other windows
    // and requests with BMP_DRAW_NOT_DIRECT go through a rectangle in window pixels.
    if ((doc->kind & WINKIND_DOCUMENT) && !(doc->kind & WINKIND_PLOT_DOCUMENT) && !(flags & BMP_DRAW_NOT_DIRECT)) {
        bmp_draw_world(doc, image, &box, target, rop);
    } else {
        RCT r = view_world_to_window_rect(doc, box);
        bmp_draw_dc(doc, image, &r, made ? made : nullptr, rop);
    }
    dc_free(made);
}

}  // namespace

// The object's width is kept without its width factor, which is applied here. With x 10, y 20,
// height 30, width 40 and factor 1.5 the frame gets left 10, bottom 20, top 50 and right 70.
void bmp_object_bbox(DocObject* obj)
{
    if (!obj) return;
    obj->frame.top = obj->y + obj->height;
    obj->frame.left = obj->x;
    obj->frame.bottom = obj->y;
    obj->frame.right = obj->x + obj->width * obj->width_factor;
}

int bmp_object_file_info(DocContext*, DocObject* obj, const FILE_SPEC* fs, int32_t* width, int32_t* height,
                         int32_t* bits, int32_t* x_dpi, int32_t* y_dpi)
{
    FILE_SPEC own{};
    if (!fs) {
        if (!obj) return 0;
        obj_file_spec(obj, &own);
        fs = &own;
    }
    BmpInfoHeader h{};
    // Zero means success here. On failure the two resolutions are left untouched, so a caller that
    // reads them must give them a start value.
    if (bmp_file_info(fs, &h) != 0) {
        if (width) *width = -1;
        if (height) *height = -1;
        if (bits) *bits = -1;
        return 0;
    }
    if (width) *width = h.biWidth;
    // A bitmap header marks rows stored from the top down with a negative height; callers get the
    // plain row count.
    if (height) *height = std::abs(h.biHeight);
    if (bits) *bits = h.biBitCount;
    if (x_dpi && h.biXPelsPerMeter > 0) *x_dpi = h.biXPelsPerMeter;
    if (y_dpi) {
        if (h.biYPelsPerMeter > 0)
            *y_dpi = h.biYPelsPerMeter;
        else if (h.biXPelsPerMeter > 0)
            *y_dpi = h.biXPelsPerMeter;
    }
    return 1;
}

int bmp_check_preview(DocContext* doc, DocObject* obj)
{
    if (!obj || obj->type != OBJ_BITMAP) return 0;
    if (!bmp_object_file_info(doc, obj, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) return 0;
    if (!(obj->flags2 & OBJF2_BMP_PREVIEW)) return 1;
    FILE_SPEC fs{};
    obj_file_spec(obj, &fs);
    const int status = bmp_preview_status(&fs);
    if (!(status & PREVIEW_CACHED) || (status & PREVIEW_STALE)) {
        char path[48];
        sys_filespec_to_path(&fs, path, 1);
        char text[512];
        dlg_res_fill(STR_PREVIEW_CHANGED, path, text, sizeof text);
        // The text goes through "%s" so that a percent sign in the path is not taken for a format.
        // Declining still ends in 1, since the result tells only about the file's header.
        if (xvt_dm_post_ask("Ja", "Nein", nullptr, "%s", text) == RESP_DEFAULT) bmp_preview_rebuild(&fs);
    }
    return 1;
}

void bmp_draw_object(DocContext* doc, DocObject* obj, const void* print_data, DRect* out, int flags)
{
    if (!doc || !obj) return;
    const Output out_kind = output_of(doc);
    if (out_kind == Output::none) return;
    if (out_kind == Output::measure) {
        // The right side reads the size of the old frame before the assignment replaces it. No
        // image is loaded in this mode.
        obj->frame = placed_box(doc, obj);
        return;
    }
    const PrintRecord* rec = prn_job().record;
    const bool keep_cmyk =
        out_kind == Output::postscript || (out_kind == Output::print && rec && (rec->flags & PRF_PS_BITMAPS));
    const ImageHandle image = image_of(doc, obj, out_kind, keep_cmyk ? BMP_LOAD_KEEP_CMYK : 0);
    if (image < 0) return;
    DRect box = placed_box(doc, obj);
    // Begin and end of the cache record hang on this one flag and must stay paired; the early
    // returns all lie before the begin.
    const bool cache = out_kind != Output::print && (doc->view_flags & VIEW_CACHE);
    if (cache) vcache_begin_object(doc, obj);
    // Mirroring is expressed by exchanging edges, so the output routines receive a box whose left
    // may exceed its right.
    if (obj->mirror_x) std::swap(box.left, box.right);
    if (obj->mirror_y) std::swap(box.top, box.bottom);
    if (out_kind == Output::print) {
        out_print_bitmap(image, &box, print_data, flags, out);
    } else if (out_kind == Output::postscript) {
        out_ps_bitmap(image, &box, BMP_PS_FLAGS);
    } else {
        if (obj->flags2 & OBJF2_BMP_GREY) bmp_make_grey(image, 50);
        // On screen print_data is read as a raster operation only together with
        // BMP_DRAW_NOT_DIRECT; otherwise the image is copied plainly.
        const uint32_t rop =
            (flags & BMP_DRAW_NOT_DIRECT) && print_data ? *static_cast<const uint32_t*>(print_data) : SRCCOPY;
        draw_screen(doc, image, box, flags, rop);
    }
    if (cache) vcache_end_object(doc, obj, 0);
    bmp_free(image);
}
