// Quick plot of the current selection.
#pragma once

// Module start and end; 0.
int quickplot_init();
int quickplot_exit();
