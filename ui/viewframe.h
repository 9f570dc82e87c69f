// The panel look of the main window's views: a filled rectangle with a
// two-colour 3D edge.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

// Fills rct with the panel background and draws the 3D edge around it;
// mode 9 draws only where the window needs an update.
void view_draw_frame(WINDOW win, RCT rct, int mode, int16_t kind, int16_t sunken, int16_t face, int16_t inner);
