#include "core/sysui.h"

#include "core/dlg.h"

#include <algorithm>
#include <cstring>

static SysLook look;

SysLook& sys_look()
{
    return look;
}

const char* app_font_family = "courier";

static bool wait_shown = false;
static int wait_saved = CURSOR_ARROW;

static WINDOW task_window()
{
    return (WINDOW)xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW);
}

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
    sys_look().dblclick_ms = 500 * 3 / 2;
}

void sys_init_3d_colors()
{
    sys_look().shadow_3d = COLOR_BTNSHADOW;
    sys_look().face_3d = COLOR_BTNFACE;
    sys_look().highlight_3d = COLOR_BTNHIGHLIGHT;
    sys_look().text_3d = COLOR_BLACK;
    // Every display here has more than 8 bits per pixel.
    sys_look().pen_3d = CPEN{1, PAT_SOLID, P_SOLID, XVT_MAKE_COLOR(0x87, 0x87, 0x87)};
    sys_look().brush_3d = CBRUSH{PAT_SOLID, sys_look().face_3d};
}

long sys_start_timer(WINDOW win)
{
    return xvt_timer_create(win, 200);
}

void sys_beep()
{
    xvt_scr_beep();
}

bool sys_rect_visible(WINDOW win, const RCT* rct)
{
    RCT client, out;
    if (!rct || !xvt_vobj_get_client_rect(win, &client)) return false;
    return xvt_rect_intersect(&out, &client, rct);
}

static void invert(WINDOW win, long top_left, long bottom_right, bool own_brush)
{
    RCT r{(short)(top_left & 0xFFFF), (short)((top_left >> 16) & 0xFFFF), (short)(bottom_right & 0xFFFF),
          (short)((bottom_right >> 16) & 0xFFFF)};
    DRAW_CTOOLS saved, ct;
    xvt_dwin_get_draw_ctools(win, &saved);
    ct = saved;
    ct.pen.pat = PAT_HOLLOW;
    if (!own_brush) ct.brush = CBRUSH{PAT_SOLID, COLOR_WHITE};
    ct.mode = M_XOR;
    xvt_dwin_set_draw_ctools(win, &ct);
    xvt_dwin_draw_rect(win, &r);
    xvt_dwin_set_draw_ctools(win, &saved);
}

void sys_invert_rect(WINDOW win, long top_left, long bottom_right)
{
    invert(win, top_left, bottom_right, false);
}
void sys_xor_rect(WINDOW win, long top_left, long bottom_right)
{
    invert(win, top_left, bottom_right, true);
}

int sys_save_screen(SysScreenSave* save)
{
    if (!save) return -10;
    if (save->pict) xvt_pict_destroy(save->pict);
    save->pict = nullptr;
    if (!save->win) save->win = sys_top_window(xvt_scr_get_focus_vobj());
    if (!xvt_vobj_is_valid(save->win)) return -10;
    save->pict = xvt_dwin_get_pict(save->win, &save->rect);
    return save->pict ? 0 : -20;
}

int sys_restore_screen(SysScreenSave* save)
{
    if (!save || !save->pict) return -10;
    if (xvt_vobj_is_valid(save->win)) {
        DRAW_CTOOLS ct;
        xvt_dwin_get_draw_ctools(save->win, &ct);
        RCT clip;
        bool clipped = xvt_dwin_get_clip(save->win, &clip);
        xvt_dwin_set_clip(save->win, nullptr);
        xvt_dwin_set_draw_mode(save->win, M_COPY);
        int w = 0, h = 0;
        xvt_pict_get_size(save->pict, &w, &h);
        RCT dest{save->rect.top, save->rect.left, (short)(save->rect.top + h), (short)(save->rect.left + w)};
        xvt_dwin_draw_pict(save->win, save->pict, &dest, nullptr);
        xvt_dwin_set_draw_ctools(save->win, &ct);
        xvt_dwin_set_clip(save->win, clipped ? &clip : nullptr);
    }
    xvt_pict_destroy(save->pict);
    save->pict = nullptr;
    return 0;
}

void dlg_focus_item(WINDOW dlg, int item)
{
    if (WINDOW ctl = xvt_win_get_ctl(dlg, item)) xvt_scr_set_focus_vobj(ctl);
}

int dlg_get_item_text(WINDOW dlg, int item, char* buf, int size)
{
    if (!buf || size <= 0) return 0;
    buf[0] = '\0';
    WINDOW ctl = xvt_win_get_ctl(dlg, item);
    if (!ctl) return 0;
    char whole[4096] = "";
    xvt_vobj_get_title(ctl, whole, sizeof whole);
    int len = (int)std::strlen(whole);
    int n = len < size - 1 ? len : size - 1;
    std::memcpy(buf, whole, (size_t)n);
    buf[n] = '\0';
    return len > size - 1 ? -n : n;
}
