// The plotter's tool table: the colours of the plotted document and the
// plotter's tools as the plot window lists them, and which tool each
// colour is cut with (the tool-table fields of PlotWindow, plotwin.h).
#pragma once

#include <cstdint>

// An item of the owner-drawn filter and tool lists (48 bytes).
struct ToolListItem {
    int32_t flags;   // TLI_* bits; bits 8-15 the marker character
    int32_t colour;  // 24-bit RGB of the swatch
    char text[40];
};

enum : int32_t {
    TLI_SWATCH = 0x1,     // the item shows a colour swatch
    TLI_MARKER = 0x4,     // the item shows its marker character
    TLI_SEPARATOR = 0x10  // a separator below the item
};

// Module start; 0.
int tooltab_init();
