// What the display makes of a control's rectangle (and of a window's own
// scroll bars): the least size it needs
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
// A window's own scroll bars: a window made with WSF_HSCROLL shows its
// horizontal bar below its client area, one made with WSF_VSCROLL its
// vertical bar right of it, both outside the client area. Their range and
// position are set and read with xvt_sbar_* (type WC_HSCROLL or
// WC_VSCROLL with the window); the user's use of them comes to the window
// as E_HSCROLL and E_VSCROLL (a thumb position within the bar's range).
// Whether the window shows that bar.
bool xvt_win_has_sbar(WINDOW win, WIN_TYPE bar);
// Where window `win` shows its own scroll bar `bar` (WC_HSCROLL or
// WC_VSCROLL), in its client coordinates: false when it has no such bar.
// Where the display cannot tell, the toolkit's own place: a strip
// XVT_WIN_SBAR_SIZE pixels thick along the client area's bottom or right
// edge, outside it.
constexpr int XVT_WIN_SBAR_SIZE = 16;
bool xvt_sbar_get_shown_rect(WINDOW win, WIN_TYPE bar, RCT* r);
