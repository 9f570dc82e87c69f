// The job label: the legend document ("LEGEND") with its placeholders
// filled in, cut or printed at the media origin after the first segment.
#pragma once

// Plots the label of the running job; nothing without a legend document.
void plot_legend();
