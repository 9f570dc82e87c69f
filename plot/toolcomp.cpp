#include "plot/toolcomp.h"

#include "core/pending.h"

int toolcomp_init()
{
    PENDING_COMPONENT("toolcomp");
    return 0;
}

int toolcomp_exit()
{
    PENDING_COMPONENT("toolcomp");
    return 0;
}

int16_t comp_suspend(int16_t)
{
    PENDING_COMPONENT("toolcomp");
    return 0;
}
