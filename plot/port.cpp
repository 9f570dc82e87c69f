#include "plot/port.h"

#include "core/pending.h"

int port_init()
{
    PENDING_COMPONENT("port");
    return 0;
}

void port_exit()
{
    PENDING_COMPONENT("port");
}
