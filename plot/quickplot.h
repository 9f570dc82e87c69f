// Quick plot of the current selection.
#pragma once

// Module start and end; 0.
int quickplot_init();
int quickplot_exit();

// QuickPlot of a text (1) or a symbol (2); 0.
int quickplot_command(int variant);
