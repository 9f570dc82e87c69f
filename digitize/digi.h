// The point editor.
#pragma once

// Start and end of the point editor; 0.
int digi_init();
int digi_exit();
