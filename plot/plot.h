// Plot and cut output: what the rest of the program reads of the running
// plot job.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;

// The scale factor of the current plot (1.0 without a scaled plot).
double plot_scale_factor();

// The next object to plot after obj that passes the current tool-pass
// filter (mode 0 document order with null for the first, 1 follow the
// member chain, 4 start at the object's first member); null at the end.
DocObject* plot_next_object(DocContext* doc, DocObject* obj, int mode);

// The current plotter's description.
struct PlotterDesc;

// The plotter's resolution in plotter units per millimetre; 0 when
// unknown.
double plot_plotter_resolution(const PlotterDesc* desc);

// Allocates the plot parameters and the plot window record: 1, or 0 when
// either cannot be allocated.
int plot_init();
// Frees them.
void plot_exit();
// Whether the program may quit while data may still be going to the
// plotter: 1 when nothing is being sent (or the user stopped it), 0 when
// the user wants the sending to go on.
int16_t plot_send_query_close(DocContext* doc);
