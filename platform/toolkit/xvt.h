// The program's toolkit: application, windows, dialogs and controls made
// from resources, menus, events, timers, drawing, fonts, clipboard, file
// specifications, string resources and message boxes.
//
// The toolkit owns every window and every event. A backend realises it:
// the headless backend (platform/toolkit/headless.h) draws into memory and
// takes its user's answers from the test; the desktop backend shows real
// windows. The program only ever talks to the calls below.
//
// Texts are the program's Windows-1252 characters. Coordinates are pixels;
// a window's client coordinates start at its client area's top-left corner,
// a top-level window's outer rectangle is in screen coordinates.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ---------------------------------------------------------------- records

struct RCT {
    short top, left, bottom, right;
};
struct PNT {
    short v, h;
};

// A colour: 0xTTRRGGBB, the tag 0x01 marks an RGB value.
typedef uint32_t COLOR;
#define XVT_MAKE_COLOR(r, g, b) ((COLOR)(0x01000000u | ((uint32_t)(r) << 16) | ((uint32_t)(g) << 8) | (uint32_t)(b)))
#define XVT_COLOR_GET_RED(c)    ((int)(((c) >> 16) & 0xFF))
#define XVT_COLOR_GET_GREEN(c)  ((int)(((c) >> 8) & 0xFF))
#define XVT_COLOR_GET_BLUE(c)   ((int)((c)&0xFF))
#define COLOR_INVALID           ((COLOR)0)
#define COLOR_BLACK             XVT_MAKE_COLOR(0, 0, 0)
#define COLOR_WHITE             XVT_MAKE_COLOR(255, 255, 255)
#define COLOR_RED               XVT_MAKE_COLOR(255, 0, 0)
#define COLOR_GREEN             XVT_MAKE_COLOR(0, 255, 0)
#define COLOR_BLUE              XVT_MAKE_COLOR(0, 0, 255)
#define COLOR_YELLOW            XVT_MAKE_COLOR(255, 255, 0)
#define COLOR_CYAN              XVT_MAKE_COLOR(0, 255, 255)
#define COLOR_MAGENTA           XVT_MAKE_COLOR(255, 0, 255)
#define COLOR_DKGRAY            XVT_MAKE_COLOR(64, 64, 64)
#define COLOR_GRAY              XVT_MAKE_COLOR(128, 128, 128)
#define COLOR_LTGRAY            XVT_MAKE_COLOR(192, 192, 192)
// The panel colours of buttons and dialogs.
#define COLOR_BTNFACE      XVT_MAKE_COLOR(240, 240, 240)
#define COLOR_BTNSHADOW    XVT_MAKE_COLOR(160, 160, 160)
#define COLOR_BTNHIGHLIGHT XVT_MAKE_COLOR(255, 255, 255)
#define COLOR_3DLIGHT      XVT_MAKE_COLOR(227, 227, 227)
#define COLOR_3DDKSHADOW   XVT_MAKE_COLOR(105, 105, 105)

typedef struct XvtWin* WINDOW;
#define NULL_WIN ((WINDOW) nullptr)

// ---------------------------------------------------------------- kinds

enum WIN_TYPE {
    W_NONE = 0,
    W_DOC = 1,
    W_PLAIN = 2,
    W_DBL = 3,
    W_PRINT = 4,
    W_TASK = 5,
    W_SCREEN = 6,
    W_NO_BORDER = 7,
    W_PIXMAP = 8,
    WD_MODAL = 9,
    WD_MODELESS = 10,
    // controls, push button to group box
    WC_PUSHBUTTON = 12,
    WC_RADIOBUTTON = 13,
    WC_CHECKBOX = 14,
    WC_HSCROLL = 15,
    WC_VSCROLL = 16,
    WC_EDIT = 17,
    WC_TEXT = 18,
    WC_LBOX = 19,
    WC_LISTBUTTON = 20,  // drop-down list
    WC_LISTEDIT = 21,    // combo box with an edit field
    WC_GROUPBOX = 22,
    WC_TEXTEDIT = 23,  // multi-line edit
    WC_ICON = 24,
    WC_PICTURE = 25,
    WC_COLORPICKER = 26,  // a colour picker: spectrum and editor
    WC_SLIDER = 27,       // a slider over a range with a mark at every step;
                          // read, set and moved like a scroll bar control
};

// Window creation flags.
enum : long {
    WSF_NONE = 0,
    WSF_SIZE = 0x1,
    WSF_CLOSE = 0x2,
    WSF_HSCROLL = 0x4,
    WSF_VSCROLL = 0x8,
    WSF_DECORATED = 0x10,
    WSF_INVISIBLE = 0x20,
    WSF_DISABLED = 0x40,
    WSF_NO_MENUBAR = 0x80,
    WSF_MAXIMIZED = 0x100,
    WSF_ICONIZED = 0x200,
};

// Control flags (also the flags of a resource's control).
enum : long {
    CTL_FLAG_INVISIBLE = 0x1,
    CTL_FLAG_DISABLED = 0x2,
    CTL_FLAG_CHECKED = 0x4,
    CTL_FLAG_DEFAULT = 0x8,    // the default button, pressed by Enter
    CTL_FLAG_GROUP = 0x10,     // a radio button that starts a new group
    CTL_FLAG_MULTIPLE = 0x20,  // a list box with multiple selection
    CTL_FLAG_SORTED = 0x40,    // a list kept in order
    CTL_FLAG_READONLY = 0x80,
    CTL_FLAG_PASSWORD = 0x100,
    CTL_FLAG_MULTILINE = 0x200,
    CTL_FLAG_CENTER = 0x400,       // centred static text
    CTL_FLAG_RIGHT = 0x800,        // right-aligned static text
    CTL_FLAG_OWNER_DRAW = 0x1000,  // a list whose entries the program draws (xvt_list_set_draw_proc)
};

// ---------------------------------------------------------------- events

enum EVENT_TYPE {
    E_CREATE = 0,
    E_DESTROY = 1,
    E_FOCUS = 2,
    E_SIZE = 3,
    E_UPDATE = 4,
    E_CLOSE = 5,
    E_MOUSE_DOWN = 6,
    E_MOUSE_UP = 7,
    E_MOUSE_MOVE = 8,
    E_MOUSE_DBL = 9,
    E_CHAR = 11,
    E_VSCROLL = 12,
    E_HSCROLL = 13,
    E_COMMAND = 14,
    E_CONTROL = 16,
    E_TIMER = 17,
    E_QUIT = 18,
    E_HELP = 19,
    E_USER = 20,
    // The program's own kinds, beyond every kind of the toolkit and the
    // window system: mouse events of the digitizer tablet, with the mouse
    // event's fields.
    E_TABLET_DOWN = 70,
    E_TABLET_UP = 71,
    E_TABLET_DBL = 73,
};

// Which events a window's handler receives: one bit per event type.
typedef unsigned long EVENT_MASK;
#define EM_NONE ((EVENT_MASK)0)
#define EM_ALL  ((EVENT_MASK)~0UL)
// The program's own kinds beyond 63 share the mask's last bit.
#define EM_BIT(type) ((EVENT_MASK)1 << ((type) < 63 ? (type) : 63))

// Keys beyond the characters: ASCII control codes and the codes below.
enum : int {
    K_BS = 8,
    K_TAB = 9,
    K_ENTER = 13,
    K_ESC = 27,
    K_DEL = 127,
    K_UP = 301,
    K_DOWN = 302,
    K_RIGHT = 303,
    K_LEFT = 304,
    K_PREV = 305,  // page up
    K_NEXT = 306,  // page down
    K_LHOME = 307,
    K_LEND = 308,
    K_HOME = 309,
    K_END = 310,
    K_INS = 311,
    K_WLEFT = 312,
    K_WRIGHT = 313,
    K_BTAB = 314,
    K_HELP = 315,
    K_CLEAR = 316,
    // The keypad's plus and minus keys; a window that takes no accelerator
    // of them receives '+' and '-'.
    K_KP_ADD = 317,
    K_KP_SUBTRACT = 318,
    K_F1 = 331,
    K_F2,
    K_F3,
    K_F4,
    K_F5,
    K_F6,
    K_F7,
    K_F8,
    K_F9,
    K_F10,
    K_F11,
    K_F12 = 342,
};

// What a scroll bar reports.
enum SCROLL_CONTROL {
    SC_NONE = 0,
    SC_LINE_UP,
    SC_LINE_DOWN,
    SC_PAGE_UP,
    SC_PAGE_DOWN,
    SC_THUMB,
    SC_THUMBTRACK,
};

// The control that reports an E_CONTROL event and what happened to it.
struct CONTROL_INFO {
    WIN_TYPE type;
    WINDOW win;
    union {
        struct {
            bool dbl_click;
        } lbox;  // list box, drop-down and combo: selection or double click
        struct {
            SCROLL_CONTROL what;
            short pos;
        } scroll;
        struct {
            bool focus_change;  // the focus moved; otherwise the text changed
            bool active;        // the control has the focus now
        } edit;
    } v;
};

typedef long MENU_TAG;

struct EVENT {
    EVENT_TYPE type;
    union {
        struct {
            PNT where;
            short button;  // 0 left, 1 right, 2 middle
            bool shift, control, alt;
        } mouse;
        struct {
            int ch;  // a character (Windows-1252) or a K_ code
            bool shift, control, alt;
        } chr;
        bool active;  // E_FOCUS
        struct {
            short height, width;
        } size;
        struct {
            RCT rct;
        } update;
        struct {
            SCROLL_CONTROL what;
            short pos;
        } scroll;
        struct {
            MENU_TAG tag;
            bool shift, control;
        } cmd;
        struct {
            int id;
            CONTROL_INFO ci;
        } ctl;
        struct {
            long id;
        } timer;
        bool query;  // E_QUIT: the user asks; the program may refuse
        struct {
            long id;
            void* ptr;
        } user;
        struct {
            WINDOW obj;
            long tag;
        } help;
    } v;
};

typedef long (*EVENT_HANDLER)(WINDOW win, EVENT* ep);

// ---------------------------------------------------------------- attributes

enum : long {
    ATTR_SCREEN_WINDOW = 300,
    ATTR_TASK_WINDOW = 301,
    ATTR_SCREEN_HEIGHT = 400,
    ATTR_SCREEN_WIDTH = 401,
    ATTR_SCREEN_HRES = 402,  // the screen's horizontal resolution in pixels per inch
    ATTR_SCREEN_VRES = 403,  // and its vertical one
    ATTR_NATIVE_GRAPHIC_CONTEXT = 601,
    ATTR_NATIVE_WINDOW = 602,
    ATTR_NATIVE_HOOK = 703,        // XVT_NATIVE_HOOK called after every message
    ATTR_APP_MODAL_BOX = 704,      // 1 while the program's message box is open
    ATTR_ERRMSG_HANDLER = 706,     // XVT_ERRMSG_HANDLER
    ATTR_EVENT_HOOK = 710,         // XVT_EVENT_HOOK offered every event first
    ATTR_RESOURCE_FILENAME = 714,  // language pack (a resource text file)
};

// Error reports of the toolkit: severity, message id, text.
enum XVT_ERRSEV { SEV_WARNING = 1, SEV_ERROR = 2, SEV_FATAL = 3 };
typedef long (*XVT_ERRMSG_HANDLER)(int severity, long id, const char* text);
// Sees every event before its window: 0 when it consumed the event, any
// other value lets the window have it.
typedef long (*XVT_EVENT_HOOK)(WINDOW win, EVENT* ep);
// Messages of the desktop that the native hook sees before the toolkit
// makes events of them (numbers as the desktop's own), with their two
// parameters.
enum : long {
    NM_EVENT = 0,           // a toolkit message was handed out: p2 the EVENT (after its handler)
    NM_COPYDATA = 0x4A,     // a later start's hand-over: p2 its record (InstanceArgs)
    NM_COMMAND = 0x111,     // a menu item chosen: p1 its command id
    NM_INITMENU = 0x116,    // a menu opens
    NM_MENUSELECT = 0x11F,  // p1 NM_MENUS_CLOSED: no menu is open any more
    NM_MOUSEWHEEL = 0x20A,  // p1 the wheel's turn (NM_WHEEL_DELTA a notch, positive away from the user), p2 XVT_MOD_*
    NM_DROPFILES = 0x233,   // files dropped: p2 the drop record (XvtDropFiles, platform/toolkit/userev.h)
};
constexpr long NM_MENUS_CLOSED = 0xFFFF;
constexpr long NM_WHEEL_DELTA = 120;
// Sees every message of the desktop first and, after every message the
// toolkit has handed out (an event a window's handler received, a timer
// callback without a window), NM_EVENT. Sets *result; 0 when it handled
// the message, 1 to let the toolkit go on with it.
typedef long (*XVT_NATIVE_HOOK)(WINDOW win, long msg, intptr_t p1, intptr_t p2, long* result);
// Hands a desktop message for win to the native hook: 0 when the hook
// handled it, 1 when the toolkit goes on (also without a hook).
long xvt_win_native_message(WINDOW win, long msg, intptr_t p1, intptr_t p2);

// ---------------------------------------------------------------- application

struct XVT_CONFIG {
    int menu_bar_id;  // menu resource of the task window
    int about_box_id;
    const char* base_appl_name;
    const char* appl_name;
    const char* taskwin_title;
};

// Creates the task window with the handler and runs the event loop until
// the application ends (xvt_app_destroy, or a quit the program allows).
void xvt_app_create(int argc, char** argv, long flags, EVENT_HANDLER eh, const XVT_CONFIG* config);
void xvt_app_destroy();
// Answers a quit query (E_QUIT with query set): the application ends.
void xvt_app_allow_quit();
// Runs every event waiting in the queue (and what the backend has ready).
void xvt_app_process_pending_events();
// How many of those run now, one inside the other: 0 in the event loop
// itself, more while the program's long work or its waits let events in.
int xvt_app_events_depth();
// Calls fn the next time the event loop comes round at rest: no event
// handler runs and no long work waits beneath it. A function asked for
// twice before runs once.
void xvt_app_when_at_rest(void (*fn)());
// The command-line arguments as files; print is set for a print request.
int xvt_app_get_files_count(bool* print);
struct FILE_SPEC;
bool xvt_app_get_file(int index, FILE_SPEC* fs);
void xvt_app_set_file_processed(int index);
// A report of the program's state for automated checks of the real
// program: the backend calls the handler when one is asked for from
// outside (see ui/probe.h); a null handler ignores the asks.
typedef void (*XVT_PROBE_HANDLER)();
void xvt_app_set_probe_handler(XVT_PROBE_HANDLER handler);
void xvt_app_probe();
// The texts of the last message boxes shown (oldest first, at most 32):
// what a report tells of them.
int xvt_dm_get_shown_count();
const char* xvt_dm_get_shown(int index);
// Message boxes open at the moment (for the program's state report).
int xvt_dm_get_open_count();
// The file chooser open on the display as it shows itself: its title, the
// folder it shows, its filters in order with the one in use, and the texts
// of its two buttons (program text, mnemonic marks taken out), and whether
// its accept button takes a press now. false when none is open or the
// backend cannot tell.
struct XvtChooserView {
    std::string title, folder, accept, cancel;
    std::vector<std::string> filters;
    int filter = -1;
    bool accept_enabled = false;
    int selected = 0;         // entries selected in its list of files
    int listed = -1;          // entries its list shows; -1 while it shows none
    std::string location;     // the text of its location field while that shows
    std::string file;         // the file it would answer with now
    bool completing = false;  // its location field's completions are shown
};
bool xvt_dm_get_shown_chooser(XvtChooserView* view);
// The language of the desktop's own texts (the choosers' buttons and
// parts, the colour and print dialogs): a locale name such as "de_DE".
// The program sets the language it runs in.
void xvt_app_set_locale(const char* locale);

// ---------------------------------------------------------------- windows

WINDOW xvt_win_create(WIN_TYPE type, const RCT* rct, const char* title, int menu_rid, WINDOW parent, long flags,
                      EVENT_MASK mask, EVENT_HANDLER eh, long app_data);
// A dialog or modeless window made from dialog resource rid. A modal
// dialog (WD_MODAL) runs until it is destroyed and returns NULL_WIN;
// a modeless one (WD_MODELESS) returns its window. NULL_WIN on failure.
WINDOW xvt_dlg_create_res(WIN_TYPE type, int rid, EVENT_MASK mask, EVENT_HANDLER eh, long app_data);
// Sends the event to the window's handler at once.
long xvt_win_dispatch_event(WINDOW win, EVENT* ep);
// Queues the event for the window (run by the event loop).
void xvt_win_post_event(WINDOW win, const EVENT* ep);
void xvt_win_set_handler(WINDOW win, EVENT_HANDLER eh);
WINDOW xvt_win_get_ctl(WINDOW win, int id);
// Alt with a character that no accelerator, menu or dialog access key took
// reaches the window as its character (E_CHAR with alt set) only when the
// window has access keys of its own (off for a new window).
void xvt_win_set_access_keys(WINDOW win, bool on);
// A dialog's close box is its cancel button (id 2), as Escape is, unless
// the dialog answers its close box itself (on: its handler gets E_CLOSE).
void xvt_dlg_set_own_close_box(WINDOW dlg, bool on);
// The button that Escape and the close box press: the answer of the
// dialog that changes nothing (id 2 unless set; 0: none, Escape is then
// the close box).
void xvt_dlg_set_cancel_button(WINDOW dlg, int id);
// The window's controls in creation order.
int xvt_win_count_ctls(WINDOW win);
WINDOW xvt_win_get_ctl_at(WINDOW win, int index);
// Pointer capture: mouse events go to the window until released.
void xvt_win_trap_pointer(WINDOW win);
void xvt_win_release_pointer();
WINDOW xvt_win_get_trapped();
// Where the pointer is now, in the window's client coordinates: false when
// it is not over the window's client area (outside it, or over another
// window) or the display cannot tell.
bool xvt_win_get_pointer(WINDOW win, PNT* where);
void xvt_win_set_doc_title(WINDOW win, const char* title);
enum CURSOR {
    CURSOR_ARROW = 0,
    CURSOR_IBEAM,
    CURSOR_CROSS,
    CURSOR_PLUS,
    CURSOR_WAIT,
    CURSOR_HAND,
    CURSOR_SIZE_H,
    CURSOR_SIZE_V,
    CURSOR_MOVE
};
void xvt_win_set_cursor(WINDOW win, int cursor);  // a CURSOR or a cursor resource number
int xvt_win_get_cursor(WINDOW win);

// Any window or control.
void xvt_vobj_destroy(WINDOW win);
bool xvt_vobj_is_valid(WINDOW win);
WIN_TYPE xvt_vobj_get_type(WINDOW win);
WINDOW xvt_vobj_get_parent(WINDOW win);
long xvt_vobj_get_data(WINDOW win);
void xvt_vobj_set_data(WINDOW win, long data);
// The title of a window, the text of a control; null when win is invalid.
char* xvt_vobj_get_title(WINDOW win, char* buf, long size);
void xvt_vobj_set_title(WINDOW win, const char* title);
// Outer rectangle in the parent's client coordinates (screen for top-level
// windows), client rectangle from 0, 0.
RCT* xvt_vobj_get_outer_rect(WINDOW win, RCT* rct);
RCT* xvt_vobj_get_client_rect(WINDOW win, RCT* rct);
// Moves and sizes the window to the outer rectangle.
void xvt_vobj_move(WINDOW win, const RCT* rct);
void xvt_vobj_set_visible(WINDOW win, bool visible);
bool xvt_vobj_is_visible(WINDOW win);
void xvt_vobj_set_enabled(WINDOW win, bool enabled);
bool xvt_vobj_is_enabled(WINDOW win);
void xvt_vobj_raise(WINDOW win);
// Points from one window's client coordinates into another's (NULL_WIN or
// the screen window: screen coordinates).
void xvt_vobj_translate_points(WINDOW from, WINDOW to, PNT* pts, int count);
// Where the window's client area begins on the screen, as the display
// places it (menu bars and window frames taken into account); false when
// the backend cannot tell.
bool xvt_vobj_get_screen_origin(WINDOW win, PNT* origin);
// The top-level windows (win NULL_WIN) or the children of a window, in
// creation order: how many there are; at most max go to out.
int xvt_win_list(WINDOW win, WINDOW* out, int max);
// The number of a control, or the resource number of a dialog; 0 else.
int xvt_vobj_get_id(WINDOW win);
long xvt_vobj_get_attr(WINDOW win, long attr);
void xvt_vobj_set_attr(WINDOW win, long attr, long value);

// Focus, screen and beep.
WINDOW xvt_scr_get_focus_vobj();
void xvt_scr_set_focus_vobj(WINDOW win);
// The program's top-level window that holds the keyboard now: the one the
// program moved its focus to, else the one the desktop gave the keyboard,
// as the desktop tells at this moment (its focus events may still be on
// their way). NULL_WIN when another program's window or none holds it.
WINDOW xvt_scr_get_keyboard_top();
void xvt_scr_beep();
// The modifier keys held down now, as XVT_MOD_* bits: what the display
// reports where it can tell, else the state of the user's last input.
enum : unsigned { XVT_MOD_SHIFT = 0x1, XVT_MOD_CONTROL = 0x2, XVT_MOD_ALT = 0x4 };
unsigned xvt_kbd_get_modifiers();

// ---------------------------------------------------------------- controls

WINDOW xvt_ctl_create(WIN_TYPE type, const RCT* rct, const char* title, WINDOW parent, long flags, long app_data,
                      int id);
int xvt_ctl_get_id(WINDOW ctl);
void xvt_ctl_set_checked(WINDOW ctl, bool checked);
bool xvt_ctl_is_checked(WINDOW ctl);
// Checks ctl and clears the other buttons of the group.
void xvt_ctl_check_radio_button(WINDOW ctl, const WINDOW* group, int count);
// Selects the characters first .. last - 1 of an edit field (last -1: to the end).
void xvt_ctl_set_text_sel(WINDOW ctl, int first, int last);
void xvt_ctl_get_text_sel(WINDOW ctl, int* first, int* last);
enum XVT_COLOR_TYPE { XVT_COLOR_FOREGROUND = 1, XVT_COLOR_BACKGROUND = 2, XVT_COLOR_BORDER = 3 };
void xvt_ctl_set_color_component(WINDOW ctl, XVT_COLOR_TYPE part, COLOR color);
COLOR xvt_ctl_get_color_component(WINDOW ctl, XVT_COLOR_TYPE part);
// The colour a colour picker (WC_COLORPICKER) shows. Setting it sends no
// event; a colour the user picks arrives as the picker's E_CONTROL.
void xvt_ctl_set_picked_color(WINDOW ctl, COLOR color);
COLOR xvt_ctl_get_picked_color(WINDOW ctl);
typedef struct XvtFont* XVT_FNTID;
void xvt_ctl_set_font(WINDOW ctl, XVT_FNTID font);

// List box, drop-down list and combo box entries (index from 0).
bool xvt_list_add(WINDOW ctl, int index, const char* text);  // -1: at the end (or in order)
bool xvt_list_rem(WINDOW ctl, int index);
void xvt_list_clear(WINDOW ctl);
int xvt_list_count_all(WINDOW ctl);
char* xvt_list_get_elt(WINDOW ctl, int index, char* buf, long size);
void xvt_list_set_sel(WINDOW ctl, int index, bool selected);
void xvt_list_clear_sel(WINDOW ctl);
bool xvt_list_is_sel(WINDOW ctl, int index);
int xvt_list_count_sel(WINDOW ctl);
int xvt_list_get_sel_index(WINDOW ctl);  // the first selected entry, -1 for none
void xvt_list_suspend(WINDOW ctl);
void xvt_list_resume(WINDOW ctl);

// Owner-drawn lists: a drop-down list or list box whose entries the
// program draws, each entry item_height pixels high and as wide as the
// list. The toolkit calls proc for every entry it shows (the drop-down's
// field shows the selected entry), with cr clipped to the entry's
// rectangle rct in cr's coordinates and the entry's state; proc answers
// false when it drew nothing. A null proc gives the list plain texts again.
typedef struct _cairo cairo_t;
enum : unsigned { XVT_ODS_SELECTED = 0x1, XVT_ODS_FOCUS = 0x2, XVT_ODS_DISABLED = 0x4 };
typedef bool (*XVT_LIST_DRAW_PROC)(WINDOW ctl, cairo_t* cr, int index, const RCT* rct, unsigned state, void* data);
void xvt_list_set_draw_proc(WINDOW ctl, XVT_LIST_DRAW_PROC proc, void* data, int item_height);
// Shows the entries again after the program changed what they draw.
void xvt_list_redraw(WINDOW ctl);
// Opens (open true) or closes the list of a drop-down list; choosing an
// entry closes it.
void xvt_list_drop_down(WINDOW ctl, bool open);
bool xvt_list_is_dropped(WINDOW ctl);

// Scroll bars: window scroll bars of a window (type WC_HSCROLL/WC_VSCROLL
// with the window) or scroll bar and slider controls (the control, type
// ignored).
void xvt_sbar_set_range(WINDOW win, WIN_TYPE type, int min, int max);
void xvt_sbar_get_range(WINDOW win, WIN_TYPE type, int* min, int* max);
void xvt_sbar_set_pos(WINDOW win, WIN_TYPE type, int pos);
int xvt_sbar_get_pos(WINDOW win, WIN_TYPE type);

// Text-edit objects: a multi-line text area inside a window.
typedef struct XvtTx* TXEDIT;
#define BAD_TXEDIT ((TXEDIT) nullptr)
enum : unsigned long { TX_READONLY = 0x80, TX_BORDER = 0x100, TX_AUTOHSCROLL = 0x800, TX_ONEPAR = 0x1000 };
TXEDIT xvt_tx_create(WINDOW win, const RCT* rct, unsigned long attrs, XVT_FNTID font, int margin, int limit);
void xvt_tx_destroy(TXEDIT tx);
void xvt_tx_move(TXEDIT tx, const RCT* rct);
// Scrolls back to the text's start and puts the caret there (the text
// stays); xvt_tx_clear empties the text.
void xvt_tx_reset(TXEDIT tx);
void xvt_tx_clear(TXEDIT tx);
bool xvt_tx_set_text(TXEDIT tx, const char* text);
char* xvt_tx_get_text(TXEDIT tx, char* buf, long size);
bool xvt_tx_add_par(TXEDIT tx, int par, const char* text);
int xvt_tx_get_num_pars(TXEDIT tx);
void xvt_tx_get_rect(TXEDIT tx, RCT* rct);
// A text edit draws itself into its window (its rectangle filled with the
// background colour, the text in its font, the selection inverted, the
// caret in the active edit) whenever it changes and on the window's update.
// The selection counts characters of the text with its paragraphs joined by
// a line break; last -1 means the end. The caret stands at last.
void xvt_tx_set_sel(TXEDIT tx, int first, int last);
void xvt_tx_get_sel(TXEDIT tx, int* first, int* last);
// The window's active edit receives its keys and shows the caret; one per
// window, BAD_TXEDIT for none.
void xvt_tx_set_active(WINDOW win, TXEDIT tx);
TXEDIT xvt_tx_get_active(WINDOW win);
// Drawing waits between suspend and resume; resume draws the edit.
void xvt_tx_suspend(TXEDIT tx);
void xvt_tx_resume(TXEDIT tx);
void xvt_tx_set_colors(TXEDIT tx, COLOR fore, COLOR back);
void xvt_tx_set_attrs(TXEDIT tx, unsigned long attrs);
unsigned long xvt_tx_get_attrs(TXEDIT tx);
// Offers a window event to its text edits: a press inside one makes it
// active and puts the caret under the pointer; a character or an editing
// key goes to the active edit (a read-only one only moves its caret); an
// update redraws the edits it meets. True when an edit took the event.
bool xvt_tx_process_event(WINDOW win, EVENT* ep);

// ---------------------------------------------------------------- menus

struct MENU_ITEM {
    MENU_TAG tag;  // command id; 0 with separator
    char* text;    // '~' marks the mnemonic
    short mkey;    // accelerator character
    bool enabled;
    bool checked;
    bool checkable;
    bool separator;
    MENU_ITEM* child;  // submenu: array ended by an item with tag 0 and no text
};
// A copy of the window's menu tree; free it with xvt_res_free_menu_tree.
MENU_ITEM* xvt_menu_get_tree(WINDOW win);
void xvt_menu_set_tree(WINDOW win, const MENU_ITEM* tree);
void xvt_menu_set_item_enabled(WINDOW win, MENU_TAG tag, bool enabled);
void xvt_menu_set_item_checked(WINDOW win, MENU_TAG tag, bool checked);
void xvt_menu_set_item_title(WINDOW win, MENU_TAG tag, const char* title);
char* xvt_menu_get_item_title(WINDOW win, MENU_TAG tag, char* buf, long size);
bool xvt_menu_is_item_enabled(WINDOW win, MENU_TAG tag);
bool xvt_menu_is_item_checked(WINDOW win, MENU_TAG tag);
// Shows menu changes made since the last call.
void xvt_menu_update(WINDOW win);

// ---------------------------------------------------------------- timers

#define XVT_TIMER_ERROR (-1L)
// A timer sends E_TIMER to the window every interval milliseconds.
long xvt_timer_create(WINDOW win, long interval_ms);
// A timer bound to no window: it calls proc with its id and data every
// interval milliseconds on the user-interface thread, between events.
typedef void (*XVT_TIMER_PROC)(long id, void* data);
long xvt_timer_create_proc(long interval_ms, XVT_TIMER_PROC proc, void* data);
void xvt_timer_destroy(long id);

// ---------------------------------------------------------------- clipboard

enum CB_FORMAT { CB_TEXT = 0, CB_PICT = 1, CB_APPL = 2 };
typedef struct XvtPict* PICTURE;
// Open for writing (put) or reading; every other clipboard call needs it open.
bool xvt_cb_open(bool writing);
bool xvt_cb_close();
// The buffer that the next xvt_cb_put_data puts (zero-filled, owned by
// the toolkit until the clipboard is closed).
char* xvt_cb_alloc(long size);
// Puts the first size bytes of the xvt_cb_alloc buffer in a format (CB_APPL:
// the program's own format of that name). Pictures are not put (pict null).
bool xvt_cb_put_data(CB_FORMAT fmt, const char* name, long size, PICTURE pict);
bool xvt_cb_has_format(CB_FORMAT fmt, const char* name);
// A copy of the data (free it with xvt_cb_free_data), null when none.
char* xvt_cb_get_data(CB_FORMAT fmt, const char* name, long* size);
void xvt_cb_free_data();
// Calls fn (on the user-interface thread) whenever the desktop's clipboard
// changes hands, so that a Paste item can follow what is there; null ends
// the calls.
void xvt_cb_set_watch(void (*fn)());

// ---------------------------------------------------------------- files

#define SZ_FNAME     256
#define XVT_PATH_MAX 1024
struct DIRECTORY {
    char path[XVT_PATH_MAX];  // '/' separators, no trailing '/' except for the root
};
struct FILE_SPEC {
    DIRECTORY dir;
    char type[6];
    char name[SZ_FNAME];
    char creator[6];
};
bool xvt_fsys_convert_dir_to_str(const DIRECTORY* dir, char* buf, long size);
bool xvt_fsys_convert_str_to_dir(const char* path, DIRECTORY* dir);
bool xvt_fsys_convert_fspec_to_str(const FILE_SPEC* fs, char* buf, long size);
bool xvt_fsys_convert_str_to_fspec(const char* path, FILE_SPEC* fs);
void xvt_fsys_get_dir(DIRECTORY* dir);
bool xvt_fsys_set_dir(const DIRECTORY* dir);
// The directory that was current when the toolkit started.
void xvt_fsys_get_dir_startup(DIRECTORY* dir);
bool xvt_fsys_set_dir_startup();
enum : long {
    XVT_FILE_ATTR_TYPE = 1,
    XVT_FILE_ATTR_CREATOR = 2,
    XVT_FILE_ATTR_EXIST = 3,
    XVT_FILE_ATTR_READ = 4,
    XVT_FILE_ATTR_WRITE = 5,
    XVT_FILE_ATTR_DIRECTORY = 6
};
// Type and creator attributes are kept with the file specification only; the
// others test the file.
long xvt_fsys_get_file_attr(const FILE_SPEC* fs, long attr);
bool xvt_fsys_set_file_attr(FILE_SPEC* fs, long attr, long value);

// String lists.
typedef struct XvtSlist* SLIST;
typedef struct XvtSlistElt* SLIST_ELT;
SLIST xvt_slist_create();
void xvt_slist_destroy(SLIST list);
int xvt_slist_count(SLIST list);
bool xvt_slist_add_at_elt(SLIST list, SLIST_ELT elt, const char* text, long data);  // null elt: at the end
SLIST_ELT xvt_slist_get_first(SLIST list);
SLIST_ELT xvt_slist_get_next(SLIST list, SLIST_ELT elt);
const char* xvt_slist_get(SLIST list, SLIST_ELT elt, long* data);

// Names in the current directory matching a pattern ('*', '?', no case),
// files or directories; sorted. Null on failure.
SLIST xvt_fsys_list_files(const char* type, const char* pattern, bool dirs);

// ---------------------------------------------------------------- resources

// String resource rid into buf (at most size - 1 characters); null when
// there is no such string (buf is then empty).
char* xvt_res_get_str(int rid, char* buf, long size);
// The menu tree of menu resource rid (free with xvt_res_free_menu_tree).
MENU_ITEM* xvt_res_get_menu(int rid);
void xvt_res_free_menu_tree(MENU_ITEM* tree);
// The picture of an icon resource (PNG with transparency), loaded on first
// use and shared: the toolkit owns it until it closes. Null when the
// program has no such icon or its picture cannot be read.
PICTURE xvt_res_get_icon(int rid);
// Loads a language pack: a resource text whose strings and dialog texts
// replace the built-in ones by id. Returns false with nothing changed when
// the text cannot be read.
bool xvt_res_load_lang(const char* path);
void xvt_res_unload_lang();

// ---------------------------------------------------------------- message boxes

enum ASK_RESPONSE { RESP_DEFAULT = 1, RESP_2 = 2, RESP_3 = 3 };
// A question with up to three buttons (a null or empty text leaves one
// out); Return chooses the first. Escape and the close box choose the last
// button given. The message is formatted printf-style; the format must be
// the program's own.
ASK_RESPONSE xvt_dm_post_ask(const char* b1, const char* b2, const char* b3, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
// The same where another button is the answer that changes nothing:
// Escape and the close box choose `cancel` (the last button given when
// that one is left out).
ASK_RESPONSE xvt_dm_post_ask_cancel(ASK_RESPONSE cancel, const char* b1, const char* b2, const char* b3,
                                    const char* fmt, ...) __attribute__((format(printf, 5, 6)));
void xvt_dm_post_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void xvt_dm_post_warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void xvt_dm_post_note(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Shows the message and ends the program.
[[noreturn]] void xvt_dm_post_fatal_exit(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Asks for a line of text, response holds the default; null on cancel.
char* xvt_dm_post_string_prompt(const char* message, char* response, long size);
// File choosers. fs holds the directory and name to start with (an empty
// directory: the current one) and receives the chosen file; its type, when
// set (e.g. "MOR"), offers the files with that extension first, without
// regard to case. The save chooser asks before it replaces a file.
enum FL_STATUS { FL_OK = 0, FL_CANCEL = 1, FL_BAD = 2 };
FL_STATUS xvt_dm_post_file_open(FILE_SPEC* fs, const char* message);
FL_STATUS xvt_dm_post_file_save(FILE_SPEC* fs, const char* message);
// One entry of a chooser's filter list: the text the user reads and its
// patterns ('*' and '?', letters without regard to case; several are
// separated by ';').
struct XVT_FILE_FILTER {
    const char* description;
    const char* patterns;
};
// The open chooser with a title and a list of filters: *index (may be null)
// names the filter shown first and receives the one in use at OK.
FL_STATUS xvt_dm_post_file_open_filtered(FILE_SPEC* fs, const char* title, const XVT_FILE_FILTER* filters, int count,
                                         int* index);
// The full file chooser of the program's file dialogs: filters, multiple
// selection, an extra choice list, and a preview area with its "Vorschau"
// check box that the program draws. The callbacks run on the
// user-interface thread while the chooser is open.
typedef struct _cairo cairo_t;
struct XvtFileChooser {
    bool save = false;  // a save chooser asks before it replaces a file
    bool multiple = false;
    std::string title;
    std::string ok_text;  // the OK button's text; empty: the toolkit's
    // The program's words for the chooser's own parts (empty: the
    // toolkit's): Cancel, the file name's label, the filter list's label,
    // the label of the folder shown.
    std::string cancel_text, name_label, type_label, folder_label;
    // A row of the chosen file's folder: its label (empty: no row) and the
    // folder, which the program changes while the chooser is open
    // (xvt_dm_chooser_texts_changed).
    std::string path_label, path_text;
    std::vector<XVT_FILE_FILTER> filters;
    int filter_index = 0;            // in and out
    std::string type;                // the extension offered first ("" for none)
    std::string path;                // the file (or directory/) to start with; the chosen one out
    std::vector<std::string> paths;  // with multiple: every chosen file
    std::string extra_label;         // the extra list's label; empty: no list
    std::vector<std::string> extra_items;
    int extra_selection = 0;                        // in and out
    std::string preview_text;                       // the check box's text; empty: no preview area
    bool preview_on = false;                        // in and out
    int preview_width = 144, preview_height = 134;  // the preview area in pixels
    // A second check box (the delete dialog's "Keine Warnung!"): its text
    // (empty: none) and state (in and out).
    std::string option_text;
    bool option_on = false;
    // Nothing is selected but by the user (the desktop's chooser selects a
    // folder's first file as it shows the folder).
    bool user_selects = false;
    // The file under the selection changed (empty: none); `paths` holds
    // every file selected.
    std::function<void(const std::string& path)> selection_changed;
    // OK pressed with the files in `paths`: false keeps the chooser open
    // (the program has dealt with them). Without it OK closes.
    std::function<bool()> accepted;
    // The user chose another filter (filter_index).
    std::function<void()> filter_changed;
    // Changed by the program while the chooser is open and shown anew on
    // xvt_dm_chooser_texts_changed: the folder shown (empty: the user's
    // choice), whether the user may leave it, whether OK can be pressed.
    std::string folder;
    bool folder_locked = false;
    bool ok_enabled = true;
    // The folder shown changed (its path); a selection change that follows
    // may be caused by it.
    std::function<void(const std::string& folder)> folder_changed;
    // The check box changed.
    std::function<void(bool on)> preview_toggled;
    // OK (true) or Cancel was pressed: false keeps the chooser open for
    // now; it asks again about every 50 ms until the answer is true.
    std::function<bool(bool ok)> may_close;
    // About every 50 ms while the chooser is open.
    std::function<void()> tick;
    // Draws the preview area (w x h pixels).
    std::function<void(cairo_t* cr, int w, int h)> draw_preview;
};
// Runs the chooser: FL_OK with path (and paths) set, FL_CANCEL, FL_BAD.
FL_STATUS xvt_dm_post_file_chooser(XvtFileChooser* chooser);
// The open chooser's preview area is drawn anew (from the user-interface
// thread).
void xvt_dm_chooser_preview_changed();
// The open chooser shows its texts anew (path_text).
void xvt_dm_chooser_texts_changed();
// Directory chooser: dir holds the directory to start in (empty: the
// current one) and receives the chosen one.
FL_STATUS xvt_dm_post_dir_sel(DIRECTORY* dir, const char* title);
// Colour chooser: color holds the colour to start with and receives the
// chosen one; false (color unchanged) when the user cancelled.
bool xvt_dm_post_color_sel(WINDOW win, COLOR* color);
// Reports a toolkit error to the error handler (ATTR_ERRMSG_HANDLER).
void xvt_error(int severity, long id, const char* text);

// ---------------------------------------------------------------- fonts

enum : unsigned long { XVT_FS_NONE = 0, XVT_FS_BOLD = 1, XVT_FS_ITALIC = 2, XVT_FS_UNDERLINE = 4 };
// Families "courier", "fixed" and "helvetica" are the monospaced and the
// proportional system faces; any other name is looked up as it stands.
XVT_FNTID xvt_font_create();
XVT_FNTID xvt_font_create_family(const char* family, long size, unsigned long style);
XVT_FNTID xvt_font_copy(XVT_FNTID font);
void xvt_font_destroy(XVT_FNTID font);
void xvt_font_set_family(XVT_FNTID font, const char* family);
void xvt_font_set_size(XVT_FNTID font, long size);  // points
void xvt_font_set_style(XVT_FNTID font, unsigned long style);
char* xvt_font_get_family(XVT_FNTID font, char* buf, long size);
long xvt_font_get_size(XVT_FNTID font);
unsigned long xvt_font_get_style(XVT_FNTID font);

// ---------------------------------------------------------------- drawing

enum PAT_STYLE { PAT_NONE = 0, PAT_HOLLOW = 1, PAT_SOLID = 2 };
enum PEN_STYLE { P_SOLID = 0, P_DOT = 1, P_DASH = 2 };
// M_XOR inverts what lies under the shape, whatever the colour; M_NOT_XOR
// takes the exclusive-or with the colour's complement, so that the colour
// shows on white paper. Drawing the same shape twice in either mode gives
// the old pixels back.
enum DRAW_MODE { M_COPY = 0, M_OR = 1, M_XOR = 2, M_CLEAR = 3, M_NOT_XOR = 4 };
struct CPEN {
    short width;
    PAT_STYLE pat;
    PEN_STYLE style;
    COLOR color;
};
struct CBRUSH {
    PAT_STYLE pat;
    COLOR color;
};
struct DRAW_CTOOLS {
    CPEN pen;
    CBRUSH brush;
    DRAW_MODE mode;
    COLOR fore_color;  // text
    COLOR back_color;  // behind text when opaque_text
    bool opaque_text;
};
DRAW_CTOOLS* xvt_app_get_default_ctools(DRAW_CTOOLS* ct);
// The standard pens and brushes by number: pen 1 solid black, 2 hollow,
// 3 the rubber-band pen (dotted black), 4 solid white; brush 0 solid black,
// 1 solid white. Other numbers change nothing.
enum : int { STD_PEN_BLACK = 1, STD_PEN_HOLLOW = 2, STD_PEN_RUBBER = 3, STD_PEN_WHITE = 4 };
enum : int { STD_BRUSH_BLACK = 0, STD_BRUSH_WHITE = 1 };
void xvt_dwin_set_std_cpen(WINDOW win, int pen);
void xvt_dwin_set_std_cbrush(WINDOW win, int brush);
DRAW_CTOOLS* xvt_dwin_get_draw_ctools(WINDOW win, DRAW_CTOOLS* ct);
void xvt_dwin_set_draw_ctools(WINDOW win, const DRAW_CTOOLS* ct);
void xvt_dwin_set_cpen(WINDOW win, const CPEN* pen);
void xvt_dwin_set_cbrush(WINDOW win, const CBRUSH* brush);
void xvt_dwin_set_draw_mode(WINDOW win, DRAW_MODE mode);
void xvt_dwin_set_fore_color(WINDOW win, COLOR color);
void xvt_dwin_set_back_color(WINDOW win, COLOR color);
void xvt_dwin_set_font(WINDOW win, XVT_FNTID font);
// A new font (the caller destroys it) with the window's current font.
XVT_FNTID xvt_dwin_get_font(WINDOW win);

void xvt_dwin_draw_set_pos(WINDOW win, PNT p);
void xvt_dwin_draw_line(WINDOW win, PNT p);  // from the pen position, which moves to p
void xvt_dwin_draw_polyline(WINDOW win, const PNT* pts, int count);
void xvt_dwin_draw_polygon(WINDOW win, const PNT* pts, int count);
// Several closed figures (counts[i] points each, taken in order from pts)
// as one path: filled even-odd with the brush, so that holes stay open,
// then outlined with the pen.
void xvt_dwin_draw_polypolygon(WINDOW win, const PNT* pts, const int* counts, int figures);
// Rectangles cover left .. right - 1 and top .. bottom - 1.
void xvt_dwin_draw_rect(WINDOW win, const RCT* rct);
void xvt_dwin_draw_oval(WINDOW win, const RCT* rct);
// Text with its baseline at y.
void xvt_dwin_draw_text(WINDOW win, int x, int y, const char* text, int len);
int xvt_dwin_get_text_width(WINDOW win, const char* text, int len);
// Text in a face of the system (family, height in pixels) turned by an
// angle in tenths of degrees counter-clockwise about (x, y), its baseline
// through that point and centred on it (centred) or starting there.
void xvt_dwin_draw_text_turned(WINDOW win, int x, int y, const char* text, int len, const char* family,
                               double pixel_height, int tenths, bool centred);
void xvt_dwin_get_font_metrics(WINDOW win, int* leading, int* ascent, int* descent);
// Clipping to a rectangle; null: the whole client area.
void xvt_dwin_set_clip(WINDOW win, const RCT* rct);

// Pictures: images the program draws into windows.
// From a block: a 24-byte bitmap header (type 0, width, height, bytes per
// row, planes | bits per pixel << 16, offset of the rows) and the rows,
// top row first; 1, 8 (grey), 24 (blue, green, red) and 32 bits per pixel.
PICTURE xvt_pict_create(const char* data, long size);
PICTURE xvt_pict_create_size(int width, int height);
void xvt_pict_destroy(PICTURE pict);
void xvt_pict_get_size(PICTURE pict, int* width, int* height);
// Draws the source rectangle of the picture into the destination (scaled).
void xvt_dwin_draw_pict(WINDOW win, PICTURE pict, const RCT* dest, const RCT* source);
// Draws the picture at its own size with its top-left corner at (h, v),
// its transparent parts letting the window show through; disabled draws
// it greyed, the look of a disabled control's icon.
void xvt_dwin_draw_icon(WINDOW win, int h, int v, PICTURE pict, bool disabled);
// A copy of the window's client pixels inside rct (the caller destroys it);
// parts outside the client area are white. Null without pixels or for an
// empty rectangle.
PICTURE xvt_dwin_get_pict(WINDOW win, const RCT* rct);
// Fills the rectangle with a linear gradient: vertical from first in the
// top row to second in the bottom row, else from first in the left column
// to second in the right column.
void xvt_dwin_draw_gradient_rect(WINDOW win, const RCT* rct, COLOR first, COLOR second, bool vertical);
// The window's clipping rectangle; false (rct untouched) when it draws
// unclipped.
bool xvt_dwin_get_clip(WINDOW win, RCT* rct);

// Repainting: invalid areas collect until the window's E_UPDATE runs.
void xvt_dwin_invalidate_rect(WINDOW win, const RCT* rct);  // null: all
// Whether the rectangle (null: any part of the window) meets the area
// still invalid or, while the window's E_UPDATE runs, the area it paints.
bool xvt_dwin_is_update_needed(WINDOW win, const RCT* rct);
// Runs the window's pending E_UPDATE now.
void xvt_dwin_update(WINDOW win);
// Moves the pixels of the rectangle by dh, dv; the uncovered area becomes invalid.
void xvt_dwin_scroll_rect(WINDOW win, const RCT* rct, int dh, int dv);

// ---------------------------------------------------------------- text conversion

// A wide character text as the program's characters; characters that the
// code page lacks become '?'. Returns the length.
long xvt_str_convert_wc_to_mb(const wchar_t* src, char* dst, long size);

// ---------------------------------------------------------------- rectangles

void xvt_rect_set(RCT* r, short left, short top, short right, short bottom);
void xvt_rect_offset(RCT* r, short dh, short dv);
void xvt_rect_inflate(RCT* r, short dh, short dv);
bool xvt_rect_is_empty(const RCT* r);
bool xvt_rect_has_point(const RCT* r, PNT p);
bool xvt_rect_intersect(RCT* out, const RCT* a, const RCT* b);
short xvt_rect_get_width(const RCT* r);
short xvt_rect_get_height(const RCT* r);
