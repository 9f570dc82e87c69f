/*
 * Runs three modal settings dialogs over one scheme. DoModal hands the dialog object to
 * dlg_run_modal as a long, and the static Handler passes each event to dlg_stages_event along with
 * that dialog's constant table of stage functions. The create stage copies the object's fields
 * into the controls, the control stage keeps the controls consistent with each other, and the
 * confirm stage copies them back. During a run only the confirm stage writes the fields, so a
 * cancelled dialog leaves them as they were.
 */
#include "core/settingsdlg.h"

#include "core/classhelp.h"
#include "core/dlg.h"
#include "core/dlgstages.h"

#include <algorithm>

namespace {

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

namespace {

WINDOW quality_slider(WINDOW dlg)
{
    return xvt_win_get_ctl(dlg, CDlgExportQuality::CTL_SLIDER);
}

const DlgStages<CDlgExportQuality> QUALITY_STAGES{
    .create =
        [](WINDOW dlg, CDlgExportQuality& d) {
            xvt_sbar_set_range(quality_slider(dlg), WC_SLIDER, 0, CDlgExportQuality::QUALITY_MAX);
            // A quality outside the range shows at the nearer end: 12 stands at 9. The field
            // itself keeps 12 unless the user confirms.
            xvt_sbar_set_pos(quality_slider(dlg), WC_SLIDER,
                             std::clamp(int(d.quality), 0, int(CDlgExportQuality::QUALITY_MAX)));
        },
    .control =
        [](WINDOW dlg, CDlgExportQuality&, EVENT* ev) {
            // The event carries the new position; it is set on the control because confirm reads
            // the slider, not the event.
            if (ev->v.ctl.id == CDlgExportQuality::CTL_SLIDER)
                xvt_sbar_set_pos(quality_slider(dlg), WC_SLIDER, ev->v.ctl.ci.v.scroll.pos);
        },
    .confirm =
        [](WINDOW dlg, CDlgExportQuality& d) {
            // Returning true without a check means that OK is not refused here.
            d.quality = xvt_sbar_get_pos(quality_slider(dlg), WC_SLIDER);
            return true;
        },
    .close_cancels = true,
};

}  // namespace

long CDlgExportQuality::Handler(WINDOW dlg, EVENT* ev)
{
    return dlg_stages_event(dlg, ev, QUALITY_STAGES);
}

// ------------------------------------------------------------ 151

namespace {
// The order is that of check[], hence of the flag bits. The control ids do not ascend with it
// (1080 comes before 1079), so an index cannot be computed from an id.
const int k_weed_checks[4] = {CDlgWeedingLines::CTL_BETWEEN_LINES, CDlgWeedingLines::CTL_LINE_MIDDLE,
                              CDlgWeedingLines::CTL_FRAME, CDlgWeedingLines::CTL_EQUAL};
}

int CDlgWeedingLines::DoModal()
{
    return dlg_run_modal(DLG_WEEDING_LINES, Handler, reinterpret_cast<long>(this));
}

namespace {

void weeding_create(WINDOW dlg, CDlgWeedingLines& d)
{
    // Any nonzero value shows as checked, and confirm writes back plain 0 or 1: a 2 given here
    // returns as 1 after OK.
    for (int i = 0; i < 4; ++i) set_check(dlg, k_weed_checks[i], d.check[i] != 0);
    ddx_doubles(dlg, false,
                {{CDlgWeedingLines::CTL_DIST_ALL, &d.dist_all}, {CDlgWeedingLines::CTL_DIST_OTHER, &d.dist_other}});
}

// The check boxes change themselves; OK reads them. Both fields first: a
// refused one keeps the dialog open and the values as they were.
bool weeding_confirm(WINDOW dlg, CDlgWeedingLines& d)
{
    if (!ddx_doubles(
            dlg, true,
            {{CDlgWeedingLines::CTL_DIST_ALL, &d.dist_all}, {CDlgWeedingLines::CTL_DIST_OTHER, &d.dist_other}}))
        return false;
    for (int i = 0; i < 4; ++i) d.check[i] = is_checked(dlg, k_weed_checks[i]) ? 1 : 0;
    return true;
}

const DlgStages<CDlgWeedingLines> WEEDING_STAGES{
    .create = weeding_create, .confirm = weeding_confirm, .close_cancels = true};

}  // namespace

long CDlgWeedingLines::Handler(WINDOW dlg, EVENT* ev)
{
    return dlg_stages_event(dlg, ev, WEEDING_STAGES);
}

// ------------------------------------------------------------ 182

void CDlgKerfStartOptions::SetOptions(int32_t flags, double length_, double angle_, double min_distance_)
{
    // KERF_OUTSIDE is not looked at, so inside wins when both bits are set: flags 3 give side 1,
    // and GetOptions then answers 2. Flags 0 mean outside and come back as 1.
    side = (flags & KERF_INSIDE) ? 1 : 0;
    check_overlap = (flags & KERF_CHECK_OVERLAP) ? 1 : 0;
    length = length_;
    angle = angle_;
    min_distance = min_distance_;
}

void CDlgKerfStartOptions::GetOptions(int32_t* flags, double* length_, double* angle_, double* min_distance_) const
{
    // Exactly one side bit is set. Bits other than these three are not kept from SetOptions: 12
    // goes in and 5 comes out, outside with the overlap check.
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
    // Both boxes are set on each call, so that choosing one clears the other and the pair behaves
    // like radio buttons.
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

namespace {

void kerf_create(WINDOW dlg, CDlgKerfStartOptions& d)
{
    kerf_side(dlg, d.side);
    ddx_double(dlg, false, CDlgKerfStartOptions::CTL_LENGTH, &d.length);
    ddx_double(dlg, false, CDlgKerfStartOptions::CTL_ANGLE, &d.angle);
    set_check(dlg, CDlgKerfStartOptions::CTL_CHECK_OVERLAP, d.check_overlap != 0);
    ddx_double(dlg, false, CDlgKerfStartOptions::CTL_MIN_DISTANCE, &d.min_distance);
    // This reads the overlap check box, so it has to come after the box was set above.
    kerf_update(dlg);
}

void kerf_control(WINDOW dlg, CDlgKerfStartOptions&, EVENT* ev)
{
    const int id = ev->v.ctl.id;
    // A click on the side already chosen sets it again, so the pair cannot end up with neither box
    // checked.
    if (id == CDlgKerfStartOptions::CTL_OUTSIDE || id == CDlgKerfStartOptions::CTL_INSIDE)
        kerf_side(dlg, id == CDlgKerfStartOptions::CTL_INSIDE ? 1 : 0);
    else if (id == CDlgKerfStartOptions::CTL_CHECK_OVERLAP)
        kerf_update(dlg);
}

// The three numbers first: a refused one keeps the dialog open and the
// values as they were.
bool kerf_confirm(WINDOW dlg, CDlgKerfStartOptions& d)
{
    using K = CDlgKerfStartOptions;
    if (!ddx_doubles(dlg, true,
                     {{K::CTL_LENGTH, &d.length}, {K::CTL_ANGLE, &d.angle}, {K::CTL_MIN_DISTANCE, &d.min_distance}}))
        return false;
    // Reading the inside box alone is enough, since kerf_side keeps the outside box its opposite.
    d.side = is_checked(dlg, K::CTL_INSIDE) ? 1 : 0;
    d.check_overlap = is_checked(dlg, K::CTL_CHECK_OVERLAP) ? 1 : 0;
    return true;
}

const DlgStages<CDlgKerfStartOptions> KERF_STAGES{
    .create = kerf_create, .control = kerf_control, .confirm = kerf_confirm, .close_cancels = true};

}  // namespace

long CDlgKerfStartOptions::Handler(WINDOW dlg, EVENT* ev)
{
    return dlg_stages_event(dlg, ev, KERF_STAGES);
}
