// The parameter dialogs of the line-oriented G-code writers: 195 (the
// milling side files and their parameters, language 32) and 198 (the Z
// heights, language 41).
#include "core/dlg.h"
#include "docfile/filedlg.h"
#include "plot/drivers/drvdlg.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/gcodeline.h"
#include "plot/drivers/millfiles.h"
#include "plot/plot.h"

#include <iterator>

namespace {

// Both dialogs run on the shared field dialog: a table ties edit controls to doubles, and the
// setup, check and button callbacks get a pointer to the dialog's own state. The Z dialog edits a
// copy in millimetres and writes the record only after OK. The milling dialog edits the record and
// the job's INIT-file choice in place, so it keeps a snapshot to put back on cancel. A new file,
// focal length or thickness makes it read the side files again and refresh the controls.
constexpr int DLG_MILL_FILES = 195;
constexpr int DLG_Z_HEIGHTS = 198;
constexpr int STR_INITFILE_TITLE = 2331, STR_ALL_FILES = 2216;

// ---------------------------------------------------------------- dialog 198

enum : int { Z_UP = 3, Z_DOWN = 4 };
// In tenths of a millimetre, so the limit is 3200 mm.
constexpr int32_t Z_MAX = 32000;

struct ZCopy {
    double up, down;  // millimetres
};

// Returns 0 when both heights fit, else the id of the first field that does not. It compares in
// the tenths the record stores: 3201 mm gives 32010 and is refused. The up height must be above 0,
// while the down height may be 0. The negated tests refuse a NaN as well.
int z_check(void* data)
{
    const auto* c = static_cast<const ZCopy*>(data);
    const double up = drv_trunc(c->up * 10), down = drv_trunc(c->down * 10);
    if (!(up > 0 && up <= Z_MAX)) return Z_UP;
    if (!(down >= 0 && down <= Z_MAX)) return Z_DOWN;
    return 0;
}

void z_setup(WINDOW dlg, void*)
{
    WINDOW c = xvt_win_get_ctl(dlg, Z_UP);
    xvt_scr_set_focus_vobj(c);
    xvt_ctl_set_text_sel(c, 0, -1);
}

// ---------------------------------------------------------------- dialog 195

enum : int {
    M_NAME = 4,
    M_FIRST_PARAM = 5,   // edits 5..11: parameters 0..6
    M_SET_FILE = 15,
    M_FOCAL = 12,        // radio 12..14
    M_LAST_CONTROL = 14,
};

// The record is edited in place; the old members are what a cancel restores.
struct MillDialog {
    Drv32Record* rec;
    Drv32Record old;
    FILE_SPEC old_file;
    int16_t old_on;
    double thickness;  // as last read
    int shown_on;      // INITFILE_ON as last shown, -1 at first
};

// Noting the thickness after the read marks it as handled, so drv32_dialog does not read again
// until it changes.
void mill_reread(MillDialog* m)
{
    drv32_read_sidefiles(MILL_READ_VALUES);
    m->thickness = m->rec->param[MILL_THICKNESS];
}

void mill_show(WINDOW dlg, MillDialog* m)
{
    const int on = plot_job().params.initfile_on ? 1 : 0;
    for (int ctl = M_FIRST_PARAM; ctl <= M_LAST_CONTROL; ++ctl) dlg_enable_item(dlg, ctl, on);
    for (int i = 0; i < 7; ++i) dlg_set_double(dlg, M_FIRST_PARAM + i, m->rec->param[i]);
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, M_NAME), on ? plot_job().params.initfile.name : "");
    drv_radio_show(dlg, M_FOCAL, 3, m->rec->focal);
    m->shown_on = on;
}

// A side-file set that fails the check switches the INIT file off, which disables the fields and
// makes mill_check refuse OK.
void mill_setup(WINDOW dlg, void* data)
{
    auto* m = static_cast<MillDialog*>(data);
    if (plot_job().params.initfile_on) plot_job().params.initfile_on = int16_t(drv32_sidefiles_check(&plot_job().params.initfile));
    mill_show(dlg, m);
}

int mill_check(void*)
{
    // No complete side-file set: OK only beeps (the first parameter field
    // is disabled then, so nothing is selected).
    return plot_job().params.initfile_on ? 0 : M_FIRST_PARAM;
}

// Works on a copy, so leaving the file dialog changes nothing. A chosen file is kept even when its
// set fails the check; the switch then goes off and the name shows blank.
void mill_choose_file(WINDOW dlg, MillDialog* m)
{
    FILE_SPEC spec = plot_job().params.initfile;
    std::snprintf(spec.type, sizeof spec.type, "%s", "TYP");
    if (filedlg_open(&spec, STR_INITFILE_TITLE, STR_ALL_FILES) != 2) return;
    plot_job().params.initfile = spec;
    plot_job().params.initfile_on = int16_t(drv32_sidefiles_check(&spec));
    mill_reread(m);
    mill_show(dlg, m);
}

int mill_button(WINDOW dlg, int ctl, void* data)
{
    auto* m = static_cast<MillDialog*>(data);
    if (ctl == M_SET_FILE) {
        mill_choose_file(dlg, m);
        return 1;
    }
    const int focal = drv_radio_index(ctl, M_FOCAL, 3);
    if (focal < 0) return 0;
    if (focal != m->rec->focal) {
        // Stored before the reread, which is not handed the focal length.
        m->rec->focal = focal;
        mill_reread(m);
        mill_show(dlg, m);
    }
    return 1;
}

}  // namespace

long drv41_dialog(WINDOW dlg, EVENT* ev)
{
    return drv_field_dlg_cb(dlg, ev);
}

// The record holds tenths: 125 is edited as 12.5 and comes back as 125. Returns 0 for a null
// record or a cancel, with the record unchanged.
int drv41_dialog_run(Drv41Record* r)
{
    if (!r) return 0;
    ZCopy c{r->z_up / 10.0, r->z_down / 10.0};
    const DrvField fields[] = {{Z_UP, &c.up, nullptr}, {Z_DOWN, &c.down, nullptr}};
    DrvFieldDialog d{DLG_Z_HEIGHTS, fields, int(std::size(fields)), &c, z_setup, z_check, nullptr, 0};
    if (!drv_field_dlg_run(&d, drv41_dialog)) return 0;
    r->z_up = int32_t(drv_trunc(c.up * 10));
    r->z_down = int32_t(drv_trunc(c.down * 10));
    return 1;
}

long drv32_dialog(WINDOW dlg, EVENT* ev)
{
    const long answer = drv_field_dlg_cb(dlg, ev);
    // The thickness changed: the first event of another control reads the
    // side files again.
    auto* d = reinterpret_cast<DrvFieldDialog*>(xvt_vobj_get_data(dlg));
    // Events of the thickness field itself are passed over, so a half-typed value triggers no
    // read.
    if (!d || !ev || ev->type != E_CONTROL || ev->v.ctl.id == M_FIRST_PARAM) return answer;
    auto* m = static_cast<MillDialog*>(d->data);
    if (d->ok || m->rec->param[MILL_THICKNESS] == m->thickness) return answer;
    mill_reread(m);
    if (ev->v.ctl.id != DRV_DLG_CANCEL) mill_show(dlg, m);
    return answer;
}

int drv32_dialog_run(Drv32Record* r)
{
    if (!r) return 0;
    MillDialog m{r, *r, plot_job().params.initfile, plot_job().params.initfile_on, r->param[MILL_THICKNESS], -1};
    DrvField fields[7];
    for (int i = 0; i < 7; ++i) fields[i] = DrvField{M_FIRST_PARAM + i, &r->param[i], nullptr};
    DrvFieldDialog d{DLG_MILL_FILES, fields, int(std::size(fields)), &m, mill_setup, mill_check, mill_button, 0};
    if (drv_field_dlg_run(&d, drv32_dialog)) return 1;
    // "Abbrechen": the file, its switch, the parameters and the focal
    // length as they were.
    plot_job().params.initfile = m.old_file;
    plot_job().params.initfile_on = m.old_on;
    // Restored member by member, so the record's texts and line counter stay as they are.
    for (int i = 0; i < MILL_PARAMS; ++i) r->param[i] = m.old.param[i];
    r->focal = m.old.focal;
    return 0;
}
