// The toolkit's model: application, windows, dialogs, controls, events,
// focus, menus, timers, clipboard, message boxes and attributes.
#include "platform/toolkit/ctlgeom.h"
#include "platform/toolkit/model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <unordered_set>

// Keeps the toolkit's state in one object and connects the application's handlers with an abstract
// display backend. Input functions turn keys, clicks and scrolls into model changes and queued
// events; xvt_app_run_queue later takes the events out and dispatches them to the windows'
// handlers. Create and destroy events skip the queue and run at once. Window handles from callers
// are checked against the live set, and destroyed windows stay allocated in a graveyard until no
// handler is running. xvt_toolkit_open must come first: before it there is no state and no handle
// is valid.
void xvt_tx_orphan(XvtWin* w);

namespace {

struct QueuedEvent {
    XvtWin* win;
    uint64_t serial;  // the window's, when the event was queued
    EVENT ev;
};

// Either win or proc is set: xvt_timer_create fills the first, xvt_timer_create_proc the second,
// and xvt_input_timer chooses between queueing an event and calling back by testing proc.
struct Timer {
    XvtWin* win;  // null for a timer with a callback
    long interval;
    XVT_TIMER_PROC proc = nullptr;
    void* data = nullptr;
};

struct State {
    // Owned here: xvt_toolkit_open takes the pointer over, and deleting the State deletes the
    // backend.
    std::unique_ptr<XvtBackend> backend;
    // Windows and controls that are not destroyed yet. Being in this set is what makes a handle
    // valid.
    std::unordered_set<XvtWin*> live;
    std::vector<XvtWin*> tops;  // top-level windows (children of the screen), creation order
    // Destroyed windows whose memory is kept for now, because a handler further up the stack may
    // still hold the pointer. free_graveyard empties it.
    std::vector<XvtWin*> graveyard;
    std::deque<QueuedEvent> queue;
    // Source of the window serials. It only counts up, so two windows of one State do not share a
    // serial even when the second is allocated at the address of the first.
    uint64_t windows_made = 0;
    std::map<long, Timer> timers;
    long next_timer = 1;
    // xvt_vobj_destroy raises it as well, so a window stays allocated throughout its own
    // destruction.
    int depth = 0;  // handlers running
    XvtWin* screen = nullptr;
    XvtWin* task = nullptr;
    // Either a control or a window itself; top_of gives the top-level window the focus is in.
    XvtWin* focus = nullptr;
    // The top-level window the desktop last said it gave the keyboard to.
    XvtWin* desktop_focus = nullptr;
    // The top-level windows the desktop gave the keyboard to, the latest
    // last: when one goes, the one before it gets the keyboard back.
    std::vector<XvtWin*> keyboard_order;
    // Receives the mouse events of other windows too. It is cleared when the window is destroyed
    // and when a modal dialog starts.
    XvtWin* trapped = nullptr;
    bool running = false;
    unsigned modifiers = 0;  // XVT_MOD_* of the last input
    // Holds the hooks and the error handler too, as function pointers cast to long. Reading a
    // missing one with [] makes a zero entry, which casts to a null pointer.
    std::map<long, long> attrs;
    std::vector<std::string> files;
    std::vector<bool> files_done;
    // clipboard
    bool cb_open = false, cb_writing = false;
    // The block last handed out by xvt_cb_get_data. It belongs to the toolkit and lasts until the
    // next fetch that finds data, xvt_cb_free_data or the closing of the toolkit.
    char* cb_got = nullptr;
    char* cb_buf = nullptr;  // from xvt_cb_alloc, the data of the next put
    long cb_buf_size = 0;
    // message boxes shown, for the state report
    std::deque<std::string> shown_messages;
    std::string appl_name;   // the title of the application's boxes
    bool task_held = false;  // the task window waits for its create event to show it
    int boxes_open = 0;      // message boxes running now (nested ones counted)
    XVT_PROBE_HANDLER probe = nullptr;
    bool probe_settled = true;  // of the report being written
    // xvt_app_process_pending_events running, nested ones counted.
    int pumping = 0;
    // What waits for the event loop to be at rest (xvt_app_when_at_rest).
    std::vector<void (*)()> at_rest;
};

// Null before xvt_toolkit_open and after xvt_toolkit_close. Functions here either test it or go
// through xvt_live, which returns null without it.
State* g = nullptr;

bool is_control(WIN_TYPE t)
{
    // Depends on the order of WIN_TYPE: whatever is numbered between these two counts as a
    // control, so the place of a new type in the enumeration matters.
    return t >= WC_PUSHBUTTON && t <= WC_SLIDER;
}

void free_graveyard()
{
    // A handler still on the stack may use its window pointer after destroying the window, so
    // nothing is freed before the outermost one has returned.
    if (!g || g->depth > 0) return;
    for (XvtWin* w : g->graveyard) {
        xvt_surface_free(w);
        delete w;
    }
    g->graveyard.clear();
}

// Top-level windows stand on the screen or in the task window.
bool is_top(XvtWin* w)
{
    return w && w->parent && (w->parent == g->screen || w->parent == g->task);
}

// Climbs from a control or child window to the top-level window it is in. Null gives null, and the
// screen, having no parent, gives itself although it is not a top-level window; callers that care
// test is_top on the result.
XvtWin* top_of(XvtWin* w)
{
    while (w && w->parent && !is_top(w)) w = w->parent;
    return w;
}

// Enters the window in the live set, in its parent's children and, where it applies, in the
// top-level list. It sends no event and does not tell the backend of the window: callers fill in
// the remaining fields first and then call window_created themselves.
XvtWin* new_window(WIN_TYPE type, XvtWin* parent, const RCT& rct)
{
    XvtWin* w = new XvtWin;
    w->serial = ++g->windows_made;
    w->type = type;
    w->parent = parent;
    w->rect = rct;
    xvt_app_get_default_ctools(&w->ct);
    g->live.insert(w);
    if (parent) parent->children.push_back(w);
    // The test compares the parent with g->screen, which is why xvt_toolkit_open has to store the
    // screen before it makes the task window.
    if (is_top(w)) g->tops.push_back(w);
    if (!is_control(type)) xvt_surface_resize(w);
    return w;
}

// The native hook after a message; win null when it is gone or there was
// none (a timer callback).
void after_message(XvtWin* w, const EVENT* ev)
{
    XVT_NATIVE_HOOK hook = g ? (XVT_NATIVE_HOOK)g->attrs[ATTR_NATIVE_HOOK] : nullptr;
    long result = 0;
    if (hook) hook(w, NM_EVENT, 0, reinterpret_cast<intptr_t>(ev), &result);
}

// Runs the window's handler now and returns its result, or 0 if it did not run. The event hook
// sees the event first and takes it by returning 0; after that the window's mask decides. The hook
// and the handler may both destroy the window, so the live set is asked again after each of them.
long dispatch(XvtWin* w, EVENT* ev)
{
    if (!g || !w || !g->live.count(w)) return 0;
    long result = 0;
    ++g->depth;
    XVT_EVENT_HOOK hook = (XVT_EVENT_HOOK)g->attrs[ATTR_EVENT_HOOK];
    bool taken = hook && hook(w, ev) == 0;
    if (!taken && g->live.count(w) && w->eh && (w->mask & EM_BIT(ev->type))) result = w->eh(w, ev);
    --g->depth;
    // Must follow the decrement, or windows destroyed by the outermost handler would stay. w
    // itself may be freed here, so the next line only looks its pointer up.
    free_graveyard();
    after_message(g->live.count(w) ? w : nullptr, ev);
    return result;
}

// Only queues: the handler runs when xvt_app_run_queue gets there. The event is copied, and the
// serial is noted while w is known to exist.
void post(XvtWin* w, const EVENT& ev)
{
    if (g && w) g->queue.push_back({w, w->serial, ev});
}

// Whether a queued focus event that says its window became active came
// too late: the focus has gone to another window since it was posted, and
// that window's own event waits behind it. Delivered, it would make its
// window take the focus back, whose event would do the same for the
// other: two windows would hand the focus to and fro without end.
bool focus_overtaken(XvtWin* w, const EVENT& ev)
{
    // If A and then B get the focus before the queue runs, A's activation finds the focus in B and
    // is dropped, while B's is delivered. Deactivations pass.
    return ev.type == E_FOCUS && ev.v.active && is_top(w) && top_of(g->focus) != w;
}

// The common part of a control's notification. Callers add the fields for their kind of control
// and post it to the parent; the rest stays zero.
EVENT control_event(XvtWin* c)
{
    EVENT ev{};
    ev.type = E_CONTROL;
    ev.v.ctl.id = c->id;
    ev.v.ctl.ci.type = c->type;
    ev.v.ctl.ci.win = c;
    return ev;
}

void changed(XvtWin* w)
{
    if (g && w) g->backend->window_changed(w);
}

// Decides which controls Tab, a click and the display's focus reports may move the focus to. The
// program can still put it elsewhere with xvt_scr_set_focus_vobj.
bool focusable(XvtWin* w)
{
    return w && w->visible && w->enabled &&
           (w->type == WC_EDIT || w->type == WC_TEXTEDIT || w->type == WC_PUSHBUTTON || w->type == WC_CHECKBOX ||
            w->type == WC_RADIOBUTTON || w->type == WC_LBOX || w->type == WC_LISTBUTTON || w->type == WC_LISTEDIT);
}

bool reports_edit_focus(WIN_TYPE t)
{
    return t == WC_EDIT || t == WC_LISTEDIT || t == WC_TEXTEDIT;
}

// Moves the focus. Edit fields tell their window when they gain or lose
// it; top-level windows get E_FOCUS when the focus enters or leaves them.
void set_focus(XvtWin* w)
{
    if (w == g->focus) return;
    XvtWin* old = g->focus;
    XvtWin* old_top = top_of(old);
    XvtWin* new_top = top_of(w);
    // Stored before the events are posted. As those are queued, a handler told that it lost the
    // focus already finds the new holder when it asks.
    g->focus = w;
    if (old && reports_edit_focus(old->type) && old->parent) {
        EVENT ev = control_event(old);
        ev.v.ctl.ci.v.edit.focus_change = true;
        ev.v.ctl.ci.v.edit.active = false;
        post(old->parent, ev);
    }
    // Moving between two fields of one dialog sends no E_FOCUS, as the top window stays the same.
    // From a field in A to a field in B the queue gets, in order: the old field's loss, A
    // inactive, B active, the new field's gain.
    if (old_top != new_top) {
        EVENT ev{};
        ev.type = E_FOCUS;
        if (old_top) {
            ev.v.active = false;
            post(old_top, ev);
        }
        if (new_top) {
            ev.v.active = true;
            post(new_top, ev);
        }
    }
    if (w && reports_edit_focus(w->type) && w->parent) {
        EVENT ev = control_event(w);
        ev.v.ctl.ci.v.edit.focus_change = true;
        ev.v.ctl.ci.v.edit.active = true;
        post(w->parent, ev);
    }
    if (old) changed(old);
    if (w) changed(w);
}

ResMenuNode* find_menu(std::vector<ResMenuNode>& nodes, MENU_TAG tag)
{
    for (auto& n : nodes) {
        // Searches depth first and returns the first match, so with repeated tags the earlier item
        // wins. The pointer leads into the menu's vectors and is good only until that menu is
        // replaced.
        if (!n.separator && n.tag == tag) return &n;
        if (ResMenuNode* c = find_menu(n.children, tag)) return c;
    }
    return nullptr;
}

XvtWin* menu_owner(XvtWin* w)
{
    // Windows without a menu bar of their own use the task window's.
    if (w && !w->menu.empty()) return w;
    return g ? g->task : nullptr;
}

std::string format(const char* fmt, va_list ap)
{
    if (!fmt) return "";
    char buf[1024];
    va_list copy;
    // vsnprintf uses its argument list up, and a long message needs a second pass, so the first
    // pass works on a copy.
    va_copy(copy, ap);
    int n = vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    if (n < 0) return "";
    if ((size_t)n < sizeof buf) return std::string(buf, n);
    // Messages are short; a longer one is cut at 8 kB.
    std::string s(std::min(n, 8191) + 1, '\0');
    // The string has one character more than the text for the terminator, which the resize below
    // removes: a message of 3000 characters uses 3001, one of 20000 uses 8192 and keeps 8191.
    vsnprintf(s.data(), s.size(), fmt, ap);
    s.resize(s.size() - 1);
    return s;
}

// The two standard formats have fixed names and ignore the argument; the rest go by the caller's
// name, with null read as an empty one.
std::string cb_name(CB_FORMAT fmt, const char* name)
{
    switch (fmt) {
    case CB_TEXT:
        return "TEXT";
    case CB_PICT:
        return "PICT";
    default:
        return name ? name : "";
    }
}

bool less_nocase(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

}  // namespace

// ------------------------------------------------------------ toolkit

XvtWin* xvt_live(WINDOW win)
{
    // Compares the pointer with the set and does not follow it, so null and handles of windows
    // already freed can be passed in.
    return g && win && g->live.count(win) ? win : nullptr;
}
bool xvt_is_control(WIN_TYPE t)
{
    return is_control(t);
}

void xvt_toolkit_open(XvtBackend* backend)
{
    // Opening again first closes the old state, with its windows and its backend.
    if (g) xvt_toolkit_close();
    g = new State;
    g->backend.reset(backend);
    int w = 0, h = 0;
    backend->screen_size(&w, &h);
    // The rectangle's order is top, left, bottom, right, so the height comes before the width: a
    // screen of 1920 by 1080 gives {0, 0, 1080, 1920}.
    RCT scr{0, 0, (short)h, (short)w};
    g->screen = new_window(W_SCREEN, nullptr, scr);
    g->task = new_window(W_TASK, g->screen, scr);
    g->running = true;
    res_ensure_loaded();
}

void xvt_toolkit_close()
{
    if (!g) return;
    while (!g->tops.empty()) xvt_vobj_destroy(g->tops.back());
    // Destroying the windows has already stopped the timers bound to them; those with a callback
    // are still here and the backend has to hear of them.
    for (auto& [id, t] : g->timers) g->backend->timer_stopped(id);
    g->timers.clear();
    free(g->cb_got);
    free(g->cb_buf);
    // xvt_vobj_destroy refuses the screen, so it is taken out of the live set and buried by hand.
    XvtWin* screen = g->screen;
    g->live.erase(screen);
    g->graveyard.push_back(screen);
    // free_graveyard does nothing while the depth is above 0, and this is its last chance to run
    // before the state is deleted.
    g->depth = 0;
    free_graveyard();
    xvt_draw_close();
    delete g;
    g = nullptr;
}

bool xvt_toolkit_is_open()
{
    return g != nullptr;
}
XvtBackend* xvt_toolkit_backend()
{
    return g ? g->backend.get() : nullptr;
}
bool xvt_app_running()
{
    return g && g->running;
}

// ------------------------------------------------------------ application

void xvt_app_create(int argc, char** argv, long, EVENT_HANDLER eh, const XVT_CONFIG* config)
{
    if (!g || !g->task) return;  // the application ran already: its task window is gone
    g->files.clear();
    // argv[0] is the program itself: with two arguments "a.txt" and "b.txt", file 0 is "a.txt" and
    // file 1 is "b.txt".
    for (int i = 1; i < argc; ++i) g->files.push_back(argv[i] ? argv[i] : "");
    g->files_done.assign(g->files.size(), false);
    XvtWin* t = g->task;
    t->eh = eh;
    if (config) {
        if (config->taskwin_title) t->title = config->taskwin_title;
        if (config->appl_name) g->appl_name = config->appl_name;
        // The resource's tree is copied, so enabling, checking or renaming items later touches
        // only this window's menu.
        if (const std::vector<ResMenuNode>* m = res_find_menu(config->menu_bar_id)) t->menu = *m;
    }
    g->running = true;
    // The task window appears once its create event has placed it (the
    // program reads its place from its settings there): shown before, a
    // window manager would place it on its own meanwhile.
    const bool shown = t->visible;
    t->visible = false;
    g->task_held = true;
    EVENT ev{};
    ev.type = E_CREATE;
    dispatch(t, &ev);
    // A create handler that showed or hid the window has cleared task_held in
    // xvt_vobj_set_visible, and its choice stands. The window may also have been destroyed there.
    if (g->task_held && xvt_live(xvt_handle(t))) t->visible = shown;
    g->task_held = false;
    changed(t);
    // A create handler that ended the application has cleared running, and the event loop is then
    // not entered.
    if (g->running) g->backend->run_app();
    xvt_app_process_pending_events();
}

void xvt_app_destroy()
{
    if (!g) return;
    // Cleared before the windows go, so that destroy handlers asking xvt_app_running get false.
    g->running = false;
    if (g->task) {
        XvtWin* t = g->task;
        // Document windows first, then the task window itself.
        for (XvtWin* w : std::vector<XvtWin*>(g->tops))
            if (w != t) xvt_vobj_destroy(w);
        xvt_vobj_destroy(t);
    }
}

void xvt_app_allow_quit()
{
    xvt_app_destroy();
}

void xvt_app_process_pending_events()
{
    if (!g) return;
    // A count rather than a flag, since a handler run from here may call this function again.
    // xvt_app_run_at_rest waits until it is back at 0.
    ++g->pumping;
    g->backend->pump();
    xvt_app_run_queue();
    --g->pumping;
}

int xvt_app_events_depth()
{
    return g ? g->pumping : 0;
}

void xvt_app_when_at_rest(void (*fn)())
{
    if (!g || !fn) return;
    // A function that is already waiting is not added again, so two requests before the loop rests
    // give one call.
    if (std::find(g->at_rest.begin(), g->at_rest.end(), fn) == g->at_rest.end()) g->at_rest.push_back(fn);
}

void xvt_app_run_at_rest()
{
    if (!g || g->pumping > 0 || g->depth > 0) return;
    std::vector<void (*)()> due;
    // Emptied before the calls: a function that registers itself again lands in the fresh list and
    // waits for the next time, and the vector being walked does not change.
    due.swap(g->at_rest);
    for (void (*fn)() : due) fn();
}

void xvt_app_run_queue()
{
    if (!g) return;
    // Events posted while these run wait for the next call, so that a handler
    // posting to itself cannot hold the loop.
    size_t n = g->queue.size();
    // Handlers may run the queue themselves through xvt_app_process_pending_events, so it can be
    // empty before n has counted down.
    while (n-- > 0 && !g->queue.empty()) {
        // Copied and removed before the dispatch, so that a nested run does not meet the same
        // event again and posts by the handler cannot move it.
        QueuedEvent q = g->queue.front();
        g->queue.pop_front();
        // A window closed since, and one made later where it was, get
        // nothing of it.
        if (!g->live.count(q.win) || q.win->serial != q.serial || focus_overtaken(q.win, q.ev)) continue;
        if (q.ev.type == E_UPDATE) {
            if (!q.win->update_queued) continue;  // already run by xvt_dwin_update
            xvt_dwin_update(q.win);
            continue;
        }
        dispatch(q.win, &q.ev);
    }
}

int xvt_pending_count()
{
    return g ? (int)g->queue.size() : 0;
}

int xvt_app_get_files_count(bool* print)
{
    if (print) *print = false;
    return g ? (int)g->files.size() : 0;
}

bool xvt_app_get_file(int index, FILE_SPEC* fs)
{
    if (!g || index < 0 || index >= (int)g->files.size() || !fs) return false;
    // A name without a directory gets the one that is current at this call, not the one the
    // program started in. After a change of directory "a.txt" therefore means another file.
    return xvt_fsys_convert_str_to_fspec(g->files[index].c_str(), fs);
}

void xvt_app_set_file_processed(int index)
{
    if (g && index >= 0 && index < (int)g->files_done.size()) g->files_done[index] = true;
}

// ------------------------------------------------------------ windows

WINDOW xvt_win_create(WIN_TYPE type, const RCT* rct, const char* title, int menu_rid, WINDOW parent, long flags,
                      EVENT_MASK mask, EVENT_HANDLER eh, long app_data)
{
    if (!g || !rct || is_control(type) || type == W_SCREEN || type == W_TASK) return NULL_WIN;
    // A null or dead parent is replaced by the screen, which makes the new window a top-level one.
    XvtWin* p = xvt_live(parent);
    if (!p) p = g->screen;
    if (is_control(p->type)) return NULL_WIN;
    // Only a rectangle turned inside out is refused; zero width or height is accepted.
    if (rct->right < rct->left || rct->bottom < rct->top) return NULL_WIN;
    XvtWin* w = new_window(type, p, *rct);
    w->title = title ? title : "";
    w->flags = flags;
    w->mask = mask;
    w->eh = eh;
    w->data = app_data;
    w->visible = !(flags & WSF_INVISIBLE);
    w->enabled = !(flags & WSF_DISABLED);
    if (menu_rid)
        if (const std::vector<ResMenuNode>* m = res_find_menu(menu_rid)) w->menu = *m;
    // Comes before the create event, so that the backend knows the window by the time its handler
    // starts to move it, title it or add controls.
    g->backend->window_created(w);
    EVENT ev{};
    ev.type = E_CREATE;
    dispatch(w, &ev);
    // The create handler may have destroyed the window, and the caller must not get a dead handle.
    if (!xvt_live(w)) return NULL_WIN;
    xvt_dwin_invalidate_rect(w, nullptr);
    // A document window that opens on the screen takes the keyboard, as the
    // desktop activates a window that opens (a dialog starts with it too):
    // the window that had it is told, and an activation of that window still
    // waiting in the queue (the return of a dialog that was just closed)
    // no longer brings it back in front of the new one. A modal dialog that
    // has the keyboard keeps it.
    const XvtWin* holder = top_of(g->focus);
    if (type == W_DOC && w->visible && is_top(w) && !(holder && holder->type == WD_MODAL)) set_focus(w);
    return w;
}

WINDOW xvt_dlg_create_res(WIN_TYPE type, int rid, EVENT_MASK mask, EVENT_HANDLER eh, long app_data)
{
    if (!g || (type != WD_MODAL && type != WD_MODELESS)) return NULL_WIN;
    const ResDialog* rd = res_find_dialog(rid);
    if (!rd) {
        char msg[64];
        snprintf(msg, sizeof msg, "no dialog resource %d", rid);
        xvt_error(SEV_ERROR, rid, msg);
        return NULL_WIN;
    }
    // Noted before the dialog takes the focus, to be given back when a modal dialog has ended.
    XvtWin* focus_before = g->focus;
    int sw = 0, sh = 0;
    g->backend->screen_size(&sw, &sh);
    ResDialogUnits du;
    g->backend->dialog_base_units(&du.cx, &du.cy);
    short w = du.x(rd->w), h = du.y(rd->h);
    // A negative position asks for centring: on a screen 1000 wide a dialog of 400 gets x = 300. A
    // dialog wider than the screen starts at 0 rather than off its left edge.
    short x = rd->x < 0 ? (short)std::max(0, (sw - w) / 2) : du.x(rd->x);
    short y = rd->y < 0 ? (short)std::max(0, (sh - h) / 2) : du.y(rd->y);
    RCT r{y, x, (short)(y + h), (short)(x + w)};
    XvtWin* d = new_window(type, g->screen, r);
    d->title = rd->title;
    d->id = rid;
    d->mask = mask;
    d->eh = eh;
    d->data = app_data;
    d->ct.brush.color = COLOR_BTNFACE;
    g->backend->window_created(d);  // before its controls
    // Paints the background straight onto the surface before the create event, so that whatever
    // the handler draws lies on top of it.
    if (d->surface) {
        cairo_t* cr = cairo_create(d->surface);
        xvt_cairo_color(cr, COLOR_BTNFACE);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    XvtWin* first_focus = nullptr;
    for (const ResControl& c : rd->controls) {
        // Right and bottom are converted from the sum, not by adding a converted width. Two
        // controls that share an edge in dialog units then share it in pixels too, whatever the
        // rounding does.
        RCT cr{du.y(c.y), du.x(c.x), du.y(c.y + c.h), du.x(c.x + c.w)};
        WINDOW ctl = xvt_ctl_create(c.kind, &cr, c.text.c_str(), d, c.flags, 0, c.id);
        if (!first_focus && ctl && (c.kind == WC_EDIT || c.kind == WC_LISTEDIT || c.kind == WC_TEXTEDIT) &&
            focusable(ctl))
            first_focus = ctl;
    }
    // The first edit field starts with the focus, without telling anyone.
    g->focus = first_focus ? first_focus : d;
    EVENT ev{};
    ev.type = E_CREATE;
    dispatch(d, &ev);
    if (!xvt_live(d)) return NULL_WIN;
    changed(d);
    if (type == WD_MODAL) {
        // A modal dialog takes the input: a pointer that another window
        // trapped (a press whose release is still to come) is let go, or
        // every click meant for the dialog would go to that window.
        g->trapped = nullptr;
        g->backend->run_modal(d);
        if (xvt_live(d)) xvt_vobj_destroy(d);  // the backend could not finish it
        // The focus goes back where it was, as the desktop gives it back
        // to the dialog's owner: the menu commands find their document
        // by it.
        if (!g->focus && focus_before && g->live.count(focus_before)) set_focus(focus_before);
        // A modal dialog is gone by now, so there is no handle to return. Callers get the same
        // NULL_WIN as for a dialog that could not be made and must learn the result through the
        // handler.
        return NULL_WIN;
    }
    return d;
}

long xvt_win_dispatch_event(WINDOW win, EVENT* ep)
{
    XvtWin* w = xvt_live(win);
    if (!w || !ep) return 0;
    // An update needs its area marked as invalid first; xvt_dwin_update then does the painting,
    // the same call the queue uses for its updates.
    if (ep->type == E_UPDATE) {
        xvt_dwin_invalidate_rect(win, &ep->v.update.rct);
        xvt_dwin_update(win);
        return 0;
    }
    return dispatch(w, ep);
}

void xvt_win_post_event(WINDOW win, const EVENT* ep)
{
    if (XvtWin* w = xvt_live(win); w && ep) post(w, *ep);
}

void xvt_win_set_handler(WINDOW win, EVENT_HANDLER eh)
{
    if (XvtWin* w = xvt_live(win)) w->eh = eh;
}

// Looks at direct children only and returns the first one made when an id occurs twice.
WINDOW xvt_win_get_ctl(WINDOW win, int id)
{
    XvtWin* w = xvt_live(win);
    if (!w) return NULL_WIN;
    for (XvtWin* c : w->children)
        if (is_control(c->type) && c->id == id) return c;
    return NULL_WIN;
}

// With this on, characters typed with Alt reach the window as E_CHAR; otherwise xvt_input_key
// drops them unless an accelerator took them.
void xvt_win_set_access_keys(WINDOW win, bool on)
{
    if (XvtWin* w = xvt_live(win)) w->access_keys = on;
}

// With this on, the close box arrives as E_CLOSE even when the dialog has a cancel button that
// could be pressed. Escape still goes to that button.
void xvt_dlg_set_own_close_box(WINDOW dlg, bool on)
{
    if (XvtWin* w = xvt_live(dlg)) w->own_close_box = on;
}

// An id of 0 or less means that the dialog has no cancel button: Escape and the close box then
// both post E_CLOSE.
void xvt_dlg_set_cancel_button(WINDOW dlg, int id)
{
    if (XvtWin* w = xvt_live(dlg)) w->cancel_id = id;
}

// There is one trap for the whole toolkit: a second call replaces the first, and xvt_input_event
// sends the mouse events of other windows here until it is released.
void xvt_win_trap_pointer(WINDOW win)
{
    if (g && xvt_live(win)) g->trapped = win;
}
void xvt_win_release_pointer()
{
    if (g) g->trapped = nullptr;
}
WINDOW xvt_win_get_trapped()
{
    return g ? g->trapped : NULL_WIN;
}

bool xvt_win_get_pointer(WINDOW win, PNT* where)
{
    XvtWin* w = xvt_live(win);
    PNT at{};
    if (!w || is_control(w->type) || !g->backend->pointer_in(w, &at)) return false;
    if (where) *where = at;
    return true;
}

void xvt_win_set_doc_title(WINDOW win, const char* title)
{
    if (XvtWin* w = xvt_live(win); w && !is_control(w->type)) {
        w->title = title ? title : "";
        changed(w);
    }
}

void xvt_win_set_cursor(WINDOW win, int cursor)
{
    if (XvtWin* w = xvt_live(win)) {
        w->cursor = cursor;
        changed(w);
    }
}
int xvt_win_get_cursor(WINDOW win)
{
    XvtWin* w = xvt_live(win);
    return w ? w->cursor : CURSOR_ARROW;
}

// The order counts. The handler gets E_DESTROY while the window and its children are still whole;
// then children, timers, focus and keyboard are dealt with, then the backend is told, and only
// after that does the window leave the live set. Its memory goes last.
void xvt_vobj_destroy(WINDOW win)
{
    XvtWin* w = xvt_live(win);
    if (!w || w == g->screen) return;
    ++g->depth;
    if (!is_control(w->type)) {
        EVENT ev{};
        ev.type = E_DESTROY;
        dispatch(w, &ev);
    }
    // The window may have gone during its own destroy event, and then the nested call has already
    // done what follows.
    if (g->live.count(w)) {
        // Ends because destroying a live child takes it out of this vector. An entry that is no
        // longer live would not be taken out that way, so it is popped.
        while (!w->children.empty()) {
            XvtWin* c = w->children.back();
            if (g->live.count(c))
                xvt_vobj_destroy(c);
            else
                w->children.pop_back();
        }
        for (auto it = g->timers.begin(); it != g->timers.end();) {
            if (it->second.win == w) {
                g->backend->timer_stopped(it->first);
                it = g->timers.erase(it);
            } else {
                ++it;
            }
        }
        if (w->parent) {
            auto& sib = w->parent->children;
            sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
        }
        g->tops.erase(std::remove(g->tops.begin(), g->tops.end(), w), g->tops.end());
        // Asked now because desktop_focus is cleared below, before the keyboard is passed on.
        const bool had_keyboard = g->desktop_focus == w;
        g->keyboard_order.erase(std::remove(g->keyboard_order.begin(), g->keyboard_order.end(), w),
                                g->keyboard_order.end());
        // A control that goes while it has the keyboard leaves it to the
        // window that held it: the desktop's keyboard stays in that window.
        XvtWin* holder = is_control(w->type) ? top_of(w) : nullptr;
        if (g->focus == w && holder && holder != w && g->live.count(holder))
            g->focus = holder;
        else if (g->focus == w || (g->focus && top_of(g->focus) == w))
            g->focus = nullptr;
        if (g->trapped == w) g->trapped = nullptr;
        if (g->desktop_focus == w) g->desktop_focus = nullptr;
        if (w == g->task) g->task = nullptr;
        xvt_tx_orphan(w);
        // The window that had the keyboard hands it back to the one that had
        // it before (else to the window in front of the rest), as a window
        // manager would: without one the keyboard would go to whatever lies
        // under the pointer. It does so before it leaves the display: a key
        // typed meanwhile finds that window, not the bare desktop.
        if (had_keyboard) {
            XvtWin* next = nullptr;
            // The latest holder comes first and hidden windows are passed over. With A, B and C in
            // the order and C closing, B gets the keyboard, or A if B is hidden; g->tops is
            // searched only when neither will do.
            for (auto t = g->keyboard_order.rbegin(); t != g->keyboard_order.rend() && !next; ++t)
                if ((*t)->visible) next = *t;
            for (auto t = g->tops.rbegin(); t != g->tops.rend() && !next; ++t)
                if ((*t)->visible) next = *t;
            if (next) g->backend->window_activate(xvt_handle(next));
        }
        // The window is still in the live set here, so the backend can look it up while it takes
        // it off the display.
        g->backend->window_destroyed(w);
        g->live.erase(w);
        g->graveyard.push_back(w);
        // A window on the screen leaves its area to be painted again.
        if (is_top(w))
            for (XvtWin* t : g->tops)
                if (t->type != W_TASK) {
                    RCT a, b = t->rect;
                    if (xvt_rect_intersect(&a, &w->rect, &b)) {
                        // The overlap is moved into the other window's own coordinates: an
                        // uncovered area starting at left 120 over a window at left 100 becomes
                        // left 20.
                        xvt_rect_offset(&a, (short)-b.left, (short)-b.top);
                        xvt_dwin_invalidate_rect(t, &a);
                    }
                }
    }
    --g->depth;
    free_graveyard();
}

bool xvt_vobj_is_valid(WINDOW win)
{
    return xvt_live(win) != nullptr;
}

WIN_TYPE xvt_vobj_get_type(WINDOW win)
{
    XvtWin* w = xvt_live(win);
    return w ? w->type : W_NONE;
}

WINDOW xvt_vobj_get_parent(WINDOW win)
{
    XvtWin* w = xvt_live(win);
    return w ? w->parent : NULL_WIN;
}

long xvt_vobj_get_data(WINDOW win)
{
    XvtWin* w = xvt_live(win);
    return w ? w->data : 0;
}
void xvt_vobj_set_data(WINDOW win, long data)
{
    if (XvtWin* w = xvt_live(win)) w->data = data;
}

char* xvt_vobj_get_title(WINDOW win, char* buf, long size)
{
    XvtWin* w = xvt_live(win);
    if (!w || !buf || size <= 0) return nullptr;
    // A title that is too long is cut: with a size of 5, "Untitled" gives "Unti" and the
    // terminator.
    size_t n = std::min(w->title.size(), (size_t)size - 1);
    memcpy(buf, w->title.data(), n);
    buf[n] = 0;
    return buf;
}

void xvt_vobj_set_title(WINDOW win, const char* title)
{
    XvtWin* w = xvt_live(win);
    if (!w) return;
    w->title = title ? title : "";
    // Puts the caret at the end, as the old selection could lie beyond a shorter text. Nothing is
    // posted to the parent, unlike the user's typing in xvt_input_text.
    w->sel_first = w->sel_last = (int)w->title.size();
    changed(w);
}

RCT* xvt_vobj_get_outer_rect(WINDOW win, RCT* rct)
{
    XvtWin* w = xvt_live(win);
    if (!w || !rct) return nullptr;
    *rct = w->rect;
    return rct;
}

// The stored rectangle is only shifted to the origin, no frame is taken off: {10, 20, 110, 220}
// gives {0, 0, 100, 200}, which is 100 high and 200 wide.
RCT* xvt_vobj_get_client_rect(WINDOW win, RCT* rct)
{
    XvtWin* w = xvt_live(win);
    if (!w || !rct) return nullptr;
    *rct = RCT{0, 0, (short)(w->rect.bottom - w->rect.top), (short)(w->rect.right - w->rect.left)};
    return rct;
}

void xvt_vobj_move(WINDOW win, const RCT* rct)
{
    XvtWin* w = xvt_live(win);
    if (!w || !rct || rct->right < rct->left || rct->bottom < rct->top) return;
    // Compared before the rectangle is overwritten. A move that keeps the size needs no new
    // surface, no E_SIZE and no repainting.
    bool resized = xvt_rect_get_width(rct) != xvt_rect_get_width(&w->rect) ||
                   xvt_rect_get_height(rct) != xvt_rect_get_height(&w->rect);
    w->rect = *rct;
    if (resized && !is_control(w->type)) {
        xvt_surface_resize(w);
        EVENT ev{};
        ev.type = E_SIZE;
        ev.v.size.height = xvt_rect_get_height(rct);
        ev.v.size.width = xvt_rect_get_width(rct);
        // E_SIZE waits in the queue while the rectangle has already changed, so a handler that
        // asks for the window's size may see a newer one than the event tells.
        post(w, ev);
        xvt_dwin_invalidate_rect(w, nullptr);
    }
    changed(w);
}

void xvt_vobj_set_visible(WINDOW win, bool visible)
{
    XvtWin* w = xvt_live(win);
    if (w && w == g->task) g->task_held = false;  // the program says whether it shows
    // Must come after task_held is cleared. While the task window's create event runs it is hidden
    // already, and a program that asks for just that would otherwise see it shown afterwards.
    if (!w || w->visible == visible) return;
    w->visible = visible;
    if (!visible && g->focus == w) g->focus = nullptr;
    if (!visible) w->dropped = false;
    changed(w);
}
bool xvt_vobj_is_visible(WINDOW win)
{
    XvtWin* w = xvt_live(win);
    return w && w->visible;
}

void xvt_vobj_set_enabled(WINDOW win, bool enabled)
{
    XvtWin* w = xvt_live(win);
    if (!w || w->enabled == enabled) return;
    w->enabled = enabled;
    if (!enabled) w->dropped = false;
    changed(w);
}
bool xvt_vobj_is_enabled(WINDOW win)
{
    XvtWin* w = xvt_live(win);
    return w && w->enabled;
}

void xvt_vobj_raise(WINDOW win)
{
    XvtWin* w = top_of(xvt_live(win));
    if (!is_top(w)) return;
    // Moving the window to the end puts it in front of the others for xvt_vobj_destroy, which
    // searches from the end for the next window to get the keyboard.
    g->tops.erase(std::remove(g->tops.begin(), g->tops.end(), w), g->tops.end());
    g->tops.push_back(w);
    changed(w);
    // The desktop brings the window to the front with the keyboard, unless
    // the desktop itself just gave it the keyboard: asked again in answer
    // to its own word, two windows could ask in turn without end.
    if (w != g->desktop_focus && w->visible) g->backend->window_raised(w);
}

void xvt_vobj_translate_points(WINDOW from, WINDOW to, PNT* pts, int count)
{
    if (!g || !pts || count <= 0) return;
    // Adds the offsets up to the screen. A null window adds nothing, so NULL_WIN on either side
    // stands for screen coordinates.
    auto origin = [](XvtWin* w) {
        int h = 0, v = 0;
        for (; w && w != g->screen; w = w->parent) h += w->rect.left, v += w->rect.top;
        return std::pair<int, int>(h, v);
    };
    auto a = origin(xvt_live(from)), b = origin(xvt_live(to));
    for (int i = 0; i < count; ++i) {
        // With the source at left 100 and the target at left 30, a point at 5 becomes 5 + 100 - 30
        // = 75.
        pts[i].h = (short)(pts[i].h + a.first - b.first);
        pts[i].v = (short)(pts[i].v + a.second - b.second);
    }
}

int xvt_vobj_get_id(WINDOW win)
{
    XvtWin* w = xvt_live(win);
    return w ? w->id : 0;
}

// Returns the number of windows there are, even when it is above max, so a call with a null out
// tells how much room to provide. NULL_WIN lists the top-level windows, a dead handle nothing.
int xvt_win_list(WINDOW win, WINDOW* out, int max)
{
    if (!g) return 0;
    XvtWin* w = win == NULL_WIN ? nullptr : xvt_live(win);
    if (win != NULL_WIN && !w) return 0;
    const std::vector<XvtWin*>& list = w ? w->children : g->tops;
    int n = 0;
    for (XvtWin* c : list) {
        if (!g->live.count(c)) continue;
        if (out && n < max) out[n] = c;
        ++n;
    }
    return n;
}

bool xvt_vobj_get_screen_origin(WINDOW win, PNT* origin)
{
    XvtWin* w = xvt_live(win);
    if (!g || !w || !origin) return false;
    // Child windows lie inside their parent's client area, unless the
    // backend shows them on their own (as it does document windows).
    int h = 0, v = 0, x = 0, y = 0;
    for (; w && w != g->screen; w = w->parent) {
        // The first ancestor that the backend can place ends the climb, and the offsets gathered
        // below it are added: a control at left 10 in a window placed at 300 gives 310.
        if (g->backend->client_origin(w, &x, &y)) {
            origin->h = (short)(x + h);
            origin->v = (short)(y + v);
            return true;
        }
        h += w->rect.left, v += w->rect.top;
    }
    return false;
}

long xvt_vobj_get_attr(WINDOW win, long attr)
{
    if (!g) return 0;
    int sw = 0, sh = 0;
    // These attributes are worked out on each call, so a value stored under one of their numbers
    // by xvt_vobj_set_attr is not read back here.
    switch (attr) {
    case ATTR_SCREEN_WINDOW:
        return (long)g->screen;
    case ATTR_TASK_WINDOW:
        return (long)g->task;
    case ATTR_SCREEN_HEIGHT:
        g->backend->screen_size(&sw, &sh);
        return sh;
    case ATTR_SCREEN_WIDTH:
        g->backend->screen_size(&sw, &sh);
        return sw;
    case ATTR_SCREEN_HRES:
    case ATTR_SCREEN_VRES:
        g->backend->screen_resolution(&sw, &sh);
        return attr == ATTR_SCREEN_HRES ? sw : sh;
    case ATTR_NATIVE_WINDOW:
        return (long)xvt_live(win);
    default:
        break;
    }
    // Uses find, not [], so that asking for an attribute nobody set leaves no entry behind.
    auto it = g->attrs.find(attr);
    return it == g->attrs.end() ? 0 : it->second;
}

void xvt_vobj_set_attr(WINDOW, long attr, long value)
{
    if (!g) return;
    // The map keeps the number only. For attributes that carry a pointer, such as the resource
    // file name, the caller's string must outlive its use here.
    g->attrs[attr] = value;
    if (attr == ATTR_RESOURCE_FILENAME) {
        if (value)
            xvt_res_load_lang((const char*)value);
        else
            xvt_res_unload_lang();
    }
}

WINDOW xvt_scr_get_focus_vobj()
{
    return g ? g->focus : NULL_WIN;
}

void xvt_scr_set_focus_vobj(WINDOW win)
{
    XvtWin* w = xvt_live(win);
    // NULL_WIN takes the focus away from whatever holds it. A dead handle is not read as that and
    // changes nothing.
    if (!g || (win && !w)) return;
    set_focus(w);
    // Without a window manager nobody else would hand the keyboard to a
    // modeless dialog the program brings to the front. A new dialog holds
    // the model's focus from its creation on, so what counts is where the
    // desktop has the keyboard.
    XvtWin* top = top_of(w);
    if (top && top != g->desktop_focus && top->type == WD_MODELESS) g->backend->window_activate(xvt_handle(top));
}

WINDOW xvt_scr_get_keyboard_top()
{
    if (!g) return NULL_WIN;
    // The program moved its focus to another window: the desktop's
    // keyboard follows.
    XvtWin* own = top_of(g->focus);
    if (own && own != g->desktop_focus) return own;
    WINDOW told = NULL_WIN;
    // A backend that cannot tell leaves the model's own view. If it names something that is not a
    // live top-level window, the keyboard is elsewhere and the answer is NULL_WIN.
    if (!g->backend->desktop_keyboard(&told)) return own;
    XvtWin* w = xvt_live(told);
    return is_top(w) ? w : NULL_WIN;
}

void xvt_scr_beep()
{
    if (g) g->backend->beep();
}

unsigned xvt_kbd_get_modifiers()
{
    if (!g) return 0;
    unsigned state = 0;
    // The backend's current state comes first; what the last input event carried serves only when
    // it has none to give.
    if (g->backend->modifiers(&state)) return state & (XVT_MOD_SHIFT | XVT_MOD_CONTROL | XVT_MOD_ALT);
    return g->modifiers;
}

// ------------------------------------------------------------ controls

WINDOW xvt_ctl_create(WIN_TYPE type, const RCT* rct, const char* title, WINDOW parent, long flags, long app_data,
                      int id)
{
    XvtWin* p = xvt_live(parent);
    // Unlike xvt_win_create, there is no falling back to the screen: a control needs a live parent
    // that is not itself a control. It also gets no create event.
    if (!p || !rct || !is_control(type) || is_control(p->type)) return NULL_WIN;
    XvtWin* c = new_window(type, p, *rct);
    c->title = title ? title : "";
    c->flags = flags;
    c->data = app_data;
    c->id = id;
    c->visible = !(flags & CTL_FLAG_INVISIBLE);
    c->enabled = !(flags & CTL_FLAG_DISABLED);
    c->checked = (flags & CTL_FLAG_CHECKED) != 0;
    c->is_default = (flags & CTL_FLAG_DEFAULT) != 0;
    c->radio_group_start = (flags & CTL_FLAG_GROUP) != 0;
    c->ctl_font.size = 9;
    g->backend->window_created(c);
    return c;
}

int xvt_ctl_get_id(WINDOW ctl)
{
    XvtWin* c = xvt_live(ctl);
    return c && is_control(c->type) ? c->id : 0;
}

void xvt_ctl_set_checked(WINDOW ctl, bool checked)
{
    XvtWin* c = xvt_live(ctl);
    if (!c || c->checked == checked) return;
    c->checked = checked;
    changed(c);
}
bool xvt_ctl_is_checked(WINDOW ctl)
{
    XvtWin* c = xvt_live(ctl);
    return c && c->checked;
}

void xvt_ctl_check_radio_button(WINDOW ctl, const WINDOW* group, int count)
{
    if (!group) return;
    // The group is the caller's own array; the groups worked out by radio_group play no part. If
    // ctl is not in the array, its buttons all end up unchecked.
    for (int i = 0; i < count; ++i) xvt_ctl_set_checked(group[i], group[i] == ctl);
}

void xvt_ctl_set_text_sel(WINDOW ctl, int first, int last)
{
    XvtWin* c = xvt_live(ctl);
    if (!c) return;
    int n = (int)c->title.size();
    // A negative last means the end of the text, and first cannot pass last. On a text of 5
    // characters, 2 and -1 select 2 to 5, while 4 and 3 give an empty selection at 3.
    if (last < 0 || last > n) last = n;
    first = std::clamp(first, 0, last);
    c->sel_first = first;
    c->sel_last = last;
    changed(c);
}
void xvt_ctl_get_text_sel(WINDOW ctl, int* first, int* last)
{
    XvtWin* c = xvt_live(ctl);
    if (first) *first = c ? c->sel_first : 0;
    if (last) *last = c ? c->sel_last : 0;
}

void xvt_ctl_set_color_component(WINDOW ctl, XVT_COLOR_TYPE part, COLOR color)
{
    XvtWin* c = xvt_live(ctl);
    if (!c) return;
    if (part == XVT_COLOR_FOREGROUND)
        c->fore = color;
    else if (part == XVT_COLOR_BACKGROUND)
        c->back = color;
    else if (part == XVT_COLOR_BORDER)
        c->border = color;
    changed(c);
}
COLOR xvt_ctl_get_color_component(WINDOW ctl, XVT_COLOR_TYPE part)
{
    XvtWin* c = xvt_live(ctl);
    if (!c) return COLOR_INVALID;
    return part == XVT_COLOR_FOREGROUND ? c->fore : part == XVT_COLOR_BACKGROUND ? c->back : c->border;
}

void xvt_ctl_set_picked_color(WINDOW ctl, COLOR color)
{
    XvtWin* c = xvt_live(ctl);
    // Picking the colour already shown ends here, so the display is not asked to repaint for
    // nothing.
    if (!c || c->type != WC_COLORPICKER || c->picked == color) return;
    c->picked = color;
    changed(c);
}
COLOR xvt_ctl_get_picked_color(WINDOW ctl)
{
    XvtWin* c = xvt_live(ctl);
    return c && c->type == WC_COLORPICKER ? c->picked : COLOR_INVALID;
}

void xvt_ctl_set_font(WINDOW ctl, XVT_FNTID font)
{
    XvtWin* c = xvt_live(ctl);
    if (!c || !font) return;
    c->ctl_font = *font;
    changed(c);
}

// ------------------------------------------------------------ lists

namespace {
// Gate for the list functions: it also returns null for a live control that is no list, so calls
// on one do nothing.
XvtWin* list_ctl(WINDOW ctl)
{
    XvtWin* c = xvt_live(ctl);
    return c && (c->type == WC_LBOX || c->type == WC_LISTBUTTON || c->type == WC_LISTEDIT) ? c : nullptr;
}
// While a list is suspended its items change unseen, and xvt_list_resume reports them in one go.
void list_changed(XvtWin* c)
{
    if (!c->list_suspended) changed(c);
}
}  // namespace

bool xvt_list_add(WINDOW ctl, int index, const char* text)
{
    XvtWin* c = list_ctl(ctl);
    if (!c || !text) return false;
    // The selected mark is part of the item, so inserting or removing entries above it does not
    // shift the selection to another text.
    XvtListItem e{text, false};
    // An index from 0 to the item count is obeyed even in a sorted list. Only one outside that
    // range, such as -1, sorts the text in or appends it.
    if (index < 0 || index > (int)c->items.size()) {
        if (c->flags & CTL_FLAG_SORTED) {
            auto it =
                std::upper_bound(c->items.begin(), c->items.end(), e, [](const XvtListItem& a, const XvtListItem& b) {
                    return less_nocase(a.text, b.text);
                });
            // upper_bound puts a text after those that compare equal: "B" added to a, b, c gives
            // a, b, B, c. The search needs the items to be in order already.
            c->items.insert(it, e);
        } else {
            c->items.push_back(e);
        }
    } else {
        c->items.insert(c->items.begin() + index, e);
    }
    list_changed(c);
    return true;
}

bool xvt_list_rem(WINDOW ctl, int index)
{
    XvtWin* c = list_ctl(ctl);
    if (!c || index < 0 || index >= (int)c->items.size()) return false;
    c->items.erase(c->items.begin() + index);
    list_changed(c);
    return true;
}

void xvt_list_clear(WINDOW ctl)
{
    if (XvtWin* c = list_ctl(ctl)) {
        c->items.clear();
        list_changed(c);
    }
}

int xvt_list_count_all(WINDOW ctl)
{
    XvtWin* c = list_ctl(ctl);
    return c ? (int)c->items.size() : 0;
}

char* xvt_list_get_elt(WINDOW ctl, int index, char* buf, long size)
{
    XvtWin* c = list_ctl(ctl);
    if (!c || !buf || size <= 0 || index < 0 || index >= (int)c->items.size()) return nullptr;
    const std::string& t = c->items[index].text;
    size_t n = std::min(t.size(), (size_t)size - 1);
    memcpy(buf, t.data(), n);
    buf[n] = 0;
    return buf;
}

void xvt_list_set_sel(WINDOW ctl, int index, bool selected)
{
    XvtWin* c = list_ctl(ctl);
    if (!c || index < 0 || index >= (int)c->items.size()) return;
    // In a list with single selection the other marks go first, so that at most one entry stays
    // selected. A multiple-selection list keeps them.
    if (selected && !(c->flags & CTL_FLAG_MULTIPLE))
        for (auto& e : c->items) e.selected = false;
    c->items[index].selected = selected;
    // The lists other than a plain list box show the chosen entry as their own text, so the title
    // follows it. Deselecting leaves the title as it is.
    if (selected && c->type != WC_LBOX) c->title = c->items[index].text;
    list_changed(c);
}

void xvt_list_clear_sel(WINDOW ctl)
{
    if (XvtWin* c = list_ctl(ctl)) {
        for (auto& e : c->items) e.selected = false;
        list_changed(c);
    }
}

bool xvt_list_is_sel(WINDOW ctl, int index)
{
    XvtWin* c = list_ctl(ctl);
    return c && index >= 0 && index < (int)c->items.size() && c->items[index].selected;
}

int xvt_list_count_sel(WINDOW ctl)
{
    XvtWin* c = list_ctl(ctl);
    if (!c) return 0;
    return (int)std::count_if(c->items.begin(), c->items.end(), [](const XvtListItem& e) { return e.selected; });
}

int xvt_list_get_sel_index(WINDOW ctl)
{
    XvtWin* c = list_ctl(ctl);
    if (!c) return -1;
    for (size_t i = 0; i < c->items.size(); ++i)
        if (c->items[i].selected) return (int)i;
    return -1;
}

void xvt_list_suspend(WINDOW ctl)
{
    if (XvtWin* c = list_ctl(ctl)) ++c->list_suspended;
}
void xvt_list_resume(WINDOW ctl)
{
    XvtWin* c = list_ctl(ctl);
    // Suspensions nest: after two of them the first resume only counts down and the second
    // repaints. A resume too many is ignored.
    if (c && c->list_suspended > 0 && --c->list_suspended == 0) changed(c);
}

void xvt_list_set_draw_proc(WINDOW ctl, XVT_LIST_DRAW_PROC proc, void* data, int item_height)
{
    XvtWin* c = list_ctl(ctl);
    if (!c || c->type == WC_LISTEDIT) return;
    c->draw_proc = proc;
    c->draw_data = proc ? data : nullptr;
    // A height of 0 stands for a list without its own item height, so a drawing callback gets at
    // least 1. With a null proc the data, height and flag are reset together.
    c->item_height = proc ? std::max(1, item_height) : 0;
    c->flags = proc ? c->flags | CTL_FLAG_OWNER_DRAW : c->flags & ~CTL_FLAG_OWNER_DRAW;
    changed(c);
}

void xvt_list_redraw(WINDOW ctl)
{
    if (XvtWin* c = list_ctl(ctl)) list_changed(c);
}

int xvt_list_item_height(WINDOW ctl)
{
    XvtWin* c = list_ctl(ctl);
    return c && c->draw_proc ? c->item_height : 0;
}

bool xvt_list_draw_entry(WINDOW ctl, cairo_t* cr, int index, const RCT& rct, unsigned state)
{
    XvtWin* c = list_ctl(ctl);
    if (!c || !c->draw_proc || !cr || index < 0 || index >= (int)c->items.size()) return false;
    if (!c->enabled) state |= XVT_ODS_DISABLED;
    // The saved state and the clip keep the callback's drawing inside its row and undo whatever it
    // set on the context before the next row is drawn.
    cairo_save(cr);
    cairo_rectangle(cr, rct.left, rct.top, rct.right - rct.left, rct.bottom - rct.top);
    cairo_clip(cr);
    const bool drawn = c->draw_proc(ctl, cr, index, &rct, state, c->draw_data);
    cairo_restore(cr);
    return drawn;
}

void xvt_list_drop_down(WINDOW ctl, bool open)
{
    XvtWin* c = list_ctl(ctl);
    // Opening is always passed on: the display may have closed the list
    // on its own (the user pressed Escape or clicked elsewhere).
    if (!c || c->type == WC_LBOX || (!open && !c->dropped) || (open && (!c->visible || !c->enabled))) return;
    // Stored before the backend is called, so that a query made from there already gets the new
    // state.
    c->dropped = open;
    if (g) g->backend->list_drop_down(ctl, open);
}

bool xvt_list_is_dropped(WINDOW ctl)
{
    XvtWin* c = list_ctl(ctl);
    return c && c->dropped;
}

// ------------------------------------------------------------ scroll bars

namespace {
// A scroll bar or slider control has a single state and type is ignored for it. A window has two,
// chosen by type, and other controls have none.
ScrollState* sbar_of(WINDOW win, WIN_TYPE type)
{
    XvtWin* w = xvt_live(win);
    if (!w) return nullptr;
    if (w->type == WC_HSCROLL || w->type == WC_VSCROLL || w->type == WC_SLIDER) return &w->sbar;
    if (is_control(w->type)) return nullptr;
    return type == WC_HSCROLL ? &w->hsbar : type == WC_VSCROLL ? &w->vsbar : nullptr;
}
}  // namespace

// The display hears of a scroll bar only when it changed, so that a window
// may set its bars as often as it likes.
void xvt_sbar_set_range(WINDOW win, WIN_TYPE type, int min, int max)
{
    if (ScrollState* s = sbar_of(win, type)) {
        if (max < min) std::swap(min, max);
        const ScrollState was = *s;
        // A smaller range pulls the position along: at 80 in 0 to 100, a new range of 0 to 50
        // leaves it at 50. The limits were swapped above if needed, since clamp requires them in
        // order.
        s->min = min, s->max = max, s->pos = std::clamp(s->pos, min, max);
        if (was.min != s->min || was.max != s->max || was.pos != s->pos) changed(win);
    }
}
void xvt_sbar_get_range(WINDOW win, WIN_TYPE type, int* min, int* max)
{
    ScrollState* s = sbar_of(win, type);
    if (min) *min = s ? s->min : 0;
    if (max) *max = s ? s->max : 0;
}
void xvt_sbar_set_pos(WINDOW win, WIN_TYPE type, int pos)
{
    if (ScrollState* s = sbar_of(win, type)) {
        const int was = s->pos;
        s->pos = std::clamp(pos, s->min, s->max);
        if (s->pos != was) changed(win);
    }
}
int xvt_sbar_get_pos(WINDOW win, WIN_TYPE type)
{
    ScrollState* s = sbar_of(win, type);
    return s ? s->pos : 0;
}

bool xvt_win_has_sbar(WINDOW win, WIN_TYPE type)
{
    const XvtWin* w = xvt_live(win);
    if (!w || is_control(w->type)) return false;
    return (type == WC_HSCROLL && (w->flags & WSF_HSCROLL)) || (type == WC_VSCROLL && (w->flags & WSF_VSCROLL));
}

// ------------------------------------------------------------ text-edit objects

namespace {
// Lives outside State, so edits outlast their windows and even the closing of the toolkit;
// xvt_tx_destroy is what removes them.
std::unordered_set<XvtTx*> g_txs;
// An edit whose window is gone is still registered but counts as dead here, so the calls that go
// through this do nothing with it.
XvtTx* live_tx(TXEDIT tx)
{
    return tx && g_txs.count(tx) && xvt_live(tx->win) ? tx : nullptr;
}

// Character positions refer to this joined text, in which the break between paragraphs counts as
// one character: "ab" and "c" give "ab\nc", of length 4.
std::string tx_joined(const XvtTx* t)
{
    std::string s;
    for (size_t i = 0; i < t->pars.size(); ++i) s += (i ? "\n" : "") + t->pars[i];
    return s;
}

// The reverse of tx_joined. It leaves at least one paragraph: empty text gives one empty
// paragraph, and "a\n" gives "a" and an empty one.
void tx_set_joined(XvtTx* t, const std::string& text)
{
    t->pars.clear();
    size_t pos = 0;
    while (true) {
        size_t nl = text.find('\n', pos);
        t->pars.push_back(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
}

// The length of tx_joined without building the string; the two must count the breaks alike.
int tx_length(const XvtTx* t)
{
    int n = 0;
    for (size_t i = 0; i < t->pars.size(); ++i) n += (int)t->pars[i].size() + (i ? 1 : 0);
    return n;
}

void tx_clamp_sel(XvtTx* t)
{
    int n = tx_length(t);
    t->sel_first = std::clamp(t->sel_first, 0, n);
    t->sel_last = std::clamp(t->sel_last, 0, n);
}

// Paragraph and column of a character position.
void tx_locate(const XvtTx* t, int pos, int* par, int* col)
{
    int p = 0;
    // A position at the end of a paragraph still belongs to it, hence > and not >=. With "ab" and
    // "cd", position 2 is paragraph 0, column 2, and position 3 is paragraph 1, column 0.
    for (; p + 1 < (int)t->pars.size() && pos > (int)t->pars[p].size(); ++p) pos -= (int)t->pars[p].size() + 1;
    *par = p;
    *col = std::max(0, pos);
}

// Draws with the window's own drawing state set aside.
struct TxPaint {
    XvtWin* w;
    DRAW_CTOOLS ct;
    XvtFont font;
    bool has_clip;
    RCT clip;
    // What the constructor copies the destructor puts back, so an early return from the drawing
    // code restores the window as well.
    explicit TxPaint(XvtWin* win) : w(win), ct(win->ct), font(win->font), has_clip(win->has_clip), clip(win->clip) {}
    ~TxPaint()
    {
        w->ct = ct;
        w->font = font;
        w->has_clip = has_clip;
        w->clip = clip;
    }
};

int tx_text_width(XvtWin* w, const XvtTx* t, const std::string& s)
{
    XvtFont keep = w->font;
    // The measuring function works with the window's font, so the edit's font is lent to it for
    // this one call.
    w->font = t->font;
    int width = xvt_dwin_get_text_width(xvt_handle(w), s.c_str(), (int)s.size());
    w->font = keep;
    return width;
}

// Keeps the caret of a one-line edit inside the rectangle.
void tx_follow_caret(XvtWin* w, XvtTx* t)
{
    int par = 0, col = 0;
    tx_locate(t, t->sel_last, &par, &col);
    int x = tx_text_width(w, t, t->pars.empty() ? "" : t->pars[par].substr(0, col));
    int room = std::max(1, t->rct.right - t->rct.left - 4);
    // In a rectangle 104 wide the room is 100. A caret at 130 moves the scroll from 0 to 30; when
    // it later goes back to 10, the scroll drops to 10.
    if (x - t->scroll > room) t->scroll = x - room;
    if (x < t->scroll) t->scroll = x;
}

void tx_draw(XvtTx* t)
{
    XvtWin* w = xvt_live(t->win);
    if (!w || !w->surface || t->suspended > 0 || xvt_rect_is_empty(&t->rct)) return;
    WINDOW win = xvt_handle(w);
    TxPaint keep(w);
    RCT area = t->rct;
    // Stays within a clip the window already had, such as that of an update in progress, and draws
    // nothing when the two do not meet.
    if (keep.has_clip && !xvt_rect_intersect(&area, &t->rct, &keep.clip)) return;
    w->has_clip = true;
    w->clip = area;
    xvt_app_get_default_ctools(&w->ct);
    w->ct.pen.pat = PAT_HOLLOW;
    w->ct.brush = CBRUSH{PAT_SOLID, t->back};
    xvt_dwin_draw_rect(win, &t->rct);
    w->font = t->font;
    int leading = 0, ascent = 0, descent = 0;
    xvt_dwin_get_font_metrics(win, &leading, &ascent, &descent);
    int line = ascent + descent;
    // The text starts 2 pixels inside the rectangle, and tx_hit uses the same offset: the two must
    // change together or clicks land beside the characters.
    int x0 = t->rct.left + 2 - t->scroll;
    int first = std::min(t->sel_first, t->sel_last), last = std::max(t->sel_first, t->sel_last);
    bool active = w->active_tx == t;
    int pos = 0;
    for (size_t i = 0; i < t->pars.size(); ++i) {
        const std::string& par = t->pars[i];
        int top = t->rct.top + 1 + (int)i * line;
        // A single paragraph is centred: a line of 16 in a rectangle 30 high starts 7 below its
        // top. If the line is higher than the rectangle, it starts at the top.
        if ((int)t->pars.size() == 1) top = t->rct.top + std::max(0, (t->rct.bottom - t->rct.top - line) / 2);
        w->ct.fore_color = t->fore;
        w->ct.mode = M_COPY;
        xvt_dwin_draw_text(win, x0, top + ascent, par.c_str(), (int)par.size());
        // The selected part of the line inverted, the caret as a thin bar.
        int a = std::clamp(first - pos, 0, (int)par.size()), b = std::clamp(last - pos, 0, (int)par.size());
        w->ct.mode = M_XOR;
        w->ct.brush = CBRUSH{PAT_SOLID, COLOR_BLACK};
        // a and b are the selection cut to this paragraph. For a selection from 3 to 8 and a
        // paragraph of 2 characters starting at 5, they are 0 and 2, and the whole paragraph is
        // inverted.
        if (b > a) {
            RCT sel{(short)top, (short)(x0 + tx_text_width(w, t, par.substr(0, a))), (short)(top + line),
                    (short)(x0 + tx_text_width(w, t, par.substr(0, b)))};
            xvt_dwin_draw_rect(win, &sel);
        } else if (active && first == last && last >= pos && last <= pos + (int)par.size()) {
            int x = x0 + tx_text_width(w, t, par.substr(0, last - pos));
            RCT caret{(short)top, (short)x, (short)(top + line), (short)(x + 1)};
            xvt_dwin_draw_rect(win, &caret);
        }
        // The extra 1 is the break between paragraphs, as in tx_joined.
        pos += (int)par.size() + 1;
    }
}

// The common last step after a change of text or selection. The order counts: the selection is
// clamped before tx_follow_caret uses it to find a column, and the scroll is settled before
// drawing.
void tx_changed(XvtTx* t)
{
    tx_clamp_sel(t);
    if (XvtWin* w = xvt_live(t->win)) tx_follow_caret(w, t);
    tx_draw(t);
}

// The character position under a window point.
int tx_hit(XvtWin* w, XvtTx* t, PNT p)
{
    int leading = 0, ascent = 0, descent = 0;
    XvtFont keep = w->font;
    w->font = t->font;
    xvt_dwin_get_font_metrics(xvt_handle(w), &leading, &ascent, &descent);
    w->font = keep;
    int line = std::max(1, ascent + descent);
    // With lines of 16 and a top of 10, a click at 45 gives 34 / 16, paragraph 2. Clicks below the
    // last paragraph go to the last one.
    int par = t->pars.size() <= 1 ? 0 : std::clamp((p.v - t->rct.top - 1) / line, 0, (int)t->pars.size() - 1);
    int pos = 0;
    for (int i = 0; i < par; ++i) pos += (int)t->pars[i].size() + 1;
    if (t->pars.empty()) return 0;
    const std::string& s = t->pars[par];
    int x = p.h - (t->rct.left + 2 - t->scroll);
    int col = 0;
    while (col < (int)s.size()) {
        // The middle of a character decides: for one 8 wide at the start of the line, a click at 3
        // puts the caret before it and one at 5 after it.
        int mid = (tx_text_width(w, t, s.substr(0, col)) + tx_text_width(w, t, s.substr(0, col + 1))) / 2;
        if (x < mid) break;
        ++col;
    }
    return pos + col;
}

// True means that the key is used up, even if it changed nothing, as with typing in a read-only
// edit. False leaves the key to the caller.
bool tx_key(XvtTx* t, const EVENT& ev)
{
    int key = ev.v.chr.ch;
    bool readonly = t->attrs & TX_READONLY;
    std::string text = tx_joined(t);
    int n = (int)text.size();
    int first = std::min(t->sel_first, t->sel_last), last = std::max(t->sel_first, t->sel_last);
    auto replace = [&](int a, int b, const std::string& with) {
        std::string next = text.substr(0, a) + with + text.substr(b);
        // An insertion that would pass the limit is dropped as a whole. Deletions go through even
        // when the text is still too long afterwards.
        if (t->limit > 0 && (int)next.size() > t->limit && (int)with.size() > 0) return;
        tx_set_joined(t, next);
        t->sel_first = t->sel_last = a + (int)with.size();
    };
    // Control with A selects the whole text.
    if ((key == 'A' || key == 'a') && ev.v.chr.control && !ev.v.chr.alt) {
        t->sel_first = 0;
        t->sel_last = n;
        tx_changed(t);
        return true;
    }
    switch (key) {
    case K_LEFT:
    case K_RIGHT: {
        // Without Shift an arrow first collapses a selection to its edge: from 2 to 5, Left gives
        // 2 and Right gives 5. With Shift only sel_last moves, while sel_first stays as the
        // anchor.
        int to = key == K_LEFT ? (first < last && !ev.v.chr.shift ? first : t->sel_last - 1)
                               : (first < last && !ev.v.chr.shift ? last : t->sel_last + 1);
        to = std::clamp(to, 0, n);
        if (!ev.v.chr.shift) t->sel_first = to;
        t->sel_last = to;
        break;
    }
    case K_HOME:
    case K_LHOME:
    case K_END:
    case K_LEND: {
        // Positions count through the whole text, so these keys go to its start or end and not to
        // those of the current paragraph.
        int to = key == K_HOME || key == K_LHOME ? 0 : n;
        if (!ev.v.chr.shift) t->sel_first = to;
        t->sel_last = to;
        break;
    }
    case K_BS:
        if (readonly) return true;
        if (first < last)
            replace(first, last, "");
        else if (first > 0)
            replace(first - 1, first, "");
        break;
    case K_DEL:
        if (readonly) return true;
        if (first < last)
            replace(first, last, "");
        else if (first < n)
            replace(first, first + 1, "");
        break;
    case K_ENTER:
        // An edit of one paragraph has no use for Enter, so the key goes back to the caller.
        if (readonly || (t->attrs & TX_ONEPAR)) return false;
        replace(first, last, "\n");
        break;
    default:
        // The text holds one byte per character, so keys above 255 are no text. Combinations with
        // Control or Alt are left to the caller.
        if (key < 32 || key > 255 || key == K_DEL || ev.v.chr.control || ev.v.chr.alt) return false;
        if (readonly) return true;
        replace(first, last, std::string(1, (char)key));
        break;
    }
    tx_changed(t);
    return true;
}
}  // namespace

// The edits of a window that goes stay until their owner destroys them,
// bound to no window.
void xvt_tx_orphan(XvtWin* w)
{
    for (XvtTx* t : g_txs)
        if (t->win == w) t->win = NULL_WIN;
}

TXEDIT xvt_tx_create(WINDOW win, const RCT* rct, unsigned long attrs, XVT_FNTID font, int, int limit)
{
    if (!xvt_live(win) || !rct) return BAD_TXEDIT;
    XvtTx* tx = new XvtTx;
    tx->win = win;
    tx->rct = *rct;
    tx->attrs = attrs;
    tx->limit = limit;
    // One empty paragraph is how an empty edit looks; xvt_tx_add_par and xvt_tx_get_num_pars
    // recognise it by that.
    tx->pars.push_back("");
    char family[64] = "";
    if (xvt_font_get_family(font, family, sizeof family)) {
        tx->font.family = family;
        tx->font.size = xvt_font_get_size(font);
        tx->font.style = xvt_font_get_style(font);
    }
    g_txs.insert(tx);
    tx_draw(tx);
    return tx;
}
void xvt_tx_destroy(TXEDIT tx)
{
    // Asks g_txs directly rather than live_tx, because edits left behind by their window must
    // still be deleted. A second destroy of the same handle finds nothing to erase.
    if (!tx || !g_txs.erase(tx)) return;
    if (XvtWin* w = xvt_live(tx->win); w && w->active_tx == tx) w->active_tx = nullptr;
    delete tx;
}
void xvt_tx_move(TXEDIT tx, const RCT* rct)
{
    if (XvtTx* t = live_tx(tx); t && rct) {
        t->rct = *rct;
        tx_draw(t);
    }
}
void xvt_tx_reset(TXEDIT tx)
{
    if (XvtTx* t = live_tx(tx)) {
        t->sel_first = t->sel_last = 0;
        t->scroll = 0;
        tx_draw(t);
    }
}
void xvt_tx_clear(TXEDIT tx)
{
    if (XvtTx* t = live_tx(tx)) {
        t->pars.assign(1, "");
        t->sel_first = t->sel_last = 0;
        t->scroll = 0;
        tx_draw(t);
    }
}
bool xvt_tx_set_text(TXEDIT tx, const char* text)
{
    XvtTx* t = live_tx(tx);
    if (!t || !text) return false;
    std::string s = text;
    if (t->limit > 0 && (int)s.size() > t->limit) s.resize(t->limit);
    // Without a newline find returns npos, and substr then keeps the whole text.
    if (t->attrs & TX_ONEPAR) s = s.substr(0, s.find('\n'));
    tx_set_joined(t, s);
    t->sel_first = t->sel_last = 0;
    t->scroll = 0;
    tx_changed(t);
    return true;
}
char* xvt_tx_get_text(TXEDIT tx, char* buf, long size)
{
    XvtTx* t = live_tx(tx);
    if (!t || !buf || size <= 0) return nullptr;
    std::string s = tx_joined(t);
    size_t n = std::min(s.size(), (size_t)size - 1);
    memcpy(buf, s.data(), n);
    buf[n] = 0;
    return buf;
}
bool xvt_tx_add_par(TXEDIT tx, int par, const char* text)
{
    XvtTx* t = live_tx(tx);
    if (!t || !text) return false;
    // An empty edit holds one empty paragraph, which the first one replaces.
    bool empty = t->pars.size() == 1 && t->pars[0].empty();
    if (t->attrs & TX_ONEPAR) {
        // An edit limited to one paragraph takes text only while it is empty, and then just up to
        // the first newline.
        if (!empty) return false;
        t->pars[0] = std::string(text).substr(0, std::string(text).find('\n'));
    } else if (empty) {
        t->pars[0] = text;
    } else {
        // An index outside the list, such as -1, appends.
        if (par < 0 || par > (int)t->pars.size()) par = (int)t->pars.size();
        t->pars.insert(t->pars.begin() + par, text);
    }
    // The limit counts the breaks too: "abc" and "def" with a limit of 5 become "abc" and "d".
    if (t->limit > 0 && tx_length(t) > t->limit) tx_set_joined(t, tx_joined(t).substr(0, t->limit));
    tx_changed(t);
    return true;
}
int xvt_tx_get_num_pars(TXEDIT tx)
{
    XvtTx* t = live_tx(tx);
    if (!t) return 0;
    // The single empty paragraph of an empty edit is not reported, so the count is 0 there
    // although one is stored.
    return t->pars.size() == 1 && t->pars[0].empty() ? 0 : (int)t->pars.size();
}
void xvt_tx_get_rect(TXEDIT tx, RCT* rct)
{
    XvtTx* t = live_tx(tx);
    if (rct) *rct = t ? t->rct : RCT{};
}
void xvt_tx_set_sel(TXEDIT tx, int first, int last)
{
    XvtTx* t = live_tx(tx);
    if (!t) return;
    int n = tx_length(t);
    // A negative value means the end of the text: 0 and -1 select everything. first may lie behind
    // last; the order is kept, since sel_last is where the caret is, and xvt_tx_get_sel returns
    // the two sorted.
    t->sel_first = first < 0 ? n : first;
    t->sel_last = last < 0 ? n : last;
    tx_changed(t);
}
void xvt_tx_get_sel(TXEDIT tx, int* first, int* last)
{
    XvtTx* t = live_tx(tx);
    if (first) *first = t ? std::min(t->sel_first, t->sel_last) : 0;
    if (last) *last = t ? std::max(t->sel_first, t->sel_last) : 0;
}
void xvt_tx_set_active(WINDOW win, TXEDIT tx)
{
    XvtWin* w = xvt_live(win);
    if (!w) return;
    XvtTx* t = live_tx(tx);
    // An edit can be active only in its own window. A null or dead tx goes on and leaves the
    // window without an active edit.
    if (t && t->win != win) return;
    XvtTx* old = w->active_tx;
    if (old == t) return;
    w->active_tx = t;
    // Both are drawn again because only the active edit shows a caret.
    if (old && g_txs.count(old)) tx_draw(old);
    if (t) tx_draw(t);
}
TXEDIT xvt_tx_get_active(WINDOW win)
{
    XvtWin* w = xvt_live(win);
    return w ? w->active_tx : BAD_TXEDIT;
}
void xvt_tx_suspend(TXEDIT tx)
{
    if (XvtTx* t = live_tx(tx)) ++t->suspended;
}
void xvt_tx_resume(TXEDIT tx)
{
    // Drawing is skipped while the count is above 0, so the last resume goes through tx_changed to
    // catch up.
    if (XvtTx* t = live_tx(tx); t && t->suspended > 0 && --t->suspended == 0) tx_changed(t);
}
void xvt_tx_set_colors(TXEDIT tx, COLOR fore, COLOR back)
{
    if (XvtTx* t = live_tx(tx)) {
        t->fore = fore;
        t->back = back;
        tx_draw(t);
    }
}
void xvt_tx_set_attrs(TXEDIT tx, unsigned long attrs)
{
    if (XvtTx* t = live_tx(tx)) t->attrs = attrs;
}
unsigned long xvt_tx_get_attrs(TXEDIT tx)
{
    XvtTx* t = live_tx(tx);
    return t ? t->attrs : 0;
}

bool xvt_tx_process_event(WINDOW win, EVENT* ep)
{
    XvtWin* w = xvt_live(win);
    if (!w || !ep) return false;
    switch (ep->type) {
    case E_MOUSE_DOWN:
        for (XvtTx* t : g_txs) {
            // g_txs holds the edits of different windows, so the window is compared before the
            // rectangle.
            if (t->win != win || !xvt_rect_has_point(&t->rct, ep->v.mouse.where)) continue;
            xvt_tx_set_active(win, t);
            t->sel_first = t->sel_last = tx_hit(w, t, ep->v.mouse.where);
            tx_changed(t);
            return true;
        }
        // A press outside the edits leaves the active one active.
        return false;
    case E_CHAR:
        return w->active_tx && g_txs.count(w->active_tx) && tx_key(w->active_tx, *ep);
    case E_UPDATE:
        for (XvtTx* t : g_txs) {
            RCT meet;
            if (t->win == win && xvt_rect_intersect(&meet, &t->rct, &ep->v.update.rct)) tx_draw(t);
        }
        // Reported as not used up, so that the caller goes on to paint the rest of the window.
        return false;
    default:
        return false;
    }
}

// ------------------------------------------------------------ menus

MENU_ITEM* xvt_menu_get_tree(WINDOW win)
{
    XvtWin* w = menu_owner(xvt_live(win));
    if (!w || w->menu.empty()) return nullptr;
    return res_menu_items(w->menu);
}

void xvt_menu_set_tree(WINDOW win, const MENU_ITEM* tree)
{
    // Sets the menu of this very window, not that of menu_owner. An empty one makes the window
    // fall back to the task window's menu again.
    XvtWin* w = xvt_live(win);
    if (!w || is_control(w->type)) return;
    w->menu = res_menu_nodes(tree);
    changed(w);
}

void xvt_menu_set_item_enabled(WINDOW win, MENU_TAG tag, bool enabled)
{
    // Changes the model only. Nothing tells the display here, so callers finish a round of such
    // changes with xvt_menu_update.
    if (XvtWin* w = menu_owner(xvt_live(win)))
        if (ResMenuNode* n = find_menu(w->menu, tag)) n->enabled = enabled;
}
void xvt_menu_set_item_checked(WINDOW win, MENU_TAG tag, bool checked)
{
    if (XvtWin* w = menu_owner(xvt_live(win)))
        if (ResMenuNode* n = find_menu(w->menu, tag)) n->checked = checked;
}
void xvt_menu_set_item_title(WINDOW win, MENU_TAG tag, const char* title)
{
    if (XvtWin* w = menu_owner(xvt_live(win)))
        if (ResMenuNode* n = find_menu(w->menu, tag)) n->text = title ? title : "";
}
char* xvt_menu_get_item_title(WINDOW win, MENU_TAG tag, char* buf, long size)
{
    XvtWin* w = menu_owner(xvt_live(win));
    ResMenuNode* n = w ? find_menu(w->menu, tag) : nullptr;
    if (!n || !buf || size <= 0) return nullptr;
    size_t k = std::min(n->text.size(), (size_t)size - 1);
    memcpy(buf, n->text.data(), k);
    buf[k] = 0;
    return buf;
}
bool xvt_menu_is_item_enabled(WINDOW win, MENU_TAG tag)
{
    XvtWin* w = menu_owner(xvt_live(win));
    ResMenuNode* n = w ? find_menu(w->menu, tag) : nullptr;
    return n && n->enabled;
}
bool xvt_menu_is_item_checked(WINDOW win, MENU_TAG tag)
{
    XvtWin* w = menu_owner(xvt_live(win));
    ResMenuNode* n = w ? find_menu(w->menu, tag) : nullptr;
    return n && n->checked;
}
void xvt_menu_update(WINDOW win)
{
    if (XvtWin* w = menu_owner(xvt_live(win))) changed(w);
}

// ------------------------------------------------------------ timers

long xvt_timer_create(WINDOW win, long interval_ms)
{
    XvtWin* w = xvt_live(win);
    if (!w || interval_ms <= 0) return XVT_TIMER_ERROR;
    // Both kinds of timer draw from one counter, so an id is not used twice while the toolkit
    // stays open.
    long id = g->next_timer++;
    g->timers[id] = Timer{w, interval_ms};
    g->backend->timer_started(id, interval_ms);
    return id;
}

long xvt_timer_create_proc(long interval_ms, XVT_TIMER_PROC proc, void* data)
{
    if (!g || !proc || interval_ms <= 0) return XVT_TIMER_ERROR;
    long id = g->next_timer++;
    g->timers[id] = Timer{nullptr, interval_ms, proc, data};
    g->backend->timer_started(id, interval_ms);
    return id;
}

void xvt_timer_destroy(long id)
{
    // The erase tells whether the timer existed, so the backend hears of a stop once and not for
    // an unknown id.
    if (g && g->timers.erase(id)) g->backend->timer_stopped(id);
}

// ------------------------------------------------------------ clipboard

bool xvt_cb_open(bool writing)
{
    if (!g || g->cb_open) return false;
    g->cb_open = true;
    g->cb_writing = writing;
    // The clipboard is cleared on opening for writing, before anything is put, so opening and
    // closing without a put does not keep the old contents.
    if (writing) g->backend->cb_clear();
    return true;
}

bool xvt_cb_close()
{
    if (!g || !g->cb_open) return false;
    g->cb_open = false;
    // Memory from xvt_cb_alloc ends with the closing. What xvt_cb_get_data returned stays until it
    // is fetched anew or freed.
    free(g->cb_buf);
    g->cb_buf = nullptr;
    g->cb_buf_size = 0;
    return true;
}

char* xvt_cb_alloc(long size)
{
    if (!g || !g->cb_open || !g->cb_writing || size < 0) return nullptr;
    free(g->cb_buf);
    // A size of 0 still takes one byte, as calloc may return null for 0 and the caller would read
    // that as failure.
    g->cb_buf = (char*)calloc(size ? size : 1, 1);
    g->cb_buf_size = g->cb_buf ? size : 0;
    return g->cb_buf;
}

bool xvt_cb_put_data(CB_FORMAT fmt, const char* name, long size, PICTURE pict)
{
    if (!g || !g->cb_open || !g->cb_writing || size < 0) return false;
    if (fmt == CB_PICT || pict || (fmt == CB_APPL && (!name || !*name))) return false;
    // The data comes from the block of the last xvt_cb_alloc, so size cannot exceed it. A size of
    // 0 needs no block and puts empty data.
    if (size > g->cb_buf_size || (!g->cb_buf && size)) return false;
    g->backend->cb_put(cb_name(fmt, name), std::string(g->cb_buf ? g->cb_buf : "", size));
    return true;
}

bool xvt_cb_has_format(CB_FORMAT fmt, const char* name)
{
    std::string d;
    (void)d;
    return g && g->cb_open && g->backend->cb_has(cb_name(fmt, name));
}

char* xvt_cb_get_data(CB_FORMAT fmt, const char* name, long* size)
{
    if (size) *size = 0;
    if (!g || !g->cb_open) return nullptr;
    std::string d;
    if (!g->backend->cb_get(cb_name(fmt, name), d)) return nullptr;
    // Released only once new data has arrived, so after a fetch that finds nothing the earlier
    // pointer is still good.
    free(g->cb_got);
    g->cb_got = (char*)malloc(d.size() + 1);
    if (!g->cb_got) return nullptr;
    memcpy(g->cb_got, d.data(), d.size());
    // Lets callers read text as a C string; the reported size leaves this byte out.
    g->cb_got[d.size()] = 0;
    if (size) *size = (long)d.size();
    return g->cb_got;
}

void xvt_cb_set_watch(void (*fn)())
{
    if (g) g->backend->cb_watch(fn);
}

void xvt_cb_free_data()
{
    if (!g) return;
    free(g->cb_got);
    g->cb_got = nullptr;
}

// ------------------------------------------------------------ message boxes

namespace {
// When this number is reached the oldest message drops out, so xvt_dm_get_shown_count stops here
// and index 0 is the oldest one still kept.
constexpr size_t SHOWN_MESSAGES_KEPT = 32;

// Counts a message box while it runs.
struct OpenBox {
    OpenBox() { ++g->boxes_open; }
    ~OpenBox() { --g->boxes_open; }
    // A copy would count down a second time for the same box.
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;
};

void remember_shown(const std::string& msg)
{
    g->shown_messages.push_back(msg);
    if (g->shown_messages.size() > SHOWN_MESSAGES_KEPT) g->shown_messages.pop_front();
}
}  // namespace

// Tries the title of the question resource, for questions only, then the application's name and
// last the task window's title.
std::string xvt_box_title(bool question)
{
    if (!g) return std::string();
    constexpr int QUESTION_BOX = 9051;
    if (const ResDialog* d = question ? res_find_dialog(QUESTION_BOX) : nullptr; d && !d->title.empty())
        return d->title;
    if (!g->appl_name.empty()) return g->appl_name;
    return g->task ? g->task->title : std::string();
}

int xvt_dm_get_open_count()
{
    return g ? g->boxes_open : 0;
}

int xvt_dm_get_shown_count()
{
    return g ? (int)g->shown_messages.size() : 0;
}

const char* xvt_dm_get_shown(int index)
{
    if (!g || index < 0 || index >= (int)g->shown_messages.size()) return nullptr;
    return g->shown_messages[index].c_str();
}

void xvt_app_set_probe_handler(XVT_PROBE_HANDLER handler)
{
    if (g) g->probe = handler;
}

void xvt_app_probe()
{
    if (g && g->probe) g->probe();
}

void xvt_app_set_probe_settled(bool settled)
{
    if (g) g->probe_settled = settled;
}

bool xvt_app_probe_settled()
{
    return !g || g->probe_settled;
}

bool xvt_dm_get_shown_chooser(XvtChooserView* view)
{
    if (!g || !view) return false;
    *view = XvtChooserView{};
    return g->backend->shown_chooser(*view);
}

bool xvt_app_get_input_view(XvtInputView* view)
{
    if (!g || !view) return false;
    *view = XvtInputView{};
    return g->backend->input_view(*view);
}

void xvt_app_set_locale(const char* locale)
{
    if (g && locale && *locale) g->backend->set_locale(locale);
}

// The question's answer to Escape and its close box: the button named,
// when it is there, else the last one given.
static int ask_cancel(ASK_RESPONSE cancel, const char* b1, const char* b2, const char* b3)
{
    const char* b[3] = {b1, b2, b3};
    const int named = cancel == RESP_3 ? 3 : cancel == RESP_2 ? 2 : 1;
    // The first button is taken without a test. With RESP_3 named but only two buttons given, the
    // result is 2.
    if (named == 1 || (b[named - 1] && *b[named - 1])) return named;
    return b3 && *b3 ? 3 : b2 && *b2 ? 2 : 1;
}

static ASK_RESPONSE post_ask(int cancel, const char* b1, const char* b2, const char* b3, const char* fmt, va_list ap)
{
    std::string msg = format(fmt, ap);
    if (!g) return RESP_DEFAULT;
    remember_shown(msg);
    const OpenBox open;
    int r = g->backend->ask(b1, b2, b3, msg.c_str(), cancel);
    // An answer other than 2 or 3 counts as the first button.
    return r == 2 ? RESP_2 : r == 3 ? RESP_3 : RESP_DEFAULT;
}

ASK_RESPONSE xvt_dm_post_ask(const char* b1, const char* b2, const char* b3, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const ASK_RESPONSE r = post_ask(ask_cancel(RESP_3, b1, b2, b3), b1, b2, b3, fmt, ap);
    va_end(ap);
    return r;
}

ASK_RESPONSE xvt_dm_post_ask_cancel(ASK_RESPONSE cancel, const char* b1, const char* b2, const char* b3,
                                    const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const ASK_RESPONSE r = post_ask(ask_cancel(cancel, b1, b2, b3), b1, b2, b3, fmt, ap);
    va_end(ap);
    return r;
}

// A macro because va_start has to run in the function that has the ellipsis. It expects the
// parameter to be called fmt and ends in a complete statement, so its uses need no semicolon and
// the exit after the fatal variant runs whether or not the toolkit is open.
#define POST_NOTE(kind)                                                                                                \
    va_list ap;                                                                                                        \
    va_start(ap, fmt);                                                                                                 \
    std::string msg = format(fmt, ap);                                                                                 \
    va_end(ap);                                                                                                        \
    if (g) {                                                                                                           \
        remember_shown(msg);                                                                                           \
        const OpenBox open;                                                                                            \
        g->backend->message(kind, msg.c_str());                                                                        \
    } else                                                                                                             \
        fprintf(stderr, "%s\n", msg.c_str());

void xvt_dm_post_error(const char* fmt, ...)
{
    POST_NOTE(XvtBackend::ERROR)
}
void xvt_dm_post_warning(const char* fmt, ...)
{
    POST_NOTE(XvtBackend::WARNING)
}
void xvt_dm_post_note(const char* fmt, ...)
{
    POST_NOTE(XvtBackend::NOTE)
}
[[noreturn]] void xvt_dm_post_fatal_exit(const char* fmt, ...)
{
    POST_NOTE(XvtBackend::FATAL)
    exit(1);
}

char* xvt_dm_post_string_prompt(const char* message, char* response, long size)
{
    if (!g || !response || size <= 0) return nullptr;
    // response goes both ways: its text is the first proposal, read no further than size. It is
    // written again only when the user confirms.
    std::string text(response, strnlen(response, size));
    if (!g->backend->string_prompt(message ? message : "", text)) return nullptr;
    size_t n = std::min(text.size(), (size_t)size - 1);
    memcpy(response, text.data(), n);
    response[n] = 0;
    return response;
}

// The path a file dialog starts at: the file's, in the current directory
// when it names none; false when it does not make a path.
static bool dialog_start(const FILE_SPEC* fs, std::string& path)
{
    char start[XVT_PATH_MAX + SZ_FNAME + 2];
    // Works on a copy, so a directory filled in for the start does not show in the caller's record
    // if the dialog is cancelled.
    FILE_SPEC from = *fs;
    if (!from.dir.path[0]) xvt_fsys_get_dir(&from.dir);
    if (!xvt_fsys_convert_fspec_to_str(&from, start, sizeof start)) return false;
    path = start;
    return true;
}

// The chosen path into the file record, its type and creator kept.
static FL_STATUS take_chosen(FILE_SPEC* fs, const std::string& path)
{
    FILE_SPEC out{};
    // A relative path is refused because xvt_fsys_convert_str_to_fspec would complete a bare name
    // with the current directory, which need not be where the user chose it. On failure the record
    // stays as it was.
    if (path.empty() || path[0] != '/' || !xvt_fsys_convert_str_to_fspec(path.c_str(), &out)) {
        xvt_error(SEV_ERROR, 0, "the chosen file does not fit a file specification");
        return FL_BAD;
    }
    memcpy(out.type, fs->type, sizeof out.type);
    memcpy(out.creator, fs->creator, sizeof out.creator);
    *fs = out;
    return FL_OK;
}

static FL_STATUS post_file(bool save, FILE_SPEC* fs, const char* message)
{
    std::string path;
    if (!g || !fs || !dialog_start(fs, path)) return FL_BAD;
    // The type field may be filled to its end without a terminator, so its length is bounded by
    // the field.
    std::string type(fs->type, strnlen(fs->type, sizeof fs->type));
    if (!g->backend->file_dialog(save, message ? message : "", type, path)) return FL_CANCEL;
    return take_chosen(fs, path);
}

FL_STATUS xvt_dm_post_file_open(FILE_SPEC* fs, const char* message)
{
    return post_file(false, fs, message);
}
FL_STATUS xvt_dm_post_file_save(FILE_SPEC* fs, const char* message)
{
    return post_file(true, fs, message);
}

FL_STATUS xvt_dm_post_file_open_filtered(FILE_SPEC* fs, const char* title, const XVT_FILE_FILTER* filters, int count,
                                         int* index)
{
    if (!g || !fs || count < 0 || (count > 0 && !filters)) return FL_BAD;
    std::string path;
    if (!dialog_start(fs, path)) return FL_BAD;
    std::vector<XvtBackend::Filter> list;
    for (int i = 0; i < count; ++i)
        list.push_back(
            {filters[i].description ? filters[i].description : "", filters[i].patterns ? filters[i].patterns : ""});
    // An index outside the filters starts the dialog at the first one. The user's choice of filter
    // is written back only together with an accepted file.
    int shown = index && *index >= 0 && *index < count ? *index : 0;
    if (!g->backend->open_dialog(title ? title : "", list, shown, path)) return FL_CANCEL;
    const FL_STATUS taken = take_chosen(fs, path);
    if (taken == FL_OK && index) *index = shown;
    return taken;
}

FL_STATUS xvt_dm_post_file_chooser(XvtFileChooser* chooser)
{
    if (!g || !chooser) return FL_BAD;
    if (chooser->filter_index < 0 || size_t(chooser->filter_index) >= chooser->filters.size())
        chooser->filter_index = 0;
    chooser->paths.clear();
    if (!g->backend->file_chooser(*chooser)) return FL_CANCEL;
    // A backend that sets only path gets it copied here, so callers can read paths whether one
    // file or several were chosen.
    if (chooser->paths.empty()) chooser->paths.push_back(chooser->path);
    for (const std::string& p : chooser->paths)
        if (p.empty() || p[0] != '/') {
            xvt_error(SEV_ERROR, 0, "the chosen file is not a full path");
            return FL_BAD;
        }
    return FL_OK;
}

void xvt_dm_chooser_preview_changed()
{
    if (g) g->backend->chooser_preview_changed();
}

void xvt_dm_chooser_texts_changed()
{
    if (g) g->backend->chooser_texts_changed();
}

FL_STATUS xvt_dm_post_dir_sel(DIRECTORY* dir, const char* title)
{
    if (!g || !dir) return FL_BAD;
    DIRECTORY from = *dir;
    if (!from.path[0]) xvt_fsys_get_dir(&from);
    std::string path = from.path;
    if (!g->backend->dir_dialog(title ? title : "", path)) return FL_CANCEL;
    DIRECTORY out{};
    // The same demands as for a file: a full path that fits the record. The caller's directory
    // changes only when both hold.
    if (path.empty() || path[0] != '/' || !xvt_fsys_convert_str_to_dir(path.c_str(), &out)) {
        xvt_error(SEV_ERROR, 0, "the chosen directory does not fit a directory record");
        return FL_BAD;
    }
    *dir = out;
    return FL_OK;
}

bool xvt_dm_post_color_sel(WINDOW, COLOR* color)
{
    if (!g || !color) return false;
    // A copy goes to the dialog, so cancelling leaves the caller's colour. The result is put
    // together anew from red, green and blue, which drops whatever else the value carried.
    COLOR c = *color;
    if (!g->backend->color_dialog(c)) return false;
    *color = XVT_MAKE_COLOR(XVT_COLOR_GET_RED(c), XVT_COLOR_GET_GREEN(c), XVT_COLOR_GET_BLUE(c));
    return true;
}

void xvt_error(int severity, long id, const char* text)
{
    XVT_ERRMSG_HANDLER h = g ? (XVT_ERRMSG_HANDLER)g->attrs[ATTR_ERRMSG_HANDLER] : nullptr;
    // A handler set through ATTR_ERRMSG_HANDLER replaces the line on stderr; it receives an empty
    // string rather than null.
    if (h) {
        h(severity, id, text ? text : "");
        return;
    }
    fprintf(stderr, "toolkit %s %ld: %s\n", severity >= SEV_ERROR ? "error" : "warning", id, text ? text : "");
}

// ------------------------------------------------------------ input

static unsigned mod_bits(bool shift, bool control, bool alt)
{
    return (shift ? XVT_MOD_SHIFT : 0u) | (control ? XVT_MOD_CONTROL : 0u) | (alt ? XVT_MOD_ALT : 0u);
}

void xvt_input_modifiers(unsigned state)
{
    if (g) g->modifiers = state & (XVT_MOD_SHIFT | XVT_MOD_CONTROL | XVT_MOD_ALT);
}

// A dialog's cancel button (id 2 unless the dialog names another) where
// the user can press it, or null.
static XvtWin* cancel_button(XvtWin* dialog)
{
    if (!dialog || (dialog->type != WD_MODAL && dialog->type != WD_MODELESS) || dialog->cancel_id <= 0)
        return nullptr;
    for (XvtWin* c : dialog->children)
        if (c->type == WC_PUSHBUTTON && c->id == dialog->cancel_id && c->visible && c->enabled) return c;
    return nullptr;
}

// Takes window events from the display. The steps are in order: remember the modifiers, redirect a
// trapped pointer, move the focus, turn a close box into the cancel button, and only then queue
// the event.
void xvt_input_event(WINDOW win, const EVENT& ev)
{
    if (g && ev.type >= E_MOUSE_DOWN && ev.type <= E_MOUSE_DBL)
        g->modifiers = mod_bits(ev.v.mouse.shift, ev.v.mouse.control, ev.v.mouse.alt);
    else if (g && ev.type == E_CHAR)
        g->modifiers = mod_bits(ev.v.chr.shift, ev.v.chr.control, ev.v.chr.alt);
    XvtWin* w = xvt_live(win);
    if (!w) return;
    // Depends on the mouse events being numbered in one run from E_MOUSE_DOWN to E_MOUSE_DBL.
    bool mouse = ev.type >= E_MOUSE_DOWN && ev.type <= E_MOUSE_DBL;
    if (mouse && g->trapped && g->trapped != w) {
        // A captured pointer reports to its window, in that window's coordinates.
        EVENT e = ev;
        xvt_vobj_translate_points(w, g->trapped, &e.v.mouse.where, 1);
        post(g->trapped, e);
        return;
    }
    // A press in a window takes the keyboard to it; in a document window's
    // own area also from the control of that window that had it (the
    // display's keyboard went to the area).
    if (ev.type == E_MOUSE_DOWN && (top_of(g->focus) != top_of(w) || (w->type == W_DOC && g->focus != w)))
        set_focus(w);
    // A dialog's close box is its cancel button, as Escape is, unless the
    // dialog answers it itself.
    if (ev.type == E_CLOSE && !w->own_close_box)
        if (XvtWin* c = cancel_button(w)) {
            xvt_input_click(c);
            return;
        }
    post(w, ev);
}

// The radio buttons of a window form one group, unless one of them starts
// a new group; other controls may stand between them. The group of c in
// creation order.
static std::vector<XvtWin*> radio_group(XvtWin* c)
{
    std::vector<XvtWin*> radios;
    for (XvtWin* s : c->parent->children)
        if (s->type == WC_RADIOBUTTON) radios.push_back(s);
    // For four buttons where the first and third start a group, the fourth walks back to the third
    // and the result is these two; the second walks back to the first and its group ends before
    // the third.
    size_t first = std::find(radios.begin(), radios.end(), c) - radios.begin();
    while (first > 0 && !radios[first]->radio_group_start) --first;
    std::vector<XvtWin*> group;
    for (size_t j = first; j < radios.size(); ++j) {
        if (j > first && radios[j]->radio_group_start) break;
        group.push_back(radios[j]);
    }
    return group;
}

WINDOW xvt_radio_group_first(WINDOW radio)
{
    XvtWin* c = xvt_live(radio);
    if (!c || c->type != WC_RADIOBUTTON || !c->parent) return NULL_WIN;
    // The group contains at least the button asked for, so front has something to return.
    return radio_group(c).front();
}

// The keys of a list with the focus: up, down, a page up or down, first
// and last move the selection as a click on that entry would.
static bool list_key(XvtWin* c, int key)
{
    if (c->type != WC_LBOX) return false;
    const int n = (int)c->items.size();
    // Stays -1 without a selection, so Down then goes to the first entry.
    int at = -1;
    for (int i = 0; i < n && at < 0; ++i)
        if (c->items[i].selected) at = i;
    const int row = c->item_height > 0 ? c->item_height : 16;
    // A page is one row less than fits, so that a row stays in view: 160 high with rows of 16
    // moves by 9. A very low list still moves by 1.
    const int page = std::max(1, (c->rect.bottom - c->rect.top) / row - 1);
    int to;
    switch (key) {
    case K_UP:
        to = at - 1;
        break;
    case K_DOWN:
        to = at + 1;
        break;
    case K_PREV:
        to = at - page;
        break;
    case K_NEXT:
        to = at + page;
        break;
    case K_HOME:
    case K_LHOME:
        to = 0;
        break;
    case K_END:
    case K_LEND:
        to = n - 1;
        break;
    default:
        return false;
    }
    to = std::clamp(to, 0, n - 1);
    if (n > 0 && to != at && c->enabled) {
        // xvt_list_set_sel clears the other marks only for single selection; a key has to leave
        // one entry selected here too.
        if (c->flags & CTL_FLAG_MULTIPLE)
            for (auto& e : c->items) e.selected = false;
        xvt_list_set_sel(c, to, true);
        post(c->parent, control_event(c));
    }
    // The key is used up even when the selection is already at the end, so that it does not reach
    // the window as a character.
    return true;
}

// Space presses a button, check box or radio button with the focus; the
// arrows check the next or previous radio button of its group.
static bool button_key(XvtWin* c, int key)
{
    if (c->type != WC_PUSHBUTTON && c->type != WC_CHECKBOX && c->type != WC_RADIOBUTTON) return false;
    if (key == ' ') {
        xvt_input_click(c);
        return true;
    }
    const int step = key == K_DOWN || key == K_RIGHT ? 1 : key == K_UP || key == K_LEFT ? -1 : 0;
    if (c->type != WC_RADIOBUTTON || !step) return false;
    const std::vector<XvtWin*> group = radio_group(c);
    const int n = (int)group.size();
    const int at = (int)(std::find(group.begin(), group.end(), c) - group.begin());
    for (int k = 1; k < n; ++k) {
        // Adding n * k keeps the value from going negative on the way back: in a group of 3, one
        // step back from 0 gives (0 - 1 + 3) % 3 = 2. Buttons that are hidden or disabled are
        // passed over.
        XvtWin* r = group[(at + step * k + n * k) % n];
        if (focusable(r)) {
            xvt_input_click(r);
            return true;
        }
    }
    return true;
}

// The accelerator of the menu bar that the key is, if any.
static const ResAccel* accelerator(int key, bool shift, bool control, bool alt)
{
    // Letters are looked up in upper case, so "s" and "S" find the same entry; whether Shift is
    // held is compared on its own.
    const int k = key < 256 ? toupper(key) : key;
    for (const ResAccel& a : res_accels())
        if (a.key == k && a.shift == shift && a.control == control && a.alt == alt) return &a;
    return nullptr;
}

// Whether a key with Control is one that a text field keeps for itself
// (select all and the clipboard's) while one of the window's own fields
// holds the keyboard.
static bool field_keeps(const XvtWin* w, const XvtWin* top, int key, bool control, bool alt)
{
    if (!control || alt) return false;
    const int k = key < 256 ? toupper(key) : key;
    if (k != 'A' && k != 'C' && k != 'V' && k != 'X') return false;
    return (w && w->active_tx) || (top && top->active_tx);
}

// Only answers and sends nothing. Dialogs are excluded, as they are in xvt_input_key, where
// accelerators do not work in them either.
bool xvt_input_is_accelerator(WINDOW win, int key, bool shift, bool control, bool alt)
{
    XvtWin* top = top_of(xvt_live(win));
    if (!top || top->type == WD_MODAL || top->type == WD_MODELESS || !menu_owner(top)) return false;
    return accelerator(key, shift, control, alt) != nullptr;
}

// A key passes a fixed chain, and the first taker ends it: the focused control, the keys of a
// dialog, Ctrl+F4, the accelerators, and at last the window's handler as E_CHAR.
void xvt_input_key(WINDOW win, int key, bool shift, bool control, bool alt)
{
    if (g) g->modifiers = mod_bits(shift, control, alt);
    XvtWin* w = xvt_live(win);
    if (!w) return;
    XvtWin* top = top_of(w);
    bool dialog = top && (top->type == WD_MODAL || top->type == WD_MODELESS);
    // The control with the focus takes its own keys: a list its arrows, a
    // button, check box or radio button the space bar, a radio button the
    // arrows within its group.
    if (!control && !alt && w == g->focus && (list_key(w, key) || button_key(w, key))) return;
    if (dialog && !control && !alt) {
        // In a multi-line text control Enter belongs to the text, so it does not press the default
        // button there.
        if (key == K_ENTER && !(w->type == WC_TEXTEDIT)) {
            for (XvtWin* c : top->children)
                if (c->type == WC_PUSHBUTTON && c->is_default && c->visible && c->enabled) {
                    xvt_input_click(c);
                    return;
                }
        }
        if (key == K_ESC) {
            if (XvtWin* c = cancel_button(top)) {
                xvt_input_click(c);
                return;
            }
            // Without a cancel button Escape is the close box.
            if (top->cancel_id <= 0 || !xvt_win_get_ctl(top, top->cancel_id)) {
                // Reached only when the dialog has no such button at all. With one that is hidden
                // or disabled, Escape goes on as an ordinary key.
                EVENT ev{};
                ev.type = E_CLOSE;
                post(top, ev);
                return;
            }
        }
        if (key == K_TAB || key == K_BTAB) {
            std::vector<XvtWin*> order;
            for (XvtWin* c : top->children)
                if (focusable(c)) order.push_back(c);
            if (!order.empty()) {
                auto it = std::find(order.begin(), order.end(), g->focus);
                size_t i = it == order.end() ? 0 : (size_t)(it - order.begin());
                size_t n = order.size();
                // The order is that of creation and wraps at both ends: among 3 controls Tab goes
                // from 2 to 0, and back-tab from 0 to (0 + 3 - 1) % 3 = 2. If the focus is on none
                // of them, it goes to the first.
                i = it == order.end() ? 0 : (key == K_TAB ? (i + 1) % n : (i + n - 1) % n);
                set_focus(order[i]);
            }
            return;
        }
    }
    // Ctrl+F4 closes a document window, before any accelerator: the window
    // receives the close event as from its close box.
    if (key == K_F4 && control && !shift && !alt && top && top->type == W_DOC) {
        EVENT ev{};
        ev.type = E_CLOSE;
        post(top, ev);
        return;
    }
    // Accelerators of the menu bar; a text field of the window that holds
    // the keyboard keeps its own keys, as the desktop's text fields do.
    if (XvtWin* owner = menu_owner(top); owner && !dialog && !field_keeps(w, top, key, control, alt)) {
        if (const ResAccel* a = accelerator(key, shift, control, alt)) {
            // The accelerator of a disabled item is swallowed, so it does not arrive as a
            // character instead. One whose tag is not in the menu still sends its command.
            if (ResMenuNode* n = find_menu(owner->menu, a->tag); n && !n->enabled) return;
            xvt_input_menu(top, a->tag, shift, control);
            return;
        }
    }
    // Alt with a character would otherwise look like typed text to a window that does not ask for
    // access keys.
    if (alt && !control && key < 256 && !(top && top->access_keys)) return;
    // Keypad keys that no accelerator took are their characters.
    if (key == K_KP_ADD) key = '+';
    if (key == K_KP_SUBTRACT) key = '-';
    EVENT ev{};
    ev.type = E_CHAR;
    ev.v.chr.ch = key;
    ev.v.chr.shift = shift;
    ev.v.chr.control = control;
    ev.v.chr.alt = alt;
    // Key events go to windows, so a key typed in a control is reported to its parent.
    post(is_control(w->type) ? w->parent : w, ev);
}

void xvt_input_click(WINDOW ctl)
{
    XvtWin* c = xvt_live(ctl);
    if (!c || !is_control(c->type) || !c->visible || !c->enabled || !c->parent) return;
    // Comes first, so that the old field's loss of the focus is queued ahead of the click and the
    // handler can take over its text before acting.
    if (focusable(c)) set_focus(c);
    if (c->type == WC_CHECKBOX) {
        c->checked = !c->checked;
        changed(c);
    } else if (c->type == WC_RADIOBUTTON) {
        // Only buttons whose state differs are touched, so the display repaints two at most when
        // one was checked before.
        for (XvtWin* r : radio_group(c))
            if (r->checked != (r == c)) {
                r->checked = r == c;
                changed(r);
            }
    } else if (c->type == WC_PUSHBUTTON) {
        g->backend->button_pressed(c);
    }
    // Queued after the state has changed, so a handler that asks xvt_ctl_is_checked gets the new
    // value.
    post(c->parent, control_event(c));
}

void xvt_input_text(WINDOW ctl, const char* text)
{
    XvtWin* c = xvt_live(ctl);
    if (!c || !c->enabled || (c->type != WC_EDIT && c->type != WC_LISTEDIT && c->type != WC_TEXTEDIT)) return;
    if (c->flags & CTL_FLAG_READONLY) return;
    if (g->focus != c) set_focus(c);
    // The display passes the field's whole text, not single keys, so it replaces the title and the
    // caret goes to the end.
    c->title = text ? text : "";
    c->sel_first = c->sel_last = (int)c->title.size();
    changed(c);
    EVENT ev = control_event(c);
    // False tells the handler that the text changed; set_focus sends the same kind of event with
    // true when the field gains or loses the focus.
    ev.v.ctl.ci.v.edit.focus_change = false;
    ev.v.ctl.ci.v.edit.active = true;
    post(c->parent, ev);
}

void xvt_input_color_pick(WINDOW ctl, COLOR color)
{
    XvtWin* c = xvt_live(ctl);
    if (!c || !c->enabled || c->type != WC_COLORPICKER) return;
    c->picked = color;
    changed(c);
    // Posted even when the user picks the colour already set, whereas xvt_ctl_set_picked_color
    // tells the parent nothing.
    post(c->parent, control_event(c));
}

void xvt_input_focus(WINDOW win)
{
    XvtWin* w = xvt_live(win);
    if (w && !is_control(w->type)) {
        // Noted before set_focus, since xvt_vobj_raise and xvt_scr_set_focus_vobj compare with it
        // to avoid asking for a keyboard the window already has.
        g->desktop_focus = top_of(w);
        auto& order = g->keyboard_order;
        // Taking the window out and adding it at the end keeps one entry per window, with the
        // latest holder last.
        order.erase(std::remove(order.begin(), order.end(), g->desktop_focus), order.end());
        order.push_back(g->desktop_focus);
    }
    if (w && (!is_control(w->type) || focusable(w))) set_focus(w);
}

void xvt_input_list_select(WINDOW ctl, int index, bool dbl_click)
{
    XvtWin* c = list_ctl(ctl);
    if (!c || !c->enabled || index < 0 || index >= (int)c->items.size()) return;
    if (g->focus != c) set_focus(c);
    c->dropped = false;
    // In a multiple-selection list a click switches the entry over, but a double click leaves it
    // selected, as its first click may just have switched it off.
    if (c->flags & CTL_FLAG_MULTIPLE)
        xvt_list_set_sel(c, index, dbl_click || !c->items[index].selected);
    else
        xvt_list_set_sel(c, index, true);
    EVENT ev = control_event(c);
    ev.v.ctl.ci.v.lbox.dbl_click = dbl_click;
    post(c->parent, ev);
}

void xvt_input_scroll(WINDOW sbar, SCROLL_CONTROL what, int pos)
{
    XvtWin* c = xvt_live(sbar);
    if (!c || (c->type != WC_HSCROLL && c->type != WC_VSCROLL && c->type != WC_SLIDER) || !c->parent) return;
    EVENT ev = control_event(c);
    ev.v.ctl.ci.v.scroll.what = what;
    // The position is reported, not stored. The bar moves when the program answers with
    // xvt_sbar_set_pos.
    ev.v.ctl.ci.v.scroll.pos = (short)std::clamp(pos, c->sbar.min, c->sbar.max);
    post(c->parent, ev);
}

void xvt_input_win_scroll(WINDOW win, WIN_TYPE bar, SCROLL_CONTROL what, int pos)
{
    XvtWin* w = xvt_live(win);
    if (!w || !xvt_win_has_sbar(win, bar)) return;
    // xvt_win_has_sbar has let only the two window bars through, so whatever is not horizontal is
    // the vertical one.
    const ScrollState& s = bar == WC_HSCROLL ? w->hsbar : w->vsbar;
    EVENT ev{};
    ev.type = bar == WC_HSCROLL ? E_HSCROLL : E_VSCROLL;
    ev.v.scroll.what = what;
    ev.v.scroll.pos = (short)std::clamp(pos, s.min, s.max);
    post(w, ev);
}

long xvt_win_native_message(WINDOW win, long msg, intptr_t p1, intptr_t p2)
{
    XVT_NATIVE_HOOK hook = g ? (XVT_NATIVE_HOOK)g->attrs[ATTR_NATIVE_HOOK] : nullptr;
    if (!hook) return 1;
    long result = 0;
    // 0 means that the hook took the message; 1, which is also the answer without a hook, leaves
    // it to the caller.
    return hook(win, msg, p1, p2, &result) == 0 ? 0 : 1;
}

void xvt_input_menu(WINDOW win, MENU_TAG tag, bool shift, bool control)
{
    if (g) g->modifiers = mod_bits(shift, control, false);
    XvtWin* w = xvt_live(win);
    if (!w) return;
    EVENT ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = tag;
    ev.v.cmd.shift = shift;
    ev.v.cmd.control = control;
    // The command goes to the window given, even when the menu it was chosen from belongs to the
    // task window.
    post(w, ev);
}

void xvt_input_timer(long id)
{
    if (!g) return;
    // A tick can still arrive after its timer was destroyed, so the id is looked up and an unknown
    // one is ignored.
    auto it = g->timers.find(id);
    if (it == g->timers.end()) return;
    if (it->second.proc) {
        // The callback may stop or start timers, so it gets copies.
        XVT_TIMER_PROC proc = it->second.proc;
        void* data = it->second.data;
        proc(id, data);
        EVENT ev{};
        ev.type = E_TIMER;
        ev.v.timer.id = id;
        // The callback runs at once and has no window, so the native hook is told here; for a
        // window's timer dispatch does that when the queued event is run.
        after_message(nullptr, &ev);
        return;
    }
    EVENT ev{};
    ev.type = E_TIMER;
    ev.v.timer.id = id;
    post(it->second.win, ev);
}

// ------------------------------------------------------------ views for backends

bool xvt_ctl_view(WINDOW ctl, XvtCtlView* v)
{
    XvtWin* c = xvt_live(ctl);
    if (!c || !v || !is_control(c->type)) return false;
    v->type = c->type;
    v->id = c->id;
    v->rect = c->rect;
    v->text = c->title;
    if (c->type == WC_LBOX) {
        v->text.clear();
        // One line per entry, with a star before the selected ones: a selected "Red" followed by
        // "Blue" gives "*Red\nBlue\n".
        for (auto& e : c->items) v->text += (e.selected ? "*" : "") + e.text + "\n";
    }
    v->visible = c->visible;
    v->enabled = c->enabled;
    v->checked = c->checked;
    v->is_default = c->is_default;
    v->focused = g->focus == c;
    v->sel_first = c->sel_first;
    v->sel_last = c->sel_last;
    v->fore = c->fore;
    v->back = c->back;
    v->flags = c->flags;
    v->picked = c->picked;
    v->sbar_min = c->sbar.min, v->sbar_max = c->sbar.max, v->sbar_pos = c->sbar.pos;
    return true;
}

int xvt_win_count_ctls(WINDOW win)
{
    XvtWin* w = xvt_live(win);
    // Counts child windows along with controls, as does the index of xvt_win_get_ctl_at, so the
    // two can be used together in a loop.
    return w ? (int)w->children.size() : 0;
}

WINDOW xvt_win_get_ctl_at(WINDOW win, int index)
{
    XvtWin* w = xvt_live(win);
    if (!w || index < 0 || index >= (int)w->children.size()) return NULL_WIN;
    return w->children[index];
}

int xvt_win_resource_id(WINDOW win)
{
    XvtWin* w = xvt_live(win);
    return w && (w->type == WD_MODAL || w->type == WD_MODELESS) ? w->id : 0;
}

int xvt_count_top_windows()
{
    return g ? (int)g->tops.size() : 0;
}
WINDOW xvt_get_top_window(int index)
{
    return g && index >= 0 && index < (int)g->tops.size() ? g->tops[index] : NULL_WIN;
}

// Called by the drawing module when a window needs an update event.
void xvt_queue_update(XvtWin* w)
{
    // The flag merges several invalidations into one queued update. xvt_app_run_queue skips an
    // update whose flag has been cleared in the meantime.
    if (!g || !w || w->update_queued) return;
    w->update_queued = true;
    EVENT ev{};
    ev.type = E_UPDATE;
    post(w, ev);
}

// Sends the area to the window's handler at once, without the queue. The hooks and the event mask
// apply as for other events.
long xvt_dispatch_update(XvtWin* w, const RCT& r)
{
    EVENT ev{};
    ev.type = E_UPDATE;
    ev.v.update.rct = r;
    return dispatch(w, &ev);
}
