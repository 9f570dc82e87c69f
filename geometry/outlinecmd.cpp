// Not built yet: the outline commands. Until they exist nothing is split
// and no contour is made, and the callers are told so.
#include "geometry/outlinecmd.h"

#include "core/pending.h"

int32_t geo_dissolve_elements(DocContext*, DocObject*)
{
    PENDING_COMPONENT("outlinecmd");
    return -1;
}

int32_t contour_cmd(DocContext*)
{
    PENDING_COMPONENT("outlinecmd");
    return 0;
}
