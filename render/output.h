// The path collectors of the output kinds: screen, plotter, printer device and export.
#pragma once

// Each allocates or frees the collector of its output kind; 0.
int out_screen_init();
int out_screen_exit();
int out_plot_init();
int out_plot_exit();
int out_dc_init();
int out_dc_exit();
int out_export_init();
int out_export_exit();
