// Dialog 191: the milling parameters of language 34 (working speed and the
// waits around the pen changes), checked when OK is pressed.
#include "core/dlg.h"
#include "plot/drivers/relstep.h"

namespace {

constexpr int DLG_MILL = 191;

enum : int {
    MILL_OK = 1,
    MILL_CANCEL = 2,
    MILL_SPEED = 3,
    MILL_WAIT_UP = 4,
    MILL_WAIT_DOWN = 5,
};

struct MillDialog {
    MillParams values;
};

struct Field {
    int ctl;
    int32_t MillParams::*value;
    int32_t low, high;
};
// In the order OK checks them.
constexpr Field FIELDS[] = {
    {MILL_SPEED, &MillParams::speed, 1, 1000},
    {MILL_WAIT_DOWN, &MillParams::wait_down, 0, 10000},
    {MILL_WAIT_UP, &MillParams::wait_up, 0, 10000},
};

MillDialog* dialog_of(WINDOW dlg)
{
    return reinterpret_cast<MillDialog*>(xvt_vobj_get_data(dlg));
}

// OK: the first value out of range beeps, says its range and selects its
// field.
void press_ok(WINDOW dlg, MillDialog* d)
{
    for (const Field& f : FIELDS) {
        const int32_t v = d->values.*f.value;
        if (v >= f.low && v <= f.high) continue;
        xvt_scr_beep();
        dlg_refuse_range(dlg, f.ctl, f.low, f.high);
        return;
    }
    dlg_end_ok(dlg);
}

// An edit's event: the value read; shown again when the field lost the
// focus.
void edit_event(WINDOW dlg, EVENT* ev, MillDialog* d)
{
    for (const Field& f : FIELDS) {
        if (ev->v.ctl.id != f.ctl) continue;
        d->values.*f.value = dlg_get_int(dlg, f.ctl);
        if (dlg_edit_done_event(ev, f.ctl)) dlg_set_int(dlg, f.ctl, d->values.*f.value);
    }
}

long mill_dlg_cb(WINDOW dlg, EVENT* ev)
{
    MillDialog* d = dialog_of(dlg);
    if (!ev || !d) return 0;
    switch (ev->type) {
    case E_CREATE:
        for (const Field& f : FIELDS) dlg_set_int(dlg, f.ctl, d->values.*f.value);
        dlg_restore_pos(dlg, DLG_MILL);
        break;
    case E_DESTROY:
        dlg_save_pos(dlg, DLG_MILL);
        break;
    case E_CLOSE:
        xvt_vobj_destroy(dlg);
        break;
    case E_CONTROL:
        if (ev->v.ctl.id == MILL_OK)
            press_ok(dlg, d);
        else if (ev->v.ctl.id == MILL_CANCEL)
            xvt_vobj_destroy(dlg);
        else
            edit_event(dlg, ev, d);
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace

bool relstep_mill_dialog(MillParams* p)
{
    if (!p) return false;
    MillDialog d{*p};
    const bool ok = dlg_run_modal(DLG_MILL, mill_dlg_cb, reinterpret_cast<long>(&d)) != 0;
    if (ok) *p = d.values;
    return ok;
}
