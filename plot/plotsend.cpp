// Not built yet: the path sending. Until it exists nothing reaches a driver.
#include "plot/plotsend.h"

#include "core/pending.h"

int plot_send_layer(PathLayer*, int)
{
    PENDING_COMPONENT("plotsend");
    return 0;
}
