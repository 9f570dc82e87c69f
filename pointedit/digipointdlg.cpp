// The point dialog of the point editor.
#include "pointedit/digipointdlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/sysui.h"
#include "pointedit/digi.h"
#include "pointedit/digiguide.h"
#include "pointedit/diginput.h"
#include "pointedit/digisel.h"
#include "pointedit/digistore.h"
#include "pointedit/digitools.h"
#include "document/doccontext.h"
#include "document/view.h"

namespace {

// The ids of X, Y, DX and DY must stay consecutive, because on_control picks out the edit fields
// by the range CTL_X to CTL_DY. CTL_TYPE_FIRST and CTL_ICON_FIRST each start a row of four ids (9
// to 12 and 113 to 116) reached by adding an index.
enum : int {
    CTL_X = 4,
    CTL_Y = 5,
    CTL_DX = 6,
    CTL_DY = 7,
    CTL_COUNT = 8,
    CTL_TYPE_FIRST = 9,
    CTL_ICON_FIRST = 113,
    CTL_POSITION = 14,
    CTL_DX_LABEL = 18,
    CTL_DY_LABEL = 19,
    CTL_ANGLE = 17,
    CTL_TYPE_LABEL = 24,
};
enum : int {
    STR_SET_POINT = 2325,
    STR_CENTRE = 2329,
    STR_ROTATE = 2330,
    STR_SELECTION = 2337,
    STR_POINT_KIND = 2338,
    STR_POINTS = 2313,
    STR_ON_THE_LAST = 2379,  // "Der neue Punkt läge auf dem letzten ..."
};
constexpr int ICON_TYPE_FIRST = 321;
constexpr double DEG_TO_RAD = 0.017453292519;
constexpr const char* NO_VALUE = "-----------";

// The dialog's working values; one dialog at a time.
struct PointWork {
    // Set in move mode with several points selected: X and Y then show NO_VALUE and are neither
    // written nor read.
    bool xy_disabled = false;
    // type_index runs from 0 to 3 and stands for the point types 2 to 5.
    int type_index = 0, saved_index = 0;
    // Display units. dx and dy are offsets from the record's x and y, except in rotate mode, where
    // dx is the angle in degrees.
    double x = 0, y = 0, dx = 0, dy = 0;
    WINDOW radios[4] = {};
    // XVT_TIMER_ERROR means that no timer runs; on_timer relies on it.
    long timer = XVT_TIMER_ERROR;
};
PointWork* work = nullptr;

DigiPointRecord* record_of(WINDOW dlg)
{
    return reinterpret_cast<DigiPointRecord*>(xvt_vobj_get_data(dlg));
}

void set_text_res(WINDOW dlg, int ctl, int id)
{
    char buf[256] = "";
    sys_load_string(id, buf);
    xvt_vobj_set_title(ctl ? xvt_win_get_ctl(dlg, ctl) : dlg, buf);
}

// Writes a working value into its field. Disabled X and Y are left out so that their dashes stay.
void show_field(WINDOW dlg, int ctl)
{
    if (!work) return;
    if (work->xy_disabled && (ctl == CTL_X || ctl == CTL_Y)) return;
    const double v = ctl == CTL_X ? work->x : ctl == CTL_Y ? work->y : ctl == CTL_DX ? work->dx : work->dy;
    dlg_set_double(dlg, ctl, v);
}

void select_field(WINDOW dlg, int ctl)
{
    WINDOW c = xvt_win_get_ctl(dlg, ctl);
    if (!c) return;
    xvt_scr_set_focus_vobj(c);
    xvt_ctl_set_text_sel(c, 0, -1);
}

// Fetches the four button handles again and checks the one at type_index; the toolkit needs the
// whole group to clear the others.
void check_type(WINDOW dlg)
{
    for (int i = 0; i < 4; ++i) work->radios[i] = xvt_win_get_ctl(dlg, CTL_TYPE_FIRST + i);
    if (work->radios[work->type_index]) xvt_ctl_check_radio_button(work->radios[work->type_index], work->radios, 4);
}

void on_create(WINDOW dlg, DigiPointRecord* rec)
{
    // Type 4 gives index 2. Types 0 and 1 have no button and fall to index 0, which on_ok turns
    // into type 2.
    work->type_index = work->saved_index = std::max(rec->type - 2, 0);
    work->x = rec->x, work->y = rec->y, work->dx = rec->dx, work->dy = rec->dy;
    // The first point of a path has no segment leading to it, so the type choice is hidden for it.
    const bool offer_types = rec->input_mode && !rec->single;
    for (int i = 0; i < 4; ++i) {
        dlg_show_item(dlg, CTL_TYPE_FIRST + i, offer_types);
        dlg_enable_item(dlg, CTL_TYPE_FIRST + i, offer_types);
        dlg_show_item(dlg, CTL_ICON_FIRST + i, offer_types);
    }
    if (rec->input_mode) {
        set_text_res(dlg, 0, STR_SET_POINT);
        dlg_show_item(dlg, CTL_COUNT, 0);
        dlg_enable_item(dlg, CTL_COUNT, 0);
        set_text_res(dlg, CTL_TYPE_LABEL, STR_POINT_KIND);
    } else {
        xvt_vobj_set_title(xvt_win_get_ctl(dlg, CTL_COUNT), rec->text);
        set_text_res(dlg, CTL_TYPE_LABEL, STR_SELECTION);
        if (!rec->single) {
            // Must be set before the fields are filled below, or show_field would replace the
            // dashes with zeros.
            work->xy_disabled = true;
            for (int ctl : {CTL_X, CTL_Y}) {
                xvt_vobj_set_title(xvt_win_get_ctl(dlg, ctl), NO_VALUE);
                dlg_enable_item(dlg, ctl, 0);
            }
        }
    }
    // Comes after the mode branch above because it reuses its controls: X and Y become the centre,
    // and DX takes the angle while DY disappears.
    if (rec->rotate_mode) {
        set_text_res(dlg, 0, STR_ROTATE);
        set_text_res(dlg, CTL_POSITION, STR_CENTRE);
        for (int ctl : {CTL_DX_LABEL, CTL_DY_LABEL, CTL_DY}) dlg_show_item(dlg, ctl, 0);
    } else {
        dlg_show_item(dlg, CTL_ANGLE, 0);
    }
    for (int ctl : {CTL_X, CTL_Y, CTL_DX, CTL_DY}) show_field(dlg, ctl);
    check_type(dlg);
    // The icons and the first focus wait for this tick; on_timer does both once.
    work->timer = xvt_timer_create(dlg, 200);
}

void on_timer(WINDOW dlg, DigiPointRecord* rec)
{
    // A tick after the timer stopped is late.
    if (work->timer == XVT_TIMER_ERROR) return;
    // The timer would go on ticking, so the first tick stops it.
    dlg_timer_stop(&work->timer);
    if (rec->input_mode && rec->type != 1 && !rec->single)
        for (int i = 0; i < 4; ++i) dlg_draw_icon(dlg, CTL_ICON_FIRST + i, ICON_TYPE_FIRST + i);
    // Starts in the first field that makes sense: the angle when rotating, DX when X is disabled,
    // else X.
    select_field(dlg, (rec->rotate_mode || work->xy_disabled) ? CTL_DX : CTL_X);
}

// Keeps position and offset in step while the user types. With a record x of 10, typing 12.5 in X
// sets DX to 2.5, and typing -3 in DX sets X to 7. Just the partner field is rewritten, so the
// text being typed is not disturbed.
void on_edit(WINDOW dlg, DigiPointRecord* rec, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    if (ev->v.ctl.ci.v.edit.focus_change) {
        // When editing of the field ends, it is shown again from the working value, which replaces
        // whatever text was left in it.
        if (dlg_edit_done_event(ev, id)) show_field(dlg, id);
        return;
    }
    if (work->xy_disabled && (id == CTL_X || id == CTL_Y)) return;
    const double v = dlg_get_double(dlg, id);
    // In rotate mode DX is an angle and must not shift the centre.
    const bool linked = !rec->rotate_mode;
    switch (id) {
    case CTL_X:
        work->x = v;
        if (linked) work->dx = work->x - rec->x, show_field(dlg, CTL_DX);
        break;
    case CTL_Y:
        work->y = v;
        if (linked) work->dy = work->y - rec->y, show_field(dlg, CTL_DY);
        break;
    case CTL_DX:
        work->dx = v;
        if (linked) work->x = rec->x + work->dx, show_field(dlg, CTL_X);
        break;
    case CTL_DY:
        work->dy = v;
        if (linked) work->y = rec->y + work->dy, show_field(dlg, CTL_Y);
        break;
    default:
        break;
    }
}

// OK: true when the values hold, and then the record has them.
bool on_ok(WINDOW dlg, DigiPointRecord* rec)
{
    // Both offsets must be tiny to refuse: dx 0.0005 with dy 0 is refused, with dy 0.002 it is
    // accepted. The first point is exempt, since its offsets start at zero.
    if (rec->input_mode && !rec->single && std::fabs(work->dx) < 0.001 && std::fabs(work->dy) < 0.001) {
        // The new point would lie on the last one.
        sys_beep();
        return dlg_refuse(dlg, CTL_DX, STR_ON_THE_LAST);
    }
    // The record changes here and not while typing, so a cancelled dialog leaves it as it was
    // filled.
    rec->x = work->x, rec->y = work->y, rec->dx = work->dx, rec->dy = work->dy;
    rec->type = work->type_index + 2;
    return true;
}

void on_control(WINDOW dlg, DigiPointRecord* rec, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    if (id >= CTL_X && id <= CTL_DY && ev->v.ctl.ci.type == WC_EDIT) {
        on_edit(dlg, rec, ev);
    } else if (id >= CTL_TYPE_FIRST && id < CTL_TYPE_FIRST + 4) {
        work->type_index = id - CTL_TYPE_FIRST;
        check_type(dlg);
    }
}

}  // namespace

long point_dlg_cb(WINDOW dlg, EVENT* ev)
{
    // The handlers take the record from the window and the values from work. The destroy stage
    // stops the timer in case the dialog closes before the first tick.
    static constexpr DlgStages<PointWork> STAGES{
        .place = DIGI_DLG_POINT,
        .create = [](WINDOW w, PointWork&) { on_create(w, record_of(w)); },
        .control = [](WINDOW w, PointWork&, EVENT* e) { on_control(w, record_of(w), e); },
        .confirm = [](WINDOW w, PointWork&) { return on_ok(w, record_of(w)); },
        .destroy = [](WINDOW, PointWork& d) { dlg_timer_stop(&d.timer); },
        .timer = [](WINDOW w, PointWork&) { on_timer(w, record_of(w)); },
    };
    // The handlers use the record without testing it, so events that arrive without one end here.
    if (!record_of(dlg)) return 0;
    return dlg_work_event(dlg, ev, STAGES, work);
}

namespace {

// Fills the record for the current tool: false when the dialog does not
// open (no selected run outside the input tool).
bool fill_record(DocContext* doc, DigiPointRecord* rec)
{
    DigiState* st = digi_state();
    if (doc->tool == DIGI_TOOL_INPUT) {
        rec->input_mode = 1;
        const double f = view_unit_factor(doc->unit);
        // No path has been started: the pointer position is offered, converted to the display
        // unit.
        if (st->input_loop < 0) {
            rec->type = PT_LINE;
            rec->x = doc->pointer.x * f, rec->y = doc->pointer.y * f;
            rec->single = 1;
        } else {
            // The last point as the status bar shows it: already in the
            // display unit.
            rec->type = st->input_type;
            rec->x = st->input_last.x, rec->y = st->input_last.y;
        }
        return true;
    }
    // The runs are built anew so that they match the present selection.
    if (st->groups) digi_groups_free();
    digi_groups_build(doc);
    if (st->group_count <= 0) {
        digi_groups_free();
        return false;
    }
    if (doc->tool == DIGI_TOOL_REFPOINT) {
        rec->rotate_mode = 1;
        rec->x = st->refpoint.x, rec->y = st->refpoint.y;
        rec->single = 1;
    } else if (st->group_count == 1) {
        // With several points the press position stays at zero, since a move needs just the
        // difference between press and release.
        st->drag_press = DPoint{};
        const DigiGroup& g = st->groups[0];
        PathPoint* pts = nullptr;
        const int idx = dc_lockLoop(st->object, g.loop, &pts);
        if (pts && g.start == g.end) {
            rec->single = 1;
            // DPoint holds y before x, unlike PathPoint.
            st->drag_press = DPoint{pts[g.start].y, pts[g.start].x};
            rec->type = pt_kind(pts[g.start].code);
            rec->x = pts[g.start].x, rec->y = pts[g.start].y;
        }
        digi_release_loop(st->object, idx, 0);
    }
    // The drag that applies the typed values starts at the first run.
    st->cur_loop = st->groups[0].loop;
    // Taken out of the first run before the runs are freed.
    st->cur_point = st->groups[0].start;
    digi_groups_free();
    char count[32];
    std::snprintf(count, sizeof count, "%ld", long(st->total_selected));
    dlg_res_fill(STR_POINTS, count, rec->text, sizeof rec->text);
    return true;
}

// Places the point as a click would: type first, then the pointer, then the add. Dividing by f
// undoes the display unit, so with f = 10 a typed 25 becomes 2.5.
void apply_input(DocContext* doc, const DigiPointRecord& rec, double f)
{
    if (rec.type >= PT_LINE) digi_input_set_type(doc, rec.type);
    doc->pointer = DPoint{rec.y / f, rec.x / f};
    digi_input_add(doc, 1);
}

// Carries out the typed values as a pointer drag, from begin to finish, so the dialog shares the
// path of the mouse. The control key state is cleared first so that a held key does not alter the
// drag.
void apply_drag(DocContext* doc, const DigiPointRecord& rec, double f)
{
    DigiState* st = digi_state();
    doc->control_down = 0;
    if (rec.rotate_mode) {
        digi_refpoint_draw(doc);
        st->refpoint = DPoint{rec.y / f, rec.x / f};
        doc->pointer = st->refpoint;
        if (digi_drag_begin(doc)) {
            // Degrees become radians with the sign turned: 90 gives about -1.5708. It is set
            // between begin and finish, in place of an angle from pointer movement.
            st->drag_angle = -rec.dx * DEG_TO_RAD;
            digi_drag_finish(doc);
        }
        digi_refpoint_draw(doc);
        return;
    }
    doc->pointer = st->drag_press;
    if (!digi_drag_begin(doc)) return;
    // x and y are not read here, because on_edit has already carried them into dx and dy.
    doc->pointer = DPoint{st->drag_press.y + rec.dy / f, st->drag_press.x + rec.dx / f};
    digi_drag_finish(doc);
}

}  // namespace

void digi_point_dialog(DocContext* doc)
{
    if (!doc || !digi_state() || !digi_state()->object) return;
    DigiPointRecord rec{};
    if (!fill_record(doc, &rec)) return;
    // A factor that is not positive becomes 1.0, as the apply functions divide by it.
    const double f = view_unit_factor(doc->unit) > 0 ? view_unit_factor(doc->unit) : 1.0;
    // In input mode fill_record has already converted the position; in the other modes it is still
    // in document units.
    if (!rec.input_mode) {
        rec.x *= f, rec.y *= f;
        if (!rec.rotate_mode) rec.dx *= f, rec.dy *= f;
    }
    if (rec.input_mode) digi_hide_input_line(doc);
    const int ok = dlg_run_modal(DIGI_DLG_POINT, point_dlg_cb, long(reinterpret_cast<intptr_t>(&rec)));
    // Runs before the test of ok, so the input line hidden above also returns after a cancel.
    if (rec.input_mode) digi_input_resume(doc);
    if (!ok) return;
    if (rec.input_mode)
        apply_input(doc, rec, f);
    else
        apply_drag(doc, rec, f);
}
