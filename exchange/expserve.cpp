// The symbol and point-data rows of the object type table (see
// expserve.h).
#include "exchange/expserve.h"

#include "document/docservice.h"
#include "document/object.h"
#include "document/objtype.h"
#include "exchange/logoobj.h"
#include "exchange/sym.h"
#include "exchange/vec.h"

void exchange_serve_document()
{
    ObjTypeClass symbol{};
    symbol.paint = sym_draw_object;
    symbol.edit = sym_edit_object;
    obj_type_register(OBJ_LOGO, &symbol);
    ObjTypeClass points{};
    points.paint = logo_draw_object;
    points.edit = vec_edit_object;
    obj_type_register(OBJ_VECTOR, &points);
    DocServices& s = doc_services();
    s.alloc_outline_ref = logo_obj_alloc_ref;
    s.set_outline = logo_obj_set_container;
}

void exchange_serve_end()
{
    obj_type_register(OBJ_LOGO, nullptr);
    obj_type_register(OBJ_VECTOR, nullptr);
    DocServices& s = doc_services();
    s.alloc_outline_ref = nullptr;
    s.set_outline = nullptr;
}
