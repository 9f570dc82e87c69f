// The plot window's record: what it keeps between plots.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct PlotWindow {
    double weed_dist;  // weeding distance (mm)
    int32_t weed_type;
    int32_t weed_flags;
    double weed_dist_per_obj;     // weeding distance per object
    double weed_dist_around_obj;  // weeding distance around objects
    int32_t def_tool;             // default tool
    FILE_SPEC tool_list;          // tool list file; no name while none is set
    int16_t hatch_fill;           // hatch-fill switch of the side panel
};

extern PlotWindow plot_window;
