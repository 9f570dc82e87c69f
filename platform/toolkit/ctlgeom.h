// What the display makes of a control's rectangle: the least size it needs
// for the control's text in the desktop's font and theme, and where it
// really shows it. A window that lays out its controls itself sizes them
// with the first; the state report reads the second. Without a display
// (the headless backend) both answer the control's own rectangle.
#pragma once

#include "platform/toolkit/xvt.h"

// The least width and height of the control: at least its own
// rectangle's where the display needs less or cannot tell.
void xvt_ctl_get_min_size(WINDOW ctl, int* width, int* height);
// The rectangle the control covers on the display, in its window's client
// coordinates; its own rectangle where the display cannot tell.
void xvt_ctl_get_shown_rect(WINDOW ctl, RCT* r);
