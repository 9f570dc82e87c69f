// Not built yet: the document window's event handler. Until it exists a
// document window follows its life cycle (destroy, focus, close), paints,
// lays itself out anew when sized, scrolls and passes its menu commands to
// the dispatcher; pointer and keys do nothing.
#include "ui/docevent.h"

#include "core/pending.h"
#include "plot/plotwin.h"
#include "render/vcache.h"
#include "ui/doccontext.h"
#include "ui/docopen.h"
#include "ui/docwin.h"
#include "ui/menu.h"
#include "ui/viewlayout.h"

long app_doc_event_handler(WINDOW win, EVENT* ep)
{
    if (!ep) return 0;
    // The context of a listed window; none while the window is being made.
    DocContext* doc = docwin_context_of(win);
    if (doc && doc->event_filter && doc->event_filter(doc, ep)) return 0;
    docwin_event_hook(win, ep);
    const bool own = doc && doc->window == win;
    switch (ep->type) {
    case E_DESTROY:
        if (own) docwin_destroy(doc);
        return 0;
    case E_FOCUS:
        if (!own) return 0;
        if (ep->v.active) {
            docwin_activate(win);
            menu_update_state(doc);
        } else {
            doc->rubber_active = 0;
        }
        return 0;
    case E_CLOSE:
        if (own && plotwin_job_doc() != doc) docwin_close(doc);
        return 0;
    case E_COMMAND:
        menu_command(win, ep->v.cmd.tag, ep->v.cmd.shift, ep->v.cmd.control);
        return 0;
    case E_CREATE:
        return 0;
    case E_UPDATE:
        if (!own) return 0;
        view_update_event(win, &ep->v.update.rct);
        doc->painted = 1;
        return 0;
    case E_SIZE:
        if (!own) return 0;
        vcache_invalidate(doc, nullptr);
        view_layout(doc, 0);
        view_update_scrollbars(doc);
        xvt_dwin_invalidate_rect(win, nullptr);
        return 0;
    case E_HSCROLL:
    case E_VSCROLL:
        if (own) view_scroll(doc, ep);
        return 0;
    default:
        PENDING_COMPONENT("docevent");
        return 0;
    }
}
