// The panel look of the main window's views: a filled rectangle with a
// two-colour 3D edge, used by the rulers, the property panels and the
// progress window.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

// The frame kind that draws only where the window needs an update.
constexpr int16_t VIEW_FRAME_IF_UPDATE = 9;

// Fills rct (top T, left L, bottom B, right R) with the button face and
// draws its edge: raised or sunken in the button shadow and highlight
// colours; inner adds a second edge line; style 1 and 2 first draw a black
// outline (style 2 sunken leaves the inside white). Without face only the
// fill is drawn (inner: one pixel inside). Kind 9 draws nothing unless the
// rectangle needs updating. The window's drawing tools are kept.
void view_draw_frame(WINDOW win, RCT rct, int kind, int16_t sunken, int16_t face, int16_t inner, int16_t style);
