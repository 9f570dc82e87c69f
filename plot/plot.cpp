#include "plot/plot.h"

#include "core/pending.h"

double plot_scale_factor()
{
    PENDING_COMPONENT("plot");
    return 1.0;
}

double plot_plotter_resolution(const PlotterDesc* desc)
{
    (void)desc;
    PENDING_COMPONENT("plot");
    return 0.0;
}
