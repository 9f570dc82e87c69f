// The object type class rows (see objtype.h).
#include "document/objtype.h"

namespace {

constexpr int32_t TYPE_ROWS = 8;  // OBJ_FRAME .. OBJ_PLUGIN
ObjTypeClass g_rows[TYPE_ROWS] = {};
const ObjTypeClass g_empty = {};

}  // namespace

void obj_type_register(int32_t type, const ObjTypeClass* cls)
{
    if (type < 0 || type >= TYPE_ROWS) return;
    g_rows[type] = cls ? *cls : ObjTypeClass{};
}

const ObjTypeClass& obj_type_class(int32_t type)
{
    return type >= 0 && type < TYPE_ROWS ? g_rows[type] : g_empty;
}
