/*
 * Driver start and end each run PENDING_COMPONENT("ik") and return 0.
 */
#include "fonts/ik.h"

#include "core/pending.h"

int ik_init()
{
    PENDING_COMPONENT("ik");
    return 0;
}

int ik_exit()
{
    PENDING_COMPONENT("ik");
    return 0;
}
