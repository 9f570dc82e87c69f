/*
 * Gives windows and dialogs their shared look values, the wait cursor, inverted rectangles, saved
 * screen areas, and the text and pictures of dialog items. The look record and the wait cursor's
 * state are process-wide; the init functions fill the former. Drawing into an item first finds the
 * item's rectangle in its dialog and then paints on the dialog itself, through the toolkit for
 * icons, a bitmap record for resources, or a drawing context for pictures. A saved screen area
 * owns its picture until it is restored or saved again.
 */
#include "core/sysui.h"

#include "core/dlg.h"
#include "core/syspict.h"
#include "platform/draw/dc.h"
#include "platform/toolkit/drawkeep.h"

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
    // Calls do not nest. A second one must not read the cursor again, or the wait cursor itself
    // would be saved as the one to return to.
    if (wait_shown) return;
    WINDOW task = task_window();
    // Without a task window the flag stays false, so a later call can still succeed.
    if (!task) return;
    wait_saved = xvt_win_get_cursor(task);
    xvt_win_set_cursor(task, CURSOR_WAIT);
    wait_shown = true;
}

void sys_normal_cursor()
{
    if (!wait_shown) return;
    // Cleared even when the task window is gone, so that the next wait starts afresh.
    wait_shown = false;
    if (WINDOW task = task_window()) xvt_win_set_cursor(task, wait_saved);
}

RCT sys_get_screen_rect()
{
    // RCT is ordered top, left, bottom, right, hence the height before the width.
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
    // Copies face_3d, so it has to come after that colour is set.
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
    // No rectangle or no client area counts as not visible.
    if (!rct || !xvt_vobj_get_client_rect(win, &client)) return false;
    return xvt_rect_intersect(&out, &client, rct);
}

static void invert(WINDOW win, long top_left, long bottom_right, bool own_brush)
{
    // Each corner packs its vertical coordinate in the low 16 bits and the horizontal one in the
    // next 16: 0x00140005 is top 5, left 20. The casts to short bring negative coordinates back.
    RCT r{(short)(top_left & 0xFFFF), (short)((top_left >> 16) & 0xFFFF), (short)(bottom_right & 0xFFFF),
          (short)((bottom_right >> 16) & 0xFFFF)};
    DRAW_CTOOLS saved, ct;
    xvt_dwin_get_draw_ctools(win, &saved);
    ct = saved;
    // No outline, so only the brush takes part in the exclusive or. Drawing the same rectangle
    // again with the same brush restores the pixels.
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
    // The record must start with a null or valid picture, because an earlier one is destroyed here
    // before anything else can fail.
    if (save->pict) xvt_pict_destroy(save->pict);
    save->pict = nullptr;
    // The window chosen is kept in the record, since the restore draws into that same window
    // whatever has the focus by then.
    if (!save->win) save->win = sys_top_window(xvt_scr_get_focus_vobj());
    if (!xvt_vobj_is_valid(save->win)) return -10;
    save->pict = xvt_dwin_get_pict(save->win, &save->rect);
    return save->pict ? 0 : -20;
}

int sys_restore_screen(SysScreenSave* save)
{
    if (!save || !save->pict) return -10;
    if (xvt_vobj_is_valid(save->win)) {
        const XvtDrawKeep kept(save->win);
        xvt_dwin_set_clip(save->win, nullptr);
        xvt_dwin_set_draw_mode(save->win, M_COPY);
        int w = 0, h = 0;
        xvt_pict_get_size(save->pict, &w, &h);
        // Sized by the picture and not by the saved rectangle, so the pixels go back unscaled.
        RCT dest{save->rect.top, save->rect.left, (short)(save->rect.top + h), (short)(save->rect.left + w)};
        xvt_dwin_draw_pict(save->win, save->pict, &dest, nullptr);
    }
    // The picture is used up even when its window no longer exists; a second restore then returns
    // -10.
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
    // Read in full first, up to this buffer's size, so that the length can show whether the
    // caller's buffer cuts the text.
    char whole[4096] = "";
    xvt_vobj_get_title(ctl, whole, sizeof whole);
    int len = (int)std::strlen(whole);
    int n = len < size - 1 ? len : size - 1;
    std::memcpy(buf, whole, (size_t)n);
    buf[n] = '\0';
    // A negative count reports a cut: "abcdef" with size 4 stores "abc" and returns -3.
    return len > size - 1 ? -n : n;
}

// ------------------------------------------------------------ pictures in items

// The item's rectangle in the pixels of its dialog; false without item.
static bool item_rect(WINDOW dlg, int item, RCT* r)
{
    WINDOW ctl = xvt_win_get_ctl(dlg, item);
    if (!ctl) return false;
    xvt_vobj_get_outer_rect(ctl, r);
    // An item with an empty rectangle is treated like a missing one.
    return r->right > r->left && r->bottom > r->top;
}

int dlg_draw_icon(WINDOW dlg, int item, int icon)
{
    RCT r;
    PICTURE pict = xvt_res_get_icon(icon);
    if (!pict || !item_rect(dlg, item, &r)) return -10;
    RCT old_clip;
    // The dialog's clipping is put back afterwards; meanwhile an icon larger than its item cannot
    // paint over the neighbours.
    const bool clipped = xvt_dwin_get_clip(dlg, &old_clip);
    xvt_dwin_set_clip(dlg, &r);
    xvt_dwin_draw_icon(dlg, r.left, r.top, pict, false);
    xvt_dwin_set_clip(dlg, clipped ? &old_clip : nullptr);
    return 0;
}

int dlg_draw_bitmap(WINDOW dlg, int item, int bitmap, int flags)
{
    RCT r;
    if (!item_rect(dlg, item, &r)) return -10;
    // The mode bits of flags are masked out, so the bitmap is always copied; the stretch and
    // palette flags pass through.
    BitmapDraw* record = sys_bitmap_draw_create(bitmap, COLOR_BLACK, 0, flags & ~SYS_BITMAP_MODE_MASK);
    if (!record) return -10;
    if (!(flags & SYS_BITMAP_STRETCH)) {
        int w = 0, h = 0;
        xvt_pict_get_size(record->bitmap, &w, &h);
        // Centres a smaller bitmap: 40 pixels in an item of 100 move left by 30. A larger one
        // stays at the item's top left corner.
        r.left += short(std::max(0, (r.right - r.left - w) / 2));
        r.top += short(std::max(0, (r.bottom - r.top - h) / 2));
    }
    const int rc = sys_blit_bitmap(dlg, 0, record, &r, nullptr);
    sys_bitmap_draw_free(record);
    return rc;
}

int dlg_draw_picture(WINDOW win, int mode, int item, PICTURE pict, bool keep_background)
{
    RCT r;
    if (!item_rect(win, item, &r)) return -10;
    DrawDC* dc = dc_for_window(win);
    if (!dc) return -10;
    // The last pixels inside the item, as the rectangle's right and bottom lie one past them.
    const int right = r.right - 1, bottom = r.bottom - 1;
    if (!keep_background) {
        const DcPoint box[] = {{r.left, r.top}, {right, r.top}, {right, bottom}, {r.left, bottom}};
        const int four = 4;
        dc_poly_polyline(dc, box, &four, 1, true, 0xFFFFFF, 0xFFFFFF);
    }
    int rc = 0;
    if (!pict || mode == DLG_PICT_CROSSED) {
        // A line leaves out its last pixel: a one-pixel step past the
        // corner it ends in draws that corner too.
        const DcPoint lines[] = {{r.left, r.top}, {right, bottom},  {r.right, r.bottom},
                                 {right, r.top},  {r.left, bottom}, {r.left - 1, r.bottom}};
        const int three[] = {3, 3};
        rc = dc_poly_polyline(dc, lines, three, 2, false, 0, 0);
    } else {
        int pw = 0, ph = 0;
        xvt_pict_get_size(pict, &pw, &ph);
        const int iw = r.right - r.left, ih = r.bottom - r.top;
        if (pw > 0 && ph > 0) {
            // Shrinks to fit with the proportions kept, but never enlarges. A 200 x 100 picture in
            // a 100 x 80 item gets scale 0.5, becomes 100 x 50 and sits 15 pixels down.
            const double scale = std::min({1.0, double(iw) / pw, double(ih) / ph});
            // At least one pixel each way, so a very long, thin picture does not vanish.
            const int w = std::max(1, int(pw * scale)), h = std::max(1, int(ph * scale));
            const RCT to{short(r.top + (ih - h) / 2), short(r.left + (iw - w) / 2), short(r.top + (ih - h) / 2 + h),
                         short(r.left + (iw - w) / 2 + w)};
            rc = sys_draw_bitmap_dc(dc, pict, PNT{0, 0}, &to, COLOR_BLACK, 0, SYS_BITMAP_COPY | SYS_BITMAP_STRETCH);
        }
    }
    dc_free(dc);
    return rc;
}
