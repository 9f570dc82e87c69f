// The tablet's mapping onto the drawing (template calibration and the
// standard fit), its crosshair, the tablet cells of the point editor and
// the digitizing loop.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/appinfo.h"
#include "core/dlg.h"
#include "core/settings.h"
#include "core/sysui.h"
#include "core/systime.h"
#include "core/tooldesc.h"
#include "document/jobhold.h"
#include "pointedit/digi.h"
#include "pointedit/digiwin.h"
#include "pointedit/diginput.h"
#include "pointedit/digistore.h"
#include "pointedit/digitools.h"
#include "tablet/tablet.h"
#include "document/doccontext.h"
#include "document/menuface.h"
#include "document/pointerface.h"
#include "document/statusface.h"
#include "document/toolface.h"
#include "document/windowface.h"
#include "document/object.h"
#include "exchange/sym.h"
#include "platform/sound/ossound.h"
#include "document/view.h"

namespace {

constexpr int DLG_TEMPLATE = 147;
constexpr int DLG_CALIBRATE = 144;
// The first four are both control ids and the choices tablet_setup switches on. They stay
// consecutive because template_cb tests them as a range.
enum { TPL_TEMPLATE = 1, TPL_STANDARD = 2, TPL_NONE = 3, TPL_CANCEL = 4, TPL_TITLE = 5 };
enum { CAL_CANCEL = 1, CAL_PROMPT = 4 };
// The three prompts are consecutive strings: point i shows 2139 + i, so 2139 to 2141.
constexpr int STR_FIRST_PROMPT = 2139;
constexpr long CAL_SHOW_PROMPT = 20;  // user event of the prompt dialog
constexpr MENU_TAG CMD_UNDO = 513, CMD_REDO = 514, CMD_FULL_VIEW = 1026, CMD_LAST_VIEW = 1027;
// Interaction state of a guide or projection line being dragged.
constexpr int32_t IA_GUIDE_LINE = 19;
// A closed tablet is looked at again after this pause.
constexpr int CLOSED_POLL_MS = 20;
// Crosshair state: shown, and where (window pixels).
struct Crosshair {
    bool visible;
    // Has to be the exact place of the last drawing, because the lines are removed by drawing them
    // again there in XOR mode.
    PNT at;
} crosshair{false, {0, 0}};

WINDOW win_of(DocContext* doc)
{
    return doc ? static_cast<WINDOW>(doc->window) : NULL_WIN;
}

// ---------------------------------------------------------------- template dialog

int g_template_choice = TPL_CANCEL;

// The dialog hands its result over in g_template_choice, which tablet_setup reads once the modal
// dialog has gone.
long template_cb(WINDOW win, EVENT* ev)
{
    switch (ev->type) {
    case E_CREATE: {
        // Escape and the close box cancel ("Standard" is button 2).
        xvt_dlg_set_cancel_button(win, TPL_CANCEL);
        if (sym_pending_title) {
            char text[256] = "";
            sys_load_string(sym_pending_title, text);
            xvt_vobj_set_title(xvt_win_get_ctl(win, TPL_TITLE), text);
            // The title holds for one showing; later calls get the dialog's own title again.
            sym_pending_title = 0;
        }
        // Without a tablet type there is nothing to open, which leaves "none" and cancel to choose
        // from.
        if (!tablet_record().settings.configured) {
            dlg_enable_item(win, TPL_TEMPLATE, 0);
            dlg_enable_item(win, TPL_STANDARD, 0);
        }
        dlg_restore_pos(win, DLG_TEMPLATE);
        break;
    }
    case E_CONTROL:
        if (ev->v.ctl.id >= TPL_TEMPLATE && ev->v.ctl.id <= TPL_CANCEL) {
            g_template_choice = ev->v.ctl.id;
            // The position has to be saved while the window still exists.
            dlg_save_pos(win, DLG_TEMPLATE);
            xvt_vobj_destroy(win);
        }
        break;
    case E_CLOSE:
        g_template_choice = TPL_CANCEL;
        dlg_save_pos(win, DLG_TEMPLATE);
        xvt_vobj_destroy(win);
        break;
    default:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------- calibration dialog

struct CalibrationPrompt {
    // Shared between tablet_calibrate, on whose stack it lives, and the dialog's callback. The
    // loop sets the prompt and the callback sets cancel; the dialog is destroyed before the struct
    // goes out of scope.
    int cancel;
    int prompt;
};

long calibrate_cb(WINDOW win, EVENT* ev)
{
    auto* shared = reinterpret_cast<CalibrationPrompt*>(xvt_vobj_get_data(win));
    switch (ev->type) {
    case E_CREATE:
        dlg_restore_pos(win, DLG_CALIBRATE);
        break;
    case E_DESTROY:
        dlg_save_pos(win, DLG_CALIBRATE);
        break;
    case E_CONTROL:
    case E_CLOSE:
        // Sets the flag and leaves the window standing: the loop in tablet_calibrate notices the
        // flag, stops and destroys the dialog itself.
        if (shared) shared->cancel = 1;
        break;
    case E_USER:
        if (ev->v.user.id == CAL_SHOW_PROMPT && shared) {
            char text[256] = "";
            sys_load_string(shared->prompt, text);
            xvt_vobj_set_title(xvt_win_get_ctl(win, CAL_PROMPT), text);
        }
        break;
    default:
        break;
    }
    return 0;
}

// One poll of the open tablet: 1 when the bytes came. Without an open
// tablet the poll only pauses, so that no loop spins.
int16_t poll()
{
    // A 0 means the button and position in the record are old, so callers waiting for a press test
    // the result before the button.
    if (tablet_record().state.read_packet) return tablet_record().state.read_packet();
    xvt_app_process_pending_events();
    sys_delay_ms(CLOSED_POLL_MS);
    return 0;
}

// Whether the document is still open: events run inside the loops may
// close its window.
bool alive(const DocContext* doc)
{
    // Compares addresses without looking into doc, so it may be asked about a document that has
    // already been destroyed.
    for (DocContext* d = doc_next_context(nullptr); d; d = doc_next_context(d))
        if (d == doc) return true;
    return false;
}

// The world origin from the first selected object: where its point
// coordinates start; (0, 0) without one.
void origin_from(DocObject* obj)
{
    tablet_record().mapping.ox = obj ? obj->x : 0.0;
    tablet_record().mapping.oy = obj ? obj->y : 0.0;
}

// ---------------------------------------------------------------- the loop

// What the loop keeps between polls.
struct LoopState {
    // The values of the last poll handled. During step they are still the previous ones, which is
    // how changes and releases are recognised.
    int32_t x, y, button;
    bool pressed;
    uint32_t press_time;
    // False until the first press, as press_time means nothing before that.
    bool press_seen;
    DigiPointerRecord record;
};

// What a press asks for: whether it goes on to the window, and with which
// modifier added.
struct Passing {
    // By default a press goes on unchanged and the crosshair is drawn again; the rules below
    // switch off what does not apply.
    bool pass = true;
    bool shift = false;
    bool control = false;
    bool redraw_crosshair = true;
};

int32_t input_type()
{
    // Before the editor has a state, the type is taken to be a line.
    return digi_state() ? digi_state()->input_type : PT_LINE;
}

// Undo or redo by the tablet: the editor's own handling first.
void undo_redo(DocContext* doc, int32_t button)
{
    const bool undo = button == TABLET_BTN_UNDO;
    const uint32_t flag = undo ? DOC_CAN_UNDO : DOC_CAN_REDO;
    const MENU_TAG cmd = undo ? CMD_UNDO : CMD_REDO;
    // Does nothing when the document has no step to undo or redo. The general menu command runs
    // when the editor has not handled the command itself.
    if ((doc->doc_flags & flag) && !digi_menu_command(doc, int16_t(cmd))) doc_menu_command(win_of(doc), cmd, false, false);
}

// The rules of the point editor's tools for a press.
void press_by_tool(DocContext* doc, int32_t& button, Passing& p)
{
    switch (doc->tool) {
    case DIGI_TOOL_INPUT:
        tablet_sound(TABLET_SOUND_POINT);
        // The five-button tablet has no keys for the point types, so its primary button takes the
        // number of the current type when that lies between PT_LINE and PT_SPLINE. The branches
        // below then treat it like the key with that number.
        if (button == TABLET_BTN_PRIMARY_5) {
            const int32_t t = input_type();
            button = t >= PT_LINE && t <= PT_SPLINE ? t : TABLET_BTN_PRIMARY;
        }
        if (button == TABLET_BTN_SECOND_5) {
            digi_input_next_type(doc);
            p.pass = false;
        } else if (button >= 2 && button <= 5) {
            // Sets the point type and still lets the press through, so one press both chooses the
            // type and acts at the pointer. Closing or ending a line, in contrast, is complete
            // here and stops the press.
            digi_input_set_type(doc, button);
        } else if (button == TABLET_BTN_CLOSE) {
            digi_input_close_loop(doc);
            p.pass = false;
        } else if (button == TABLET_BTN_OPEN_END) {
            digi_input_finish_open(doc);
            p.pass = false;
        } else if (button == TABLET_BTN_POINT_DIALOG) {
            digi_point_dialog(doc);
        } else {
            p.pass = false;
        }
        break;
    case DIGI_TOOL_CAD:
        // The second button, 2 or 34, stands for a click with Shift. Apart from it, the primary
        // button alone gets through.
        if (button == 2 || button == 34)
            p.shift = true;
        else
            p.pass = button == 1 || button == 33;
        break;
    case DIGI_TOOL_MIRROR_LINE:
    case DIGI_TOOL_PROJECTION:
        p.pass = button == 1 || button == 2 || button == 3 || button == 4 || button == 33 || button == 34;
        break;
    case DIGI_TOOL_SELECT:
        // Here the second button means Control instead of Shift.
        if (button == 2 || button == 34)
            p.control = true;
        else if (button == TABLET_BTN_POINT_DIALOG)
            digi_point_dialog(doc);
        else
            p.pass = button == 1 || button == 33 || button == 3 || button == 4;
        break;
    case DIGI_TOOL_REFPOINT:
        p.pass = button == 1 || button == 2 || button == 33 || button == 34;
        break;
    default:
        break;
    }
}

// The rules for a tablet press (code 70), in their order.
Passing on_press(DocContext* doc, int32_t& button)
{
    Passing p;
    // Tested first: while the palette is up, buttons such as undo or zoom must not act on the
    // drawing, and no press reaches the window.
    if (doc->interaction == IA_PALETTE) {
        p.pass = false;
        if (button == 1 || button == 33 || button == 16) {
            tablet_crosshair(doc, 1);
            doc_palette_click(doc);
            // The click may have switched the tablet off, in which case no crosshair may come
            // back.
            p.redraw_crosshair = tablet_record().flags.in_use != 0;
        }
        return p;
    }
    switch (button) {
    case TABLET_BTN_UNDO:
    case TABLET_BTN_REDO:
        undo_redo(doc, button);
        p.pass = false;
        return p;
    case TABLET_BTN_ZOOM:
        // The press stays alive after the switch and reaches the window with the zoom tool already
        // active.
        digi_switch_tool(doc, DIGI_TOOL_ZOOM);
        return p;
    case TABLET_BTN_VIEW:
        // A single press goes back to the last view. A double press arrives in step instead and
        // shows the full view, after its first press has already run this command.
        doc_menu_command(win_of(doc), CMD_LAST_VIEW, false, false);
        p.pass = false;
        return p;
    case TABLET_BTN_SELECT:
        // The first press brings the select tool, a further one opens the palette.
        if (doc->tool == DIGI_TOOL_SELECT) {
            tablet_crosshair(doc, 1);
            digi_window_open_palette(doc);
            p.redraw_crosshair = false;
        } else {
            digi_switch_tool(doc, DIGI_TOOL_SELECT);
        }
        p.pass = false;
        return p;
    case TABLET_BTN_PALETTE:
        digi_window_open_palette(doc);
        p.redraw_crosshair = false;
        p.pass = false;
        return p;
    default:
        break;
    }
    press_by_tool(doc, button, p);
    return p;
}

// The event code of a changed poll, and whether it goes on.
long classify(DocContext* doc, LoopState& s, int32_t button, bool pressed, bool& pass)
{
    pass = true;
    // Changing from one button straight to another without a release also counts as a move, since
    // only pressed or not is compared.
    if (pressed == s.pressed) {
        // Moves without a button are passed on while an interaction is running, and dropped
        // otherwise.
        pass = doc->interaction != IA_NONE || pressed;
        return DIGI_TABLET_MOVE;
    }
    if (!pressed) return DIGI_TABLET_UP;
    doc_set_press_point(doc, PNT{doc->pointer_v, doc->pointer_h});
    // The unsigned difference stays right when the tick counter wraps. With a limit of 500 ms,
    // presses at 1000 and 1300 make a double press. Points being entered and undo or redo count
    // singly however fast they come, because a double press would skip on_press.
    const uint32_t now = sys_ticks();
    const bool single = !s.press_seen || now - s.press_time >= uint32_t(sys_look().dblclick_ms) ||
                        doc->interaction == IA_POINT_INPUT || button == TABLET_BTN_UNDO || button == TABLET_BTN_REDO;
    // Also updated by a double press, so a third quick press is measured from the second and is
    // double again.
    s.press_time = now;
    s.press_seen = true;
    return single ? DIGI_TABLET_DOWN : DIGI_TABLET_DOUBLE;
}

// Hands the event to the document window with the pointer record.
void pass_on(DocContext* doc, LoopState& s, long code, const Passing& p)
{
    const unsigned mods = xvt_kbd_get_modifiers();
    doc->shift_down = (mods & XVT_MOD_SHIFT) ? 1 : 0;
    doc->control_down = (mods & XVT_MOD_CONTROL) ? 1 : 0;
    // A tablet button can add a modifier to the keyboard's but not take one away.
    if (p.shift) doc->shift_down = 1;
    if (p.control) doc->control_down = 1;
    s.record.where = PNT{doc->pointer_v, doc->pointer_h};
    s.record.shift = doc->shift_down != 0;
    s.record.control = doc->control_down != 0;
    // On release the current button is 0, so the window is told the button that was let go, which
    // s still holds.
    if (code == DIGI_TABLET_UP) doc->tablet_button = s.button;
    EVENT ev{};
    ev.type = E_USER;
    ev.v.user.id = code;
    // The record belongs to the loop's state and so outlives the dispatch.
    ev.v.user.ptr = &s.record;
    if (doc->window) xvt_win_dispatch_event(win_of(doc), &ev);
}

// One changed poll: track, classify, act, pass on.
void step(DocContext* doc, LoopState& s)
{
    // A local copy, because press_by_tool may replace the code while the record keeps what the
    // tablet sent.
    int32_t button = tablet_record().state.button;
    // Comes first: the press point, the crosshair and the event all take the pointer position that
    // is worked out here.
    doc_track_pointer(doc, nullptr);
    bool redraw = true;
    if (doc->view_flags & VIEW_STATUS) doc_status_changed(doc);
    doc->tablet_button = button;
    const bool pressed = button != 0;
    bool pass = true;
    const long code = classify(doc, s, button, pressed, pass);
    Passing p;
    if (code == DIGI_TABLET_DOWN) {
        p = on_press(doc, button);
        pass = p.pass;
        redraw = p.redraw_crosshair;
    } else if (code == DIGI_TABLET_UP) {
        // The press in the palette was not passed on, so its release is held back as well.
        pass = doc->interaction != IA_PALETTE;
    } else if (code == DIGI_TABLET_MOVE) {
        if (pass && doc->interaction == IA_GUIDE_LINE && (button == 2 || button == 34)) p.control = true;
    } else if (code == DIGI_TABLET_DOUBLE && button == TABLET_BTN_VIEW) {
        doc_menu_command(win_of(doc), CMD_FULL_VIEW, false, false);
        pass = false;
    }
    // The flag is read again because the command just run may have switched the tablet off.
    if (redraw && tablet_record().flags.in_use) tablet_crosshair(doc, 0);
    if (pass) pass_on(doc, s, code, p);
}

}  // namespace

// ---------------------------------------------------------------- mapping

void tablet_map(const TabletMapping& m, double tx, double ty, double* x, double* y)
{
    // With c 0.01, s 0, x0 1000 and ox 5, count 3000 lands at 0.01 * 2000 + 5 = 25 mm.
    const double dx = tx - m.x0, dy = ty - m.y0;
    *x = m.c * dx + m.ox - m.s * dy;
    *y = m.s * dx + m.oy + m.c * dy;
}

// Finds how far the template lies turned on the tablet and sets up the opposite rotation. Points
// (0, 0) and (1000, 100) give dx 1000, dy -100 and an angle of about -5.7 degrees, so both points
// map to the same world y. The third point becomes the count that falls on the world origin.
void tablet_calibration_mapping(const int32_t px[3], const int32_t py[3], double mm_per_count)
{
    TabletMapping& m = tablet_record().mapping;
    m.scale = mm_per_count;
    double dx = double(px[1]) - px[0], dy = double(py[0]) - py[1];
    // Points taken from right to left describe the same line. Turning the vector round keeps the
    // angle within 90 degrees either way, and the drawing upright.
    if (px[0] > px[1]) dx = -dx, dy = -dy;
    const double theta = std::atan2(dy, dx);
    m.s = mm_per_count * std::sin(theta);
    m.c = mm_per_count * std::cos(theta);
    m.x0 = px[2];
    m.y0 = py[2];
}

void tablet_std_mapping(DocContext* doc)
{
    if (!doc) return;
    TabletMapping& m = tablet_record().mapping;
    const DRect area = view_window_to_world_rect(doc, doc->view.client_rect);
    const double r = tablet_record().state.mm_per_count;
    // A tablet configured at 40 mm or less would leave no usable area (and
    // an endless scale): at least a millimetre is taken.
    const double usable_w = std::max(tablet_record().settings.width - 40, 1.0);
    const double usable_h = std::max(tablet_record().settings.height - 40, 1.0);
    // World millimetres per count needed to cover the view's width: a view 520 mm wide on a 300 mm
    // tablet with 0.01 mm per count gives 520 * 0.01 / 260 = 0.02.
    const double sx = (area.right - area.left) * r / usable_w;
    const double sy = (area.top - area.bottom) * r / usable_h;
    // The larger scale serves both axes, so the whole view can be reached and nothing is
    // distorted.
    m.scale = sy < sx ? sx : sy;
    m.c = m.scale;
    m.s = 0;
    // Leaves a margin of 20 mm, half of the 40 taken off above: 2000 counts at 0.01 mm. This point
    // maps to the lower left corner of the view.
    m.x0 = m.y0 = int32_t(20 / r);
    m.ox = area.left;
    m.oy = area.bottom;
    tablet_record().flags.mapping_valid = 1;
    tablet_record().flags.in_use = 1;
}

// ---------------------------------------------------------------- sounds

void tablet_sound(const char* name)
{
    const char* dir = app_info ? app_get_default_dir() : "";
    const std::string path = std::string(dir ? dir : "") + "/" + name;
    // Without a directory no sound is tried and the beep stands in for it.
    if (!dir || !*dir || !os_sound_play(path.c_str())) xvt_scr_beep();
}

// ---------------------------------------------------------------- template and calibration

int16_t tablet_setup(DocContext* doc)
{
    int16_t result = 1;
    // Set beforehand, so that a dialog that ends without a choice counts as cancelled.
    g_template_choice = TPL_CANCEL;
    xvt_dlg_create_res(WD_MODAL, DLG_TEMPLATE, EM_ALL, template_cb, 0);
    // Cleared on each call, even a cancelled one; a completed template calibration alone sets it
    // again.
    tablet_record().flags.template_mode = 0;
    switch (g_template_choice) {
    case TPL_TEMPLATE:
        if (tablet_open(doc) && tablet_calibrate(doc))
            tablet_record().flags.template_mode = 1;
        else
            result = 0;
        break;
    case TPL_STANDARD:
        if (tablet_open(doc))
            tablet_std_mapping(doc);
        else
            result = 0;
        break;
    case TPL_NONE:
        tablet_record().flags.mapping_valid = 0;
        tablet_record().flags.in_use = 0;
        break;
    default:
        result = 0;
    }
    // Runs for every outcome, including cancel and failure.
    save_settings();
    return result;
}

int16_t tablet_calibrate(DocContext* doc)
{
    // Taken before the dialog starts, so the origin comes from the object selected at the call,
    // whatever happens to the selection meanwhile.
    DocObject* obj = doc ? doc->current_object : nullptr;
    // The document stays while its tablet is set up (the dialog's
    // "Abbrechen" ends it).
    const JobHoldScope hold(job_hold_of(JOB_TABLET, doc));
    // Leaves before anything is changed: flags, mapping and channel stay as they were.
    if (!hold.held()) return 0;
    tablet_busy(1);
    CalibrationPrompt shared{0, STR_FIRST_PROMPT};
    // Modeless, because this function has to go on polling the tablet while the dialog can still
    // be cancelled.
    WINDOW dlg = xvt_dlg_create_res(WD_MODELESS, DLG_CALIBRATE, EM_ALL, calibrate_cb, reinterpret_cast<long>(&shared));
    xvt_app_process_pending_events();
    if (doc && doc->window) xvt_win_set_cursor(win_of(doc), CURSOR_ARROW);
    // Nothing may use the old mapping while a new one is being made, and a cancelled calibration
    // leaves both flags at 0.
    tablet_record().flags.mapping_valid = tablet_record().flags.in_use = 0;
    int32_t px[3] = {0, 0, 0}, py[3] = {0, 0, 0};
    int i = 0;
    // i is the point being asked for and can go back; round counts the passes and tells whether a
    // button may still be down from the one before.
    for (int round = 0; i < 3 && !shared.cancel; ++round) {
        shared.prompt = STR_FIRST_PROMPT + i;
        EVENT ev{};
        ev.type = E_USER;
        ev.v.user.id = CAL_SHOW_PROMPT;
        if (dlg) xvt_win_dispatch_event(dlg, &ev);
        // Waits until the last button is let go, or a poll fails. Otherwise one long press would
        // be taken for several points.
        if (round > 0) {
            do xvt_app_process_pending_events();
            while (!shared.cancel && poll() && tablet_record().state.button != 0);
        }
        while (!shared.cancel) {
            xvt_app_process_pending_events();
            // Checked again right after the events, as a poll can block for several time-outs
            // before the loop gets round to the flag.
            if (shared.cancel) break;
            if (poll() && tablet_record().state.button != 0) break;
        }
        if (shared.cancel) break;
        // Buttons 1 and 33 take the point and 16 goes back to the one before, staying at 0 on the
        // first. With other buttons the same prompt is simply shown again.
        const int32_t b = tablet_record().state.button;
        if (b == TABLET_BTN_PRIMARY || b == TABLET_BTN_PRIMARY_5) {
            tablet_sound(TABLET_SOUND_INIT);
            px[i] = tablet_record().state.x;
            py[i] = tablet_record().state.y;
            ++i;
        } else if (b == TABLET_BTN_SELECT) {
            tablet_sound(TABLET_SOUND_ESCAPE);
            i = i > 0 ? i - 1 : 0;
        }
    }
    tablet_busy(0);
    // The dialog may already have been destroyed while its events ran.
    if (dlg && xvt_vobj_is_valid(dlg)) xvt_vobj_destroy(dlg);
    xvt_app_process_pending_events();
    if (doc) doc->full_repaint = 1;
    int16_t result = 0;
    if (!shared.cancel) {
        tablet_calibration_mapping(px, py, tablet_record().state.mm_per_count);
        // Without a count size the mapping would put every position on the origin, so it is not
        // declared valid.
        if (tablet_record().state.mm_per_count != 0) {
            tablet_record().flags.mapping_valid = tablet_record().flags.in_use = 1;
            result = 1;
        }
    }
    // The origin is set last because the calibration leaves it alone. On cancel or failure the
    // tablet opened for this is closed again.
    if (result)
        origin_from(obj);
    else
        tablet_close(doc);
    return result;
}

// ---------------------------------------------------------------- crosshair, cells, switching

void tablet_crosshair(DocContext* doc, int remove)
{
    if (!doc || !doc->window) return;
    WINDOW win = win_of(doc);
    const RCT& view = doc->view.client_rect;
    const PNT at{doc->pointer_v, doc->pointer_h};
    // At an unchanged position the XOR lines would merely be removed and drawn again, which shows
    // as flicker.
    if (crosshair.visible && !remove && at.v == crosshair.at.v && at.h == crosshair.at.h) return;
    if (!crosshair.visible && remove) return;
    DRAW_CTOOLS saved;
    // Pen, drawing mode and clipping are borrowed here and restored at the end, since other
    // drawing shares the window.
    xvt_dwin_get_draw_ctools(win, &saved);
    RCT old_clip{};
    const bool clipped = xvt_dwin_get_clip(win, &old_clip);
    xvt_dwin_set_clip(win, &view);
    CPEN pen{1, PAT_SOLID, P_SOLID, COLOR_MAGENTA};
    xvt_dwin_set_cpen(win, &pen);
    xvt_dwin_set_draw_mode(win, M_XOR);
    auto draw = [&](PNT p) {
        PNT a{view.top, p.h}, b{view.bottom, p.h};
        xvt_dwin_draw_set_pos(win, a);
        xvt_dwin_draw_line(win, b);
        PNT c{p.v, view.left}, d{p.v, view.right};
        xvt_dwin_draw_set_pos(win, c);
        xvt_dwin_draw_line(win, d);
    };
    // Drawing the same lines a second time in XOR mode brings back what was underneath, so the old
    // cross goes before a new one is drawn.
    if (crosshair.visible) draw(crosshair.at);
    if (remove) {
        crosshair.visible = false;
    } else {
        crosshair.visible = true;
        // Kept inside the view, where the last pixel is right - 1: with a view from 0 to 800, a
        // pointer at 900 draws its line at 799.
        crosshair.at.h = short(std::clamp<int>(at.h, view.left, view.right - 1));
        crosshair.at.v = short(std::clamp<int>(at.v, view.top, view.bottom - 1));
        draw(crosshair.at);
    }
    xvt_dwin_set_clip(win, clipped ? &old_clip : nullptr);
    xvt_dwin_set_draw_ctools(win, &saved);
}

void digi_tablet_cells()
{
    // A missing tablet type comes first and empties the cell, even if the tablet is marked as in
    // use.
    doc_set_tablet_cell(!tablet_record().settings.configured ? TOOL_EMPTY
                        : tablet_record().flags.in_use       ? DIGI_CELL_TABLET_OFF
                                                             : DIGI_CELL_TABLET_ON);
}

void tablet_switch(DocContext* doc, int on)
{
    if (!doc) return;
    // Control brings up the setup dialog even when a mapping already exists. Switching on without
    // a valid mapping does the same.
    bool force = doc->control_down != 0;
    if (!on)
        tablet_crosshair(doc, 1);
    else if (!tablet_record().flags.mapping_valid)
        force = true;
    if (force) {
        tablet_setup(doc);
        // The dialog has the last word: choosing "none" there leaves the tablet off although it
        // was to be switched on.
        on = tablet_record().flags.in_use;
    }
    tablet_record().flags.in_use = int16_t(on ? 1 : 0);
    digi_tablet_cells();
    if (doc->window) doc_draw_strip(doc);
}

int tablet_in_use()
{
    return tablet_record().flags.in_use;
}

void tablet_set_in_use(int on)
{
    // Changes the flag alone. A running tablet_digitize sees it at its next test and does the
    // clearing up itself.
    tablet_record().flags.in_use = int16_t(on ? 1 : 0);
}

// ---------------------------------------------------------------- digitizing

void tablet_digitize(DocContext* doc)
{
    if (!doc) return;
    ++tablet_record().mapping.nesting;
    // A cancelled calibration leaves in_use at 0, so the loop below is not entered and the
    // function goes straight to its clearing up.
    if (!tablet_record().flags.mapping_valid) tablet_calibrate(doc);
    // A template keeps its scale and rotation and just moves its origin to the selected object,
    // while the standard fit is worked out anew for the view now visible.
    if (tablet_record().flags.template_mode)
        origin_from(doc->current_object);
    else if (tablet_record().flags.in_use)
        tablet_std_mapping(doc);
    tablet_busy(1);
    // Starts from the current values, so a button already held on entry is not taken for a new
    // press.
    LoopState s{tablet_record().state.x,
                tablet_record().state.y,
                tablet_record().state.button,
                tablet_record().state.button != 0,
                0,
                false,
                {}};
    for (unsigned pass = 0; tablet_record().flags.in_use; ++pass) {
        // Events are handled on the first pass and then on every twentieth, so that polling is not
        // slowed down by them.
        if (pass % 20 == 0) xvt_app_process_pending_events();
        // Asked in each pass and before doc is used, because step also runs commands and events
        // that can close the window.
        if (!alive(doc)) {
            // The window went while its events ran: no editor is left to
            // keep the tablet open.
            --tablet_record().mapping.nesting;
            // The window is gone, so the crosshair is just forgotten; there is nothing left to
            // remove it from.
            crosshair.visible = false;
            tablet_close(nullptr);
            tablet_busy(0);
            return;
        }
        // The events above may have switched the tablet off.
        if (!tablet_record().flags.in_use) break;
        poll();
        // A failed poll keeps the old values and so ends up here too, without a separate test.
        if (tablet_record().state.x == s.x && tablet_record().state.y == s.y &&
            tablet_record().state.button == s.button)
            continue;
        step(doc, s);
        // Has to wait until step is done, because step compares with the previous poll and reports
        // the released button from it.
        s.x = tablet_record().state.x;
        s.y = tablet_record().state.y;
        s.button = tablet_record().state.button;
        s.pressed = s.button != 0;
    }
    doc->tablet_button = 0;
    --tablet_record().mapping.nesting;
    tablet_crosshair(doc, 1);
    // A point editor window keeps its tablet open for the next time the loop is entered; for other
    // windows it is closed here.
    if (!(doc->kind & WINKIND_POINT_EDIT)) tablet_close(doc);
    tablet_busy(0);
}
