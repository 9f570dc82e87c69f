#include "exchange/vec.h"

#include "core/pending.h"
#include "exchange/sym.h"

int vec_init()
{
    PENDING_COMPONENT("vec");
    return 0;
}

int vec_exit()
{
    PENDING_COMPONENT("vec");
    return 0;
}

int16_t vec_edit_object(DocContext* doc)
{
    return point_obj_edit(doc);
}
