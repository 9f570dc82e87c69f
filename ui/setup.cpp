// The registration-mark dialog and the group helper of the settings
// dialogs (the port dialog: ui/setupport.cpp; the general settings:
// ui/setupgen.cpp).
#include "ui/setup.h"

#include "core/dlg.h"
#include "core/dlgstages.h"

#include <cstdio>

// ---------------------------------------------------------------- groups

void dlg_show_group(WINDOW dlg, int ctl, int16_t show, int16_t hide_self)
{
    WINDOW group = xvt_win_get_ctl(dlg, ctl);
    if (!group) return;
    if (hide_self) xvt_vobj_set_visible(group, false);
    RCT g{};
    xvt_vobj_get_outer_rect(group, &g);
    const int n = xvt_win_count_ctls(dlg);
    for (int i = 0; i < n; ++i) {
        // With hide_self off, the group control passes its own containment test below, so it is
        // shown or hidden together with its contents.
        WINDOW c = xvt_win_get_ctl_at(dlg, i);
        if (!c || (hide_self && c == group)) continue;
        RCT r{};
        xvt_vobj_get_outer_rect(c, &r);
        // All four edges must lie within the group, so a control that sticks out by a single pixel
        // keeps its state.
        if (r.left >= g.left && r.top >= g.top && r.right <= g.right && r.bottom <= g.bottom)
            xvt_vobj_set_visible(c, show != 0);
    }
}

// ---------------------------------------------------------------- registration marks

namespace {

enum {
    MK_OK = 1,
    MK_CANCEL = 2,
    MK_X = 3,
    MK_Y = 4,
    MK_COUNT = 5,
    MK_COUNT_LABEL = 6,
    MK_SQUARE = 7,
    MK_CROSS = 8,
    MK_SQUARE_PREVIEW = 9,
    MK_CROSS_PREVIEW = 10,
    MK_SHAPE_GROUP = 11,
};

// Both ends are allowed: marker_ok accepts exactly 30 and 1300 for the distances, and 2 and 64 for
// the count.
constexpr double kMinDist = 30, kMaxDist = 1300;
constexpr int kMinCount = 2, kMaxCount = 64;
constexpr long kPreviewDelay = 200;  // ms until the previews are painted

// The dialog's state while it runs. params is the caller's record, read by marker_create and
// changed only by marker_ok; timer holds XVT_TIMER_ERROR when no timer is pending, which the
// update stage takes as leave to paint.
struct MarkerDlg {
    MarkerParams* params;
    long timer;
};

RCT preview_rect(WINDOW dlg, int id)
{
    RCT r{};
    if (WINDOW c = xvt_win_get_ctl(dlg, id)) xvt_vobj_get_outer_rect(c, &r);
    // Drawing starts two pixels inside the control on each side, so a control 40 wide leaves 36
    // for the shape.
    r.left += 2;
    r.top += 2;
    r.right -= 2;
    r.bottom -= 2;
    return r;
}

// The two shapes in their previews: a black square, a black cross through
// the centre (its box made odd, so the centre is a pixel).
void paint_previews(WINDOW dlg)
{
    // marker_create shows or hides both previews together, so testing one is enough; when the
    // dialog asks for a count nothing is drawn.
    if (!xvt_vobj_is_visible(xvt_win_get_ctl(dlg, MK_SQUARE_PREVIEW))) return;
    xvt_dwin_set_std_cpen(dlg, STD_PEN_BLACK);
    xvt_dwin_set_std_cbrush(dlg, STD_BRUSH_BLACK);
    RCT sq = preview_rect(dlg, MK_SQUARE_PREVIEW);
    xvt_dwin_draw_rect(dlg, &sq);
    RCT c = preview_rect(dlg, MK_CROSS_PREVIEW);
    // For example, left 10 and right 30 give an even width of 20; right becomes 29 and the centre
    // (10 + 29) / 2 = 19, with nine pixels on either side in 10 to 28.
    if ((c.right - c.left) % 2 == 0) --c.right;
    if ((c.bottom - c.top) % 2 == 0) --c.bottom;
    const short mh = short((c.left + c.right) / 2), mv = short((c.top + c.bottom) / 2);
    // PNT takes the vertical coordinate first: this pair draws the horizontal bar, the next one
    // the vertical bar.
    xvt_dwin_draw_set_pos(dlg, PNT{mv, c.left});
    xvt_dwin_draw_line(dlg, PNT{mv, c.right});
    xvt_dwin_draw_set_pos(dlg, PNT{c.top, mh});
    xvt_dwin_draw_line(dlg, PNT{c.bottom, mh});
}

void marker_create(WINDOW dlg, MarkerDlg& d)
{
    const MarkerParams& p = *d.params;
    dlg_set_double(dlg, MK_X, p.dist_x);
    dlg_set_double(dlg, MK_Y, p.dist_y);
    // The flag picks one of two forms of the dialog: the choice between square and cross, or the
    // count field. marker_ok tests the same flag, so it never reads the hidden field.
    const bool shape = p.flags & MARKER_ASK_SHAPE;
    dlg_show_item(dlg, MK_COUNT, !shape);
    dlg_show_item(dlg, MK_COUNT_LABEL, !shape);
    for (int id : {MK_SQUARE, MK_CROSS, MK_SQUARE_PREVIEW, MK_CROSS_PREVIEW, MK_SHAPE_GROUP})
        dlg_show_item(dlg, id, shape);
    if (shape)
        xvt_ctl_set_checked(xvt_win_get_ctl(dlg, p.shape == 1 ? MK_CROSS : MK_SQUARE), true);
    else
        dlg_set_int(dlg, MK_COUNT, p.count);
    d.timer = xvt_timer_create(dlg, kPreviewDelay);
}

// A field outside its range: a beep, the range said, its text selected.
bool refuse(WINDOW dlg, int id, double lo, double hi)
{
    xvt_scr_beep();
    return dlg_refuse_range(dlg, id, lo, hi);
}

// Every check comes before the first store, so a refused value leaves the caller's record
// untouched.
bool marker_ok(WINDOW dlg, MarkerDlg& d)
{
    MarkerParams& p = *d.params;
    const double x = dlg_get_double(dlg, MK_X);
    if (x < kMinDist || x > kMaxDist) return refuse(dlg, MK_X, kMinDist, kMaxDist);
    const double y = dlg_get_double(dlg, MK_Y);
    if (y < kMinDist || y > kMaxDist) return refuse(dlg, MK_Y, kMinDist, kMaxDist);
    if (!(p.flags & MARKER_ASK_SHAPE)) {
        const int n = dlg_get_int(dlg, MK_COUNT);
        if (n < kMinCount || n > kMaxCount) return refuse(dlg, MK_COUNT, kMinCount, kMaxCount);
        p.count = n;
    }
    p.dist_x = x;
    p.dist_y = y;
    // 1 stands for the cross and 0 for the square; marker_create preselects the square for any
    // value but 1.
    if (p.flags & MARKER_ASK_SHAPE) p.shape = xvt_ctl_is_checked(xvt_win_get_ctl(dlg, MK_CROSS)) ? 1 : 0;
    return true;
}

}  // namespace

long marker_dlg_cb(WINDOW dlg, EVENT* ev)
{
    // The previews are painted once the timer has ticked.
    static constexpr DlgStages<MarkerDlg> STAGES{
        .place = DLG_SETUP_MARKER,
        .create = marker_create,
        .confirm = marker_ok,
        .update =
            [](WINDOW dlg, MarkerDlg& d) {
                if (d.timer == XVT_TIMER_ERROR) paint_previews(dlg);
            },
        .destroy = [](WINDOW, MarkerDlg& d) { dlg_timer_stop(&d.timer); },
        .close_cancels = true,
        .timer =
            [](WINDOW dlg, MarkerDlg& d) {
                // Stopping here makes the timer fire once and lets later update events repaint the
                // previews.
                dlg_timer_stop(&d.timer);
                paint_previews(dlg);
            },
    };
    return dlg_stages_event(dlg, ev, STAGES);
}

int setup_marker_dialog(MarkerParams* params)
{
    if (!params) return 0;
    if (params->flags & MARKER_LOAD) mark_layout_read(params);
    // With MARKER_LOAD also set, the record has just been filled from the stored layout, so a
    // caller can fetch the values without a dialog and without writing them back.
    if (params->flags & MARKER_NO_DIALOG) return 1;
    // The state can live on the stack because the modal run ends before this function returns.
    MarkerDlg d{params, XVT_TIMER_ERROR};
    const int ok = dlg_run_modal(DLG_SETUP_MARKER, marker_dlg_cb, reinterpret_cast<long>(&d));
    if (ok) mark_layout_write(params);
    return ok;
}

