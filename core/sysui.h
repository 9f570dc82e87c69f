// System utilities that stand on the toolkit: the wait cursor, the screen
// rectangle, the double-click time, the colours of 3-D frames, the
// program's toolkit fonts and the dialog timer.
#pragma once

#include "platform/toolkit/xvt.h"

// What the program takes from the system's look: the double-click time,
// the 3-D frames' pen, brush and colours, and its own toolkit fonts.
struct SysLook {
    int dblclick_ms = 750;  // 3/2 of the system's double-click time in milliseconds
    CPEN pen_3d{};          // the pen and brush of 3-D frames
    CBRUSH brush_3d{};
    COLOR shadow_3d = COLOR_BTNSHADOW, face_3d = COLOR_BTNFACE, highlight_3d = COLOR_BTNHIGHLIGHT,
          text_3d = COLOR_BLACK;
    // The toolkit fonts of the program: the start-up (app/app.cpp) makes
    // them and destroys them at the end; null before and after.
    XVT_FNTID font_12 = nullptr;
    XVT_FNTID font_8 = nullptr;
    XVT_FNTID font_fixed = nullptr;
    XVT_FNTID font_7 = nullptr;
};
SysLook& sys_look();
extern const char* app_font_family;

// Shows the wait cursor on the task window and remembers the cursor it
// had; nothing while the wait cursor is shown already. The first
// sys_normal_cursor puts the remembered cursor back.
void sys_wait_cursor();
void sys_normal_cursor();

// {0, 0, screen height, screen width}.
RCT sys_get_screen_rect();
void sys_init_dblclick_time();
void sys_init_3d_colors();

// A 200 ms timer for the window; its id.
long sys_start_timer(WINDOW win);

// The system's default beep.
void sys_beep();
// Whether any part of the rectangle lies in the window's client area.
bool sys_rect_visible(WINDOW win, const RCT* rct);
// Inverts the rectangle between two packed points (horizontal coordinate
// in the high 16 bits, vertical in the low 16 bits); the XOR form does the
// same with the window's current brush.
void sys_invert_rect(WINDOW win, long top_left, long bottom_right);
void sys_xor_rect(WINDOW win, long top_left, long bottom_right);

// The area under a pop-up (a tool palette, a tooltip, a progress window),
// saved to be put back when the pop-up goes.
struct SysScreenSave {
    RCT rect;      // set by the caller: the area in the window's pixels
    WINDOW win;    // set by the caller, or null for the window that has the focus
    PICTURE pict;  // the saved pixels; null while nothing is saved
};
// Copies the area's pixels; 0, -10 without record or window, -20 when the
// pixels cannot be had (nothing is saved then). A save still held is
// dropped first.
int sys_save_screen(SysScreenSave* save);
// Puts the saved pixels back (unclipped, in copy mode) and frees them; 0,
// or -10 when nothing is saved.
int sys_restore_screen(SysScreenSave* save);

// The keyboard focus to a dialog item.
void dlg_focus_item(WINDOW dlg, int item);
// Copies the item's text into buf; the number of characters copied,
// negated when the text was longer than the buffer.
int dlg_get_item_text(WINDOW dlg, int item, char* buf, int size);

// Pictures in dialog items. The item's rectangle in the dialog is the
// target; what is drawn stays in the dialog's pixels until the dialog
// paints there itself (no repaint is pending for it afterwards, so
// nothing is left to mark as drawn). Each answers 0, or -10 when the item,
// the resource or the dialog's pixels are missing.
//
// Icon resource `icon` at the item's top left, clipped to the item.
int dlg_draw_icon(WINDOW dlg, int item, int icon);
// Bitmap resource `bitmap`, centred where the item is larger and cut at
// the item's edges where it is smaller; with SYS_BITMAP_STRETCH
// (core/syspict.h) stretched over the whole item instead.
// SYS_BITMAP_OWN_PALETTE has no effect on true-colour targets.
int dlg_draw_bitmap(WINDOW dlg, int item, int bitmap, int flags);

// Where dlg_draw_picture finds the item and how it draws.
enum : int {
    DLG_PICT_DIALOG = 0,   // an item of the dialog `win`
    DLG_PICT_WINDOW = 1,   // an item of the window `win` (the same here)
    DLG_PICT_CROSSED = 2,  // no picture: the item is crossed
};
// Draws `pict` into the item, scaled down to fit where it is larger and
// centred, after filling the item white unless `keep_background`. Without
// a picture, or in DLG_PICT_CROSSED, two black diagonals cross the item.
int dlg_draw_picture(WINDOW win, int mode, int item, PICTURE pict, bool keep_background = false);
