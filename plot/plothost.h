// The plug-in host's output requests (group HOST_OUTPUT) as far as the
// plot job answers them: 0xA01, the output mode of the plot window (0
// plotter, 1 printer), returned and, with q, written into q (an int32).
#pragma once

#include <cstdint>

int32_t plot_host_group(int32_t request, void* p, void* q);
// Installs the group's handler in the host (plot_init does).
void plot_host_install();
