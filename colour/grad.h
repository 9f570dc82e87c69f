// Gradient fills.
#pragma once

// Module start and end; 0.
int grad_init();
int grad_exit();
