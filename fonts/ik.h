// The glyph driver of the allied font system.
#pragma once

// Driver start and end; 0.
int ik_init();
int ik_exit();
