// Not built yet: the contour attribute of objects. Until it exists no
// contour lines are added.
#include "geometry/contobj.h"

#include "core/pending.h"

int contour_object_outlines(DocContext*, DocObject*, OutlineContainer*, double, uint32_t)
{
    PENDING_COMPONENT("contobj");
    return 0;
}
