// Not built yet: the plot module. Until it exists no object passes the
// plot filter.
#include "plot/plot.h"

#include "core/pending.h"

DocObject* plot_next_object(DocContext*, DocObject*, int)
{
    PENDING_COMPONENT("plot");
    return nullptr;
}
