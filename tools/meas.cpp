#include "tools/meas.h"

#include "core/pending.h"

int meas_init()
{
    PENDING_COMPONENT("meas");
    return 0;
}

int meas_exit()
{
    PENDING_COMPONENT("meas");
    return 0;
}
