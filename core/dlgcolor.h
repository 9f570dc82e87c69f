// Small colour helpers of the dialogs and panels: the two byte orders of
// an RGB colour, the pen colour of a window, the nearest colour a window
// shows, a swatch in a dialog item, the colour chooser, and stepping a
// colour component with a scroll bar.
//
// The toolkit keeps an RGB colour as 0x00RRGGBB (red in bits 16 to 23);
// the stored forms of the older Windows files as 0x00BBGGRR. Each helper
// says which order it takes. User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

// Exchanges the red and the blue byte (one order into the other); the top
// byte becomes 0.
uint32_t sys_swap_rgb(uint32_t colour);
// Sets the pen colour (0x00RRGGBB) of the window's drawing tools, keeping
// the pen's width and style.
void sys_set_pen_color(WINDOW win, uint32_t colour);
// The nearest colour (0x00RRGGBB) the window can show; pure white becomes
// mid grey 0x7F7F7F so that white objects stay visible on white.
uint32_t sys_nearest_color(WINDOW win, uint32_t colour);
// Fills the client area of the dialog's item with the colour (0x00RRGGBB):
// the swatch beside a colour field. dlg_fill_item_color does the same for
// the dialogs that were native windows in the original; here they are the
// same dialogs.
void dlg_fill_ctl_color(WINDOW dlg, int item, uint32_t colour);
void dlg_fill_item_color(WINDOW dlg, int item, uint32_t colour);
// The colour chooser starting at colour (0x00RRGGBB). 1 with the chosen
// colour in *result; 0 with *result the given colour when the user
// cancelled.
int dlg_choose_color(WINDOW unused, uint32_t colour, uint32_t* result);
// A colour component (0 .. 255) stepped by a scroll event (E_HSCROLL,
// E_VSCROLL or a scroll bar's E_CONTROL): a line 1, a page 50, the thumb
// to its position; the result is kept inside 0 .. 255.
int sys_scroll_component(const EVENT* ep, int value);
