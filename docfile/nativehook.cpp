#include "docfile/nativehook.h"

#include "document/windowface.h"
#include "platform/toolkit/userev.h"
#include "plot/sendfile.h"
#include "text/teditdraw.h"

int16_t app_menu_open = 0;

namespace {

// The help menu's commands as the desktop reports them.
constexpr long CMD_HELP = 32451;   // "&Hilfe..."
constexpr long CMD_ABOUT = 32452;  // "I&nfo...": the modeless about box
constexpr long CMD_ABOUT_BOX = 32453;

WINDOW task_window()
{
    return (WINDOW)xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW);
}

void send_command(long id)
{
    WINDOW task = task_window();
    if (!task) return;
    EVENT ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = id;
    xvt_win_dispatch_event(task, &ev);
}

void send_user(long id, intptr_t record)
{
    WINDOW task = task_window();
    if (!task) return;
    EVENT ev{};
    ev.type = E_USER;
    ev.v.user.id = id;
    ev.v.user.ptr = reinterpret_cast<void*>(record);
    xvt_win_dispatch_event(task, &ev);
}

// The top-level window that holds the focus, else the one the message came
// to.
WINDOW focused_top(WINDOW win)
{
    WINDOW w = xvt_scr_get_focus_vobj();
    if (!w) w = win;
    for (WINDOW up = w ? xvt_vobj_get_parent(w) : NULL_WIN; up && up != task_window(); up = xvt_vobj_get_parent(up))
        w = up;
    return w;
}

// One line back for a turn away from the user, one forward otherwise;
// sideways with Control. false when no document window has the focus.
bool wheel(WINDOW win, long delta, intptr_t mods)
{
    WINDOW top = focused_top(win);
    if (!top || !doc_of_window(top)) return false;
    EVENT ev{};
    ev.type = (mods & XVT_MOD_CONTROL) ? E_HSCROLL : E_VSCROLL;
    ev.v.scroll.what = delta > 0 ? SC_LINE_UP : SC_LINE_DOWN;
    xvt_win_dispatch_event(top, &ev);
    return true;
}

}  // namespace

int app_native_hook_init()
{
    xvt_vobj_set_attr(NULL_WIN, ATTR_NATIVE_HOOK, reinterpret_cast<long>(app_native_hook));
    return 0;
}

long app_native_hook(WINDOW win, long msg, intptr_t p1, intptr_t p2, long* result)
{
    if (result) *result = 0;
    switch (msg) {
    case NM_INITMENU:
        app_menu_open = 1;
        caret_menu_open(true);  // the in-place editor's caret rests
        break;
    case NM_COMMAND:
        if (p1 == CMD_ABOUT) {
            send_command(CMD_ABOUT_BOX);
            return 0;
        }
        if (p1 == CMD_HELP) {
            send_command(CMD_HELP);
            return 0;
        }
        break;
    case NM_DROPFILES:
        send_user(UEV_DROPPED_FILES, p2);
        return 0;
    case NM_MOUSEWHEEL:
        if (wheel(win, p1, p2)) return 0;
        break;
    case NM_COPYDATA:
        send_user(UEV_INSTANCE_ARGS, p2);
        return 0;
    case NM_MENUSELECT:
        if (p1 == NM_MENUS_CLOSED) {
            app_menu_open = 0;
            caret_menu_open(false);
        }
        break;
    default:
        break;
    }
    // A transfer waiting for its next step goes on between messages.
    sendfile_check_finished();
    return 1;
}
