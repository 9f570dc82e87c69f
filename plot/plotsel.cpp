// The plotter selection (134), the plotter settings (138) and the question
// asked while data still goes to the plotter.
#include "plot/plotsel.h"

#include "core/dlg.h"
#include "core/settings.h"
#include "plot/driver.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/port.h"
#include "plot/sendfile.h"
#include "document/doccontext.h"
#include "document/docdialog.h"
#include "document/view.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int STR_STILL_SENDING = 2116;
constexpr int STR_INTERRUPT = 2117;  // "Unterbrechen"
constexpr int STR_GO_ON = 2118;      // "Weitermachen"

// Handle 0 counts as open; a negative handle marks a closed channel.
bool is_open(const PortChannel& ch)
{
    return ch.handle >= 0;
}

WINDOW ctl_of(WINDOW dlg, int id)
{
    return xvt_win_get_ctl(dlg, id);
}

// ---------------------------------------------------------------- plotter selection (134)

enum { SEL_OK = 1, SEL_CANCEL = 2, SEL_LIST = 4, SEL_NAME = 6, SEL_SETTINGS = 9, SEL_PORT = 10 };

constexpr int32_t FLAG_NO_MEASURE = 0x2000;

// State of one run of the selection dialog. Picks are not kept here: each one goes straight into
// plot_job() through load_entry, so cancelling has to load first_entry again.
struct SelectDlg {
    DocContext* doc;
    int first_entry;  // current when the dialog opened
    bool busy;        // an event is being handled
};

// Makes the plotter of the table entry current with its settings.
void load_entry(int entry)
{
    // An index outside the table changes nothing, so callers may pass the -1 that stands for no
    // selection.
    if (entry < 0 || entry >= drv_plotters().count) return;
    load_settings(drv_plotters().entries[entry].id);
    // The test comes after the load because the flag has to be that of the plotter just made
    // current, not of the one before it.
    if (plot_job().desc.flags & FLAG_NO_MEASURE) plot_job().params.measure = 0;
}

void show_name(WINDOW dlg)
{
    if (WINDOW t = ctl_of(dlg, SEL_NAME)) xvt_vobj_set_title(t, plot_current_name());
}

void select_create(WINDOW dlg, SelectDlg* d)
{
    WINDOW list = ctl_of(dlg, SEL_LIST);
    // Rows are added in table order, so a row's index is also its index in drv_plotters().entries.
    // choose_entry and list_key rely on this; sorting the list would load the wrong plotter.
    for (int i = 0; i < drv_plotters().count; ++i) xvt_list_add(list, -1, drv_plotters().entries[i].name);
    d->first_entry = plot_job().current_entry;
    // A negative current_entry means that no table entry is current, and the list then starts
    // without a selection.
    if (plot_job().current_entry >= 0) xvt_list_set_sel(list, plot_job().current_entry, true);
    show_name(dlg);
    dlg_restore_pos(dlg, DLG_PLOTTER_SELECT);
    xvt_scr_set_focus_vobj(list);
}

// Shared by mouse and keyboard. The name is shown after the load because show_name asks for the
// plotter that is current at that moment.
void choose_entry(WINDOW dlg, int entry)
{
    if (entry < 0 || entry >= drv_plotters().count) return;
    load_entry(entry);
    show_name(dlg);
}

// Up, down, first and last move the list's selection from the keyboard.
bool list_key(WINDOW dlg, int key)
{
    WINDOW list = ctl_of(dlg, SEL_LIST);
    // Keys pressed while another control has the focus must not change the plotter.
    if (xvt_scr_get_focus_vobj() != list) return false;
    const int n = xvt_list_count_all(list);
    int i = xvt_list_get_sel_index(list);
    switch (key) {
    case K_UP:
        // Without a selection i is -1, and both Up and Down then go to the first row. At either
        // end of the list the index stays where it is, and the entry is loaded once more.
        i = i <= 0 ? 0 : i - 1;
        break;
    case K_DOWN:
        i = i < 0 ? 0 : std::min(i + 1, n - 1);
        break;
    case K_HOME:
    case K_LHOME:
        i = 0;
        break;
    case K_END:
    case K_LEND:
        i = n - 1;
        break;
    default:
        return false;
    }
    // Catches the empty list, where n is 0: Home gives 0 and End gives -1, neither of which is a
    // row. The key still counts as handled.
    if (i < 0 || i >= n) return true;
    xvt_list_set_sel(list, i, true);
    choose_entry(dlg, i);
    return true;
}

void select_close(WINDOW dlg, SelectDlg* d, int result)
{
    // On confirmation nothing is left to load, since the last pick already took effect when it was
    // made. Cancelling makes the first entry current again.
    if (result)
        dlg_mark_ok();
    else
        load_entry(d->first_entry);
    // Saving has to follow the reload above, so that after a cancel the restored plotter is
    // written and not the last one picked.
    save_settings();
    xvt_vobj_destroy(dlg);
}

void select_control(WINDOW dlg, SelectDlg* d, const EVENT* ev)
{
    switch (ev->v.ctl.id) {
    case SEL_LIST: {
        choose_entry(dlg, xvt_list_get_sel_index(ctl_of(dlg, SEL_LIST)));
        // A double click confirms as OK does. The row is loaded first, so the dialog closes with
        // the clicked plotter current.
        if (ev->v.ctl.ci.v.lbox.dbl_click) select_close(dlg, d, 1);
        break;
    }
    case SEL_OK:
        select_close(dlg, d, 1);
        break;
    case SEL_CANCEL:
        select_close(dlg, d, 0);
        break;
    case SEL_SETTINGS:
        dlg_plotter_settings(d->doc);
        break;
    case SEL_PORT:
        dlg_plotter_port();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- plotter settings (138)

enum {
    // Some ids are used as ranges: the length fields must stay consecutive from SET_HEIGHT to
    // SET_STRIPE, and each radio group needs four ids in a row, because settings_control and
    // settings_sync compute the choice from the distance to the first one. No id may be 0, which
    // show_lengths takes to mean every length.
    SET_OK = 1,
    SET_CANCEL = 2,
    SET_HEIGHT = 4,
    SET_WIDTH = 5,
    SET_X = 6,
    SET_Y = 7,
    SET_STRIPE = 8,
    SET_SPEED = 9,   // 9 .. 12
    SET_ACCEL = 13,  // 13 .. 16
    SET_STANDARD = 17,
    SET_NAME = 18,
    SET_WINDOW = 19,
    SET_WINDOW_LABEL = 20,
    SET_TOOL_DRAW = 21,
    SET_TOOL_CUT = 22,
    SET_TOOL_LABEL = 23,
    SET_DRAW_LABEL = 24,
    SET_CUT_LABEL = 25,
};

constexpr int32_t DESC_OPT_STRIPES = 0x1;
// If a description has both flags, FLAG_TOOLS_56 decides which pair is shown and edited.
constexpr int32_t FLAG_TOOLS_12 = 0x200;  // tool numbers in RINT2 (draw) and RINT1 (cut)
constexpr int32_t FLAG_TOOLS_56 = 0x400;  // ... in RINT5 (draw) and RINT6 (cut)

// Working copy of the settings that the dialog edits. Controls change this record, and
// plot_job().settings receives it in settings_store on OK, so cancelling has nothing to undo.
struct SettingsDlg {
    DocContext* doc;
    double width, height, x_offset, y_offset, stripe;
    int32_t rint1, rint2, rint5, rint6;
    // Each _shown field holds the value its controls last displayed; -1 forces settings_sync to
    // set them again.
    int16_t use_window, use_window_shown;
    int32_t speed, speed_shown, accel, accel_shown;
    PlotterSettings saved;   // kept while "Standard" works
    double* saved_extra;
    int16_t tools_12, tools_56;
};

// Controls show millimetres times this factor. Without a document the unit of the program settings
// applies.
double unit_factor_of(const SettingsDlg* d)
{
    return view_unit_factor(d->doc ? d->doc->unit : settings_unit);
}

// Used for the current settings and for the defaults alike. Resetting the _shown fields makes the
// settings_sync at the end of the event bring the radio groups and the check box up to date.
void take_settings(SettingsDlg* d, const PlotterSettings& s)
{
    d->width = s.width;
    d->height = s.height;
    d->x_offset = s.x_offset;
    d->y_offset = s.y_offset;
    d->stripe = s.stripe_dist;
    d->rint1 = s.rint[0];
    d->rint2 = s.rint[1];
    d->rint5 = s.rint[4];
    d->rint6 = s.rint[5];
    d->use_window = s.use_plotter_window;
    d->speed = s.speed;
    d->accel = s.accel;
    d->use_window_shown = -1;
    d->speed_shown = d->accel_shown = -1;
}

// Ties a control to its field of the working record, so that show_lengths and read_length work
// from one table. A new length needs a row here and an id within the range settings_control tests.
struct LengthField {
    int id;
    double SettingsDlg::*value;
};
const LengthField kLengths[] = {{SET_HEIGHT, &SettingsDlg::height},
                                {SET_WIDTH, &SettingsDlg::width},
                                {SET_X, &SettingsDlg::x_offset},
                                {SET_Y, &SettingsDlg::y_offset},
                                {SET_STRIPE, &SettingsDlg::stripe}};

// With only at 0 every length is written, otherwise just the control with that id.
void show_lengths(WINDOW dlg, SettingsDlg* d, int only)
{
    const double f = unit_factor_of(d);
    for (const LengthField& l : kLengths)
        if (!only || only == l.id) dlg_set_length(dlg, l.id, d->*l.value, f);
}

void show_tools(WINDOW dlg, const SettingsDlg* d)
{
    // The pairs run in opposite order: drawing is rint5 and cutting rint6 here, but drawing is
    // rint2 and cutting rint1 below. read_tool must keep the same assignment and the same
    // precedence.
    if (d->tools_56) {
        dlg_set_int(dlg, SET_TOOL_DRAW, d->rint5);
        dlg_set_int(dlg, SET_TOOL_CUT, d->rint6);
    } else {
        dlg_set_int(dlg, SET_TOOL_DRAW, d->rint2);
        dlg_set_int(dlg, SET_TOOL_CUT, d->rint1);
    }
}

void settings_create(WINDOW dlg, SettingsDlg* d)
{
    take_settings(d, plot_job().settings);
    const int32_t flags = plot_job().desc.flags;
    d->tools_12 = (flags & FLAG_TOOLS_12) ? 1 : 0;
    d->tools_56 = (flags & FLAG_TOOLS_56) ? 1 : 0;
    if (WINDOW t = ctl_of(dlg, SET_NAME)) xvt_vobj_set_title(t, plot_current_name());
    dlg_enable_item(dlg, SET_STRIPE, (plot_job().desc.options & DESC_OPT_STRIPES) != 0);
    const bool window = flags & PDF_PLOTTER_WINDOW;
    dlg_show_item(dlg, SET_WINDOW, window);
    dlg_show_item(dlg, SET_WINDOW_LABEL, window);
    for (int id : {SET_TOOL_LABEL, SET_DRAW_LABEL, SET_CUT_LABEL}) dlg_show_item(dlg, id, d->tools_12);
    // The two number fields serve either pair, so one flag is enough to show them.
    for (int id : {SET_TOOL_DRAW, SET_TOOL_CUT}) dlg_show_item(dlg, id, d->tools_12 || d->tools_56);
    show_lengths(dlg, d, 0);
    show_tools(dlg, d);
    dlg_restore_pos(dlg, DLG_PLOTTER_SETTINGS);
}

// The description's defaults in the dialog only: the current settings and
// the driver values stay as they were.
void settings_standard(WINDOW dlg, SettingsDlg* d)
{
    // The defaults can be had only by loading them into plot_job(), so what the load overwrites is
    // set aside here and put back once the dialog has taken its copy.
    d->saved = plot_job().settings;
    d->saved_extra = plot_job().settings.extra;
    const PlotterDesc& desc = plot_job().desc;
    std::vector<double> values;
    // The driver values lie in a block that the description points to, so saving the settings
    // record does not cover them. Without a block the vector stays empty and nothing is copied
    // back.
    if (desc.dbl_work && desc.dbl_count > 0) values.assign(desc.dbl_work, desc.dbl_work + desc.dbl_count);
    plot_select_plotter(plot_job().settings.plotter_id, 0, 1);
    // Has to stand between the load and the restore: earlier it would take the old settings, later
    // the restored ones.
    take_settings(d, plot_job().settings);
    plot_job().settings = d->saved;
    plot_job().settings.extra = d->saved_extra;
    if (!values.empty()) std::memcpy(desc.dbl_work, values.data(), sizeof(double) * values.size());
    show_lengths(dlg, d, 0);
    show_tools(dlg, d);
}

void settings_store(const SettingsDlg* d)
{
    // Just the fields the dialog edits are written. The rest of the record, such as rint[2],
    // rint[3] and the port, keeps its values.
    PlotterSettings& s = plot_job().settings;
    s.width = d->width;
    s.height = d->height;
    s.x_offset = d->x_offset;
    s.y_offset = d->y_offset;
    s.use_plotter_window = d->use_window;
    s.stripe_dist = d->stripe;
    s.speed = d->speed;
    s.accel = d->accel;
    s.rint[0] = d->rint1;
    s.rint[1] = d->rint2;
    s.rint[4] = d->rint5;
    s.rint[5] = d->rint6;
    save_settings();
}

void read_tool(WINDOW dlg, SettingsDlg* d, int id)
{
    // When neither flag is set the number is dropped and the record stays unchanged.
    const int v = dlg_get_int(dlg, id);
    if (d->tools_56)
        (id == SET_TOOL_DRAW ? d->rint5 : d->rint6) = v;
    else if (d->tools_12)
        (id == SET_TOOL_DRAW ? d->rint2 : d->rint1) = v;
}

// A length field typed into: its value (single precision) in millimetres.
void read_length(WINDOW dlg, SettingsDlg* d, int id)
{
    // The reverse of show_lengths: with a factor of 0.1, a typed 2.5 is stored as 25 mm. A factor
    // of 0 would divide by zero, so the old value is then kept.
    const double f = unit_factor_of(d);
    for (const LengthField& l : kLengths)
        if (l.id == id && f != 0) d->*l.value = double(float(dlg_get_double(dlg, id))) / f;
}

// The radio groups and the check box as the working record has them.
void settings_sync(WINDOW dlg, SettingsDlg* d)
{
    // Controls are touched only when the value differs from the one shown. Speed 2 checks control
    // 11 and clears 9, 10 and 12; a value outside 0 to 3 leaves the whole group unchecked.
    if (d->speed != d->speed_shown) {
        for (int i = 0; i < 4; ++i) xvt_ctl_set_checked(ctl_of(dlg, SET_SPEED + i), i == d->speed);
        d->speed_shown = d->speed;
    }
    if (d->accel != d->accel_shown) {
        for (int i = 0; i < 4; ++i) xvt_ctl_set_checked(ctl_of(dlg, SET_ACCEL + i), i == d->accel);
        d->accel_shown = d->accel;
    }
    if (d->use_window != d->use_window_shown) {
        xvt_ctl_set_checked(ctl_of(dlg, SET_WINDOW), d->use_window != 0);
        // Height and width cannot be typed while the plotter window is used; their values stay in
        // the record.
        dlg_enable_item(dlg, SET_HEIGHT, !d->use_window);
        dlg_enable_item(dlg, SET_WIDTH, !d->use_window);
        d->use_window_shown = d->use_window;
    }
}

// A control's event; false once the dialog is gone.
bool settings_control(WINDOW dlg, SettingsDlg* d, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    if (id >= SET_HEIGHT && id <= SET_STRIPE) {
        if (ev->v.ctl.ci.v.edit.focus_change) {
            // The field is rewritten from the record when it loses the focus, not while typing,
            // which would replace the text under the user's hands.
            if (!ev->v.ctl.ci.v.edit.active) show_lengths(dlg, d, id);
        } else {
            read_length(dlg, d, id);
        }
    } else if (id >= SET_SPEED && id < SET_SPEED + 4) {
        // The id's distance from the first button is the value: control 11 gives speed 2. The
        // buttons themselves are set by settings_sync.
        d->speed = id - SET_SPEED;
    } else if (id >= SET_ACCEL && id < SET_ACCEL + 4) {
        d->accel = id - SET_ACCEL;
    } else if (id == SET_WINDOW) {
        d->use_window = d->use_window ? 0 : 1;
    } else if (id == SET_TOOL_DRAW || id == SET_TOOL_CUT) {
        if (!ev->v.ctl.ci.v.edit.focus_change) read_tool(dlg, d, id);
    } else if (id == SET_STANDARD) {
        settings_standard(dlg, d);
    } else if (id == SET_OK) {
        settings_store(d);
        dlg_end_ok(dlg);
        // The caller must not run settings_sync after this, because the controls it would set
        // belong to a closed dialog.
        return false;
    } else if (id == SET_CANCEL) {
        dlg_end_cancel(dlg);
        return false;
    }
    return true;
}

// The port's defaults: the description's.
void plotter_port_defaults_cb(PortChannel*)
{
    // The channel argument is not needed, since the current plotter is taken from plot_job(). The
    // last two arguments are the reverse of those in settings_standard, which wants the settings
    // and not the port.
    plot_select_plotter(plot_job().settings.plotter_id, 1, 0);
}

}  // namespace

long plotter_select_dlg_cb(WINDOW dlg, EVENT* ev)
{
    SelectDlg* d = reinterpret_cast<SelectDlg*>(xvt_vobj_get_data(dlg));
    // Events that arrive while another is being handled are dropped. This includes the time in
    // which the settings or port dialog, opened from a button here, is running.
    if (!ev || !d || d->busy) return 0;
    d->busy = true;
    switch (ev->type) {
    case E_CREATE:
        select_create(dlg, d);
        break;
    case E_CHAR:
        list_key(dlg, ev->v.chr.ch);
        break;
    case E_CONTROL:
        select_control(dlg, d, ev);
        break;
    case E_CLOSE:
        select_close(dlg, d, 0);
        break;
    case E_DESTROY:
        dlg_save_pos(dlg, DLG_PLOTTER_SELECT);
        break;
    default:
        break;
    }
    // Still valid after select_close has destroyed the window, because the record belongs to
    // dlg_plotter_select and not to the dialog.
    d->busy = false;
    return 0;
}

long plotter_settings_dlg_cb(WINDOW dlg, EVENT* ev)
{
    SettingsDlg* d = reinterpret_cast<SettingsDlg*>(xvt_vobj_get_data(dlg));
    if (!ev || !d) return 0;
    switch (ev->type) {
    case E_CREATE:
        settings_create(dlg, d);
        break;
    case E_CONTROL:
        if (!settings_control(dlg, d, ev)) return 0;
        break;
    case E_CLOSE:
        xvt_vobj_destroy(dlg);
        return 0;
    case E_DESTROY:
        dlg_save_pos(dlg, DLG_PLOTTER_SETTINGS);
        return 0;
    default:
        break;
    }
    // Runs after creation and after each control event that leaves the dialog open, so handlers
    // need only change the record.
    settings_sync(dlg, d);
    return 0;
}

int dlg_plotter_select(DocContext* doc)
{
    // A local record is enough because the modal call returns only when the dialog has ended.
    SelectDlg d{doc, plot_job().current_entry, false};
    return dlg_run_modal(DLG_PLOTTER_SELECT, plotter_select_dlg_cb, reinterpret_cast<long>(&d));
}

int dlg_plotter_settings(DocContext* doc)
{
    SettingsDlg* d = new (std::nothrow) SettingsDlg{};
    // Without memory the dialog does not open, and the result is the same 0 as for a dialog not
    // confirmed.
    if (!d) return 0;
    d->doc = doc;
    const int result = dlg_run_modal(DLG_PLOTTER_SETTINGS, plotter_settings_dlg_cb, reinterpret_cast<long>(d));
    delete d;
    return result;
}

int dlg_plotter_port()
{
    // The dialog gets the address of the plotter's own channel, not a working copy as the settings
    // dialog uses.
    return doc_port_dialog(&plot_job().settings.port, nullptr, plot_current_name(), plotter_port_defaults_cb);
}

int plotter_settings_dialog(DocContext* doc)
{
    return dlg_plotter_select(doc);
}

bool plot_ask_still_sending()
{
    char text[256], go_on[256], stop[256];
    // The loaded text is passed as an argument of "%s", so a percent sign in it is not taken for a
    // format.
    sys_load_string(STR_STILL_SENDING, text);
    sys_load_string(STR_GO_ON, go_on);
    sys_load_string(STR_INTERRUPT, stop);
    // Escape and the close box keep sending, as Return does.
    return dlg_ask_cancel(0, go_on, stop, nullptr, "%s", text) == 1;
}

int16_t plot_query_still_sending(DocContext* ctx)
{
    PortChannel& plotter = plot_job().settings.port;
    // With both channels closed nobody is asked and closing may go on.
    if (!is_open(plotter) && !is_open(port_channel(PORT_CHANNEL_SENDER))) return 1;
    if (!plot_ask_still_sending()) return 0;
    // Tested again after the answer, so the branch follows the channel's state at that moment. The
    // plotter's channel goes first; the file sender is stopped only when that channel is not open.
    if (is_open(plotter)) {
        // A driver's own abort routine takes precedence; the general one serves drivers that have
        // none.
        if (plot_job().port_io.abort_close)
            plot_job().port_io.abort_close(&plotter, ctx);
        else
            port_abort_close(&plotter, ctx);
    } else {
        sendfile_stop();
    }
    return 1;
}
