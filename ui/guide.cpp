#include "ui/guide.h"

#include "core/pending.h"

int guide_init()
{
    PENDING_COMPONENT("guide");
    return 0;
}

int guide_exit()
{
    PENDING_COMPONENT("guide");
    return 0;
}
