// The value, size and name dialogs.
#include "ui/valuedlg.h"

#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/textfmt.h"
#include "fonts/fontmgr.h"
#include "platform/toolkit/xvt.h"
#include "ui/docaccess.h"
#include "ui/setup.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

namespace {

// Runs three modal dialogs, each working on a request structure whose address goes into
// dlg_run_modal; the entry points at the end of the file then hand the focus back or copy results
// out. The value and name dialogs plug a create and a confirm step into the shared stages handler,
// while the size dialog has its own event handler, because its fields depend on each other and a
// callback can step in. Lengths are kept in millimetres and converted when shown or read.
// Cancelling leaves the caller's value, name and directory untouched.
constexpr int DLG_VALUE = 177;
constexpr int DLG_SIZE = 143;
constexpr int DLG_NAME = 141;
constexpr int STR_CANCEL = 2106;
constexpr int STR_NO_SIZE = 2013;
constexpr int STR_BAD_FACTOR = 2014;
constexpr int STR_REPLACE_LOGO = 2022;
constexpr int STR_REPLACE_FONT = 2058;

// Angles are kept in radians and typed in degrees: value_create multiplies by the first factor,
// value_confirm by the second, so 1.5708 shows as about 90.
constexpr double RAD_TO_DEG = 57.2957795131;
constexpr double DEG_TO_RAD = 0.017453292519;

// Display units per millimetre: mm, inch, point.
constexpr double k_unit_factor[] = {1.0, 0.039370078, 2.83464567};

// A null document or an unknown unit gives 1.0, so values then appear in millimetres. The result
// is never zero, which lets callers divide by it.
double unit_factor(DocContext* doc)
{
    if (!doc) return 1.0;
    int u = docwin_get_unit(doc);
    return u >= 0 && u < 3 ? k_unit_factor[u] : 1.0;
}

void give_focus_back(DocContext* doc)
{
    if (!doc) return;
    WINDOW w = docwin_get_window(doc);
    if (!w || !xvt_vobj_is_valid(w)) return;
    xvt_scr_set_focus_vobj(w);
    xvt_vobj_raise(w);
}

void select_all(WINDOW dlg, int ctl)
{
    WINDOW c = xvt_win_get_ctl(dlg, ctl);
    xvt_scr_set_focus_vobj(c);
    xvt_ctl_set_text_sel(c, 0, -1);
}

void set_text(WINDOW dlg, int ctl, const char* text)
{
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, ctl), text);
}

// A string number or a text, as the requests give their labels.
void set_label(WINDOW dlg, int ctl, intptr_t label, bool is_text)
{
    if (is_text) {
        if (label && label != -1) set_text(dlg, ctl, reinterpret_cast<const char*>(label));
    } else if (label != -1) {
        // Goes through the shared g_msg_text, so whatever message that buffer held is lost.
        sys_load_string((int)label, g_msg_text);
        set_text(dlg, ctl, g_msg_text);
    }
}

// Brings an angle into lo .. lo + 360 (both ends kept as they are), the way
// adding or subtracting whole turns would, in bounded time.
double normalise(double v, double lo)
{
    double hi = lo + 360.0;
    // fmod leaves a value between -360 and 360, so one turn in the loops below is enough for the
    // ranges used here. With lo = -180, 540 becomes 180 and stays, while -190 becomes 170. An
    // infinite value turns into NaN, which fails both loop tests and is returned.
    if (v < lo || v > hi) v = std::fmod(v, 360.0);
    while (v < lo) v += 360.0;
    while (v > hi) v -= 360.0;
    return v;
}

// ------------------------------------------------------------ one value (177)

void value_create(WINDOW dlg, InputValueRequest& rq)
{
    bool texts = rq.flags & IV_LABEL_TEXT;
    set_label(dlg, 5, rq.label, texts);
    set_label(dlg, 6, rq.unit_label, texts);
    char cancel[256];
    sys_load_string(STR_CANCEL, cancel);
    set_text(dlg, 2, cancel);
    // With IV_START_EMPTY the field is neither filled nor selected here.
    if (!(rq.flags & IV_START_EMPTY)) {
        double v = rq.value;
        if (rq.flags & IV_LENGTH) v *= unit_factor(rq.doc);
        if (rq.flags & IV_ANGLE) v *= RAD_TO_DEG;
        dlg_set_double(dlg, 4, v);
        select_all(dlg, 4);
    }
}

// The value in the request's unit, refused (a beep and the limits said)
// outside its limits.
bool value_confirm(WINDOW dlg, InputValueRequest& rq)
{
    double v = dlg_get_double(dlg, 4);
    // The factor serves twice: to bring the typed length back to millimetres and to state the
    // limits in the user's unit. In inches with a maximum of 100 mm, a typed 5 becomes 127, is
    // refused, and the message gives about 3.94 as the upper limit.
    const double shown = (rq.flags & IV_LENGTH) ? unit_factor(rq.doc) : 1.0;
    if (rq.flags & IV_LENGTH) v /= shown;
    // Turns are removed before the limits are tested, so a typed 270 is checked as -90 here.
    if (rq.flags & IV_NORM_180) v = normalise(v, -180.0);
    if (rq.flags & IV_NORM_360) v = normalise(v, 0.0);
    if ((rq.flags & IV_LIMITS) && (v < rq.minimum || v > rq.maximum)) {
        xvt_scr_beep();
        return dlg_refuse_range(dlg, 4, rq.minimum * shown, rq.maximum * shown);
    }
    // Converted after the limit test, so an angle's limits are in degrees although its value is in
    // radians.
    if (rq.flags & IV_ANGLE) v *= DEG_TO_RAD;
    rq.value = v;
    return true;
}

constexpr DlgStages<InputValueRequest> VALUE_STAGES{
    .place = DLG_VALUE, .create = value_create, .confirm = value_confirm};

// ------------------------------------------------------------ size (143)

enum Computed { COMPUTE_HEIGHT = 0, COMPUTE_WIDTH = 1, COMPUTE_FACTOR = 2 };

// The dialog's working copy. Typing changes this and not the request, so Cancel has nothing to
// undo.
struct SizeWork {
    SizeRequest* rq;
    // Height, width, x and y are in millimetres. The width already includes the factor, unlike the
    // request's base_width; a factor of 1.0 means 100 %.
    double height, width, factor, x, y;
    // A Computed value, equal to the radio button's control number minus 11.
    int computed;
    // The pending automatic press of the Set button, or -1 for none.
    long timer;
};

// Keeps width / height = factor * natural width / natural height by solving for the chosen value.
// For a natural size 10 high and 20 wide, height 5 and factor 1.5 give width 5 * 20 * 1.5 / 10 =
// 15. A zero divisor gives size 0, which size_on_ok refuses, or factor 1.0.
void recompute(SizeWork* w)
{
    double nh = w->rq->natural_height, nw = w->rq->natural_width;
    switch (w->computed) {
    case COMPUTE_HEIGHT:
        w->height = (w->factor == 0 || nw == 0) ? 0 : w->width * nh / (w->factor * nw);
        break;
    case COMPUTE_WIDTH:
        w->width = nh == 0 ? 0 : w->height * nw * w->factor / nh;
        break;
    default:
        w->factor = (w->height == 0 || nw == 0) ? 1.0 : w->width * nh / (w->height * nw);
        break;
    }
}

// The field of each value and how it is shown.
void show_field(WINDOW dlg, SizeWork* w, int ctl)
{
    const double u = unit_factor(w->rq->doc);
    // Controls 4 .. 10 in their order.
    const double nh = w->rq->natural_height, nw = w->rq->natural_width;
    // The order must match the control numbers, since the index is ctl - 4. The factor is shown in
    // percent.
    const double shown[] = {w->height * u, w->width * u, w->factor * 100.0, w->x * u, w->y * u, nh * u, nw * u};
    if (ctl >= 4 && ctl < 4 + int(std::size(shown))) dlg_set_double(dlg, ctl, shown[ctl - 4]);
}

int computed_field(int computed)
{
    return computed == COMPUTE_HEIGHT ? 4 : computed == COMPUTE_WIDTH ? 5 : 6;
}

void show_choice(WINDOW dlg, SizeWork* w)
{
    // The order must match the Computed values, because w->computed indexes this array.
    WINDOW radios[3] = {xvt_win_get_ctl(dlg, 11), xvt_win_get_ctl(dlg, 12), xvt_win_get_ctl(dlg, 13)};
    xvt_ctl_check_radio_button(radios[w->computed], radios, 3);
}

void show_content(WINDOW dlg, SizeWork* w)
{
    if (!(w->rq->flags & SR_NO_CONTENT)) {
        char content[255];
        // The precision stops the read at the end of the array, so content that fills it without a
        // terminating zero is still handled.
        snprintf(content, sizeof content, "%.*s", (int)sizeof w->rq->content, w->rq->content);
        set_text(dlg, 15, content);
    }
}

void show_all(WINDOW dlg, SizeWork* w)
{
    for (int ctl = 4; ctl <= 10; ++ctl) show_field(dlg, w, ctl);
    show_choice(dlg, w);
}

void size_close(WINDOW dlg)
{
    xvt_vobj_destroy(dlg);
}

// Lends the dialog's current size to the request for the callback, takes back what the callback
// made of it, then restores the request, so that trying out a size does not commit it.
void press_set(WINDOW dlg, SizeWork* w)
{
    SizeRequest* rq = w->rq;
    double keep_width = rq->base_width, keep_height = rq->height;
    // During the callback base_width holds the full shown width, factor included, whereas
    // size_on_ok stores the width divided by the factor.
    rq->base_width = w->width;
    rq->height = w->height;
    rq->close_request = 0;
    if ((rq->flags & SR_CALLBACK) && rq->callback) {
        rq->callback(rq, SR_SET);
        // The callback may have closed the dialog, and its controls must not be touched after
        // that.
        if (!xvt_vobj_is_valid(dlg)) return;
    }
    w->width = rq->base_width;
    w->height = rq->height;
    // The chosen value is derived again, so with COMPUTE_WIDTH a width set by the callback gives
    // way to the one that follows from its height.
    recompute(w);
    show_content(dlg, w);
    show_all(dlg, w);
    rq->base_width = keep_width;
    rq->height = keep_height;
    // Closing comes last because the steps above still use the dialog's controls.
    if (rq->close_request) size_close(dlg);
}

// A text given as a string number (below 0x7FFF) or as a pointer to it.
void number_or_text(intptr_t value, char (&buf)[256])
{
    if (value < 0x7FFF)
        sys_load_string((int)value, buf);
    else
        snprintf(buf, sizeof buf, "%s", reinterpret_cast<const char*>(value));
}

void size_on_create(WINDOW dlg, SizeWork* w, bool has_cb)
{
    SizeRequest* rq = w->rq;
    if (rq->flags & SR_TITLE) {
        char title[256] = "";
        number_or_text(rq->title, title);
        xvt_vobj_set_title(dlg, title);
    }
    if (rq->flags & SR_CONTENT_LABEL) {
        char label[256] = "";
        number_or_text(rq->content_label, label);
        set_text(dlg, 17, label);
    }
    if (rq->flags & SR_NO_CONTENT) xvt_vobj_set_visible(xvt_win_get_ctl(dlg, 17), false);
    show_content(dlg, w);
    WINDOW preview = xvt_win_get_ctl(dlg, 30);
    xvt_vobj_set_visible(preview, (rq->flags & SR_PREVIEW) != 0);
    // Set even when the box is hidden, because size_on_ok reads the state back into the request.
    xvt_ctl_set_checked(preview, rq->make_preview != 0);
    // Called before the fields are filled: a changed natural size is shown, but a changed height
    // or factor is not, since the working copy was taken before the dialog opened.
    if (has_cb) rq->callback(rq, SR_CREATED);
    if (!(rq->flags & SR_SET_BUTTON))
        xvt_vobj_set_visible(xvt_win_get_ctl(dlg, 14), false);
    else if (rq->flags & SR_AUTO_SET)
        w->timer = xvt_timer_create(dlg, 200);
    dlg_restore_pos(dlg, DLG_SIZE);
    show_all(dlg, w);
    select_all(dlg, 4);
}

// A value field (4 height, 5 width, 6 factor, 7 x, 8 y) typed into: the
// value is taken and the chosen one of height, width and factor follows;
// once the field is left it shows its value as the dialog writes it.
void size_on_field(WINDOW dlg, SizeWork* w, const EVENT* ev, int id)
{
    // Focus events carry no new value. The field is rewritten on leaving it and not during typing,
    // which would disturb the user's entry.
    if (ev->v.ctl.ci.v.edit.focus_change) {
        if (dlg_edit_done_event(ev, id)) show_field(dlg, w, id);
        return;
    }
    // Indexed by id - 4, so id must be 4 to 8; size_on_control ensures this.
    double* const values[5] = {&w->height, &w->width, &w->factor, &w->x, &w->y};
    const double v = dlg_get_double(dlg, id);
    *values[id - 4] = id == 6 ? v / 100.0 : v / unit_factor(w->rq->doc);
    // Typing into the computed field itself derives nothing, otherwise the entry would be
    // overwritten at once. The position fields 7 and 8 never affect the size.
    if (id <= 6 && id != computed_field(w->computed)) {
        recompute(w);
        show_field(dlg, w, computed_field(w->computed));
    }
}

// OK: refused (with its message) while the size is empty or the factor
// out of 10 .. 1000 %; else the request takes the values.
void size_on_ok(WINDOW dlg, SizeWork* w, bool has_cb)
{
    SizeRequest* rq = w->rq;
    // A nonzero answer keeps the dialog open, before any check and before the request is changed.
    if (has_cb && rq->callback(rq, SR_OK)) return;
    if (w->height <= 0 || w->width <= 0) {
        sys_load_string(STR_NO_SIZE, g_msg_text);
        dlg_message("%s", g_msg_text);
        return;
    }
    if (w->factor < 0.1 || w->factor > 10.0) {
        textfmt_res(g_msg_text, sizeof g_msg_text, STR_BAD_FACTOR, "%d .. %d %%", 10, 1000);
        dlg_message("%s", g_msg_text);
        select_all(dlg, 6);
        return;
    }
    // A width and factor left as they were keep the request's own width
    // (a division would give it back only to the last bit).
    if (w->width != rq->base_width * rq->factor || w->factor != rq->factor) rq->base_width = w->width / w->factor;
    // The request is filled before the dialog is destroyed, so the SR_DESTROY callback already
    // sees the new values.
    rq->x = w->x;
    rq->y = w->y;
    rq->height = w->height;
    rq->factor = w->factor;
    rq->make_preview = xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 30)) ? 1 : 0;
    dlg_mark_ok();
    size_close(dlg);
}

void size_on_control(WINDOW dlg, SizeWork* w, const EVENT* ev, bool has_cb)
{
    const int id = ev->v.ctl.id;
    // The control type is tested first because size_on_field reads the edit member of the event's
    // control data.
    if (id >= 4 && id <= 8 && ev->v.ctl.ci.type == WC_EDIT) {
        size_on_field(dlg, w, ev, id);
    } else if (id >= 11 && id <= 13) {
        // Choosing another value to compute changes no number yet; the next typed entry does.
        w->computed = id - 11;
        show_choice(dlg, w);
    } else if (id == 14) {
        press_set(dlg, w);
    } else if (id == 1) {
        size_on_ok(dlg, w, has_cb);
    } else if (id == 2) {
        if (has_cb && w->rq->callback(w->rq, SR_CANCEL)) return;
        size_close(dlg);
    }
}

long size_cb(WINDOW dlg, EVENT* ev)
{
    SizeWork* w = reinterpret_cast<SizeWork*>(xvt_vobj_get_data(dlg));
    SizeRequest* rq = w->rq;
    bool has_cb = (rq->flags & SR_CALLBACK) && rq->callback;
    switch (ev->type) {
    case E_CREATE:
        size_on_create(dlg, w, has_cb);
        break;
    case E_CONTROL:
        size_on_control(dlg, w, ev, has_cb);
        break;
    case E_TIMER:
        if (ev->v.timer.id == w->timer) {
            // Stopped and cleared before the press, which makes it fire once and matters because
            // press_set may close the dialog.
            xvt_timer_destroy(w->timer);
            w->timer = -1;
            press_set(dlg, w);
        }
        break;
    case E_DESTROY:
        if (has_cb) rq->callback(rq, SR_DESTROY);
        dlg_save_pos(dlg, DLG_SIZE);
        break;
    default:
        break;
    }
    return 0;
}

// ------------------------------------------------------------ name (141)

void name_create(WINDOW dlg, NameRequest& rq)
{
    xvt_vobj_set_title(dlg, rq.title);
    set_text(dlg, 4, rq.name);
    select_all(dlg, 4);
    WINDOW dirs = xvt_win_get_ctl(dlg, 7);
    font_list_dirs(dirs, rq.kind ? 1 : 0);
    char dir[sizeof rq.directory];
    // The list call gets a copy, so the request's directory stays as it was given.
    memcpy(dir, rq.directory, sizeof dir);
    dlg_list_select_text(dirs, dir, sizeof dir, 1);
}

// The name and its directory; a name that is taken there is replaced only
// when the user says so.
bool name_confirm(WINDOW dlg, NameRequest& rq)
{
    // These must be at least as large as the request's arrays, which are copied from them whole at
    // the end.
    char name[64] = "", dir[32] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, 4), name, sizeof name);
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, 7), dir, sizeof dir);
    char found_dir[32];
    // font_find works on a copy, so the directory the user chose is what reaches the request.
    memcpy(found_dir, dir, sizeof found_dir);
    if (font_find(rq.kind ? 1 : 0, name, found_dir, 0) == 1) {
        char question[256];
        textfmt_res(question, sizeof question, rq.kind ? STR_REPLACE_LOGO : STR_REPLACE_FONT, "'%s' ?", name);
        // On "no" the dialog stays open with the name selected for retyping, and the request is
        // unchanged.
        if (!dlg_yes_no(0, "%s", question)) {
            select_all(dlg, 4);
            return false;
        }
    }
    memcpy(rq.name, name, sizeof rq.name);
    memcpy(rq.directory, dir, sizeof rq.directory);
    return true;
}

constexpr DlgStages<NameRequest> NAME_STAGES{.place = DLG_NAME, .create = name_create, .confirm = name_confirm};

}  // namespace

int dlg_input_value(DocContext* doc, intptr_t label, intptr_t unit_label, double* value, double minimum, double maximum,
                    int32_t flags)
{
    // A null value pointer starts the field at 0, and the answer is then dropped.
    InputValueRequest rq{doc, label, unit_label, value ? *value : 0.0, minimum, maximum, flags};
    const int ok = dlg_run_modal(DLG_VALUE, dlg_stages_handler<VALUE_STAGES>, reinterpret_cast<long>(&rq));
    give_focus_back(doc);
    if (ok && value) *value = rq.value;
    return ok;
}

int dlg_point_data(SizeRequest* req)
{
    if (!req) return 0;
    // The width is the same product that size_on_ok compares against, so an untouched dialog
    // leaves base_width exact: base 40 at factor 1.5 shows 60. The structure lives on this stack
    // frame, which works because the call below is modal.
    SizeWork w{req, req->height, req->base_width * req->factor, req->factor, req->x, req->y, COMPUTE_WIDTH, -1};
    const int ok = dlg_run_modal(DLG_SIZE, size_cb, reinterpret_cast<long>(&w));
    give_focus_back(req->doc);
    return ok;
}

int dlg_import_name(int32_t kind, char* name, char* directory, int title_id, const char* title_text)
{
    NameRequest* rq = new (std::nothrow) NameRequest{};
    // Running out of memory looks like Cancel to the caller.
    if (!rq) return 0;
    rq->kind = kind;
    if (name) snprintf(rq->name, sizeof rq->name, "%s", name);
    if (directory) snprintf(rq->directory, sizeof rq->directory, "%s", directory);
    if (title_text)
        snprintf(rq->title, sizeof rq->title, "%s", title_text);
    else
        xvt_res_get_str(title_id, rq->title, sizeof rq->title);
    const int ok = dlg_run_modal(DLG_NAME, dlg_stages_handler<NAME_STAGES>, reinterpret_cast<long>(rq));
    if (ok) {
        // Copies the whole array, not just the text, so the caller's buffer must have the full
        // size even for a short name.
        if (name) memcpy(name, rq->name, sizeof rq->name);
        if (directory) memcpy(directory, rq->directory, sizeof rq->directory);
    }
    delete rq;
    return ok;
}

void valuedlg_install()
{
    // Zeroed first, so a slot not assigned below stays empty.
    DocDialogHooks h{};
    h.input_value = dlg_input_value;
    h.point_data = dlg_point_data;
    h.import_name = dlg_import_name;
    h.port_dialog = setup_port_dialog;
    h.marker_dialog = setup_marker_dialog;
    docdialog_install(&h);
}
