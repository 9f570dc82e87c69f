/*
 * Reduces the job's print_mode to 0 or 1 for plug-ins; other requests get -1 and leave q
 * untouched.
 */
#include "plot/plothost.h"

#include "document/plugin.h"
#include "document/plugin_api.h"
#include "plot/plot.h"

int32_t plot_host_group(int32_t request, void*, void* q)
{
    if (request != 0xA01) return -1;
    const int32_t mode = plot_job().print_mode ? 1 : 0;
    if (q) *static_cast<int32_t*>(q) = mode;
    return mode;
}

void plot_host_install()
{
    plugin_set_upper_group(HOST_OUTPUT, plot_host_group);
}
