// Photo cut.
#pragma once

// Module start and end; 0.
int photocut_init();
int photocut_exit();
