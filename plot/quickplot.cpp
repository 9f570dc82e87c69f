#include "plot/quickplot.h"

#include "core/pending.h"

int quickplot_init()
{
    PENDING_COMPONENT("quickplot");
    return 0;
}

int quickplot_exit()
{
    PENDING_COMPONENT("quickplot");
    return 0;
}

int quickplot_command(int)
{
    PENDING_COMPONENT("quickplot");
    return 0;
}
