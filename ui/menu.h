// Menus of the main window: what other components call.
#pragma once

#include "platform/toolkit/xvt.h"

// Checks the Window menu's entry of the window and unchecks the others; 0.
int menu_check_window_item(WINDOW win);
