// The options dialog (157) edits some settings at once (copy distances,
// overlaps, fill distance, segment cuts: "Abbrechen" puts them back) and
// others only in its record (weeding, return position: "OK" commits them).
#include "plot/plotopts.h"

#include "core/dlg.h"
#include "core/dlgwrap.h"
#include "platform/draw/dc.h"
#include "plot/driver.h"
#include "plot/plot.h"
#include "plot/plotsel.h"
#include "plot/plotwin.h"
#include "plot/print/wprn.h"
#include "document/jobhold.h"
#include "plot/portbuffer.h"
#include "plot/weed.h"
#include "render/bitmaps/bmpimage.h"
#include "document/doccontext.h"
#include "document/view.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int DLG_OPTIONS = 157;
constexpr int DLG_INTERRUPT = 146;
// The timer works as a one-shot: first_timer destroys it on its first event, so this is only the
// delay before the pictures and weeding check boxes are set up.
constexpr long OPTIONS_TIMER_MS = 200;
// Lower limit for the stored fill distance, applied after the typed number has been converted back
// from the display unit.
constexpr double MIN_FILL_DISTANCE = 0.1;

enum : int {
    OPT_OK = 1,
    OPT_CANCEL = 2,
    OPT_COPY_X = 4,
    OPT_COPY_Y = 5,
    OPT_OVERLAP_X = 6,
    OPT_OVERLAP_Y = 7,
    OPT_WEED_DIST = 8,
    OPT_FILL = 9,
    OPT_SEGCUT_X = 10,
    OPT_SEGCUT_Y = 11,
    OPT_RETURN_FIRST = 12,  // 12 .. 15: return positions 0 .. 3
    OPT_RETURN_COUNT = 4,
    OPT_LABEL_FILL = 24,
    OPT_LABEL_SEGCUT = 25,
    OPT_LABEL_RETURN = 26,
    OPT_WEED_BORDER = 30,
    OPT_WEED_FIELDS = 31,
    OPT_WEED_SETTINGS = 32,
    OPT_PICTURE_FIRST = 1000,  // 1000 .. 1003
    // Bitmap resource numbers, not control ids. Index i ties together radio button 12 + i, picture
    // control 1000 + i and bitmap 141 + i, so the three ranges must keep the same order.
    BMP_RETURN_FIRST = 141,    // 141 .. 144
};

enum : int { INT_CONTINUE = 1, INT_INTERRUPT = 2 };

// Holds two kinds of values. The copy distances, overlaps, fill and segcut fields are a snapshot
// of the job, kept for roll_back; the weeding fields and return_pos are working copies that reach
// the job only through commit. The shown_ fields remember what the controls last displayed, so
// that refresh touches a control only after a change.
struct PlotOptionsState {
    double copy_x, copy_y;
    double overlap_x, overlap_y;
    double fill;
    double weed_dist;
    int32_t weed_type;
    int32_t weed_flags;
    double dist_per_obj, dist_around_obj;
    int16_t segcut_x, shown_segcut_x;
    int16_t segcut_y, shown_segcut_y;
    int32_t return_pos, shown_return_pos;
    WINDOW radios[OPT_RETURN_COUNT];
    // 0 once the timer has fired; both the timer and the destroy handling test it.
    long timer;
};

// The OK result of the options dialog and its working record.
int g_options_ok = 0;
// Allocated by created and deleted on E_DESTROY; null outside the dialog's life and when the
// allocation failed, so the callback tests it before use.
PlotOptionsState* g_state = nullptr;

// Factor from stored values to the unit shown: show_edit multiplies by it and edit_changed divides
// by it. Without a plot window document, unit 0 is used.
double unit_factor()
{
    const DocContext* doc = plotwin_doc();
    return view_unit_factor(doc ? doc->unit : 0);
}

// The edit fields and the values they stand for.
struct EditRow {
    int id;
    double* value;
};
// The first five rows point straight into the job, so typing there takes effect at once. The
// weeding distance points into the dialog's record and waits for commit.
void edit_rows(EditRow (&rows)[6], PlotOptionsState* s)
{
    rows[0] = {OPT_COPY_X, &plot_job().copydist_x};
    rows[1] = {OPT_COPY_Y, &plot_job().copydist_y};
    rows[2] = {OPT_OVERLAP_X, &plot_job().segoverlap_x};
    rows[3] = {OPT_OVERLAP_Y, &plot_job().segoverlap_y};
    rows[4] = {OPT_FILL, &plot_job().params.fill_distance};
    rows[5] = {OPT_WEED_DIST, &s->weed_dist};
}

// The table is local, but the pointer returned leads into the job or the record, so it stays valid
// after the return. An id that is no edit field gives null, which both callers test.
double* edit_value(PlotOptionsState* s, int id)
{
    EditRow rows[6];
    edit_rows(rows, s);
    for (const EditRow& r : rows)
        if (r.id == id) return r.value;
    return nullptr;
}

void show_edit(WINDOW dlg, PlotOptionsState* s, int id)
{
    if (double* v = edit_value(s, id)) dlg_set_double(dlg, id, *v * unit_factor());
}

PlotOptionsState* make_state(WINDOW dlg)
{
    auto* s = new (std::nothrow) PlotOptionsState{};
    if (!s) return nullptr;
    s->copy_x = plot_job().copydist_x;
    s->copy_y = plot_job().copydist_y;
    s->overlap_x = plot_job().segoverlap_x;
    s->overlap_y = plot_job().segoverlap_y;
    s->fill = plot_job().params.fill_distance;
    s->weed_dist = plot_job().window.weed_dist;
    s->weed_type = plot_job().window.weed_type;
    s->weed_flags = plot_job().window.weed_flags;
    s->dist_per_obj = plot_job().window.weed_dist_per_obj;
    s->dist_around_obj = plot_job().window.weed_dist_around_obj;
    s->segcut_x = plot_job().segcut_x;
    // Starts as the opposite of the real value, so the first refresh sees a difference and sets
    // the check box: segcut_x 1 gives 0 here, 0 gives 1. The -1 for shown_return_pos serves the
    // same end.
    s->shown_segcut_x = int16_t(!plot_job().segcut_x);
    s->segcut_y = plot_job().segcut_y;
    s->shown_segcut_y = int16_t(!plot_job().segcut_y);
    s->return_pos = plot_job().params.return_pos;
    s->shown_return_pos = -1;
    for (int i = 0; i < OPT_RETURN_COUNT; ++i) s->radios[i] = xvt_win_get_ctl(dlg, OPT_RETURN_FIRST + i);
    return s;
}

void draw_pictures(WINDOW dlg)
{
    DrawDC* dc = dc_for_window(dlg);
    if (!dc) return;
    for (int i = 0; i < OPT_RETURN_COUNT; ++i) {
        WINDOW pic = xvt_win_get_ctl(dlg, OPT_PICTURE_FIRST + i);
        if (!pic) continue;
        RCT r;
        xvt_vobj_get_outer_rect(pic, &r);
        bmp_draw_resource(dc, BMP_RETURN_FIRST + i, BMP_OPAQUE, BMP_AT_POSITION, r.left, r.top);
    }
    dc_free(dc);
}

// The first timer event: print mode locks the plotter-only settings; the
// pictures and the weeding check boxes appear.
void first_timer(WINDOW dlg, PlotOptionsState* s)
{
    // Destroying the timer and zeroing its id makes this run once; E_DESTROY then has no timer
    // left to destroy.
    xvt_timer_destroy(s->timer);
    s->timer = 0;
    // Copy distances and overlaps are not in the list and stay editable for a print.
    if (plot_job().print_mode) {
        static const int locked[] = {OPT_SEGCUT_X, OPT_SEGCUT_Y, OPT_LABEL_SEGCUT, OPT_FILL, OPT_LABEL_FILL,
                                     OPT_WEED_DIST, OPT_LABEL_RETURN};
        for (int id : locked) dlg_enable_item(dlg, id, 0);
        for (int i = 0; i < OPT_RETURN_COUNT; ++i) dlg_enable_item(dlg, OPT_RETURN_FIRST + i, 0);
    }
    draw_pictures(dlg);
    // These two boxes are set here and when clicked, not by refresh, because the record keeps no
    // shown_ value for them.
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, OPT_WEED_BORDER), (s->weed_type & WEED_TYPE_BORDER) != 0);
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, OPT_WEED_FIELDS), (s->weed_type & WEED_TYPE_FIELDS) != 0);
}

// After every event: check boxes and the radio group follow the values.
void refresh(WINDOW dlg, PlotOptionsState* s)
{
    if (plot_job().segcut_x != s->shown_segcut_x) {
        s->shown_segcut_x = plot_job().segcut_x;
        xvt_ctl_set_checked(xvt_win_get_ctl(dlg, OPT_SEGCUT_X), plot_job().segcut_x != 0);
    }
    if (plot_job().segcut_y != s->shown_segcut_y) {
        s->shown_segcut_y = plot_job().segcut_y;
        xvt_ctl_set_checked(xvt_win_get_ctl(dlg, OPT_SEGCUT_Y), plot_job().segcut_y != 0);
    }
    // The range test protects the index into radios. A return position outside 0 to 3 leaves the
    // radio group as it is, and commit writes it back unchanged unless the user picks another.
    if (s->return_pos != s->shown_return_pos && s->return_pos >= 0 && s->return_pos < OPT_RETURN_COUNT) {
        s->shown_return_pos = s->return_pos;
        xvt_ctl_check_radio_button(s->radios[s->return_pos], s->radios, OPT_RETURN_COUNT);
    }
}

void edit_changed(WINDOW dlg, PlotOptionsState* s, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    // Leaving a field rewrites it from the stored value, so a corrected entry becomes visible then
    // and not while the user is typing. Gaining the focus changes nothing.
    if (ev->v.ctl.ci.v.edit.focus_change) {
        if (!ev->v.ctl.ci.v.edit.active) show_edit(dlg, s, id);
        return;
    }
    const double f = unit_factor();
    // Inverse of show_edit: with a factor of 0.1, a typed 5 is stored as 50. A factor that is not
    // positive stores 0 instead of dividing.
    double v = f > 0 ? dlg_get_double(dlg, id) / f : 0;
    // The sign is dropped before the limit applies: -0.5 becomes 0.5, while 0 or -0.05 becomes
    // 0.1.
    if (id == OPT_FILL) v = std::max(std::fabs(v), MIN_FILL_DISTANCE);
    if (double* target = edit_value(s, id)) *target = v;
}

// Copies only the values held back in the record; the distances, fill and segment cuts are already
// in the job. Setting g_options_ok is what makes plotwin_options report OK.
void commit(PlotOptionsState* s)
{
    plot_job().window.weed_dist = s->weed_dist;
    plot_job().window.weed_type = s->weed_type;
    plot_job().window.weed_flags = s->weed_flags;
    plot_job().window.weed_dist_per_obj = s->dist_per_obj;
    plot_job().window.weed_dist_around_obj = s->dist_around_obj;
    plot_job().params.return_pos = s->return_pos;
    g_options_ok = 1;
}

// Restores just the values that the dialog changes directly in the job. Weeding and return
// position need no undo, since they were never written there.
void roll_back(PlotOptionsState* s)
{
    plot_job().copydist_x = s->copy_x;
    plot_job().copydist_y = s->copy_y;
    plot_job().segoverlap_x = s->overlap_x;
    plot_job().segoverlap_y = s->overlap_y;
    plot_job().params.fill_distance = s->fill;
    plot_job().segcut_x = s->segcut_x;
    plot_job().segcut_y = s->segcut_y;
}

// A nonzero result leaves the record untouched. weed_type is passed in but not taken back; it
// changes only through this dialog's own two check boxes.
void weeding_lines(PlotOptionsState* s)
{
    WeedLinesSettings w{s->weed_type, s->weed_flags, s->dist_per_obj, s->dist_around_obj};
    if (dlg_weeding_lines(&w) != 0) return;
    s->weed_flags = w.weed_flags;
    s->dist_per_obj = w.dist_per_obj;
    s->dist_around_obj = w.dist_around_obj;
}

void control(WINDOW dlg, PlotOptionsState* s, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    switch (id) {
    case OPT_OK:
        commit(s);
        // Returns without refresh, because destroying the dialog leads to E_DESTROY, which deletes
        // the record s points to. Cancel does the same.
        xvt_vobj_destroy(dlg);
        return;
    case OPT_CANCEL:
        roll_back(s);
        xvt_vobj_destroy(dlg);
        return;
    case OPT_COPY_X:
    case OPT_COPY_Y:
    case OPT_OVERLAP_X:
    case OPT_OVERLAP_Y:
    case OPT_FILL:
    case OPT_WEED_DIST:
        edit_changed(dlg, s, ev);
        break;
    case OPT_SEGCUT_X:
        // Only the value is flipped here; the refresh at the end notices the difference and
        // updates the check box.
        plot_job().segcut_x = int16_t(!plot_job().segcut_x);
        break;
    case OPT_SEGCUT_Y:
        plot_job().segcut_y = int16_t(!plot_job().segcut_y);
        break;
    case OPT_WEED_BORDER:
    case OPT_WEED_FIELDS: {
        const int32_t bit = id == OPT_WEED_BORDER ? WEED_TYPE_BORDER : WEED_TYPE_FIELDS;
        // Flips one bit and leaves the other, so border and fields can be chosen independently.
        s->weed_type ^= bit;
        xvt_ctl_set_checked(xvt_win_get_ctl(dlg, id), (s->weed_type & bit) != 0);
        break;
    }
    case OPT_WEED_SETTINGS:
        weeding_lines(s);
        break;
    default:
        // Maps the control id to a position: id 14 gives 2. Other ids fall through without effect.
        if (id >= OPT_RETURN_FIRST && id < OPT_RETURN_FIRST + OPT_RETURN_COUNT) s->return_pos = id - OPT_RETURN_FIRST;
        break;
    }
    refresh(dlg, s);
}

void created(WINDOW dlg)
{
    g_options_ok = 0;
    g_state = make_state(dlg);
    // The dialog is destroyed with g_state still null, which the E_DESTROY branch copes with.
    if (!g_state) {
        dlg_no_memory();
        xvt_vobj_destroy(dlg);
        return;
    }
    dlg_restore_pos(dlg, DLG_OPTIONS);
    EditRow rows[6];
    edit_rows(rows, g_state);
    for (const EditRow& r : rows) show_edit(dlg, g_state, r.id);
    g_state->timer = xvt_timer_create(dlg, OPTIONS_TIMER_MS);
    refresh(dlg, g_state);
}

long interrupt_dlg_cb_impl(WINDOW dlg, EVENT* ev)
{
    switch (ev->type) {
    case E_CREATE:
        // Escape and the close box carry on, as Return does.
        xvt_dlg_set_cancel_button(dlg, INT_CONTINUE);
        dlg_restore_pos(dlg, DLG_INTERRUPT);
        break;
    case E_DESTROY:
        dlg_save_pos(dlg, DLG_INTERRUPT);
        break;
    case E_CLOSE:
        xvt_vobj_destroy(dlg);
        break;
    case E_CONTROL:
        // The flag is set before the dialog goes, so ask_with_pen_up finds it when the modal call
        // returns. Continuing does not clear a stop that was already set.
        if (ev->v.ctl.id == INT_INTERRUPT) plot_job().output.plot_abort = 1;
        if (ev->v.ctl.id == INT_INTERRUPT || ev->v.ctl.id == INT_CONTINUE) xvt_vobj_destroy(dlg);
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace

long plotwin_options_dlg_cb(WINDOW dlg, EVENT* ev)
{
    if (!ev) return 0;
    switch (ev->type) {
    case E_CREATE:
        created(dlg);
        return 0;
    case E_DESTROY:
        dlg_save_pos(dlg, DLG_OPTIONS);
        // The timer is still pending when the dialog is closed before its first event.
        if (g_state && g_state->timer) xvt_timer_destroy(g_state->timer);
        delete g_state;
        g_state = nullptr;
        return 0;
    case E_CLOSE:
        xvt_vobj_destroy(dlg);
        return 0;
    case E_TIMER:
        if (g_state && g_state->timer) first_timer(dlg, g_state);
        return 0;
    case E_CONTROL:
        if (g_state) control(dlg, g_state, ev);
        return 0;
    default:
        return 0;
    }
}

int plotwin_options(DocContext* plot_copy)
{
    g_options_ok = 0;
    xvt_dlg_create_res(WD_MODAL, DLG_OPTIONS, EM_ALL, plotwin_options_dlg_cb, 0);
    // The modal call has returned, so the dialog's changes are settled. The weeding block and the
    // plot window are brought up to date whatever the result, not only after OK.
    weed_block_from_window();
    if (plot_window_handle() != NULL_WIN && plot_copy) plot_window_recompute(plot_copy, false);
    return g_options_ok & 0xFFFF;
}

long plotwin_interrupt_dlg_cb(WINDOW dlg, EVENT* ev)
{
    return ev ? interrupt_dlg_cb_impl(dlg, ev) : 0;
}

namespace {

// A question to the user during the job: the pen goes up while it is
// asked; an answer that stops the job (plot_abort) leaves it up, else it
// comes down again where it was down.
template <class Ask>
void ask_with_pen_up(Ask ask)
{
    // Must be read before the pen is raised. The hook's argument means up: 1 raises, 0 lowers. A
    // pen that was down (1) is therefore restored with 0, and one that was up (0) gets 1 and stays
    // up.
    const int16_t was_down = plot_job().output.pen_down;
    // The pen-up waits for the answer: a stopped job's device does not get
    // it, whether the stop came while the port waited for the device or
    // between the writer's commands.
    PortChannel* port = &plot_job().settings.port;
    port_question_begin(port);
    if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(1);
    ask();
    // (Both wait as the pen-up did: inside a command handed in parts they
    // follow that command.)
    if (!plot_job().output.plot_abort && !plot_job().output.pen_down && plot_job().hooks.drv_pen_state)
        plot_job().hooks.drv_pen_state(int16_t(!was_down));
    // Closes the bracket opened by port_question_begin on both paths, whether the job goes on or
    // stops.
    port_question_end(port);
}

}  // namespace

void plotwin_interrupt()
{
    ask_with_pen_up([] { xvt_dlg_create_res(WD_MODAL, DLG_INTERRUPT, EM_ALL, plotwin_interrupt_dlg_cb, 0); });
}

bool plot_job_stop_question(const JobHold& job)
{
    if (job.kind == JOB_PRINT) {
        // Stopped so that the program can end: the copy in flight is
        // cancelled as the print's own cancel does, never sent cut short.
        if (job_ask_stop_to_end(job)) wprn_cancel();
    } else {
        ask_with_pen_up([] {
            if (plot_ask_still_sending()) plot_job().output.plot_abort = 1;
        });
    }
    // Reports the abort flag, not the answer itself, so a stop that was set before the question
    // also gives true.
    return plot_job().output.plot_abort != 0;
}
