// The job label: the legend document ("LEGEND") with its placeholders
// filled in, cut or printed at the media origin after the first segment.
#pragma once

struct DocContext;

// Plots the label of the running job once, as a segment of its own from
// the media origin, unscaled and unrotated; nothing without a legend
// document or when it cannot be read. The job's settings are as before.
void plot_legend();
// Replaces the placeholders ("@N", "@S", "@1" .. "@8", ...) in every text
// object of the label document with the values of the source document
// (converted to CP850). A text grows as needed; an empty value removes its
// placeholder; inserted texts are never read as placeholders. 0.
int plot_legend_fill(DocContext* label, const DocContext* source);
