// Colour tables and the list of recent colour tables.
#pragma once

// Creates the colour-table state; 0.
int ctab_init();
// Frees it; 0.
int ctab_exit();
