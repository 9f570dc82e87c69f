// Message boxes, information windows, questions, and the helpers every
// dialog shares: reopening where the user left it, placing windows, and
// reading and writing numbers in fields.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The shared text into which callers load a string before a message box
// (at most 254 characters).
extern char g_msg_text[256];

// Modal dialogs that end with OK or cancel. dlg_run_modal runs dialog
// resource rid with its handler and data (the window's app data) and
// answers 1 when the handler ended it with OK, 0 when it was cancelled,
// closed any other way or could not be made. In the handler, dlg_end_ok
// ends the dialog with OK and dlg_end_cancel without; a handler that
// closes its dialog its own way calls dlg_mark_ok first. Runs nest (a
// dialog opened from a dialog): the answer goes to the innermost run.
int dlg_run_modal(int rid, EVENT_HANDLER handler, long data);
void dlg_end_ok(WINDOW dlg);
void dlg_end_cancel(WINDOW dlg);
void dlg_mark_ok();

// The modal message box (9053), text formatted into 255 characters at most
// (a longer one is cut). The format is the program's own; outside text
// goes in as a value.
void dlg_message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The message box with string resource id, shown as it stands; "# id" when
// the string does not exist.
void dlg_message_res(int id);
// The program's one report that memory ran out: string 2001 ("Nicht genug
// Speicher!") in the message box. Every module's failed allocation that the
// user is told of ends here; the caller then abandons what it was doing (or
// goes on without what it could not have).
void dlg_no_memory();
// The text of string resource id with its first "%s" or "%d" replaced by
// value as text (the resource never serves as a format: a language pack
// cannot make it read arguments) and "%%" as "%"; cut to size. "# id" when
// the string does not exist.
void dlg_res_fill(int id, const char* value, char* buf, int size);
// The same with several values: the n-th "%s" or "%d" of the string takes
// values[n] (count of them; later ones stay empty).
void dlg_res_fill_values(int id, const char* const* values, int count, char* buf, int size);
// The message box with that text.
void dlg_message_res_value(int id, const char* value);
// A value a dialog refuses: the message box says why (string resource id
// with its "%s" taken by the values in turn, or the text), then field ctl
// takes the keyboard with its text selected. false, as an OK that is
// refused answers.
bool dlg_refuse(WINDOW dlg, int ctl, int id, const char* value1 = nullptr, const char* value2 = nullptr);
bool dlg_refuse_text(WINDOW dlg, int ctl, const char* why);
// The refusal of a number outside lo .. hi (in the unit the field shows).
bool dlg_refuse_range(WINDOW dlg, int ctl, double lo, double hi);
// The reasons dialogs give (string resources).
enum : int {
    DLG_WHY_ABOVE_ZERO = 2370,  // "Bitte einen Wert größer als 0 eingeben."
    DLG_WHY_RANGE = 2371,       // "Bitte einen Wert von %s bis %s eingeben."
    DLG_WHY_AT_LEAST = 2372,    // "Bitte einen Wert ab %s eingeben."
    DLG_WHY_AT_MOST = 2373,     // "Bitte einen Wert bis %s eingeben."
    DLG_WHY_NO_FOLDER = 2375,   // "Das Verzeichnis %s gibt es nicht."
    DLG_WHY_NO_NAME = 2376,     // "Bitte einen Namen eingeben."
};
// A limit as the reasons show it: up to three decimals, without trailing
// zeros ("0.5", "1000").
std::string dlg_limit_text(double v);
// What a reader lost from a damaged file, listed from its own strings
// ("35 Objekte, 62 Zeichen von Texten") for dlg_message_damaged.
class DamageList {
  public:
    // The string with its "%d" replaced by n, when n is not 0.
    void count(int id, long n);
    // The string, when lost.
    void part(int id, bool lost);
    bool empty() const { return text_.empty(); }
    const char* text() const { return text_.c_str(); }

  private:
    std::string text_;
};
// The one report of a damaged file that was read as far as it could be
// (string 4130): its path and what it lost.
void dlg_message_damaged(const char* path, const DamageList& lost);
// The modeless information window (8999) with a text (at most 127
// characters) or a string resource (1 .. 32766; 0 or less: empty).
// Null when it cannot be created.
WINDOW dlg_info_open(const char* text);
WINDOW dlg_info_open(int id);
void dlg_info_close(WINDOW win);
// The toolkit's question with up to three buttons (a null or empty text
// leaves a button out): 0 for the first, 1 for the second, 2 for the third.
// Return chooses the first; Escape and the close box the last given, the
// one that changes nothing ("Abbrechen", "Nein"). Its text holds at most
// DLG_ASK_TEXT_MAX characters; the rest is cut.
constexpr size_t DLG_ASK_TEXT_MAX = 255;
int dlg_ask(const char* b1, const char* b2, const char* b3, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
// The same where another button changes nothing: Escape and the close box
// choose cancel (0 to 2; the last given when that button is left out).
int dlg_ask_cancel(int cancel, const char* b1, const char* b2, const char* b3, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
// Yes or no (142): 1 for "Ja". With yes_default 0 the default button says
// "Nein". Escape and the close box answer "Nein" either way.
int dlg_yes_no(int16_t yes_default, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The same in dialog rid, laid out as 142 (the text 4, the buttons 1 "Ja"
// and 2 "Nein"): a program with resources of its own asks in its words.
int dlg_yes_no_res(int rid, int16_t yes_default, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// The question of a failed transfer to the plotter: 1 for "Unterbrechen".
// Return, Escape and the close box carry on ("Weitermachen").
int dlg_ask_interrupt_transfer();
// The toolkit's error box.
void dlg_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// String resource id into buf (at most 254 characters; empty when missing).
// Both answer 1.
int sys_load_string(int id, char* buf);
int sys_load_string_n(int id, char* buf, int size);
// The string resource id as it is kept (at most 255 characters; empty
// when missing).
std::string sys_load_text(int id);

// The window that holds a control, the window itself otherwise.
WINDOW sys_top_window(WINDOW win);
// Brings the top window of win to the front with the focus: 0, or -1.
// Then calls the slot below with the top window.
int sys_activate_window(WINDOW win);
// What follows a window brought to the front: the menu fills this slot when
// it starts (its Window menu ticks the window's entry) and empties it when
// it ends. Empty: nothing follows.
typedef int (*SysWindowActivated)(WINDOW win);
void sys_set_window_activated(SysWindowActivated hook);

// Stops a dialog's timer when one runs and forgets it (XVT_TIMER_ERROR).
void dlg_timer_stop(long* timer);

// Dialog positions (settings section "DialogPos", keys "<rid>_x" and
// "<rid>_y"): restore moves the window to the stored place, clipped to the
// screen, when both values are above 0; save stores the outer rectangle's
// left and top.
void dlg_restore_pos(WINDOW win, int rid);
void dlg_save_pos(WINDOW win, int rid);
// Places win inside other, keeping its size: mode 1 centred 5 pixels below
// the top, 5 centred 5 pixels above the bottom, 8 centred.
void dlg_place_window(WINDOW win, WINDOW other, int mode);

// Numbers in dialog fields (decimal comma accepted).
int dlg_get_int(WINDOW dlg, int ctl);
double dlg_get_double(WINDOW dlg, int ctl);
double dlg_get_ctl_double(WINDOW ctl);
void dlg_set_int(WINDOW dlg, int ctl, int value);        // "%5d"
void dlg_set_double(WINDOW dlg, int ctl, double value);  // "%7.3f"
// A length in millimetres shown in the document's unit (mm times factor,
// "%7.3f"), and read back in millimetres (0 with a factor of 0).
void dlg_set_length(WINDOW dlg, int ctl, double mm, double factor);
double dlg_get_length(WINDOW dlg, int ctl, double factor);
// The same, for a field that was written with the value kept: while the
// field still shows that value, kept comes back whole (the field shows
// only three decimals), otherwise what the field says now.
double dlg_get_double_kept(WINDOW dlg, int ctl, double kept);
double dlg_get_length_kept(WINDOW dlg, int ctl, double factor, double kept_mm);
// 1 for the create event and when field ctl has just lost the focus.
int dlg_edit_done_event(const EVENT* ev, int ctl);
// Selects the first entry that equals text (exact) or does not sort below
// it (otherwise), without case; copies the entry into text (size bytes)
// and returns its index, or -1.
int dlg_list_select_text(WINDOW list, char* text, int size, int exact);

// Items of dialogs by number.
void dlg_enable_item(WINDOW dlg, int item, int flag);
void dlg_show_item(WINDOW dlg, int item, int flag);
// Three decimals and a point, "0." when nothing survives the rounding.
void dlg_set_item_double(WINDOW dlg, int item, double value);
double dlg_get_item_double(WINDOW dlg, int item);
void dlg_set_item_int(WINDOW dlg, int item, int value);
void dlg_set_item_long(WINDOW dlg, int item, long value);
int dlg_get_item_int(WINDOW dlg, int item);
long dlg_get_item_long(WINDOW dlg, int item);
