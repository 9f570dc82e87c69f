// Colour matching.
#pragma once

// Module start and end; 0.
int col_match_init();
int col_match_exit();
