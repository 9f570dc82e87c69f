#include "digitize/tablet.h"

#include "core/pending.h"

int tablet_init()
{
    PENDING_COMPONENT("tablet");
    return 1;
}

int tablet_exit()
{
    PENDING_COMPONENT("tablet");
    return 1;
}
