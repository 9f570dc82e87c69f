// Tools of the document window: what other components call.
#pragma once

#include "platform/toolkit/xvt.h"

struct DocContext;

// Sets the window cursor from the current tool.
void tool_set_cursor(DocContext* doc);

// Opens the control themes for the task window; 0.
int tool_theme_open(WINDOW win);
// Closes them.
void tool_theme_close();
