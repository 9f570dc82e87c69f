// What the display makes of a control's rectangle: the least size it needs
// for the control's text in the desktop's font and theme, where it really
// shows it, and how much room its whole text takes. A window that lays out
// its controls itself sizes them with the first; the state report reads
// the others. Without a display (the headless backend) the first two
// answer the control's own rectangle and the third nothing.
#pragma once

#include "platform/toolkit/xvt.h"

// The least width and height of the control: at least its own
// rectangle's where the display needs less or cannot tell.
void xvt_ctl_get_min_size(WINDOW ctl, int* width, int* height);
// The rectangle the control covers on the display, in its window's client
// coordinates; its own rectangle where the display cannot tell.
void xvt_ctl_get_shown_rect(WINDOW ctl, RCT* r);
// The width the control needs to show its whole text on one line (its
// indicator, frame and padding included) and the height its text takes at
// the control's own width: false when the display cannot tell or the
// control shows no text (both then 0).
bool xvt_ctl_get_text_need(WINDOW ctl, int* width, int* height);
// Where entry `index` of list box `ctl` shows, whole, in its window's
// client coordinates: false when it is scrolled out of the list's view
// (in part or wholly) or the display cannot tell.
bool xvt_list_get_shown_entry_rect(WINDOW ctl, int index, RCT* r);
