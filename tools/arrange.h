// Automatic arrangement of objects on the material.
#pragma once

// Module start and end; 0.
int arrange_init();
int arrange_exit();
