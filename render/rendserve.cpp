// The render floor's slots and bitmap row (see rendserve.h).
#include "render/rendserve.h"

#include "document/docservice.h"
#include "document/object.h"
#include "document/objtype.h"
#include "render/bitmaps/bmpimage.h"
#include "render/bmp.h"
#include "render/out.h"
#include "render/prnrec.h"
#include "render/vcache.h"
#include "render/vcache_store.h"

namespace {

void draw_icon(WINDOW win, const RCT* rect, int cell)
{
    bmp_strip_draw(nullptr, 0, cell, win, rect, 0, 0);
}

int printing()
{
    return prn_job().active;
}

// Both out pointers are optional; without a job record they are set to null and the result is -1.
// With a record the result tells the kind: 1 for PostScript, 0 for any other device.
int print_target(void** device, void** brush)
{
    const PrintRecord* r = prn_job().record;
    if (device) *device = r ? r->device : nullptr;
    if (brush) *brush = r ? r->brush : nullptr;
    return r ? (r->postscript ? 1 : 0) : -1;
}

// Sets or clears one bit and leaves the record's other flags alone; without a job record the call
// does nothing.
void print_no_clip(int on)
{
    PrintRecord* r = prn_job().record;
    if (!r) return;
    if (on)
        r->flags |= PRF_NO_CLIP;
    else
        r->flags &= ~PRF_NO_CLIP;
}

void paint_bitmap(DocContext* doc, DocObject* obj)
{
    bmp_draw_object(doc, obj, nullptr, nullptr, 0);
}

void drop_screen_image(DocContext* doc, DocObject* obj)
{
    vcache_store_remove(doc, obj);
}

int bitmap_file_ok(const FILE_SPEC* spec)
{
    BmpInfoHeader info{};
    // bmp_file_info reports success as 0 but the slot reports it as 1, so the result is turned
    // round here; the header that was read is dropped.
    return bmp_file_info(spec, &info) == 0 ? 1 : 0;
}

void draw_resource_bitmap(DrawDC* dc, int resource_id, int x, int y)
{
    bmp_draw_resource(dc, resource_id, BMP_OPAQUE, BMP_AT_POSITION, x, y);
}

int print_resolution(double* x, double* y)
{
    const PrintRecord* r = prn_job().record;
    // On 0 neither x nor y is written, so the caller must have its own values ready.
    if (!r) return 0;
    if (x) *x = r->px_per_mm_x;
    if (y) *y = r->px_per_mm_y;
    return 1;
}

// The floor's slots and the bitmap's row, filled (on) or emptied.
void serve(bool on)
{
    // One list serves both directions: a slot added here is filled at the start and emptied at the
    // end, with no second place to keep in step.
    DocServices& s = doc_services();
    serve_slot(s.draw_icon, draw_icon, on);
    serve_slot(s.print_paths, out_dc_paths, on);
    serve_slot(s.plot_paths, out_plot_paths, on);
    serve_slot(s.printing, printing, on);
    serve_slot(s.print_target, print_target, on);
    serve_slot(s.print_no_clip, print_no_clip, on);
    serve_slot(s.drop_screen_image, drop_screen_image, on);
    serve_slot(s.begin_screen_view, vcache_begin_view, on);
    serve_slot(s.end_screen_view, vcache_end_view, on);
    serve_slot(s.begin_screen_object, vcache_begin_object, on);
    serve_slot(s.end_screen_object, vcache_end_object, on);
    serve_slot(s.bitmap_file_ok, bitmap_file_ok, on);
    serve_slot(s.draw_resource_bitmap, draw_resource_bitmap, on);
    serve_slot(s.print_resolution, print_resolution, on);
    ObjTypeClass bitmap{};
    bitmap.frame = bmp_object_bbox;
    bitmap.paint = paint_bitmap;
    bitmap.edit = bmp_edit_object;
    // A null row takes the bitmap type out again.
    obj_type_register(OBJ_BITMAP, on ? &bitmap : nullptr);
}

}  // namespace

void render_serve_document()
{
    serve(true);
}

void render_serve_end()
{
    serve(false);
}
