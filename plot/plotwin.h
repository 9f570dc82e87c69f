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

struct DocContext;

// The plot window is open.
extern int16_t plot_window_open;
// The plot window opens for plotting (0) or printing (1); the menu
// commands set it before plotpara_start.
extern int16_t print_mode;

// Opens the plot window for a copy of the document.
void plotpara_start(DocContext* doc);
// Makes the open plot window take over changed plotter settings.
void plotwin_refresh();
// The document the running plot job works on, and the plot window's own
// document; null for none.
DocContext* plotwin_job_doc();
DocContext* plotwin_doc();
// A command of the plot window's menu (1793 to 1797 and 261): 1 taken.
int plotwin_command(WINDOW win, int command);
