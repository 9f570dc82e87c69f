// Plotter descriptions: the index of the description file and the current plotter's description.
#pragma once

// Reads the index of the plotter description file; 0, or -1 to -5 on failure.
int drv_def_index();
// Frees the current description and the plotter table.
void drv_def_free();
