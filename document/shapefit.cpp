// Not built yet: fit into shape. The object model links copied pairs
// through it; until it exists the pair keeps the links the copy set.
#include "document/shapefit.h"

#include "core/pending.h"

void xform_shapefit_link(DocContext*, DocObject*, DocObject*, int)
{
    PENDING_COMPONENT("shapefit");
}

// Until fit into shape exists points keep their place.
void xform_shapefit_point(DocContext*, double x, double y, double* out_x, double* out_y, void*)
{
    PENDING_COMPONENT("shapefit");
    if (out_x) *out_x = x;
    if (out_y) *out_y = y;
}

int32_t xform_shapefit_cmd(DocContext*)
{
    PENDING_COMPONENT("shapefit");
    return 0;
}

// Until fit into shape exists the shape is not drawn again.
void xform_shapefit_draw_shape(DocContext*, DocObject*)
{
    PENDING_COMPONENT("shapefit");
}
