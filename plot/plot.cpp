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

PlotWindowHook plot_window_hook = nullptr;

PlotParams* plot_params()
{
    PENDING_COMPONENT("plot");
    static PlotParams params{0, 1.0, 0.25, 0.1, 0, 0, 0.0};
    return &params;
}

PlotJobState* plot_job_state()
{
    PENDING_COMPONENT("plot");
    static PlotJobState state{};
    return &state;
}
