// Menus of the main window: what other components call.
#pragma once

#include "platform/toolkit/xvt.h"

struct DocContext;

// Checks the Window menu's entry of the window and unchecks the others; 0.
int menu_check_window_item(WINDOW win);
// Recomputes the enable and check states of the document window's menu
// (Undo and Redo from the document flags, after undo_menu_texts).
void menu_update_state(DocContext* doc);
