#include "tools/leadin.h"

#include "core/pending.h"

int leadin_init()
{
    PENDING_COMPONENT("leadin");
    return 0;
}

int leadin_exit()
{
    PENDING_COMPONENT("leadin");
    return 0;
}

int16_t kerf_command(DocContext*, int16_t)
{
    PENDING_COMPONENT("leadin");
    return 0;
}
