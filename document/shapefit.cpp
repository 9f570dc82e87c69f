// Not built yet: fit into shape. The object model links copied pairs
// through it; until it exists the pair keeps the links the copy set.
#include "document/shapefit.h"

#include "core/pending.h"

void xform_shapefit_link(DocContext*, DocObject*, DocObject*, int)
{
    PENDING_COMPONENT("shapefit");
}

int32_t xform_shapefit_cmd(DocContext*)
{
    PENDING_COMPONENT("shapefit");
    return 0;
}
