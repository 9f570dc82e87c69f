// The application's native message hook: the few desktop messages that the
// toolkit hands to the program rather than making events of them itself.
// Files dropped on the program and a later start's hand-over become user
// events of the task window (1111, 1112), the mouse wheel scrolls the
// focused document window, the help menu's two commands reach the task
// window, and the menus' opening and closing is noted in app_menu_open.
// Every other message lets a waiting file transfer go on.
//
// Runs on the user-interface thread inside the toolkit's message handling.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

// 1 from the moment a menu opens until the menus are closed.
extern int16_t app_menu_open;

// Installs app_native_hook as the toolkit's ATTR_NATIVE_HOOK; 0.
int app_native_hook_init();
// The hook (XVT_NATIVE_HOOK): *result 0; 0 when it handled the message, 1
// to let the toolkit go on.
long app_native_hook(WINDOW win, long msg, intptr_t p1, intptr_t p2, long* result);
