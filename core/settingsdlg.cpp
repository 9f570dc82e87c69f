#include "core/settingsdlg.h"

#include "core/classhelp.h"
#include "core/dlg.h"

#include <algorithm>

namespace {

enum : int { CTL_OK = 1, CTL_CANCEL = 2 };

template <class T>
T* dialog_of(WINDOW dlg)
{
    return reinterpret_cast<T*>(xvt_vobj_get_data(dlg));
}

void set_check(WINDOW dlg, int ctl, bool on)
{
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, ctl), on);
}

bool is_checked(WINDOW dlg, int ctl)
{
    return xvt_ctl_is_checked(xvt_win_get_ctl(dlg, ctl));
}

}  // namespace

// ------------------------------------------------------------ 150

int CDlgExportQuality::DoModal()
{
    return dlg_run_modal(DLG_EXPORT_QUALITY, Handler, reinterpret_cast<long>(this));
}

long CDlgExportQuality::Handler(WINDOW dlg, EVENT* ev)
{
    CDlgExportQuality* d = dialog_of<CDlgExportQuality>(dlg);
    if (!d || !ev) return 0;
    WINDOW slider = xvt_win_get_ctl(dlg, CTL_SLIDER);
    switch (ev->type) {
    case E_CREATE:
        xvt_sbar_set_range(slider, WC_SLIDER, 0, QUALITY_MAX);
        xvt_sbar_set_pos(slider, WC_SLIDER, std::clamp(int(d->quality), 0, int(QUALITY_MAX)));
        break;
    case E_CLOSE:
        dlg_end_cancel(dlg);
        break;
    case E_CONTROL:
        if (ev->v.ctl.id == CTL_SLIDER) {
            xvt_sbar_set_pos(slider, WC_SLIDER, ev->v.ctl.ci.v.scroll.pos);
        } else if (ev->v.ctl.id == CTL_OK) {
            d->quality = xvt_sbar_get_pos(slider, WC_SLIDER);
            dlg_end_ok(dlg);
        } else if (ev->v.ctl.id == CTL_CANCEL) {
            dlg_end_cancel(dlg);
        }
        break;
    default:
        break;
    }
    return 0;
}

// ------------------------------------------------------------ 151

namespace {
const int k_weed_checks[4] = {CDlgWeedingLines::CTL_BETWEEN_LINES, CDlgWeedingLines::CTL_LINE_MIDDLE,
                              CDlgWeedingLines::CTL_FRAME, CDlgWeedingLines::CTL_EQUAL};
}

int CDlgWeedingLines::DoModal()
{
    return dlg_run_modal(DLG_WEEDING_LINES, Handler, reinterpret_cast<long>(this));
}

long CDlgWeedingLines::Handler(WINDOW dlg, EVENT* ev)
{
    CDlgWeedingLines* d = dialog_of<CDlgWeedingLines>(dlg);
    if (!d || !ev) return 0;
    switch (ev->type) {
    case E_CREATE:
        for (int i = 0; i < 4; ++i) set_check(dlg, k_weed_checks[i], d->check[i] != 0);
        ddx_double(dlg, false, CTL_DIST_ALL, &d->dist_all);
        ddx_double(dlg, false, CTL_DIST_OTHER, &d->dist_other);
        break;
    case E_CLOSE:
        dlg_end_cancel(dlg);
        break;
    case E_CONTROL: {
        const int id = ev->v.ctl.id;
        // The check boxes change themselves; OK reads them.
        if (id == CTL_OK) {
            // Both fields first: a refused one keeps the dialog open and the
            // values as they were.
            double all = d->dist_all, other = d->dist_other;
            if (!ddx_double(dlg, true, CTL_DIST_ALL, &all) || !ddx_double(dlg, true, CTL_DIST_OTHER, &other)) break;
            for (int i = 0; i < 4; ++i) d->check[i] = is_checked(dlg, k_weed_checks[i]) ? 1 : 0;
            d->dist_all = all;
            d->dist_other = other;
            dlg_end_ok(dlg);
        } else if (id == CTL_CANCEL) {
            dlg_end_cancel(dlg);
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

// ------------------------------------------------------------ 182

void CDlgKerfStartOptions::SetOptions(int32_t flags, double length_, double angle_, double min_distance_)
{
    side = (flags & KERF_INSIDE) ? 1 : 0;
    check_overlap = (flags & KERF_CHECK_OVERLAP) ? 1 : 0;
    length = length_;
    angle = angle_;
    min_distance = min_distance_;
}

void CDlgKerfStartOptions::GetOptions(int32_t* flags, double* length_, double* angle_, double* min_distance_) const
{
    if (flags) *flags = (side == 1 ? KERF_INSIDE : KERF_OUTSIDE) | (check_overlap ? KERF_CHECK_OVERLAP : 0);
    if (length_) *length_ = length;
    if (angle_) *angle_ = angle;
    if (min_distance_) *min_distance_ = min_distance;
}

int CDlgKerfStartOptions::DoModal()
{
    return dlg_run_modal(DLG_KERF_START, Handler, reinterpret_cast<long>(this));
}

namespace {
void kerf_side(WINDOW dlg, int side)
{
    set_check(dlg, CDlgKerfStartOptions::CTL_OUTSIDE, side == 0);
    set_check(dlg, CDlgKerfStartOptions::CTL_INSIDE, side == 1);
}

// The minimum distance counts only while the overlap check is on.
void kerf_update(WINDOW dlg)
{
    xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, CDlgKerfStartOptions::CTL_MIN_DISTANCE),
                         is_checked(dlg, CDlgKerfStartOptions::CTL_CHECK_OVERLAP));
}
}  // namespace

long CDlgKerfStartOptions::Handler(WINDOW dlg, EVENT* ev)
{
    CDlgKerfStartOptions* d = dialog_of<CDlgKerfStartOptions>(dlg);
    if (!d || !ev) return 0;
    switch (ev->type) {
    case E_CREATE:
        kerf_side(dlg, d->side);
        ddx_double(dlg, false, CTL_LENGTH, &d->length);
        ddx_double(dlg, false, CTL_ANGLE, &d->angle);
        set_check(dlg, CTL_CHECK_OVERLAP, d->check_overlap != 0);
        ddx_double(dlg, false, CTL_MIN_DISTANCE, &d->min_distance);
        kerf_update(dlg);
        break;
    case E_CLOSE:
        dlg_end_cancel(dlg);
        break;
    case E_CONTROL:
        switch (ev->v.ctl.id) {
        case CTL_OUTSIDE:
            kerf_side(dlg, 0);
            break;
        case CTL_INSIDE:
            kerf_side(dlg, 1);
            break;
        case CTL_CHECK_OVERLAP:
            kerf_update(dlg);
            break;
        case CTL_OK: {
            double length = d->length, angle = d->angle, min_distance = d->min_distance;
            if (!ddx_double(dlg, true, CTL_LENGTH, &length) || !ddx_double(dlg, true, CTL_ANGLE, &angle) ||
                !ddx_double(dlg, true, CTL_MIN_DISTANCE, &min_distance))
                break;
            d->length = length, d->angle = angle, d->min_distance = min_distance;
            d->side = is_checked(dlg, CTL_INSIDE) ? 1 : 0;
            d->check_overlap = is_checked(dlg, CTL_CHECK_OVERLAP) ? 1 : 0;
            dlg_end_ok(dlg);
            break;
        }
        case CTL_CANCEL:
            dlg_end_cancel(dlg);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return 0;
}
