// Lead-ins of cut paths.
#pragma once

// Module start and end; 0.
int leadin_init();
int leadin_exit();
