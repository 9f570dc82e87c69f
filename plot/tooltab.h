// The plotter's tool table.
#pragma once

// Module start; 0.
int tooltab_init();
