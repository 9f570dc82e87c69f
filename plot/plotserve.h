// The plot floor's services to the document (document/docservice.h): the
// plot order, plotting by tool and the output mapping of the plot job; and
// to the render stage (render/outservice.h): what the plot job it draws for
// answers, and the print output of bitmaps; and the module host's print,
// plotter, output and plot window groups (plot/plotreq.h, plot_module_command).
#pragma once

// Fills the plot slots; plot_serve_end empties them.
void plot_serve_document();
void plot_serve_end();
