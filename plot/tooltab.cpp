#include "plot/tooltab.h"

#include "core/pending.h"

int tooltab_init()
{
    PENDING_COMPONENT("tooltab");
    return 0;
}
