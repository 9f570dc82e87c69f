// Not built yet: the band hatch fill. Until it exists nothing is hatched.
#include "geometry/hatch.h"

#include "core/pending.h"

int hatch_fill_cnta(OutlineContainer*)
{
    PENDING_COMPONENT("hatch");
    return 0;
}

void hatch_init(double)
{
    PENDING_COMPONENT("hatch");
}

void hatch_exit()
{
    PENDING_COMPONENT("hatch");
}
