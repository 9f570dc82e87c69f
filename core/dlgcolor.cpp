// Colour helpers of the dialogs and panels.
#include "core/dlgcolor.h"

#include "core/dlg.h"
#include "platform/draw/dc.h"

#include <algorithm>

namespace {

COLOR toolkit_colour(uint32_t rgb)
{
    return XVT_MAKE_COLOR((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

uint32_t plain_rgb(COLOR c)
{
    return uint32_t(XVT_COLOR_GET_RED(c)) << 16 | uint32_t(XVT_COLOR_GET_GREEN(c)) << 8 |
           uint32_t(XVT_COLOR_GET_BLUE(c));
}

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kMidGrey = 0x7F7F7F;
constexpr int kPage = 50;

}  // namespace

uint32_t sys_swap_rgb(uint32_t c)
{
    // Green stays in place while red and blue trade ends, so 0x112233 gives 0x330000 | 0x2200 |
    // 0x11 = 0x332211.
    return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void sys_set_pen_color(WINDOW win, uint32_t colour)
{
    if (!xvt_vobj_is_valid(win)) return;
    DRAW_CTOOLS ct{};
    xvt_dwin_get_draw_ctools(win, &ct);
    ct.pen.color = toolkit_colour(colour);
    xvt_dwin_set_draw_ctools(win, &ct);
}

uint32_t sys_nearest_color(WINDOW win, uint32_t colour)
{
    // Bits above 23 go first, so that the white test below also works when there is no device
    // context and the colour passes through unconverted.
    colour &= 0xFFFFFF;
    DrawDC* dc = dc_for_window(win);
    const uint32_t shown = dc ? dc_nearest_colour(dc, colour) & 0xFFFFFF : colour;
    dc_free(dc);
    // The test is on the converted colour, so an off-white that the window shows as pure white
    // turns grey too.
    return shown == kWhite ? kMidGrey : shown;
}

void dlg_fill_ctl_color(WINDOW dlg, int item, uint32_t colour)
{
    WINDOW ctl = xvt_win_get_ctl(dlg, item);
    RCT r{};
    if (!ctl || !xvt_vobj_get_outer_rect(ctl, &r)) return;
    DRAW_CTOOLS saved{};
    xvt_dwin_get_draw_ctools(dlg, &saved);
    DRAW_CTOOLS ct = saved;
    // The hollow pen leaves out the outline; the brush alone paints the swatch.
    ct.pen.pat = PAT_HOLLOW;
    ct.brush.pat = PAT_SOLID;
    ct.brush.color = toolkit_colour(colour);
    ct.mode = M_COPY;
    xvt_dwin_set_draw_ctools(dlg, &ct);
    xvt_dwin_draw_rect(dlg, &r);
    xvt_dwin_set_draw_ctools(dlg, &saved);
}

void dlg_fill_item_color(WINDOW dlg, int item, uint32_t colour)
{
    dlg_fill_ctl_color(dlg, item, colour);
}

int dlg_choose_color(WINDOW, uint32_t colour, uint32_t* result)
{
    COLOR c = toolkit_colour(colour);
    WINDOW owner = xvt_scr_get_focus_vobj();
    const bool ok = xvt_dm_post_color_sel(owner, &c);
    if (result) *result = ok ? plain_rgb(c) : (colour & 0xFFFFFF);
    return ok ? 1 : 0;
}

int sys_scroll_component(const EVENT* ep, int value)
{
    if (!ep) return std::clamp(value, 0, 255);
    SCROLL_CONTROL what = SC_NONE;
    int pos = value;
    // A window's own scroll bar and a scroll bar control carry action and position in different
    // parts of the event; other events leave SC_NONE, which changes nothing.
    if (ep->type == E_HSCROLL || ep->type == E_VSCROLL) {
        what = ep->v.scroll.what;
        pos = ep->v.scroll.pos;
    } else if (ep->type == E_CONTROL && (ep->v.ctl.ci.type == WC_HSCROLL || ep->v.ctl.ci.type == WC_VSCROLL)) {
        what = ep->v.ctl.ci.v.scroll.what;
        pos = ep->v.ctl.ci.v.scroll.pos;
    }
    switch (what) {
    case SC_LINE_UP:
        value -= 1;
        break;
    case SC_LINE_DOWN:
        value += 1;
        break;
    case SC_PAGE_UP:
        value -= kPage;
        break;
    case SC_PAGE_DOWN:
        value += kPage;
        break;
    case SC_THUMB:
    case SC_THUMBTRACK:
        value = pos;
        break;
    default:
        break;
    }
    // A step may leave the range first: 230 with a page down becomes 280 and returns as 255.
    return std::clamp(value, 0, 255);
}
