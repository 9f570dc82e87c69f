// Port channels to plotters and the digitizer tablet.
#pragma once

// Allocates the port channel state; 0, or -10 when it cannot be allocated.
int port_init();
// Frees it.
void port_exit();
