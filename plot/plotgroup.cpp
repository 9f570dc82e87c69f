// Not built yet: path grouping. Until it exists no object is grouped:
// every object is rendered for every copy and segment.
#include "plot/plotgroup.h"

#include "core/pending.h"
#include "plot/plot.h"

int plot_group_begin()
{
    PENDING_COMPONENT("plotgroup");
    plot_params.flags &= ~PPF_GROUPING;
    return 0;
}

int plot_group_end()
{
    PENDING_COMPONENT("plotgroup");
    plot_params.flags &= ~PPF_GROUPING;
    return 0;
}

int plot_group_send(DocContext*, DocObject*)
{
    PENDING_COMPONENT("plotgroup");
    return -2;
}
