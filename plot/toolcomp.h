// Tool compensation of the cutting output.
#pragma once

#include <cstdint>

// Module start (reads its settings) and end (writes them); 0.
int toolcomp_init();
int toolcomp_exit();
// Suspends the compensation (flag 1) until the next job start, or lets it
// run again (0). The previous value.
int16_t comp_suspend(int16_t flag);
