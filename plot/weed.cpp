#include "plot/weed.h"

#include "core/pending.h"

int weed_init()
{
    PENDING_COMPONENT("weed");
    return 0;
}

int weed_exit()
{
    PENDING_COMPONENT("weed");
    return 0;
}
