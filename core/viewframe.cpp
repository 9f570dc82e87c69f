/*
 * Paints a panel's fill and 3D edge directly with the window's own pen and brush, which are
 * fetched first and put back last. view_draw_frame works on its own copies of the four
 * coordinates: it steps them inward past an outline, fills, then lays edge lines over the fill, so
 * a later line replaces an earlier one and the order of the steps decides the look. Bottom and
 * right are exclusive, so the last row is b - 1 and the last column r - 1.
 */
#include "core/viewframe.h"

#include "core/sysui.h"

namespace {

struct Pen {
    WINDOW win;

    void colour(COLOR c)
    {
        const CPEN p{1, PAT_SOLID, P_SOLID, c};
        xvt_dwin_set_cpen(win, &p);
    }
    void line(int h0, int v0, int h1, int v1)
    {
        // PNT takes v before h, the reverse of the arguments here.
        xvt_dwin_draw_set_pos(win, PNT{static_cast<short>(v0), static_cast<short>(h0)});
        xvt_dwin_draw_line(win, PNT{static_cast<short>(v1), static_cast<short>(h1)});
    }
    // From (h0, v0) to (h1, v1), then on to (h2, v2).
    void corner(int h0, int v0, int h1, int v1, int h2, int v2)
    {
        line(h0, v0, h1, v1);
        // Continues from the toolkit's current position, which the line before has left at (h1,
        // v1).
        xvt_dwin_draw_line(win, PNT{static_cast<short>(v2), static_cast<short>(h2)});
    }
};

// The system colours read at start, with the toolkit's before that.
COLOR face_colour()
{
    return sys_look().face_3d ? sys_look().face_3d : COLOR_BTNFACE;
}
COLOR shadow_colour()
{
    return sys_look().shadow_3d ? sys_look().shadow_3d : COLOR_BTNSHADOW;
}
COLOR highlight_colour()
{
    return sys_look().highlight_3d ? sys_look().highlight_3d : COLOR_BTNHIGHLIGHT;
}

RCT make(int t, int l, int b, int r)
{
    return RCT{static_cast<short>(t), static_cast<short>(l), static_cast<short>(b), static_cast<short>(r)};
}

}  // namespace

void view_draw_frame(WINDOW win, RCT rct, int kind, int16_t sunken, int16_t face, int16_t inner, int16_t style)
{
    if (!win) return;
    if (kind == VIEW_FRAME_IF_UPDATE && !xvt_dwin_is_update_needed(win, &rct)) return;
    DRAW_CTOOLS saved;
    // Without a successful fetch saved stays uninitialised, so the flag keeps it from being set at
    // the end.
    const bool have_saved = xvt_dwin_get_draw_ctools(win, &saved) != nullptr;
    // The caller may have left another mode, such as exclusive-or, in which the lines would mix
    // with the old pixels.
    xvt_dwin_set_draw_mode(win, M_COPY);
    const CBRUSH face_brush{PAT_SOLID, face_colour()};
    xvt_dwin_set_cbrush(win, &face_brush);
    Pen pen{win};
    pen.colour(COLOR_BLACK);
    int t = rct.top, l = rct.left, b = rct.bottom, r = rct.right;

    if (face) {
        if (style == 1 || style == 2) {
            xvt_dwin_set_std_cpen(win, STD_PEN_BLACK);
            pen.line(l, b - 2, l, t);
            pen.line(r - 1, b - 2, r - 1, t);
            pen.line(l + 1, b - 1, r - 1, b - 1);
            pen.line(l + 1, t, r - 1, t);
            // With top 0, left 0, bottom 20, right 100 the outline took columns 0 and 99 and rows
            // 0 and 19; the rest works on 1, 1, 19, 99.
            ++l, ++t, --r, --b;
        }
        pen.colour(shadow_colour());
        if (sunken && style == 2) {
            xvt_dwin_set_std_cpen(win, STD_PEN_HOLLOW);
            xvt_dwin_set_std_cbrush(win, STD_BRUSH_WHITE);
            const RCT inside = make(t + 1, l + 1, b, r);
            xvt_dwin_draw_rect(win, &inside);
            pen.colour(shadow_colour());
        } else if (sunken && style == 1) {
            pen.corner(l, b, l, t, r, t);
        } else {
            // The shadow pen borders all four sides; lines drawn later recolour two of them,
            // bottom and right when sunken in style 0, top and left when raised.
            const RCT all = make(t, l, b, r);
            xvt_dwin_draw_rect(win, &all);
        }
        pen.colour(highlight_colour());
        if (sunken) {
            if (style == 0) {
                pen.corner(l, b - 1, r - 1, b - 1, r - 1, t);
            } else {
                pen.colour(shadow_colour());
                pen.corner(l, b - 1, l, t, r, t);
            }
            if (inner) {
                pen.colour(shadow_colour());
                pen.corner(l + 1, b - 1, l + 1, t + 1, r - 1, t + 1);
            }
        } else {
            pen.corner(l, b - 1, l, t, r, t);
            if (inner) {
                pen.colour(shadow_colour());
                pen.corner(l + 2, b - 2, r - 2, b - 2, r - 2, t + 2);
            }
        }
    } else {
        if (inner) ++l, ++t, --r, --b;
        // A hollow pen keeps the fill from getting a border line.
        xvt_dwin_set_std_cpen(win, STD_PEN_HOLLOW);
        const RCT all = make(t, l, b, r);
        xvt_dwin_draw_rect(win, &all);
    }
    if (have_saved) xvt_dwin_set_draw_ctools(win, &saved);
}
