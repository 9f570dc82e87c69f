// Guide lines of the document views.
#pragma once

// Module start; 0.
int guide_init();
// Module end; 0.
int guide_exit();
