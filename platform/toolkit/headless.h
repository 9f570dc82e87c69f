// The headless backend: the toolkit without a display, for tests and batch
// use. Windows draw into memory; a test plays the user: it clicks, types
// and presses keys, fills the answers of message boxes and the steps of
// modal dialogs in advance, advances the clock that drives the timers, and
// reads back what was shown, down to the pixels.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

// Starts the toolkit on the headless backend with a screen of that size,
// and ends it (every window left is destroyed).
void xvt_headless_open(int screen_width = 1920, int screen_height = 1080);
void xvt_headless_close();
// The screen's resolution in pixels per inch (96 by 96 when opened).
void xvt_headless_set_resolution(int hres, int vres);

// The user. Each call runs the events that follow before it returns.
void xvt_headless_click(WINDOW ctl);
void xvt_headless_click_id(WINDOW win, int ctl_id);
// Types a control's whole new text (Windows-1252).
void xvt_headless_type(WINDOW ctl, const char* text);
void xvt_headless_type_id(WINDOW win, int ctl_id, const char* text);
void xvt_headless_key(WINDOW win, int key, bool shift = false, bool control = false);
void xvt_headless_focus(WINDOW win);
// Picks a colour in a colour picker (WC_COLORPICKER).
void xvt_headless_pick_color(WINDOW ctl, COLOR color);
void xvt_headless_select(WINDOW ctl, int index, bool dbl_click = false);
// Mouse input in a window's client coordinates; the pointer stays over the
// window there until the next mouse input or until it goes away.
void xvt_headless_mouse(WINDOW win, EVENT_TYPE type, short h, short v, bool shift = false, bool control = false);
void xvt_headless_pointer_away();
void xvt_headless_close_box(WINDOW win);
// Works the window's own scroll bar (WC_HSCROLL or WC_VSCROLL): a line or
// a page either way, or the thumb to pos. Nothing for a window without
// that bar.
void xvt_headless_scroll(WINDOW win, WIN_TYPE bar, SCROLL_CONTROL what, int pos = 0);
void xvt_headless_menu(WINDOW win, MENU_TAG tag);
// Holds the modifier keys down (or lets them go) without any other input;
// the next key or mouse input sets them anew.
void xvt_headless_modifiers(bool shift, bool control, bool alt = false);

// Modal dialogs: each step is played on the dialog that is open when it is
// taken, in order; a dialog still open after its steps gets the Enter key
// (its default button) once, and one that does not close then is closed
// by force and reported in the faults.
typedef std::function<void(WINDOW dlg)> XvtModalStep;
void xvt_headless_push_step(XvtModalStep step);
int xvt_headless_steps_left();
// Drops the steps and message box answers not taken.
void xvt_headless_drop_answers();

// Message boxes take their answers in order: 1, 2 or 3 for the button of a
// question, or the user's Escape or the box's close box; a text (or null
// for cancel) for a prompt. Without an answer the first button is taken
// (Return) and a prompt keeps its default.
enum { XVT_ANSWER_ESCAPE = -1, XVT_ANSWER_CLOSE_BOX = -2 };
void xvt_headless_push_answer(int button);
void xvt_headless_push_text(const char* text);
// File and directory choosers take their answers in order: a full path in
// program text, or null for cancel; colour choosers a colour, or COLOR_INVALID for
// cancel. Without an answer a chooser is cancelled.
void xvt_headless_push_file(const char* path);
void xvt_headless_push_color(COLOR color);
// The full file chooser (xvt_dm_post_file_chooser) takes its answer from
// the file answers (several files of a multiple chooser separated by
// '\n'); before it answers, it plays these in order on the open chooser
// (a play calls the chooser's callbacks as the user's selection changes,
// check box clicks and the passing time would). OK or Cancel then waits,
// in real time, until the chooser may close. An OK the program keeps the
// chooser open after (its `accepted` answers false) takes the next answer.
typedef std::function<void(XvtFileChooser& chooser)> XvtChooserPlay;
void xvt_headless_push_chooser_play(XvtChooserPlay play);
// The open or last chooser's preview area as drawn last (owned by the
// toolkit), null before any drawing; *draws counts the drawings.
cairo_surface_t* xvt_headless_chooser_preview(int* draws);

enum XvtShownKind {
    SHOWN_ASK,
    SHOWN_NOTE,
    SHOWN_WARNING,
    SHOWN_ERROR,
    SHOWN_FATAL,
    SHOWN_PROMPT,
    SHOWN_DIALOG,
    SHOWN_FILE_OPEN,
    SHOWN_FILE_SAVE,
    SHOWN_COLOR,
    SHOWN_DIR
};
struct XvtShown {
    XvtShownKind kind;
    int rid;           // dialog resource of SHOWN_DIALOG
    std::string text;  // message, or the dialog's static texts joined by '\n'
    std::vector<std::string> buttons;
    int answer;  // button chosen (1..3), 0 for a cancelled prompt or chooser
    // The text of the button that answered: a question's, or the push
    // button pressed last in a modal dialog (empty while none was).
    std::string chosen = {};
    // A chooser's start: the file's path (type after a '|' when set), or the
    // colour as "#rrggbb".
    std::string start = {};
    // A chooser's filters, each as "description|patterns".
    std::vector<std::string> filters = {};
    // A message box's title (xvt_box_title).
    std::string title = {};
};
// What was shown, oldest first (modal dialogs as they were when their first
// step was taken).
const std::vector<XvtShown>& xvt_headless_shown();
void xvt_headless_clear_shown();
int xvt_headless_beeps();
// The top-level windows the program asked the desktop to give the keyboard
// to, oldest first (the user's own focus changes are xvt_headless_focus).
const std::vector<WINDOW>& xvt_headless_activated();
const std::vector<std::string>& xvt_headless_faults();

// The clock in milliseconds; advancing it fires the timers that fall due,
// in order, and runs their events.
long xvt_headless_now();
void xvt_headless_advance(long ms);

// The window as the user would see it: its client pixels with its controls
// drawn on top. The caller destroys the surface.
cairo_surface_t* xvt_headless_snapshot(WINDOW win);
bool xvt_headless_save_png(WINDOW win, const char* path);
// One pixel of the snapshot, as a colour; COLOR_INVALID outside.
COLOR xvt_headless_pixel(WINDOW win, int h, int v);
