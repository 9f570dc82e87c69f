#include "colour/grad.h"

#include "core/pending.h"

int grad_init()
{
    PENDING_COMPONENT("grad");
    return 0;
}

int grad_exit()
{
    PENDING_COMPONENT("grad");
    return 0;
}
