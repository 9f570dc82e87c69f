// The plot job runner: the loop over segments and copies of a job and its
// progress display.
#pragma once

// One progress unit more and a refresh of the display, when a total is set.
void plot_progress_step();
