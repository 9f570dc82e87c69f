// Document information.
#pragma once

// Module start and end; 0.
int docinfo_init();
int docinfo_exit();
