#include "plot/plot.h"

#include "core/pending.h"

double plot_scale_factor()
{
    PENDING_COMPONENT("plot");
    return 1.0;
}
