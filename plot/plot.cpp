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
