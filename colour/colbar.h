// The colour bar of the main window.
#pragma once

// Module start and end; 0.
int col_bar_init();
int col_bar_exit();
