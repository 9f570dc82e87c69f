#include "digitize/digi.h"

#include "core/pending.h"

int digi_init()
{
    PENDING_COMPONENT("digi");
    return 0;
}

int digi_exit()
{
    PENDING_COMPONENT("digi");
    return 0;
}
