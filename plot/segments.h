// Segmenting: a job larger than the plotter's media is cut into segments
// (tiles) plotted one after another with the media fed between them. The
// tiling, the rectangle of every segment in job coordinates and the plot
// window's per-segment selection live in plot_job().params and plot_job().output
// (plot.h); the selection keeps its entries across a new tiling where
// column and row still exist. User-interface thread only.
#pragma once

struct DocContext;

// The most columns and the most rows of a tiling.
constexpr int PLOT_MAX_SEGMENTS = 50;

// Computes the copy size, the usable media, the columns and rows of the
// job (plot_job().params); with build set also the segment table (index column +
// row x columns) and the selection array. 1; 0 when a built tiling would
// exceed PLOT_MAX_SEGMENTS in either direction (table and selection are
// then freed) or the table cannot be had (the user is told).
int calc_segments(DocContext* ctx, int build);
