// The digitizer tablet.
#pragma once

// Module start; 1.
int tablet_init();
// Final exchange with the tablet and end; 1.
int tablet_exit();
