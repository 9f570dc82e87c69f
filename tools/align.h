// Aligning objects.
#pragma once

// Module start and end; 0.
int align_init();
int align_exit();
