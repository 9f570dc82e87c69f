// Point-data objects.
#pragma once

// Module start and end; 0.
int vec_init();
int vec_exit();
