// Placed EPS objects.
#pragma once

// Module start and end; 0.
int eps_obj_init();
int eps_obj_exit();
