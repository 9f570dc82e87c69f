// The render floor's slots and bitmap row (see rendserve.h).
#include "render/rendserve.h"

#include "document/docservice.h"
#include "document/object.h"
#include "document/objtype.h"
#include "render/bmp.h"
#include "render/out.h"
#include "render/print/print.h"

namespace {

void draw_icon(WINDOW win, const RCT* rect, int cell)
{
    bmp_strip_draw(nullptr, 0, cell, win, rect, 0, 0);
}

int printing()
{
    return prn_job().active;
}

int print_target(void** device, void** brush)
{
    const PrintRecord* r = prn_job().record;
    if (device) *device = r ? r->device : nullptr;
    if (brush) *brush = r ? r->brush : nullptr;
    return r ? (r->postscript ? 1 : 0) : -1;
}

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

}  // namespace

void render_serve_document()
{
    DocServices& s = doc_services();
    s.draw_icon = draw_icon;
    s.print_paths = out_dc_paths;
    s.plot_paths = out_plot_paths;
    s.printing = printing;
    s.print_target = print_target;
    s.print_no_clip = print_no_clip;
    ObjTypeClass bitmap{};
    bitmap.frame = bmp_object_bbox;
    bitmap.paint = paint_bitmap;
    bitmap.edit = bmp_edit_object;
    obj_type_register(OBJ_BITMAP, &bitmap);
}

void render_serve_end()
{
    DocServices& s = doc_services();
    s.draw_icon = nullptr;
    s.print_paths = s.plot_paths = nullptr;
    s.printing = nullptr;
    s.print_target = nullptr;
    s.print_no_clip = nullptr;
    obj_type_register(OBJ_BITMAP, nullptr);
}
