/*
 * Answers questions about the geometry of controls and scroll bars from the model's rectangles and
 * from what the backend reports of the display. Sizes and places start from the model, and the
 * backend's answer enlarges or replaces them; text needs and list entries have no such fallback
 * and answer false.
 */
#include "platform/toolkit/ctlgeom.h"

#include <algorithm>

#include "platform/toolkit/backend.h"
#include "platform/toolkit/model.h"

void xvt_ctl_get_min_size(WINDOW ctl, int* width, int* height)
{
    const XvtWin* x = xvt_live(ctl);
    int w = x ? x->rect.right - x->rect.left : 0, h = x ? x->rect.bottom - x->rect.top : 0;
    int dw = 0, dh = 0;
    XvtBackend* b = xvt_toolkit_backend();
    if (x && b && b->control_min_size(ctl, &dw, &dh)) {
        // Each axis takes the larger: a 60 by 20 control with a display minimum of 75 by 18 gives
        // 75 by 20.
        w = std::max(w, dw);
        h = std::max(h, dh);
    }
    if (width) *width = w;
    if (height) *height = h;
}

void xvt_ctl_get_shown_rect(WINDOW ctl, RCT* r)
{
    if (!r) return;
    const XvtWin* x = xvt_live(ctl);
    *r = x ? x->rect : RCT{0, 0, 0, 0};
    XvtBackend* b = xvt_toolkit_backend();
    RCT shown{};
    if (x && b && b->control_shown_rect(ctl, &shown)) *r = shown;
}

bool xvt_ctl_get_text_need(WINDOW ctl, int* width, int* height)
{
    int w = 0, h = 0;
    XvtBackend* b = xvt_toolkit_backend();
    const bool known = xvt_live(ctl) && b && b->control_text_need(ctl, &w, &h);
    if (width) *width = known ? w : 0;
    if (height) *height = known ? h : 0;
    return known;
}

bool xvt_list_get_shown_entry_rect(WINDOW ctl, int index, RCT* r)
{
    const XvtWin* x = xvt_live(ctl);
    XvtBackend* b = xvt_toolkit_backend();
    RCT shown{};
    if (!r || !x || x->type != WC_LBOX || index < 0 || index >= (int)x->items.size() || !b ||
        !b->list_entry_shown_rect(ctl, index, &shown))
        return false;
    *r = shown;
    return true;
}

bool xvt_sbar_get_shown_rect(WINDOW win, WIN_TYPE bar, RCT* r)
{
    if (!r || !xvt_win_has_sbar(win, bar)) return false;
    RCT c{};
    xvt_vobj_get_client_rect(win, &c);
    // A client area 200 wide and 100 high puts the horizontal bar at top 100, left 0, bottom 116,
    // right 200.
    if (bar == WC_HSCROLL)
        *r = RCT{c.bottom, c.left, short(c.bottom + XVT_WIN_SBAR_SIZE), c.right};
    else
        *r = RCT{c.top, c.right, c.bottom, short(c.right + XVT_WIN_SBAR_SIZE)};
    XvtBackend* b = xvt_toolkit_backend();
    RCT shown{};
    if (b && b->window_sbar_shown_rect(win, bar, &shown)) *r = shown;
    return true;
}
