#include "exchange/epsobj.h"

#include "core/pending.h"

int eps_obj_init()
{
    PENDING_COMPONENT("epsobj");
    return 0;
}

int eps_obj_exit()
{
    PENDING_COMPONENT("epsobj");
    return 0;
}
