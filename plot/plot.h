// Plot and cut output: what the rest of the program reads of the running
// plot job.
#pragma once

// The scale factor of the current plot (1.0 without a scaled plot).
double plot_scale_factor();
