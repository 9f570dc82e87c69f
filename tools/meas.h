// Measuring and dimension lines.
#pragma once

// Module start and end; 0.
int meas_init();
int meas_exit();
