// Message boxes, information windows, questions and the dialog helpers.
#include "core/dlg.h"

#include "core/ini.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

// Shows messages and questions in toolkit dialogs, moves numbers and text between dialog fields
// and C++ values, and places, activates and remembers windows. A box's text is built in a local
// buffer, from a printf format or a string resource, and its address travels as the dialog's app
// data to a handler that puts it into a control at E_CREATE. Modal boxes return only once closed,
// so such buffers outlive them; the modeless information window must drop its pointer at creation.
// State shared between calls is the chain of modal runs, the yes/no default, two text buffers and
// the activation hook.
char g_msg_text[256];

namespace {
// The modal runs under way, innermost first; each lives on its runner's stack.
struct ModalRun {
    // Starts at 0 and is set only by dlg_mark_ok, so a dialog that is closed another way or never
    // created counts as cancelled.
    int ok;
    ModalRun* outer;
};
ModalRun* g_modal_run = nullptr;
}  // namespace

// Links a record on this stack frame into the chain, blocks in the toolkit until the dialog is
// gone, then unlinks it and reads the answer. If dialog A opens dialog B, B's record is innermost
// until B closes; then A's is again, so OK in B never marks A.
int dlg_run_modal(int rid, EVENT_HANDLER handler, long data)
{
    ModalRun run{0, g_modal_run};
    g_modal_run = &run;
    xvt_dlg_create_res(WD_MODAL, rid, EM_ALL, handler, data);
    // Must run before the return: run dies with this frame, and g_modal_run would otherwise point
    // into dead stack.
    g_modal_run = run.outer;
    return run.ok;
}

void dlg_mark_ok()
{
    // Without a run under way this does nothing. The message and yes/no boxes here add no record
    // of their own, so a mark made from their handlers would land on the surrounding dialog's run.
    if (g_modal_run) g_modal_run->ok = 1;
}

void dlg_end_ok(WINDOW dlg)
{
    // Marked while the run is still linked; once the dialog is gone, dlg_run_modal may unlink the
    // record and the mark would miss it.
    dlg_mark_ok();
    xvt_vobj_destroy(dlg);
}

void dlg_end_cancel(WINDOW dlg)
{
    xvt_vobj_destroy(dlg);
}

namespace {

constexpr int DLG_MESSAGE = 9053;
constexpr int DLG_INFO = 8999;
constexpr int DLG_YES_NO = 142;
constexpr int STR_NO_MEMORY = 2001;  // "Nicht genug Speicher!"
constexpr int STR_FILE_DAMAGED = 4130;  // "Die Datei %s ist beschädigt ... Es fehlen: %s"
constexpr int MSG_TEXT_CTL = 5;
constexpr int INFO_TEXT_CTL = 1;
constexpr int YN_TEXT_CTL = 4;

// The yes-is-default choice of the running yes/no box.
int16_t s_yes_default;
// Shared text of the item helpers.
char g_item_text[255];

// Shared end of the variadic functions here. buf must hold at least one byte; a null format or a
// formatting error yields an empty text, so callers can show the buffer without a check.
void vformat(char* buf, size_t size, const char* fmt, va_list ap)
{
    if (!fmt) {
        buf[0] = 0;
        return;
    }
    // vsnprintf cuts what does not fit; the text never runs past the buffer.
    if (vsnprintf(buf, size, fmt, ap) < 0) buf[0] = 0;
}

// Formats the calling function's own arguments after fmt into the array buf.
#define FORMAT_OWN_ARGS(buf, fmt)                                                                                      \
    do {                                                                                                               \
        va_list own_args;                                                                                              \
        va_start(own_args, fmt);                                                                                       \
        vformat(buf, sizeof buf, fmt, own_args);                                                                       \
        va_end(own_args);                                                                                              \
    } while (0)

void set_ctl_text(WINDOW dlg, int ctl, const char* text)
{
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, ctl), text);
}

// Handler of box 9053. The app data is the address of the caller's text, which stays valid because
// show_message does not return before the box closes.
long message_cb(WINDOW win, EVENT* ev)
{
    switch (ev->type) {
    case E_CREATE:
        set_ctl_text(win, MSG_TEXT_CTL, reinterpret_cast<const char*>(xvt_vobj_get_data(win)));
        dlg_restore_pos(win, DLG_MESSAGE);
        break;
    case E_CONTROL:
        if (ev->v.ctl.id == 1) {
            // The position is read from the live window, so it is saved before the destroy.
            dlg_save_pos(win, DLG_MESSAGE);
            xvt_vobj_destroy(win);
        }
        break;
    default:
        break;  // the close box does not close it: only OK does
    }
    return 0;
}

void show_message(const char* text)
{
    // The attribute is global to the application, so it is set for this one box and cleared as
    // soon as the box closes; later dialogs are then created without it.
    xvt_vobj_set_attr(NULL_WIN, ATTR_APP_MODAL_BOX, 1);
    xvt_dlg_create_res(WD_MODAL, DLG_MESSAGE, EM_ALL, message_cb, reinterpret_cast<long>(text));
    xvt_vobj_set_attr(NULL_WIN, ATTR_APP_MODAL_BOX, 0);
}

long info_cb(WINDOW win, EVENT* ev)
{
    if (ev->type == E_CREATE) {
        const char* text = reinterpret_cast<const char*>(xvt_vobj_get_data(win));
        // An empty text leaves the control with whatever the dialog resource gave it.
        if (text && *text) set_ctl_text(win, INFO_TEXT_CTL, text);
        xvt_vobj_set_data(win, 0);  // the text was the caller's, for the create event only
    }
    return 0;
}

// Lives on the asking function's stack during the modal run and carries the question in and the
// answer out. It is zeroed at creation, and yes_no_in counts an answer other than 'Y' as no.
struct YesNo {
    char text[256];
    char answer;  // 'Y' or 'N' once a button was pressed
};

// Button 1 keeps its place as the default, so a default of no is made by swapping the titles of
// buttons 1 and 2 and reading the clicks the other way round. The app data is dereferenced on each
// event, so a caller must pass a valid YesNo.
long yes_no_cb(WINDOW win, EVENT* ev)
{
    YesNo* yn = reinterpret_cast<YesNo*>(xvt_vobj_get_data(win));
    const char* text = yn->text;
    switch (ev->type) {
    case E_CREATE:
        set_ctl_text(win, YN_TEXT_CTL, text);
        if (!s_yes_default) {
            char t1[20], t2[20];
            WINDOW b1 = xvt_win_get_ctl(win, 1), b2 = xvt_win_get_ctl(win, 2);
            if (xvt_vobj_get_title(b1, t1, sizeof t1) && xvt_vobj_get_title(b2, t2, sizeof t2)) {
                xvt_vobj_set_title(b1, t2);
                xvt_vobj_set_title(b2, t1);
            }
        }
        // Escape and the close box answer "Nein", wherever it stands.
        xvt_dlg_set_cancel_button(win, s_yes_default ? 2 : 1);
        break;
    case E_CONTROL:
        if (ev->v.ctl.id == 1 || ev->v.ctl.id == 2) {
            bool first = ev->v.ctl.id == 1;
            // With s_yes_default 0, button 1 carries the "no" title: a click on it gives first =
            // true, yes = false and the answer 'N'. With s_yes_default 1 the same click gives 'Y'.
            bool yes = s_yes_default ? first : !first;
            yn->answer = yes ? 'Y' : 'N';
            xvt_vobj_destroy(win);
        }
        break;
    default:
        break;
    }
    return 0;
}

// Both buffers need 16 bytes: the longest int takes 11 characters, plus two for the suffix and one
// for the terminator. Dialog 9053 gives "9053_x" and "9053_y". Changing the form orphans the
// positions users have stored.
void pos_keys(int rid, char* kx, char* ky)
{
    snprintf(kx, 16, "%d_x", rid);
    snprintf(ky, 16, "%d_y", rid);
}

RCT screen_rect()
{
    RCT r{};
    xvt_vobj_get_outer_rect(reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WINDOW)), &r);
    return r;
}

std::string ctl_text(WINDOW dlg, int ctl, size_t limit)
{
    char buf[513];
    // The room passed on is limit characters plus the terminator, but never more than buf has, so
    // a limit above 512 acts as 512.
    if (!xvt_vobj_get_title(xvt_win_get_ctl(dlg, ctl), buf, (long)std::min(sizeof buf, limit + 1))) return "";
    return buf;
}

std::string ctl_text_direct(WINDOW ctl, size_t limit)
{
    char buf[513];
    if (!xvt_vobj_get_title(ctl, buf, (long)std::min(sizeof buf, limit + 1))) return "";
    return buf;
}

// Takes the number at the start of the text and ignores what follows: "1,5" gives 1.5 and "12 mm"
// gives 12. Text without a leading number gives 0.0, so callers cannot tell an empty field from a
// typed zero.
double parse_double(std::string s)
{
    std::replace(s.begin(), s.end(), ',', '.');
    const char* p = s.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    double v = strtod(p, &end);
    // Words like "inf" or "nan" are no numbers a user means.
    if (end == p || !std::isfinite(v)) return 0.0;
    return v;
}

}  // namespace

// ------------------------------------------------------------ message boxes

void dlg_message(const char* fmt, ...)
{
    char text[256];
    // The formatting is a macro because va_start works only inside the variadic function itself.
    // The buffer must be a true array, since the macro takes its size with sizeof.
    FORMAT_OWN_ARGS(text, fmt);
    show_message(text);
}

void dlg_message_res(int id)
{
    char text[256];
    if (!xvt_res_get_str(id, text, 255)) snprintf(text, sizeof text, "# %i", id);
    show_message(text);  // as it stands: a percent sign is no placeholder
}

void DamageList::count(int id, long n)
{
    // A zero count adds nothing, so empty() still tells whether anything was lost.
    if (n == 0) return;
    char text[256];
    dlg_res_fill(id, std::to_string(n).c_str(), text, sizeof text);
    // The separator goes in front of later entries only, so the list neither starts nor ends with
    // a comma.
    text_ += (text_.empty() ? "" : ", ") + std::string(text);
}

void DamageList::part(int id, bool lost)
{
    if (!lost) return;
    char text[256];
    if (!xvt_res_get_str(id, text, sizeof text)) snprintf(text, sizeof text, "# %i", id);
    text_ += (text_.empty() ? "" : ", ") + std::string(text);
}

void dlg_message_damaged(const char* path, const DamageList& lost)
{
    // The order is fixed by the resource text: its first placeholder takes the path, its second
    // the list of losses.
    const char* values[2] = {path ? path : "", lost.text()};
    char text[256];
    dlg_res_fill_values(STR_FILE_DAMAGED, values, 2, text, sizeof text);
    show_message(text);
}

void dlg_no_memory()
{
    char text[256];
    // The literal stands in when the resource cannot be read, so the user still gets a message.
    if (!xvt_res_get_str(STR_NO_MEMORY, text, 255)) snprintf(text, sizeof text, "%s", "Nicht genug Speicher!");
    show_message(text);
}

// The length of a conversion a resource text may hold for a value ("%s",
// "%d", "%i", "%u", with length modifiers as in "%ld"); 0 for none.
static int conversion_length(const char* p)
{
    int n = 1;
    while (p[n] == 'l' || p[n] == 'h') ++n;
    // n counts the percent sign and the length modifiers, and the bound allows two modifiers at
    // most. "%s" gives 2, "%ld" gives 3 and "%lld" gives 4, while a form with a width such as
    // "%5d" gives 0 and stays plain text.
    return (p[n] == 's' || p[n] == 'd' || p[n] == 'i' || p[n] == 'u') && n <= 3 ? n + 1 : 0;
}

// Copies the resource text character by character and puts in the values itself. Values are
// appended as they are and not scanned again, so a percent sign inside a path stays a percent
// sign. A null value counts as empty, and a missing string 2371 shows as "# 2371".
void dlg_res_fill_values(int id, const char* const* values, int count, char* buf, int size)
{
    if (!buf || size <= 0) return;
    char text[256];
    if (!xvt_res_get_str(id, text, sizeof text)) snprintf(text, sizeof text, "# %i", id);
    std::string out;
    int used = 0;
    for (const char* p = text; *p; ++p) {
        // Tested before the placeholders, so in "%%s" the pair becomes one percent sign and the
        // "s" remains a letter.
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (p[0] == '%' && used < count && conversion_length(p) > 0) {
            const char* value = values ? values[used] : nullptr;
            out += value ? value : "";
            ++used;
            // One less than the conversion's length, because the loop's own ++p steps over its
            // last character.
            p += conversion_length(p) - 1;
        } else {
            out += *p;
        }
    }
    snprintf(buf, (size_t)size, "%s", out.c_str());
}

void dlg_res_fill(int id, const char* value, char* buf, int size)
{
    dlg_res_fill_values(id, &value, 1, buf, size);
}

void dlg_message_res_value(int id, const char* value)
{
    char text[256];
    dlg_res_fill(id, value, text, sizeof text);
    show_message(text);
}

bool dlg_refuse_text(WINDOW dlg, int ctl, const char* why)
{
    // Passed as a value, not as the format, since the reason may contain percent signs from user
    // input. The box closes before the focus is set, so the field has the keyboard when the user
    // is back in the dialog.
    dlg_message("%s", why ? why : "");
    if (WINDOW c = xvt_win_get_ctl(dlg, ctl)) {
        xvt_scr_set_focus_vobj(c);
        // The end position is a large number rather than the text's length, which selects the
        // whole of any text up to that size.
        xvt_ctl_set_text_sel(c, 0, 32767);
    }
    return false;
}

bool dlg_refuse(WINDOW dlg, int ctl, int id, const char* value1, const char* value2)
{
    // Two values are handed over in every case, so a placeholder without a value from the caller
    // becomes empty instead of showing as "%s".
    const char* values[2] = {value1 ? value1 : "", value2 ? value2 : ""};
    char text[256];
    dlg_res_fill_values(id, values, 2, text, sizeof text);
    return dlg_refuse_text(dlg, ctl, text);
}

bool dlg_refuse_range(WINDOW dlg, int ctl, double lo, double hi)
{
    // The temporary strings live until the end of this full expression, so their c_str pointers
    // hold throughout the call.
    return dlg_refuse(dlg, ctl, DLG_WHY_RANGE, dlg_limit_text(lo).c_str(), dlg_limit_text(hi).c_str());
}

std::string dlg_limit_text(double v)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    // Drops zeros from the end and stops once the point is gone, so zeros of the whole part
    // survive: 0.5 goes from "0.500" to "0.5", and 1000 from "1000.000" to "1000".
    while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
        const bool point = s.back() == '.';
        s.pop_back();
        if (point) break;
    }
    // A tiny negative limit such as -0.0001 prints as "-0.000" and is trimmed to "-0"; it is shown
    // without the sign.
    return s == "-0" ? "0" : s;
}

WINDOW dlg_info_open(const char* text)
{
    char buf[128] = "";
    if (text) snprintf(buf, sizeof buf, "%s", text);
    // The window outlives buf, which is gone once this returns. That works only because info_cb
    // uses the text during creation and then clears the app data.
    return xvt_dlg_create_res(WD_MODELESS, DLG_INFO, EM_ALL, info_cb, reinterpret_cast<long>(buf));
}

WINDOW dlg_info_open(int id)
{
    char buf[128] = "";
    if (id > 0) xvt_res_get_str(id, buf, sizeof buf);
    return xvt_dlg_create_res(WD_MODELESS, DLG_INFO, EM_ALL, info_cb, reinterpret_cast<long>(buf));
}

void dlg_info_close(WINDOW win)
{
    if (!win) return;
    xvt_vobj_destroy(win);
    // Lets the events waiting after the close be handled now, before a caller goes on with long
    // work.
    xvt_app_process_pending_events();
}

namespace {
// The question with the text, Escape and the close box answering cancel
// (0 to 2).
int ask_text(int cancel, const char* b1, const char* b2, const char* b3, const char* text)
{
    auto button = [](const char* b) { return b && *b ? b : nullptr; };
    // Translates the button index into the toolkit's response: 2 is RESP_3, 1 is RESP_2 and other
    // values are the default button. The return line below maps back the same way, with the
    // default as 0.
    const ASK_RESPONSE escape = cancel == 2 ? RESP_3 : cancel == 1 ? RESP_2 : RESP_DEFAULT;
    ASK_RESPONSE r = xvt_dm_post_ask_cancel(escape, button(b1), button(b2), button(b3), "%s", text);
    return r == RESP_2 ? 1 : r == RESP_3 ? 2 : 0;
}

// The last button given (0 to 2).
int last_button(const char* b2, const char* b3)
{
    // Looks from the third button backwards: with "Ja", "Nein" and null the answer is 1, with one
    // button it is 0.
    return b3 && *b3 ? 2 : b2 && *b2 ? 1 : 0;
}
}  // namespace

int dlg_ask(const char* b1, const char* b2, const char* b3, const char* fmt, ...)
{
    char text[DLG_ASK_TEXT_MAX + 1];
    FORMAT_OWN_ARGS(text, fmt);
    return ask_text(last_button(b2, b3), b1, b2, b3, text);
}

int dlg_ask_cancel(int cancel, const char* b1, const char* b2, const char* b3, const char* fmt, ...)
{
    char text[DLG_ASK_TEXT_MAX + 1];
    FORMAT_OWN_ARGS(text, fmt);
    return ask_text(cancel, b1, b2, b3, text);
}

namespace {
int yes_no_in(int rid, int16_t yes_default, YesNo& yn)
{
    // Has to be set before the dialog is created, because yes_no_cb reads it already at E_CREATE.
    s_yes_default = yes_default;
    xvt_dlg_create_res(WD_MODAL, rid, EM_ALL, yes_no_cb, reinterpret_cast<long>(&yn));
    return yn.answer == 'Y' ? 1 : 0;
}
}  // namespace

int dlg_yes_no(int16_t yes_default, const char* fmt, ...)
{
    YesNo yn{};
    FORMAT_OWN_ARGS(yn.text, fmt);
    return yes_no_in(DLG_YES_NO, yes_default, yn);
}

int dlg_yes_no_res(int rid, int16_t yes_default, const char* fmt, ...)
{
    YesNo yn{};
    FORMAT_OWN_ARGS(yn.text, fmt);
    return yes_no_in(rid, yes_default, yn);
}

int dlg_ask_interrupt_transfer()
{
    char go_on[256], stop[256];
    sys_load_string(2118, go_on);
    sys_load_string(2117, stop);
    sys_load_string(2026, g_msg_text);
    // Escape and the close box carry on, as Return does: only "Unterbrechen"
    // gives the transfer up.
    int r = dlg_ask_cancel(0, go_on, stop, nullptr, "%s", g_msg_text);
    xvt_app_process_pending_events();
    // Only the second button gives 1; other answers count as carrying on.
    return r == 1 ? 1 : 0;
}

void dlg_error(const char* fmt, ...)
{
    char text[256];
    FORMAT_OWN_ARGS(text, fmt);
    xvt_dm_post_error("%s", text);
}

int sys_load_string(int id, char* buf)
{
    // The buffer size is not known here, so buf must have room for at least 255 bytes.
    return sys_load_string_n(id, buf, 255);
}

int sys_load_string_n(int id, char* buf, int size)
{
    // A failed load empties the buffer. The result is 1 even then, so a caller recognises a
    // missing string only by the empty text.
    if (buf && size > 0 && !xvt_res_get_str(id, buf, size)) buf[0] = 0;
    return 1;
}

std::string sys_load_text(int id)
{
    char buf[256] = "";
    sys_load_string_n(id, buf, sizeof buf);
    return buf;
}

// ------------------------------------------------------------ windows

WINDOW sys_top_window(WINDOW win)
{
    if (!win) return NULL_WIN;
    WIN_TYPE t = xvt_vobj_get_type(win);
    // Control types are tested as one numeric range and the search goes up a single level: a
    // control type outside the range would be treated as a window.
    if (t >= WC_PUSHBUTTON && t <= WC_GROUPBOX) return xvt_vobj_get_parent(win);
    return win;
}

static SysWindowActivated window_activated = nullptr;

void sys_set_window_activated(SysWindowActivated hook)
{
    window_activated = hook;
}

int sys_activate_window(WINDOW win)
{
    WINDOW top = sys_top_window(win);
    if (!top || !xvt_vobj_is_valid(top)) return -1;
    WIN_TYPE t = xvt_vobj_get_type(top);
    // A modal dialog is not raised, only given the focus below. Windows of other types get
    // neither, yet the hook still runs and the result is 0.
    if (t == W_DOC || t == WD_MODELESS) xvt_vobj_raise(top);
    if (t == W_DOC || t == WD_MODAL || t == WD_MODELESS) xvt_scr_set_focus_vobj(top);
    if (window_activated) window_activated(top);
    return 0;
}

void dlg_restore_pos(WINDOW win, int rid)
{
    char kx[16], ky[16];
    pos_keys(rid, kx, ky);
    int x = 0, y = 0;
    ini_read_int("DialogPos", kx, &x, 0);
    ini_read_int("DialogPos", ky, &y, 0);
    // 0 is also the default for a missing key, so a dialog that was never saved stays where the
    // toolkit put it.
    if (x <= 0 || y <= 0) return;
    RCT desk = screen_rect(), r;
    if (!xvt_vobj_get_outer_rect(win, &r)) return;
    int w = r.right - r.left, h = r.bottom - r.top;
    // Pulls the window back when the screen has become smaller: on a screen 1920 wide, a 400 wide
    // dialog stored at x = 1800 opens at 1520.
    x = std::min(x, desk.right - w);
    y = std::min(y, desk.bottom - h);
    RCT moved{(short)y, (short)x, (short)(y + h), (short)(x + w)};
    xvt_vobj_move(win, &moved);
}

void dlg_save_pos(WINDOW win, int rid)
{
    RCT r;
    if (!xvt_vobj_get_outer_rect(win, &r)) return;
    char kx[16], ky[16];
    pos_keys(rid, kx, ky);
    ini_write_int("DialogPos", kx, r.left);
    ini_write_int("DialogPos", ky, r.top);
}

// Works in three coordinate systems: win's client area is translated into that of other, placed
// there, then translated into that of win's parent for the move. PNT and RCT take the vertical
// value first, so keep that order when editing the initialisers.
void dlg_place_window(WINDOW win, WINDOW other, int mode)
{
    RCT own, oth;
    if (!xvt_vobj_get_client_rect(win, &own) || !xvt_vobj_get_client_rect(other, &oth)) return;
    // The window's client rectangle in the other window's client coordinates.
    PNT corners[2] = {{own.top, own.left}, {own.bottom, own.right}};
    xvt_vobj_translate_points(win, other, corners, 2);
    RCT r{corners[0].v, corners[0].h, corners[1].v, corners[1].h};
    int w = r.right - r.left, h = r.bottom - r.top;
    int ow = oth.right - oth.left, oh = oth.bottom - oth.top;
    if (mode == 1 || mode == 5 || mode == 8) {
        int left = (ow - w) / 2;
        // For a window of 300 by 200 in one of 800 by 600, left is 250 and top is 5 in mode 1, 395
        // in mode 5 and 200 in mode 8.
        int top = mode == 1 ? 5 : mode == 5 ? oh - 5 - h : (oh - h) / 2;
        r = RCT{(short)top, (short)left, (short)(top + h), (short)(left + w)};
    } else {
        dlg_message("pw-mode not supported");
    }
    // From the other window's client coordinates into those of win's parent.
    PNT at[2] = {{r.top, r.left}, {r.bottom, r.right}};
    xvt_vobj_translate_points(other, xvt_vobj_get_parent(win), at, 2);
    RCT moved{at[0].v, at[0].h, at[1].v, at[1].h};
    xvt_vobj_move(win, &moved);
}

// ------------------------------------------------------------ values in fields

int dlg_get_int(WINDOW dlg, int ctl)
{
    std::string t = ctl_text(dlg, ctl, 512);
    size_t digit = t.find_first_of("0123456789");
    // The first digit must open the text or follow a blank: "   12" gives 12, while "x5" and "-5"
    // give 0.
    if (digit == std::string::npos || (digit > 0 && t[digit - 1] != ' ')) return 0;
    const char* p = t.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    long v = strtol(p, &end, 10);
    if (end == p) return 0;
    // strtol stops at the limits of long, which may be wider than int, so the value is clamped
    // before the cast.
    return (int)std::clamp<long>(v, INT32_MIN, INT32_MAX);
}

double dlg_get_double(WINDOW dlg, int ctl)
{
    return parse_double(ctl_text(dlg, ctl, 512));
}

double dlg_get_ctl_double(WINDOW ctl)
{
    return parse_double(ctl_text_direct(ctl, 512));
}

void dlg_set_int(WINDOW dlg, int ctl, int value)
{
    char buf[32];
    // Short numbers are padded with blanks on the left, which dlg_get_int skips when reading back.
    snprintf(buf, sizeof buf, "%5d", value);
    set_ctl_text(dlg, ctl, buf);
}

void dlg_set_double(WINDOW dlg, int ctl, double value)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%7.3f", value);
    set_ctl_text(dlg, ctl, buf);
}

void dlg_set_length(WINDOW dlg, int ctl, double mm, double factor)
{
    dlg_set_double(dlg, ctl, mm * factor);
}

double dlg_get_length(WINDOW dlg, int ctl, double factor)
{
    // Undoes dlg_set_length: with a factor of 0.1, 25 mm is shown as 2.500 and read back as 25.
    return factor != 0 ? dlg_get_double(dlg, ctl) / factor : 0.0;
}

namespace {
// The number a field shows for a value dlg_set_double wrote there.
double shown_number(double value)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%7.3f", value);
    return parse_double(buf);
}
}  // namespace

double dlg_get_double_kept(WINDOW dlg, int ctl, double kept)
{
    const double typed = dlg_get_double(dlg, ctl);
    // Exact comparison works because both sides were parsed from text. A kept 12.34567 shows as
    // 12.346; if the field still says so, 12.34567 comes back instead of the rounded number.
    return typed == shown_number(kept) ? kept : typed;
}

double dlg_get_length_kept(WINDOW dlg, int ctl, double factor, double kept_mm)
{
    const double typed = dlg_get_double(dlg, ctl);
    // Compared in the shown unit, before dividing, so an untouched length suffers neither the
    // rounding to three decimals nor the conversion.
    if (typed == shown_number(kept_mm * factor)) return kept_mm;
    return factor != 0 ? typed / factor : 0.0;
}

// Creation counts as a finished edit, so a handler can use one branch for the first fill and for
// later changes.
int dlg_edit_done_event(const EVENT* ev, int ctl)
{
    if (!ev) return 0;
    if (ev->type == E_CREATE) return 1;
    if (ev->type != E_CONTROL || ev->v.ctl.id != ctl) return 0;
    WIN_TYPE t = ev->v.ctl.ci.type;
    // The edit member read below belongs to these control types, so the type is checked first.
    if (t != WC_EDIT && t != WC_LISTEDIT && t != WC_TEXTEDIT) return 0;
    return ev->v.ctl.ci.v.edit.focus_change && !ev->v.ctl.ci.v.edit.active ? 1 : 0;
}

// text is both input and output: it holds the search text and is overwritten with the entry found.
// When nothing matches, text and the list's selection stay as they were.
int dlg_list_select_text(WINDOW list, char* text, int size, int exact)
{
    if (!text || size <= 0) return -1;
    int n = xvt_list_count_all(list);
    size_t len = strnlen(text, size);
    int found = -1;
    char entry[60];
    xvt_list_suspend(list);
    for (int i = 0; i < n && found < 0; ++i) {
        if (!xvt_list_get_elt(list, i, entry, sizeof entry)) continue;
        // The inexact search compares only the first len characters and relies on a sorted list:
        // "Hel" in "Arial", "Helvetica", "Times" stops at index 1. An empty text matches the first
        // entry read.
        bool match = exact ? strcasecmp(entry, text) == 0 : strncasecmp(entry, text, len) >= 0;
        if (match) found = i;
    }
    if (found >= 0) {
        xvt_list_clear_sel(list);
        xvt_list_set_sel(list, found, true);
        snprintf(text, size, "%s", entry);
    }
    xvt_list_resume(list);
    return found;
}

// ------------------------------------------------------------ items by number

void dlg_enable_item(WINDOW dlg, int item, int flag)
{
    xvt_vobj_set_enabled(xvt_win_get_ctl(dlg, item), flag != 0);
}

void dlg_show_item(WINDOW dlg, int item, int flag)
{
    xvt_vobj_set_visible(xvt_win_get_ctl(dlg, item), flag != 0);
}

void dlg_set_item_double(WINDOW dlg, int item, double value)
{
    double mag = std::fabs(value);
    // Below 1e15 the value times 1000 fits a long long; larger, infinite and NaN values go through
    // printf instead.
    if (!std::isfinite(mag) || mag >= 1e15) {
        snprintf(g_item_text, sizeof g_item_text, "%.3f", value);
    } else {
        // Rounds the magnitude to whole thousandths and adds the sign separately: -1.5 becomes
        // 1500 and prints as "-1.500". A value such as -0.0004 rounds to 0 and shows as "0."
        // without a sign.
        long long thousandths = std::llround(mag * 1000.0);
        if (thousandths == 0) {
            snprintf(g_item_text, sizeof g_item_text, "0.");
        } else {
            snprintf(g_item_text, sizeof g_item_text, "%s%lld.%03lld", value < 0 ? "-" : "", thousandths / 1000,
                     thousandths % 1000);
        }
    }
    set_ctl_text(dlg, item, g_item_text);
}

double dlg_get_item_double(WINDOW dlg, int item)
{
    return parse_double(ctl_text(dlg, item, 255));
}

void dlg_set_item_int(WINDOW dlg, int item, int value)
{
    snprintf(g_item_text, sizeof g_item_text, "%d", value);
    set_ctl_text(dlg, item, g_item_text);
}

void dlg_set_item_long(WINDOW dlg, int item, long value)
{
    snprintf(g_item_text, sizeof g_item_text, "%ld", value);
    set_ctl_text(dlg, item, g_item_text);
}

// atoi and atol, without their undefined overflow: out-of-range values
// stop at the type's limits.
long dlg_get_item_long(WINDOW dlg, int item)
{
    // Reads a leading whole number, sign included, and ignores the rest: "-5" gives -5, "12,7"
    // gives 12 and a text without a number 0.
    return strtol(ctl_text(dlg, item, 253).c_str(), nullptr, 10);
}

int dlg_get_item_int(WINDOW dlg, int item)
{
    return (int)std::clamp<long>(dlg_get_item_long(dlg, item), INT32_MIN, INT32_MAX);
}

void dlg_timer_stop(long* timer)
{
    // The handle is reset after this, so stopping the same timer twice does nothing the second
    // time. The variable must hold XVT_TIMER_ERROR before its first use.
    if (*timer != XVT_TIMER_ERROR) xvt_timer_destroy(*timer);
    *timer = XVT_TIMER_ERROR;
}
