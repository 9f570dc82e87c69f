// Not built yet: the outline commands. Until they exist nothing is split
// and no contour is made, and the callers are told so.
#include "document/outlinecmd.h"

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

int32_t geo_split_by_layers(DocContext*, DocObject*)
{
    PENDING_COMPONENT("outlinecmd");
    return -10;
}
