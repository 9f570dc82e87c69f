// Start-up helpers of the main window.
#pragma once

// Module start; 0.
int startapp_init();
// Module end; 0.
int startapp_exit();
