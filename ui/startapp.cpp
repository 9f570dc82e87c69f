#include "ui/startapp.h"

#include "core/pending.h"

int startapp_init()
{
    PENDING_COMPONENT("startapp");
    return 0;
}

int startapp_exit()
{
    PENDING_COMPONENT("startapp");
    return 0;
}
