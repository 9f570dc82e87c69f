// Not built yet: outline conversion and the outline commands. Until they
// exist nothing is converted and the callers are told so.
#include "geometry/outlinecmd.h"

#include "core/pending.h"

int32_t geo_convert_to_outline(DocContext*, DocObject*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    PENDING_COMPONENT("outlinecmd");
    return 0;
}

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
