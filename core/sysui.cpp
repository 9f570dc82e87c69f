#include "core/sysui.h"

int sys_dblclick_ms = 750;
CPEN sys_3d_pen{};
CBRUSH sys_3d_brush{};
COLOR sys_3d_shadow = COLOR_BTNSHADOW, sys_3d_face = COLOR_BTNFACE, sys_3d_highlight = COLOR_BTNHIGHLIGHT,
      sys_3d_text = COLOR_BLACK;

static bool wait_shown = false;
static int wait_saved = CURSOR_ARROW;

static WINDOW task_window() { return (WINDOW)xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW); }

void sys_wait_cursor()
{
    if (wait_shown) return;
    WINDOW task = task_window();
    if (!task) return;
    wait_saved = xvt_win_get_cursor(task);
    xvt_win_set_cursor(task, CURSOR_WAIT);
    wait_shown = true;
}

void sys_normal_cursor()
{
    if (!wait_shown) return;
    wait_shown = false;
    if (WINDOW task = task_window()) xvt_win_set_cursor(task, wait_saved);
}

RCT sys_get_screen_rect()
{
    RCT r{0, 0, (short)xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT),
          (short)xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH)};
    return r;
}

void sys_init_dblclick_time()
{
    // The desktop's usual double-click time of 500 ms, with the half
    // added that the program allows.
    sys_dblclick_ms = 500 * 3 / 2;
}

void sys_init_3d_colors()
{
    sys_3d_shadow = COLOR_BTNSHADOW;
    sys_3d_face = COLOR_BTNFACE;
    sys_3d_highlight = COLOR_BTNHIGHLIGHT;
    sys_3d_text = COLOR_BLACK;
    // Every display here has more than 8 bits per pixel.
    sys_3d_pen = CPEN{1, PAT_SOLID, P_SOLID, XVT_MAKE_COLOR(0x87, 0x87, 0x87)};
    sys_3d_brush = CBRUSH{PAT_SOLID, sys_3d_face};
}

long sys_start_timer(WINDOW win) { return xvt_timer_create(win, 200); }
