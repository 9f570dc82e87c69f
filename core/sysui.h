// System utilities that stand on the toolkit: the wait cursor, the screen
// rectangle, the double-click time, the colours of 3-D frames and the
// dialog timer.
#pragma once

#include "platform/toolkit/xvt.h"

// 3/2 of the system's double-click time in milliseconds.
extern int sys_dblclick_ms;
// The pen and brush of 3-D frames.
extern CPEN sys_3d_pen;
extern CBRUSH sys_3d_brush;
extern COLOR sys_3d_shadow, sys_3d_face, sys_3d_highlight, sys_3d_text;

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
