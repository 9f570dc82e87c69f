/*
 * Runs a number-field dialog from a table: drv_field_dlg_run hands the DrvFieldDialog over as
 * application data, and the handler fetches it back from the window on each event. Typed values go
 * through the table's pointers straight into the working copy, so Cancel does not undo them. The
 * caller must therefore take the copy over only when the run returns 1.
 */
#include "plot/drivers/drvdlg.h"

#include "core/dlg.h"
#include "plot/plotwin.h"

namespace {

// Beside the plot window (dlg_place_window's mode).
constexpr int PLACE_BESIDE = 5;
constexpr int STR_MACHINE_RANGE = 2377;  // "Dieser Wert liegt außerhalb des Bereichs, ..."

DrvFieldDialog* dialog_of(WINDOW dlg)
{
    return reinterpret_cast<DrvFieldDialog*>(xvt_vobj_get_data(dlg));
}

const DrvField* field_of(const DrvFieldDialog* d, int ctl)
{
    for (int i = 0; i < d->field_count; ++i)
        if (d->fields[i].ctl == ctl) return &d->fields[i];
    return nullptr;
}

void read_field(WINDOW dlg, const DrvField& f)
{
    if (f.dbl) *f.dbl = dlg_get_double(dlg, f.ctl);
    if (f.integer) *f.integer = dlg_get_int(dlg, f.ctl);
}

// A value the machine does not take: a beep, the reason, its field
// selected (a disabled field, which the user cannot change: the beep).
void reject(WINDOW dlg, int ctl)
{
    xvt_scr_beep();
    WINDOW c = xvt_win_get_ctl(dlg, ctl);
    if (c && xvt_vobj_is_enabled(c)) dlg_refuse(dlg, ctl, STR_MACHINE_RANGE);
}

void close_dialog(WINDOW dlg, DrvFieldDialog* d)
{
    // The position is read from the window, so it is stored before the window is destroyed.
    dlg_save_pos(dlg, d->rid);
    xvt_vobj_destroy(dlg);
}

void on_create(WINDOW dlg, DrvFieldDialog* d)
{
    d->ok = 0;
    if (WINDOW plot = plot_window_handle(); plot != NULL_WIN) dlg_place_window(dlg, plot, PLACE_BESIDE);
    // Comes after the placement beside the plot window so that a stored position wins.
    dlg_restore_pos(dlg, d->rid);
    for (int i = 0; i < d->field_count; ++i) drv_field_show(dlg, d->fields[i]);
    if (d->setup) d->setup(dlg, d->data);
}

void on_control(WINDOW dlg, DrvFieldDialog* d, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    // Typing only reads the value; the text is formatted again when the focus leaves, so it does
    // not change under the user's hands.
    if (const DrvField* f = field_of(d, id); f && ev->v.ctl.ci.type == WC_EDIT) {
        if (!ev->v.ctl.ci.v.edit.focus_change)
            read_field(dlg, *f);
        else if (dlg_edit_done_event(ev, id))
            drv_field_show(dlg, *f);
        return;
    }
    if (id == DRV_DLG_OK) {
        // The check sees values already read at each change, so nothing is collected from the
        // controls here.
        const int bad = d->check ? d->check(d->data) : 0;
        if (bad) {
            reject(dlg, bad);
            return;
        }
        d->ok = 1;
        dlg_mark_ok();
        close_dialog(dlg, d);
    } else if (id == DRV_DLG_CANCEL) {
        close_dialog(dlg, d);
    } else if (d->button) {
        d->button(dlg, id, d->data);
    }
}

}  // namespace

void drv_field_show(WINDOW dlg, const DrvField& f)
{
    if (f.dbl) dlg_set_double(dlg, f.ctl, *f.dbl);
    if (f.integer) dlg_set_int(dlg, f.ctl, *f.integer);
}

long drv_field_dlg_cb(WINDOW dlg, EVENT* ev)
{
    DrvFieldDialog* d = dialog_of(dlg);
    if (!ev || !d) return 0;
    switch (ev->type) {
    case E_CREATE:
        on_create(dlg, d);
        break;
    case E_CONTROL:
        on_control(dlg, d, ev);
        break;
    case E_CLOSE:
        close_dialog(dlg, d);
        break;
    default:
        break;
    }
    return 0;
}

int drv_field_dlg_run(DrvFieldDialog* d, EVENT_HANDLER handler)
{
    // The modal run's result replaces the ok set while events were handled.
    d->ok = dlg_run_modal(d->rid, handler, reinterpret_cast<long>(d));
    return d->ok;
}

void drv_radio_show(WINDOW dlg, int first, int count, int value)
{
    constexpr int k_max = 16;
    WINDOW group[k_max];
    // Buttons past the sixteenth are left out, and a value outside the group changes nothing.
    const int n = count < k_max ? count : k_max;
    for (int i = 0; i < n; ++i) group[i] = xvt_win_get_ctl(dlg, first + i);
    if (value >= 0 && value < n && group[value] != NULL_WIN) xvt_ctl_check_radio_button(group[value], group, n);
}

int drv_radio_index(int ctl, int first, int count)
{
    // With first 20 and count 3, control 22 gives 2 and control 23 gives -1.
    return ctl >= first && ctl < first + count ? ctl - first : -1;
}
