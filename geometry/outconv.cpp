// Not built yet: outline conversion. Until it exists nothing is collected.
#include "geometry/outconv.h"

#include "core/pending.h"

int cnta_collect_layers(OutlineContainer*)
{
    PENDING_COMPONENT("outconv");
    return 0;
}
