// Dialog 196 of the three-axis writer: speed, surface, milling depth and
// travel height, with the machine's Z jogged to the chosen level through
// the port.
#include "core/dlg.h"
#include "core/settings.h"
#include "plot/driver.h"
#include "plot/drivers/drvdlg.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/zaxis.h"
#include "plot/plot.h"
#include "plot/port.h"
#include "document/doccontext.h"
#include "document/view.h"

#include <algorithm>
#include <iterator>

namespace {

// Lets the user set speed and the three Z levels before a job and try the levels on the machine.
// zaxis_setup_dialog copies the settings into a ZDialog and runs the dialog; zmill_setup_dlg_cb
// handles arrows and closing itself, then passes the other events to the shared field dialog code.
// The first jog opens the port and starts the writer, and finish ends that session. at_origin and
// initfile_on are changed while the dialog runs, so leaving it has to pass through finish, which
// restores them.
constexpr int DLG_ZAXIS = 196;
enum : int {
    Z_START = 1,
    Z_CANCEL = 2,
    Z_SAVE = 3,
    Z_FEED = 4,
    Z_SURFACE = 5,  // edits 5..7, arrows 8..10, toggles 11..13
    Z_ARROW = 8,
    Z_TOGGLE = 11,
};
constexpr double ARROW_STEP = 0.1;

struct ZDialog {
    int32_t feed;
    double level[3];  // surface, depth, travel height in the document's display unit
    double factor;    // millimetres to the display unit
    // True while the port is open for jogging and the writer's start has been sent; finish has to
    // close only then.
    bool started;
    int16_t saved_continuation, saved_initfile_on;
    double offset;  // where the jogs have moved Z
    DrvFieldDialog* fd;
};

double mm(const ZDialog& z, int which)
{
    return z.level[which] / z.factor;
}

// The absolute Z of a level in millimetres, by the same sums as the writer's working and travel
// heights: surface 20, depth 1.5 and height 5 give 20, 21.5 and 15.
double target(const ZDialog& z, int which)
{
    const double s = mm(z, 0);
    return which == 0 ? s : which == 1 ? s + mm(z, 1) : s - mm(z, 2);
}

// A keep of -1 matches no toggle and clears all three.
void toggles_except(WINDOW dlg, int keep)
{
    for (int i = 0; i < 3; ++i)
        if (i != keep) xvt_ctl_set_checked(xvt_win_get_ctl(dlg, Z_TOGGLE + i), false);
}

// Moves Z only if the level's toggle is checked, so an arrow press on an unchecked level just
// changes its number. If the port does not open, nothing is sent and started stays false, so the
// next press tries again.
void jog_to(WINDOW dlg, ZDialog& z, int which)
{
    if (!xvt_ctl_is_checked(xvt_win_get_ctl(dlg, Z_TOGGLE + which))) return;
    if (!z.started) {
        PortChannel* ch = &plot_job().settings.port;
        ch->flags &= ~PORT_FLAG_NEVER_ASK;
        if (port_open(ch, 20, 450) != 0) return;
        zaxis_job_init(plot_job().params.job_ctx);
        z.started = true;
    }
    for (int i = 0; i < 3; ++i) dlg_enable_item(dlg, Z_ARROW + i, 0);
    // Only the difference from the present offset is sent; pressing again at an unchanged level
    // moves nothing.
    zaxis_jog(target(z, which) - z.offset, &z.offset);
    for (int i = 0; i < 3; ++i) dlg_enable_item(dlg, Z_ARROW + i, 1);
}

// Converts back from the display unit to the tenths of a millimetre kept in the settings; 21.5 mm
// is stored as 215.
void store(const ZDialog& z)
{
    int32_t* r = plot_job().settings.rint;
    r[0] = z.feed;
    for (int i = 0; i < 3; ++i) r[1 + i] = int32_t(drv_trunc(mm(z, i) * 10));
}

void finish(ZDialog& z, bool start)
{
    if (z.started) {
        // Start leaves Z at the travel height, while cancelling takes back all jogs.
        zaxis_jog(start ? target(z, 2) - z.offset : -z.offset, &z.offset);
        // With at_origin set, the writer's end skips the end move and sends just its closing "T".
        plot_job().output.at_origin = 1;
        zaxis_job_end(plot_job().params.job_ctx);
        port_close(&plot_job().settings.port);
        z.started = false;
    }
    plot_job().output.at_origin = z.saved_continuation;
    plot_job().params.initfile_on = z.saved_initfile_on;
}

void z_setup(WINDOW dlg, void* data)
{
    auto* z = static_cast<ZDialog*>(data);
    for (int i = 0; i < 3; ++i) {
        WINDOW a = xvt_win_get_ctl(dlg, Z_ARROW + i);
        // The bar rests in the middle of its range and holds no value; the levels change through
        // its line events.
        xvt_sbar_set_range(a, WC_VSCROLL, -1, 1);
        xvt_sbar_set_pos(a, WC_VSCROLL, 0);
    }
    (void)z;
}

int z_check(void* data)
{
    auto* z = static_cast<ZDialog*>(data);
    z->feed = std::clamp(z->feed, 0, 100);
    return 0;
}

// Returns 1 for a button handled here. Saving leaves the dialog open, and a later cancel does not
// take the stored values back.
int z_button(WINDOW dlg, int ctl, void* data)
{
    auto* z = static_cast<ZDialog*>(data);
    if (ctl == Z_SAVE) {
        store(*z);
        save_settings();
        return 1;
    }
    if (ctl >= Z_TOGGLE && ctl < Z_TOGGLE + 3) {
        // The toolkit has flipped the pressed one.
        toggles_except(dlg, ctl - Z_TOGGLE);
        jog_to(dlg, *z, ctl - Z_TOGGLE);
        return 1;
    }
    return 0;
}

}  // namespace

long zmill_setup_dlg_cb(WINDOW dlg, EVENT* ev)
{
    auto* fd = reinterpret_cast<DrvFieldDialog*>(xvt_vobj_get_data(dlg));
    if (!ev || !fd) return 0;
    auto* z = static_cast<ZDialog*>(fd->data);
    if (ev->type == E_CONTROL) {
        const int id = ev->v.ctl.id;
        if (id >= Z_ARROW && id < Z_ARROW + 3) {
            const int which = id - Z_ARROW;
            const SCROLL_CONTROL what = ev->v.ctl.ci.v.scroll.what;
            if (what == SC_LINE_UP || what == SC_LINE_DOWN) {
                // One press is 0.1 mm in whatever unit is shown: at 0.1 display units per mm the
                // number changes by 0.01.
                z->level[which] += (what == SC_LINE_UP ? ARROW_STEP : -ARROW_STEP) * z->factor;
                drv_field_show(dlg, fd->fields[1 + which]);
                toggles_except(dlg, which);
                jog_to(dlg, *z, which);
            }
            return 0;
        }
        if (id == Z_START || id == Z_CANCEL) {
            if (id == Z_START) {
                z_check(z);
                store(*z);
            }
            // Must come before the field dialog code below handles the button, while the jog
            // session can still be ended with this dialog's values.
            finish(*z, id == Z_START);
        }
        // Typing clears the toggles, so Z goes to a typed level only when its toggle is pressed
        // again.
        if (id >= Z_FEED && id < Z_FEED + 4 && !ev->v.ctl.ci.v.edit.focus_change) toggles_except(dlg, -1);
    } else if (ev->type == E_CLOSE) {
        finish(*z, false);
    }
    const long r = drv_field_dlg_cb(dlg, ev);
    if (ev->type == E_CONTROL && ev->v.ctl.id == Z_FEED) z->feed = std::clamp(z->feed, 0, 100);
    return r;
}

int zaxis_setup_dialog()
{
    const int32_t* r = plot_job().settings.rint;
    const DocContext* doc = plot_job().params.plot_doc;
    const double f = view_unit_factor(doc ? doc->unit : 0);
    ZDialog z{r[0], {r[1] / 10.0 * f, r[2] / 10.0 * f, r[3] / 10.0 * f}, f, false, plot_job().output.at_origin,
              plot_job().params.initfile_on, 0, nullptr};
    // Cleared so that the writer's start for the jogs is sent in full but without the init file;
    // the old values are already in z.
    plot_job().output.at_origin = 0;
    plot_job().params.initfile_on = 0;
    // The speed comes first and the levels follow in the order of z.level, because the arrow
    // handling shows fields[1 + which].
    const DrvField fields[] = {{Z_FEED, nullptr, &z.feed},
                               {Z_SURFACE, &z.level[0], nullptr},
                               {Z_SURFACE + 1, &z.level[1], nullptr},
                               {Z_SURFACE + 2, &z.level[2], nullptr}};
    DrvFieldDialog d{DLG_ZAXIS, fields, int(std::size(fields)), &z, z_setup, z_check, z_button, 0};
    z.fd = &d;
    g_zaxis_dlg_ok = 0;
    drv_field_dlg_run(&d, zmill_setup_dlg_cb);
    // "Start" is the dialog's OK.
    g_zaxis_dlg_ok = d.ok;
    return d.ok;
}
