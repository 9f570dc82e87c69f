// Tool compensation of the cutting output.
#pragma once

// Module start (reads its settings) and end (writes them); 0.
int toolcomp_init();
int toolcomp_exit();
