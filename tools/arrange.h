// Automatic arrangement of objects on the material.
#pragma once

#include <cstdint>

// Module start and end; 0.
int arrange_init();
int arrange_exit();

// The module's bus handler (menu, panel, window, application and view
// messages); 0.
int arrange_on_message(uint32_t code, void* data, intptr_t user);
