/*
 * Runs two option dialogs for milling jobs and measures a Z reference on the machine. Each dialog
 * loads the caller's record into a local copy, binds the copy's members to controls through a
 * field table and runs the shared field dialog with a check function that names the first control
 * out of range. Only a confirmed run writes the copy back. The depth dialog's button starts the
 * measurement, which talks to the current job's port and puts its result into the same copy.
 */
#include "plot/drivers/milldlg.h"

#include "core/dlg.h"
#include "core/sysui.h"
#include "plot/driver.h"
#include "plot/drivers/drvdlg.h"
#include "plot/drivers/drvutil.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/port.h"

#include <cmath>
#include <iterator>

namespace {

constexpr int DLG_MILL_WAIT = 197;
constexpr int DLG_MILL_DEPTH = 192;

// Controls of dialog 197.
enum : int {
    W_SPEED = 4,
    W_PLUNGE = 5,
    W_UP_BEFORE = 6,
    W_UP_AFTER = 7,
    W_DOWN_BEFORE = 8,
    W_DOWN_AFTER = 9,
    W_DEPTH = 10,
};
// The plunge speed's and the depth's labels and units.
constexpr int W_Z_CONTROLS[] = {W_PLUNGE, 11, 12, W_DEPTH, 13, 14};

// Controls of dialog 192.
enum : int {
    D_Z_REF = 4,
    D_DEPTH = 5,
    D_THICKNESS = 6,
    D_Z_INIT = 7,
    D_SPEED = 8,
    D_Z_DOWN = 9,
    D_Z_UP = 10,
};

// The bounds are inclusive, and a NaN fails the comparisons, so it counts as out of range.
bool within(double v, double lo, double hi)
{
    return v >= lo && v <= hi;
}

struct WaitCopy {
    MillWaitRecord rec;
    bool z_axis;
};

// Without a Z axis the plunge and depth controls are disabled; wait_check skips the same two
// values, so a stored value out of range cannot block fields the user cannot edit.
void wait_setup(WINDOW dlg, void* data)
{
    if (static_cast<WaitCopy*>(data)->z_axis) return;
    for (int ctl : W_Z_CONTROLS) dlg_enable_item(dlg, ctl, 0);
}

// Returns the control of the first value out of range, or 0 when all pass. A dwell time of 0 is
// refused, as the range starts at 1.
int wait_check(void* data)
{
    const auto* c = static_cast<const WaitCopy*>(data);
    const MillWaitRecord& r = c->rec;
    if (!within(r.speed, 1, 500)) return W_SPEED;
    const struct {
        int32_t v;
        int ctl;
    } waits[] = {{r.wait_up_before, W_UP_BEFORE},
                 {r.wait_up_after, W_UP_AFTER},
                 {r.wait_down_before, W_DOWN_BEFORE},
                 {r.wait_down_after, W_DOWN_AFTER}};
    for (const auto& w : waits)
        if (!within(w.v, 1, 10000)) return w.ctl;
    if (!c->z_axis) return 0;
    if (!within(r.depth, 0, 50)) return W_DEPTH;
    if (!within(r.plunge, 1, 50)) return W_PLUNGE;
    return 0;
}

// The six values of dialog 192 in millimetres and mm/s.
struct DepthCopy {
    double speed, z_up, z_down, z_ref, depth, thickness;
};

// z_ref has no range of its own but caps the thickness: with z_ref 20, a thickness of 20 passes
// and 20.5 returns D_THICKNESS. Below 0.1, as after an unanswered measurement, no thickness
// passes.
int depth_check(void* data)
{
    const auto* c = static_cast<const DepthCopy*>(data);
    if (!within(c->depth, 0.1, 150)) return D_DEPTH;
    if (!within(c->thickness, 0.1, c->z_ref)) return D_THICKNESS;
    if (!within(c->speed, 0.1, 1000)) return D_SPEED;
    if (!within(c->z_down, 0.1, 80)) return D_Z_DOWN;
    if (!within(c->z_up, 1, 80)) return D_Z_UP;
    return 0;
}

int depth_button(WINDOW dlg, int ctl, void* data)
{
    if (ctl != D_Z_INIT) return 0;
    auto* c = static_cast<DepthCopy*>(data);
    c->z_ref = mill_z_init();
    drv_field_show(dlg, DrvField{D_Z_REF, &c->z_ref, nullptr});
    return 1;
}

}  // namespace

long mill_wait_dlg_cb(WINDOW dlg, EVENT* ev)
{
    return drv_field_dlg_cb(dlg, ev);
}

long mill_depth_dlg_cb(WINDOW dlg, EVENT* ev)
{
    return drv_field_dlg_cb(dlg, ev);
}

int mill_wait_dialog(MillWaitRecord* rec, bool z_axis)
{
    if (!rec) return 0;
    WaitCopy c{*rec, z_axis};
    MillWaitRecord& r = c.rec;
    // The table points into c, so c must stay in place until the dialog run has returned.
    const DrvField fields[] = {
        {W_SPEED, &r.speed, nullptr},
        {W_PLUNGE, nullptr, &r.plunge},
        {W_UP_BEFORE, nullptr, &r.wait_up_before},
        {W_UP_AFTER, nullptr, &r.wait_up_after},
        {W_DOWN_BEFORE, nullptr, &r.wait_down_before},
        {W_DOWN_AFTER, nullptr, &r.wait_down_after},
        {W_DEPTH, &r.depth, nullptr},
    };
    DrvFieldDialog d{DLG_MILL_WAIT, fields, int(std::size(fields)), &c, wait_setup, wait_check, nullptr, 0};
    if (!drv_field_dlg_run(&d, mill_wait_dlg_cb)) return 0;
    *rec = r;
    return 1;
}

int mill_depth_dialog(MillDepthRecord* rec)
{
    if (!rec) return 0;
    // The order of the six values must match both the members of DepthCopy and the values array
    // below. A stored 1250 is shown as 12.5 and goes back as 1250.
    DepthCopy c{rec->rint[0] / 100.0, rec->rint[1] / 100.0, rec->rint[2] / 100.0,
                rec->rint[3] / 100.0, rec->rint[4] / 100.0, rec->rint[5] / 100.0};
    const DrvField fields[] = {
        {D_SPEED, &c.speed, nullptr},  {D_Z_UP, &c.z_up, nullptr},      {D_Z_DOWN, &c.z_down, nullptr},
        {D_Z_REF, &c.z_ref, nullptr},  {D_DEPTH, &c.depth, nullptr},    {D_THICKNESS, &c.thickness, nullptr},
    };
    DrvFieldDialog d{DLG_MILL_DEPTH, fields, int(std::size(fields)), &c, nullptr, depth_check, depth_button, 0};
    if (!drv_field_dlg_run(&d, mill_depth_dlg_cb)) return 0;
    const double values[6] = {c.speed, c.z_up, c.z_down, c.z_ref, c.depth, c.thickness};
    for (int i = 0; i < 6; ++i) rec->rint[i] = int32_t(drv_trunc(values[i] * 100));
    return 1;
}

double mill_z_init()
{
    sys_wait_cursor();
    PortChannel* ch = &plot_job().settings.port;
    ch->flags &= ~PORT_FLAG_NEVER_ASK;
    const int32_t timeout = plot_job().desc.timeout;
    double result = 0;
    bool answered = false;
    if (plot_job().port_io.open && plot_job().port_io.open(ch, timeout, timeout) >= 0) {
        // The machine measures first: its answer may take 45 s.
        ch->flags |= PORT_FLAG_SLOW_ANSWER;
        char answer[PORT_ANSWER_MAX];
        drv_sendf("ZI\r\r");
        double v = 0;
        if (drv_ask_open_device("OZ\r\r", answer) && drv_scan_numbers(answer, &v, 1) == 1) {
            // A resolution of 0 or less falls back to 1, which avoids dividing by zero. The sign
            // is dropped: -4000 units at 40 per millimetre give 100.
            const double r = plot_job().desc.resolution > 0 ? plot_job().desc.resolution : 1;
            result = std::fabs(v) / r;
            answered = true;
        }
    }
    ch->flags &= ~PORT_FLAG_SLOW_ANSWER;
    if (plot_job().port_io.close) plot_job().port_io.close(ch);
    sys_normal_cursor();
    if (!answered) drv_no_answer();
    return result;
}
