// Not built yet: the document window. Until it exists the modified mark is
// kept in the document flags; invalidation already reaches the toolkit
// window of the document.
#include "ui/docwin.h"

#include "core/pending.h"
#include <algorithm>
#include "platform/toolkit/xvt.h"
#include "ui/doccontext.h"
#include "ui/view.h"

int docwin_set_modified(DocContext* doc, int flag)
{
    PENDING_COMPONENT("docwin");
    if (!doc) return 0;
    const int old = (doc->doc_flags & DOC_MODIFIED) ? 1 : 0;
    if (flag)
        doc->doc_flags |= DOC_MODIFIED;
    else
        doc->doc_flags &= ~DOC_MODIFIED;
    return old;
}

void docwin_invalidate_rect(DocContext* doc, const int16_t rect[4])
{
    if (!doc || !rect || !doc->window) return;
    RCT r;
    r.top = std::min(rect[0], rect[2]);
    r.bottom = std::max(rect[0], rect[2]);
    r.left = std::min(rect[1], rect[3]);
    r.right = std::max(rect[1], rect[3]);
    xvt_dwin_invalidate_rect(doc->window, &r);
}

int docwin_list_init(int)
{
    PENDING_COMPONENT("docwin");
    return 0;
}

void docwin_list_exit()
{
    PENDING_COMPONENT("docwin");
}

DocContext* docwin_create(const FILE_SPEC*, int)
{
    PENDING_COMPONENT("docwin");
    return nullptr;
}

int docwin_open_by_name(const FILE_SPEC* fs)
{
    return docwin_create(fs, 1) ? 0 : -1;
}

DocContext* docwin_current()
{
    PENDING_COMPONENT("docwin");
    return nullptr;
}

int docwin_event_hook(WINDOW, EVENT*)
{
    PENDING_COMPONENT("docwin");
    return 0;
}

// Without document windows there is nothing to close.
int16_t docwin_close_all()
{
    PENDING_COMPONENT("docwin");
    return 1;
}
