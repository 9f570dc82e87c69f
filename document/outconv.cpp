// Not built yet: outline conversion. Until it exists nothing is collected.
#include "document/outconv.h"

#include "core/pending.h"

int cnta_collect_layers(OutlineContainer*)
{
    PENDING_COMPONENT("outconv");
    return 0;
}

int32_t geo_convert_to_outline(DocContext*, DocObject*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    PENDING_COMPONENT("outconv");
    return 0;
}
