// Weeding lines of the cutting output.
#pragma once

// Module start and end; 0.
int weed_init();
int weed_exit();
