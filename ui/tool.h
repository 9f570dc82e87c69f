// The tool strip and the look of the program's controls.
#pragma once

#include "platform/toolkit/xvt.h"

// Opens the control themes for the task window; 0.
int tool_theme_open(WINDOW win);
// Closes them.
void tool_theme_close();
