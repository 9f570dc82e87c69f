// Shared pieces of the effect dialogs.
#include "tools/effdlg.h"

#include "platform/draw/dc.h"
#include "render/bitmaps/bmpimage.h"

namespace {
// Set by effdlg_fail_next_copy and cleared by the next effdlg_copy_refused, so one request fails a
// single working copy.
bool g_fail_next = false;
}

void effdlg_fail_next_copy()
{
    g_fail_next = true;
}

bool effdlg_copy_refused()
{
    const bool r = g_fail_next;
    g_fail_next = false;
    return r;
}

void effdlg_draw_pictures(WINDOW dlg, int ctl_first, const int* bitmaps, int count)
{
    DrawDC* dc = dc_for_window(dlg);
    if (!dc) return;
    for (int i = 0; i < count; ++i) {
        WINDOW pic = xvt_win_get_ctl(dlg, ctl_first + i);
        // A control the dialog lacks is skipped together with its bitmap, so the pictures after it
        // stay with their own controls.
        if (!pic) continue;
        RCT r;
        xvt_vobj_get_outer_rect(pic, &r);
        bmp_draw_resource(dc, bitmaps[i], BMP_OPAQUE, BMP_AT_POSITION, r.left, r.top);
    }
    dc_free(dc);
}

void effdlg_select_field(WINDOW dlg, int ctl)
{
    WINDOW c = xvt_win_get_ctl(dlg, ctl);
    if (!c) return;
    xvt_scr_set_focus_vobj(c);
    xvt_ctl_set_text_sel(c, 0, -1);
}
