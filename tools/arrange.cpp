#include "tools/arrange.h"

#include "core/pending.h"

int arrange_init()
{
    PENDING_COMPONENT("arrange");
    return 0;
}

int arrange_exit()
{
    PENDING_COMPONENT("arrange");
    return 0;
}

int arrange_on_message(uint32_t, void*, intptr_t)
{
    PENDING_COMPONENT("arrange");
    return 0;
}
