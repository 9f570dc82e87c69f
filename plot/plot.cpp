// Not built yet: the plot module. Until it exists plots are unscaled and
// no object passes the plot filter.
#include "plot/plot.h"

#include "core/pending.h"

double plot_scale_factor()
{
    PENDING_COMPONENT("plot");
    return 1.0;
}

DocObject* plot_next_object(DocContext*, DocObject*, int)
{
    PENDING_COMPONENT("plot");
    return nullptr;
}

double plot_plotter_resolution(const PlotterDesc* desc)
{
    (void)desc;
    PENDING_COMPONENT("plot");
    return 0.0;
}

int plot_init()
{
    PENDING_COMPONENT("plot");
    return 1;
}

void plot_exit()
{
    PENDING_COMPONENT("plot");
}

// No port is ever opened yet: nothing can still be going to the plotter.
int16_t plot_send_query_close(DocContext*)
{
    PENDING_COMPONENT("plot");
    return 1;
}
