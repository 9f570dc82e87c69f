#include "colour/ctab.h"

#include "core/pending.h"

int ctab_init()
{
    PENDING_COMPONENT("ctab");
    return 0;
}

int ctab_exit()
{
    PENDING_COMPONENT("ctab");
    return 0;
}
