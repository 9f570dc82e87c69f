// Between the toolkit's model and a backend. The model (xvt_*.cpp) owns
// every window, control, menu, timer and event; a backend shows them and
// feeds the user's input back through the xvt_input_* calls. Nothing here
// is for the program itself.
#pragma once

#include "platform/toolkit/xvt.h"
#include "platform/toolkit/xvtinput.h"

#include <cairo.h>

#include <string>
#include <vector>

class XvtBackend {
  public:
    virtual ~XvtBackend() = default;

    // Size of the primary screen in pixels.
    virtual void screen_size(int* width, int* height) = 0;
    // Its resolution in pixels per inch, horizontally and vertically.
    virtual void screen_resolution(int* hres, int* vres)
    {
        *hres = 96;
        *vres = 96;
    }

    // Screen position of a top-level window's client area: false when the
    // backend has no display to ask.
    virtual bool client_origin(WINDOW, int* x, int* y)
    {
        (void)x, (void)y;
        return false;
    }

    // The least size the display gives a control (its text in the desktop's
    // font and theme), and the rectangle it really covers in its window's
    // client area: false when the backend has no display to ask.
    virtual bool control_min_size(WINDOW, int* w, int* h)
    {
        (void)w, (void)h;
        return false;
    }
    virtual bool control_shown_rect(WINDOW, RCT* r)
    {
        (void)r;
        return false;
    }
    // Where entry `index` of a list box shows in its window's client area:
    // false when it lies outside the list's visible part or the backend
    // has no display to ask.
    virtual bool list_entry_shown_rect(WINDOW, int index, RCT* r)
    {
        (void)index, (void)r;
        return false;
    }

    // The base units of resource dialogs in the font the display shows
    // their controls in: the letters' average width (cx) and a line's
    // height (cy), in pixels. A dialog unit is cx / 4 across, cy / 8 down.
    virtual void dialog_base_units(int* cx, int* cy)
    {
        *cx = 6;
        *cy = 12;
    }
    // The room a control's text needs on the display: the width of the
    // control with its whole text on one line (indicator, frame and
    // padding included) and the height it takes at its own width. false
    // when the backend has no display to ask or the control shows no text.
    virtual bool control_text_need(WINDOW, int* width, int* height)
    {
        (void)width, (void)height;
        return false;
    }

    // A window or control was created, is about to be freed, or changed
    // (geometry, title, visibility, state, list entries, menu).
    virtual void window_created(WINDOW) {}
    virtual void window_destroyed(WINDOW) {}
    virtual void window_changed(WINDOW) {}
    // The program gave a modeless dialog the focus, or the window that had
    // the keyboard went away: the window system's keyboard goes to it too.
    virtual void window_activate(WINDOW) {}
    // The pixels of a window's client area changed inside rct.
    virtual void pixels_changed(WINDOW, const RCT&) {}
    // The program raised a top-level window: the desktop brings it to the
    // front and gives it the keyboard (xvt_input_focus reports when it has).
    virtual void window_raised(WINDOW) {}
    // The program's top-level window that holds the desktop's keyboard at
    // this moment, asked of the desktop (its focus events may still be on
    // their way): NULL_WIN when another program's window or none does.
    // False when the desktop cannot tell.
    virtual bool desktop_keyboard(WINDOW* top)
    {
        (void)top;
        return false;
    }

    // Runs the event loop until the application ends (xvt_app_running()
    // turns false), or until the modal dialog is no longer valid.
    virtual void run_app() = 0;
    virtual void run_modal(WINDOW dlg) = 0;
    // Collects what the user did since the last call (without waiting):
    // called by xvt_app_process_pending_events, which the program's long
    // work and its waits call (a plot job's output among them) so that
    // its windows take input and paint meanwhile.
    virtual void pump() {}
    // The modifier keys held down now (XVT_MOD_* bits); false when the
    // backend cannot tell, and the state of the last input counts.
    virtual bool modifiers(unsigned* state)
    {
        (void)state;
        return false;
    }

    // Where the pointer is now in a top-level window's client area: false
    // when it is not over that area or the backend cannot tell.
    virtual bool pointer_in(WINDOW, PNT* where)
    {
        (void)where;
        return false;
    }

    // The list of a drop-down list control opens or closes.
    virtual void list_drop_down(WINDOW, bool open) { (void)open; }

    // Message boxes. ask answers 1, 2 or 3 for the button chosen; Escape
    // and the close box answer cancel (a button that is there).
    virtual int ask(const char* b1, const char* b2, const char* b3, const char* message, int cancel) = 0;
    // A push button was pressed (by the user, Return, Escape or the close box).
    virtual void button_pressed(WINDOW button) { (void)button; }
    enum Note { NOTE = 0, WARNING = 1, ERROR = 2, FATAL = 3 };
    virtual void message(Note kind, const char* message) = 0;
    // false for cancel; text holds the default on the way in.
    virtual bool string_prompt(const char* message, std::string& text) = 0;
    virtual void beep() = 0;
    // File and colour choosers: false for cancel. path (program text) holds
    // the file to start with and receives the chosen one; type is the
    // extension offered first ("" for none).
    virtual bool file_dialog(bool save, const char* message, const std::string& type, std::string& path)
    {
        (void)save, (void)message, (void)type, (void)path;
        return false;
    }
    // The open chooser with filters (description and ';'-separated
    // patterns); index names the filter shown and receives the one in use.
    struct Filter {
        std::string description;
        std::string patterns;
    };
    virtual bool open_dialog(const char* title, const std::vector<Filter>& filters, int& index, std::string& path)
    {
        (void)filters, (void)index;
        return file_dialog(false, title, "", path);
    }
    // The program's full chooser (xvt_dm_post_file_chooser); by default
    // the plain choosers without preview and extra list. chooser.path
    // holds the start and receives the choice.
    virtual bool file_chooser(XvtFileChooser& chooser)
    {
        if (chooser.save) return file_dialog(true, chooser.title.c_str(), "", chooser.path);
        std::vector<Filter> list;
        for (const XVT_FILE_FILTER& f : chooser.filters)
            list.push_back({f.description ? f.description : "", f.patterns ? f.patterns : ""});
        if (!open_dialog(chooser.title.c_str(), list, chooser.filter_index, chooser.path)) return false;
        chooser.paths = {chooser.path};
        return true;
    }
    // The file chooser open on the display (xvt_dm_get_shown_chooser).
    virtual bool shown_chooser(XvtChooserView& view)
    {
        (void)view;
        return false;
    }
    // What the display handed the program (xvt_app_get_input_view).
    virtual bool input_view(XvtInputView& view)
    {
        (void)view;
        return false;
    }
    // The language of the display's own texts (xvt_app_set_locale).
    virtual void set_locale(const std::string& locale) { (void)locale; }
    virtual void chooser_preview_changed() {}
    virtual void chooser_texts_changed() {}
    // The directory chooser: path holds the directory to start in and
    // receives the chosen one.
    virtual bool dir_dialog(const char* title, std::string& path)
    {
        (void)title, (void)path;
        return false;
    }
    virtual bool color_dialog(COLOR& color)
    {
        (void)color;
        return false;
    }

    // Timers: the backend calls xvt_input_timer(id) every interval.
    virtual void timer_started(long id, long interval_ms) = 0;
    virtual void timer_stopped(long id) = 0;

    // The clipboard, one block of bytes per format name ("TEXT" for text).
    virtual void cb_clear() = 0;
    virtual void cb_put(const std::string& format, const std::string& data) = 0;
    virtual bool cb_get(const std::string& format, std::string& data) = 0;
    // Whether the clipboard holds the format, without waiting for its
    // owner (menu states ask it while windows are being built).
    virtual bool cb_has(const std::string& format)
    {
        std::string data;
        return cb_get(format, data);
    }
    // Calls fn whenever the desktop's clipboard changes hands (null: no
    // more calls). A backend without a desktop clipboard never calls.
    virtual void cb_watch(void (*fn)()) { (void)fn; }

    // Where a window's own scroll bar (WC_HSCROLL or WC_VSCROLL) shows, in
    // the window's client coordinates: false when the backend has no
    // display to ask.
    virtual bool window_sbar_shown_rect(WINDOW, WIN_TYPE bar, RCT* r)
    {
        (void)bar, (void)r;
        return false;
    }
};

// Starts the toolkit on a backend (the toolkit takes ownership) and ends it;
// the end destroys every window that is left.
void xvt_toolkit_open(XvtBackend* backend);
void xvt_toolkit_close();
bool xvt_toolkit_is_open();
XvtBackend* xvt_toolkit_backend();
bool xvt_app_running();
// The title of a message box on the desktop: a question carries the title
// of the toolkit's question box (dialog 9051 of the resources); a note,
// warning or error, and a question without that dialog, the application's
// name (the configuration's appl_name, else the task window's title).
std::string xvt_box_title(bool question);

// The client area's pixels of a window (null for controls and before the
// window has a size): a cairo image surface owned by the toolkit.
cairo_surface_t* xvt_win_surface(WINDOW win);

// Events waiting in the queue.
int xvt_pending_count();
// Runs the events waiting in the queue, without asking the backend for
// more: what a backend runs after its own input (it collects the rest
// itself).
void xvt_app_run_queue();
// Runs what waits for the event loop to be at rest (xvt_app_when_at_rest):
// the backend's loop calls it each time it comes round; nothing runs while
// a handler or xvt_app_process_pending_events is running.
void xvt_app_run_at_rest();

// A state report asked for from outside (xvt_app_probe) is written once
// the program has caught up with its input and painting; when it does not
// within a while, it is written all the same, not settled. The backend
// says which before it runs the report; the report asks.
void xvt_app_set_probe_settled(bool settled);
bool xvt_app_probe_settled();

// Input from the user, as the backend sees it. Each queues the events that
// follow from it; xvt_app_process_pending_events runs them.
void xvt_input_event(WINDOW win, const EVENT& ev);  // mouse, character, size, close, command, scroll
void xvt_input_key(WINDOW win, int key, bool shift, bool control, bool alt);
// Whether the key is one of the menu bar's accelerators in the window (a
// dialog has none).
bool xvt_input_is_accelerator(WINDOW win, int key, bool shift, bool control, bool alt);
void xvt_input_click(WINDOW ctl);                   // a button, check box or radio button pressed
void xvt_input_text(WINDOW ctl, const char* text);  // an edit field's new text
void xvt_input_focus(WINDOW win);                   // the focus moved to win
void xvt_input_list_select(WINDOW ctl, int index, bool dbl_click);
void xvt_input_scroll(WINDOW sbar, SCROLL_CONTROL what, int pos);
// The user worked a window's own scroll bar (bar WC_HSCROLL or
// WC_VSCROLL): nothing when the window shows no such bar.
void xvt_input_win_scroll(WINDOW win, WIN_TYPE bar, SCROLL_CONTROL what, int pos);
void xvt_input_menu(WINDOW win, MENU_TAG tag, bool shift, bool control);
void xvt_input_timer(long id);
void xvt_input_color_pick(WINDOW ctl, COLOR color);  // a colour picker's new colour
// The modifier keys held down, as the backend saw them change (XVT_MOD_*
// bits); the input calls above keep the state of their events as well.
void xvt_input_modifiers(unsigned state);

// What the backend needs to know of windows and controls to show them.
struct XvtCtlView {
    WIN_TYPE type;
    int id;
    RCT rect;  // in the parent's client coordinates
    std::string text;
    bool visible, enabled, checked, is_default, focused;
    int sel_first, sel_last;
    COLOR fore, back;
    long flags;    // CTL_FLAG_*
    COLOR picked;  // a colour picker's colour
    int sbar_min, sbar_max, sbar_pos;  // a scroll bar's or slider's range and position
};
bool xvt_ctl_view(WINDOW ctl, XvtCtlView* view);
// Owner-drawn lists: the height of their entries (0 for lists of plain
// texts), and one entry drawn by the program into cr inside rct.
int xvt_list_item_height(WINDOW ctl);
bool xvt_list_draw_entry(WINDOW ctl, cairo_t* cr, int index, const RCT& rct, unsigned state);
// The first radio button of the radio's group (itself when it starts
// one), null for anything else.
WINDOW xvt_radio_group_first(WINDOW radio);
// The resource number a dialog was made from, 0 for other windows.
int xvt_win_resource_id(WINDOW win);
// Top-level windows in creation order.
int xvt_count_top_windows();
WINDOW xvt_get_top_window(int index);

// Drawing with cairo in the toolkit's font: family, points, style.
void xvt_font_apply(cairo_t* cr, XVT_FNTID font);
void xvt_font_apply_spec(cairo_t* cr, const char* family, long size, unsigned long style);
cairo_surface_t* xvt_pict_surface(PICTURE pict);
void xvt_cairo_color(cairo_t* cr, COLOR c);
