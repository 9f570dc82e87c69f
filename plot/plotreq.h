// The module host's request groups that the plot job answers, set by
// plot_serve_document (plot/plotserve.h) through plugin_host_set_group.
#pragma once

#include <cstdint>

// HOST_PLOTTER: a print job's output first (prn_output_request), then
// drawing through the running plot output, the engine's values and text to
// the output; the document's drawing callbacks (0x201, 0x202, 0x208) are
// passed to the host.
int32_t plot_plotter_request(int32_t request, void* p, void* q);
// HOST_OUTPUT: the running output's values (print or plot, offsets, media,
// the current tool, copies, units per millimetre).
int32_t plot_output_request(int32_t request, void* p, void* q);
