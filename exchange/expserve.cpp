// The symbol and point-data rows of the object type table (see
// expserve.h).
#include "exchange/expserve.h"

#include "document/docservice.h"
#include "document/object.h"
#include "document/objtype.h"
#include "exchange/expvec.h"
#include "exchange/logoobj.h"
#include "exchange/sym.h"
#include "exchange/vec.h"
#include "render/out.h"
#include "render/outservice.h"

namespace {

void ps_cmyk(double* cmyk)
{
    cmyk[0] = eps_colour.c;
    cmyk[1] = eps_colour.m;
    cmyk[2] = eps_colour.y;
    cmyk[3] = eps_colour.k;
}

void eps_page(DocContext* doc, int end)
{
    eps_write_template(doc, nullptr, end ? EXP_STR_EPS_TRAILER : EXP_STR_EPS_HEADER);
}

// The running export's scales; 1 without an export driver.
void export_scale(double* sx, double* sy)
{
    const ExportDriver* d = out_export_driver();
    if (!d || !d->user) return;
    const auto* u = static_cast<const ExportUser*>(d->user);
    *sx = u->scale_x;
    *sy = u->scale_y;
}

// The symbol and point-data rows and the services of this folder: filled
// (on) or emptied.
void serve(bool on)
{
    ObjTypeClass symbol{};
    symbol.paint = sym_draw_object;
    symbol.edit = sym_edit_object;
    obj_type_register(OBJ_LOGO, on ? &symbol : nullptr);
    ObjTypeClass points{};
    points.paint = logo_draw_object;
    points.edit = vec_edit_object;
    obj_type_register(OBJ_VECTOR, on ? &points : nullptr);
    DocServices& s = doc_services();
    s.alloc_outline_ref = on ? logo_obj_alloc_ref : nullptr;
    s.set_outline = on ? logo_obj_set_container : nullptr;
    OutServices& o = out_services();
    o.draw_tempfile = on ? logo_draw_tempfile : nullptr;
    o.ps_object_colour = on ? eps_object_colour : nullptr;
    o.ps_cmyk = on ? ps_cmyk : nullptr;
    o.eps_page = on ? eps_page : nullptr;
    o.export_scale = on ? export_scale : nullptr;
}

}  // namespace

void exchange_serve_document()
{
    serve(true);
}

void exchange_serve_end()
{
    serve(false);
}
